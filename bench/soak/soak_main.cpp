// vt480-bench-soak: the console's cycle at 50 ms for a long time against the simulated controller
// with every fault of the line on, the console in a watched process of its own. Prints a table
// and, as its last line, every figure as one JSON object.

#include "poll_run.h"
#include "rig.h"
#include "soak_console.h"
#include "soak_watch.h"

#include "support/process.h"
#include "support/simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vt480::bench;
using namespace std::chrono_literals;
using vt480::sim::LogEntry;
using vt480::test::CpuSeconds;
using vt480::test::Simulator;

// Seven days in seconds, the highest --seconds that Parse takes; Main turns the same figure into
// whole seconds for the deadline.
constexpr double kLongestRun = 7 * 24 * 3600.0;
constexpr auto kStall = 15s;          // a worker silent this long is hung
constexpr auto kDeadlineMargin = 60s; // beyond the run's own length
constexpr size_t kStderrShown = 5;
constexpr qint64 kProgressEvery = 60; // seconds between notes of progress on standard error

// Each fault often: every 9th request unanswered, every 13th reply's check spoiled, each reply
// held back 4 ms and paused 3 ms in its middle (longer than 1.5 characters at 9600 baud), and a
// burst of noise after every 7th reply. At a 50 ms cycle and 9600 baud a burst often runs into
// the next read, and one after every reply would leave hardly a reply unmixed.
struct Faults
{
    int drop = 9;
    int corrupt = 13;
    int splitMs = 3;
    int delayMs = 4;
    int garbageEvery = 7;

    // The faults as name and value pairs of the simulator's command line. Main appends them to
    // --baud; the worker never gets them, since the faults are made at the simulator's end of the
    // line.
    std::vector<std::string> options() const
    {
        return {
            "--drop",          std::to_string(drop),        "--corrupt", std::to_string(corrupt),
            "--split",         std::to_string(splitMs),     "--delay",   std::to_string(delayMs),
            "--garbage-every", std::to_string(garbageEvery)};
    }
};

struct Arguments
{
    // Main uses all of it, while the worker's command line carries only the seconds, so the
    // worker's other settings are PollSetup's defaults.
    PollSetup setup;
    Faults faults;
    bool worker = false;
    bool help = false;
};

// The text leaves out --console-worker, which Main passes to the copy of this program that it
// starts.
const char *kUsage =
    "usage: vt480-bench-soak [--seconds N] [--sim PATH] [--drop N] [--corrupt N] [--split MS]\n"
    "                        [--delay MS] [--garbage-every N] [--help]\n"
    "  --seconds N   length of the cycle (default 600)\n"
    "  --sim PATH    the vt480-sim program (default: the one built beside this program)\n"
    "  --drop N, --corrupt N, --split MS, --delay MS, --garbage-every N\n"
    "                the simulator's faults (default 9, 13, 3, 4 and 7)\n";

// Puts the defaults in first and lets each option overwrite its own, so a repeated option counts
// with its last value. Stops at the first unknown name or bad value and returns false, which main
// answers with the usage text and exit status 2.
bool Parse(int argc, char **argv, Arguments &a)
{
    a.setup.seconds = 600;
    a.setup.simPath = vt480::test::SimulatorPath();
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Reads the value after the current option and steps i past it. The number must fill the
        // whole text: for "12x" from_chars stops at the x, end falls short of the text's end and
        // the value is refused. A missing value becomes an empty text and is refused too.
        const auto count = [&](int &target, int min) {
            const std::string_view text = v ? v : "";
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), target);
            ++i;
            return !text.empty() && ec == std::errc{} && end == text.data() + text.size() &&
                   target >= min;
        };
        bool ok = true;
        if (name == "--help") {
            a.help = true;
        } else if (name == "--console-worker") {
            a.worker = true;
        } else if (name == "--seconds") {
            // The value is stored inside the condition and then checked. atof gives 0 for a text
            // that is no number, so the test for above 0 refuses that as well, and a missing value
            // is caught before atof can see a null pointer.
            ok = v && (a.setup.seconds = std::atof(v)) > 0 && a.setup.seconds <= kLongestRun;
            ++i;
        } else if (name == "--sim") {
            ok = v != nullptr;
            if (ok)
                a.setup.simPath = v;
            ++i;
        } else if (name == "--drop") {
            // The options that count requests or replies need at least 1, as in "every Nth"; the
            // two in milliseconds also take 0.
            ok = count(a.faults.drop, 1);
        } else if (name == "--corrupt") {
            ok = count(a.faults.corrupt, 1);
        } else if (name == "--split") {
            ok = count(a.faults.splitMs, 0);
        } else if (name == "--delay") {
            ok = count(a.faults.delayMs, 0);
        } else if (name == "--garbage-every") {
            ok = count(a.faults.garbageEvery, 1);
        } else {
            ok = false;
        }
        if (!ok)
            return false;
    }
    return true;
}

