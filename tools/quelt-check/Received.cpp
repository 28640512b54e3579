/*
 * Turns the named paths into one flat record of folders, candidates and read errors. Each path is
 * searched as a folder, opened as an archive, or looked up in its parent's listing. A disk folder
 * is sorted when listed and yields its candidates at once; an archive is first walked to its end,
 * inner archives included, and only then sorted and turned into candidates, because sorting moves
 * the entries. Candidates refer to folders and entries by index, so folders are appended and not
 * removed. What was met is remembered across paths, which is why one finder serves the whole call.
 */
#include "Received.h"

#include "Archive.h"

#include "base/SystemReason.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString errnoText(int error)
{
    return SystemReasonText(error);
}

bool isXml(const QString& name)
{
    return name.endsWith(QLatin1StringView(".xml"), Qt::CaseInsensitive);
}

// Resource forks a Mac adds to every archive it makes.
bool isMacFork(const QString& name)
{
    return name == u"__MACOSX";
}

// Files that systems leave in folders of their own accord.
bool isSystemLitter(const QString& name)
{
    // This only keeps an entry from getting a row of its own as skipped; an .xml file or an
    // archive whose name starts with a dot is still read.
    return name.startsWith(u'.') || name.compare(u"Thumbs.db", Qt::CaseInsensitive) == 0 ||
           name.compare(u"desktop.ini", Qt::CaseInsensitive) == 0;
}

void sortEntries(std::vector<TFolderEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const TFolderEntry& a, const TFolderEntry& b) {
        // Different bytes can decode to the same Name, so Raw settles ties and the order does not
        // depend on how the folder was read. TFolder::Find relies on the order by Name.
        return a.Name != b.Name ? a.Name < b.Name : a.Raw < b.Raw;
    });
}

// kNoApplication and kUnknownFormat fill a candidate's Skip, kPassword its Problem: a locked
// archive may hold an application, so it is not passed over as something else.
const QString kNoApplication = QStringLiteral("没有申报文件");
const QString kUnknownFormat = QStringLiteral("无法读取的压缩格式");
const QString kPassword = QStringLiteral("有密码，无法检查");

// Call path once for each named path. The sets and maps below carry over between calls, so a file
// reached through two paths is reported under the one that came first.
class Finder
{
public:
    // Both arguments are kept by reference and must outlive the finder.
    Finder(TReceived& result, const std::function<void()>& tick) : FResult(result), FTick(tick) {}

    void path(const QByteArray& raw, const QString& shown)
    {
        struct stat st;
        // stat follows links, so a link named by the user is read as what it points to, unlike
        // links met further down.
        if (::stat(raw.constData(), &st) != 0) {
            unreadable(shown, errno);
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            folder(raw, shown, true, true);
            return;
        }
        const qsizetype slash = raw.lastIndexOf('/');
        // "a.xml" gives ".", "/a.xml" gives "/" and "in/a.xml" gives "in". Without a slash the
        // index is -1, and mid(0) below then takes the whole path as the name.
        const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : raw.left(slash);
        const QByteArray name = raw.mid(slash + 1);
        const qsizetype shownSlash = shown.lastIndexOf(u'/');
        // Without a slash the shown parent stays empty although the disk path is "."; list writes
        // "." in its place in the messages for a folder that cannot be opened.
        const QString shownParent = shownSlash < 0    ? QString()
                                    : shownSlash == 0 ? QStringLiteral("/")
                                                      : shown.left(shownSlash);
        const QString decoded = DecodeDiskName(name);
        // A pipe or device with an archive's name is not opened as one; it goes on to its parent's
        // listing like other files.
        if (IsArchiveName(decoded) && S_ISREG(st.st_mode)) {
            const size_t host = namedFolder(shownParent);
            // If 5 things were reported before and still 5 after, the archive held nothing of
            // interest and gets a skipped row. An archive read earlier returns false and gets no
            // second row.
            const size_t before = produced();
            if (archive(raw, shown, st, host, shown.mid(shownSlash + 1)) && produced() == before)
                skip(host, shown.mid(shownSlash + 1), kNoApplication);
            return;
        }
        // A file named on its own is read as an application, whatever its name; its folder
        // is listed for its attachments.
        const size_t at = list(parent, shownParent, true);
        if (at == kNoIndex)
            return;
        const TFolder& listed = FResult.Folders[at];
        for (size_t i = 0; i < listed.Entries.size(); ++i)
            if (listed.Entries[i].Raw == name)
                namedFile(at, i);
    }

private:
    TReceived& FResult;
    const std::function<void()>& FTick;

