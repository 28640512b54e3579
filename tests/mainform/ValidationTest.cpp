/*
 * Drives the form's check for required fields, and the save that depends on it, with scripted
 * dialogs recording what would be shown. A test usually fills the form so that the check passes,
 * spoils one or more fields, then runs the check and compares the single message, its box and the
 * focus with what is expected. The order of the check is tested too: of several empty fields, only
 * the earliest is named. The save tests also look at whether a file name was asked for and at what
 * reached the disk. Recorded messages pile up in the shared dialogs, so they are cleared before
 * the action under test.
 */
#include "QueltWindow.h"

#include "ScriptedDialogs.h"
#include "document/UnitXML.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ValidationTest : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        showActive();
    }

    // The single-line fields the check requires. A newly required edit belongs here too, or
    // fillEverything leaves it empty and the tests that expect a pass fail.
    QList<TFlatEdit*> edits() const
    {
        return {form->edtKtmc, form->edtFdbr,    form->edtKtfzr,  form->edtZC,
                form->edtSbdw, form->edtFddbrdh, form->edtDwdz,   form->edtDwdzyb,
                form->edtZgbm, form->edtZw,      form->edtDh,     form->edtZtr,
                form->edtSqjf, form->edtEmail,   form->cellphone, form->selfFina};
    }

    // Every tested field filled; education stays on its first entry. The amounts hold
    // numbers, so that leaving them never reports anything.
    void fillEverything()
    {
        // Any index but -1 counts as a choice. The two category lists are not touched here, so a
        // test that changes them has to set them itself.
        form->CityName->SetItemIndex(3);
        for (TFlatEdit* edit : edits())
            edit->SetText(QStringLiteral("x"));
        // These values replace the "x" the loop above put in every edit, so they have to come
        // after it.
        for (TFlatEdit* amount : {form->edtZtr, form->edtSqjf, form->selfFina})
            amount->SetText(QStringLiteral("1"));
        form->edtDwdzyb->SetText(QStringLiteral("210000"));
        form->meXmyjnr->SetText(QStringLiteral("content"));
        form->meTjcg->SetText(QStringLiteral("results"));
        form->schoolrecordcomb->SetItemIndex(0);
    }

    // Runs the check from a field it does not test and gives the messages shown.
    bool check()
    {
        // Messages are cleared before the focus moves, so one raised by leaving a field is counted
        // as well. Starting from the date control means that a field found with the focus
        // afterwards was given it by CheckInput.
        dialogs.messages.clear();
        form->dtpTbrq->setFocus();
        return form->CheckInput();
    }

    void expectFailure(QWidget* control, const char* message, const std::string& note = {})
    {
        const bool passed = check();
        EXPECT_FALSE(passed) << note;
        // Exactly one message: the check stops at the first empty field instead of listing them
        // all. The assertion also guards front() below, and it leaves only this helper, not the
        // calling test.
        ASSERT_EQ(dialogs.messages.size(), 1u) << note;
        const Dialogs::Message& shown = dialogs.messages.front();
        EXPECT_EQ(shown.text, QString::fromUtf8(message)) << note;
        EXPECT_EQ(shown.caption, QStringLiteral("提示"));
        EXPECT_EQ(shown.icon, Dialogs::Icon::Information);
        EXPECT_EQ(shown.buttons, Dialogs::Buttons::Ok);
        EXPECT_EQ(QApplication::focusWidget(), control) << note;
    }
};

