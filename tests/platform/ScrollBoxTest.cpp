/*
 * Checks the scroll box's arithmetic: a position runs from 0 to the set range less the visible
 * height, and the content moves up by that amount. The fixture gives a 200 by 150 box a 2-pixel
 * border, leaving 196 by 146 inside, and the expected numbers follow from that. The tests set a
 * range first, then move the box by position, wheel or focus and read back position and geometry.
 * Wheel turns are sent as spontaneous events, so they climb from a child to the box as real ones
 * do.
 */
#include "platform/ScrollBox.h"
#include "WidgetHelpers.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>

#include <memory>

namespace {

class ScrollBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(300, 300);
        box = new TdxDNScrollBox(window.get());
        box->setGeometry(0, 0, 200, 150);
        edit = new QLineEdit(box->Content());
        edit->setGeometry(10, 10, 100, 20);
        // Focus changes and scroll bar visibility are only meaningful in a shown, active window.
        showActive(window.get());
        // If this height changes, the limits in the tests below change with it, such as 500 - 146
        // = 354.
        ASSERT_EQ(box->VisibleHeight(), 146); // inside the 2-pixel border
    }

    // Owns the box and, through it, the edit; the two raw pointers below are valid as long as the
    // window lives.
    std::unique_ptr<QWidget> window;
    TdxDNScrollBox* box = nullptr;
    QLineEdit* edit = nullptr;
};

TEST_F(ScrollBoxTest, RangeIsFixedNotTakenFromTheContent)
{
    // Its bottom edge lies at 2020, far below the visible part, yet the range must stay 0 and the
    // box must not scroll.
    auto* far = new QLineEdit(box->Content());
    far->setGeometry(10, 2000, 100, 20);
    far->show();
    EXPECT_EQ(box->VertRange(), 0);
    box->SetVertPosition(50);
    EXPECT_EQ(box->VertPosition(), 0);
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
}

TEST_F(ScrollBoxTest, PositionIsClampedToRangeLessVisibleHeight)
{
    box->SetVertRange(500);
    struct Case
    {
        int requested;
        int expected;
    };
    // 354 is the last position allowed and 355 the first one cut back. The closing 0 shows that
    // the box still moves after being clamped.
    for (const Case c : {Case{-5, 0}, Case{10, 10}, Case{354, 354}, Case{355, 354},
                         Case{100000, 354}, Case{0, 0}}) {
        box->SetVertPosition(c.requested);
        EXPECT_EQ(box->VertPosition(), c.expected) << "requested " << c.requested;
    }
}

TEST_F(ScrollBoxTest, RangeBelowTheVisibleHeightNeverScrolls)
{
    box->SetVertRange(140);
    box->SetVertPosition(30);
    EXPECT_EQ(box->VertPosition(), 0);
    EXPECT_FALSE(box->verticalScrollBar()->isVisible());
    // The content is never shorter than the visible part: a range of 140 still gives 146.
    EXPECT_EQ(box->Content()->height(), 146);
}

TEST_F(ScrollBoxTest, ContentFillsTheWidthAndMovesUpByThePosition)
{
    box->SetVertRange(500);
    box->SetVertPosition(120);
    QWidget* content = box->Content();
    EXPECT_EQ(content->y(), -120);
    EXPECT_EQ(content->height(), 500);
    EXPECT_EQ(content->width(), box->viewport()->width());
    EXPECT_TRUE(box->verticalScrollBar()->isVisible());
    EXPECT_EQ(box->viewport()->width(), 196 - box->verticalScrollBar()->width());
}

TEST_F(ScrollBoxTest, LoweringTheRangePullsThePositionBack)
{
    box->SetVertRange(500);
    box->SetVertPosition(354);
    box->SetVertRange(300);
    // The new limit is 300 - 146 = 154, so the old position of 354 no longer fits.
    EXPECT_EQ(box->VertPosition(), 154);
    EXPECT_EQ(box->Content()->y(), -154);
    box->SetVertRange(528); // a row added: the position stays
    EXPECT_EQ(box->VertPosition(), 154);
}

