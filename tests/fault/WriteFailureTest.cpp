// Saves that cannot be completed: a file-size limit (what a full disk looks like to the
// writer) and destinations nobody can write. Each must report failure in words and leave
// the old file byte for byte as it was.
#include "ChildProcess.h"
#include "FaultData.h"
#include "FaultFiles.h"
#include "FilledForm.h"
#include "ParamName.h"
#include "QueltWindow.h"
#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace faultfiles;

namespace {

// Makes saves fail for a known reason and compares file bytes and folder entries from before with
// those after. Most cases run the save in a child process, whose exit status and error output are
// checked; the window cases lower the limit of the test process itself and must put it back. A
// starved case first needs the size of the complete new file, which its Limit turns into the
// number of bytes allowed. The unwritable cases need no limit, since the path itself refuses the
// write.
const QString Template = QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml");

// A long value, so that the new file is well over the old one.
QString longText()
{
    // Seven characters 400 times make 2800, which is 5600 bytes at two bytes each and 8400 at
    // three. Both exceed the margin of 4096 bytes that StarvedSave demands between old and new
    // file.
    return QStringLiteral("项目研究内容：").repeated(400);
}

// The limit a case sets, from the size of the new file the save would write.
struct Limit
{
    const char* name;
    // A function and not a number, because the new size is known only when the test runs. Lambdas
    // without captures convert to this pointer.
    qint64 (*bytes)(qint64 newSize);
};

// For a new file of 10000 bytes the limits are 0, 1, 4096, 5000 and 9999. The last one lets nearly
// everything through, so it catches a writer that misses an error in its final write or flush.
const Limit StarvedLimits[] = {
    {"Nothing", [](qint64) -> qint64 { return 0; }},
    {"OneByte", [](qint64) -> qint64 { return 1; }},
    {"OneBlock", [](qint64) -> qint64 { return 4096; }},
    {"Half", [](qint64 n) { return n / 2; }},
    {"AllButOneByte", [](qint64 n) { return n - 1; }},
};

// GoogleTest finds this through the parameter's namespace and prints the name in place of the raw
// bytes of the struct.
void PrintTo(const Limit& limit, std::ostream* os)
{
    *os << limit.name;
}

class StarvedSave : public ::testing::TestWithParam<Limit>
{
protected:
    // Two unlimited saves by the dump program come first: one makes the old file, the other finds
    // out the bytes of the new one. The tests then start with the old file untouched.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The old application: the template with a few values.
        old = path(QStringLiteral("申报.xml"));
        const ChildResult made =
            runChild({dumpProgram(), Template, QStringLiteral("--set"),
                      QStringLiteral("kyName=旧课题"), QStringLiteral("--save"), old});
        ASSERT_TRUE(made.exitedWith(0)) << made.describe();
        oldBytes = readBytes(old);

        // What the new save writes when nothing stops it.
        const QString reference = QDir(FReference.path()).filePath(QStringLiteral("申报.xml"));
        // The save command reads and overwrites the same file, so it runs on a copy here. The copy
        // lies in a second folder, which keeps the first one's entries down to the old file.
        ASSERT_TRUE(QFile::copy(old, reference));
        const ChildResult whole = runChild(saveCommand(reference));
        ASSERT_TRUE(whole.exitedWith(0)) << whole.describe();
        newBytes = readBytes(reference);
        // Guarantees that the limit of 4096 bytes is below the new size; otherwise the OneBlock
        // save could succeed.
        ASSERT_GT(newBytes.size(), oldBytes.size() + 4096);
    }

    QString path(const QString& name) const { return FDir.filePath(name); }

    // The template with new values saved over file (quelt-dump saves no file onto itself).
    QStringList saveCommand(const QString& file) const
    {
        return {dumpProgram(),
                Template,
                QStringLiteral("--set"),
                QStringLiteral("kyName=新课题"),
                QStringLiteral("--set"),
                u"itemInvContent="_qs + longText(),
                QStringLiteral("--save"),
                file};
    }

    QString old;
    QByteArray oldBytes;
    QByteArray newBytes;

private:
    QTemporaryDir FDir;
    QTemporaryDir FReference;
};

TEST_P(StarvedSave, ReportsTheFailureAndKeepsTheOldFile)
{
    const QStringList before = entries(QFileInfo(old).path());
    ChildOptions options;
    options.fileSizeLimit = GetParam().bytes(newBytes.size());
    const ChildResult result = runChild(saveCommand(old), options);

    EXPECT_TRUE(result.exitedWith(2)) << result.describe();
    const QString message = QString::fromUtf8(result.err);
    EXPECT_TRUE(message.contains(QStringLiteral("申报.xml"))) << result.describe();
    // The reason is the system's, not a shrug.
    EXPECT_TRUE(message.contains(QStringLiteral("文件超过允许的大小"))) << result.describe();
    EXPECT_EQ(readBytes(old), oldBytes);
    EXPECT_EQ(entries(QFileInfo(old).path()), before);
}

