// Saves killed at random moments: the file written over must afterwards hold the old or
// the new content whole, never a mixture or a fragment, and what a kill leaves behind must
// not pile up or get in the way of the next save.
#include "ChildProcess.h"
#include "FaultData.h"
#include "FaultFiles.h"
#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace faultfiles;
using namespace std::chrono_literals;

namespace {

constexpr int WantedKills = 50;
constexpr int MaxAttempts = 4 * WantedKills;
constexpr qsizetype Records = 20000;
constexpr qsizetype ListLines = 100000;

// A file saved over and over by a child process, in two versions 'A' and 'B'.
struct Scenario
{
    QString folder;
    QString target;
    std::function<QStringList(QChar version)> command;
    // Checks, with gtest assertions, that the target holds every part of version.
    std::function<void(QChar version)> verify;
};

struct Outcome
{
    int attempts = 0;
    int kills = 0;        // children that SIGKILL ended while saving
    int tookNew = 0;      // kills after which the new version was already in place
    qsizetype strays = 0; // names left beside the target by the kills
    std::chrono::duration<double> saveTime{};
    int changes = 0; // what a whole write does in the folder, as inotify counts
};

// Changes inside a folder, as inotify reports them: lets a kill land the moment a save
// touches the file system, where a careless writer would be caught halfway.
class FolderWatch
{
public:
    explicit FolderWatch(const QString& folder) : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (FFd >= 0)
            inotify_add_watch(FFd, QFile::encodeName(folder).constData(), IN_ALL_EVENTS);
    }
    ~FolderWatch()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool isValid() const { return FFd >= 0; }

    // Events that arrived, waiting at most timeout for the first.
    int take(std::chrono::milliseconds timeout)
    {
        pollfd fd{FFd, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0)
            return 0;
        alignas(inotify_event) char buffer[16384];
        int events = 0;
        ssize_t n;
        while ((n = ::read(FFd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                ++events;
            }
        }
        return events;
    }

private:
    int FFd;
};

QChar other(QChar version)
{
    return version == u'A' ? u'B' : u'A';
}

// What a killed QSaveFile may leave: its temporary, the target's name and six characters.
bool isSaveTemporary(const QString& name, const QString& targetName)
{
    static const QString tail = QStringLiteral("\\.[A-Za-z0-9]{6}$");
    return QRegularExpression(u'^' + QRegularExpression::escape(targetName) + tail)
        .match(name)
        .hasMatch();
}

class InterruptedSave : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    QString path(const QString& name) const { return FDir.filePath(name); }
    QString folder() const { return FDir.path(); }

    // Saves version to the end; gives the time from the start of the write to the child's
    // exit, and counts the changes it made in the folder meanwhile.
    std::chrono::duration<double> saveWhole(const Scenario& s, QChar version, int* events = nullptr)
    {
        FolderWatch watch(s.folder);
        EXPECT_TRUE(watch.isValid());
        ChildProcess child;
        EXPECT_TRUE(child.start(s.command(version)));
        EXPECT_TRUE(child.waitForLine("saving", 120s));
        const auto writing = std::chrono::steady_clock::now();
        watch.take(0ms); // what loading the file caused
        const ChildResult result = child.finish();
        EXPECT_TRUE(result.exitedWith(0)) << result.describe();
        const auto took = std::chrono::steady_clock::now() - writing;
        if (events)
            *events = watch.take(0ms);
        return took;
    }

    // Kills the save until WantedKills of the kills ended a running save, checking the
    // target after every one. Every other kill comes after a random delay over the
    // measured duration of a write; the rest at a random one of the changes that a write
    // makes in the folder, where a writer that is not atomic would leave a fragment.
    Outcome killRepeatedly(const Scenario& s, const QStringList& planted)
    {
        Outcome outcome;
        const QString targetName = QFileInfo(s.target).fileName();

        // Three whole saves: how long a write takes, and the bytes of each version, every
        // record of which is checked here. After a kill the file must be byte for byte one
        // of the two, which is the same check of every record without loading it again.
        const QByteArray a = readBytes(s.target);
        QByteArray b;
        std::vector<std::chrono::duration<double>> times;
        int changes = 0;
        for (QChar version : {u'B', u'A', u'B'}) {
            int events = 0;
            times.push_back(saveWhole(s, version, &events));
            changes = std::max(changes, events);
            s.verify(version);
            if (::testing::Test::HasFailure())
                return outcome;
            if (version == u'B' && b.isEmpty())
                b = readBytes(s.target);
            EXPECT_EQ(readBytes(s.target), version == u'A' ? a : b) << "saves differ";
        }
        EXPECT_NE(a, b);
        std::sort(times.begin(), times.end());
        outcome.saveTime = times[1];
        outcome.changes = changes;

        std::mt19937_64 random = randomEngine();
        std::uniform_real_distribution<double> spread(0.0, 1.25 * outcome.saveTime.count());
        std::uniform_int_distribution<int> change(1, std::max(1, changes));
        std::uniform_int_distribution<int> lag(0, 200); // microseconds after that change
        QChar holds = u'B';
        while (outcome.kills < WantedKills && outcome.attempts < MaxAttempts) {
            ++outcome.attempts;
            const QChar writes = other(holds);
            FolderWatch watch(s.folder);
            ChildProcess child;
            EXPECT_TRUE(child.start(s.command(writes)));
            EXPECT_TRUE(child.waitForLine("saving", 120s));
            watch.take(0ms);
            if (outcome.attempts % 2 == 1) {
                std::this_thread::sleep_for(std::chrono::duration<double>(spread(random)));
            } else {
                const auto deadline = std::chrono::steady_clock::now() + 2 * outcome.saveTime;
                for (int seen = 0, wanted = change(random);
                     seen < wanted && std::chrono::steady_clock::now() < deadline;)
                    seen += watch.take(10ms);
                std::this_thread::sleep_for(std::chrono::microseconds(lag(random)));
            }
            child.kill(SIGKILL);
            const ChildResult result = child.finish();
            if (result.signal == SIGKILL)
                ++outcome.kills;
            else
                EXPECT_TRUE(result.exitedWith(0)) << result.describe();

            const QByteArray now = readBytes(s.target);
            const bool isOld = now == (holds == u'A' ? a : b);
            const bool isNew = now == (writes == u'A' ? a : b);
            EXPECT_TRUE(isOld || isNew) << "attempt " << outcome.attempts << ": the file holds "
                                        << now.size() << " bytes of neither version";
            if (!isOld && !isNew)
                return outcome;
            if (isNew && result.signal == SIGKILL)
                ++outcome.tookNew;
            holds = isNew ? writes : holds;

            QStringList strays = entries(s.folder);
            strays.removeOne(targetName);
            for (const QString& name : planted)
                EXPECT_TRUE(strays.removeOne(name)) << "a save removed " << name.toStdString();
            for (const QString& name : std::as_const(strays))
                EXPECT_TRUE(isSaveTemporary(name, targetName)) << name.toStdString();
            // At most one temporary per killed save; QSaveFile writes into an unnamed file
            // on Linux, so mostly none.
            EXPECT_LE(strays.size(), outcome.kills);
            outcome.strays = strays.size();
        }

        // After all that, a save still goes through whole.
        const QStringList before = entries(s.folder);
        saveWhole(s, other(holds));
        s.verify(other(holds));
        EXPECT_EQ(entries(s.folder), before);
        return outcome;
    }

