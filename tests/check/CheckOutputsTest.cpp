// quelt-check's outputs and what it tells a script: a table never replaces what it checks
// nor a file of another kind; pipes and devices are written into; standard output is
// checked; the exit status; the report's order and its closing lines; the workbook's layout.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The test data's location comes in as a macro that must expand to a string literal, since it is
// joined to the rest of the path at compile time.
const QString kReceived = QStringLiteral(QUELT_TEST_DATA "/check/received");
// A name serves both as an application's folder and as the stem of the XML file inside it, which
// application() and the expected report lines rely on.
const QString kZhang = u"张三（江苏省环境科学研究院）"_s;
const QString kLi = u"李四（南京大学）"_s;

// What one run of the program left behind. The output stays as raw bytes because it may be a table
// that is compared byte for byte; the messages are decoded as UTF-8 for searching.
struct CheckRun
{
    // Stays -1 unless the process ended normally, so a crash, a timeout or a program that did not
    // start matches none of the statuses the tests expect.
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Waits for a process the caller has already started and collects its results. The wait ends after
// two minutes, so a program blocked on a pipe fails its test instead of hanging the suite.
CheckRun finished(QProcess& process)
{
    CheckRun run;
    if (!process.waitForStarted() || !process.waitForFinished(120000) ||
        process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Has a Python script read the table and print it as JSON, so what the program wrote is judged by
// a separate reader. A failure is recorded but does not stop the caller: it gets an object whose
// lookups yield empty arrays, and size checks then fail too.
QJsonObject readTable(const QString& kind, const QString& file)
{
    QProcess python;
    python.start(QStringLiteral(QUELT_PYTHON), {QStringLiteral(QUELT_READ_TABLE), kind, file});
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Turns a row of mixed JSON cells into strings so that rows can be compared as lists. Numbers get
// QString's default six significant digits, so 1234567 becomes "1.23457e+06"; compare two rows
// that both went through here, not a row with the file's own text. A null cell becomes an empty
// string.
QStringList texts(const QJsonValue& row)
{
    QStringList cells;
    for (const QJsonValue& cell : row.toArray())
        cells << (cell.isDouble() ? QString::number(cell.toDouble()) : cell.toString());
    return cells;
}

// Every file below a folder with a digest of its bytes, and every folder, link and pipe.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    // QDir::System is needed for pipes and dangling links to be listed at all. Links to folders
    // are listed but not entered, as FollowSymlinks is not given.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The link test comes first because isDir() and isFile() look through a link at its
        // target. Recording the target also reveals a link that was pointed elsewhere. A pipe is
        // noted as "other" and not opened, since reading it could block.
        QByteArray state = info.isSymLink() ? "link " + info.symLinkTarget().toUtf8()
                           : info.isDir()   ? QByteArray("folder")
                           : !info.isFile() ? QByteArray("other")
                                            : QByteArray();
        // An empty state marks a regular file. The digest put in its place is 32 bytes long, so
        // the entry cannot be left empty.
        if (state.isEmpty()) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            state = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        files[path] = state;
    }
    return files;
}

// Gives each test a temporary folder of its own, filled with four applications that pass. The
// program is started inside that folder, so relative arguments such as 批 and relative outputs
// resolve there.
class CheckOutputs : public ::testing::Test
{
protected:
    // A failed assertion in copy() leaves only copy(), so the remaining copies are still tried;
    // GoogleTest then skips the test body because SetUp() recorded a fatal failure.
    void SetUp() override
    {
        // 收件: two good applications and two archives, as an office keeps what it received.
        ASSERT_TRUE(QDir(FDir.path()).mkpath(u"收件"_s));
        // section(u'/', -1) keeps what follows the last slash: "01 合格/李四（南京大学）" is copied to
        // 收件/李四（南京大学）.
        for (const QString& from : {u"01 合格/"_s + kZhang, u"01 合格/"_s + kLi})
            copy(kReceived + u'/' + from, path(u"收件/"_s + from.section(u'/', -1)));
        // Two archives that pass (the folder also holds one with a path held twice).
        QDir zips(kReceived + u"/13 压缩包"_s);
        copy(zips.filePath(u"孙七（常熟理工学院）.zip"_s), path(u"收件/a.zip"_s));
        copy(zips.filePath(u"赵六（苏州科技大学）.zip"_s), path(u"收件/b.zip"_s));
        copy(QStringLiteral(QUELT_TEMPLATE_SOURCE), path(u"Quelt.xml"_s));
    }

    // The target must not exist yet as a folder: cp would then put the copy inside it instead of
    // giving it that name. With -a folders are copied whole and links stay links.
    static void copy(const QString& from, const QString& to)
    {
        ASSERT_EQ(QProcess::execute(u"cp"_s, {u"-a"_s, from, to}), 0);
    }

    QString path(const QString& name) const { return FDir.filePath(name); }
    QString application(const QString& name) const
    {
        return path(u"收件/"_s + name + u'/' + name + u".xml"_s);
    }
    // Opening for writing truncates, so an existing file of that name is replaced. The bytes are
    // flushed when the file object goes out of scope, before a later run reads them.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Starts the program without a shell, so spaces, brackets and "-" in the arguments reach it
    // unchanged.
    CheckRun run(const QStringList& arguments) const
    {
        QProcess process;
        process.setWorkingDirectory(FDir.path());
        process.start(QStringLiteral(QUELT_CHECK), arguments);
        return finished(process);
    }
    // Through the shell, for redirections.
    CheckRun runShell(const QString& script, const QStringList& arguments) const
    {
        QProcess process;
        process.setWorkingDirectory(FDir.path());
        // After -c and the script, sh takes the next argument as $0 and the rest as $1 onwards. A
        // script can therefore start the program as "$0" and hand on "$@" with no quoting of the
        // Chinese names.
        process.start(u"sh"_s,
                      QStringList{u"-c"_s, script, QStringLiteral(QUELT_CHECK)} + arguments);
        return finished(process);
    }

    QTemporaryDir FDir;
};

// Each case names an output that collides with an input or with the other output. The program has
// to find this before it reads or writes anything, so one snapshot taken before the cases must
// still hold after them.
TEST_F(CheckOutputs, AnOutputThatIsAnInputOrInsideOneIsRefusedAndNothingIsWritten)
{
    // Gives the inbox a second path, so comparing path strings would not show that an output lies
    // inside it.
    ASSERT_TRUE(QFile::link(path(u"收件"_s), path(u"收件的链接"_s)));
    ASSERT_TRUE(QDir(FDir.path()).mkpath(u"别处"_s));
    // The link leads into 收件, so for the kernel 别处/链/.. is 收件, while shortening the text of the
    // path gives 别处.
    ASSERT_TRUE(QFile::link(path(u"收件/"_s + kZhang), path(u"别处/链"_s)));
    // A hard link is the same file under an unrelated name: neither path nor link target gives it
    // away, only the file's identity. QFile::link() makes symbolic links, hence the system call.
    ASSERT_EQ(::link(QFile::encodeName(application(kZhang)).constData(),
                     QFile::encodeName(path(u"硬链接.xml"_s)).constData()),
              0);
    // A table of this program, but where it would land among what is checked.
    const CheckRun table = run({u"--csv"_s, path(u"旧表.csv"_s), path(u"收件/"_s + kLi)});
    ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
    copy(path(u"旧表.csv"_s), path(u"收件/汇总.csv"_s));
    // This link lies outside the inbox but ends at a table inside it, so the place that counts is
    // where the link leads.
    ASSERT_TRUE(QFile::link(path(u"收件/汇总.csv"_s), path(u"指向收件的表.csv"_s)));

    const QString zhang = application(kZhang);
    const QString inbox = path(u"收件"_s);
    const struct
    {
        QStringList arguments;
        // A part of the message that pins down the reason for the refusal. In the first case the
        // output is an application that is not among the inputs, so it is refused for its kind; in
        // the second the same file is also the input, and that reason is given instead.
        QString why;
    } cases[] = {
        // The shell put the first application after --csv.
        {{u"--csv"_s, zhang, application(kLi)}, u"已存在，且不是"_s},
        {{u"--csv"_s, zhang, zhang}, u"就是要读取的"_s},
        {{u"--xlsx"_s, path(u"收件/a.zip"_s), path(u"收件/b.zip"_s)}, u"已存在，且不是"_s},
        {{u"--xlsx"_s, path(u"收件/a.zip"_s), inbox}, u"在要读取的文件夹"_s},
        {{u"--xlsx"_s, path(u"收件/"_s + kZhang + u"/申报书.doc"_s), inbox}, u"在要读取的文件夹"_s},
        {{u"--csv"_s, path(u"收件/新表.csv"_s), inbox}, u"在要读取的文件夹"_s},
        {{u"--csv"_s, path(u"收件/汇总.csv"_s), inbox}, u"在要读取的文件夹"_s},
        {{u"--csv"_s, path(u"指向收件的表.csv"_s), inbox}, u"在要读取的文件夹"_s},
        {{u"--csv"_s, path(u"收件的链接/新表.csv"_s), inbox}, u"在要读取的文件夹"_s},
        // By the names given the table would lie beside 收件; the kernel puts it inside.
        {{u"--csv"_s, path(u"别处/链/../新表.csv"_s), inbox}, u"在要读取的文件夹"_s},
        {{u"--csv"_s, path(u"收件/a.zip/新表.csv"_s), path(u"收件/a.zip"_s)}, u"在要读取的文件"_s},
        {{u"--csv"_s, path(u"硬链接.xml"_s), zhang}, u"就是要读取的"_s},
        {{u"--template"_s, path(u"Quelt.xml"_s), u"--csv"_s, path(u"Quelt.xml"_s), inbox},
         u"就是要读取的"_s},
        {{u"--csv"_s, path(u"表"_s), u"--xlsx"_s, path(u"./表"_s), inbox}, u"是同一个文件"_s},
        {{u"--csv"_s, u"-"_s, u"--xlsx"_s, u"-"_s, inbox}, u"是同一个文件"_s},
    };
    // Taken after the links and the first table exist, so these belong to the state that has to
    // survive.
    const std::map<QString, QByteArray> before = snapshot(FDir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CheckRun result = run(c.arguments);
        // 64 stands for arguments that are refused before any work. It is distinct from 2, which
        // the other tests expect when the check ran but something could not be read or written.
        EXPECT_EQ(result.exitCode, 64) << result.err.toStdString();
        EXPECT_EQ(result.out, QByteArray()); // not even the report
        EXPECT_TRUE(result.err.startsWith(u"quelt-check: "_s)) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.why)) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(u"未写入任何文件"_s)) << result.err.toStdString();
    }
    // Compared once for the whole list: a difference tells that some case wrote, not which one.
    EXPECT_EQ(snapshot(FDir.path()), before);
}

