#include "poll_run.h"

#include "outside.h"
#include "rig.h"
#include "stats.h"

#include "support/process.h"
#include "support/simulator.h"

#include "sim/line.h"

#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace vt480::bench {
namespace {

using namespace std::chrono_literals;
using sim::LogEntry;
using test::CpuSeconds;
using test::Ended;
using test::Simulator;
using test::Traffic;

constexpr int kRequestBytes = 8;
constexpr auto kSettle = 300ms; // window shown and painted before the cycle starts
constexpr auto kDrain = 300ms;  // the last reply comes in after the cycle stops

QJsonObject Error(const std::string &text)
{
    return QJsonObject{{"error", QString::fromStdString(text)}};
}

double Micros(int64_t ns)
{
    return static_cast<double>(ns) / 1e3;
}

void Put(QJsonObject &o, const QString &prefix, const Summary &s, bool withMean = false)
{
    if (withMean)
        o[prefix + "_mean"] = s.mean;
    o[prefix + "_p50"] = s.p50;
    o[prefix + "_p99"] = s.p99;
    o[prefix + "_max"] = s.max;
}

struct ConsoleData
{
    std::vector<int64_t> ticks;
    std::vector<RequestRecord> requests;
    std::vector<EventRecord> events;
    std::vector<int64_t> flushes;
    int messages = 0;
    double cpuSeconds = 0;
    long peakRssKb = 0;
    std::optional<double> xServerCpuSeconds;
};

// The X server's CPU time, if there is one to read.
std::optional<double> XServerCpu(pid_t xServer)
{
    return xServer > 0 ? ProcessCpuSeconds(xServer) : std::nullopt;
}

// Runs the console for the set time; false when the port did not open.
bool PollWithConsole(int argc, char **argv, const PollSetup &setup, ConsoleData &data)
{
    // The repaints go to the X server through shared memory, as Qt does by default and the
    // program leaves it; or inside the requests, to weigh the two.
    if (setup.noMitShm)
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    ConsoleRig rig;
    if (!rig.Start(setup.intervalMs, setup.registers, setup.baud))
        return false;
    frmMain &form = rig.form;
    Probe &probe = rig.probe;

    rusage before{};
    rusage after{};
    std::optional<double> xBefore;
    std::optional<double> xAfter;
    const auto runFor = std::chrono::milliseconds(static_cast<int64_t>(setup.seconds * 1000));
    QTimer::singleShot(kSettle, Qt::PreciseTimer, &form, [&] {
        getrusage(RUSAGE_SELF, &before);
        xBefore = XServerCpu(setup.xServer);
        form.cmdOneM->click();
    });
    QTimer::singleShot(kSettle + runFor, Qt::PreciseTimer, &form,
                       [&] { form.cmdStopOnce->click(); });
    QTimer::singleShot(kSettle + runFor + kDrain, Qt::PreciseTimer, &form, [&] {
        getrusage(RUSAGE_SELF, &after);
        xAfter = XServerCpu(setup.xServer);
        QApplication::quit();
    });
    QApplication::exec();

    data.cpuSeconds = CpuSeconds(after) - CpuSeconds(before);
    // This process's own peak; ru_maxrss would start from the spawning parent's.
    data.peakRssKb = PeakRssKb(getpid()).value_or(after.ru_maxrss);
    if (xBefore && xAfter)
        data.xServerCpuSeconds = *xAfter - *xBefore;
    data.ticks = std::move(probe.ticks);
    data.requests = std::move(probe.requests);
    data.events = std::move(probe.events);
    data.flushes = std::move(probe.flushes);
    data.messages = probe.messages;
    return true;
}

// The cycle: how evenly the ticks come.
void PutTicks(QJsonObject &o, const std::vector<int64_t> &ticks, int intervalMs)
{
    const double intervalNs = intervalMs * 1e6;
    std::vector<double> deviation; // signed, us
    std::vector<double> absDeviation;
    for (size_t i = 1; i < ticks.size(); ++i) {
        const double d = static_cast<double>(ticks[i] - ticks[i - 1]) - intervalNs;
        deviation.push_back(d / 1e3);
        absDeviation.push_back(std::abs(d) / 1e3);
    }
    o["ticks"] = static_cast<qint64>(ticks.size());
    if (ticks.size() >= 2) {
        const double span = static_cast<double>(ticks.back() - ticks.front());
        const double periods = static_cast<double>(ticks.size() - 1);
        o["ticks_per_s"] = periods / (span / 1e9);
        o["tick_period_mean_ms"] = span / periods / 1e6;
        o["tick_period_mean_error_pct"] = (span / periods - intervalNs) / intervalNs * 100.0;
        o["tick_drift_us"] = (span - periods * intervalNs) / 1e3;
    }
    const Summary dev = Summarize(deviation);
    const Summary absDev = Summarize(absDeviation);
    o["tick_dev_mean_us"] = dev.mean;
    o["tick_dev_abs_p50_us"] = absDev.p50;
    o["tick_dev_abs_p99_us"] = absDev.p99;
    o["tick_dev_abs_max_us"] = absDev.max;
}

// Tick to request handed over and written.
void PutHandOver(QJsonObject &o, const std::vector<RequestRecord> &requests)
{
    std::vector<double> toOutput;
    std::vector<double> toWritten;
    for (const RequestRecord &r : requests) {
        if (r.tick >= 0)
            toOutput.push_back(Micros(r.output - r.tick));
        if (r.tick >= 0 && r.written >= 0)
            toWritten.push_back(Micros(r.written - r.tick));
    }
    Put(o, "tick_to_output_us", Summarize(toOutput));
    Put(o, "tick_to_written_us", Summarize(toWritten));
}

// Where the simulator's log starts on this process's steady clock. The log counts from the
// simulator's own start, which it states on the steady clock. An older simulator that does not is
// placed by a bound instead: each request is handed over before the simulator logs it. The bound
// can only make the reply-to-display figures larger than they are, never smaller.
int64_t SimStart(QJsonObject &o, const Traffic &sim, const std::vector<LogEntry> &simRequests,
                 const std::vector<RequestRecord> &requests)
{
    o["sim_clock"] = sim.clockOrigin ? QStringLiteral("stated") : QStringLiteral("bound");
    if (sim.clockOrigin)
        return *sim.clockOrigin;
    int64_t simStart = std::numeric_limits<int64_t>::min();
    const size_t matched = std::min(simRequests.size(), requests.size());
    for (size_t i = 0; i < matched; ++i)
        simStart = std::max(simStart, requests[i].output -
                                          static_cast<int64_t>(simRequests[i].seconds * 1e9));
    return simStart;
}

// Tick to request on the line: the simulator, at the line's far end, has read it whole. Each
// request it logged is the first the console handed over before it.
void PutOnLine(QJsonObject &o, const std::vector<RequestRecord> &requests,
               const std::vector<LogEntry> &simRequests, int64_t simStart)
{
    std::vector<double> toLine;
    size_t next = 0;
    for (const LogEntry &e : simRequests) {
        const int64_t at = simStart + static_cast<int64_t>(e.seconds * 1e9);
        while (next + 1 < requests.size() && requests[next + 1].output < at)
            ++next;
        if (next < requests.size() && requests[next].output < at && requests[next].tick >= 0)
            toLine.push_back(Micros(at - requests[next].tick));
    }
    Put(o, "tick_to_line_us", Summarize(toLine));
}

// The console's receptions against the requests it sent and the replies the simulator logged.
struct Receptions
{
    std::vector<double> replyToBoxes; // the simulator's last byte to the boxes on the screen
    std::vector<double> lastByteToBoxes;
    std::vector<double> handler; // OnComm raised to the handler's return
    std::vector<double> handlerToScreen;
    std::vector<double> roundTrip; // ms
    int64_t slack = std::numeric_limits<int64_t>::max();
    int decoded = 0;
    int otherEvents = 0;
    int partial = 0;
};

Receptions MatchReceptions(const PollSetup &setup, const ConsoleData &data, const Traffic &sim,
                           int64_t simStart)
{
    const auto simTime = [&](const LogEntry &e) {
        return simStart + static_cast<int64_t>(e.seconds * 1e9);
    };
    Receptions r;
    size_t nextReply = 0;
    size_t nextRequest = 0;
    for (const EventRecord &e : data.events) {
        if (e.code != ComEvReceive) {
            ++r.otherEvents;
            continue;
        }
        if (!WholeReply(e.taken, setup.registers)) {
            ++r.partial;
            continue;
        }
        ++r.decoded;
        if (e.handled < 0)
            continue;
        r.handler.push_back(Micros(e.handled - e.raised));
        // The boxes are seen once the first repaint after the handler is flushed.
        const auto flush = std::upper_bound(data.flushes.begin(), data.flushes.end(), e.handled);
        if (flush == data.flushes.end())
            continue;
        const int64_t shown = *flush;
        r.handlerToScreen.push_back(Micros(shown - e.handled));
        if (e.lastByteRead >= 0)
            r.lastByteToBoxes.push_back(Micros(shown - e.lastByteRead));
        // The request it answers: the last one handed over before its last byte came.
        while (nextRequest + 1 < data.requests.size() &&
               data.requests[nextRequest + 1].output < e.lastByteRead)
            ++nextRequest;
        if (nextRequest < data.requests.size() && data.requests[nextRequest].output < e.raised)
            r.roundTrip.push_back(Micros(shown - data.requests[nextRequest].output) / 1e3);
        // The simulator's reply: the last one sent before the console read its last byte.
        const std::vector<uint8_t> bytes(e.taken.begin(), e.taken.end());
        std::optional<size_t> match;
        for (size_t j = nextReply; j < sim.replies.size(); ++j) {
            if (simTime(sim.replies[j]) > e.lastByteRead)
                break;
            if (sim.replies[j].bytes == bytes)
                match = j;
        }
        if (!match)
            continue;
        nextReply = *match + 1;
        r.replyToBoxes.push_back(Micros(shown - simTime(sim.replies[*match])));
        r.slack = std::min(r.slack, e.lastByteRead - simTime(sim.replies[*match]));
    }
    return r;
}

// Round trip against the line. Two least times: the simulator's on the pseudo-terminal (the
// request arrives at once; the reply follows after the frame silence, one character time between
// its bytes), and a physical line's (every character takes its 10 bits' time, and a frame
// silence follows the request and the reply).
void PutRoundTrip(QJsonObject &o, const PollSetup &setup, const std::vector<double> &roundTrip)
{
    const int replyBytes = 2 * setup.registers + 5;
    using Ms = std::chrono::duration<double, std::milli>;
    const auto charTime = sim::CharTime(setup.baud);
    const double charMs = Ms(charTime).count();
    const double silenceMs = Ms(sim::FrameSilence(setup.baud, charTime)).count();
    const double thisLine = silenceMs + (replyBytes - 1) * charMs;
    const double realLine = (kRequestBytes + replyBytes) * charMs + 2 * silenceMs;
    const Summary rt = Summarize(roundTrip);
    Put(o, "round_trip_ms", rt);
    o["line_min_ms"] = thisLine;
    o["round_trip_ratio_p50"] = rt.p50 / thisLine;
    o["round_trip_ratio_p99"] = rt.p99 / thisLine;
    o["real_line_min_ms"] = realLine;
    o["real_line_ratio_p99"] = (realLine + rt.p99 - thisLine) / realLine;
}

QJsonObject Figures(const PollSetup &setup, const ConsoleData &data, const Traffic &sim,
                    const std::vector<LogEntry> &simRequests)
{
    QJsonObject o;
    PutTicks(o, data.ticks, setup.intervalMs);
    PutHandOver(o, data.requests);
    const int64_t simStart = SimStart(o, sim, simRequests, data.requests);
    if (sim.clockOrigin)
        PutOnLine(o, data.requests, simRequests, simStart);
    const Receptions r = MatchReceptions(setup, data, sim, simStart);
    Put(o, "reply_to_boxes_us", Summarize(r.replyToBoxes));
    Put(o, "last_byte_read_to_boxes_us", Summarize(r.lastByteToBoxes));
    Put(o, "handler_us", Summarize(r.handler));
    Put(o, "handler_to_screen_us", Summarize(r.handlerToScreen));
    o["repaints_per_poll"] = data.requests.empty() ? 0.0
                                                   : static_cast<double>(data.flushes.size()) /
                                                         static_cast<double>(data.requests.size());
    // Smallest time from the simulator's log of a last byte to the console's read of it: the
    // line's own latency, a check that the two time lines agree (never negative).
    o["sim_to_read_min_us"] = r.slack == std::numeric_limits<int64_t>::max() ? 0 : Micros(r.slack);
    PutRoundTrip(o, setup, r.roundTrip);

    // Cost and counts.
    const auto sent = static_cast<qint64>(data.requests.size());
    o["cpu_s"] = data.cpuSeconds;
    o["cpu_per_poll_us"] = sent > 0 ? data.cpuSeconds * 1e6 / static_cast<double>(sent) : 0.0;
    o["peak_rss_mb"] = static_cast<double>(data.peakRssKb) / 1024.0;
    if (data.xServerCpuSeconds && sent > 0)
        o["x_server_cpu_per_poll_us"] = *data.xServerCpuSeconds * 1e6 / static_cast<double>(sent);
    o["requests_sent"] = sent;
    o["replies_decoded"] = r.decoded;
    o["replies_lost"] = sent - r.decoded;
    o["replies_partial"] = r.partial;
    o["other_events"] = r.otherEvents;
    o["messages"] = data.messages;
    o["sim_requests_answered"] = static_cast<qint64>(sim.answered.size());
    o["sim_requests_ignored"] = static_cast<qint64>(sim.ignored.size());
    o["sim_replies_sent"] = static_cast<qint64>(sim.replies.size());
    return o;
}

// "28 frames transmitted, 27 received, 0 errors, 3.6% frame loss"
struct MbpollCounts
{
    long transmitted = -1;
    long received = -1;
    long errors = -1;
    long valueBlocks = 0; // polls whose last register was printed
};

MbpollCounts ReadMbpollOutput(const std::string &path, int registers)
{
    MbpollCounts counts;
    std::ifstream in(path);
    const std::regex summary(R"((\d+) frames transmitted, (\d+) received, (\d+) errors)");
    std::string lastValue = std::to_string(registers);
    lastValue.insert(lastValue.begin(), '[');
    lastValue.append("]:");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, summary)) {
            counts.transmitted = std::stol(m[1]);
            counts.received = std::stol(m[2]);
            counts.errors = std::stol(m[3]);
        }
        if (line.rfind(lastValue, 0) == 0)
            ++counts.valueBlocks;
    }
    return counts;
}

} // namespace