TEST_F(ValidationTest, EachEmptyFieldIsNamedInItsTurn)
{
    struct Case
    {
        // The control is both the one emptied and the one that must hold the focus after the
        // message.
        QWidget* control;
        std::function<void()> empty;
        const char* message;
    };
    // Each helper returns a closure holding its own copy of the pointer, so nothing is emptied
    // until a loop below calls it.
    auto clearEdit = [](TFlatEdit* edit) { return [edit] { edit->SetText(QString()); }; };
    auto clearMemo = [](TFlatMemo* memo) { return [memo] { memo->SetText(QString()); }; };
    auto clearList = [](TComboBox* list) { return [list] { list->SetItemIndex(-1); }; };
    TfrmQuelt& f = *form;
    // The rows stand in the order the check asks for the fields, which the second loop relies on.
    // A newly required field goes in at its place in that order, not at the end.
    const Case cases[] = {
        {f.CityName, clearList(f.CityName), "地区不能为空！"},
        {f.edtKtmc, clearEdit(f.edtKtmc), "课题名称不能为空！"},
        {f.edtFdbr, clearEdit(f.edtFdbr), "法人代表不能为空！"},
        {f.edtKtfzr, clearEdit(f.edtKtfzr), "课题负责人不能为空！"},
        {f.edtZC, clearEdit(f.edtZC), "职称不能为空！"},
        {f.edtSbdw, clearEdit(f.edtSbdw), "申报单位不能为空！"},
        {f.edtFddbrdh, clearEdit(f.edtFddbrdh), "法定代表人电话不能为空！"},
        {f.edtDwdz, clearEdit(f.edtDwdz), "单位地址不能为空！"},
        {f.edtDwdzyb, clearEdit(f.edtDwdzyb), "邮编不能为空！"},
        {f.edtZgbm, clearEdit(f.edtZgbm), "主管部门不能为空！"},
        {f.edtZw, clearEdit(f.edtZw), "职务不能为空！"},
        {f.edtDh, clearEdit(f.edtDh), "电话不能为空！"},
        {f.meXmyjnr, clearMemo(f.meXmyjnr), "项目研究内容不能为空！"},
        {f.meTjcg, clearMemo(f.meTjcg), "提交成果不能为空！"},
        {f.edtZtr, clearEdit(f.edtZtr), "总投入不能为空！"},
        {f.edtSqjf, clearEdit(f.edtSqjf), "申请经费不能为空！"},
        {f.edtEmail, clearEdit(f.edtEmail), "电子邮箱不能为空！"},
        {f.cellphone, clearEdit(f.cellphone), "手机号不能为空！"},
        {f.schoolrecordcomb, clearList(f.schoolrecordcomb), "学历不能为空！"},
        {f.selfFina, clearEdit(f.selfFina), "自筹经费不能为空！"},
    };
    for (const Case& c : cases) {
        // Filling again each round leaves one field empty at a time, so the message can only be
        // about that one.
        fillEverything();
        c.empty();
        expectFailure(c.control, c.message, c.control->objectName().toStdString());
    }
    // Emptied from the last test to the first, each check names the earliest one.
    fillEverything();
    // Nothing is refilled between rounds, so the empty fields pile up: first selfFina alone, then
    // the education list with it, and at the end all of them, when the region must be named.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) {
        it->empty();
        expectFailure(it->control, it->message, it->control->objectName().toStdString());
    }
}

TEST_F(ValidationTest, FreshFormMissesTheRegionFirst)
{
    form->edtKtmc->SetText(QStringLiteral("x"));
    // A new form has no region chosen, and the region is first in the order, so it is named
    // whatever else is still empty.
    expectFailure(form->CityName, "地区不能为空！");
}

TEST_F(ValidationTest, BlanksAndControlCharactersCountAsEmpty)
{
    // The samples use the space and control characters below it, alone and mixed; text made only
    // of these counts as empty.
    const char* const blanks[] = {" ", "   ", "\t", " \r\n ", "\x01\x1f "};
    for (const char* text : blanks) {
        fillEverything();
        form->edtKtmc->SetText(QString::fromLatin1(text));
        expectFailure(form->edtKtmc, "课题名称不能为空！", text);
    }
    fillEverything();
    form->edtKtmc->SetText(QStringLiteral("\u3000")); // full-width space stays
    form->edtZtr->SetText(QStringLiteral("  5  "));
    // Both fields pass: the full-width space is content to this check, and the blanks around the 5
    // do not make the amount empty.
    EXPECT_TRUE(check());
    EXPECT_TRUE(dialogs.messages.empty());
    // Nothing is trimmed in place.
    EXPECT_EQ(form->edtZtr->Text(), QStringLiteral("  5  "));
}

