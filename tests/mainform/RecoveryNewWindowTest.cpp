// Several copies left at start-up: the first recovered fills the window, each further one
// opens in a new window (a process of its own that takes the copy's lock over), and one
// whose window cannot start is kept for the next start. The window started for a copy
// recovers it without a question.
#include "FilledForm.h"
#include "QueltWindow.h"

#include "recovery/RecoveryCopy.h"
#include "recovery/RecoveryStore.h"

#include <QScopeGuard>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const TRecoveryTimes kTimes{100, 500, 10};

QString question(const QString& title, const QDateTime& at)
{
    return u"发现未保存的课题申报信息“%1”（最后修改于 %2）。是否恢复？"_s.arg(
        title, at.toString(u"yyyy-MM-dd HH:mm"_s));
}

QStringList lines(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

class RecoveryNewWindow : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        QString reason;
        ASSERT_TRUE(MakePrivateFolder(data(), &reason)) << reason.toStdString();
    }

    void TearDown() override
    {
        // No stand-in window outlives its test.
        for (const QString& pid : lines(folder.filePath(u"window.pid"_s)))
            ::kill(pid_t(pid.toInt()), SIGKILL);
        QueltWindow::TearDown();
    }

    QString data() const { return folder.filePath(u"data"_s); }
    QString path(const QString& name) const { return QDir(data()).filePath(name); }

    // A copy as a killed instance leaves it, last written secondsAgo.
    QString lay(const QString& name, const TRecoveryForm& form, int secondsAgo)
    {
        QString error;
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ComposeRecoveryCopy(form, &error));
        file.close();
        const time_t when = ::time(nullptr) - secondsAgo;
        const timespec times[2] = {{when, 0}, {when, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(file.fileName()).constData(), times, 0);
        return file.fileName();
    }

    static TRecoveryForm titled(const QString& title, const QDateTime& at)
    {
        TRecoveryForm form;
        form.Values.SetValue(u"kyName", title);
        form.RowTexts = {QString()};
        form.RowFiles = {QString()};
        form.ChangedAt = at;
        return form;
    }

    // A stand-in for the program: records its arguments and its process, then holds what it
    // inherited until it is killed, as a window left open does.
    QString standIn()
    {
        const QString script = folder.filePath(u"window.sh"_s);
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The process first: once the arguments are there, it can be killed.
        file.write("#!/bin/sh\n"
                   "echo $$ >> \"$(dirname \"$0\")/window.pid\"\n"
                   "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                   "exec sleep 120\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        return script;
    }

    void start(const QString& handedCopy = QString())
    {
        form->StartRecovery(data(), kTimes, handedCopy);
    }

    // The copies another start would find, by file name.
    QStringList takeable() const
    {
        QStringList names;
        for (const TLeftCopy& copy : TakeLeftCopies(data()))
            names << QFileInfo(copy.CopyFile()).fileName();
        return names;
    }
};

} // namespace

