// What the traffic log and the trend cost the console: the cycle at 50 ms against the simulated
// controller with every third reply's check spoiled, for a while, once on the bare serial port as
// the console had it, once with the log below it and both windows closed, once with both open.
// Per mode: CPU time per poll; with the log, its counts beside the simulator's own, and the saved
// log and the trend's CSV read back. --shots DIR keeps pictures of the three windows.

#include "support/process.h"
#include "support/recording_boxes.h"
#include "support/simulator.h"

#include "app/monitor_windows.h"
#include "app/monitored_line.h"
#include "app/window_view.h"
#include "monitor/traffic_text.h"
#include "monitor_window/traffic_window.h"
#include "monitor_window/trend.h"
#include "serial/qt_serial_control.h"
#include "window/frm_main.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

using namespace vt480;

struct Options
{
    double seconds = 20;
    std::string mode = "open"; // bare, closed, traffic, trend, open (both windows)
    std::string sim = test::SimulatorPath();
    int corrupt = 3;
    QString shots;
};

// CPU time of this process so far, all its threads together; RUSAGE_SELF leaves child processes
// out. Only the difference of two readings is of use.
double CpuNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return test::CpuSeconds(usage);
}

// Runs the event loop for ms, sleeping while nothing is due as the program does.
void Serve(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts the lines that are not empty, so the newline at a file's end adds none: two lines, each
// with its newline, give 2. A file that cannot be opened gives -1, which keeps it apart from an
// empty one.
qsizetype LinesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
}

