/*
 * Presents a serial port as a control with properties, checked setters and a single OnComm signal
 * for everything that happens on the line. Bytes from the Port land in m_in, and errors become
 * event codes; both go through the m_pending queue, and deliverNext() raises them later from the
 * event loop. Input() empties the buffer and thereby arms the next receive event. The port number
 * and line settings can change only while the port is closed, and m_open gates both incoming data
 * and port events.
 */
#include "serial/serial_control.h"

#include <QMetaObject>

#include <limits>

namespace vt480 {
namespace {

constexpr int16_t kLowestPort = 1;
constexpr int16_t kHighestPort = 25;

// The first text is fixed English, the second is translated for display and stays empty where a
// caller gives none.
CommResult Failure(CommError error, const QString &reason, const QString &windowReason = {})
{
    return CommResult{error, reason, windowReason};
}

// Only ASCII 0 to 9 pass. This refuses "+9600" and " 9600", which toLongLong() would accept.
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
    // Zero, a number too long for 64 bits and anything above 2147483647 are refused here, so the
    // cast below cannot change the value.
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

} // namespace

SerialControl::SerialControl(Port &port, QObject *parent) : QObject(parent), m_port(port)
{
    connect(&m_port, &Port::received, this, &SerialControl::onReceived);
    connect(&m_port, &Port::eventOccurred, this, &SerialControl::onPortEvent);
    connect(&m_port, &Port::bytesWritten, this,
            [this](qint64 bytes) { m_unsent = qMax<qint64>(0, m_unsent - bytes); });
}

SerialControl::~SerialControl()
{
    // Disconnected first, so that nothing the port signals while closing reaches a half-destroyed
    // object.
    m_port.disconnect(this);
    if (m_open)
        m_port.close();
}

CommResult SerialControl::setCommPort(int16_t port)
{
    if (m_open)
        return Failure(CommError::AlreadyOpen, QStringLiteral("close the port before changing it"),
                       tr("请先关闭串口再更换串口号"));
    if (port < kLowestPort || port > kHighestPort)
        return Failure(CommError::InvalidPort,
                       QStringLiteral("port number %1 is outside 1 to 25").arg(port),
                       tr("串口号 %1 不在 1 到 25 之间").arg(port));
    m_commPort = port;
    return {};
}

CommResult SerialControl::setSettings(const QString &settings)
{
    if (m_open)
        return Failure(CommError::AlreadyOpen,
                       QStringLiteral("close the port before changing its settings"),
                       tr("请先关闭串口再更改其设置"));
    const auto baudRate = BaudRateOf(settings);
    if (!baudRate)
        return Failure(CommError::InvalidSettings,
                       QStringLiteral("\"%1\" is not <baud>,N,8,1").arg(settings),
                       tr("串口设置“%1”不是“波特率,N,8,1”").arg(settings));
    m_baudRate = *baudRate;
    return {};
}

QString SerialControl::Settings() const
{
    return SettingsText(m_baudRate);
}

CommResult SerialControl::setPortOpen(bool open)
{
    if (!open) {
        // Cleared before the close, so that data or events signalled during it are ignored by
        // onReceived() and onPortEvent().
        m_open = false;
        m_port.close();
        clearReceiving();
        dropPending();
        return {};
    }

    // Opening an open port is refused, as the old control refused it; the port stays open.
    if (m_open)
        return Failure(CommError::AlreadyOpen, QStringLiteral("the port is already open"),
                       tr("串口已经打开"));
    m_port.close(); // a disconnected port whose close may still be pending

    // Port numbers start at 1 and the list at 0: COM3 is entry 2. A number with no entry gives an
    // empty device name.
    const QString device = PortTargets().value(m_commPort - 1).device;
    if (device.isEmpty())
        return Failure(CommError::NoSuchDevice,
                       QStringLiteral("COM%1: no serial port is there").arg(m_commPort),
                       tr("COM%1：此串口号下没有串口").arg(m_commPort));
    // On failure m_open is still false and the port's own error goes back to the caller unchanged.
    if (const CommResult opened = m_port.open(device, LineSettings{m_baudRate}); !opened)
        return opened;
    m_openDevice = device;
    clearReceiving();
    m_lastEvent = 0;
    m_unsent = 0;
    m_open = true;
    return {};
}

CommResult SerialControl::setInputMode(int32_t mode)
{
    if (mode != 0 && mode != 1)
        return Failure(CommError::InvalidValue, QStringLiteral("input mode %1").arg(mode));
    m_inputMode = mode;
    return {};
}

CommResult SerialControl::setInputLen(int16_t len)
{
    if (len < 0)
        return Failure(CommError::InvalidValue, QStringLiteral("input length %1").arg(len));
    m_inputLen = len;
    return {};
}

CommResult SerialControl::setInBufferCount(int16_t count)
{
    if (count != 0)
        return Failure(CommError::InvalidValue,
                       QStringLiteral("the receive buffer can only be emptied"));
    m_port.discardInput();
    // A receive event already queued stays in the queue; deliverNext() drops it if the buffer is
    // still below the threshold by then.
    clearReceiving();
    return {};
}

int16_t SerialControl::InBufferCount() const
{
    return m_open ? static_cast<int16_t>(m_in.size()) : 0;
}

CommResult SerialControl::setOutBufferCount(int16_t count)
{
    if (count != 0)
        return Failure(CommError::InvalidValue,
                       QStringLiteral("the transmit buffer can only be emptied"));
    // The port hands what it is given to the system at once; nothing waits on our side.
    return {};
}

int16_t SerialControl::OutBufferCount() const
{
    // Capped to fit the return type: 40000 unsent bytes read as 32767.
    return m_open
               ? static_cast<int16_t>(qMin<qint64>(m_unsent, std::numeric_limits<int16_t>::max()))
               : 0;
}

CommResult SerialControl::setSThreshold(int16_t threshold)
{
    if (threshold < 0)
        return Failure(CommError::InvalidValue, QStringLiteral("send threshold %1").arg(threshold));
    m_sThreshold = threshold;
    return {};
}

CommResult SerialControl::setRThreshold(int16_t threshold)
{
    if (threshold < 0)
        return Failure(CommError::InvalidValue,
                       QStringLiteral("receive threshold %1").arg(threshold));
    m_rThreshold = threshold;
    // Bytes that were already announced count afresh against the new threshold.
    m_receiveRaised = false;
    m_port.setReceiveThreshold(threshold);
    queueReceiveCheck(); // the buffer may already hold enough
    return {};
}

CommResult SerialControl::Output(const QByteArray &bytes)
{
    if (!m_open)
        return Failure(CommError::NotOpen, QStringLiteral("the port is not open"));
    // Counted first: the port may report the bytes written before write() returns.
    m_unsent += bytes.size();
    // With 8 bytes reported during the call, the count goes 8, then 0. Counted afterwards, the
    // report would be clamped at 0 and the 8 added later would never go away.
    const CommResult written = m_port.write(bytes);
    if (!written)
        m_unsent -= bytes.size();
    return written;
}

std::optional<QByteArray> SerialControl::Input()
{
    if (!m_open)
        return std::nullopt;
    QByteArray taken;
    // A length of 0 takes everything. With length 4 and 10 bytes held, 4 are returned and 6 stay;
    // with 3 held, all 3 are returned.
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
        // What is left may still reach the threshold: 20 bytes held, 4 taken and a threshold of 8
        // leave 16, so another receive event is queued.
        queueReceiveCheck();
    }
    return taken;
}

