#pragma once

#include "monitor/traffic_log.h"
#include "serial/port.h"

#include <QTimer>
#include <functional>

namespace vt480 {

// Now on the steady clock and the wall clock.
Stamp SystemStamp();

// The console's port with the traffic log listening below it: every operation goes to the real
// port unchanged, and every byte written or received goes to the framer with its time. A timer
// ends the frame being received once the line has been silent long enough.
class LineTap final : public Port
{
    Q_OBJECT
public:
    using Clock = std::function<Stamp()>;

    LineTap(Port &inner, LineFramer &framer, Clock clock = SystemStamp, QObject *parent = nullptr);

    CommResult open(const QString &device, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_inner.isOpen(); }
    CommResult write(const QByteArray &bytes) override;
    void discardInput() override { m_inner.discardInput(); }
    void setReceiveThreshold(int bytes) override { m_inner.setReceiveThreshold(bytes); }

private:
    void onReceived(const QByteArray &bytes);
    void onEvent(PortEvent event);
    void armSilence();
    void onSilence();

    Port &m_inner;
    LineFramer &m_framer;
    Clock m_clock;
    QTimer m_silence;
};

} // namespace vt480
