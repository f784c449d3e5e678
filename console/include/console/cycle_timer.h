#pragma once

#include <QObject>

class QTimer;

namespace vt480 {

// The cycle timer: a precise timer that ticks while enabled with an interval above 0.
class CycleTimer : public QObject
{
    Q_OBJECT
public:
    explicit CycleTimer(QObject *parent = nullptr);
    void setInterval(int ms);
    int Interval() const { return m_interval; }
    void setEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }
    bool isTicking() const; // enabled and interval > 0

signals:
    void Timer();

private:
    void apply();
    QTimer *m_timer = nullptr;
    int m_interval = 0;
    bool m_enabled = true;
};

} // namespace vt480
