#include "recovery/RecoveryStore.h"

#include "base/PlainFile.h"
#include "recovery/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("copy-");
const QString kCopySuffix = QStringLiteral(".xml");
const QString kLockSuffix = QStringLiteral(".lock");

QString withSeparator(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Opens and locks a lock file without waiting; -1 when another process holds it, or it
// cannot be opened. The descriptor must still name the path once locked: a lock file
// removed meanwhile by whoever held it locks nothing.
int lockFile(const QString& path, bool create, int* code)
{
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_EXCL : O_CREAT);
    const int fd = ::open(encoded(path).constData(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *code = errno;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *code = errno;
        ::close(fd);
        return -1;
    }
    struct stat held
    {
    };
    struct stat named
    {
    };
    if (::fstat(fd, &held) != 0 || ::stat(encoded(path).constData(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        *code = ENOENT;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor of path's lock that the process which started this one left open across
// the start, now locked for this one; -1 when there is none. Only descriptors that survive
// a start are looked at: every lock this process opens itself closes on one.
int inheritedLock(const QString& path)
{
    struct stat named
    {
    };
    if (::stat(encoded(path).constData(), &named) != 0)
        return -1;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    int found = -1;
    while (const dirent* entry = ::readdir(fds)) {
        bool number = false;
        const int fd = QByteArray(entry->d_name).toInt(&number);
        if (!number || fd == ::dirfd(fds))
            continue;
        const int flags = ::fcntl(fd, F_GETFD);
        struct stat held
        {
        };
        if (flags < 0 || (flags & FD_CLOEXEC) || ::fstat(fd, &held) != 0 || !sameFile(held, named))
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0) {
            found = fd;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

} // namespace

bool MakePrivateFolder(const QString& folder, QString* error)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    QString at = path;
    while (!at.isEmpty() && !QFileInfo(at).exists() && at != QStringLiteral("/")) {
        missing.prepend(at);
        at = QFileInfo(at).path();
    }
    for (const QString& part : missing) {
        if (::mkdir(encoded(part).constData(), S_IRWXU) != 0 && errno != EEXIST) {
            *error = QStringLiteral("无法建立文件夹“%1”（%2）")
                         .arg(QDir::toNativeSeparators(part), plainfile::systemReason(errno));
            return false;
        }
    }
    if (!QFileInfo(path).isDir()) {
        *error = QStringLiteral("“%1”不是文件夹").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

TRecoveryStore::TRecoveryStore(QString folder) : FFolder(withSeparator(folder)) {}

TRecoveryStore::~TRecoveryStore()
{
    if (FLock < 0)
        return;
    // A copy kept at the end (the session ended) keeps its lock file for the next start.
    if (!QFileInfo::exists(CopyFile()))
        ::unlink(encoded(FFolder + kPrefix + FId + kLockSuffix).constData());
    ::close(FLock);
}

bool TRecoveryStore::Open(QString* error)
{
    if (FLock >= 0)
        return true;
    if (!MakePrivateFolder(FFolder, error))
        return false;
    // The process number names the copy for the user; the random part keeps a number used
    // again after a restart from meeting its old copy.
    for (int attempt = 0; attempt < 8 && FLock < 0; ++attempt) {
        const QString id =
            QStringLiteral("%1-%2")
                .arg(::getpid())
                .arg(qulonglong(QRandomGenerator::global()->generate()), 8, 16, QChar(u'0'));
        int code = 0;
        FLock = lockFile(FFolder + kPrefix + id + kLockSuffix, true, &code);
        if (FLock >= 0) {
            FId = id;
            const QByteArray pid = QByteArray::number(::getpid()) + '\n';
            if (::write(FLock, pid.constData(), size_t(pid.size())) < 0) {
                // The number is for people; the lock is what counts.
            }
        } else if (code != EEXIST) {
            *error = QStringLiteral("无法在文件夹“%1”中建立锁文件（%2）")
                         .arg(QDir::toNativeSeparators(FFolder), plainfile::systemReason(code));
            return false;
        }
    }
    if (FLock < 0)
        *error =
            QStringLiteral("无法在文件夹“%1”中建立锁文件").arg(QDir::toNativeSeparators(FFolder));
    return FLock >= 0;
}

QString TRecoveryStore::CopyFile() const
{
    return FId.isEmpty() ? QString() : FFolder + kPrefix + FId + kCopySuffix;
}

bool TRecoveryStore::Write(const QByteArray& bytes, QString* error)
{
    if (!Open(error))
        return false;
    if (!WriteAtomically(CopyFile(), bytes, error)) {
        *error =
            QStringLiteral("无法写入“%1”（%2）").arg(QDir::toNativeSeparators(CopyFile()), *error);
        return false;
    }
    return true;
}

bool TRecoveryStore::Remove(QString* error)
{
    if (FId.isEmpty())
        return true;
    return RemoveDurably(CopyFile(), error);
}

TLeftCopy::TLeftCopy(QString copyFile, QString lockFile, int lock, QDateTime modified)
    : FCopyFile(std::move(copyFile)), FLockFile(std::move(lockFile)), FLock(lock),
      FModified(std::move(modified))
{
}

TLeftCopy::~TLeftCopy()
{
    release();
}

TLeftCopy::TLeftCopy(TLeftCopy&& other) noexcept
    : FCopyFile(std::move(other.FCopyFile)), FLockFile(std::move(other.FLockFile)),
      FLock(std::exchange(other.FLock, -1)), FModified(std::move(other.FModified))
{
}

TLeftCopy& TLeftCopy::operator=(TLeftCopy&& other) noexcept
{
    if (this != &other) {
        release();
        FCopyFile = std::move(other.FCopyFile);
        FLockFile = std::move(other.FLockFile);
        FLock = std::exchange(other.FLock, -1);
        FModified = std::move(other.FModified);
    }
    return *this;
}

void TLeftCopy::release()
{
    if (FLock >= 0)
        ::close(FLock);
    FLock = -1;
}

bool TLeftCopy::Discard(QString* error)
{
    if (!RemoveDurably(FCopyFile, error))
        return false;
    ::unlink(encoded(FLockFile).constData());
    release();
    return true;
}

QString TLeftCopy::MoveAside(QString* error)
{
    const QFileInfo copy(FCopyFile);
    const QString stem = copy.completeBaseName().mid(kPrefix.size());
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString aside =
        copy.absolutePath() + QStringLiteral("/damaged-%1-%2.xml").arg(stem, stamp);
    if (::rename(encoded(FCopyFile).constData(), encoded(aside).constData()) != 0) {
        *error = plainfile::systemReason(errno);
        return QString();
    }
    ::unlink(encoded(FLockFile).constData());
    release();
    return aside;
}

bool TLeftCopy::HandOver(const QString& program, const QStringList& arguments, QString* error)
{
    if (FLock < 0) {
        *error = QStringLiteral("恢复副本未被本程序锁定");
        return false;
    }
    if (program.isEmpty()) {
        *error = QStringLiteral("没有可启动的程序");
        return false;
    }
    // Open across the start for this one process only: nothing else here starts programs.
    const int flags = ::fcntl(FLock, F_GETFD);
    if (flags < 0 || ::fcntl(FLock, F_SETFD, flags & ~FD_CLOEXEC) != 0) {
        *error = plainfile::systemReason(errno);
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    const bool started = process.startDetached();
    ::fcntl(FLock, F_SETFD, flags);
    if (!started) {
        *error = QStringLiteral("无法启动程序“%1”").arg(QDir::toNativeSeparators(program));
        return false;
    }
    // The new process holds the lock now; closing this descriptor leaves it held.
    release();
    return true;
}

std::optional<TLeftCopy> AdoptLeftCopy(const QString& folder, const QString& copyFile,
                                       QString* error)
{
    const QFileInfo copy(copyFile);
    const QString name = copy.fileName();
    const QString shown = QDir::toNativeSeparators(copy.absoluteFilePath());
    const QString copyPath = copy.absoluteFilePath();
    const QString lock =
        (name.endsWith(kCopySuffix) ? copyPath.chopped(kCopySuffix.size()) : copyPath) +
        kLockSuffix;
    // Taken first, so that a lock handed over with a copy this instance will not adopt is
    // let go of, not passed on to whatever this one starts.
    int fd = inheritedLock(lock);
    if (QDir::cleanPath(copy.absolutePath()) != QDir::cleanPath(QDir(folder).absolutePath()) ||
        !name.startsWith(kPrefix) || !name.endsWith(kCopySuffix) ||
        name.size() <= kPrefix.size() + kCopySuffix.size()) {
        if (fd >= 0)
            ::close(fd);
        *error = QStringLiteral("“%1”不是文件夹“%2”中的恢复副本")
                     .arg(shown, QDir::toNativeSeparators(QDir(folder).absolutePath()));
        return std::nullopt;
    }
    if (fd < 0) {
        int code = 0;
        fd = lockFile(lock, false, &code);
        if (fd < 0) {
            *error = code == EWOULDBLOCK
                         ? QStringLiteral("恢复副本“%1”正由另一个运行中的程序使用").arg(shown)
                         : QStringLiteral("无法锁定恢复副本“%1”（%2）")
                               .arg(shown, plainfile::systemReason(code));
            return std::nullopt;
        }
    }
    if (plainfile::inspect(copyPath).kind == plainfile::Kind::Missing) {
        ::unlink(encoded(lock).constData());
        ::close(fd);
        *error = QStringLiteral("恢复副本“%1”已不存在").arg(shown);
        return std::nullopt;
    }
    return TLeftCopy(copyPath, lock, fd, QFileInfo(copyPath).lastModified());
}

std::vector<TLeftCopy> TakeLeftCopies(const QString& folder)
{
    const QString base = withSeparator(folder);
    std::vector<TLeftCopy> left;
    const QDir dir(base);
    // Each instance has a lock file or a copy (or both); look at every one named by either.
    QStringList ids;
    for (const QString& name :
         dir.entryList({kPrefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        for (const QString& suffix : {kCopySuffix, kLockSuffix})
            if (name.endsWith(suffix))
                ids << name.mid(kPrefix.size(), name.size() - kPrefix.size() - suffix.size());
    }
    ids.removeDuplicates();
    for (const QString& id : ids) {
        const QString copy = base + kPrefix + id + kCopySuffix;
        const QString lock = base + kPrefix + id + kLockSuffix;
        int code = 0;
        const int fd = lockFile(lock, false, &code);
        if (fd < 0)
            continue; // its instance runs, or the lock is not ours to take
        ::unlink(encoded(copy + QStringLiteral(".tmp")).constData());
        const plainfile::Entry entry = plainfile::inspect(copy);
        if (entry.kind == plainfile::Kind::Missing) {
            ::unlink(encoded(lock).constData());
            ::close(fd);
            continue;
        }
        left.emplace_back(copy, lock, fd, QFileInfo(copy).lastModified());
    }
    std::sort(left.begin(), left.end(),
              [](const TLeftCopy& a, const TLeftCopy& b) { return a.Modified() > b.Modified(); });
    return left;
}
