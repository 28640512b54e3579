/*
 * Tests the base form with real widgets: clearing and enabling controls by kind, moving the focus
 * by key, Esc and closing, the frame, the opacity and dragging. The tests by kind compare whole
 * maps of control names to flags, so a control touched by mistake fails them as surely as one
 * missed. Tests that need the focus first show the window and wait until it is active. Some call
 * the form's methods directly, others send events, which also checks that the form is hooked up to
 * its controls.
 */
#include "shell/BaseFrm.h"
#include "ParamName.h"

#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"
#include "platform/Panels.h"
#include "platform/Views.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QWindow>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace {

// Declared ahead of the struct so that GoogleTest finds it by argument-dependent lookup wherever a
// parameter is printed; a failure then shows the case's name instead of raw bytes.
void PrintTo(const struct KindsCase& c, std::ostream* os);

// A widget has the focus only while its window is active, so the focus checks need this wait. A
// failed ASSERT leaves only this helper; the calling test runs on.
void showActive(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// ---------------------------------------------------------------- clearing by kind

// A form holding one control of every class, some in nested panels, all filled.
class KindsForm : public TBaseForm
{
public:
    // Three depths on purpose: memo and listView sit on the form, others in panel, and edit,
    // flatMemo and dxCombo in inner. A search through direct children alone would miss most of
    // them. Each control belongs to its Qt parent and is deleted with the form.
    KindsForm()
    {
        auto* panel = new TFlatPanel(this);
        auto* inner = new TFlatPanel(panel);
        flatEdit = new TFlatEdit(panel);
        edit = new TEdit(inner);
        spin = new TFlatSpinEditFloat(panel);
        flatMemo = new TFlatMemo(inner);
        memo = new TMemo(this);
        combo = new TComboBox(panel);
        dxCombo = new TdxDNComboBox(inner);
        grid = new TStringGrid(panel);
        listView = new TListView(this);
        date = new TFlatDateTimePicker(panel);
        plainEdit = new QLineEdit(panel);

        for (QLineEdit* e :
             {static_cast<QLineEdit*>(flatEdit), static_cast<QLineEdit*>(edit), plainEdit})
            e->setText("文字");
        spin->SetValue(3.5);
        flatMemo->SetText("一\r\n二");
        memo->SetText("三\r\n四");
        // The second item is chosen, so that neither the first item nor no item at all can pass
        // for the untouched state.
        for (QComboBox* c : {static_cast<QComboBox*>(combo), static_cast<QComboBox*>(dxCombo)}) {
            c->addItems({"甲", "乙"});
            c->setCurrentIndex(1);
        }
        grid->setColumnCount(2);
        grid->setRowCount(3);
        // Every cell gets an item, because cleared() reads the items of row 0 without checking for
        // null.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 2; ++column)
                grid->setItem(row, column, new QTableWidgetItem("格"));
        }
        listView->setColumnCount(3);
        for (int i = 0; i < 2; ++i)
            listView->addTopLevelItem(new QTreeWidgetItem({"项", "子一", "子二"}));
        date->SetDateTime(QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    }

    // Which controls no longer hold what the constructor gave them.
    std::map<std::string, bool> cleared() const
    {
        // A cleared list view keeps its two rows and loses their texts in all three columns,
        // whereas a cleared grid shrinks from three rows to one blank row.
        bool listEmpty = true;
        for (int i = 0; i < listView->topLevelItemCount(); ++i) {
            for (int c = 0; c < 3; ++c)
                listEmpty = listEmpty && listView->topLevelItem(i)->text(c).isEmpty();
        }
        return {
            {"flatEdit", flatEdit->Text().isEmpty()},
            {"edit", edit->Text().isEmpty()},
            {"spin", spin->Value() == 0.0},
            {"flatMemo", flatMemo->Lines().isEmpty()},
            {"memo", memo->Lines().isEmpty()},
            {"combo", combo->ItemIndex() == -1},
            {"dxCombo", dxCombo->ItemIndex() == -1},
            {"grid", grid->rowCount() == 1 && grid->item(0, 0)->text().isEmpty() &&
                         grid->item(0, 1)->text().isEmpty()},
            {"listView", listView->topLevelItemCount() == 2 && listEmpty},
            {"date", date->DateTime() != QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9))},
            {"plainEdit", plainEdit->text().isEmpty()},
        };
    }

    // isEnabled() is also false for a child of a disabled parent, so a call that disabled a panel
    // instead of the controls in it would show up here.
    std::map<std::string, bool> enabled() const
    {
        return {
            {"flatEdit", flatEdit->isEnabled()},   {"edit", edit->isEnabled()},
            {"spin", spin->isEnabled()},           {"flatMemo", flatMemo->isEnabled()},
            {"memo", memo->isEnabled()},           {"combo", combo->isEnabled()},
            {"dxCombo", dxCombo->isEnabled()},     {"grid", grid->isEnabled()},
            {"listView", listView->isEnabled()},   {"date", date->isEnabled()},
            {"plainEdit", plainEdit->isEnabled()},
        };
    }

    // Plain pointers: the controls are owned through the Qt parents and are valid as long as the
    // form is.
    TFlatEdit* flatEdit;
    TEdit* edit;
    TFlatSpinEditFloat* spin;
    TFlatMemo* flatMemo;
    TMemo* memo;
    TComboBox* combo;
    TdxDNComboBox* dxCombo;
    TStringGrid* grid;
    TListView* listView;
    TFlatDateTimePicker* date;
    QLineEdit* plainEdit;
};

