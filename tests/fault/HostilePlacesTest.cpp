// Hostile places around a save, watched from outside through the real window in a process
// of its own (save-child): a pipe or a device where a file should be, many instances
// saving at once, no /proc, a program folder the user may not write. Nothing may hang, no
// list line may be lost, and every message says what was and was not saved.
#include "ChildProcess.h"
#include "FaultFiles.h"
#include "ThrowawayUser.h"
#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace faultfiles;
using namespace std::chrono_literals;

namespace {

const QString Template = QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml");

QString program(const char* name)
{
    return systemProgram(name);
}

// What one run of the window showed.
struct WindowRun
{
    ChildResult result;
    QStringList icons;
    QStringList texts;

    QString all() const { return texts.join(QStringLiteral(" | ")); }
};

WindowRun runWindow(const QStringList& prefix, const QStringList& args,
                    std::chrono::milliseconds timeout = 30s)
{
    ChildOptions options;
    options.timeout = timeout;
    WindowRun run;
    run.result = runChild(prefix + QStringList{QStringLiteral(QUELT_SAVE_CHILD)} + args, options);
    for (const QByteArray& line : run.result.out.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3 || fields[0] != "message")
            continue;
        run.icons << QString::fromUtf8(fields[1]);
        run.texts << QString::fromUtf8(fields[2]).replace(QStringLiteral("\\n"),
                                                          QStringLiteral("\n"));
    }
    return run;
}

class HostilePlaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("app")));
        ASSERT_TRUE(QFile::copy(Template, app(QStringLiteral("Quelt.xml"))));
    }

    QString path(const QString& name) const { return FDir.filePath(name); }
    QString app(const QString& name) const { return path(QStringLiteral("app/") + name); }
    QString listFile() const { return app(QStringLiteral("SavePath.txt")); }

    WindowRun window(const QStringList& commands, std::chrono::milliseconds timeout = 30s)
    {
        return runWindow({}, QStringList{path(QStringLiteral("app"))} + commands, timeout);
    }

    static void makeFifo(const QString& at)
    {
        ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0) << at.toStdString();
    }

    QTemporaryDir FDir;
};

// A pipe where the list should be would block open() until someone writes to it.
TEST_F(HostilePlaces, PipeAsTheListIsRefusedWithoutWaiting)
{
    makeFifo(listFile());
    const WindowRun saved = window({QStringLiteral("save"), app(QStringLiteral("plan.xml"))}, 20s);
    ASSERT_TRUE(saved.result.exitedWith(1)) << saved.result.describe();
    ASSERT_EQ(saved.texts.size(), 1) << saved.all().toStdString();
    EXPECT_EQ(saved.icons[0], QStringLiteral("warning"));
    EXPECT_TRUE(saved.texts[0].startsWith(QStringLiteral("课题申报信息已保存到文件 ：\n  ") +
                                          app(QStringLiteral("plan/plan.xml"))))
        << saved.all().toStdString();
    EXPECT_TRUE(saved.texts[0].contains(listFile())) << saved.all().toStdString();
    EXPECT_TRUE(saved.texts[0].contains(QStringLiteral("不是普通文件")))
        << saved.all().toStdString();
    EXPECT_TRUE(QFileInfo(app(QStringLiteral("plan/plan.xml"))).isFile());

    const WindowRun loaded = window({QStringLiteral("load"), QStringLiteral("0")}, 20s);
    ASSERT_TRUE(loaded.result.exitedWith(1)) << loaded.result.describe();
    ASSERT_EQ(loaded.texts.size(), 1) << loaded.all().toStdString();
    EXPECT_TRUE(loaded.texts[0].contains(listFile())) << loaded.all().toStdString();
    EXPECT_TRUE(loaded.texts[0].contains(QStringLiteral("未加载任何文件")));
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(listFile()).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// What Save reads as an attachment must be a regular file: a pipe would hang it, a device
// never end, and a file whose size the system gives as 0 would be copied empty.
TEST_F(HostilePlaces, AttachmentsThatAreNoRegularFilesAreNotSaved)
{
    const QString fifo = path(QStringLiteral("管道.doc"));
    makeFifo(fifo);
    ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("folder.doc")));
    ASSERT_TRUE(writeBytes(path(QStringLiteral("plain.doc")), "plain"));
    const QStringList hostile = {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/proc/cpuinfo"),
                                 path(QStringLiteral("folder.doc"))};
    QStringList commands = {QStringLiteral("attach"), path(QStringLiteral("plain.doc"))};
    for (const QString& source : hostile)
        commands << QStringLiteral("attach") << source;
    commands << QStringLiteral("save") << app(QStringLiteral("plan.xml"));

    const WindowRun run = window(commands, 30s);
    ASSERT_TRUE(run.result.exitedWith(1)) << run.result.describe();
    ASSERT_EQ(run.texts.size(), 1) << run.all().toStdString();
    const QString& text = run.texts[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("课题申报信息已保存到文件 ：\n  ") +
                                app(QStringLiteral("plan/plan.xml"))))
        << text.toStdString();
    for (const QString& source : hostile)
        EXPECT_TRUE(text.contains(source)) << source.toStdString() << " in " << text.toStdString();
    EXPECT_EQ(entries(app(QStringLiteral("plan"))),
              (QStringList{QStringLiteral("plain.doc"), QStringLiteral("plan.xml")}));
    EXPECT_EQ(readBytes(app(QStringLiteral("plan/plain.doc"))), QByteArray("plain"));
}

