#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The saved-file list: one full path of a saved application per line, read and written
// whole. Paths are held in the file system's encoding.

// Lines of the list's bytes. A line ends at CR LF, a lone CR or a lone LF; a last line
// without an ending still counts; an empty text has no lines. Blank lines are kept.
QStringList ParseSavedFileList(QByteArrayView content);

// The bytes of the list: every line, the last included, followed by CR LF.
QByteArray FormatSavedFileList(const QStringList& lines);

// Reads the whole list. Throws EQueltError naming the file when it cannot be read.
QStringList ReadSavedFileList(const QString& fileName);

// Writes the whole list in place of the old one, which stays as it was when the write
// fails. Throws EQueltError naming the file on failure.
void WriteSavedFileList(const QString& fileName, const QStringList& lines);

// Save's rule: appends path unless a line equals it once both are trimmed (exact,
// letter case counts). True when it was appended.
bool AddSavedFile(QStringList& lines, const QString& path);

// Load's rule for a file that no longer loads: removes the first line equal to path,
// letter case ignored. True when a line was removed.
bool RemoveSavedFile(QStringList& lines, const QString& path);