// Builds a full map: the names given get value, all others the opposite. only({"grid"}) has grid
// true and ten false; only({"grid"}, false) has grid false and ten true; only({}, false) is true
// throughout. The list has to name the same controls as cleared() and enabled(), or the maps can
// never be equal.
std::map<std::string, bool> only(std::initializer_list<std::string> names, bool value = true)
{
    std::map<std::string, bool> result;
    for (const char* all : {"flatEdit", "edit", "spin", "flatMemo", "memo", "combo", "dxCombo",
                            "grid", "listView", "date", "plainEdit"})
        result[all] = !value;
    for (const auto& name : names)
        result[name] = value;
    return result;
}

// One row for both suites: expected is compared with cleared() after a clearing in the first, and
// with enabled() after a disabling in the second.
struct KindsCase
{
    const char* name;
    TBaseForm::ControlKinds kinds;
    std::map<std::string, bool> expected;
};

void PrintTo(const KindsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClearTextTest : public ::testing::TestWithParam<KindsCase>
{
};

TEST_P(ClearTextTest, ClearsExactlyTheControlsOfTheKinds)
{
    KindsForm form;
    // Clearing sets the combo to no item, yet must not emit Change, or handlers would run as if
    // the user had chosen something.
    QSignalSpy change(form.combo, &TComboBox::Change);
    form.ClearText(&form, GetParam().kinds);
    EXPECT_EQ(form.cleared(), GetParam().expected);
    EXPECT_EQ(change.count(), 0);
}

// 63 sets the six lowest bits, and nine controls are then cleared. date and plainEdit are in no
// expected set: a bare QLineEdit does not count as an edit, although TFlatEdit and TEdit derive
// from it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClearTextTest,
    ::testing::Values(KindsCase{"None", 0, only({})},
                      KindsCase{"Edits", TBaseForm::ckEdit, only({"flatEdit", "edit"})},
                      KindsCase{"Combos", TBaseForm::ckCombo, only({"combo", "dxCombo"})},
                      KindsCase{"Memos", TBaseForm::ckMemo, only({"flatMemo", "memo"})},
                      KindsCase{"EditsAndMemos", TBaseForm::ckEdit | TBaseForm::ckMemo,
                                only({"flatEdit", "edit", "flatMemo", "memo"})},
                      KindsCase{"Grids", TBaseForm::ckGrid, only({"grid"})},
                      KindsCase{"ListViews", TBaseForm::ckListView, only({"listView"})},
                      KindsCase{"SpinFloats", TBaseForm::ckSpinFloat, only({"spin"})},
                      KindsCase{"All", 63,
                                only({"flatEdit", "edit", "spin", "flatMemo", "memo", "combo",
                                      "dxCombo", "grid", "listView"})}),
    ParamName);

TEST(ClearTextContainerTest, OnlyWhatTheContainerHoldsAtAnyDepth)
{
    KindsForm form;
    // This is the outer panel. It holds flatEdit directly and, by way of the inner panel, edit and
    // flatMemo, but not memo.
    QWidget* panel = form.flatEdit->parentWidget();
    form.ClearText(panel, TBaseForm::ckEdit | TBaseForm::ckMemo);
    EXPECT_TRUE(form.flatEdit->Text().isEmpty());
    EXPECT_TRUE(form.edit->Text().isEmpty());                 // in a panel inside the panel
    EXPECT_TRUE(form.flatMemo->Lines().isEmpty());            // likewise
    EXPECT_EQ(form.memo->Lines(), QStringList({"三", "四"})); // on the form itself
}

