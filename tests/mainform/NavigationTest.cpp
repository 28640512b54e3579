// Moving through the sheet: the tab order with Tab and with Enter and the arrows, Space on
// the lists, and the wheel.
#include "QueltWindow.h"
#include "WheelAt.h"

#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"
#include "platform/ScrollBox.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

namespace {

// The visible controls in their tab order; the hidden ones keep places in between.
const char* const kOrder[] = {
    "cbKtlb1",  "cbktlb2",          "edtKtmc",   "edtSbdw",      "edtFdbr", "edtFddbrdh",
    "edtDwdz",  "edtDwdzyb",        "edtKtfzr",  "edtZgbm",      "edtZC",   "edtZw",
    "meXmyjnr", "meTjcg",           "edtZtr",    "edtSqjf",      "edtDh",   "edtEmail",
    "btnLl",    "edtAttach",        "dxButton1", "btnAttachDel", "dtpTbrq", "CityName",
    "selfFina", "schoolrecordcomb", "cellphone"};
constexpr int kCount = int(std::size(kOrder));

// Controls whose key-down handler is the base form's; the others ignore Enter and arrows
// for navigation.
bool bound(const QString& name)
{
    static const QStringList unbound = {
        QStringLiteral("btnLl"),   QStringLiteral("dxButton1"), QStringLiteral("btnAttachDel"),
        QStringLiteral("dtpTbrq"), QStringLiteral("CityName"),  QStringLiteral("schoolrecordcomb")};
    return !unbound.contains(name);
}

QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

class NavigationTest : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        showActive();
    }

    void focus(const char* name)
    {
        QWidget* w = control(name);
        ASSERT_NE(w, nullptr);
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(focusName(), QLatin1String(name));
    }

    // Presses the key in the focused control and says where the focus went.
    static QString press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
        return focusName();
    }

    static QString at(int i) { return QLatin1String(kOrder[(i + kCount) % kCount]); }

    // Wheel steps sent to the widget itself. Qt lets only the platform's own wheel events
    // travel on to the parents, so these go straight to the part of the box they name.
    static void wheel(QWidget* over, int steps)
    {
        const QPointF local(over->width() / 2.0, over->height() / 2.0);
        QWheelEvent event(local, over->mapToGlobal(local), QPoint(), QPoint(0, 120 * steps),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &event);
    }
};

TEST_F(NavigationTest, OnlyTheSheetFieldsAndCellphoneTakeTheFocus)
{
    std::vector<QString> focusable;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy() && !w->isWindow())
            focusable.push_back(w->objectName());
    }
    std::vector<QString> expected(std::begin(kOrder), std::end(kOrder));
    std::sort(focusable.begin(), focusable.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(focusable, expected);
}

TEST_F(NavigationTest, TheWindowOpensWithTheFocusInTheFirstField)
{
    EXPECT_EQ(focusName(), QStringLiteral("cbKtlb1"));
}

TEST_F(NavigationTest, TabWalksTheOrderAndWrapsBothWays)
{
    focus("cbKtlb1");
    for (int i = 1; i <= kCount; ++i)
        ASSERT_EQ(press(Qt::Key_Tab), at(i)) << "Tab number " << i;
    // Back round the other way from cbKtlb1: cellphone first.
    for (int i = kCount - 1; i >= 0; --i)
        ASSERT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), at(i)) << "Shift+Tab to " << i;
}

TEST_F(NavigationTest, TabInAMemoMovesOnAndTypesNothing)
{
    focus("meXmyjnr");
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("meTjcg"));
    EXPECT_TRUE(form->meXmyjnr->Text().isEmpty());
}

TEST_F(NavigationTest, EnterAndDownMoveForwardAndUpMovesBackFromEveryBoundField)
{
    for (int i = 0; i < kCount; ++i) {
        const QString name = at(i);
        if (!bound(name))
            continue;
        SCOPED_TRACE(name.toStdString());
        focus(kOrder[i]);
        EXPECT_EQ(press(Qt::Key_Return), at(i + 1));
        focus(kOrder[i]);
        EXPECT_EQ(press(Qt::Key_Down), at(i + 1));
        focus(kOrder[i]);
        EXPECT_EQ(press(Qt::Key_Up), at(i - 1));
    }
    // Memos move instead of breaking the line.
    EXPECT_TRUE(form->meXmyjnr->Text().isEmpty());
    EXPECT_TRUE(form->meTjcg->Text().isEmpty());
}

