/*
 * Joins the console to a probe on its signals and drives it as an operator would. The constructor
 * wires the probe around the console's handlers, Start loads the window, picks the rate and enters
 * the cycle's settings without starting the cycle, and WholeReply judges the bytes a handler took.
 */
#include "rig.h"

#include "support/hex.h"

#include <QLineEdit>
#include <QSerialPort>

#include <cstdio>

namespace vt480::bench {

void CountingMessageBoxes::Show(QWidget *, const MessageBoxContent &box)
{
    ++m_probe.messages;
    std::fprintf(stderr, "%s%s\n", kMessagePrefix, box.text.toUtf8().constData());
}

ConsoleRig::ConsoleRig()
{
    // Connected before the console's handlers: the tick and the event are noted before they run.
    QObject::connect(&m_console.Timer2(), &CycleTimer::Timer, &probe, &Probe::onTick);
    // Qt runs slots in connection order, so the held bytes are copied before the console's handler
    // can discard them.
    QObject::connect(&comm, &SerialControl::OnComm, &probe, [this] {
        probe.onRaised(comm.CommEvent());
        if (comm.CommEvent() == ComEvReceive)
            probe.onTaken(port.held().left(SerialControl::kInBufferSize));
    });
    ConnectHandlers(form, comm, m_console);
    // Connected after the console's handler: runs once the boxes show the reply.
    QObject::connect(&comm, &SerialControl::OnComm, &probe, &Probe::onHandled);
}

bool ConsoleRig::Start(int intervalMs, int registers, int baud)
{
    m_console.Form_Load();
    form.show();
    const QString rate = QString::number(baud);
    if (form.Combo2->currentText() != rate) {
        const int entry = form.Combo2->findEntry(rate, form.Combo2->count() - 1);
        if (entry < 0)
            return false;
        form.Combo2->selectEntry(entry);
    }
    if (!comm.PortOpen())
        return false;
    form.txtTimerSet->setText(QString::number(intervalMs));
    form.txtDataLength->setText(QString::number(registers));
    return true;
}

bool WholeReply(const QByteArray &bytes, int registers)
{
    // Two bytes per register and five around them: 7 registers make 19 bytes, and any other length
    // fails before the check is computed.
    return bytes.size() == 2 * registers + 5 && test::CheckMatches(bytes);
}

} // namespace vt480::bench
