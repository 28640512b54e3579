#include "check/ArchiveCopy.h"

#include "check/Archive.h"

#include "application/AttachValue.h"
#include "base/SystemReason.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kChanged = QStringLiteral("压缩包在检查后已改变");

// The name's bytes on this system; empty when it is not one safe name that survives the trip.
QByteArray fileNameOf(const QString& name)
{
    if (!IsSafeAttachName(name) || name.contains(QChar(u'\0')))
        return {};
    const QByteArray bytes = QFile::encodeName(name);
    return QFile::decodeName(bytes) == name ? bytes : QByteArray();
}

bool writeAll(int fd, const char* data, qsizetype size, QString* error)
{
    while (size > 0) {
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

// The current entry of reader into a new file name of dir; nothing is left of it on failure.
bool copyEntry(TArchive& reader, int dir, const QByteArray& name, QString* error)
{
    const int fd =
        ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error =
            errno == EEXIST ? QStringLiteral("文件夹中已有同名的文件") : SystemReasonText(errno);
        return false;
    }
    bool written = reader.ReadBlocks([fd](const char* data, qsizetype size,
                                          QString* why) { return writeAll(fd, data, size, why); },
                                     error);
    if (written && ::fchmod(fd, S_IRUSR | S_IRGRP | S_IROTH) != 0) {
        *error = SystemReasonText(errno);
        written = false;
    }
    if (::close(fd) != 0 && written) {
        *error = SystemReasonText(errno);
        written = false;
    }
    if (!written)
        ::unlinkat(dir, name.constData(), 0);
    return written;
}

// Reads on to the entry at ordinal (at: the last one read, -1 before the first); false with
// the reason when the archive ends or fails first.
bool moveTo(TArchive& reader, qint64 ordinal, qint64* at, TArchive::Header* header, QString* error)
{
    while (*at < ordinal) {
        if (!reader.Next(header, error)) {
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
    const auto failRest = [&](const QString& why) {
        for (TEntryCopy& entry : all)
            if (entry.Error.isEmpty())
                entry.Error = why;
    };
    std::vector<size_t> order;
    std::vector<QByteArray> names(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        all[i].Error.clear();
        names[i] = fileNameOf(all[i].Name);
        if (names[i].isEmpty())
            all[i].Error = QStringLiteral("文件名不安全");
        else if (all[i].Ordinal < 0)
            all[i].Error = QStringLiteral("压缩包中没有这个文件");
        else
            order.push_back(i);
    }
    if (order.empty())
        return;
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
    for (const auto& [ordinal, name] : place.Chain) {
        if (!reader)
            break;
        qint64 at = -1;
        bool read = moveTo(*reader, ordinal, &at, &header, &error);
        if (read && header.Raw != name) {
            error = kChanged;
            read = false;
        }
        read = read && reader->Read(kLargestInnerArchive, &inner, &error);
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
            for (; k < order.size(); ++k)
                all[order[k]].Error = error;
            break;
        }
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
