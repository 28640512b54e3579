/*
 * Finds the received files and checks them on several threads, giving one TChecked for each
 * candidate at the same index. FindAndCheck lets FindReceived do the walk, turns the candidates
 * into units of work and hands these to ParallelFor; a file on disk is a unit by itself, while
 * candidates inside an archive are grouped and read by ArchivePass in the order of their entries.
 * Workers write to results and done without a lock, which holds because each candidate belongs to
 * exactly one unit. The warnings that need the whole set come last, when the threads have ended.
 * ReadArchiveEntry is apart from this: it fetches one entry again after the check.
 */
#include "Batch.h"

#include "Archive.h"
#include "BatchChecks.h"
#include "CheckFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

qsizetype TChecked::problems() const
{
    return std::count_if(Findings.begin(), Findings.end(),
                         [](const TFinding& f) { return f.Severity == TFinding::Problem; });
}

qsizetype TChecked::warnings() const
{
    // Whatever is not a Problem counts as a warning, so another severity would be counted here
    // too.
    return qsizetype(Findings.size()) - problems();
}

// An empty folder gives the bare name, not /name, and a folder that ends in a slash, such as the
// root, gets no second one.
QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString ShownPath(const TReceived& received, const TChecked& checked)
{
    return JoinPath(FolderPath(received, checked.Folder), checked.File);
}

TChecked FailedCheck(const TReceived& received, size_t candidate, const QString& what)
{
    return CheckFailed(received, received.Candidates[candidate], what);
}

// Walks down to one entry, which may lie in archives within archives. With the chain {(2, a.zip)}
// and the entry (0, f.xml), it steps three times in the outer archive, reads a.zip, opens it from
// memory, steps once and reads f.xml. The bytes count only when true is returned: after a failure
// further down they may still hold an enclosing archive.
bool ReadArchiveEntry(const TArchivePlace& place, qint64 ordinal, const QByteArray& name,
                      QByteArray* bytes, QString* error)
{
    std::vector<std::pair<qint64, QByteArray>> path = place.Chain;
    path.push_back({ordinal, name});
    TArchive::Failure failure = TArchive::Failure::None;
    std::unique_ptr<TArchive> reader = TArchive::OpenFile(place.DiskPath, error, &failure);
    for (size_t level = 0; reader && level < path.size(); ++level) {
        TArchive::Header header;
        // Entries can only be reached in sequence, so ordinal n takes n + 1 calls of Next.
        for (qint64 at = 0; at <= path[level].first; ++at) {
            if (!reader->Next(&header, error)) {
                if (error->isEmpty())
                    *error = QStringLiteral("压缩包在检查后已改变");
                return false;
            }
        }
        // The ordinal alone would find the wrong entry if the archive had been packed anew, so the
        // raw name has to match as well.
        if (header.Raw != path[level].second) {
            *error = QStringLiteral("压缩包在检查后已改变");
            return false;
        }
        const bool last = level + 1 == path.size();
        // The entry wanted and the archives on the way to it have different size limits.
        if (!reader->Read(last ? kLargestApplication : kLargestInnerArchive, bytes, error))
            return false;
        if (last)
            return true;
        reader = TArchive::OpenBytes(*bytes, error, &failure);
    }
    // Reached only when an archive could not be opened, as the last level always returns from
    // inside the loop; the reason is then the one the opening left in error.
    return false;
}

namespace {

// One pass through an archive, checking its candidates as their entries come. items: the
// candidates with the ordinals leading to them (the enclosing archives' entries, then
// their own), sorted, all below the archive at depth.
struct ArchiveItem
{
    std::vector<std::pair<qint64, QByteArray>> path; // ordinal and whole name at each level
    size_t candidate = 0;
};

// Holds references only: the received tree, the settings and both vectors must outlive it. Several
// passes may run at once on the same vectors, provided that no candidate is in two of them.
class ArchivePass
{
public:
    ArchivePass(const TReceived& received, const TCheckSettings& settings,
                std::vector<TChecked>& results, std::vector<char>& done)
        : FReceived(received), FSettings(settings), FResults(results), FDone(done)
    {
    }

    // items must not be empty, as the first one names the archive file to open for them all. Paths
    // compare by ordinal at each level from the outside in, so sorting puts the items in the order
    // in which the reader meets them.
    void run(std::vector<ArchiveItem> items)
    {
        std::sort(items.begin(), items.end(),
                  [](const ArchiveItem& a, const ArchiveItem& b) { return a.path < b.path; });
        const TArchivePlace& place = *placeOf(items.front().candidate);
        QString error;
        TArchive::Failure failure = TArchive::Failure::None;
        const std::unique_ptr<TArchive> reader =
            TArchive::OpenFile(place.DiskPath, &error, &failure);
        if (!reader)
            return unreadAll(items, 0, items.size(), error);
        pass(*reader, 0, items, 0, items.size());
    }

private:
    // Valid only for a candidate that lies in an archive; for others the pointer may be null.
    const TArchivePlace* placeOf(size_t candidate) const
    {
        return FReceived.Folders[FReceived.Candidates[candidate].Folder].Archive.get();
    }

