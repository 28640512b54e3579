/*
 * Runs a program through fork and execv, gathers its stdout and stderr over two pipes and turns
 * the way it ended into a ChildResult. A run goes from start, through waitForLine and kill if
 * wanted, to finish; both waitForLine and finish read by calling pump, which appends to the shared
 * FResult. FPid above zero means a child still to be reaped, and a descriptor of -1 means a closed
 * pipe.
 */
#include "ChildProcess.h"

#include <QFile>

#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void closeFd(int& fd)
{
    // Resetting to -1 makes a second close harmless, and poll skips negative descriptors.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

std::string ChildResult::describe() const
{
    std::string text;
    if (!started)
        text = "did not start";
    else if (timedOut)
        text = "timed out after " + std::to_string(elapsed.count()) + " s";
    else if (signal != 0)
        text = "killed by signal " + std::to_string(signal);
    else
        text = "exit " + std::to_string(exitCode);
    text += "; stderr: " + err.left(2000).toStdString();
    return text;
}

ChildProcess::~ChildProcess()
{
    // Without finish, the child is killed and reaped here, so no process or zombie outlives the
    // object.
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    closeFd(FOut);
    closeFd(FErr);
}

// True means only that fork worked: when execv fails, the child exits with 127, which finish
// reports as its exit code.
bool ChildProcess::start(const QStringList& program, const ChildOptions& options)
{
    FOptions = options;
    FResult = {};
    FScanned = 0;

    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    std::vector<QByteArray> args;
    for (const QString& arg : program)
        args.push_back(QFile::encodeName(arg));
    // These pointers reach into the buffers of args, which must stay unchanged until execv; the
    // list ends with a null, as execv requires.
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Close-on-exec keeps the pipe ends out of the new program; the copies dup2 makes lack that
    // flag and so survive as its stdout and stderr.
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    if (options.fileSizeLimit)
        limit.rlim_cur = static_cast<rlim_t>(*options.fileSizeLimit);

    FStartedAt = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // A signal mask outlives exec, so signals blocked in the parent would stay blocked in the
        // child.
        sigset_t all;
        sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        if (options.fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN); // an ignored signal stays ignored across exec
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends are closed by now: while it held one, read would never report end of
    // file.
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    FPid = pid;
    FOut = out[0];
    FErr = err[0];
    FResult.started = true;
    return true;
}

bool ChildProcess::pump(Clock::time_point deadline)
{
    pollfd fds[2] = {{FOut, POLLIN, 0}, {FErr, POLLIN, 0}};
    if (FOut < 0 && FErr < 0)
        return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int wait = static_cast<int>(std::max<qint64>(0, left.count()));
    const int ready = ::poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR)
        return false;
    char buffer[65536];
    int* ends[2] = {&FOut, &FErr};
    QByteArray* sinks[2] = {&FResult.out, &FResult.err};
    for (int i = 0; i < 2; ++i) {
        if (*ends[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        // One read per ready pipe: data left after a hang-up comes with later calls, until read
        // gives 0.
        const ssize_t n = ::read(*ends[i], buffer, sizeof buffer);
        if (n > 0)
            sinks[i]->append(buffer, n);
        else if (n == 0 || errno != EINTR)
            closeFd(*ends[i]);
    }
    return FOut >= 0 || FErr >= 0;
}

bool ChildProcess::waitForLine(const QByteArray& line, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    const QByteArray wanted = line + '\n';
    for (;;) {
        // The match must start a line. With "saving\nlocked\n", finding "saving" at 0 moves
        // FScanned to 7, where the search for "locked" begins.
        const qsizetype at = FResult.out.indexOf(wanted, FScanned);
        if (at >= 0 && (at == 0 || FResult.out[at - 1] == '\n')) {
            FScanned = at + wanted.size();
            return true;
        }
        if (Clock::now() >= deadline || !pump(deadline))
            return false;
    }
}

void ChildProcess::kill(int signal)
{
    if (FPid > 0)
        ::kill(FPid, signal);
}

ChildResult ChildProcess::finish()
{
    if (FPid <= 0)
        return FResult;
    // Time already spent in waitForLine counts too.
    const auto deadline = FStartedAt + FOptions.timeout;
    while (Clock::now() < deadline && pump(deadline)) {
    }
    // The pipes may close before the child ends, or never: the deadline holds either way.
    int status = 0;
    pid_t ended = 0;
    for (;;) {
        // WNOHANG gives 0 while the child still runs, so the loop can watch the deadline between
        // tries.
        ended = ::waitpid(FPid, &status, WNOHANG);
        if (ended < 0 && errno == EINTR)
            continue;
        if (ended != 0 || Clock::now() >= deadline)
            break;
        ::usleep(1000);
    }
    if (ended == 0) {
        FResult.timedOut = true;
        ::kill(FPid, SIGKILL);
        while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Once reaped, the pid may be reused by the system, so neither kill nor the destructor may
    // signal it.
    FPid = -1;
    closeFd(FOut);
    closeFd(FErr);
    FResult.elapsed = Clock::now() - FStartedAt;
    // After a timeout the signal stays 0, as the SIGKILL was sent from here; timedOut tells the
    // story.
    if (ended < 0)
        FResult.exitCode = -1; // lost track of it: never a success
    else if (WIFEXITED(status))
        FResult.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status) && !FResult.timedOut)
        FResult.signal = WTERMSIG(status);
    return FResult;
}

ChildResult runChild(const QStringList& program, const ChildOptions& options)
{
    ChildProcess child;
    if (!child.start(program, options))
        return {};
    return child.finish();
}
