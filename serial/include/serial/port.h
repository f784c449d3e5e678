#pragma once

#include "serial/comm_result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <span>

namespace vt480 {

// The line always carries 8 data bits, no parity and 1 stop bit; only the rate is chosen.
struct LineSettings
{
    qint32 baudRate = 9600;
};

// What a port reports besides the bytes it receives.
enum class PortEvent {
    Overrun,    // bytes were lost before they could be handed over
    LineError,  // a framing, parity or break condition on the line
    Disconnect, // the device went away while open; the port is closed now
    Other,      // any other error of the open port
};

// A byte pipe to one device: the narrow interface that every transport fills in (a serial device
// today, a network one tomorrow) and that a frame log or a timing probe decorates.
//
// Contract: received() hands over every byte in arrival order, each byte once, only while the port
// is open, and always from the event loop (never nested in a call of ours). After Disconnect the
// port reads closed at once and hands over nothing more. Everything runs on the owner's thread.
class Port : public QObject
{
    Q_OBJECT
public:
    // The most bytes a transport lets its system library hold between two reads, so that a
    // babbling line cannot grow memory.
    static constexpr int kReadBufferSize = 1024;

    using QObject::QObject;
    ~Port() override = default;

    // Opens the named device ("/dev/ttyUSB0", "COM3", ...) with the settings; fails with the
    // system's reason. Opening an open port fails with AlreadyOpen and leaves it open.
    virtual CommResult open(const QString &device, const LineSettings &settings) = 0;
    virtual void close() = 0; // closing a closed port does nothing
    virtual bool isOpen() const = 0;
    // Queues the bytes for the line; fails when closed or when the system refuses them.
    virtual CommResult write(const QByteArray &bytes) = 0;
    // Drops what was received and not yet handed over, down to what the system holds.
    virtual void discardInput() = 0;
    // How many bytes the reader waits for since the input was last emptied: a hint a transport
    // may use to read in larger pieces. Every byte that arrives is still handed over, once the
    // awaited bytes are there or shortly after the time they would have taken.
    virtual void setReceiveThreshold(int bytes) = 0;

signals:
    void received(const QByteArray &bytes);
    void eventOccurred(vt480::PortEvent event);
    void bytesWritten(qint64 bytes); // the system took that many bytes for the line
};

// Bytes as a port takes them; the protocol's side of the bridge is ByteSpan.
inline QByteArray ToByteArray(std::span<const uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

} // namespace vt480
