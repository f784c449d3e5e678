#include "serial/qt_serial_control.h"
#include "support/pty_pair.h"

#include <QEventLoop>
#include <QSerialPort>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Failures show bytes as hex.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toHex(' ').toStdString() << '"';
}

namespace vt480 {
namespace {

using test::PtyPair;
using test::Spin;
using test::WaitFor;

// Bytes a terminal driver would like to interpret: NUL, LF, CR, XON, XOFF, ^C, ^Z, DEL, 0xFF.
const QByteArray kAwkwardBytes = QByteArray::fromHex("000a0d1113031a7fff");

// Long enough for events that are due to show up, without bounding any speed.
constexpr int kSettleMs = 200;

QByteArray Pattern(int size, int offset = 0)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i + offset) % 251);
    return bytes;
}

// A control on COM7, which names the slave end of a fresh pseudo-terminal; it records the code
// of every event it raises, read inside the handler.
class SerialControlTest : public ::testing::Test
{
protected:
    static constexpr int16_t kPort = 7;

    void SetUp() override
    {
        ASSERT_TRUE(pty.isValid());
        pointPortAt(pty);
        ASSERT_TRUE(comm.setCommPort(kPort));
        QObject::connect(&comm, &SerialControl::OnComm, [this] {
            events.push_back(comm.CommEvent());
            if (onEvent)
                onEvent();
        });
    }
    void TearDown() override { qunsetenv("VT480_COM7"); }

    static void pointPortAt(const PtyPair &line)
    {
        qputenv("VT480_COM7", line.slavePath().toLocal8Bit());
    }

    void open()
    {
        const CommResult result = comm.setPortOpen(true);
        ASSERT_TRUE(result.ok()) << result.reason.toStdString();
    }

    // Runs the event loop until the control holds count received bytes.
    bool waitBuffered(int count)
    {
        return WaitFor([&] { return comm.InBufferCount() >= count; });
    }

    int eventsOf(int16_t code) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), code));
    }

    PtyPair pty;
    QtSerialControl comm;
    std::vector<int16_t> events;
    std::function<void()> onEvent;
};

TEST_F(SerialControlTest, AFrameGoesOutByteExactAndInOrder)
{
    open();
    const QByteArray frame = QByteArray::fromHex("0103000000080a0d") + kAwkwardBytes;
    ASSERT_TRUE(comm.Output(frame));
    EXPECT_EQ(pty.read(frame.size()), frame);
    Spin(kSettleMs);
    EXPECT_EQ(pty.readAvailable(), QByteArray());
}

TEST_F(SerialControlTest, InputGivesEveryByteAsSentAndEmptiesTheBuffer)
{
    open();
    const QByteArray sent = kAwkwardBytes + Pattern(40);
    ASSERT_TRUE(pty.write(sent));
    ASSERT_TRUE(waitBuffered(sent.size()));
    EXPECT_EQ(comm.Input(), sent);
    EXPECT_EQ(comm.InBufferCount(), 0);
    EXPECT_EQ(comm.Input(), QByteArray());
    EXPECT_TRUE(events.empty());
}

// The console's receive handling: take everything, then empty the buffer.
class ThresholdTest : public SerialControlTest, public ::testing::WithParamInterface<int>
{
protected:
    std::vector<QByteArray> taken;
};

