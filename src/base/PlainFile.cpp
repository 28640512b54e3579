/*
 * Examines paths and opens or reads regular files through POSIX calls. Reader::open is the centre:
 * it opens the path first and then judges the descriptor with fstat, so the file that was checked
 * is the very one read later, even if the path is replaced in between. readWhole goes through a
 * Reader and words its refusals for the user, while inspect and sameFile look at paths without
 * opening them.
 */
#include "base/PlainFile.h"
#include "base/SystemReason.h"

#include <QFile>

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plainfile {

Entry inspect(const QString& path)
{
    Entry entry;
    if (path.contains(QChar(0))) {
        entry.kind = Kind::Missing;
        entry.error = ENOENT;
        return entry;
    }
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        // ENOTDIR means a parent in the path is not a folder, so nothing can stand there either.
        // Other errors, such as EACCES, leave the question open and give Unknown.
        entry.kind = (errno == ENOENT || errno == ENOTDIR) ? Kind::Missing : Kind::Unknown;
        entry.error = errno;
        return entry;
    }
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    // Drops the file type bits: a mode of 0100644 is kept as 0644.
    entry.permissions = st.st_mode & 07777;
    if (S_ISREG(st.st_mode))
        entry.kind = Kind::Regular;
    else if (S_ISDIR(st.st_mode))
        entry.kind = Kind::Folder;
    else if (S_ISLNK(st.st_mode))
        entry.kind = Kind::Link;
    else
        entry.kind = Kind::Other;
    return entry;
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat first;
    struct stat second;
    // Inode numbers are unique only within one device, so both must match.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

Reader::~Reader()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool Reader::open(const QString& path, Links links)
{
    if (FFd >= 0) {
        ::close(FFd);
        // The early returns below must not leave the closed number here, or the destructor would
        // close it again.
        FFd = -1;
    }
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    FError = 0;
    FRefusedMode = 0;
    // A NUL would cut the path short and open some other file.
    if (path.contains(QChar(0))) {
        FError = ENOENT;
        FErrorText = systemReason(ENOENT);
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        // O_NOFOLLOW reports a link in the last place as ELOOP. FError stays 0 then, since the
        // refusal is ours.
        if (errno == ELOOP && links == Links::Refuse) {
            FErrorText = linkReason();
        } else {
            FError = errno;
            FErrorText = systemReason(errno);
        }
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        FError = errno;
        FErrorText = systemReason(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        FErrorText = notRegularReason();
        FRefusedMode = st.st_mode;
        ::close(fd);
        return false;
    }
    // A regular file never blocks; reads go on as usual from here.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Ownership passes to the object only here; the failures above close fd themselves.
    FFd = fd;
    FSize = st.st_size;
    FDevice = st.st_dev;
    FInode = st.st_ino;
    FErrorText.clear();
    return true;
}

QString kindName(mode_t mode)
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

bool readWhole(const QString& path, QByteArray* bytes, QString* error)
{
    bytes->clear();
    if (path.isEmpty()) {
        *error = QStringLiteral("没有给出文件名");
        return false;
    }
    Reader file;
    if (!file.open(path, Links::Follow)) {
        if (file.refusedMode() != 0)
            *error = QStringLiteral("它不是普通文件，而是%1").arg(kindName(file.refusedMode()));
        else
            *error = QStringLiteral("无法打开（%1）").arg(file.errorText());
        return false;
    }
    if (file.size() > std::numeric_limits<qsizetype>::max() / 2) {
        *error = QStringLiteral("文件过大");
        return false;
    }
    QByteArray data;
    // The spare byte lets the end show without growing: for 10 bytes the buffer is 11, the first
    // read can fill 10 and the next, asking for 1, gets 0.
    data.resize(qsizetype(file.size()) + 1);
    qsizetype done = 0;
    for (;;) {
        // A full buffer must grow before reading, because a request for 0 bytes returns 0 and
        // would pass for the end of the file.
        if (done == data.size())
            data.resize(data.size() + data.size() / 2 + 4096);
        const ssize_t n = ::read(file.handle(), data.data() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = QStringLiteral("读取失败（%1）").arg(systemReason(errno));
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

QString notRegularReason()
{
    return QStringLiteral("不是普通文件");
}

QString linkReason()
{
    return QStringLiteral("是符号链接，不能经由它读写");
}

QString systemReason(int error)
{
    return SystemReasonText(error);
}

} // namespace plainfile
