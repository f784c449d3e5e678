#pragma once

// A pseudo-terminal pair for tests of serial behaviour: the test holds the master end and hands
// the slave path to the code under test, which opens it like a serial port.

#include "wait.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vt480::test {

class PtyPair
{
public:
    // Opens the pair with both ends raw (no echo, no line editing, no CR/LF translation). The
    // pair keeps its own slave descriptor open, so the line stays up while the code under test
    // closes and reopens the slave, and so the bytes still queued for the slave can be counted.
    PtyPair()
    {
        if (::openpty(&m_master, &m_slave, m_name, nullptr, nullptr) != 0) {
            m_master = m_slave = -1;
            return;
        }
        MakeRaw(m_master);
        MakeRaw(m_slave);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    }
    ~PtyPair()
    {
        closeMaster();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0 && m_slave >= 0; }
    QString slavePath() const { return QString::fromLocal8Bit(m_name); }
    int masterFd() const { return m_master; }
    int slaveFd() const { return m_slave; }

    // Writes every byte to the master end, spinning the event loop while the line is full.
    bool write(const QByteArray &bytes, int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
            if (n > 0) {
                done += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                if (deadline.hasExpired())
                    return false;
                Spin(1);
            }
        }
        return true;
    }

    // Reads from the master end until count bytes have come or timeoutMs have passed, spinning
    // the event loop meanwhile so the code under test can send.
    QByteArray read(qsizetype count, int timeoutMs = 5000)
    {
        QByteArray got;
        WaitFor(
            [&] {
                got += readAvailable();
                return got.size() >= count;
            },
            timeoutMs);
        return got;
    }

    // Whatever the master end holds now, without waiting.
    QByteArray readAvailable()
    {
        QByteArray got;
        char chunk[512];
        for (;;) {
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            got.append(chunk, n);
        }
        return got;
    }

    // Bytes written to the master that no reader of the slave has taken yet (the system's queue).
    int queuedForSlave() const
    {
        int n = 0;
        if (m_slave < 0 || ::ioctl(m_slave, TIOCINQ, &n) != 0)
            return -1;
        return n;
    }

    // Waits without running the event loop until the system's queue for the slave holds at least
    // count bytes, so the code under test cannot have taken them yet.
    bool waitQueuedForSlave(int count, int timeoutMs = 5000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (queuedForSlave() < count) {
            if (deadline.hasExpired())
                return false;
            ::usleep(1000);
        }
        return true;
    }

    // Hangs up the line as a pulled adapter would: every opener of the slave sees the hang-up.
    void closeMaster()
    {
        if (m_master >= 0) {
            ::close(m_master);
            m_master = -1;
        }
    }

private:
    static void MakeRaw(int fd)
    {
        termios t{};
        if (::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
        }
    }

    int m_master = -1;
    int m_slave = -1;
    char m_name[128] = {};
};

} // namespace vt480::test
