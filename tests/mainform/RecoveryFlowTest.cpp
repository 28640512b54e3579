// The recovery copy in the window: kept while the form is changed, removed when it is not,
// and offered at the next start (恢复, 丢弃, 以后再说) with its dialogs scripted.
#include "FilledForm.h"
#include "QueltWindow.h"

#include "document/UnitXML.h"
#include "recovery/RecoveryCopy.h"
#include "recovery/RecoveryStore.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Short enough for a test, in the same proportions as the program's.
const TRecoveryTimes kTimes{100, 500, 10};

// What an input method sends when the user picks a candidate.
void commit(QWidget* widget, const QString& text)
{
    widget->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

QString question(const QString& title, const QDateTime& at)
{
    return u"发现未保存的课题申报信息“%1”（最后修改于 %2）。是否恢复？"_s.arg(
        title, at.toString(u"yyyy-MM-dd HH:mm"_s));
}

class RecoveryFlow : public QueltWindow
{
protected:
    void SetUp() override
    {
        QueltWindow::SetUp();
        showActive();
    }

    QString data() const { return folder.filePath(u"data"_s); }

    void start() { form->StartRecovery(data(), kTimes); }

    // A new window on the same folders, as at the next start of the program; the old one
    // goes without closing, as a killed process does.
    void restart()
    {
        form.reset();
        form = std::make_unique<TfrmQuelt>();
        showActive();
        dialogs.messages.clear();
        start();
    }

    QStringList copies() const { return QDir(data()).entryList({u"copy-*.xml"_s}, QDir::Files); }

    // Waits until the window's copy on the disk reads as the form.
    ::testing::AssertionResult copyHoldsTheForm()
    {
        TRecoveryForm wanted = form->RecoveryForm();
        TRecoveryForm read;
        const bool held = QTest::qWaitFor(
            [&] {
                QString error;
                const QString file = form->RecoveryCopyFile();
                if (file.isEmpty() || !ReadRecoveryCopy(file, &read, &error))
                    return false;
                read.ChangedAt = QDateTime();
                return read == wanted;
            },
            5000);
        if (held)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the copy " << form->RecoveryCopyFile().toStdString()
               << " never held the form; kyName read: "
               << read.Values.Value(u"kyName").toStdString();
    }

    // Types what an applicant types: Chinese into both memos and several fields, through
    // the input method, and a second attachment row with a file not yet copied.
    void typeAFewFields()
    {
        commit(form->edtKtmc, u"城市地下管网监测研究"_s);
        commit(form->edtSbdw, u"某某大学"_s);
        commit(form->edtKtfzr, u"张三"_s);
        commit(form->meXmyjnr, u"第一段研究内容。\n"_s);
        commit(form->meXmyjnr, u"第二段 😀。"_s);
        commit(form->meTjcg, u"研究报告一份"_s);
        form->CityName->SetItemIndex(3);
        const QString attachment = folder.filePath(u"方案 一.doc"_s);
        QFile file(attachment);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("doc");
        file.close();
        chooseFile(0, attachment);
        form->AddAttachRow(u"手写的说明"_s);
    }
};

} // namespace

TEST_F(RecoveryFlow, TypedFormIsKeptAndRecoveredExactlyAfterTheWindowDies)
{
    start();
    EXPECT_TRUE(form->RecoveryCopyFile().isEmpty()) << "a copy for an unchanged form";
    typeAFewFields();
    ASSERT_TRUE(copyHoldsTheForm());
    const TApplication typed = form->FormValues();
    const QStringList rowFiles = form->AttachRows().Paths();
    const QString oldCopy = form->RecoveryCopyFile();
    EXPECT_EQ(typed.Value(u"itemInvContent"),
              u"第一段研究内容。\r\n第二段 😀。"_s); // as Save stores it

    dialogs.answers.push_back(Dialogs::Answer::Recover);
    restart();
    ASSERT_EQ(dialogs.messages.size(), 1u) << messageTexts().join(u'|').toStdString();
    const Dialogs::Message& asked = dialogs.messages[0];
    EXPECT_TRUE(
        asked.text.startsWith(u"发现未保存的课题申报信息“城市地下管网监测研究”（最后修改于 "_s))
        << asked.text.toStdString();
    EXPECT_EQ(asked.buttons, Dialogs::Buttons::RecoverDiscardLater);
    EXPECT_EQ(asked.defaultButton, Dialogs::Answer::Recover);

    EXPECT_EQ(form->FormValues(), typed);
    EXPECT_EQ(form->AttachRows().Texts(), (QStringList{u"方案 一.doc"_s, u"手写的说明"_s}));
    EXPECT_EQ(form->AttachRows().Paths().value(0), rowFiles.value(0));
    EXPECT_TRUE(form->FormChanged()) << "a recovered form counts as changed";
    EXPECT_TRUE(form->IsDraft());
    // The old copy gave way to the window's own, which holds the same form.
    EXPECT_FALSE(QFileInfo::exists(oldCopy));
    EXPECT_EQ(copies().size(), 1);
    EXPECT_TRUE(copyHoldsTheForm());

    // Closing asks about it as about any change; 取消 keeps window and copy.
    dialogs.messages.clear();
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    form->close();
    EXPECT_EQ(messageTexts(), QStringList{u"是否保存对课题申报信息的修改？"_s});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(copies().size(), 1);
}