TEST_P(ThresholdTest, RaisesOnceAtTheThresholdAndNotBefore)
{
    const int chunk = GetParam();
    constexpr int kThreshold = 8;
    onEvent = [this] {
        if (comm.CommEvent() == ComEvReceive) {
            taken.push_back(comm.Input().value_or("(closed)"));
            comm.setInBufferCount(0);
        }
    };
    open();
    ASSERT_TRUE(comm.setRThreshold(kThreshold));

    for (int round = 0; round < 2; ++round) {
        const QByteArray reply = Pattern(kThreshold, round);
        for (int sent = 0; sent < kThreshold; sent += chunk) {
            ASSERT_TRUE(pty.write(reply.mid(sent, chunk)));
            if (sent + chunk < kThreshold) {
                ASSERT_TRUE(waitBuffered(sent + chunk));
                Spin(20);
                EXPECT_EQ(events.size(), size_t(round)) << "raised after " << sent + chunk;
            }
        }
        ASSERT_TRUE(WaitFor([&] { return events.size() == size_t(round + 1); }));
        EXPECT_EQ(events.back(), ComEvReceive);
        EXPECT_EQ(taken.back(), reply);
    }
    Spin(kSettleMs);
    EXPECT_EQ(events.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(InOnePieceOrByteByByte, ThresholdTest, ::testing::Values(8, 1),
                         [](const auto &info) {
                             return info.param == 1 ? "ByteByByte" : "OnePiece";
                         });

// A reply paced one character at a time, as a line delivers it, reaches the control in few pieces
// once a request is out and the threshold says how many bytes to wait for. One shorter than
// awaited still comes whole, and so do bytes that come long after the reply was due. No piece
// keeps more room than its bytes need.
TEST_F(SerialControlTest, AnAwaitedReplyComesInFewPiecesAndAShortOrLateOneStillComes)
{
    // At 1200 baud the line's own time for an exchange is far above the pacing here.
    ASSERT_TRUE(comm.setSettings(QStringLiteral("1200,N,8,1")));
    open();
    // The event loop runs throughout, as the console's does, so that each wake-up is seen.
    QEventLoop loop;
    int pieces = 0;
    int bytes = 0;
    int awaited = 0;
    qsizetype spareRoom = 0; // a piece kept in a log keeps its room with it
    QObject::connect(&comm.port(), &Port::received, [&](const QByteArray &piece) {
        ++pieces;
        bytes += static_cast<int>(piece.size());
        spareRoom = std::max(spareRoom, piece.capacity() - piece.size());
        if (bytes >= awaited)
            loop.quit();
    });
    constexpr int kReply = 19;
    const QByteArray request = QByteArray::fromHex("0103000000070408");
    const struct
    {
        int sent;
        int pauseMs; // before the last byte
        int mostPieces;
    } cases[] = {{kReply, 0, 3}, {5, 0, 5}, {kReply, 600, kReply}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sent << " bytes, " << c.pauseMs << " ms pause");
        pieces = bytes = 0;
        awaited = c.sent;
        ASSERT_TRUE(comm.setInBufferCount(0));
        ASSERT_TRUE(comm.setRThreshold(kReply));
        ASSERT_TRUE(comm.Output(request));
        const QByteArray reply = Pattern(c.sent);
        std::thread line([&] {
            if (pty.read(request.size()) != request)
                return;
            for (int i = 0; i < c.sent; ++i) {
                if (i == c.sent - 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
                pty.write(reply.mid(i, 1));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        line.join();
        ASSERT_EQ(bytes, c.sent);
        EXPECT_EQ(comm.Input(), reply);
        EXPECT_LE(pieces, c.mostPieces);
        EXPECT_LE(spareRoom, 32);
        if (c.pauseMs > 0) {
            EXPECT_GE(pieces, 2) << "the late byte came apart from the rest";
        }
    }
}

TEST_F(SerialControlTest, MoreBytesWithoutATakeRaiseNoSecondEvent)
{
    open();
    ASSERT_TRUE(comm.setRThreshold(4));
    ASSERT_TRUE(pty.write(Pattern(4)));
    ASSERT_TRUE(WaitFor([&] { return events.size() == 1; }));
    ASSERT_TRUE(pty.write(Pattern(10)));
    ASSERT_TRUE(waitBuffered(14));
    Spin(kSettleMs);
    EXPECT_EQ(events.size(), 1u);

    // Once taken, the buffer reaching the threshold again is news.
    EXPECT_EQ(comm.Input()->size(), 14);
    ASSERT_TRUE(pty.write(Pattern(4)));
    EXPECT_TRUE(WaitFor([&] { return events.size() == 2; }));
}

TEST_F(SerialControlTest, AThresholdAlreadyReachedRaisesFromTheEventLoop)
{
    open();
    ASSERT_TRUE(pty.write(Pattern(5)));
    ASSERT_TRUE(waitBuffered(5));
    ASSERT_TRUE(comm.setRThreshold(3));
    EXPECT_TRUE(events.empty()) << "raised inside the setter";
    ASSERT_TRUE(WaitFor([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<int16_t>{ComEvReceive});
}

TEST_F(SerialControlTest, ThresholdZeroRaisesNothing)
{
    open();
    ASSERT_TRUE(comm.setRThreshold(0));
    ASSERT_TRUE(pty.write(Pattern(50)));
    ASSERT_TRUE(waitBuffered(50));
    Spin(kSettleMs);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(comm.Input()->size(), 50);
}

TEST_F(SerialControlTest, PropertiesSetWhileClosedHoldAcrossOpens)
{
    ASSERT_TRUE(comm.setInBufferCount(0));
    ASSERT_TRUE(comm.setOutBufferCount(0));
    ASSERT_TRUE(comm.setSThreshold(0));
    ASSERT_TRUE(comm.setInputMode(1));
    ASSERT_TRUE(comm.setInputLen(0));
    ASSERT_TRUE(comm.setRThreshold(6));
    ASSERT_TRUE(comm.setSettings(QStringLiteral("19200,N,8,1")));

    for (int opening = 1; opening <= 2; ++opening) {
        open();
        EXPECT_EQ(comm.RThreshold(), 6);
        EXPECT_EQ(comm.InputMode(), 1);
        EXPECT_EQ(comm.Settings(), QStringLiteral("19200,N,8,1"));
        ASSERT_TRUE(pty.write(Pattern(5)));
        ASSERT_TRUE(waitBuffered(5));
        Spin(20);
        EXPECT_EQ(events.size(), size_t(opening - 1));
        ASSERT_TRUE(pty.write(Pattern(1)));
        ASSERT_TRUE(WaitFor([&] { return events.size() == size_t(opening); }));
        ASSERT_TRUE(comm.setPortOpen(false));
        EXPECT_FALSE(comm.PortOpen());
    }
}

TEST_F(SerialControlTest, EmptyingDiscardsAlsoWhatTheSystemStillHolds)
{
    open();
    ASSERT_TRUE(comm.setRThreshold(1));

    // Bytes the control has already taken in.
    ASSERT_TRUE(pty.write(Pattern(6)));
    ASSERT_TRUE(WaitFor([&] { return !events.empty(); }));
    ASSERT_TRUE(comm.setInBufferCount(0));
    EXPECT_EQ(comm.InBufferCount(), 0);
    EXPECT_EQ(comm.Input(), QByteArray());

    // Bytes that reached the system's queue while the event loop was not running: the tail of
    // a late reply.
    events.clear();
    ASSERT_TRUE(pty.write(Pattern(6, 100)));
    ASSERT_TRUE(pty.waitQueuedForSlave(6));
    ASSERT_TRUE(comm.setInBufferCount(0));
    Spin(kSettleMs);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(comm.InBufferCount(), 0);

    const QByteArray next = QByteArray::fromHex("0103");
    ASSERT_TRUE(pty.write(next));
    ASSERT_TRUE(WaitFor([&] { return !events.empty(); }));
    EXPECT_EQ(comm.Input(), next);
}

// Bytes arrive and wake the port, but a handler that runs first empties the buffer, as the
// console does before each request: the port's read then finds nothing. That is no pulled cable.
TEST_F(SerialControlTest, AFlushBetweenTheWakeUpAndTheReadKeepsThePortOpen)
{
    // A second reader of the same line, woken with the port and served before it.
    const int watcher = ::open(pty.slavePath().toLocal8Bit().constData(),
                               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    QSocketNotifier wake(watcher, QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, [&] { comm.setInBufferCount(0); });
    open();
    ASSERT_TRUE(comm.setRThreshold(1));

    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(pty.write(Pattern(8, i)));
        ASSERT_TRUE(pty.waitQueuedForSlave(8));
        Spin(50);
    }
    wake.setEnabled(false);
    EXPECT_TRUE(comm.PortOpen());
    EXPECT_EQ(eventsOf(ComEventDisconnect), 0);

    // The port still reads.
    events.clear();
    ASSERT_TRUE(pty.write(QByteArray::fromHex("0103")));
    ASSERT_TRUE(WaitFor([&] { return !events.empty(); }));
    EXPECT_EQ(comm.Input(), QByteArray::fromHex("0103"));
    ::close(watcher);
}

TEST_F(SerialControlTest, BytesSentBeforeTheOpenAreNotReceived)
{
    ASSERT_TRUE(pty.write(Pattern(3)));
    ASSERT_TRUE(pty.waitQueuedForSlave(3));
    open();
    const QByteArray reply = QByteArray::fromHex("0a0b");
    ASSERT_TRUE(pty.write(reply));
    ASSERT_TRUE(waitBuffered(2));
    Spin(20);
    EXPECT_EQ(comm.Input(), reply);
}

TEST_F(SerialControlTest, ClosingDropsPendingEventsAndBytes)
{
    open();
    ASSERT_TRUE(comm.setRThreshold(1));
    ASSERT_TRUE(pty.write(Pattern(4)));
    ASSERT_TRUE(WaitFor([&] { return comm.InBufferCount() > 0 || !events.empty(); }));
    events.clear();
    ASSERT_TRUE(comm.setPortOpen(false));
    Spin(kSettleMs);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(comm.InBufferCount(), 0);
    EXPECT_EQ(comm.Input(), std::nullopt);
    EXPECT_EQ(comm.Output(QByteArray("x")).error, CommError::NotOpen);
}

// A babbling line, with receive events off and on (the handler takes nothing).
class OverrunTest : public SerialControlTest, public ::testing::WithParamInterface<int16_t>
{
};

TEST_P(OverrunTest, TheBufferKeepsItsFirstBytesAndReportsTheLossOnce)
{
    const int16_t threshold = GetParam();
    constexpr int kSize = QtSerialControl::kInBufferSize;
    open();
    ASSERT_TRUE(comm.setRThreshold(threshold));

    const QByteArray flood = Pattern(3 * kSize);
    ASSERT_TRUE(pty.write(flood));
    ASSERT_TRUE(WaitFor([&] { return eventsOf(ComEventRxOver) == 1; }));
    ASSERT_TRUE(WaitFor([&] { return pty.queuedForSlave() == 0; }));
    ASSERT_TRUE(pty.write(Pattern(kSize))); // more loss, no more news
    Spin(kSettleMs);
    EXPECT_EQ(eventsOf(ComEventRxOver), 1);
    EXPECT_EQ(eventsOf(ComEvReceive), threshold > 0 ? 1 : 0);
    EXPECT_EQ(events.size(), size_t(threshold > 0 ? 2 : 1));
    EXPECT_EQ(comm.InBufferCount(), kSize);
    EXPECT_EQ(comm.Input(), flood.left(kSize));

    // Emptied, the buffer reports the next loss again.
    ASSERT_TRUE(pty.write(Pattern(2 * kSize)));
    ASSERT_TRUE(WaitFor([&] { return eventsOf(ComEventRxOver) == 2; }));
    Spin(kSettleMs);
    EXPECT_EQ(eventsOf(ComEventRxOver), 2);
    EXPECT_EQ(comm.InBufferCount(), kSize);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, OverrunTest, ::testing::Values(int16_t(0), int16_t(1)),
                         [](const auto &info) {
                             return info.param == 0 ? "ReceiveEventsOff" : "ReceiveEventsOn";
                         });

TEST_F(SerialControlTest, TheOtherEndGoingAwayClosesThePortWithOneEvent)
{
    open();
    ASSERT_TRUE(comm.setRThreshold(1));
    auto *port = comm.port().findChild<QSerialPort *>();
    ASSERT_NE(port, nullptr);
    QSignalSpy portErrors(port, &QSerialPort::errorOccurred);
    std::vector<bool> openInHandler;
    onEvent = [&] { openInHandler.push_back(comm.PortOpen()); };

    pty.closeMaster();
    ASSERT_TRUE(WaitFor([&] { return !events.empty(); }));
    EXPECT_FALSE(comm.PortOpen());
    Spin(2 * kSettleMs + 300);
    EXPECT_EQ(events, std::vector<int16_t>{ComEventDisconnect});
    EXPECT_EQ(openInHandler, std::vector<bool>{false});
    EXPECT_LT(portErrors.count(), 10) << "the port kept reporting the hang-up";
    EXPECT_EQ(comm.Input(), std::nullopt);
    EXPECT_EQ(comm.Output(QByteArray("x")).error, CommError::NotOpen);
    EXPECT_TRUE(comm.setPortOpen(false));

    // The device is back (here under a new name): the port opens and works again.
    PtyPair back;
    ASSERT_TRUE(back.isValid());
    pointPortAt(back);
    open();
    ASSERT_TRUE(back.write(QByteArray::fromHex("0103")));
    ASSERT_TRUE(WaitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events.back(), ComEvReceive);
    EXPECT_EQ(comm.Input(), QByteArray::fromHex("0103"));
    ASSERT_TRUE(comm.Output(QByteArray::fromHex("0506")));
    EXPECT_EQ(back.read(2), QByteArray::fromHex("0506"));
}

// While a reply is awaited the port does not wait on the line for every byte; a line that goes
// away in the middle of the reply is still seen, and said once.
TEST_F(SerialControlTest, TheOtherEndGoingAwayWhileAReplyIsAwaitedIsStillSeen)
{
    open();
    ASSERT_TRUE(comm.setRThreshold(19));
    const QByteArray request = QByteArray::fromHex("0103000000070408");
    ASSERT_TRUE(comm.Output(request));
    ASSERT_EQ(pty.read(request.size()), request);
    ASSERT_TRUE(pty.write(QByteArray::fromHex("01030e")));
    pty.closeMaster();
    ASSERT_TRUE(WaitFor([&] { return !events.empty(); }));
    Spin(kSettleMs);
    EXPECT_EQ(events, std::vector<int16_t>{ComEventDisconnect});
    EXPECT_FALSE(comm.PortOpen());
}

// A pseudo-terminal has no modem lines, so asking for DTR makes the port report an error each
// time, as a misbehaving driver would.
TEST_F(SerialControlTest, ARepeatingPortErrorIsRaisedOnceUntilSomethingElseHappens)
{
    open();
    ASSERT_TRUE(comm.setRThreshold(1));
    onEvent = [this] {
        if (comm.CommEvent() == ComEvReceive)
            comm.Input();
    };
    auto *port = comm.port().findChild<QSerialPort *>();
    ASSERT_NE(port, nullptr);
    QSignalSpy portErrors(port, &QSerialPort::errorOccurred);

    for (int i = 0; i < 5; ++i)
        port->setDataTerminalReady(true);
    ASSERT_GE(portErrors.count(), 5);
    ASSERT_TRUE(WaitFor([&] { return !events.empty(); }));
    Spin(kSettleMs);
    EXPECT_EQ(events, std::vector<int16_t>{ComEventOther});
    EXPECT_TRUE(comm.PortOpen());

    ASSERT_TRUE(pty.write(QByteArray::fromHex("01")));
    ASSERT_TRUE(WaitFor([&] { return events.size() == 2; }));
    for (int i = 0; i < 5; ++i)
        port->setDataTerminalReady(true);
    Spin(kSettleMs);
    EXPECT_EQ(events, (std::vector<int16_t>{ComEventOther, ComEvReceive, ComEventOther}));
}

// A handler that runs a nested event loop (a message box) may see another event meanwhile; it
// still reads its own code afterwards.
TEST_F(SerialControlTest, ANestedEventLeavesTheOuterHandlersCode)
{
    open();
    ASSERT_TRUE(comm.setRThreshold(1));
    auto *port = comm.port().findChild<QSerialPort *>();
    ASSERT_NE(port, nullptr);
    int16_t outerAfterNested = 0;
    onEvent = [&] {
        if (events.size() != 1)
            return;
        port->setDataTerminalReady(true);
        WaitFor([&] { return events.size() == 2; });
        outerAfterNested = comm.CommEvent();
    };
    ASSERT_TRUE(pty.write(QByteArray::fromHex("01")));
    ASSERT_TRUE(WaitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<int16_t>{ComEvReceive, ComEventOther}));
    EXPECT_EQ(outerAfterNested, ComEvReceive);
}

TEST_F(SerialControlTest, AnAbsentDeviceFailsWithTheSystemsReason)
{
    qputenv("VT480_COM7", "/dev/vt480-no-such-port");
    const CommResult result = comm.setPortOpen(true);
    EXPECT_EQ(result.error, CommError::NoSuchDevice);
    EXPECT_TRUE(result.reason.contains(QStringLiteral("/dev/vt480-no-such-port")))
        << result.reason.toStdString();
    EXPECT_TRUE(result.reason.contains(QString::fromLocal8Bit(std::strerror(ENOENT))))
        << result.reason.toStdString();
    EXPECT_FALSE(comm.PortOpen());

    // Nothing of the failure sticks: the port opens once the device is there.
    pointPortAt(pty);
    open();
}

TEST_F(SerialControlTest, SomethingThatIsNoSerialPortFailsToOpen)
{
    qputenv("VT480_COM7", "/dev/null");
    const CommResult result = comm.setPortOpen(true);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.reason.isEmpty());
    EXPECT_FALSE(comm.PortOpen());
}

TEST_F(SerialControlTest, ABusyPortFailsToOpenAndTheHolderKeepsIt)
{
    open();
    QtSerialControl other;
    ASSERT_TRUE(other.setCommPort(kPort));
    const CommResult result = other.setPortOpen(true);
    EXPECT_EQ(result.error, CommError::Busy) << result.reason.toStdString();
    EXPECT_FALSE(result.reason.isEmpty());
    EXPECT_FALSE(other.PortOpen());

    // The holder is not disturbed; opening it twice is refused without closing it.
    EXPECT_EQ(comm.setPortOpen(true).error, CommError::AlreadyOpen);
    EXPECT_TRUE(comm.PortOpen());
    ASSERT_TRUE(comm.Output(QByteArray::fromHex("aa")));
    EXPECT_EQ(pty.read(1), QByteArray::fromHex("aa"));

    // Released, the port is free for the other.
    ASSERT_TRUE(comm.setPortOpen(false));
    EXPECT_TRUE(other.setPortOpen(true));
}

TEST_F(SerialControlTest, TheNextOpenRunsAtTheSettingsGiven)
{
    const struct
    {
        const char *text;
        speed_t speed;
    } cases[] = {{"2400,N,8,1", B2400}, {"38400,n,8,1", B38400}, {"9600,N,8,1", B9600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(comm.setSettings(QString::fromLatin1(c.text)));
        open();
        termios t{};
        ASSERT_EQ(::tcgetattr(pty.slaveFd(), &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ(::cfgetispeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        ASSERT_TRUE(comm.setPortOpen(false));
    }
}

TEST_F(SerialControlTest, ARefusedSettingsTextChangesNothing)
{
    ASSERT_TRUE(comm.setSettings(QStringLiteral("4800,N,8,1")));
    const char *refused[] = {"",
                             "9600",
                             "9600,N,8",
                             "9600,N,8,1,",
                             "9600,E,8,1",
                             "9600,O,8,1",
                             "9600,N,7,1",
                             "9600,N,8,2",
                             "9600,N,8,1.5",
                             "0,N,8,1",
                             "-9600,N,8,1",
                             "+9600,N,8,1",
                             " 9600,N,8,1",
                             "9600 ,N,8,1",
                             "96O0,N,8,1",
                             "2147483648,N,8,1",
                             "99999999999999999999,N,8,1",
                             "19200;N;8;1"};
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(comm.setSettings(QString::fromLatin1(text)).error, CommError::InvalidSettings);
        EXPECT_EQ(comm.Settings(), QStringLiteral("4800,N,8,1"));
    }
    open();
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.slaveFd(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B4800));
}

TEST_F(SerialControlTest, PortAndSettingsAreRefusedWhileOpen)
{
    open();
    EXPECT_EQ(comm.setCommPort(3).error, CommError::AlreadyOpen);
    EXPECT_EQ(comm.CommPort(), kPort);
    EXPECT_EQ(comm.setSettings(QStringLiteral("19200,N,8,1")).error, CommError::AlreadyOpen);
    EXPECT_EQ(comm.Settings(), QStringLiteral("9600,N,8,1"));
    EXPECT_TRUE(comm.PortOpen());
}

TEST_F(SerialControlTest, PortNumbersOutsideTheListAreRefused)
{
    for (const int16_t port : {int16_t(0), int16_t(26), int16_t(-1)}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(comm.setCommPort(port).error, CommError::InvalidPort);
        EXPECT_EQ(comm.CommPort(), kPort);
    }
    EXPECT_TRUE(comm.setCommPort(1));
    EXPECT_TRUE(comm.setCommPort(25));
    EXPECT_EQ(comm.CommPort(), 25);
}

TEST(SerialControlDefaults, AreThoseOfTheOldControl)
{
    QtSerialControl comm;
    EXPECT_EQ(comm.CommPort(), 1);
    EXPECT_EQ(comm.Settings(), QStringLiteral("9600,N,8,1"));
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(comm.RThreshold(), 0);
    EXPECT_EQ(comm.InputLen(), 0);
    EXPECT_EQ(comm.InBufferCount(), 0);
    EXPECT_EQ(comm.Input(), std::nullopt);
    EXPECT_EQ(comm.Output(QByteArray("x")).error, CommError::NotOpen);
}

} // namespace
} // namespace vt480
