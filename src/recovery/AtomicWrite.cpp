#include "recovery/AtomicWrite.h"

#include "base/PlainFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool syncFolderOf(const QString& path)
{
    const int folder = ::open(encoded(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
}

} // namespace

bool WriteAtomically(const QString& path, const QByteArray& bytes, QString* reason)
{
    const QByteArray target = encoded(path);
    const QByteArray temporary = target + ".tmp";
    const auto fail = [&](int error) {
        *reason = plainfile::systemReason(error);
        return false;
    };
    // A temporary file of an earlier write cut short is of no use: start it anew.
    const int fd = ::open(temporary.constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(errno);
    qsizetype done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : ENOSPC;
            break;
        }
        done += written;
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return fail(error);
    }
    if (!syncFolderOf(path))
        return fail(errno);
    return true;
}

bool RemoveDurably(const QString& path, QString* reason)
{
    if (::unlink(encoded(path).constData()) != 0) {
        if (errno == ENOENT)
            return true;
        *reason = plainfile::systemReason(errno);
        return false;
    }
    syncFolderOf(path);
    return true;
}
