#pragma once

#include "serial/port.h"

#include <QSerialPort>

namespace vt480 {

// A local serial device through Qt SerialPort.
class SerialPort final : public Port
{
    Q_OBJECT
public:
    // Qt holds no more than this between two reads, so a babbling line cannot grow memory.
    static constexpr int kReadBufferSize = 1024;

    explicit SerialPort(QObject *parent = nullptr);
    ~SerialPort() override;

    CommResult open(const QString &device, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    CommResult write(const QByteArray &bytes) override;
    void discardInput() override;
    void setReceiveThreshold(int bytes) override;

private:
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void dropOnDisconnect();

    QSerialPort *m_port = nullptr;
    bool m_open = false; // false at once on a disconnect, before the port itself is closed
    QString m_device;
};

} // namespace vt480
