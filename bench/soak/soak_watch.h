#pragma once

#include "support/process.h"

#include <QJsonObject>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vt480::bench {

using test::Ended;

// One line of the worker with its memory at the moment the line came.
struct WorkerSample
{
    QJsonObject line;
    long rssKb = 0;  // resident now
    long peakKb = 0; // resident at most so far
};

// How a watched worker ended, and what it said on the way.
struct WorkerRun
{
    enum class Outcome { Completed, Crashed, Hung, Failed };
    Outcome outcome = Outcome::Failed;
    std::string detail; // the signal of a crash, the status of a failure, when a hang began
    std::vector<WorkerSample> samples;
    Ended ended;
};

const char *OutcomeName(WorkerRun::Outcome outcome);

// Runs argv with its standard error in stderrPath and reads its JSON lines from standard output,
// noting its memory at each. A worker that writes no line for stall, or is still running at
// deadline, is killed and counted as hung; one that ends on a signal has crashed; it completed
// when it wrote a line with "phase":"done" and then exited with status 0. onSample sees each
// sample as it comes.
WorkerRun Watch(const std::vector<std::string> &argv, const std::string &stderrPath,
                std::chrono::seconds stall, std::chrono::seconds deadline,
                const std::function<void(const WorkerSample &)> &onSample = {});

} // namespace vt480::bench
