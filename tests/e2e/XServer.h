#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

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

    // xdotool with these arguments on this display; its output, or empty when it failed.
    QString xdotool(const QStringList& arguments, bool* ok = nullptr) const
    {
        return Xdotool(FDisplay, arguments, ok);
    }
    static QString Xdotool(const QString& display, const QStringList& arguments,
                           bool* ok = nullptr);

private:
    pid_t FPid = -1;
    QString FDisplay;
};
