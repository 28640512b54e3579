// A paste that does not fit, in the real window under openbox: the X clipboard pasted with
// Ctrl+V as the user does, the note drawn under the memo over the sheet, the memo's count
// drawn red at its limit, and the focus left in the memo.
#include "WindowDriver.h"
#include "WindowManager.h"
#include "XServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct Closer
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The pixels of a rectangle of the window, as 0xRRGGBB.
std::vector<unsigned long> pixels(Display* display, unsigned long window, const QRect& r)
{
    std::vector<unsigned long> found;
    XImage* image = XGetImage(display, window, r.x(), r.y(), unsigned(r.width()),
                              unsigned(r.height()), AllPlanes, ZPixmap);
    if (!image)
        return found;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            found.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return found;
}

bool reddish(unsigned long p)
{
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return r > 150 && g < 110 && b < 110;
}

int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

TEST(LongPasteWindow, ALongPasteLeavesANoteUnderTheMemoAndTheCountRed)
{
    XSetErrorHandler(ignoreXError);
    XServer server;
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    WindowManager openbox(server.display());
    ASSERT_TRUE(openbox.running()) << "openbox did not start";
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELT_TEMPLATE), folder.filePath("Quelt.xml")));
    WindowDriver quelt(server.display(), folder.path() + u'/');
    ASSERT_TRUE(quelt.ready()) << "the window did not come up active";
    std::unique_ptr<Display, Closer> display(
        XOpenDisplay(server.display().toLocal8Bit().constData()));
    ASSERT_NE(display, nullptr);

    ASSERT_TRUE(quelt.command(QStringLiteral("clipboard ") + QString(1966, QChar(0x793A))));
    ASSERT_TRUE(quelt.click(QStringLiteral("meXmyjnr")));
    ASSERT_TRUE(quelt.key(QStringLiteral("ctrl+v")));

    std::pair<QRect, QString> note;
    QElapsedTimer timer;
    timer.start();
    do {
        note = quelt.note();
    } while (note.second.isEmpty() && timer.elapsed() < 10000);
    EXPECT_EQ(note.second.toStdString(), "超出限制，只粘贴了前 1000 个字");
    const QRect memo = quelt.where(QStringLiteral("meXmyjnr"));
    EXPECT_EQ(note.first.left(), memo.left());
    EXPECT_EQ(note.first.top(), memo.bottom() + 2);
    // No box came: the memo still holds the X focus and the next keys.
    EXPECT_EQ(quelt.focusedWindow(), quelt.window());
    EXPECT_EQ(quelt.nextMessage(300), QString());

    // Drawn: the note over the sheet, its text dark on its own face; the count red.
    QThread::msleep(300);
    const std::vector<unsigned long> inNote =
        pixels(display.get(), quelt.window(), note.first.adjusted(1, 1, -1, -1));
    ASSERT_FALSE(inNote.empty());
    int dark = 0;
    int white = 0;
    for (const unsigned long p : inNote) {
        dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 90;
        white += p == 0xFFFFFF;
    }
    EXPECT_GT(dark, 30) << "no text drawn in the note";
    EXPECT_LT(white, int(inNote.size()) / 2) << "the note is not drawn over the sheet";
    const std::vector<unsigned long> inCount =
        pixels(display.get(), quelt.window(), quelt.where(QStringLiteral("lbXmyjnrCount")));
    EXPECT_GT(std::count_if(inCount.begin(), inCount.end(), reddish), 30)
        << "the count is not drawn red at the limit";
}

} // namespace
