#include "app/SessionEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

int gSignalPipe[2] = {-1, -1};

// Only what a signal handler may do: one write of the signal's number.
void onSignal(int signal)
{
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &number, 1);
}

} // namespace

void OnTerminationSignals(std::function<void()> beforeEnd)
{
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default: the process ends at once
    // Owned by the application, so that it goes with it at a normal end.
    auto* notifier =
        new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [beforeEnd = std::move(beforeEnd)] {
                         unsigned char number = 0;
                         if (::read(gSignalPipe[0], &number, 1) != 1)
                             return;
                         beforeEnd();
                         std::signal(number, SIG_DFL);
                         std::raise(number);
                     });
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
