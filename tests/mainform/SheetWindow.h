#pragma once

// A main window opened on a temporary application folder with the real template, for the
// layout, navigation and resize tests.
#include "mainform/UnitMain.h"

#include "ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class SheetWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QFile::copy(QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml"),
                    folder.filePath(QStringLiteral("Quelt.xml")));
        TfrmQuelt::SetApplicationFolder(folder.path());
        form = std::make_unique<TfrmQuelt>();
    }

    void TearDown() override
    {
        form.reset();
        TfrmQuelt::SetApplicationFolder(QString());
    }

    void showActive()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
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

    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmQuelt> form;
};
