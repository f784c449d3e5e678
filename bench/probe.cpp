#include "probe.h"

#include <QEvent>

#include <chrono>

namespace vt480::bench {

namespace {
constexpr qint64 kRequestSize = 8;
constexpr size_t kReserved = 1 << 16; // far more than a run makes, so no slot allocates
} // namespace

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Probe::Probe(QObject *parent) : QObject(parent)
{
    ticks.reserve(kReserved);
    flushes.reserve(4 * kReserved);
    requests.reserve(kReserved);
    events.reserve(kReserved);
}

void Probe::onTick()
{
    ticks.push_back(Now());
}

void Probe::onOutput()
{
    RequestRecord record;
    record.output = Now();
    record.tick = ticks.empty() ? -1 : ticks.back();
    requests.push_back(record);
}

// The port reports writes in pieces of any size; a request is written when all its bytes are.
// Requests are written in order, so only those past the last one marked need looking at: a scan
// from the first would grow with the length of the run.
void Probe::onWritten(qint64 bytes)
{
    const int64_t now = Now();
    m_bytesWritten += bytes;
    const auto complete = static_cast<size_t>(m_bytesWritten / kRequestSize);
    for (; m_firstUnwritten < complete && m_firstUnwritten < requests.size(); ++m_firstUnwritten) {
        if (requests[m_firstUnwritten].written < 0)
            requests[m_firstUnwritten].written = now;
    }
}

void Probe::onBytesRead()
{
    m_lastByteRead = Now();
}

void Probe::onRaised(int16_t code)
{
    EventRecord record;
    record.code = code;
    record.raised = Now();
    record.lastByteRead = m_lastByteRead;
    events.push_back(std::move(record));
}

void Probe::onTaken(const QByteArray &bytes)
{
    if (!events.empty())
        events.back().taken = bytes;
}

void Probe::onHandled()
{
    if (!events.empty())
        events.back().handled = Now();
}

void Probe::onFlushed()
{
    flushes.push_back(Now());
}

FlushWatch::FlushWatch(QObject &window, Probe &probe)
    : QObject(&probe), m_window(window), m_probe(probe)
{
    window.installEventFilter(this);
}

// Handles the repaint itself, so that the time is taken once it is done.
bool FlushWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window || event->type() != QEvent::UpdateRequest)
        return false;
    m_window.event(event);
    m_probe.onFlushed();
    return true;
}

TimingPort::TimingPort(Port &inner, Probe &probe, QObject *parent)
    : Port(parent), m_inner(inner), m_probe(probe)
{
    connect(&inner, &Port::received, this, [this](const QByteArray &bytes) {
        m_probe.onBytesRead();
        m_held.append(bytes);
        emit received(bytes);
    });
    connect(&inner, &Port::eventOccurred, this, &Port::eventOccurred);
    connect(&inner, &Port::bytesWritten, this, [this](qint64 bytes) {
        m_probe.onWritten(bytes);
        emit bytesWritten(bytes);
    });
}

CommResult TimingPort::open(const QString &device, const LineSettings &settings)
{
    m_held.clear();
    return m_inner.open(device, settings);
}

void TimingPort::close()
{
    m_held.clear();
    m_inner.close();
}

CommResult TimingPort::write(const QByteArray &bytes)
{
    m_probe.onOutput();
    return m_inner.write(bytes);
}

void TimingPort::discardInput()
{
    m_held.clear();
    m_inner.discardInput();
}

} // namespace vt480::bench
