/*
 * Turns one candidate from a received set into a TChecked: whether it is an application and what
 * is wrong with it. Each of the three entry points that return one builds a short-lived Checker,
 * which first looks for an outcome the walk already settled, then loads the XML from disk or from
 * bytes the caller has read. Both ways of loading meet in checked(), which tells applications from
 * other XML and gathers the findings on fields, attachments and archive. The answer grows in
 * FResult and is moved out on return, so a Checker gives one answer and is then spent.
 * ReadFromArchive and NamesFormKeys stand apart from that state.
 */
#include "check/CheckFile.h"

#include "base/MessageText.h"
#include "base/SystemReason.h"
#include "base/TextRules.h"
#include "document/UnitXML.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The Field of findings about the file itself rather than one of the form's fields.
const QString kFileField = QStringLiteral("文件");

// The first bytes of a file, enough to tell what it is; false with the reason when it cannot
// be opened.
bool readHead(const QByteArray& path, QByteArray* head, QString* error)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
    // O_NONBLOCK keeps it from waiting on a pipe that has no writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = SystemReasonText(errno);
        return false;
    }
    head->resize(64 * 1024);
    const ssize_t n = ::read(fd, head->data(), size_t(head->size()));
    ::close(fd);
    // A failed read gives -1 and an empty file gives 0; both leave an empty head and still return
    // true, as false is kept for a failed open.
    head->resize(n > 0 ? n : 0);
    return true;
}

// The whole file by the bytes of its name, for names a QString cannot carry. It opens without
// O_NONBLOCK, so the caller must already have seen that the path is a regular file.
bool readWhole(const QByteArray& path, QByteArray* bytes, QString* error)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = SystemReasonText(errno);
        // AutoCloseHandle hands the descriptor to QFile only once file.open succeeds; before that
        // it has to be closed here.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    *bytes = file.readAll();
    // readAll returns what it got even when reading broke off, so only the error state tells a
    // whole file from a part.
    if (file.error() != QFileDevice::NoError) {
        *error = FileErrorReason(file, errno);
        return false;
    }
    return true;
}

// "第 3 项" for an entry's place in its archive.
QString placeText(qint64 ordinal)
{
    // Ordinals count from 0 and people from 1: ordinal 2 is shown as "第 3 项".
    return QStringLiteral("第 %1 项").arg(ordinal + 1);
}

// The entries of an archive's folder that no check can read, said on each of its
// applications: entries with a password, and paths the archive holds more than once.
TFindings folderFindings(const TFolder& folder, const TFolderEntry& self)
{
    TFindings findings;
    for (const TFolderEntry& entry : folder.Entries) {
        // The entry being checked is recognised by its address, so self must refer into
        // folder.Entries and not to a copy.
        if (entry.Encrypted && &entry != &self)
            findings.push_back(Found(
                kFileField, QStringLiteral("“%1”有密码，无法检查").arg(QuoteValue(entry.Name))));
        if (entry.AlsoAt.empty())
            continue;
        // The entry's own place comes first, as that is the copy the message says was checked.
        // Ordinal 1 with AlsoAt {4} gives 2 places, "第 2 项、第 5 项", and names "第 2 项" as the one
        // checked.
        QStringList places = {placeText(entry.Ordinal)};
        for (const qint64 at : entry.AlsoAt)
            places << placeText(at);
        findings.push_back(Found(
            kFileField, QStringLiteral("压缩包中有 %1 个同名的“%2”（%3），"
                                       "只检查了%4")
                            .arg(places.size())
                            .arg(QuoteValue(entry.Name), places.join(u'、'), places.first())));
    }
    return findings;
}

// The check of one candidate. It keeps references to the received set, the candidate and the
// settings, so all three must outlive it.
class Checker
{
public:
    Checker(const TReceived& received, const TCandidate& candidate, const TCheckSettings& settings)
        : FReceived(received), FCandidate(candidate), FFolder(received.Folders[candidate.Folder]),
          FSettings(settings)
    {
        // Folder and File are set before anything can fail, because shownPath() and failed() read
        // them back from FResult. A candidate with no entry in its folder goes by its own name.
        FResult.Folder = candidate.Folder;
        FResult.File =
            candidate.Entry == kNoIndex ? candidate.Name : FFolder.Entries[candidate.Entry].Name;
    }

