/*
 * Reduces a set of samples to count, mean, median, 99th percentile and maximum; an empty set gives
 * all zeros.
 */
#include "stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vt480::bench {
namespace {

// The smallest sample that at least fraction of the samples do not exceed.
double NearestRank(const std::vector<double> &sorted, double fraction)
{
    // For 10 samples, 0.50 gives rank 5 and 0.99 gives ceil(9.9), rank 10. Ranks count from 1,
    // hence the subtraction; sorted must not be empty.
    const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

} // namespace

Summary Summarize(std::vector<double> samples)
{
    Summary summary;
    summary.count = samples.size();
    if (samples.empty())
        return summary;
    std::sort(samples.begin(), samples.end());
    summary.mean =
        std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
    summary.p50 = NearestRank(samples, 0.50);
    summary.p99 = NearestRank(samples, 0.99);
    summary.max = samples.back();
    return summary;
}

} // namespace vt480::bench
