/*
 * Starts a child process, sends it one-line commands on standard input and reads its answers from
 * standard output, while pointer and key events go through xdotool. Answers pass through nextLine,
 * which leaves unmatched lines in FLines, so a message that arrives during another wait is still
 * there for nextMessage. FWindow, learnt from the child at start, joins the two sides: pointer
 * moves are relative to it, and it tells the form from a message box.
 */
#include "WindowDriver.h"

#include "XServer.h"

#include <QElapsedTimer>
#include <QThread>

WindowDriver::WindowDriver(const QString& display, const QString& folder) : FDisplay(display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    FChild.setProcessEnvironment(env);
    // Standard error stays out of the channel that nextLine cuts into lines, so a warning cannot
    // land in the middle of an answer.
    FChild.setProcessChannelMode(QProcess::SeparateChannels);
    FChild.setReadChannel(QProcess::StandardOutput);
    FChild.start(QStringLiteral(QUELT_WINDOW_CHILD), {folder});
    if (!FChild.waitForStarted(10000))
        return;
    FReady = !nextLine([](const QString& l) { return l == u"ready"; }, 30000).isEmpty();
    // With a limit of 0 nextLine still searches the lines already queued but does not wait, so a
    // failed start costs no further 5 seconds.
    const QString id =
        nextLine([](const QString& l) { return l.startsWith(u"window "); }, FReady ? 5000 : 0);
    // "window 4194311" gives 4194311. An empty answer gives 0, which clears FReady below.
    FWindow = id.section(u' ', 1).toULong();
    FReady = FReady && FWindow != 0;
}

WindowDriver::~WindowDriver()
{
    if (FChild.state() != QProcess::NotRunning) {
        // The child sees the end of its input and has 5 seconds to finish by itself before it is
        // killed.
        FChild.closeWriteChannel();
        if (!FChild.waitForFinished(5000)) {
            FChild.kill();
            FChild.waitForFinished();
        }
    }
}

// Takes the oldest line that satisfies wanted out of FLines and leaves the others in order for
// later callers. Returns empty when the time is up or the child no longer runs. The queue is
// searched before the clock is checked, so a line already read is found whatever the limit.
QString WindowDriver::nextLine(const std::function<bool(const QString&)>& wanted, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        for (qsizetype i = 0; i < FLines.size(); ++i) {
            if (wanted(FLines[i]))
                return FLines.takeAt(i);
        }
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || FChild.state() != QProcess::Running)
            return {};
        if (FChild.waitForReadyRead(int(std::min<qint64>(left, 100)))) {
            FPending += FChild.readAllStandardOutput();
            qsizetype end;
            // Only whole lines are decoded: "ready\nwin" queues "ready" and keeps "win" for the
            // next read. Cutting the bytes first also keeps a UTF-8 character split between two
            // reads intact.
            while ((end = FPending.indexOf('\n')) >= 0) {
                FLines << QString::fromUtf8(FPending.left(end));
                FPending.remove(0, end + 1);
            }
        }
    }
}

bool WindowDriver::command(const QString& line)
{
    FChild.write((line + u'\n').toUtf8());
    // The child confirms with the first word alone: a line "abc 1 2" waits for "done abc".
    const QString done = QStringLiteral("done ") + line.section(u' ', 0, 0);
    return !nextLine([&done](const QString& l) { return l == done; }, 10000).isEmpty();
}

QRect WindowDriver::where(const QString& name)
{
    FChild.write((QStringLiteral("where ") + name + u'\n').toUtf8());
    const QString prefix = QStringLiteral("at ") + name + u' ';
    const QString answer =
        nextLine([&prefix](const QString& l) { return l.startsWith(prefix); }, 10000);
    // The closing line is taken as well, otherwise it would stay in FLines and show up in lines().
    nextLine([](const QString& l) { return l == u"done where"; }, 10000);
    // "at ok 10 20 100 30" splits into six parts, the last four being x, y, width and height. A
    // name with a space in it would give more parts and so an empty place.
    const QStringList parts = answer.split(u' ');
    if (parts.size() != 6)
        return {};
    return {parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), parts[5].toInt()};
}

std::pair<QRect, QString> WindowDriver::note()
{
    FChild.write("note\n");
    const QString answer = nextLine([](const QString& l) { return l.startsWith(u"note "); }, 10000);
    nextLine([](const QString& l) { return l == u"done note"; }, 10000);
    // The place stands before the first tab and the text after it, so spaces and further tabs in
    // the text survive. Without four numbers the result is empty.
    const QStringList place = answer.section(u'\t', 0, 0).split(u' ');
    if (place.size() != 5)
        return {};
    return {QRect(place[1].toInt(), place[2].toInt(), place[3].toInt(), place[4].toInt()),
            answer.section(u'\t', 1)};
}

