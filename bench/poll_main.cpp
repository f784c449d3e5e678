// vt480-bench-poll: the console's cycle against the simulated controller on a pseudo-terminal,
// with mbpoll side by side; prints a table and, as its last line, every figure as one JSON object.

#include "outside.h"
#include "poll_run.h"

#include "support/process.h"
#include "support/simulator.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace vt480::bench;
using vt480::test::Ended;
using vt480::test::SelfPath;
using vt480::test::Spawn;
using vt480::test::Stop;
using vt480::test::TemporaryFile;

// What the command line asks for. With worker set the same program measures one thing and writes
// it to workOut; otherwise it is the parent that starts the workers and prints.
struct Arguments
{
    PollSetup setup;
    std::vector<int> bauds;
    std::string micro;                        // Google Benchmark JSON output to fold in
    std::string instructions;                 // bench/count-instructions' JSON line to fold in
    std::string program = VT480_CONSOLE_PATH; // the program whose own peak memory is read
    std::string workOut;                      // worker: where its figures go
    enum class Worker { None, Console, Timer } worker = Worker::None;
    bool mbpoll = true;
    bool offscreen = false; // paint offscreen, not on an Xvfb of the benchmark's own
};

const char *kUsage =
    "usage: vt480-bench-poll [--seconds N] [--baud B]... [--interval MS] [--sim PATH]\n"
    "                        [--micro FILE] [--instructions FILE] [--program PATH]\n"
    "                        [--no-mbpoll] [--offscreen] [--no-mit-shm]\n"
    "  --seconds N   polling time of each run (default 20)\n"
    "  --baud B      line speed, repeatable (default 9600 and 38400)\n"
    "  --interval MS cycle interval (default 50; a longer one lets a run under a profiler\n"
    "                complete every poll)\n"
    "  --sim PATH    the vt480-sim program (default: the one built beside this program)\n"
    "  --micro FILE  JSON output of vt480-bench-micro to include in the table and the JSON line\n"
    "  --instructions FILE  the JSON line of bench/count-instructions, for the same\n"
    "  --program PATH  the vt480-console whose peak memory is read (default: the one built\n"
    "                beside this program)\n"
    "  --no-mbpoll   leave out the mbpoll runs\n"
    "  --offscreen   paint offscreen instead of on an Xvfb started for the run (the default when\n"
    "                Xvfb is installed); the X server's CPU is then not measured\n"
    "  --no-mit-shm  the console's repaints go to the X server inside the requests, not through\n"
    "                shared memory as Qt and the program do (QT_XCB_NO_MITSHM=1)\n";

// Fills the arguments and returns false for an unknown switch, a missing value or a number out of
// range, upon which main prints the usage. The worker switches and --x-server-pid are passed by
// StartWorker and are not in the usage text.
bool Parse(int argc, char **argv, Arguments &a)
{
    a.setup.simPath = vt480::test::SimulatorPath();
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        const auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        if (name == "--seconds") {
            const char *v = value();
            // atof gives 0 for text that is no number, so this one test turns away words, zero and
            // negative times.
            if (!v || (a.setup.seconds = std::atof(v)) <= 0)
                return false;
        } else if (name == "--baud") {
            const char *v = value();
            if (!v || std::atoi(v) <= 0)
                return false;
            a.bauds.push_back(std::atoi(v));
        } else if (name == "--interval") {
            const char *v = value();
            if (!v || (a.setup.intervalMs = std::atoi(v)) < 50 || a.setup.intervalMs > 60000)
                return false;
        } else if (name == "--sim") {
            const char *v = value();
            if (!v)
                return false;
            a.setup.simPath = v;
        } else if (name == "--micro") {
            const char *v = value();
            if (!v)
                return false;
            a.micro = v;
        } else if (name == "--instructions" || name == "--program") {
            const char *v = value();
            if (!v)
                return false;
            (name == "--program" ? a.program : a.instructions) = v;
        } else if (name == "--no-mit-shm") {
            a.setup.noMitShm = true;
        } else if (name == "--no-mbpoll") {
            a.mbpoll = false;
        } else if (name == "--offscreen") {
            a.offscreen = true;
        } else if (name == "--console-worker" || name == "--timer-worker") {
            const char *v = value();
            if (!v)
                return false;
            a.worker =
                name == "--console-worker" ? Arguments::Worker::Console : Arguments::Worker::Timer;
            a.workOut = v;
        } else if (name == "--x-server-pid") {
            const char *v = value();
            if (!v || std::atoi(v) <= 0)
                return false;
            a.setup.xServer = std::atoi(v);
        } else {
            return false;
        }
    }
    // The defaults apply only when no --baud was given: one --baud 19200 means one run, not three.
    // The list is never empty after this, which main relies on for a worker's speed.
    if (a.bauds.empty())
        a.bauds = {9600, 38400};
    return true;
}

