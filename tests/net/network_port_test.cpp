// The serial control over a serial device server, against a peer in this process on a loopback
// port: what goes over the connection in either form, the reply it hands the console, and what a
// refused, silent or dropped connection does.

#include "hex.h"
#include "protocol/frame_check.h"
#include "serial/network_port.h"
#include "serial/qt_serial_control.h"
#include "wait.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Failures show bytes as hex.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toHex(' ').toStdString() << '"';
}

namespace vt480 {
namespace {

using test::Hex;
using test::Spin;
using test::WaitFor;

constexpr int16_t kPort = 7;
constexpr int kSettleMs = 300; // long enough for bytes that are due to arrive

const QByteArray kRead7 = Hex("0103000000070408");
// The controller's answer to kRead7, as it leaves the controller on the line.
const QByteArray kRead7Reply = Hex("01030e00eb00000001012c006400050000cba8");
// Its PDU behind a Modbus TCP header: transaction id, protocol 0, length, unit id.
QByteArray ModbusTcpReply(uint16_t transaction, uint8_t unit = 1)
{
    QByteArray header = Hex("0000000000110000");
    header[0] = char(transaction >> 8);
    header[1] = char(transaction & 0xFF);
    header[6] = char(unit);
    return header.left(7) + kRead7Reply.mid(1, kRead7Reply.size() - 3);
}

// The bytes with their CRC-16/MODBUS after them, low byte first.
QByteArray AppendedCheck(const QByteArray &body)
{
    std::vector<uint8_t> frame(body.begin(), body.end());
    AppendCheck(frame);
    return QByteArray(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
}

// The far end of the connection: a server on a loopback port that takes one connection at a time.
class Peer
{
public:
    Peer() { m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const char *scheme, const QString &unit = {}) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(QLatin1String(scheme))
            .arg(port())
            .arg(unit.isEmpty() ? QString() : QLatin1Char('/') + unit);
    }

    // The connection the port made, once it is there.
    QTcpSocket *accepted()
    {
        if (!WaitFor([&] { return m_server.hasPendingConnections(); }))
            return nullptr;
        m_socket.reset(m_server.nextPendingConnection());
        return m_socket.get();
    }
    QByteArray read(qsizetype count)
    {
        QByteArray got;
        WaitFor([&] {
            got += m_socket->readAll();
            return got.size() >= count;
        });
        return got;
    }
    void write(const QByteArray &bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    void hangUp()
    {
        m_socket->close();
        m_socket.reset();
    }

private:
    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_socket;
};

// The console's view of the connection: the serial control on COM7, which names the peer.
class NetworkControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(comm.setCommPort(kPort));
        ASSERT_TRUE(comm.setRThreshold(1));
        QObject::connect(&comm, &SerialControl::OnComm, [this] {
            events.push_back(comm.CommEvent());
            if (comm.CommEvent() == ComEvReceive)
                received += comm.Input().value_or(QByteArray());
        });
    }
    void TearDown() override { qunsetenv("VT480_COM7"); }

    // Points COM7 at the device and opens it; the peer's side of the connection, if any.
    CommResult open(const QString &device)
    {
        qputenv("VT480_COM7", device.toUtf8());
        return comm.setPortOpen(true);
    }
    QTcpSocket *connect(const QString &device)
    {
        const CommResult opened = open(device);
        EXPECT_TRUE(opened.ok()) << opened.reason.toStdString();
        return opened ? peer.accepted() : nullptr;
    }
    bool waitReceived(qsizetype count)
    {
        return WaitFor([&] { return received.size() >= count; });
    }

