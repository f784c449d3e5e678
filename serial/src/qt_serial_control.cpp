#include "serial/qt_serial_control.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <limits>

#ifndef Q_OS_WIN
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

// Silent unless asked for: QT_LOGGING_RULES="vt480.serial.debug=true".
Q_LOGGING_CATEGORY(lcSerial, "vt480.serial", QtWarningMsg)

namespace vt480 {
namespace {

constexpr int16_t kLowestPort = 1;
constexpr int16_t kHighestPort = 25;

CommResult Failure(CommError error, const QString &reason)
{
    return CommResult{error, reason};
}

bool IsDecimalDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The baud rate of a line settings text "<baud>,N,8,1" (parity N or n), or nothing when the
// text asks for anything else.
std::optional<qint32> BaudRateOf(const QString &settings)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    if (parts.size() != 4 || !IsDecimalDigits(parts[0]))
        return std::nullopt;
    bool ok = false;
    const qlonglong baud = parts[0].toLongLong(&ok);
    if (!ok || baud <= 0 || baud > std::numeric_limits<qint32>::max())
        return std::nullopt;
    if (parts[1].compare(QLatin1String("N"), Qt::CaseInsensitive) != 0 ||
        parts[2] != QLatin1String("8") || parts[3] != QLatin1String("1"))
        return std::nullopt;
    return static_cast<qint32>(baud);
}

QString SettingsText(qint32 baudRate)
{
    return QStringLiteral("%1,N,8,1").arg(baudRate);
}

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
template <typename Handle>
bool LineStillThere(Handle handle)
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

// The event that an error of the open port raises. A read error or a resource error means the
// device went away (Qt 6 repeats the read error in a tight loop after an adapter is pulled).
int16_t CommEventOf(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return 0;
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
    case QSerialPort::DeviceNotFoundError:
        return ComEventDisconnect;
    case QSerialPort::WriteError:
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
    case QSerialPort::NotOpenError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:
    case QSerialPort::UnknownError:
        return ComEventOther;
    }
    return ComEventOther;
}

} // namespace

QtSerialControl::QtSerialControl(QObject *parent)
    : SerialControl(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &QtSerialControl::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &QtSerialControl::onErrorOccurred);
}

QtSerialControl::~QtSerialControl()
{
    m_port->disconnect(this);
    if (m_port->isOpen())
        m_port->close();
}

CommResult QtSerialControl::setCommPort(int16_t port)
{
    if (m_open)
        return Failure(CommError::AlreadyOpen, QStringLiteral("close the port before changing it"));
    if (port < kLowestPort || port > kHighestPort)
        return Failure(CommError::InvalidPort,
                       QStringLiteral("port number %1 is outside 1 to 25").arg(port));
    m_commPort = port;
    return {};
}

int16_t QtSerialControl::CommPort() const
{
    return m_commPort;
}

CommResult QtSerialControl::setSettings(const QString &settings)
{
    if (m_open)
        return Failure(CommError::AlreadyOpen,
                       QStringLiteral("close the port before changing its settings"));
    const auto baudRate = BaudRateOf(settings);
    if (!baudRate)
        return Failure(CommError::InvalidSettings,
                       QStringLiteral("\"%1\" is not <baud>,N,8,1").arg(settings));
    m_baudRate = *baudRate;
    return {};
}

QString QtSerialControl::Settings() const
{
    return SettingsText(m_baudRate);
}

