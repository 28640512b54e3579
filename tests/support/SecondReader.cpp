/*
 * Feeds a file's raw bytes to strictxml::read and turns the outcome into a gtest assertion or
 * plain lists. Looking up one record parses the whole file again.
 */
#include "SecondReader.h"

#include "StrictXml.h"

#include <QFile>

::testing::AssertionResult IsWellFormedXml(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "cannot read " << file.toStdString();
    const strictxml::Reading reading = strictxml::read(in.readAll());
    if (reading.ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << file.toStdString() << " is not well-formed: " << reading.error;
}

QList<std::pair<QString, QStringList>> SecondReaderRecords(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const strictxml::Reading reading = strictxml::read(in.readAll());
    // An unreadable file, a malformed one and one without records all give this same empty list;
    // IsWellFormedXml tells them apart.
    return reading.ok ? reading.records : QList<std::pair<QString, QStringList>>();
}

QStringList SecondReaderRecord(const QString& file, const QString& key)
{
    for (const auto& [found, children] : SecondReaderRecords(file))
        if (found == key)
            return children;
    return {};
}
