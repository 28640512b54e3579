// The tests' main for window tests that must run in a real window: a private Xvfb with
// openbox framing, focusing and activating the window, and the application on Qt's xcb
// platform there. Without Xvfb or openbox every test is skipped with the reason.
#include "ScriptedDialogs.h"
#include "WindowManager.h"
#include "XServer.h"
#include "fonts/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// No test reads or writes the real user's files.
void useOwnUserFolders(const QTemporaryDir& root)
{
    const QDir dir(root.path());
    for (const char* name : {"data", "config", "documents", "shared"})
        dir.mkpath(QString::fromLatin1(name));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("shared"))));
}

class NoWindowManager : public ::testing::Environment
{
public:
    explicit NoWindowManager(std::string why) : FWhy(std::move(why)) {}
    void SetUp() override { GTEST_SKIP() << FWhy; }

private:
    std::string FWhy;
};

} // namespace

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;

    std::unique_ptr<XServer> server;
    std::unique_ptr<WindowManager> manager;
    std::string missing;
    if (!listing) {
        server = std::make_unique<XServer>(QSize(1920, 1080));
        if (server->running())
            manager = std::make_unique<WindowManager>(server->display());
        if (!server->running())
            missing = "Xvfb did not start";
        else if (!manager->running())
            missing = "openbox did not come up";
    }
    if (!listing && missing.empty()) {
        qputenv("DISPLAY", server->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir userFolders;
    if (userFolders.isValid())
        useOwnUserFolders(userFolders);
    int status = 0;
    {
        QApplication app(argc, argv);
        installChineseFontSubstitutions();
        UnexpectedDialogReporter() = [](const std::string& what) { ADD_FAILURE() << what; };
        ::testing::InitGoogleTest(&argc, argv);
        if (!listing && missing.empty() && QGuiApplication::platformName() != u"xcb")
            missing = "the application did not come up on the xcb platform";
        if (!listing && !missing.empty())
            ::testing::AddGlobalTestEnvironment(new NoWindowManager(missing));
        status = RUN_ALL_TESTS();
    }
    return status;
}
