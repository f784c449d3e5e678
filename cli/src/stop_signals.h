#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace vt480::cli {

// Ctrl+C (SIGINT) and SIGTERM as a Qt signal from the event loop, so that a run can end with its
// summary. The handlers only write a byte to a socket pair; the previous handlers come back when
// this object goes.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

signals:
    void stopRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_oldInt
    {
    };
    struct sigaction m_oldTerm
    {
    };
    bool m_installed = false;
};

} // namespace vt480::cli
