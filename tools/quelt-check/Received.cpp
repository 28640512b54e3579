#include "Received.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool endsWith(const QString& name, QLatin1StringView suffix)
{
    return name.endsWith(suffix, Qt::CaseInsensitive);
}

bool isXml(const QString& name)
{
    return endsWith(name, QLatin1StringView(".xml"));
}

bool isZip(const QString& name)
{
    return endsWith(name, QLatin1StringView(".zip"));
}

// Resource forks a Mac adds to every archive it makes.
bool isMacFork(const QString& name)
{
    return name == u"__MACOSX";
}

void sortEntries(std::vector<TFolderEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const TFolderEntry& a, const TFolderEntry& b) {
        return a.Name != b.Name ? a.Name < b.Name : a.Raw < b.Raw;
    });
}

class Finder
{
public:
    TReceived FResult;

    void path(const QByteArray& raw, const QString& shown)
    {
        struct stat st;
        if (::stat(raw.constData(), &st) != 0) {
            unreadable(shown, errno);
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            folder(raw, shown, st);
            return;
        }
        const qsizetype slash = raw.lastIndexOf('/');
        const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : raw.left(slash);
        const QByteArray name = raw.mid(slash + 1);
        const qsizetype shownSlash = shown.lastIndexOf(u'/');
        const QString shownParent = shownSlash < 0 ? QString() : shown.left(shownSlash);
        if (isZip(DecodeDiskName(name)) && S_ISREG(st.st_mode)) {
            archive(raw, shown, st);
            return;
        }
        // A file named on its own is read as an application, whatever its name; its folder
        // is listed for its attachments.
        struct stat parentStat;
        if (::stat(parent.constData(), &parentStat) != 0) {
            unreadable(shownParent.isEmpty() ? QStringLiteral(".") : shownParent, errno);
            return;
        }
        const size_t at = list(parent, shownParent, parentStat);
        if (at == size_t(-1))
            return;
        const TFolder& listed = FResult.Folders[at];
        for (size_t i = 0; i < listed.Entries.size(); ++i)
            if (listed.Entries[i].Raw == name)
                candidate(at, i);
    }

private:
    using Identity = std::pair<dev_t, ino_t>;
    std::set<Identity> FSeen;                        // folders walked and archives read
    std::map<Identity, size_t> FListed;              // disk folders listed so far
    std::set<std::pair<size_t, size_t>> FCandidates; // folder and entry of each candidate

    // Whether the folder or archive is met for the first time; a path named twice, or named
    // and also found below another, is read once.
    bool seen(const struct stat& st) { return FSeen.insert({st.st_dev, st.st_ino}).second; }

    void candidate(size_t folder, size_t entry)
    {
        if (FCandidates.insert({folder, entry}).second)
            FResult.Candidates.push_back({folder, entry, {}, {}});
    }

    void unreadable(const QString& shown, int error)
    {
        FResult.Unreadable << QStringLiteral("无法读取 %1（%2）").arg(shown, errnoText(error));
    }