TEST_F(ScrollBoxTest, EachWheelStepMovesTenPixels)
{
    box->SetVertRange(500);
    QSignalSpy down(box, &TdxDNScrollBox::MouseWheelDown);
    QSignalSpy up(box, &TdxDNScrollBox::MouseWheelUp);
    turnWheel(box->viewport(), -120);
    EXPECT_EQ(box->VertPosition(), 10);
    turnWheel(box->viewport(), -240); // two notches at once
    EXPECT_EQ(box->VertPosition(), 30);
    turnWheel(box->viewport(), 120);
    EXPECT_EQ(box->VertPosition(), 20);
    // A double notch counts as two steps, so three notches down in two turns give three signals.
    EXPECT_EQ(down.count(), 3);
    EXPECT_EQ(up.count(), 1);
}

TEST_F(ScrollBoxTest, SmallDeltasAddUpToWholeSteps)
{
    box->SetVertRange(500);
    turnWheel(box->viewport(), -40);
    turnWheel(box->viewport(), -40);
    EXPECT_EQ(box->VertPosition(), 0);
    turnWheel(box->viewport(), -40);
    EXPECT_EQ(box->VertPosition(), 10);
    turnWheel(box->viewport(), -100);
    turnWheel(box->viewport(), 100); // turning back forgets the part step
    turnWheel(box->viewport(), -100);
    EXPECT_EQ(box->VertPosition(), 10);
}

TEST_F(ScrollBoxTest, WheelStaysWithinTheRange)
{
    box->SetVertRange(160); // at most 14 pixels down
    QSignalSpy up(box, &TdxDNScrollBox::MouseWheelUp);
    turnWheel(box->viewport(), 120);
    EXPECT_EQ(box->VertPosition(), 0);
    // The signal comes even though the box is already at the top and cannot move.
    EXPECT_EQ(up.count(), 1);
    turnWheel(box->viewport(), -120);
    turnWheel(box->viewport(), -120);
    // The first step goes to 10, and the second is cut to 4 pixels by the limit of 14.
    EXPECT_EQ(box->VertPosition(), 14);
}

TEST_F(ScrollBoxTest, WheelOverAChildScrollsTheBox)
{
    box->SetVertRange(500);
    // The edit leaves the wheel event unused, so it travels up to the box.
    turnWheel(edit, -120);
    EXPECT_EQ(box->VertPosition(), 10);
}

TEST_F(ScrollBoxTest, WheelOverTheScrollBarTakesTheSameSteps)
{
    box->SetVertRange(500);
    turnWheel(box->verticalScrollBar(), -120);
    EXPECT_EQ(box->VertPosition(), 10);
}

TEST_F(ScrollBoxTest, ReplacedContentIsLaidOutAndTheOldOneDeleted)
{
    QPointer<QWidget> old = box->Content();
    auto* panel = new QWidget;
    box->SetVertRange(400);
    box->SetContent(panel);
    // No event loop runs in between, so the old content must be deleted within SetContent itself,
    // not later.
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(box->Content(), panel);
    EXPECT_EQ(panel->parentWidget(), box->viewport());
    // The range was set before the swap; the new content must take over its height of 400.
    EXPECT_EQ(panel->geometry(), QRect(0, 0, box->viewport()->width(), 400));
}

TEST_F(ScrollBoxTest, FocusedControlIsScrolledIntoView)
{
    box->SetVertRange(600);
    auto* low = new QLineEdit(box->Content());
    low->setGeometry(10, 400, 100, 20);
    low->show();
    low->setFocus();
    // The control's bottom edge is at 400 + 20 = 420. The box scrolls just far enough to bring
    // that edge to the bottom of the view.
    EXPECT_EQ(box->VertPosition(), 420 - 146);
    edit->setFocus();
    // At position 274 the edit is above the view, so the box moves up until its top, at 10, is the
    // first visible row.
    EXPECT_EQ(box->VertPosition(), 10);
}

TEST_F(ScrollBoxTest, WhiteWithATwoPixelSilverBorder)
{
    const QColor silver(0xC0, 0xC0, 0xC0);
    EXPECT_EQ(pixelAt(box, 0, 0), silver);
    EXPECT_EQ(pixelAt(box, 1, 1), silver);
    EXPECT_EQ(pixelAt(box, 199, 149), silver);
    // A point clear of the edit, which ends at x 110 and y 30.
    EXPECT_EQ(pixelAt(box, 150, 100), QColor(Qt::white));
}

} // namespace