QJsonObject RunConsole(int argc, char **argv, const PollSetup &setup)
{
    Simulator sim(setup.simPath);
    if (!sim.start({"--baud", std::to_string(setup.baud)}))
        return Error(sim.error());
    qputenv("VT480_COM1", QByteArray::fromStdString(sim.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    ConsoleData data;
    const bool opened = PollWithConsole(argc, argv, setup, data);
    sim.stop();
    if (!opened)
        return Error("the console could not open COM1 on " + sim.path());
    const Traffic traffic = test::TrafficOf(sim.log());
    return Figures(setup, data, traffic, sim.entries(sim::LogTag::Request));
}

QJsonObject RunMbpoll(const PollSetup &setup)
{
    Simulator sim(setup.simPath);
    if (!sim.start({"--baud", std::to_string(setup.baud)}))
        return Error(sim.error());
    std::string error;
    const std::string outPath = test::TemporaryFile("vt480-bench-mbpoll");
    std::vector<std::string> command = MbpollCommand(setup.baud, setup.registers, setup.intervalMs);
    command.push_back(sim.path());
    const auto mbpoll = test::Spawn(command, outPath, "/dev/null", error);
    if (!mbpoll) {
        std::remove(outPath.c_str());
        return Error(error);
    }
    // Its peak memory from its own /proc entry while it runs; what wait4() reports would start
    // from this process's peak.
    const long peakKb = PeakRssKbWhile(
        mbpoll->pid, std::chrono::milliseconds(static_cast<int64_t>(setup.seconds * 1000)));
    const Ended ended = test::Stop(mbpoll->pid, SIGINT);
    sim.stop();
    const Traffic traffic = test::TrafficOf(sim.log());
    const MbpollCounts counts = ReadMbpollOutput(outPath, setup.registers);
    std::remove(outPath.c_str());

    const long polls = counts.received >= 0 ? counts.received : counts.valueBlocks;
    if (polls <= 0)
        return Error("mbpoll completed no poll");
    const double cpu = CpuSeconds(ended.usage);
    QJsonObject o;
    o["polls_completed"] = static_cast<qint64>(polls);
    o["polls_sent"] = static_cast<qint64>(counts.transmitted);
    o["poll_errors"] = static_cast<qint64>(counts.errors);
    o["polls_per_s"] = static_cast<double>(polls) / setup.seconds;
    o["cpu_s"] = cpu;
    o["cpu_per_poll_us"] = cpu * 1e6 / static_cast<double>(polls);
    o["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
    o["sim_replies_sent"] = static_cast<qint64>(traffic.replies.size());
    return o;
}

QJsonObject RunProgram(const PollSetup &setup, const std::string &program)
{
    Simulator sim(setup.simPath);
    if (!sim.start({"--baud", std::to_string(setup.baud)}))
        return Error(sim.error());
    std::string error;
    const QByteArray com1Before = qgetenv("VT480_COM1");
    qputenv("VT480_COM1", QByteArray::fromStdString(sim.path()));
    const auto console = test::Spawn({program}, "/dev/null", "/dev/null", error);
    if (com1Before.isNull())
        qunsetenv("VT480_COM1");
    else
        qputenv("VT480_COM1", com1Before);
    if (!console)
        return Error(error);
    const long peakKb = PeakRssKbWhile(console->pid, std::chrono::seconds(4));
    test::Stop(console->pid, SIGTERM);
    sim.stop();
    if (peakKb <= 0)
        return Error("the program's peak memory could not be read");
    return QJsonObject{{"peak_rss_mb", static_cast<double>(peakKb) / 1024.0}};
}

QJsonObject RunBareTimer(int argc, char **argv, const PollSetup &setup)
{
    QCoreApplication app(argc, argv);
    std::vector<int64_t> ticks;
    ticks.reserve(1 << 16);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(setup.intervalMs);
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks.push_back(Now()); });
    const auto runFor = std::chrono::milliseconds(static_cast<int64_t>(setup.seconds * 1000));
    QTimer::singleShot(kSettle, Qt::PreciseTimer, &app, [&] { timer.start(); });
    QTimer::singleShot(kSettle + runFor, Qt::PreciseTimer, &app, [&] {
        timer.stop();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QJsonObject o;
    PutTicks(o, ticks, setup.intervalMs);
    return o;
}

} // namespace vt480::bench