// 恢复 fills this window once; a later 恢复 starts a new window for that copy, which holds
// its lock from the start on; 丢弃 and 以后再说 keep their meaning after a 恢复.
TEST_F(RecoveryNewWindow, EachCopyRecoveredAfterTheFirstOpensInANewWindowThatHoldsIt)
{
    const QDateTime at(QDate(2027, 1, 1), QTime(13, 5));
    const QString first = lay(u"copy-11-aaaa.xml"_s, titled(u"课题甲"_s, at), 10);
    const QString dropped = lay(u"copy-12-bbbb.xml"_s, titled(u"课题乙"_s, at), 20);
    const QString second = lay(u"copy-13-cccc.xml"_s, titled(u"课题丙"_s, at), 30);
    const QString later = lay(u"copy-14-dddd.xml"_s, titled(u"课题丁"_s, at), 40);
    const QString program = standIn();
    form->SetNewWindowProgram(program);

    dialogs.answers = {Dialogs::Answer::Recover, Dialogs::Answer::Discard, Dialogs::Answer::Recover,
                       Dialogs::Answer::Later};
    start();
    EXPECT_EQ(messageTexts(), (QStringList{question(u"课题甲"_s, at), question(u"课题乙"_s, at),
                                           question(u"课题丙"_s, at), question(u"课题丁"_s, at)}))
        << "the copies after the first 恢复 were not all offered";

    // This window holds the first, as its own copy; the second did not replace it.
    EXPECT_EQ(form->edtKtmc->text(), u"课题甲"_s);
    EXPECT_TRUE(form->FormChanged());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->RecoveryCopyFile().isEmpty(); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(dropped)) << "丢弃 after a 恢复 kept the copy";

    // The new window was started for the second, which is still on the disk, and holds it:
    // no other start finds it while it runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(program + u".args"_s); }, 10000))
        << "no new window was started";
    EXPECT_EQ(lines(program + u".args"_s), (QStringList{u"--recover"_s, second}));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(later)) << "以后再说 after a 恢复 did not keep the copy";
    EXPECT_EQ(takeable(), QStringList{u"copy-14-dddd.xml"_s})
        << "the new window does not hold its copy, or this one still holds the one kept";

    // Should that window die before it took the copy in, the copy is offered again.
    const QStringList started = lines(folder.filePath(u"window.pid"_s));
    ASSERT_EQ(started.size(), 1);
    ASSERT_EQ(::kill(pid_t(started[0].toInt()), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return takeable().contains(u"copy-13-cccc.xml"_s); }, 10000))
        << "the copy went with the window that died";
    EXPECT_TRUE(takeable().contains(u"copy-14-dddd.xml"_s));
}

// The new window cannot start (no such program, a file that is no program, none given): the
// user is told, and the copy stays on the disk for the next start.
TEST_F(RecoveryNewWindow, ANewWindowThatCannotStartIsToldAndTheCopyIsKept)
{
    const QString notAProgram = folder.filePath(u"说明.txt"_s);
    {
        QFile file(notAProgram);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text\n");
    }
    const QString programs[] = {folder.filePath(u"no-such-program"_s), notAProgram, QString()};
    const QDateTime at(QDate(2027, 1, 1), QTime(9, 30));
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        for (const QString& name : QDir(data()).entryList(QDir::Files))
            QFile::remove(path(name));
        lay(u"copy-21-aaaa.xml"_s, titled(u"课题甲"_s, at), 10);
        const QString second = lay(u"copy-22-bbbb.xml"_s, titled(u"课题乙"_s, at), 20);
        form.reset();
        form = std::make_unique<TfrmQuelt>();
        dialogs.messages.clear();
        form->SetNewWindowProgram(program);
        dialogs.answers = {Dialogs::Answer::Recover, Dialogs::Answer::Recover};
        start();
        ASSERT_EQ(dialogs.messages.size(), 3u) << messageTexts().join(u'|').toStdString();
        const Dialogs::Message& told = dialogs.messages[2];
        EXPECT_EQ(told.buttons, Dialogs::Buttons::Ok);
        EXPECT_EQ(told.icon, Dialogs::Icon::Warning);
        EXPECT_TRUE(told.text.startsWith(u"未能打开新窗口恢复课题申报信息“课题乙”"_s))
            << told.text.toStdString();
        EXPECT_TRUE(told.text.endsWith(u"恢复副本已保留，下次启动时会再次询问。"_s))
            << told.text.toStdString();
        EXPECT_EQ(form->edtKtmc->text(), u"课题甲"_s);
        EXPECT_TRUE(QFileInfo::exists(second));
        // Let go of here (and by the start that failed, once it has ended): the next start
        // finds it.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return takeable().contains(u"copy-22-bbbb.xml"_s); }, 10000));
    }
}