// What the simulator's log says it did.
struct SimFigures
{
    qint64 received = 0;
    qint64 answered = 0;
    qint64 dropped = 0;
    qint64 busy = 0; // came while a reply was still going out
    qint64 replies = 0;
    qint64 spoiled = 0;
    qint64 garbage = 0;
    qint64 noise = 0;  // bytes that made no request
    qint64 unread = 0; // writes the console's side did not take in
    bool ranToEnd = false;
    std::string lastLine;
};

// TrafficOf sorts the log into answered requests, ignored requests and replies, and the first
// figures come from those lists. The others are counted over the whole log, because garbage, noise
// and lost bytes belong to no request.
SimFigures SimFiguresOf(const std::vector<LogEntry> &log)
{
    namespace tag = vt480::sim::LogTag;
    namespace note = vt480::sim::LogNote;
    SimFigures f;
    const vt480::test::Traffic traffic = vt480::test::TrafficOf(log);
    f.answered = static_cast<qint64>(traffic.answered.size());
    // Requests received are not counted on their own but added up: 100 answered and 12 ignored
    // make 112. Dropped and busy are then picked out of the ignored ones by their note.
    f.received = f.answered + static_cast<qint64>(traffic.ignored.size());
    f.replies = static_cast<qint64>(traffic.replies.size());
    for (const LogEntry &e : traffic.ignored) {
        // Each comparison adds 1 when it holds and 0 when it does not.
        f.dropped += e.note == note::Dropped;
        f.busy += e.note == note::Busy;
    }
    for (const LogEntry &e : traffic.replies)
        f.spoiled += e.note == note::Spoiled;
    for (const LogEntry &e : log) {
        f.garbage += e.tag == tag::Garbage;
        f.noise += e.tag == tag::Noise;
        // Lost bytes are told by the end of the entry's text and not by its tag, so any kind of
        // entry can count here.
        f.unread += e.text.ends_with(vt480::sim::BytesLost);
        f.ranToEnd |= e.text == vt480::sim::StoppedOnSignal;
    }
    // PutSimulator shows this text when ranToEnd is false, as the best hint of how far the
    // simulator got.
    if (!log.empty())
        f.lastLine = log.back().text;
    return f;
}

// The worker's standard error: the texts of the console's message boxes, with how often each
// came, and every other line.
struct WorkerStderr
{
    std::map<std::string, int> messages;
    std::vector<std::string> other;
};

// Splits the file by kMessagePrefix: a line that starts with it counts under its text without the
// prefix, and other lines are kept in their order. Empty lines are left out. A file that cannot be
// opened yields no lines, hence an empty result.
WorkerStderr ReadStderr(const std::string &path)
{
    WorkerStderr s;
    std::ifstream in(path);
    const std::string_view prefix = kMessagePrefix;
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(prefix))
            ++s.messages[line.substr(prefix.size())];
        else if (!line.empty())
            s.other.push_back(line);
    }
    return s;
}

