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
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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

QByteArray readHead(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray head(64 * 1024, '\0');
    const ssize_t n = ::read(fd, head.data(), size_t(head.size()));
    ::close(fd);
    head.resize(n > 0 ? n : 0);
    return head;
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
    Checker(const TReceived& received, const TCheckSettings& settings)
        : FReceived(received), FSettings(settings)
    {
    }

    TChecked check(size_t index) const
    {
        const TCandidate& candidate = FReceived.Candidates[index];
        const TFolder& folder = FReceived.Folders[candidate.Folder];
        const TFolderEntry& entry = folder.Entries[candidate.Entry];
        TChecked result;
        result.Folder = candidate.Folder;
        result.File = entry.Name;
        const QString shown = ShownPath(FReceived, result);

        // The document reads files by name: an archive's entry, or a name that is not
        // UTF-8, is read through a copy under a name it can open.
        QString fileName;
        QByteArray bytes;
        QString readError;
        bool haveBytes = false;
        std::unique_ptr<QTemporaryDir> copyFolder;
        if (folder.Zip) {
            bytes = candidate.Bytes;
            readError = candidate.ReadError;
            haveBytes = readError.isEmpty();
        } else {
            const QByteArray raw = folder.DiskPathOf(entry);
            struct stat st;
            const int fd = ::open(raw.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            // Opened first: a file this user may not read is listed, not taken for other XML.
            if (fd < 0 || ::fstat(fd, &st) != 0)
                readError = QString::fromLocal8Bit(std::strerror(errno));
            else if (!S_ISREG(st.st_mode))
                readError = QStringLiteral("不是普通文件");
            else if (st.st_size > kLargestApplication)
                readError = QStringLiteral("%1 字节，超过 %2 字节，未读取")
                                .arg(qint64(st.st_size))
                                .arg(kLargestApplication);
            else if (QFile::encodeName(QFile::decodeName(raw)) == raw)
                fileName = QFile::decodeName(raw);
            else
                haveBytes = readWhole(raw, &bytes, &readError);
            if (fd >= 0)
                ::close(fd);
        }
        if (readError.isEmpty() && fileName.isEmpty()) {
            copyFolder = std::make_unique<QTemporaryDir>();
            fileName = copyFolder->filePath(QStringLiteral("application.xml"));
            QFile copy(fileName);
            if (!copyFolder->isValid() || !copy.open(QIODevice::WriteOnly) ||
                copy.write(bytes) != bytes.size() || !copy.flush())
                readError = copy.errorString();
        }
        if (!readError.isEmpty()) {
            // Unread: it may be an application, so it is listed rather than skipped.
            result.IsApplication = true;
            result.Findings.push_back(Found(
                kFileField, QStringLiteral("无法读取（%1）").arg(QuoteForMessage(readError))));
            return result;
        }

        TOperateXML document;
        const bool loaded = document.LoadFromFile(fileName);
        result.Values = TApplication::FromDocument(document);
        const bool anyKey = result.Values.MissingKeys().size() < qsizetype(Fields().size());
        if (!loaded) {
            if (!haveBytes && !anyKey)
                bytes = readHead(folder.DiskPathOf(entry));
            if (!anyKey && !mentionsFormKeys(bytes))
                return result; // some other XML, or not XML at all
            QString error = document.ErrorText();
            error.replace(fileName, shown);
            result.IsApplication = true;
            result.Findings.push_back(
                Found(kFileField, QStringLiteral("无法载入（%1）").arg(QuoteForMessage(error))));
            return result;
        }
        if (!anyKey)
            return result;
        result.IsApplication = true;
        result.Loaded = true;
        for (const QString& key : result.Values.MissingKeys())
            result.Findings.push_back(
                Found(FieldOf(key).title(), QStringLiteral("文件中没有这一项")));
        TFindings values = CheckValues(result.Values, FSettings.Limits, FSettings.Today);
        TFindings attachments = CheckAttachments(
            result.Values, [&](const QString& name) { return stateOf(folder, name); });
        for (TFindings* more : {&values, &attachments})
            result.Findings.insert(result.Findings.end(), more->begin(), more->end());
        return result;
    }

private:
    static TFileState stateOf(const TFolder& folder, const QString& name)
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
        if (::lstat(folder.DiskPathOf(*entry).constData(), &st) != 0)
            state.Type = TFileState::Missing;
        else if (!S_ISREG(st.st_mode))
            state.Type = TFileState::NotRegular;
        else
            state.Size = st.st_size;
        return state;
    }

    const TReceived& FReceived;
    const TCheckSettings& FSettings;
};

