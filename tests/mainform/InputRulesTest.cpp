/*
 * Drives the entry window with synthetic keys, pastes and clicks to check what its amount fields
 * and the postcode admit, and what happens to an amount once the user leaves it. Filtering acts as
 * text arrives; the exit rule runs later from the event queue, so a test has to process events
 * between leaving a field and reading the result. Messages the window raises collect in the
 * dialogs script, where an empty list proves that nothing was reported. Load is played through a
 * scripted file chooser, which must be queued before the button is clicked.
 */
#include "QueltWindow.h"

#include "../platform/WidgetHelpers.h"

#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "document/UnitXML.h"
#include "listfile/UnitListFile.h"
#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/FlatEdit.h"
#include "platform/Views.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class InputRulesTest : public QueltWindow
{
protected:
    // The window has to be shown and active before a test starts, because hasFocus() is true only
    // inside an active window.
    void SetUp() override
    {
        QueltWindow::SetUp();
        showActive();
    }

    // Puts the focus into the field, as a click would, with the cursor at the end.
    void enter(TFlatEdit* field)
    {
        // Focus gained by Tab selects the whole text of a Qt line edit, and the next key would
        // then replace it; the mouse reason leaves the text unselected.
        field->setFocus(Qt::MouseFocusReason);
        // A failed ASSERT here returns from this helper only; the calling test goes on with the
        // wrong focus and reports further failures.
        ASSERT_TRUE(field->hasFocus());
        field->end(false);
    }

    // Leaves the field with Tab, then lets the exit rule run.
    static void leave(QWidget* field)
    {
        QTest::keyClick(field, Qt::Key_Tab);
        // The exit rule is queued, not run inside the focus change. Without this call a test would
        // read the text before it is formatted or reported.
        QCoreApplication::processEvents();
    }
};

