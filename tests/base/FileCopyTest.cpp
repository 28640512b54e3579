#include "base/FileCopy.h"

#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

class CopyFileReplacingTest : public TempFolder
{
protected:
    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(CopyFileReplacingTest, CopiesAndReplaces)
{
    QByteArray big(300 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    write("src.bin", big);
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    write("out/src.bin", "old and longer than nothing");

    QString error;
    EXPECT_TRUE(CopyFileReplacing(path("src.bin"), path("out/src.bin"), &error))
        << error.toStdString();
    EXPECT_EQ(read("out/src.bin"), big);
    EXPECT_EQ(read("src.bin"), big);
}

TEST_F(CopyFileReplacingTest, SameFileIsLeftAlone)
{
    write("a.doc", "content");
    // The same path, a differently spelled path, a link followed as the source and a
    // hard link all name one file.
    EXPECT_TRUE(CopyFileReplacing(path("a.doc"), path("a.doc")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    EXPECT_TRUE(CopyFileReplacing(path("a.doc"), path("sub/../a.doc")));
    ASSERT_TRUE(QFile::link(path("a.doc"), path("link.doc")));
    EXPECT_TRUE(CopyFileReplacing(path("link.doc"), path("a.doc")));
    std::filesystem::create_hard_link(QFile::encodeName(path("a.doc")).toStdString(),
                                      QFile::encodeName(path("hard.doc")).toStdString());
    EXPECT_TRUE(CopyFileReplacing(path("hard.doc"), path("a.doc")));
    EXPECT_EQ(read("hard.doc"), QByteArray("content"));
    EXPECT_EQ(read("a.doc"), QByteArray("content"));
    EXPECT_TRUE(QFileInfo(path("link.doc")).isSymLink());
}

// Inside an application folder a link is neither read through nor written through.
TEST_F(CopyFileReplacingTest, LinksAreRefusedNamingThem)
{
    write("secret.txt", "secret");
    write("src.doc", "new");
    write("dest.doc", "old");
    ASSERT_TRUE(QFile::link(path("secret.txt"), path("linked.doc")));

    QString error;
    EXPECT_FALSE(
        CopyFileReplacing(path("linked.doc"), path("dest.doc"), &error, plainfile::Links::Refuse));
    EXPECT_TRUE(error.contains(path("linked.doc"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("符号链接"))) << error.toStdString();
    EXPECT_EQ(read("dest.doc"), QByteArray("old"));

    // As the destination, whatever it points at.
    for (const char* target : {"secret.txt", "src.doc", "nowhere.txt"}) {
        SCOPED_TRACE(target);
        QFile::remove(path("out.doc"));
        ASSERT_TRUE(QFile::link(path(target), path("out.doc")));
        EXPECT_FALSE(CopyFileReplacing(path("src.doc"), path("out.doc"), &error));
        EXPECT_TRUE(error.contains(path("out.doc"))) << error.toStdString();
        EXPECT_TRUE(QFileInfo(path("out.doc")).isSymLink());
    }
    EXPECT_EQ(read("secret.txt"), QByteArray("secret"));
    EXPECT_FALSE(QFileInfo::exists(path("nowhere.txt")));
    EXPECT_EQ(entries(),
              (QStringList{"dest.doc", "linked.doc", "out.doc", "secret.txt", "src.doc"}));
}

// A file whose length the system gives wrongly (as /proc does) is not copied as if it were
// empty or cut.
TEST_F(CopyFileReplacingTest, LengthOtherThanReportedIsAFailedCopy)
{
    write("dest.txt", "old copy");
    QString error;
    EXPECT_FALSE(CopyFileReplacing(QStringLiteral("/proc/self/status"), path("dest.txt"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/proc/self/status"))) << error.toStdString();
    EXPECT_EQ(read("dest.txt"), QByteArray("old copy"));
    EXPECT_EQ(entries(), QStringList{"dest.txt"});
}

TEST_F(CopyFileReplacingTest, MissingSourceFailsAndKeepsOldCopy)
{
    write("dest.doc", "old copy");
    QString error;
    EXPECT_FALSE(CopyFileReplacing(path("gone.doc"), path("dest.doc"), &error));
    EXPECT_TRUE(error.contains(path("gone.doc"))) << error.toStdString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法读取"))) << error.toStdString();
    EXPECT_EQ(read("dest.doc"), QByteArray("old copy"));
}

TEST_F(CopyFileReplacingTest, UnwritableDestinationFails)
{
    write("a.doc", "content");
    write("plain", "a file, not a folder");
    QString error;
    EXPECT_FALSE(CopyFileReplacing(path("a.doc"), path("plain/a.doc"), &error));
    EXPECT_FALSE(error.isEmpty());
    // A folder in the destination's place is not replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.doc"));
    EXPECT_FALSE(CopyFileReplacing(path("a.doc"), path("taken.doc")));
    EXPECT_TRUE(QFileInfo(path("taken.doc")).isDir());
    EXPECT_EQ(files(), (QStringList{"a.doc", "plain"}));
}

TEST_F(CopyFileReplacingTest, UnreadableSourceFolderEntryFails)
{
    // A folder given as the source cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    write("dest.doc", "old copy");
    EXPECT_FALSE(CopyFileReplacing(path("folder"), path("dest.doc")));
    EXPECT_EQ(read("dest.doc"), QByteArray("old copy"));
    EXPECT_EQ(files(), QStringList{"dest.doc"});
}

TEST_F(CopyFileReplacingTest, CopyFailingMidwayKeepsOldCopy)
{
    // A small file fails only when its buffered bytes go out on closing; a large one
    // fails in the middle of the copy.
    const struct
    {
        int size;
        rlim_t limit;
    } cases[] = {{1000, 100}, {256 * 1024, 64 * 1024}};
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        write("src.bin", QByteArray(c.size, 'x'));
        write("out/src.bin", "old copy");

        // Writes past the limit fail, as on a full disk.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old;
        limit.rlim_cur = c.limit;
        setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        const bool copied = CopyFileReplacing(path("src.bin"), path("out/src.bin"), &error);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(copied);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(read("out/src.bin"), QByteArray("old copy"));
        EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"src.bin"});
    }
}

} // namespace
