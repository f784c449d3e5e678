#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace vt480 {

// SIGINT (Ctrl+C) and SIGTERM as a Qt signal from the event loop, so that a program can end its
// run as it would on its own: the window closes as by its close box, a poll gives its summary.
// The handlers only write a byte to a socket pair whose ends are close-on-exec, so that no
// program started from here (the URL opener, the browser) inherits them and could end this one by
// writing a byte. The previous handlers come back when this object goes. Where there is no socket
// pair (another system, or the pair could not be made) the signals keep their default action.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    bool installed() const { return m_installed; }

signals:
    void stopRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
#ifdef Q_OS_UNIX
    struct sigaction m_oldInt
    {
    };
    struct sigaction m_oldTerm
    {
    };
#endif
    bool m_installed = false;
};

} // namespace vt480