// A received folder holding a pipe named like one of its attachments: the next save reads
// past it, in another folder and in the received folder itself.
TEST_F(HostilePlaces, PipeInAReceivedFolderDoesNotHangTheNextSave)
{
    ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("app/recv")));
    const QString received = app(QStringLiteral("recv/recv.xml"));
    const ChildResult made =
        runChild({dumpProgram(), Template, QStringLiteral("--set"), QStringLiteral("kySort1=01"),
                  QStringLiteral("--set"), QStringLiteral("kySort2=0100"), QStringLiteral("--set"),
                  QStringLiteral("schoolrecord=00"), QStringLiteral("--set"),
                  QStringLiteral("fillTime=2010-01-02"), QStringLiteral("--set"),
                  QStringLiteral("attach=a.doc;p.doc"), QStringLiteral("--save"), received});
    ASSERT_TRUE(made.exitedWith(0)) << made.describe();
    ASSERT_TRUE(writeBytes(app(QStringLiteral("recv/a.doc")), "A"));
    makeFifo(app(QStringLiteral("recv/p.doc")));
    ASSERT_TRUE(writeBytes(listFile(), QFile::encodeName(received) + "\r\n"));

    for (const QString& chosen :
         {app(QStringLiteral("out.xml")), app(QStringLiteral("recv.xml"))}) {
        SCOPED_TRACE(chosen.toStdString());
        const WindowRun run = window({QStringLiteral("load"), QStringLiteral("0"),
                                      QStringLiteral("fill"), QStringLiteral("save"), chosen},
                                     30s);
        ASSERT_TRUE(run.result.exitedNormally()) << run.result.describe();
        ASSERT_EQ(run.texts.size(), 2) << run.all().toStdString();
        EXPECT_EQ(run.texts[0], QStringLiteral("加载文件数据完成"));
        EXPECT_EQ(run.icons[1], QStringLiteral("warning"));
        EXPECT_TRUE(run.texts[1].startsWith(QStringLiteral("课题申报信息已保存到文件")))
            << run.texts[1].toStdString();
        EXPECT_TRUE(run.texts[1].contains(QStringLiteral("第 2 行“p.doc”：无法读取文件“") +
                                          app(QStringLiteral("recv/p.doc"))))
            << run.texts[1].toStdString();
    }
    // Saved over the received application itself, the pipe is no file to replace.
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(app(QStringLiteral("recv/p.doc"))).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(readBytes(app(QStringLiteral("out/a.doc"))), QByteArray("A"));
    EXPECT_FALSE(QFileInfo::exists(app(QStringLiteral("out/p.doc"))));
}

