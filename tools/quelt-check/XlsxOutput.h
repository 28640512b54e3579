#pragma once

#include "Table.h"

#include <QString>
#include <QStringList>

#include <vector>

// One row of the second sheet: a finding of one file.
struct TFindingRow
{
    QString File;
    QString Field;
    QString Text;
    QString Level; // "问题" or "警告"
};

// Writes the workbook: sheet "汇总" with the summary table (header row bold and frozen,
// widths fitted to the Chinese text, amounts as numbers, the date as a date) and sheet "问题"
// with every finding as one row (文件, 字段, 问题, 级别). The file is replaced only when whole.
bool WriteWorkbook(const QString& path, const QStringList& head,
                   const std::vector<std::vector<TCell>>& rows,
                   const std::vector<TFindingRow>& findings, QString* error);

// Columns a text takes in a spreadsheet: two for a wide (Chinese) character, one for
// others, counted on its longest line.
int DisplayWidth(const QString& text);
