#pragma once

#include "probe.h"

#include "app/window_view.h"
#include "console/console.h"
#include "serial/serial_control.h"
#include "serial/serial_port.h"
#include "window/frm_main.h"

#include <QByteArray>
#include <memory>

namespace vt480::bench {

// The console's message boxes return at once; any box in a run is a fault of the run. Each one's
// text goes to standard error as "console message: <text>", so a watcher can name it.
class CountingMessageBoxes final : public MessageBoxes
{
public:
    explicit CountingMessageBoxes(Probe &probe) : m_probe(probe) {}
    void Show(QWidget *, const MessageBoxContent &box) override;

private:
    Probe &m_probe;
};

constexpr const char *kMessagePrefix = "console message: ";

// The console as the operator has it: the window frmMain, its handlers and the serial control over
// Qt SerialPort, with the probe noting each tick, request, port read and event between them. Needs
// the QApplication; COM1 is whatever VT480_COM1 names.
class ConsoleRig
{
public:
    ConsoleRig();

    // The window's load handler, the window shown, the line's rate chosen in the baud list as the
    // operator does, the cycle's interval and length entered; false when COM1 did not open at the
    // rate.
    bool Start(int intervalMs, int registers, int baud);

    frmMain form;
    Probe probe;
    SerialPort serial;
    TimingPort port{serial, probe};
    SerialControl comm{port};
    CountingMessageBoxes boxes{probe};
    FlushWatch flushWatch{form, probe};

private:
    WindowView m_view{form, boxes};
    Console m_console{m_view, comm};
};

// Whether bytes are one whole reply to a read of registers registers, with a right check.
bool WholeReply(const QByteArray &bytes, int registers);

} // namespace vt480::bench
