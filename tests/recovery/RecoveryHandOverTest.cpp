// A left copy handed to a process started for it: the lock goes with the start, so no other
// instance can take the copy between the start and the new process adopting it; the copy
// stays on the disk until the new process lets it go. Its own main: started with "--adopt",
// this binary is that new process.
#include "recovery/RecoveryStore.h"

#include "TempFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <cstring>
#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString readText(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

void writeText(const QString& file, const QString& text)
{
    QFile out(file + u".tmp"_s);
    if (out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) >= 0 && out.flush()) {
        out.close();
        ::rename(QFile::encodeName(out.fileName()).constData(),
                 QFile::encodeName(file).constData());
    }
}

bool waitForFile(const QString& file)
{
    for (int i = 0; i < 300 && !QFileInfo::exists(file); ++i)
        ::usleep(100 * 1000);
    return QFileInfo::exists(file);
}

// The process the copy is handed to: waits for "go", adopts the copy and says how that went,
// then waits for "discard" and discards it.
int adopt(const QString& folder, const QString& copyFile, const QString& talk)
{
    if (!waitForFile(talk + u".go"_s))
        return 2;
    QString error;
    std::optional<TLeftCopy> copy = AdoptLeftCopy(folder, copyFile, &error);
    writeText(talk + u".adopted"_s, copy ? u"adopted"_s : error);
    if (!copy) {
        // Runs on a while, as a window does that said it could not recover the copy.
        ::sleep(5);
        return 1;
    }
    if (!waitForFile(talk + u".discard"_s))
        return 1;
    return copy->Discard(&error) ? 0 : 1;
}

class RecoveryHandOver : public TempFolder
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString reason;
        ASSERT_TRUE(MakePrivateFolder(folder(), &reason));
        QFile file(copy());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<copy/>");
    }
    // Named in Chinese, as a user's folder may be: the name reaches the new process whole.
    QString folder() const { return path(u"恢复数据"_s); }
    QString copy() const { return folder() + u"/copy-7-abcd.xml"_s; }
    QString lock() const { return folder() + u"/copy-7-abcd.lock"_s; }
    QString talk() const { return path(u"talk"_s); }
    // Whether another instance starting now would find the copy.
    bool takeable() const { return !TakeLeftCopies(folder()).empty(); }
};

} // namespace

TEST_F(RecoveryHandOver, TheStartedProcessHoldsTheCopyFromItsStartAndAdoptsIt)
{
    {
        std::vector<TLeftCopy> left = TakeLeftCopies(folder());
        ASSERT_EQ(left.size(), 1u);
        QString error;
        ASSERT_TRUE(left[0].HandOver(QCoreApplication::applicationFilePath(),
                                     {u"--adopt"_s, folder(), copy(), talk()}, &error))
            << error.toStdString();
    }
    // Let go of here, not yet adopted there: still held, by the lock the start passed on.
    EXPECT_FALSE(takeable()) << "between the start and the adoption the copy was free to take";
    EXPECT_TRUE(QFileInfo::exists(copy()));
    writeText(talk() + u".go"_s, u"go"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(talk() + u".adopted"_s); }, 30000));
    EXPECT_EQ(readText(talk() + u".adopted"_s), u"adopted"_s);
    EXPECT_FALSE(takeable());
    EXPECT_TRUE(QFileInfo::exists(copy()));
    writeText(talk() + u".discard"_s, u"discard"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(copy()); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(lock()); }, 30000));
}

// Handed a copy it will not adopt (here, one of another folder than its own): the new process
// says so and lets the lock go at once, so the copy is there for the next start.
TEST_F(RecoveryHandOver, AProcessThatWillNotAdoptTheCopyLetsItsLockGo)
{
    {
        std::vector<TLeftCopy> left = TakeLeftCopies(folder());
        ASSERT_EQ(left.size(), 1u);
        QString error;
        ASSERT_TRUE(left[0].HandOver(QCoreApplication::applicationFilePath(),
                                     {u"--adopt"_s, path(u"other"_s), copy(), talk()}, &error))
            << error.toStdString();
    }
    EXPECT_FALSE(takeable());
    writeText(talk() + u".go"_s, u"go"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(talk() + u".adopted"_s); }, 30000));
    EXPECT_TRUE(readText(talk() + u".adopted"_s).contains(u"不是文件夹"_s))
        << readText(talk() + u".adopted"_s).toStdString();
    EXPECT_TRUE(takeable()) << "the refused copy's lock is still held";
    EXPECT_EQ(read(u"恢复数据/copy-7-abcd.xml"_s), QByteArray("<copy/>"));
}

// A program that does not start: the copy stays held here until this instance lets it go,
// then it is there for the next start, as it was.
TEST_F(RecoveryHandOver, AStartThatFailsKeepsTheCopyHeldHere)
{
    std::vector<TLeftCopy> left = TakeLeftCopies(folder());
    ASSERT_EQ(left.size(), 1u);
    QString error;
    EXPECT_FALSE(left[0].HandOver(path(u"no-such-program"_s), {u"--adopt"_s}, &error));
    EXPECT_EQ(error, u"无法启动程序“%1”"_s.arg(path(u"no-such-program"_s)));
    EXPECT_FALSE(takeable()) << "the copy was let go of though it was not handed over";
    left.clear();
    // Once the start that failed has ended too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return takeable(); }, 10000));
    EXPECT_EQ(read(u"恢复数据/copy-7-abcd.xml"_s), QByteArray("<copy/>"));
}

int main(int argc, char* argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--adopt") == 0)
        return adopt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     QString::fromLocal8Bit(argv[4]));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
