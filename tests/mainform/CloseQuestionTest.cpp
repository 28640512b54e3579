// Closing a changed form asks whether to save it; an unchanged one closes at once.
#include "FilledForm.h"
#include "QueltWindow.h"

#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"
#include "platform/Buttons.h"
#include "platform/DateTimePicker.h"

#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

const QString kQuestion = u"是否保存对课题申报信息的修改？"_s;

class CloseQuestion : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        showActive();
    }

    QString saved(const QString& name) const
    {
        return folder.filePath(name + u'/' + name + u".xml"_s);
    }

    // Closes through the Exit button or the close box; true when the window went.
    bool closeBy(bool exitButton)
    {
        dialogs.messages.clear();
        if (exitButton)
            QTest::mouseClick(form->tbnClose, Qt::LeftButton);
        else
            form->close();
        return !form->isVisible();
    }

    void type(const QString& text)
    {
        form->edtKtmc->setFocus();
        QTest::keyClicks(form->edtKtmc, text);
    }

    int questionsAsked() const
    {
        return int(std::count_if(dialogs.messages.begin(), dialogs.messages.end(),
                                 [](const Dialogs::Message& m) { return m.text == kQuestion; }));
    }

    void saveAs(const QString& name)
    {
        dialogs.saveFiles.push_back(folder.filePath(name + u".xml"_s));
        form->SaveInfo();
        ASSERT_TRUE(dialogs.saveFiles.empty());
    }
};

TEST_F(CloseQuestion, UnchangedFormClosesAtOnce)
{
    for (const bool exitButton : {true, false}) {
        ASSERT_TRUE(closeBy(exitButton));
        EXPECT_TRUE(dialogs.messages.empty());
        form = std::make_unique<TfrmQuelt>();
        showActive();
    }
}

TEST_F(CloseQuestion, ChangedFormAsksWithSaveAsTheDefault)
{
    type(u"taihu"_s);
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    EXPECT_FALSE(closeBy(true));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const Dialogs::Message& asked = dialogs.messages[0];
    EXPECT_EQ(asked.text, kQuestion);
    EXPECT_EQ(asked.caption, u"提问"_s);
    EXPECT_EQ(asked.icon, Dialogs::Icon::Question);
    EXPECT_EQ(asked.buttons, Dialogs::Buttons::SaveDiscardCancel);
    EXPECT_EQ(asked.defaultButton, Dialogs::Answer::Save);
    // Cancel keeps the window, its text and its document.
    EXPECT_EQ(form->edtKtmc->text(), u"taihu"_s);
    EXPECT_NE(form->Document(), nullptr);

    // Don't save: the window goes, nothing is written.
    dialogs.answers.push_back(Dialogs::Answer::Discard);
    EXPECT_TRUE(closeBy(false));
    EXPECT_EQ(form->Document(), nullptr);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"Quelt.xml"_s});
}

// Every kind of input counts: a text, a list, the date, a memo, an attachment row.
TEST_F(CloseQuestion, EveryInputCountsAsAChange)
{
    const std::pair<const char*, std::function<void(TfrmQuelt&)>> changes[] = {
        {"edit", [](TfrmQuelt& f) { f.cellphone->setText(u"1"_s); }},
        {"memo", [](TfrmQuelt& f) { f.meTjcg->SetText(u"报告"_s); }},
        {"list", [](TfrmQuelt& f) { f.CityName->SetItemIndex(3); }},
        {"date", [](TfrmQuelt& f) { f.dtpTbrq->SetDate(QDate(2009, 3, 5)); }},
        {"row", [](TfrmQuelt& f) { f.AddAttachRow(QString()); }},
    };
    for (const auto& [what, change] : changes) {
        EXPECT_FALSE(form->FormChanged()) << what;
        change(*form);
        EXPECT_TRUE(form->FormChanged()) << what;
        dialogs.answers.push_back(Dialogs::Answer::Discard);
        EXPECT_TRUE(closeBy(false)) << what;
        EXPECT_EQ(questionsAsked(), 1) << what;
        form = std::make_unique<TfrmQuelt>();
        showActive();
    }
}

