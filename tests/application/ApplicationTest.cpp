// One application's values apart from the widgets: read, written, decoded and checked.
#include "application/Application.h"
#include "document/UnitXML.h"

#include "QtPrinters.h"
#include "SampleApplication.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Every required field filled, the coded ones with codes that select an item.
TApplication filled()
{
    // Returned by value, so a test can spoil its own copy without touching another's.
    return SampleApplication();
}

// Keeps the order of the fields, so comparing the result checks the sequence as well as the
// contents.
QStringList keysOf(const std::vector<const TField*>& fields)
{
    QStringList keys;
    for (const TField* field : fields)
        keys << field->key();
    return keys;
}

class ApplicationFile : public TempFolder
{
};

} // namespace

TEST_F(ApplicationFile, ReadsBackWhatItWrote)
{
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(QStringLiteral(QUELT_TEMPLATE_SOURCE)));
    const TApplication written = filled();
    written.ToDocument(document);
    ASSERT_TRUE(document.SaveToFile(path("a.xml"))) << document.ErrorText().toStdString();

    // A second document object makes sure the values come from the file and not from what the
    // first still holds in memory.
    TOperateXML reread;
    ASSERT_TRUE(reread.LoadFromFile(path("a.xml"))) << reread.ErrorText().toStdString();
    const TApplication read = TApplication::FromDocument(reread);
    EXPECT_TRUE(read.MissingKeys().isEmpty()) << read.MissingKeys().join(u',').toStdString();
    EXPECT_EQ(read, written);
    // An XML parser turns a bare CR LF into a single LF, so this holds only if the carriage return
    // is written in a form that survives parsing.
    EXPECT_EQ(read.Value(u"itemInvContent"), QStringLiteral("第一行\r\n第二行"));
}

TEST_F(ApplicationFile, KeysTheDocumentLacksAreNamed)
{
    // The single record spells its key in capitals, so the lookup must ignore case, yet the key is
    // reported in the field table's own spelling.
    write("one.xml", "<?xml version=\"1.0\"?><Application><Field key=\"KYNAME\"><Caption/>"
                     "<Value>x</Value><MaxLength>50</MaxLength></Field></Application>");
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(path("one.xml"))) << document.ErrorText().toStdString();
    const TApplication a = TApplication::FromDocument(document);
    EXPECT_EQ(a.Value(u"kyName"), QStringLiteral("x")); // keys match as the document does
    // One key is found and 24 are missing, so this number has to follow when a field is added or
    // removed.
    EXPECT_EQ(a.MissingKeys().size(), 24);
    EXPECT_FALSE(a.MissingKeys().contains(QStringLiteral("kyName")));
    EXPECT_TRUE(a.MissingKeys().contains(QStringLiteral("attach")));
}

TEST(Application, AnUnknownKeyIsAnError)
{
    TApplication a;
    EXPECT_THROW(a.SetValue(u"kyNmae", QStringLiteral("x")), std::exception);
    EXPECT_THROW(std::ignore = a.Value(u"nothing"), std::exception);
}

TEST(Application, CodedValuesReadAsTheirTitles)
{
    // The application holds codes as text; Category() and its siblings look up the title, and
    // DisplayText gives what a reader sees, such as attachment names joined by a full-width
    // semicolon.
    const TApplication a = filled();
    EXPECT_EQ(a.Category().Title, QStringLiteral("污染防治新技术、新工艺推广应用类"));
    EXPECT_EQ(a.SubCategory().Title, QStringLiteral("农村生活污水处理技术与装备推广应用示范"));
    EXPECT_EQ(a.Region().Title, QStringLiteral("徐州"));
    EXPECT_EQ(a.ItemLevel().Title, QStringLiteral("重点"));
    EXPECT_EQ(a.Education().Title, QStringLiteral("本科"));
    EXPECT_EQ(a.FillDate().Date, QDate(2026, 12, 1));
    EXPECT_TRUE(a.SubCategoryBelongs());
    EXPECT_EQ(a.DisplayText(FieldOf(u"attach")), QStringLiteral("a.doc；b.pdf"));
    EXPECT_EQ(a.DisplayText(FieldOf(u"Place")), QStringLiteral("徐州"));
    EXPECT_EQ(a.DisplayText(FieldOf(u"fillTime")), QStringLiteral("2026-12-01"));
}

