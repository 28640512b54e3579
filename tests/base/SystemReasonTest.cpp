#include "base/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

struct Common
{
    int error;
    const char* text;
};

// The common reasons and the words the user reads for them.
const Common kCommon[] = {
    {ENOENT, "文件或文件夹不存在"}, {EACCES, "没有权限"},
    {EPERM, "操作不被允许"},        {ENOSPC, "磁盘已满"},
    {EROFS, "文件系统是只读的"},    {EDQUOT, "超出磁盘配额"},
    {EISDIR, "这是一个文件夹"},     {ENOTDIR, "路径中有一项不是文件夹"},
    {ENAMETOOLONG, "文件名过长"},   {EEXIST, "文件已存在"},
    {EIO, "输入/输出错误"},         {EFBIG, "文件超过允许的大小"},
};

} // namespace

TEST(SystemReasonTest, CommonReasonsInChineseOthersInTheSystemsWords)
{
    for (const Common& c : kCommon) {
        EXPECT_EQ(SystemReasonText(c.error), QString::fromUtf8(c.text)) << c.error;
        // The same reason arriving as text, alone or inside a library's message.
        const QString system = QString::fromLocal8Bit(std::strerror(c.error));
        EXPECT_EQ(SystemReasonOf(system), QString::fromUtf8(c.text)) << c.error;
        EXPECT_EQ(SystemReasonOf(QStringLiteral("Read error: ") + system),
                  QStringLiteral("Read error: ") + QString::fromUtf8(c.text))
            << c.error;
        EXPECT_EQ(SystemReasonOf(qt_error_string(c.error)), QString::fromUtf8(c.text)) << c.error;
    }
    const QString other = QString::fromLocal8Bit(std::strerror(EINVAL));
    EXPECT_EQ(SystemReasonText(EINVAL), other);
    EXPECT_EQ(SystemReasonOf(other), other);
    EXPECT_EQ(SystemReasonOf(QStringLiteral("压缩包已损坏")), QStringLiteral("压缩包已损坏"));
    EXPECT_EQ(SystemReasonText(0), QStringLiteral("原因不明"));
}

// What QFile and QSaveFile report, as the program meets it.
TEST(SystemReasonTest, FileDevicesGiveTheTablesWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain"));
    {
        QFile made(plain);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    const struct
    {
        const char* name;
        QString path;
        QIODevice::OpenMode mode;
        const char* reason;
    } cases[] = {
        {"Missing", dir.filePath(QStringLiteral("none/x")), QIODevice::ReadOnly,
         "文件或文件夹不存在"},
        {"Folder", dir.path(), QIODevice::WriteOnly, "这是一个文件夹"},
        {"NotAFolder", plain + QStringLiteral("/x"), QIODevice::WriteOnly,
         "路径中有一项不是文件夹"},
        {"NameTooLong", dir.filePath(QString(300, u'x')), QIODevice::WriteOnly, "文件名过长"},
        {"Exists", plain, QIODevice::WriteOnly | QIODevice::NewOnly, "文件已存在"},
    };
    for (const auto& c : cases) {
        QFile file(c.path);
        EXPECT_FALSE(file.open(c.mode)) << c.name;
        const int error = errno;
        EXPECT_EQ(FileErrorReason(file, error), QString::fromUtf8(c.reason)) << c.name;
        EXPECT_EQ(FileErrorReason(file), QString::fromUtf8(c.reason)) << c.name;
    }

    QSaveFile save(dir.filePath(QStringLiteral("none/x")));
    EXPECT_FALSE(save.open(QIODevice::WriteOnly));
    EXPECT_EQ(FileErrorReason(save), QStringLiteral("文件或文件夹不存在"));

    // A full disk: the write itself fails with the reason.
    // Only the device itself: a test elsewhere may have left a plain file in its place.
    struct stat device;
    QFile full(QStringLiteral("/dev/full"));
    if (::stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode) &&
        full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        EXPECT_FALSE(full.write("x", 1) == 1 && full.flush());
        EXPECT_EQ(FileErrorReason(full, errno), QStringLiteral("磁盘已满"));
    }
}

// Where the device keeps no reason, errno or else the kind of failure says why: never
// "Unknown error" or "No error".
TEST(SystemReasonTest, ADeviceThatSaysNothingNeverReadsUnknown)
{
    QFile idle;
    ASSERT_EQ(idle.errorString(), QStringLiteral("Unknown error"));
    EXPECT_EQ(FileErrorReason(idle, ENOSPC), QStringLiteral("磁盘已满"));
    EXPECT_EQ(FileErrorReason(idle), QStringLiteral("原因不明"));
}