// A file chosen for a row counts, also when the row showed its name already: the saved
// application named a.doc, but its folder held no such file.
TEST_F(CloseQuestion, AFileChosenUnderTheNameShownIsAChange)
{
    fillRequired(*form);
    form->edtAttach->setText(u"a.doc"_s);
    saveAs(u"12(12)"_s);
    load(0);
    ASSERT_EQ(form->edtAttach->text(), u"a.doc"_s);
    ASSERT_EQ(form->AttachRows().Path(0), QString());
    EXPECT_FALSE(form->FormChanged());

    QFile file(folder.filePath(u"a.doc"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    dialogs.openFiles.push_back(file.fileName());
    QTest::mouseClick(form->btnLl, Qt::LeftButton);
    ASSERT_TRUE(dialogs.openFiles.empty());
    EXPECT_EQ(form->edtAttach->text(), u"a.doc"_s);
    EXPECT_TRUE(form->FormChanged());
}

TEST_F(CloseQuestion, TypingBackWhatWasThereIsNoChange)
{
    type(u"ab"_s);
    QTest::keyClick(form->edtKtmc, Qt::Key_Backspace);
    QTest::keyClick(form->edtKtmc, Qt::Key_Backspace);
    EXPECT_FALSE(form->FormChanged());
    EXPECT_TRUE(closeBy(true));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CloseQuestion, SaveClosesOnlyWhenTheSaveWentThrough)
{
    // Incomplete: the validation message, and the window stays.
    type(u"taihu"_s);
    dialogs.answers.push_back(Dialogs::Answer::Save);
    EXPECT_FALSE(closeBy(true));
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text, u"地区不能为空！"_s);

    // The save dialog cancelled: the window stays.
    fillRequired(*form, u"张三"_s);
    dialogs.answers.push_back(Dialogs::Answer::Save);
    dialogs.saveFiles.push_back(QString());
    EXPECT_FALSE(closeBy(false));
    EXPECT_TRUE(dialogs.saveFiles.empty());

    // Saved: the success message, then the window goes with the file written.
    dialogs.answers.push_back(Dialogs::Answer::Save);
    dialogs.saveFiles.push_back(folder.filePath(u"张三(张三).xml"_s));
    EXPECT_TRUE(closeBy(true));
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.messages[1].text.startsWith(u"保存成功"_s));
    TOperateXML written;
    ASSERT_TRUE(written.LoadFromFile(saved(u"张三(张三)"_s)));
    EXPECT_EQ(written.GetValue(u"kyName"_s), u"张三"_s);
}

TEST_F(CloseQuestion, SaveThatFailsKeepsTheWindow)
{
    fillRequired(*form);
    // A file where the save folder should be: the document cannot be written.
    QFile blocker(folder.filePath(u"12(12)"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialogs.answers.push_back(Dialogs::Answer::Save);
    dialogs.saveFiles.push_back(folder.filePath(u"12(12).xml"_s));
    EXPECT_FALSE(closeBy(true));
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(form->FormChanged());
}

TEST_F(CloseQuestion, SavedOrLoadedFormClosesAtOnceUntilChangedAgain)
{
    fillRequired(*form);
    saveAs(u"12(12)"_s);
    EXPECT_FALSE(form->FormChanged());
    form->edtKtmc->setText(u"改"_s);
    EXPECT_TRUE(form->FormChanged());

    // Loading the saved file makes it the stored form again.
    load(0);
    EXPECT_EQ(form->edtKtmc->text(), u"12"_s);
    EXPECT_FALSE(form->FormChanged());
    EXPECT_TRUE(closeBy(true));
    EXPECT_EQ(questionsAsked(), 0);
}

} // namespace