TEST(ClearTextContainerTest, ControlsMadeAtRunTimeAreCleared)
{
    KindsForm form;
    // Added after the form was built, so the clearing has to look through the children at the time
    // of the call; a list gathered once would miss this row.
    auto* row = new TFlatEdit(form.flatEdit->parentWidget());
    row->SetText("附件");
    form.ClearText(&form, TBaseForm::ckEdit);
    EXPECT_TRUE(row->Text().isEmpty());
}

TEST(ClearTextContainerTest, NullContainerIsIgnored)
{
    KindsForm form;
    // Asked for with the full mask, so that it is the null container, and not an empty set of
    // kinds, that leaves the controls as they were.
    form.ClearText(nullptr, 63);
    form.DisableOrEnabledControl(nullptr, false, 63);
    EXPECT_EQ(form.cleared(), only({}));
}

class EnableByKindTest : public ::testing::TestWithParam<KindsCase>
{
};

// Disabling comes first, because the controls start out enabled and enabling them could not show
// anything. The second call has to bring back precisely what the first one took.
TEST_P(EnableByKindTest, DisablesAndEnablesExactlyTheKinds)
{
    KindsForm form;
    form.DisableOrEnabledControl(&form, false, GetParam().kinds);
    EXPECT_EQ(form.enabled(), GetParam().expected);
    form.DisableOrEnabledControl(&form, true, GetParam().kinds);
    EXPECT_EQ(form.enabled(), only({}, false));
    EXPECT_EQ(form.cleared(), only({})); // enabling clears nothing
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EnableByKindTest,
    ::testing::Values(KindsCase{"None", 0, only({}, false)},
                      KindsCase{"Edits", TBaseForm::ckEdit, only({"flatEdit", "edit"}, false)},
                      KindsCase{"CombosAndGrids", TBaseForm::ckCombo | TBaseForm::ckGrid,
                                only({"combo", "dxCombo", "grid"}, false)},
                      KindsCase{"MemosListViewsSpins",
                                TBaseForm::ckMemo | TBaseForm::ckListView | TBaseForm::ckSpinFloat,
                                only({"flatMemo", "memo", "listView", "spin"}, false)}),
    ParamName);

// ---------------------------------------------------------------- keyboard navigation

// Records the keys that reach it.
class RecordingEdit : public TFlatEdit
{
public:
    using TFlatEdit::TFlatEdit;
    // Holds only keys that were delivered to the edit; one that the form used up beforehand never
    // gets here.
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;

    // Presses of this key (QTest also presses the modifier keys themselves).
    int keysOf(int key) const
    {
        return int(std::count_if(keys.begin(), keys.end(),
                                 [key](const auto& k) { return k.first == key; }));
    }

protected:
    // Records the key and then passes it on, so the edit still behaves as usual and typed text
    // arrives.
    void keyPressEvent(QKeyEvent* event) override
    {
        keys.emplace_back(event->key(), event->modifiers());
        TFlatEdit::keyPressEvent(event);
    }
};

// Tab order: first, second, (hidden), (disabled), (label), memo, list, dx, empty list, last.
class SenderKeyDownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<TBaseForm>();
        // Needed before the resize: the form starts with a dialog frame, whose minimum and maximum
        // size are the same.
        form->SetBorderStyle(TBaseForm::bsSizeable);
        form->resize(400, 400);
        auto* panel = new TFlatPanel(form.get());
        panel->setGeometry(0, 0, 400, 400);
        first = new RecordingEdit(panel);
        second = new RecordingEdit(panel);
        hidden = new TFlatEdit(panel);
        disabled = new TFlatEdit(panel);
        label = new QLabel("标签", panel);
        memo = new TFlatMemo(panel);
        list = new TComboBox(panel);
        dx = new TdxDNComboBox(panel);
        emptyList = new TComboBox(panel);
        last = new RecordingEdit(panel);
        int y = 0;
        // The order of creation gives the tab order. Each control is 22 high at steps of 30, so
        // none overlap, and the tenth ends at 292, inside the panel's 400.
        for (QWidget* w : std::initializer_list<QWidget*>{first, second, hidden, disabled, label,
                                                          memo, list, dx, emptyList, last}) {
            w->setGeometry(10, y, 150, 22);
            y += 30;
            form->BindSenderKeyDown(w);
        }
        // The first addItems on an empty combo box selects item 0, which is where the later checks
        // on the index start from.
        list->addItems({"一", "二", "三"});
        dx->addItems({"甲", "乙", "丙"});
        // Hidden and disabled only after they were bound, so what makes the keys pass them by is
        // their state and not a missing binding.
        hidden->hide();
        disabled->setEnabled(false);
        showActive(form.get());
    }

    void focus(QWidget* w)
    {
        w->setFocus();
        ASSERT_TRUE(w->hasFocus());
    }

    std::unique_ptr<TBaseForm> form;
    RecordingEdit* first;
    RecordingEdit* second;
    TFlatEdit* hidden;
    TFlatEdit* disabled;
    QLabel* label;
    TFlatMemo* memo;
    TComboBox* list;
    TdxDNComboBox* dx;
    TComboBox* emptyList;
    RecordingEdit* last;
};

