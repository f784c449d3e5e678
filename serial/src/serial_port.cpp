#include "serial/serial_port.h"

#include "serial/port_map.h"

#include "protocol/line_timing.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QSocketNotifier>

#include <algorithm>

#ifndef Q_OS_WIN
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#endif

// Silent unless asked for: QT_LOGGING_RULES="vt480.serial.debug=true".
Q_LOGGING_CATEGORY(lcSerial, "vt480.serial", QtWarningMsg)

namespace vt480 {
namespace {

// Qt reports both "not allowed" and "held by another program" as PermissionError (a lock file
// taken, EBUSY, or on Windows access denied); the device's own permissions tell them apart.
CommError OpenFailureOf(QSerialPort::SerialPortError error, const QString &device)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return CommError::NoSuchDevice;
    case QSerialPort::PermissionError:
#ifdef Q_OS_WIN
        Q_UNUSED(device);
        return CommError::Busy;
#else
        return ::access(device.toLocal8Bit().constData(), R_OK | W_OK) == 0
                   ? CommError::Busy
                   : CommError::PermissionDenied;
#endif
    default:
        return CommError::Other;
    }
}

// Whether the device behind an open port's handle still answers after a read error: a hung-up
// or unplugged line reports the hang-up or refuses its settings; a read that merely found
// nothing leaves it as it was.
template <typename Handle> bool LineStillThere(Handle handle)
{
#ifdef Q_OS_WIN
    Q_UNUSED(handle);
    return false;
#else
    pollfd line{handle, POLLIN, 0};
    if (::poll(&line, 1, 0) < 0 || (line.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return false;
    termios settings{};
    return ::tcgetattr(handle, &settings) == 0;
#endif
}

// The one place where Qt's errors of an open port become ours. A read error or a resource error
// means the device went away (Qt 6 repeats the read error in a tight loop after an adapter is
// pulled).
PortEvent PortEventOf(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
    case QSerialPort::DeviceNotFoundError:
        return PortEvent::Disconnect;
    case QSerialPort::NoError:
    case QSerialPort::WriteError:
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
    case QSerialPort::NotOpenError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:
    case QSerialPort::UnknownError:
        return PortEvent::Other;
    }
    return PortEvent::Other;
}

} // namespace

SerialPort::SerialPort(QObject *parent) : Port(parent), m_port(new QSerialPort(this))
{
    m_wakeTimeout.setSingleShot(true);
    m_wakeTimeout.setTimerType(Qt::PreciseTimer);
    connect(&m_wakeTimeout, &QTimer::timeout, this, &SerialPort::wakeForEveryByte);
#ifdef Q_OS_LINUX
    m_lookTimer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_lookTimer >= 0) {
        m_lookNotifier = new QSocketNotifier(m_lookTimer, QSocketNotifier::Read, this);
        connect(m_lookNotifier, &QSocketNotifier::activated, this, [this] {
            uint64_t expirations = 0;
            if (::read(m_lookTimer, &expirations, sizeof expirations) > 0)
                lookAtTheLine();
        });
    }
#endif
    connect(m_port, &QSerialPort::readyRead, this, &SerialPort::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialPort::onErrorOccurred);
    connect(m_port, &QSerialPort::bytesWritten, this, &Port::bytesWritten);
}

SerialPort::~SerialPort()
{
    m_port->disconnect(this);
    if (m_port->isOpen())
        m_port->close();
#ifdef Q_OS_LINUX
    delete m_lookNotifier;
    if (m_lookTimer >= 0)
        ::close(m_lookTimer);
#endif
}

