/*
 * Checks the lists behind coded selections, the encoding of a selected index into stored text, the
 * decoding back, and the reading of dates. Most tests hold a table of inputs and expected results
 * and walk it with one loop, so a new case is usually one more row. Integer decoders that may
 * raise are called through runDecode, which turns a return or an EConvertError into a value that
 * the loop can compare. An index of -1 stands for nothing selected. The date tests pass their own
 * locale and current time, except for one call that relies on the defaults.
 */
#include "application/CodedValues.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace CodedValues;

namespace {

// Runs a decoder and gives its index, or the conversion message it raised.
struct DecodeResult
{
    // Empty exactly when EConvertError was raised; error is then the message, and otherwise a null
    // string.
    std::optional<int> index;
    QString error;
};

// Catches EConvertError alone. An exception of another type passes through and fails the running
// test.
DecodeResult runDecode(const std::function<int()>& decode)
{
    try {
        return {decode(), QString()};
    } catch (const EConvertError& e) {
        return {std::nullopt, e.Message()};
    }
}

// Inserts the text in full, so it suits only texts short enough to be quoted whole. The test for a
// long text compares pieces of the message instead.
QString invalidInteger(const QString& text)
{
    return QStringLiteral("'%1' 不是有效的整数值").arg(text);
}

} // namespace

TEST(CodedListsTest, ListsHoldTheirItemsInOrder)
{
    // This list has no "--请选择--" entry, so index 0 is already a real choice. The level and
    // education lists below do start with that entry.
    EXPECT_EQ(CategoryItems(), (QStringList{QStringLiteral("污染防治新技术，新工艺研发类"),
                                            QStringLiteral("污染防治新技术、新工艺推广应用类"),
                                            QStringLiteral("管理科学研究类")}));
    EXPECT_EQ(ItemLevelItems(), (QStringList{QStringLiteral("--请选择--"), QStringLiteral("重点"),
                                             QStringLiteral("一般")}));
    EXPECT_EQ(EducationItems().size(), 6);
    EXPECT_EQ(EducationItems().front(), QStringLiteral("--请选择--"));
    EXPECT_EQ(EducationItems().back(), QStringLiteral("其他"));
    EXPECT_EQ(IndustryItems().size(), 11);
    EXPECT_EQ(IndustryItems().at(5), QStringLiteral("制浆造纸"));
    EXPECT_EQ(IndustryItems().back(), QStringLiteral("垃圾焚烧"));
    // The sizes are asserted, not merely expected, because the at() calls below need all 13
    // entries to exist.
    ASSERT_EQ(RegionNames().size(), 13);
    ASSERT_EQ(RegionCodes().size(), 13);
    EXPECT_EQ(RegionNames().at(9), QStringLiteral("连云港"));
    // The codes run without a gap from 1371 to 1383 in the order of the names: index 9, 连云港, has
    // 1380.
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(RegionCodes().at(k), QString::number(1371 + k));
}

TEST(CodedListsTest, MasterListIsNumberedFromZeroWithinEachCategory)
{
    const QStringList& master = MasterSubCategories();
    ASSERT_EQ(master.size(), 29);
    // Items per category, adding up to the 29 asserted above. If the two disagreed, the loop would
    // read past the end of the list or leave items unchecked.
    const int perCategory[] = {12, 4, 13};
    // Runs on through the whole list while sub starts again at 0 in each category. Position 12 is
    // therefore category 1, sub 0, and its item must start with "0200 ".
    int position = 0;
    for (int category = 0; category < 3; ++category) {
        for (int sub = 0; sub < perCategory[category]; ++sub, ++position) {
            const QString& item = master.at(position);
            EXPECT_EQ(item.left(5), MakeSubCategoryCode(category, sub) + u' ') << position;
            // Something must follow the four code characters and the blank, or the title would be
            // empty.
            EXPECT_GT(item.size(), 5);
        }
    }
    EXPECT_EQ(master.front(), QStringLiteral("0100 工业污水有机毒物深度处理技术与装备研发"));
    // The blank at the end belongs to the item. It is expected again in the title further down, so
    // trimming either one breaks these tests.
    EXPECT_EQ(master.at(27), QStringLiteral("0311 江苏省环保产业竞争力分析及对策研究 "));
    EXPECT_EQ(master.back(), QStringLiteral("0312 江苏省低碳经济发展战略研究"));
}