CommResult QtSerialControl::setPortOpen(bool open)
{
    if (!open) {
        if (m_open)
            closePort();
        else if (m_port->isOpen())
            m_port->close(); // a disconnected port whose close was still pending
        return {};
    }

    // Opening an open port is refused, as the old control refused it; the port stays open.
    if (m_open)
        return Failure(CommError::AlreadyOpen, QStringLiteral("the port is already open"));
    if (m_port->isOpen())
        m_port->close();

    const QString device = PortDeviceName(m_commPort);
    m_port->setPortName(device);
    m_port->setBaudRate(m_baudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // Qt may hold no more than we do, so a babbling line cannot grow memory.
    m_port->setReadBufferSize(kInBufferSize);
    m_port->clearError();
    if (!m_port->open(QIODevice::ReadWrite)) {
        const CommError error = OpenFailureOf(m_port->error(), device);
        const QString reason = device + QStringLiteral(": ") + m_port->errorString();
        qCDebug(lcSerial) << "open failed:" << reason;
        m_port->clearError();
        return Failure(error, reason);
    }

    // What arrived before the open belongs to nobody's request.
    m_port->clear(QSerialPort::AllDirections);
    m_openDevice = device;
    m_in.clear();
    m_receiveRaised = false;
    m_overrunRaised = false;
    m_lastEvent = 0;
    m_open = true;
    return {};
}

bool QtSerialControl::PortOpen() const
{
    return m_open;
}

CommResult QtSerialControl::setInputMode(int32_t mode)
{
    // 0 (text) and 1 (binary) both hand over the bytes as they came.
    if (mode != 0 && mode != 1)
        return Failure(CommError::InvalidValue, QStringLiteral("input mode %1").arg(mode));
    m_inputMode = mode;
    return {};
}

int32_t QtSerialControl::InputMode() const
{
    return m_inputMode;
}

CommResult QtSerialControl::setInputLen(int16_t len)
{
    if (len < 0)
        return Failure(CommError::InvalidValue, QStringLiteral("input length %1").arg(len));
    m_inputLen = len;
    return {};
}

int16_t QtSerialControl::InputLen() const
{
    return m_inputLen;
}

CommResult QtSerialControl::setInBufferCount(int16_t count)
{
    if (count != 0)
        return Failure(CommError::InvalidValue,
                       QStringLiteral("the receive buffer can only be emptied"));
    m_in.clear();
    if (m_open) {
        // Also what Qt and the system hold, so the tail of a late reply is never read as the
        // start of the next one.
        m_port->readAll();
        m_port->clear(QSerialPort::Input);
        m_port->readAll();
    }
    m_receiveRaised = false;
    m_overrunRaised = false;
    return {};
}

int16_t QtSerialControl::InBufferCount() const
{
    if (!m_open)
        return 0;
    const qint64 held = m_in.size() + m_port->bytesAvailable();
    return static_cast<int16_t>(qMin<qint64>(held, kInBufferSize));
}

CommResult QtSerialControl::setOutBufferCount(int16_t count)
{
    if (count != 0)
        return Failure(CommError::InvalidValue,
                       QStringLiteral("the transmit buffer can only be emptied"));
    if (m_open)
        m_port->clear(QSerialPort::Output);
    return {};
}

int16_t QtSerialControl::OutBufferCount() const
{
    if (!m_open)
        return 0;
    return static_cast<int16_t>(
        qMin<qint64>(m_port->bytesToWrite(), std::numeric_limits<int16_t>::max()));
}

CommResult QtSerialControl::setSThreshold(int16_t threshold)
{
    // Kept for reading back; this control raises no send events.
    if (threshold < 0)
        return Failure(CommError::InvalidValue, QStringLiteral("send threshold %1").arg(threshold));
    m_sThreshold = threshold;
    return {};
}

int16_t QtSerialControl::SThreshold() const
{
    return m_sThreshold;
}

CommResult QtSerialControl::setRThreshold(int16_t threshold)
{
    if (threshold < 0)
        return Failure(CommError::InvalidValue,
                       QStringLiteral("receive threshold %1").arg(threshold));
    m_rThreshold = threshold;
    m_receiveRaised = false;
    queueReceiveCheck(); // the buffer may already hold enough
    return {};
}

int16_t QtSerialControl::RThreshold() const
{
    return m_rThreshold;
}

CommResult QtSerialControl::Output(const QByteArray &bytes)
{
    if (!m_open)
        return Failure(CommError::NotOpen, QStringLiteral("the port is not open"));
    if (bytes.isEmpty())
        return {};
    const qint64 written = m_port->write(bytes);
    if (written != bytes.size())
        return Failure(CommError::WriteFailed,
                       m_openDevice + QStringLiteral(": ") + m_port->errorString());
    return {};
}

std::optional<QByteArray> QtSerialControl::Input()
{
    if (!m_open)
        return std::nullopt;
    takeFromPort();
    QByteArray taken;
    if (m_inputLen > 0 && m_in.size() > m_inputLen) {
        taken = m_in.left(m_inputLen);
        m_in.remove(0, m_inputLen);
    } else {
        taken.swap(m_in);
    }
    if (!taken.isEmpty()) {
        m_receiveRaised = false;
        if (m_in.isEmpty())
            m_overrunRaised = false;
        queueReceiveCheck();
    }
    return taken;
}

int16_t QtSerialControl::CommEvent() const
{
    return m_commEvent;
}

QString QtSerialControl::deviceName() const
{
    return m_open ? m_openDevice : PortDeviceName(m_commPort);
}

void QtSerialControl::onReadyRead()
{
    if (!m_open)
        return;
    takeFromPort();
}

void QtSerialControl::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (!m_open || error == QSerialPort::NoError)
        return;
    const int16_t code = CommEventOf(error);
    qCDebug(lcSerial) << "port error" << error << m_port->errorString();
    if (code == ComEventDisconnect && LineStillThere(m_port->handle())) {
        // Woken to read, but the input was emptied before the read came (the console empties
        // it before each request): the read found nothing, and the device is still there.
        // Qt may stop reading after such a read; reading resumes once the error is handled.
        qCDebug(lcSerial) << "read found nothing; the line is still there";
        m_port->clearError();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_open)
                    m_port->setReadBufferSize(kInBufferSize); // re-arms Qt's reading
            },
            Qt::QueuedConnection);
        return;
    }
    if (code == ComEventDisconnect) {
        dropOnDisconnect();
        return;
    }
    m_port->clearError();
    if (code != m_lastEvent)
        queueEvent(code);
}

