/*
 * Forwards Port calls to one of two child ports, a local serial one and a network one; the device
 * name given to open picks which. Both children live as long as this object, so their signals are
 * wired once, and m_active is never null, which lets the other methods forward without a check.
 */
#include "serial/device_port.h"

#include "serial/network_device.h"
#include "serial/network_port.h"
#include "serial/serial_port.h"

namespace vt480 {

DevicePort::DevicePort(QObject *parent)
    : Port(parent), m_serial(new SerialPort(this)), m_network(new NetworkPort(this)),
      m_active(m_serial)
{
    // Only the open one of the two has anything to say.
    for (Port *port : {static_cast<Port *>(m_serial), static_cast<Port *>(m_network)}) {
        connect(port, &Port::received, this, &Port::received);
        connect(port, &Port::eventOccurred, this, &Port::eventOccurred);
        connect(port, &Port::bytesWritten, this, &Port::bytesWritten);
    }
}

DevicePort::~DevicePort() = default;

CommResult DevicePort::open(const QString &device, const LineSettings &settings)
{
    if (m_active->isOpen())
        return {CommError::AlreadyOpen, QStringLiteral("the port is already open")};
    m_active->close(); // a disconnected port whose close may still be pending
    m_active = IsNetworkDeviceName(device) ? static_cast<Port *>(m_network)
                                           : static_cast<Port *>(m_serial);
    return m_active->open(device, settings);
}

void DevicePort::close()
{
    m_active->close();
}

bool DevicePort::isOpen() const
{
    return m_active->isOpen();
}

CommResult DevicePort::write(const QByteArray &bytes)
{
    return m_active->write(bytes);
}

void DevicePort::discardInput()
{
    m_active->discardInput();
}

void DevicePort::setReceiveThreshold(int bytes)
{
    m_serial->setReceiveThreshold(bytes);
    m_network->setReceiveThreshold(bytes);
}

} // namespace vt480
