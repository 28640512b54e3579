// The checking threads: every item runs once, and a throw on one item is caught on its
// thread, handed back with the item's index, and leaves the others to finish.
#include "Batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

TEST(ParallelFor, AThrowOnOneItemOfManyIsReportedForThatItemAlone)
{
    constexpr size_t count = 2000;
    for (const int jobs : {1, 3, 16}) {
        SCOPED_TRACE(jobs);
        std::vector<std::atomic<int>> runs(count);
        std::mutex mutex;
        std::vector<std::pair<size_t, QString>> failed;
        ParallelFor(
            count, jobs,
            [&](size_t i) {
                ++runs[i];
                if (i == 1234)
                    throw std::runtime_error("磁盘坏了");
                if (i == 77)
                    throw 42; // not even an exception
            },
            {},
            [&](size_t i, const QString& what) {
                std::lock_guard lock(mutex);
                failed.push_back({i, what});
            });
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(runs[i], 1) << i;
        std::sort(failed.begin(), failed.end());
        ASSERT_EQ(failed.size(), 2u);
        EXPECT_EQ(failed[0].first, 77u);
        EXPECT_FALSE(failed[0].second.isEmpty());
        EXPECT_EQ(failed[1].first, 1234u);
        EXPECT_EQ(failed[1].second, QStringLiteral("磁盘坏了"));
    }
}

TEST(ParallelFor, WithoutAHandlerTheThrowReachesTheCallerAfterAllThreadsEnd)
{
    std::atomic<size_t> done{0};
    EXPECT_THROW(ParallelFor(500, 8,
                             [&](size_t i) {
                                 if (i == 250)
                                     throw std::runtime_error("x");
                                 ++done;
                             }),
                 std::runtime_error);
    EXPECT_EQ(done, 499u); // the other threads ran on to the end
}
