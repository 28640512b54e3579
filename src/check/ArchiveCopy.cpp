/*
 * Copies chosen files out of an archive or a folder into new read-only files of a target folder.
 * Both entry points first turn the wanted names into bytes for the file system, then create files
 * relative to a descriptor of the target folder. The archive route sorts the requests, descends
 * through enclosing archives in memory and takes the entries in one forward pass. Both routes end
 * in createCopy, which removes what a failure leaves. Error carries the result of each request,
 * and while it is empty the request is still to be served.
 */
#include "check/ArchiveCopy.h"

#include "check/Archive.h"

#include "application/AttachValue.h"
#include "base/SystemReason.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kChanged = QStringLiteral("压缩包在检查后已改变");

// The name's bytes on this system; empty when it is not one safe name that survives the trip.
QByteArray fileNameOf(const QString& name)
{
    // A NUL would end the name early in the system calls.
    if (!IsSafeAttachName(name) || name.contains(QChar(u'\0')))
        return {};
    const QByteArray bytes = QFile::encodeName(name);
    // The system's encoding may lack a character of the name; decoding the bytes again and
    // comparing shows such a loss.
    return QFile::decodeName(bytes) == name ? bytes : QByteArray();
}

bool writeAll(int fd, const char* data, qsizetype size, QString* error)
{
    while (size > 0) {
        // write may take fewer bytes than offered: if 4096 of 65536 are taken, the loop goes on
        // with the other 61440. An interrupted call took nothing and is repeated with the same
        // bytes.
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = SystemReasonText(errno);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

using TBlockWriter = std::function<bool(const char*, qsizetype, QString*)>;

// A new file name of dir, filled by fill through the writer it is given; nothing is left of
// it on failure.
bool createCopy(int dir, const QByteArray& name,
                const std::function<bool(const TBlockWriter&, QString*)>& fill, QString* error)
{
    // O_EXCL fails when the name exists, even as a link, and that failure returns before the
    // unlink below, so a file already there is not removed. Mode 0600 keeps the unfinished file to
    // its owner.
    const int fd =
        ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error =
            errno == EEXIST ? QStringLiteral("文件夹中已有同名的文件") : SystemReasonText(errno);
        return false;
    }
    bool written = fill([fd](const char* data, qsizetype size,
                             QString* why) { return writeAll(fd, data, size, why); },
                        error);
    // Set on the descriptor after the last write, as 0444 whatever the umask.
    if (written && ::fchmod(fd, S_IRUSR | S_IRGRP | S_IROTH) != 0) {
        *error = SystemReasonText(errno);
        written = false;
    }
    // close can report a delayed write error, on a network file system for example, so the copy
    // counts as written only after it. An earlier error is kept, being the cause.
    if (::close(fd) != 0 && written) {
        *error = SystemReasonText(errno);
        written = false;
    }
    if (!written)
        ::unlinkat(dir, name.constData(), 0);
    return written;
}

// The current entry of reader into a new file name of dir.
bool copyEntry(TArchive& reader, int dir, const QByteArray& name, QString* error)
{
    return createCopy(
        dir, name,
        [&reader](const TBlockWriter& write, QString* why) {
            return reader.ReadBlocks(write, why);
        },
        error);
}

// The regular file source (of sourceDir, a link not followed) into a new file name of dir.
bool copyFile(int sourceDir, const QByteArray& source, int dir, const QByteArray& name,
              QString* error)
{
    // O_NOFOLLOW makes a link fail with ELOOP, which is told as no regular file. O_NONBLOCK lets a
    // FIFO open at once, to be refused by its type.
    const int in =
        ::openat(sourceDir, source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0) {
        *error = errno == ELOOP ? QStringLiteral("不是普通文件") : SystemReasonText(errno);
        // Closed after the message is made, because close may change errno.
        if (in >= 0)
            ::close(in);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        *error = QStringLiteral("不是普通文件");
        return false;
    }
    const bool copied = createCopy(
        dir, name,
        [in](const TBlockWriter& write, QString* why) {
            std::vector<char> block(64 * 1024);
            for (;;) {
                const ssize_t n = ::read(in, block.data(), block.size());
                if (n == 0)
                    return true;
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    *why = SystemReasonText(errno);
                    return false;
                }
                if (!write(block.data(), qsizetype(n), why))
                    return false;
            }
        },
        error);
    ::close(in);
    return copied;
}

// The names' bytes of entries, errors set for those that are no single safe name.
std::vector<QByteArray> fileNamesOf(std::vector<TEntryCopy>& entries)
{
    // Runs parallel to entries, index for index. An empty name comes with its Error set, so later
    // steps need to look at Error alone.
    std::vector<QByteArray> names(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].Error.clear();
        names[i] = fileNameOf(entries[i].Name);
        if (names[i].isEmpty())
            entries[i].Error = QStringLiteral("文件名不安全");
    }
    return names;
}

