// The recovery copy in the real program on a real display framed by openbox: Chinese typed
// into the window, the process killed, the form offered and recovered at the next start;
// SIGTERM and SIGHUP write the copy before the program ends as it did.
#include "SessionManager.h"
#include "WindowManager.h"
#include "XServer.h"

#include "recovery/RecoveryCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Where the fields lie in the window's client area as it opens: the sheet's coordinates
// of each control plus the sheet's place, taken at the control's middle.
QPoint onSheet(int left, int top, int width, int height)
{
    return QPoint(left + 4 + width / 2, top + 64 + height / 2);
}
const QPoint kTitleField = onSheet(144, 74, 281, 19);   // 课题名称
const QPoint kUnitField = onSheet(143, 110, 282, 19);   // 申报单位
const QPoint kLeaderField = onSheet(143, 219, 281, 19); // 课题负责人
const QPoint kContentMemo = onSheet(141, 402, 706, 42); // 项目研究内容
const QPoint kResultMemo = onSheet(141, 454, 706, 39);  // 提交成果
const QPoint kAttachRow = onSheet(141, 505, 559, 22);   // the first attachment row
const QPoint kAddRow = onSheet(849, 504, 73, 21);       // 添 加
const QPoint kSecondRow = onSheet(141, 505 + 26, 559, 22);

class RecoveryWindow : public ::testing::Test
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

    QStringList copies() const
    {
        return QDir(data()).entryList({u"copy-*.xml"_s}, QDir::Files, QDir::Time);
    }

    // The titles the copies on the disk hold, for messages.
    QStringList titles() const
    {
        QStringList found;
        for (const QString& name : copies()) {
            TRecoveryForm form;
            QString error;
            found << (ReadRecoveryCopy(QDir(data()).filePath(name), &form, &error)
                          ? u'“' + form.Values.Value(u"kyName") + u'”'
                          : error);
        }
        return found;
    }

    void startQuelt(QProcess& quelt, const QString& sessionManager = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, server.display());
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        if (sessionManager.isEmpty())
            env.remove(u"SESSION_MANAGER"_s);
        else
            env.insert(u"SESSION_MANAGER"_s, sessionManager);
        quelt.setProcessEnvironment(env);
        quelt.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        quelt.start(QStringLiteral(QUELT_BINARY), {});
        ASSERT_TRUE(quelt.waitForStarted(10000));
    }

    QString xdotool(const QStringList& arguments) const { return server.xdotool(arguments); }

    // The visible window of that exact title, waited for; 0 when none came.
    qulonglong waitForWindow(const QString& title, int ms = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            const QString found =
                xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u'^' + title + u'$'});
            if (!found.isEmpty())
                return found.split(u'\n').last().toULongLong();
            QThread::msleep(100);
        }
        return 0;
    }

    // The client area's top left on the screen.
    QPoint clientOrigin(qulonglong window)
    {
        const QStringList lines =
            xdotool({u"getwindowgeometry"_s, u"--shell"_s, QString::number(window)}).split(u'\n');
        QPoint origin;
        for (const QString& line : lines) {
            if (line.startsWith(u"X="_s))
                origin.setX(line.mid(2).toInt());
            if (line.startsWith(u"Y="_s))
                origin.setY(line.mid(2).toInt());
        }
        return origin;
    }

    void typeAt(const QPoint& origin, QPoint at, const QString& text)
    {
        at += origin;
        // The pointer rests before the click, as a user's does: a press that arrives with the
        // move may be taken at the old place.
        xdotool({u"mousemove"_s, QString::number(at.x()), QString::number(at.y())});
        QThread::msleep(150);
        xdotool({u"click"_s, u"1"_s});
        QThread::msleep(500);
        if (!text.isEmpty())
            typeText(text);
    }

    // xdotool types a character the keyboard lacks by mapping a key to it for a moment; the
    // program takes a while over each new mapping, and a click that comes meanwhile is lost.
    void typeText(const QString& text)
    {
        xdotool({u"type"_s, u"--delay"_s, u"150"_s, text});
        QThread::msleep(1500);
    }

    void keys(const QStringList& names)
    {
        xdotool(QStringList{u"key"_s, u"--delay"_s, u"100"_s} + names);
    }

    // The window's client origin once the window manager has placed it and made it active:
    // the same place read twice in a row while it is the active window.
    QPoint placedOrigin(qulonglong window)
    {
        QElapsedTimer timer;
        timer.start();
        QPoint before(-1, -1);
        while (timer.elapsed() < 30000) {
            const QPoint now = clientOrigin(window);
            if (now == before && waitActive(window))
                return now;
            before = now;
            QThread::msleep(200);
        }
        return before;
    }

    // Whether the window became the active one, the one the keys go to.
    bool waitActive(qulonglong window)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            if (xdotool({u"getactivewindow"_s}) == QString::number(window))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // A copy on the disk that reads and holds, waited for.
    std::optional<TRecoveryForm>
    waitForCopyWhere(const std::function<bool(const TRecoveryForm&)>& holds, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            for (const QString& name : copies()) {
                TRecoveryForm form;
                QString error;
                if (ReadRecoveryCopy(QDir(data()).filePath(name), &form, &error) && holds(form))
                    return form;
            }
            QThread::msleep(100);
        } while (timer.elapsed() < ms);
        return std::nullopt;
    }

    // The one copy on the disk once it reads and its title is title.
    std::optional<TRecoveryForm> waitForCopy(const QString& title, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            for (const QString& name : copies()) {
                TRecoveryForm form;
                QString error;
                if (ReadRecoveryCopy(QDir(data()).filePath(name), &form, &error) &&
                    form.Values.Value(u"kyName") == title)
                    return form;
            }
            QThread::msleep(100);
        } while (timer.elapsed() < ms);
        return std::nullopt;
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

