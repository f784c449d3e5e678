#include "rig.h"

#include "protocol/frame_check.h"

#include <QLineEdit>
#include <QSerialPort>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace vt480::bench {

using namespace std::chrono_literals;

void CountingMessageBoxes::Show(QWidget *, const MessageBoxSpec &box)
{
    ++m_probe.messages;
    std::fprintf(stderr, "%s%s\n", kMessagePrefix, box.text.toUtf8().constData());
}

ConsoleRig::ConsoleRig()
{
    // Connected before the console's handlers: the tick and the event are noted before they run.
    QObject::connect(&m_console.Timer2(), &CycleTimer::Timer, &probe, &Probe::onTick);
    QObject::connect(&comm, &SerialControl::OnComm, &probe, [this] {
        probe.onRaised(comm.CommEvent());
        if (comm.CommEvent() == ComEvReceive)
            probe.onTaken(port.held().left(SerialControl::kInBufferSize));
    });
    ConnectHandlers(form, comm, m_console);
    // Connected after the console's handler: runs once the boxes show the reply.
    QObject::connect(&comm, &SerialControl::OnComm, &probe, &Probe::onHandled);
}

bool ConsoleRig::Start(int intervalMs, int registers)
{
    m_console.Form_Load();
    form.show();
    if (!comm.PortOpen())
        return false;
    form.txtTimerSet->setText(QString::number(intervalMs));
    form.txtDataLength->setText(QString::number(registers));
    return true;
}

std::optional<Simulator> StartSimulator(const std::string &program, int baud,
                                        const std::vector<std::string> &options, std::string &error)
{
    Simulator sim;
    sim.logPath = TemporaryFile("vt480-bench-sim");
    std::vector<std::string> argv = {program, "--baud", std::to_string(baud)};
    argv.insert(argv.end(), options.begin(), options.end());
    const auto child = Spawn(argv, {}, sim.logPath, error);
    if (!child)
        return std::nullopt;
    sim.child = *child;
    const auto port = ReadLine(child->stdoutPipe, 5s);
    if (!port || port->empty()) {
        Stop(child->pid, SIGTERM);
        close(child->stdoutPipe);
        error = program + " printed no port";
        return std::nullopt;
    }
    sim.port = *port;
    return sim;
}

Ended StopSimulator(Simulator &sim)
{
    const Ended ended = Stop(sim.child.pid, SIGTERM);
    if (sim.child.stdoutPipe >= 0)
        close(sim.child.stdoutPipe);
    sim.child = {};
    return ended;
}

bool WholeReply(const QByteArray &bytes, int registers)
{
    if (bytes.size() != 2 * registers + 5)
        return false;
    const std::span<const uint8_t> frame(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                         static_cast<size_t>(bytes.size()));
    const auto check = Crc16(frame, static_cast<int16_t>(frame.size() - 3));
    return check && check->HiByte == frame[frame.size() - 2] &&
           check->LoByte == frame[frame.size() - 1];
}

} // namespace vt480::bench