    // The outcome settled by the walk, or one without reading; true when there is one.
    bool settled()
    {
        // A skip wins over a problem and a problem over a password. A skip records its reason
        // without marking the candidate as an application; the other two list it as unread.
        if (!FCandidate.Skip.isEmpty()) {
            FResult.Skipped = FCandidate.Skip;
            return true;
        }
        if (!FCandidate.Problem.isEmpty()) {
            markUnread(FCandidate.Problem, false);
            return true;
        }
        if (FCandidate.Entry != kNoIndex && FFolder.Entries[FCandidate.Entry].Encrypted) {
            markUnread(QStringLiteral("有密码，无法检查"), false);
            return true;
        }
        return false;
    }

    TChecked fromDisk()
    {
        // This must come before the entry is looked up: a candidate whose Entry is kNoIndex has to
        // be settled here by its Skip or Problem, or the index below would be out of range.
        if (settled())
            return std::move(FResult);
        const TFolderEntry& entry = FFolder.Entries[FCandidate.Entry];
        // The folder is opened once: its files are then looked up by name alone, not by a
        // walk along the whole path each time.
        const FolderHandle handle(FFolder);
        const QByteArray raw = FFolder.DiskPathOf(entry);
        struct stat st;
        QString error;
        QByteArray bytes;
        TOperateXML document;
        bool loaded = false;
        // The link itself is examined, not its target, so a symbolic link is reported below as not
        // a regular file.
        if (handle.stat(FFolder, entry, &st) != 0)
            return unread(SystemReasonText(errno));
        if (!S_ISREG(st.st_mode))
            return unread(QStringLiteral("不是普通文件"));
        // The size is tested before loading, so an oversized file is never brought into memory. A
        // file of exactly kLargestApplication bytes is still read.
        if (st.st_size > kLargestApplication)
            return unread(QStringLiteral("%1 字节，超过 %2 字节，未读取")
                              .arg(qint64(st.st_size))
                              .arg(kLargestApplication));
        // Decoding and encoding again must give back the same bytes; otherwise the name would lead
        // to another file or to none.
        if (const QString name = QFile::decodeName(raw); QFile::encodeName(name) == raw) {
            loaded = document.LoadFromFile(name);
            error = document.ErrorText();
            // The loader's message may contain the full disk path; it is replaced by the path as
            // the report shows it.
            error.replace(name, shownPath());
        } else {
            // A name that is not UTF-8 cannot be given to the document: its bytes are.
            if (!readWhole(raw, &bytes, &error))
                return unread(error);
            loaded = document.LoadFromBytes(bytes, shownPath());
            error = document.ErrorText();
        }
        // The file's first bytes, fetched only if checked() asks. Content already read for an
        // undecodable name is used again; otherwise the file is opened a second time. The pointer
        // is to the local bytes and must not outlive this call.
        const auto head = [&]() -> const QByteArray* {
            if (bytes.isEmpty()) {
                QString why;
                if (!readHead(raw, &bytes, &why))
                    return nullptr;
            }
            return &bytes;
        };
        return checked(document, loaded, error, head, handle);
    }

    // The same check on content the caller has already read. A non-empty readError means that
    // reading failed, and bytes is then not looked at.
    TChecked fromBytes(const QByteArray& bytes, const QString& readError)
    {
        if (settled())
            return std::move(FResult);
        if (!readError.isEmpty())
            return unread(readError);
        TOperateXML document;
        const bool loaded = document.LoadFromBytes(bytes, shownPath());
        const FolderHandle handle(FFolder);
        return checked(
            document, loaded, document.ErrorText(), [&] { return &bytes; }, handle);
    }

