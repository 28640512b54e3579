#include "CheckFile.h"

#include "base/MessageText.h"
#include "base/SystemReason.h"
#include "base/TextRules.h"
#include "document/UnitXML.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kFileField = QStringLiteral("文件");

// Keys no other XML is likely to hold: a file that names one of them but does not load is
// a damaged application, not some other document.
bool mentionsFormKeys(const QByteArray& head)
{
    for (const char* key : {"kySort1", "kyName", "declareDept", "applyOutlay", "itemInvContent"})
        if (head.contains(key))
            return true;
    return false;
}

// The first bytes of a file, enough to tell what it is; false with the reason when it cannot
// be opened.
bool readHead(const QByteArray& path, QByteArray* head, QString* error)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = SystemReasonText(errno);
        return false;
    }
    head->resize(64 * 1024);
    const ssize_t n = ::read(fd, head->data(), size_t(head->size()));
    ::close(fd);
    head->resize(n > 0 ? n : 0);
    return true;
}

bool readWhole(const QByteArray& path, QByteArray* bytes, QString* error)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = SystemReasonText(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = FileErrorReason(file, errno);
        return false;
    }
    return true;
}

class Checker
{
public:
    explicit Checker(const TCheckSettings& settings) : FSettings(settings) {}

    TChecked check(const TCandidate& candidate, const TFolder& folder) const
    {
        const TFolderEntry& entry = folder.Entries[candidate.Entry];
        TChecked result;
        result.Folder = candidate.Folder;
        result.File = entry.Name;

        // The folder is opened once: its files are then looked up by name alone, not by a
        // walk along the whole path each time.
        const FolderHandle handle(folder);
        Source source = sourceOf(candidate, folder, entry, handle);
        if (!source.error.isEmpty())
            return unread(std::move(result), source.error);
        TOperateXML document;
        const bool loaded = document.LoadFromFile(source.fileName);
        result.Values = TApplication::FromDocument(document);
        const bool anyKey = result.Values.MissingKeys().size() < qsizetype(Fields().size());
        if (!loaded) {
            if (!anyKey && !source.haveBytes) {
                QString error;
                if (!readHead(folder.DiskPathOf(entry), &source.bytes, &error))
                    return unread(std::move(result), error);
            }
            if (!anyKey && !mentionsFormKeys(source.bytes))
                return result; // some other XML, or not XML at all
            QString error = document.ErrorText();
            error.replace(source.fileName, JoinPath(folder.Display, result.File));
            result.IsApplication = true;
            result.Findings.push_back(
                Found(kFileField, QStringLiteral("无法载入（%1）").arg(QuoteForMessage(error))));
            return result;
        }
        if (!anyKey)
            return result;
        result.IsApplication = true;
        result.Loaded = true;
        result.Attachments = result.Values.AttachNames();
        const QString project = TrimText(result.Values.Value(u"kyName"));
        const QString unit = TrimText(result.Values.Value(u"declareDept"));
        if (!project.isEmpty() && !unit.isEmpty())
            result.Project = project + u'\n' + unit;
        QStringList missing;
        for (const QString& key : result.Values.MissingKeys()) {
            missing << FieldOf(key).title();
            result.Findings.push_back(Found(missing.last(), QStringLiteral("文件中没有这一项")));
        }
        TFindings values = CheckValues(result.Values, FSettings.Limits, FSettings.Today);
        // A field the file lacks is told once, not again as empty.
        std::erase_if(values, [&](const TFinding& f) { return missing.contains(f.Field); });
        TFindings attachments = CheckAttachments(
            result.Values, [&](const QString& name) { return stateOf(folder, handle, name); });
        for (TFindings* more : {&values, &attachments})
            result.Findings.insert(result.Findings.end(), more->begin(), more->end());
        if (!FSettings.KeepValues)
            result.Values = TApplication(); // freed here, on this thread, not all at the end
        return result;
    }

private:
    // Where the document can read a candidate: the file itself, or a copy of its bytes.
    struct Source
    {
        QString fileName;
        QByteArray bytes;
        bool haveBytes = false;
        QString error; // why it cannot be read at all
        std::unique_ptr<QTemporaryDir> copyFolder;
    };

