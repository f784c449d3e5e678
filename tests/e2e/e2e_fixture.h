#pragma once

// The console in this process, offscreen, against the simulated controller as a separate process
// on its own pseudo-terminal. Every serial event the console handles is recorded with what the
// window showed right after it.

#include "console_fixture.h"
#include "hex.h"
#include "simulator.h"

#include <QColor>
#include <array>

namespace vt480::testing {

// The controller's settings as it leaves the factory: alarm high 30.0, alarm low 10.0,
// hysteresis 0.5, correction 0; with the room near 23.5 neither relay is on.
inline const std::array<QString, 6> kFactoryRows = {"0", "0", "300", "100", "5", "0"};

inline const QByteArray kRead7 = QByteArray::fromHex("0103000000070408");

// What the window showed right after the console handled one serial event.
struct Seen
{
    int16_t code = 0;
    QString state; // txtState
    QString errCounter;
    QString counter;
    std::array<QString, 7> values;
    QString setId0;
    QString station;
    QString type;
    Indicator front = Indicator::Connected;
};

using LogEntry = vt480::sim::LogEntry;
using test::ShownHex;

// The bytes of hex text as txtState shows it.
inline QByteArray BytesShown(const QString &shown)
{
    return QByteArray::fromHex(shown.toLatin1());
}

// Frames the simulator logged, as the console's side holds bytes.
inline QList<QByteArray> Frames(const std::vector<vt480::sim::Bytes> &frames)
{
    QList<QByteArray> all;
    for (const vt480::sim::Bytes &frame : frames)
        all << test::ToQByteArray(frame);
    return all;
}

inline uint16_t RegisterOf(const QByteArray &readReply, int k)
{
    return uint16_t(uint8_t(readReply[3 + 2 * k]) << 8 | uint8_t(readReply[4 + 2 * k]));
}

// The measured value as the controller means it: tenths, negative values counted back from 65535.
inline QString MeasuredText(const QByteArray &readReply)
{
    int v = RegisterOf(readReply, 0);
    if (v == 0xFFFF)
        v = 0;
    else if (v > 20000)
        v -= 65535;
    return QString::number(v / 10.0, 'f', 1);
}

class E2eTest : public ConsoleTest
{
protected:
    // No pseudo-terminal of the test's own: the simulator brings one.
    void SetUp() override { qunsetenv("VT480_COM2"); }

    void TearDown() override
    {
        ConsoleTest::TearDown();
        sim.stop();
    }

    // Starts the simulator with these options at this rate, then the console with COM1 on it;
    // the baud list chooses the rate, as the operator does.
    void Connect(QStringList simArgs = {}, int baud = 9600)
    {
        std::vector<std::string> options{"--baud", std::to_string(baud)};
        for (const QString &arg : simArgs)
            options.push_back(arg.toStdString());
        ASSERT_TRUE(sim.start(options)) << sim.error();
        qputenv("VT480_COM1", QByteArray::fromStdString(sim.path()));
        StartUp();
        ASSERT_TRUE(comm->PortOpen());
        QObject::connect(comm.get(), &SerialControl::OnComm, comm.get(),
                         [this] { seen.push_back(Snapshot()); });
        if (baud != 9600) {
            const int entry = form->Combo2->findEntry(QString::number(baud), 4);
            ASSERT_GE(entry, 0);
            form->Combo2->selectEntry(entry);
            ASSERT_TRUE(comm->PortOpen());
            ASSERT_EQ(comm->Settings(), QStringLiteral("%1,N,8,1").arg(baud));
        }
        ASSERT_TRUE(boxes.shown.empty());
    }

    Seen Snapshot() const
    {
        Seen now;
        now.code = comm->CommEvent();
        now.state = Text(form->txtState);
        now.errCounter = form->lblErrCounter->text();
        now.counter = form->lblCounter->text();
        for (size_t i = 0; i < now.values.size(); ++i)
            now.values[i] = Text(form->txtValue[i]);
        now.setId0 = Text(form->txtSetID[0]);
        now.station = Text(form->txtStationID);
        now.type = Text(form->TXTtype);
        now.front = form->FrontImage();
        return now;
    }

    // The simulator's log and the events the console handled, for a failing test's message.
    std::string Story()
    {
        QString text = QString::fromStdString(sim.text());
        for (const Seen &event : seen)
            text += QStringLiteral("\nevent %1: state \"%2\" counters %3/%4")
                        .arg(event.code)
                        .arg(event.state, event.errCounter, event.counter);
        text +=
            QStringLiteral("\nnow: counters %1/%2, state \"%3\"")
                .arg(form->lblErrCounter->text(), form->lblCounter->text(), Text(form->txtState));
        return text.toStdString();
    }

    std::array<QString, 7> Values() const { return Snapshot().values; }

    int Receptions() const
    {
        int count = 0;
        for (const Seen &event : seen)
            count += event.code == ComEvReceive ? 1 : 0;
        return count;
    }

    // Clicks and waits for the console to take the reply.
    bool ClickForReply(QPushButton *button, int boundMs = 10000)
    {
        const int before = Receptions();
        button->click();
        return WaitFor([&] { return Receptions() > before; }, boundMs);
    }

    // Waits for the simulator to have sent this many replies, then lets the line go quiet.
    bool WaitForReplies(int count, int boundMs = 10000)
    {
        const bool sent = WaitFor([&] { return Replies().size() >= count; }, boundMs);
        Spin(300);
        return sent;
    }

    // Text that no reply writes, so a box that a reply reaches shows it.
    void MarkValueBoxes()
    {
        for (QLineEdit *box : form->txtValue) {
            box->setText(QStringLiteral("?"));
            frmMain::setTextColor(box, Qt::blue);
        }
    }

    // The cycle start resets both counters; stopped at once it sends nothing.
    void ResetCounters()
    {
        form->txtTimerSet->setText(QStringLiteral("60000"));
        form->cmdOneM->click();
        form->cmdStopOnce->click();
    }

    static int Number(const QString &counter) { return counter.toInt(); }

    QList<QByteArray> Requests() { return Frames(sim.requests()); }
    QList<QByteArray> Replies() { return Frames(sim.replies()); }

    test::Simulator sim;
    std::vector<Seen> seen;
};

} // namespace vt480::testing