TEST_F(SenderKeyDownTest, EnterAndDownMoveForwardUpMovesBack)
{
    struct Case
    {
        const char* name;
        QWidget* from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* to;
    };
    // Each row sets its own starting focus, so no case depends on how the one before it ended.
    // From second, Down has to pass over hidden, disabled and label to reach memo, and Up from
    // memo has to pass over the same three.
    const Case cases[] = {
        {"Enter", first, Qt::Key_Return, Qt::NoModifier, second},
        {"KeypadEnter", first, Qt::Key_Enter, Qt::KeypadModifier, second},
        {"Down", first, Qt::Key_Down, Qt::NoModifier, second},
        {"DownSkipsHiddenDisabledAndLabels", second, Qt::Key_Down, Qt::NoModifier, memo},
        {"UpSkipsThemBack", memo, Qt::Key_Up, Qt::NoModifier, second},
        {"EnterInAMemoMoves", memo, Qt::Key_Return, Qt::NoModifier, list},
        {"DownInAListMoves", list, Qt::Key_Down, Qt::NoModifier, dx},
        {"UpInAListMoves", dx, Qt::Key_Up, Qt::NoModifier, list},
        {"EnterWrapsFromLastToFirst", last, Qt::Key_Return, Qt::NoModifier, first},
        {"UpWrapsFromFirstToLast", first, Qt::Key_Up, Qt::NoModifier, last},
    };
    for (const Case& c : cases) {
        focus(c.from);
        QTest::keyClick(c.from, c.key, c.modifiers);
        EXPECT_TRUE(c.to->hasFocus()) << c.name;
    }
    EXPECT_TRUE(memo->Lines().isEmpty()); // Enter never reached the memo
    // Still at the first item: Down and Up moved the focus away from the lists and did not step
    // through them.
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(dx->ItemIndex(), 0);
}

// Nothing is bound here. The method is called directly, and true means that it dealt with the key
// by moving the focus.
TEST(SenderKeyDownMoveTest, DatePickersAndButtonsAreStopsToo)
{
    TBaseForm form;
    auto* before = new TFlatEdit(&form);
    auto* date = new TFlatDateTimePicker(&form);
    auto* button = new TdxButton("添 加", &form);
    auto* after = new TFlatEdit(&form);
    int y = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{before, date, button, after}) {
        w->move(10, y);
        y += 30;
    }
    showActive(&form);
    before->setFocus();
    EXPECT_TRUE(form.SenderKeyDown(before, Qt::Key_Down, Qt::NoModifier));
    EXPECT_TRUE(date->hasFocus());
    EXPECT_TRUE(form.SenderKeyDown(date, Qt::Key_Return, Qt::NoModifier));
    EXPECT_TRUE(button->hasFocus());
    EXPECT_TRUE(form.SenderKeyDown(button, Qt::Key_Down, Qt::NoModifier));
    EXPECT_TRUE(after->hasFocus());
    EXPECT_TRUE(form.SenderKeyDown(after, Qt::Key_Up, Qt::NoModifier));
    EXPECT_TRUE(button->hasFocus());
    EXPECT_TRUE(form.SenderKeyDown(button, Qt::Key_Up, Qt::NoModifier));
    EXPECT_TRUE(date->hasFocus());
}

