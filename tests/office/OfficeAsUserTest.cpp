// The office window as a clerk runs it: a user without root's power over permissions
// (office-child, the window in a process of its own, run through runuser). Exports into
// places the user cannot write, batches the user cannot read, a recent-batches file that
// cannot be saved: each says in Chinese what was and was not done, leaves nothing half
// written, and the window goes on working.
#include "ChildProcess.h"
#include "PdfText.h"
#include "ThrowawayUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QString kReceived = QStringLiteral(QUELT_TEST_DATA "/check/received");
const QString kGood = kReceived + QStringLiteral("/01 合格");
const QString kZhang = QStringLiteral("张三（江苏省环境科学研究院）");
const QString kLi = QStringLiteral("李四（南京大学）");

// What one run of the window showed, by kind of line.
struct OfficeRun
{
    ChildResult result;
    QStringList messages; // "ICON\tTEXT"
    QStringList rows;     // "RESULT\tPATH\tFINDINGS\tATTACHMENTS"
    QStringList menu;     // "TEXT\tENABLED"
    QStringList summaries;

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }
    std::string all() const
    {
        return (messages + rows + menu + summaries).join(u'\n').toStdString() + '\n' +
               result.describe();
    }
};

class OfficeAsUser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        user = throwawayUser(&why);
        if (user.isEmpty())
            GTEST_SKIP() << why;
        const passwd* account = ::getpwnam(user.toLocal8Bit().constData());
        ASSERT_NE(account, nullptr);
        uid = account->pw_uid;
        gid = account->pw_gid;
        ASSERT_TRUE(FDir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0755), 0);
        home = userFolder(QStringLiteral("home"));
        runtime = userFolder(QStringLiteral("runtime"));
        mode(runtime, 0700);
        const OfficeRun probe = run({});
        if (probe.result.err.contains("Permission denied"))
            GTEST_SKIP() << "the user cannot reach the build: " << probe.result.describe();
    }

    QString path(const QString& name) const { return FDir.filePath(name); }

    // A folder of the user's own.
    QString userFolder(const QString& name)
    {
        const QString folder = path(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        give(folder);
        return folder;
    }

    // A folder of root's that others may read but not write.
    QString rootFolder(const QString& name)
    {
        const QString folder = path(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        return folder;
    }

    void give(const QString& file) const
    {
        EXPECT_EQ(::chown(QFile::encodeName(file).constData(), uid, gid), 0) << file.toStdString();
    }

    static void mode(const QString& file, mode_t bits)
    {
        EXPECT_EQ(::chmod(QFile::encodeName(file).constData(), bits), 0) << file.toStdString();
    }

    // A file of root's, readable by all.
    static void rootFile(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
        out.close();
        mode(file, 0644);
    }

    static QByteArray bytesOf(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                      QDir::Name);
    }

    OfficeRun run(const QStringList& commands) const
    {
        ChildOptions options;
        options.timeout = 120s;
        OfficeRun run;
        run.result = runChild(
            QStringList{systemProgram("runuser"), QStringLiteral("-u"), user, QStringLiteral("--"),
                        systemProgram("env"), QStringLiteral("HOME=") + home,
                        QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config"),
                        QStringLiteral("XDG_RUNTIME_DIR=") + runtime,
                        QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                        QStringLiteral(QUELT_OFFICE_CHILD),
                        QStringLiteral(QUELT_SOURCE_DIR "/data/Quelt.xml")} +
                commands,
            options);
        for (const QByteArray& line : run.result.out.split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            if (tab < 0)
                continue;
            const QByteArray kind = line.left(tab);
            const QString rest =
                QString::fromUtf8(line.mid(tab + 1)).replace(QStringLiteral("\\n"), u"\n"_s);
            if (kind == "message")
                run.messages << rest;
            else if (kind == "row")
                run.rows << rest;
            else if (kind == "menu")
                run.menu << rest;
            else if (kind == "summary")
                run.summaries << rest;
        }
        return run;
    }

    QString user;
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
    QString runtime;
    QTemporaryDir FDir;
};

