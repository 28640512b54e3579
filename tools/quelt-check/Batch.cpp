#include "Batch.h"

#include "MessageText.h"
#include "TextRules.h"
#include "UnitXML.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kFileField = QStringLiteral("文件");
// How many other files a duplicate's warning names.
constexpr qsizetype kNamedDuplicates = 3;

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
        *error = QString::fromLocal8Bit(std::strerror(errno));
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
        *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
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
        const QString name = TrimText(result.Values.Value(u"kyName"));
        const QString unit = TrimText(result.Values.Value(u"declareDept"));
        if (!name.isEmpty() && !unit.isEmpty())
            result.Project = name + u'\n' + unit;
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
                source.error = QString::fromLocal8Bit(std::strerror(errno));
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
                source.error = copy.errorString();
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

// Names a folder holds beside its applications without anyone listing them: left over
// systems' own files apart.
bool mayGoUnnamed(const QString& name)
{
    return name.startsWith(u'.') || name.compare(u"Thumbs.db", Qt::CaseInsensitive) == 0 ||
           name.compare(u"desktop.ini", Qt::CaseInsensitive) == 0;
}

void warnUnnamedFiles(const TReceived& received, std::vector<TChecked>& results, int jobs)
{
    // The applications of each folder, folder by folder; folders are checked in parallel,
    // each writing only to its own applications.
    std::vector<std::pair<size_t, size_t>> byFolder;
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].IsApplication)
            byFolder.push_back({results[i].Folder, i});
    std::stable_sort(byFolder.begin(), byFolder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<size_t> starts;
    for (size_t i = 0; i < byFolder.size(); ++i)
        if (i == 0 || byFolder[i].first != byFolder[i - 1].first)
            starts.push_back(i);
    starts.push_back(byFolder.size());
    const QString title = FieldOf(u"attach").title();
    ParallelFor(starts.size() - 1, jobs, [&](size_t group) {
        const auto first = byFolder.begin() + qsizetype(starts[group]);
        const auto last = byFolder.begin() + qsizetype(starts[group + 1]);
        QStringList named;
        for (auto it = first; it != last; ++it) {
            const TChecked& result = results[it->second];
            if (!result.Loaded)
                return; // what a damaged application names is not known
            named << result.File << result.Attachments;
        }
        // A folder of many applications is looked up by hash, the usual one by a glance.
        const QSet<QString> many =
            named.size() > 16 ? QSet<QString>(named.begin(), named.end()) : QSet<QString>();
        for (const TFolderEntry& entry : received.Folders[first->first].Entries) {
            if (entry.Type == TFolderEntry::Folder || mayGoUnnamed(entry.Name) ||
                (many.isEmpty() ? named.contains(entry.Name) : many.contains(entry.Name)))
                continue;
            const TFinding warning = Found(
                title, QStringLiteral("文件夹中的“%1”不在附件之列").arg(QuoteValue(entry.Name)),
                TFinding::Warning);
            for (auto it = first; it != last; ++it)
                results[it->second].Findings.push_back(warning);
        }
    });
}

void warnDuplicates(const TReceived& received, std::vector<TChecked>& results)
{
    std::unordered_map<QString, std::vector<size_t>> byProject; // nodes stay where they are
    std::vector<const std::vector<size_t>*> groups;             // in the order first met
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i].Project.isEmpty())
            continue;
        std::vector<size_t>& members = byProject[results[i].Project];
        if (members.empty())
            groups.push_back(&members);
        members.push_back(i);
    }
    const QString title = FieldOf(u"kyName").title();
    for (const std::vector<size_t>* group : groups) {
        const std::vector<size_t>& members = *group;
        if (members.size() < 2)
            continue;
        for (size_t i : members) {
            // A few are named; a project sent a thousand times must not make a million names.
            QStringList others;
            for (size_t j : members)
                if (j != i && others.size() < kNamedDuplicates)
                    others << ShownPath(received, results[j]);
            QString text = QStringLiteral("与“%1”").arg(others.join(QStringLiteral("”“")));
            if (members.size() - 1 > size_t(others.size()))
                text += QStringLiteral("等 %1 份").arg(members.size() - 1);
            results[i].Findings.push_back(
                Found(title, text + QStringLiteral("的课题名称和申报单位相同"), TFinding::Warning));
        }
    }
}

} // namespace

qsizetype TChecked::problems() const
{
    return std::count_if(Findings.begin(), Findings.end(),
                         [](const TFinding& f) { return f.Severity == TFinding::Problem; });
}

qsizetype TChecked::warnings() const
{
    return qsizetype(Findings.size()) - problems();
}

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString ShownPath(const TReceived& received, const TChecked& checked)
{
    return JoinPath(received.Folders[checked.Folder].Display, checked.File);
}

void ParallelFor(size_t count, int jobs, const std::function<void(size_t)>& work,
                 const std::function<void()>& tick)
{
    std::atomic<size_t> next{0};
    std::atomic<int> running{0};
    std::mutex mutex;
    std::condition_variable finished;
    const auto worker = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
        std::lock_guard lock(mutex);
        if (--running == 0)
            finished.notify_all();
    };
    const int threads =
        int(std::clamp<size_t>(size_t(std::max(jobs, 1)), 1, std::max<size_t>(count, 1)));
    running = threads;
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    {
        std::unique_lock lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; });
            if (tick) {
                lock.unlock();
                tick();
                lock.lock();
            }
        }
    }
    for (std::thread& thread : pool)
        thread.join();
}

std::vector<TChecked> FindAndCheck(const std::vector<QByteArray>& paths,
                                   const std::vector<QString>& shown,
                                   const TCheckSettings& settings, TReceived* received)
{
    // The walk is one thread's: handing each file over as it is found costs more in
    // wake-ups and contention than it saves, with the files in the page cache.
    FindReceived(paths, shown, received);
    std::vector<TChecked> results(received->Candidates.size());
    const Checker checker(settings);
    ParallelFor(
        results.size(), settings.Jobs,
        [&](size_t i) {
            const TCandidate& candidate = received->Candidates[i];
            results[i] = checker.check(candidate, received->Folders[candidate.Folder]);
            if (settings.Done)
                ++*settings.Done;
        },
        settings.Tick);
    warnUnnamedFiles(*received, results, settings.Jobs);
    warnDuplicates(*received, results);
    return results;
}
