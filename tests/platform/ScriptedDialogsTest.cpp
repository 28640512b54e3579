// The tests' own dialog answers: a dialog nobody answered fails the test, saying which.
#include "ScriptedDialogs.h"

#include <QDialog>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Runs show with scripted dialogs and nothing queued; true when it was stopped.
template <typename Show> bool stopped(Show show)
{
    ScriptedDialogs dialogs;
    try {
        show();
    } catch (const UnexpectedDialog&) {
        return true;
    }
    return false;
}

TEST(ScriptedDialogs, AnUnansweredQuestionFailsNamingItsTextAndCaption)
{
    EXPECT_NONFATAL_FAILURE(
        EXPECT_TRUE(stopped([] {
            Dialogs::message(QStringLiteral("您确定要清空当前所有数据吗？"), QStringLiteral("提问"),
                             Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
        })),
        "unexpected question \"您确定要清空当前所有数据吗？\" with the caption \"提问\"");
}

TEST(ScriptedDialogs, AnUnansweredFileDialogFailsNamingWhatItProposed)
{
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(stopped([] {
                                Dialogs::FileRequest request;
                                request.caption = QStringLiteral("保存");
                                request.directory = QStringLiteral("/home/u");
                                request.fileName = QStringLiteral("张三(环保所).xml");
                                Dialogs::saveFile(request);
                            })),
                            "unexpected save dialog with the caption \"保存\" in \"/home/u\", "
                            "proposing \"张三(环保所).xml\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(stopped([] { Dialogs::openFile({}); })),
                            "unexpected open dialog");
}

TEST(ScriptedDialogs, AnUnansweredModalDialogFailsNamingItsCaption)
{
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(stopped([] {
                                QDialog dialog;
                                dialog.setWindowTitle(QStringLiteral("选择文件"));
                                Dialogs::exec(dialog);
                            })),
                            "unexpected modal dialog QDialog with the caption \"选择文件\"");
}

// A message with only an OK button needs no answer; what was shown is kept either way.
TEST(ScriptedDialogs, AnInformationNeedsNoAnswer)
{
    ScriptedDialogs dialogs;
    EXPECT_EQ(Dialogs::message(QStringLiteral("加载文件数据完成"), QStringLiteral("提示"),
                               Dialogs::Icon::Information),
              Dialogs::Answer::Ok);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("加载文件数据完成")});
}

} // namespace
