/*
 * Keeps a text list of paths that several running instances may change at once. An update takes a
 * lock, opens and parses the list, hands the lines to the caller's function and, if that asks for
 * it, writes the whole list back before the lock goes. The lock is normally a file beside the
 * list; where permissions forbid one, the list itself is locked. Lines stay raw bytes throughout
 * and are decoded just to be compared or shown. Failures to read, lock or write are thrown as
 * EQueltError with a message that quotes the file.
 */
#include "listfile/SavedFileList.h"

#include "base/Errors.h"
#include "base/MessageText.h"
#include "base/PlainFile.h"
#include "base/SystemReason.h"
#include "base/TextRules.h"
#include "base/WholeWrite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <filesystem>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One value for the whole process: both ways of locking wait this long, and the busy message
// prints it in seconds, 10000 ms as 10.
std::chrono::milliseconds lockTimeout{10000};

QString quoted(const QString& fileName)
{
    return QuoteForMessage(QDir::toNativeSeparators(fileName));
}

[[noreturn]] void cannotRead(const QString& fileName, const QString& reason)
{
    throw EQueltError(
        QStringLiteral("无法读取保存列表文件“%1”（%2）。").arg(quoted(fileName), reason));
}

[[noreturn]] void busy(const QString& fileName, const QString& lockName)
{
    throw EQueltError(QStringLiteral("保存列表文件“%1”正由另一个程序更新，等待 %2 秒后仍未能使用"
                                     "（锁定文件“%3”）。请稍后再试。")
                          .arg(quoted(fileName))
                          .arg(lockTimeout.count() / 1000.0)
                          .arg(quoted(lockName)));
}

