#pragma once

#include <cstddef>
#include <vector>

namespace vt480::bench {

// Mean and nearest-rank percentiles of a set of samples, in the samples' own unit.
struct Summary
{
    size_t count = 0;
    double mean = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

Summary Summarize(std::vector<double> samples);

} // namespace vt480::bench
