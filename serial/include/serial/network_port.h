#pragma once

#include "serial/network_device.h"
#include "serial/port.h"

#include <QByteArray>
#include <QTcpSocket>

#include <deque>

namespace vt480 {

// A controller behind a serial device server, over one TCP connection that the port makes to the
// host the device name gives (it listens on nothing). With rtu+tcp:// the bytes go both ways as
// they are on the line; with tcp:// each write is one RTU request that goes out in its Modbus TCP
// form under a new transaction id, and the reply to it comes back as the RTU bytes the line would
// have carried, check included; replies to any other transaction are dropped. The line settings
// belong to the server's serial side and are not used here.
class NetworkPort final : public Port
{
    Q_OBJECT
public:
    // How long an open may take to find the host and connect, all addresses of a name together.
    static constexpr int kConnectTimeoutMs = 3000;

    explicit NetworkPort(QObject *parent = nullptr);
    ~NetworkPort() override;

    CommResult open(const QString &device, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    CommResult write(const QByteArray &bytes) override;
    void discardInput() override;
    void setReceiveThreshold(int bytes) override;

private:
    void onReadyRead();
    void onErrorOccurred(QAbstractSocket::SocketError error);
    void onBytesWritten(qint64 bytes);
    void dropOnDisconnect();
    // Takes whole Modbus TCP messages off the front of m_stream; hands over the awaited reply
    // when deliver is set, drops everything else.
    void takeMessages(bool deliver);
    void releaseSocket();

    QTcpSocket *m_socket = nullptr; // a new one for each connection
    bool m_open = false;            // false at once on a disconnect
    QString m_device;
    NetworkDevice m_target;

    // Modbus TCP only.
    uint16_t m_transaction = 0;   // of the last request sent
    uint8_t m_requestAddress = 0; // the address byte of its RTU frame
    bool m_awaiting = false;      // its reply has not been handed over yet
    QByteArray m_stream;          // received bytes not yet making a whole message
    struct Sent
    {
        qint64 onSocket; // the bytes of the message on the connection
        qint64 asFrame;  // the bytes of the RTU frame it came from
    };
    std::deque<Sent> m_sent; // messages the system has not taken whole yet
    qint64 m_sentTaken = 0;  // bytes of the front message the system has taken
};

} // namespace vt480
