#include "serial/network_port.h"

#include "protocol/byte_span.h"
#include "protocol/mbap.h"
#include "protocol/requests.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QNetworkProxy>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

// Silent unless asked for: QT_LOGGING_RULES="vt480.net.debug=true".
Q_LOGGING_CATEGORY(lcNet, "vt480.net", QtWarningMsg)

namespace vt480 {
namespace {

// How long a closed connection may take to send what was queued and say goodbye.
constexpr int kLingerMs = 1000;

// windowReason: the console's own words for the reason in the window's language; empty where the
// reason is the system's.
CommResult Failure(CommError error, const QString &device, const QString &reason,
                   const QString &windowReason = {})
{
    return {error, device + QStringLiteral(": ") + reason,
            windowReason.isEmpty() ? QString() : device + QStringLiteral("：") + windowReason};
}

// "3 s" in the window's language.
QString WindowSeconds(int ms)
{
    return QCoreApplication::translate("vt480::NetworkPort", "%1 秒").arg(ms / 1000.0);
}

QString Seconds(int ms)
{
    return QStringLiteral("%1 s").arg(ms / 1000.0);
}

// The addresses of a host within the time left. A literal address needs no lookup; a name is
// looked up on a thread of its own, so that a name service that never answers cannot hold the
// open past its bound (a late answer is dropped with the lookup's state).
QList<QHostAddress> Resolve(const QString &host, const QDeadlineTimer &deadline, QString &error,
                            QString &windowError)
{
    if (QHostAddress literal; literal.setAddress(host))
        return {literal};

    struct Lookup
    {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<QHostInfo> info;
    };
    const auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        QHostInfo info = QHostInfo::fromName(host);
        const std::lock_guard lock(lookup->mutex);
        lookup->info = std::move(info);
        lookup->done.notify_all();
    }).detach();

    std::unique_lock lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(),
                                 [&] { return lookup->info.has_value(); })) {
        error = QStringLiteral("no answer from the name service within %1")
                    .arg(Seconds(NetworkPort::kConnectTimeoutMs));
        windowError = QCoreApplication::translate("vt480::NetworkPort", "域名解析在 %1内没有应答")
                          .arg(WindowSeconds(NetworkPort::kConnectTimeoutMs));
        return {};
    }
    if (lookup->info->error() != QHostInfo::NoError || lookup->info->addresses().isEmpty()) {
        error = lookup->info->errorString();
        return {};
    }
    return lookup->info->addresses();
}

// The one place where a failed connection attempt becomes the console's error: nothing at that
// address answers as a device that is not there.
CommError OpenFailureOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
        return CommError::NoSuchDevice;
    default:
        return CommError::Other;
    }
}

// The one place where errors of an open connection become the port's events.
PortEvent PortEventOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::ConnectionRefusedError:
        return PortEvent::Disconnect;
    default:
        return PortEvent::Other;
    }
}

// A device server that loses its power or its cable sends no goodbye: without these the
// connection would read open for hours. Unanswered keep-alive probes or data the far end does
// not acknowledge end it within seconds instead.
void WatchForSilentDrop(QTcpSocket &socket)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    const auto fd = static_cast<int>(socket.socketDescriptor());
    const int idleSeconds = 10;
    const int probeSeconds = 5;
    const int probes = 3;
    const unsigned unacknowledgedMs = 15000;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &probeSeconds, sizeof probeSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledgedMs, sizeof unacknowledgedMs);
#endif
}

// The reply as the line would carry it from the controller the request addressed. Behind a unit
// id of its own (a Modbus TCP device at unit 255, a gateway's route) the controller answers under
// that id whatever its bus address. The address read asks whoever is there, and the unit is the
// only address its reply can name.
MbapMessage AsFromTheLine(const MbapMessage &reply, std::optional<uint8_t> unit,
                          uint8_t requestAddress)
{
    MbapMessage line = reply;
    if (unit && reply.unit == *unit && requestAddress != kAddressReadStation)
        line.unit = requestAddress;
    return line;
}

} // namespace

