/*
 * Decides whether a tool may write to a named output and then writes it. InspectOutput classifies
 * the name with inspect, compares it with the inputs through clash, and asks the caller's ownKind
 * before an existing file may be replaced; the TToolOutput it returns is what SameOutput and
 * WriteOutput work on. Files are compared by device and inode rather than by spelling, so links
 * and different spellings of a path still match. Nothing is held open between inspection and
 * writing, so the answer describes the file system at the time of the call.
 */
#include "check/ToolOutput.h"

#include "base/SystemReason.h"
#include "base/WholeWrite.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Identity = std::pair<dev_t, ino_t>;

// stat follows links, so a link and its target give the same identity. A path that cannot be
// examined gives nullopt, which callers must not take for a match with another nullopt.
std::optional<Identity> identityOf(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

QString errnoText(int error)
{
    return SystemReasonText(error);
}

QByteArray currentFolder()
{
    QByteArray folder(PATH_MAX, '\0');
    if (!::getcwd(folder.data(), size_t(folder.size())))
        return "/";
    folder.resize(qsizetype(std::strlen(folder.constData())));
    return folder;
}

// The absolute path with "." and ".." taken away by their names, as the user reads it.
std::vector<QByteArray> lexicalParts(const QByteArray& path)
{
    const QByteArray absolute = path.startsWith('/') ? path : currentFolder() + '/' + path;
    std::vector<QByteArray> parts;
    for (const QByteArray& part : absolute.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // A ".." at the root is dropped: "/a/./b/../c" gives a and c, and "/../a" gives a.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return parts;
}

// Joins the first count parts: of a, b and c, a count of 2 gives "/a/b" and 0 gives "/".
QByteArray joined(const std::vector<QByteArray>& parts, size_t count)
{
    QByteArray path;
    for (size_t i = 0; i < count; ++i)
        path += '/' + parts[i];
    return path.isEmpty() ? QByteArray("/") : path;
}

// Every folder (or file) the output's path passes through: by the names given, each
// followed through its links, and by where the deepest of them really is.
std::set<Identity> ancestorsOf(const QByteArray& path)
{
    std::set<Identity> ancestors;
    const std::vector<QByteArray> parts = lexicalParts(path);
    QByteArray deepest = "/";
    // The count stops short of the full path, so the output itself is not among its ancestors.
    for (size_t count = 0; count < parts.size(); ++count) {
        const QByteArray prefix = joined(parts, count);
        if (const std::optional<Identity> id = identityOf(prefix)) {
            ancestors.insert(*id);
            // Ends as the longest prefix that exists, a starting point for realpath even when the
            // output's own parent folder is missing.
            deepest = prefix;
        }
    }
    // Where the kernel puts it: ".." after a link goes up from the link's target.
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : path.left(slash);
    // The two can differ: if "link" points to /data/in, "link/../x.csv" lies by name in the
    // current folder, but the kernel puts it in /data.
    for (const QByteArray& from : {deepest, parent}) {
        char* real = ::realpath(from.constData(), nullptr);
        if (!real)
            continue;
        const std::vector<QByteArray> physical = lexicalParts(QByteArray(real));
        std::free(real);
        // Here the full path counts too, since it is a folder above the output and not the output
        // itself.
        for (size_t count = 0; count <= physical.size(); ++count)
            if (const std::optional<Identity> id = identityOf(joined(physical, count)))
                ancestors.insert(*id);
    }
    return ancestors;
}

// The parent folder's identity and the last name: what a new file would be.
std::optional<std::pair<Identity, QByteArray>> placeOf(const QByteArray& path)
{
    const std::vector<QByteArray> parts = lexicalParts(path);
    // The root has no last name, so it has no place to compare.
    if (parts.empty())
        return std::nullopt;
    const std::optional<Identity> parent = identityOf(joined(parts, parts.size() - 1));
    if (!parent)
        return std::nullopt;
    return std::pair{*parent, parts.back()};
}

std::optional<TToolOutput> inspect(const QString& name, QString* error)
{
    TToolOutput output;
    output.Name = name;
    if (name == u"-") {
        output.Type = TToolOutput::StandardOutput;
        return output;
    }
    output.Path = QFile::encodeName(name);
    struct stat st;
    if (::stat(output.Path.constData(), &st) != 0) {
        // stat failed but lstat finds an entry: the link itself exists and its target does not.
        if (errno == ENOENT && ::lstat(output.Path.constData(), &st) == 0) {
            *error = QStringLiteral("%1 是指向不存在文件的符号链接").arg(name);
            return std::nullopt;
        }
        output.Type = TToolOutput::NewFile; // the write tells why, if it cannot be made
        return output;
    }
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        output.Type = TToolOutput::Stream;
        return output;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? QStringLiteral("%1 是文件夹").arg(name)
                                     : QStringLiteral("%1 不是普通文件、管道或字符设备").arg(name);
        return std::nullopt;
    }
    // From here Path names the link's target while Name keeps what the user typed; clash needs
    // both to check the folders on either side of the link.
    if (char* real = ::realpath(output.Path.constData(), nullptr)) {
        output.Path = QByteArray(real);
        std::free(real);
    }
    output.Type = TToolOutput::ExistingFile;
    return output;
}

// Returns an empty text when the output touches none of the inputs.
QString clash(const TToolOutput& output, const std::vector<QByteArray>& inputs)
{
    if (output.Type == TToolOutput::StandardOutput)
        return {};
    // Empty for a file that does not exist yet, and then equal to no input's identity.
    const std::optional<Identity> self = identityOf(output.Path);
    std::set<Identity> ancestors = ancestorsOf(QFile::encodeName(output.Name));
    ancestors.merge(ancestorsOf(output.Path)); // through a link: where it points
    for (const QByteArray& input : inputs) {
        struct stat st;
        if (::stat(input.constData(), &st) != 0)
            continue;
        const Identity id{st.st_dev, st.st_ino};
        const QString shown = QFile::decodeName(input);
        if (self == id)
            return QStringLiteral("输出 %1 就是要读取的 %2").arg(output.Name, shown);
        // An input can be an ancestor without being a folder: for "in.zip/out.csv" the prefix
        // "in.zip" is a file, and its identity is in the set.
        if (ancestors.count(id))
            return S_ISDIR(st.st_mode)
                       ? QStringLiteral("输出 %1 在要读取的文件夹 %2 之中").arg(output.Name, shown)
                       : QStringLiteral("输出 %1 在要读取的文件 %2 之中").arg(output.Name, shown);
    }
    return {};
}

} // namespace

