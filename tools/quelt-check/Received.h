#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// What the office received, as found under the paths it named: every folder (on disk or
// inside an archive) with its entries, and every .xml file that may be an application.

constexpr size_t kNoIndex = size_t(-1);

struct TFolderEntry
{
    enum Kind { File, Folder, Link, Other };

    QString Name; // decoded: UTF-8 where the bytes are valid UTF-8, else GBK
    Kind Type = File;
    QByteArray Raw;   // on disk: the name's own bytes; in an archive: its whole name there
    qint64 Size = -1; // inside an archive: its size; on disk: not known until asked
    // Inside an archive: its place among the archive's entries (0 the first), whether it
    // has a password, and the places of later entries of the same path (not kept).
    qint64 Ordinal = -1;
    bool Encrypted = false;
    std::vector<qint64> AlsoAt;
};

// Where an archive lies: a file on disk, or an entry of another archive (Chain: the
// ordinal and whole name of each enclosing archive's entry, the outermost first).
struct TArchivePlace
{
    size_t Top = 0;      // the archive file on disk it lies in, numbered as they are found
    QByteArray DiskPath; // that file
    std::vector<std::pair<qint64, QByteArray>> Chain;
};

struct TFolder
{
    // The path as the user named it, "/" below it; inside an archive, empty: the path is
    // the parent's and Name (each folder keeps its own name only, so a deep path costs
    // memory in proportion to its depth). FolderPath puts it together.
    QString Display;
    size_t Parent = kNoIndex;
    QString Name;
    QByteArray DiskPath;                          // a folder on disk; empty inside an archive
    std::shared_ptr<const TArchivePlace> Archive; // the archive that holds the folder, if any
    std::vector<TFolderEntry> Entries;            // sorted by Name

    // The entry of that name, or nullptr.
    const TFolderEntry* Find(const QString& name) const;
    // The entry's bytes path on disk.
    QByteArray DiskPathOf(const TFolderEntry& entry) const { return DiskPath + '/' + entry.Raw; }
};

// An entry that may hold an application, or one that yields none and is listed with why.
struct TCandidate
{
    size_t Folder = 0;
    size_t Entry = kNoIndex; // in the folder; kNoIndex: Name names it
    QString Name;
    QString Skip;    // set: listed as skipped, for this reason
    QString Problem; // set: an application that cannot be checked, for this reason
};

struct TReceived
{
    // Deques: an element stays where it is while more are added, so the walk keeps
    // references to the folder it is in.
    std::deque<TFolder> Folders;
    std::deque<TCandidate> Candidates; // in the order of the paths, then by name
    QStringList Unreadable;            // a message for each path that could not be read
};

// Application files larger than this are not read (they are a few kilobytes).
constexpr qint64 kLargestApplication = 64 * 1024 * 1024;
// An archive inside an archive is read into memory to be opened; larger ones are not.
constexpr qint64 kLargestInnerArchive = 256 * 1024 * 1024;
// Archives inside archives are opened to this depth, the archive on disk being the first.
constexpr int kDeepestArchive = 3;
// Entries of an archive with more folders in their path than this are not read.
constexpr int kDeepestPath = 64;

// Finds every candidate under the paths: a file is a candidate itself (an archive is read as
// a folder), a folder is searched through all its subfolders and the archives in it.
// Symbolic links below a named path are listed but never followed. An entry of a named
// folder (or a named archive) that yields nothing is listed as skipped, with why.
// tick runs after each folder is listed, on the calling thread.
void FindReceived(const std::vector<QByteArray>& paths, const std::vector<QString>& shown,
                  TReceived* received, const std::function<void()>& tick = {});

// A folder's path as the report shows it.
QString FolderPath(const TReceived& received, size_t folder);

// A file name on disk as text: UTF-8 when it is valid UTF-8, else code page 936.
QString DecodeDiskName(const QByteArray& raw);
