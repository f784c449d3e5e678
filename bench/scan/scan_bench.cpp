// vt480-bench-scan: how long a search for controllers takes, `vt480 scan` as a program and the
// window's dialog in this process (the real frmMain, console, serial control and dialog), on the
// same lines: a controller at 19200 baud, address 7, searched at all five rates; a silent line at
// all five rates; two controllers at 3 and 9 on one line at 9600, with the range 1-10. Each case
// runs several times; vt480's time is its process's, start to end, the window's from the click
// on Start to the end of the scan. Beside the window's time, the longest the event loop went
// without turning during the scan, as a 5 ms timer saw it: what the operator would feel as a
// stall, beside the longest the same timer sees with nothing to do. The line's own time for a
// silent line (each address read's time on the line and its margin) is the floor. Prints a table
// and, as its last line, the figures as one JSON object.

#include "app/controller_search.h"
#include "app/window_view.h"
#include "protocol/device.h"
#include "scan/exchange.h"
#include "scan/scan.h"
#include "scan_window/scan_dialog.h"
#include "serial/qt_serial_control.h"
#include "stats.h"
#include "support/process.h"
#include "support/pty_pair.h"
#include "support/recording_boxes.h"
#include "support/simulator.h"
#include "window/frm_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vt480;
using namespace vt480::bench;

const std::vector<qint32> kRates(kBaudRates.begin(), kBaudRates.end());

struct Case
{
    const char *name;
    std::vector<std::string> sim; // the simulator's options; none: a silent line
    std::vector<qint32> bauds;
    int first = 0; // the address range, 0: none
    int last = 0;
    int expectFound;
};

const std::vector<Case> kCases = {
    {"one at 19200", {"--baud", "19200", "--address", "7"}, kRates, 0, 0, 1},
    {"silent", {}, kRates, 0, 0, 0},
    {"two, 1-10", {"--baud", "9600", "--address", "3,9"}, {9600}, 1, 10, 2},
};

// The line a case runs on: the simulator, or a pseudo-terminal whose far end nobody answers.
class Line
{
public:
    explicit Line(const Case &c)
    {
        if (c.sim.empty()) {
            m_pty = std::make_unique<test::PtyPair>();
            m_path = m_pty->slavePath().toStdString();
        } else if (m_sim.start(c.sim)) {
            m_path = m_sim.path();
        }
    }
    ~Line() { m_sim.stop(); }
    const std::string &path() const { return m_path; }

private:
    test::Simulator m_sim;
    std::unique_ptr<test::PtyPair> m_pty;
    std::string m_path;
};

std::string Join(const std::vector<qint32> &bauds)
{
    std::string text;
    for (const qint32 b : bauds)
        text += (text.empty() ? "" : ",") + std::to_string(b);
    return text;
}

// vt480 scan from its start to its end, in ms; negative when it did not end well.
double CliRun(const Case &c, const std::string &path)
{
    std::vector<std::string> argv = {VT480_CLI_PATH, "scan",    "--port",
                                     path,           "--bauds", Join(c.bauds)};
    if (c.first > 0)
        argv.insert(argv.end(),
                    {"--addresses", std::to_string(c.first) + "-" + std::to_string(c.last)});
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    const auto child = test::Spawn(argv, "/dev/null", "/dev/null", error);
    if (!child)
        return -1;
    const auto ended = test::Reap(child->pid, std::chrono::seconds(60));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    if (!ended)
        test::Stop(child->pid, SIGKILL);
    const int expected = c.expectFound > 0 ? 0 : 1;
    return ended && WIFEXITED(ended->status) && WEXITSTATUS(ended->status) == expected ? ms : -1;
}

struct WindowRun
{
    double ms = -1;
    double stallMs = 0;
};

// The longest gap between the turns of a 5 ms timer over ms with nothing else to do: the
// machine's own jitter, beside the scan's.
double IdleStallMs(int ms)
{
    double stall = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    ticker.start(5);
    sinceTick.start();
    loop.exec();
    return stall;
}