TEST_F(NavigationTest, EnterInAControlWithoutTheBaseHandlerStaysThere)
{
    for (const char* name : {"dtpTbrq", "CityName", "schoolrecordcomb"}) {
        SCOPED_TRACE(name);
        focus(name);
        EXPECT_EQ(press(Qt::Key_Return), QLatin1String(name));
    }
}

TEST_F(NavigationTest, ShiftCtrlOrAltWithANavigationKeyMovesNothing)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {{Qt::Key_Return, Qt::ShiftModifier},
                          {Qt::Key_Down, Qt::ControlModifier},
                          {Qt::Key_Up, Qt::AltModifier},
                          {Qt::Key_Return, Qt::ControlModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        focus("edtKtmc");
        EXPECT_EQ(press(c.key, c.modifiers), QStringLiteral("edtKtmc"));
    }
    // The key reaches the memo itself: Shift+Enter breaks the line there.
    form->meXmyjnr->SetText(QStringLiteral("ab"));
    focus("meXmyjnr");
    form->meXmyjnr->moveCursor(QTextCursor::End);
    EXPECT_EQ(press(Qt::Key_Return, Qt::ShiftModifier), QStringLiteral("meXmyjnr"));
    EXPECT_NE(form->meXmyjnr->toPlainText(), QStringLiteral("ab"));
}

TEST_F(NavigationTest, SpaceStepsAListAndACategoryStepRefillsTheSubCategories)
{
    TdxDNComboBox* category = form->cbKtlb1;
    ASSERT_GE(category->ItemCount(), 2);
    auto subCategories = [&] {
        QStringList items;
        for (int i = 0; i < form->cbktlb2->count(); ++i)
            items << form->cbktlb2->itemText(i);
        return items;
    };
    const QStringList first = subCategories();
    ASSERT_FALSE(first.isEmpty());

    focus("cbKtlb1");
    category->SetItemIndex(category->ItemCount() - 1);
    press(Qt::Key_Space);
    EXPECT_EQ(category->ItemIndex(), 0); // from the last back to the first
    EXPECT_EQ(subCategories(), first);
    press(Qt::Key_Space);
    EXPECT_EQ(category->ItemIndex(), 1);
    // The sub-categories follow the category the list now shows.
    EXPECT_EQ(subCategories().size(), 4);
    EXPECT_EQ(form->cbktlb2->currentIndex(), 0);
    category->SetItemIndex(-1);
    press(Qt::Key_Space);
    EXPECT_EQ(category->ItemIndex(), 0); // from nothing to the first
    EXPECT_EQ(subCategories(), first);
    EXPECT_EQ(focusName(), QStringLiteral("cbKtlb1"));
    EXPECT_FALSE(category->view()->isVisible()); // Space opens no drop-down

    // The hidden lists are bound as well; an empty list keeps nothing selected.
    form->cbktlb3->clear();
    QTest::keyClick(form->cbktlb3, Qt::Key_Space);
    EXPECT_EQ(form->cbktlb3->ItemIndex(), -1);
    ASSERT_GE(form->cbItemLevel->ItemCount(), 2);
    form->cbItemLevel->SetItemIndex(0);
    QTest::keyClick(form->cbItemLevel, Qt::Key_Space);
    EXPECT_EQ(form->cbItemLevel->ItemIndex(), 1);
}

TEST_F(NavigationTest, SpaceInAnEditTypesASpace)
{
    focus("edtKtmc");
    press(Qt::Key_Space);
    EXPECT_EQ(form->edtKtmc->Text(), QStringLiteral(" "));
    EXPECT_EQ(focusName(), QStringLiteral("edtKtmc"));
}

TEST_F(NavigationTest, AddedAttachmentRowsComeBeforeCellphone)
{
    ASSERT_TRUE(form->AddAttachRow(QString()));
    ASSERT_TRUE(form->AddAttachRow(QString()));
    focus("schoolrecordcomb");
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("edtAttach1"));
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("btnLl1"));
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("btnAttachDel1"));
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("edtAttach2"));
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("btnLl2"));
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("btnAttachDel2"));
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("cellphone"));
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("cbKtlb1"));
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), QStringLiteral("cellphone"));
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), QStringLiteral("btnAttachDel2"));
}

TEST_F(NavigationTest, TheWheelScrollsTheSheetTenPixelsAStepWithinItsRange)
{
    setOuterSize(1001, 400);
    TdxDNScrollBox* box = form->dxDNScrollBox1;
    const int maximum = box->VertRange() - box->VisibleHeight();
    ASSERT_GT(maximum, 30);
    focus("edtKtmc");

    wheel(box->viewport(), -1);
    EXPECT_EQ(box->VertPosition(), 10);
    wheel(box->verticalScrollBar(), -1);
    EXPECT_EQ(box->VertPosition(), 20);
    wheel(box->viewport(), 1);
    EXPECT_EQ(box->VertPosition(), 10);
    wheel(box->viewport(), 3);
    EXPECT_EQ(box->VertPosition(), 0); // clamped at the top
    for (int i = 0; i < maximum / 10 + 5; ++i)
        wheel(box->viewport(), -1);
    EXPECT_EQ(box->VertPosition(), maximum); // and at the bottom
}