    // Only Folder and File are carried over, so flags and findings from an interrupted check
    // cannot mix with the single finding that it failed.
    TChecked failed(const QString& what)
    {
        TChecked fresh;
        fresh.Folder = FResult.Folder;
        fresh.File = FResult.File;
        FResult = std::move(fresh);
        return unread(QStringLiteral("检查时出错，未检查完（%1）").arg(QuoteForMessage(what)),
                      false);
    }

private:
    // A disk folder opened for looking its files up; nothing inside an archive.
    struct FolderHandle
    {
        // O_PATH gives a descriptor good for lookups without needing read permission on the
        // folder. If the open fails, fd is -1 as for an archive, and the methods fall back to full
        // paths.
        explicit FolderHandle(const TFolder& folder)
            : fd(folder.Archive || folder.DiskPath.isEmpty()
                     ? -1
                     : ::open(folder.DiskPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
        {
        }
        ~FolderHandle()
        {
            if (fd >= 0)
                ::close(fd);
        }
        // A copy would close the same descriptor twice.
        FolderHandle(const FolderHandle&) = delete;
        FolderHandle& operator=(const FolderHandle&) = delete;

        // lstat of a name in the folder.
        int stat(const TFolder& folder, const TFolderEntry& entry, struct stat* st) const
        {
            if (fd >= 0)
                return ::fstatat(fd, entry.Raw.constData(), st, AT_SYMLINK_NOFOLLOW);
            return ::lstat(folder.DiskPathOf(entry).constData(), st);
        }

        // 0 when the one checking may read a regular file of the folder, else errno.
        int readError(const TFolder& folder, const TFolderEntry& entry) const
        {
            // AT_EACCESS asks with the effective user and group, the ones an actual open is judged
            // by.
            const int refused = fd >= 0 ? ::faccessat(fd, entry.Raw.constData(), R_OK, AT_EACCESS)
                                        : ::access(folder.DiskPathOf(entry).constData(), R_OK);
            return refused == 0 ? 0 : errno;
        }

        // -1 when there is no open folder.
        int fd;
    };

    // Reads FResult, so it has to be called before the result is moved out.
    QString shownPath() const
    {
        return JoinPath(FolderPath(FReceived, FResult.Folder), FResult.File);
    }

    // Unread: it may be an application, so it is listed rather than skipped.
    void markUnread(const QString& error, bool quoted)
    {
        // With quoted the text is a bare reason and is wrapped as "无法读取（…）"; without it the text
        // is already a full statement.
        FResult.IsApplication = true;
        FResult.Unread = true;
        FResult.Findings.push_back(
            Found(kFileField,
                  quoted ? QStringLiteral("无法读取（%1）").arg(QuoteForMessage(error)) : error));
    }
    TChecked unread(const QString& error, bool quoted = true)
    {
        markUnread(error, quoted);
        return std::move(FResult);
    }

    // Classifies the loaded document and, for an application, collects its findings. head is
    // called only when no form key was found, and returns null when the file cannot be opened.
    // FCandidate.Entry must be a valid index.
    template <typename Head>
    TChecked checked(const TOperateXML& document, bool loaded, const QString& loadError,
                     const Head& head, const FolderHandle& handle)
    {
        TChecked& result = FResult;
        const TFolderEntry& self = FFolder.Entries[FCandidate.Entry];
        result.Values = TApplication::FromDocument(document);
        // One key present is enough: only when the missing keys are as many as the form's fields
        // does the document hold none.
        const bool anyKey = result.Values.MissingKeys().size() < qsizetype(Fields().size());
        if (!anyKey) {
            // Loaded with records but none of the form's: some other XML. Loaded with none,
            // or not loaded: an application when its bytes name the form's keys.
            if (loaded && document.Records().Count() > 0)
                return std::move(result);
            const QByteArray* bytes = head();
            // With neither a document nor bytes there is nothing to judge by, so the file is
            // listed as unread instead of passing for some other XML.
            if (!bytes && !loaded)
                return unread(loadError);
            if (!bytes || !NamesFormKeys(*bytes))
                return std::move(result); // some other XML, or not XML at all
            result.IsApplication = true;
            // The record elements are counted from the node after the declaration: any other
            // node before the root element leaves none.
            result.Findings.push_back(
                loaded ? Found(kFileField, QStringLiteral("根元素前有注释或声明，读不到记录"))
                       : Found(kFileField,
                               QStringLiteral("无法载入（%1）").arg(QuoteForMessage(loadError))));
            return std::move(result);
        }
        // Some keys were read before loading failed. It is an application, but its values may be
        // cut short, so they are not checked and would not be reported as empty.
        if (!loaded) {
            result.IsApplication = true;
            result.Findings.push_back(Found(
                kFileField, QStringLiteral("无法载入（%1）").arg(QuoteForMessage(loadError))));
            return std::move(result);
        }
        result.IsApplication = true;
        result.Loaded = true;
        result.Attachments = result.Values.AttachNames();
        const QString project = TrimText(result.Values.Value(u"kyName"));
        const QString unit = TrimText(result.Values.Value(u"declareDept"));
        // Set only when both parts are known. The line break keeps pairs apart that would
        // otherwise run together: "A" with "BC" and "AB" with "C" stay different.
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
            result.Values, [&](const QString& name) { return stateOf(handle, name); });
        TFindings archive = FFolder.Archive ? folderFindings(FFolder, self) : TFindings();
        // Findings end up in a fixed order: missing fields, values, attachments, then the
        // archive's own.
        for (TFindings* more : {&values, &attachments, &archive})
            result.Findings.insert(result.Findings.end(), more->begin(), more->end());
        if (!FSettings.KeepValues)
            result.Values = TApplication(); // freed here, on this thread, not all at the end
        return std::move(result);
    }