// The window started for a copy: filled from it as 恢复 fills one (rows, the file it belongs
// to, changed), its own copy written before the handed one goes; nothing asked, and no
// other copy offered (the window that started it offers those).
TEST_F(RecoveryNewWindow, AWindowStartedForACopyRecoversItWithoutAQuestion)
{
    FillCompleteForm(*form);
    save(folder.filePath(u"张三(环保所).xml"_s));
    const QString owner = folder.filePath(u"张三(环保所)/张三(环保所).xml"_s);
    ASSERT_TRUE(QFileInfo::exists(owner));
    TRecoveryForm handed;
    handed.Values = form->FormValues();
    handed.Values.SetValue(u"kyName", u"恢复的课题"_s);
    const QString attachment = folder.filePath(u"方案.doc"_s);
    handed.RowTexts = {u"方案.doc"_s, u"手写的说明"_s};
    handed.RowFiles = {attachment, QString()};
    handed.OwnerFile = owner;
    handed.ChangedAt = QDateTime(QDate(2027, 1, 1), QTime(13, 5));
    const QString copy = lay(u"copy-31-aaaa.xml"_s, handed, 10);
    const QString other = lay(u"copy-32-bbbb.xml"_s, titled(u"另一个"_s, handed.ChangedAt), 20);

    form.reset();
    form = std::make_unique<TfrmQuelt>();
    dialogs.messages.clear();
    start(copy);
    EXPECT_TRUE(dialogs.messages.empty()) << messageTexts().join(u'|').toStdString();
    EXPECT_EQ(form->edtKtmc->text(), u"恢复的课题"_s);
    EXPECT_EQ(form->AttachRows().Texts(), handed.RowTexts);
    EXPECT_EQ(form->AttachRows().Paths().value(0), attachment);
    EXPECT_TRUE(form->FormChanged());
    TRecoveryForm held = form->RecoveryForm();
    EXPECT_EQ(held.OwnerFile, owner);
    // Its own copy holds the form; the handed one and its lock are gone, the other stays.
    const QString own = form->RecoveryCopyFile();
    ASSERT_FALSE(own.isEmpty());
    TRecoveryForm read;
    QString error;
    ASSERT_TRUE(ReadRecoveryCopy(own, &read, &error)) << error.toStdString();
    read.ChangedAt = held.ChangedAt = QDateTime();
    EXPECT_EQ(read, held);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(path(u"copy-31-aaaa.lock"_s)));
    EXPECT_TRUE(QFileInfo::exists(other));
}

// Handed a copy it cannot take: held by a running window, gone, or no copy of the folder.
// The user is told; nothing is recovered and the file is left as it was.
TEST_F(RecoveryNewWindow, AWindowHandedACopyItCannotTakeSaysSoAndLeavesIt)
{
    const QDateTime at(QDate(2027, 1, 1), QTime(9, 30));
    const QString held = lay(u"copy-41-aaaa.xml"_s, titled(u"课题甲"_s, at), 10);
    // Handed over to a stand-in that runs on.
    {
        std::vector<TLeftCopy> left = TakeLeftCopies(data());
        ASSERT_EQ(left.size(), 1u);
        QString error;
        ASSERT_TRUE(left[0].HandOver(standIn(), {}, &error)) << error.toStdString();
    }
    const QString elsewhere = folder.filePath(u"copy-42-bbbb.xml"_s);
    {
        QFile file(elsewhere);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QString error;
        file.write(ComposeRecoveryCopy(titled(u"课题乙"_s, at), &error));
    }
    const QString notACopy = lay(u"damaged-43-cccc-20270101-093000.xml"_s, titled(u"丙"_s, at), 0);
    struct Case
    {
        QString file;
        QString says;
    };
    const Case cases[] = {
        {held, u"正由另一个运行中的程序使用"_s},
        {path(u"copy-44-dddd.xml"_s), u"已不存在"_s},
        {elsewhere, u"不是文件夹"_s},
        {notACopy, u"不是文件夹"_s},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.file.toStdString());
        const QByteArray before = readBytes(one.file);
        form.reset();
        form = std::make_unique<TfrmQuelt>();
        dialogs.messages.clear();
        start(one.file);
        ASSERT_EQ(dialogs.messages.size(), 1u) << messageTexts().join(u'|').toStdString();
        const QString& text = dialogs.messages[0].text;
        EXPECT_TRUE(text.startsWith(u"未能在此窗口中恢复课题申报信息："_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(one.says)) << text.toStdString();
        EXPECT_FALSE(form->FormChanged());
        EXPECT_EQ(readBytes(one.file), before);
    }
    EXPECT_FALSE(QFileInfo::exists(path(u"copy-44-dddd.lock"_s)));
}
