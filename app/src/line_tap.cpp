#include "app/line_tap.h"

#include <QDateTime>
#include <chrono>

namespace vt480 {

Stamp SystemStamp()
{
    const auto steady = std::chrono::steady_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::microseconds>(steady).count(),
            QDateTime::currentMSecsSinceEpoch()};
}

LineTap::LineTap(Port &inner, LineFramer &framer, Clock clock, QObject *parent)
    : Port(parent), m_inner(inner), m_framer(framer), m_clock(std::move(clock))
{
    m_silence.setSingleShot(true);
    m_silence.setTimerType(Qt::PreciseTimer);
    connect(&m_silence, &QTimer::timeout, this, &LineTap::onSilence);
    connect(&inner, &Port::received, this, &LineTap::onReceived);
    connect(&inner, &Port::eventOccurred, this, &LineTap::onEvent);
    connect(&inner, &Port::bytesWritten, this, &Port::bytesWritten);
}

CommResult LineTap::open(const QString &device, const LineSettings &settings)
{
    const CommResult result = m_inner.open(device, settings);
    if (result)
        m_framer.setBaudRate(settings.baudRate);
    return result;
}

void LineTap::close()
{
    m_framer.closed();
    m_inner.close();
}

CommResult LineTap::write(const QByteArray &bytes)
{
    const CommResult result = m_inner.write(bytes);
    if (result)
        m_framer.sent(m_clock(), bytes);
    return result;
}

void LineTap::onReceived(const QByteArray &bytes)
{
    m_framer.received(m_clock(), bytes);
    emit received(bytes);
    armSilence();
}

void LineTap::onEvent(PortEvent event)
{
    if (event == PortEvent::Disconnect)
        m_framer.closed();
    emit eventOccurred(event);
}

// Set anew for every piece received, to the silence after its last byte: the timer then wakes
// the program once a frame, when the line has fallen silent, instead of again and again while a
// reply is still coming in a byte at a time (each wake-up costs a turn of the window's event loop).
void LineTap::armSilence()
{
    const auto ends = m_framer.silenceEndsUs();
    if (!ends) {
        m_silence.stop();
        return;
    }
    const qint64 waitUs = *ends - m_clock().steadyUs;
    m_silence.start(static_cast<int>(std::max<qint64>(waitUs, 0) / 1000 + 1));
}

void LineTap::onSilence()
{
    m_framer.idle(m_clock());
    armSilence();
}

} // namespace vt480