    void finish(size_t candidate, TChecked&& result)
    {
        FResults[candidate] = std::move(result);
        FDone[candidate] = 1;
        if (FSettings.Done)
            ++*FSettings.Done;
    }

    // An exception from one entry becomes the result of that candidate, so the pass goes on with
    // the next. finish is entered only once the result exists, so a throw from CheckEntry cannot
    // count a candidate twice.
    void check(size_t candidate, const QByteArray& bytes, const QString& error)
    {
        try {
            finish(candidate,
                   CheckEntry(FReceived, FReceived.Candidates[candidate], bytes, error, FSettings));
        } catch (const std::exception& e) {
            finish(candidate, FailedCheck(FReceived, candidate, QString::fromLocal8Bit(e.what())));
        }
    }

    // An unreadable candidate still goes through check, with empty bytes and the reason, so it
    // gets a result of its own and is counted like the others.
    void unreadAll(const std::vector<ArchiveItem>& items, size_t from, size_t to,
                   const QString& error)
    {
        for (size_t i = from; i < to; ++i)
            check(items[i].candidate, {}, error);
    }

    // Reads reader through, checking items [from, to), whose paths go on below depth.
    void pass(TArchive& reader, size_t depth, const std::vector<ArchiveItem>& items, size_t from,
              size_t to)
    {
        TArchive::Header header;
        QString error;
        // Starts before the first entry, so it holds the ordinal of the current one after each
        // successful Next.
        qint64 ordinal = -1;
        while (from < to) {
            if (FSettings.Cancel && *FSettings.Cancel)
                return;
            if (!reader.Next(&header, &error)) {
                // The archive changed or broke since it was listed.
                return unreadAll(items, from, to,
                                 error.isEmpty() ? QStringLiteral("压缩包在检查时已改变") : error);
            }
            ++ordinal;
            const auto& [wanted, name] = items[from].path[depth];
            if (ordinal < wanted)
                continue;
            // Takes together the items that go through this entry. With ordinals 2, 2 and 5 at
            // this depth, the third Next serves the first two items at once and the sixth serves
            // the last, so an inner archive is unpacked once for all its items.
            size_t end = from;
            while (end < to && items[end].path[depth].first == wanted)
                ++end;
            if (ordinal > wanted || header.Raw != name) {
                unreadAll(items, from, end, QStringLiteral("压缩包在检查时已改变"));
            } else if (items[from].path.size() == depth + 1) {
                QByteArray bytes;
                if (!reader.Read(kLargestApplication, &bytes, &error))
                    bytes.clear();
                else
                    error.clear();
                for (size_t i = from; i < end; ++i)
                    check(items[i].candidate, bytes, error);
            } else {
                // Declared before inner and so destroyed after it: the bytes outlast the reader
                // opened on them.
                QByteArray bytes;
                std::unique_ptr<TArchive> inner;
                TArchive::Failure failure = TArchive::Failure::None;
                if (reader.Read(kLargestInnerArchive, &bytes, &error) &&
                    (inner = TArchive::OpenBytes(bytes, &error, &failure)))
                    pass(*inner, depth + 1, items, from, end);
                else
                    unreadAll(items, from, end, error);
            }
            from = end;
        }
    }

    const TReceived& FReceived;
    const TCheckSettings& FSettings;
    std::vector<TChecked>& FResults;
    std::vector<char>& FDone;
};

} // namespace

// Calls work for each index below count on up to jobs threads, while the calling thread waits and
// ticks. With failed given, an exception from work is reported for its index; without it the first
// one is thrown again here at the end, and the other indexes are still worked through. Both work
// and failed run on the worker threads and must bear being called at the same time.
void ParallelFor(size_t count, int jobs, const std::function<void(size_t)>& work,
                 const std::function<void()>& tick,
                 const std::function<void(size_t, const QString&)>& failed)
{
    std::atomic<size_t> next{0};
    std::atomic<int> running{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::exception_ptr firstThrow;
    const auto keep = [&](std::exception_ptr thrown) {
        std::lock_guard lock(mutex);
        if (!firstThrow)
            firstThrow = std::move(thrown);
    };
    const auto one = [&](size_t i) {
        try {
            work(i);
        } catch (const std::exception& e) {
            if (!failed)
                throw;
            failed(i, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            if (!failed)
                throw;
            failed(i, QStringLiteral("未知的错误"));
        }
    };
    const auto worker = [&] {
        // A throw on a thread of its own would end the process without a word.
        for (size_t i = next++; i < count; i = next++) {
            try {
                one(i);
            } catch (...) {
                keep(std::current_exception());
            }
        }
        // The count is lowered under the mutex the waiting thread uses, so the last notification
        // cannot fall between its test of running and its sleep.
        std::lock_guard lock(mutex);
        if (--running == 0)
            finished.notify_all();
    };
    // No more threads than items and at least one: 8 jobs for 3 items give 3 threads, and for no
    // items 1 thread that ends at once.
    const int threads =
        int(std::clamp<size_t>(size_t(std::max(jobs, 1)), 1, std::max<size_t>(count, 1)));
    // Set before the first thread starts, since a quick worker may lower it before the others
    // exist.
    running = threads;
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    {
        // Ticks at least once, and once more when all is done, however quick the work.
        std::unique_lock lock(mutex);
        do {
            finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; });
            if (tick) {
                // The tick runs without the lock, or workers that are done would have to wait for
                // it.
                lock.unlock();
                tick();
                lock.lock();
            }
        } while (running > 0);
    }
    // The threads use this function's locals by reference, so all are joined before it may return
    // or throw.
    for (std::thread& thread : pool)
        thread.join();
    if (firstThrow)
        std::rethrow_exception(firstThrow);
}

