#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the fault tests and their child process both build, so either side can tell an old
// version from a new one.
namespace faultdata {

// The key of record index of a generated application.
QString recordKey(qsizetype index);

// The value of record index in the given version: distinct for every record and version,
// mostly Chinese, so a whole application of some thousand records takes megabytes.
QString recordValue(qsizetype index, QChar version);

// A GB2312 document of count records in the template's shape, every value empty.
QByteArray emptyApplication(qsizetype count);

// A saved-file list of count paths in the given version, as the lines of its file.
QList<QByteArray> listLines(qsizetype count, QChar version);

} // namespace faultdata