    Peer peer;
    QtSerialControl comm;
    std::vector<int16_t> events;
    QByteArray received;
};

TEST_F(NetworkControlTest, RtuOverTcpCarriesTheBytesAsTheyAre)
{
    ASSERT_TRUE(connect(peer.url("rtu+tcp")));
    QSignalSpy written(&comm.port(), &Port::bytesWritten);

    // Bytes a terminal would like to interpret, and a frame with a spoiled check: all go as given.
    const QByteArray request = kRead7 + Hex("000a0d1113031a7fff") + Hex("01030000000704ff");
    ASSERT_TRUE(comm.Output(request));
    EXPECT_EQ(peer.read(request.size()), request);
    ASSERT_TRUE(WaitFor([&] { return comm.OutBufferCount() == 0; }));

    // A reply in two pieces comes back whole, in order, nothing added.
    peer.write(kRead7Reply.left(5));
    ASSERT_TRUE(waitReceived(5));
    peer.write(kRead7Reply.mid(5));
    ASSERT_TRUE(waitReceived(kRead7Reply.size()));
    Spin(kSettleMs);
    EXPECT_EQ(received, kRead7Reply);
}

TEST_F(NetworkControlTest, ModbusTcpSendsEachRequestUnderANewTransactionAndHandsBackRtu)
{
    ASSERT_TRUE(connect(peer.url("tcp")));

    ASSERT_TRUE(comm.Output(kRead7));
    EXPECT_EQ(peer.read(12), Hex("000100000006010300000007"));
    // The console counts what it handed over: the RTU frame's 8 bytes, not the 12 on the socket.
    EXPECT_TRUE(WaitFor([&] { return comm.OutBufferCount() == 0; }));

    // A reply cut in the middle of its header and of its PDU comes back as the line's bytes.
    const QByteArray reply = ModbusTcpReply(1);
    peer.write(reply.left(3));
    Spin(50);
    peer.write(reply.mid(3, 10));
    Spin(50);
    EXPECT_TRUE(received.isEmpty()) << "handed over before the message was whole";
    peer.write(reply.mid(13));
    ASSERT_TRUE(waitReceived(kRead7Reply.size()));
    Spin(kSettleMs);
    EXPECT_EQ(received, kRead7Reply);

    // The next request counts on; a second answer to the first is dropped, as are stale ones.
    received.clear();
    ASSERT_TRUE(comm.Output(kRead7));
    EXPECT_EQ(peer.read(12), Hex("000200000006010300000007"));
    peer.write(ModbusTcpReply(1) + ModbusTcpReply(7) + ModbusTcpReply(2) + ModbusTcpReply(2));
    ASSERT_TRUE(waitReceived(kRead7Reply.size()));
    Spin(kSettleMs);
    EXPECT_EQ(received, kRead7Reply);
}

TEST_F(NetworkControlTest, ModbusTcpTakesTheUnitIdFromTheNameAndTheReplysUnitAsItsAddress)
{
    ASSERT_TRUE(connect(peer.url("tcp", QStringLiteral("17"))));
    // The address read goes to 250 on the line; behind a gateway it goes to the unit named.
    ASSERT_TRUE(comm.Output(Hex("fa03000000019181")));
    EXPECT_EQ(peer.read(12), Hex("000100000006110300000001"));
    // The answering unit's id is the reply's address byte, and the check is the line's (as
    // pymodbus computes it).
    peer.write(Hex("000100000005110302000a"));
    ASSERT_TRUE(waitReceived(7));
    Spin(kSettleMs);
    EXPECT_EQ(received, Hex("110302000af980"));
}

TEST_F(NetworkControlTest, ModbusTcpHandsAReplyFromTheUnitNamedBackAsFromTheAddressAsked)
{
    ASSERT_TRUE(connect(peer.url("tcp", QStringLiteral("255"))));
    // Unit 255 answers for the controller at address 1; another unit keeps its own id, so that
    // the reply reads as from the wrong address.
    const struct
    {
        uint8_t unit;
        QByteArray handedOver;
    } cases[] = {{255, kRead7Reply}, {5, AppendedCheck(Hex("05") + kRead7Reply.mid(1, 16))}};
    uint16_t transaction = 0;
    for (const auto &c : cases) {
        received.clear();
        ASSERT_TRUE(comm.Output(kRead7));
        EXPECT_EQ(peer.read(12).mid(6), Hex("ff0300000007")) << int(c.unit);
        peer.write(ModbusTcpReply(++transaction, c.unit));
        ASSERT_TRUE(waitReceived(kRead7Reply.size())) << int(c.unit);
        Spin(kSettleMs);
        EXPECT_EQ(received, c.handedOver) << int(c.unit);
    }
}

TEST_F(NetworkControlTest, ModbusTcpKeepsTheStreamCutAtMessagesAcrossTheConsolesEmptying)
{
    ASSERT_TRUE(connect(peer.url("tcp")));
    ASSERT_TRUE(comm.Output(kRead7));
    ASSERT_EQ(peer.read(12).size(), 12);

    // Half of a late reply has come when the console empties the input and asks again.
    const QByteArray late = ModbusTcpReply(1);
    peer.write(late.left(10));
    Spin(50);
    ASSERT_TRUE(comm.setInBufferCount(0));
    ASSERT_TRUE(comm.Output(kRead7));
    ASSERT_EQ(peer.read(12).size(), 12);
    peer.write(late.mid(10) + ModbusTcpReply(2));
    ASSERT_TRUE(waitReceived(kRead7Reply.size()));
    Spin(kSettleMs);
    EXPECT_EQ(received, kRead7Reply);
}

TEST_F(NetworkControlTest, ModbusTcpDropsWhatIsNotModbusTcpAndReadsOnAfterIt)
{
    ASSERT_TRUE(connect(peer.url("tcp")));
    ASSERT_TRUE(comm.Output(kRead7));
    ASSERT_EQ(peer.read(12).size(), 12);

    // A server that passes the line's bytes as they are: nothing reaches the console.
    peer.write(kRead7Reply);
    Spin(kSettleMs);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(comm.PortOpen());

    peer.write(ModbusTcpReply(1));
    ASSERT_TRUE(waitReceived(kRead7Reply.size()));
    EXPECT_EQ(received, kRead7Reply);
}

TEST_F(NetworkControlTest, ModbusTcpRefusesBytesThatAreNotOneRequest)
{
    QTcpSocket *far = connect(peer.url("tcp"));
    ASSERT_TRUE(far);
    for (const QByteArray &bytes : {Hex("0103"), Hex("0103000000070409"), kRead7 + kRead7}) {
        const CommResult written = comm.Output(bytes);
        EXPECT_EQ(written.error, CommError::WriteFailed) << bytes.toHex().toStdString();
        EXPECT_TRUE(written.reason.contains(QStringLiteral("tcp://")))
            << written.reason.toStdString();
    }
    Spin(kSettleMs);
    EXPECT_EQ(far->bytesAvailable(), 0);
    EXPECT_EQ(comm.OutBufferCount(), 0);
    // The port goes on with the next whole request as the first transaction.
    ASSERT_TRUE(comm.Output(kRead7));
    EXPECT_EQ(peer.read(12), Hex("000100000006010300000007"));
}

class DroppedConnectionTest : public NetworkControlTest,
                              public ::testing::WithParamInterface<const char *>
{
};

TEST_P(DroppedConnectionTest, IsADisconnectOnceAndTheNextOpenConnectsAgain)
{
    ASSERT_TRUE(connect(peer.url(GetParam())));
    peer.hangUp();
    ASSERT_TRUE(WaitFor([&] { return !events.empty(); }));
    Spin(kSettleMs);
    EXPECT_EQ(events, std::vector<int16_t>{ComEventDisconnect});
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(comm.Output(kRead7).error, CommError::NotOpen);

    ASSERT_TRUE(connect(peer.url(GetParam())));
    ASSERT_TRUE(comm.Output(kRead7));
    EXPECT_FALSE(peer.read(8).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothForms, DroppedConnectionTest, ::testing::Values("rtu+tcp", "tcp"),
                         [](const auto &info) {
                             return std::string(info.param == std::string("tcp") ? "ModbusTcp"
                                                                                 : "RtuOverTcp");
                         });

TEST_F(NetworkControlTest, AListenerThatStaysSilentLeavesThePortOpenAndWaiting)
{
    QTcpSocket *far = connect(peer.url("tcp"));
    ASSERT_TRUE(far);
    ASSERT_TRUE(comm.Output(kRead7));
    ASSERT_EQ(peer.read(12).size(), 12);
    Spin(2 * kSettleMs);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(comm.PortOpen());
    EXPECT_EQ(comm.InBufferCount(), 0);
}

TEST_F(NetworkControlTest, AHostNameIsLookedUpAndEachOfItsAddressesTried)
{
    // localhost may stand for ::1 before 127.0.0.1, where only the latter listens.
    ASSERT_TRUE(connect(QStringLiteral("rtu+tcp://localhost:%1").arg(peer.port())));
    ASSERT_TRUE(comm.Output(kRead7));
    EXPECT_EQ(peer.read(8), kRead7);
}

// A loopback port that nobody listens on: taken from a listener that then went away.
quint16 ClosedPort()
{
    QTcpServer gone;
    gone.listen(QHostAddress::LocalHost);
    return gone.serverPort();
}

TEST_F(NetworkControlTest, ARefusedConnectionFailsTheOpenWithTheSystemsReason)
{
    const QString device = QStringLiteral("tcp://127.0.0.1:%1").arg(ClosedPort());
    const CommResult opened = open(device);
    EXPECT_EQ(opened.error, CommError::NoSuchDevice);
    EXPECT_TRUE(opened.reason.startsWith(device + QStringLiteral(": ")))
        << opened.reason.toStdString();
    EXPECT_TRUE(opened.reason.contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << opened.reason.toStdString();
    EXPECT_FALSE(comm.PortOpen());
}

TEST_F(NetworkControlTest, AMalformedNameFailsTheOpenAndSaysWhy)
{
    const CommResult opened = open(QStringLiteral("tcp://127.0.0.1:70000"));
    EXPECT_EQ(opened.error, CommError::NoSuchDevice);
    EXPECT_TRUE(opened.reason.contains(QStringLiteral("1 to 65535")))
        << opened.reason.toStdString();
    EXPECT_FALSE(comm.PortOpen());
}

// A listener whose queue of connections is full drops every further attempt unanswered, as a
// host that is down does: the open gives up at its bound.
TEST_F(NetworkControlTest, AHostThatNeverAnswersFailsTheOpenAtItsBound)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_GE(filler, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), size), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size), 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr *>(&address), size), 0);

    const CommResult opened =
        open(QStringLiteral("rtu+tcp://127.0.0.1:%1").arg(ntohs(address.sin_port)));
    EXPECT_EQ(opened.error, CommError::NoSuchDevice);
    EXPECT_TRUE(opened.reason.contains(QStringLiteral("no connection within 3 s")))
        << opened.reason.toStdString();
    EXPECT_EQ(
        opened.shownReason(),
        QStringLiteral("rtu+tcp://127.0.0.1:%1：3 秒内未能连接").arg(ntohs(address.sin_port)));
    EXPECT_FALSE(comm.PortOpen());
    ::close(filler);
    ::close(listener);
}

} // namespace
} // namespace vt480