// Sets up simulator, console and windows for the mode, lets the cycle run, then compares and
// prints. Returns 2 when the simulator or the port does not start; counts that disagree are
// printed and put in the JSON but still return 0.
int Run(const Options &o)
{
    test::Simulator controller(o.sim);
    if (!controller.start({"--baud", "9600", "--corrupt", std::to_string(o.corrupt)})) {
        std::fprintf(stderr, "simulator: %s\n", controller.error().c_str());
        return 2;
    }
    qputenv("VT480_COM1", QByteArray::fromStdString(controller.path()));

    frmMain form;
    test::RecordingBoxes boxes;
    // Exactly one of these two is set, and a null line is what marks the bare mode from here on.
    std::unique_ptr<QtSerialControl> bare;
    std::unique_ptr<MonitoredLine> line;
    if (o.mode == "bare")
        bare = std::make_unique<QtSerialControl>();
    else
        line = std::make_unique<MonitoredLine>();
    SerialControl &comm = bare ? static_cast<SerialControl &>(*bare) : line->control();
    WindowConsole console(form, comm, boxes);
    // Declared after the form and the line it is built on: locals go in reverse order, so the
    // windows are gone before either of them.
    std::unique_ptr<MonitorWindows> windows;
    if (line) {
        windows = std::make_unique<MonitorWindows>(form, *line);
        windows->setTrendModule(QStringLiteral(VT480_TREND_MODULE));
    }
    console.Form_Load();
    form.show();
    if (!comm.PortOpen()) {
        std::fprintf(stderr, "COM1 did not open\n");
        return 2;
    }
    // These modes are not bare, so the windows object exists here; main lets no unknown mode
    // through.
    if (o.mode == "open" || o.mode == "traffic")
        windows->showTraffic();
    if (o.mode == "open" || o.mode == "trend") {
        windows->showTrend();
        windows->trend()->setSpan(Trend::OneMinute);
    }
    // A second for opening and first painting, so that their CPU time falls before the first
    // reading.
    Serve(1000);

    form.txtTimerSet->setText(QStringLiteral("50"));
    // Read before the click that starts the cycle and again after the click that stops it, so the
    // first poll is counted in full.
    const double cpu0 = CpuNow();
    form.cmdOneM->click();
    Serve(static_cast<int>(o.seconds * 1000));
    form.cmdStopOnce->click();
    const double cpu = CpuNow() - cpu0;
    const qint64 polls = console.state().CycleCount - 1;
    // Lets the last reply arrive and reach the log before the counts are compared; this time is
    // not in the CPU figure.
    Serve(500);

    qint64 simRequests = 0;
    qint64 simReplies = 0;
    qint64 simSpoiled = 0;
    // Each comparison adds 0 or 1. A spoiled reply counts both as a reply and as spoiled, so 400
    // replies with 133 spoiled leave 267 good ones to expect in the log.
    for (const sim::LogEntry &entry : controller.log()) {
        simRequests += entry.tag == sim::LogTag::Request;
        simReplies += entry.tag == sim::LogTag::Reply;
        simSpoiled += entry.tag == sim::LogTag::Reply && entry.note == sim::LogNote::Spoiled;
    }
    controller.stop();

    // Seconds over polls, in microseconds: 0.6 s for 400 polls prints 1500.0. Without a poll 0 is
    // printed, not a division by zero.
    std::printf("mode %s: %lld polls in %.1f s, CPU %.1f us per poll, %d message boxes\n",
                o.mode.c_str(), static_cast<long long>(polls), o.seconds,
                polls > 0 ? cpu / double(polls) * 1e6 : 0.0, static_cast<int>(boxes.shown.size()));
    // Left open here and closed by the last printf, so the log's part can add its field in
    // between; the mode is one of five plain words and needs no escaping.
    std::string json = "{\"mode\":\"" + o.mode + "\",\"polls\":" + std::to_string(polls) +
                       ",\"cpu_us_per_poll\":" + std::to_string(polls > 0 ? cpu / polls * 1e6 : 0);
    if (line) {
        const TrafficCounts &c = line->log().counts();
        std::printf("  log: requests %lld, good %lld, bad checks %lld, exceptions %lld, "
                    "unanswered %lld\n",
                    static_cast<long long>(c.requests), static_cast<long long>(c.good),
                    static_cast<long long>(c.badChecks), static_cast<long long>(c.exceptions),
                    static_cast<long long>(c.unanswered));
        std::printf("  simulator: requests %lld, replies %lld of them %lld with a spoiled check\n",
                    static_cast<long long>(simRequests), static_cast<long long>(simReplies),
                    static_cast<long long>(simSpoiled));
        const bool agree = c.requests == simRequests && c.good == simReplies - simSpoiled &&
                           c.badChecks == simSpoiled;
        std::printf("  counts %s\n", agree ? "agree" : "DISAGREE");
        // Under load a reply may still be on its way when the next tick sends: the console loses
        // it, and the log says so rather than counting it.
        qint64 cutOff = 0;
        for (const Frame &frame : line->log().frames())
            cutOff += frame.verdict == Verdict::Discarded || frame.verdict == Verdict::Incomplete;
        if (!agree)
            std::printf("  replies cut off by the next request or left incomplete: %lld\n",
                        static_cast<long long>(cutOff));
        std::map<QString, int> verdicts;
        for (const Frame &frame : line->log().frames())
            ++verdicts[VerdictText(frame)];
        for (const auto &[text, n] : verdicts)
            std::printf("    %5d  %s\n", n, text.toUtf8().constData());
        json += std::string(",\"counts_agree\":") + (agree ? "true" : "false");

        QTemporaryDir dir;
        // Saving goes through the windows, which the closed mode has not opened yet. The
        // measurement is over, so opening them now costs it nothing.
        windows->showTraffic();
        windows->showTrend();
        const QString logPath = dir.filePath(QStringLiteral("log.txt"));
        const QString csvPath = dir.filePath(QStringLiteral("trend.csv"));
        windows->traffic()->saveTo(logPath, false);
        windows->trend()->exportTo(csvPath);
        // One line is taken off the CSV's count for its heading; a CSV that could not be opened
        // therefore shows as -2 rows.
        std::printf(
            "  saved log %lld lines for %zu frames; trend CSV %lld rows for %lld readings\n",
            static_cast<long long>(LinesOf(logPath)), line->log().frames().size(),
            static_cast<long long>(LinesOf(csvPath) - 1),
            static_cast<long long>(line->readings().count()));
        if (!o.shots.isEmpty()) {
            QDir().mkpath(o.shots);
            form.grab().save(o.shots + QStringLiteral("/main.png"));
            windows->traffic()->refresh();
            windows->traffic()->grab().save(o.shots + QStringLiteral("/traffic.png"));
            windows->trend()->refresh();
            windows->trend()->grab().save(o.shots + QStringLiteral("/trend.png"));
        }
    }
    std::printf("%s}\n", json.c_str());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setFont(frmMain::WindowFont());
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A switch that takes a value counts only with an argument after it; as the last word it
        // falls through to the usage text.
        const bool more = i + 1 < argc;
        if (a == "--seconds" && more)
            o.seconds = std::atof(argv[++i]);
        else if (a == "--mode" && more)
            o.mode = argv[++i];
        else if (a == "--sim" && more)
            o.sim = argv[++i];
        else if (a == "--corrupt" && more)
            o.corrupt = std::atoi(argv[++i]);
        else if (a == "--shots" && more)
            o.shots = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: vt480-bench-monitor [--mode bare|closed|traffic|trend|open] "
                         "[--seconds N] [--corrupt N] [--shots DIR] [--sim PATH]\n");
            return 2;
        }
    }
    if (o.mode != "bare" && o.mode != "closed" && o.mode != "open" && o.mode != "traffic" &&
        o.mode != "trend")
        return 2;
    return Run(o);
}