// Names a folder holds beside its applications without anyone listing them: left over
// systems' own files apart.
bool mayGoUnnamed(const QString& name)
{
    return name.startsWith(u'.') || name.compare(u"Thumbs.db", Qt::CaseInsensitive) == 0 ||
           name.compare(u"desktop.ini", Qt::CaseInsensitive) == 0;
}

void warnUnnamedFiles(const TReceived& received, std::vector<TChecked>& results)
{
    std::map<size_t, std::vector<size_t>> byFolder;
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].IsApplication)
            byFolder[results[i].Folder].push_back(i);
    for (const auto& [folderIndex, members] : byFolder) {
        const TFolder& folder = received.Folders[folderIndex];
        QSet<QString> named;
        bool allLoaded = true;
        for (size_t i : members) {
            allLoaded = allLoaded && results[i].Loaded;
            named.insert(results[i].File);
            for (const QString& name : results[i].Values.AttachNames())
                named.insert(name);
        }
        if (!allLoaded)
            continue; // what a damaged application names is not known
        const QString title = FieldOf(u"attach").title();
        for (const TFolderEntry& entry : folder.Entries) {
            if (entry.Type == TFolderEntry::Folder || named.contains(entry.Name) ||
                mayGoUnnamed(entry.Name))
                continue;
            const TFinding warning = Found(
                title, QStringLiteral("文件夹中的“%1”不在附件之列").arg(QuoteValue(entry.Name)),
                TFinding::Warning);
            for (size_t i : members)
                results[i].Findings.push_back(warning);
        }
    }
}

void warnDuplicates(const TReceived& received, std::vector<TChecked>& results)
{
    std::map<std::pair<QString, QString>, std::vector<size_t>> byProject;
    for (size_t i = 0; i < results.size(); ++i) {
        const TChecked& result = results[i];
        if (!result.Loaded)
            continue;
        const QString name = TrimText(result.Values.Value(u"kyName"));
        const QString unit = TrimText(result.Values.Value(u"declareDept"));
        if (!name.isEmpty() && !unit.isEmpty())
            byProject[{name, unit}].push_back(i);
    }
    const QString title = FieldOf(u"kyName").title();
    for (const auto& [project, members] : byProject) {
        if (members.size() < 2)
            continue;
        for (size_t i : members) {
            QStringList others;
            for (size_t j : members)
                if (j != i)
                    others << ShownPath(received, results[j]);
            results[i].Findings.push_back(Found(title,
                                                QStringLiteral("与“%1”的课题名称和申报单位相同")
                                                    .arg(others.join(QStringLiteral("”“"))),
                                                TFinding::Warning));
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

QString ShownPath(const TReceived& received, const TChecked& checked)
{
    const QString& folder = received.Folders[checked.Folder].Display;
    if (folder.isEmpty())
        return checked.File;
    return folder.endsWith(u'/') ? folder + checked.File : folder + u'/' + checked.File;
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

std::vector<TChecked> CheckReceived(const TReceived& received, const TCheckSettings& settings)
{
    std::vector<TChecked> results(received.Candidates.size());
    const Checker checker(received, settings);
    ParallelFor(
        results.size(), settings.Jobs,
        [&](size_t i) {
            results[i] = checker.check(i);
            if (settings.Done)
                ++*settings.Done;
        },
        settings.Tick);
    warnUnnamedFiles(received, results);
    warnDuplicates(received, results);
    return results;
}
