#pragma once

#include "app/line_tap.h"
#include "console/console.h"
#include "monitor/reading_store.h"
#include "monitor/traffic_log.h"
#include "serial/device_port.h"
#include "serial/serial_control.h"

namespace vt480 {

// The program's serial line: the port a COM number names (a serial device or a serial device
// server), the traffic log listening below the console's serial control, and the readings that
// its checked replies to register reads make.
class MonitoredLine
{
public:
    MonitoredLine();

    SerialControl &control() { return m_control; }
    // The log notes each register read the console holds back, which never reaches the line.
    void listenTo(const Console &console);
    DevicePort &port() { return m_port; }
    LineFramer &framer() { return m_framer; }
    TrafficLog &log() { return m_log; }
    ReadingStore &readings() { return m_readings; }
    // While held, checked replies are logged but make no reading: a search for controllers
    // reads other addresses and rates, whose values are not the controller's the trend shows.
    void holdReadings(bool held) { m_readingsHeld = held; }

private:
    DevicePort m_port;
    LineFramer m_framer;
    TrafficLog m_log{m_framer};
    ReadingStore m_readings;
    LineTap m_tap{m_port, m_framer};
    SerialControl m_control{m_tap};
    bool m_readingsHeld = false;
};

} // namespace vt480