TEST_F(RecoveryWindow, TypedChineseSurvivesSigkillAndIsRecoveredDiscardedOrKeptForLater)
{
    TRecoveryForm typed;
    {
        QProcess quelt;
        startQuelt(quelt);
        const qulonglong window = waitForWindow(u"Quelt"_s);
        ASSERT_NE(window, 0u) << "no window titled Quelt appeared";
        const QPoint origin = placedOrigin(window);
        // Each field typed reaches the program's copy before the next is clicked: a click
        // that comes while the program is still taking the typed keys is lost.
        const auto reached = [&](const std::function<bool(const TRecoveryForm&)>& holds) {
            return waitForCopyWhere(holds, 60000).has_value();
        };
        typeAt(origin, kTitleField, u"城市地下管网监测研究"_s);
        ASSERT_TRUE(reached([](const TRecoveryForm& f) {
            return f.Values.Value(u"kyName") == u"城市地下管网监测研究"_s;
        })) << "no copy of the typed form appeared in "
            << data().toStdString() << ": " << copies().join(u' ').toStdString() << ", titled "
            << titles().join(u' ').toStdString();
        typeAt(origin, kUnitField, u"某某大学"_s);
        ASSERT_TRUE(reached([](const TRecoveryForm& f) {
            return f.Values.Value(u"declareDept") == u"某某大学"_s;
        })) << titles().join(u' ').toStdString();
        typeAt(origin, kLeaderField, u"张三"_s);
        ASSERT_TRUE(reached(
            [](const TRecoveryForm& f) { return f.Values.Value(u"kyPrincipal") == u"张三"_s; }));
        typeAt(origin, kContentMemo, u"第一段研究内容，第二段"_s);
        ASSERT_TRUE(reached([](const TRecoveryForm& f) {
            return f.Values.Value(u"itemInvContent") == u"第一段研究内容，第二段"_s;
        }));
        typeAt(origin, kResultMemo, u"研究报告一份"_s);
        ASSERT_TRUE(reached([](const TRecoveryForm& f) {
            return f.Values.Value(u"referFruit") == u"研究报告一份"_s;
        }));
        typeAt(origin, kAttachRow, u"说明一"_s);
        ASSERT_TRUE(
            reached([](const TRecoveryForm& f) { return f.RowTexts == QStringList{u"说明一"_s}; }));
        typeAt(origin, kAddRow, QString());
        ASSERT_TRUE(reached([](const TRecoveryForm& f) { return f.RowTexts.size() == 2; }));
        typeAt(origin, kSecondRow, u"说明二"_s);
        const std::optional<TRecoveryForm> last = waitForCopyWhere(
            [](const TRecoveryForm& f) {
                return f.RowTexts == QStringList{u"说明一"_s, u"说明二"_s};
            },
            60000);
        ASSERT_TRUE(last) << titles().join(u' ').toStdString();
        typed = *last;
        EXPECT_EQ(typed.Values.Value(u"declareDept"), u"某某大学"_s);
        EXPECT_EQ(typed.Values.Value(u"kyPrincipal"), u"张三"_s);
        EXPECT_EQ(typed.Values.Value(u"itemInvContent"), u"第一段研究内容，第二段"_s);
        EXPECT_EQ(typed.Values.Value(u"referFruit"), u"研究报告一份"_s);
        EXPECT_EQ(typed.RowTexts, (QStringList{u"说明一"_s, u"说明二"_s}));

        // A second instance while the first runs: asks nothing, touches nothing.
        {
            QProcess second;
            startQuelt(second);
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 30000 &&
                   xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Quelt$"_s})
                           .split(u'\n')
                           .size() < 2)
                QThread::msleep(100);
            EXPECT_EQ(waitForWindow(u"提问"_s, 1000), 0u)
                << "the second instance offered the running one's copy";
            kill(second);
            EXPECT_EQ(copies().size(), 1);
        }
        kill(quelt);
    }
    ASSERT_EQ(copies().size(), 1);

    // 以后再说 (Escape): the form stays empty, the copy stays.
    {
        QProcess quelt;
        startQuelt(quelt);
        const qulonglong question = waitForWindow(u"提问"_s);
        ASSERT_NE(question, 0u) << "no question at the start after the kill";
        ASSERT_TRUE(waitActive(question));
        keys({u"Escape"_s});
        ASSERT_NE(waitForWindow(u"Quelt"_s), 0u);
        QThread::msleep(3000); // a form the user has not changed leaves no copy of its own
        kill(quelt);
        EXPECT_EQ(copies().size(), 1) << copies().join(u' ').toStdString();
    }

    // 恢复 (the default): the window holds the typed form, which it keeps as its own copy.
    {
        QProcess quelt;
        startQuelt(quelt);
        const qulonglong question = waitForWindow(u"提问"_s);
        ASSERT_NE(question, 0u) << "以后再说 did not keep the copy for the next start";
        ASSERT_TRUE(waitActive(question));
        const QString old = copies().value(0);
        keys({u"Return"_s});
        ASSERT_NE(waitForWindow(u"Quelt"_s), 0u);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000 && copies().contains(old))
            QThread::msleep(100);
        ASSERT_EQ(copies().size(), 1);
        ASSERT_NE(copies().value(0), old);
        TRecoveryForm restored;
        QString error;
        ASSERT_TRUE(ReadRecoveryCopy(QDir(data()).filePath(copies().value(0)), &restored, &error));
        // The window's copy is read from its fields: equal to the one typed, field by field.
        EXPECT_EQ(restored.Values, typed.Values);
        EXPECT_EQ(restored.RowTexts, typed.RowTexts);
        kill(quelt);
    }

    // 丢弃: no copy is left.
    {
        QProcess quelt;
        startQuelt(quelt);
        const qulonglong question = waitForWindow(u"提问"_s);
        ASSERT_NE(question, 0u);
        ASSERT_TRUE(waitActive(question));
        keys({u"Tab"_s, u"space"_s}); // from 恢复 to 丢弃
        ASSERT_NE(waitForWindow(u"Quelt"_s), 0u);
        EXPECT_TRUE(copies().isEmpty()) << copies().join(u' ').toStdString();
        kill(quelt);
    }
}

