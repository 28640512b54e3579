#include "ScriptedDialogs.h"
#include "fonts/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// A test that dies (a crash, a sanitizer's report) must not leave the programs it started
// running: they hold ctest's output pipe, and the whole run would wait for them.
void killChildren()
{
    const pid_t self = ::getpid();
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE* stat = std::fopen(path, "r");
        if (!stat)
            continue;
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const char* afterName = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        int parent = 0;
        if (afterName && std::sscanf(afterName + 1, " %c %d", &state, &parent) == 2 &&
            parent == self)
            ::kill(pid_t(pid), SIGKILL);
    }
    ::closedir(proc);
}

#if !defined(__SANITIZE_ADDRESS__)
void onFatalSignal(int signal)
{
    killChildren();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

void killChildrenWhenDying()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reports through its own handlers and ends with _exit.
    __sanitizer_set_death_callback(killChildren);
#else
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, onFatalSignal);
#endif
}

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
    killChildrenWhenDying();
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
