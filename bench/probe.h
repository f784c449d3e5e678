#pragma once

#include "serial/serial_control.h"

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
    int64_t handled = -1;      // the console's handler is done: the boxes show the reply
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

    std::vector<int64_t> ticks;
    std::vector<RequestRecord> requests;
    std::vector<EventRecord> events;
    int messages = 0; // message boxes the console wanted to show

private:
    qint64 m_bytesWritten = 0;
    size_t m_firstUnwritten = 0; // requests before it are marked written
    int64_t m_lastByteRead = -1;
};

// The console's serial control with timestamps: forwards every member to the real one and tells
// the probe when a request is handed over, when OnComm is raised and what the handler takes.
class TimingSerialControl final : public SerialControl
{
    Q_OBJECT
public:
    TimingSerialControl(SerialControl &inner, Probe &probe, QObject *parent = nullptr);

    CommResult setCommPort(int16_t port) override { return m_inner.setCommPort(port); }
    int16_t CommPort() const override { return m_inner.CommPort(); }
    CommResult setSettings(const QString &settings) override
    {
        return m_inner.setSettings(settings);
    }
    QString Settings() const override { return m_inner.Settings(); }
    CommResult setPortOpen(bool open) override { return m_inner.setPortOpen(open); }
    bool PortOpen() const override { return m_inner.PortOpen(); }
    CommResult setInputMode(int32_t mode) override { return m_inner.setInputMode(mode); }
    int32_t InputMode() const override { return m_inner.InputMode(); }
    CommResult setInputLen(int16_t len) override { return m_inner.setInputLen(len); }
    int16_t InputLen() const override { return m_inner.InputLen(); }
    CommResult setInBufferCount(int16_t count) override { return m_inner.setInBufferCount(count); }
    int16_t InBufferCount() const override { return m_inner.InBufferCount(); }
    CommResult setOutBufferCount(int16_t count) override
    {
        return m_inner.setOutBufferCount(count);
    }
    int16_t OutBufferCount() const override { return m_inner.OutBufferCount(); }
    CommResult setSThreshold(int16_t threshold) override
    {
        return m_inner.setSThreshold(threshold);
    }
    int16_t SThreshold() const override { return m_inner.SThreshold(); }
    CommResult setRThreshold(int16_t threshold) override
    {
        return m_inner.setRThreshold(threshold);
    }
    int16_t RThreshold() const override { return m_inner.RThreshold(); }

    CommResult Output(const QByteArray &bytes) override;
    std::optional<QByteArray> Input() override;
    int16_t CommEvent() const override { return m_inner.CommEvent(); }

private:
    SerialControl &m_inner;
    Probe &m_probe;
};

} // namespace vt480::bench