QString SerialControl::deviceName() const
{
    // While open, the name used at opening is given, whatever the list now says for that number.
    return m_open ? m_openDevice : PortTargets().value(m_commPort - 1).device;
}

void SerialControl::onReceived(const QByteArray &bytes)
{
    if (!m_open || bytes.isEmpty())
        return;
    m_lastEvent = 0; // bytes flow again: a later error is news
    const qsizetype room = kInBufferSize - m_in.size();
    // When the buffer is full the oldest bytes are kept and the excess of the new ones is lost.
    // The overrun is raised once, until Input() empties the buffer or it is cleared.
    m_in.append(bytes.left(room));
    queueReceiveCheck();
    if (bytes.size() > room && !m_overrunRaised) {
        m_overrunRaised = true;
        queueEvent(ComEventRxOver);
    }
}

// The one place where a port's events become the control's codes.
void SerialControl::onPortEvent(PortEvent event)
{
    if (!m_open)
        return;
    int16_t code = ComEventOther;
    switch (event) {
    case PortEvent::Overrun:
        code = ComEventRxOver;
        break;
    case PortEvent::LineError:
        code = ComEventLineError;
        break;
    case PortEvent::Disconnect:
        // The port is closed already; what was buffered belongs to nobody now.
        m_open = false;
        clearReceiving();
        dropPending();
        // Queued after dropPending(), which would otherwise discard it too, and without the repeat
        // check below.
        queueEvent(ComEventDisconnect);
        return;
    case PortEvent::Other:
        code = ComEventOther;
        break;
    }
    // An error that keeps repeating is raised once; new data, another event or a reopening lets it
    // be raised again.
    if (code != m_lastEvent)
        queueEvent(code);
}

void SerialControl::clearReceiving()
{
    m_in.clear();
    m_receiveRaised = false;
    m_overrunRaised = false;
}

void SerialControl::dropPending()
{
    // m_deliveryQueued is left alone because the posted call still comes. It finds the queue
    // empty, or delivers what was queued since.
    m_pending.clear();
    m_receiveQueued = false;
}

void SerialControl::queueEvent(int16_t code)
{
    m_lastEvent = code;
    m_pending.push_back(code);
    // At most one call is posted at a time; deliverNext() posts the next while events remain.
    if (!m_deliveryQueued) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &SerialControl::deliverNext, Qt::QueuedConnection);
    }
}

void SerialControl::queueReceiveCheck()
{
    if (m_receiveQueued || !receiveDue())
        return;
    m_receiveQueued = true;
    queueEvent(ComEvReceive);
}

bool SerialControl::receiveDue() const
{
    // A threshold of 0 turns receive events off. With 8, five bytes raise nothing and three more
    // raise one event; further bytes raise none until Input() takes some.
    return m_open && m_rThreshold >= 1 && !m_receiveRaised && m_in.size() >= m_rThreshold;
}

// One event per turn of the event loop, so a handler never runs nested in another's caller.
void SerialControl::deliverNext()
{
    m_deliveryQueued = false;
    if (m_pending.empty())
        return;
    const int16_t code = m_pending.front();
    m_pending.pop_front();
    // Posted before the signal, so that the remaining events still arrive while a handler runs its
    // own event loop.
    if (!m_pending.empty()) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &SerialControl::deliverNext, Qt::QueuedConnection);
    }
    if (code == ComEvReceive) {
        // Cleared before the check, so that later bytes can queue a new event even if this one is
        // dropped.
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
    // A nested delivery brings depth from 2 to 1 and gives the outer handler its code back. The
    // outermost reaches 0 and leaves its code readable after the signal.
    if (--m_raiseDepth > 0)
        m_commEvent = outer;
}

} // namespace vt480
