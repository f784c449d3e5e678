#pragma once

#include "serial/port.h"

namespace vt480 {

class NetworkPort;
class SerialPort;

// The port behind a COM number: a serial device server for a tcp:// or rtu+tcp:// device name,
// the local serial device for any other. Which one is chosen anew at each open.
class DevicePort final : public Port
{
    Q_OBJECT
public:
    explicit DevicePort(QObject *parent = nullptr);
    ~DevicePort() override;

    CommResult open(const QString &device, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override;
    CommResult write(const QByteArray &bytes) override;
    void discardInput() override;
    void setReceiveThreshold(int bytes) override;

private:
    SerialPort *m_serial = nullptr;
    NetworkPort *m_network = nullptr;
    Port *m_active = nullptr; // the one opened last
};

} // namespace vt480