TEST_F(SenderKeyDownTest, WithShiftCtrlOrAltTheKeyReachesTheControl)
{
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Return, Qt::KeyboardModifiers(Qt::ShiftModifier)},
          std::pair{Qt::Key_Down, Qt::KeyboardModifiers(Qt::ControlModifier)},
          std::pair{Qt::Key_Up, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        focus(second);
        // The same edit is used in every round, so the keys of the round before have to go, or the
        // count of 1 would fail.
        second->keys.clear();
        // Asked directly first, then with a real key press through the binding: the method must
        // decline the key, and the key must arrive once.
        EXPECT_FALSE(form->SenderKeyDown(second, key, modifiers));
        QTest::keyClick(second, key, modifiers);
        EXPECT_TRUE(second->hasFocus()) << key;
        EXPECT_EQ(second->keysOf(key), 1) << key;
    }
    focus(memo);
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(memo->hasFocus());
    // Shift+Enter is left to the memo, which adds a line break; Text() gives it as "\r\n".
    EXPECT_EQ(memo->Text(), "\r\n");
}

TEST_F(SenderKeyDownTest, OtherKeysReachTheControl)
{
    focus(second);
    QTest::keyClick(second, Qt::Key_A);
    QTest::keyClick(second, Qt::Key_Space);
    QTest::keyClick(second, Qt::Key_Left);
    QTest::keyClick(second, Qt::Key_Right);
    EXPECT_EQ(second->Text(), "a ");
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(form->SenderKeyDown(second, Qt::Key_Left, Qt::NoModifier));
    EXPECT_FALSE(form->SenderKeyDown(second, Qt::Key_Space, Qt::NoModifier));
}

// Space moves to the next of three items and wraps: 0 gives 1, 2 gives 0, and -1, no item, gives
// 0. The result is false even though the list has stepped, and neither the step nor SetItemIndex
// emits Change.
TEST_F(SenderKeyDownTest, SpaceStepsADxListSilently)
{
    QSignalSpy change(dx, &TdxDNComboBox::Change);
    struct Case
    {
        int from;
        int to;
    };
    for (const Case c : {Case{0, 1}, Case{2, 0}, Case{-1, 0}}) {
        dx->SetItemIndex(c.from);
        EXPECT_FALSE(form->SenderKeyDown(dx, Qt::Key_Space, Qt::NoModifier));
        EXPECT_EQ(dx->ItemIndex(), c.to) << "from " << c.from;
    }
    EXPECT_EQ(change.count(), 0);
}

TEST_F(SenderKeyDownTest, SpaceOnAnEmptyListChangesNothing)
{
    // With no items there is no next one; a step taken modulo the count would divide by zero here.
    // The index has to stay at -1.
    TdxDNComboBox emptyDx;
    QSignalSpy dxChange(&emptyDx, &TdxDNComboBox::Change);
    form->SenderKeyDown(&emptyDx, Qt::Key_Space, Qt::NoModifier);
    EXPECT_EQ(emptyDx.ItemIndex(), -1);
    EXPECT_EQ(dxChange.count(), 0);
}

TEST_F(SenderKeyDownTest, SpaceKeyOnABoundListStepsWithoutOpeningIt)
{
    focus(dx);
    QTest::keyClick(dx, Qt::Key_Space);
    // Exactly one step, from 0 to 1, for one press. By default a combo box opens its list on
    // Space, which the next check rules out.
    EXPECT_EQ(dx->ItemIndex(), 1);
    EXPECT_FALSE(dx->view()->isVisible());
    EXPECT_TRUE(dx->hasFocus());
}

// Left and Right belong to the list, at its ends too.
TEST_F(SenderKeyDownTest, LeftAndRightLeaveListsAlone)
{
    focus(emptyList);
    EXPECT_FALSE(form->SenderKeyDown(emptyList, Qt::Key_Right, Qt::NoModifier));
    EXPECT_TRUE(emptyList->hasFocus());
    focus(dx);
    // At item 0 Left has nowhere to go in the list, and at item 2 Right has not; even there the
    // focus must not move on to a neighbour.
    dx->SetItemIndex(0);
    EXPECT_FALSE(form->SenderKeyDown(dx, Qt::Key_Left, Qt::NoModifier));
    dx->SetItemIndex(2);
    EXPECT_FALSE(form->SenderKeyDown(dx, Qt::Key_Right, Qt::NoModifier));
    EXPECT_TRUE(dx->hasFocus());
}

