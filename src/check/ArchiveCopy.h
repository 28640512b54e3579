#pragma once

#include "check/Received.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One file of an archive (or of a folder on disk) to copy out: where the walk found it, and the
// name it gets.
struct TEntryCopy
{
    qint64 Ordinal = -1;  // its place among the entries of the innermost archive
    QByteArray EntryName; // its whole name there (the entry met must still be this one); in
                          // a folder on disk, its name's own bytes
    QString Name;         // the file it becomes: one name, no folder (IsSafeAttachName)
    QString Error;        // after the copy: why it was not written; empty when it was
};

// Copies the entries of the archive at place (the innermost of its chain) into new files of
// folder, in one pass through it, each streamed a block at a time (the archives enclosing an
// inner one are read whole, as the check reads them, at most 256 MB each). A name is never a
// path: one that is not a single safe name is refused, a file is only ever created (never
// one already there, nor through a link), and the folder itself is not followed if it is a
// link. Each written file is read-only. An entry that cannot be copied keeps the reason in
// Error, and nothing of it stays behind; the others are copied all the same.
void CopyArchiveEntries(const TArchivePlace& place, const QByteArray& folder,
                        std::vector<TEntryCopy>* entries);

// The same for files of a folder on disk, by their names' own bytes (an application whose
// name is not UTF-8 opens from a copy, and so do its attachments): only a regular file is
// copied, never through a link, each a block at a time.
void CopyFolderFiles(const QByteArray& source, const QByteArray& folder,
                     std::vector<TEntryCopy>* entries);
