// How CopyFileReplacing puts its copy in place: the copy is made in the kernel where it can
// be, under no name of its own until complete, and takes the old copy's place by a rename.
#include "base/FileCopy.h"

#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class CopyReplacementTest : public TempFolder
{
protected:
    // Gives the permission bits without the file type. A failed stat gives 0, which matches none
    // of the modes expected here.
    static mode_t modeOf(const QString& file)
    {
        struct stat st;
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(CopyReplacementTest, LargeFileComesOutWholeAndNothingElseIsLeft)
{
    // The 17 bytes past 5 MiB would be lost by a copy that dealt only in whole blocks. The fixed
    // seed gives the same content on every run.
    QByteArray big(5 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator random(42);
    for (char& c : big)
        c = char(random.bounded(256));
    write("src.bin", big);
    write("dest.bin", "old");
    QString error;
    ASSERT_TRUE(CopyFileReplacing(path("src.bin"), path("dest.bin"), &error))
        << error.toStdString();
    EXPECT_EQ(read("dest.bin"), big);
    EXPECT_EQ(entries(), (QStringList{"dest.bin", "src.bin"}));
}

TEST_F(CopyReplacementTest, ReplacedCopyKeepsItsPermissions)
{
    write("src.doc", "new");
    write("dest.doc", "old");
    // The modes differ, so a copy that took over the source's 0600 would fail the check at the
    // end.
    ASSERT_EQ(::chmod(QFile::encodeName(path("dest.doc")).constData(), 0640), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path("src.doc")).constData(), 0600), 0);
    ASSERT_TRUE(CopyFileReplacing(path("src.doc"), path("dest.doc")));
    EXPECT_EQ(read("dest.doc"), QByteArray("new"));
    EXPECT_EQ(modeOf(path("dest.doc")), mode_t(0640));
}

TEST_F(CopyReplacementTest, NewCopyGetsTheUmasksPermissions)
{
    write("src.doc", "content");
    ASSERT_EQ(::chmod(QFile::encodeName(path("src.doc")).constData(), 0600), 0);
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test. 0666 without the bits of 027 is 0640, again not the source's 0600.
    const mode_t old = ::umask(027);
    const bool copied = CopyFileReplacing(path("src.doc"), path("new.doc"));
    ::umask(old);
    ASSERT_TRUE(copied);
    EXPECT_EQ(modeOf(path("new.doc")), mode_t(0640));
}

TEST_F(CopyReplacementTest, EmptyFileReplacesTheOldCopy)
{
    // Zero bytes are a complete copy and no failure: the old content must give way to nothing at
    // all.
    write("empty.txt", QByteArray());
    write("dest.txt", "old");
    ASSERT_TRUE(CopyFileReplacing(path("empty.txt"), path("dest.txt")));
    EXPECT_EQ(read("dest.txt"), QByteArray());
    EXPECT_EQ(entries(), (QStringList{"dest.txt", "empty.txt"}));
}

TEST_F(CopyReplacementTest, MissingFolderFailsWithoutLeavingAnything)
{
    write("src.doc", "content");
    QString error;
    // The destination's folder does not exist, so the copy has nowhere to go; afterwards the
    // listing must hold the source alone.
    EXPECT_FALSE(CopyFileReplacing(path("src.doc"), path("missing/src.doc"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(entries(), QStringList{"src.doc"});
}

} // namespace
