#include "soak_console.h"

#include "rig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace vt480::bench {
namespace {

using namespace std::chrono_literals;

constexpr auto kSettle = 300ms; // window shown and painted before the cycle starts
constexpr auto kDrain = 300ms;  // the last reply comes in after the cycle stops
constexpr auto kReportEvery = 1s;

struct Tally
{
    qint64 ticks = 0;
    qint64 requests = 0;
    qint64 receptions = 0; // receive events whose handler took bytes or none
    qint64 decoded = 0;    // whole replies with a right check
    qint64 spoiled = 0;    // a reply's length, a wrong check
    qint64 mangled = 0;    // any other length: pieces, noise, or both
    qint64 otherEvents = 0;
};

// Folds what the probe noted into the tally and empties its records, so that the probe's own
// memory stays flat however long the run (the vectors keep their capacity).
void Drain(Probe &probe, int registers, Tally &tally)
{
    tally.ticks += static_cast<qint64>(probe.ticks.size());
    tally.requests += static_cast<qint64>(probe.requests.size());
    for (const EventRecord &e : probe.events) {
        if (e.code != ComEvReceive) {
            ++tally.otherEvents;
            continue;
        }
        ++tally.receptions;
        if (WholeReply(e.taken, registers))
            ++tally.decoded;
        else if (e.taken.size() == 2 * registers + 5)
            ++tally.spoiled;
        else
            ++tally.mangled;
    }
    probe.ticks.clear();
    probe.requests.clear();
    probe.events.clear();
}

void Report(const QJsonObject &line)
{
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

void Report(const char *phase, double seconds, const Tally &t, int messages)
{
    Report(QJsonObject{{"phase", phase},
                       {"t", seconds},
                       {"ticks", t.ticks},
                       {"requests_sent", t.requests},
                       {"receptions", t.receptions},
                       {"replies_decoded", t.decoded},
                       {"replies_spoiled", t.spoiled},
                       {"replies_mangled", t.mangled},
                       {"other_events", t.otherEvents},
                       {"messages", messages}});
}

} // namespace

int RunSoakConsole(int argc, char **argv, const PollSetup &setup)
{
    QApplication app(argc, argv);
    ConsoleRig rig;
    if (!rig.Start(setup.intervalMs, setup.registers, setup.baud)) {
        Report(QJsonObject{{"error", QStringLiteral("the console could not open COM1 on %1")
                                         .arg(qEnvironmentVariable("VT480_COM1"))}});
        return 1;
    }

    Tally tally;
    QElapsedTimer clock;
    QTimer every;
    every.setInterval(kReportEvery);
    QObject::connect(&every, &QTimer::timeout, &rig.form, [&] {
        Drain(rig.probe, setup.registers, tally);
        Report("cycle", static_cast<double>(clock.elapsed()) / 1e3, tally, rig.probe.messages);
    });

    const auto runFor = std::chrono::milliseconds(static_cast<int64_t>(setup.seconds * 1000));
    QTimer::singleShot(kSettle, Qt::PreciseTimer, &rig.form, [&] {
        clock.start();
        rig.form.cmdOneM->click();
        every.start();
    });
    QTimer::singleShot(kSettle + runFor, Qt::PreciseTimer, &rig.form,
                       [&] { rig.form.cmdStopOnce->click(); });
    QTimer::singleShot(kSettle + runFor + kDrain, Qt::PreciseTimer, &rig.form, [&] {
        every.stop();
        Drain(rig.probe, setup.registers, tally);
        Report("done", static_cast<double>(clock.elapsed()) / 1e3, tally, rig.probe.messages);
        QApplication::quit();
    });
    return QApplication::exec();
}

} // namespace vt480::bench