TEST(Application, ValuesThatSelectNothingOrDoNotRead)
{
    struct Case
    {
        const char16_t* key;
        const char16_t* value;
        bool reads; // false: a conversion message instead of a position
    };
    // Two outcomes are told apart: "07" is a number that matches no category and gives no message,
    // while "x" is no number and gives one. An empty region counts as nothing selected, but an
    // empty education is a conversion error. The smallest 32-bit int is included because
    // subtracting even 1 from it to get a list index would overflow.
    const Case cases[] = {
        {u"Place", u"9999", true},
        {u"Place", u"", true},
        {u"kySort1", u"07", true},
        {u"kySort1", u"x", false},
        {u"kySort2", u"0299", true},
        {u"itemLevel", u"5", true},
        {u"schoolrecord", u"09", true},
        {u"schoolrecord", u"", false},
        {u"itemLevel", u"-2147483648", true},
    };
    for (const Case& c : cases) {
        // A new copy per row keeps the bad value of one row out of the next.
        TApplication a = filled();
        a.SetValue(QStringView(c.key), QString::fromUtf16(c.value));
        const QString key = QString::fromUtf16(c.key);
        // The last branch takes whatever key is left, so a row with another coded key needs a
        // branch of its own here.
        const TDecoded decoded = key == u"Place"       ? a.Region()
                                 : key == u"kySort1"   ? a.Category()
                                 : key == u"kySort2"   ? a.SubCategory()
                                 : key == u"itemLevel" ? a.ItemLevel()
                                                       : a.Education();
        SCOPED_TRACE(QString(key + u'=' + QString::fromUtf16(c.value)).toStdString());
        EXPECT_FALSE(decoded.inList());
        EXPECT_TRUE(decoded.Title.isEmpty());
        EXPECT_EQ(decoded.Error.isEmpty(), c.reads) << decoded.Error.toStdString();
        // The raw code is not shown in place of the missing title.
        EXPECT_TRUE(a.DisplayText(FieldOf(QStringView(c.key))).isEmpty());
    }
}

TEST(Application, SubCategoryMustBelongToTheCategory)
{
    // The first two digits of the sub-category name its category: 0312 fits 03, but 0203 does not
    // fit 01. A matching prefix is not enough: 0299 is not in the list, 00 is no category, and
    // "02-1" has four characters but not four digits.
    const std::tuple<const char16_t*, const char16_t*, bool> cases[] = {
        {u"01", u"0100", true},  {u"03", u"0312", true},  {u"01", u"0203", false},
        {u"02", u"0299", false}, {u"00", u"0000", false}, {u"02", u"02-1", false},
    };
    for (const auto& [category, sub, belongs] : cases) {
        TApplication a = filled();
        a.SetValue(u"kySort1", QString::fromUtf16(category));
        a.SetValue(u"kySort2", QString::fromUtf16(sub));
        EXPECT_EQ(a.SubCategoryBelongs(), belongs) << QString::fromUtf16(category).toStdString()
                                                   << "/" << QString::fromUtf16(sub).toStdString();
    }
}

TEST(Application, AnUnreadableDateKeepsItsMessage)
{
    TApplication a = filled();
    // 30 February is well formed but no real date, so it yields a message; an empty text also
    // yields an invalid date, but without one. Callers need Error to tell the two apart.
    a.SetValue(u"fillTime", QStringLiteral("2026-02-30"));
    EXPECT_FALSE(a.FillDate().Date.isValid());
    EXPECT_FALSE(a.FillDate().Error.isEmpty());
    a.SetValue(u"fillTime", QString());
    EXPECT_FALSE(a.FillDate().Date.isValid());
    EXPECT_TRUE(a.FillDate().Error.isEmpty());
}

TEST(Application, AttachNamesSkipTheEmptyFirstRow)
{
    TApplication a;
    // Splitting at the semicolons gives "", "b.pdf", " c.txt " and ""; the empty pieces are
    // dropped and the blanks around a name are trimmed.
    a.SetValue(u"attach", QStringLiteral(";b.pdf; c.txt ;"));
    EXPECT_EQ(a.AttachNames(), (QStringList{"b.pdf", "c.txt"}));
}

TEST(Application, EveryMissingRequiredFieldInValidationOrder)
{
    // The baseline: with nothing missing here, the names listed below can come only from the
    // changes made to the copy.
    EXPECT_TRUE(filled().MissingRequired().empty());

    TApplication a = filled();
    a.SetValue(u"declareDept", QStringLiteral(" \t")); // blanks only
    a.SetValue(u"kyPrincipal", QString());             // checked before declareDept
    a.SetValue(u"Place", QStringLiteral("9999"));      // selects no region
    a.SetValue(u"itemInvContent", QStringLiteral("\r\n\r\n"));
    a.SetValue(u"kyName", QStringLiteral("　")); // a full-width space is text
    // declareDept was blanked before kyPrincipal but comes after it, so the order is that of
    // validation and not of the edits. The region counts as missing although it has text, because
    // its code selects nothing.
    EXPECT_EQ(keysOf(a.MissingRequired()),
              (QStringList{"Place", "kyPrincipal", "declareDept", "itemInvContent"}));

    const std::vector<const TField*> all = TApplication().MissingRequired();
    // Stops the test on a wrong size, since the fixed indexes 19 and 20 below would otherwise read
    // past the end of a shorter list.
    ASSERT_EQ(all.size(), 22u);
    EXPECT_EQ(all.front()->key(), QStringLiteral("Place"));
    // The category and its sub-category last, as Save asks for them after the rest.
    EXPECT_EQ(all[19]->key(), QStringLiteral("selffina"));
    EXPECT_EQ(all[20]->key(), QStringLiteral("kySort1"));
    EXPECT_EQ(all.back()->key(), QStringLiteral("kySort2"));
}