TEST_F(SenderKeyDownTest, UnboundControlsKeepTheirKeys)
{
    auto* unbound = new TdxDNComboBox(form->findChild<TFlatPanel*>());
    unbound->addItems({"a", "b"});
    unbound->setGeometry(200, 0, 100, 22);
    // A child made after its parent was shown stays hidden until it is shown itself, and a hidden
    // widget cannot take the focus.
    unbound->show();
    focus(unbound);
    QTest::keyClick(unbound, Qt::Key_Down); // the list's own key: next item
    EXPECT_TRUE(unbound->hasFocus());
    EXPECT_EQ(unbound->ItemIndex(), 1);
}

// ---------------------------------------------------------------- Esc, close, create

class FormKeyDownTest : public ::testing::Test
{
protected:
    // Leaves FormCreate to the tests, since Esc has no effect until it has run.
    void SetUp() override
    {
        form = std::make_unique<TBaseForm>();
        edit = new RecordingEdit(form.get());
        showActive(form.get());
        edit->setFocus();
    }

    std::unique_ptr<TBaseForm> form;
    RecordingEdit* edit;
};

TEST_F(FormKeyDownTest, BeforeFormCreateEscDoesNothing)
{
    EXPECT_FALSE(form->CancelOnEsc());
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(form->ModalResult(), TBaseForm::mrNone);
}

TEST_F(FormKeyDownTest, EscSetsCancelAndStillReachesTheControl)
{
    form->FormCreate();
    EXPECT_TRUE(form->CancelOnEsc());
    QTest::keyClick(edit, Qt::Key_Escape, Qt::ShiftModifier); // Shift is not looked at
    EXPECT_EQ(form->ModalResult(), TBaseForm::mrCancel);
    EXPECT_TRUE(form->isVisible()); // not modal: nothing to close
    // The form takes note of Esc without using it up, so the edit receives it as well, and once
    // only.
    EXPECT_EQ(edit->keysOf(Qt::Key_Escape), 1);
}

TEST_F(FormKeyDownTest, OtherKeysLeaveTheResult)
{
    form->FormCreate();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(form->ModalResult(), TBaseForm::mrNone);
}

TEST_F(FormKeyDownTest, AModalFormClosesWithCancel)
{
    // Qt applies a change of modality only when the window is next shown, so the form is hidden
    // first, then shown and given the focus again.
    form->hide();
    form->setWindowModality(Qt::ApplicationModal);
    showActive(form.get());
    edit->setFocus();
    form->FormCreate();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(form->ModalResult(), TBaseForm::mrCancel);
    EXPECT_FALSE(form->isVisible());
}

// Both forms have run FormCreate and both would react to Esc, so only the window the key belongs
// to can make the difference.
TEST_F(FormKeyDownTest, KeysOfAnotherWindowAreNotSeen)
{
    form->FormCreate();
    TBaseForm other;
    other.FormCreate();
    auto* otherEdit = new TFlatEdit(&other);
    showActive(&other);
    otherEdit->setFocus();
    QTest::keyClick(otherEdit, Qt::Key_Escape);
    EXPECT_EQ(other.ModalResult(), TBaseForm::mrCancel);
    EXPECT_EQ(form->ModalResult(), TBaseForm::mrNone);
}

TEST(FormCloseTest, ActionBecomesFree)
{
    TBaseForm form;
    // action is passed by reference and overwritten whatever it held before; the loop works on its
    // own copy of each value.
    for (int action : {TBaseForm::caNone, TBaseForm::caHide, TBaseForm::caMinimize}) {
        form.FormClose(action);
        EXPECT_EQ(action, TBaseForm::caFree);
    }
}

TEST(FormCloseTest, ClosingFreesOnlyAFormMadeWithNew)
{
    // A QPointer turns null when its object is deleted, which lets the test ask afterwards whether
    // the form still exists.
    QPointer<TBaseForm> kept = new TBaseForm;
    QPointer<TBaseForm> freed = new TBaseForm;
    freed->SetDeleteOnFree(true);
    kept->show();
    freed->show();
    EXPECT_TRUE(kept->close());
    EXPECT_TRUE(freed->close());
    // No event loop runs in this test, so deletions put off until later are carried out here by
    // hand. The other form has to live through the same call and is deleted at the end by the
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(freed.isNull());
    ASSERT_FALSE(kept.isNull());
    EXPECT_FALSE(kept->isVisible());
    delete kept;
}

