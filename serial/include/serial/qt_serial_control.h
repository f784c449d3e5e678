#pragma once

#include "serial/serial_control.h"
#include "serial/serial_port.h"

namespace vt480 {

namespace detail {
struct OwnPort
{
    SerialPort m_ownPort;
};
} // namespace detail

// The serial control over the local serial device that each COM number names, owning its port.
class QtSerialControl final : private detail::OwnPort, public SerialControl
{
public:
    explicit QtSerialControl(QObject *parent = nullptr) : SerialControl(m_ownPort, parent) {}
    SerialPort &port() { return m_ownPort; }
};

} // namespace vt480
