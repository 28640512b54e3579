// Records added to a loaded document: named as the document's own, saved and read back
// by the document and by a second reader, and listed until the next load or save.
#include "DocumentTestFiles.h"
#include "document/UnitXML.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

// The literal is UTF-8 in memory while its declaration says GB2312, so it has to be written
// through a GBK encoder for the bytes on disk to agree with the declaration. Its Form, Item, name,
// C, V and L differ from the Field, key, Caption and MaxLength expected for a document without
// records, so a save that used the wrong set would show.
const char Own[] = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
                   "<Form>\n"
                   "  <Item name=\"kyName\"><C>课题名称</C><V>课题</V><L>50</L></Item>\n"
                   "</Form>\n";

} // namespace

TEST_F(DocumentFiles, AddedRecordsTakeTheDocumentsOwnNamesAndSave)
{
    const QString file = writeText(u"own.xml"_s, QString::fromUtf8(Own), "GBK");
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file)) << document.ErrorText().toStdString();
    EXPECT_TRUE(document.AddedKeys().isEmpty());

    EXPECT_FALSE(document.AddRecord(u"KYNAME"_s, u"重复"_s, 9)); // keys match as lookups do
    ASSERT_TRUE(document.AddRecord(u"cellphone"_s, u"手机"_s, 20));
    ASSERT_TRUE(document.AddRecord(u"selffina"_s, u"自筹经费"_s, 0));
    // Additions are listed in the order they were made, and the refused KYNAME leaves no entry.
    EXPECT_EQ(document.AddedKeys(), (QStringList{u"cellphone"_s, u"selffina"_s}));
    EXPECT_EQ(document.GetMaxLength(u"cellphone"_s), 20);
    ASSERT_NE(document.FindRecord(u"CellPhone"_s), nullptr);
    EXPECT_EQ(document.FindRecord(u"CellPhone"_s)->Extra, u"手机"_s);
    // One added and one loaded record are changed, so the save has to carry both kinds of edit.
    document.SetValue(u"cellphone"_s, u"13900000000"_s);
    document.SetValue(u"kyName"_s, u"新课题"_s);

    const QString saved = path(u"saved.xml"_s);
    ASSERT_TRUE(document.SaveToFile(saved)) << document.ErrorText().toStdString();
    EXPECT_TRUE(document.AddedKeys().isEmpty());
    const strictxml::Reading reading = strictxml::read(read(saved));
    ASSERT_TRUE(reading.ok) << reading.error;
    // selffina was added with length 0 and never given a value, so both texts come back empty;
    // QString() compares equal to an empty string.
    const QList<std::pair<QString, QStringList>> expected = {
        {u"kyName"_s, {u"课题名称"_s, u"新课题"_s, u"50"_s}},
        {u"cellphone"_s, {u"手机"_s, u"13900000000"_s, u"20"_s}},
        {u"selffina"_s, {u"自筹经费"_s, QString(), QString()}},
    };
    EXPECT_EQ(reading.records, expected);
    // Named as the document's own records are.
    QStringDecoder gbk("GBK");
    // The records compared above hold only keys and texts, so element names are checked in the raw
    // text, decoded as GBK because the save keeps the document's encoding.
    const QString text = gbk.decode(read(saved));
    EXPECT_TRUE(text.contains(u"<Item name=\"cellphone\">"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"<C>手机</C>"_s)) << text.toStdString();

    TOperateXML again;
    ASSERT_TRUE(again.LoadFromFile(saved));
    EXPECT_EQ(again.Records().Count(), 3);
    EXPECT_EQ(again.GetValue(u"cellphone"_s), u"13900000000"_s);
    EXPECT_EQ(again.GetMaxLength(u"cellphone"_s), 20);
}

TEST_F(DocumentFiles, ARecordAddedToADocumentWithoutRecordsTakesTheTemplatesNames)
{
    // The root has no children, so there is no existing record to take names from.
    const QString file = write(u"empty.xml"_s, "<?xml version=\"1.0\"?>\n<Application/>\n");
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(file));
    ASSERT_TRUE(document.AddRecord(u"cellphone"_s, u"手机"_s, 20));
    document.SetValue(u"cellphone"_s, u"1"_s);
    const QString saved = path(u"saved.xml"_s);
    ASSERT_TRUE(document.SaveToFile(saved)) << document.ErrorText().toStdString();
    const QString text = QString::fromUtf8(read(saved));
    EXPECT_TRUE(text.contains(u"<Field key=\"cellphone\">"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"<Caption>手机</Caption>"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"<MaxLength>20</MaxLength>"_s)) << text.toStdString();

    // Nothing loaded: there is no root to add to.
    TOperateXML none;
    // A refused add must also leave the list of added keys empty.
    EXPECT_FALSE(none.AddRecord(u"cellphone"_s, u"手机"_s, 20));
    EXPECT_TRUE(none.AddedKeys().isEmpty());
}
