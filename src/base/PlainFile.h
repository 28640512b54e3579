#pragma once

#include <QString>

#include <sys/types.h>

// The POSIX side of reading the program's files: a file is opened without blocking (a named
// pipe or a device would hang open() or read() forever) and read only when it is a regular
// file; inside an application folder a symbolic link is never followed. QtCore only.
namespace plainfile {

enum class Links { Follow, Refuse };

// What stands at a path, a symbolic link in its last place not followed (lstat).
enum class Kind { Missing, Regular, Folder, Link, Other, Unknown };

struct Entry
{
    Kind kind = Kind::Unknown;
    int error = 0; // errno when kind is Unknown
    dev_t device = 0;
    ino_t inode = 0;
    mode_t permissions = 0;
};

Entry inspect(const QString& path);

// Whether two paths name one file, links followed (false when either cannot be reached).
bool sameFile(const QString& a, const QString& b);

// A regular file opened for reading; closed with the object.
class Reader
{
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens path without blocking and keeps it only when fstat calls it a regular file;
    // with Links::Refuse a symbolic link in the path's last place is refused too.
    bool open(const QString& path, Links links);
    int handle() const { return FFd; }
    qint64 size() const { return FSize; } // as fstat gave it when opened
    dev_t device() const { return FDevice; }
    ino_t inode() const { return FInode; }
    // Why open() failed, in the user's words, the system's reason in its own; and errno
    // when the system refused (0 when the file was refused for what it is).
    const QString& reason() const { return FReason; }
    int error() const { return FError; }

private:
    int FFd = -1;
    qint64 FSize = 0;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    QString FReason;
    int FError = 0;
};

// The reason for a refusal of what is not a regular file or is a link, or errno's text.
QString notRegularReason();
QString linkReason();
QString systemReason(int error);

} // namespace plainfile
