/*
 * Checks the list of saved file paths at three levels: bytes split into lines and joined again,
 * lines added or removed in memory, and list files read, written and updated on disk. Tables of
 * cases drive the in-memory rules, while the disk tests share a fixture that gives each test its
 * own temporary folder. Lines are compared as bytes, so many inputs are deliberately not valid
 * UTF-8. The update tests pass a callback that changes the lines and returns whether to write
 * them, and they expect the lock file beside the list to be gone afterwards.
 */
#include "listfile/SavedFileList.h"
#include "ParamName.h"

#include "Overrides.h"
#include "base/Errors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

struct ParseCase
{
    const char* name;
    QByteArray content;
    TSavedLines lines;
};

class ParseSavedFileListTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseSavedFileListTest, SplitsAtEveryLineEnd)
{
    // Comparing whole lists also catches an extra blank line at the end: "a\r\na\r\n" must give
    // two lines, not three.
    EXPECT_EQ(ParseSavedFileList(GetParam().content), GetParam().lines);
}

// CR LF counts as one end, but LF CR as two. In "a\r\r\nb" the first CR ends "a", the CR LF after
// it ends a blank line, and "b" is the last line without an ending, which makes three.
INSTANTIATE_TEST_SUITE_P(
    LineRules, ParseSavedFileListTest,
    ::testing::Values(
        ParseCase{"EmptyFileHasNoLines", "", {}},
        ParseCase{"CrLf", "/a/x.xml\r\n/b/y.xml\r\n", {"/a/x.xml", "/b/y.xml"}},
        ParseCase{"LoneLf", "/a/x.xml\n/b/y.xml\n", {"/a/x.xml", "/b/y.xml"}},
        ParseCase{"LoneCr", "/a/x.xml\r/b/y.xml\r", {"/a/x.xml", "/b/y.xml"}},
        ParseCase{"LastLineWithoutEnding", "/a/x.xml\r\n/b/y.xml", {"/a/x.xml", "/b/y.xml"}},
        ParseCase{"OnlyLineEndsGiveBlankLines", "\r\n\r\n", {"", ""}},
        ParseCase{"LfThenCrAreTwoEnds", "a\n\rb", {"a", "", "b"}},
        ParseCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        ParseCase{"BlanksAroundKept", "  /a/x.xml \t\r\n", {"  /a/x.xml \t"}},
        ParseCase{"DuplicatesKept", "a\r\na\r\n", {"a", "a"}},
        ParseCase{
            "Utf8Path", "/数据/张三(单位)/张三(单位).xml\r\n", {"/数据/张三(单位)/张三(单位).xml"}},
        // Bytes that are no UTF-8 (a GBK path from another system) stay as they are.
        ParseCase{"NotUtf8KeptAsBytes",
                  "/\xd5\xc5\xc8\xfd/a.xml\r\n\xff\n",
                  {"/\xd5\xc5\xc8\xfd/a.xml", "\xff"}}),
    ParamName);

TEST(FormatSavedFileList, EveryLineEndsWithCrLf)
{
    // An empty list gives no bytes at all. A lone CR LF would read back as one blank line.
    EXPECT_EQ(FormatSavedFileList({}), QByteArray());
    EXPECT_EQ(FormatSavedFileList({"a", "", " b "}), QByteArray("a\r\n\r\n b \r\n"));
    EXPECT_EQ(FormatSavedFileList({SavedLineFor(QStringLiteral("/数据/x.xml"))}),
              QStringLiteral("/数据/x.xml\r\n").toUtf8());
}

TEST(FormatSavedFileList, ReadsBackWhatItWroteByteForByte)
{
    // Passing these lines through text would turn the invalid bytes into U+FFFD, whose own UTF-8
    // form is the last entry, so only a copy made byte for byte comes back equal.
    const TSavedLines lines{"  /a/x.xml", "", "/\xd5\xc5/y.xml", "\xc0\x80", "\xef\xbf\xbd"};
    EXPECT_EQ(ParseSavedFileList(FormatSavedFileList(lines)), lines);
}

struct AddCase
{
    const char* name;
    TSavedLines before;
    QString path;
    // Both the expected return value and whether the path must appear at the end of the list.
    bool added;
};

class AddSavedFileTest : public ::testing::TestWithParam<AddCase>
{
};

TEST_P(AddSavedFileTest, AppendsOnlyUnlistedPaths)
{
    // AddSavedFile changes the list in place, so each run works on a copy and the case keeps its
    // original for the comparison.
    TSavedLines lines = GetParam().before;
    EXPECT_EQ(AddSavedFile(lines, GetParam().path), GetParam().added);
    TSavedLines expected = GetParam().before;
    // A refused path must leave the list exactly as it was, and an accepted one goes last, with
    // its own blanks kept.
    if (GetParam().added)
        expected << SavedLineFor(GetParam().path);
    EXPECT_EQ(lines, expected);
}

