/*
 * Runs one set of checks against both TComboBox and TdxDNComboBox, so the two must behave alike.
 * Every typed test starts from a fresh three-item list with row 0 selected. The tests then move
 * the selection by program, key, wheel or drop-down and compare ItemIndex with the number of
 * Change signals. Selection by the user raises Change, while SetItemIndex stays silent.
 */
#include "platform/Combos.h"
#include "WidgetHelpers.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>

#include <memory>

namespace {

template <typename Combo> class ComboTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        // The window owns the combo as its Qt parent, so the raw pointer is valid only while the
        // window lives and must not be deleted separately.
        combo = new Combo(window.get());
        combo->addItems({"甲", "乙", "丙"});
        combo->SetItemIndex(0);
    }

    std::unique_ptr<QWidget> window;
    Combo* combo = nullptr;
};

using ComboClasses = ::testing::Types<TComboBox, TdxDNComboBox>;
TYPED_TEST_SUITE(ComboTest, ComboClasses);

TYPED_TEST(ComboTest, PickOnlyByDefault)
{
    EXPECT_FALSE(this->combo->isEditable());
    EXPECT_EQ(this->combo->ItemCount(), 3);
    EXPECT_EQ(this->combo->ItemIndex(), 0);
}

TYPED_TEST(ComboTest, SetItemIndexOutsideTheItemsSelectsNothingAndRaisesNoChange)
{
    QSignalSpy change(this->combo, &TypeParam::Change);
    struct Case
    {
        int index;
        int expected;
    };
    // Valid rows come between the bad ones, so a bad index has a selection to clear: 3 after 1
    // must give -1, not leave row 1 selected.
    for (const Case c : {Case{2, 2}, Case{-1, -1}, Case{1, 1}, Case{3, -1}, Case{0, 0},
                         Case{-2, -1}, Case{100, -1}}) {
        this->combo->SetItemIndex(c.index);
        EXPECT_EQ(this->combo->ItemIndex(), c.expected) << "index " << c.index;
        EXPECT_EQ(this->combo->currentText(),
                  c.expected < 0 ? "" : this->combo->itemText(c.expected));
    }
    EXPECT_EQ(change.count(), 0);
}

TYPED_TEST(ComboTest, KeysTheListHandlesItselfRaiseChange)
{
    showActive(this->window.get());
    this->combo->setFocus();
    // The spy starts after the setup, so it counts the keys alone: Down goes from row 0 to 1, End
    // from 1 to 2.
    QSignalSpy change(this->combo, &TypeParam::Change);
    QTest::keyClick(this->combo, Qt::Key_Down);
    EXPECT_EQ(this->combo->ItemIndex(), 1);
    EXPECT_EQ(change.count(), 1);
    QTest::keyClick(this->combo, Qt::Key_End);
    EXPECT_EQ(this->combo->ItemIndex(), 2);
    EXPECT_EQ(change.count(), 2);
}

TYPED_TEST(ComboTest, OnlyTheFocusedListTakesTheWheel)
{
    auto* other = new QLineEdit(this->window.get());
    other->move(0, 40);
    const WheelCounter parent(this->window.get());
    showActive(this->window.get());
    other->setFocus();
    QSignalSpy change(this->combo, &TypeParam::Change);

    // -120 is one wheel notch towards the user, which would move row 0 to 1 if the unfocused list
    // took it.
    turnWheel(this->combo, -120);
    EXPECT_EQ(this->combo->ItemIndex(), 0);
    EXPECT_EQ(parent.count, 1); // went on to the parent
    EXPECT_TRUE(other->hasFocus());

    this->combo->setFocus();
    turnWheel(this->combo, -120);
    EXPECT_EQ(this->combo->ItemIndex(), 1);
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(parent.count, 1);
}

TYPED_TEST(ComboTest, PickingFromTheDropDownRaisesChange)
{
    showActive(this->window.get());
    this->combo->setFocus();
    QSignalSpy change(this->combo, &TypeParam::Change);
    this->combo->showPopup();
    QAbstractItemView* list = this->combo->view();
    ASSERT_TRUE(list->isVisible());
    // This only moves the highlight in the open list; Return makes the choice, and the two
    // together must raise a single Change.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(this->combo->ItemIndex(), 2);
    EXPECT_EQ(change.count(), 1);
}

TYPED_TEST(ComboTest, EditableStyleNeverAddsTypedText)
{
    this->combo->SetEditable(true);
    ASSERT_NE(this->combo->lineEdit(), nullptr);
    showActive(this->window.get());
    this->combo->lineEdit()->setFocus();
    this->combo->lineEdit()->setText("丁");
    // Return in an editable QComboBox inserts the typed text as a new item by default, so the
    // count must still be 3.
    QTest::keyClick(this->combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(this->combo->ItemCount(), 3);
    this->combo->SetItemIndex(-1);
    EXPECT_EQ(this->combo->ItemIndex(), -1);
}

TEST(ComboClassTreeTest, TheDxListIsATComboBox)
{
    TdxDNComboBox dx;
    // Going through QObject makes the cast a run-time check of the meta-object chain.
    EXPECT_NE(qobject_cast<TComboBox*>(static_cast<QObject*>(&dx)), nullptr);
}

} // namespace
