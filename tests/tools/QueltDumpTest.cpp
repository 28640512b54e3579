/*
 * Runs quelt-dump as a child process and compares its exit code, standard output and standard
 * error with what each case expects. Most tests go through runDump, which starts the tool, waits
 * for its end and hands back a DumpRun; those that write a file then dump it again or give it to
 * xmllint, so the tool's own reader is not the sole judge. The exit codes pinned here are 0 for
 * success, 1 for a failed load, 2 for a failed save and 64 for wrong arguments. Each test works in
 * a temporary folder of its own, and main creates the QCoreApplication before any test runs.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct DumpRun
{
    // Stays -1 when the tool did not start, crashed or ran out of time. No test expects -1, so
    // such a run fails at the exit code comparison.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Gives the arguments to the tool as a list, without a shell, so spaces and backslashes in them
// need no quoting. It returns a value and so cannot use ASSERT; a failed run comes back as an
// untouched DumpRun instead.
DumpRun runDump(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUELT_DUMP), arguments);
    DumpRun run;
    // A process that crashed has no meaningful exit code, so the exit status is looked at before
    // the code is read.
    if (!process.waitForStarted() || !process.waitForFinished(60000) ||
        process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The macro and the slash are joined by the preprocessor into one literal, which QStringLiteral
// needs; the name is added at run time.
QString data(const QString& name)
{
    return QStringLiteral(QUELT_DOCUMENT_TEST_DATA "/") + name;
}

// A file quelt-dump wrote must be well-formed XML to another reader, in its declared encoding.
void expectStrictlyWellFormed(const QString& file)
{
    QProcess xmllint;
    xmllint.start(u"xmllint"_s, {u"--noout"_s, u"--nonet"_s, u"--huge"_s, file});
    // ASSERT leaves this helper only, not the test that called it, so a test goes on after a
    // failure here.
    ASSERT_TRUE(xmllint.waitForFinished(60000)) << "xmllint did not run";
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

// The whole of standard error for partial.xml, path included. It is built before main runs, so it
// may use nothing that needs the application object.
const QByteArray PartialError = "文件 " + data(u"partial.xml"_s).toUtf8() +
                                " 的第 3 个记录元素（“c”）的长度限制无效：'abc' 不是有效的整数值\n";

// googletest makes a new fixture object for each test, so files of one test are never seen by
// another; the folder goes with the object.
class QueltDump : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return FDir.filePath(name); }

    // EXPECT is used because ASSERT needs a function returning void. The file is closed when the
    // local QFile goes out of scope, so its bytes are on disk before the tool is started on the
    // returned name.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

private:
    QTemporaryDir FDir;
};

// Pins the line format: key, caption, value and limit, parted by tabs. A tab, CR, LF or backslash
// inside a field is written as an escape, so one record stays one line: k\ey comes out as k\\ey.
// An empty limit prints as 0 and +7 as 7.
TEST_F(QueltDump, PrintsEveryRecordWithEscapes)
{
    const QString file =
        write(u"in.xml"_s,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<A>\n"
              "  <F key=\"plain\"><c>caption</c><v>value</v><m>50</m></F>\n"
              "  <F key=\"k\\ey\"><c>tab\there</c><v>line&#13;\nnext\\end</v><m>-3</m></F>\n"
              "  <F key=\"empty\"><c/><v/><m/></F>\n"
              "  <F key=\"\xE8\xAF\xBE\"><c>\xE2\x82\xAC</c><v>\xF0\x9F\x98\x80</v><m>+7</m></F>\n"
              "</A>\n");
    const DumpRun run = runDump({file});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QByteArray("plain\tcaption\tvalue\t50\n"
                                  "k\\\\ey\ttab\\there\tline\\r\\nnext\\\\end\t-3\n"
                                  "empty\t\t\t0\n"
                                  "\xE8\xAF\xBE\t\xE2\x82\xAC\t\xF0\x9F\x98\x80\t7\n"));
    EXPECT_EQ(run.err, QByteArray());
}

TEST_F(QueltDump, PrintsAGB2312FileAsUTF8)
{
    const DumpRun run = runDump({data(u"gb2312-values.xml"_s)});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(run.out),
              u"kyName\t课题名称\t长江流域水污染防治研究\t50\n"
              u"declareDept\t申报单位\t环境科学研究院\t50\n"
              u"itemInvContent\t项目研究内容\t第一行\\r\\n第二行\t2000\n"_s);
}

// Under LC_ALL=C a program that encodes by the locale would lose the Chinese text. Comparing the
// two runs is not enough, as both could be empty or wrong in the same way, hence the search for
// the bytes of one known character.
TEST_F(QueltDump, OutputIsUTF8WhateverTheLocale)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C"_s);
    environment.insert(u"LANG"_s, u"C"_s);
    const DumpRun c = runDump({data(u"gb2312-values.xml"_s)}, environment);
    const DumpRun usual = runDump({data(u"gb2312-values.xml"_s)});
    EXPECT_EQ(c.exitCode, 0);
    EXPECT_EQ(c.out, usual.out);
    EXPECT_TRUE(c.out.contains("\xE8\xAF\xBE")); // 课 in UTF-8
}

// The bad limit is in the third record, yet nothing of the records before it may reach standard
// output: printing has to wait until the whole file has loaded.
TEST_F(QueltDump, FailedLoadPrintsOnlyTheError)
{
    const DumpRun run = runDump({data(u"partial.xml"_s)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_EQ(run.err, PartialError);
}

TEST_F(QueltDump, MissingFileFails)
{
    const QString missing = path(u"missing.xml"_s);
    const DumpRun run = runDump({missing});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_EQ(QString::fromUtf8(run.err),
              u"无法读取文件 %1：无法打开（文件或文件夹不存在）\n"_s.arg(missing));
}

// With --get the line holds just the value and the limit, without key and caption. The second and
// third cases show that the key is matched without regard to ASCII case, and the third that a line
// break is still escaped.
TEST_F(QueltDump, GetPrintsValueAndLimit)
{
    const struct
    {
        const char* key;
        QByteArray line;
    } cases[] = {
        {"kyName", "\xE9\x95\xBF\xE6\xB1\x9F\xE6\xB5\x81\xE5\x9F\x9F\xE6\xB0\xB4\xE6\xB1\xA1"
                   "\xE6\x9F\x93\xE9\x98\xB2\xE6\xB2\xBB\xE7\xA0\x94\xE7\xA9\xB6\t50\n"},
        {"KYNAME", "\xE9\x95\xBF\xE6\xB1\x9F\xE6\xB5\x81\xE5\x9F\x9F\xE6\xB0\xB4\xE6\xB1\xA1"
                   "\xE6\x9F\x93\xE9\x98\xB2\xE6\xB2\xBB\xE7\xA0\x94\xE7\xA9\xB6\t50\n"},
        {"iteminvcontent", "\xE7\xAC\xAC\xE4\xB8\x80\xE8\xA1\x8C\\r\\n\xE7\xAC\xAC\xE4\xBA\x8C"
                           "\xE8\xA1\x8C\t2000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const DumpRun run =
            runDump({data(u"gb2312-values.xml"_s), u"--get"_s, QString::fromUtf8(c.key)});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.line);
    }
}

TEST_F(QueltDump, GetAfterAFailedLoadPrintsOnlyTheError)
{
    const DumpRun run = runDump({data(u"partial.xml"_s), u"--get"_s, u"a"_s});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_EQ(run.err, PartialError);
}

TEST_F(QueltDump, SetAndSaveWritesTheValues)
{
    const QString out = path(u"out.xml"_s);
    const DumpRun run =
        runDump({data(u"gb2312-values.xml"_s), u"--set"_s, u"kyName=新\\t名\\\\称"_s, u"--set"_s,
                 u"declareDept=a=b"_s, u"--set"_s, u"itemInvContent=x\\r\\ny\\n\U0001F600"_s,
                 u"--set"_s, u"KYNAME=最后"_s, u"--save"_s, out});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_EQ(run.err, QByteArray());

    // The file stays GB2312; what it lacks comes as references.
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    // GB2312 has no code for U+1F600, so the character can survive only as a reference; the dump
    // further down shows that it is read back as the same character.
    EXPECT_TRUE(bytes.contains("&#x1F600;"));
    expectStrictlyWellFormed(out);

    const DumpRun dump = runDump({out});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(dump.out),
              u"kyName\t课题名称\t最后\t50\n"
              u"declareDept\t申报单位\ta=b\t50\n"
              u"itemInvContent\t项目研究内容\tx\\r\\ny\\n\U0001F600\t2000\n"_s);
}

// Compares the dumps of both files, not their bytes, so the layout of the XML may differ as long
// as the records are the same.
TEST_F(QueltDump, SaveWithoutSetWritesTheDocumentAgain)
{
    const QString out = path(u"copy.xml"_s);
    const DumpRun run = runDump({data(u"gb2312-values.xml"_s), u"--save"_s, out});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(runDump({out}).out, runDump({data(u"gb2312-values.xml"_s)}).out);
    expectStrictlyWellFormed(out);
}

// A value for a key the file has no record of would go nowhere: nothing is written.
TEST_F(QueltDump, SetOfAKeyWithoutARecordIsAnError)
{
    const QString out = path(u"out.xml"_s);
    const DumpRun run = runDump({data(u"gb2312-values.xml"_s), u"--set"_s, u"kyName=x"_s,
                                 u"--set"_s, u"noSuchKey=VALUE"_s, u"--save"_s, out});
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.out, QByteArray());
    // Both paths are put in by one arg() call, so a percent sign with a digit in the first path is
    // not taken for a placeholder.
    EXPECT_TRUE(QString::fromUtf8(run.err).startsWith(
        u"quelt-dump: 文件 %1 中没有键为“noSuchKey”的记录，%2 未写入\n"_s.arg(
            data(u"gb2312-values.xml"_s), out)))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

// The folder in the path is never created, so the load succeeds and the save alone fails; that is
// what tells code 2 from code 1.
TEST_F(QueltDump, FailedSaveExitsWithTwo)
{
    const QString out = path(u"no folder/out.xml"_s);
    const DumpRun run =
        runDump({data(u"gb2312-values.xml"_s), u"--set"_s, u"kyName=x"_s, u"--save"_s, out});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(QString::fromUtf8(run.err),
              u"文件 %1 未写入：无法创建（文件或文件夹不存在）\n"_s.arg(out));
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(QueltDump, FailedLoadSavesNothing)
{
    const QString out = path(u"out.xml"_s);
    const DumpRun run = runDump({data(u"partial.xml"_s), u"--set"_s, u"a=x"_s, u"--save"_s, out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, PartialError);
    EXPECT_FALSE(QFile::exists(out));
}

// The result of the copy is not looked at: were the file not there, the run would end with a
// failed load and not with 0.
TEST_F(QueltDump, FileNamesOutsideASCII)
{
    QFile::copy(data(u"gb2312-values.xml"_s), path(u"申报 书.xml"_s));
    const QString out = path(u"保存 后.xml"_s);
    EXPECT_EQ(
        runDump({path(u"申报 书.xml"_s), u"--set"_s, u"kyName=x"_s, u"--save"_s, out}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_EQ(runDump({out, u"--get"_s, u"kyName"_s}).out, QByteArray("x\t50\n"));
    expectStrictlyWellFormed(out);
}

TEST_F(QueltDump, HelpExitsWithZero)
{
    for (const QString& flag : {u"--help"_s, u"-h"_s}) {
        const DumpRun run = runDump({flag});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith("用法：quelt-dump FILE\n")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("--get")) << run.out.toStdString();
        EXPECT_EQ(run.err, QByteArray());
    }
}

// Each case must end before anything is written. They share one output path, which is checked once
// after the loop, so a case that did write it would be noticed there without being named.
TEST_F(QueltDump, WrongArgumentsExitWith64)
{
    const QString file = data(u"gb2312-values.xml"_s);
    const QString out = path(u"out.xml"_s);
    const std::vector<QStringList> cases = {
        {},
        {file, file},
        {file, u"--get"_s},
        {file, u"--get"_s, u"a"_s, u"--get"_s, u"b"_s},
        {file, u"--set"_s, u"noequals"_s, u"--save"_s, out},
        {file, u"--set"_s, u"a=b"_s}, // nowhere to save
        {file, u"--set"_s, u"a=bad\\xescape"_s, u"--save"_s, out},
        {file, u"--set"_s, u"a=trailing\\"_s, u"--save"_s, out},
        {file, u"--save"_s},
        {file, u"--save"_s, out, u"--save"_s, out},
        {file, u"--get"_s, u"a"_s, u"--save"_s, out},
        {file, u"--verbose"_s},
        {u"--get"_s, u"a"_s}, // no FILE
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const DumpRun run = runDump(arguments);
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_TRUE(run.err.startsWith("quelt-dump: "));
        EXPECT_TRUE(run.err.contains("用法：quelt-dump")) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out));
}

// A full path starts with a slash and could never be taken for an option. The file is therefore
// named --get and opened by its bare name from its own folder, which is why QProcess is used
// directly here and not runDump.
TEST_F(QueltDump, DoubleDashEndsTheOptions)
{
    QFile::copy(data(u"gb2312-values.xml"_s), path(u"--get"_s));
    QProcess process;
    // An empty name gives the temporary folder itself.
    process.setWorkingDirectory(path({}));
    process.start(QStringLiteral(QUELT_DUMP), {u"--"_s, u"--get"_s});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("kyName\t"));
}

} // namespace

// A main of its own is needed because the application object must exist while the tests use
// QProcess; it lives on this stack frame until RUN_ALL_TESTS has returned.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
