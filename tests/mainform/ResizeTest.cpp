// The right-hand half of the sheet and the title follow the window's outer width.
#include "QueltWindow.h"

#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Panels.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>

#include <map>

namespace {

// Where a control goes, counted from c = spCilent's Left.
struct FromColumn
{
    const char* name;
    int offset;
};

const FromColumn kColumn[] = {
    {"spCilent", 0},     {"spBrush", 2},       {"lbdwdzyb", 21},    {"lbfddbrdh", 21},
    {"lbzgbm", 21},      {"lbsqjf", 21},       {"lbEmail", 21},     {"lbItemLevel", 21},
    {"Label4", 21},      {"Label19", 21},      {"Label31", 21},     {"Label11", 21},
    {"spClient2", 131},  {"edtDwdzyb", 145},   {"edtFddbrdh", 145}, {"edtSqjf", 145},
    {"edtEmail", 145},   {"cbItemLevel", 145}, {"CityName", 145},   {"dtpTbrq", 145},
    {"edtZgbm", 145},    {"edtZC", 145},       {"cellphone", 150}, // on the window: 5 to the right
    {"lbFddbrdh1", 427}, {"lbDwdzyb1", 427},   {"lbZgbm1", 427},    {"Label2", 427},
    {"Label16", 427},    {"Label28", 428},     {"Label40", 233},    {"lbItemLevel1", 234},
    {"lbDw", 381},       {"lbSqjf1", 429},
};

// Placed from left-hand controls that never move.
const std::pair<const char*, int> kFixed[] = {{"lbZw1", 426}, {"Label29", 262}};

struct Width
{
    int outer;
    int title;  // lbTitle's Left
    int column; // spCilent's Left
};

const Width kWidths[] = {
    {1001, 431, 489},                   // the opening width
    {1000, 431, 489},                   // an odd difference is halved downwards
    {1002, 432, 490}, {1280, 571, 629}, // wider: the right half moves right
    {700, 281, 339},                    // narrow: the middle band slides under the left column
    {101, -18, 39}, // narrower than the title: halving goes toward zero, not down
};

class ResizeTest : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        showActive();
    }

    std::map<QString, QRect> sheetGeometry() const
    {
        std::map<QString, QRect> all;
        for (QWidget* w : form->FlatPanel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            all[w->objectName()] = w->geometry();
        all[QStringLiteral("cellphone")] = form->cellphone->geometry();
        all[QStringLiteral("lbTitle")] = form->lbTitle->geometry();
        return all;
    }
};

TEST_F(ResizeTest, RightHalfAndTitleArePlacedFromTheOuterWidth)
{
    for (const Width& width : kWidths) {
        SCOPED_TRACE(width.outer);
        setOuterSize(width.outer, 685);
        EXPECT_EQ(form->lbTitle->x(), width.title);
        for (const FromColumn& c : kColumn) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(control(c.name)->x(), width.column + c.offset);
        }
        for (const auto& [name, left] : kFixed) {
            SCOPED_TRACE(name);
            EXPECT_EQ(control(name)->x(), left);
        }
        EXPECT_EQ(form->spLeft->y(), form->Shape8->y());
        EXPECT_EQ(form->spLeft->height(), form->Shape8->height());
    }
}

