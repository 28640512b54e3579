// Memo lines stand as far apart as in a Song face of the memo's size, whichever face is
// drawn: line breaks and wrapped lines alike, as the pixels show.
#include "platform/MemoLines.h"
#include "platform/Memos.h"

#include "InkLines.h"
#include "WidgetHelpers.h"

#include <QImage>

#include <vector>

namespace {

// First row of each line drawn.
std::vector<int> lineTops(QWidget* viewport)
{
    std::vector<int> tops;
    for (const auto& [top, bottom] : InkLines(viewport))
        tops.push_back(top);
    return tops;
}

struct SpacingCase
{
    int pixelSize;
    int spacing;
    bool wrapped; // one long paragraph rather than lines broken by the user
};

const SpacingCase kSpacings[] = {{12, 14, false}, {12, 14, true}, {24, 28, false}, {9, 11, false}};

TEST(MemoLines, StandAsFarApartAsASongFaceOfTheFontSize)
{
    for (const SpacingCase& c : kSpacings) {
        SCOPED_TRACE(std::to_string(c.pixelSize) + (c.wrapped ? " wrapped" : " broken"));
        EXPECT_EQ(SongLineHeight(c.pixelSize), c.spacing);
        TFlatMemo memo;
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(c.pixelSize);
        memo.setFont(font);
        memo.resize(200, 12 * c.spacing);
        memo.SetText(c.wrapped ? QString(40, QChar(0x56FD)) // 国, wrapping at the width
                               : QStringLiteral("国国\r\n国国\r\n国国\r\n国国"));
        memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
        memo.clearFocus(); // the caret is no line of text
        const std::vector<int> tops = lineTops(memo.viewport());
        ASSERT_GE(tops.size(), 3u) << ::testing::PrintToString(tops);
        for (size_t i = 1; i < tops.size(); ++i)
            EXPECT_NEAR(tops[i] - tops[i - 1], c.spacing, 1) << ::testing::PrintToString(tops);
    }
}

// Clicking a line's text puts the cursor into that line.
TEST(MemoLines, AClickLandsOnTheLineDrawnThere)
{
    TFlatMemo memo;
    memo.resize(200, 100);
    memo.SetText(QStringLiteral("国\r\n国\r\n国\r\n国"));
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    memo.clearFocus();
    const std::vector<int> tops = lineTops(memo.viewport());
    ASSERT_EQ(tops.size(), 4u) << ::testing::PrintToString(tops);
    for (int line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(40, tops[size_t(line)] + 5));
        EXPECT_EQ(memo.textCursor().blockNumber(), line);
    }
}

} // namespace
