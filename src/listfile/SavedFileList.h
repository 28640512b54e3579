#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

// The saved-file list: one full path of a saved application per line, read and written
// whole. A line is held as the bytes it has in the file, in the file system's encoding, so
// a line the program does not change goes back byte for byte, whether it decodes or not.
using TSavedLines = QList<QByteArray>;

// Lines of the list's bytes. A line ends at CR LF, a lone CR or a lone LF; a last line
// without an ending still counts; an empty text has no lines. Blank lines are kept.
TSavedLines ParseSavedFileList(QByteArrayView content);

// The bytes of the list: every line, the last included, followed by CR LF.
QByteArray FormatSavedFileList(const TSavedLines& lines);

// A line as the program shows and compares it, and the line that stands for a path.
QString SavedLineText(const QByteArray& line);
QByteArray SavedLineFor(const QString& path);

// Reads the whole list. It must be a regular file: a pipe or a device in its place is
// refused without waiting on it. Throws EQueltError naming the file when it cannot be read.
TSavedLines ReadSavedFileList(const QString& fileName);

// Writes the whole list in place of the old one, which stays as it was when the write
// fails; where no temporary file can be made beside the list, the list itself is written
// over. Throws EQueltError naming the file on failure.
void WriteSavedFileList(const QString& fileName, const TSavedLines& lines);

// Save's rule: appends path unless a line equals it once both are trimmed (exact,
// letter case counts). True when it was appended.
bool AddSavedFile(TSavedLines& lines, const QString& path);

// Load's rule for a file that no longer loads: removes the first line that is exactly
// line, byte for byte. True when a line was removed.
bool RemoveSavedFile(TSavedLines& lines, const QByteArray& line);

// Reads the list (none yet: no lines), lets change alter the lines and writes them when it
// returns true, while holding a lock that other instances of the program wait for, so that
// no instance's line is lost to another's write. The lock is a file beside the list; where
// none can be made there, the list file itself is locked. Throws EQueltError naming the
// list when it cannot be read, locked within the time allowed, or written.
void UpdateSavedFileList(const QString& fileName, const std::function<bool(TSavedLines&)>& change);

// How long UpdateSavedFileList waits for another instance to let go of the list.
std::chrono::milliseconds SavedListLockTimeout();
void SetSavedListLockTimeout(std::chrono::milliseconds timeout);
