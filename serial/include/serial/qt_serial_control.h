#pragma once

#include "serial/serial_control.h"

#include <QString>

class QSerialPort;

namespace vt480 {

// The device that COMn opens: on Windows the port's own name; on Linux the path in the environment
// variable VT480_COM<n> when it is set, otherwise /dev/ttyS<n-1>.
QString PortDeviceName(int n);

// The serial control over Qt SerialPort.
class QtSerialControl final : public SerialControl
{
    Q_OBJECT
public:
    static constexpr int kInBufferSize = 1024; // bytes held before further ones are dropped

    explicit QtSerialControl(QObject *parent = nullptr);
    ~QtSerialControl() override;

    CommResult setCommPort(int16_t port) override;
    int16_t CommPort() const override;
    CommResult setSettings(const QString &settings) override;
    QString Settings() const override;
    CommResult setPortOpen(bool open) override;
    bool PortOpen() const override;

    CommResult setInputMode(int32_t mode) override;
    int32_t InputMode() const override;
    CommResult setInputLen(int16_t len) override;
    int16_t InputLen() const override;
    CommResult setInBufferCount(int16_t count) override;
    int16_t InBufferCount() const override;
    CommResult setOutBufferCount(int16_t count) override;
    int16_t OutBufferCount() const override;
    CommResult setSThreshold(int16_t threshold) override;
    int16_t SThreshold() const override;
    CommResult setRThreshold(int16_t threshold) override;
    int16_t RThreshold() const override;

    CommResult Output(const QByteArray &bytes) override;
    std::optional<QByteArray> Input() override;
    int16_t CommEvent() const override;

    // The device path of the port in force (PortDeviceName(CommPort()) unless overridden by tests).
    QString deviceName() const;

private:
    // (implementation members go here)
};

} // namespace vt480
