// Two instances killed, each with its own typed form: at the next start both are recovered,
// the first in the window that asked, the second in a new window of its own (a second
// process), on a real display framed by openbox; each window then keeps its own copy.
#include "WindowManager.h"
#include "XServer.h"

#include "recovery/RecoveryCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// 课题名称 in the window's client area as it opens (the sheet's place plus the field's
// middle).
const QPoint kTitleField(144 + 4 + 281 / 2, 74 + 64 + 19 / 2);

class RecoveryTwoWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(server.running()) << "Xvfb did not start";
        openbox.emplace(server.display());
        ASSERT_TRUE(openbox->running()) << "openbox did not start";
    }

    QString data() const { return home.filePath(u"data/quelt"_s); }

    // The copies on the disk that read, by the process number their name gives.
    std::map<qint64, TRecoveryForm> copiesByProcess() const
    {
        std::map<qint64, TRecoveryForm> found;
        for (const QString& name : QDir(data()).entryList({u"copy-*.xml"_s}, QDir::Files)) {
            TRecoveryForm form;
            QString error;
            if (ReadRecoveryCopy(QDir(data()).filePath(name), &form, &error))
                found[name.section(u'-', 1, 1).toLongLong()] = form;
        }
        return found;
    }

    QStringList copyNames() const
    {
        return QDir(data()).entryList({u"copy-*.xml"_s}, QDir::Files, QDir::Name);
    }

    void startQuelt(QProcess& quelt)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, server.display());
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.remove(u"SESSION_MANAGER"_s);
        quelt.setProcessEnvironment(env);
        quelt.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        quelt.start(QStringLiteral(QUELT_BINARY), {});
        ASSERT_TRUE(quelt.waitForStarted(10000));
    }

    QString xdotool(const QStringList& arguments) const { return server.xdotool(arguments); }

    // The visible windows of that exact title.
    QStringList windows(const QString& title)
    {
        return xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u'^' + title + u'$'})
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // A visible window of that title other than those in seen, waited for; empty when none.
    QString waitForNewWindow(const QString& title, const QStringList& seen = {})
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            for (const QString& window : windows(title))
                if (!seen.contains(window))
                    return window;
            QThread::msleep(100);
        }
        return QString();
    }

    bool waitActive(const QString& window)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            if (xdotool({u"getactivewindow"_s}) == window)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    QPoint clientOrigin(const QString& window)
    {
        QPoint origin;
        for (const QString& line :
             xdotool({u"getwindowgeometry"_s, u"--shell"_s, window}).split(u'\n')) {
            if (line.startsWith(u"X="_s))
                origin.setX(line.mid(2).toInt());
            if (line.startsWith(u"Y="_s))
                origin.setY(line.mid(2).toInt());
        }
        return origin;
    }

    // Types title into a fresh window's 课题名称 and waits for its copy to hold it.
    ::testing::AssertionResult typeTitle(QProcess& quelt, const QString& title)
    {
        const QString window = waitForNewWindow(u"Quelt"_s);
        if (window.isEmpty() || !waitActive(window))
            return ::testing::AssertionFailure() << "no active window titled Quelt";
        // Placed by the window manager: the same place read twice.
        QPoint before(-1, -1);
        QPoint origin = clientOrigin(window);
        for (int i = 0; i < 100 && origin != before; ++i) {
            QThread::msleep(200);
            before = origin;
            origin = clientOrigin(window);
        }
        const QPoint at = origin + kTitleField;
        xdotool({u"mousemove"_s, QString::number(at.x()), QString::number(at.y())});
        QThread::msleep(150);
        xdotool({u"click"_s, u"1"_s});
        QThread::msleep(500);
        xdotool({u"type"_s, u"--delay"_s, u"150"_s, title});
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            const auto found = copiesByProcess();
            const auto own = found.find(quelt.processId());
            if (own != found.end() && own->second.Values.Value(u"kyName") == title)
                return ::testing::AssertionSuccess();
            QThread::msleep(100);
        }
        return ::testing::AssertionFailure() << "no copy holding " << title.toStdString();
    }

    static void kill(QProcess& quelt)
    {
        quelt.kill(); // SIGKILL
        quelt.waitForFinished(10000);
    }

    QTemporaryDir home;
    XServer server{QSize(1280, 1024)};
    std::optional<WindowManager> openbox;
};

} // namespace

