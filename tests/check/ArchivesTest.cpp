// quelt-check over archives as applicants send them: every format read as a folder, archives
// inside archives, passwords, entries that yield no application, doubled paths, files that
// load with no record, and no temporary file on the way.
#include "Batch.h"
#include "CheckProcess.h"
#include "Received.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using checkprocess::python;
using checkprocess::run;

namespace {

const QString kGood =
    QStringLiteral(QUELT_TEST_DATA "/check/received/01 合格/张三（江苏省环境科学研究院）");
const QString kGoodXml = u"张三（江苏省环境科学研究院）.xml"_s;

// Zips the files below a folder, their paths below it as names (UTF-8, flagged);
// extra: (name, text) entries written as they are.
const QString kZip = u"import os, sys, zipfile\n"
                     u"out, root = sys.argv[1], sys.argv[2]\n"
                     u"with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                     u"    for base, dirs, files in sorted(os.walk(root)):\n"
                     u"        for f in sorted(files):\n"
                     u"            p = os.path.join(base, f)\n"
                     u"            z.write(p, os.path.relpath(p, root))\n"
                     u"    for i in range(3, len(sys.argv), 2):\n"
                     u"        z.writestr(sys.argv[i], sys.argv[i + 1])\n"_s;

// A tar of a folder; the second argument the compression ('', 'gz', 'bz2', 'xz'), names in
// GBK bytes as an archiver on a Chinese Windows writes them.
const QString kTar = u"import sys, tarfile\n"
                     u"out, mode, root = sys.argv[1], sys.argv[2], sys.argv[3]\n"
                     u"with tarfile.open(out, 'w:' + mode, format=tarfile.GNU_FORMAT,\n"
                     u"                  encoding='gbk') as t:\n"
                     u"    t.add(root, arcname='张三')\n"_s;

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

void write(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

bool sevenZip(const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(u"7z"_s, QStringList{u"a"_s, u"-bd"_s, u"-bso0"_s} + arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

bool makeRar(const QStringList& arguments)
{
    return python(QStringLiteral("import runpy, sys; sys.argv = sys.argv[1:]; "
                                 "runpy.run_path(sys.argv[0], run_name='__main__')"),
                  QStringList{QStringLiteral(QUELT_MAKE_RAR)} + arguments);
}

class Archives : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // src/张三: the good application and its attachments.
        ASSERT_TRUE(QDir().mkpath(path(u"src"_s)));
        ASSERT_EQ(QProcess::execute(u"cp"_s, {u"-a"_s, kGood, path(u"src/张三"_s)}), 0);
        ASSERT_TRUE(QFile::rename(path(u"src/张三/"_s + kGoodXml), path(u"src/张三/张三.xml"_s)));
    }
    QString path(const QString& name) const { return FDir.filePath(name); }

    // The RAR entries of src/张三 as make-rar.py takes them.
    QStringList rarEntries() const
    {
        QStringList entries = {u"张三/="_s};
        for (const QString& name : {u"张三.xml"_s, u"申报书.doc"_s, u"预算表.xls"_s})
            entries << u"张三/"_s + name + u'=' + path(u"src/张三/"_s + name);
        return entries;
    }

    QTemporaryDir FDir;
};

using checkprocess::Said;
using Paths = std::map<QString, Said>;

const QString kPassword = u"问题  文件：有密码，无法检查"_s;

Said passed()
{
    return {u"通过"_s, {}, {}};
}

Said problem(const QString& finding)
{
    return {u"有问题"_s, {finding}, {}};
}

Said skipped(const QString& reason)
{
    return {u"跳过"_s, {}, reason};
}

Paths said(const checkprocess::Run& result)
{
    return checkprocess::parse(result.out).paths;
}

} // namespace

TEST_F(Archives, EveryFormatIsReadAsAFolder)
{
    const struct
    {
        QString name;
        std::function<bool()> make;
    } cases[] = {
        {u"a.zip"_s,
         [&] {
             return python(kZip, {path(u"a.zip"_s), path(u"src"_s)});
         }},
        {u"a.7z"_s,
         [&] {
             return sevenZip({path(u"a.7z"_s), u"张三"_s}, path(u"src"_s));
         }},
        {u"a.tar"_s,
         [&] {
             return python(kTar, {path(u"a.tar"_s), u""_s, path(u"src/张三"_s)});
         }},
        {u"a.tar.gz"_s,
         [&] {
             return python(kTar, {path(u"a.tar.gz"_s), u"gz"_s, path(u"src/张三"_s)});
         }},
        {u"a.tar.bz2"_s,
         [&] {
             return python(kTar, {path(u"a.tar.bz2"_s), u"bz2"_s, path(u"src/张三"_s)});
         }},
        {u"a.tar.xz"_s,
         [&] {
             return python(kTar, {path(u"a.tar.xz"_s), u"xz"_s, path(u"src/张三"_s)});
         }},
        {u"a4.rar"_s,
         [&] {
             return makeRar(QStringList{u"4"_s, path(u"a4.rar"_s)} + rarEntries());
         }},
        {u"a5.rar"_s,
         [&] {
             return makeRar(QStringList{u"5"_s, path(u"a5.rar"_s)} + rarEntries());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(c.make());
        const checkprocess::Run result = run({c.name}, FDir.path());
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // The attachments were found beside the application: it passes.
        EXPECT_EQ(said(result), (Paths{{c.name + u"/张三/张三.xml"_s, passed()}}));
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    }
}

TEST_F(Archives, ArchivesInsideArchivesToThreeLevels)
{
    // a.zip holds b.7z, which holds c.tar.gz, which holds the application; d.zip holds
    // e.zip holds f.zip holds g.zip, one level too deep to be opened.
    ASSERT_TRUE(QDir().mkpath(path(u"l3"_s)));
    ASSERT_TRUE(python(kTar, {path(u"l3/c.tar.gz"_s), u"gz"_s, path(u"src/张三"_s)}));
    ASSERT_TRUE(QDir().mkpath(path(u"l2"_s)));
    ASSERT_TRUE(sevenZip({path(u"l2/b.7z"_s), u"c.tar.gz"_s}, path(u"l3"_s)));
    ASSERT_TRUE(python(kZip, {path(u"a.zip"_s), path(u"l2"_s)}));

    ASSERT_TRUE(QDir().mkpath(path(u"g"_s)));
    ASSERT_TRUE(python(kZip, {path(u"g/g.zip"_s), path(u"src"_s)}));
    for (const auto& [inner, outer] :
         {std::pair{u"g"_s, u"f"_s}, std::pair{u"f"_s, u"e"_s}, std::pair{u"e"_s, u"d"_s}}) {
        ASSERT_TRUE(QDir().mkpath(path(outer)));
        ASSERT_TRUE(python(kZip, {path(outer + u'/' + outer + u".zip"_s), path(inner)}));
    }
    const checkprocess::Run result = run({u"a.zip"_s, u"d/d.zip"_s}, FDir.path());
    EXPECT_EQ(said(result), (Paths{{u"a.zip/b.7z/c.tar.gz/张三/张三.xml"_s, passed()},
                                   {u"d/d.zip/e.zip/f.zip/g.zip"_s,
                                    skipped(u"压缩包套了 4 层，太深，未打开"_s)}}))
        << result.err.toStdString();
    EXPECT_TRUE(checkprocess::parse(result.out).totals.contains(u"另跳过 1 项"_s))
        << result.out.toStdString();

    // Where the walk found it, the application reads back byte for byte through the three
    // archives (as the office window opens it).
    TReceived received;
    FindReceived({QFile::encodeName(path(u"a.zip"_s))}, {u"a.zip"_s}, &received);
    ASSERT_EQ(received.Candidates.size(), 1u);
    const TCandidate& candidate = received.Candidates.front();
    const TFolder& folder = received.Folders[candidate.Folder];
    ASSERT_TRUE(folder.Archive);
    EXPECT_EQ(folder.Archive->Chain.size(), 2u);
    const TFolderEntry& entry = folder.Entries[candidate.Entry];
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(ReadArchiveEntry(*folder.Archive, entry.Ordinal, entry.Raw, &bytes, &error))
        << error.toStdString();
    EXPECT_EQ(bytes, bytesOf(path(u"src/张三/张三.xml"_s)));
    // A name that does not match what the archive holds there: it changed since.
    EXPECT_FALSE(ReadArchiveEntry(*folder.Archive, entry.Ordinal, "other.xml", &bytes, &error));
    EXPECT_EQ(error, u"压缩包在检查后已改变"_s);
}

TEST_F(Archives, APasswordIsAProblemNamingTheEntryOrTheArchive)
{
    const struct
    {
        QString name;
        QStringList sevenZip; // 7z's options, or empty for a RAR 4 by the helper
        QString shown;        // what the report names
    } cases[] = {
        {u"headers.7z"_s, {u"-pSECRET"_s, u"-mhe=on"_s}, u"headers.7z"_s},
        {u"entries.7z"_s, {u"-pSECRET"_s}, u"entries.7z/张三/张三.xml"_s},
        {u"entries.zip"_s, {u"-tzip"_s, u"-pSECRET"_s}, u"entries.zip/张三/张三.xml"_s},
        {u"entry.rar"_s, {}, u"entry.rar/张三/张三.xml"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (c.sevenZip.isEmpty())
            ASSERT_TRUE(
                makeRar(QStringList{u"4"_s, path(c.name), u"--encrypted"_s, u"张三/张三.xml"_s} +
                        rarEntries()));
        else
            ASSERT_TRUE(
                sevenZip(c.sevenZip + QStringList{path(c.name), u"张三"_s}, path(u"src"_s)));
        const checkprocess::Run result = run({c.name}, FDir.path());
        // An entry that could not be read: the exit status says so.
        EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
        EXPECT_EQ(said(result), (Paths{{c.shown, problem(kPassword)}}));
    }
    // An archive with a password inside another: named where it lies.
    ASSERT_TRUE(QDir().mkpath(path(u"inner"_s)));
    ASSERT_TRUE(QFile::copy(path(u"headers.7z"_s), path(u"inner/headers.7z"_s)));
    ASSERT_TRUE(python(kZip, {path(u"outer.zip"_s), path(u"inner"_s)}));
    const checkprocess::Run inner = run({u"outer.zip"_s}, FDir.path());
    EXPECT_EQ(said(inner), (Paths{{u"outer.zip/headers.7z"_s, problem(kPassword)}}));

    // Only an attachment has a password: the application is checked, the attachment named.
    ASSERT_TRUE(makeRar(
        QStringList{u"4"_s, path(u"attachment.rar"_s), u"--encrypted"_s, u"张三/预算表.xls"_s} +
        rarEntries()));
    const checkprocess::Run result = run({u"attachment.rar"_s}, FDir.path());
    EXPECT_EQ(said(result), (Paths{{u"attachment.rar/张三/张三.xml"_s,
                                    problem(u"问题  文件：“预算表.xls”有密码，无法检查"_s)}}));
}

TEST_F(Archives, EntriesThatYieldNoApplicationAreListedWithWhy)
{
    // 收件 as the office receives it: one good archive with some entries no check may read,
    // a folder with no application, an archive with none, files of formats not read.
    const QString inbox = path(u"收件"_s);
    ASSERT_TRUE(QDir().mkpath(inbox));
    QString deep;
    for (int i = 0; i < 100; ++i)
        deep += u"层/"_s;
    ASSERT_TRUE(python(kZip, {inbox + u"/好.zip"_s, path(u"src"_s), u"../外面.xml"_s, u"x"_s,
                              u"/etc/绝对.xml"_s, u"x"_s, deep + u"深.xml"_s, u"x"_s}));
    write(inbox + u"/甲/申报书.docx"_s, "docx");
    ASSERT_TRUE(QDir().mkpath(path(u"doc"_s)));
    write(path(u"doc/申报书.doc"_s), "doc");
    ASSERT_TRUE(python(kZip, {inbox + u"/乙.zip"_s, path(u"doc"_s)}));
    write(inbox + u"/丙.arj"_s, QByteArray("\x60\xea not an archive libarchive reads"));
    write(inbox + u"/丁.rar"_s, QByteArray("no RAR signature at all"));
    write(inbox + u"/说明.txt"_s, "请查收");
    write(inbox + u"/Thumbs.db"_s, "litter a system leaves");

    const QString csv = path(u"表.csv"_s);
    const checkprocess::Run result = run({u"--csv"_s, csv, u"收件"_s}, FDir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const Paths expected = {
        {u"收件/好.zip/张三/张三.xml"_s, passed()},
        {u"收件/好.zip/../外面.xml"_s, skipped(u"路径在压缩包之外，未读取"_s)},
        {u"收件/好.zip//etc/绝对.xml"_s, skipped(u"路径在压缩包之外，未读取"_s)},
        {u"收件/好.zip/层/……/深.xml"_s, skipped(u"路径有 101 层，太深，未读取"_s)},
        {u"收件/甲"_s, skipped(u"没有申报文件"_s)},
        {u"收件/乙.zip"_s, skipped(u"没有申报文件"_s)},
        {u"收件/丙.arj"_s, skipped(u"无法读取的压缩格式"_s)},
        {u"收件/丁.rar"_s, skipped(u"无法读取的压缩格式"_s)},
        {u"收件/说明.txt"_s, skipped(u"没有申报文件"_s)},
    };
    EXPECT_EQ(said(result), expected) << result.out.toStdString();
    EXPECT_TRUE(checkprocess::parse(result.out).totals.contains(u"另跳过 8 项"_s))
        << result.out.toStdString();

    // The table has a row for each, with its reason.
    QProcess reader;
    reader.start(QStringLiteral(QUELT_PYTHON), {QStringLiteral(QUELT_READ_TABLE), u"csv"_s, csv});
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QJsonArray rows =
        QJsonDocument::fromJson(reader.readAllStandardOutput()).object()[u"rows"_s].toArray();
    ASSERT_EQ(size_t(rows.size()), 1 + expected.size());
    Paths tabled;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QJsonArray cells = rows[r].toArray();
        const QString shown = cells[0].toString() + u'/' + cells[1].toString();
        tabled[shown] = cells[2].toString() == u"跳过"_s ? skipped(cells[4].toString())
                                                         : Said{cells[2].toString(), {}, {}};
    }
    EXPECT_EQ(tabled, expected);
}

TEST_F(Archives, APathTheArchiveHoldsTwiceIsNamedAndCheckedOnce)
{
    // The second 张三/张三.xml is damaged; the first is checked, the second named.
    const QString twice = u"import sys, zipfile, warnings\n"
                          u"warnings.simplefilter('ignore')\n"
                          u"root = sys.argv[2]\n"
                          u"with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          u"    for name in ('张三.xml', '申报书.doc', '预算表.xls'):\n"
                          u"        z.write(root + '/' + name, '张三/' + name)\n"
                          u"    z.writestr('张三/张三.xml', 'broken <')\n"_s;
    ASSERT_TRUE(python(twice, {path(u"twice.zip"_s), path(u"src/张三"_s)}));
    const checkprocess::Run result = run({u"twice.zip"_s}, FDir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(said(result),
              (Paths{{u"twice.zip/张三/张三.xml"_s,
                      problem(u"问题  文件：压缩包中有 2 个同名的“张三.xml”（第 1 项、第 4 项），"
                              u"只检查了第 1 项"_s)}}));
}

TEST_F(Archives, ANodeBeforeTheRootLeavesADamagedApplication)
{
    const QByteArray good = bytesOf(path(u"src/张三/张三.xml"_s));
    const qsizetype declarationEnd = good.indexOf("?>") + 2;
    ASSERT_GT(declarationEnd, 2);
    for (const QByteArray& node :
         {QByteArray("<!-- 由某系统导出 -->"), QByteArray("<?xml-stylesheet href=\"a.xsl\"?>"),
          QByteArray("<!DOCTYPE Root>")}) {
        SCOPED_TRACE(node.toStdString());
        QByteArray bytes = good;
        bytes.insert(declarationEnd, "\r\n" + node);
        write(path(u"src/张三/张三.xml"_s), bytes);
        ASSERT_TRUE(python(kZip, {path(u"a.zip"_s), path(u"src"_s)}));
        for (const QString& named : {u"src/张三"_s, u"a.zip"_s}) {
            const checkprocess::Run result = run({named}, FDir.path());
            EXPECT_EQ(result.exitCode, 1) << result.out.toStdString();
            EXPECT_EQ(
                said(result),
                (Paths{{named + (named.endsWith(u".zip"_s) ? u"/张三"_s : u""_s) + u"/张三.xml"_s,
                        problem(u"问题  文件：根元素前有注释或声明，读不到记录"_s)}}));
        }
    }
}

TEST_F(Archives, NoTemporaryFileIsNeeded)
{
    // Names in an archive and names on disk that are not UTF-8 are read from memory.
    ASSERT_TRUE(python(kZip, {path(u"a.zip"_s), path(u"src"_s)}));
    ASSERT_TRUE(sevenZip({path(u"a.7z"_s), u"张三"_s}, path(u"src"_s)));
    QStringEncoder gbk("GBK");
    const QByteArray gbkName =
        QFile::encodeName(path(u"src/张三"_s)) + '/' + QByteArray(gbk.encode(u"申报人.xml"_s));
    ASSERT_EQ(
        ::rename(QFile::encodeName(path(u"src/张三/张三.xml"_s)).constData(), gbkName.constData()),
        0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, path(u"没有这个文件夹"_s));
    // Each on its own: the three are the same project, which would be a warning.
    for (const auto& [named, shown] : {std::pair{u"a.zip"_s, u"a.zip/张三/张三.xml"_s},
                                       std::pair{u"a.7z"_s, u"a.7z/张三/张三.xml"_s},
                                       std::pair{u"src"_s, u"src/张三/申报人.xml"_s}}) {
        const checkprocess::Run result = run({named}, FDir.path(), environment);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(said(result), (Paths{{shown, passed()}}));
    }
    ::unlink(gbkName.constData());
}

TEST_F(Archives, NamesReadTheSameInEveryLocale)
{
    // GBK names of a zip and a RAR 4, UTF-16 names of a 7z, whatever locale the office has.
    const QString archives = QStringLiteral(QUELT_TEST_DATA "/check/received/13 压缩包");
    const QStringList named = {u"赵六（苏州科技大学）.zip"_s, u"郑一（南京邮电大学）.rar"_s,
                               u"周九（江苏大学）.7z"_s};
    QString first;
    for (const QString& locale : {u"C.UTF-8"_s, u"C"_s, u"POSIX"_s}) {
        SCOPED_TRACE(locale.toStdString());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LC_ALL"_s, locale);
        environment.insert(u"LANG"_s, locale);
        const checkprocess::Run result = run(named, archives, environment);
        EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
        EXPECT_EQ(said(result)
                      [u"郑一（南京邮电大学）.rar/郑一（南京邮电大学）/郑一（南京邮电大学）.xml"_s],
                  passed())
            << result.out.toStdString();
        if (first.isEmpty())
            first = result.out;
        EXPECT_EQ(result.out, first);
    }
}
