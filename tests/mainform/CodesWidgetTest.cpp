/*
 * Tests how the form's lists and date turn into stored codes and back. EncodeKey reads a control's
 * selection for a key and DecodeKey sets the control from a code. The category list cbKtlb1
 * governs cbktlb2: each change of category refills the sub-categories and selects the first, so a
 * category must be set before its sub-category. The tests change the lists by mouse, keys, wheel
 * and program, then check items, selections and codes, including codes that fit no item and values
 * that cannot be read.
 */
#include "QueltWindow.h"
#include "WheelAt.h"

#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "application/CodedValues.h"
#include "base/Errors.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Copies the item texts in list order, so whole lists can be compared at once.
QStringList itemsOf(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

class CodesWidgetTest : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        // The tests below send keys, set the focus and open popups, which need a shown and active
        // window.
        showActive();
    }

    // Picks an item of a list with the mouse, as the user does.
    static void pick(QComboBox* list, int index)
    {
        list->showPopup();
        QAbstractItemView* view = list->view();
        // The popup is a window of its own, and a click sent before it is on screen could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QRect item = view->visualRect(view->model()->index(index, 0));
        // An index the list does not have gives an invalid rectangle, so a wrong test fails here
        // instead of clicking somewhere else.
        ASSERT_TRUE(item.isValid());
        // The rectangle is in the viewport's coordinates, so the click must go to the viewport and
        // not to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        // Waits for the popup to close, so that the caller sees the finished selection and can
        // open another list.
        ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }));
    }
};

TEST_F(CodesWidgetTest, ListsStartWithTheirItemsAndDesignSelections)
{
    struct Case
    {
        QComboBox* list;
        int count;
        int selected;
    };
    // Each entry gives the item count and the selected index, with -1 for no selection. The 29
    // items of cbKtlbAll equal 12 + 4 + 13, the sizes of the three sub-category lists.
    const Case cases[] = {
        {form->cbKtlb1, 3, 0},       {form->cbktlb2, 12, 0},         {form->cbKtlbAll, 29, -1},
        {form->cbItemLevel, 3, 0},   {form->schoolrecordcomb, 6, 0}, {form->CityName, 13, -1},
        {form->CountryName, 13, -1}, {form->cbktlb3, 11, 0},         {form->cbktlb4, 11, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.list->count(), c.count) << c.list->objectName().toStdString();
        EXPECT_EQ(c.list->currentIndex(), c.selected) << c.list->objectName().toStdString();
    }
    EXPECT_EQ(form->cbKtlb1->itemText(1), QStringLiteral("污染防治新技术、新工艺推广应用类"));
    EXPECT_EQ(form->cbktlb2->itemText(0), QStringLiteral("工业污水有机毒物深度处理技术与装备研发"));
    EXPECT_EQ(form->CityName->itemText(9), QStringLiteral("连云港"));
    // Item 9 here is the code of city 9 above. The two lists run in parallel, so their order must
    // stay the same.
    EXPECT_EQ(form->CountryName->itemText(9), QStringLiteral("1380"));
    EXPECT_EQ(form->schoolrecordcomb->itemText(5), QStringLiteral("其他"));
    EXPECT_EQ(form->cbItemLevel->itemText(2), QStringLiteral("一般"));
    EXPECT_EQ(form->cbktlb3->itemText(10), QStringLiteral("垃圾焚烧"));
}

TEST_F(CodesWidgetTest, ChoosingTheThirdCategoryFillsItsThirteenTitles)
{
    form->cbKtlb1->setFocus();
    // End goes to the last of the three categories, index 2.
    QTest::keyClick(form->cbKtlb1, Qt::Key_End); // a key the list handles itself
    ASSERT_EQ(form->cbKtlb1->currentIndex(), 2);
    const QStringList titles = itemsOf(form->cbktlb2);
    ASSERT_EQ(titles.size(), 13);
    // The space at the end belongs to the item's text.
    EXPECT_EQ(titles.at(11), QStringLiteral("江苏省环保产业竞争力分析及对策研究 "));
    EXPECT_EQ(form->cbktlb2->currentIndex(), 0);
    EXPECT_EQ(form->cbktlb2->currentText(), QStringLiteral("江苏省农村环境综合整治规划研究"));
}

