#include "base/FileCopy.h"

#include "base/MessageText.h"
#include "base/SystemReason.h"
#include "base/WholeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString quoted(const QString& path)
{
    return QuoteForMessage(QDir::toNativeSeparators(path));
}

enum class KernelCopy { Done, Unsupported, Failed };

// Copies from in to out inside the kernel, as cp does: no trip through our memory, and no
// copy at all where the file system can share the blocks. Never more than limit bytes;
// copied counts them. Unsupported (nothing copied) sends the caller to reading and writing
// itself.
KernelCopy copyInKernel(int from, int to, qint64 limit, qint64* copied, int* error)
{
    if (from < 0 || to < 0)
        return KernelCopy::Unsupported;
    while (*copied < limit) {
        const qint64 wanted = qMin<qint64>(limit - *copied, qint64(1) << 30);
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t(wanted), 0);
        if (n > 0) {
            *copied += n;
            continue;
        }
        if (n == 0)
            return KernelCopy::Done;
        if (errno == EINTR)
            continue;
        if (*copied == 0 && (errno == ENOSYS || errno == EXDEV || errno == EINVAL ||
                             errno == EOPNOTSUPP || errno == EBADF))
            return KernelCopy::Unsupported;
        *error = errno;
        return KernelCopy::Failed;
    }
    return KernelCopy::Done;
}

// Whether an unnamed file can be given a name later: that goes through /proc, which a
// chroot or a container may lack.
bool canNameUnnamed(int fd)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::access(self.constData(), F_OK) == 0;
}

// A new file beside the destination that takes its place by a rename once it is complete,
// so a copy that fails leaves the old one as it was, and one that is killed leaves nothing
// (the file has no name until then, where the system allows it; elsewhere a named temporary
// file beside the destination). The permissions are those the destination had, or a new
// file's. Unlike QSaveFile it does not force the data to disk before the rename: an
// attachment copy is as durable as one made by cp, its source stays where it was, and
// flushing hundreds of megabytes would make the save wait for the disk.
class Replacement
{
public:
    explicit Replacement(const QString& destination) : FTarget(destination) {}

    ~Replacement()
    {
        FFile.close();
        if (!FNamed.isEmpty())
            ::unlink(QFile::encodeName(FNamed).constData());
    }

    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // permissions: the replaced file's, or 0 for a new file.
    bool open(mode_t permissions, QString* error)
    {
        // The umask applies to a new file's permissions, as for any file created.
        const QByteArray folder = QFile::encodeName(QFileInfo(FTarget).absolutePath());
        int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0 && !canNameUnnamed(fd)) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
                FNamed = uniqueName();
                fd = ::open(QFile::encodeName(FNamed).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
                if (fd < 0 && errno != EEXIST)
                    break;
            }
            if (fd < 0) {
                *error = SystemReasonText(errno);
                FNamed.clear();
                return false;
            }
        }
        if (permissions != 0 && ::fchmod(fd, permissions) != 0) {
            *error = SystemReasonText(errno);
            ::close(fd);
            return false;
        }
        if (!FFile.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                        QFileDevice::AutoCloseHandle)) {
            *error = FileErrorReason(FFile, errno);
            ::close(fd);
            return false;
        }
        return true;
    }

    QFile& file() { return FFile; }

    bool commit(QString* error)
    {
        if (FNamed.isEmpty()) {
            // Give the unnamed file a name of its own first; a rename then replaces the target.
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(FFile.handle());
            for (int attempt = 0; attempt < 100 && FNamed.isEmpty(); ++attempt) {
                const QString name = uniqueName();
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD,
                             QFile::encodeName(name).constData(), AT_SYMLINK_FOLLOW) == 0)
                    FNamed = name;
                else if (errno != EEXIST)
                    break;
            }
            if (FNamed.isEmpty()) {
                *error = SystemReasonText(errno);
                return false;
            }
        }
        FFile.close();
        if (FFile.error() != QFileDevice::NoError) {
            *error = FileErrorReason(FFile, errno);
            return false;
        }
        // rename() replaces the entry itself: whatever stands there now is not written through.
        if (::rename(QFile::encodeName(FNamed).constData(),
                     QFile::encodeName(FTarget).constData()) != 0) {
            *error = SystemReasonText(errno);
            return false;
        }
        FNamed.clear();
        return true;
    }

