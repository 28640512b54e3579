#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

// Whether a file is well-formed XML 1.0 for libxml2, a reader other than the program's own
// and as strict as xmllint: the encoding it declares must hold every byte, and no
// character XML forbids may stand in it, not even as a reference.
::testing::AssertionResult IsWellFormedXml(const QString& file);

// The records of an application file as libxml2 reads it: each record's key and its
// children's texts (caption, value, limit), in file order; empty when it does not read.
QList<std::pair<QString, QStringList>> SecondReaderRecords(const QString& file);
// One record's children's texts by its key (the first of equal keys); empty when missing.
QStringList SecondReaderRecord(const QString& file, const QString& key);
