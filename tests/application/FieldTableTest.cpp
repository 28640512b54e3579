// The field table against the template and against itself.
#include "application/FieldTable.h"
#include "document/UnitXML.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

TOperateXML& shippedTemplate()
{
    static TOperateXML document;
    static const bool loaded = document.LoadFromFile(QStringLiteral(QUELT_TEMPLATE_SOURCE));
    EXPECT_TRUE(loaded) << document.ErrorText().toStdString();
    return document;
}

} // namespace

TEST(FieldTable, EveryFieldHasItsRecordInTheTemplate)
{
    const TOperateXML& document = shippedTemplate();
    for (const TField& field : Fields())
        EXPECT_TRUE(document.HasKey(field.key())) << field.Key;
}

TEST(FieldTable, TheTemplateLimitsExactlyTheLimitedFields)
{
    const TOperateXML& document = shippedTemplate();
    for (qsizetype i = 0; i < document.Records().Count(); ++i) {
        const TXMLRecord& record = document.Records().Items(i);
        const TField* field = FindField(record.Key);
        ASSERT_NE(field, nullptr) << "the template's key " << record.Key.toStdString()
                                  << " has no field";
        EXPECT_EQ(field->Limited, record.MaxLength > 0) << field->Key;
    }
}

TEST(FieldTable, KeysAndControlsAreUnique)
{
    QSet<QString> keys;
    QSet<QString> controls;
    for (const TField& field : Fields()) {
        EXPECT_FALSE(keys.contains(field.key().toLower())) << field.Key;
        EXPECT_FALSE(controls.contains(field.control())) << field.Control;
        keys << field.key().toLower();
        controls << field.control();
    }
}

// Each order must name every place once: a duplicate would make validation or Load skip
// a field.
TEST(FieldTable, CheckAndLoadOrdersArePermutations)
{
    QList<int> check;
    QList<int> load;
    for (const TField& field : Fields()) {
        EXPECT_EQ(field.Required != nullptr, field.CheckOrder >= 0) << field.Key;
        if (field.CheckOrder >= 0)
            check << field.CheckOrder;
        load << field.LoadOrder;
    }
    std::sort(check.begin(), check.end());
    std::sort(load.begin(), load.end());
    for (qsizetype i = 0; i < check.size(); ++i)
        EXPECT_EQ(check[i], i);
    for (qsizetype i = 0; i < load.size(); ++i)
        EXPECT_EQ(load[i], i);
}

// Every field the sheet shows has a place of its own when it is read (and printed); only
// the sub-category shares the category's row.
TEST(FieldTable, SheetOrderNamesEveryShownPlaceOnce)
{
    QList<int> places;
    for (const TField& field : Fields()) {
        if (field.SheetOrder < 0 || field.Coding == TFieldCoding::SubCategory)
            continue;
        places << field.SheetOrder;
    }
    std::sort(places.begin(), places.end());
    for (qsizetype i = 0; i < places.size(); ++i)
        EXPECT_EQ(places[i], i);
    EXPECT_EQ(FieldOf(u"kySort2").SheetOrder, FieldOf(u"kySort1").SheetOrder);
    EXPECT_EQ(FieldsInSheetOrder().front()->key(), QStringLiteral("kySort1"));
}

TEST(FieldTable, TitlesAreCaptionsWithoutBlanksAndColon)
{
    for (const TField& field : Fields()) {
        if (field.key() == u"kySort2")
            continue; // the second line of the category caption has its own head
        QString caption = field.caption();
        caption.remove(u' ').remove(u'　').remove(u'：').remove(u':');
        EXPECT_EQ(caption, field.title()) << field.Key;
    }
}

TEST(FieldTable, AMisspeltKeyFailsLoudly)
{
    EXPECT_EQ(FindField(u"kyname"), nullptr);
    EXPECT_THROW(FieldOf(u"kyNmae"), std::exception);
    EXPECT_EQ(FieldOf(u"kyName").control(), QStringLiteral("edtKtmc"));
}

// A coded field names its rule, and each rule belongs to one field: EncodeKey and DecodeKey
// reach a field's controls by it.
TEST(FieldTable, EachCodedFieldHasARuleOfItsOwn)
{
    QSet<int> codings;
    for (const TField& field : Fields()) {
        EXPECT_EQ(field.coded(), field.Coding != TFieldCoding::None) << field.Key;
        EXPECT_EQ(field.Kind == TFieldKind::Date, field.Coding == TFieldCoding::FillDate)
            << field.Key;
        if (field.Coding != TFieldCoding::None) {
            EXPECT_FALSE(codings.contains(int(field.Coding))) << field.Key;
            codings << int(field.Coding);
        }
    }
    EXPECT_EQ(codings.size(), 6);
}