TEST_F(ValidationTest, MemoOfLineBreaksOnlyIsEmpty)
{
    fillEverything();
    form->meXmyjnr->SetText(QStringLiteral("\r\n\r\n\n"));
    expectFailure(form->meXmyjnr, "项目研究内容不能为空！");
    // One visible character among the breaks and blanks is enough for the memo to count as filled.
    form->meXmyjnr->SetText(QStringLiteral("\r\n  x\r\n"));
    EXPECT_TRUE(check());
}

TEST_F(ValidationTest, TheLeaderComesBeforeTheUnit)
{
    fillEverything();
    // The unit is emptied first, yet the leader is named: the order of the check decides, not the
    // order in which fields were emptied.
    form->edtSbdw->SetText(QString());
    form->edtKtfzr->SetText(QString());
    expectFailure(form->edtKtfzr, "课题负责人不能为空！");
}

// The category lists are asked for last, each with the form's one message.
TEST_F(ValidationTest, TheCategoryListsAreRequiredAfterTheRest)
{
    for (TdxDNComboBox* list : {form->cbKtlb1, form->cbktlb2}) {
        SCOPED_TRACE(list->objectName().toStdString());
        const auto choose = [&] {
            fillEverything();
            form->cbKtlb1->SetItemIndex(0);
            form->cbKtlb1Change();
            // The choice is taken away last, after the change handler has worked on the lists, so
            // that the handler cannot put one back.
            list->SetItemIndex(-1);
        };
        choose();
        expectFailure(list, "课题类别不能为空！");
        choose();
        // With the phone empty as well, the phone is named and not the list, which shows that the
        // list comes later in the order.
        form->cellphone->SetText(QString());
        expectFailure(form->cellphone, "手机号不能为空！");
    }
}

TEST_F(ValidationTest, AllFilledPassesSilentlyAndKeepsTheFocus)
{
    fillEverything();
    ASSERT_EQ(form->schoolrecordcomb->currentIndex(), 0);
    // CheckInput is called directly here, because check() would first move the focus to the date
    // control and hide whether a passing check leaves it alone.
    form->edtEmail->setFocus();
    dialogs.messages.clear();
    EXPECT_TRUE(form->CheckInput());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(QApplication::focusWidget(), form->edtEmail);
}

TEST_F(ValidationTest, UntestedControlsPlayNoPart)
{
    fillEverything();
    // Neither the level list nor the attachment edit is required, so emptying both still passes
    // without a message.
    form->cbItemLevel->SetItemIndex(-1);
    form->edtAttach->SetText(QString());
    EXPECT_TRUE(check());
}

// Save refuses, before it asks for a file name, a sub-category that is not the shown
// category's: the list of titles and the code written would name different topics.
TEST_F(ValidationTest, SaveRefusesASubCategoryOfAnotherCategory)
{
    struct Case
    {
        int category;
        int subIndex; // into the first category's titles, still shown
    };
    // "0305" exists but names another title; "0210" names none.
    const Case cases[] = {{2, 5}, {1, 10}};
    // The code joins the category's index plus one and the sub-category's index, two digits each:
    // {2, 5} gives 0305 and {1, 10} gives 0210.
    for (const Case& c : cases) {
        fillEverything();
        form->cbKtlb1->SetItemIndex(0);
        form->cbKtlb1Change();
        {
            // A change that reaches no handler, as Space did.
            const QSignalBlocker quiet(form->cbKtlb1);
            // With signals blocked the first list shows another category while the second keeps
            // the first category's titles. The block ends with the braces, before the sub-category
            // is chosen.
            form->cbKtlb1->SetItemIndex(c.category);
        }
        form->cbktlb2->SetItemIndex(c.subIndex);
        // A file name is ready as an answer, so a save that wrongly went on could write. Saving
        // puts a file in a folder of its own name, hence refused/refused.xml as the place to look.
        dialogs.saveFiles = {folder.filePath(QStringLiteral("refused.xml"))};
        const QString target = folder.filePath(QStringLiteral("refused/refused.xml"));
        dialogs.messages.clear();
        dialogs.saveRequests.clear();
        form->SaveInfo();
        EXPECT_TRUE(dialogs.saveRequests.empty()) << c.category;
        EXPECT_FALSE(QFileInfo::exists(target)) << c.category;
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.category;
        const Dialogs::Message& shown = dialogs.messages.front();
        // The message has to name both the title and the category that do not agree, and say that
        // nothing was saved.
        EXPECT_TRUE(shown.text.contains(form->cbktlb2->currentText())) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(form->cbKtlb1->currentText())) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(QStringLiteral("未保存"))) << shown.text.toStdString();
        EXPECT_EQ(shown.caption, QStringLiteral("提示"));
        // A mismatch is shown as a warning, where an empty field gets the information icon.
        EXPECT_EQ(shown.icon, Dialogs::Icon::Warning);
        EXPECT_EQ(QApplication::focusWidget(), form->cbktlb2);
    }
}

