#pragma once

#include "serial/comm_result.h"
#include "serial/port.h"
#include "serial/port_devices.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace vt480 {

// What the serial control reports in CommEvent when it raises OnComm.
enum CommEventCode : int16_t {
    ComEvReceive = 2,          // the receive buffer reached RThreshold
    ComEventRxOver = 1008,     // bytes were lost: the receive buffer was full
    ComEventLineError = 1009,  // a framing, parity or break condition on the line
    ComEventDisconnect = 1010, // the device went away while open; the port is now closed
    ComEventOther = 1011,      // any other error of the port
};

// The console's serial control: the members its handlers set, read and rely on, over a port that
// hands it bytes. It numbers the port (COMn), keeps the receive buffer and its threshold, and
// raises OnComm from the event loop, one event a turn, on the thread that owns it. Every property
// set while the port is closed succeeds and stays in force across later opens and closes.
class SerialControl : public QObject
{
    Q_OBJECT
public:
    static constexpr int kInBufferSize = 1024; // bytes held before further ones are dropped

    explicit SerialControl(Port &port, QObject *parent = nullptr);
    ~SerialControl() override;

    CommResult setCommPort(int16_t port); // 1 .. 25; acts on the next open
    int16_t CommPort() const { return m_commPort; }
    CommResult setSettings(const QString &settings); // "9600,N,8,1"; next open
    QString Settings() const;
    CommResult setPortOpen(bool open);
    bool PortOpen() const { return m_open; }

    CommResult
    setInputMode(int32_t mode); // 0 text, 1 binary: both hand over the bytes as they came
    int32_t InputMode() const { return m_inputMode; }
    CommResult setInputLen(int16_t len); // 0: Input gives every buffered byte
    int16_t InputLen() const { return m_inputLen; }
    CommResult setInBufferCount(int16_t count); // 0 discards what is received
    int16_t InBufferCount() const;
    CommResult setOutBufferCount(int16_t count); // only 0: nothing waits unsent on this side
    int16_t OutBufferCount() const;
    CommResult setSThreshold(int16_t threshold); // kept for reading back: no send events
    int16_t SThreshold() const { return m_sThreshold; }
    CommResult setRThreshold(int16_t threshold); // n >= 1: OnComm at n bytes; 0: none
    int16_t RThreshold() const { return m_rThreshold; }

    CommResult Output(const QByteArray &bytes);
    // Every buffered byte in arrival order (the buffer is emptied); nullopt when the port is
    // closed.
    std::optional<QByteArray> Input();
    int16_t CommEvent() const { return m_commEvent; }

    // The port below the control, for a tool that lends the line for a while (the controller
    // search) and reads the replies itself.
    Port &port() const { return m_port; }
    // The device of the port in force: the one opened while open, else the one CommPort names now.
    QString deviceName() const;
    // What each COM number opens now (COM1 first), read afresh from the port list and the
    // environment, as every open reads it.
    QList<PortTarget> PortTargets() const { return vt480::PortTargets(m_portList); }
    // The serial ports the system reports; a test gives its own.
    void setPortList(PortList ports) { m_portList = std::move(ports); }

signals:
    void OnComm();

private:
    void onReceived(const QByteArray &bytes);
    void onPortEvent(PortEvent event);
    void clearReceiving();
    void dropPending();
    // Raises OnComm with code from the event loop, never nested in the caller.
    void queueEvent(int16_t code);
    void queueReceiveCheck();
    void deliverNext();
    bool receiveDue() const;

    Port &m_port;
    PortList m_portList = SystemPorts;
    bool m_open = false;
    QString m_openDevice;
    int16_t m_commPort = 1;
    qint32 m_baudRate = 9600;
    int32_t m_inputMode = 0;
    int16_t m_inputLen = 0;
    int16_t m_sThreshold = 0;
    int16_t m_rThreshold = 0;
    qint64 m_unsent = 0; // bytes handed to the port that the system has not taken yet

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
