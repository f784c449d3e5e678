#pragma once

#include "serial/port.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <vector>

namespace vt480::bench {

// Nanoseconds on the steady (monotonic) clock, the one the simulated controller logs with.
int64_t Now();

// What the benchmark sees of one poll and of each serial event, in steady-clock nanoseconds.
struct RequestRecord
{
    int64_t tick = -1;    // the tick whose read sent it
    int64_t output = -1;  // handed to the serial control
    int64_t written = -1; // the port's write of its last byte reported done
};

struct EventRecord
{
    int16_t code = 0;
    int64_t lastByteRead = -1; // the port's last read of a byte before the event was raised
    int64_t raised = -1;       // the serial control raises OnComm
    int64_t handled = -1;      // the console's handler is done: the boxes hold the reply
    QByteArray taken;          // what the handler took from the serial control
};

// Collects the timestamps. Its slots do nothing but note the time, so that they disturb the
// console as little as possible.
class Probe : public QObject
{
    Q_OBJECT
public:
    explicit Probe(QObject *parent = nullptr);

    void onTick();
    void onOutput();
    void onWritten(qint64 bytes);
    void onBytesRead();
    void onRaised(int16_t code);
    void onTaken(const QByteArray &bytes);
    void onHandled();
    void onFlushed();

    std::vector<int64_t> ticks;
    std::vector<RequestRecord> requests;
    std::vector<EventRecord> events;
    std::vector<int64_t> flushes; // the window's repaints done: painted and flushed to the screen
    int messages = 0;             // message boxes the console wanted to show

private:
    qint64 m_bytesWritten = 0;
    size_t m_firstUnwritten = 0; // requests before it are marked written
    int64_t m_lastByteRead = -1;
};

// Notes the end of each of the window's repaints: Qt paints the widgets that changed and flushes
// them to the screen (the X server, or offscreen memory) while it handles the window's
// UpdateRequest, so the end of that handling is when the operator can see the change.
class FlushWatch : public QObject
{
    Q_OBJECT
public:
    FlushWatch(QObject &window, Probe &probe);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject &m_window;
    Probe &m_probe;
};

// The console's port with timestamps: forwards every operation to the real one and tells the
// probe when a request is handed over, when bytes arrive and are written, and, when the serial
// control raises a receive event, what it holds for the handler.
class TimingPort final : public Port
{
    Q_OBJECT
public:
    TimingPort(Port &inner, Probe &probe, QObject *parent = nullptr);

    CommResult open(const QString &device, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_inner.isOpen(); }
    CommResult write(const QByteArray &bytes) override;
    void discardInput() override;
    void setReceiveThreshold(int bytes) override { m_inner.setReceiveThreshold(bytes); }

    // The bytes received since the input was last discarded, as the serial control holds them.
    const QByteArray &held() const { return m_held; }

private:
    Port &m_inner;
    Probe &m_probe;
    QByteArray m_held;
};

} // namespace vt480::bench
