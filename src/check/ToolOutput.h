#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// A file a tool writes, as named on its command line. A file is made aside and put in place
// whole (through a link, the file it points to); a pipe or a character device is written
// into as it is, never replaced; "-" is standard output.
struct TToolOutput
{
    enum Kind { NewFile, ExistingFile, Stream, StandardOutput };

    QString Name;    // as given
    QByteArray Path; // where it is written: for a file, the file a link points to
    Kind Type = NewFile;
};

// What a name is as an output, or nullopt with the reason in *error when the tool may not
// write it: a folder, a socket, a block device or a link that points nowhere; one of the
// inputs (the same file, after links), or inside an input folder or an input file (an
// archive); an existing file that ownKind does not take for one of the tool's own (kind
// names those in the reason), which alone it may replace (and an empty file). *wrongArgument tells
// the last two (the user named the wrong file) from the others (the output cannot be written).
std::optional<TToolOutput> InspectOutput(const QString& name, const std::vector<QByteArray>& inputs,
                                         const std::function<bool(const QByteArray&)>& ownKind,
                                         const QString& kind, QString* error, bool* wrongArgument);

// Whether two outputs name the same file.
bool SameOutput(const TToolOutput& a, const TToolOutput& b);

// Writes bytes to the output; false with the reason in *error. A file is replaced only once
// the bytes are written whole.
bool WriteOutput(const TToolOutput& output, const QByteArray& bytes, QString* error);

// The first bytes of a regular file (at most count), for telling what it is.
QByteArray FileHead(const QByteArray& path, qsizetype count);
