// A further attachment row that shows a name but has no file: the save says so for that
// row, and why such a row can exist now (a name typed in, or a loaded name that is not a
// file name), the file itself being saved.
#include "FilledForm.h"
#include "QueltWindow.h"

#include "mainform/AttachRows.h"
#include "platform/FlatEdit.h"

#include <QInputMethodEvent>

namespace {

class UnsavedRowMessage : public QueltWindow
{
};

TEST_F(UnsavedRowMessage, ARowWithATypedNameAndNoFileIsNamedInTheSaveMessage)
{
    showActive();
    FillCompleteForm(*form);
    QFile first(app(QStringLiteral("申报书.doc")));
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.close();
    chooseFile(0, first.fileName());
    ASSERT_TRUE(form->AddAttachRow(QString()));
    TFlatEdit* typed = form->AttachRows().Edit(1);
    ASSERT_NE(typed, nullptr);
    typed->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("预算说明"));
    QCoreApplication::sendEvent(typed, &commit);
    ASSERT_EQ(typed->text(), QStringLiteral("预算说明"));

    save(app(QStringLiteral("张三.xml")));
    ASSERT_TRUE(QFile::exists(app(QStringLiteral("张三/张三.xml"))))
        << messageTexts().join(u" | ").toStdString();
    const QString text = messageTexts().join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("第 2 行“预算说明”：没有可保存的文件（名称是输入的，"
                                             "没有选择文件；或所载名称不是文件名）。")))
        << text.toStdString();
    // Rows from before a load are gone at the load: the message does not speak of them.
    EXPECT_FALSE(text.contains(QStringLiteral("加载前"))) << text.toStdString();
}

} // namespace