TEST(FormCloseTest, ADescendantCanRefuseTheClose)
{
    struct Stubborn : TBaseForm
    {
        void FormClose(int& action) override
        {
            // The base sets caFree, and the descendant then replaces it with caNone. The value
            // left at the end is the one that counts, and close() reports the refusal.
            TBaseForm::FormClose(action);
            action = caNone;
        }
    } form;
    form.show();
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
}

TEST(BaseFormResourceTest, LookOfTheBaseForm)
{
    TBaseForm form;
    EXPECT_EQ(form.windowTitle(), "BaseForm");
    EXPECT_EQ(form.size(), QSize(350, 255));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(239, 233, 224));
    // 12 pixels high, drawn in a Song face (the face the system falls back to is none).
    EXPECT_EQ(form.font().pixelSize(), 12);
    // QFontInfo names the face really in use after matching; the font itself would only repeat the
    // name that was asked for.
    const QString face = QFontInfo(form.font()).family();
    EXPECT_TRUE(
        (QStringList{"Noto Serif CJK SC", "AR PL UMing CN", "AR PL SungtiL GB"}.contains(face)))
        << face.toStdString();
    EXPECT_FALSE(form.font().bold());
    EXPECT_EQ(form.BorderStyle(), TBaseForm::bsDialog);
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // a dialog frame is not resized
    EXPECT_FALSE(form.CancelOnEsc());
    EXPECT_EQ(form.ModalResult(), TBaseForm::mrNone);
}

TEST(BaseFormResourceTest, SizeableStyleCanBeResized)
{
    TBaseForm form;
    form.SetBorderStyle(TBaseForm::bsSizeable);
    form.resize(1001, 685);
    EXPECT_EQ(form.size(), QSize(1001, 685));
    EXPECT_FALSE(form.windowFlags() & Qt::CustomizeWindowHint);
    form.SetBorderStyle(TBaseForm::bsDialog);
    // Back in the dialog style the size is fixed, so setting it has to move the limits along; the
    // maximum is checked for that reason.
    form.SetClientSize(400, 300);
    EXPECT_EQ(form.size(), QSize(400, 300));
    EXPECT_EQ(form.maximumSize(), QSize(400, 300));
}

// ---------------------------------------------------------------- window utilities

int titleHeight(QWidget* w)
{
    // Asked of the widget's style, as the height differs from style to style and a fixed number
    // would tie the tests to one of them.
    return w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
}

// A frameless window has no title. Otherwise the system's default frame brings one, unless
// CustomizeWindowHint is set; then there is a title only if WindowTitleHint is set too.
bool titled(QWidget* w)
{
    const Qt::WindowFlags f = w->windowFlags();
    return !(f & Qt::FramelessWindowHint) &&
           (!(f & Qt::CustomizeWindowHint) || (f & Qt::WindowTitleHint));
}

TEST(HideTitleTest, DialogLosesItsTitleAndTheTitleHeight)
{
    TBaseForm form;
    form.show();
    const int height = form.height();
    form.HideTitle(&form);
    EXPECT_FALSE(titled(&form));
    EXPECT_FALSE(form.windowFlags() & Qt::FramelessWindowHint); // the border stays
    EXPECT_EQ(form.height(), height - titleHeight(&form));
    // Changing the flags of a window in Qt hides it, so it has to be shown again for this to hold.
    EXPECT_TRUE(form.isVisible());
    // A second call finds no title and changes nothing.
    form.HideTitle(&form);
    // The title's height comes off once: height - t after both calls, not height - 2t.
    EXPECT_EQ(form.height(), height - titleHeight(&form));
}

TEST(HideTitleTest, AnyWindowNotOnlyABaseForm)
{
    TBaseForm tool;
    QWidget plain;
    plain.resize(200, 150);
    tool.HideTitle(&plain);
    EXPECT_FALSE(titled(&plain));
    EXPECT_EQ(plain.height(), 150 - titleHeight(&plain));
    EXPECT_EQ(plain.width(), 200);
}

TEST(HideTitleTest, WindowsWithoutATitleAreLeftAlone)
{
    TBaseForm borderless;
    borderless.SetBorderStyle(TBaseForm::bsNone);
    // Two ways of having no title: no frame at all, or a customized frame without the title hint.
    // In both, flags and height have to stay as they are.
    QWidget untitled(nullptr, Qt::Window | Qt::CustomizeWindowHint);
    untitled.resize(200, 150);
    for (QWidget* w : {static_cast<QWidget*>(&borderless), &untitled}) {
        const Qt::WindowFlags flags = w->windowFlags();
        const int height = w->height();
        borderless.HideTitle(w);
        EXPECT_EQ(w->windowFlags(), flags);
        EXPECT_EQ(w->height(), height);
    }
}