// Twenty instances saving at once each read the list, add their line and write it back:
// without a lock between them, one's write undoes another's line.
TEST_F(HostilePlaces, InstancesSavingAtOnceLoseNoListLine)
{
    constexpr int Instances = 20;
    ASSERT_TRUE(writeBytes(listFile(), "/d/first.xml\r\n"));
    const QString go = path(QStringLiteral("go"));
    std::vector<std::unique_ptr<ChildProcess>> children;
    QStringList expected{QStringLiteral("/d/first.xml")};
    for (int i = 0; i < Instances; ++i) {
        const QString chosen = app(QStringLiteral("申报%1.xml").arg(i));
        expected << app(QStringLiteral("申报%1/申报%1.xml").arg(i));
        children.push_back(std::make_unique<ChildProcess>());
        ChildOptions options;
        options.timeout = 120s;
        ASSERT_TRUE(
            children.back()->start({QStringLiteral(QUELT_SAVE_CHILD), path(QStringLiteral("app")),
                                    QStringLiteral("--wait"), go, QStringLiteral("save"), chosen},
                                   options));
    }
    // Every window up before any saves, so that the saves run together.
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(writeBytes(go, "go"));
    for (auto& child : children) {
        const ChildResult result = child->finish();
        EXPECT_TRUE(result.exitedWith(0)) << result.describe() << " " << result.out.toStdString();
    }
    QStringList listed;
    for (const QByteArray& line : ReadSavedFileList(listFile()))
        listed << SavedLineText(line);
    std::sort(expected.begin() + 1, expected.end());
    QStringList sorted = listed.mid(1);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listed.size(), Instances + 1) << listed.join(u'\n').toStdString();
    EXPECT_EQ(listed.value(0), expected[0]);
    EXPECT_EQ(QStringList{expected[0]} + sorted, expected);
    EXPECT_FALSE(QFileInfo::exists(listFile() + QStringLiteral(".lock")));
}

// An instance killed while it holds the list's lock does not stop the next one.
TEST_F(HostilePlaces, LockOfAKilledInstanceIsTakenOver)
{
    ChildProcess holder;
    ASSERT_TRUE(holder.start({childProgram(), QStringLiteral("hold-list-lock"), listFile()}));
    ASSERT_TRUE(holder.waitForLine("locked", 30s));
    holder.kill(SIGKILL);
    EXPECT_EQ(holder.finish().signal, SIGKILL);
    ASSERT_TRUE(QFileInfo::exists(listFile() + QStringLiteral(".lock")));

    const WindowRun run = window({QStringLiteral("save"), app(QStringLiteral("plan.xml"))}, 30s);
    EXPECT_TRUE(run.result.exitedWith(0)) << run.result.describe() << run.all().toStdString();
    EXPECT_EQ(readBytes(listFile()),
              QFile::encodeName(app(QStringLiteral("plan/plan.xml"))) + "\r\n");
    // Taken over at once: the save does not sit out the wait meant for a live instance.
    EXPECT_LT(run.result.elapsed, SavedListLockTimeout() / 2)
        << "waited for a dead instance's lock";
}

// Chroots and some containers have no /proc: a copy must not need it to name its file.
// What a copy could use of it is the process's own /proc/self/fd; that folder is covered
// with an empty one (a sanitizer build reads the rest of /proc to start at all).
TEST_F(HostilePlaces, CopiesNeedNoProc)
{
    const QStringList noProc = {
        program("unshare"), QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("mount -t tmpfs none /proc/$$/fd && exec \"$0\" \"$@\"")};
    const ChildResult probe = runChild(noProc + QStringList{program("sh"), QStringLiteral("-c"),
                                                            QStringLiteral("ls /proc/$$/fd")});
    if (!probe.exitedWith(0) || !probe.out.trimmed().isEmpty())
        GTEST_SKIP() << "no mount namespace in which /proc/self/fd can be hidden: "
                     << probe.describe();

    QByteArray content(300 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 + 7);
    ASSERT_TRUE(writeBytes(path(QStringLiteral("src.bin")), content));
    ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("out")));
    ASSERT_TRUE(writeBytes(path(QStringLiteral("out/old.bin")), "old"));
    for (const char* name : {"new.bin", "old.bin"}) {
        SCOPED_TRACE(name);
        const ChildResult copied =
            runChild(noProc + QStringList{childProgram(), QStringLiteral("copy"),
                                          path(QStringLiteral("src.bin")),
                                          path(QStringLiteral("out/") + QLatin1String(name))});
        EXPECT_TRUE(copied.exitedWith(0)) << copied.describe();
        EXPECT_EQ(readBytes(path(QStringLiteral("out/") + QLatin1String(name))), content);
    }
    EXPECT_EQ(entries(path(QStringLiteral("out"))),
              (QStringList{QStringLiteral("new.bin"), QStringLiteral("old.bin")}));
}