TEST(CodedListsTest, SubCategoryTitlesFollowTheCategoryPrefix)
{
    const QStringList& master = MasterSubCategories();
    EXPECT_EQ(SubCategoryTitles(master, 0).size(), 12);
    EXPECT_EQ(SubCategoryTitles(master, 1).size(), 4);
    const QStringList third = SubCategoryTitles(master, 2);
    ASSERT_EQ(third.size(), 13);
    EXPECT_EQ(third.front(), QStringLiteral("江苏省农村环境综合整治规划研究"));
    EXPECT_EQ(third.at(11), QStringLiteral("江苏省环保产业竞争力分析及对策研究 "));
    // No category, or one the list lacks, matches nothing.
    EXPECT_EQ(CategoryPrefix(-1), QStringLiteral("00"));
    // No item starts with "00", the prefix for -1, and index 3 lies past the three categories.
    EXPECT_TRUE(SubCategoryTitles(master, -1).isEmpty());
    EXPECT_TRUE(SubCategoryTitles(master, 3).isEmpty());
    // Only the first two characters count; an item shorter than the code gives an empty title.
    const QStringList odd = {QStringLiteral("0199 x"), QStringLiteral("01"), QStringLiteral("02 y"),
                             QStringLiteral("0100 a")};
    // "0199 x" is matched by "01" alone, although 99 is no real position. "01" still takes its
    // place as an empty title, and "02 y" is left out, so four items give three titles.
    EXPECT_EQ(SubCategoryTitles(odd, 0),
              (QStringList{QStringLiteral("x"), QString(), QStringLiteral("a")}));
}

TEST(StrToIntTest, ReadsWholeNumbersAndRejectsTheRest)
{
    struct Case
    {
        const char* text;
        // No value means that the text must raise the conversion error.
        std::optional<int> value;
    };
    // Blanks around the number are accepted, but a blank inside it or a leading tab is not. The
    // lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int before the
    // minus is applied.
    const Case cases[] = {
        {"0", 0},
        {"03", 3},
        {"-1", -1},
        {"+7", 7},
        {"  12 ", 12},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {"$10", std::nullopt},
        {"\t5", std::nullopt},
        {"１２", std::nullopt}, // full-width digits
        {"a", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const DecodeResult result = runDecode([&] { return StrToInt(text); });
        if (c.value) {
            EXPECT_EQ(result.index, c.value) << c.text;
        } else {
            EXPECT_FALSE(result.index) << c.text;
            // The message quotes the text as it was given, blanks included, so a single blank
            // appears between the quotes.
            EXPECT_EQ(result.error, invalidInteger(text)) << c.text;
        }
    }
}

TEST(StrToIntTest, MessageQuotesALongTextWithItsMiddleElided)
{
    // 100004 characters with distinct ends, so the checks below can tell that both the start and
    // the end survive the shortening.
    const QString text = QStringLiteral("12") + QString(100000, u'x') + QStringLiteral("34");
    const DecodeResult result = runDecode([&] { return StrToInt(text); });
    ASSERT_FALSE(result.index);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("'12xx")))
        << result.error.left(20).toStdString();
    EXPECT_TRUE(result.error.endsWith(QStringLiteral("xx34' 不是有效的整数值")));
    EXPECT_TRUE(result.error.contains(u'…'));
    // The fixed wording around the quoted text takes 11 characters, so the 20 leaves some slack
    // beyond the 300.
    EXPECT_LE(result.error.size(), 300 + 20);
}