TEST_F(InputRulesTest, KeyFiltersDiscardWhatTheFieldDoesNotAdmit)
{
    // Digits pass every filter tested here, so if Ctrl+V did paste, "99" would show up in the
    // field. The same text later proves that cut and copy left the clipboard alone.
    QApplication::clipboard()->setText(QStringLiteral("99"));
    struct Field
    {
        TFlatEdit* edit;
        bool amount;
    };
    const Field fields[] = {{form->edtZtr, true},
                            {form->edtSqjf, true},
                            {form->selfFina, true},
                            {form->edtDwdzyb, false}};
    for (const Field& f : fields) {
        const std::string name = f.edit->objectName().toStdString();
        f.edit->SetText(QStringLiteral("12"));
        enter(f.edit);
        // Not one of these characters is a digit or a point. The control keys that follow would
        // paste, undo or delete a word if they kept their usual effect, and each of them would
        // change the "12".
        QTest::keyClicks(f.edit, QStringLiteral("aZ-+, e/"));
        QTest::keyClick(f.edit, Qt::Key_Escape);
        QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(f.edit, Qt::Key_Backspace, Qt::ControlModifier); // types DEL
        EXPECT_EQ(f.edit->Text(), QStringLiteral("12")) << name;

        // Only the amounts admit the point, so from here the expected texts differ: "12." plus
        // "34" less one Backspace is "12.3", while the postcode goes from "12" through "1234" to
        // "123".
        QTest::keyClick(f.edit, '.');
        EXPECT_EQ(f.edit->Text(), f.amount ? QStringLiteral("12.") : QStringLiteral("12")) << name;
        QTest::keyClicks(f.edit, QStringLiteral("34"));
        QTest::keyClick(f.edit, Qt::Key_Backspace);
        EXPECT_EQ(f.edit->Text(), f.amount ? QStringLiteral("12.3") : QStringLiteral("123"))
            << name;

        // Keys that type nothing keep their meaning: Home, then Delete removes the "1".
        QTest::keyClick(f.edit, Qt::Key_Home);
        QTest::keyClick(f.edit, Qt::Key_Delete);
        EXPECT_EQ(f.edit->Text(), f.amount ? QStringLiteral("2.3") : QStringLiteral("23")) << name;

        // Neither cut nor copy through their control characters.
        f.edit->selectAll();
        // Everything is selected at this moment, so a cut that worked would empty the field and a
        // copy would replace the "99" on the clipboard.
        QTest::keyClick(f.edit, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(f.edit, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(f.edit->Text(), f.amount ? QStringLiteral("2.3") : QStringLiteral("23")) << name;
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("99")) << name;
        // A refused key leaves the selection it would have replaced.
        QTest::keyClick(f.edit, 'a');
        EXPECT_EQ(f.edit->Text(), f.amount ? QStringLiteral("2.3") : QStringLiteral("23")) << name;
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

// Text that arrives other than by a key press meets the same filters: an input method's
// 北京 in the postcode or 一百 in an amount, a paste, a drop.
TEST_F(InputRulesTest, KeyFiltersHoldForEveryWayTextArrives)
{
    // What arrives in one piece, and what is left of it once the characters the field refuses are
    // dropped.
    struct Case
    {
        TFlatEdit* field;
        const char* arriving;
        const char* kept;
    };
    const Case cases[] = {
        {form->edtDwdzyb, "北京", ""},         {form->edtDwdzyb, "210 008", "210008"},
        {form->edtDwdzyb, "2.1a0", "210"},     {form->edtZtr, "一百", ""},
        {form->edtZtr, "1,234.5万", "1234.5"}, {form->edtSqjf, "-3e2", "32"},
        {form->selfFina, "１２.5\t", ".5"},
    };
    // Refused characters are dropped one by one and the rest is kept in order: "-3e2" becomes
    // "32", "1,234.5万" becomes "1234.5". Only ASCII digits count, so the full-width １２ disappears
    // and ".5" remains.
    for (const Case& c : cases) {
        for (const Arrival way : kArrivals) {
            const std::string note =
                c.field->objectName().toStdString() + " " + c.arriving + " " + arrivalName(way);
            c.field->SetText(QString());
            enter(c.field);
            arrive(c.field, way, QString::fromUtf8(c.arriving));
            EXPECT_EQ(c.field->Text(), QString::fromUtf8(c.kept)) << note;
        }
    }
    // The postcode's limit still counts what passes.
    form->edtDwdzyb->SetText(QString());
    enter(form->edtDwdzyb);
    // The first eight characters of this text are 邮编, a blank and 12345. A limit applied before
    // the filter would leave "12345"; applied after it, eight digits remain.
    arrive(form->edtDwdzyb, Arrival::Pasted, QStringLiteral("邮编 1234567890"));
    EXPECT_EQ(form->edtDwdzyb->Text(), QStringLiteral("12345678"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(InputRulesTest, OtherFieldsTakeEveryKey)
{
    // A field without a filter takes the letters, minus, comma and blank that the amounts and the
    // postcode refuse.
    enter(form->edtKtmc);
    QTest::keyClicks(form->edtKtmc, QStringLiteral("a-1, x"));
    EXPECT_EQ(form->edtKtmc->Text(), QStringLiteral("a-1, x"));
}

TEST_F(InputRulesTest, LeavingAnAmountFieldFormatsIt)
{
    // Amounts are rounded to two decimals, halves upwards, and lose trailing zeros and a leading
    // zero: "0.5" shows as ".5", but zero itself stays "0". "1.005" must give "1.01" although the
    // nearest double lies just below 1.005, so rounding a plain double would fail here.
    const std::pair<const char*, const char*> table[] = {
        {"12.5", "12.5"},  {"3.10", "3.1"},     {"007", "7"},
        {"0.5", ".5"},     {"2.999", "3"},      {"5.", "5"},
        {"1.005", "1.01"}, {"12.345", "12.35"}, {"12345678", "12345678"},
        {"0", "0"},        {"0.00", "0"},       {"0.001", "0"},
        {".", "0"},
    };
    // edtSqjf is left out because its exit rule checks the amount without rewriting it; it has a
    // test of its own.
    for (TFlatEdit* field : {form->edtZtr, form->selfFina}) {
        for (const auto& [typed, shown] : table) {
            field->SetText(QString());
            enter(field);
            QTest::keyClicks(field, QString::fromLatin1(typed));
            // Nothing is reformatted during typing. Checking that first keeps a filter failure
            // apart from a failure of the exit rule.
            ASSERT_EQ(field->Text(), QString::fromLatin1(typed));
            leave(field);
            EXPECT_FALSE(field->hasFocus());
            EXPECT_EQ(field->Text(), QString::fromLatin1(shown))
                << field->objectName().toStdString() << " " << typed;
        }
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(InputRulesTest, LeavingAppliedFundsChecksButKeepsTheText)
{
    enter(form->edtSqjf);
    // In edtZtr or selfFina this amount would turn into "12.35" on leaving.
    QTest::keyClicks(form->edtSqjf, QStringLiteral("12.345"));
    leave(form->edtSqjf);
    EXPECT_EQ(form->edtSqjf->Text(), QStringLiteral("12.345"));
    EXPECT_FALSE(form->edtSqjf->hasFocus());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(InputRulesTest, MalformedAmountIsReportedAndTheFocusReturns)
{
    for (TFlatEdit* field : {form->edtZtr, form->edtSqjf, form->selfFina}) {
        const std::string name = field->objectName().toStdString();
        dialogs.messages.clear();
        // The 7 is a witness: a malformed amount in another field must not alter edtZtr. When
        // edtZtr is itself the field under test, the next line overwrites it.
        form->edtZtr->SetText(QStringLiteral("7"));
        field->SetText(QString());
        enter(field);
        QTest::keyClicks(field, QStringLiteral("1..2"));
        leave(field);
        ASSERT_EQ(dialogs.messages.size(), 1u) << name;
        const Dialogs::Message& shown = dialogs.messages.front();
        EXPECT_EQ(shown.text, QStringLiteral("'1..2' 不是有效的数值"));
        EXPECT_EQ(shown.caption, QStringLiteral("Quelt"));
        EXPECT_EQ(shown.icon, Dialogs::Icon::None);
        EXPECT_EQ(shown.buttons, Dialogs::Buttons::Ok);
        // The user gets back to the field with the malformed text unchanged, ready to be
        // corrected.
        EXPECT_EQ(QApplication::focusWidget(), field) << name;
        EXPECT_EQ(field->Text(), QStringLiteral("1..2")) << name;
        if (field != form->edtZtr) {
            EXPECT_EQ(form->edtZtr->Text(), QStringLiteral("7")) << name;
        }
        // The next pass takes the focus out of this field, which counts as an exit. Text left
        // malformed would be reported then and spoil the count of one message.
        field->SetText(QString());
    }
}

TEST_F(InputRulesTest, TwoMalformedAmountsDoNotPullTheFocusBackAndForth)
{
    // Text set by the program is not checked, so edtSqjf holds a malformed amount without a
    // message so far.
    form->edtSqjf->SetText(QStringLiteral("3..4"));
    enter(form->edtZtr);
    QTest::keyClicks(form->edtZtr, QStringLiteral("1..2"));
    leave(form->edtZtr); // Tab goes to edtSqjf
    // Sending the focus back to edtZtr takes it from edtSqjf. If that counted as an exit, "3..4"
    // would be reported as well; the second round of events gives such a check time to run.
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages.front().text, QStringLiteral("'1..2' 不是有效的数值"));
    EXPECT_EQ(QApplication::focusWidget(), form->edtZtr);
}

TEST_F(InputRulesTest, EnterMovesOnAndRunsTheExitRule)
{
    enter(form->edtZtr);
    QTest::keyClicks(form->edtZtr, QStringLiteral("2.999"));
    // Return moves to the next field as Tab does, and the field left behind is formatted by the
    // same rule.
    QTest::keyClick(form->edtZtr, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form->edtSqjf);
    EXPECT_EQ(form->edtZtr->Text(), QStringLiteral("3"));
}

TEST_F(InputRulesTest, LeavingAnEmptyAmountFieldDoesNothing)
{
    // Empty is not zero: "." becomes "0" on leaving, but a field without text stays empty and
    // raises no message.
    for (TFlatEdit* field : {form->edtZtr, form->edtSqjf, form->selfFina}) {
        field->SetText(QString());
        enter(field);
        leave(field);
        EXPECT_EQ(field->Text(), QString());
        EXPECT_FALSE(field->hasFocus());
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(InputRulesTest, DeactivatingTheWindowIsNoExit)
{
    enter(form->edtZtr);
    QTest::keyClicks(form->edtZtr, QStringLiteral("1..2"));
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(form->edtZtr->Text(), QStringLiteral("1..2"));
    // The application's focus now belongs to the other window, so the form is asked for the child
    // it remembers as its own focus.
    EXPECT_EQ(form->focusWidget(), form->edtZtr);
}

// The rule acts on the text the user left; a text the program puts in before the rule
// has run is not the user's.
TEST_F(InputRulesTest, TextSetAfterLeavingIsLeftAlone)
{
    enter(form->edtZtr);
    QTest::keyClicks(form->edtZtr, QStringLiteral("1..2"));
    // leave() would process events at once; the key is sent directly so that SetText() comes
    // between the exit and its rule.
    QTest::keyClick(form->edtZtr, Qt::Key_Tab); // the rule waits for the focus to settle
    form->edtZtr->SetText(QStringLiteral("12.345"));
    QCoreApplication::processEvents();
    // Run on the new text, the rule would have made "12.35" of it; run on the text typed before,
    // it would have reported "1..2".
    EXPECT_EQ(form->edtZtr->Text(), QStringLiteral("12.345"));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->edtSqjf));
}

// Load moves the focus before it fills the fields; the field the user was typing in is
// not left by the user, and what Load puts in the amounts stays as the file has it.
TEST_F(InputRulesTest, LoadTriggersNoExitRule)
{
    struct Case
    {
        const char* typed;  // in edtZtr when Load is chosen
        const char* loaded; // devotion in the file
    };
    // Each pair shows a different trace if the rule runs: 12.345 would be rounded, "abc" and
    // "1..2" reported, 0.001 turned into "0". In the last two pairs the typed and the loaded text
    // are equal, so comparing texts cannot tell them apart.
    const Case cases[] = {{"5", "12.345"}, {"1..2", "abc"}, {"1..2", "1..2"}, {"0.001", "0.001"}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string note = std::string(c.typed) + " " + c.loaded;
        TOperateXML xml;
        ASSERT_TRUE(xml.LoadFromFile(folder.filePath(QStringLiteral("Quelt.xml"))));
        const std::pair<const char*, const char*> values[] = {
            {"kySort1", "01"},          {"kySort2", "0100"},    {"schoolrecord", "00"},
            {"fillTime", "2010-01-02"}, {"devotion", c.loaded}, {"selffina", "12.345"},
            {"applyOutlay", "12.345"},
        };
        for (const auto& [key, value] : values)
            xml.SetValue(QString::fromLatin1(key), QString::fromLatin1(value));
        const QString file = folder.filePath(QStringLiteral("loaded%1.xml").arg(++n));
        ASSERT_TRUE(xml.SaveToFile(file));
        // WriteOnly empties the list on each pass, so the chooser's first row is the file just
        // saved.
        QFile list(TfrmQuelt::SavedListFile());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(QFile::encodeName(file) + "\r\n");
        list.close();

        form->edtZtr->SetText(QString());
        enter(form->edtZtr);
        QTest::keyClicks(form->edtZtr, QString::fromLatin1(c.typed));
        dialogs.messages.clear();
        // The chooser opens during the click on Load, so its script has to be queued beforehand.
        dialogs.dialogs.push_back([this](QDialog& d) {
            auto& chooser = dynamic_cast<TfrmListFile&>(d);
            chooser.show();
            const QRect row = chooser.lvwList->visualItemRect(chooser.lvwList->topLevelItem(0));
            QTest::mouseClick(chooser.lvwList->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseClick(chooser.btnOK, Qt::LeftButton);
            // The main window is active again, the focus back in the field it had.
            form->activateWindow();
            // EXPECT is used because a fatal ASSERT cannot stand in a lambda that returns a value.
            EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
            EXPECT_TRUE(form->edtZtr->hasFocus());
            return chooser.result();
        });
        QTest::mouseClick(form->tbnLoad, Qt::LeftButton);
        ASSERT_TRUE(dialogs.dialogs.empty()) << note;
        // The load ends with its message and the focus on the first field.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !dialogs.messages.empty() &&
                   QApplication::focusWidget() == static_cast<QWidget*>(form->cbKtlb1);
        })) << note
            << ": the load ended without its message or the focus on the first field ("
            << dialogs.messageTexts().join(u'|').toStdString() << ")";
        // Comparing the whole list also rules out an extra message about a malformed amount.
        EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("加载文件数据完成")}) << note;
        EXPECT_EQ(form->edtZtr->Text(), QString::fromLatin1(c.loaded)) << note;
        EXPECT_EQ(form->selfFina->Text(), QStringLiteral("12.345")) << note;
        EXPECT_EQ(form->edtSqjf->Text(), QStringLiteral("12.345")) << note;
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->cbKtlb1)) << note;

        // The user leaving a loaded amount is an exit like any other.
        if (QString::fromLatin1(c.loaded) == u"12.345") {
            // Load must not switch the rule off for good: 12.345 stays as loaded until the user
            // enters and leaves the field, and then becomes 12.35.
            enter(form->edtZtr);
            leave(form->edtZtr);
            EXPECT_EQ(form->edtZtr->Text(), QStringLiteral("12.35"));
        }
    }
}

} // namespace