// The window started up on the line, the dialog's Start clicked, until the scan's end.
WindowRun WindowScan(const Case &c, const std::string &path)
{
    qputenv("VT480_COM1", QByteArray::fromStdString(path));
    frmMain form;
    QtSerialControl comm;
    comm.setPortList([] { return QList<SystemPort>(); });
    test::RecordingBoxes boxes;
    WindowConsole console(form, comm, boxes);
    console.Form_Load();
    ControllerSearch search(form, comm, console);
    form.show();
    search.show();
    ScanDialog &dialog = *search.dialog();
    for (size_t i = 0; i < kRates.size(); ++i)
        dialog.rateBox(i)->setChecked(std::count(c.bauds.begin(), c.bauds.end(), kRates[i]) > 0);
    dialog.rangeBox()->setChecked(c.first > 0);
    if (c.first > 0) {
        dialog.firstAddress()->setValue(c.first);
        dialog.lastAddress()->setValue(c.last);
    }

    WindowRun run;
    int found = -1;
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.stallMs = std::max(run.stallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QObject::connect(&dialog, &ScanDialog::scanEnded, [&](const ScanEnd &end) {
        run.ms = clock.nsecsElapsed() / 1e6;
        found = end.how == ScanEnd::How::Done ? end.found : -1;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    ticker.start(5);
    sinceTick.start();
    clock.start();
    dialog.startButton()->click();
    if (dialog.scanning())
        loop.exec();
    if (found != c.expectFound)
        run.ms = -1;
    return run;
}

QJsonObject Figures(const std::vector<double> &samples)
{
    for (const double s : samples) {
        if (s < 0)
            return QJsonObject{{"error", "a run did not find what the line holds"}};
    }
    const Summary s = Summarize(samples);
    double least = samples.front();
    for (const double v : samples)
        least = std::min(least, v);
    return QJsonObject{{"runs", static_cast<qint64>(s.count)},
                       {"min_ms", least},
                       {"median_ms", s.p50},
                       {"max_ms", s.max}};
}

// What a silent line costs at least: each rate's address read waits its line time and margin.
double SilentFloorMs(const std::vector<qint32> &bauds)
{
    double ms = 0;
    for (const qint32 b : bauds)
        ms += static_cast<double>(
            ReplyTimeout(AddressRead(), b, std::nullopt, kScanMarginMs).count());
    return ms;
}

void PrintRow(const char *what, const QJsonObject &o)
{
    if (o.contains("error")) {
        std::printf("  %-8s error: %s\n", what, qPrintable(o["error"].toString()));
        return;
    }
    std::printf("  %-8s %8.1f %8.1f %8.1f", what, o["min_ms"].toDouble(), o["median_ms"].toDouble(),
                o["max_ms"].toDouble());
    if (o.contains("stall_max_ms"))
        std::printf("   longest stall %.1f ms (idle %.1f ms)", o["stall_max_ms"].toDouble(),
                    o["idle_stall_max_ms"].toDouble());
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::string_view(argv[i]) != "-platform") {
            std::fputs("usage: vt480-bench-scan [--runs N]   (default 5)\n", stderr);
            return 2;
        }
    }
    if (runs < 1)
        runs = 1;
    QApplication app(argc, argv);

    QJsonObject figures;
    std::printf("%d runs of each; ms: min, median, max\n", runs);
    for (const Case &c : kCases) {
        const Line line(c);
        if (line.path().empty()) {
            std::printf("%s: the line did not come up\n", c.name);
            continue;
        }
        std::vector<double> cli;
        std::vector<double> window;
        double stall = 0;
        double idle = 0;
        for (int r = 0; r < runs; ++r) {
            idle = std::max(idle, IdleStallMs(400));
            cli.push_back(CliRun(c, line.path()));
            const WindowRun w = WindowScan(c, line.path());
            window.push_back(w.ms);
            stall = std::max(stall, w.stallMs);
        }
        QJsonObject one{{"vt480", Figures(cli)}};
        QJsonObject shown = Figures(window);
        shown["stall_max_ms"] = stall;
        shown["idle_stall_max_ms"] = idle;
        one["window"] = shown;
        if (c.sim.empty())
            one["line_floor_ms"] = SilentFloorMs(c.bauds);
        figures[c.name] = one;

        std::printf("%s\n", c.name);
        PrintRow("vt480", one["vt480"].toObject());
        PrintRow("window", shown);
        if (c.sim.empty())
            std::printf("  the line's own time: %.0f ms\n", one["line_floor_ms"].toDouble());
    }
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    return 0;
}
