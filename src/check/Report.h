#pragma once

#include "check/Batch.h"
#include "check/Received.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The terminal report: one line per application ("通过", "警告 N", "有问题 N" or
// "有问题 N，警告 M" and its path) with its findings indented under it, a line for each file
// skipped, a closing line with the totals, then the line of each application that has a
// problem again, so that the end of a long run shows them. Control characters of names and values
// are shown as "?", so a hostile name cannot move the cursor or rewrite the screen. In UTF-8, made
// on up to jobs threads.
QByteArray ReportBytes(const TReceived& received, const std::vector<TChecked>& results, int jobs);

// The lines of one result, and the closing line.
QString ResultLines(const TReceived& received, const TChecked& result);
QString ClosingLine(const TReceived& received, const std::vector<TChecked>& results);
// The counts of a batch as the closing line and the office window say them, without the
// closing "。": "共 N 份申报：通过 …；另跳过 N 项；N 个路径无法读取".
struct TBatchCounts
{
    qsizetype Passed = 0;
    qsizetype Warned = 0;
    qsizetype Failed = 0;
    qsizetype OtherXml = 0;   // XML files that are not applications
    qsizetype Entries = 0;    // entries that yield no application
    qsizetype Unreadable = 0; // paths that could not be read
};
QString CountsText(const TBatchCounts& counts);
// "有问题 1，警告 2": problems and warnings counted apart.
QString VerdictText(const TChecked& result);
// After the closing line: "其中有问题的 N 份：" and each one's line; empty when none has one.
QString ProblemsAgain(const TReceived& received, const std::vector<TChecked>& results);

// The progress bar drawn on a terminal: "检查 [#####-----] done/total".
QString ProgressText(size_t done, size_t total);

// Text for the terminal with control characters shown as "?".
QString TerminalSafe(const QString& text);
