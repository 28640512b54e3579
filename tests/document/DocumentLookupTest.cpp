/*
 * Loads small documents and checks which record a key reaches when its value or limit is read, its
 * presence is asked for, or its value is set. The fixture writes five records to a fresh folder
 * and loads them before each of its tests, so a value set in one test never shows in another.
 * Setting a value changes the loaded document alone; the tests prove this by reading the file
 * again. The remaining tests cover a document without records, a new one, and one whose latest
 * load failed.
 */
#include "DocumentTestFiles.h"
#include "document/UnitXML.h"

#include <gtest/gtest.h>

namespace {

class DocumentLookup : public DocumentFiles
{
protected:
    void SetUp() override
    {
        // The order matters: "dup" and "DUP" become records 3 and 4, and the tests address them by
        // those positions. A failed load here is fatal, so the test body does not run.
        const QString file =
            writeText(u"keys.xml"_s, documentXml(recordXml(u"kyName"_s, {}, u"name"_s, u"50"_s) +
                                                 recordXml(u"Ärger"_s, {}, u"umlaut"_s, u"1"_s) +
                                                 recordXml(u"课题"_s, {}, u"chinese"_s, u"2"_s) +
                                                 recordXml(u"dup"_s, {}, u"first"_s, u"3"_s) +
                                                 recordXml(u"DUP"_s, {}, u"second"_s, u"4"_s)));
        ASSERT_TRUE(FDocument.LoadFromFile(file)) << FDocument.ErrorText().toStdString();
    }

    TOperateXML FDocument;
};

TEST_F(DocumentLookup, KeysMatchInAnyCaseOfAToZOnly)
{
    // "ÄRGER" finds "Ärger" because the Ä is the same character and only "RGER" needs folding,
    // while "ärger" differs in its first letter, which is not folded.
    const struct
    {
        QString key;
        QString value; // empty: no record matches
        qint32 limit;
    } cases[] = {
        {u"kyName"_s, u"name"_s, 50},
        {u"KYNAME"_s, u"name"_s, 50},
        {u"kyname"_s, u"name"_s, 50},
        {u"KyNaMe"_s, u"name"_s, 50},
        {u"kyName "_s, {}, 0}, // a trailing blank matches nothing
        {u" kyName"_s, {}, 0},
        {u"kyNam"_s, {}, 0},
        {u"kyNamee"_s, {}, 0},
        {u"ｋｙＮａｍｅ"_s, {}, 0}, // full-width letters are other characters
        {u"Ärger"_s, u"umlaut"_s, 1},
        {u"ärger"_s, {}, 0}, // only A to Z are folded
        {u"ÄRGER"_s, u"umlaut"_s, 1},
        {u"课题"_s, u"chinese"_s, 2},
        {u"dup"_s, u"first"_s, 3}, // the first of equal keys
        {u"Dup"_s, u"first"_s, 3},
        {u""_s, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(FDocument.GetValue(c.key), c.value);
        EXPECT_EQ(FDocument.GetMaxLength(c.key), c.limit);
        // The empty value doubles as the mark for "no record", so a record with an empty value
        // cannot be put in this table.
        EXPECT_EQ(FDocument.HasKey(c.key), !c.value.isEmpty());
    }
}

TEST_F(DocumentLookup, SetValueReachesOnlyTheFirstMatch)
{
    FDocument.SetValue(u"DUP"_s, u"changed"_s);
    EXPECT_EQ(FDocument.Records().Items(3).Value, u"changed"_s);
    EXPECT_EQ(FDocument.Records().Items(4).Value, u"second"_s);
    EXPECT_EQ(FDocument.GetValue(u"dup"_s), u"changed"_s);

    // Keys that match nothing must neither change a record nor add one. The loop runs to the
    // current count, so an appended record would be caught too.
    FDocument.SetValue(u"kyName "_s, u"ignored"_s);
    FDocument.SetValue(u"nothing"_s, u"ignored"_s);
    for (qsizetype i = 0; i < FDocument.Records().Count(); ++i)
        EXPECT_NE(FDocument.Records().Items(i).Value, u"ignored"_s);
}

TEST_F(DocumentLookup, SetValueLeavesTheFileAlone)
{
    const QByteArray before = read(path(u"keys.xml"_s));
    FDocument.SetValue(u"kyName"_s, u"new"_s);
    EXPECT_EQ(read(path(u"keys.xml"_s)), before);
    TOperateXML reread;
    ASSERT_TRUE(reread.LoadFromFile(path(u"keys.xml"_s)));
    EXPECT_EQ(reread.GetValue(u"kyName"_s), u"name"_s);
}

TEST_F(DocumentFiles, EmptyDocumentAnswersNothing)
{
    const QString file = writeText(u"empty.xml"_s, documentXml({}));
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    EXPECT_EQ(document.Records().Count(), 0);
    EXPECT_EQ(document.GetValue(u"kyName"_s), QString());
    EXPECT_EQ(document.GetMaxLength(u"kyName"_s), 0);
    document.SetValue(u"kyName"_s, u"x"_s);
    EXPECT_EQ(document.Records().Count(), 0);
    EXPECT_EQ(document.GetValue(u"kyName"_s), QString());
    // With no records there is nothing to write, and the document goes out as it was read.
    const QString out = path(u"out.xml"_s);
    // The saved file was not written by the test itself, so the fixture's TearDown also passes it
    // through the strict reader.
    ASSERT_TRUE(document.SaveToFile(out)) << document.ErrorText().toStdString();
    TOperateXML again;
    EXPECT_TRUE(again.LoadFromFile(out));
    EXPECT_EQ(again.Records().Count(), 0);
}

// A failed load reaches none of the failed file's records, and leaves the values set since
// the last good load where they were.
TEST_F(DocumentLookup, LookupsAfterAFailedLoadReachTheLastDocument)
{
    FDocument.SetValue(u"kyName"_s, u"typed"_s);
    // The value is set before the failing load on purpose: reading back "typed" and not "name"
    // shows that the edit survived, not just the file's content.
    ASSERT_FALSE(FDocument.LoadFromFile(testData(u"partial.xml"_s)));
    EXPECT_EQ(FDocument.Records().Count(), 5);
    EXPECT_EQ(FDocument.GetValue(u"kyName"_s), u"typed"_s);
    EXPECT_EQ(FDocument.GetMaxLength(u"kyName"_s), 50);
    EXPECT_EQ(FDocument.GetValue(u"a"_s), QString());
    EXPECT_FALSE(FDocument.HasKey(u"a"_s));
}

TEST(Document, NewDocumentIsEmpty)
{
    TOperateXML document;
    EXPECT_EQ(document.Records().Count(), 0);
    EXPECT_TRUE(document.ErrorText().isEmpty());
    EXPECT_EQ(document.GetValue(u"kyName"_s), QString());
    EXPECT_EQ(document.GetMaxLength(u"kyName"_s), 0);
}

} // namespace
