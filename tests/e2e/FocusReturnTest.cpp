// After a message box closes, the window has its activation and focus back, so that the
// keys the user types next act the same with or without a window manager: leaving a
// malformed amount runs its exit rule, and Save checks it.
#include "ParamName.h"
#include "WindowDriver.h"
#include "WindowManager.h"
#include "XServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Desktop
{
    const char* name;
    bool windowManager;
};

void PrintTo(const Desktop& d, std::ostream* os)
{
    *os << d.name;
}

const Desktop kDesktops[] = {{"bare X", false}, {"openbox", true}};

class FocusAfterMessage : public ::testing::TestWithParam<Desktop>
{
};

// Every application file saved under folder (the template left out).
QStringList savedFiles(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (QFileInfo(file).fileName() != u"Quelt.xml")
            found << file;
    }
    return found;
}

TEST_P(FocusAfterMessage, LeavingAMalformedAmountAgainRunsItsRuleAndSaveChecksIt)
{
    XServer server;
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    std::unique_ptr<WindowManager> openbox;
    if (GetParam().windowManager) {
        openbox = std::make_unique<WindowManager>(server.display());
        ASSERT_TRUE(openbox->running()) << "openbox did not start";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELT_TEMPLATE), folder.filePath("Quelt.xml")));
    WindowDriver quelt(server.display(), folder.path() + u'/');
    ASSERT_TRUE(quelt.ready()) << "the window did not come up active";
    ASSERT_TRUE(quelt.command(QStringLiteral("fill")));
    ASSERT_TRUE(quelt.command(QStringLiteral("saveas ") + folder.filePath("张三.xml")));

    ASSERT_TRUE(quelt.click(QStringLiteral("edtZtr")));
    ASSERT_TRUE(quelt.waitFocusIn(QStringLiteral("edtZtr"), 30000));
    ASSERT_TRUE(quelt.key(QStringLiteral("End shift+Home BackSpace")));
    ASSERT_TRUE(quelt.type(QStringLiteral("1..2")));
    ASSERT_TRUE(quelt.key(QStringLiteral("Tab")));
    EXPECT_EQ(quelt.nextMessage().toStdString(), "'1..2' 不是有效的数值");
    ASSERT_TRUE(quelt.closeMessage());
    EXPECT_TRUE(quelt.waitFocused(30000)) << "the form did not get the focus back";
    EXPECT_TRUE(quelt.waitFocusIn(QStringLiteral("edtZtr"), 30000))
        << "the amount field did not get the focus back";

    // The focus is back in the field: the next keys go on typing into it, and leaving it
    // runs the rule again.
    ASSERT_TRUE(quelt.type(QStringLiteral("3")));
    ASSERT_TRUE(quelt.key(QStringLiteral("Tab")));
    EXPECT_EQ(quelt.nextMessage().toStdString(), "'1..23' 不是有效的数值");
    ASSERT_TRUE(quelt.closeMessage());
    ASSERT_TRUE(quelt.waitFocused(30000));

    // Save checks the field the focus is in before anything is written.
    ASSERT_TRUE(quelt.click(QStringLiteral("tbnSave")));
    EXPECT_EQ(quelt.nextMessage().toStdString(), "'1..23' 不是有效的数值");
    ASSERT_TRUE(quelt.closeMessage());
    EXPECT_EQ(savedFiles(folder.path()), QStringList());

    // Mended, the amount is saved.
    ASSERT_TRUE(quelt.waitFocused(30000));
    ASSERT_TRUE(quelt.key(QStringLiteral("End shift+Home BackSpace")));
    ASSERT_TRUE(quelt.type(QStringLiteral("7")));
    ASSERT_TRUE(quelt.click(QStringLiteral("tbnSave")));
    EXPECT_TRUE(quelt.nextMessage().startsWith(QStringLiteral("保存成功")));
    ASSERT_TRUE(quelt.closeMessage());
    const QStringList saved = savedFiles(folder.path());
    ASSERT_EQ(saved.size(), 1);
    QFile file(saved.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const qsizetype record = bytes.indexOf("key=\"devotion\"");
    ASSERT_GE(record, 0);
    EXPECT_NE(bytes.indexOf("<Value>7</Value>", record), -1) << bytes.mid(record, 300).constData();
    EXPECT_EQ(bytes.indexOf("1..2"), -1);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FocusAfterMessage, ::testing::ValuesIn(kDesktops), ParamName);

} // namespace
