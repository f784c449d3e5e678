// vt480-bench-bus: `vt480 poll` of several controllers on one line, the simulator playing them all
// on a pseudo-terminal, at each rate asked for. The simulator's log times every request it
// receives and every reply it sends, so a round is timed by an outside clock: from the first
// controller's request received to the last controller's reply sent. Beside it stand the least
// time the same span takes on the simulator's pty (each reply paced at the rate after the frame
// silence, each request arriving at once after the silence that ends the reply before it) and the
// least time a whole round takes on a physical line (every character's 10 bits, a silence after
// every frame). Prints a table and, as its last line, the figures as one JSON object.

#include "sim/line.h"
#include "stats.h"
#include "support/process.h"
#include "support/simulator.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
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

constexpr int kRequestBytes = 8;
constexpr int kReplyBytes = 19; // the seven registers' reply

struct Setup
{
    double seconds = 20;
    int controllers = 10;
    int intervalMs = 1000;
    std::vector<int> bauds;
    std::string sim = vt480::test::SimulatorPath();
    std::string vt480 = VT480_CLI_PATH;
};

const char *kUsage =
    "usage: vt480-bench-bus [--seconds N] [--controllers N] [--interval MS] [--baud B]...\n"
    "  --seconds N      polling time at each rate (default 20)\n"
    "  --controllers N  controllers on the line, addresses 1 to N (default 10)\n"
    "  --interval MS    the poll interval (default 1000)\n"
    "  --baud B         a rate to run at; more than one may be given (default 9600 and 38400)\n";

bool Parse(int argc, char **argv, Setup &s)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const char *value = argv[i + 1];
        if (name == "--seconds")
            s.seconds = std::atof(value);
        else if (name == "--controllers")
            s.controllers = std::atoi(value);
        else if (name == "--interval")
            s.intervalMs = std::atoi(value);
        else if (name == "--baud")
            s.bauds.push_back(std::atoi(value));
        else
            return false;
    }
    if (argc % 2 == 0)
        return false;
    if (s.bauds.empty())
        s.bauds = {9600, 38400};
    return s.seconds > 0 && s.controllers > 0 && s.controllers <= 247 && s.intervalMs > 0;
}

void Put(QJsonObject &o, const QString &prefix, const Summary &s)
{
    o[prefix + "_p50"] = s.p50;
    o[prefix + "_p99"] = s.p99;
    o[prefix + "_max"] = s.max;
}

QJsonObject Error(const std::string &text)
{
    return QJsonObject{{"error", QString::fromStdString(text)}};
}

// The line's times at a rate, in milliseconds, as the simulator paces them.
struct LineTimes
{
    double charMs;
    double silenceMs;
};

LineTimes TimesAt(int baud)
{
    using Ms = std::chrono::duration<double, std::milli>;
    const auto charTime = vt480::sim::CharTime(baud);
    return {Ms(charTime).count(), Ms(vt480::sim::FrameSilence(baud, charTime)).count()};
}

// The rounds in the simulator's log: from the first controller's request received to the last
// one's reply sent, for every round in which each controller answered in turn.
std::vector<double> RoundSpans(const std::vector<LogEntry> &log, int controllers)
{
    std::vector<double> spans;
    double start = -1;
    int expected = 1; // the address whose request comes next in the round
    for (const LogEntry &entry : log) {
        if (entry.bytes.empty())
            continue;
        const int address = entry.bytes[0];
        if (entry.tag == vt480::sim::LogTag::Request) {
            if (address == 1) {
                start = entry.seconds;
                expected = 1;
            }
            if (address != expected || !entry.note.empty())
                start = -1; // out of turn or unanswered: not a whole round
        } else if (entry.tag == vt480::sim::LogTag::Reply && start >= 0 && address == expected) {
            if (address == controllers) {
                spans.push_back((entry.seconds - start) * 1000.0);
                start = -1;
            }
            ++expected;
        }
    }
    return spans;
}

