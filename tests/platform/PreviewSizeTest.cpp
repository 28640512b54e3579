// The print preview's opening size: the page at 100 % under the whole toolbar where the
// screen has room, maximised where it has not.
#include "platform/Dialogs.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QSizeF kA4 = QPageSize(QPageSize::A4).size(QPageSize::Point); // 595 x 842

TEST(PreviewSize, MaximisedOnScreensSmallerThanThePageAndSizedToItOnLargerOnes)
{
    struct Case
    {
        const char* name;
        QRect area;
        qreal dpi;
        bool maximised;
    };
    const Case cases[] = {
        {"1366x768 laptop", {0, 0, 1366, 740}, 96, true},
        {"1920x1080", {0, 0, 1920, 1050}, 96, true},
        {"1024x600 netbook", {0, 0, 1024, 570}, 96, true},
        {"2560x1600", {0, 0, 2560, 1570}, 96, false},
        // At 144 dpi the page is 1.5 times as many pixels.
        {"2560x1600 at 150 %", {0, 0, 2560, 1570}, 144, true},
    };
    const QSize bar(900, 40);
    for (const Case& c : cases) {
        const QSize size = Dialogs::printPreviewSize(c.area, c.dpi, kA4, bar);
        EXPECT_EQ(size.isEmpty(), c.maximised) << c.name;
        if (size.isEmpty())
            continue;
        const QSize page = (kA4 * c.dpi / 72).toSize();
        EXPECT_GE(size.width(), std::max(page.width(), bar.width())) << c.name;
        EXPECT_GE(size.height(), page.height() + bar.height()) << c.name;
        EXPECT_TRUE(c.area.size().expandedTo(size) == c.area.size()) << c.name;
    }
    // A toolbar wider than the page sets the width.
    EXPECT_GE(Dialogs::printPreviewSize({0, 0, 3000, 2000}, 96, kA4, QSize(1500, 40)).width(),
              1500);
}

// Qt's preview shown at the width of a laptop screen keeps every button of its toolbar
// out of the "»" menu: the toolbar's own wish fits.
TEST(PreviewSize, TheWholeToolbarShowsAtTheWidthOfALaptopScreen)
{
    QPrinter printer;
    QPrintPreviewDialog dialog(&printer);
    QToolBar* bar = dialog.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_LE(bar->sizeHint().width(), 1366);
    dialog.resize(1366, 740);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QToolButton* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->isVisible());
    // Qt's own opening width hides the print button.
    dialog.resize(532, 740);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return more->isVisible(); }));
}

} // namespace
