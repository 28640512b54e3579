#pragma once

#include "Table.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote, CR or LF,
// quotes doubled. A text that a spreadsheet would run as a formula (it begins with "=",
// "+", "-", "@", a tab or CR) gets a leading "'", which spreadsheets show as text.
QString CsvField(const QString& value, bool isText);

// The whole file: UTF-8 with a byte-order mark (so Excel and WPS read the Chinese), CRLF
// after every record.
QByteArray CsvDocument(const QStringList& head, const std::vector<std::vector<TCell>>& rows);

// Whether a file begins as CsvDocument begins its table: the byte-order mark and the first
// columns of the head.
bool IsSummaryCsv(const QByteArray& path);
