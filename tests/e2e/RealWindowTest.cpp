// Starts the real program on a private X server, as a user would: with openbox framing
// and placing the window on screens of the sizes users have, and closes it through the
// window manager's protocol.
#include "ParamName.h"
#include "WindowManager.h"
#include "XServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "XWindows.h"

namespace {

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

// The client area on the screen.
QRect clientRect(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

// The frame the window manager put around the window (_NET_FRAME_EXTENTS), if any yet.
std::optional<QMargins> frameExtents(Display* display, Window window)
{
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<QMargins> margins;
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        const auto* v = reinterpret_cast<const long*>(data);
        margins = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
    }
    if (data)
        XFree(data);
    return margins;
}

QRect outerRect(Display* display, Window window)
{
    const std::optional<QMargins> frame = frameExtents(display, window);
    return frame ? clientRect(display, window).marginsAdded(*frame) : QRect();
}

// Quelt running on a display until the object goes.
class Program
{
public:
    Program(const QString& display, const QStringList& environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const QString& setting : environment)
            env.insert(setting.section(QLatin1Char('='), 0, 0),
                       setting.section(QLatin1Char('='), 1));
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        FProcess.start(QStringLiteral(QUELT_BINARY), {});
    }
    ~Program()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }

    QProcess& process() { return FProcess; }

    // The program's window once it is shown, or 0.
    Window waitForWindow(Display* display)
    {
        Window window = 0;
        QElapsedTimer timer;
        timer.start();
        while (!window && timer.elapsed() < 30000 && FProcess.state() == QProcess::Running) {
            window =
                FindViewableWindow(display, DefaultRootWindow(display), QStringLiteral("Quelt"));
            if (!window)
                QThread::msleep(50);
        }
        return window;
    }

private:
    QProcess FProcess;
};

struct Closer
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, Closer>;

TEST(RealWindow, OpensTitledWindowAndExitsCleanlyWhenClosed)
{
    XServer server;
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    Program quelt(server.display());
    ASSERT_TRUE(quelt.process().waitForStarted(10000));
    DisplayPtr display(XOpenDisplay(server.display().toLocal8Bit().constData()));
    ASSERT_NE(display, nullptr);

    const Window window = quelt.waitForWindow(display.get());
    ASSERT_NE(window, 0u) << "no window titled Quelt appeared";

    sendDeleteWindow(display.get(), window);
    EXPECT_TRUE(quelt.process().waitForFinished(15000))
        << "the program did not end after its window closed";
    EXPECT_EQ(quelt.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quelt.process().exitCode(), 0);
}

struct ScreenCase
{
    const char* name;
    QSize screen;
    const char* scale; // QT_SCALE_FACTOR, or nullptr
    QRect outer;       // in the screen's pixels
    int tolerance; // pixels either way: a fractional scale rounds the frame and the client apart
};

const ScreenCase kScreens[] = {
    // Room enough: the window opens exactly where and as large as designed.
    {"1920x1080", {1920, 1080}, nullptr, {178, 237, 1001, 685}, 0},
    // 237 + 685 runs past 768: moved up just enough, same size.
    {"1366x768", {1366, 768}, nullptr, {178, 83, 1001, 685}, 0},
    // 150 %: 1280 x 720 in the program's pixels, so up to 720 - 685 = 35; 1001 x 685 of
    // them are 1501.5 x 1027.5 screen pixels, rounded.
    {"1920x1080 at 150 %", {1920, 1080}, "1.5", {267, 52, 1501, 1027}, 4},
    // Too small for 685 rows: moved to the top and shrunk to the screen.
    {"1024x600", {1024, 600}, nullptr, {23, 0, 1001, 600}, 0},
};

void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.name;
}

class RealWindowOnScreen : public ::testing::TestWithParam<ScreenCase>
{
};

bool near(const QRect& a, const QRect& b, int tolerance)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance &&
           std::abs(a.height() - b.height()) <= tolerance;
}

// Xlib's own handler ends the process on any error, leaving the program and the X
// server behind; here an error only fails the request that caused it.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// First x at or right of `from` on row `y` of the window with that colour, or -1. Only
// what lies on the screen can be read.
int firstPixel(Display* display, Window window, int y, int from, int to, unsigned long rgb)
{
    XImage* row = XGetImage(display, window, 0, y, unsigned(to), 1, AllPlanes, ZPixmap);
    if (!row)
        return -1;
    int found = -1;
    for (int x = from; x < to && found < 0; ++x) {
        if ((XGetPixel(row, x, 0) & 0xFFFFFF) == rgb)
            found = x;
    }
    XDestroyImage(row);
    return found;
}

TEST_P(RealWindowOnScreen, OuterGeometryFitsTheScreenAndTheLayoutFollowsIt)
{
    const ScreenCase& c = GetParam();
    XSetErrorHandler(ignoreXError);
    XServer server(c.screen);
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    WindowManager openbox(server.display());
    ASSERT_TRUE(openbox.running()) << "openbox did not start (scripts/deps.sh installs it)";
    QStringList environment;
    if (c.scale)
        environment << QStringLiteral("QT_SCALE_FACTOR=") + QLatin1String(c.scale);
    Program quelt(server.display(), environment);
    ASSERT_TRUE(quelt.process().waitForStarted(10000));
    DisplayPtr display(XOpenDisplay(server.display().toLocal8Bit().constData()));
    ASSERT_NE(display, nullptr);
    const Window window = quelt.waitForWindow(display.get());
    ASSERT_NE(window, 0u) << "no window titled Quelt appeared";

    // The window manager frames the window first; the program then takes the frame into
    // its outer size. Wait for that to settle.
    QRect outer;
    QElapsedTimer timer;
    timer.start();
    do {
        QThread::msleep(50);
        outer = outerRect(display.get(), window);
    } while (!near(outer, c.outer, c.tolerance) && timer.elapsed() < 10000);
    EXPECT_TRUE(near(outer, c.outer, c.tolerance)) << "outer " << outer.x() << "," << outer.y()
                                                   << " " << outer.width() << "x" << outer.height();
    EXPECT_TRUE(QRect(QPoint(0, 0), c.screen).contains(outer))
        << "outer " << outer.x() << "," << outer.y() << " " << outer.width() << "x"
        << outer.height();

    if (!c.scale) {
        // The middle band's left line stands where the resize rule puts it for the
        // outer width: (W - 2) / 2 - 10 inside the sheet, which starts 5 pixels in.
        const QRect client = clientRect(display.get(), window);
        const int onScreen = std::min(client.width(), c.screen.width() - client.x());
        const int column = (outer.width() - 2) / 2 - 10;
        QThread::msleep(300); // the paint after the last resize
        EXPECT_EQ(firstPixel(display.get(), window, 80 + 5 + 120, 200, onScreen, 0x3A6EA5),
                  5 + column);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, RealWindowOnScreen, ::testing::ValuesIn(kScreens), ParamName);

} // namespace
