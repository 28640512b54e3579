// Starts the real program on a private X server, as a user would, and closes it
// through the window manager's protocol.
#include "XServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

QString windowName(Display* display, Window window)
{
    XTextProperty prop;
    if (!XGetWMName(display, window, &prop) || !prop.value)
        return {};
    const QString name =
        QString::fromUtf8(reinterpret_cast<const char*>(prop.value), static_cast<int>(prop.nitems));
    XFree(prop.value);
    return name;
}

// A mapped top-level window with that title, or 0.
Window findViewable(Display* display, const QString& title)
{
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && windowName(display, children[i]) == title)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

void sendDeleteWindow(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace

TEST(RealWindow, OpensTitledWindowAndExitsCleanlyWhenClosed)
{
    XServer server;
    ASSERT_TRUE(server.running()) << "Xvfb did not start";

    QProcess quelt;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    quelt.setProcessEnvironment(env);
    quelt.setProcessChannelMode(QProcess::ForwardedChannels);
    quelt.start(QStringLiteral(QUELT_BINARY), {});
    ASSERT_TRUE(quelt.waitForStarted(10000));

    Display* display = XOpenDisplay(server.display().toLocal8Bit().constData());
    ASSERT_NE(display, nullptr);

    Window window = 0;
    QElapsedTimer timer;
    timer.start();
    while (!window && timer.elapsed() < 30000 && quelt.state() == QProcess::Running) {
        window = findViewable(display, QStringLiteral("Quelt"));
        if (!window)
            QThread::msleep(50);
    }
    ASSERT_NE(window, 0u) << "no window titled Quelt appeared";

    sendDeleteWindow(display, window);
    EXPECT_TRUE(quelt.waitForFinished(15000)) << "the program did not end after its window closed";
    EXPECT_EQ(quelt.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quelt.exitCode(), 0);
    XCloseDisplay(display);
    if (quelt.state() != QProcess::NotRunning) {
        quelt.kill();
        quelt.waitForFinished();
    }
}
