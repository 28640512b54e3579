#pragma once

#include "Table.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One row of the second sheet: a finding of one file, with whom to call about it.
struct TFindingRow
{
    QString File;
    QString Project; // 课题名称
    QString Leader;  // 课题负责人
    QString Mobile;  // 手机
    QString Field;
    QString Text;
    QString Level; // "问题" or "警告"
};

// The head of the second sheet.
QStringList FindingsHead();

// The workbook's bytes: sheet "汇总" with the summary table (header row bold, frozen with
// the first frozenColumns columns, an autofilter over it, widths fitted to the Chinese text,
// amounts as numbers with two decimals, the date as a date; printed landscape, one page
// wide, the header on every page) and sheet "问题" with every finding as one row. False with
// the reason in error.
bool MakeWorkbook(const QStringList& head, const std::vector<std::vector<TCell>>& rows,
                  int frozenColumns, const std::vector<TFindingRow>& findings, QByteArray* bytes,
                  QString* error);

// Whether a file is a workbook with a sheet "汇总", as MakeWorkbook makes them.
bool IsSummaryWorkbook(const QByteArray& path);

// Columns a text takes in a spreadsheet: two for a wide (Chinese) character, one for
// others, counted on its longest line.
int DisplayWidth(const QString& text);