// The program's folder not writable by the user (an install), the list in it writable:
// no temporary file can be made beside the list, so the list is written in place.
class ReadOnlyProgramFolder : public HostilePlaces
{
protected:
    void SetUp() override
    {
        HostilePlaces::SetUp();
        std::string why;
        user = throwawayUser(&why);
        if (user.isEmpty())
            GTEST_SKIP() << why;
        const passwd* account = ::getpwnam(user.toLocal8Bit().constData());
        ASSERT_NE(account, nullptr);
        // The user reaches the folders; the program folder is root's; the documents are the
        // user's own.
        ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("app"))).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(app(QStringLiteral("Quelt.xml"))).constData(), 0644),
                  0);
        ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("docs")));
        ASSERT_EQ(::chown(QFile::encodeName(path(QStringLiteral("docs"))).constData(),
                          account->pw_uid, account->pw_gid),
                  0);
        ASSERT_TRUE(writeBytes(listFile(), "/d/first.xml\r\n"));
    }

    WindowRun windowAsUser(const QStringList& commands)
    {
        return runWindow({program("runuser"), QStringLiteral("-u"), user, QStringLiteral("--")},
                         QStringList{path(QStringLiteral("app"))} + commands, 60s);
    }

    QString user;
};

TEST_F(ReadOnlyProgramFolder, WritableListIsUpdatedInPlace)
{
    ASSERT_EQ(::chmod(QFile::encodeName(listFile()).constData(), 0666), 0);
    const WindowRun run =
        windowAsUser({QStringLiteral("save"), path(QStringLiteral("docs/plan.xml"))});
    ASSERT_TRUE(run.result.exitedWith(0)) << run.result.describe() << run.all().toStdString();
    ASSERT_EQ(run.texts.size(), 1);
    EXPECT_EQ(run.texts[0], QStringLiteral("保存成功，请检查文件 ：\n\r  ") +
                                path(QStringLiteral("docs/plan/plan.xml")));
    EXPECT_EQ(readBytes(listFile()),
              "/d/first.xml\r\n" + QFile::encodeName(path(QStringLiteral("docs/plan/plan.xml"))) +
                  "\r\n");
    EXPECT_EQ(entries(path(QStringLiteral("app"))),
              (QStringList{QStringLiteral("Quelt.xml"), QStringLiteral("SavePath.txt")}));
}

// Neither the folder nor its list may be written: the program runs as installed, with its
// list in the user's data folder. Where that cannot be written either, the save still
// goes through and the message says the list was not updated.
TEST_F(ReadOnlyProgramFolder, UnwritableListIsReportedInChineseAfterSaving)
{
    ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("rootdata")));
    const QString data = path(QStringLiteral("rootdata"));
    const WindowRun run =
        runWindow({program("runuser"), QStringLiteral("-u"), user, QStringLiteral("--"),
                   program("env"), QStringLiteral("XDG_DATA_HOME=") + data},
                  {path(QStringLiteral("app")), QStringLiteral("save"),
                   path(QStringLiteral("docs/plan.xml"))},
                  60s);
    ASSERT_TRUE(run.result.exitedWith(1)) << run.result.describe();
    ASSERT_EQ(run.texts.size(), 1) << run.all().toStdString();
    const QString& text = run.texts[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("课题申报信息已保存到文件 ：\n  ") +
                                path(QStringLiteral("docs/plan/plan.xml"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("保存列表未能更新"))) << text.toStdString();
    EXPECT_TRUE(text.contains(data + u'/')) << text.toStdString(); // where the list would be
    EXPECT_TRUE(text.contains(QStringLiteral("没有权限"))) << text.toStdString();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("docs/plan/plan.xml"))).isFile());
    // The install's list is never written.
    EXPECT_EQ(readBytes(listFile()), QByteArray("/d/first.xml\r\n"));
}

} // namespace
