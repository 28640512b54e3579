#pragma once

// The main window on a temporary application folder that holds the real template, its
// dialogs answered by script: the fixture of the tests that drive the window.
#include "mainform/UnitMain.h"

#include "ApplicationFolder.h"
#include "FileBytes.h"
#include "ScriptedDialogs.h"
#include "SecondReader.h"
#include "application/SavePaths.h"
#include "base/PlainFile.h"
#include "listfile/UnitListFile.h"
#include "platform/Buttons.h"
#include "platform/Views.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

class QueltWindow : public ::testing::Test
{
protected:
    // The window is created, not shown: showActive() shows it.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml"),
                                app(QStringLiteral("Quelt.xml"))));
        FFolderOverride.emplace(OverrideApplicationFolder(folder.path()));
        form = std::make_unique<TfrmQuelt>();
    }

    QString app(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QString listFile() const { return app(QStringLiteral("SavePath.txt")); }

    void showActive()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // A new window on the same folder, shown and active, as after a restart.
    void reopen()
    {
        form.reset();
        form = std::make_unique<TfrmQuelt>();
        showActive();
    }

    // Resizes the shown window so that its outer width, frame included, is outerWidth.
    void setOuterSize(int outerWidth, int height)
    {
        const int frame = form->frameGeometry().width() - form->width();
        form->resize(outerWidth - frame, height);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->frameGeometry().width(), outerWidth);
        ASSERT_EQ(form->height(), height);
    }

    template <typename T = QWidget> T* control(const char* name) const
    {
        return form->findChild<T*>(QLatin1String(name));
    }

    // Chooses path for attachment row n as the user does: its browse button, the open
    // dialog answering path ("" = cancel).
    void chooseFile(int row, const QString& path)
    {
        TdxButton* button = form->AttachRows().Button(row);
        ASSERT_NE(button, nullptr) << "no attachment row " << row;
        dialogs.openFiles.push_back(path);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(dialogs.openFiles.empty()) << "the open dialog was not shown";
    }

    // Runs Save with the save dialog answering chosen ("" = cancel). What a save writes
    // must read the same in another XML reader.
    void save(const QString& chosen)
    {
        dialogs.messages.clear();
        dialogs.saveFiles.push_back(chosen);
        QTest::mouseClick(form->tbnSave, Qt::LeftButton);
        EXPECT_TRUE(dialogs.saveFiles.empty()) << "the save dialog was not shown";
        dialogs.saveFiles.clear();
        if (chosen.isEmpty())
            return;
        const QString written = SaveTargetFor(chosen).FileName;
        if (plainfile::inspect(written).kind == plainfile::Kind::Regular) {
            EXPECT_TRUE(IsWellFormedXml(written));
        }
    }

    // Answers the next chooser: pick gets its rows and gives the one to choose, which is
    // clicked, then OK; -1 presses Cancel.
    void answerChooser(const std::function<int(const QStringList& rows)>& pick)
    {
        dialogs.dialogs.push_back([pick](QDialog& d) {
            auto& chooser = dynamic_cast<TfrmListFile&>(d);
            QStringList rows;
            for (int i = 0; i < chooser.lvwList->topLevelItemCount(); ++i)
                rows << chooser.lvwList->topLevelItem(i)->text(0);
            const int row = pick(rows);
            if (row < 0) {
                QTest::mouseClick(chooser.btnCancel, Qt::LeftButton);
                return chooser.result();
            }
            chooser.show();
            QTreeWidgetItem* item = chooser.lvwList->topLevelItem(row);
            chooser.lvwList->scrollToItem(item);
            QTest::mouseClick(chooser.lvwList->viewport(), Qt::LeftButton, {},
                              chooser.lvwList->visualItemRect(item).center());
            EXPECT_EQ(chooser.lvwList->currentItem(), item) << "the click missed row " << row;
            QTest::mouseClick(chooser.btnOK, Qt::LeftButton);
            return chooser.result();
        });
    }

    // Runs Load, answering the chooser with pick.
    void load(const std::function<int(const QStringList& rows)>& pick)
    {
        dialogs.messages.clear();
        answerChooser(pick);
        QTest::mouseClick(form->tbnLoad, Qt::LeftButton);
        EXPECT_TRUE(dialogs.dialogs.empty()) << "the chooser was not shown";
        dialogs.dialogs.clear();
    }
    // Runs Load, choosing the chooser's row (-1: Cancel).
    void load(int row)
    {
        load([row](const QStringList&) { return row; });
    }

    QStringList messageTexts() const { return dialogs.messageTexts(); }
    // The one message the last command showed.
    Dialogs::Message onlyMessage() const
    {
        EXPECT_EQ(dialogs.messages.size(), 1u) << messageTexts().join(u" | ").toStdString();
        return dialogs.messages.empty() ? Dialogs::Message{} : dialogs.messages.back();
    }

    QTemporaryDir folder;
    ScriptedDialogs dialogs;

private:
    std::optional<ScopedOverride> FFolderOverride;

protected:
    std::unique_ptr<TfrmQuelt> form;
};