    // A disk folder opened for looking its files up; nothing inside an archive.
    struct FolderHandle
    {
        explicit FolderHandle(const TFolder& folder)
            : fd(folder.Zip ? -1
                            : ::open(folder.DiskPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
        {
        }
        ~FolderHandle()
        {
            if (fd >= 0)
                ::close(fd);
        }
        FolderHandle(const FolderHandle&) = delete;
        FolderHandle& operator=(const FolderHandle&) = delete;

        // lstat of a name in the folder.
        int stat(const TFolder& folder, const TFolderEntry& entry, struct stat* st) const
        {
            if (fd >= 0)
                return ::fstatat(fd, entry.Raw.constData(), st, AT_SYMLINK_NOFOLLOW);
            return ::lstat(folder.DiskPathOf(entry).constData(), st);
        }

        int fd;
    };

    static Source sourceOf(const TCandidate& candidate, const TFolder& folder,
                           const TFolderEntry& entry, const FolderHandle& handle)
    {
        Source source;
        if (folder.Zip) {
            source.bytes = candidate.Bytes;
            source.error = candidate.ReadError;
            source.haveBytes = source.error.isEmpty();
        } else {
            const QByteArray raw = folder.DiskPathOf(entry);
            struct stat st;
            if (handle.stat(folder, entry, &st) != 0)
                source.error = SystemReasonText(errno);
            else if (!S_ISREG(st.st_mode))
                source.error = QStringLiteral("不是普通文件");
            else if (st.st_size > kLargestApplication)
                source.error = QStringLiteral("%1 字节，超过 %2 字节，未读取")
                                   .arg(qint64(st.st_size))
                                   .arg(kLargestApplication);
            else if (const QString name = QFile::decodeName(raw); QFile::encodeName(name) == raw)
                source.fileName = name;
            else
                source.haveBytes = readWhole(raw, &source.bytes, &source.error);
        }
        // The document reads files by name: an archive's entry, or a name that is not
        // UTF-8, is read through a copy under a name it can open.
        if (source.error.isEmpty() && source.fileName.isEmpty()) {
            source.copyFolder = std::make_unique<QTemporaryDir>();
            source.fileName = source.copyFolder->filePath(QStringLiteral("application.xml"));
            QFile copy(source.fileName);
            if (!source.copyFolder->isValid() || !copy.open(QIODevice::WriteOnly) ||
                copy.write(source.bytes) != source.bytes.size() || !copy.flush())
                source.error = FileErrorReason(copy, errno);
        }
        return source;
    }

    // Unread: it may be an application, so it is listed rather than skipped.
    static TChecked unread(TChecked result, const QString& error)
    {
        result.IsApplication = true;
        result.Findings.push_back(
            Found(kFileField, QStringLiteral("无法读取（%1）").arg(QuoteForMessage(error))));
        return result;
    }

    static TFileState stateOf(const TFolder& folder, const FolderHandle& handle,
                              const QString& name)
    {
        TFileState state;
        const TFolderEntry* entry = folder.Find(name);
        if (!entry)
            return state;
        state.Type =
            entry->Type == TFolderEntry::File ? TFileState::Regular : TFileState::NotRegular;
        if (state.Type != TFileState::Regular)
            return state;
        if (folder.Zip) {
            state.Size = entry->Size;
            return state;
        }
        struct stat st;
        if (handle.stat(folder, *entry, &st) != 0)
            state.Type = TFileState::Missing;
        else if (!S_ISREG(st.st_mode))
            state.Type = TFileState::NotRegular;
        else
            state.Size = st.st_size;
        return state;
    }

    const TCheckSettings& FSettings;
};

} // namespace

TChecked CheckFile(const TCandidate& candidate, const TFolder& folder,
                   const TCheckSettings& settings)
{
    return Checker(settings).check(candidate, folder);
}
