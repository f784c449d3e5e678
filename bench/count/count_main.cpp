// vt480-bench-count: a fixed number of polls of the console as the program puts it together (the
// main window, the traffic log's tap below the serial control, the log and trend windows closed),
// against the simulated controller, with the window shown or unmapped. Run under callgrind it
// counts the instructions of exactly those polls: the counts are zeroed at a tick and dumped at
// the tick `polls` later, so the dump holds as many ticks, replies and repaints as there were
// polls. (Switching callgrind's instrumentation on at that tick instead would stall the console
// for longer than a poll while it translates the code anew, and lose a reply.)

#include "outside.h"

#include "app/program.h"
#include "support/simulator.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace vt480;

struct Arguments
{
    int baud = 9600;
    int polls = 40;
    int warmUp = 5;       // ticks before the counted ones: caches, fonts and glyphs settle
    int intervalMs = 250; // callgrind runs the console some 50 times slower
    bool unmapped = false;
    bool offscreen = false;
    std::string sim = test::SimulatorPath();
};

const char *kUsage =
    "usage: vt480-bench-count [--baud B] [--polls N] [--warm-up N] [--interval MS] [--unmapped]\n"
    "                         [--offscreen] [--sim PATH]\n"
    "  --baud B       line speed (default 9600)\n"
    "  --polls N      polls counted (default 40)\n"
    "  --warm-up N    ticks before them (default 5)\n"
    "  --interval MS  cycle interval (default 250)\n"
    "  --unmapped     the window shown, then hidden before the cycle starts\n"
    "  --offscreen    paint offscreen instead of on an Xvfb of its own\n"
    "  --sim PATH     the vt480-sim program\n"
    "Run it as: valgrind --tool=callgrind vt480-bench-count ...\n";

bool Parse(int argc, char **argv, Arguments &a)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        const auto number = [&](int &into, int least) {
            if (i + 1 >= argc)
                return false;
            into = std::atoi(argv[++i]);
            return into >= least;
        };
        if (name == "--baud") {
            if (!number(a.baud, 1))
                return false;
        } else if (name == "--polls") {
            if (!number(a.polls, 1))
                return false;
        } else if (name == "--warm-up") {
            if (!number(a.warmUp, 1))
                return false;
        } else if (name == "--interval") {
            if (!number(a.intervalMs, 50))
                return false;
        } else if (name == "--unmapped") {
            a.unmapped = true;
        } else if (name == "--offscreen") {
            a.offscreen = true;
        } else if (name == "--sim" && i + 1 < argc) {
            a.sim = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

int Run(int argc, char **argv, const Arguments &a)
{
    test::Simulator sim(a.sim);
    if (!sim.start({"--baud", std::to_string(a.baud)})) {
        std::fprintf(stderr, "vt480-bench-count: %s\n", sim.error().c_str());
        return 1;
    }
    qputenv("VT480_COM1", QByteArray::fromStdString(sim.path()));
    bench::XServer xServer;
    if (!a.offscreen && xServer.start()) {
        qputenv("DISPLAY", QByteArray::fromStdString(xServer.display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    PrepareApplication();
    Program program;
    program.Start();
    frmMain &form = program.form;
    const QString rate = QString::number(a.baud);
    if (form.Combo2->currentText() != rate) {
        const int entry = form.Combo2->findEntry(rate, form.Combo2->count() - 1);
        if (entry >= 0)
            form.Combo2->selectEntry(entry);
    }
    if (!program.line.control().PortOpen()) {
        std::fprintf(stderr, "vt480-bench-count: COM1 (%s) did not open\n", sim.path().c_str());
        return 1;
    }
    form.txtTimerSet->setText(QString::number(a.intervalMs));
    form.txtDataLength->setText(QStringLiteral("7"));

    int ticks = 0;
    int replies = 0; // receive events while counting
    bool counting = false;
    QObject::connect(&program.line.control(), &SerialControl::OnComm, &form, [&] {
        if (counting && program.line.control().CommEvent() == ComEvReceive)
            ++replies;
    });
    // Connected after the console's handler: a tick's own read is done when this runs.
    QObject::connect(&program.console.Timer2(), &CycleTimer::Timer, &form, [&] {
        ++ticks;
        if (ticks == a.warmUp) {
            CALLGRIND_ZERO_STATS;
            counting = true;
        } else if (ticks == a.warmUp + a.polls) {
            CALLGRIND_DUMP_STATS_AT("polls");
            counting = false;
            form.cmdStopOnce->click();
            QTimer::singleShot(0, &app, &QApplication::quit);
        }
    });
    // Shown and painted first; unmapped, the window has been on the screen once, as a window
    // minimised or hidden behind another desktop has.
    QTimer::singleShot(1000, &form, [&] {
        if (a.unmapped)
            form.hide();
        form.cmdOneM->click();
    });
    QApplication::exec();

    const QJsonObject figures{{"baud", a.baud},
                              {"window", a.unmapped ? "unmapped" : "shown"},
                              {"display", a.offscreen || xServer.pid() < 0 ? "offscreen" : "Xvfb"},
                              {"polls", a.polls},
                              {"replies", replies},
                              {"interval_ms", a.intervalMs}};
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    return replies == a.polls ? 0 : 3;
}

} // namespace

int main(int argc, char **argv)
{
    Arguments a;
    if (!Parse(argc, argv, a)) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    return Run(argc, argv, a);
}