    // What an archive's walk gathers until its candidates are added.
    struct Walk
    {
        std::vector<size_t> folders;                        // in the order made
        std::map<std::pair<size_t, QString>, size_t> child; // (folder, name) -> subfolder
        // Maps a file name to its position in the folder's Entries while these are unsorted. The
        // positions no longer hold once finish has sorted them.
        std::unordered_map<size_t, std::unordered_map<QString, size_t>> files; // per folder
        std::vector<TCandidate> pending; // entries named by their name, listed with why
    };

    // The index returned stays good for the whole search. A folder from disk comes in with its
    // entries; one inside an archive comes in empty and is filled through its index as the walk
    // goes on.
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

    // Callers compare this before and after a step to learn whether the step reported anything.
    // Read errors count too, so a folder that could not be read is not also listed as holding no
    // application.
    size_t produced() const
    {
        return size_t(FResult.Candidates.size()) + size_t(FResult.Unreadable.size());
    }

    void skip(size_t folder, const QString& name, const QString& why)
    {
        addCandidate({folder, kNoIndex, name, why, {}});
    }

    using Identity = std::pair<dev_t, ino_t>;
    // Keyed by device and inode, so hard links and different spellings of a path count as one
    // file.
    std::set<Identity> FSeen;                        // archives read
    std::map<Identity, size_t> FListed;              // disk folders listed so far
    // Kept apart from FListed because naming in/a.xml lists "in" without searching it; a later
    // path "in" must still search it, using the same listing.
    std::set<size_t> FWalked;                        // listed folders searched through
    std::set<std::pair<size_t, size_t>> FNamedFiles; // folder and entry of files named alone
    std::map<QString, size_t> FNamedFolders;         // folders of archives named alone
    size_t FTops = 0;                                // archive files on disk read

    // Whether the archive is met for the first time; a path named twice, or named and also
    // found below another, is read once (folders likewise, by FListed and FWalked).
    bool seen(const struct stat& st) { return FSeen.insert({st.st_dev, st.st_ino}).second; }

    // The folder an archive named alone lies in, as the report names it; nothing listed.
    size_t namedFolder(const QString& shown)
    {
        // Found by the shown text, not by identity, so "in" and "./in" give two folders, each
        // shown as the user wrote it.
        if (const auto found = FNamedFolders.find(shown); found != FNamedFolders.end())
            return found->second;
        TFolder folder;
        folder.Display = shown;
        return FNamedFolders[shown] = addFolder(std::move(folder));
    }

    // A file named on its own, unless a walk of its folder took it already.
    void namedFile(size_t folder, size_t entry)
    {
        const TFolderEntry& file = FResult.Folders[folder].Entries[entry];
        // The search of this folder has already added its .xml files, but not files with other
        // names, which are applications only when named. The opposite order is covered in folder,
        // which looks in FNamedFiles.
        if (FWalked.count(folder) && file.Type == TFolderEntry::File && isXml(file.Name))
            return;
        if (FNamedFiles.insert({folder, entry}).second)
            addCandidate({folder, entry, {}, {}, {}});
    }

    void unreadable(const QString& shown, int error)
    {
        // Both texts go in with a single arg call. With chained calls a "%1" inside a file name
        // would be replaced by the reason.
        FResult.Unreadable << QStringLiteral("无法读取 %1（%2）").arg(shown, errnoText(error));
    }