TEST_F(CodesWidgetTest, PickingACategoryWithTheMouseRefillsTheSubCategories)
{
    // A selection other than the first makes the later reset visible; index 5 would not even exist
    // among the four titles of category 1.
    pick(form->cbktlb2, 5);
    ASSERT_EQ(form->cbktlb2->currentIndex(), 5);
    pick(form->cbKtlb1, 1);
    ASSERT_EQ(form->cbKtlb1->currentIndex(), 1);
    EXPECT_EQ(itemsOf(form->cbktlb2).size(), 4);
    EXPECT_EQ(form->cbktlb2->currentIndex(), 0);
    // The category code is the index plus one in two digits, so index 1 gives 02. The sub-category
    // code adds its own index, counted from 0, which gives 0200.
    EXPECT_EQ(form->EncodeKey(QStringLiteral("kySort1")), QStringLiteral("02"));
    EXPECT_EQ(form->EncodeKey(QStringLiteral("kySort2")), QStringLiteral("0200"));
}

TEST_F(CodesWidgetTest, EveryWayTheCategoryChangesRefillsTheSubCategories)
{
    TdxDNComboBox* category = form->cbKtlb1;
    auto focusCategory = [category] {
        category->setFocus(Qt::MouseFocusReason);
        // A failure here leaves the lambda alone; the round goes on and the check of the category
        // afterwards shows the result.
        ASSERT_TRUE(category->hasFocus());
    };
    struct Way
    {
        const char* name;
        std::function<void()> change;
        int category; // the category selected afterwards
    };
    // Every round begins at category 0, so one step by Space or wheel ends at 1 and End at 2.
    const Way ways[] = {
        {"Space through the base form",
         [&] {
             focusCategory();
             QTest::keyClick(category, Qt::Key_Space);
         },
         1},
        {"a key the list handles itself",
         [&] {
             focusCategory();
             QTest::keyClick(category, Qt::Key_End);
         },
         2},
        {"the wheel over the focused list",
         [&] {
             focusCategory();
             wheelAt(category, -1);
         },
         1},
        {"the mouse", [&] { pick(category, 2); }, 2},
        {"the program", [&] { category->SetItemIndex(1); }, 1},
    };
    for (const Way& way : ways) {
        category->SetItemIndex(0);
        // Called by hand so that the sub-categories are those of category 0 even when the index
        // was 0 already. Index 5 below needs that list of 12.
        form->cbKtlb1Change();
        form->cbktlb2->SetItemIndex(5); // a title of the first category
        way.change();
        ASSERT_EQ(category->currentIndex(), way.category) << way.name;
        // Compared with the master table itself, so the test follows any change of the titles.
        EXPECT_EQ(itemsOf(form->cbktlb2),
                  CodedValues::SubCategoryTitles(CodedValues::MasterSubCategories(), way.category))
            << way.name;
        EXPECT_EQ(form->cbktlb2->currentIndex(), 0) << way.name;
        // For category 2 this is 0300: the category counted from 1, then the first sub-category as
        // 00.
        EXPECT_EQ(form->EncodeKey(QStringLiteral("kySort2")),
                  CodedValues::MakeSubCategoryCode(way.category, 0))
            << way.name;
    }
}

