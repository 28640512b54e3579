// The attachment rows in the real window under openbox: each row's 删 除 button is drawn
// at the end of its row, and a click on it takes the row off the screen.
#include "WindowDriver.h"
#include "WindowManager.h"
#include "XServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// Xlib last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct Closer
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// How many pixels of the window's rectangle are dark (caption ink) and how many not white.
struct Ink
{
    int dark = 0;
    int coloured = 0;
};

Ink inkIn(Display* display, unsigned long window, const QRect& r)
{
    Ink ink;
    XImage* image = XGetImage(display, window, r.x(), r.y(), unsigned(r.width()),
                              unsigned(r.height()), AllPlanes, ZPixmap);
    if (!image)
        return ink;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFF;
            const int sum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
            if (sum < 3 * 90)
                ++ink.dark;
            if (p != 0xFFFFFF)
                ++ink.coloured;
        }
    XDestroyImage(image);
    return ink;
}

int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

TEST(AttachRowsWindow, RemoveButtonsAreDrawnAtTheRowsEndsAndAClickTakesTheRowOff)
{
    XSetErrorHandler(ignoreXError);
    XServer server;
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    WindowManager openbox(server.display());
    ASSERT_TRUE(openbox.running()) << "openbox did not start";
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELT_TEMPLATE), folder.filePath("Quelt.xml")));
    QStringList files;
    for (const char* name : {"a.doc", "单位证明.pdf", "预算表.xls"}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        files << file.fileName();
    }
    WindowDriver quelt(server.display(), folder.path() + u'/');
    ASSERT_TRUE(quelt.ready()) << "the window did not come up active";
    for (int row = 0; row < 3; ++row)
        ASSERT_TRUE(quelt.command(QStringLiteral("attach %1 %2").arg(row).arg(files[row])));
    std::unique_ptr<Display, Closer> display(
        XOpenDisplay(server.display().toLocal8Bit().constData()));
    ASSERT_NE(display, nullptr);

    // Each row's button drawn, caption and face, beside its browse button.
    for (int row = 0; row < 3; ++row) {
        const QString suffix = row ? QString::number(row) : QString();
        const QRect remove = quelt.where(QStringLiteral("btnAttachDel") + suffix);
        const QRect browse = quelt.where(QStringLiteral("btnLl") + suffix);
        ASSERT_FALSE(remove.isEmpty()) << row;
        EXPECT_EQ(remove.left(), browse.right()) << row;
        EXPECT_EQ(remove.top(), browse.top()) << row;
        // The rows were added just now: their paint may still be on its way to the server.
        const QRect face = remove.adjusted(2, 2, -2, -2);
        const auto drawn = [&](const Ink& i) {
            return i.dark > 20 && i.coloured > remove.width() * remove.height() / 2;
        };
        QElapsedTimer painted;
        painted.start();
        Ink ink = inkIn(display.get(), quelt.window(), face);
        while (!drawn(ink) && painted.elapsed() < 30000) {
            QThread::msleep(100);
            ink = inkIn(display.get(), quelt.window(), face);
        }
        EXPECT_GT(ink.dark, 20) << "no caption drawn on row " << row;
        EXPECT_GT(ink.coloured, remove.width() * remove.height() / 2) << "no face on row " << row;
    }

    // A click on the middle row's button: the last row moves up, and below it, where a
    // third row stood, is the sheet's white again.
    ASSERT_TRUE(quelt.click(QStringLiteral("btnAttachDel1")));
    QElapsedTimer timer;
    timer.start();
    QStringList rows;
    do {
        rows = quelt.rows();
    } while (rows.size() != 2 && timer.elapsed() < 30000);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("a.doc"), QStringLiteral("预算表.xls")}));
    EXPECT_TRUE(quelt.where(QStringLiteral("edtAttach2")).isEmpty());
    const QRect last = quelt.where(QStringLiteral("edtAttach1"));
    const QRect lastRemove = quelt.where(QStringLiteral("btnAttachDel1"));
    const QRect below(last.left(), last.bottom() + 6, lastRemove.right() - last.left(), 8);
    Ink left;
    do {
        QThread::msleep(100);
        left = inkIn(display.get(), quelt.window(), below);
    } while (left.coloured > 0 && timer.elapsed() < 30000);
    EXPECT_EQ(left.coloured, 0) << "the removed row is still drawn";
}

} // namespace