void QtSerialControl::takeFromPort()
{
    const QByteArray bytes = m_port->readAll();
    if (bytes.isEmpty())
        return;
    m_lastEvent = 0; // bytes flow again: a later error is news
    const qsizetype room = kInBufferSize - m_in.size();
    m_in.append(bytes.left(room));
    queueReceiveCheck();
    if (bytes.size() > room && !m_overrunRaised) {
        m_overrunRaised = true;
        queueEvent(ComEventRxOver);
    }
}

void QtSerialControl::closePort()
{
    m_open = false;
    m_port->close();
    m_port->clearError();
    m_in.clear();
    m_pending.clear();
    m_receiveRaised = false;
    m_receiveQueued = false;
    m_overrunRaised = false;
}

void QtSerialControl::dropOnDisconnect()
{
    qCDebug(lcSerial) << m_openDevice << "went away";
    m_open = false;
    m_in.clear();
    m_pending.clear();
    m_receiveRaised = false;
    m_receiveQueued = false;
    m_overrunRaised = false;
    queueEvent(ComEventDisconnect);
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

void QtSerialControl::queueEvent(int16_t code)
{
    m_lastEvent = code;
    m_pending.push_back(code);
    if (!m_deliveryQueued) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &QtSerialControl::deliverNext, Qt::QueuedConnection);
    }
}

void QtSerialControl::queueReceiveCheck()
{
    if (m_receiveQueued || !receiveDue())
        return;
    m_receiveQueued = true;
    queueEvent(ComEvReceive);
}

bool QtSerialControl::receiveDue() const
{
    return m_open && m_rThreshold >= 1 && !m_receiveRaised && m_in.size() >= m_rThreshold;
}

// One event per turn of the event loop, so a handler never runs nested in another's caller.
void QtSerialControl::deliverNext()
{
    m_deliveryQueued = false;
    if (m_pending.empty())
        return;
    const int16_t code = m_pending.front();
    m_pending.pop_front();
    if (!m_pending.empty()) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &QtSerialControl::deliverNext, Qt::QueuedConnection);
    }
    if (code == ComEvReceive) {
        m_receiveQueued = false;
        if (!receiveDue()) // the buffer was taken or emptied meanwhile
            return;
        m_receiveRaised = true;
    }
    // A handler may run a nested event loop (a message box) and so see other events; each
    // handler reads its own code.
    const int16_t outer = m_commEvent;
    ++m_raiseDepth;
    m_commEvent = code;
    emit OnComm();
    if (--m_raiseDepth > 0)
        m_commEvent = outer;
}

} // namespace vt480