QStringList WindowDriver::rows()
{
    FChild.write("rows\n");
    const QString answer =
        nextLine([](const QString& l) { return l.startsWith(u"rows\t"); }, 10000);
    nextLine([](const QString& l) { return l == u"done rows"; }, 10000);
    return answer.isEmpty() ? QStringList() : answer.split(u'\t').mid(1);
}

// Drops the first two tab-separated fields and returns the rest, tabs included. A message queued
// during an earlier command is returned at once, oldest first.
QString WindowDriver::nextMessage(int timeoutMs)
{
    return nextLine([](const QString& l) { return l.startsWith(u"message\t"); }, timeoutMs)
        .section(u'\t', 2);
}

QString WindowDriver::xdotoolOutput(const QStringList& arguments)
{
    return XServer::Xdotool(FDisplay, arguments);
}

bool WindowDriver::xdotool(const QStringList& arguments)
{
    bool ok = false;
    XServer::Xdotool(FDisplay, arguments, &ok);
    return ok;
}

bool WindowDriver::click(const QString& name)
{
    const QRect place = where(name);
    if (place.isEmpty())
        return false;
    // In window coordinates: a place of 10, 20, 100 by 30 gives 59, 34.
    const QPoint middle = place.center();
    // The window manager may still be placing the window: the pointer is moved onto the
    // control again until two moves a moment apart put it at the same place on the screen,
    // and only then pressed.
    QElapsedTimer timer;
    timer.start();
    // No position on the screen, so the first round cannot match and at least two moves are made.
    QPoint before(-1, -1);
    while (timer.elapsed() < 30000) {
        if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                      QString::number(FWindow), QString::number(middle.x()),
                      QString::number(middle.y())}))
            return false;
        // The move is relative to the window but this position is relative to the screen, so it
        // changes when the window has moved in between.
        const QPoint now = pointer();
        if (now == before)
            return xdotool({QStringLiteral("click"), QStringLiteral("1")});
        before = now;
        QThread::msleep(50);
    }
    return false;
}

// Picks the X= and Y= lines out of xdotool's shell-style output; a coordinate that is not found
// stays 0.
QPoint WindowDriver::pointer()
{
    QPoint at;
    const QString output =
        xdotoolOutput({QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    for (const QString& line : output.split(u'\n')) {
        if (line.startsWith(u"X="))
            at.setX(line.mid(2).toInt());
        if (line.startsWith(u"Y="))
            at.setY(line.mid(2).toInt());
    }
    return at;
}

bool WindowDriver::type(const QString& text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

bool WindowDriver::key(const QString& keys)
{
    // "Tab Tab Return" becomes three key presses in one xdotool call; a combination such as
    // "ctrl+a" has no space and stays together.
    return xdotool(QStringList{QStringLiteral("key")} + keys.split(u' ', Qt::SkipEmptyParts));
}

unsigned long WindowDriver::focusedWindow()
{
    return xdotoolOutput({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}).toULong();
}

bool WindowDriver::closeMessage()
{
    // The box takes the focus once it is mapped.
    QElapsedTimer timer;
    timer.start();
    unsigned long box = 0;
    while (timer.elapsed() < 30000) {
        const unsigned long focused = focusedWindow();
        // Focus value 1 is X's PointerRoot, not a window. The title must be non-empty too, so an
        // unnamed window is not taken for the box.
        if (focused != 0 && focused != FWindow && focused > 1 &&
            xdotoolOutput({QStringLiteral("getwindowname"), QString::number(focused)}) != "") {
            box = focused;
            break;
        }
        QThread::msleep(50);
    }
    if (!box || !key(QStringLiteral("Return")))
        return false;
    // The timer still runs from the start of the call, so the 60 seconds include the time spent
    // finding the box. The box counts as gone when its name can no longer be read or when it is no
    // longer among the visible windows.
    while (timer.elapsed() < 60000) {
        if (!xdotool({QStringLiteral("getwindowname"), QString::number(box)}))
            return true;
        const QString visible =
            xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), QStringLiteral(".")});
        if (!visible.split(u'\n').contains(QString::number(box)))
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool WindowDriver::waitFocused(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (focusedWindow() == FWindow)
            return true;
        QThread::msleep(50);
    }
    return false;
}

QString WindowDriver::focusedControl()
{
    FChild.write("focus\n");
    const QString answer =
        nextLine([](const QString& l) { return l.startsWith(u"focus "); }, 10000);
    nextLine([](const QString& l) { return l == u"done focus"; }, 10000);
    // Skips the six characters of "focus "; a timeout gives an empty name.
    return answer.mid(6);
}

bool WindowDriver::waitFocusIn(const QString& name, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (focusedControl() == name)
            return true;
        QThread::msleep(50);
    }
    return false;
}
