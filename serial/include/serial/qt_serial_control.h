#pragma once

#include "serial/device_port.h"
#include "serial/serial_control.h"

namespace vt480 {

namespace detail {
struct OwnPort
{
    DevicePort m_ownPort;
};
} // namespace detail

// The serial control over the device that each COM number names (a local serial device, or a
// serial device server on the network), owning its port.
class QtSerialControl final : private detail::OwnPort, public SerialControl
{
public:
    explicit QtSerialControl(QObject *parent = nullptr) : SerialControl(m_ownPort, parent) {}
    DevicePort &port() { return m_ownPort; }
};

} // namespace vt480
