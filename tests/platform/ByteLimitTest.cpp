/*
 * Checks the cutting of edits to a byte limit counted in code page 936, where an ASCII character
 * takes one byte and a Chinese one two. fitEdit gets the text before and after an edit plus the
 * caret, works out what was inserted and shortens only that; an empty result means that the edit
 * stands. fitInsertion answers the simpler question of how much of a string fits into a given
 * room.
 */
#include "platform/ByteLimit.h"
#include "ParamName.h"

#include "base/Cp936.h"

#include <gtest/gtest.h>

namespace {

const QString Smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // outside the BMP: a surrogate pair

struct EditCase
{
    const char* name;
    QString before;
    QString after;
    // Caret after the edit, as an index into UTF-16 units; -1 stands for unknown.
    qsizetype cursor;
    // 0 means no limit here, while fitInsertion takes 0 as no room.
    qsizetype maxBytes;
    std::optional<QString> expected; // nothing: no cut
    qsizetype expectedCursor = 0;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class FitEditTest : public ::testing::TestWithParam<EditCase>
{
};

// In PasteOverSelection the kept ends "ab" and "cd" take 4 of 6 bytes, so "XYZWV" is cut to "XY"
// and the caret lands at 2 + 2 = 4.
TEST_P(FitEditTest, CutsOnlyTheInsertion)
{
    const EditCase& c = GetParam();
    const auto fitted = bytelimit::fitEdit(c.before, c.after, c.cursor, c.maxBytes);
    if (!c.expected) {
        // The streamed part runs only when the check fails, thus only when there is a value to
        // dereference.
        EXPECT_FALSE(fitted.has_value()) << fitted->text.toStdString();
        return;
    }
    ASSERT_TRUE(fitted.has_value());
    EXPECT_EQ(fitted->text, *c.expected);
    EXPECT_EQ(fitted->cursor, c.expectedCursor);
    // Text already over the limit may stay over it: "中文中文" has 8 bytes against 4 and is kept when
    // an insertion is refused.
    if (cp936::byteLength(c.before) <= c.maxBytes) {
        EXPECT_LE(cp936::byteLength(fitted->text), c.maxBytes);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Edits, FitEditTest, ::testing::Values(
    EditCase{"NoLimit", "abc", "abc中文中文", 9, 0, std::nullopt},
    EditCase{"Fits", "abc", "abc中", 4, 6, std::nullopt},
    EditCase{"FillsExactly", "abc", "abc中", 4, 5, std::nullopt},
    EditCase{"TypedChineseOverLimit", "abcd", "abcd中", 5, 5, QString("abcd"), 4},
    EditCase{"PasteAtEndCutBeforeChinese", "xy", "xyabc中文", 7, 6, QString("xyabc"), 5},
    EditCase{"PasteInMiddleKeepsTail", "abcd", "ab中文字cd", 5, 8, QString("ab中文cd"), 4},
    EditCase{"PasteOverSelection", "ab中文cd", "abXYZWVcd", 7, 6, QString("abXYcd"), 4},
    EditCase{"RepeatedCharsFollowCaret", "aa", "aaa", 1, 2, QString("aa"), 0},
    EditCase{"NeverSplitsSurrogatePair", "a", "a" + Smile + "b", 4, 2, QString("a"), 1},
    EditCase{"PairAfterPair", Smile, Smile + QString::fromUtf8("\xF0\x9F\x98\x81"), 4, 2, Smile, 2},
    // Replacing one pair by another that shares its first (or its second) half.
    EditCase{"SharedHighSurrogateNotSplit", Smile, QString::fromUtf8("\xF0\x9F\x98\x81"), 2, 1,
             QString(), 0},
    EditCase{"SharedLowSurrogateNotSplit", Smile, QString::fromUcs4(U"\U00010600"), -1, 1,
             QString(), 0},
    EditCase{"OverLimitFromProgramRefusesInsert", "中文中文", "中文中文a", 5, 4, QString("中文中文"), 4},
    EditCase{"OverLimitFromProgramAllowsDelete", "中文中文", "中文中", 3, 4, std::nullopt},
    EditCase{"CaretUnknownFallsBackToCommonEnds", "abcd", "ab中文字cd", -1, 8, QString("ab中文cd"), 4}),
    ParamName);
// clang-format on

TEST(FitInsertionTest, KeepsWholeCharactersOnly)
{
    // "中" leaves one byte free, too little for "文".
    EXPECT_EQ(bytelimit::fitInsertion("中文abc", 3), QString("中"));
    EXPECT_EQ(bytelimit::fitInsertion("中文abc", 4), QString("中文"));
    EXPECT_EQ(bytelimit::fitInsertion("中文abc", 100), QString("中文abc"));
    EXPECT_EQ(bytelimit::fitInsertion("中文abc", 0), QString());
    EXPECT_EQ(bytelimit::fitInsertion("中文abc", -3), QString());
    EXPECT_EQ(bytelimit::fitInsertion(Smile + "a", 1), QString());
    // A paragraph separator stands for CR LF: two bytes.
    EXPECT_EQ(bytelimit::fitInsertion(QString("a") + QChar::ParagraphSeparator + "b", 2),
              QString("a"));
}

} // namespace
