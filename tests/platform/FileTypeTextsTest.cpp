// The file dialogs' type column in Chinese: Qt's own Chinese translation lacks the text
// Qt 6 gives a folder there.
#include "platform/Translation.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(FileTypeTexts, AFolderIsCalledAFolderInChinese)
{
    ASSERT_TRUE(installQtChineseTranslation());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("附件")));
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(folder.filePath(QStringLiteral("附件")))),
              QStringLiteral("文件夹"));

    // As the save and open dialogs list it.
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(folder.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount(root) == 1; }, 10000));
    const QModelIndex type = model.index(0, 2, root);
    EXPECT_EQ(model.data(type).toString(), QStringLiteral("文件夹"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("类型"));
}

} // namespace