TEST_F(CodesWidgetTest, EncodingReadsTheSelections)
{
    form->cbKtlb1->SetItemIndex(1);
    // Fills the four titles of category 1, so that index 3, the last of them, can be selected
    // next.
    form->cbKtlb1Change();
    form->cbktlb2->SetItemIndex(3);
    form->CityName->SetItemIndex(9);
    form->cbItemLevel->SetItemIndex(2);
    form->schoolrecordcomb->SetItemIndex(5);
    // The time of day is there to be dropped: fillTime keeps the date alone.
    form->dtpTbrq->SetDateTime(QDateTime(QDate(2009, 3, 5), QTime(16, 20)));
    // The forms differ: kySort1 counts from 1 in two digits, schoolrecord from 0 in two digits,
    // and itemLevel is the bare index. Place is the city's code from the parallel list.
    const std::pair<const char*, const char*> expected[] = {
        {"kySort1", "02"},  {"kySort2", "0203"},    {"Place", "1380"},
        {"itemLevel", "2"}, {"schoolrecord", "05"}, {"fillTime", "2009-03-05"},
    };
    for (const auto& [key, code] : expected) {
        EXPECT_TRUE(TfrmQuelt::IsCodedKey(QString::fromLatin1(key)));
        EXPECT_EQ(form->EncodeKey(QString::fromLatin1(key)), QString::fromLatin1(code)) << key;
    }
    EXPECT_FALSE(TfrmQuelt::IsCodedKey(QStringLiteral("kyName")));
    // A key without a code is an error and does not give an empty string.
    EXPECT_THROW(form->EncodeKey(QStringLiteral("kyName")), EQueltError);

    // With nothing selected, Place gives an empty string but itemLevel gives its index, -1.
    form->CityName->SetItemIndex(-1);
    form->schoolrecordcomb->SetItemIndex(0);
    form->cbItemLevel->SetItemIndex(-1);
    EXPECT_EQ(form->EncodeKey(QStringLiteral("Place")), QString());
    EXPECT_EQ(form->EncodeKey(QStringLiteral("schoolrecord")), QStringLiteral("00"));
    EXPECT_EQ(form->EncodeKey(QStringLiteral("itemLevel")), QStringLiteral("-1"));
    // Needs no form: category 0 becomes 01, and sub-category 10 follows as it is.
    EXPECT_EQ(TfrmQuelt::MakeSubCategoryCode(0, 10), QStringLiteral("0110"));
}

TEST_F(CodesWidgetTest, DecodingSetsTheControls)
{
    // The category comes first, because decoding it fills the list in which kySort2 then selects.
    form->DecodeKey(QStringLiteral("kySort1"), QStringLiteral("02"));
    EXPECT_EQ(form->cbKtlb1->currentIndex(), 1);
    EXPECT_EQ(form->cbktlb2->count(), 4);
    form->DecodeKey(QStringLiteral("kySort2"), QStringLiteral("0203"));
    EXPECT_EQ(form->cbktlb2->currentText(),
              QStringLiteral("农村生活污水处理技术与装备推广应用示范"));
    EXPECT_EQ(form->EncodeKey(QStringLiteral("kySort2")), QStringLiteral("0203"));

    // Only characters 3 and 4 of the sub-category code count.
    form->DecodeKey(QStringLiteral("kySort2"), QStringLiteral("0300"));
    // Code 0300 begins with another category, yet the category stays at 1 and the 00 selects the
    // first title.
    EXPECT_EQ(form->cbKtlb1->currentIndex(), 1);
    EXPECT_EQ(form->cbktlb2->currentIndex(), 0);

    form->DecodeKey(QStringLiteral("Place"), QStringLiteral("1380"));
    EXPECT_EQ(form->CityName->currentText(), QStringLiteral("连云港"));
    // An unknown place clears the selection, so the city decoded before does not stay.
    form->DecodeKey(QStringLiteral("Place"), QStringLiteral("9999"));
    EXPECT_EQ(form->CityName->currentIndex(), -1);

    form->DecodeKey(QStringLiteral("itemLevel"), QStringLiteral("2"));
    EXPECT_EQ(form->cbItemLevel->currentText(), QStringLiteral("一般"));
    EXPECT_EQ(form->EncodeKey(QStringLiteral("itemLevel")), QStringLiteral("2"));
    // An empty level selects the first item, unlike an empty kySort1 or schoolrecord, which raises
    // an error.
    form->DecodeKey(QStringLiteral("itemLevel"), QString());
    EXPECT_EQ(form->cbItemLevel->currentIndex(), 0);

    form->DecodeKey(QStringLiteral("schoolrecord"), QStringLiteral("03"));
    EXPECT_EQ(form->schoolrecordcomb->currentText(), QStringLiteral("本科"));

    form->DecodeKey(QStringLiteral("fillTime"), QStringLiteral("2009-03-05"));
    // A date without a time reads as midnight.
    EXPECT_EQ(form->dtpTbrq->DateTime(), QDateTime(QDate(2009, 3, 5), QTime(0, 0)));
    // One second of slack, so the check holds even if the control drops fractions of a second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    form->DecodeKey(QStringLiteral("fillTime"), QString());
    // An empty date sets the present moment, replacing the 2009 date decoded before.
    EXPECT_GE(form->dtpTbrq->DateTime(), before);
}

