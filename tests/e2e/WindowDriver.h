#pragma once

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// window-child on a display, driven as a user drives the window: xdotool's pointer and
// keys, with the child's own lines (its messages, the places of its controls) read back.
class WindowDriver
{
public:
    WindowDriver(const QString& display, const QString& folder);
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    // Whether the window came up and became active.
    bool ready() const { return FReady; }
    // The X window of the form.
    unsigned long window() const { return FWindow; }

    // A command to the child (see WindowChild.cpp), waiting until it is done.
    bool command(const QString& line);
    // The control's place in the window's client area; empty when there is none.
    QRect where(const QString& name);
    // The field note the window shows (its place in the window, its text); none: empty.
    std::pair<QRect, QString> note();
    // The attachment rows' texts.
    QStringList rows();
    // The next message the window shows, waiting up to timeoutMs; empty when none came.
    QString nextMessage(int timeoutMs = 30000);

    // xdotool with these arguments on the display; true when it succeeded.
    bool xdotool(const QStringList& arguments);
    QString xdotoolOutput(const QStringList& arguments);
    // A click at the middle of the control.
    bool click(const QString& name);
    bool type(const QString& text);
    bool key(const QString& keys);
    // The window holding the X input focus (0 for none or the root).
    unsigned long focusedWindow();
    // Closes the message box that holds the focus with Enter; false when no box took the
    // focus. Waits until the box is gone.
    bool closeMessage();
    // Waits until the form holds the X input focus, up to timeoutMs.
    bool waitFocused(int timeoutMs);
    // The control holding the focus in the program, as the program has seen the events so far.
    QString focusedControl();
    // Waits until the program has given the focus to the control, up to timeoutMs.
    bool waitFocusIn(const QString& name, int timeoutMs);
    // Every line the child wrote that was not read as an answer.
    const QStringList& lines() const { return FLines; }

private:
    // The pointer's place on the screen.
    QPoint pointer();
    QString nextLine(const std::function<bool(const QString&)>& wanted, int timeoutMs);
    QString FDisplay;
    QProcess FChild;
    QByteArray FPending;
    QStringList FLines;
    bool FReady = false;
    unsigned long FWindow = 0;
};
