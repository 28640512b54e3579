#include "BatchChecks.h"

#include "NaturalOrder.h"

#include "application/FieldTable.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <unordered_map>

namespace {

// How many other files a duplicate's warning names.
constexpr qsizetype kNamedDuplicates = 3;

// Files that systems leave in folders of their own accord.
bool mayGoUnnamed(const QString& name)
{
    return name.startsWith(u'.') || name.compare(u"Thumbs.db", Qt::CaseInsensitive) == 0 ||
           name.compare(u"desktop.ini", Qt::CaseInsensitive) == 0;
}

} // namespace

void WarnUnnamedFiles(const TReceived& received, std::vector<TChecked>& results, int jobs)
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

void WarnDuplicates(const TReceived& received, std::vector<TChecked>& results)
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
        if (group->size() < 2)
            continue;
        // The others are named as the report lists them, in natural order.
        std::vector<std::pair<QString, size_t>> byPath;
        for (size_t i : *group)
            byPath.emplace_back(ShownPath(received, results[i]), i);
        std::stable_sort(byPath.begin(), byPath.end(), [](const auto& a, const auto& b) {
            return NaturalPathLess(a.first, b.first);
        });
        for (const auto& [path, i] : byPath) {
            // A few are named; a project sent a thousand times must not make a million names.
            QStringList others;
            for (const auto& [other, j] : byPath) {
                if (others.size() == kNamedDuplicates)
                    break;
                if (j != i)
                    others << other;
            }
            QString text = QStringLiteral("与“%1”").arg(others.join(QStringLiteral("”“")));
            if (byPath.size() - 1 > size_t(others.size()))
                text += QStringLiteral("等 %1 份").arg(byPath.size() - 1);
            results[i].Findings.push_back(
                Found(title, text + QStringLiteral("的课题名称和申报单位相同"), TFinding::Warning));
        }
    }
}