    void report(const Outcome& outcome)
    {
        RecordProperty("kills", outcome.kills);
        RecordProperty("strays", static_cast<int>(outcome.strays));
        std::printf("write takes %.3f s, %d changes in the folder; %d attempts, %d kills while "
                    "saving, %d of them after "
                    "the new file was in place, %lld temporaries left\n",
                    outcome.saveTime.count(), outcome.changes, outcome.attempts, outcome.kills,
                    outcome.tookNew, static_cast<long long>(outcome.strays));
        EXPECT_GE(outcome.kills, WantedKills);
    }

    // Leftovers from saves interrupted earlier, named as QSaveFile names its temporaries.
    QStringList plantStaleTemporaries(const QString& target)
    {
        QStringList names;
        for (const char* tail : {".Ab3dE9", ".zzzzzz"}) {
            const QString name = QFileInfo(target).fileName() + QLatin1String(tail);
            EXPECT_TRUE(writeBytes(path(name), QByteArray(4096, '\x5A')));
            names << name;
        }
        return names;
    }

private:
    QTemporaryDir FDir;
};

TEST_F(InterruptedSave, KilledDocumentSaveLeavesTheOldOrTheNewApplicationWhole)
{
    const QString target = path(QStringLiteral("张三(环保所).xml"));
    {
        // Version A: every value filled, saved the way the program saves.
        ASSERT_TRUE(writeBytes(target, faultdata::emptyApplication(Records)));
        TOperateXML document;
        ASSERT_TRUE(document.LoadFromFile(target)) << document.ErrorText().toStdString();
        for (qsizetype i = 0; i < Records; ++i)
            document.SetValue(faultdata::recordKey(i), faultdata::recordValue(i, u'A'));
        ASSERT_TRUE(document.SaveToFile(target)) << document.ErrorText().toStdString();
    }
    Scenario s;
    s.folder = folder();
    s.target = target;
    s.command = [&](QChar version) {
        return QStringList{childProgram(), QStringLiteral("save-document"), target, version};
    };
    s.verify = [&](QChar version) {
        TOperateXML document;
        ASSERT_TRUE(document.LoadFromFile(target)) << document.ErrorText().toStdString();
        ASSERT_EQ(document.Records().Count(), Records);
        for (qsizetype i = 0; i < Records; ++i) {
            const TXMLRecord& record = document.Records().Items(i);
            ASSERT_EQ(record.Key, faultdata::recordKey(i));
            ASSERT_EQ(record.Value, faultdata::recordValue(i, version))
                << "record " << i << " of version " << char(version.unicode());
            ASSERT_EQ(record.MaxLength, i % 3 == 0 ? 0 : 50);
        }
    };
    const QStringList planted = plantStaleTemporaries(target);
    report(killRepeatedly(s, planted));
}

TEST_F(InterruptedSave, KilledListWriteLeavesTheOldOrTheNewListWhole)
{
    const QString target = path(QStringLiteral("SavePath.txt"));
    ASSERT_NO_THROW(WriteSavedFileList(target, faultdata::listLines(ListLines, u'A')));
    Scenario s;
    s.folder = folder();
    s.target = target;
    s.command = [&](QChar version) {
        return QStringList{childProgram(), QStringLiteral("write-list"), target,
                           QString::number(ListLines), version};
    };
    s.verify = [&](QChar version) {
        const TSavedLines lines = ReadSavedFileList(target);
        ASSERT_EQ(lines.size(), ListLines);
        const TSavedLines expected = faultdata::listLines(ListLines, version);
        for (qsizetype i = 0; i < ListLines; ++i)
            ASSERT_EQ(lines[i], expected[i]) << "line " << i;
    };
    const QStringList planted = plantStaleTemporaries(target);
    report(killRepeatedly(s, planted));
}

} // namespace