// Reads on to the entry at ordinal (at: the last one read, -1 before the first); false with
// the reason when the archive ends or fails first.
bool moveTo(TArchive& reader, qint64 ordinal, qint64* at, TArchive::Header* header, QString* error)
{
    // From at -1, ordinal 2 reads three headers and leaves at on 2. When at already equals ordinal
    // nothing is read and header stays as it was.
    while (*at < ordinal) {
        if (!reader.Next(header, error)) {
            // Next leaves error empty at the plain end of the archive, which here means it holds
            // fewer entries than expected.
            if (error->isEmpty())
                *error = kChanged;
            return false;
        }
        ++*at;
    }
    return true;
}

} // namespace

void CopyArchiveEntries(const TArchivePlace& place, const QByteArray& folder,
                        std::vector<TEntryCopy>* entries)
{
    std::vector<TEntryCopy>& all = *entries;
    // Fills only the empty errors, so a reason found earlier for an entry stays.
    const auto failRest = [&](const QString& why) {
        for (TEntryCopy& entry : all)
            if (entry.Error.isEmpty())
                entry.Error = why;
    };
    // Holds indices into all, so that sorting moves neither the caller's entries nor the names
    // parallel to them.
    std::vector<size_t> order;
    const std::vector<QByteArray> names = fileNamesOf(all);
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i].Error.isEmpty())
            continue;
        if (all[i].Ordinal < 0)
            all[i].Error = QStringLiteral("压缩包中没有这个文件");
        else
            order.push_back(i);
    }
    if (order.empty())
        return;
    // The reader only moves forward. Ordinals 7, 2, 7 are served as 2, 7, 7; being stable, the
    // sort leaves the earlier request for 7 first, and the later one is refused below.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return all[a].Ordinal < all[b].Ordinal; });

    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return failRest(SystemReasonText(errno));
    QString error;
    TArchive::Failure failure = TArchive::Failure::None;
    std::unique_ptr<TArchive> reader = TArchive::OpenFile(place.DiskPath, &error, &failure);
    QByteArray inner; // the enclosing inner archive, kept while it is read
    TArchive::Header header;
    // Each step of the chain is an entry that is itself an archive: it is reached, compared by raw
    // name, read whole and opened as the next reader. With an empty chain the file on disk is
    // itself the archive to copy from.
    for (const auto& [ordinal, name] : place.Chain) {
        if (!reader)
            break;
        // Ordinals count from the start of each archive, and a newly opened reader has read no
        // entry yet.
        qint64 at = -1;
        bool read = moveTo(*reader, ordinal, &at, &header, &error);
        if (read && header.Raw != name) {
            error = kChanged;
            read = false;
        }
        read = read && reader->Read(kLargestInnerArchive, &inner, &error);
        // The new reader keeps its own share of the bytes, so the next round may refill inner.
        reader = read ? TArchive::OpenBytes(inner, &error, &failure) : nullptr;
    }
    if (!reader) {
        ::close(dir);
        return failRest(error);
    }
    qint64 at = -1;
    for (size_t k = 0; k < order.size(); ++k) {
        TEntryCopy& entry = all[order[k]];
        if (at >= entry.Ordinal) {
            entry.Error = kChanged; // the same entry twice: the first copy took it
            continue;
        }
        if (!moveTo(*reader, entry.Ordinal, &at, &header, &error)) {
            // No later entry can be reached either, so this one and the rest get the same reason;
            // those already served keep their own results.
            for (; k < order.size(); ++k)
                all[order[k]].Error = error;
            break;
        }
        // A mismatch costs this entry alone, as the reader can still move on to the next. On
        // success copyEntry leaves Error untouched, hence empty.
        if (header.Raw != entry.EntryName)
            entry.Error = kChanged;
        else if (header.Type != TArchive::Header::File)
            entry.Error = QStringLiteral("不是普通文件");
        else if (header.Encrypted)
            entry.Error = QStringLiteral("有密码，无法复制");
        else
            copyEntry(*reader, dir, names[order[k]], &entry.Error);
    }
    ::close(dir);
}

void CopyFolderFiles(const QByteArray& source, const QByteArray& folder,
                     std::vector<TEntryCopy>* entries)
{
    std::vector<TEntryCopy>& all = *entries;
    const std::vector<QByteArray> names = fileNamesOf(all);
    const int from = ::open(source.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each errno is saved right after its open, before another call can overwrite it, and is used
    // only if that open failed.
    const int sourceError = errno;
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int folderError = errno;
    // A source name with a slash could lead out of the folder and is refused. A name such as ".."
    // opens a folder, which copyFile turns away by its type.
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i].Error.isEmpty())
            continue;
        if (from < 0)
            all[i].Error = SystemReasonText(sourceError);
        else if (dir < 0)
            all[i].Error = SystemReasonText(folderError);
        else if (all[i].EntryName.isEmpty() || all[i].EntryName.contains('/'))
            all[i].Error = QStringLiteral("文件名不安全");
        else
            copyFile(from, all[i].EntryName, dir, names[i], &all[i].Error);
    }
    if (from >= 0)
        ::close(from);
    if (dir >= 0)
        ::close(dir);
}
