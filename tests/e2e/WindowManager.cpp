#include "WindowManager.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The window manager's own check window, set on the root once it manages the screen.
bool announced(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return found;
}

} // namespace

WindowManager::WindowManager(const QString& display)
{
    const QByteArray name = display.toLocal8Bit();
    FPid = fork();
    if (FPid == 0) {
        setenv("DISPLAY", name.constData(), 1);
        // The test main points the user's folders at a private place; the window manager
        // needs the system's own to find its theme.
        unsetenv("XDG_DATA_DIRS");
        unsetenv("XDG_CONFIG_HOME");
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (FPid < 0)
        return;
    Display* x = XOpenDisplay(name.constData());
    if (!x)
        return;
    QElapsedTimer timer;
    timer.start();
    while (!FRunning && timer.elapsed() < 30000 && waitpid(FPid, nullptr, WNOHANG) == 0) {
        FRunning = announced(x);
        if (!FRunning)
            QThread::msleep(20);
    }
    XCloseDisplay(x);
}

WindowManager::~WindowManager()
{
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }
}
