/*
 * Checks how a text is shortened for a message: up to the limit, 300 UTF-16 units by default, it
 * comes back unchanged, and beyond it one ellipsis replaces the middle. The ellipsis counts toward
 * the limit. A result may fall short of the limit where a surrogate pair would otherwise be cut.
 */
#include "base/MessageText.h"

#include <gtest/gtest.h>

namespace {

TEST(QuoteForMessage, TextWithinTheLimitIsQuotedWhole)
{
    for (const QString& text :
         {QString(), QStringLiteral("/数据/张三(环保所).xml"), QString(300, u'字')})
        EXPECT_EQ(QuoteForMessage(text), text);
    EXPECT_EQ(QuoteForMessage(QStringLiteral("abcdef"), 6), QStringLiteral("abcdef"));
}

TEST(QuoteForMessage, LongTextKeepsBothEndsAroundAnEllipsis)
{
    const QString text =
        QStringLiteral("/开头/") + QString(2 << 20, u'x') + QStringLiteral("/结尾.xml");
    const QString quoted = QuoteForMessage(text);
    EXPECT_EQ(quoted.size(), 300);
    EXPECT_TRUE(quoted.startsWith(QStringLiteral("/开头/x"))) << quoted.toStdString();
    EXPECT_TRUE(quoted.endsWith(QStringLiteral("x/结尾.xml"))) << quoted.toStdString();
    EXPECT_EQ(quoted.count(u'…'), 1);

    // Of 5 units one is the ellipsis and the other 4 are split evenly. With 6 there are 5 to
    // split, and the odd one goes to the start.
    EXPECT_EQ(QuoteForMessage(QStringLiteral("abcdefghij"), 5), QStringLiteral("ab…ij"));
    EXPECT_EQ(QuoteForMessage(QStringLiteral("abcdefghij"), 6), QStringLiteral("abc…ij"));
}

// A character outside the BMP takes two UTF-16 units: it is kept whole or left out whole.
TEST(QuoteForMessage, NeverSplitsASurrogatePair)
{
    const QString emoji = QString::fromUcs4(U"\U0002000B"); // 𠀋, a CJK extension B character
    // Even and odd limits together make the cut fall both between pairs and inside one.
    for (qsizetype limit : {5, 6, 7, 8, 299, 300}) {
        SCOPED_TRACE(limit);
        const QString text = emoji.repeated(400);
        const QString quoted = QuoteForMessage(text, limit);
        EXPECT_LE(quoted.size(), limit);
        for (qsizetype i = 0; i < quoted.size(); ++i) {
            if (quoted[i].isHighSurrogate()) {
                ASSERT_LT(i + 1, quoted.size());
                EXPECT_TRUE(quoted[i + 1].isLowSurrogate()) << i;
                ++i;
            } else {
                EXPECT_FALSE(quoted[i].isLowSurrogate()) << i;
            }
        }
    }
}

} // namespace