TEST_F(ResizeTest, OnlyLeftValuesChangeAndNothingIsStretched)
{
    setOuterSize(1001, 685);
    const auto before = sheetGeometry();
    setOuterSize(1400, 685);
    const auto after = sheetGeometry();
    ASSERT_EQ(before.size(), after.size());
    int moved = 0;
    for (const auto& [name, rect] : before) {
        SCOPED_TRACE(name.toStdString());
        const QRect now = after.at(name);
        EXPECT_EQ(now.size(), rect.size());
        EXPECT_EQ(now.y(), rect.y());
        if (now.x() != rect.x())
            ++moved;
    }
    EXPECT_GT(moved, 0);
    // The left-hand half stays where it was.
    for (const char* name : {"edtKtmc", "meXmyjnr", "edtAttach", "btnLl", "dxButton1", "Label1",
                             "cbKtlb1", "Shape8", "spLeft", "Label25", "Label34", "lbZw1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(after.at(QLatin1String(name)).x(), before.at(QLatin1String(name)).x());
    }
}

TEST_F(ResizeTest, AHeightOnlyResizeKeepsEveryPlaceAndGivesSpLeftTheBandsHeight)
{
    setOuterSize(1001, 685);
    const auto before = sheetGeometry();
    const int bandBefore = form->Shape8->height();
    setOuterSize(1001, 500);
    const auto after = sheetGeometry();
    for (const auto& [name, rect] : before) {
        if (name == u"spLeft" || name == u"Shape8")
            continue;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(after.at(name), rect);
    }
    EXPECT_NE(form->Shape8->height(), bandBefore);
    EXPECT_EQ(form->spLeft->height(), form->Shape8->height());
    EXPECT_EQ(form->spLeft->y(), 1);
}

TEST_F(ResizeTest, InANarrowWindowTheLeftFieldsCoverTheMiddleCaptions)
{
    setOuterSize(700, 685);
    const QRect caption = form->lbdwdzyb->geometry();
    ASSERT_LT(caption.left(), form->edtKtmc->geometry().right());
    const QPoint inBoth = QRect(caption).intersected(form->edtKtmc->geometry()).center();
    QWidget* seen = form->FlatPanel1->childAt(inBoth);
    EXPECT_TRUE(seen == form->edtKtmc || form->edtKtmc->isAncestorOf(seen));
}

TEST_F(ResizeTest, RunningTheHandlerAgainChangesNothing)
{
    setOuterSize(1001, 685);
    const auto once = sheetGeometry();
    form->FormResize();
    EXPECT_EQ(sheetGeometry(), once);
}

struct ScrollCase
{
    int outer;  // outer width
    int height; // client height
    bool horz;  // the window's own scroll bars shown
    bool vert;
};

// Label30's bottom is 387; cellphone's right edge is its Left (c + 150) plus 277, so it
// passes the client's right edge below an outer width of 839 here.
const ScrollCase kScrolls[] = {
    {1001, 681, false, false}, {1001, 387, false, false}, {1001, 386, false, true},
    {1001, 300, false, true},  {839, 681, false, false},  {838, 681, true, false},
    {700, 300, true, true},
};

TEST_F(ResizeTest, TheWindowScrollsWhenLowerThanLabel30OrNarrowerThanCellphone)
{
    for (const ScrollCase& c : kScrolls) {
        SCOPED_TRACE(std::to_string(c.outer) + "x" + std::to_string(c.height));
        setOuterSize(c.outer, c.height);
        EXPECT_EQ(form->HorzScrollBar->isVisible(), c.horz);
        EXPECT_EQ(form->VertScrollBar->isVisible(), c.vert);
        // Either way cellphone and Label30 can be brought into the client area.
        form->HorzScrollBar->setValue(form->HorzScrollBar->maximum());
        form->VertScrollBar->setValue(form->VertScrollBar->maximum());
        const QRect client(0, 0, c.vert ? form->VertScrollBar->x() : form->width(),
                           c.horz ? form->HorzScrollBar->y() : form->height());
        EXPECT_TRUE(client.contains(form->cellphone->geometry()));
        EXPECT_LE(form->Label30->geometry().bottom() + 1, client.height());
        EXPECT_EQ(form->Label30->pos() +
                      QPoint(form->HorzScrollBar->value(), form->VertScrollBar->value()),
                  QPoint(33, 375));
        // The whole content scrolls as one page: toolbar, title and sheet move with it.
        EXPECT_EQ(form->ToolBar1->pos(),
                  QPoint(-form->HorzScrollBar->value(), -form->VertScrollBar->value()));
        EXPECT_EQ(form->dxDNScrollBox1->y(), 80 - form->VertScrollBar->value());
        EXPECT_EQ(form->dxDNScrollBox1->geometry().bottom() + 1,
                  std::max(client.height(), 387) - form->VertScrollBar->value());
        // Label30 stays beneath the sheet.
        EXPECT_NE(form->childAt(form->Label30->geometry().center()), form->Label30);
        form->HorzScrollBar->setValue(0);
        form->VertScrollBar->setValue(0);
    }
}

TEST_F(ResizeTest, AHorizontalBarThatTakesTheLastRowsBringsTheVerticalOne)
{
    const int extent = form->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, form.get());
    setOuterSize(838, 387 + extent - 1);
    EXPECT_TRUE(form->HorzScrollBar->isVisible());
    EXPECT_TRUE(form->VertScrollBar->isVisible());
    setOuterSize(838, 387 + extent);
    EXPECT_TRUE(form->HorzScrollBar->isVisible());
    EXPECT_FALSE(form->VertScrollBar->isVisible());
}

// At 1001 x 300 手机, a required field, lies below the client area; going there with the
// keyboard brings it into view, its row of the sheet and the window both scrolled.
TEST_F(ResizeTest, TabbingToCellphoneInASmallWindowBringsItIntoView)
{
    setOuterSize(1001, 300);
    form->schoolrecordcomb->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->schoolrecordcomb, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->cellphone);
    const QRect client(0, 0, form->VertScrollBar->x(), form->height());
    EXPECT_TRUE(client.contains(form->cellphone->geometry()));
    EXPECT_TRUE(form->cellphone->mask().isEmpty()); // drawn whole
    EXPECT_EQ(form->childAt(form->cellphone->geometry().center()), form->cellphone);
    // And back to a field of the sheet: the window scrolls it into view again.
    QTest::keyClick(form->cellphone, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->cbKtlb1);
    const QRect first(form->cbKtlb1->mapTo(form.get(), QPoint(0, 0)), form->cbKtlb1->size());
    EXPECT_TRUE(client.contains(first));
}

// Records the layout as it is when the window first paints.
class FirstPaint final : public QObject
{
public:
    explicit FirstPaint(TfrmQuelt* form) : FForm(form) { form->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            outer = FForm->frameGeometry().width();
            column = FForm->spCilent->x();
            title = FForm->lbTitle->x();
            lineHeight = FForm->spLeft->height();
            bandHeight = FForm->Shape8->height();
        }
        return false;
    }

    bool painted = false;
    int outer = 0;
    int column = 0;
    int title = 0;
    int lineHeight = 0;
    int bandHeight = 0;

private:
    TfrmQuelt* FForm;
};

TEST(ResizeBeforeShow, TheFirstPaintAlreadyShowsTheLayoutForTheOpeningWidth)
{
    QTemporaryDir folder;
    const ScopedOverride atFolder = OverrideApplicationFolder(folder.path());
    ScriptedDialogs dialogs; // start-up warns that the folder holds no template
    TfrmQuelt form;
    // Nothing runs before the sheet is there, and creating the window lays out nothing
    // of the right half yet.
    EXPECT_EQ(form.spCilent->x(), 442);
    FirstPaint spy(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QTest::qWaitFor([&spy] { return spy.painted; }));
    EXPECT_EQ(spy.column, (spy.outer - 2) / 2 - 10);
    EXPECT_EQ(spy.title, (spy.outer - 138) / 2);
    EXPECT_NE(spy.lineHeight, 861); // not the design height
    EXPECT_EQ(spy.lineHeight, spy.bandHeight);
}

} // namespace
