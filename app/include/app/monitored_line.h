#pragma once

#include "app/line_tap.h"
#include "monitor/reading_store.h"
#include "monitor/traffic_log.h"
#include "serial/serial_control.h"
#include "serial/serial_port.h"

namespace vt480 {

// The program's serial line: the real port, the traffic log listening below the console's serial
// control, and the readings that its checked replies to register reads make.
class MonitoredLine
{
public:
    MonitoredLine();

    SerialControl &control() { return m_control; }
    SerialPort &port() { return m_port; }
    LineFramer &framer() { return m_framer; }
    TrafficLog &log() { return m_log; }
    ReadingStore &readings() { return m_readings; }

private:
    SerialPort m_port;
    LineFramer m_framer;
    TrafficLog m_log{m_framer};
    ReadingStore m_readings;
    LineTap m_tap{m_port, m_framer};
    SerialControl m_control{m_tap};
};

} // namespace vt480
