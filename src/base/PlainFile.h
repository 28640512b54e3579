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
    const QString& errorText() const { return FErrorText; }
    int error() const { return FError; }
    // The file type (st_mode) of what was refused for not being a regular file; 0 otherwise.
    mode_t refusedMode() const { return FRefusedMode; }

private:
    int FFd = -1;
    qint64 FSize = 0;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    QString FErrorText;
    int FError = 0;
    mode_t FRefusedMode = 0;
};

// Reads a regular file whole, links followed, without ever blocking on what is not one.
// On failure *error says why in the user's words, without the file's name ("无法打开（…）",
// "它不是普通文件，而是命名管道"). The size fstat gives is a hint: a file that grows or shrinks
// meanwhile is read to its end.
bool readWhole(const QString& path, QByteArray* bytes, QString* error);

// What a file type is called: 文件夹, 命名管道, 套接字, 字符设备, 块设备 or 特殊文件.
QString kindName(mode_t mode);

// The reason for a refusal of what is not a regular file or is a link, or errno's reason in
// the words of SystemReasonText.
QString notRegularReason();
QString linkReason();
QString systemReason(int error);

} // namespace plainfile