// Kilobytes of 1024 bytes to megabytes: 51200 gives 50.
double Mb(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

// A key that is absent or holds no number reads as 0, so a line cut short by a failing worker
// still gives figures.
qint64 Count(const QJsonObject &line, const char *key)
{
    return line[QLatin1String(key)].toInteger();
}

// Pads the label to 46 characters so that the values stand in one column; a longer label pushes
// its value to the right.
void Row(const char *label, const std::string &value)
{
    std::printf("  %-46s %s\n", label, value.c_str());
}

// Formats into a fixed buffer, so a result beyond 159 characters is cut off. The arguments reach
// snprintf unchecked: the format must match their types, %lld for qint64 and %ld for long.
template <typename... Args> std::string Text(const char *format, Args... args)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// A percentage: 45 of 50 gives 90. With a whole of 0, as when no request was sent, it gives 0
// instead of dividing by zero.
double Share(qint64 part, qint64 whole)
{
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// Memory at the first and last line of the worker, and at most; growth over the run and over
// its second half, which leaves out what the first minutes allocate once.
void PutMemory(const std::vector<WorkerSample> &samples, const WorkerRun &run, QJsonObject &o)
{
    // The samples must not be empty, since front and back are read at once; Report calls this only
    // when it has kept at least one.
    const WorkerSample &first = samples.front();
    const WorkerSample &last = samples.back();
    // With a last line at 600 s the second half starts at the first sample of 300 s or later. The
    // search cannot run off the end, because the last sample's own time is at least half of
    // itself, so the result may be dereferenced.
    const double halfway = last.line["t"].toDouble() / 2;
    const WorkerSample &middle = *std::find_if(
        samples.begin(), samples.end(), [&](auto &s) { return s.line["t"].toDouble() >= halfway; });
    // The highest of three sources: what the kernel reports when the process is reaped, which also
    // covers the time between lines, and the peaks noted with each sample. ru_maxrss is in
    // kilobytes on Linux, like the samples.
    long peak = std::max(static_cast<long>(run.ended.usage.ru_maxrss), last.peakKb);
    for (const WorkerSample &s : samples)
        peak = std::max(peak, s.peakKb);
    o["rss_start_mb"] = Mb(first.rssKb);
    o["rss_end_mb"] = Mb(last.rssKb);
    o["rss_peak_mb"] = Mb(peak);
    // Growth is signed: a process that gave memory back shows a negative number here, and the
    // table prints it with its sign.
    o["rss_growth_kb"] = static_cast<qint64>(last.rssKb - first.rssKb);
    o["rss_growth_second_half_kb"] = static_cast<qint64>(last.rssKb - middle.rssKb);
    o["rss_samples"] = static_cast<qint64>(samples.size());
    o["cycle_s"] = last.line["t"].toDouble();
    o["cpu_s"] = CpuSeconds(run.ended.usage);

    std::printf("\n  Memory of the console process\n");
    Row("resident at the start / end (MB)",
        Text("%.2f / %.2f  (at %.0f s and %.0f s)", Mb(first.rssKb), Mb(last.rssKb),
             first.line["t"].toDouble(), last.line["t"].toDouble()));
    Row("resident at most (MB)", Text("%.2f", Mb(peak)));
    Row("growth over the run / second half (kB)",
        Text("%+ld / %+ld", last.rssKb - first.rssKb, last.rssKb - middle.rssKb));
    Row("CPU time (s)", Text("%.1f", CpuSeconds(run.ended.usage)));
}

// The counts of the worker's last line.
void PutCycle(const QJsonObject &c, QJsonObject &o)
{
    // Losses and held-back reads are differences between the worker's counts. With 12000 ticks,
    // 11800 requests sent and 9500 replies decoded, 200 reads were held back and 2300 replies
    // lost, 19.5% of those sent.
    const qint64 ticks = Count(c, "ticks");
    const qint64 sent = Count(c, "requests_sent");
    const qint64 decoded = Count(c, "replies_decoded");
    for (const char *key : {"ticks", "requests_sent", "receptions", "replies_decoded",
                            "replies_spoiled", "replies_mangled", "other_events"})
        o[QLatin1String(key)] = Count(c, key);
    o["replies_lost"] = sent - decoded;
    o["reads_held_back"] = ticks - sent;

    // When the last usable line is not the "done" line, as after a crash or a hang, the heading
    // says that the counts stop there.
    std::printf("\n  The console's cycle%s\n",
                c["phase"].toString() == QLatin1String("done") ? "" : " (up to its last line)");
    Row("ticks / reads held back", Text("%lld / %lld", ticks, ticks - sent));
    Row("requests sent", Text("%lld", sent));
    Row("replies decoded (whole, right check)",
        Text("%lld  (%.1f%%)", decoded, Share(decoded, sent)));
    Row("replies lost", Text("%lld  (%.1f%%)", sent - decoded, Share(sent - decoded, sent)));
    Row("receptions taken by the handler", Text("%lld", Count(c, "receptions")));
    Row("  of them a reply's length, wrong check", Text("%lld", Count(c, "replies_spoiled")));
    Row("  of them another length", Text("%lld", Count(c, "replies_mangled")));
    Row("other serial events", Text("%lld", Count(c, "other_events")));
}

void PutMessages(const WorkerStderr &err, QJsonObject &o)
{
    // The total is summed from the lines on standard error and is independent of the "messages"
    // count in the worker's JSON lines. The map keeps the texts sorted, so two runs list them in
    // the same order.
    qint64 messages = 0;
    QJsonArray texts;
    for (const auto &[text, n] : err.messages) {
        messages += n;
        texts.append(QJsonObject{{"text", QString::fromStdString(text)}, {"count", n}});
    }
    o["messages"] = messages;
    o["message_texts"] = texts;
    o["stderr_other_lines"] = static_cast<qint64>(err.other.size());
    Row("message boxes (none expected)", Text("%lld", messages));
    for (const auto &[text, n] : err.messages)
        std::printf("    %5d x %s\n", n, text.c_str());
}

void PutSimulator(const SimFigures &sim, QJsonObject &o)
{
    // These figures go into an object of their own under "sim", which keeps them apart from the
    // console's counts of the same traffic.
    o["sim"] = QJsonObject{{"requests_received", sim.received},
                           {"answered", sim.answered},
                           {"dropped", sim.dropped},
                           {"ignored_while_answering", sim.busy},
                           {"replies_sent", sim.replies},
                           {"checks_spoiled", sim.spoiled},
                           {"garbage_bursts", sim.garbage},
                           {"noise_received", sim.noise},
                           {"writes_not_read", sim.unread},
                           {"ran_to_end", sim.ranToEnd}};
    std::printf("\n  The simulated controller\n");
    Row("requests received / answered", Text("%lld / %lld", sim.received, sim.answered));
    Row("dropped / ignored while answering", Text("%lld / %lld", sim.dropped, sim.busy));
    Row("replies sent / of them check spoiled", Text("%lld / %lld", sim.replies, sim.spoiled));
    Row("garbage bursts sent", Text("%lld", sim.garbage));
    Row("pieces received that made no request", Text("%lld", sim.noise));
    Row("writes the console's side did not take", Text("%lld", sim.unread));
    Row("ran to the end", sim.ranToEnd ? "yes" : "no, last said: " + sim.lastLine);
}

// Prints the table and builds the JSON object in the same pass, so the order of the calls is the
// order of the sections on the page. The object is returned and not printed, because Main must
// write it as the very last line.
QJsonObject Report(const Arguments &a, const WorkerRun &run, const SimFigures &sim,
                   const WorkerStderr &err)
{
    QJsonObject o;
    o["seconds"] = a.setup.seconds;
    o["interval_ms"] = a.setup.intervalMs;
    o["registers"] = a.setup.registers;
    o["baud"] = a.setup.baud;
    o["faults"] = QJsonObject{{"drop_every", a.faults.drop},
                              {"corrupt_every", a.faults.corrupt},
                              {"split_ms", a.faults.splitMs},
                              {"delay_ms", a.faults.delayMs},
                              {"garbage_every", a.faults.garbageEvery}};
    o["outcome"] = OutcomeName(run.outcome);
    // One run has one outcome, so these two are 0 or 1, and both are 0 for a worker that failed.
    o["crashes"] = run.outcome == WorkerRun::Outcome::Crashed ? 1 : 0;
    o["hangs"] = run.outcome == WorkerRun::Outcome::Hung ? 1 : 0;
    if (!run.detail.empty())
        o["outcome_detail"] = QString::fromStdString(run.detail);

    std::printf("\nSoak: %d registers every %d ms at %d baud for %g s, faults: drop every %d, "
                "corrupt every %d, split %d ms, delay %d ms, garbage after every %d\n",
                a.setup.registers, a.setup.intervalMs, a.setup.baud, a.setup.seconds, a.faults.drop,
                a.faults.corrupt, a.faults.splitMs, a.faults.delayMs, a.faults.garbageEvery);
    Row("console process",
        OutcomeName(run.outcome) + (run.detail.empty() ? std::string() : ": " + run.detail));

    // Only lines with a phase and a measured memory go into the figures. A resident size of 0
    // means that the process could not be measured when the line was read, and would show as a
    // false drop in memory. A line that was no JSON object has no keys and is passed over.
    std::vector<WorkerSample> samples;
    for (const WorkerSample &s : run.samples) {
        if (s.line.contains("error"))
            o["error"] = s.line["error"].toString();
        else if (s.line.contains("phase") && s.rssKb > 0)
            samples.push_back(s);
    }
    if (o.contains("error"))
        Row("console side", o["error"].toString().toStdString());
    // Without a usable sample the memory and cycle keys are missing from the JSON object, not
    // zero, so a reader of the figures must expect that.
    if (!samples.empty()) {
        PutMemory(samples, run, o);
        PutCycle(samples.back().line, o);
    }
    PutMessages(err, o);
    PutSimulator(sim, o);

    if (!err.other.empty()) {
        std::printf("\n  The console's standard error, %zu other lines; the last ones:\n",
                    err.other.size());
        // Index of the first line shown: with 8 lines and 5 to show it is 3. The comparison comes
        // first because the unsigned subtraction would wrap round for fewer than 5 lines.
        const size_t from = err.other.size() > kStderrShown ? err.other.size() - kStderrShown : 0;
        for (size_t i = from; i < err.other.size(); ++i)
            std::printf("    %s\n", err.other[i].c_str());
    }
    return o;
}

// A note on standard error once a minute, so that a long run shows it is alive.
void NoteProgress(const WorkerSample &s)
{
    // The last minute noted, kept between calls. A line at 59 s gives 0 and is passed over, one at
    // 60 s gives 1 and is noted, and the rest of that minute is silent. After a gap the next line
    // notes once and skips the minutes missed.
    static qint64 minutes = 0;
    const double t = s.line["t"].toDouble();
    if (static_cast<qint64>(t) / kProgressEvery <= minutes)
        return;
    minutes = static_cast<qint64>(t) / kProgressEvery;
    std::fprintf(stderr,
                 "soak: %4.0f s, %lld requests sent, %lld replies decoded, resident %.2f MB\n", t,
                 Count(s.line, "requests_sent"), Count(s.line, "replies_decoded"), Mb(s.rssKb));
}

// Runs one soak from start to finish: simulator, worker, then the report from the simulator's log
// and the worker's standard error. The exit status depends on the worker's outcome alone; lost
// replies and message boxes appear in the figures but do not change it.
int Main(const Arguments &a)
{
    Simulator sim(a.setup.simPath);
    std::vector<std::string> options{"--baud", std::to_string(a.setup.baud)};
    for (const std::string &option : a.faults.options())
        options.push_back(option);
    if (!sim.start(options)) {
        const std::string &error = sim.error();
        std::fprintf(stderr, "vt480-bench-soak: %s\n", error.c_str());
        // A failed start also ends in one line of JSON on standard output, so a program that reads
        // the last line finds an object either way.
        std::printf("%s\n", QJsonDocument(QJsonObject{{"error", QString::fromStdString(error)}})
                                .toJson(QJsonDocument::Compact)
                                .constData());
        return 1;
    }
    // The simulator's path is known only after its start, and the worker's console opens COM1 by
    // this variable, so both settings must be made before Watch starts the worker.
    setenv("VT480_COM1", sim.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::fprintf(stderr, "soak: the console's cycle for %g s against %s ...\n", a.setup.seconds,
                 sim.path().c_str());
    const std::string stderrPath = vt480::test::TemporaryFile("vt480-bench-soak-console");
    // Whole seconds plus the margin: 600 s gives a deadline of 660 s, and the fraction of a length
    // such as 0.5 s is cut off.
    const auto deadline =
        std::chrono::seconds(static_cast<int64_t>(a.setup.seconds)) + kDeadlineMargin;
    // The worker is this same program, started anew with --console-worker. The seconds travel as
    // text, such as "600.000000", which Parse reads back with atof.
    const WorkerRun run = Watch(
        {vt480::test::SelfPath(), "--console-worker", "--seconds", std::to_string(a.setup.seconds)},
        stderrPath, kStall, deadline, NoteProgress);
    // Stopped before its log is read, because ranToEnd looks for the StoppedOnSignal entry in that
    // log.
    sim.stop();

    const SimFigures simFigures = SimFiguresOf(sim.log());
    const WorkerStderr err = ReadStderr(stderrPath);
    const QJsonObject figures = Report(a, run, simFigures, err);
    // The file can go only after ReadStderr has taken it in, and only when the run completed;
    // otherwise it stays for a closer look and its path is printed.
    const bool completed = run.outcome == WorkerRun::Outcome::Completed;
    if (completed)
        std::remove(stderrPath.c_str());
    else
        std::printf("\n  The console's standard error is kept in %s\n", stderrPath.c_str());
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return completed ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    Arguments a;
    if (!Parse(argc, argv, a)) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    // Help is looked at after the whole command line has parsed, so a mistake beside --help still
    // ends in status 2.
    if (a.help) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (a.worker)
        return RunSoakConsole(argc, argv, a.setup);
    return Main(a);
}
