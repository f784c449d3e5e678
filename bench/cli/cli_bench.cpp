// vt480-bench-cli: `vt480 poll` and mbpoll in turn against the simulated controller on a
// pseudo-terminal, the same interval and rate for both. The simulator's log times every request
// it receives, so both programs are timed by the same outside clock; CPU time is each program's
// own, from its rusage, and its peak memory is read from its /proc entry while it runs. Prints a
// table and, as its last line, the figures as one JSON object.

#include "outside.h"
#include "stats.h"
#include "support/process.h"
#include "support/simulator.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vt480::bench;
using vt480::sim::LogEntry;
using vt480::test::Ended;

struct Setup
{
    double seconds = 20;
    int intervalMs = 50;
    int baud = 9600;
    std::string sim = vt480::test::SimulatorPath();
    std::string vt480 = VT480_CLI_PATH;
    bool mbpoll = true;
};

const char *kUsage =
    "usage: vt480-bench-cli [--seconds N] [--interval MS] [--baud B] [--no-mbpoll]\n"
    "  --seconds N    polling time of each program (default 20)\n"
    "  --interval MS  the poll interval of both (default 50)\n"
    "  --baud B       the line's rate (default 9600)\n"
    "  --no-mbpoll    vt480 only\n";

bool Parse(int argc, char **argv, Setup &s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (name == "--no-mbpoll") {
            s.mbpoll = false;
            continue;
        }
        if (!value)
            return false;
        ++i;
        if (name == "--seconds")
            s.seconds = std::atof(value);
        else if (name == "--interval")
            s.intervalMs = std::atoi(value);
        else if (name == "--baud")
            s.baud = std::atoi(value);
        else
            return false;
    }
    return s.seconds > 0 && s.intervalMs > 0 && s.baud > 0;
}

QJsonObject Error(const std::string &text)
{
    return QJsonObject{{"error", QString::fromStdString(text)}};
}

// The program's polls as the simulator saw them: the period between requests received, its
// deviation from the interval, and CPU time per poll.
QJsonObject Figures(const Setup &setup, const std::vector<LogEntry> &requests, const Ended &ended,
                    long peakKb)
{
    std::vector<double> times;
    long answered = 0;
    for (const LogEntry &request : requests) {
        times.push_back(request.seconds * 1000.0);
        answered += request.note.empty() ? 1 : 0;
    }
    if (times.size() < 3)
        return Error("fewer than three polls");
    // The first period includes the program's start; it is left out.
    std::vector<double> periods;
    std::vector<double> deviations;
    for (size_t i = 2; i < times.size(); ++i) {
        const double period = times[i] - times[i - 1];
        periods.push_back(period);
        deviations.push_back(std::fabs(period - setup.intervalMs));
    }
    const Summary period = Summarize(periods);
    const Summary deviation = Summarize(deviations);
    const double cpu = vt480::test::CpuSeconds(ended.usage);
    QJsonObject o;
    o["polls"] = static_cast<qint64>(times.size());
    o["polls_answered"] = static_cast<qint64>(answered);
    o["period_mean_ms"] = period.mean;
    o["period_mean_error_percent"] = (period.mean - setup.intervalMs) * 100.0 / setup.intervalMs;
    o["period_deviation_p50_ms"] = deviation.p50;
    o["period_deviation_p99_ms"] = deviation.p99;
    o["period_deviation_max_ms"] = deviation.max;
    o["cpu_s"] = cpu;
    o["cpu_per_poll_us"] = cpu * 1e6 / static_cast<double>(times.size());
    o["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
    return o;
}

// One program polling the simulator for the run's time, ended with Ctrl+C as an operator would.
QJsonObject Run(const Setup &setup, const std::vector<std::string> &command)
{
    vt480::test::Simulator sim(setup.sim);
    if (!sim.start({"--baud", std::to_string(setup.baud)}))
        return Error(sim.error());
    std::vector<std::string> argv = command;
    argv.push_back(sim.path());
    std::string error;
    const auto child = vt480::test::Spawn(argv, "/dev/null", "/dev/null", error);
    if (!child)
        return Error(error);
    // What wait4() would report of its memory starts from this process's peak.
    const long peakKb = PeakRssKbWhile(
        child->pid, std::chrono::milliseconds(static_cast<long>(setup.seconds * 1000.0)));
    const Ended ended = vt480::test::Stop(child->pid, SIGINT);
    sim.stop();
    return Figures(setup, sim.entries(vt480::sim::LogTag::Request), ended, peakKb);
}

void PrintRow(const char *name, const QJsonObject &o)
{
    if (o.contains("error")) {
        std::printf("%-8s error: %s\n", name, qPrintable(o["error"].toString()));
        return;
    }
    std::printf("%-8s %6lld %10.3f %+9.3f %9.3f %9.3f %9.3f %8.0f\n", name,
                static_cast<long long>(o["polls"].toInteger()), o["period_mean_ms"].toDouble(),
                o["period_mean_error_percent"].toDouble(), o["period_deviation_p50_ms"].toDouble(),
                o["period_deviation_p99_ms"].toDouble(), o["period_deviation_max_ms"].toDouble(),
                o["cpu_per_poll_us"].toDouble());
}

} // namespace

int main(int argc, char **argv)
{
    Setup setup;
    if (!Parse(argc, argv, setup)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string interval = std::to_string(setup.intervalMs);
    const std::string baud = std::to_string(setup.baud);
    QJsonObject figures;
    figures["vt480"] = Run(setup, {setup.vt480, "poll", "--interval", interval, "--baud", baud,
                                   "--format", "csv", "--port"});
    if (setup.mbpoll)
        figures["mbpoll"] = Run(setup, MbpollCommand(setup.baud, 7, setup.intervalMs));
    figures["interval_ms"] = setup.intervalMs;
    figures["baud"] = setup.baud;
    figures["seconds"] = setup.seconds;

    std::printf("%d ms interval at %d baud, %.0f s each; periods between requests as the "
                "simulator received them\n",
                setup.intervalMs, setup.baud, setup.seconds);
    std::printf("%-8s %6s %10s %9s %9s %9s %9s %8s\n", "", "polls", "period ms", "error %",
                "dev p50", "dev p99", "dev max", "CPU us");
    PrintRow("vt480", figures["vt480"].toObject());
    if (setup.mbpoll)
        PrintRow("mbpoll", figures["mbpoll"].toObject());
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    return 0;
}