NetworkPort::NetworkPort(QObject *parent) : Port(parent) {}

NetworkPort::~NetworkPort()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

CommResult NetworkPort::open(const QString &device, const LineSettings &)
{
    if (m_open)
        return {CommError::AlreadyOpen, QStringLiteral("the port is already open")};
    releaseSocket(); // a dropped connection whose release was still pending

    const ParsedNetworkDevice parsed = ParseNetworkDevice(device);
    if (!parsed.device)
        return Failure(CommError::NoSuchDevice, device, parsed.error, parsed.windowError);
    const NetworkDevice &target = *parsed.device;

    const QDeadlineTimer deadline(kConnectTimeoutMs);
    QString reason, windowReason;
    const QList<QHostAddress> addresses = Resolve(target.host, deadline, reason, windowReason);
    if (addresses.isEmpty()) {
        qCDebug(lcNet) << device << "not found:" << reason;
        return Failure(CommError::NoSuchDevice, device, reason, windowReason);
    }

    // A name may stand for several addresses (localhost for ::1 and 127.0.0.1): try each in turn
    // within the one bound.
    CommError error = CommError::NoSuchDevice;
    for (const QHostAddress &address : addresses) {
        auto *socket = new QTcpSocket(this);
        socket->setProxy(QNetworkProxy::NoProxy); // only ever the host the operator named
        socket->setReadBufferSize(kReadBufferSize);
        socket->connectToHost(address, target.port);
        if (socket->waitForConnected(qMax<qint64>(1, deadline.remainingTime()))) {
            m_socket = socket;
            break;
        }
        error = OpenFailureOf(socket->error());
        const bool timedOut = socket->error() == QAbstractSocket::SocketTimeoutError;
        reason = timedOut
                     ? QStringLiteral("no connection within %1").arg(Seconds(kConnectTimeoutMs))
                     : socket->errorString();
        windowReason =
            timedOut ? tr("%1内未能连接").arg(WindowSeconds(kConnectTimeoutMs)) : QString();
        qCDebug(lcNet) << device << "at" << address << "failed:" << socket->errorString();
        socket->abort();
        delete socket;
        if (deadline.hasExpired())
            break;
    }
    if (!m_socket)
        return Failure(error, device, reason, windowReason);

    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); // a request goes out whole
    WatchForSilentDrop(*m_socket);
    connect(m_socket, &QTcpSocket::readyRead, this, &NetworkPort::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &NetworkPort::onErrorOccurred);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &NetworkPort::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_open)
            dropOnDisconnect();
    });

    m_device = device;
    m_target = target;
    m_awaiting = false;
    m_stream.clear();
    m_sent.clear();
    m_sentTaken = 0;
    m_open = true;
    qCDebug(lcNet) << device << "connected to" << m_socket->peerAddress() << m_socket->peerPort();
    return {};
}

void NetworkPort::close()
{
    m_open = false;
    releaseSocket();
}

CommResult NetworkPort::write(const QByteArray &bytes)
{
    if (!m_open)
        return {CommError::NotOpen, QStringLiteral("the port is not open")};
    if (bytes.isEmpty())
        return {};

    QByteArray onSocket = bytes;
    if (m_target.framing == NetworkDevice::Framing::ModbusTcp) {
        const uint16_t transaction = m_transaction + 1;
        const auto message = MbapFromRtu(ByteSpan(bytes), transaction, m_target.unit);
        if (!message)
            return Failure(CommError::WriteFailed, m_device,
                           QStringLiteral("Modbus TCP carries whole requests only; %1 bytes are "
                                          "not one RTU frame with its check")
                               .arg(bytes.size()));
        onSocket = ToByteArray(*message);
        m_transaction = transaction;
        m_requestAddress = static_cast<uint8_t>(bytes[0]);
        m_awaiting = true;
        m_sent.push_back({onSocket.size(), bytes.size()});
    }
    if (m_socket->write(onSocket) != onSocket.size()) {
        if (!m_sent.empty())
            m_sent.pop_back();
        return Failure(CommError::WriteFailed, m_device, m_socket->errorString());
    }
    // Qt would send from the next turn of the event loop; the request goes to the system now.
    m_socket->flush();
    return {};
}