std::optional<TToolOutput> InspectOutput(const QString& name, const std::vector<QByteArray>& inputs,
                                         const std::function<bool(const QByteArray&)>& ownKind,
                                         const QString& kind, QString* error, bool* wrongArgument)
{
    *wrongArgument = false;
    std::optional<TToolOutput> output = inspect(name, error);
    if (!output)
        return std::nullopt;
    *wrongArgument = true;
    // clash's answer replaces *error even when there is no conflict, so the text is empty from
    // here on unless the next test fails.
    if (*error = clash(*output, inputs); !error->isEmpty())
        return std::nullopt;
    // An empty file holds nothing to lose (one made by mktemp for the tool to fill).
    struct stat st;
    const bool empty = ::stat(output->Path.constData(), &st) == 0 && st.st_size == 0;
    // ownKind is asked only about an existing file with content; a null ownKind lets every
    // existing file be replaced.
    if (output->Type == TToolOutput::ExistingFile && !empty && ownKind && !ownKind(output->Path)) {
        // A Latin word after Chinese is set off by a blank.
        const QString gap =
            !kind.isEmpty() && kind[0].unicode() < 0x80 ? QStringLiteral(" ") : QString();
        *error = QStringLiteral("%1 已存在，且不是%2%3，不能覆盖").arg(name, gap, kind);
        return std::nullopt;
    }
    *wrongArgument = false;
    return output;
}
bool SameOutput(const TToolOutput& a, const TToolOutput& b)
{
    if (a.Type == TToolOutput::StandardOutput || b.Type == TToolOutput::StandardOutput)
        return a.Type == b.Type;
    // The test of ia matters: two files that do not exist both give nullopt, which would compare
    // equal.
    if (const std::optional<Identity> ia = identityOf(a.Path); ia && ia == identityOf(b.Path))
        return true;
    // For files not yet made, the same parent folder and last name mean the same file, even when
    // the folder is reached through different links.
    const auto pa = placeOf(a.Path);
    return pa && pa == placeOf(b.Path);
}

bool WriteOutput(const TToolOutput& output, const QByteArray& bytes, QString* error)
{
    if (output.Type == TToolOutput::NewFile || output.Type == TToolOutput::ExistingFile) {
        // QSaveFile writes to a temporary file and renames it on commit, so a failure before that
        // leaves the old content in place.
        QSaveFile file(QFile::decodeName(output.Path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !WriteWhole(file, bytes) ||
            !file.commit()) {
            *error = FileErrorReason(file, errno);
            file.cancelWriting();
            return false;
        }
        return true;
    }
    // A pipe or a device takes the bytes as they come; it is opened without creating or
    // truncating anything.
    const int fd = output.Type == TToolOutput::StandardOutput
                       ? STDOUT_FILENO
                       : ::open(output.Path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText(errno);
        return false;
    }
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        // write may take only part: if 65536 of 100000 bytes go through, the next round starts at
        // 65536 with 34464 left.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero is reported as EIO, because repeating it could loop without end.
        if (n <= 0) {
            *error = errnoText(n < 0 ? errno : EIO);
            ok = false;
        } else {
            done += n;
        }
    }
    // Standard output stays open for the caller. Any other descriptor is closed even after a
    // failed write, but a close error is reported only if no earlier reason is set.
    if (fd != STDOUT_FILENO && ::close(fd) != 0 && ok) {
        *error = errnoText(errno);
        ok = false;
    }
    return ok;
}

QByteArray FileHead(const QByteArray& path, qsizetype count)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path turns out to be a pipe.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray head(count, '\0');
    qsizetype done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, head.data() + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop the loop, and what was read so far is returned: a
        // 3-byte file with a count of 8 gives 3 bytes.
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    head.resize(done);
    return head;
}