// An unreadable file, broken JSON and a JSON value that is no object all give an empty object;
// FinishWorker takes that as a worker without figures.
QJsonObject ReadJson(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A worker of this program (the console, or the bare timer) in a process of its own.
struct Worker
{
    std::string out; // where it writes its figures
    std::optional<vt480::test::Child> child;
    std::string error;
};

// Starts this very program again with a worker switch and the file for its figures. The rest of
// the argument list repeats the setup in the form Parse reads: 20 seconds travel as 20.000000 and
// come back as 20. A failed start leaves child empty and the reason in error, for FinishWorker to
// report.
Worker StartWorker(const Arguments &a, const char *kind, int baud)
{
    Worker w;
    w.out = TemporaryFile("vt480-bench-worker");
    std::vector<std::string> argv = {SelfPath(),
                                     kind,
                                     w.out,
                                     "--baud",
                                     std::to_string(baud),
                                     "--seconds",
                                     std::to_string(a.setup.seconds),
                                     "--interval",
                                     std::to_string(a.setup.intervalMs),
                                     "--sim",
                                     a.setup.simPath};
    if (a.setup.xServer > 0) {
        argv.push_back("--x-server-pid");
        argv.push_back(std::to_string(a.setup.xServer));
    }
    if (a.setup.noMitShm)
        argv.push_back("--no-mit-shm");
    w.child = Spawn(argv, "/dev/null", {}, w.error);
    return w;
}

// Waits for the worker, reads its figures and removes its file on every path. The result is always
// an object with content: the figures, or an error field that PrintRun and Targets look for.
QJsonObject FinishWorker(Worker &w, const Arguments &a)
{
    if (!w.child) {
        std::remove(w.out.c_str());
        return QJsonObject{{"error", QString::fromStdString(w.error)}};
    }
    // The polling time and 30 s more for starting and ending: a run of 20 s is given 50000 ms.
    const Ended ended =
        Stop(w.child->pid, 0,
             std::chrono::milliseconds(static_cast<int64_t>(a.setup.seconds * 1000) + 30000));
    // Read only after the worker has ended, since it writes the file as its last step.
    QJsonObject figures = ReadJson(w.out);
    std::remove(w.out.c_str());
    if (figures.isEmpty())
        figures["error"] =
            QStringLiteral("the worker ended without figures (status %1)").arg(ended.status);
    return figures;
}

// Name -> ns per operation from Google Benchmark's JSON output.
QJsonObject MicroFigures(const std::string &path)
{
    QJsonObject micro;
    const QJsonObject doc = ReadJson(path);
    for (const QJsonValue &v : doc["benchmarks"].toArray()) {
        const QJsonObject b = v.toObject();
        // Rows such as mean and median carry names and times too, and would stand among the
        // benchmarks as if they were more of them.
        if (b["run_type"].toString() == QLatin1String("aggregate"))
            continue;
        double ns = b["cpu_time"].toDouble();
        const QString unit = b["time_unit"].toString();
        if (unit == QLatin1String("us"))
            ns *= 1e3;
        else if (unit == QLatin1String("ms"))
            ns *= 1e6;
        QString name = b["name"].toString();
        if (name.startsWith(QLatin1String("BM_")))
            name = name.mid(3);
        micro[name] = ns;
    }
    return micro;
}

// A key that is missing or not a number gives NaN. Fmt and Fmt2 print that as a dash, and in
// Targets any comparison with it is false, so a figure that was not measured cannot meet a limit.
double Num(const QJsonObject &o, const char *key)
{
    return o[QLatin1String(key)].toDouble(std::nan(""));
}

void Row(const char *label, const std::string &console, const std::string &mbpoll = {},
         const std::string &ratio = {})
{
    std::printf("  %-44s %22s %12s %9s\n", label, console.c_str(), mbpoll.c_str(), ratio.c_str());
}

std::string Fmt(const char *format, double a)
{
    if (std::isnan(a))
        return "-";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

std::string Fmt2(const char *format, double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return "-";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// b > 0 is false for zero and for NaN, so neither is divided by; a NaN in a goes through the
// division and becomes a dash in Fmt. Ratio(300, 200) is 1.50.
std::string Ratio(double a, double b)
{
    return b > 0 ? Fmt("%.2f", a / b) : "-";
}

// Prints one run's table from the objects the workers and the mbpoll run left. Parts that are
// missing turn into dashes or drop out; only a failed console run ends the table early, since its
// figures fill the first column. baud is passed apart because setup holds the values common to all
// runs.
void PrintRun(int baud, const QJsonObject &run, const PollSetup &setup)
{
    const QJsonObject c = run["console"].toObject();
    const QJsonObject m = run["mbpoll"].toObject();
    const QJsonObject bare = run["bare_timer"].toObject();
    const QJsonObject floor = run["pty_hand_over"].toObject();
    std::printf("\n%d baud, %d registers every %d ms, %.0f s%39s\n", baud, setup.registers,
                setup.intervalMs, setup.seconds, "console      mbpoll  con/mbp");
    std::printf(
        "  %-44s %22s\n", "the host's load (1, 5, 15 min) before / after",
        (run["load_before"].toString() + QStringLiteral(" / ") + run["load_after"].toString())
            .toUtf8()
            .constData());
    if (c.contains("error")) {
        std::printf("  console run failed: %s\n", c["error"].toString().toUtf8().constData());
        return;
    }
    Row("ticks per second", Fmt("%.3f", Num(c, "ticks_per_s")));
    Row("tick period mean (ms) / error (%)",
        Fmt2("%.4f / %+.4f", Num(c, "tick_period_mean_ms"), Num(c, "tick_period_mean_error_pct")));
    Row("tick deviation mean (us, signed)", Fmt("%+.1f", Num(c, "tick_dev_mean_us")));
    Row("tick deviation |p50| / |p99| (us)",
        Fmt2("%.1f / %.1f", Num(c, "tick_dev_abs_p50_us"), Num(c, "tick_dev_abs_p99_us")));
    // In this row the last column compares the console with the bare timer, not with mbpoll: 1.10
    // means a p99 a tenth above it.
    if (!bare.contains("error"))
        Row("  a bare precise Qt timer |p50| / |p99| (us)",
            Fmt2("%.1f / %.1f", Num(bare, "tick_dev_abs_p50_us"), Num(bare, "tick_dev_abs_p99_us")),
            "", Ratio(Num(c, "tick_dev_abs_p99_us"), Num(bare, "tick_dev_abs_p99_us")));
    Row("tick drift over the run (us)", Fmt("%+.1f", Num(c, "tick_drift_us")));
    Row("tick -> request on the line p50 / p99 (us)",
        Fmt2("%.1f / %.1f", Num(c, "tick_to_line_us_p50"), Num(c, "tick_to_line_us_p99")));
    Row("  tick -> request written p50 / p99 (us)",
        Fmt2("%.1f / %.1f", Num(c, "tick_to_written_us_p50"), Num(c, "tick_to_written_us_p99")));
    Row("  of which tick -> handed over p50 / p99",
        Fmt2("%.1f / %.1f", Num(c, "tick_to_output_us_p50"), Num(c, "tick_to_output_us_p99")));
    // Both latencies through the pty hold one wake-up of a sleeping reader: this much of each is
    // the machine's, whatever the program.
    if (!floor.isEmpty())
        Row("  a bare pty hand-over p50 / p99 (the floor)",
            Fmt2("%.1f / %.1f", Num(floor, "us_p50"), Num(floor, "us_p99")));
    Row("last reply byte sent -> boxes painted p50 / p99 (us)",
        Fmt2("%.1f / %.1f", Num(c, "reply_to_boxes_us_p50"), Num(c, "reply_to_boxes_us_p99")));
    Row("  last byte read -> boxes painted p50 / p99 (us)",
        Fmt2("%.1f / %.1f", Num(c, "last_byte_read_to_boxes_us_p50"),
             Num(c, "last_byte_read_to_boxes_us_p99")));
    Row("  receive handler p50 / p99 (us)",
        Fmt2("%.1f / %.1f", Num(c, "handler_us_p50"), Num(c, "handler_us_p99")));
    Row("  handler's return -> painted p50 / p99 (us)",
        Fmt2("%.1f / %.1f", Num(c, "handler_to_screen_us_p50"),
             Num(c, "handler_to_screen_us_p99")));
    Row("  repaints per poll", Fmt("%.2f", Num(c, "repaints_per_poll")));
    Row(c["sim_clock"].toString() == QLatin1String("stated")
            ? "  sent -> read, least (us)"
            : "  sent -> read, least (us; simulator clock bounded)",
        Fmt("%.1f", Num(c, "sim_to_read_min_us")));
    Row("round trip p50 / p99 (ms)",
        Fmt2("%.3f / %.3f", Num(c, "round_trip_ms_p50"), Num(c, "round_trip_ms_p99")));
    Row("  line minimum, simulator on the pty (ms)", Fmt("%.3f", Num(c, "line_min_ms")));
    Row("  round trip / that minimum p50 / p99",
        Fmt2("%.3f / %.3f", Num(c, "round_trip_ratio_p50"), Num(c, "round_trip_ratio_p99")));
    Row("  line minimum, physical line (ms)", Fmt("%.3f", Num(c, "real_line_min_ms")));
    Row("  round trip p99 on it (same overhead) / minimum",
        Fmt("%.3f", Num(c, "real_line_ratio_p99")));
    // An empty object means that mbpoll was left out, an error field that it failed. In both cases
    // its figures become NaN and its columns show dashes or stay blank.
    const bool withMbpoll = !m.isEmpty() && !m.contains("error");
    const double cCpu = Num(c, "cpu_per_poll_us");
    const double mCpu = withMbpoll ? Num(m, "cpu_per_poll_us") : std::nan("");
    Row("CPU per poll (us)", Fmt("%.1f", cCpu), Fmt("%.1f", mCpu), Ratio(cCpu, mCpu));
    // Without a figure for the X server both rows drop out. The sum is set against the same mbpoll
    // figure as the console alone, as mbpoll shows no window.
    if (c.contains("x_server_cpu_per_poll_us")) {
        const double xCpu = Num(c, "x_server_cpu_per_poll_us");
        Row("  the X server's CPU per poll (us)", Fmt("%.1f", xCpu));
        Row("console and its X server together (us)", Fmt("%.1f", cCpu + xCpu), Fmt("%.1f", mCpu),
            Ratio(cCpu + xCpu, mCpu));
    }
    const double cPolls = Num(c, "replies_decoded");
    const double mPolls = withMbpoll ? Num(m, "polls_completed") : std::nan("");
    Row("polls completed", Fmt("%.0f", cPolls), Fmt("%.0f", mPolls), Ratio(cPolls, mPolls));
    const double cRss = Num(c, "peak_rss_mb");
    const double mRss = withMbpoll ? Num(m, "peak_rss_mb") : std::nan("");
    Row("peak resident memory, the benchmark's console (MB)", Fmt("%.1f", cRss), Fmt("%.1f", mRss),
        Ratio(cRss, mRss));
    Row("requests sent", Fmt("%.0f", Num(c, "requests_sent")),
        withMbpoll ? Fmt("%.0f", Num(m, "polls_sent")) : "");
    Row("replies decoded / lost",
        Fmt2("%.0f / %.0f", Num(c, "replies_decoded"), Num(c, "replies_lost")),
        withMbpoll ? Fmt("%.0f", Num(m, "poll_errors")) + " err" : "");
    if (!m.isEmpty() && m.contains("error"))
        std::printf("  mbpoll run failed: %s\n", m["error"].toString().toUtf8().constData());
    if (Num(c, "messages") > 0 || Num(c, "other_events") > 0 || Num(c, "replies_partial") > 0)
        std::printf("  note: %g console messages, %g other serial events, %g partial replies\n",
                    Num(c, "messages"), Num(c, "other_events"), Num(c, "replies_partial"));
}

// The host's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
QString HostLoad()
{
    // A line such as 0.52 0.40 0.33 1/900 12345 yields its first three fields; anything shorter,
    // or an unreadable file, yields a dash.
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("-");
    const QList<QByteArray> fields = file.readLine().split(' ');
    return fields.size() < 3 ? QStringLiteral("-")
                             : QString::fromLatin1(fields[0] + ' ' + fields[1] + ' ' + fields[2]);
}

// Where each run stands against what the cycle is meant to reach.
QJsonObject Targets(const QJsonArray &runs, const QJsonObject &instructions,
                    const QJsonObject &program)
{
    // Each flag starts true and every run is ANDed in, so a single run over the limit misses the
    // target for all. The three flags below tell whether there was anything to compare; without
    // them a target left at true would count as met.
    bool tickMean = true, tickP99 = true, writtenP99 = true, replyP99 = true, roundTrip = true,
         noLoss = true, cpu = true;
    bool cpuMeasured = false;
    bool bareMeasured = false;
    bool roundTripMeasured = false;
    for (const QJsonValue &v : runs) {
        const QJsonObject run = v.toObject();
        const QJsonObject c = run["console"].toObject();
        const QJsonObject m = run["mbpoll"].toObject();
        const QJsonObject bare = run["bare_timer"].toObject();
        // A failed console run misses every target the runs decide; the rest of this run is not
        // looked at. The ones that depend on a comparison are still reported as not measured if no
        // other run made it.
        if (c.contains("error")) {
            tickMean = tickP99 = writtenP99 = replyP99 = roundTrip = noLoss = cpu = false;
            continue;
        }
        // The error is a percentage and signed: a mean of 49.96 ms for 50 ms is -0.08 and passes,
        // 50.06 ms is +0.12 and does not.
        tickMean &= std::abs(Num(c, "tick_period_mean_error_pct")) <= 0.1;
        if (!bare.isEmpty() && !bare.contains("error")) {
            bareMeasured = true;
            // At most a tenth above the bare timer measured beside it: with 100 us there, 110 us
            // pass. A limit taken from the same machine moves with its load.
            tickP99 &= Num(c, "tick_dev_abs_p99_us") <= 1.1 * Num(bare, "tick_dev_abs_p99_us");
        }
        writtenP99 &= Num(c, "tick_to_line_us_p99") < 200;
        replyP99 &= Num(c, "reply_to_boxes_us_p99") < 700;
        if (run["baud"].toInt() == 9600) {
            roundTripMeasured = true;
            roundTrip &= Num(c, "round_trip_ratio_p99") <= 1.10;
        }
        noLoss &= Num(c, "replies_lost") == 0;
        // The console and the X server that shows its window, together, against mbpoll.
        if (!m.isEmpty() && !m.contains("error") && c.contains("x_server_cpu_per_poll_us")) {
            cpuMeasured = true;
            // With 170 us for mbpoll the limit is 510 us, so a console at 300 us and its X server
            // at 200 us meet it together.
            cpu &= Num(c, "cpu_per_poll_us") + Num(c, "x_server_cpu_per_poll_us") <=
                   3 * Num(m, "cpu_per_poll_us");
        }
    }
    // A default QJsonValue is null, which Main prints as not measured; this keeps a missing
    // measurement apart from a missed target.
    const auto measured = [](bool was, bool met) { return was ? QJsonValue(met) : QJsonValue(); };
    const auto perPoll = [&](const char *window) {
        // -1 stands for a missing figure, so the tests for > 0 below tell it from a measured one.
        return instructions[QLatin1String(window)].toObject()["per_poll"].toDouble(-1);
    };
    const double shown = perPoll("shown"), unmapped = perPoll("unmapped");
    const double rss = program["peak_rss_mb"].toDouble(-1);
    return QJsonObject{
        {"tick_mean_within_0.1pct", tickMean},
        {"tick_dev_p99_within_1.1x_bare_timer", measured(bareMeasured, tickP99)},
        {"tick_to_line_p99_under_0.2ms", writtenP99},
        {"reply_to_boxes_painted_p99_under_0.7ms", replyP99},
        {"round_trip_9600_within_10pct", measured(roundTripMeasured, roundTrip)},
        {"no_reply_lost", noLoss},
        {"instructions_shown_at_most_400k", measured(shown > 0, shown <= 400e3)},
        {"instructions_unmapped_at_most_150k", measured(unmapped > 0, unmapped <= 150e3)},
        {"console_and_x_server_cpu_at_most_3x_mbpoll", measured(cpuMeasured, cpu)},
        {"program_peak_rss_under_40mb", measured(rss > 0, rss > 0 && rss < 40)}};
}

// Takes the last line that is a JSON object, so output printed before it does no harm. Lines that
// do not parse, the empty piece after the final newline among them, are passed over.
QJsonObject ReadJsonLine(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonObject last;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            last = doc.object();
    }
    return last;
}

// Runs the whole benchmark: micro figures, one run per speed with its measurements side by side,
// the program itself, the instruction counts, then the targets drawn from these. The figures are
// gathered in one object along the way, which goes out as the last line.
int Main(const Arguments &a)
{
    QJsonObject all;
    all["seconds"] = a.setup.seconds;
    all["interval_ms"] = a.setup.intervalMs;
    all["registers"] = a.setup.registers;

    if (!a.micro.empty()) {
        const QJsonObject micro = MicroFigures(a.micro);
        all["micro_ns"] = micro;
        std::printf("Protocol core, ns per operation (one character at 38400 baud: 260417 ns)\n");
        for (auto it = micro.begin(); it != micro.end(); ++it)
            std::printf("  %-44s %22.1f\n", it.key().toUtf8().constData(), it.value().toDouble());
    }

    // The console paints on an X server of its own, as on a desktop, where one can be started.
    XServer xServer;
    // A copy that also knows the X server's pid. The workers and the program run get this one; a
    // itself stays without it and serves mbpoll and the printing.
    Arguments withX = a;
    if (!a.offscreen && xServer.start()) {
        // The environment is set here, before a worker or a thread of any run starts, because it
        // is meant for the processes started later and changing it is not thread-safe.
        qputenv("DISPLAY", QByteArray::fromStdString(xServer.display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        withX.setup.xServer = xServer.pid();
        all["display"] = QStringLiteral("Xvfb");
    } else {
        if (!a.offscreen)
            std::fprintf(stderr, "%s; painting offscreen\n", xServer.error().c_str());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        all["display"] = QStringLiteral("offscreen");
    }

    QJsonArray runs;
    for (const int baud : a.bauds) {
        std::fprintf(stderr,
                     "polling at %d baud for %g s: console, beside it mbpoll and a bare timer\n",
                     baud, a.setup.seconds);
        QJsonObject run{{"baud", baud}, {"load_before", HostLoad()}};
        // All three in the same minute, so that they meet the same load of the machine.
        PollSetup setup = a.setup;
        setup.baud = baud;
        // The thread writes here by reference, so this may be read only after the join.
        QJsonObject mbpoll;
        std::thread mbpollRun;
        if (a.mbpoll)
            mbpollRun = std::thread([&] { mbpoll = RunMbpoll(setup); });
        // Both workers are started before either is waited for; waiting in between would put the
        // runs one after the other.
        Worker bareWorker = StartWorker(withX, "--timer-worker", baud);
        Worker consoleWorker = StartWorker(withX, "--console-worker", baud);
        // The machine's floor, at the cycle's pace in the same seconds as the console.
        Summary floor;
        std::thread floorRun([&] {
            // About one sample for each tick of the console: 20 s at 50 ms are 400. The inner max
            // keeps an interval of 0 from dividing, the outer one asks for at least one sample
            // when the time is shorter than the interval.
            const int samples =
                std::max(1, static_cast<int>(setup.seconds * 1000) / std::max(1, setup.intervalMs));
            floor = PtyHandOver(std::chrono::milliseconds(setup.intervalMs), samples);
        });
        const QJsonObject console = FinishWorker(consoleWorker, withX);
        const QJsonObject bare = FinishWorker(bareWorker, withX);
        // With --no-mbpoll no thread was started and there is nothing to join. A started one must
        // be joined before the loop body ends, or its destructor would end the program.
        if (mbpollRun.joinable())
            mbpollRun.join();
        floorRun.join();
        run["load_after"] = HostLoad();
        // Without a single sample, as when no pty could be opened, the field is left out and
        // PrintRun drops its row.
        if (floor.count > 0)
            run["pty_hand_over"] = QJsonObject{{"us_p50", floor.p50},
                                               {"us_p99", floor.p99},
                                               {"us_max", floor.max},
                                               {"samples", static_cast<qint64>(floor.count)}};
        run["console"] = console;
        run["bare_timer"] = bare;
        if (a.mbpoll) {
            run["mbpoll"] = mbpoll;
            if (!mbpoll.contains("error") && !console.contains("error"))
                run["console_vs_mbpoll"] = QJsonObject{
                    {"cpu_per_poll",
                     Num(console, "cpu_per_poll_us") / Num(mbpoll, "cpu_per_poll_us")},
                    {"polls_completed",
                     Num(console, "replies_decoded") / Num(mbpoll, "polls_completed")},
                    {"peak_rss", Num(console, "peak_rss_mb") / Num(mbpoll, "peak_rss_mb")}};
        }
        PrintRun(baud, run, a.setup);
        runs.append(run);
    }
    all["runs"] = runs;
    // True only when neither the switch nor the environment turns shared memory off.
    all["mit_shm"] = !a.setup.noMitShm && !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");

    // The program itself, started as the operator starts it, on the same display.
    PollSetup programSetup = withX.setup;
    // At 9600 baud whatever speeds were asked for, and after the runs, so that it does not take
    // CPU time from them.
    programSetup.baud = 9600;
    const QJsonObject program = RunProgram(programSetup, a.program);
    all["program"] = program;
    std::printf("\nThe program (vt480-console) as started by the operator\n");
    if (program.contains("error"))
        std::printf("  failed: %s\n", program["error"].toString().toUtf8().constData());
    else
        Row("peak resident memory (MB)", Fmt("%.1f", Num(program, "peak_rss_mb")));

    const QJsonObject instructions =
        a.instructions.empty() ? QJsonObject() : ReadJsonLine(a.instructions);
    if (!instructions.isEmpty()) {
        all["instructions"] = instructions;
        std::printf(
            "\nInstructions a poll, the window's thread (callgrind, bench/count-instructions)\n");
        for (const char *window : {"shown", "unmapped"}) {
            const QJsonObject w = instructions[QLatin1String(window)].toObject();
            Row(window, Fmt("%.0f", w["per_poll"].toDouble(std::nan(""))));
        }
    }
    const QJsonObject targets = Targets(runs, instructions, program);
    all["targets"] = targets;

    std::printf("\nTargets\n");
    // QJsonObject holds its keys sorted, so the targets come out by name and not in the order
    // Targets lists them.
    for (auto it = targets.begin(); it != targets.end(); ++it)
        std::printf("  %-44s %22s\n", it.key().toUtf8().constData(),
                    it.value().isNull()   ? "not measured"
                    : it.value().toBool() ? "met"
                                          : "MISSED");
    // Compact output has no line breaks, so the whole object stays one line; nothing may be
    // printed to stdout after it, as it is to be the last line.
    std::printf("%s\n", QJsonDocument(all).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    // Only a failed console run makes the exit status 1; missed targets and a failed mbpoll run
    // show in the output alone.
    bool failed = false;
    for (const QJsonValue &v : runs)
        failed |= v.toObject()["console"].toObject().contains("error");
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    Arguments a;
    if (!Parse(argc, argv, a)) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    // A worker has to branch off here: in Main it would start workers of its own.
    if (a.worker != Arguments::Worker::None) {
        a.setup.baud = a.bauds.front();
        const QJsonObject figures = a.worker == Arguments::Worker::Console
                                        ? RunConsole(argc, argv, a.setup)
                                        : RunBareTimer(argc, argv, a.setup);
        QFile out(QString::fromStdString(a.workOut));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        // Written even when the figures hold an error, so that the parent can print the reason;
        // the exit status repeats it.
        out.write(QJsonDocument(figures).toJson(QJsonDocument::Compact));
        return figures.contains("error") ? 1 : 0;
    }
    return Main(a);
}
