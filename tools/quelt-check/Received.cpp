#include "Received.h"

#include "base/SystemReason.h"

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
    return SystemReasonText(error);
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
    Finder(TReceived& result, const std::function<void()>& tick) : FResult(result), FTick(tick) {}

    void path(const QByteArray& raw, const QString& shown)
    {
        struct stat st;
        if (::stat(raw.constData(), &st) != 0) {
            unreadable(shown, errno);
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            folder(raw, shown, true);
            return;
        }
        const qsizetype slash = raw.lastIndexOf('/');
        const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : raw.left(slash);
        const QByteArray name = raw.mid(slash + 1);
        const qsizetype shownSlash = shown.lastIndexOf(u'/');
        const QString shownParent = shownSlash < 0    ? QString()
                                    : shownSlash == 0 ? QStringLiteral("/")
                                                      : shown.left(shownSlash);
        if (isZip(DecodeDiskName(name)) && S_ISREG(st.st_mode)) {
            archive(raw, shown, st);
            return;
        }
        // A file named on its own is read as an application, whatever its name; its folder
        // is listed for its attachments.
        const size_t at = list(parent, shownParent, true);
        if (at == size_t(-1))
            return;
        const TFolder& listed = FResult.Folders[at];
        for (size_t i = 0; i < listed.Entries.size(); ++i)
            if (listed.Entries[i].Raw == name)
                namedFile(at, i);
    }

