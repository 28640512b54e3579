#include "Batch.h"

#include "BatchChecks.h"
#include "CheckFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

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
        // Ticks at least once, and once more when all is done, however quick the work.
        std::unique_lock lock(mutex);
        do {
            finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; });
            if (tick) {
                lock.unlock();
                tick();
                lock.lock();
            }
        } while (running > 0);
    }
    for (std::thread& thread : pool)
        thread.join();
    if (firstThrow)
        std::rethrow_exception(firstThrow);
}

std::vector<TChecked> FindAndCheck(const std::vector<QByteArray>& paths,
                                   const std::vector<QString>& shown,
                                   const TCheckSettings& settings, TReceived* received)
{
    // The walk is one thread's: handing each file over as it is found costs more in
    // wake-ups and contention than it saves, with the files in the page cache.
    FindReceived(paths, shown, received, settings.Tick);
    std::vector<TChecked> results(received->Candidates.size());
    ParallelFor(
        results.size(), settings.Jobs,
        [&](size_t i) {
            const TCandidate& candidate = received->Candidates[i];
            results[i] = CheckFile(candidate, received->Folders[candidate.Folder], settings);
            if (settings.Done)
                ++*settings.Done;
        },
        settings.Tick);
    WarnUnnamedFiles(*received, results, settings.Jobs);
    WarnDuplicates(*received, results);
    return results;
}
