// The office window's toolbar: the button that opens the recent batches leaves room for
// its menu arrow, which the style draws in its bottom right corner, beside its caption.
#include "OfficeWindow.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(OfficeToolbar, TheRecentButtonsArrowStaysClearOfItsCaption)
{
    TOfficeWindow window(QString{});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QToolButton* recent = nullptr;
    for (QToolButton* button : window.findChildren<QToolButton*>())
        if (button->text() == u"最近打开")
            recent = button;
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(recent->menu(), nullptr);

    // The caption is drawn in the middle; the arrow takes the indicator's width at the
    // right, less the five pixels the style lets it reach past the edge.
    const int caption = recent->fontMetrics().horizontalAdvance(recent->text());
    const int arrow = recent->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, recent);
    const int captionRight = (recent->width() + caption) / 2;
    const int arrowLeft = recent->width() + 4 - arrow;
    EXPECT_LT(captionRight, arrowLeft)
        << "width " << recent->width() << ", caption " << caption << ", arrow " << arrow;
}

} // namespace
