#pragma once

#include "ZipArchive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// What the office received, as found under the paths it named: every folder (on disk or
// inside an archive) with its entries, and every .xml file that may be an application.

struct TFolderEntry
{
    enum Kind { File, Folder, Link, Other };

    QString Name; // decoded: UTF-8 where the bytes are valid UTF-8, else GBK
    Kind Type = File;
    QByteArray Raw;   // on disk: the name's own bytes
    qint64 Size = -1; // inside an archive: its size; on disk: not known until asked
    const TZipArchive::Entry* ZipEntry = nullptr;
};

struct TFolder
{
    QString Display;                   // the path as the user named it, "/" below it
    QByteArray DiskPath;               // a folder on disk; empty inside an archive
    std::shared_ptr<TZipArchive> Zip;  // the archive that holds the folder, if any
    std::vector<TFolderEntry> Entries; // sorted by Name

    // The entry of that name, or nullptr.
    const TFolderEntry* Find(const QString& name) const;
    // The entry's bytes path on disk.
    QByteArray DiskPathOf(const TFolderEntry& entry) const { return DiskPath + '/' + entry.Raw; }
};

// An .xml file that may hold an application.
struct TCandidate
{
    size_t Folder = 0;
    size_t Entry = 0;
    QByteArray Bytes;  // an archive's entry, read ahead (an archive reads on one thread only)
    QString ReadError; // why the archive's entry could not be read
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

// Finds every candidate under the paths: a file is a candidate itself (a .zip is read as a
// folder), a folder is searched through all its subfolders and the archives in it.
// Symbolic links below a named path are listed but never followed.
// tick runs after each folder is listed, on the calling thread.
void FindReceived(const std::vector<QByteArray>& paths, const std::vector<QString>& shown,
                  TReceived* received, const std::function<void()>& tick = {});

// A file name on disk as text: UTF-8 when it is valid UTF-8, else code page 936.
QString DecodeDiskName(const QByteArray& raw);
