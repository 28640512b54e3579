// The recovery copy under faults: the writer killed at random moments, a folder that fills
// up, a folder another user owns.
#include "ChildProcess.h"
#include "FaultFiles.h"
#include "RecoveryVersions.h"
#include "recovery/RecoveryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <thread>

using namespace faultfiles;
using namespace std::chrono_literals;

namespace {

constexpr int WantedKills = 60;

QString recoveryChild()
{
    return QStringLiteral(QUELT_RECOVERY_CHILD);
}

QString program(const char* name)
{
    for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
        const QString path = QLatin1String(folder) + QLatin1String(name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return QLatin1String(name);
}

// The last "wrote N" the child printed; 0 when none.
int lastWritten(const QByteArray& out)
{
    int last = 0;
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("wrote "))
            last = line.mid(6).toInt();
    return last;
}

// The version a copy's title names, or 0.
int versionOf(const TRecoveryForm& form)
{
    const QString title = form.Values.Value(u"kyName");
    return title.startsWith(u"版本") ? title.mid(2).section(u'：', 0, 0).toInt() : 0;
}

// What the window child printed, by its first word.
QString said(const QByteArray& out, const QString& what)
{
    for (const QByteArray& line : out.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(what + u'\t'))
            return text.mid(what.size() + 1);
    }
    return QString();
}

} // namespace

// SIGKILL while copies are written one after another: the copy left always loads whole,
// and it is the version last written or the one being written, never a mixture or an
// empty form; what a kill leaves beside it goes with the next start.
TEST(RecoveryFault, AKilledWriterLeavesTheOldCopyOrTheNewOneWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("quelt"));
    std::mt19937_64 random = randomEngine();
    std::uniform_int_distribution<int> delay(0, 40000); // microseconds after the first write
    int kills = 0;
    int tookNew = 0;
    for (int attempt = 0; attempt < 2 * WantedKills && kills < WantedKills; ++attempt) {
        ChildProcess child;
        ASSERT_TRUE(child.start({recoveryChild(), QStringLiteral("write"), folder}));
        ASSERT_TRUE(child.waitForLine("wrote 1", 30s)) << "the writer never wrote";
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        child.kill(SIGKILL);
        const ChildResult result = child.finish();
        ASSERT_EQ(result.signal, SIGKILL) << result.describe();
        ++kills;
        const int written = lastWritten(result.out);

        std::vector<TLeftCopy> left = TakeLeftCopies(folder);
        ASSERT_EQ(left.size(), 1u) << "after kill " << kills;
        TRecoveryForm read;
        QString error;
        ASSERT_TRUE(ReadRecoveryCopy(left[0].CopyFile(), &read, &error))
            << "kill " << kills << " left a copy that does not load: " << error.toStdString();
        const int version = versionOf(read);
        ASSERT_TRUE(version == written || version == written + 1)
            << "the copy holds version " << version << ", the writer had written " << written;
        EXPECT_EQ(read, recoveryversions::form(version)) << "version " << version << " mixed";
        if (version == written + 1)
            ++tookNew;
        QString reason;
        ASSERT_TRUE(left[0].Discard(&reason)) << reason.toStdString();
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
    }
    EXPECT_EQ(kills, WantedKills);
    std::printf("%d kills, %d of them after the new copy was in place\n", kills, tookNew);
}

// A disk that fills up (here a file size limit on the process): typing goes on, no box
// is shown, and the quiet note says no copy can be kept.
TEST(RecoveryFault, AFullDiskGivesTheQuietNoteAndTypingGoesOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("quelt"));
    ChildOptions options;
    options.fileSizeLimit = 512;
    const ChildResult run = runChild({recoveryChild(), QStringLiteral("window"), folder}, options);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_TRUE(said(run.out, QStringLiteral("note")).contains(QStringLiteral("无法保存恢复副本")))
        << run.out.toStdString();
    EXPECT_EQ(said(run.out, QStringLiteral("typed")), QStringLiteral("城市管网研究"));
    EXPECT_EQ(said(run.out, QStringLiteral("dialogs")), QStringLiteral("0"));
    // Nothing half written is left.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        EXPECT_FALSE(name.endsWith(QStringLiteral(".xml"))) << name.toStdString();
}

// Another user's folder, as a user without root's power sees it: read-only for them.
// Their own folder: a copy readable by them only.
TEST(RecoveryFault, AFolderTheUserCannotWriteGivesTheNoteTheirOwnKeepsAPrivateCopy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not running as root: cannot act as another user";
    static const QString user = QStringLiteral("quelt-probe");
    if (!::getpwnam("quelt-probe")) {
        const int lock = ::open("/tmp/quelt-probe-user.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (lock >= 0)
            ::flock(lock, LOCK_EX);
        if (!::getpwnam("quelt-probe"))
            runChild({program("useradd"), QStringLiteral("--system"),
                      QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                      QStringLiteral("/usr/sbin/nologin"), user});
        if (lock >= 0)
            ::close(lock);
    }
    const passwd* account = ::getpwnam("quelt-probe");
    if (!account)
        GTEST_SKIP() << "useradd could not add a user";
    if (!runChild({program("runuser"), QStringLiteral("-u"), user, QStringLiteral("--"),
                   QStringLiteral("/bin/true")})
             .exitedWith(0))
        GTEST_SKIP() << "runuser does not work here";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString theirs = dir.filePath(QStringLiteral("root-data"));
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0755), 0);
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), account->pw_uid, account->pw_gid), 0);
    const auto asUser = [&](const QString& folder) {
        return runChild({program("runuser"), QStringLiteral("-u"), user, QStringLiteral("--"),
                         program("env"), QStringLiteral("HOME=") + home,
                         QStringLiteral("XDG_RUNTIME_DIR=") + home, recoveryChild(),
                         QStringLiteral("window"), folder});
    };

    const ChildResult refused = asUser(theirs + QStringLiteral("/quelt"));
    ASSERT_TRUE(refused.exitedWith(0)) << refused.describe();
    EXPECT_TRUE(
        said(refused.out, QStringLiteral("note")).contains(QStringLiteral("无法保存恢复副本")))
        << refused.out.toStdString();
    EXPECT_EQ(said(refused.out, QStringLiteral("typed")), QStringLiteral("城市管网研究"));
    EXPECT_EQ(said(refused.out, QStringLiteral("dialogs")), QStringLiteral("0"));
    EXPECT_TRUE(QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    const ChildResult kept = asUser(home + QStringLiteral("/.local/share/quelt"));
    ASSERT_TRUE(kept.exitedWith(0)) << kept.describe();
    const QString copy = said(kept.out, QStringLiteral("copy"));
    ASSERT_FALSE(copy.isEmpty()) << kept.out.toStdString();
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, account->pw_uid);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(copy).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
