/*
 * Reads a whole file into memory, provided that what was opened is a regular file. The type is
 * checked on the open descriptor, not the path, so it belongs to the very file that is read. On
 * failure *bytes stays empty and *reason is set.
 */
#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QStringLiteral("（%1）").arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("文件夹");
    if (S_ISFIFO(mode))
        return QStringLiteral("命名管道");
    if (S_ISSOCK(mode))
        return QStringLiteral("套接字");
    if (S_ISCHR(mode))
        return QStringLiteral("字符设备");
    if (S_ISBLK(mode))
        return QStringLiteral("块设备");
    return QStringLiteral("特殊文件");
}

// Closes the descriptor on every way out of the reader; copying is barred because two owners would
// close the same number twice.
class Descriptor
{
public:
    explicit Descriptor(int fd) : FFd(fd) {}
    ~Descriptor()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return FFd; }

private:
    int FFd;
};

} // namespace

bool ReadRegularFile(const QString& fileName, QByteArray* bytes, QString* reason)
{
    bytes->clear();
    if (fileName.isEmpty()) {
        *reason = QStringLiteral("没有给出文件名");
        return false;
    }
    // O_NONBLOCK: opening a pipe without a writer would wait forever.
    const QByteArray path = QFile::encodeName(fileName);
    const Descriptor fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        *reason = QStringLiteral("无法打开") + systemReason(errno);
        return false;
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0) {
        *reason = QStringLiteral("无法读取文件信息") + systemReason(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *reason = QStringLiteral("它不是普通文件，而是%1").arg(kindOf(info.st_mode));
        return false;
    }
    // Non-blocking mode was needed only for the open, so it is cleared before reading.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *reason = QStringLiteral("无法读取") + systemReason(errno);
        return false;
    }
    // The margin keeps the extra byte added below from overflowing.
    if (info.st_size > std::numeric_limits<qsizetype>::max() / 2) {
        *reason = QStringLiteral("文件过大");
        return false;
    }

    // The size is a hint: a file that grows or shrinks meanwhile is read to its end.
    QByteArray data;
    // With one spare byte, a 100-byte file fills 100 of 101, and the next read reports the end
    // without the buffer growing.
    data.resize(qsizetype(info.st_size) + 1);
    qsizetype done = 0;
    for (;;) {
        // A full buffer must grow first: a read of zero bytes returns 0 and would pass for the end
        // of the file.
        if (done == data.size())
            data.resize(data.size() + data.size() / 2 + 4096);
        const ssize_t n = ::read(fd.get(), data.data() + done, size_t(data.size() - done));
        if (n < 0) {
            // A signal interrupted the read before any data came; it is simply tried again.
            if (errno == EINTR)
                continue;
            *reason = QStringLiteral("读取失败") + systemReason(errno);
            return false;
        }
        if (n == 0)
            break;
        done += n;
    }
    data.truncate(done);
    *bytes = std::move(data);
    return true;
}