QJsonObject Run(const Setup &setup, int baud)
{
    const std::string addresses = "1-" + std::to_string(setup.controllers);
    vt480::test::Simulator sim(setup.sim);
    if (!sim.start({"--baud", std::to_string(baud), "--address", addresses}))
        return Error(sim.error());
    std::string error;
    const auto child = vt480::test::Spawn(
        {setup.vt480, "poll", "--port", sim.path(), "--baud", std::to_string(baud), "--address",
         addresses, "--interval", std::to_string(setup.intervalMs), "--format", "jsonl"},
        "/dev/null", "/dev/null", error);
    if (!child)
        return Error(error);
    if (vt480::test::Reap(child->pid,
                          std::chrono::milliseconds(static_cast<long>(setup.seconds * 1000.0))))
        return Error("vt480 poll ended by itself (an interval shorter than the round?)");
    const Ended ended = vt480::test::Stop(child->pid, SIGINT);
    sim.stop();

    const std::vector<double> spans = RoundSpans(sim.log(), setup.controllers);
    if (spans.size() < 2)
        return Error("fewer than two whole rounds");
    const LineTimes line = TimesAt(baud);
    const int n = setup.controllers;
    // On the pty: each reply follows its request after the silence, its bytes a character apart;
    // each next request follows the silence after the reply before it.
    const double ptyMin =
        n * (line.silenceMs + (kReplyBytes - 1) * line.charMs) + (n - 1) * line.silenceMs;
    // On a physical line: every request and reply at 10 bits a character, each with its silence.
    const double lineMin = n * ((kRequestBytes + kReplyBytes) * line.charMs + 2 * line.silenceMs);
    const Summary span = Summarize(spans);
    const double cpu = vt480::test::CpuSeconds(ended.usage);
    QJsonObject o;
    o["rounds"] = static_cast<qint64>(spans.size());
    Put(o, "round_ms", span);
    o["pty_min_ms"] = ptyMin;
    o["round_ratio_p50"] = span.p50 / ptyMin;
    o["round_ratio_p99"] = span.p99 / ptyMin;
    o["line_min_ms"] = lineMin;
    // The round on a physical line with the same overhead per round as on the pty.
    o["line_round_p99_ms"] = lineMin + span.p99 - ptyMin;
    o["line_ratio_p99"] = (lineMin + span.p99 - ptyMin) / lineMin;
    o["cpu_per_round_us"] = cpu * 1e6 / static_cast<double>(spans.size());
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    Setup setup;
    if (!Parse(argc, argv, setup)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    QJsonObject figures;
    std::printf("%d controllers on one line, a round every %d ms, %.0f s at each rate; rounds "
                "timed by the simulator's log\n",
                setup.controllers, setup.intervalMs, setup.seconds);
    std::printf("%-6s %6s %9s %9s %9s %9s %8s %9s %9s %8s\n", "baud", "rounds", "p50 ms", "p99 ms",
                "max ms", "pty min", "p99/min", "line min", "on line", "CPU us");
    for (const int baud : setup.bauds) {
        const QJsonObject o = Run(setup, baud);
        figures[QString::number(baud)] = o;
        if (o.contains("error")) {
            std::printf("%-6d error: %s\n", baud, qPrintable(o["error"].toString()));
            continue;
        }
        std::printf("%-6d %6lld %9.3f %9.3f %9.3f %9.3f %8.3f %9.3f %9.3f %8.0f\n", baud,
                    static_cast<long long>(o["rounds"].toInteger()), o["round_ms_p50"].toDouble(),
                    o["round_ms_p99"].toDouble(), o["round_ms_max"].toDouble(),
                    o["pty_min_ms"].toDouble(), o["round_ratio_p99"].toDouble(),
                    o["line_min_ms"].toDouble(), o["line_round_p99_ms"].toDouble(),
                    o["cpu_per_round_us"].toDouble());
    }
    figures["controllers"] = setup.controllers;
    figures["interval_ms"] = setup.intervalMs;
    figures["seconds"] = setup.seconds;
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    return 0;
}
