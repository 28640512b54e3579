#include "FileCopy.h"

#include "WholeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const QString& a, const QString& b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(
        std::filesystem::path(QFile::encodeName(a).toStdString()),
        std::filesystem::path(QFile::encodeName(b).toStdString()), error);
    return !error && same;
}

enum class KernelCopy { Done, Unsupported, Failed };

// Copies what is left of in to out inside the kernel, as cp does: no trip through our
// memory, and no copy at all where the file system can share the blocks. Unsupported
// (nothing copied) sends the caller to reading and writing itself.
KernelCopy copyInKernel(QFile& in, QFileDevice& out, int* error)
{
    if (!in.isOpen() || in.isSequential() || in.size() == 0)
        return KernelCopy::Unsupported; // a file that may say it is empty and yet read
    const int from = in.handle();
    const int to = out.handle();
    if (from < 0 || to < 0)
        return KernelCopy::Unsupported;
    bool copied = false;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n > 0) {
            copied = true;
            continue;
        }
        if (n == 0)
            return KernelCopy::Done;
        if (errno == EINTR)
            continue;
        if (!copied && (errno == ENOSYS || errno == EXDEV || errno == EINVAL ||
                        errno == EOPNOTSUPP || errno == EBADF))
            return KernelCopy::Unsupported;
        *error = errno;
        return KernelCopy::Failed;
    }
}

// A new file beside the destination that takes its place by a rename once it is complete,
// so a copy that fails leaves the old one as it was, and one that is killed leaves nothing
// (the file has no name until then, where the file system allows it). The permissions are
// those the destination had, or a new file's. Unlike QSaveFile it does not force the data
// to disk before the rename: an attachment copy is as durable as one made by cp, its source
// stays where it was, and flushing hundreds of megabytes would make the save wait for the
// disk.
class Replacement
{
public:
    explicit Replacement(const QString& destination) : FTarget(destination)
    {
        // Write where a symbolic link points, as QSaveFile does.
        QFileInfo existing(destination);
        for (int depth = 0; depth < 128 && existing.isSymLink(); ++depth)
            existing.setFile(existing.symLinkTarget());
        if (!existing.isSymLink())
            FTarget = existing.filePath();
    }

    ~Replacement()
    {
        FFile.close();
        if (!FNamed.isEmpty())
            ::unlink(QFile::encodeName(FNamed).constData());
    }

    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    bool open(QString* reason)
    {
        const QByteArray target = QFile::encodeName(FTarget);
        struct stat existing;
        const bool exists = ::stat(target.constData(), &existing) == 0;
        if (exists && S_ISDIR(existing.st_mode)) {
            *reason = qt_error_string(EISDIR);
            return false;
        }
        // The umask applies to a new file's permissions, as for any file created.
        const QByteArray folder = QFile::encodeName(QFileInfo(FTarget).absolutePath());
        int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0) {
            for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
                FNamed = uniqueName();
                fd = ::open(QFile::encodeName(FNamed).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0 && errno != EEXIST)
                    break;
            }
            if (fd < 0) {
                *reason = qt_error_string(errno);
                FNamed.clear();
                return false;
            }
        }
        if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) {
            *reason = qt_error_string(errno);
            ::close(fd);
            return false;
        }
        if (!FFile.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                        QFileDevice::AutoCloseHandle)) {
            *reason = FFile.errorString();
            ::close(fd);
            return false;
        }
        return true;
    }

    QFile& file() { return FFile; }

    bool commit(QString* reason)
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
                *reason = qt_error_string(errno);
                return false;
            }
        }
        FFile.close();
        if (FFile.error() != QFileDevice::NoError) {
            *reason = FFile.errorString();
            return false;
        }
        if (::rename(QFile::encodeName(FNamed).constData(),
                     QFile::encodeName(FTarget).constData()) != 0) {
            *reason = qt_error_string(errno);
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

bool fail(QString* errorText, const QString& message)
{
    if (errorText)
        *errorText = message;
    return false;
}

} // namespace

bool CopyFileReplacing(const QString& source, const QString& destination, QString* errorText)
{
    // Copying a file onto itself would empty it.
    if (sameFile(source, destination))
        return true;

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(errorText, QStringLiteral("Cannot open file \"%1\". %2")
                                   .arg(QDir::toNativeSeparators(source), in.errorString()));
    Replacement out(destination);
    QString reason;
    if (!out.open(&reason))
        return fail(errorText, QStringLiteral("Cannot create file \"%1\". %2")
                                   .arg(QDir::toNativeSeparators(destination), reason));

    int copyError = 0;
    switch (copyInKernel(in, out.file(), &copyError)) {
    case KernelCopy::Done:
        if (!out.commit(&reason))
            return fail(errorText, QStringLiteral("Cannot write file \"%1\". %2")
                                       .arg(QDir::toNativeSeparators(destination), reason));
        return true;
    case KernelCopy::Failed:
        return fail(errorText,
                    QStringLiteral("Cannot copy file \"%1\" to \"%2\". %3")
                        .arg(QDir::toNativeSeparators(source),
                             QDir::toNativeSeparators(destination), qt_error_string(copyError)));
    case KernelCopy::Unsupported:
        break;
    }

    constexpr qint64 chunkSize = 256 * 1024;
    bool written = true;
    while (written && !in.atEnd()) {
        const QByteArray chunk = in.read(chunkSize);
        if (chunk.isEmpty())
            break;
        written = WriteWhole(out.file(), chunk);
    }
    if (in.error() != QFileDevice::NoError || !in.atEnd())
        return fail(errorText, QStringLiteral("Cannot read file \"%1\". %2")
                                   .arg(QDir::toNativeSeparators(source), in.errorString()));
    // Nothing replaces the destination unless every byte went out.
    if (!written)
        return fail(errorText,
                    QStringLiteral("Cannot write file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(destination), out.file().errorString()));
    if (!out.commit(&reason))
        return fail(errorText, QStringLiteral("Cannot write file \"%1\". %2")
                                   .arg(QDir::toNativeSeparators(destination), reason));
    return true;
}
