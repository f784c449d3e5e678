#pragma once

#include "serial/serial_control.h"

#include <QSerialPort>
#include <QString>

#include <deque>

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

    // The device path of the port in force: the one opened while open, else
    // PortDeviceName(CommPort()).
    QString deviceName() const;

private:
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    // Moves what the port has received into the receive buffer, dropping what does not fit.
    void takeFromPort();
    void closePort();
    void dropOnDisconnect();
    // Raises OnComm with code from the event loop, never nested in the caller.
    void queueEvent(int16_t code);
    void queueReceiveCheck();
    void deliverNext();
    bool receiveDue() const;

    QSerialPort *m_port = nullptr;
    bool m_open = false; // false at once on a disconnect, before the port itself is closed
    QString m_openDevice;
    int16_t m_commPort = 1;
    qint32 m_baudRate = 9600;
    int32_t m_inputMode = 0;
    int16_t m_inputLen = 0;
    int16_t m_sThreshold = 0;
    int16_t m_rThreshold = 0;

    QByteArray m_in;               // bytes received and not yet taken, at most kInBufferSize
    bool m_receiveRaised = false;  // the buffer reached RThreshold and OnComm said so
    bool m_receiveQueued = false;  // a receive event waits in m_pending
    bool m_overrunRaised = false;  // bytes were dropped since the buffer was last emptied
    int16_t m_lastEvent = 0;       // the last code raised, so a repeating error is raised once
    std::deque<int16_t> m_pending; // events waiting for the event loop
    bool m_deliveryQueued = false;
    int16_t m_commEvent = 0;
    int m_raiseDepth = 0; // OnComm handlers running, nested ones included
};

} // namespace vt480
