#include "ScriptedDialogs.h"
#include "fonts/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The user's data, configuration and documents folders, and the shared data folders, all
// in a folder of the run: no test reads or writes the real user's files, and a Quelt
// installed on this machine is not found by tests that expect no template.
void useOwnUserFolders(const QTemporaryDir& root)
{
    const QDir dir(root.path());
    for (const char* name : {"data", "config", "documents", "shared"})
        dir.mkpath(QString::fromLatin1(name));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("shared"))));
    QFile dirs(dir.filePath(QStringLiteral("config/user-dirs.dirs")));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOCUMENTS_DIR=\"" +
                   QFile::encodeName(dir.filePath(QStringLiteral("documents"))) + "\"\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's offscreen screen is 800 x 800, smaller than the window; the tests run on a
    // desktop-sized one, as users do. A platform given with options is left as it is.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUELT_OFFSCREEN_SCREEN);
    QTemporaryDir userFolders;
    if (userFolders.isValid())
        useOwnUserFolders(userFolders);
    QApplication app(argc, argv);
    installChineseFontSubstitutions();
    UnexpectedDialogReporter() = [](const std::string& what) { ADD_FAILURE() << what; };
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
