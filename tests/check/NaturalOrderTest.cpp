// Names in the order a file manager shows them.
#include "NaturalOrder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(NaturalOrder, NumbersCountByTheirValue)
{
    // Each name comes before the next.
    const QString ordered[] = {
        u""_s,
        u"0"_s,
        u"00"_s, // the same value with more leading zeros comes after
        u"1"_s,
        u"01"_s,
        u"2"_s,
        u"10"_s,
        u"99"_s,
        u"123456789012345678901234567890"_s, // beyond any integer type
        u"a"_s,
        u"a1"_s,
        u"a1b"_s,
        u"a2"_s,
        u"a10"_s,
        u"a10b2"_s,
        u"a10b10"_s,
        u"申请人8"_s,
        u"申请人９"_s, // a full-width digit counts as one
        u"申请人10"_s,
        u"申请人７９"_s,
        u"申请人79（南京大学）"_s,
        u"第2份"_s,
    };
    const qsizetype count = std::size(ordered);
    for (qsizetype i = 0; i < count; ++i) {
        for (qsizetype j = 0; j < count; ++j) {
            SCOPED_TRACE((ordered[i] + u" | "_s + ordered[j]).toStdString());
            const int order = NaturalCompare(ordered[i], ordered[j]);
            EXPECT_EQ(order < 0, i < j);
            EXPECT_EQ(order == 0, i == j);
            EXPECT_EQ(order > 0, i > j);
        }
    }
    EXPECT_LT(NaturalCompare(u"第2份", u"第10份"), 0);
}

TEST(NaturalOrder, PathsComparePartByPart)
{
    const struct
    {
        const char16_t* a;
        const char16_t* b;
    } less[] = {
        {u"收件/申请人8/a.xml", u"收件/申请人79/a.xml"},
        {u"收件/申请人8/z.xml", u"收件/申请人10/a.xml"},
        {u"收件/申请人8", u"收件/申请人8/a.xml"}, // a folder before what it holds
        {u"a/b", u"a b/c"},                       // the parts, not the whole text: "a" before "a b"
        {u"x.zip/1/a.xml", u"x.zip/02/a.xml"},
    };
    for (const auto& c : less) {
        SCOPED_TRACE(QString::fromUtf16(c.a).toStdString());
        EXPECT_TRUE(NaturalPathLess(c.a, c.b));
        EXPECT_FALSE(NaturalPathLess(c.b, c.a));
    }
    EXPECT_FALSE(NaturalPathLess(u"a/b", u"a/b"));
}