TEST_F(CheckOutputs, OnlyATableOfItsOwnIsReplaced)
{
    // One application here against four in the whole inbox, so the row counts show which run a
    // table came from.
    const QString zhang = path(u"收件/"_s + kZhang);
    const QString both = path(u"收件"_s);
    // Tables of a first run, then a second run over more replaces them.
    ASSERT_EQ(run({u"--csv"_s, path(u"s.csv"_s), u"--xlsx"_s, path(u"s.xlsx"_s), zhang}).exitCode,
              0);
    ASSERT_TRUE(QFile::link(path(u"s.csv"_s), path(u"链接.csv"_s)));
    // An empty file belongs to nobody, so it may be replaced, unlike the foreign files below.
    write(u"空.csv"_s, {});
    const CheckRun second = run({u"--csv"_s, path(u"链接.csv"_s), u"--xlsx"_s, path(u"s.xlsx"_s),
                                 u"--jobs"_s, u"2"_s, both});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    // The head row and four applications: two folders and two archives. Had the second run
    // appended to the first table's two rows, there would be seven.
    EXPECT_EQ(readTable(u"csv"_s, path(u"s.csv"_s))[u"rows"_s].toArray().size(), 1 + 4);
    EXPECT_TRUE(QFileInfo(path(u"链接.csv"_s)).isSymLink()); // written through, still a link
    EXPECT_EQ(readTable(u"xlsx"_s, path(u"s.xlsx"_s))[u"汇总"_s][u"rows"_s].toArray().size(),
              1 + 4);
    EXPECT_EQ(run({u"--csv"_s, path(u"空.csv"_s), zhang}).exitCode, 0);
    EXPECT_EQ(readTable(u"csv"_s, path(u"空.csv"_s))[u"rows"_s].toArray().size(), 2);

    // Other files, however they are named, stay as they are.
    write(u"别人的.csv"_s, "\xEF\xBB\xBF姓名,电话\r\n张三,1\r\n");
    // The ending .xlsx does not make a file replaceable; its contents have to be a workbook of
    // this program.
    write(u"说明.xlsx"_s, "not a workbook");
    // A valid workbook whose one sheet has a foreign title, so being readable as a workbook is not
    // enough either.
    ASSERT_EQ(QProcess::execute(QStringLiteral(QUELT_PYTHON), {u"-c"_s,
                                                               u"import openpyxl, sys\n"
                                                               u"book = openpyxl.Workbook()\n"
                                                               u"book.active.title = '名单'\n"
                                                               u"book.save(sys.argv[1])\n"_s,
                                                               path(u"别人的.xlsx"_s)}),
              0);
    const std::map<QString, QByteArray> before = snapshot(FDir.path());
    // Besides the foreign files, the list crosses the program's own tables: s.xlsx after --csv and
    // s.csv after --xlsx. A table may only be replaced by one of the same kind. QStringList is
    // spelt out because a loop cannot deduce the type of nested braces.
    for (const QStringList& arguments : {QStringList{u"--csv"_s, path(u"别人的.csv"_s), zhang},
                                         QStringList{u"--csv"_s, path(u"s.xlsx"_s), zhang},
                                         QStringList{u"--xlsx"_s, path(u"别人的.xlsx"_s), zhang},
                                         QStringList{u"--xlsx"_s, path(u"说明.xlsx"_s), zhang},
                                         QStringList{u"--xlsx"_s, path(u"s.csv"_s), zhang},
                                         QStringList{u"--xlsx"_s, path(u"Quelt.xml"_s), zhang}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const CheckRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_TRUE(result.err.contains(u"已存在，且不是 quelt-check 写的"_s))
            << result.err.toStdString();
    }
    EXPECT_EQ(snapshot(FDir.path()), before);
}

TEST_F(CheckOutputs, DevicesAndPipesAreWrittenIntoNeverReplaced)
{
    const QString inbox = path(u"收件"_s);
    // This table, written to an ordinary file, is the reference for the bytes that later go
    // through the pipe and to standard output.
    ASSERT_EQ(run({u"--csv"_s, path(u"表.csv"_s), inbox}).exitCode, 0);
    QFile csvFile(path(u"表.csv"_s));
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QByteArray csv = csvFile.readAll();

    for (const QString& option : {u"--csv"_s, u"--xlsx"_s}) {
        SCOPED_TRACE(option.toStdString());
        // A full device: exit 2 and why; the device stays a device.
        const CheckRun full = run({option, u"/dev/full"_s, inbox});
        // /dev/full can be opened but fails each write as if the disk were full, so the error
        // appears only once the table is written out.
        EXPECT_EQ(full.exitCode, 2);
        EXPECT_TRUE(full.err.contains(u"汇总表 /dev/full 未写入（磁盘已满）"_s))
            << full.err.toStdString();
        struct stat st;
        ASSERT_EQ(::stat("/dev/full", &st), 0);
        // Writing to a temporary file and renaming it over the target would leave a regular file
        // here.
        EXPECT_TRUE(S_ISCHR(st.st_mode));

        // A pipe with a reader gets the whole table and stays a pipe.
        const QByteArray fifo = QFile::encodeName(path(u"管道"_s));
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
        // The reader has to be running before the program: opening a pipe for writing blocks until
        // someone opens it for reading. cat ends when the program closes its end, so if the pipe
        // were replaced instead of written, the wait for cat would run out.
        QProcess reader;
        reader.start(u"cat"_s, {path(u"管道"_s)});
        ASSERT_TRUE(reader.waitForStarted());
        const CheckRun piped = run({option, path(u"管道"_s), inbox});
        EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
        ASSERT_TRUE(reader.waitForFinished(60000));
        const QByteArray got = reader.readAllStandardOutput();
        ASSERT_EQ(::stat(fifo.constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        // The pipe is made anew for the next option, and mkfifo() fails if the name is still
        // taken.
        ASSERT_EQ(::unlink(fifo.constData()), 0);
        // The CSV is compared with the reference byte for byte. For the workbook there is no
        // reference, so its bytes are saved to a file that readTable() can open and its rows are
        // counted.
        if (option == u"--csv"_s) {
            EXPECT_EQ(got, csv);
        } else {
            write(u"读到的.xlsx"_s, got);
            EXPECT_EQ(
                readTable(u"xlsx"_s, path(u"读到的.xlsx"_s))[u"汇总"_s][u"rows"_s].toArray().size(),
                1 + 4);
        }
    }

    // "-": the table on standard output, the report on standard error.
    const CheckRun dash = run({u"--csv"_s, u"-"_s, inbox});
    EXPECT_EQ(dash.exitCode, 0) << dash.err.toStdString();
    EXPECT_EQ(dash.out, csv);
    EXPECT_TRUE(dash.err.contains(u"共 4 份申报：通过 4 份"_s)) << dash.err.toStdString();
    EXPECT_TRUE(dash.err.contains(u"汇总表已写到标准输出"_s)) << dash.err.toStdString();
    // The program runs in this folder, so a "-" taken for a file name would have left a file here.
    EXPECT_FALSE(QFile::exists(path(u"-"_s)));

    // A workbook is never written to a terminal; script(1) gives the program one.
    QProcess script;
    script.setWorkingDirectory(FDir.path());
    // The status is echoed into the terminal text and read from there, next to the message, with
    // no need to rely on the status of script itself. The recording goes to /dev/null.
    script.start(
        u"script"_s,
        {u"-qec"_s,
         QStringLiteral("'%1' --xlsx - 收件; echo \"status $?\"").arg(QStringLiteral(QUELT_CHECK)),
         u"/dev/null"_s});
    // Where script cannot be started, this part is passed over without a failure.
    if (script.waitForStarted()) {
        ASSERT_TRUE(script.waitForFinished(60000));
        const QString terminal = QString::fromUtf8(script.readAllStandardOutput());
        EXPECT_TRUE(terminal.contains(u"--xlsx - 会把工作簿写到终端"_s)) << terminal.toStdString();
        EXPECT_TRUE(terminal.contains(u"status 64"_s)) << terminal.toStdString();
        // A workbook is a zip archive and starts with the letters PK, so their absence shows that
        // none of it reached the terminal.
        EXPECT_FALSE(terminal.contains(u"PK"_s));
    }

    // A folder is no output: the check runs, the table is not written.
    ASSERT_TRUE(QDir(FDir.path()).mkpath(u"收件的表"_s));
    const CheckRun intoFolder = run({u"--csv"_s, path(u"收件的表"_s), inbox});
    // 2 and not 64: the arguments are accepted and the report is printed, and only the table
    // fails.
    EXPECT_EQ(intoFolder.exitCode, 2);
    EXPECT_TRUE(intoFolder.err.contains(u"是文件夹"_s)) << intoFolder.err.toStdString();
    EXPECT_TRUE(QFileInfo(path(u"收件的表"_s)).isDir());
    EXPECT_TRUE(intoFolder.out.contains("共 4 份申报"));
}

TEST_F(CheckOutputs, AReportCutShortOnStandardOutputSaysSo)
{
    // exec puts the program in the shell's place, so the status seen is the program's own. The
    // same inbox gives 0 when its report can be written, so the 2 comes from the lost output
    // alone.
    const CheckRun full = runShell(u"exec \"$0\" \"$@\" >/dev/full"_s, {path(u"收件"_s)});
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_TRUE(full.err.contains(u"quelt-check: 报告未能完整写出（磁盘已满）"_s))
        << full.err.toStdString();
    for (const QString& option : {u"--help"_s, u"--version"_s}) {
        const CheckRun answer = runShell(u"exec \"$0\" \"$@\" >/dev/full"_s, {option});
        EXPECT_EQ(answer.exitCode, 2) << option.toStdString();
        EXPECT_EQ(answer.err, u"quelt-check: 未能完整写到标准输出（磁盘已满）\n"_s);
    }
}

TEST_F(CheckOutputs, AWorkbookThatCannotBeMadeSaysWhyInChinese)
{
    // A file-size limit starves the workbook while it is made; the library's own English
    // lines stay off standard error.
    const CheckRun starved = runShell(u"trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\""_s,
                                      {u"--xlsx"_s, path(u"表.xlsx"_s), path(u"收件"_s)});
    // The limit counts blocks of 512 bytes, so no file may grow beyond 4 × 512 = 2048 bytes.
    // Passing it normally kills the process with SIGXFSZ; an ignored signal stays ignored across
    // exec, so the write fails with an error the program can report.
    EXPECT_EQ(starved.exitCode, 2);
    // Compared whole and not searched, so a single extra line from the library fails the test.
    EXPECT_EQ(starved.err, u"quelt-check: 汇总表 "_s + path(u"表.xlsx"_s) +
                               u" 未写入（工作簿无法在临时文件夹中生成：文件超过允许的大小）\n"_s);
    EXPECT_FALSE(QFile::exists(path(u"表.xlsx"_s)));
    // The report goes into a pipe, which the file-size limit does not touch.
    EXPECT_TRUE(starved.out.contains("共 4 份申报"));
}

TEST_F(CheckOutputs, ExitStatusTellsAScriptTheTruth)
{
    ASSERT_TRUE(QDir(FDir.path()).mkpath(u"空"_s));
    ASSERT_TRUE(QDir(FDir.path()).mkpath(u"其他"_s));
    // Well-formed XML that names none of the form's keys, so it is passed over and the folder
    // counts as holding no application.
    write(u"其他/pom.xml"_s, "<?xml version=\"1.0\"?><project/>");
    // An application file too large to be read (a hole: it takes no room on the disk).
    copy(path(u"收件/"_s + kZhang), path(u"过大"_s));
    // The folder also holds a good application, so the expected 2 shows that one unreadable file
    // outweighs those that pass.
    QFile large(path(u"过大/另一份.xml"_s));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(65 * 1024 * 1024));
    large.close();
    // An archive whose application does not inflate.
    QFile good(path(u"收件/a.zip"_s));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QByteArray broken = good.readAll();
    // The entry's name stands in plain bytes ahead of its data, and the archive's directory comes
    // at the end, so the first match belongs to the first entry.
    const qsizetype data = broken.indexOf(".xml") + 4; // just past the first entry's name
    // Inverts up to 48 bytes, from 16 to 63 past the name: with the name ending at 64, bytes 80 to
    // 127. The length is unchanged, so the directory's offsets still fit and the archive opens;
    // only unpacking the entry fails.
    for (qsizetype i = data + 16; i < data + 64 && i < broken.size(); ++i)
        broken[i] = char(~broken[i]);
    write(u"坏条目.zip"_s, broken);

    const struct
    {
        QStringList arguments;
        int exitCode;
        // Left empty where the reason is not looked for on standard error; for those two inputs
        // the runs after the loop look for it in the report.
        QString said; // on standard error
    } cases[] = {
        {{path(u"收件"_s)}, 0, {}},
        {{path(u"空"_s)}, 2, u"没有找到申报文件"_s},
        {{path(u"其他"_s)}, 2, u"没有找到申报文件"_s},
        {{path(u"过大"_s)}, 2, {}},
        {{path(u"坏条目.zip"_s)}, 2, {}},
        {{path(u"收件"_s), path(u"没有这个"_s)}, 2, u"无法读取"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CheckRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode)
            << result.out.toStdString() << result.err.toStdString();
        if (!c.said.isEmpty()) {
            EXPECT_TRUE(result.err.contains(c.said)) << result.err.toStdString();
        }
    }
    const CheckRun unread = run({path(u"过大"_s)});
    EXPECT_TRUE(QString::fromUtf8(unread.out).contains(u"另一份.xml"_s))
        << unread.out.toStdString();
    const CheckRun inflate = run({path(u"坏条目.zip"_s)});
    EXPECT_TRUE(QString::fromUtf8(inflate.out).contains(u"无法读取"_s))
        << inflate.out.toStdString();
}

TEST_F(CheckOutputs, ProblemsComeAgainAfterTheTotalsAndEverythingInNaturalOrder)
{
    const QString model = path(u"收件/"_s + kZhang);
    ASSERT_TRUE(QDir(FDir.path()).mkpath(u"批"_s));
    // Plain string order would give 10, 79, 8, 9; natural order gives 8, 9, 10, 79. The folders
    // are created in neither order, so a report in order of creation would fail too.
    for (const QString& name : {u"申请人79"_s, u"申请人8"_s, u"申请人10"_s, u"申请人9"_s}) {
        copy(model, path(u"批/"_s + name));
        // Projects of their own, so that none is a second copy of another.
        const QString xml = path(u"批/"_s + name + u'/' + kZhang + u".xml"_s);
        ASSERT_EQ(
            QProcess::execute(QStringLiteral(QUELT_DUMP), {xml, u"--set"_s, u"kyName=课题"_s + name,
                                                           u"--save"_s, path(u"新.xml"_s)}),
            0);
        // QFile::rename() does not overwrite, so the old application has to go first. The rename
        // also clears 新.xml away for the next round.
        ASSERT_TRUE(QFile::remove(xml));
        ASSERT_TRUE(QFile::rename(path(u"新.xml"_s), xml));
    }
    // 申请人10 lacks an attachment (a problem) and holds a file it does not name (a warning).
    ASSERT_TRUE(QFile::remove(path(u"批/申请人10/申报书.doc"_s)));
    write(u"批/申请人10/说明.txt"_s, "x");
    write(u"批/申请人79/说明.txt"_s, "x");

    const CheckRun result =
        run({u"--csv"_s, path(u"表.csv"_s), u"--xlsx"_s, path(u"表.xlsx"_s), u"批"_s});
    // One problem is enough for 1. Warnings alone leave the status at 0, as the test of repeated
    // projects shows.
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    const QString xml = u"/"_s + kZhang + u".xml"_s;
    const QString report = QString::fromUtf8(result.out);
    // 申请人10 has a problem and a warning but is counted once, under problems: 2 + 1 + 1 = 4. After
    // the totals its heading is repeated without the details, and 申请人79, with only a warning, is
    // not repeated. The paths are relative because 批 was given so.
    EXPECT_EQ(report, u"通过  批/申请人8"_s + xml + u"\n"_s +                  //
                          u"通过  批/申请人9"_s + xml + u"\n"_s +              //
                          u"有问题 1，警告 1  批/申请人10"_s + xml + u"\n"_s + //
                          u"    问题  附件：文件夹中没有“申报书.doc”\n"_s +
                          u"    警告  附件：文件夹中的“说明.txt”不在附件之列\n"_s +
                          u"警告 1  批/申请人79"_s + xml + u"\n"_s +
                          u"    警告  附件：文件夹中的“说明.txt”不在附件之列\n"_s +
                          u"共 4 份申报：通过 2 份，警告 1 份，有问题 1 份。\n"_s +
                          u"其中有问题的 1 份：\n"_s + u"有问题 1，警告 1  批/申请人10"_s + xml +
                          u"\n"_s + u"汇总表已写入 "_s + path(u"表.csv"_s) + u"\n"_s +
                          u"汇总表已写入 "_s + path(u"表.xlsx"_s) + u"\n"_s);

    const QStringList order = {u"批/申请人8"_s, u"批/申请人9"_s, u"批/申请人10"_s,
                               u"批/申请人79"_s};
    const QJsonArray csv = readTable(u"csv"_s, path(u"表.csv"_s))[u"rows"_s].toArray();
    const QJsonArray book =
        readTable(u"xlsx"_s, path(u"表.xlsx"_s))[u"汇总"_s][u"rows"_s].toArray();
    // Fatal, because the loop below indexes the rows by the expected count. Row 0 is the head, so
    // application i stands in row i + 1.
    ASSERT_EQ(csv.size(), 1 + order.size());
    ASSERT_EQ(book.size(), 1 + order.size());
    for (qsizetype i = 0; i < order.size(); ++i) {
        EXPECT_EQ(csv[i + 1].toArray()[0].toString(), order[i]);
        EXPECT_EQ(book[i + 1].toArray()[0].toString(), order[i]);
    }
}

TEST_F(CheckOutputs, TheSameProjectTwiceNamesTheOthersInNaturalOrder)
{
    ASSERT_TRUE(QDir(FDir.path()).mkpath(u"批"_s));
    // Four copies of one project, made out of order. The warning for 第9份 then has to list 1, 2 and
    // 10 in natural order and leave out 第9份 itself.
    for (const QString& name : {u"第10份"_s, u"第2份"_s, u"第1份"_s, u"第9份"_s})
        copy(path(u"收件/"_s + kZhang), path(u"批/"_s + name));
    const CheckRun result = run({u"批"_s});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString xml = u"/"_s + kZhang + u".xml"_s;
    EXPECT_TRUE(QString::fromUtf8(result.out)
                    .contains(u"警告 1  批/第9份"_s + xml + u"\n    警告  课题名称：与“批/第1份"_s +
                              xml + u"”“批/第2份"_s + xml + u"”“批/第10份"_s + xml +
                              u"”的课题名称和申报单位相同\n"_s))
        << result.out.toStdString();
}

TEST_F(CheckOutputs, TheWorkbookIsLaidOutForTheClerk)
{
    ASSERT_TRUE(QDir(FDir.path()).mkpath(u"批"_s));
    // Brings in an application with findings, without which the second sheet would have only its
    // head row.
    copy(kReceived + u"/07 金额"_s, path(u"批/金额"_s));
    copy(path(u"收件/"_s + kZhang), path(u"批/"_s + kZhang));
    const CheckRun result =
        run({u"--xlsx"_s, path(u"表.xlsx"_s), u"--csv"_s, path(u"表.csv"_s), u"批"_s});
    // Only asks that the program ended normally; which status these findings give is not this
    // test's concern.
    ASSERT_NE(result.exitCode, -1);
    const QJsonObject book = readTable(u"xlsx"_s, path(u"表.xlsx"_s));
    const QJsonObject summary = book[u"汇总"_s].toObject();
    const QStringList head = texts(summary[u"rows"_s].toArray()[0]);
    const QJsonArray rows = summary[u"rows"_s].toArray();
    const QJsonArray formats = summary[u"formats"_s].toArray();
    ASSERT_GE(rows.size(), 3);

    // Frozen: the head row and every column up to 课题名称; a filter over the whole table.
    const auto letter = [](qsizetype column) {
        QString name;
        // Column letters have no zero, so one is taken off before each division. Column 27 gives c
        // = 28: 27 % 26 = 1 is B, then c = 27 / 26 = 1 gives A, so "AB".
        for (qsizetype c = column + 1; c > 0; c = (c - 1) / 26)
            name.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
        return name;
    };
    const qsizetype project = head.indexOf(u"课题名称"_s);
    ASSERT_GT(project, 0);
    // A freeze is named by the first cell that still scrolls: were 课题名称 in column C, it would be
    // D2, which holds A to C and row 1 in place.
    EXPECT_EQ(summary[u"freeze"_s].toString(), letter(project + 1) + u"2"_s);
    EXPECT_EQ(summary[u"filter"_s].toString(),
              u"A1:"_s + letter(head.size() - 1) + QString::number(rows.size()));
    // Printed landscape on A4, one page wide, as many long as it takes, the head on each.
    const QJsonObject print = summary[u"print"_s].toObject();
    EXPECT_EQ(print[u"orientation"_s].toString(), u"landscape"_s);
    EXPECT_TRUE(print[u"fitToPage"_s].toBool());
    EXPECT_EQ(print[u"fitToWidth"_s].toInt(), 1);
    // A height of 0 leaves the number of pages open, while the width stays fixed at one.
    EXPECT_EQ(print[u"fitToHeight"_s].toInt(), 0);
    EXPECT_EQ(print[u"titleRows"_s].toString(), u"$1:$1"_s);
    // 9 is the workbook format's code for A4.
    EXPECT_EQ(print[u"paper"_s].toInt(), 9);

    // The three amounts side by side, each a number shown with two decimals.
    const qsizetype first = head.indexOf(u"总投入"_s);
    EXPECT_EQ(head.mid(first, 3), (QStringList{u"总投入"_s, u"申请经费"_s, u"自筹经费"_s}));
    const QJsonArray csvHead = readTable(u"csv"_s, path(u"表.csv"_s))[u"rows"_s][0].toArray();
    EXPECT_EQ(texts(csvHead), head); // the CSV has the same columns
    int amounts = 0;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        for (qsizetype c = first; c < first + 3; ++c) {
            // A cell without a number is skipped here, so the count below makes sure that the loop
            // really compared some.
            if (!rows[r].toArray()[c].isDouble())
                continue;
            EXPECT_EQ(formats[r].toArray()[c].toString(), u"0.00"_s) << r << ' ' << c;
            ++amounts;
        }
        EXPECT_EQ(formats[r].toArray()[head.indexOf(u"问题数"_s)].toString(), u"General"_s);
    }
    EXPECT_GE(amounts, 3);

    // Each finding with whom to call about it.
    const QJsonObject listed = book[u"问题"_s].toObject();
    const QJsonArray findings = listed[u"rows"_s].toArray();
    ASSERT_GE(findings.size(), 2);
    EXPECT_EQ(texts(findings[0]), (QStringList{u"文件"_s, u"课题名称"_s, u"课题负责人"_s, u"手机"_s,
                                               u"字段"_s, u"问题"_s, u"级别"_s}));
    // The summary keeps folder and file in two columns while a finding has them in one, so the key
    // joins them with a slash.
    std::map<QString, QStringList> byFile;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList row = texts(rows[r]);
        byFile[row[0] + u'/' + row[1]] = row;
    }
    for (qsizetype r = 1; r < findings.size(); ++r) {
        const QStringList finding = texts(findings[r]);
        SCOPED_TRACE(finding.join(u' ').toStdString());
        // Checked first because operator[] would insert an empty row for an unknown file, and
        // indexing that row would be out of range.
        ASSERT_TRUE(byFile.count(finding[0]));
        const QStringList& row = byFile[finding[0]];
        EXPECT_EQ(finding[1], row[project]);
        EXPECT_EQ(finding[2], row[head.indexOf(u"课题负责人"_s)]);
        EXPECT_EQ(finding[3], row[head.indexOf(u"手机"_s)]);
        // Without this, two blank telephone numbers would pass as equal.
        EXPECT_FALSE(finding[3].isEmpty());
    }
}

