// The copies' folder: the atomic write, the per-instance lock, the copies of instances that
// died taken over and those of running ones left alone, and the writer's thread.
#include "recovery/RecoveryStore.h"
#include "recovery/AtomicWrite.h"
#include "recovery/RecoveryWriter.h"

#include "TempFolder.h"

#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Gives 0 when stat fails, so a missing file can never match an expected mode such as 0600.
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A child process that opens a store in folder, writes a copy and waits to be killed: a
// running instance of another process. Gives its pid once the copy is written.
pid_t runningInstance(const QString& folder)
{
    // The child reports through this pipe once its copy is written; without it the parent could
    // look into the folder before there is a copy or a lock to find.
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    // The child never leaves this branch. Pausing for good keeps store, and with it the lock,
    // alive until the kill, and keeps the child from running the rest of the tests a second time.
    if (pid == 0) {
        ::close(ready[0]);
        TRecoveryStore store(folder);
        QString reason;
        const char done = store.Write("<x/>", &reason) ? 'y' : 'n';
        [[maybe_unused]] const ssize_t w = ::write(ready[1], &done, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // A child that dies before it writes closes the last write end, the parent's own being closed
    // above; the read then gives 0 bytes and ok is false.
    char done = 0;
    const bool ok = ::read(ready[0], &done, 1) == 1 && done == 'y';
    ::close(ready[0]);
    // The pid check matters: after a failed fork pid is -1, and kill(-1, ...) signals every
    // process the user may signal.
    if (!ok && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

class RecoveryStoreTest : public TempFolder
{
protected:
    // Two levels below the temporary folder, neither of them made in advance, so a store that
    // opens here has to make both.
    QString folder() const { return path(QStringLiteral("data/quelt")); }
    QString in(const QString& name) const { return folder() + u'/' + name; }
    // Puts a file into the folder without any store, so nothing holds a lock for it.
    void lay(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(folder());
        QFile f(in(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Keeps the order of the list, so a comparison with it checks the sorting as well.
    static QStringList names(const std::vector<TLeftCopy>& left)
    {
        QStringList list;
        for (const TLeftCopy& copy : left)
            list << QFileInfo(copy.CopyFile()).fileName();
        return list;
    }
};

} // namespace

TEST_F(RecoveryStoreTest, AWriteReplacesTheFileWholeReadableByTheUserOnlyAndLeavesNothingElse)
{
    const QString file = path(QStringLiteral("copy.xml"));
    QString reason;
    ASSERT_TRUE(WriteAtomically(file, "old", &reason)) << reason.toStdString();
    ASSERT_TRUE(WriteAtomically(file, QByteArray(100000, 'n'), &reason));
    EXPECT_EQ(read(QStringLiteral("copy.xml")), QByteArray(100000, 'n'));
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("copy.xml")});

    EXPECT_FALSE(WriteAtomically(path(QStringLiteral("no/such/copy.xml")), "x", &reason));
    EXPECT_FALSE(reason.isEmpty());
    ASSERT_TRUE(RemoveDurably(file, &reason));
    EXPECT_TRUE(RemoveDurably(file, &reason)) << "a copy that is not there is removed";
    EXPECT_TRUE(entries().isEmpty());
}

// A disk that fills (here a file size limit) in the middle of a write: the old copy stays
// whole and no temporary file is left.
TEST_F(RecoveryStoreTest, AWriteThatCannotFinishLeavesTheOldFileWhole)
{
    const QString file = path(QStringLiteral("copy.xml"));
    QString reason;
    ASSERT_TRUE(WriteAtomically(file, "old copy", &reason));
    // The limit is set in a child, because a process that lowers its hard limit cannot generally
    // raise it again and the later tests need to write.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write call fail with an error that WriteAtomically can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes against the 100000 to be written: the write starts and then stops part of the
        // way.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QString why;
        // The child leaves through _exit, which runs no destructors, so the fixture's clean-up is
        // not done under the parent's feet.
        const bool written = WriteAtomically(file, QByteArray(100000, 'n'), &why);
        ::_exit(!written && !why.isEmpty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the write did not fail, or said nothing";
    EXPECT_EQ(read(QStringLiteral("copy.xml")), "old copy");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("copy.xml")});
}

TEST_F(RecoveryStoreTest, TheFolderIsMadeReadableByTheUserOnlyAndAFileInItsPlaceIsAReason)
{
    QString reason;
    ASSERT_TRUE(MakePrivateFolder(folder(), &reason)) << reason.toStdString();
    // The folder in between is checked too: both levels have to be private, not just the last one.
    EXPECT_EQ(modeOf(path(QStringLiteral("data"))), mode_t(0700));
    EXPECT_EQ(modeOf(folder()), mode_t(0700));

    // A plain file as the parent makes the folder impossible whatever the user's rights are, so
    // this fails for root as well.
    write(QStringLiteral("file"), "x");
    EXPECT_FALSE(MakePrivateFolder(path(QStringLiteral("file/quelt")), &reason));
    EXPECT_FALSE(reason.isEmpty());
    TRecoveryStore store(path(QStringLiteral("file/quelt")));
    EXPECT_FALSE(store.Write("x", &reason));
    EXPECT_FALSE(store.IsOpen());
}

TEST_F(RecoveryStoreTest, ARunningInstancesCopyIsNeverTakenOnceItEndsItIs)
{
    QString reason;
    {
        // The block sets how long this store lives: its lock stands up to the closing brace, its
        // copy stays on the disk after it.
        TRecoveryStore own(folder());
        ASSERT_TRUE(own.Write("mine", &reason)) << reason.toStdString();
        EXPECT_EQ(modeOf(own.CopyFile()), mode_t(0600));
        EXPECT_EQ(modeOf(folder()), mode_t(0700));
        // Its own process looks: still running.
        EXPECT_TRUE(TakeLeftCopies(folder()).empty());

        const pid_t other = runningInstance(folder());
        ASSERT_GT(other, 0);
        EXPECT_TRUE(TakeLeftCopies(folder()).empty())
            << "another running instance's copy was taken";
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
        // Looked for only after waitpid, when the process has surely ended. The list goes at the
        // end of this block, before own does, so both copies are free for the last check.
        const std::vector<TLeftCopy> left = TakeLeftCopies(folder());
        ASSERT_EQ(left.size(), 1u) << "the killed instance's copy was not found";
        EXPECT_NE(left[0].CopyFile(), own.CopyFile());
        // The name carries the writer's pid. The part after the last dash is taken from the name
        // itself, so for pid 4242 the check is on "copy-4242-" and the ending may be anything.
        EXPECT_EQ(QFileInfo(left[0].CopyFile()).fileName(),
                  QStringLiteral("copy-%1-").arg(other) + left[0].CopyFile().section(u'-', -1));
    }
    // The own store ended with its copy kept (as at a session's end): now it is left too.
    EXPECT_EQ(TakeLeftCopies(folder()).size(), 2u);
}

TEST_F(RecoveryStoreTest, StaleLocksAreTakenOverAndLocksWithoutACopyCleanedUp)
{
    // A lock naming a process long gone, a copy with no lock at all, a lock alone and a
    // temporary file of a write that was cut short.
    lay(QStringLiteral("copy-999999-aaaa.lock"), "999999\n");
    lay(QStringLiteral("copy-999999-aaaa.xml"), "a");
    lay(QStringLiteral("copy-2-bbbb.xml"), "b");
    lay(QStringLiteral("copy-3-cccc.lock"), "3\n");
    lay(QStringLiteral("copy-999999-aaaa.xml.tmp"), "half");
    lay(QStringLiteral("SavePath.txt"), "");
    // Sets the file's times back. Files laid one right after the other could share a time, and
    // then their order would prove nothing.
    const auto age = [this](const QString& name, int secondsAgo) {
        const time_t when = ::time(nullptr) - secondsAgo;
        const utimbuf times{when, when};
        ::utime(QFile::encodeName(in(name)).constData(), &times);
    };
    // 100 seconds old against 10: the copy laid second is the newer one and has to come first.
    age(QStringLiteral("copy-999999-aaaa.xml"), 100);
    age(QStringLiteral("copy-2-bbbb.xml"), 10);

    std::vector<TLeftCopy> left = TakeLeftCopies(folder());
    EXPECT_EQ(names(left), (QStringList{QStringLiteral("copy-2-bbbb.xml"),
                                        QStringLiteral("copy-999999-aaaa.xml")}))
        << "newest first";
    // While this instance holds them, no other instance is offered them.
    EXPECT_TRUE(TakeLeftCopies(folder()).empty());
    QDir dir(folder());
    EXPECT_FALSE(dir.exists(QStringLiteral("copy-3-cccc.lock")));
    EXPECT_FALSE(dir.exists(QStringLiteral("copy-999999-aaaa.xml.tmp")));
    EXPECT_TRUE(dir.exists(QStringLiteral("SavePath.txt")));

    // 以后再说: kept; 丢弃: gone with its lock; a damaged one moved aside, kept, not offered.
    QString reason;
    // The older copy, left[1], is discarded, and the newer one, left[0], is moved aside below.
    ASSERT_TRUE(left[1].Discard(&reason)) << reason.toStdString();
    EXPECT_FALSE(dir.exists(QStringLiteral("copy-999999-aaaa.xml")));
    EXPECT_FALSE(dir.exists(QStringLiteral("copy-999999-aaaa.lock")));
    const QString aside = left[0].MoveAside(&reason);
    ASSERT_FALSE(aside.isEmpty()) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(aside).fileName().startsWith(QStringLiteral("damaged-2-bbbb-")));
    QFile moved(aside);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "b");
    // The hold is given up first, so that the empty result below comes from the new name and not
    // from a lock still held here.
    left.clear();
    EXPECT_TRUE(TakeLeftCopies(folder()).empty());
    // QDir sorts by name ignoring case unless told otherwise, which puts "damaged" before
    // "SavePath". The exact list also shows that no lock is left behind.
    EXPECT_EQ(dir.entryList(QDir::Files),
              (QStringList{QFileInfo(aside).fileName(), QStringLiteral("SavePath.txt")}));
}

TEST_F(RecoveryStoreTest, ACopyKeptForLaterIsOfferedAgain)
{
    lay(QStringLiteral("copy-5-eeee.xml"), "e");
    {
        // The copy is let go at the end of the block with neither Discard nor MoveAside called,
        // which is all that keeping it takes.
        std::vector<TLeftCopy> left = TakeLeftCopies(folder());
        ASSERT_EQ(left.size(), 1u);
    }
    EXPECT_EQ(names(TakeLeftCopies(folder())), QStringList{QStringLiteral("copy-5-eeee.xml")});
}

TEST_F(RecoveryStoreTest, TheWriterKeepsTheLatestFormAndRemovesItOnRequest)
{
    // Atomic, since an outcome may be reported from the writer's thread, and declared before the
    // writer, so that the counters outlive the callback that refers to them.
    std::atomic<int> failures = 0;
    std::atomic<int> successes = 0;
    TRecoveryWriter writer(folder(), [&](const TRecoveryWriter::Outcome& outcome) {
        (outcome.Ok ? successes : failures)++;
    });
    TRecoveryForm form;
    form.RowTexts = {QStringLiteral("甲")};
    form.RowFiles = {QString()};
    form.ChangedAt = QDateTime(QDate(2027, 1, 1), QTime(13, 5));
    // The forms come faster than they need be written, and some may be passed over; so the test
    // asks for at least one success, not 50, and for the content of form 49.
    for (int i = 0; i < 50; ++i) {
        form.Values.SetValue(u"kyName", QStringLiteral("课题 %1").arg(i));
        writer.Keep(form);
    }
    writer.Flush();
    ASSERT_FALSE(writer.CopyFile().isEmpty());
    TRecoveryForm read;
    QString error;
    ASSERT_TRUE(ReadRecoveryCopy(writer.CopyFile(), &read, &error)) << error.toStdString();
    EXPECT_EQ(read, form) << "the copy is not the latest form";
    EXPECT_EQ(failures, 0);
    EXPECT_GE(successes, 1);

    writer.Drop();
    writer.Flush();
    EXPECT_FALSE(QFileInfo::exists(writer.CopyFile()));
}

TEST_F(RecoveryStoreTest, TheWriterReportsAFolderItCannotWriteAndTheNextWriteThatWorks)
{
    write(QStringLiteral("data"), "a file where the folder should be");
    std::atomic<int> failures = 0;
    std::atomic<int> successes = 0;
    TRecoveryWriter writer(folder(), [&](const TRecoveryWriter::Outcome& outcome) {
        (outcome.Ok ? successes : failures)++;
    });
    TRecoveryForm form;
    form.RowTexts = {QString()};
    form.RowFiles = {QString()};
    form.ChangedAt = QDateTime::currentDateTime();
    writer.Keep(form);
    writer.Flush();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    // With the obstacle gone, the same writer has to recover at its next Keep, without being made
    // anew.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("data"))));
    writer.Keep(form);
    writer.Flush();
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(QFileInfo::exists(writer.CopyFile()));
}
