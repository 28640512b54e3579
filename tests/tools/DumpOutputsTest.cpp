// quelt-dump's outputs: never one of its inputs, never a file of another kind, pipes and
// devices written into rather than replaced, standard output checked; its arguments.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What one process left behind. A run that never started, timed out or crashed keeps exitCode -1
// and empty streams, so it matches none of the codes the tests expect (0, 2, 64 and 74).
struct DumpRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Takes a process the caller has already started and waits up to two minutes for it. The exit
// status is checked because an exit code means nothing after a crash.
DumpRun finished(QProcess& process)
{
    DumpRun run;
    if (!process.waitForStarted() || !process.waitForFinished(120000) ||
        process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// No shell is involved, so an argument with a space in it or an empty one reaches the program
// exactly as given. The environment passed in replaces the child's whole environment, so start
// from a copy of the system's.
DumpRun runDump(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUELT_DUMP), arguments);
    return finished(process);
}

// Through the shell, for bytes no QString holds and for redirections.
DumpRun runShell(const QString& script, const QStringList& arguments)
{
    QProcess process;
    // After -c and the script, sh takes the next word as $0. The program is therefore $0, the
    // given arguments start at $1, and "$@" holds the arguments alone.
    process.start(u"sh"_s, QStringList{u"-c"_s, script, QStringLiteral(QUELT_DUMP)} + arguments);
    return finished(process);
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    // The marker keeps a missing file from comparing equal to an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class DumpOutputs : public ::testing::Test
{
protected:
    // Each test gets its own copy of the sample under a non-ASCII name, so the shared test data is
    // not touched. FBytes is read before any run and is the reference for an unchanged input.
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUELT_DOCUMENT_TEST_DATA "/gb2312-values.xml"),
                                path(u"申报.xml"_s)));
        FInput = path(u"申报.xml"_s);
        FBytes = bytesOf(FInput);
    }

    QString path(const QString& name) const { return FDir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const
    {
        // Opening this way empties an existing file first. A failed ASSERT here leaves only this
        // helper, not the test that called it. The file closes on return, so the bytes are on disk
        // before a program reads them.
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList entries() const
    {
        // QDir::System makes the list include pipes and dangling links, which would otherwise be
        // left out.
        return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

    QTemporaryDir FDir;
    QString FInput;
    QByteArray FBytes;
};

TEST_F(DumpOutputs, AnOutputThatIsTheInputIsRefusedAndNothingIsWritten)
{
    ASSERT_TRUE(QFile::link(FInput, path(u"链接.xml"_s)));
    // A hard link has a path of its own and shares only the inode with the input, so comparing
    // names, even resolved ones, cannot recognise it.
    ASSERT_EQ(::link(QFile::encodeName(FInput).constData(),
                     QFile::encodeName(path(u"硬链接.xml"_s)).constData()),
              0);
    // Taken after both links are made, so any difference later comes from the runs.
    const QStringList before = entries();
    for (const QString& option : {u"--pdf"_s, u"--save"_s}) {
        // The last two paths are the same file spelled with "./" and a path that uses the input as
        // if it were a folder. Both must be refused like the plain name.
        for (const QString& out : {FInput, path(u"链接.xml"_s), path(u"硬链接.xml"_s),
                                   path(u"./申报.xml"_s), path(u"申报.xml/a.pdf"_s)}) {
            SCOPED_TRACE((option + u' ' + out).toStdString());
            const DumpRun run = runDump({FInput, option, out});
            EXPECT_EQ(run.exitCode, 64) << run.err.toStdString();
            EXPECT_TRUE(run.err.startsWith("quelt-dump: 输出 ")) << run.err.toStdString();
            EXPECT_TRUE(QString::fromUtf8(run.err).contains(u"未写入任何文件"_s));
        }
    }
    EXPECT_EQ(bytesOf(FInput), FBytes);
    // Ten runs have passed by now; an equal list shows that none left a temporary or partial file.
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(QFileInfo(path(u"链接.xml"_s)).isSymLink());
}

TEST_F(DumpOutputs, AnExistingFileIsReplacedOnlyByItsOwnKind)
{
    write(u"说明.txt"_s, "not a pdf");
    write(u"旧.pdf"_s, "%PDF-1.4 old");
    ASSERT_TRUE(QFile::copy(FInput, path(u"另一份.xml"_s)));
    ASSERT_TRUE(QFile::link(path(u"旧.pdf"_s), path(u"指向旧.pdf"_s)));

    // Exit code 64 marks a refusal, 0 a replacement. Each refused target holds something other
    // than what the option writes: text for both options, a PDF for --save, XML for --pdf.
    const struct
    {
        QString option;
        QString out;
        int exitCode;
    } cases[] = {
        {u"--pdf"_s, path(u"说明.txt"_s), 64},   {u"--save"_s, path(u"说明.txt"_s), 64},
        {u"--save"_s, path(u"旧.pdf"_s), 64},    {u"--pdf"_s, path(u"另一份.xml"_s), 64},
        {u"--pdf"_s, path(u"指向旧.pdf"_s), 0}, // through the link, into the PDF it names
        {u"--save"_s, path(u"另一份.xml"_s), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.option + u' ' + c.out).toStdString());
        const QByteArray old = bytesOf(c.out);
        QStringList arguments{FInput, c.option, c.out};
        // The target of the successful save starts as a copy of the input. Without a changed value
        // the new bytes might equal the old ones, and the check that they differ would prove
        // nothing.
        if (c.option == u"--save"_s)
            arguments << u"--set"_s << u"kyName=新名称"_s;
        const DumpRun run = runDump(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (c.exitCode == 64) {
            EXPECT_EQ(bytesOf(c.out), old);
            EXPECT_TRUE(QString::fromUtf8(run.err).contains(u"已存在，且不是"_s))
                << run.err.toStdString();
        } else {
            EXPECT_NE(bytesOf(c.out), old);
        }
    }
    // The old content had a space after "%PDF-1.4", so a line break there shows that the file
    // behind the link was rewritten. The next check shows that the link itself was not replaced.
    EXPECT_TRUE(bytesOf(path(u"旧.pdf"_s)).startsWith("%PDF-1.4\n"));
    EXPECT_TRUE(QFileInfo(path(u"指向旧.pdf"_s)).isSymLink());
    EXPECT_EQ(runDump({path(u"另一份.xml"_s), u"--get"_s, u"kyName"_s}).out, "新名称\t50\n");
}

TEST_F(DumpOutputs, DevicesAndPipesAreWrittenIntoNeverReplaced)
{
    // A full device: the write fails with a message, the device stays a device.
    for (const QString& option : {u"--pdf"_s, u"--save"_s}) {
        SCOPED_TRACE(option.toStdString());
        const DumpRun run = runDump({FInput, option, u"/dev/full"_s});
        // The output was acceptable but writing it failed, hence 2 and not the 64 of a refused
        // argument.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(u"/dev/full"_s)) << run.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(u"未能写入"_s)) << run.err.toStdString();
        struct stat st;
        ASSERT_EQ(::stat("/dev/full", &st), 0);
        // Writing a temporary file and renaming it over the target would have left a regular file
        // here.
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }

    // A pipe with a reader gets the whole file and stays a pipe.
    const QByteArray fifo = QFile::encodeName(path(u"管道"_s));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    for (const QString& option : {u"--pdf"_s, u"--save"_s}) {
        SCOPED_TRACE(option.toStdString());
        QProcess reader;
        // Opening a pipe for writing blocks until someone reads it, so the reader must start
        // first. It ends when the writer closes the pipe, which is why each option needs a new
        // one.
        reader.start(u"cat"_s, {path(u"管道"_s)});
        ASSERT_TRUE(reader.waitForStarted());
        const DumpRun run = runDump({FInput, option, path(u"管道"_s)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_TRUE(reader.waitForFinished(60000));
        const QByteArray got = reader.readAllStandardOutput();
        if (option == u"--pdf"_s) {
            EXPECT_TRUE(got.startsWith("%PDF-")) << got.left(20).toStdString();
            // The start and the end marker together show that the PDF was not cut short. Trimming
            // allows for a line break after the marker.
            EXPECT_TRUE(got.trimmed().endsWith("%%EOF"));
        } else {
            write(u"读到的.xml"_s, got);
            // Compares what the program reports for both files, not their bytes, so harmless
            // differences in how the XML is written do not count.
            EXPECT_EQ(runDump({path(u"读到的.xml"_s)}).out, runDump({FInput}).out);
        }
        struct stat st;
        ASSERT_EQ(::stat(fifo.constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }

    // "-": standard output.
    const DumpRun pdf = runDump({FInput, u"--pdf"_s, u"-"_s});
    EXPECT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    EXPECT_TRUE(pdf.out.startsWith("%PDF-"));
    const DumpRun saved = runDump({FInput, u"--save"_s, u"-"_s});
    EXPECT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    write(u"标准输出.xml"_s, saved.out);
    EXPECT_EQ(runDump({path(u"标准输出.xml"_s)}).out, runDump({FInput}).out);
    EXPECT_FALSE(QFile::exists(path(u"-"_s)));

    // A PDF is never written to a terminal; script(1) gives the program one.
    QProcess script;
    // The command runs on a terminal that script provides, and the transcript file is discarded.
    // The echo puts the program's exit code into the captured text, since the shell's own status
    // would be that of echo.
    script.start(u"script"_s, {u"-qec"_s,
                               QStringLiteral("'%1' '%2' --pdf -; echo \"status $?\"")
                                   .arg(QStringLiteral(QUELT_DUMP), FInput),
                               u"/dev/null"_s});
    // Where script is not installed, this part is skipped and the test goes on.
    if (script.waitForStarted()) {
        ASSERT_TRUE(script.waitForFinished(60000));
        const QString terminal = QString::fromUtf8(script.readAllStandardOutput());
        EXPECT_TRUE(terminal.contains(u"--pdf - 会把 PDF 写到终端"_s)) << terminal.toStdString();
        EXPECT_TRUE(terminal.contains(u"status 64"_s)) << terminal.toStdString();
        EXPECT_FALSE(terminal.contains(u"%PDF"_s));
    }

    // A folder is no output.
    const DumpRun folder = runDump({FInput, u"--pdf"_s, FDir.path()});
    // A folder counts as a failed write (2), not as a refused argument (64).
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_TRUE(QFileInfo(FDir.path()).isDir());
}

TEST_F(DumpOutputs, AReportCutShortOnStandardOutputSaysSo)
{
    for (const QStringList& arguments : {QStringList{FInput},
                                         {FInput, u"--get"_s, u"kyName"_s},
                                         {u"--help"_s},
                                         {u"--version"_s}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        // Only standard output goes to the full device; the message still arrives through standard
        // error. With exec the program takes the shell's place, so the exit code is its own.
        const DumpRun run = runShell(u"exec \"$0\" \"$@\" >/dev/full"_s, arguments);
        EXPECT_EQ(run.exitCode, 74);
        EXPECT_TRUE(run.err.startsWith("quelt-dump: ")) << run.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(u"标准输出"_s)) << run.err.toStdString();
    }
}

TEST_F(DumpOutputs, GetOfAKeyTheFileLacksIsAWrongArgument)
{
    // A trailing space is not trimmed away, and an empty key is looked up like any other, so both
    // are missing keys. Case, on the other hand, is ignored, as the last check shows.
    for (const QString& key : {u"nothing"_s, u"kyName "_s, u""_s}) {
        SCOPED_TRACE(key.toStdString());
        const DumpRun run = runDump({FInput, u"--get"_s, key});
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_TRUE(run.err.startsWith("quelt-dump: 文件 ")) << run.err.toStdString();
    }
    EXPECT_EQ(runDump({FInput, u"--get"_s, u"KYNAME"_s}).exitCode, 0);
}

TEST_F(DumpOutputs, ASetValueThatIsNotUtf8WritesNothing)
{
    const QString out = path(u"out.xml"_s);
    // \260\241 is 啊 in GBK: not UTF-8.
    const DumpRun run =
        runShell(u"exec \"$0\" \"$1\" --set kyName=ok --set \"declareDept=$(printf '\\260\\241')\" "
                 u"--save \"$2\""_s,
                 {FInput, out});
    // The valid --set before the bad one does not rescue the run: one unreadable value stops
    // everything before the output is created.
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_TRUE(run.err.startsWith("quelt-dump: --set declareDept=")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
    // The same in UTF-8 is taken.
    const DumpRun utf8 = runShell(
        u"exec \"$0\" \"$1\" --set \"declareDept=$(printf '\\345\\225\\212')\" --save \"$2\""_s,
        {FInput, out});
    // Octal 345 225 212 is E5 95 8A, the UTF-8 form of the same character, so only the encoding
    // differs from the refused run.
    EXPECT_EQ(utf8.exitCode, 0) << utf8.err.toStdString();
    EXPECT_EQ(runDump({out, u"--get"_s, u"declareDept"_s}).out, "啊\t50\n");
}

TEST_F(DumpOutputs, NoLineOfQtsOwnReachesStandardError)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt can print a warning of its own when this variable is unset. Removing it provokes that
    // case even where the test's environment sets it.
    environment.remove(u"XDG_RUNTIME_DIR"_s);
    const DumpRun run = runDump({FInput, u"--pdf"_s, path(u"a.pdf"_s)}, environment);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QByteArray());
}

TEST(DumpArguments, VersionAndOneMessageForEveryWrongArgument)
{
    const DumpRun version = runDump({u"--version"_s});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quelt-dump " QUELT_VERSION "\n");
    EXPECT_EQ(runDump({u"-v"_s}).out, version.out);

    // Each message has three parts in order: the reason on the first line, the usage, then the
    // pointer to --help. For "a.xml --get" the first line is "quelt-dump: 选项 --get 缺少参数". Standard
    // output stays empty, so a caller that pipes it gets no error text.
    const struct
    {
        QStringList arguments;
        QString why;
    } cases[] = {
        {{u"--verbose"_s}, u"未知选项 --verbose"_s},
        {{u"a.xml"_s, u"-x"_s}, u"未知选项 -x"_s},
        {{u"a.xml"_s, u"--get"_s}, u"选项 --get 缺少参数"_s},
        {{u"--help=yes"_s}, u"选项 --help 不带参数"_s},
        {{}, u"缺少 FILE"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const DumpRun run = runDump(c.arguments);
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.out, QByteArray());
        const QString err = QString::fromUtf8(run.err);
        EXPECT_TRUE(err.startsWith(u"quelt-dump: "_s + c.why + u'\n')) << err.toStdString();
        EXPECT_TRUE(err.contains(u"\n用法：quelt-dump FILE\n"_s)) << err.toStdString();
        EXPECT_TRUE(err.endsWith(u"请使用 quelt-dump --help 查看全部选项。\n"_s))
            << err.toStdString();
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Made before the tests run and kept until they end, so that the Qt classes they use have an
    // application object. GoogleTest then removes its own flags from the arguments.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