TEST_F(CheckOutputs, APathNamedInCodePage936IsReadByItsOwnBytes)
{
    // 张三 in GBK, as a Windows archive unpacks; no QString holds these bytes.
    const CheckRun result =
        runShell(u"n=$(printf '\\325\\305\\310\\375') && mkdir \"$n\" && cp \"$1\"/* \"$n\"/ && "
                 u"\"$0\" \"$n\"; status=$?; rm -rf \"$n\"; exit $status"_s,
                 {path(u"收件/"_s + kZhang)});
    // The status is saved before the folder is removed, or the status of rm would take its place.
    // The shell also makes and removes the folder, since its name cannot be passed through Qt.
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    // The path mixes encodings, the folder in GBK and the file in UTF-8, and the report has to
    // show both as readable UTF-8.
    EXPECT_EQ(QString::fromUtf8(result.out),
              u"通过  张三/"_s + kZhang +
                  u".xml\n共 1 份申报：通过 1 份，警告 0 份，有问题 0 份。\n"_s);
}

TEST_F(CheckOutputs, VersionAndTheSameMessageForEveryWrongArgument)
{
    const CheckRun version = run({u"--version"_s});
    EXPECT_EQ(version.exitCode, 0);
    // QUELT_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(version.out, "quelt-check " QUELT_VERSION "\n");
    const CheckRun help = run({u"-h"_s});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("用法：quelt-check [选项] 路径...\n"));
    for (const char* option : {"--csv", "--xlsx", "--template", "--jobs", "--version"})
        EXPECT_TRUE(help.out.contains(option)) << option;

    const struct
    {
        QStringList arguments;
        QString why;
    } cases[] = {
        {{u"--colour"_s, u"收件"_s}, u"未知选项 --colour"_s},
        {{u"收件"_s, u"--csv"_s}, u"选项 --csv 缺少参数"_s},
        {{u"--version=2"_s}, u"选项 --version 不带参数"_s},
        {{u"--jobs"_s, u"0"_s, u"收件"_s}, u"--jobs 需要 1 到 1024 之间的整数，而不是 0"_s},
        {{u"--csv"_s, u"a.csv"_s, u"--csv"_s, u"b.csv"_s, u"收件"_s}, u"选项 --csv 只能给一次"_s},
        {{}, u"没有给出要检查的路径"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CheckRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.out, QByteArray());
        // Compared whole: the reason, the usage line and the hint are the same for each mistake,
        // and nothing else is printed.
        EXPECT_EQ(result.err, u"quelt-check: "_s + c.why +
                                  u"\n用法：quelt-check [选项] 路径...\n"
                                  u"请使用 quelt-check --help 查看全部选项。\n"_s);
    }
    // One refused case named a.csv before its mistake; the arguments are judged as a whole before
    // an output is created.
    EXPECT_FALSE(QFile::exists(path(u"a.csv"_s)));
}

} // namespace
