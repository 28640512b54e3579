// An application opened by name (quelt FILE, a double-click in a file manager) comes into
// the window as a Load brings it, joins the saved-file list, and the window's title says
// which file the form shows and whether it was changed since.
#include "FilledForm.h"
#include "QueltWindow.h"
#include "listfile/SavedFileList.h"

#include "platform/FlatEdit.h"
#include "platform/Memos.h"

#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class OpenFile : public QueltWindow
{
protected:
    // A complete application saved as NAME.xml in its folder under the program folder;
    // the list is then emptied, as on another machine that received the folder.
    QString savedApplication(const QString& name)
    {
        FillCompleteForm(*form);
        save(app(name + u".xml"_s));
        const QString file = SaveTargetFor(app(name + u".xml"_s)).FileName;
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_TRUE(QFile::remove(listFile()));
        reopen();
        return file;
    }

    QStringList listed() const
    {
        QStringList lines;
        if (QFileInfo::exists(listFile()))
            for (const QByteArray& line : ReadSavedFileList(listFile()))
                lines << SavedLineText(line);
        return lines;
    }
};

TEST_F(OpenFile, OpensTheFileAsLoadDoesJoinsTheListAndSaysNothingOnSuccess)
{
    const QString file = savedApplication(u"张三(环保所)"_s);
    ASSERT_TRUE(listed().isEmpty());
    dialogs.messages.clear();
    form->OpenFile(file);
    EXPECT_TRUE(dialogs.messages.empty()) << messageTexts().join(u" | ").toStdString();
    EXPECT_EQ(form->edtKtfzr->text(), u"张三"_s);
    EXPECT_EQ(form->meTjcg->Text(), u"研究报告"_s);
    EXPECT_EQ(form->cbktlb2->ItemIndex(), 2);
    EXPECT_FALSE(form->FormChanged());
    EXPECT_EQ(listed(), QStringList{file});

    // Opened once more: the list keeps one line for it.
    form->OpenFile(file);
    EXPECT_EQ(listed(), QStringList{file});
}

TEST_F(OpenFile, ARelativeNameJoinsTheListAsAFullPath)
{
    const QString file = savedApplication(u"李四(研究院)"_s);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(file).absolutePath()));
    form->OpenFile(QFileInfo(file).fileName());
    QDir::setCurrent(before);
    EXPECT_EQ(form->edtKtfzr->text(), u"张三"_s);
    EXPECT_EQ(listed(), QStringList{file});
}

TEST_F(OpenFile, AFileThatDoesNotLoadIsSaidAndTheFormAndListStayAsTheyWere)
{
    const QString other = app(u"other.xml"_s);
    QFile out(other);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<?xml version=\"1.0\"?><Application><Field");
    out.close();
    for (const QString& file : {other, app(u"missing.xml"_s)}) {
        form->edtKtfzr->setText(u"未保存的内容"_s);
        dialogs.messages.clear();
        dialogs.answers.push_back(Dialogs::Answer::Discard); // the question before the load
        form->OpenFile(file);
        ASSERT_EQ(dialogs.messages.size(), 2u);
        EXPECT_EQ(dialogs.messages[1].icon, Dialogs::Icon::Warning);
        EXPECT_TRUE(dialogs.messages[1].text.contains(u"表单未作改动"_s))
            << dialogs.messages[1].text.toStdString();
        EXPECT_EQ(form->edtKtfzr->text(), u"未保存的内容"_s);
        EXPECT_TRUE(listed().isEmpty());
        EXPECT_EQ(form->windowTitle(), u"Quelt"_s);
    }
}

TEST_F(OpenFile, TitleNamesTheFileAndMarksAChangeUntilItIsUndoneOrSaved)
{
    showActive();
    EXPECT_EQ(form->windowTitle(), u"Quelt"_s);
    EXPECT_FALSE(form->isWindowModified());

    const QString file = savedApplication(u"王五(所)"_s);
    EXPECT_EQ(form->windowTitle(), u"Quelt"_s) << "a new window shows no file";
    form->OpenFile(file);
    EXPECT_EQ(form->windowTitle(), u"王五(所).xml[*] - Quelt"_s);
    EXPECT_EQ(form->windowFilePath(), file);
    EXPECT_FALSE(form->isWindowModified());

    // Typed, then typed back: the marker comes and goes.
    form->edtKtmc->setFocus();
    form->edtKtmc->end(false);
    QTest::keyClick(form->edtKtmc, Qt::Key_A);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isWindowModified(); }));
    QTest::keyClick(form->edtKtmc, Qt::Key_Backspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isWindowModified(); }));

    // A list's choice and a memo mark it too.
    form->cbItemLevel->SetItemIndex(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isWindowModified(); }));
    form->cbItemLevel->SetItemIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isWindowModified(); }));
    form->meXmyjnr->SetText(u"改过的内容"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isWindowModified(); }));

    // Saved under another name: the title follows, unmarked.
    save(app(u"新名字.xml"_s));
    EXPECT_EQ(form->windowTitle(), u"新名字.xml[*] - Quelt"_s);
    EXPECT_FALSE(form->isWindowModified());

    // An added attachment row's text marks it as well.
    QTest::mouseClick(form->dxButton1, Qt::LeftButton);
    form->AttachRows().Edit(1)->setText(u"附件.doc"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isWindowModified(); }));
}

} // namespace

namespace {

// Taking an attachment row off marks the title too: no text of a control still shown may
// change when the last row goes.
TEST_F(OpenFile, RemovingAnAttachmentRowMarksTheTitle)
{
    showActive();
    FillCompleteForm(*form);
    QStringList attachments;
    for (const QString& name : {u"申报书.doc"_s, u"预算表.xls"_s}) {
        QFile out(app(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("doc");
        attachments << app(name);
    }
    chooseFile(0, attachments[0]);
    QTest::mouseClick(form->dxButton1, Qt::LeftButton);
    chooseFile(1, attachments[1]);
    save(app(u"附件(所).xml"_s));
    ASSERT_EQ(form->windowTitle(), u"附件(所).xml[*] - Quelt"_s)
        << messageTexts().join(u" | ").toStdString();
    ASSERT_FALSE(form->isWindowModified());

    QTest::mouseClick(form->AttachRows().RemoveButton(1), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->AttachRows().NextRow() == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isWindowModified(); }));
}

} // namespace

namespace {

// Unsaved work in the window (a recovered copy, typing) is offered to be saved before a
// file opened by name replaces it; 取消 keeps it and opens nothing.
TEST_F(OpenFile, UnsavedWorkIsAskedForBeforeTheFileReplacesIt)
{
    const QString file = savedApplication(u"赵六(所)"_s);
    const struct
    {
        Dialogs::Answer answer;
        bool opened;
    } cases[] = {{Dialogs::Answer::Cancel, false}, {Dialogs::Answer::Discard, true}};
    for (const auto& c : cases) {
        reopen();
        form->edtKtmc->setText(u"尚未保存的课题"_s);
        dialogs.messages.clear();
        dialogs.answers.push_back(c.answer);
        form->OpenFile(file);
        ASSERT_EQ(dialogs.messages.size(), 1u) << messageTexts().join(u" | ").toStdString();
        EXPECT_EQ(dialogs.messages[0].text, u"是否保存对课题申报信息的修改？"_s);
        EXPECT_EQ(form->edtKtmc->text(), c.opened ? u"水污染治理研究"_s : u"尚未保存的课题"_s);
    }
    // Nothing changed: nothing asked.
    reopen();
    dialogs.messages.clear();
    form->OpenFile(file);
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