TEST_F(NavigationTest, TheWheelLeavesTheSheetAloneWhileCellphoneHasTheFocus)
{
    setOuterSize(1001, 400);
    TdxDNScrollBox* box = form->dxDNScrollBox1;
    ASSERT_GT(box->VertRange(), box->VisibleHeight());
    focus("cellphone");
    wheel(box->viewport(), -1);
    wheel(box, -1);
    wheel(box->verticalScrollBar(), -1);
    EXPECT_EQ(box->VertPosition(), 0);
}

TEST_F(NavigationTest, AtTheOpeningSizeTheSheetFitsAndTheWheelMovesNothing)
{
    TdxDNScrollBox* box = form->dxDNScrollBox1;
    ASSERT_GE(box->VisibleHeight(), box->VertRange());
    focus("edtKtmc");
    wheel(box->viewport(), -1);
    EXPECT_EQ(box->VertPosition(), 0);
    wheel(box->viewport(), 1);
    EXPECT_EQ(box->VertPosition(), 0);
}

// A wheel turned over a list or the date picker that the user is not in scrolls the
// sheet; it never changes the list's selection or the date, nor takes the focus.
TEST_F(NavigationTest, TheWheelOverAListOrTheDatePickerWithoutTheFocusScrollsTheSheet)
{
    setOuterSize(1001, 450);
    TdxDNScrollBox* box = form->dxDNScrollBox1;
    const int bottom = box->VertRange() - box->VisibleHeight();
    ASSERT_GT(bottom, 60);
    struct Case
    {
        const char* over;
        bool fromBottom; // start scrolled to the end, and turn the wheel upwards
    };
    const Case cases[] = {{"cbKtlb1", false},
                          {"cbktlb2", false},
                          {"CityName", false},
                          {"schoolrecordcomb", false},
                          {"dtpTbrq", true}};
    for (const Case& c : cases) {
        QWidget* over = control(c.over);
        ASSERT_NE(over, nullptr) << c.over;
        box->SetVertPosition(c.fromBottom ? bottom : 0);
        focus("edtKtmc");
        auto* list = qobject_cast<TComboBox*>(over);
        const int index = list ? list->ItemIndex() : 0;
        const QStringList subCategories = [&] {
            QStringList items;
            for (int i = 0; i < form->cbktlb2->count(); ++i)
                items << form->cbktlb2->itemText(i);
            return items;
        }();
        const QDateTime date = form->dtpTbrq->DateTime();

        wheelAt(over, c.fromBottom ? 3 : -3);
        EXPECT_EQ(box->VertPosition(), c.fromBottom ? bottom - 30 : 30) << c.over;
        EXPECT_EQ(focusName(), QStringLiteral("edtKtmc")) << c.over;
        if (list) {
            EXPECT_EQ(list->ItemIndex(), index) << c.over;
        }
        EXPECT_EQ(form->cbktlb2->count(), subCategories.size()) << c.over;
        EXPECT_EQ(form->cbktlb2->itemText(0), subCategories.value(0)) << c.over;
        EXPECT_EQ(form->dtpTbrq->DateTime(), date) << c.over;
        // The next key goes where the focus was, not into the list.
        press(Qt::Key_A);
        EXPECT_TRUE(form->edtKtmc->Text().endsWith(u'a')) << c.over;
    }

    // With the focus in cellphone the sheet stays, and the list still takes no step.
    box->SetVertPosition(0);
    focus("cellphone");
    wheelAt(form->CityName, -3);
    EXPECT_EQ(box->VertPosition(), 0);
    EXPECT_EQ(form->CityName->ItemIndex(), -1);
    EXPECT_EQ(focusName(), QStringLiteral("cellphone"));
}

// The list the user is in takes the wheel as its own, as the focused control does.
TEST_F(NavigationTest, TheWheelOverTheFocusedListStepsIt)
{
    setOuterSize(1001, 400);
    focus("CityName");
    form->CityName->SetItemIndex(3);
    wheelAt(form->CityName, -2);
    EXPECT_EQ(form->CityName->ItemIndex(), 5);
    EXPECT_EQ(form->dxDNScrollBox1->VertPosition(), 0);
}

} // namespace