    // Lists a disk folder once; the index of its TFolder, or kNoIndex when it cannot be read.
    size_t list(const QByteArray& raw, const QString& shown, bool followLink)
    {
        // O_NOFOLLOW makes the open fail if the entry has become a link since its parent was
        // listed. The identity and the entries are then both taken from this descriptor, so they
        // belong to the same folder even if the path is changed meanwhile.
        const int fd = ::open(raw.constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            // The message is made before close, which could overwrite errno.
            unreadable(shown.isEmpty() ? QStringLiteral(".") : shown, errno);
            if (fd >= 0)
                ::close(fd);
            return kNoIndex;
        }
        if (const auto found = FListed.find({st.st_dev, st.st_ino}); found != FListed.end()) {
            ::close(fd);
            return found->second;
        }
        // On success the stream owns the descriptor and closedir closes it; on failure the
        // descriptor is still ours to close. fstatat below may use it as long as the stream is
        // open.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            unreadable(shown.isEmpty() ? QStringLiteral(".") : shown, errno);
            ::close(fd);
            return kNoIndex;
        }
        TFolder folder;
        folder.Display = shown;
        folder.DiskPath = raw;
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared again after each entry because the calls in the loop may set it.
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            TFolderEntry item;
            item.Raw = QByteArray(entry->d_name);
            item.Name = DecodeDiskName(item.Raw);
            unsigned char type = entry->d_type;
            // Some file systems do not report a type with the name, so the entry itself is asked,
            // without following a link. If that fails too, it ends up as Other.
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
        // Saved before closedir can change it.
        const int readError = errno;
        ::closedir(dir);
        // A listing cut short is dropped whole and not entered in FListed, so no index ever points
        // to a partial folder.
        if (readError != 0) {
            unreadable(shown, readError);
            return kNoIndex;
        }
        sortEntries(folder.Entries);
        const size_t at = addFolder(std::move(folder));
        FListed[{st.st_dev, st.st_ino}] = at;
        return at;
    }

    // Searches a disk folder; in a folder named by the user (top) each entry that yields
    // nothing is listed as skipped.
    // False when it was searched already.
    bool folder(const QByteArray& raw, const QString& shown, bool followLink, bool top)
    {
        const size_t at = list(raw, shown, followLink);
        // The error message has just been added, so the caller sees that something was reported
        // and adds no skipped row.
        if (at == kNoIndex)
            return true;
        // False tells the caller that the silence means "searched before", not "nothing found".
        if (!FWalked.insert(at).second)
            return false;
        // Adding folders below keeps this one in place.
        const std::vector<TFolderEntry>& entries = FResult.Folders[at].Entries;
        // All .xml files are taken before anything below is searched. This puts a folder's own
        // applications ahead of deeper ones, and top is settled before the first skipped row could
        // be written.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Type == TFolderEntry::File && isXml(entries[i].Name)) {
                // A folder holding an application is an applicant's: the rest is its
                // attachments, not submissions of their own.
                top = false;
                if (!FNamedFiles.count({at, i}))
                    addCandidate({at, i, {}, {}, {}});
            }
        const QByteArray base = raw.endsWith('/') ? raw : raw + '/';
        const QString shownBase = shown.endsWith(u'/') ? shown : shown + u'/';
        for (size_t i = 0; i < entries.size(); ++i) {
            const TFolderEntry& entry = entries[i];
            // Subfolders are searched with top false, so a named folder's entry "A" without
            // applications gives one row for A and none for the files in it. If A holds a link,
            // that link's row counts as output and A gets no row itself.
            const size_t before = produced();
            bool counted = true; // false: met before, said nothing of it now
            if (entry.Type == TFolderEntry::Folder && !isMacFork(entry.Name)) {
                counted = folder(base + entry.Raw, shownBase + entry.Name, false, false);
            } else if (entry.Type == TFolderEntry::File && IsArchiveName(entry.Name)) {
                const QByteArray child = base + entry.Raw;
                // The listing gave only the type; the device and inode that archive needs to
                // recognise a file come from here.
                struct stat childStat;
                if (::lstat(child.constData(), &childStat) != 0)
                    unreadable(shownBase + entry.Name, errno);
                else if (S_ISREG(childStat.st_mode))
                    counted = archive(child, shownBase + entry.Name, childStat, at, entry.Name);
            } else if (entry.Type == TFolderEntry::Link) {
                skip(at, entry.Name, QStringLiteral("符号链接，未跟随"));
            } else if (entry.Type == TFolderEntry::Other) {
                skip(at, entry.Name, QStringLiteral("不是普通文件，未读取"));
            }
            const bool xml = entry.Type == TFolderEntry::File && isXml(entry.Name);
            if (top && counted && produced() == before && !xml && !isSystemLitter(entry.Name) &&
                !isMacFork(entry.Name))
                skip(at, entry.Name, kNoApplication);
        }
        return true;
    }

    // Reads an archive on disk as folders; host and name: where it lies, for what is said
    // of the archive itself.
    // False when it was read already.
    bool archive(const QByteArray& raw, const QString& shown, const struct stat& st, size_t host,
                 const QString& name)
    {
        // Asking also marks the archive as read, and this happens before it is opened, so one that
        // fails to open is not tried and reported a second time.
        if (!seen(st))
            return false;
        QString error;
        TArchive::Failure failure = TArchive::Failure::None;
        std::unique_ptr<TArchive> reader = TArchive::OpenFile(raw, &error, &failure);
        if (!reader) {
            opened(failure, host, name, shown, error);
            return true;
        }
        auto place = std::make_shared<TArchivePlace>();
        // Advanced only for archives that opened, so the numbers have no gaps.
        place->Top = FTops++;
        place->DiskPath = raw;
        TFolder root;
        // With a Display and no Parent this folder is where FolderPath stops climbing. Rows about
        // the archive itself go to host instead, the folder it lies in.
        root.Display = shown;
        root.Archive = place;
        Walk walk;
        walk.folders.push_back(addFolder(std::move(root)));
        walkArchive(*reader, place, walk, 1, host, name);
        // The walk has noted all that finish needs, so the archive is closed first.
        reader.reset();
        finish(walk);
        return true;
    }

    // What becomes of an archive that did not open.
    void opened(TArchive::Failure failure, size_t host, const QString& name, const QString& shown,
                const QString& error, std::vector<TCandidate>* pending = nullptr)
    {
        // An unknown format becomes a skipped row, a password a problem, and other failures a
        // message among the unreadable paths. During a walk the row goes to pending, so that it
        // comes after the candidates of the archive's entries.
        TCandidate candidate{host, kNoIndex, name, {}, {}};
        if (failure == TArchive::Failure::UnknownFormat)
            candidate.Skip = kUnknownFormat;
        else if (failure == TArchive::Failure::Password)
            candidate.Problem = kPassword;
        else {
            FResult.Unreadable << QStringLiteral("无法读取压缩包 %1（%2）").arg(shown, error);
            return;
        }
        if (pending)
            pending->push_back(std::move(candidate));
        else
            addCandidate(std::move(candidate));
    }

    // The folder below folder of that name, made when it is not there yet.
    size_t subfolder(Walk& walk, size_t folder, const QString& name)
    {
        // The 0 is a placeholder until addFolder gives the index. For "a/b/c.xml" below folder 7,
        // a might become 8 and b 9; a later "a/d.xml" then finds 8 and makes nothing.
        const auto [found, made] = walk.child.try_emplace({folder, name}, 0);
        if (!made)
            return found->second;
        TFolderEntry entry;
        entry.Name = name;
        entry.Type = TFolderEntry::Folder;
        // The parent lists the new folder as an entry. Appending leaves the positions kept in
        // walk.files valid.
        FResult.Folders[folder].Entries.push_back(entry);
        TFolder sub;
        sub.Parent = folder;
        sub.Name = name;
        sub.Archive = FResult.Folders[folder].Archive;
        found->second = addFolder(std::move(sub));
        walk.folders.push_back(found->second);
        return found->second;
    }

    // Lists an opened archive into walk.folders.back() and below; level 1 is an archive on
    // disk. host and name: where the archive lies.
    void walkArchive(TArchive& reader, const std::shared_ptr<const TArchivePlace>& place,
                     Walk& walk, int level, size_t host, const QString& name)
    {
        // The caller must have pushed the archive's own folder just before the call. It is kept
        // here because subfolders are pushed behind it during the walk.
        const size_t root = walk.folders.back();
        const QString shown = FolderPath(FResult, root);
        TArchive::Header header;
        QString error;
        TArchive::Failure failure = TArchive::Failure::None;
        // The count also advances for entries passed over with continue, so an ordinal is the
        // entry's true place in the archive.
        for (qint64 ordinal = 0; reader.Next(&header, &error, &failure); ++ordinal) {
            // Some Windows archivers write "\\" between the parts; no Windows name holds one.
            QString whole = header.Name;
            whole.replace(u'\\', u'/');
            // "a\\b//./c.xml" becomes a, b, c.xml. A name with no parts left, such as "./", is
            // passed over.
            QStringList parts = whole.split(u'/', Qt::SkipEmptyParts);
            parts.removeAll(QStringLiteral("."));
            if (parts.isEmpty() || isMacFork(parts.first()))
                continue;
            // Refused are absolute names, names with a ".." part and names starting with a drive,
            // such as "C:/x.xml". They are tested after the slashes are unified, so the Windows
            // spelling is caught as well.
            if (whole.startsWith(u'/') || parts.contains(QStringLiteral("..")) ||
                (parts.first().size() == 2 && parts.first()[1] == u':')) {
                walk.pending.push_back(
                    {root, kNoIndex, whole, QStringLiteral("路径在压缩包之外，未读取"), {}});
                continue;
            }
            // The last part is not counted: 65 parts mean 64 folders and pass, 66 parts mean 65
            // and are refused. The test comes before subfolder is called, so a refused path
            // creates no folders.
            if (parts.size() - 1 > kDeepestPath) {
                // A folder entry holds nothing of its own; the files below it are listed.
                if (header.Type == TArchive::Header::Folder)
                    continue;
                walk.pending.push_back(
                    {root,
                     kNoIndex,
                     parts.first() + QStringLiteral("/……/") + parts.last(),
                     QStringLiteral("路径有 %1 层，太深，未读取").arg(parts.size()),
                     {}});
                continue;
            }
            size_t at = root;
            for (qsizetype i = 0; i + 1 < parts.size(); ++i)
                at = subfolder(walk, at, parts[i]);
            if (header.Type == TArchive::Header::Folder) {
                subfolder(walk, at, parts.last());
                continue;
            }
            std::unordered_map<QString, size_t>& files = walk.files[at];
            std::vector<TFolderEntry>& entries = FResult.Folders[at].Entries;
            // The first entry of a path is kept. If the same path stands at 3 and 9, the entry has
            // Ordinal 3 and AlsoAt holds 9; a repeated inner archive is not opened again.
            if (const auto found = files.find(parts.last()); found != files.end()) {
                entries[found->second].AlsoAt.push_back(ordinal);
                continue;
            }
            TFolderEntry item;
            item.Name = parts.last();
            item.Type = header.Type == TArchive::Header::Link   ? TFolderEntry::Link
                        : header.Type == TArchive::Header::File ? TFolderEntry::File
                                                                : TFolderEntry::Other;
            item.Raw = header.Raw;
            item.Size = header.Size;
            item.Ordinal = ordinal;
            item.Encrypted = header.Encrypted;
            files[item.Name] = entries.size();
            // Copied, not moved, because inner still needs the item.
            entries.push_back(item);
            // This must happen before the next call of Next, while the reader still stands at this
            // entry and can read its bytes.
            if (item.Type == TFolderEntry::File && !isXml(item.Name) && IsArchiveName(item.Name))
                inner(reader, place, walk, level, at, item);
        }
        // The loop ends at the last entry and also on a failure; a text in error marks the
        // failure. What was listed up to then is kept.
        if (!error.isEmpty())
            opened(failure, host, name, shown, error, &walk.pending);
    }

    // An archive met inside another, at the reader's current entry.
    void inner(TArchive& reader, const std::shared_ptr<const TArchivePlace>& place, Walk& walk,
               int level, size_t folder, const TFolderEntry& entry)
    {
        const QString shown = FolderPath(FResult, folder) + u'/' + entry.Name;
        if (entry.Encrypted) {
            // The fourth value is Skip and the fifth Problem; here Skip stays empty.
            walk.pending.push_back({folder, kNoIndex, entry.Name, {}, kPassword});
        } else if (level >= kDeepestArchive) {
            walk.pending.push_back({folder,
                                    kNoIndex,
                                    entry.Name,
                                    QStringLiteral("压缩包套了 %1 层，太深，未打开").arg(level + 1),
                                    {}});
        } else {
            // The outer reader waits at its entry while the inner archive is walked, so the bytes
            // of two inner archives can be in memory at once, those of levels 2 and 3. Declared
            // before the reader made from them, they also outlive it.
            QByteArray bytes;
            QString error;
            TArchive::Failure failure = TArchive::Failure::None;
            std::unique_ptr<TArchive> opened;
            if (!reader.Read(kLargestInnerArchive, &bytes, &error))
                FResult.Unreadable << QStringLiteral("无法读取压缩包 %1（%2）").arg(shown, error);
            else if (!(opened = TArchive::OpenBytes(bytes, &error, &failure)))
                this->opened(failure, folder, entry.Name, shown, error, &walk.pending);
            if (opened) {
                // A copy, so the outer place stays as it is. For c.zip in b.zip in a.zip, DiskPath
                // is a.zip and Chain holds the entry of b.zip, then that of c.zip.
                auto innerPlace = std::make_shared<TArchivePlace>(*place);
                innerPlace->Chain.push_back({entry.Ordinal, entry.Raw});
                TFolder root;
                // The parent still lists the archive as a file; only this link ties the new folder
                // to it and makes its path read like "a.zip/b.zip".
                root.Parent = folder;
                root.Name = entry.Name;
                root.Archive = innerPlace;
                walk.folders.push_back(addFolder(std::move(root)));
                walkArchive(*opened, innerPlace, walk, level + 1, folder, entry.Name);
            }
        }
    }

    // The candidates of a walked archive, folder by folder, then what it says of entries.
    void finish(Walk& walk)
    {
        // Sorting has to wait until here: during the walk walk.files holds positions in Entries,
        // and the index in a candidate must be the position after sorting. No entry is added to
        // these folders afterwards.
        for (const size_t at : walk.folders) {
            TFolder& folder = FResult.Folders[at];
            sortEntries(folder.Entries);
            for (size_t i = 0; i < folder.Entries.size(); ++i) {
                const TFolderEntry& entry = folder.Entries[i];
                if (entry.Type == TFolderEntry::File && isXml(entry.Name))
                    addCandidate({at, i, {}, {}, {}});
                else if (entry.Type == TFolderEntry::Link)
                    skip(at, entry.Name, QStringLiteral("符号链接，未读取"));
                else if (entry.Type == TFolderEntry::Other)
                    skip(at, entry.Name, QStringLiteral("不是普通文件，未读取"));
            }
        }
        for (TCandidate& candidate : walk.pending)
            addCandidate(std::move(candidate));
    }
};

} // namespace