TEST_F(RecoveryFlow, DiscardDeletesTheCopyAndLaterAsksAgainAtTheNextStart)
{
    start();
    commit(form->edtKtmc, u"课题甲"_s);
    ASSERT_TRUE(copyHoldsTheForm());

    dialogs.answers.push_back(Dialogs::Answer::Later);
    restart();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(form->edtKtmc->text(), QString()) << "以后再说 filled the form";
    EXPECT_FALSE(form->FormChanged());
    EXPECT_EQ(copies().size(), 1);

    dialogs.answers.push_back(Dialogs::Answer::Discard);
    restart();
    ASSERT_EQ(dialogs.messages.size(), 1u) << "以后再说 did not keep the copy for the next start";
    EXPECT_EQ(form->edtKtmc->text(), QString());
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_TRUE(QDir(data()).entryList({u"copy-*"_s}, QDir::Files).size() <= 1)
        << "the discarded copy's lock stayed";

    restart();
    EXPECT_TRUE(dialogs.messages.empty()) << "asked again after 丢弃";
}

TEST_F(RecoveryFlow, SeveralCopiesAreOfferedNewestFirstAnUntitledOneSaysSo)
{
    QString reason;
    ASSERT_TRUE(MakePrivateFolder(data(), &reason));
    const QDateTime older(QDate(2026, 12, 30), QTime(9, 1));
    const QDateTime newer(QDate(2027, 1, 1), QTime(13, 5));
    const auto lay = [&](const QString& name, const QString& title, const QDateTime& at,
                         int secondsAgo) {
        TRecoveryForm copy;
        copy.Values.SetValue(u"kyName", title);
        copy.RowTexts = {QString()};
        copy.RowFiles = {QString()};
        copy.ChangedAt = at;
        QString error;
        QFile file(QDir(data()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ComposeRecoveryCopy(copy, &error));
        file.close();
        const time_t when = ::time(nullptr) - secondsAgo;
        const timespec times[2] = {{when, 0}, {when, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(file.fileName()).constData(), times, 0);
    };
    lay(u"copy-11-aaaa.xml"_s, u"旧课题"_s, older, 200);
    lay(u"copy-12-bbbb.xml"_s, u"  "_s, newer, 20);

    dialogs.answers = {Dialogs::Answer::Later, Dialogs::Answer::Later};
    restart();
    EXPECT_EQ(messageTexts(),
              (QStringList{question(u"（未填课题名称）"_s, newer), question(u"旧课题"_s, older)}));

    // 丢弃 on the first goes on to the next; 恢复 of it fills the form.
    dialogs.answers = {Dialogs::Answer::Discard, Dialogs::Answer::Recover};
    restart();
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(form->edtKtmc->text(), u"旧课题"_s);
    EXPECT_EQ(copies().size(), 1) << copies().join(u' ').toStdString();
}

TEST_F(RecoveryFlow, TheCopyGoesOnSaveOnCloseWithoutSavingAndWhenTheFormIsAsStoredAgain)
{
    start();
    // Typed back to what it was: no copy.
    commit(form->edtKtmc, u"甲"_s);
    ASSERT_TRUE(copyHoldsTheForm());
    const QString copy = form->RecoveryCopyFile();
    form->edtKtmc->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(copy); }, 5000))
        << "the copy of a form equal to the stored one stayed";

    // Saved: no copy.
    FillCompleteForm(*form);
    ASSERT_TRUE(copyHoldsTheForm());
    dialogs.saveFiles.push_back(folder.filePath(u"张三(环保所).xml"_s));
    form->SaveInfo();
    ASSERT_FALSE(form->FormChanged()) << messageTexts().join(u'|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy)) << "the copy stayed after the save";
    QTest::qWait(3 * kTimes.QuietMs);
    EXPECT_FALSE(QFileInfo::exists(copy));

    // Changed again and closed with 不保存: no copy, and nothing offered at the next start.
    commit(form->edtKtmc, u"乙"_s);
    ASSERT_TRUE(copyHoldsTheForm());
    dialogs.answers.push_back(Dialogs::Answer::Discard);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFileInfo::exists(copy)) << "the copy stayed after 不保存";
    restart();
    EXPECT_TRUE(dialogs.messages.empty()) << messageTexts().join(u'|').toStdString();
}

