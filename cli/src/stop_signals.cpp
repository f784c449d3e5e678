/*
 * Brings SIGINT and SIGTERM into the event loop: the handler writes to one end of a process-wide
 * socket pair, and a notifier on the other end emits stopRequested().
 */
#include "stop_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace vt480::cli {

namespace {

int g_pair[2] = {-1, -1};

void OnStopSignal(int)
{
    // The handler may interrupt code that is about to read errno, so write must not change it.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pair[1], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pair[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char drain[16];
        // The non-blocking read ends the loop once empty; signals that piled up give one emission.
        while (::read(g_pair[0], drain, sizeof drain) > 0) {
        }
        emit stopRequested();
    });
    struct sigaction action
    {
    };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
    m_installed = true;
}

StopSignals::~StopSignals()
{
    if (!m_installed)
        return;
    // The old handlers return first, so OnStopSignal no longer runs for new signals once the
    // descriptors close.
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    delete m_notifier;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

} // namespace vt480::cli