const TFolderEntry* TFolder::Find(const QString& name) const
{
    // Needs Entries sorted by Name, which for an archive holds only after finish. Among equal
    // names the first in order is returned.
    const auto found = std::lower_bound(
        Entries.begin(), Entries.end(), name,
        [](const TFolderEntry& entry, const QString& wanted) { return entry.Name < wanted; });
    return found != Entries.end() && found->Name == name ? &*found : nullptr;
}

QString FolderPath(const TReceived& received, size_t folder)
{
    // Climbs to the folder without a parent, whose Display starts the path: below "in/a.zip", the
    // folders x and y give "in/a.zip/x/y". A top ending in a slash, such as "/", gets no second
    // one.
    QStringList parts;
    for (; received.Folders[folder].Parent != kNoIndex; folder = received.Folders[folder].Parent)
        parts.prepend(received.Folders[folder].Name);
    const QString& top = received.Folders[folder].Display;
    if (parts.isEmpty())
        return top;
    const QString below = parts.join(u'/');
    if (top.isEmpty())
        return below;
    return top.endsWith(u'/') ? top + below : top + u'/' + below;
}

QString DecodeDiskName(const QByteArray& raw)
{
    return DecodeName(raw);
}

// Both lists run in parallel, so shown needs a text for each path. Results are appended to
// received, which is not cleared first.
void FindReceived(const std::vector<QByteArray>& paths, const std::vector<QString>& shown,
                  TReceived* received, const std::function<void()>& tick)
{
    Finder finder(*received, tick);
    for (size_t i = 0; i < paths.size(); ++i)
        finder.path(paths[i], shown[i]);
}