TEST_F(RecoveryFlow, ASavedApplicationChangedIsRecoveredWithItsFileWhichSaveProposesAgain)
{
    FillCompleteForm(*form);
    dialogs.saveFiles.push_back(folder.filePath(u"张三(环保所).xml"_s));
    form->SaveInfo();
    const QString saved = folder.filePath(u"张三(环保所)/张三(环保所).xml"_s);
    ASSERT_TRUE(QFileInfo::exists(saved));
    start();
    commit(form->meTjcg, u"，另附软件一套"_s);
    ASSERT_TRUE(copyHoldsTheForm());

    dialogs.answers.push_back(Dialogs::Answer::Recover);
    restart();
    EXPECT_TRUE(form->meTjcg->toPlainText().contains(u"，另附软件一套"_s));
    dialogs.saveRequests.clear();
    dialogs.saveFiles.push_back(QString()); // cancelled: only the proposal is looked at
    form->SaveInfo();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u) << messageTexts().join(u'|').toStdString();
    EXPECT_EQ(QDir(dialogs.saveRequests[0].directory).filePath(dialogs.saveRequests[0].fileName),
              folder.filePath(u"张三(环保所).xml"_s))
        << "a save of the proposal would not write the file the form belongs to";
}

TEST_F(RecoveryFlow, ADamagedCopyIsNeverOfferedTheUserIsToldWhereItWasMoved)
{
    QString reason;
    ASSERT_TRUE(MakePrivateFolder(data(), &reason));
    TRecoveryForm copy;
    copy.Values.SetValue(u"kyName", u"课题"_s);
    copy.RowTexts = {QString()};
    copy.RowFiles = {QString()};
    copy.ChangedAt = QDateTime::currentDateTime();
    QString error;
    const QByteArray whole = ComposeRecoveryCopy(copy, &error);
    for (const QByteArray& bytes :
         {whole.left(whole.size() / 2), QByteArray(), QByteArray("\xff\xfe junk")}) {
        {
            QFile file(QDir(data()).filePath(u"copy-21-dddd.xml"_s));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        restart();
        ASSERT_EQ(dialogs.messages.size(), 1u) << messageTexts().join(u'|').toStdString();
        const Dialogs::Message& told = dialogs.messages[0];
        EXPECT_EQ(told.buttons, Dialogs::Buttons::Ok) << "a damaged copy was offered";
        EXPECT_TRUE(told.text.contains(u"已损坏，无法读取"_s)) << told.text.toStdString();
        EXPECT_FALSE(form->FormChanged()) << "a damaged copy filled the form";
        const QStringList aside = QDir(data()).entryList({u"damaged-21-dddd-*.xml"_s}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << "the copy was not kept aside";
        EXPECT_TRUE(told.text.contains(QDir(data()).filePath(aside[0]))) << told.text.toStdString();
        QFile kept(QDir(data()).filePath(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);
        kept.remove();
        EXPECT_TRUE(copies().isEmpty());
    }
}

// A folder that cannot be written: typing goes on, no box, one quiet note that goes with
// the next write that works, which is tried again by itself.
TEST_F(RecoveryFlow, AnUnwritableFolderShowsOneQuietNoteUntilAWriteWorks)
{
    {
        QFile blocker(data());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    start();
    ASSERT_NE(form->lbRecoveryNote, nullptr);
    EXPECT_FALSE(form->lbRecoveryNote->isVisible());
    commit(form->edtKtmc, u"甲"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->lbRecoveryNote->isVisible(); }, 5000));
    EXPECT_TRUE(form->lbRecoveryNote->text().contains(u"无法保存恢复副本"_s));
    commit(form->edtKtmc, u"乙"_s);
    QTest::qWait(3 * kTimes.QuietMs);
    EXPECT_TRUE(dialogs.messages.empty()) << messageTexts().join(u'|').toStdString();
    EXPECT_EQ(form->edtKtmc->text(), u"甲乙"_s);

    // Room again: the copy is written without waiting for the next change.
    ASSERT_TRUE(QFile::remove(data()));
    ASSERT_TRUE(copyHoldsTheForm());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->lbRecoveryNote->isVisible(); }, 5000));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(data()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(form->RecoveryCopyFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// While typing goes on the copy is written at least every longest interval; once it stops,
// a quiet interval later.
TEST_F(RecoveryFlow, ContinuousTypingIsKeptWithinTheLongestInterval)
{
    start();
    QElapsedTimer typing;
    typing.start();
    bool kept = false;
    while (!kept && typing.elapsed() < 20 * kTimes.LongestMs) {
        commit(form->edtKtmc, u"字"_s);
        QTest::qWait(kTimes.QuietMs / 4);
        kept = !form->RecoveryCopyFile().isEmpty() && QFileInfo::exists(form->RecoveryCopyFile());
    }
    EXPECT_TRUE(kept) << "no copy while typing went on";
    EXPECT_GE(typing.elapsed(), kTimes.LongestMs) << "written before the longest interval";
    // The session ends: written at once, whatever the timers.
    commit(form->edtKtmc, u"尾"_s);
    form->WriteRecoveryCopyNow();
    TRecoveryForm read;
    QString error;
    ASSERT_TRUE(ReadRecoveryCopy(form->RecoveryCopyFile(), &read, &error));
    EXPECT_TRUE(read.Values.Value(u"kyName").endsWith(u"尾"_s));
}

// A write that hangs (a stalled network disk; here a pipe nobody reads where the temporary
// file goes) holds up the writer's thread only: typing and the window's look at the form go
// on, and the copy is written once the disk answers.
TEST_F(RecoveryFlow, AHangingWriteNeverHoldsUpTyping)
{
    start();
    commit(form->edtKtmc, u"甲"_s);
    ASSERT_TRUE(copyHoldsTheForm());
    const QByteArray pipe = QFile::encodeName(form->RecoveryCopyFile() + u".tmp"_s);
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // Should a check fail below, the writer is let go before the window goes.
    int reader = -1;
    const auto release = qScopeGuard([&] {
        if (reader < 0)
            reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK);
        form->WriteRecoveryCopyNow();
        ::close(reader);
        ::unlink(pipe.constData());
    });
    commit(form->edtKtmc, u"乙"_s);
    // Long enough for the writer to be stuck opening the pipe.
    QTest::qWait(5 * kTimes.LongestMs);
    for (int i = 0; i < 20; ++i) {
        commit(form->meXmyjnr, u"研究"_s);
        QTest::qWait(kTimes.PollMs);
    }
    EXPECT_EQ(form->meXmyjnr->toPlainText(), QString(20, u'x').replace(u'x', u"研究"_s));
    // The copy on the disk is still the one from before the hang.
    TRecoveryForm read;
    QString error;
    ASSERT_TRUE(ReadRecoveryCopy(form->RecoveryCopyFile(), &read, &error));
    EXPECT_EQ(read.Values.Value(u"kyName"), u"甲"_s);

    // The disk answers: the hung write ends (a pipe takes no flush: it fails, and says so),
    // and the next one, once the pipe is gone, holds the form.
    reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->lbRecoveryNote->isVisible(); }, 10000));
    ::close(reader);
    reader = -1;
    ::unlink(pipe.constData());
    commit(form->edtKtmc, u"丙"_s);
    ASSERT_TRUE(copyHoldsTheForm());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->lbRecoveryNote->isVisible(); }, 5000));
}