INSTANTIATE_TEST_SUITE_P(Limits, StarvedSave, ::testing::ValuesIn(StarvedLimits), ParamName);

// The limit itself is what made the saves above fail.
TEST_F(StarvedSave, ASaveThatFitsTheLimitGoesThrough)
{
    ChildOptions options;
    // A file may grow to exactly the limit, so n bytes pass where AllButOneByte, with n - 1,
    // fails. This test has no parameter and must not call GetParam.
    options.fileSizeLimit = newBytes.size();
    const ChildResult result = runChild(saveCommand(old), options);
    EXPECT_TRUE(result.exitedWith(0)) << result.describe();
    EXPECT_EQ(readBytes(old), newBytes);
}

// Destinations the save cannot write, even as root.
struct Destination
{
    const char* name;
    // May also create what stands in the way, so it has to run before the folder's entries are
    // recorded.
    QString (*make)(const QString& folder); // gives the path to save to
};

// The obstacles differ: a path leading through a regular file, a missing folder, a folder where
// the file should go, and two places in procfs. They do not rest on permission bits, which root
// would bypass.
const Destination Unwritable[] = {
    {"FolderIsAFile",
     [](const QString& folder) {
         EXPECT_TRUE(writeBytes(folder + QStringLiteral("/普通文件"), "not a folder"));
         return folder + QStringLiteral("/普通文件/申报.xml");
     }},
    {"FolderMissing",
     [](const QString& folder) { return folder + QStringLiteral("/没有/申报.xml"); }},
    {"TargetIsAFolder",
     [](const QString& folder) {
         QDir(folder).mkdir(QStringLiteral("申报.xml"));
         return folder + QStringLiteral("/申报.xml");
     }},
    {"InsideProc", [](const QString&) { return QStringLiteral("/proc/quelt-fault-申报.xml"); }},
    {"OverAProcFile", [](const QString&) { return QStringLiteral("/proc/version"); }},
};

void PrintTo(const Destination& destination, std::ostream* os)
{
    *os << destination.name;
}

class UnwritableDestination : public ::testing::TestWithParam<Destination>
{
protected:
    QTemporaryDir dir;
};

TEST_P(UnwritableDestination, SaveFailsInWordsAndChangesNothing)
{
    ASSERT_TRUE(dir.isValid());
    const QString target = GetParam().make(dir.path());
    const QStringList before = entries(dir.path());
    QByteArray bytesBefore;
    // True for /proc/version, where there are old bytes to compare. In the other cases no regular
    // file exists at the target, and none may appear.
    const bool isFile = QFileInfo(target).isFile();
    if (isFile)
        bytesBefore = readBytes(target);

    const ChildResult result =
        runChild({dumpProgram(), Template, QStringLiteral("--set"), QStringLiteral("kyName=新"),
                  QStringLiteral("--save"), target});
    EXPECT_TRUE(result.exitedWith(2)) << result.describe();
    const QString message = QString::fromUtf8(result.err).trimmed();
    EXPECT_TRUE(message.contains(target)) << result.describe();
    // Qt's placeholder text when a device has no reason to give; finding it would mean that the
    // cause got lost on the way.
    EXPECT_FALSE(message.contains(QStringLiteral("Unknown error"))) << result.describe();
    EXPECT_EQ(entries(dir.path()), before);
    EXPECT_EQ(QFileInfo(target).isFile(), isFile);
    if (isFile) {
        EXPECT_EQ(readBytes(target), bytesBefore);
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/quelt-fault-申报.xml")));
}

INSTANTIATE_TEST_SUITE_P(Places, UnwritableDestination, ::testing::ValuesIn(Unwritable), ParamName);

// The saved-file list, written by a child that the limit starves.
class StarvedListWrite : public ::testing::TestWithParam<Limit>
{
protected:
    QTemporaryDir dir;
};

TEST_P(StarvedListWrite, ThrowsNamingTheListAndKeepsTheOldOne)
{
    ASSERT_TRUE(dir.isValid());
    const QString list = dir.filePath(QStringLiteral("SavePath.txt"));
    ASSERT_NO_THROW(WriteSavedFileList(list, faultdata::listLines(100, u'A')));
    const QByteArray before = readBytes(list);
    const qint64 newSize = FormatSavedFileList(faultdata::listLines(2000, u'B')).size();

    ChildOptions options;
    options.fileSizeLimit = GetParam().bytes(newSize);
    const ChildResult result = runChild(
        {childProgram(), QStringLiteral("write-list"), list, QStringLiteral("2000"), "B"}, options);
    EXPECT_TRUE(result.exitedWith(2)) << result.describe();
    const QString message = QString::fromUtf8(result.err);
    EXPECT_TRUE(message.contains(QStringLiteral("SavePath.txt"))) << result.describe();
    EXPECT_TRUE(message.contains(QStringLiteral("文件超过允许的大小"))) << result.describe();
    EXPECT_EQ(readBytes(list), before);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("SavePath.txt")});
}