TEST(HideTitleTest, ToolWindowKeepsItsStyleButShrinks)
{
    TBaseForm form;
    form.SetBorderStyle(TBaseForm::bsToolWindow);
    const Qt::WindowFlags flags = form.windowFlags();
    form.HideTitle(&form);
    EXPECT_EQ(form.windowFlags(), flags);
    // 255 is the height a new base form has. The flags remain the same, yet the title's height is
    // still taken off.
    EXPECT_EQ(form.height(), 255 - titleHeight(&form));
}

TEST(HideTitleTest, NotAWindowIsAnInvalidCast)
{
    TBaseForm form;
    auto* child = new QWidget(&form);
    child->resize(50, 40);
    // A child widget and null are both turned down before anything is changed: the heights below
    // are still the first ones, 40 and 255.
    EXPECT_THROW(form.HideTitle(child), std::invalid_argument);
    EXPECT_THROW(form.HideTitle(nullptr), std::invalid_argument);
    EXPECT_EQ(child->height(), 40);
    EXPECT_EQ(form.height(), 255);
}

// The opacity reaches the window the platform shows, not only the widget's property.
TEST(TransparenceTest, LayeredOnceAlphaEachTime)
{
    TBaseForm form;
    form.FormCreate();
    form.show();
    // The native window exists only once the form has been shown, and windowHandle() is null
    // before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWindow* shown = form.windowHandle();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(form.Layered());
    EXPECT_EQ(shown->opacity(), 1.0);
    form.TransparenceWindows(128);
    EXPECT_TRUE(form.Layered());
    // The alpha is scaled from 0..255 to 0..1, so 128 gives about 0.502. 300 would give 1.18 and
    // is held at 1.
    EXPECT_NEAR(shown->opacity(), 128 / 255.0, 1e-9);
    form.TransparenceWindows(255); // opaque, still layered
    EXPECT_TRUE(form.Layered());
    EXPECT_EQ(shown->opacity(), 1.0);
    form.TransparenceWindows(0);
    EXPECT_EQ(shown->opacity(), 0.0);
    form.TransparenceWindows(300); // beyond opaque
    EXPECT_EQ(shown->opacity(), 1.0);
}

class MoveControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.SetBorderStyle(TBaseForm::bsSizeable);
        form.resize(300, 300);
        panel = new TFlatPanel(&form);
        panel->setGeometry(20, 30, 80, 40);
        showActive(&form);
        // A point 5 pixels inside the panel, in screen coordinates. MoveControl is given no
        // position, so the real cursor is put where the drag begins.
        start = panel->mapToGlobal(QPoint(5, 5));
        QCursor::setPos(start);
    }

    void mouse(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The local position is worked out anew for each event, because the panel has moved in the
        // meantime. sendEvent delivers at once, so the result can be checked on the next line.
        QMouseEvent event(type, QPointF(panel->mapFromGlobal(global)), QPointF(global), button,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(panel, &event);
    }

    TBaseForm form;
    TFlatPanel* panel = nullptr;
    QPoint start;
};

TEST_F(MoveControlTest, ControlFollowsTheMouseUntilRelease)
{
    form.MoveControl(panel, Qt::LeftButton);
    mouse(QEvent::MouseMove, start + QPoint(15, 7), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel->pos(), QPoint(35, 37));
    // Offsets count from the start of the drag, not from the last move: (20, 30) + (-10, 2) is
    // (10, 32), where adding to the last position would give (25, 39).
    mouse(QEvent::MouseMove, start + QPoint(-10, 2), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel->pos(), QPoint(10, 32));
    mouse(QEvent::MouseButtonRelease, start + QPoint(-10, 2), Qt::LeftButton, Qt::NoButton);
    // A move that still reports the left button as held: the release has ended the drag, and only
    // a new MoveControl call could start another.
    mouse(QEvent::MouseMove, start + QPoint(50, 50), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel->pos(), QPoint(10, 32));
}

TEST_F(MoveControlTest, WithoutTheLeftButtonNothingMoves)
{
    // The button given at the start decides. The move that follows has the left button down and
    // still must not drag the panel.
    form.MoveControl(panel, Qt::RightButton);
    mouse(QEvent::MouseMove, start + QPoint(15, 7), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel->pos(), QPoint(20, 30));
}

} // namespace
