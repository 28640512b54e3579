#pragma once

#include <QString>

#include <sys/types.h>

// openbox on a display, for tests that need a real window manager's frame and placement.
// Stops with the object.
class WindowManager
{
public:
    explicit WindowManager(const QString& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether openbox started and announced itself on the root window in time.
    bool running() const { return FRunning; }

private:
    pid_t FPid = -1;
    bool FRunning = false;
};