TSavedLines readOpened(const plainfile::Reader& reader, const QString& fileName)
{
    // Reads through the handle the reader already holds instead of opening the path again, so the
    // bytes come from the very file that was opened or locked. DontCloseHandle leaves that handle
    // to the reader.
    QFile file;
    if (!file.open(reader.handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        cannotRead(fileName, FileErrorReason(file, errno));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        cannotRead(fileName, FileErrorReason(file, errno));
    return ParseSavedFileList(content);
}

// Opens the list for reading; false when there is none yet.
bool openList(plainfile::Reader& reader, const QString& fileName)
{
    if (reader.open(fileName, plainfile::Links::Follow))
        return true;
    // ENOENT alone counts as "no list yet". Any other failure throws, because treating an
    // unreadable list as empty would let an update replace it with almost nothing.
    if (reader.error() == ENOENT)
        return false;
    cannotRead(fileName, reader.errorText());
}

// Locks the list file itself, waiting at most the lock timeout. The lock holds only while
// the path still names the file that was locked: a list replaced meanwhile is opened again.
bool lockListItself(plainfile::Reader& reader, const QString& fileName)
{
    // Started once, outside the loop, so reopening a replaced list does not begin a new wait.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!openList(reader, fileName))
            return false;
        // LOCK_NB makes flock return at once instead of sleeping in the kernel, where the timeout
        // could not be checked. Both a lock held elsewhere and an interrupted call lead to another
        // try.
        while (::flock(reader.handle(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                throw EQueltError(QStringLiteral("无法锁定保存列表文件“%1”（%2）。")
                                      .arg(quoted(fileName), plainfile::systemReason(errno)));
            if (waited.elapsed() >= lockTimeout.count())
                busy(fileName, fileName);
            QThread::msleep(5);
        }
        // A writer may have renamed a new file over the path while this one waited. The lock then
        // belongs to the old inode and keeps nobody out of the new list, so device and inode must
        // both match or the loop starts over.
        struct stat now;
        if (::stat(QFile::encodeName(fileName).constData(), &now) == 0 &&
            now.st_dev == reader.device() && now.st_ino == reader.inode())
            return true;
    }
}

// QLockFile's own wait doubles its pauses up to seconds, so among many instances one can
// keep missing the moments the lock is free: it is tried again every few milliseconds.
bool takeLock(QLockFile& lock)
{
    QElapsedTimer waited;
    waited.start();
    while (!lock.tryLock(0)) {
        // Only a lock held by someone else is worth waiting for; any other error ends the wait at
        // once, and the caller reads lock.error() to choose what to do.
        if (lock.error() != QLockFile::LockFailedError || waited.elapsed() >= lockTimeout.count())
            return false;
        // bounded(8) gives 0 to 7, so each pause is 2 to 9 ms; the random part keeps waiting
        // instances from trying in step.
        QThread::msleep(2 + QRandomGenerator::global()->bounded(8));
    }
    return true;
}

} // namespace

TSavedLines ParseSavedFileList(QByteArrayView content)
{
    TSavedLines lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype size = content.size();
    // start marks the first byte of the current line. "a\r\n\rb" gives "a" and moves to index 3,
    // where the lone CR gives an empty line, and "b" is left for the check after the loop.
    while (i < size) {
        const char c = content[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines << content.sliced(start, i - start).toByteArray();
        // CR LF is one line end; a lone CR or LF is one each.
        i += (c == '\r' && i + 1 < size && content[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    // Text that ends in a line end leaves start equal to size, so "a\n" is one line and not two.
    if (start < size)
        lines << content.sliced(start).toByteArray();
    return lines;
}

QByteArray FormatSavedFileList(const TSavedLines& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

QString SavedLineText(const QByteArray& line)
{
    return QFile::decodeName(line);
}

QByteArray SavedLineFor(const QString& path)
{
    return QFile::encodeName(path);
}

TSavedLines ReadSavedFileList(const QString& fileName)
{
    plainfile::Reader reader;
    if (!reader.open(fileName, plainfile::Links::Follow))
        cannotRead(fileName, reader.errorText());
    return readOpened(reader, fileName);
}

void WriteSavedFileList(const QString& fileName, const TSavedLines& lines)
{
    // QSaveFile writes a temporary file and renames it over the list in commit(), so a failure
    // before that leaves the old list whole.
    QSaveFile file(fileName);
    // Where the folder takes no temporary file but the list may be written, it is written
    // in place rather than not at all.
    file.setDirectWriteFallback(true);
    const QByteArray bytes = FormatSavedFileList(lines);
    QString reason;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The system's own word for a list nobody may write, not Qt's sentence around it.
        const QByteArray name = QFile::encodeName(fileName);
        // The order of the tests matters: the list must exist and then refuse writing, so that
        // errno is the one set by the failed W_OK check when systemReason reads it.
        reason = ::access(name.constData(), F_OK) == 0 && ::access(name.constData(), W_OK) != 0
                     ? plainfile::systemReason(errno)
                     : FileErrorReason(file, errno);
    } else if (!WriteWhole(file, bytes) || !file.commit()) {
        reason = FileErrorReason(file, errno);
    }
    if (!reason.isEmpty())
        throw EQueltError(
            QStringLiteral("无法写入保存列表文件“%1”（%2）。").arg(quoted(fileName), reason));
}

bool AddSavedFile(TSavedLines& lines, const QString& path)
{
    const QString wanted = TrimText(path);
    for (const QByteArray& line : lines)
        if (TrimText(SavedLineText(line)) == wanted)
            return false;
    // Trimming serves the comparison only; the new line keeps the path as it was given.
    lines << SavedLineFor(path);
    return true;
}

bool RemoveSavedFile(TSavedLines& lines, const QByteArray& line)
{
    const qsizetype at = lines.indexOf(line);
    if (at < 0)
        return false;
    lines.removeAt(at);
    return true;
}

void UpdateSavedFileList(const QString& fileName, const std::function<bool(TSavedLines&)>& change)
{
    // The user's own data folder may not exist yet.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        std::error_code error;
        std::filesystem::create_directories(
            std::filesystem::path(QFile::encodeName(folder).constData()), error);
        if (error)
            throw EQueltError(QStringLiteral("无法建立保存列表所在的文件夹“%1”（%2）。")
                                  .arg(quoted(folder), plainfile::systemReason(error.value())));
    }
    // From here to the end of the function the order is lock, open, read, change, write. The lock
    // object is a local, so it is released on return and also when something below throws.
    const QString lockName = fileName + QStringLiteral(".lock");
    QLockFile lock(lockName);
    plainfile::Reader reader;
    bool listed = false;
    if (takeLock(lock)) {
        // Opened after the lock is held: a handle taken earlier could still refer to a list that
        // another instance has since replaced, and its line would be lost.
        listed = openList(reader, fileName);
    } else if (lock.error() == QLockFile::PermissionError) {
        listed = lockListItself(reader, fileName);
    } else if (lock.error() == QLockFile::LockFailedError) {
        busy(fileName, lockName);
    } else {
        throw EQueltError(QStringLiteral("无法建立保存列表的锁定文件“%1”。").arg(quoted(lockName)));
    }
    TSavedLines lines;
    if (listed)
        lines = readOpened(reader, fileName);
    // When change returns false nothing is written, and the file and its modification time stay as
    // they were.
    if (change(lines))
        WriteSavedFileList(fileName, lines);
}

std::chrono::milliseconds SavedListLockTimeout()
{
    return lockTimeout;
}

void SetSavedListLockTimeout(std::chrono::milliseconds timeout)
{
    lockTimeout = timeout;
}
