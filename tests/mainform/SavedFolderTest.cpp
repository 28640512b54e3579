// After a save the folder is one click away: the success message keeps its text and
// offers 打开所在文件夹, which hands the save folder to the desktop's file manager.
#include "FilledForm.h"
#include "QueltWindow.h"
#include "base/MessageText.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Checks the message that ends a save and its extra button that opens the save folder. SetUp fills
// the form and takes the folder from SaveTargetFor, the helper the expected message text uses too.
// A test scripts its answer in dialogs, calls save, then reads what dialogs recorded: the messages
// shown and the URLs opened.
class SavedFolder : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        FillCompleteForm(*form);
        // Chinese characters and parentheses in the name put the quoted path in the message and
        // the folder URL to a harder test than plain ASCII would.
        chosen = app(u"张三(环保所).xml"_s);
        folder = QFileInfo(SaveTargetFor(chosen).FileName).absolutePath();
    }
    QString chosen;
    QString folder;
};

TEST_F(SavedFolder, TheSuccessMessageOffersTheFolderAndOkOpensNothing)
{
    save(chosen);
    const Dialogs::Message done = onlyMessage();
    EXPECT_EQ(done.text,
              u"保存成功，请检查文件 ：\n\r  "_s +
                  QuoteForMessage(QDir::toNativeSeparators(SaveTargetFor(chosen).FileName)));
    EXPECT_EQ(done.actionButton, u"打开所在文件夹"_s);
    EXPECT_EQ(done.buttons, Dialogs::Buttons::Ok);
    EXPECT_TRUE(dialogs.openedUrls.empty());
}

TEST_F(SavedFolder, TheButtonOpensTheSaveFolder)
{
    dialogs.answers.push_back(Dialogs::Answer::Action);
    save(chosen);
    ASSERT_EQ(dialogs.openedUrls.size(), 1u);
    // QUrl compares paths as written, so the trailing slash counts: the same folder without it
    // would be unequal.
    EXPECT_EQ(dialogs.openedUrls[0], QUrl::fromLocalFile(folder + u'/'));
    EXPECT_TRUE(QFileInfo(dialogs.openedUrls[0].toLocalFile()).isDir());
    EXPECT_EQ(dialogs.messages.size(), 1u) << messageTexts().join(u" | ").toStdString();
}

TEST_F(SavedFolder, ADesktopWithoutAFileManagerIsSaidAfterTheSave)
{
    dialogs.urlsTaken = false;
    dialogs.answers.push_back(Dialogs::Answer::Action);
    save(chosen);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(dialogs.messages[1].text.startsWith(u"课题申报信息已保存，但未能打开文件夹"_s))
        << dialogs.messages[1].text.toStdString();
    // The save itself succeeded, so the form counts as unchanged although the folder did not open.
    EXPECT_FALSE(form->FormChanged());
}

TEST_F(SavedFolder, AMessageOfASaveThatWentOnlyPartlyOffersNoFolder)
{
    QTest::mouseClick(form->dxButton1, Qt::LeftButton);
    form->AttachRows().Edit(1)->setText(u"无文件.doc"_s); // a row with no file chosen
    save(chosen);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(dialogs.messages.back().actionButton.isEmpty());
}

} // namespace