// Spaces and tabs around a listed line are ignored when looking for the path, so " \t/d/a/a.xml  "
// already covers "/d/a/a.xml". A full-width space is part of the name, and so is letter case.
INSTANTIATE_TEST_SUITE_P(
    SaveRule, AddSavedFileTest,
    ::testing::Values(AddCase{"EmptyList", {}, "/d/a/a.xml", true},
                      AddCase{"AlreadyListed", {"/d/b.xml", "/d/a/a.xml"}, "/d/a/a.xml", false},
                      AddCase{"ListedWithBlanksAround", {" \t/d/a/a.xml  "}, "/d/a/a.xml", false},
                      AddCase{"PathWithBlanksAddedUntrimmed", {"/d/b.xml"}, " /d/a/a.xml", true},
                      AddCase{"DiffersInLetterCase", {"/d/A/A.xml"}, "/d/a/a.xml", true},
                      AddCase{"FullWidthSpaceIsNotTrimmed",
                              {SavedLineFor(QStringLiteral("/d/a/a.xml\u3000"))},
                              "/d/a/a.xml",
                              true},
                      AddCase{"OtherLinesNotUtf8", {"/\xd5\xc5/a.xml", "\xff"}, "/d/a.xml", true}),
    ParamName);

// On a file system where letter case counts, /D/A/A.XML is another application's line.
TEST(RemoveSavedFile, RemovesFirstExactlyEqualLine)
{
    // Index 2 is the first exact match and goes; index 1 differs in case and the duplicate at
    // index 4 stays.
    TSavedLines lines{"/d/b.xml", "/D/A/A.XML", "/d/a/a.xml", "/d/c.xml", "/d/a/a.xml"};
    EXPECT_TRUE(RemoveSavedFile(lines, "/d/a/a.xml"));
    EXPECT_EQ(lines, (TSavedLines{"/d/b.xml", "/D/A/A.XML", "/d/c.xml", "/d/a/a.xml"}));
    // Two lines that decode alike are still told apart by their bytes.
    TSavedLines undecodable{"/\xfe.xml", "/\xff.xml"};
    EXPECT_TRUE(RemoveSavedFile(undecodable, "/\xff.xml"));
    EXPECT_EQ(undecodable, TSavedLines{"/\xfe.xml"});
}

TEST(RemoveSavedFile, LeavesListWithoutMatch)
{
    // The whole line counts: blanks around it make it another line.
    TSavedLines lines{" /d/a/a.xml", "/d/a/a.xml.bak", "/D/A/A.XML"};
    // Stricter than AddSavedFile: a line with blanks around it stops the same path from being
    // added, yet is not removed by it.
    EXPECT_FALSE(RemoveSavedFile(lines, "/d/a/a.xml"));
    EXPECT_EQ(lines, (TSavedLines{" /d/a/a.xml", "/d/a/a.xml.bak", "/D/A/A.XML"}));
}

// Makes every write past `bytes` fail, as on a full disk, for its lifetime.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        // SIGXFSZ ends the process by default. Ignored, it lets the write past the limit fail with
        // an error that the code under test can report.
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the signal handler returns, so no write can meet the limit
        // while the signal is deadly again.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    // A copy would restore the limit a second time, at the end of its own life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

class SavedFileListFileTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QByteArray bytes(const QString& name) const
    {
        QFile f(path(name));
        // The marker tells a file that cannot be opened from an empty one, which gives an empty
        // array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

TEST_F(SavedFileListFileTest, WriteThenReadWhole)
{
    const QString list = path("SavePath.txt");
    const TSavedLines lines{"/d/a/a.xml", SavedLineFor(QStringLiteral("/d/张三/张三.xml"))};
    WriteSavedFileList(list, lines);
    EXPECT_EQ(bytes("SavePath.txt"), QStringLiteral("/d/a/a.xml\r\n/d/张三/张三.xml\r\n").toUtf8());
    EXPECT_EQ(ReadSavedFileList(list), lines);

    // Written whole: a shorter list leaves nothing of the longer one behind.
    WriteSavedFileList(list, {"/x"});
    EXPECT_EQ(bytes("SavePath.txt"), QByteArray("/x\r\n"));
    // An empty list leaves an empty file, not a missing one, for which bytes() would return its
    // marker.
    WriteSavedFileList(list, {});
    EXPECT_EQ(bytes("SavePath.txt"), QByteArray());
}

TEST_F(SavedFileListFileTest, MissingFileThrowsNamingItInChinese)
{
    const QString list = path("SavePath.txt");
    // Caught by hand because the message is checked, not just the type.
    try {
        ReadSavedFileList(list);
        FAIL() << "no error for a missing file";
    } catch (const EQueltError& e) {
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(list))) << e.what();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("无法读取保存列表文件"))) << e.what();
    }
}

