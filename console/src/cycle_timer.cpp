#include "console/cycle_timer.h"

#include <QTimer>

namespace vt480 {

CycleTimer::CycleTimer(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &CycleTimer::Timer);
}

// A new interval restarts the count, also when it equals the old one.
void CycleTimer::setInterval(int ms)
{
    m_interval = ms;
    apply();
}

void CycleTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    apply();
}

bool CycleTimer::isTicking() const
{
    return m_enabled && m_interval > 0;
}

// A QTimer with interval 0 would fire on every pass of the event loop, so 0 means stopped.
void CycleTimer::apply()
{
    if (isTicking())
        m_timer->start(m_interval);
    else
        m_timer->stop();
}

} // namespace vt480