    // Lists a disk folder once; the index of its TFolder, or -1 when it cannot be read.
    size_t list(const QByteArray& raw, const QString& shown, const struct stat& st)
    {
        if (const auto found = FListed.find({st.st_dev, st.st_ino}); found != FListed.end())
            return found->second;
        DIR* dir = ::opendir(raw.constData());
        if (!dir) {
            unreadable(shown.isEmpty() ? QStringLiteral(".") : shown, errno);
            return size_t(-1);
        }
        TFolder folder;
        folder.Display = shown;
        folder.DiskPath = raw;
        const int fd = ::dirfd(dir);
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            TFolderEntry item;
            item.Raw = QByteArray(entry->d_name);
            item.Name = DecodeDiskName(item.Raw);
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISDIR(st.st_mode)   ? DT_DIR
                           : S_ISREG(st.st_mode) ? DT_REG
                           : S_ISLNK(st.st_mode) ? DT_LNK
                                                 : DT_UNKNOWN;
            }
            item.Type = type == DT_DIR   ? TFolderEntry::Folder
                        : type == DT_REG ? TFolderEntry::File
                        : type == DT_LNK ? TFolderEntry::Link
                                         : TFolderEntry::Other;
            folder.Entries.push_back(std::move(item));
            errno = 0;
        }
        const int readError = errno;
        ::closedir(dir);
        if (readError != 0) {
            unreadable(shown, readError);
            return size_t(-1);
        }
        sortEntries(folder.Entries);
        FResult.Folders.push_back(std::move(folder));
        FListed[{st.st_dev, st.st_ino}] = FResult.Folders.size() - 1;
        return FResult.Folders.size() - 1;
    }

    void folder(const QByteArray& raw, const QString& shown, const struct stat& st)
    {
        if (!seen(st))
            return;
        const size_t at = list(raw, shown, st);
        if (at == size_t(-1))
            return;
        // Entries are copied out: walking below adds folders and moves the vector.
        const std::vector<TFolderEntry> entries = FResult.Folders[at].Entries;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Type == TFolderEntry::File && isXml(entries[i].Name))
                candidate(at, i);
        const QByteArray base = raw.endsWith('/') ? raw : raw + '/';
        const QString shownBase = shown.endsWith(u'/') ? shown : shown + u'/';
        for (const TFolderEntry& entry : entries) {
            const bool sub = entry.Type == TFolderEntry::Folder && !isMacFork(entry.Name);
            const bool zip = entry.Type == TFolderEntry::File && isZip(entry.Name);
            if (!sub && !zip)
                continue;
            const QByteArray child = base + entry.Raw;
            struct stat childStat;
            if (::lstat(child.constData(), &childStat) != 0) {
                unreadable(shownBase + entry.Name, errno);
                continue;
            }
            if (sub && S_ISDIR(childStat.st_mode))
                folder(child, shownBase + entry.Name, childStat);
            else if (zip && S_ISREG(childStat.st_mode))
                archive(child, shownBase + entry.Name, childStat);
        }
    }

    void archive(const QByteArray& raw, const QString& shown, const struct stat& st)
    {
        if (!seen(st))
            return;
        QString error;
        std::shared_ptr<TZipArchive> zip = TZipArchive::Open(raw, &error);
        if (!zip) {
            FResult.Unreadable << QStringLiteral("无法读取压缩包 %1（%2）").arg(shown, error);
            return;
        }
        // Each folder inside the archive, the archive's top included, by its path there.
        std::map<QString, size_t> folders;
        const auto folderOf = [&](const QString& inside) {
            if (const auto found = folders.find(inside); found != folders.end())
                return found->second;
            TFolder folder;
            folder.Display = inside.isEmpty() ? shown : shown + u'/' + inside;
            folder.Zip = zip;
            FResult.Folders.push_back(std::move(folder));
            folders[inside] = FResult.Folders.size() - 1;
            return FResult.Folders.size() - 1;
        };
        folderOf(QString());
        for (const TZipArchive::Entry& entry : zip->Entries()) {
            QStringList parts = entry.Name.split(u'/', Qt::SkipEmptyParts);
            if (parts.isEmpty() || (!parts.isEmpty() && isMacFork(parts.first())))
                continue;
            // Every folder on the way exists, whether or not the archive has an entry for it.
            QString inside;
            for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
                const size_t at = folderOf(inside);
                const QString next = inside.isEmpty() ? parts[i] : inside + u'/' + parts[i];
                if (folders.find(next) == folders.end()) {
                    TFolderEntry sub;
                    sub.Name = parts[i];
                    sub.Type = TFolderEntry::Folder;
                    FResult.Folders[at].Entries.push_back(sub);
                }
                folderOf(next);
                inside = next;
            }
            if (entry.Folder) {
                const QString whole = parts.join(u'/');
                if (folders.find(whole) == folders.end()) {
                    TFolderEntry sub;
                    sub.Name = parts.last();
                    sub.Type = TFolderEntry::Folder;
                    FResult.Folders[folderOf(inside)].Entries.push_back(sub);
                    folderOf(whole);
                }
                continue;
            }
            TFolderEntry item;
            item.Name = parts.last();
            item.Type = entry.Link ? TFolderEntry::Link : TFolderEntry::File;
            item.Size = entry.Size;
            item.ZipEntry = &entry;
            FResult.Folders[folderOf(inside)].Entries.push_back(item);
        }
        for (const auto& [inside, at] : folders) {
            TFolder& folder = FResult.Folders[at];
            sortEntries(folder.Entries);
            for (size_t i = 0; i < folder.Entries.size(); ++i) {
                const TFolderEntry& entry = folder.Entries[i];
                if (entry.Type != TFolderEntry::File || !isXml(entry.Name))
                    continue;
                TCandidate candidate{at, i, {}, {}};
                if (!zip->Read(*entry.ZipEntry, kLargestApplication, &candidate.Bytes,
                               &candidate.ReadError))
                    candidate.Bytes.clear();
                FResult.Candidates.push_back(std::move(candidate));
            }
        }
    }
};

} // namespace

const TFolderEntry* TFolder::Find(const QString& name) const
{
    const auto found = std::lower_bound(
        Entries.begin(), Entries.end(), name,
        [](const TFolderEntry& entry, const QString& wanted) { return entry.Name < wanted; });
    return found != Entries.end() && found->Name == name ? &*found : nullptr;
}

QString DecodeDiskName(const QByteArray& raw)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(raw);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    return gbk.decode(raw);
}

TReceived FindReceived(const std::vector<QByteArray>& paths, const std::vector<QString>& shown)
{
    Finder finder;
    for (size_t i = 0; i < paths.size(); ++i)
        finder.path(paths[i], shown[i]);
    return std::move(finder.FResult);
}