TEST(CodedKeysTest, EncodeSelections)
{
    struct Case
    {
        QString got;
        const char* expected;
    };
    const QStringList& codes = RegionCodes();
    // A category is written as its index plus one, the other selections as the index itself.
    // Sub-categories and school records are padded to two digits, but -1 stays "-1", which gives
    // "01-1" for category 0 with no sub-category. A region is looked up in the list, and an index
    // outside it gives empty text. Years are padded to four digits.
    const Case cases[] = {
        {EncodeCategory(0), "01"},
        {EncodeCategory(2), "03"},
        {EncodeCategory(-1), "00"},
        {MakeSubCategoryCode(0, 0), "0100"},
        {MakeSubCategoryCode(0, 9), "0109"},
        {MakeSubCategoryCode(0, 10), "0110"},
        {MakeSubCategoryCode(0, 11), "0111"},
        {MakeSubCategoryCode(1, 3), "0203"},
        {MakeSubCategoryCode(2, 12), "0312"},
        {MakeSubCategoryCode(0, -1), "01-1"},
        {MakeSubCategoryCode(-1, -1), "00-1"},
        {EncodeRegion(9, codes), "1380"},
        {EncodeRegion(0, codes), "1371"},
        {EncodeRegion(12, codes), "1383"},
        {EncodeRegion(-1, codes), ""},
        {EncodeRegion(13, codes), ""},
        {EncodeItemLevel(0), "0"},
        {EncodeItemLevel(2), "2"},
        {EncodeItemLevel(-1), "-1"},
        {EncodeSchoolRecord(0), "00"},
        {EncodeSchoolRecord(5), "05"},
        {EncodeSchoolRecord(12), "12"},
        {EncodeSchoolRecord(-1), "-1"},
        {EncodeFillTime(QDate(2009, 3, 5)), "2009-03-05"},
        {EncodeFillTime(QDate(2024, 12, 31)), "2024-12-31"},
        {EncodeFillTime(QDate(987, 1, 2)), "0987-01-02"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

TEST(CodedKeysTest, DecodeValues)
{
    // Picks the decoder for a row in the switch below. In a failure message it shows as its
    // number, 0 for Category.
    enum Rule { Category, SubCategory, Region, ItemLevel, SchoolRecord };
    struct Case
    {
        Rule rule;
        const char* value;
        std::optional<int> index;       // nullopt: conversion error naming the text read
        // Null and "" differ here: null means the error quotes the whole value, "" that it quotes
        // an empty text, as for the sub-category "01".
        const char* readText = nullptr; // text the error names, when not the value
    };
    // Empty text is treated differently by each rule: a region gives -1, an item level gives 0,
    // and the others raise. A region is matched against the list and not read as a number, so an
    // unknown one gives -1 and no error.
    const Case cases[] = {
        {Category, "01", 0},
        {Category, "03", 2},
        {Category, "00", -1},
        {Category, "09", 8}, // beyond the list: the list shows nothing
        // The whole 32-bit range reads without overflow; the lowest has no predecessor
        // and stays itself (nothing selected either way).
        {Category, "2147483647", 2147483646},
        {Category, "-2147483647", -2147483647 - 1},
        {Category, "-2147483648", -2147483647 - 1},
        {Category, "2147483648", std::nullopt},
        {Category, "-2147483649", std::nullopt},
        {Category, "", std::nullopt},
        {Category, "x1", std::nullopt},
        // Only characters 3 and 4 count.
        {SubCategory, "0203", 3},
        {SubCategory, "0300", 0},
        {SubCategory, "0110", 10},
        {SubCategory, "0115", 15},
        {SubCategory, "01-1", -1},
        {SubCategory, "xx07", 7},
        {SubCategory, "010-1", std::nullopt, "0-"},
        {SubCategory, "01", std::nullopt, ""},
        {SubCategory, "", std::nullopt, ""},
        {SubCategory, "01ab", std::nullopt, "ab"},
        {Region, "1380", 9},
        {Region, "1371", 0},
        {Region, "1383", 12},
        {Region, "1384", -1},
        {Region, "", -1},
        {Region, " 1380", -1},
        {ItemLevel, "2", 2},
        {ItemLevel, "0", 0},
        {ItemLevel, "", 0},
        {ItemLevel, "-1", -1},
        {ItemLevel, "7", 7},
        {ItemLevel, "high", std::nullopt},
        {ItemLevel, "-2147483648", -2147483647 - 1},
        {ItemLevel, "2147483648", std::nullopt},
        {SchoolRecord, "03", 3},
        {SchoolRecord, "00", 0},
        {SchoolRecord, "05", 5},
        {SchoolRecord, "", std::nullopt},
        {SchoolRecord, "5a", std::nullopt},
        {SchoolRecord, "2147483647", 2147483647},
        {SchoolRecord, "-2147483649", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        const DecodeResult result = runDecode([&] {
            switch (c.rule) {
            case Category:
                return DecodeCategory(value);
            case SubCategory:
                return DecodeSubCategory(value);
            case Region:
                return DecodeRegion(value, RegionCodes());
            case ItemLevel:
                return DecodeItemLevel(value);
            case SchoolRecord:
                return DecodeSchoolRecord(value);
            }
            // Reached only for a rule without a case. No row expects -99, so such a rule fails its
            // row.
            return -99;
        });
        if (c.index) {
            EXPECT_EQ(result.index, c.index) << c.rule << " " << c.value;
        } else {
            EXPECT_FALSE(result.index) << c.rule << " " << c.value;
            const QString read = c.readText ? QString::fromUtf8(c.readText) : value;
            EXPECT_EQ(result.error, invalidInteger(read)) << c.rule << " " << c.value;
        }
    }
}

TEST(CodedKeysTest, RegionMatchIgnoresLetterCaseOnTheWholeItem)
{
    const QStringList codes = {QStringLiteral("ab12"), QStringLiteral("AB1"),
                               QStringLiteral("Ab12")};
    // Items 0 and 2 both match when case is ignored, and the first one wins.
    EXPECT_EQ(DecodeRegion(u"AB12", codes), 0);
    EXPECT_EQ(DecodeRegion(u"ab1", codes), 1);
    // The start of an item is not enough: "ab" begins all three and matches none.
    EXPECT_EQ(DecodeRegion(u"ab", codes), -1);
}

TEST(CodedKeysTest, SelectionsSurviveAnEncodeDecodeRoundTrip)
{
    for (int category = 0; category < 3; ++category) {
        EXPECT_EQ(DecodeCategory(EncodeCategory(category)), category);
        const int subs =
            static_cast<int>(SubCategoryTitles(MasterSubCategories(), category).size());
        // Starts at -1 because "no sub-category" must survive too: "01-1" has "-1" as its third
        // and fourth characters, which reads back as -1.
        for (int sub = -1; sub < subs; ++sub)
            EXPECT_EQ(DecodeSubCategory(MakeSubCategoryCode(category, sub)), sub);
    }
    // Here -1 travels as empty text, which matches no code and so comes back as -1.
    for (int k = -1; k < 13; ++k)
        EXPECT_EQ(DecodeRegion(EncodeRegion(k, RegionCodes()), RegionCodes()), k);
    for (int k = -1; k < 3; ++k)
        EXPECT_EQ(DecodeItemLevel(EncodeItemLevel(k)), k);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(DecodeSchoolRecord(EncodeSchoolRecord(k)), k);
}

class FillTimeTest : public ::testing::Test
{
protected:
    // Fixed so that dates without a year have a known result, 2025. The time is not midnight, so a
    // date-only text that wrongly took over the current time would be noticed.
    const QDateTime now{QDate(2025, 6, 15), QTime(14, 30, 5)};
    const QLocale german{QStringLiteral("de_DE")};
    const QLocale american{QStringLiteral("en_US")};
    const QLocale swedish{QStringLiteral("sv_SE")}; // year-month-day with "-"
    const QLocale chinese{QStringLiteral("zh_CN")};
};

TEST_F(FillTimeTest, StoredFormReadsBackUnderEveryLocale)
{
    for (const QLocale& locale : {german, american, swedish, chinese, QLocale::c()}) {
        const QDateTime read = DecodeFillTime(u"2009-03-05", locale, now);
        // A stored date has no time and must read as midnight, not as the time in now.
        EXPECT_EQ(read, QDateTime(QDate(2009, 3, 5), QTime(0, 0))) << locale.name().toStdString();
        // 29 February exists only in leap years such as 2024, so this also checks that the day is
        // kept exactly.
        EXPECT_EQ(DecodeFillTime(EncodeFillTime(QDate(2024, 2, 29)), locale, now).date(),
                  QDate(2024, 2, 29));
    }
}

TEST_F(FillTimeTest, EmptyTextGivesNow)
{
    EXPECT_EQ(DecodeFillTime(u"", german, now), now);
    // The call with default arguments reads the clock itself, so its result can only be bracketed
    // between a reading before it and one after it.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime read = DecodeFillTime(u"");
    EXPECT_GE(read, before);
    EXPECT_LE(read, QDateTime::currentDateTime());
}

TEST_F(FillTimeTest, RegionalShortDateWithOptionalTime)
{
    struct Case
    {
        const QLocale* locale;
        const char* text;
        QDateTime expected;
    };
    // Day and month follow the locale: "05.03" is 5 March in German, as "3/5" is in American.
    // Two-digit years fall in either century, 09 giving 2009 and 80 giving 1980. With an AM/PM
    // marker, 1:05 PM is 13:05 and 12:00 am is 00:00. The last row shows that the stored form may
    // carry a time as well.
    const Case cases[] = {
        {&german, "05.03.2009", QDateTime(QDate(2009, 3, 5), QTime(0, 0))},
        {&german, "5.3.2009", QDateTime(QDate(2009, 3, 5), QTime(0, 0))},
        {&german, "05.03.09", QDateTime(QDate(2009, 3, 5), QTime(0, 0))},
        {&german, "05.03.80", QDateTime(QDate(1980, 3, 5), QTime(0, 0))},
        {&german, "05.03.2009 13:45", QDateTime(QDate(2009, 3, 5), QTime(13, 45))},
        {&german, "05.03.2009 13:45:10", QDateTime(QDate(2009, 3, 5), QTime(13, 45, 10))},
        {&german, " 05.03.2009 ", QDateTime(QDate(2009, 3, 5), QTime(0, 0))},
        {&german, "05.03", QDateTime(QDate(2025, 3, 5), QTime(0, 0))}, // this year
        {&american, "3/5", QDateTime(QDate(2025, 3, 5), QTime(0, 0))},
        {&american, "3/5/2009", QDateTime(QDate(2009, 3, 5), QTime(0, 0))},
        {&american, "12/31/2009", QDateTime(QDate(2009, 12, 31), QTime(0, 0))},
        {&american, "3/5/2009 1:05 PM", QDateTime(QDate(2009, 3, 5), QTime(13, 5))},
        {&american, "3/5/2009 12:00 am", QDateTime(QDate(2009, 3, 5), QTime(0, 0))},
        {&swedish, "2009-3-5", QDateTime(QDate(2009, 3, 5), QTime(0, 0))},
        {&chinese, "2009/3/5", QDateTime(QDate(2009, 3, 5), QTime(0, 0))},
        {&chinese, "2009-03-05 08:00", QDateTime(QDate(2009, 3, 5), QTime(8, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeFillTime(QString::fromUtf8(c.text), *c.locale, now), c.expected)
            << c.locale->name().toStdString() << " " << c.text;
    }
}

TEST_F(FillTimeTest, TextThatReadsAsNoDateRaisesTheConversionError)
{
    struct Case
    {
        const QLocale* locale;
        const char* text;
    };
    // Several rows differ little from accepted texts: "05.03" is read but "05.03." is not, and a
    // single blank is an error although empty text gives now. Well-formed texts still fail when
    // the day, month, hour or year does not exist, as with 31 February or year 0.
    const Case cases[] = {
        {&german, "3/5/2009"}, // another locale's separator
        {&american, "05.03.2009"},
        {&american, "13/5/2009"}, // month 13
        {&german, "31.02.2009"},
        {&german, "2009-02-30"},
        {&german, "2009-03"},
        {&german, "05.03."},
        {&german, "09-03-05"}, // the stored form has four year digits
        {&german, "tomorrow"},
        {&german, "05.03.2009 25:00"},
        {&german, "05.03.2009 x"},
        {&american, "3/5/2009 13:00 PM"},
        {&german, " "},
        {&german, "0000-01-01"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        try {
            const QDateTime read = DecodeFillTime(text, *c.locale, now);
            // Reached only when nothing was raised. It records the failure without leaving the
            // loop, so the remaining rows are still tried.
            ADD_FAILURE() << c.text << " read as " << read.toString().toStdString();
        } catch (const EConvertError& e) {
            // The message must quote the text untrimmed, which the row with the single blank
            // relies on.
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' 不是有效的日期和时间").arg(text)) << c.text;
        }
    }
}
