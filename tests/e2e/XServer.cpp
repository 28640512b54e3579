/*
 * Runs Xvfb as a child process that chooses its own display number and reports it through a pipe,
 * and runs xdotool against a given display. The constructor blocks until the number has arrived,
 * the child has ended or 20 seconds pass without a byte; an empty FDisplay then marks the failure.
 */
#include "XServer.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdio>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

XServer::XServer(QSize screen)
{
    const std::string geometry =
        std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
    int fds[2];
    if (pipe(fds) != 0)
        return;
    FPid = fork();
    if (FPid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(),
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        // Reached only when Xvfb could not be executed; _exit leaves without running the exit
        // handlers copied from the parent.
        _exit(127);
    }
    // With the parent's copy of the write end closed, the death of Xvfb ends the pipe and the read
    // below stops at once.
    close(fds[1]);
    if (FPid < 0) {
        close(fds[0]);
        return;
    }
    // Xvfb writes the display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 20000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty())
        FDisplay = QStringLiteral(":") + QString::fromStdString(number);
}

XServer::~XServer()
{
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        // Reaps the child, so the destructor returns only after Xvfb has ended.
        waitpid(FPid, nullptr, 0);
    }
}

// Blocks until the tool ends. ok tells a success without output from a failure, since both return
// an empty string.
QString XServer::Xdotool(const QString& display, const QStringList& arguments, bool* ok)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    // A loaded machine may take a while; a search that finds nothing fails with no output.
    const bool done = tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit &&
                      tool.exitCode() == 0;
    if (ok)
        *ok = done;
    return done ? QString::fromUtf8(tool.readAllStandardOutput()).trimmed() : QString();
}