TEST_F(CodesWidgetTest, CodesTheListsLackLeaveNothingSelected)
{
    form->DecodeKey(QStringLiteral("kySort1"), QStringLiteral("01"));
    // Characters 3 and 4 give index 15, past the end of the 12 titles. The list itself must stay
    // filled.
    form->DecodeKey(QStringLiteral("kySort2"), QStringLiteral("0115"));
    EXPECT_EQ(form->cbktlb2->currentIndex(), -1);
    EXPECT_EQ(form->cbktlb2->count(), 12);

    form->DecodeKey(QStringLiteral("schoolrecord"), QStringLiteral("09"));
    EXPECT_EQ(form->schoolrecordcomb->currentIndex(), -1);
    // A negative number reads without an error and selects nothing.
    form->DecodeKey(QStringLiteral("itemLevel"), QStringLiteral("-5"));
    EXPECT_EQ(form->cbItemLevel->currentIndex(), -1);

    // A category the list lacks empties the sub-categories; its codes still read back.
    form->DecodeKey(QStringLiteral("kySort1"), QStringLiteral("05"));
    // Code 05 means index 4, and the list has three categories.
    EXPECT_EQ(form->cbKtlb1->currentIndex(), -1);
    EXPECT_EQ(form->cbktlb2->count(), 0);
    EXPECT_EQ(form->cbktlb2->currentText(), QString());
    // No selection is index -1, and plus one that gives 00.
    EXPECT_EQ(form->EncodeKey(QStringLiteral("kySort1")), QStringLiteral("00"));
    const QString sub = form->EncodeKey(QStringLiteral("kySort2"));
    // Here the -1 of the empty list is written as it is after the 00, which still makes four
    // characters.
    EXPECT_EQ(sub, QStringLiteral("00-1"));
    form->DecodeKey(QStringLiteral("kySort1"), QStringLiteral("03"));
    // Characters 3 and 4 read back as -1, so nothing is selected although the list now holds the
    // titles of the third category.
    form->DecodeKey(QStringLiteral("kySort2"), sub);
    EXPECT_EQ(form->cbktlb2->currentIndex(), -1);

    // The ends of the 32-bit range select nothing either.
    for (const char* code : {"-2147483648", "2147483647"}) {
        // Selects a category again before each code, so that the clearing can be seen both times.
        form->DecodeKey(QStringLiteral("kySort1"), QStringLiteral("01"));
        // The index is the code less one, and for the lowest value that no longer fits in 32 bits.
        // Such a code must still end with no selection.
        form->DecodeKey(QStringLiteral("kySort1"), QString::fromLatin1(code));
        EXPECT_EQ(form->cbKtlb1->currentIndex(), -1) << code;
        EXPECT_EQ(form->cbktlb2->count(), 0) << code;
    }
}

TEST_F(CodesWidgetTest, ValuesThatDoNotReadRaiseTheConversionError)
{
    struct Case
    {
        const char* key;
        const char* value;
        const char* message;
    };
    // For 01ab the message quotes ab, the two characters that are converted. Empty values for
    // itemLevel and fillTime are absent because those decode without an error.
    const Case cases[] = {
        {"kySort1", "", "'' 不是有效的整数值"},
        {"kySort1", "x", "'x' 不是有效的整数值"},
        {"kySort2", "01ab", "'ab' 不是有效的整数值"},
        {"schoolrecord", "", "'' 不是有效的整数值"},
        {"itemLevel", "high", "'high' 不是有效的整数值"},
        {"fillTime", "someday", "'someday' 不是有效的日期和时间"},
    };
    const QDateTime date = form->dtpTbrq->DateTime();
    for (const Case& c : cases) {
        // Caught by hand instead of with EXPECT_THROW, because the text of the message is compared
        // too.
        try {
            form->DecodeKey(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
            ADD_FAILURE() << c.key << " read " << c.value;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.key;
        }
    }
    // Nothing was changed by the failures.
    EXPECT_EQ(form->cbKtlb1->currentIndex(), 0);
    // This holds as long as a value is converted before any control is touched; clearing a list
    // first would show here.
    EXPECT_EQ(form->cbktlb2->currentIndex(), 0);
    EXPECT_EQ(form->schoolrecordcomb->currentIndex(), 0);
    // Compared with the moment noted before the loop, since an unreadable date must not fall back
    // to the present time as an empty one does.
    EXPECT_EQ(form->dtpTbrq->DateTime(), date);
}

} // namespace