TEST_F(SavedFileListFileTest, FailedWriteThrowsAndLeavesNothing)
{
    // A folder in the list's place: the write cannot replace it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("SavePath.txt"));
    EXPECT_THROW(WriteSavedFileList(path("SavePath.txt"), {"/a"}), EQueltError);
    EXPECT_TRUE(QFileInfo(path("SavePath.txt")).isDir());
    // Hidden files are listed too, so a leftover temporary file would show. The folder itself is
    // no file and does not count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A folder that does not exist.
    EXPECT_THROW(WriteSavedFileList(path("none/SavePath.txt"), {"/a"}), EQueltError);
    // Writing does not create the missing parent folder.
    EXPECT_FALSE(QFileInfo::exists(path("none")));
}

TEST_F(SavedFileListFileTest, WriteFailingMidwayKeepsOldList)
{
    const QString list = path("SavePath.txt");
    WriteSavedFileList(list, {"/old/a.xml", "/old/b.xml"});
    const QByteArray old = bytes("SavePath.txt");
    {
        // The new first line alone takes 29 bytes with its CR LF, so the write breaks off inside
        // it. The limit holds for the whole process, hence the block that ends it before the
        // checks.
        const FileSizeLimit full(16);
        EXPECT_THROW(WriteSavedFileList(list, {"/new/a-long-enough-path.xml", "/new/b.xml"}),
                     EQueltError);
    }
    EXPECT_EQ(bytes("SavePath.txt"), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"SavePath.txt"});
}

// The read-change-write of the list: lines nobody changes go back byte for byte, the
// change is written only when asked, and the lock goes with the update.
TEST_F(SavedFileListFileTest, UpdateKeepsOtherLinesByteForByte)
{
    const QString list = path("SavePath.txt");
    const QByteArray old = "/\xd5\xc5\xc8\xfd/a.xml\r\n  /b.xml \r\n\xff\xfe\r\n";
    {
        // Written directly, so the starting bytes do not depend on the code under test. The block
        // closes the file, which flushes it before the update reads it.
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // The result of AddSavedFile doubles as the callback's answer: a changed list is written, an
    // unchanged one is not.
    UpdateSavedFileList(list, [](TSavedLines& lines) {
        return AddSavedFile(lines, QStringLiteral("/数据/c.xml"));
    });
    EXPECT_EQ(bytes("SavePath.txt"), old + QStringLiteral("/数据/c.xml\r\n").toUtf8());

    UpdateSavedFileList(list,
                        [](TSavedLines& lines) { return RemoveSavedFile(lines, "  /b.xml "); });
    EXPECT_EQ(bytes("SavePath.txt"), QByteArray("/\xd5\xc5\xc8\xfd/a.xml\r\n\xff\xfe\r\n") +
                                         QStringLiteral("/数据/c.xml\r\n").toUtf8());
    // Also shows that the lock file is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"SavePath.txt"});
}

TEST_F(SavedFileListFileTest, UpdateOfMissingListWritesOnlyWhenAsked)
{
    const QString list = path("SavePath.txt");
    // Starts non-empty, so finding it empty later proves that the callback ran and was given no
    // lines.
    TSavedLines seen{"not called"};
    UpdateSavedFileList(list, [&seen](TSavedLines& lines) {
        seen = lines;
        return false;
    });
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(list));
    UpdateSavedFileList(list, [](TSavedLines& lines) { return AddSavedFile(lines, "/a.xml"); });
    EXPECT_EQ(bytes("SavePath.txt"), QByteArray("/a.xml\r\n"));
}

TEST_F(SavedFileListFileTest, UpdateWaitsForTheLockThenGivesUpNamingTheList)
{
    const QString list = path("SavePath.txt");
    WriteSavedFileList(list, {"/a.xml"});
    // Cuts the wait to 300 ms so the test need not sit through the usual one.
    const ScopedOverride shortWait = OverrideSetting(SavedListLockTimeout, SetSavedListLockTimeout,
                                                     std::chrono::milliseconds(300));
    // Must be the very lock path the update uses, the list's path plus ".lock", or the two would
    // not compete.
    QLockFile other(list + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));
    QElapsedTimer waited;
    waited.start();
    bool changed = false;
    try {
        // The assignment is meant: it records the call and returns true. Without the lock the
        // callback must not run at all.
        UpdateSavedFileList(list, [&changed](TSavedLines&) { return changed = true; });
        ADD_FAILURE() << "no error while another instance holds the list";
    } catch (const EQueltError& e) {
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(list))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("另一个程序"))) << e.what();
    }
    // A little under the 300 ms wait, to allow for timer differences, but enough to rule out
    // giving up at once.
    EXPECT_GE(waited.elapsed(), 250);
    EXPECT_FALSE(changed);

    // Once it is let go, the update goes through.
    other.unlock();
    UpdateSavedFileList(list, [](TSavedLines& lines) { return AddSavedFile(lines, "/b.xml"); });
    EXPECT_EQ(bytes("SavePath.txt"), QByteArray("/a.xml\r\n/b.xml\r\n"));
}

} // namespace