INSTANTIATE_TEST_SUITE_P(Limits, StarvedListWrite, ::testing::ValuesIn(StarvedLimits), ParamName);

// The window's save flow with the process's file size limited while it runs.
class StarvedWindowSave : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        form->show();
    }
    void fillForm() { FillCompleteForm(*form); }

    // Runs Save under a file size limit of limit bytes.
    void saveLimited(const QString& chosen, qint64 limit)
    {
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Only the soft limit is lowered. The hard limit stays, which lets an unprivileged process
        // raise the soft one again afterwards.
        rlimit lowered = saved;
        lowered.rlim_cur = static_cast<rlim_t>(limit);
        struct sigaction ignore = {};
        // With SIGXFSZ ignored, a write over the limit fails with EFBIG and the window can report
        // it; by default the signal would end the test process. It is ignored before the limit
        // drops and restored after the limit is back.
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous = {};
        ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
        // The limit holds for the whole process, so other files written meanwhile would be cut
        // short too. Nothing but the save belongs between the two setrlimit calls.
        save(chosen);
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &previous, nullptr);
    }

    QString chosen() const { return app(QStringLiteral("张三(环保所).xml")); }
    // The save goes into a folder named after the chosen file, so the path checked is not the path
    // chosen.
    QString saved() const { return app(QStringLiteral("张三(环保所)/张三(环保所).xml")); }
};

TEST_F(StarvedWindowSave, DocumentThatCannotBeWrittenShowsItsErrorAndKeepsTheOldFile)
{
    fillForm();
    save(chosen());
    ASSERT_EQ(onlyMessage().icon, Dialogs::Icon::Information) << onlyMessage().text.toStdString();
    const QByteArray oldFile = readBytes(saved());
    const QByteArray oldList = readBytes(listFile());
    ASSERT_FALSE(oldFile.isEmpty());

    form->meXmyjnr->SetText(longText());
    saveLimited(chosen(), 1024);

    const Dialogs::Message shown = onlyMessage();
    EXPECT_EQ(shown.caption, QStringLiteral("提示"));
    EXPECT_EQ(shown.icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(shown.text.startsWith(QStringLiteral("课题申报信息未能保存到文件")))
        << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(QStringLiteral("未保存任何文件"))) << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(form->Document()->ErrorText())) << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(saved())) << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(QStringLiteral("文件超过允许的大小")))
        << shown.text.toStdString();
    EXPECT_EQ(readBytes(saved()), oldFile);
    EXPECT_EQ(readBytes(listFile()), oldList);
    EXPECT_EQ(entries(app(QStringLiteral("张三(环保所)"))),
              QStringList{QStringLiteral("张三(环保所).xml")});
}

TEST_F(StarvedWindowSave, ListThatCannotBeWrittenShowsItsErrorAndKeepsTheOldList)
{
    // A list longer than the application, so that a limit can let the one through and
    // stop the other.
    ASSERT_NO_THROW(WriteSavedFileList(listFile(), faultdata::listLines(400, u'A')));
    const QByteArray oldList = readBytes(listFile());
    fillForm();

    saveLimited(chosen(), oldList.size());

    const Dialogs::Message shown = onlyMessage();
    EXPECT_EQ(shown.caption, QStringLiteral("提示"));
    EXPECT_EQ(shown.icon, Dialogs::Icon::Warning);
    // Saved, not listed, and the user is told both.
    EXPECT_TRUE(shown.text.startsWith(QStringLiteral("课题申报信息已保存到文件 ：\n  ") + saved()))
        << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(QStringLiteral("保存列表未能更新")))
        << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(listFile())) << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(QStringLiteral("文件超过允许的大小")))
        << shown.text.toStdString();
    EXPECT_EQ(readBytes(listFile()), oldList);
    // The application itself was written before the list.
    TOperateXML document;
    ASSERT_TRUE(document.LoadFromFile(saved())) << document.ErrorText().toStdString();
    EXPECT_EQ(document.GetValue(QStringLiteral("kyName")), QStringLiteral("水污染治理研究"));
}

} // namespace
