// A document loaded from bytes already in memory (an archive's entry) goes through the same
// checks as one loaded from its file: the same records when it loads, the same refusal,
// naming the given name, when it does not.
#include "document/UnitXML.h"

#include "DocumentTestFiles.h"

#include <QDirIterator>

namespace {

// A file that cannot be opened is reported with a non-fatal check, because a fatal one would need
// a void return. The caller then goes on with an empty array.
QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

// The template comes first, then the *.xml files directly inside the three folders; subfolders are
// not entered. The order within a folder does not matter, since each file is compared only with
// itself.
std::vector<QString> samples()
{
    std::vector<QString> files = {QStringLiteral(QUELT_TEMPLATE_SOURCE)};
    for (const char* folder : {QUELT_DOCUMENT_TEST_DATA, QUELT_FAULT_TEST_DATA "/invalid",
                               QUELT_FAULT_TEST_DATA "/loads"}) {
        QDirIterator it(QString::fromUtf8(folder), {u"*.xml"_s}, QDir::Files);
        while (it.hasNext())
            files.push_back(it.next());
    }
    return files;
}

} // namespace

TEST(DocumentBytes, LoadsAsTheFileLoads)
{
    const std::vector<QString> files = samples();
    // Guards against a vacuous pass: with missing or empty folders the loop would compare next to
    // nothing.
    ASSERT_GT(files.size(), 20u);
    int refused = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        TOperateXML fromFile;
        TOperateXML fromBytes;
        const bool loaded = fromFile.LoadFromFile(file);
        // The bytes are loaded under the file's own path, so that the two error texts, which quote
        // that name, can be compared whole.
        ASSERT_EQ(fromBytes.LoadFromBytes(bytesOf(file), file), loaded);
        if (!loaded) {
            ++refused;
            EXPECT_EQ(fromBytes.ErrorText(), fromFile.ErrorText());
            continue;
        }
        ASSERT_EQ(fromBytes.Records().Count(), fromFile.Records().Count());
        for (qsizetype i = 0; i < fromFile.Records().Count(); ++i) {
            EXPECT_EQ(fromBytes.Records().Items(i).Key, fromFile.Records().Items(i).Key);
            EXPECT_EQ(fromBytes.Records().Items(i).Value, fromFile.Records().Items(i).Value);
            EXPECT_EQ(fromBytes.Records().Items(i).MaxLength,
                      fromFile.Records().Items(i).MaxLength);
        }
    }
    EXPECT_GT(refused, 10); // the invalid samples were refused by both
}

TEST(DocumentBytes, AFailedLoadKeepsTheLastDocumentAndNamesTheGivenName)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromBytes(bytesOf(QStringLiteral(QUELT_TEMPLATE_SOURCE)),
                                       u"a.zip/模板.xml"_s));
    const qsizetype records = document.Records().Count();
    ASSERT_GT(records, 20);
    // The text breaks off inside the tag b, so parsing fails after the root has already been
    // opened.
    EXPECT_FALSE(document.LoadFromBytes("<?xml version=\"1.0\"?><a><b", u"a.zip/坏.xml"_s));
    EXPECT_TRUE(document.ErrorText().contains(u"a.zip/坏.xml"_s))
        << document.ErrorText().toStdString();
    // The count from the template must still stand, which shows that the failed load did not clear
    // the records.
    EXPECT_EQ(document.Records().Count(), records);
    EXPECT_FALSE(document.LoadFromBytes(QByteArray(), u"空.xml"_s));
}
