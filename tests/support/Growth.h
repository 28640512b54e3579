#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <ostream>

// How the time of some work grows with its size: the work done at size n and at size 4n,
// each timed several times, alternated, and the best of each kept, so that a busy moment
// of the machine counts less. Work linear in its size gives a ratio near 4, quadratic work
// near 16. A bound on this ratio holds on a slow machine as on a fast one, where a bound
// on the time itself does not.
struct TGrowth
{
    double small = 0; // seconds for size n
    double large = 0; // seconds for size 4n
    double ratio() const { return large / std::max(small, 1e-9); }
};

inline std::ostream& operator<<(std::ostream& os, const TGrowth& growth)
{
    return os << "n took " << growth.small * 1000 << " ms, 4n " << growth.large * 1000
              << " ms: " << growth.ratio() << " times as long";
}

// The most a ratio of linear work may reach: between linear (4) and quadratic (16), as far
// from each on a logarithmic scale.
inline constexpr double kLinearGrowth = 8;

namespace growth_detail {

// Seconds for one run of work(size); a run too short to time well is repeated until the
// runs together take 20 ms.
template <typename Work> double secondsPerRun(Work& work, long long size)
{
    QElapsedTimer timer;
    long long runs = 0;
    timer.start();
    do {
        work(size);
        ++runs;
    } while (timer.nsecsElapsed() < 20'000'000);
    return double(timer.nsecsElapsed()) / 1e9 / double(runs);
}

} // namespace growth_detail

// work(size) does the work once for the size given; it is called for n and 4n.
template <typename Work> TGrowth MeasureGrowth(Work work, long long n, int rounds = 3)
{
    TGrowth growth;
    growth.small = growth.large = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        // Each size goes first in every other round.
        for (const bool large : {round % 2 == 1, round % 2 == 0}) {
            const double seconds = growth_detail::secondsPerRun(work, large ? 4 * n : n);
            double& best = large ? growth.large : growth.small;
            best = std::min(best, seconds);
        }
    }
    return growth;
}
