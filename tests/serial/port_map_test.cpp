// Which device each COM number opens: the ports the system reports in the order a technician
// expects, the numbers the environment names, the path rules Qt SerialPort opens by; then the real
// serial control on pseudo-terminals reached through awkward names.

#include "serial/port_devices.h"
#include "serial/port_map.h"
#include "serial/qt_serial_control.h"
#include "support/pty_pair.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <unistd.h>

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vt480 {
namespace {

using test::PtyPair;

#ifdef Q_OS_WIN

TEST(PortTargets, AreThePortsOwnNames)
{
    const QList<PortTarget> targets = PortTargets();
    ASSERT_EQ(targets.size(), kComPorts);
    EXPECT_EQ(targets[0].device, QStringLiteral("COM1"));
    EXPECT_EQ(targets[24].device, QStringLiteral("COM25"));
}

#else

SystemPort Port(const char *name, PortKind kind, const char *byId = "")
{
    return {QString::fromUtf8(name), kind, QString::fromUtf8(byId)};
}

const SystemPort kUsb0 = Port("ttyUSB0", PortKind::UsbSerial);
const SystemPort kUsb1 = Port("ttyUSB1", PortKind::UsbSerial);
const SystemPort kUsb2 = Port("ttyUSB2", PortKind::UsbSerial);
const SystemPort kUsb10 = Port("ttyUSB10", PortKind::UsbSerial);
const SystemPort kAcm0 = Port("ttyACM0", PortKind::CdcAcm);
const SystemPort kUart0 = Port("ttyS0", PortKind::OnBoard);
const SystemPort kEmpty1 = Port("ttyS1", PortKind::NoUart);
const SystemPort kAma0 = Port("ttyAMA0", PortKind::Other);

const QString kWorkingDirectory = QStringLiteral("/home/tech/work");

// The devices of COM1 .. COM<shown>, "" where nothing is.
QStringList Devices(const QList<PortTarget> &targets, int shown = 4)
{
    QStringList devices;
    for (int i = 0; i < shown && i < targets.size(); ++i)
        devices << targets[i].device;
    return devices;
}

TEST(AssignPorts, TheNumbersGoToThePortsThatAreThereAdaptersFirst)
{
    const struct
    {
        const char *name;
        QList<SystemPort> ports;
        std::map<int, QString> overrides;
        QStringList com1to4;
    } cases[] = {
        {"no ports", {}, {}, {"", "", "", ""}},
        {"one adapter", {kUsb0}, {}, {"/dev/ttyUSB0", "", "", ""}},
        {"adapter and on-board, the port without a UART left out",
         {kEmpty1, kUart0, kUsb0},
         {},
         {"/dev/ttyUSB0", "/dev/ttyS0", "", ""}},
        {"two adapters by their number, then the CDC-ACM device",
         {kUsb10, kAcm0, kUsb2},
         {},
         {"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0", ""}},
        {"other kinds after the on-board ports",
         {kAma0, kUart0, kAcm0},
         {},
         {"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyAMA0", ""}},
        {"an override keeps its number",
         {kUsb0, kUart0},
         {{1, QStringLiteral("/dev/ttyACM3")}},
         {"/dev/ttyACM3", "/dev/ttyUSB0", "/dev/ttyS0", ""}},
        {"the ports fill the numbers around an override",
         {kUsb1, kUsb0},
         {{2, QStringLiteral("/tmp/vt480/link")}},
         {"/dev/ttyUSB0", "/tmp/vt480/link", "/dev/ttyUSB1", ""}},
        {"an override past the ports",
         {kUsb0},
         {{4, QStringLiteral("ttyS3")}},
         {"/dev/ttyUSB0", "", "", "/dev/ttyS3"}},
        {"an empty override counts as unset",
         {kUsb0},
         {{1, QString()}},
         {"/dev/ttyUSB0", "", "", ""}},
        {"a network name is passed on as it is",
         {kUsb0},
         {{1, QStringLiteral("rtu+tcp://127.0.0.1:1502")}},
         {"rtu+tcp://127.0.0.1:1502", "/dev/ttyUSB0", "", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<PortTarget> targets = AssignPorts(c.ports, c.overrides, kWorkingDirectory);
        ASSERT_EQ(targets.size(), kComPorts);
        EXPECT_EQ(Devices(targets), c.com1to4);
        EXPECT_EQ(targets.last().device, QString()); // COM25: past the end of every list here
        for (int n = 1; n <= kComPorts; ++n) {
            const auto named = c.overrides.find(n);
            EXPECT_EQ(targets[n - 1].overridden,
                      named != c.overrides.end() && !named->second.isEmpty())
                << "COM" << n;
        }
    }
}

TEST(AssignPorts, EachDeviceCarriesItsLastingName)
{
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    const SystemPort adapter{QStringLiteral("ttyUSB0"), PortKind::UsbSerial, byId};
    const QList<PortTarget> targets =
        AssignPorts({kUart0, adapter}, {{3, QStringLiteral("ttyUSB0")}}, kWorkingDirectory);
    EXPECT_EQ(targets[0].byId, byId);
    EXPECT_EQ(targets[1].byId, QString()); // ttyS0 has none
    EXPECT_EQ(targets[2].device, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(targets[2].byId, byId); // an override naming the same device
}

TEST(DevicePath, IsTheFileQtSerialPortOpensMadeAbsolute)
{
    const struct
    {
        const char *name;
        const char *workingDirectory;
        const char *path;
    } cases[] = {
        {"/dev/ttyUSB0", "/home/tech/work", "/dev/ttyUSB0"},
        {"/tmp/a b/vt480", "/home/tech/work", "/tmp/a b/vt480"},
        {"ttyUSB0", "/home/tech/work", "/dev/ttyUSB0"},
        {"pts/3", "/home/tech/work", "/dev/pts/3"},
        {"COM3", "/home/tech/work", "/dev/COM3"},
        {".vt480", "/home/tech/work", "/dev/.vt480"},
        {"./vt480", "/home/tech/work", "/home/tech/work/vt480"},
        {".//vt480", "/home/tech/work", "/home/tech/work/vt480"},
        {"../vt480", "/home/tech/work", "/home/tech/vt480"},
        {"./../../dev/ttyS0", "/home/tech/work", "/home/dev/ttyS0"},
        {"../../../../vt480", "/home/tech/work", "/vt480"},
        {"../vt480", "/", "/vt480"},
        {"./vt480", "/", "/vt480"},
        {"./a/../b", "/home/tech/work", "/home/tech/work/a/../b"}, // a may be a link: left to it
        {"tcp://192.168.1.5:502", "/home/tech/work", "tcp://192.168.1.5:502"},
        {"rtu+tcp://[::1]:502", "/home/tech/work", "rtu+tcp://[::1]:502"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DevicePath(QString::fromUtf8(c.name), QString::fromUtf8(c.workingDirectory)),
                  QString::fromUtf8(c.path));
    }
}

TEST(LockFileName, IsNamedAfterTheDeviceAndMustFitOneFileName)
{
    const QString dir = QStringLiteral("/tmp/");
    const struct
    {
        const char *name;
        QString device;
        QString lock;
        bool fits;
    } cases[] = {
        {"under /dev", QStringLiteral("/dev/ttyUSB0"), QStringLiteral("LCK..ttyUSB0"), true},
        {"a pty", QStringLiteral("/dev/pts/3"), QStringLiteral("LCK..pts_3"), true},
        {"elsewhere", QStringLiteral("/tmp/d/vt480"), QStringLiteral("LCK.._tmp_d_vt480"), true},
        {"255 bytes", dir + QString(245, QLatin1Char('x')),
         QStringLiteral("LCK.._tmp_") + QString(245, QLatin1Char('x')), true},
        {"256 bytes", dir + QString(246, QLatin1Char('x')),
         QStringLiteral("LCK.._tmp_") + QString(246, QLatin1Char('x')), false},
        // Counted in bytes: each of these characters takes three.
        {"81 wide characters, 253 bytes", dir + QString(81, QChar(0x4E2D)),
         QStringLiteral("LCK.._tmp_") + QString(81, QChar(0x4E2D)), true},
        {"82 wide characters, 256 bytes", dir + QString(82, QChar(0x4E2D)),
         QStringLiteral("LCK.._tmp_") + QString(82, QChar(0x4E2D)), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LockFileName(c.device), c.lock);
        EXPECT_EQ(LockFileNameFits(c.device), c.fits);
    }
}

TEST(KindOf, ComesFromTheKernelsNameAndType)
{
    const struct
    {
        const char *name;
        const char *type;
        PortKind kind;
    } cases[] = {
        {"ttyUSB0", "", PortKind::UsbSerial}, {"ttyACM2", "", PortKind::CdcAcm},
        {"ttyS0", "4\n", PortKind::OnBoard},  {"ttyS1", "0\n", PortKind::NoUart},
        {"ttyS2", "", PortKind::OnBoard},     {"ttyAMA0", "", PortKind::Other},
        {"ttyAMA1", "0\n", PortKind::NoUart},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindOf(QString::fromLatin1(c.name), QByteArray(c.type)), c.kind);
    }
}

// The real serial control over a port list of the test's own and the environment.
class PortTargetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.isValid());
        ASSERT_TRUE(dir.isValid());
        Unset();
        comm.setPortList([this] { return ports; });
    }
    void TearDown() override { Unset(); }

    // The open reaches the pseudo-terminal: what goes out arrives at its other end.
    void ExpectOpensThePty()
    {
        const CommResult opened = comm.setPortOpen(true);
        ASSERT_TRUE(opened) << opened.reason.toStdString();
        ASSERT_TRUE(comm.Output(QByteArray::fromHex("ff00")));
        EXPECT_EQ(pty.read(2), QByteArray::fromHex("ff00"));
    }

    static void Unset()
    {
        for (int n = 1; n <= kComPorts; ++n)
            qunsetenv(QStringLiteral("VT480_COM%1").arg(n).toLatin1().constData());
    }

    PtyPair pty;
    QTemporaryDir dir; // private to the test, for the links it makes
    QList<SystemPort> ports;
    QtSerialControl comm;
};

TEST_F(PortTargetsTest, EveryOpenReadsTheListAndTheEnvironmentAfresh)
{
    ports = {kUsb0};
    qputenv("VT480_COM2", "pts/7");
    EXPECT_EQ(Devices(comm.PortTargets(), 3), QStringList({"/dev/ttyUSB0", "/dev/pts/7", ""}));
    EXPECT_EQ(comm.deviceName(), QStringLiteral("/dev/ttyUSB0"));

    // Past the last port the open fails as for a missing device, before any device is tried.
    ASSERT_TRUE(comm.setCommPort(3));
    EXPECT_EQ(comm.deviceName(), QString());
    const CommResult nothing = comm.setPortOpen(true);
    EXPECT_EQ(nothing.error, CommError::NoSuchDevice);
    EXPECT_TRUE(nothing.reason.startsWith(QStringLiteral("COM3: ")))
        << nothing.reason.toStdString();
    EXPECT_FALSE(comm.PortOpen());

    // A device plugged in now is found at the next open.
    ports << SystemPort{pty.slavePath(), PortKind::CdcAcm, {}};
    ExpectOpensThePty();
    EXPECT_EQ(comm.deviceName(), pty.slavePath());
}

// A name the user made, in a directory of the test's own, that is not UTF-8: the bytes still
// lead to the device.
TEST_F(PortTargetsTest, ANameThatIsNotUtf8OpensTheDeviceItLeadsTo)
{
    const QByteArray link = QFile::encodeName(dir.path()) + "/adapter-\xff\xfe";
    ASSERT_EQ(::symlink(QFile::encodeName(pty.slavePath()).constData(), link.constData()), 0);
    // Qt cannot name the link to remove it with its directory.
    const struct Unlink
    {
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } unlink{link};
    qputenv("VT480_COM1", link);

    EXPECT_EQ(comm.PortTargets().value(0).device, pty.slavePath());
    ExpectOpensThePty();
}

// Qt SerialPort cannot lock a device whose lock file name would be longer than a file name may
// be; the open says so instead of calling the port busy.
TEST_F(PortTargetsTest, ANameTooLongForItsLockFileIsToldAsSuch)
{
    // "LCK.." and the path with its slashes made underscores: 255 bytes fit, 256 do not.
    const QString prefix = dir.path() + QLatin1Char('/');
    const int longest = kLongestFileName - 5 - static_cast<int>(prefix.size());
    ASSERT_GT(longest, 1);
    ASSERT_LE(longest + 1, kLongestFileName);
    const QString fits = prefix + QString(longest, QLatin1Char('f'));
    const QString tooLong = prefix + QString(longest + 1, QLatin1Char('t'));
    ASSERT_TRUE(QFile::link(pty.slavePath(), fits));
    ASSERT_TRUE(QFile::link(pty.slavePath(), tooLong));

    qputenv("VT480_COM1", QFile::encodeName(tooLong));
    const CommResult refused = comm.setPortOpen(true);
    EXPECT_EQ(refused.error, CommError::NameTooLong) << refused.reason.toStdString();
    EXPECT_TRUE(refused.reason.startsWith(tooLong + QStringLiteral(": ")));
    EXPECT_TRUE(refused.reason.contains(QStringLiteral("too long")));
    EXPECT_FALSE(comm.PortOpen());

    qputenv("VT480_COM1", QFile::encodeName(fits));
    ExpectOpensThePty();
}

#endif

} // namespace
} // namespace vt480