class SignalEnd : public RecoveryWindow, public ::testing::WithParamInterface<int>
{
};

// Told to end before the copy was due: the copy is written first, then the program ends
// by the signal as before.
TEST_P(SignalEnd, WritesTheCopyThenEndsByTheSignal)
{
    QProcess quelt;
    startQuelt(quelt);
    const qulonglong window = waitForWindow(u"Quelt"_s);
    ASSERT_NE(window, 0u);
    typeAt(clientOrigin(window), kTitleField, u"课题终止"_s);
    ::kill(pid_t(quelt.processId()), GetParam());
    ASSERT_TRUE(quelt.waitForFinished(10000));
    EXPECT_EQ(quelt.exitStatus(), QProcess::CrashExit)
        << "the program no longer ends by the signal";
    EXPECT_TRUE(waitForCopy(u"课题终止"_s, 0)) << "no copy was written before the end";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEnd, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

// The session ends (a logout): the session manager asks the program to save itself; the
// copy is on the disk when the program says it is done, long before it would have been
// due. Told to end, the program closes its window as before, which asks whether to save;
// the session ending kills it there, and the copy is offered at the next start.
TEST_F(RecoveryWindow, ALogoutWritesTheCopyBeforeTheProgramSaysItIsDone)
{
    SessionManager manager;
    ASSERT_FALSE(manager.Address().isEmpty()) << "the session manager could not listen";
    QProcess quelt;
    startQuelt(quelt, manager.Address());
    ASSERT_TRUE(manager.WaitForClient(std::chrono::seconds(30)))
        << "the program did not join the session";
    const qulonglong window = waitForWindow(u"Quelt"_s);
    ASSERT_NE(window, 0u);
    // Plain letters: typed at once, with no key mapped anew.
    const QPoint at = clientOrigin(window) + kTitleField;
    xdotool({u"mousemove"_s, QString::number(at.x()), QString::number(at.y())});
    QThread::msleep(150);
    xdotool({u"click"_s, u"1"_s});
    QThread::msleep(300);
    xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"logout"_s});
    ASSERT_TRUE(manager.SaveYourselfForLogout(std::chrono::seconds(10)))
        << "the program never said it had saved itself";
    EXPECT_TRUE(waitForCopy(u"logout"_s, 0)) << "no copy when the program said it was done";
    manager.Die();
    EXPECT_NE(waitForWindow(u"提问"_s), 0u) << "closing did not ask about the changed form";
    kill(quelt);
    EXPECT_TRUE(waitForCopy(u"logout"_s, 0)) << "the copy went with the program";

    QProcess next;
    startQuelt(next);
    EXPECT_NE(waitForWindow(u"提问"_s), 0u) << "the copy was not offered at the next start";
    kill(next);
}