private:
    TReceived& FResult;
    const std::function<void()>& FTick;

    size_t addFolder(TFolder&& folder)
    {
        if (FTick)
            FTick();
        FResult.Folders.push_back(std::move(folder));
        return FResult.Folders.size() - 1;
    }

    void addCandidate(TCandidate&& candidate)
    {
        FResult.Candidates.push_back(std::move(candidate));
    }

    using Identity = std::pair<dev_t, ino_t>;
    std::set<Identity> FSeen;                        // archives read
    std::map<Identity, size_t> FListed;              // disk folders listed so far
    std::set<size_t> FWalked;                        // listed folders searched through
    std::set<std::pair<size_t, size_t>> FNamedFiles; // folder and entry of files named alone

    // Whether the archive is met for the first time; a path named twice, or named and also
    // found below another, is read once (folders likewise, by FListed and FWalked).
    bool seen(const struct stat& st) { return FSeen.insert({st.st_dev, st.st_ino}).second; }

    // A file named on its own, unless a walk of its folder took it already.
    void namedFile(size_t folder, size_t entry)
    {
        const TFolderEntry& file = FResult.Folders[folder].Entries[entry];
        if (FWalked.count(folder) && file.Type == TFolderEntry::File && isXml(file.Name))
            return;
        if (FNamedFiles.insert({folder, entry}).second)
            addCandidate({folder, entry, {}, {}});
    }

    void unreadable(const QString& shown, int error)
    {
        FResult.Unreadable << QStringLiteral("无法读取 %1（%2）").arg(shown, errnoText(error));
    }

    // Lists a disk folder once; the index of its TFolder, or -1 when it cannot be read.
    size_t list(const QByteArray& raw, const QString& shown, bool followLink)
    {
        const int fd = ::open(raw.constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            unreadable(shown.isEmpty() ? QStringLiteral(".") : shown, errno);
            if (fd >= 0)
                ::close(fd);
            return size_t(-1);
        }
        if (const auto found = FListed.find({st.st_dev, st.st_ino}); found != FListed.end()) {
            ::close(fd);
            return found->second;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            unreadable(shown.isEmpty() ? QStringLiteral(".") : shown, errno);
            ::close(fd);
            return size_t(-1);
        }
        TFolder folder;
        folder.Display = shown;
        folder.DiskPath = raw;
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            TFolderEntry item;
            item.Raw = QByteArray(entry->d_name);
            item.Name = DecodeDiskName(item.Raw);
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat entryStat;
                if (::fstatat(fd, entry->d_name, &entryStat, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISDIR(entryStat.st_mode)   ? DT_DIR
                           : S_ISREG(entryStat.st_mode) ? DT_REG
                           : S_ISLNK(entryStat.st_mode) ? DT_LNK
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
        const size_t at = addFolder(std::move(folder));
        FListed[{st.st_dev, st.st_ino}] = at;
        return at;
    }

    void folder(const QByteArray& raw, const QString& shown, bool followLink)
    {
        const size_t at = list(raw, shown, followLink);
        if (at == size_t(-1) || !FWalked.insert(at).second)
            return;
        // Adding folders below keeps this one in place.
        const std::vector<TFolderEntry>& entries = FResult.Folders[at].Entries;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Type == TFolderEntry::File && isXml(entries[i].Name) &&
                !FNamedFiles.count({at, i}))
                addCandidate({at, i, {}, {}});
        const QByteArray base = raw.endsWith('/') ? raw : raw + '/';
        const QString shownBase = shown.endsWith(u'/') ? shown : shown + u'/';
        for (const TFolderEntry& entry : entries) {
            if (entry.Type == TFolderEntry::Folder && !isMacFork(entry.Name)) {
                folder(base + entry.Raw, shownBase + entry.Name, false);
            } else if (entry.Type == TFolderEntry::File && isZip(entry.Name)) {
                const QByteArray child = base + entry.Raw;
                struct stat childStat;
                if (::lstat(child.constData(), &childStat) != 0)
                    unreadable(shownBase + entry.Name, errno);
                else if (S_ISREG(childStat.st_mode))
                    archive(child, shownBase + entry.Name, childStat);
            }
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
        // Each folder inside the archive, the archive's top included, by its path there;
        // laid out here and added whole.
        std::vector<TFolder> laid;
        std::map<QString, size_t> folders;
        const auto folderOf = [&](const QString& inside) {
            if (const auto found = folders.find(inside); found != folders.end())
                return found->second;
            TFolder folder;
            folder.Display = inside.isEmpty() ? shown : shown + u'/' + inside;
            folder.Zip = zip;
            laid.push_back(std::move(folder));
            folders[inside] = laid.size() - 1;
            return laid.size() - 1;
        };
        const auto addSubfolder = [&](const QString& inside, const QString& name) {
            const QString whole = inside.isEmpty() ? name : inside + u'/' + name;
            if (folders.find(whole) != folders.end())
                return whole;
            TFolderEntry sub;
            sub.Name = name;
            sub.Type = TFolderEntry::Folder;
            const size_t parent = folderOf(inside);
            laid[parent].Entries.push_back(sub);
            folderOf(whole);
            return whole;
        };
        folderOf(QString());
        for (const TZipArchive::Entry& entry : zip->Entries()) {
            // Some Windows archivers write "\\" between the parts; no Windows name holds one.
            QString name = entry.Name;
            name.replace(u'\\', u'/');
            const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
            if (parts.isEmpty() || isMacFork(parts.first()))
                continue;
            // Every folder on the way exists, whether or not the archive has an entry for it.
            QString inside;
            for (qsizetype i = 0; i + 1 < parts.size(); ++i)
                inside = addSubfolder(inside, parts[i]);
            if (entry.Folder) {
                addSubfolder(inside, parts.last());
                continue;
            }
            TFolderEntry item;
            item.Name = parts.last();
            item.Type = entry.Link ? TFolderEntry::Link : TFolderEntry::File;
            item.Size = entry.Size;
            item.ZipEntry = &entry;
            laid[folderOf(inside)].Entries.push_back(item);
        }
        std::vector<size_t> placed(laid.size());
        for (size_t i = 0; i < laid.size(); ++i) {
            sortEntries(laid[i].Entries);
            placed[i] = addFolder(std::move(laid[i]));
        }
        for (const auto& [inside, local] : folders) {
            const size_t at = placed[local];
            const TFolder& folder = FResult.Folders[at];
            for (size_t i = 0; i < folder.Entries.size(); ++i) {
                const TFolderEntry& entry = folder.Entries[i];
                if (entry.Type != TFolderEntry::File || !isXml(entry.Name))
                    continue;
                TCandidate candidate{at, i, {}, {}};
                if (!zip->Read(*entry.ZipEntry, kLargestApplication, &candidate.Bytes,
                               &candidate.ReadError))
                    candidate.Bytes.clear();
                addCandidate(std::move(candidate));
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
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; }))
        return QString::fromLatin1(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(raw);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    return gbk.decode(raw);
}

void FindReceived(const std::vector<QByteArray>& paths, const std::vector<QString>& shown,
                  TReceived* received, const std::function<void()>& tick)
{
    Finder finder(*received, tick);
    for (size_t i = 0; i < paths.size(); ++i)
        finder.path(paths[i], shown[i]);
}