TEST_F(OfficeAsUser, ATableThatCannotBeWrittenThereSaysNothingWasSavedAndLeavesNothing)
{
    const QString theirs = rootFolder(QStringLiteral("root"));
    const QString mine = userFolder(QStringLiteral("mine"));
    // A table left there by another user: the user may read it, not write it.
    const QString old = mine + QStringLiteral("/上次的汇总.csv");
    rootFile(old, "old\r\n");
    struct Case
    {
        const char* what;
        QString target;
    };
    for (const Case& c : {Case{"a workbook in a folder of root's", theirs + u"/汇总.xlsx"_s},
                          Case{"a CSV file in a folder of root's", theirs + u"/汇总.csv"_s},
                          Case{"a name without a suffix there", theirs + u"/汇总"_s},
                          Case{"root's file in the user's folder", old}}) {
        SCOPED_TRACE(c.what);
        const OfficeRun refused =
            run({QStringLiteral("open"), kGood, QStringLiteral("table"), c.target});
        ASSERT_TRUE(refused.result.exitedWith(0)) << refused.all();
        ASSERT_EQ(refused.rows.size(), 2) << refused.all();
        const QString message = refused.lastMessage();
        EXPECT_TRUE(message.startsWith(u"warning\t汇总表未能写入"_s)) << refused.all();
        EXPECT_TRUE(message.contains(u"没有权限"_s)) << refused.all();
        EXPECT_TRUE(message.endsWith(u"没有保存任何内容。"_s)) << refused.all();
    }
    EXPECT_EQ(entries(theirs), QStringList());
    EXPECT_EQ(entries(mine), QStringList{QStringLiteral("上次的汇总.csv")});
    EXPECT_EQ(bytesOf(old), QByteArray("old\r\n"));

    // Into the user's own folder it is written, and is theirs.
    const OfficeRun written = run({QStringLiteral("open"), kGood, QStringLiteral("table"),
                                   mine + QStringLiteral("/汇总.xlsx")});
    EXPECT_TRUE(written.lastMessage().startsWith(u"information\t已把 2 份申报的汇总表写入"_s))
        << written.all();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(mine + QStringLiteral("/汇总.xlsx")).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid);
}

TEST_F(OfficeAsUser, PdfsThatCannotBeWrittenSayWhichWereAndWhichWereNot)
{
    // A folder the user cannot write: nothing is written, and the message says so once.
    const QString theirs = rootFolder(QStringLiteral("root"));
    const OfficeRun refused = run({QStringLiteral("open"), kGood, QStringLiteral("pdf"), theirs});
    ASSERT_TRUE(refused.result.exitedWith(0)) << refused.all();
    ASSERT_EQ(refused.messages.size(), 1) << refused.all();
    EXPECT_EQ(refused.lastMessage(),
              u"warning\t没有导出任何 PDF 文件：文件夹 "_s + theirs + u" 不能写入（没有权限）。"_s)
        << refused.all();
    EXPECT_EQ(refused.summaries.last(), u"未导出 PDF 文件。"_s) << refused.all();
    EXPECT_EQ(entries(theirs), QStringList());

    // The user's folder, where one of the two names is a file of root's: asked about
    // replacing it, the other is written, the message names which was not and why, the
    // file of root's is as it was and nothing half written is left.
    const QString mine = userFolder(QStringLiteral("mine"));
    const QString blocked = mine + u'/' + kLi + QStringLiteral(".pdf");
    rootFile(blocked, "%PDF-old");
    const OfficeRun partly = run({QStringLiteral("open"), kGood, QStringLiteral("pdf"), mine});
    ASSERT_TRUE(partly.result.exitedWith(0)) << partly.all();
    ASSERT_EQ(partly.messages.size(), 2) << partly.all();
    EXPECT_TRUE(partly.messages[0].startsWith(u"question\t"_s)) << partly.all();
    EXPECT_EQ(partly.messages[1], u"warning\t已把 1 份申报的纸质表格导出为 PDF，保存在：\n  "_s +
                                      mine + u"\n1 份未能写入：\n  "_s + kLi +
                                      u".pdf（没有权限）"_s)
        << partly.all();
    EXPECT_EQ(entries(mine), (QStringList{kZhang + u".pdf"_s, kLi + u".pdf"_s}));
    EXPECT_EQ(bytesOf(blocked), QByteArray("%PDF-old"));
    EXPECT_TRUE(pdfText(mine + u'/' + kZhang + QStringLiteral(".pdf")).contains(u"张三"_s));

    // Both names root's files: none is written, and the message does not say any was.
    const QString both = userFolder(QStringLiteral("both"));
    for (const QString& name : {kZhang, kLi})
        rootFile(both + u'/' + name + QStringLiteral(".pdf"), "%PDF-old");
    const OfficeRun none = run({QStringLiteral("open"), kGood, QStringLiteral("pdf"), both});
    ASSERT_TRUE(none.result.exitedWith(0)) << none.all();
    EXPECT_EQ(none.lastMessage(), u"warning\t没有导出任何 PDF 文件（文件夹："_s + both +
                                      u"）。\n2 份未能写入：\n  "_s + kZhang +
                                      u".pdf（没有权限）\n  "_s + kLi + u".pdf（没有权限）"_s)
        << none.all();
    EXPECT_EQ(none.summaries.last(), u"已导出 0 个 PDF 文件。"_s) << none.all();
    EXPECT_EQ(entries(both), (QStringList{kZhang + u".pdf"_s, kLi + u".pdf"_s}));
}

