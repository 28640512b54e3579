#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "StrictXml.h"

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

// A fresh folder for each test, and the few file operations the tests need. Every file
// that is left in the folder other than as the test wrote it was written by the document,
// and must read as well-formed XML to a second, strict reader.
class DocumentFiles : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const QString& name : entries()) {
            const QString file = path(name);
            if (!QFileInfo(file).isFile())
                continue;
            const QByteArray bytes = read(file);
            const auto input = FInputs.find(name);
            if (input != FInputs.end() && input->second == bytes)
                continue;
            const strictxml::Reading reading = strictxml::read(bytes);
            EXPECT_TRUE(reading.ok)
                << "a second reader refuses " << name.toStdString() << ": " << reading.error;
        }
    }

    QString path(const QString& name) const { return FDir.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString file = path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        EXPECT_EQ(out.write(bytes), bytes.size());
        FInputs[name] = bytes;
        return file;
    }

    // Text written in the given encoding (UTF-8 by default), as a file would hold it.
    QString writeText(const QString& name, const QString& text, const char* encoding = "UTF-8")
    {
        QStringEncoder encoder(encoding);
        EXPECT_TRUE(encoder.isValid()) << encoding;
        const QByteArray bytes = encoder.encode(text);
        EXPECT_FALSE(encoder.hasError()) << encoding;
        return write(name, bytes);
    }

    static QByteArray read(const QString& file)
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        return in.readAll();
    }

    QStringList entries() const
    {
        return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir FDir;
    std::map<QString, QByteArray> FInputs; // what write() put there
};

inline QString testData(const QString& name)
{
    return QStringLiteral(QUELT_DOCUMENT_TEST_DATA "/") + name;
}

// One record element in the compact positional form: attribute, then three children.
inline QString recordXml(const QString& key, const QString& extra, const QString& value,
                         const QString& limit)
{
    return QStringLiteral("<Field key=\"%1\"><Caption>%2</Caption><Value>%3</Value>"
                          "<MaxLength>%4</MaxLength></Field>")
        .arg(key, extra, value, limit);
}

inline QString documentXml(const QString& records,
                           const QString& encoding = QStringLiteral("UTF-8"))
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"%1\"?>\n<Application>%2</Application>\n")
        .arg(encoding, records);
}