private:
    QString uniqueName() const
    {
        static const char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QString name = FTarget + u'.';
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        return name;
    }

    QString FTarget;
    QString FNamed; // the file's name while it has one of its own
    QFile FFile;
};

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool CopyFileReplacing(const QString& source, const QString& destination, QString* error,
                       plainfile::Links sourceLinks)
{
    plainfile::Reader in;
    if (!in.open(source, sourceLinks))
        return fail(error,
                    QStringLiteral("无法读取文件“%1”（%2）。").arg(quoted(source), in.errorText()));

    const plainfile::Entry existing = plainfile::inspect(destination);
    mode_t permissions = 0;
    switch (existing.kind) {
    case plainfile::Kind::Missing:
        break;
    case plainfile::Kind::Regular:
        // Copying a file onto itself would empty it.
        if (existing.device == in.device() && existing.inode == in.inode())
            return true;
        permissions = existing.permissions;
        break;
    case plainfile::Kind::Link:
        return fail(error, QStringLiteral("无法写入“%1”（%2）。")
                               .arg(quoted(destination), plainfile::linkReason()));
    case plainfile::Kind::Folder:
    case plainfile::Kind::Other:
        return fail(error, QStringLiteral("无法写入“%1”（%2）。")
                               .arg(quoted(destination), plainfile::notRegularReason()));
    case plainfile::Kind::Unknown:
        return fail(error, QStringLiteral("无法写入“%1”（%2）。")
                               .arg(quoted(destination), plainfile::systemReason(existing.error)));
    }

    Replacement out(destination);
    QString reason;
    if (!out.open(permissions, &reason))
        return fail(error,
                    QStringLiteral("无法建立文件“%1”（%2）。").arg(quoted(destination), reason));

    // One byte more than the file said it holds shows a file that reads longer than it is.
    const qint64 expected = in.size();
    const qint64 limit = expected + 1;
    qint64 copied = 0;
    int copyError = 0;
    KernelCopy kernel = KernelCopy::Unsupported;
    if (expected > 0) // a file that says it is empty may read all the same
        kernel = copyInKernel(in.handle(), out.file().handle(), limit, &copied, &copyError);
    if (kernel == KernelCopy::Failed)
        return fail(error, QStringLiteral("无法将“%1”复制到“%2”（%3）。")
                               .arg(quoted(source), quoted(destination),
                                    plainfile::systemReason(copyError)));
    if (kernel == KernelCopy::Unsupported) {
        constexpr qint64 chunkSize = 256 * 1024;
        QByteArray chunk(chunkSize, Qt::Uninitialized);
        while (copied < limit) {
            const ssize_t n =
                ::read(in.handle(), chunk.data(), size_t(qMin(chunkSize, limit - copied)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(error, QStringLiteral("无法读取文件“%1”（%2）。")
                                       .arg(quoted(source), plainfile::systemReason(errno)));
            if (n == 0)
                break;
            // Nothing replaces the destination unless every byte went out.
            if (!WriteWhole(out.file(), QByteArrayView(chunk.constData(), n)))
                return fail(error,
                            QStringLiteral("无法写入“%1”（%2）。")
                                .arg(quoted(destination), FileErrorReason(out.file(), errno)));
            copied += n;
        }
    }
    if (copied != expected)
        return fail(error,
                    QStringLiteral("复制“%1”时读到的长度与文件所报的长度（%2 字节）不符，未复制。")
                        .arg(quoted(source))
                        .arg(expected));
    if (!out.commit(&reason))
        return fail(error, QStringLiteral("无法写入“%1”（%2）。").arg(quoted(destination), reason));
    return true;
}
