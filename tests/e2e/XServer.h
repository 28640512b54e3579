#pragma once

#include <QSize>
#include <QString>

#include <sys/types.h>

// A private Xvfb for one test: picks a free display itself and stops with the object.
class XServer
{
public:
    explicit XServer(QSize screen = QSize(1280, 1024));
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return FPid > 0 && !FDisplay.isEmpty(); }
    // ":N"
    const QString& display() const { return FDisplay; }

private:
    pid_t FPid = -1;
    QString FDisplay;
};