CommResult SerialPort::open(const QString &device, const LineSettings &settings)
{
    if (m_open)
        return {CommError::AlreadyOpen, QStringLiteral("the port is already open"),
                tr("串口已经打开")};
    if (m_port->isOpen())
        m_port->close(); // a disconnected port whose close was still pending

#ifndef Q_OS_WIN
    // Qt locks the device with a file named after it; it reports a name too long for one file as
    // a permission error, which would read as a port held by another program.
    if (!LockFileNameFits(device))
        return {CommError::NameTooLong,
                QStringLiteral("%1: the name is too long for its lock file (%2 bytes, at most %3)")
                    .arg(device)
                    .arg(QFile::encodeName(LockFileName(device)).size())
                    .arg(kLongestFileName),
                tr("%1：设备名称太长，锁文件的名称有 %2 字节，最多只能有 %3 字节")
                    .arg(device)
                    .arg(QFile::encodeName(LockFileName(device)).size())
                    .arg(kLongestFileName)};
#endif
    m_port->setPortName(device);
    m_port->setBaudRate(settings.baudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setReadBufferSize(kReadBufferSize);
    m_port->clearError();
    if (!m_port->open(QIODevice::ReadWrite)) {
        const CommError error = OpenFailureOf(m_port->error(), device);
        const QString reason = device + QStringLiteral(": ") + m_port->errorString();
        qCDebug(lcSerial) << "open failed:" << reason;
        m_port->clearError();
        return {error, reason};
    }
    // What arrived before the open belongs to nobody's request.
    m_port->clear(QSerialPort::AllDirections);
    m_device = device;
    m_open = true;
    const qint32 baud = settings.baudRate > 0 ? settings.baudRate : 9600;
    m_charMicros = RtuCharMicros(baud);
    m_silenceMicros = RtuSilenceMicros(baud);
    m_received = 0;
    m_wakeAt = 0; // as Qt leaves it, which wakes for every byte
#ifndef Q_OS_WIN
    m_haveTermios = ::tcgetattr(m_port->handle(), &m_termios) == 0;
#endif
    return {};
}

void SerialPort::close()
{
    resumeReading();
    m_wakeTimeout.stop();
    m_open = false;
#ifndef Q_OS_WIN
    m_haveTermios = false;
#endif
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
}

CommResult SerialPort::write(const QByteArray &bytes)
{
    if (!m_open)
        return {CommError::NotOpen, QStringLiteral("the port is not open")};
    if (bytes.isEmpty())
        return {};
    const qint64 written = m_port->write(bytes);
    if (written != bytes.size())
        return {CommError::WriteFailed, m_device + QStringLiteral(": ") + m_port->errorString()};
    // Qt would send from the next turn of the event loop, after whatever the caller paints; the
    // request goes to the system now, without blocking.
    m_port->flush();
    awaitReply(static_cast<int>(std::min<qsizetype>(bytes.size(), 1 << 16)));
    return {};
}

void SerialPort::discardInput()
{
    if (!m_open)
        return;
    // Also what the system holds, so the tail of a late reply is never read as the start of the
    // next one.
    m_port->readAll();
    m_port->clear(QSerialPort::Input);
    m_port->readAll();
    m_received = 0;
    wakeForEveryByte();
}

void SerialPort::setReceiveThreshold(int bytes)
{
    m_threshold = bytes;
    wakeForEveryByte();
}

// A reply comes one character at a time, and waking for each costs more than the reply's
// handling. So once a request is out, the system is asked to wake the reader only when the bytes
// awaited are all there (the terminal's VMIN, which poll() honours while VTIME is 0; reads stay
// non-blocking). That wait lasts no longer than the exchange takes on the line, the request, the
// reply and a silence on either side of it: from then on, and for a reply shorter than awaited,
// every byte wakes the reader again, so that what comes late is seen when it comes.
void SerialPort::awaitReply(int sending)
{
    const int awaited = m_threshold - m_received;
    if (awaited <= 1 || awaited > 255) {
        wakeForEveryByte();
        return;
    }
    wakeFor(awaited);
    if (m_wakeAt != awaited)
        return;
    const qint64 lineMicros =
        static_cast<qint64>(sending + awaited) * m_charMicros + 2 * m_silenceMicros;
    m_wakeTimeout.start(static_cast<int>((lineMicros + 999) / 1000) + 1);
    // A reply begins after the silence that ends the request and comes no faster than its
    // characters on the line: all but its last cannot be there before this. A reply of a few
    // bytes is left to wake the reader as it comes.
    if (awaited > 3)
        pauseReading(m_silenceMicros + static_cast<qint64>(awaited - 1) * m_charMicros);
}

void SerialPort::wakeForEveryByte()
{
    resumeReading();
    m_wakeTimeout.stop();
    if (m_wakeAt > 1)
        wakeFor(1);
}

// The terminal wakes a reader that waits in poll() at every byte that comes, to find that fewer
// than VMIN are there and sleep again: some twenty wake-ups for a reply, each costing more than
// the reply's handling. So while most of the reply is still on its way, Qt does not wait on the
// line at all; the line is looked at when the bytes could be there, and Qt's reader takes over
// for the last byte or two, which wake it as they come.
void SerialPort::pauseReading(qint64 firstLookMicros)
{
#ifdef Q_OS_LINUX
    if (!m_open || m_lookTimer < 0 || firstLookMicros <= 0)
        return;
    if (!m_pausedReader) {
        const qintptr line = m_port->handle();
        for (QObject *child : m_port->children()) {
            auto *notifier = qobject_cast<QSocketNotifier *>(child);
            if (notifier && notifier->type() == QSocketNotifier::Read &&
                notifier->socket() == line && notifier->isEnabled()) {
                m_pausedReader = notifier;
                break;
            }
        }
        if (!m_pausedReader)
            return; // Qt reads in a way not known here: it keeps reading as it does
        m_pausedReader->setEnabled(false);
    }
    itimerspec at{};
    const qint64 ns = firstLookMicros * 1000;
    at.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    at.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    if (::timerfd_settime(m_lookTimer, 0, &at, nullptr) != 0)
        resumeReading();
#else
    Q_UNUSED(firstLookMicros);
#endif
}

void SerialPort::lookAtTheLine()
{
#ifdef Q_OS_LINUX
    if (!m_open || !m_pausedReader) {
        resumeReading();
        return;
    }
    const int line = static_cast<int>(m_port->handle());
    pollfd state{line, POLLIN, 0};
    int there = 0;
    // A line that hung up or fails is Qt's to report, at once.
    if (::poll(&state, 1, 0) < 0 || (state.revents & (POLLHUP | POLLERR | POLLNVAL)) ||
        ::ioctl(line, FIONREAD, &there) != 0) {
        resumeReading();
        return;
    }
    // The last byte or two wake the reader as they come; until the rest could be there, the line
    // is looked at again (the wait's end gives it back to Qt in any case).
    const int missing = m_threshold - m_received - there;
    if (missing <= 2) {
        resumeReading();
        return;
    }
    pauseReading(static_cast<qint64>(missing - 1) * m_charMicros);
#endif
}

void SerialPort::resumeReading()
{
#ifdef Q_OS_LINUX
    // The timer runs only while the reader is paused; a reader Qt deleted meanwhile leaves at most
    // one look to come, which finds nothing paused.
    if (!m_pausedReader)
        return;
    const itimerspec never{};
    ::timerfd_settime(m_lookTimer, 0, &never, nullptr);
    QSocketNotifier *reader = m_pausedReader;
    m_pausedReader = nullptr;
    reader->setEnabled(true);
#endif
}

void SerialPort::wakeFor(int bytes)
{
#ifdef Q_OS_WIN
    Q_UNUSED(bytes);
#else
    if (!m_open || bytes == m_wakeAt || !m_haveTermios)
        return;
    m_termios.c_cc[VMIN] = static_cast<cc_t>(bytes);
    m_termios.c_cc[VTIME] = 0;
    if (::tcsetattr(m_port->handle(), TCSANOW, &m_termios) == 0)
        m_wakeAt = bytes;
#endif
}

void SerialPort::onReadyRead()
{
    if (!m_open)
        return;
    // Qt hands over the block it read into, room for a whole buffer and more; a reply taken in
    // one piece is handed on, and kept where a log keeps it, so it keeps only its own size.
    QByteArray bytes = m_port->readAll();
    bytes.squeeze();
    if (bytes.isEmpty())
        return;
    m_received += static_cast<int>(std::min<qsizetype>(bytes.size(), 1 << 16));
    wakeForEveryByte();
    emit received(bytes);
}

void SerialPort::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (!m_open || error == QSerialPort::NoError)
        return;
    qCDebug(lcSerial) << "port error" << error << m_port->errorString();
    const PortEvent event = PortEventOf(error);
    if (event == PortEvent::Disconnect && LineStillThere(m_port->handle())) {
        // Woken to read, but the input was emptied before the read came (the console empties
        // it before each request): the read found nothing, and the device is still there.
        // Qt may stop reading after such a read; reading resumes once the error is handled.
        qCDebug(lcSerial) << "read found nothing; the line is still there";
        m_port->clearError();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_open)
                    m_port->setReadBufferSize(kReadBufferSize); // re-arms Qt's reading
            },
            Qt::QueuedConnection);
        return;
    }
    if (event == PortEvent::Disconnect) {
        dropOnDisconnect();
        return;
    }
    m_port->clearError();
    emit eventOccurred(event);
}

void SerialPort::dropOnDisconnect()
{
    qCDebug(lcSerial) << m_device << "went away";
    m_open = false;
    emit eventOccurred(PortEvent::Disconnect);
    // The error arrives from inside Qt's own read handling, which must not see the port closed
    // under it; the close follows from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_open && m_port->isOpen()) {
                m_port->close();
                m_port->clearError();
            }
        },
        Qt::QueuedConnection);
}

} // namespace vt480
