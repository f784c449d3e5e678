#pragma once

#include "serial/comm_result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace vt480 {

// What the serial control reports in CommEvent when it raises OnComm.
enum CommEventCode : int16_t {
    ComEvReceive = 2,          // the receive buffer reached RThreshold
    ComEventRxOver = 1008,     // bytes were lost: the receive buffer was full
    ComEventLineError = 1009,  // a framing, parity or break condition on the line
    ComEventDisconnect = 1010, // the device went away while open; the port is now closed
    ComEventOther = 1011,      // any other error of the port
};

// The console's serial control: the members it sets, reads and relies on. Every property set while
// the port is closed succeeds and stays in force across later opens and closes. OnComm is raised on
// the thread that owns the object (the UI thread); the kind of event is read from CommEvent().
class SerialControl : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialControl() override = default;

    virtual CommResult setCommPort(int16_t port) = 0; // 1 .. 25; acts on the next open
    virtual int16_t CommPort() const = 0;
    virtual CommResult setSettings(const QString &settings) = 0; // "9600,N,8,1"; next open
    virtual QString Settings() const = 0;
    virtual CommResult setPortOpen(bool open) = 0;
    virtual bool PortOpen() const = 0;

    virtual CommResult setInputMode(int32_t mode) = 0; // 1: Input gives bytes
    virtual int32_t InputMode() const = 0;
    virtual CommResult setInputLen(int16_t len) = 0; // 0: Input gives every buffered byte
    virtual int16_t InputLen() const = 0;
    virtual CommResult setInBufferCount(int16_t count) = 0; // 0 discards what is received
    virtual int16_t InBufferCount() const = 0;
    virtual CommResult setOutBufferCount(int16_t count) = 0; // 0 discards what is unsent
    virtual int16_t OutBufferCount() const = 0;
    virtual CommResult setSThreshold(int16_t threshold) = 0; // 0: no send events
    virtual int16_t SThreshold() const = 0;
    virtual CommResult setRThreshold(int16_t threshold) = 0; // n >= 1: OnComm at n bytes; 0: none
    virtual int16_t RThreshold() const = 0;

    virtual CommResult Output(const QByteArray &bytes) = 0;
    // Every buffered byte in arrival order (the buffer is emptied); nullopt when the port is closed.
    virtual std::optional<QByteArray> Input() = 0;
    virtual int16_t CommEvent() const = 0;

signals:
    void OnComm();
};

} // namespace vt480
