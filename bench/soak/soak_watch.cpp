/*
 * Starts the worker, collects its lines with a memory reading for each, and decides how it ended.
 * Watch does the work in one loop: as long as lines come it only stores them, and after a second
 * without one it asks whether the process has ended or has been silent too long. The exit status
 * is judged only after the loop, once the process has been reaped or killed.
 */
#include "soak_watch.h"

#include "outside.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vt480::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::ReadLine;
using test::Spawn;
using test::Stop;

// The memory of a running process; 0 when it is gone.
void ReadMemory(pid_t pid, WorkerSample &sample)
{
    // A missing reading becomes 0, which the soak's report takes as a sign to leave the sample
    // out.
    const ResidentKb memory = ResidentMemoryKb(pid);
    sample.rssKb = memory.now.value_or(0);
    sample.peakKb = memory.peak.value_or(0);
}

std::string Seconds(Clock::duration d)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
}

} // namespace

const char *OutcomeName(WorkerRun::Outcome outcome)
{
    switch (outcome) {
    case WorkerRun::Outcome::Completed:
        return "completed";
    case WorkerRun::Outcome::Crashed:
        return "crashed";
    case WorkerRun::Outcome::Hung:
        return "hung";
    case WorkerRun::Outcome::Failed:
        return "failed";
    }
    return "failed";
}

WorkerRun Watch(const std::vector<std::string> &argv, const std::string &stderrPath,
                std::chrono::seconds stall, std::chrono::seconds deadline,
                const std::function<void(const WorkerSample &)> &onSample)
{
    WorkerRun run;
    std::string error;
    const auto child = Spawn(argv, {}, stderrPath, error);
    if (!child) {
        // The outcome stays Failed, its initial value, and the detail says why the start failed.
        run.detail = error;
        return run;
    }
    const Clock::time_point started = Clock::now();
    Clock::time_point lastLine = started;
    bool done = false;
    bool hung = false;
    for (;;) {
        if (const auto text = ReadLine(child->stdoutPipe, 1s)) {
            WorkerSample sample;
            sample.line = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
            ReadMemory(child->pid, sample);
            // Once seen, "done" stays true whatever lines follow.
            done |= sample.line["phase"].toString() == QLatin1String("done");
            if (onSample)
                onSample(sample);
            run.samples.push_back(std::move(sample));
            lastLine = Clock::now();
            continue;
        }
        // No line: the worker ended, closed its output, or is silent.
        const pid_t got = wait4(child->pid, &run.ended.status, WNOHANG, &run.ended.usage);
        if (got == child->pid)
            break;
        const Clock::time_point now = Clock::now();
        if (now - lastLine >= stall || now - started >= deadline) {
            hung = true;
            // The time of the last line, counted from the start: "silent since 42 s into the run".
            run.detail = (done ? "did not exit, silent since " : "silent since ") +
                         Seconds(lastLine - started) + " into the run";
            run.ended = Stop(child->pid, SIGKILL);
            break;
        }
        std::this_thread::sleep_for(50ms); // at the end of its output a read returns at once
    }
    close(child->stdoutPipe);

    const int status = run.ended.status;
    // A hang is tested first, because the SIGKILL sent above would otherwise make it look like a
    // crash.
    if (hung) {
        run.outcome = WorkerRun::Outcome::Hung;
    } else if (WIFSIGNALED(status)) {
        run.outcome = WorkerRun::Outcome::Crashed;
        run.detail = "signal " + std::to_string(WTERMSIG(status)) + " (" +
                     strsignal(WTERMSIG(status)) + ")" + (WCOREDUMP(status) ? ", core dumped" : "");
    } else if (WEXITSTATUS(status) != 0 || !done) {
        run.outcome = WorkerRun::Outcome::Failed;
        run.detail = "exit status " + std::to_string(WEXITSTATUS(status)) +
                     (done ? "" : ", before the end of the run");
    } else {
        run.outcome = WorkerRun::Outcome::Completed;
    }
    return run;
}

} // namespace vt480::bench