// A colleague exported the same batch before: every name is their file. The message names
// the first twenty and counts the rest, so it stays a box the clerk can read and close.
TEST_F(OfficeAsUser, ManyPdfsThatCannotBeWrittenAreListedShort)
{
    const QString batch = path(QStringLiteral("收件"));
    QFile source(kGood + u'/' + kLi + u'/' + kLi + QStringLiteral(".xml"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray application = source.readAll();
    const QString colleague = userFolder(QStringLiteral("导出"));
    QStringList names;
    for (int i = 0; i < 25; ++i) {
        const QString name = QStringLiteral("第%1份").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(QDir().mkpath(batch + u'/' + name));
        rootFile(batch + u'/' + name + u'/' + name + QStringLiteral(".xml"), application);
        rootFile(colleague + u'/' + name + QStringLiteral(".pdf"), "%PDF-old");
        names << name + QStringLiteral(".pdf（没有权限）");
    }
    ASSERT_EQ(
        runChild({systemProgram("chmod"), QStringLiteral("-R"), QStringLiteral("a+rX"), batch})
            .exitCode,
        0);
    const OfficeRun none = run({QStringLiteral("open"), batch, QStringLiteral("pdf"), colleague});
    ASSERT_TRUE(none.result.exitedWith(0)) << none.all();
    ASSERT_EQ(none.rows.size(), 25) << none.all();
    EXPECT_EQ(none.lastMessage(), u"warning\t没有导出任何 PDF 文件（文件夹："_s + colleague +
                                      u"）。\n25 份未能写入：\n  "_s +
                                      names.mid(0, 20).join(u"\n  "_s) + u"\n  ……另有 5 份"_s)
        << none.all();
}

TEST_F(OfficeAsUser, WhatTheUserCannotReadIsARowWithTheReason)
{
    struct Case
    {
        const char* what;
        QString locked;      // within the work folder, root's alone: the batch or in it
        mode_t bits;         // given to locked
        QString opened;      // what the clerk opens: the batch (a copy of the good one)
        QStringList results; // of the rows, sorted
        QStringList said;    // in the rows' texts
    };
    const QString archive = u"孙七（常熟理工学院）.zip"_s;
    const Case cases[] = {
        {"the batch folder",
         u"批"_s,
         0700,
         u"批"_s,
         {u"无法读取"_s},
         {u"无法读取 批（没有权限）"_s}},
        {"one application's folder",
         u"批/"_s + kLi,
         0700,
         u"批"_s,
         {u"无法读取"_s, u"通过"_s},
         {u"无法读取 批/"_s + kLi + u"（没有权限）"_s}},
        {"one application file",
         u"批/"_s + kLi + u'/' + kLi + u".xml"_s,
         0600,
         u"批"_s,
         {u"有问题"_s, u"通过"_s},
         {u"文件：无法读取（无法读取文件 批/"_s + kLi + u'/' + kLi +
          u".xml：无法打开（没有权限））"_s}},
        {"one attachment",
         u"批/"_s + kZhang + u"/申报书.doc"_s,
         0600,
         u"批"_s,
         {u"有问题"_s, u"通过"_s},
         {u"附件：“申报书.doc”无法读取（没有权限）"_s,
          u"\t申报书.doc（无法读取）；预算表.xls（在）"_s}},
        {"an archive",
         archive,
         0600,
         archive,
         {u"无法读取"_s},
         {u"无法读取压缩包 "_s + archive + u"（没有权限）"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        mode(work.path(), 0755);
        if (c.opened == archive) {
            ASSERT_TRUE(
                QFile::copy(kReceived + u"/13 压缩包/"_s + archive, work.filePath(archive)));
        } else {
            const QString batch = work.filePath(c.opened);
            ASSERT_EQ(runChild({systemProgram("cp"), QStringLiteral("-a"), kGood, batch}).exitCode,
                      0);
            ASSERT_EQ(runChild({systemProgram("chmod"), QStringLiteral("-R"),
                                QStringLiteral("a+rX"), batch})
                          .exitCode,
                      0);
        }
        mode(work.filePath(c.locked), c.bits);
        const OfficeRun opened = run({QStringLiteral("open"), work.filePath(c.opened)});
        ASSERT_TRUE(opened.result.exitedWith(0)) << opened.all();
        QStringList results;
        for (const QString& row : opened.rows)
            results << row.section(u'\t', 0, 0);
        results.sort();
        EXPECT_EQ(results, c.results) << opened.all();
        const QString rows = opened.rows.join(u'\n');
        for (const QString& text : c.said)
            EXPECT_TRUE(rows.contains(text)) << text.toStdString() << '\n' << opened.all();
        EXPECT_TRUE(opened.messages.isEmpty()) << opened.all();
    }
}

TEST_F(OfficeAsUser, ARecentListThatCannotBeSavedLeavesTheWindowWorkingAndIsNotClaimed)
{
    // The settings file is root's: the user may read it, not write it.
    const QString config = userFolder(QStringLiteral("home/.config"));
    const QString folder = config + QStringLiteral("/Quelt");
    ASSERT_TRUE(QDir().mkpath(folder));
    mode(folder, 0755);
    const QString file = folder + QStringLiteral("/quelt-office.conf");
    const QByteArray before = "[recent]\nbatches=/srv/收件/第一批\n";
    rootFile(file, before);

    const OfficeRun first = run({QStringLiteral("open"), kGood, QStringLiteral("recent"),
                                 QStringLiteral("clear"), QStringLiteral("recent")});
    ASSERT_TRUE(first.result.exitedWith(0)) << first.all();
    EXPECT_EQ(first.rows.size(), 2) << first.all();
    ASSERT_GE(first.menu.size(), 3) << first.all();
    // The batch just opened is offered again in this window, the older one from the file,
    // and the menu says the list is not kept.
    EXPECT_EQ(first.menu[0], u"01 合格\tenabled"_s) << first.all();
    EXPECT_EQ(first.menu[1], u"第一批\tenabled"_s) << first.all();
    EXPECT_TRUE(first.menu.join(u'\n').contains(u"最近打开的列表无法保存到 "_s + file))
        << first.all();
    // Clearing cannot be done either, and the window says so rather than showing an empty
    // list that would come back.
    EXPECT_TRUE(first.messages.join(u'\n').contains(u"最近打开的列表未能清除"_s)) << first.all();
    EXPECT_EQ(bytesOf(file), before);

    // The next start shows what the file holds.
    const OfficeRun next = run({QStringLiteral("recent")});
    ASSERT_TRUE(next.result.exitedWith(0)) << next.all();
    ASSERT_FALSE(next.menu.isEmpty()) << next.all();
    EXPECT_EQ(next.menu[0], u"第一批\tenabled"_s) << next.all();
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("quelt-office.conf")});
}

} // namespace