// The toolbar takes no focus, so the field being typed in is never left before Save:
// Save runs its exit rule first and stops where it reports an error.
TEST_F(ValidationTest, SaveFirstAppliesTheFocusedAmountsExitRule)
{
    struct Case
    {
        TFlatEdit* field;
        const char* key;
        const char* typed;
        const char* saved; // nullptr: nothing is written
    };
    // All three amounts refuse text that is not a number, but their rules for valid text differ:
    // edtZtr rounds 12.345 to 12.35, edtSqjf keeps 12.345 as typed, and selfFina turns 007 into 7.
    const Case cases[] = {
        {form->edtZtr, "devotion", "1..2", nullptr},
        {form->edtSqjf, "applyOutlay", "1..2", nullptr},
        {form->selfFina, "selffina", ".1.", nullptr},
        {form->edtZtr, "devotion", "12.345", "12.35"},
        {form->selfFina, "selffina", "007", "7"},
        {form->edtSqjf, "applyOutlay", "12.345", "12.345"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string note = c.field->objectName().toStdString() + " " + c.typed;
        fillEverything();
        // The 1 from fillEverything is removed first, or the typed characters would join it. They
        // are then typed as keys with the focus in the field, so its exit rule has not yet run
        // when Save is clicked.
        c.field->SetText(QString());
        c.field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(c.field->hasFocus());
        QTest::keyClicks(c.field, QString::fromLatin1(c.typed));
        // Each case saves under its own name, case1 to case6, so a file from an earlier case
        // cannot be taken for this one's.
        const QString name = QStringLiteral("case%1").arg(++n);
        dialogs.saveFiles = {folder.filePath(name + QStringLiteral(".xml"))};
        const QString target = folder.filePath(name + u'/' + name + QStringLiteral(".xml"));
        dialogs.saveRequests.clear();
        dialogs.messages.clear();
        QTest::mouseClick(form->tbnSave, Qt::LeftButton);
        if (!c.saved) {
            EXPECT_TRUE(dialogs.saveRequests.empty()) << note;
            EXPECT_FALSE(QFileInfo::exists(target)) << note;
            ASSERT_EQ(dialogs.messages.size(), 1u) << note;
            EXPECT_EQ(dialogs.messages.front().text,
                      QStringLiteral("'%1' 不是有效的数值").arg(QString::fromLatin1(c.typed)));
            // After a refusal the field keeps the focus and the text exactly as typed, so the user
            // can correct it there.
            EXPECT_EQ(QApplication::focusWidget(), c.field) << note;
            EXPECT_EQ(c.field->Text(), QString::fromLatin1(c.typed)) << note;
            continue;
        }
        EXPECT_EQ(dialogs.saveRequests.size(), 1u) << note;
        // The exit rule changes the field itself, and the file must hold the same text. It is read
        // back into a new document, so the value comes from the disk and not from the form.
        EXPECT_EQ(c.field->Text(), QString::fromLatin1(c.saved)) << note;
        TOperateXML written;
        ASSERT_TRUE(written.LoadFromFile(target)) << note;
        EXPECT_EQ(written.GetValue(QString::fromLatin1(c.key)), QString::fromLatin1(c.saved))
            << note;
    }
}

} // namespace
