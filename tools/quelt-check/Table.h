#pragma once

#include "Batch.h"
#include "Received.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

// The summary table, one row per application, shared by the CSV and the workbook.
struct TCell
{
    enum Kind { Text, Number, Date };
    Kind Type = Text;
    QString Value; // the text as the CSV holds it
    double Amount = 0;
    bool Money = false; // a Number of 万元, shown with two decimals
    QDate Day;
};

// 文件夹, 文件, 结果, 问题数, 问题, one column per field of the field table headed by its
// title, in the table's order but with the amounts side by side where the first of them
// stands, 附件数.
QStringList TableHead();
// Index of the first field column.
constexpr int kFirstFieldColumn = 5;
// The column of a field, by its key.
int TableColumn(QStringView key);

// A row of an application, or of an entry skipped with its reason (结果 "跳过").
std::vector<TCell> TableRow(const TReceived& received, const TChecked& checked);

// "有问题" with any problem, "警告" with warnings only, "通过" with nothing found; "跳过" for
// what is no application.
QString ResultText(const TChecked& checked);
