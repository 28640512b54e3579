/*
 * Writes and removes files so that the result outlasts a power cut. Both functions change the
 * folder entry in one step, by rename or unlink, and then use syncFolderOf to flush the folder
 * that holds it.
 */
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

bool WriteAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    const QByteArray target = encoded(path);
    // Beside the target, because rename cannot move a file across file systems.
    const QByteArray temporary = target + ".tmp";
    const auto fail = [&](int code) {
        *error = plainfile::systemReason(code);
        return false;
    };
    // A temporary file of an earlier write cut short is of no use: start it anew.
    const int fd = ::open(temporary.constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(errno);
    qsizetype done = 0;
    int code = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes; the loop goes on from done.
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing sets no errno, so a full disk is reported instead of
            // looping forever.
            code = written < 0 ? errno : ENOSPC;
            break;
        }
        done += written;
    }
    // Must come before the rename, or after a power cut the new name could stand for contents that
    // never reached the disk.
    if (!code && ::fsync(fd) != 0)
        code = errno;
    // Runs after a failure too, so the descriptor is not leaked; the first error is the one kept.
    if (::close(fd) != 0 && !code)
        code = errno;
    if (!code && ::rename(temporary.constData(), target.constData()) != 0)
        code = errno;
    if (code) {
        ::unlink(temporary.constData());
        return fail(code);
    }
    if (!syncFolderOf(path))
        return fail(errno);
    return true;
}

bool RemoveDurably(const QString& path, QString* error)
{
    // A file that is already gone counts as removed.
    if (::unlink(encoded(path).constData()) != 0) {
        if (errno == ENOENT)
            return true;
        *error = plainfile::systemReason(errno);
        return false;
    }
    syncFolderOf(path);
    return true;
}
