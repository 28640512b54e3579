#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>

#include <sys/types.h>

// A program run as a child process with a deadline, so a crash or a hang in it is a result
// to check rather than the end of the test. Unlike QProcess it can limit the child's file
// size and be killed at an exact moment.
struct ChildOptions
{
    // RLIMIT_FSIZE for the child, with SIGXFSZ ignored so that a write past it fails with
    // EFBIG instead of killing the child.
    std::optional<qint64> fileSizeLimit;
    std::chrono::milliseconds timeout{60000};
};

struct ChildResult
{
    bool started = false;
    bool timedOut = false;
    int exitCode = -1; // when it exited
    int signal = 0;    // when a signal ended it
    QByteArray out;
    QByteArray err;
    std::chrono::duration<double> elapsed{};

    bool exitedWith(int code) const
    {
        return started && !timedOut && signal == 0 && exitCode == code;
    }
    bool exitedNormally() const { return started && !timedOut && signal == 0; }
    // For failure messages: how it ended and the start of what it wrote to stderr.
    std::string describe() const;
};

class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const QStringList& program, const ChildOptions& options = {});
    // Reads the child's output until it has printed line (without its line end). False
    // when the child ended first or the time ran out.
    bool waitForLine(const QByteArray& line, std::chrono::milliseconds timeout);
    void kill(int signal);
    // Collects the rest of the output and the exit status; kills the child when the
    // options' timeout, counted from the start, runs out first.
    ChildResult finish();

    std::chrono::steady_clock::time_point startedAt() const { return FStartedAt; }

private:
    // Reads what is ready on the pipes, waiting at most until deadline. False once both
    // pipes are closed.
    bool pump(std::chrono::steady_clock::time_point deadline);

    pid_t FPid = -1;
    int FOut = -1;
    int FErr = -1;
    qsizetype FScanned = 0; // stdout already searched for a line
    ChildOptions FOptions;
    ChildResult FResult;
    std::chrono::steady_clock::time_point FStartedAt;
};

// Runs program to its end (or its deadline).
ChildResult runChild(const QStringList& program, const ChildOptions& options = {});