void NetworkPort::discardInput()
{
    if (!m_open)
        return;
    if (m_target.framing == NetworkDevice::Framing::Rtu) {
        m_socket->readAll();
        return;
    }
    // The stream must stay cut at message bounds: only whole messages are dropped, and the rest
    // of one begun is dropped when it has come (its transaction is no longer awaited by then).
    m_stream += m_socket->readAll();
    takeMessages(false);
}

void NetworkPort::setReceiveThreshold(int)
{
    // Whatever the connection delivers is handed over at once; nothing to tune here.
}

void NetworkPort::onReadyRead()
{
    if (!m_open)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (m_target.framing == NetworkDevice::Framing::Rtu) {
        if (!bytes.isEmpty())
            emit received(bytes);
        return;
    }
    m_stream += bytes;
    takeMessages(true);
}

void NetworkPort::takeMessages(bool deliver)
{
    const MbapCut cut = CutMbap(ByteSpan(m_stream));
    // The stream is cut before anything is handed over, so that a listener that empties the
    // input meanwhile finds only what came after.
    if (cut.lostFraming) {
        // Not Modbus TCP (perhaps a server that passes the line's bytes as they are): the stream
        // cannot be cut into messages, so what came is dropped.
        qCDebug(lcNet) << m_device << "sent no Modbus TCP message; dropped"
                       << m_stream.size() - qsizetype(cut.taken)
                       << "bytes:" << m_stream.mid(qsizetype(cut.taken)).toHex(' ');
        m_stream.clear();
    } else {
        m_stream.remove(0, static_cast<qsizetype>(cut.taken));
    }
    for (const MbapMessage &message : cut.messages) {
        if (!m_open)
            return;
        if (deliver && m_awaiting && message.transaction == m_transaction) {
            m_awaiting = false;
            emit received(
                ToByteArray(RtuFromMbap(AsFromTheLine(message, m_target.unit, m_requestAddress))));
        } else {
            qCDebug(lcNet) << m_device << "dropped the reply to transaction" << message.transaction
                           << "; awaited" << (m_awaiting ? int(m_transaction) : -1);
        }
    }
}

void NetworkPort::onBytesWritten(qint64 bytes)
{
    if (m_target.framing == NetworkDevice::Framing::Rtu) {
        emit bytesWritten(bytes);
        return;
    }
    // The console counts the RTU bytes it handed over, so a message taken whole counts as those.
    m_sentTaken += bytes;
    while (!m_sent.empty() && m_sentTaken >= m_sent.front().onSocket) {
        m_sentTaken -= m_sent.front().onSocket;
        const qint64 frame = m_sent.front().asFrame;
        m_sent.pop_front();
        emit bytesWritten(frame);
    }
}

void NetworkPort::onErrorOccurred(QAbstractSocket::SocketError error)
{
    if (!m_open)
        return;
    qCDebug(lcNet) << m_device << "error" << error << m_socket->errorString();
    const PortEvent event = PortEventOf(error);
    if (event == PortEvent::Disconnect) {
        dropOnDisconnect();
        return;
    }
    emit eventOccurred(event);
}

void NetworkPort::dropOnDisconnect()
{
    qCDebug(lcNet) << m_device << "connection lost";
    m_open = false;
    emit eventOccurred(PortEvent::Disconnect);
    // The error arrives from inside the socket's own handling, which must not see the socket
    // go under it; the release follows from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_open)
                releaseSocket();
        },
        Qt::QueuedConnection);
}

void NetworkPort::releaseSocket()
{
    QTcpSocket *socket = std::exchange(m_socket, nullptr);
    if (!socket)
        return;
    socket->disconnect(this);
    socket->disconnectFromHost(); // what was queued still goes out, then the goodbye
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kLingerMs, socket, &QObject::deleteLater);
}

} // namespace vt480
