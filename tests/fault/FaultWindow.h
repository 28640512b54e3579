#pragma once

// The main window on a temporary application folder holding the real template, filled in
// completely, with its dialogs answered by script.
#include "mainform/UnitMain.h"

#include "FaultFiles.h"
#include "FilledForm.h"
#include "ScriptedDialogs.h"
#include "SecondReader.h"
#include "application/SavePaths.h"
#include "base/PlainFile.h"
#include "listfile/UnitListFile.h"
#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"
#include "platform/Views.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class FaultWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml"),
                                app(QStringLiteral("Quelt.xml"))));
        TfrmQuelt::SetApplicationFolder(FFolder.path());
        form = std::make_unique<TfrmQuelt>();
        form->show();
    }

    void TearDown() override
    {
        form.reset();
        TfrmQuelt::SetApplicationFolder(QString());
    }

    QString app(const QString& name) const { return FFolder.filePath(name); }
    QString listFile() const { return app(QStringLiteral("SavePath.txt")); }

    // Every required field, so that the save gets past validation.
    void fillForm() { FillCompleteForm(*form); }

    // Runs Save with the save dialog answering chosen.
    void save(const QString& chosen)
    {
        dialogs.messages.clear();
        dialogs.saveFiles.push_back(chosen);
        QTest::mouseClick(form->tbnSave, Qt::LeftButton);
        EXPECT_TRUE(dialogs.saveFiles.empty()) << "the save dialog was not shown";
        dialogs.saveFiles.clear();
        // What a save writes must read the same in another XML reader.
        const QString written = SaveTargetFor(chosen).FileName;
        if (plainfile::inspect(written).kind == plainfile::Kind::Regular) {
            EXPECT_TRUE(IsWellFormedXml(written));
        }
    }

    // Answers the next chooser: pick gets its rows and gives the one to choose (-1: cancel).
    void answerChooser(const std::function<int(const QStringList& rows)>& pick)
    {
        dialogs.dialogs.push_back([pick](QDialog& d) {
            auto& chooser = dynamic_cast<TfrmListFile&>(d);
            QStringList rows;
            for (int i = 0; i < chooser.lvwList->topLevelItemCount(); ++i)
                rows << chooser.lvwList->topLevelItem(i)->text(0);
            const int row = pick(rows);
            if (row < 0)
                return int(TfrmListFile::mrCancel);
            chooser.show();
            chooser.lvwList->setCurrentItem(chooser.lvwList->topLevelItem(row));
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

    // The one message the last command showed.
    Dialogs::Message onlyMessage() const
    {
        EXPECT_EQ(dialogs.messages.size(), 1u)
            << dialogs.messageTexts().join(QStringLiteral(" | ")).toStdString();
        return dialogs.messages.empty() ? Dialogs::Message{} : dialogs.messages.back();
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmQuelt> form;

private:
    QTemporaryDir FFolder;
};