TEST_F(RecoveryTwoWindows, TwoKilledInstancesComeBackAsTwoWindowsEachWithItsOwnForm)
{
    // Two applications in progress, in two windows that both die.
    for (const QString& title : {u"课题甲"_s, u"课题乙"_s}) {
        QProcess quelt;
        startQuelt(quelt);
        if (!copyNames().isEmpty()) {
            // The first one's copy is offered: 以后再说 (Escape) keeps it.
            const QString question = waitForNewWindow(u"提问"_s);
            ASSERT_FALSE(question.isEmpty());
            ASSERT_TRUE(waitActive(question));
            xdotool({u"key"_s, u"Escape"_s});
        }
        ASSERT_TRUE(typeTitle(quelt, title));
        kill(quelt);
    }
    const QStringList left = copyNames();
    ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();

    // Both recovered at the next start, newest first, each with 恢复 (Enter).
    QProcess quelt;
    startQuelt(quelt);
    qint64 second = 0;
    const auto cleanUp = qScopeGuard([&] {
        if (second > 0)
            ::kill(pid_t(second), SIGKILL);
        kill(quelt);
    });
    const QString first = waitForNewWindow(u"提问"_s);
    ASSERT_FALSE(first.isEmpty()) << "no question at the start";
    ASSERT_TRUE(waitActive(first));
    xdotool({u"key"_s, u"Return"_s});
    const QString next = waitForNewWindow(u"提问"_s, {first});
    ASSERT_FALSE(next.isEmpty()) << "the second copy was not offered after the first 恢复";
    ASSERT_TRUE(waitActive(next));
    xdotool({u"key"_s, u"Return"_s});

    // Two windows, in two processes, each keeping its own copy of its own form; the old
    // copies gone.
    QElapsedTimer timer;
    timer.start();
    std::map<qint64, TRecoveryForm> now;
    while (timer.elapsed() < 30000) {
        now = copiesByProcess();
        if (now.size() == 2 && now.count(quelt.processId()) && windows(u"Quelt"_s).size() == 2 &&
            copyNames().filter(left[0]).isEmpty() && copyNames().filter(left[1]).isEmpty())
            break;
        QThread::msleep(100);
    }
    for (const auto& [pid, form] : now)
        if (pid != quelt.processId())
            second = pid;
    ASSERT_EQ(now.size(), 2u) << copyNames().join(u' ').toStdString();
    ASSERT_GT(second, 0) << "the asking window has no copy of its own";
    EXPECT_EQ(windows(u"Quelt"_s).size(), 2) << "the second form is not in a window of its own";
    EXPECT_EQ(now[quelt.processId()].Values.Value(u"kyName"), u"课题乙"_s)
        << "the asking window does not hold the newest form";
    EXPECT_EQ(now[second].Values.Value(u"kyName"), u"课题甲"_s);
    EXPECT_TRUE(copyNames().filter(left[0]).isEmpty() && copyNames().filter(left[1]).isEmpty())
        << copyNames().join(u' ').toStdString();
    // The second copy's process is the program started for the older copy, with a window.
    QFile command(u"/proc/%1/cmdline"_s.arg(second));
    ASSERT_TRUE(command.open(QIODevice::ReadOnly));
    const QList<QByteArray> arguments = command.readAll().split('\0');
    EXPECT_TRUE(arguments.contains("--recover")) << command.fileName().toStdString();
    EXPECT_FALSE(
        xdotool({u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(second)}).isEmpty())
        << "the second process shows no window";
}
