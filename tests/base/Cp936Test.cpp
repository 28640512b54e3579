/*
 * Pins the byte arithmetic of code page 936, where in these cases an ASCII character takes one
 * byte and every other character two. Lengths come from one table and prefixes for a byte budget
 * from another; a final sweep ties the two functions together over a mixed text. Input is UTF-16,
 * so a character outside the BMP is two units long but still counts two bytes.
 */
#include "base/Cp936.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

TEST(Cp936, ConvertersArePresent)
{
    // Without ICU, Qt has no code page 936 and every Chinese file would fail to load.
    ASSERT_TRUE(cp936::available());
    QStringEncoder encoder("GBK");
    EXPECT_EQ(QByteArray(encoder.encode(QStringLiteral("中文"))), QByteArray("\xD6\xD0\xCE\xC4"));
    QStringDecoder decoder("GBK");
    EXPECT_EQ(QString(decoder.decode(QByteArray("\xBF\xCE\xCC\xE2"))), QStringLiteral("课题"));
}

struct LengthCase
{
    // Read up to its terminating null, so a text here cannot hold U+0000.
    const char16_t* text;
    qsizetype bytes;
};

class Cp936ByteLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(Cp936ByteLength, CountsCodePageBytes)
{
    EXPECT_EQ(cp936::byteLength(QStringView(GetParam().text)), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, Cp936ByteLength,
                         ::testing::Values(LengthCase{u"", 0}, LengthCase{u"abc 123", 7},
                                           LengthCase{u"课题名称", 8}, LengthCase{u"a中b", 4},
                                           LengthCase{u"\u00e9", 2},     // é: not ASCII
                                           LengthCase{u"\U0001F600", 2}, // one character
                                           LengthCase{u"a\U0001F600b", 4},
                                           LengthCase{u"\xD83D", 2},      // lone surrogate
                                           LengthCase{u"\xDE00\xD83D", 4} // reversed pair
                                           ));

struct PrefixCase
{
    const char16_t* text;
    qsizetype maxBytes;
    // Counted in UTF-16 units, neither characters nor bytes: in 3 bytes "a😀b" gives 3, one unit
    // for "a" and two for the pair.
    qsizetype units;
};

class Cp936Prefix : public ::testing::TestWithParam<PrefixCase>
{
};

TEST_P(Cp936Prefix, LongestPrefixThatFits)
{
    const PrefixCase& c = GetParam();
    EXPECT_EQ(cp936::prefixFitting(QStringView(c.text), c.maxBytes), c.units);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Cp936Prefix,
    ::testing::Values(PrefixCase{u"abc", 2, 2}, PrefixCase{u"abc", 3, 3}, PrefixCase{u"abc", 9, 3},
                      PrefixCase{u"abc", 0, 0}, PrefixCase{u"abc", -1, 0},
                      PrefixCase{u"中文", 3, 1}, // half a character never fits
                      PrefixCase{u"中文", 4, 2}, PrefixCase{u"中", 1, 0}, PrefixCase{u"a中b", 2, 1},
                      PrefixCase{u"a中b", 3, 2},
                      PrefixCase{u"a\U0001F600b", 2, 1}, // the pair stays whole
                      PrefixCase{u"a\U0001F600b", 3, 3}, PrefixCase{u"\U0001F600", 1, 0}));

TEST(Cp936, PrefixNeverSplitsACharacterAndIsLongest)
{
    const QString text = QStringLiteral("a课\U0001F600b题c\U0001F601\U0001F602中");
    // Goes one byte past the full length, so a budget with room to spare is covered too.
    for (qsizetype maxBytes = 0; maxBytes <= cp936::byteLength(text) + 1; ++maxBytes) {
        SCOPED_TRACE(maxBytes);
        const qsizetype units = cp936::prefixFitting(text, maxBytes);
        // Asserted, since the indexing and first() below need units to lie within the text.
        ASSERT_LE(units, text.size());
        EXPECT_FALSE(units > 0 && units < text.size() && text[units - 1].isHighSurrogate() &&
                     text[units].isLowSurrogate());
        EXPECT_LE(cp936::byteLength(QStringView(text).first(units)), maxBytes);
        // The prefix is the longest if one more character overflows the budget, and a pair has to
        // be added whole. At maxBytes 2 the prefix is "a"; adding 课 makes 3 bytes.
        if (units < text.size()) {
            const qsizetype next = text[units].isHighSurrogate() ? 2 : 1;
            EXPECT_GT(cp936::byteLength(QStringView(text).first(units + next)), maxBytes);
        }
    }
}

} // namespace