// After a cancel the result is empty although received may hold candidates, so a caller must not
// match the two by index without looking at the size.
std::vector<TChecked> FindAndCheck(const std::vector<QByteArray>& paths,
                                   const std::vector<QString>& shown,
                                   const TCheckSettings& settings, TReceived* received)
{
    // The walk is one thread's: handing each file over as it is found costs more in
    // wake-ups and contention than it saves, with the files in the page cache.
    FindReceived(paths, shown, received, settings.Tick);
    const auto cancelled = [&] { return settings.Cancel && *settings.Cancel; };
    if (cancelled())
        return {};
    std::vector<TChecked> results(received->Candidates.size());
    // char and not bool: vector<bool> packs several flags into one byte, and threads setting
    // neighbouring flags would then race.
    std::vector<char> done(results.size(), 0);
    // A unit of work: a candidate read on its own, or candidates of one archive file, in
    // the order of its entries. An archive's candidates are split into up to Jobs runs of
    // neighbours, each a pass of its own through the archive: a pass holds one entry at a
    // time, and the archive's entries are still checked on all threads.
    struct Unit
    {
        // kNoIndex marks a unit that holds items of an archive instead of a single file.
        size_t single = kNoIndex;
        std::vector<ArchiveItem> items;
    };
    std::vector<Unit> units;
    std::map<size_t, std::vector<ArchiveItem>> byArchive;
    for (size_t i = 0; i < results.size(); ++i) {
        const TCandidate& candidate = received->Candidates[i];
        if (!ReadFromArchive(*received, candidate)) {
            units.push_back({i, {}});
            continue;
        }
        const TFolder& folder = received->Folders[candidate.Folder];
        ArchiveItem item{folder.Archive->Chain, i};
        const TFolderEntry& entry = folder.Entries[candidate.Entry];
        item.path.push_back({entry.Ordinal, entry.Raw});
        // Top is the same for archives nested in one file, so their candidates share a group and
        // can be reached by opening that file once. The path is the enclosing entries followed by
        // the candidate's own.
        byArchive[folder.Archive->Top].push_back(std::move(item));
    }
    const size_t jobs = size_t(std::max(settings.Jobs, 1));
    for (auto& [top, items] : byArchive) {
        std::sort(items.begin(), items.end(),
                  [](const ArchiveItem& a, const ArchiveItem& b) { return a.path < b.path; });
        // Never more runs than items, so none is empty; ArchivePass::run relies on that.
        const size_t runs = std::min(jobs, items.size());
        for (size_t r = 0; r < runs; ++r) {
            Unit unit;
            // Spreads the remainder evenly: 10 items in 4 runs are cut at 0, 2, 5, 7 and 10. The
            // end of one run is the start of the next, so no item is lost or taken twice.
            const size_t from = items.size() * r / runs;
            const size_t to = items.size() * (r + 1) / runs;
            unit.items.assign(std::make_move_iterator(items.begin() + qsizetype(from)),
                              std::make_move_iterator(items.begin() + qsizetype(to)));
            units.push_back(std::move(unit));
        }
    }
    // For single files and failures; candidates read by an ArchivePass are marked and counted in
    // its finish.
    const auto count = [&](size_t i) {
        done[i] = 1;
        if (settings.Done)
            ++*settings.Done;
    };
    ParallelFor(
        units.size(), settings.Jobs,
        [&](size_t u) {
            // ParallelFor has no way to stop early, so after a cancel the units left are taken and
            // dropped one by one.
            if (cancelled())
                return;
            Unit& unit = units[u];
            if (unit.single != kNoIndex) {
                results[unit.single] =
                    CheckFile(*received, received->Candidates[unit.single], settings);
                count(unit.single);
                return;
            }
            // run takes its items by value, so unit.items is still whole when the failure handler
            // below needs it.
            ArchivePass(*received, settings, results, done).run(unit.items);
        },
        settings.Tick,
        [&](size_t u, const QString& what) {
            // The throw is told on each candidate of the unit not checked yet.
            std::vector<size_t> candidates = {units[u].single};
            for (const ArchiveItem& item : units[u].items)
                candidates.push_back(item.candidate);
            for (const size_t i : candidates)
                if (i != kNoIndex && !done[i]) {
                    results[i] = FailedCheck(*received, i, what);
                    count(i);
                }
        });
    if (cancelled())
        return {};
    // These look at the results together, so they have to wait until ParallelFor has joined its
    // threads and no worker writes to the vector.
    WarnUnnamedFiles(*received, results, settings.Jobs);
    WarnDuplicates(*received, results);
    return results;
}