    // What CheckAttachments is told about a name: first from the folder's listing, then, for a
    // disk folder, from the file as it is now.
    TFileState stateOf(const FolderHandle& handle, const QString& name) const
    {
        TFileState state;
        const TFolderEntry* entry = FFolder.Find(name);
        if (!entry)
            return state;
        state.Type =
            entry->Type == TFolderEntry::File ? TFileState::Regular : TFileState::NotRegular;
        if (state.Type != TFileState::Regular)
            return state;
        // An archive's entry has no file to stat, so its recorded size is used and ReadError stays
        // 0.
        if (FFolder.Archive) {
            state.Size = entry->Size;
            return state;
        }
        struct stat st;
        // The file may have gone or been replaced since the folder was listed, so the disk has the
        // last word; a stat that fails for whatever reason counts as missing.
        if (handle.stat(FFolder, *entry, &st) != 0)
            state.Type = TFileState::Missing;
        else if (!S_ISREG(st.st_mode))
            state.Type = TFileState::NotRegular;
        else
            state.Size = st.st_size;
        if (state.Type == TFileState::Regular)
            state.ReadError = handle.readError(FFolder, *entry);
        return state;
    }

    const TReceived& FReceived;
    const TCandidate& FCandidate;
    const TFolder& FFolder;
    const TCheckSettings& FSettings;
    TChecked FResult;
};

} // namespace

TChecked CheckFile(const TReceived& received, const TCandidate& candidate,
                   const TCheckSettings& settings)
{
    return Checker(received, candidate, settings).fromDisk();
}

TChecked CheckEntry(const TReceived& received, const TCandidate& candidate, const QByteArray& bytes,
                    const QString& error, const TCheckSettings& settings)
{
    return Checker(received, candidate, settings).fromBytes(bytes, error);
}

TChecked CheckFailed(const TReceived& received, const TCandidate& candidate, const QString& what)
{
    // failed() does not use the settings; defaults are there only because Checker holds a
    // reference to some.
    const TCheckSettings settings;
    return Checker(received, candidate, settings).failed(what);
}

// Whether an entry's content has to be read from its archive. These are the conditions under which
// settled() decides nothing, so the two must change together. The kNoIndex test must stay ahead of
// the use of Entry as an index.
bool ReadFromArchive(const TReceived& received, const TCandidate& candidate)
{
    const TFolder& folder = received.Folders[candidate.Folder];
    return folder.Archive && candidate.Entry != kNoIndex && candidate.Skip.isEmpty() &&
           candidate.Problem.isEmpty() && !folder.Entries[candidate.Entry].Encrypted;
}

// Looks at raw bytes, so it also works on content the XML loader refused.
bool NamesFormKeys(const QByteArray& head)
{
    for (const TField& field : Fields()) {
        const QByteArray key(field.Key);
        // The key as a whole quoted value, in either kind of quotes.
        if (head.contains('"' + key + '"') || head.contains('\'' + key + '\''))
            return true;
        // An element of that name: "<kyName>", "<kyName/>", "<kyName attr=...".
        for (qsizetype at = head.indexOf('<' + key); at >= 0;
             at = head.indexOf('<' + key, at + 1)) {
            // The byte after the name must end it. For "<kyName>" at 0 the key has 6 bytes, so
            // byte 7 is looked at and '>' matches; in "<kyNames>" it is 's', and the search goes
            // on.
            const qsizetype after = at + 1 + key.size();
            // The bytes end right after the name, so it cannot be told whether it goes on; no
            // later match of this key is possible.
            if (after >= head.size())
                break;
            const char next = head[after];
            if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' ||
                next == '\n')
                return true;
        }
    }
    return false;
}
