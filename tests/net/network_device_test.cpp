// Device names of serial device servers: what a COM number may name, and what the port list says
// of it before anything connects.

#include "serial/network_device.h"
#include "serial/port_devices.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace vt480 {
namespace {

using Framing = NetworkDevice::Framing;

TEST(NetworkDevice, ReadsEveryFormOfAWellFormedName)
{
    struct Case
    {
        const char *name;
        Framing framing;
        const char *host;
        quint16 port;
        std::optional<uint8_t> unit;
    };
    const Case cases[] = {
        {"rtu+tcp://127.0.0.1:4001", Framing::Rtu, "127.0.0.1", 4001, std::nullopt},
        {"tcp://127.0.0.1:502", Framing::ModbusTcp, "127.0.0.1", 502, std::nullopt},
        {"tcp://gateway-2.cabinet.local:502/1", Framing::ModbusTcp, "gateway-2.cabinet.local", 502,
         1},
        {"tcp://localhost:65535/247", Framing::ModbusTcp, "localhost", 65535, 247},
        {"tcp://localhost:1/0", Framing::ModbusTcp, "localhost", 1, 0},
        {"tcp://localhost:1/255", Framing::ModbusTcp, "localhost", 1, 255},
        {"rtu+tcp://[::1]:4001", Framing::Rtu, "::1", 4001, std::nullopt},
        {"TCP://LocalHost:502", Framing::ModbusTcp, "LocalHost", 502, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_TRUE(IsNetworkDeviceName(name));
        const ParsedNetworkDevice parsed = ParseNetworkDevice(name);
        ASSERT_TRUE(parsed.device) << parsed.error.toStdString();
        EXPECT_EQ(parsed.device->framing, c.framing);
        EXPECT_EQ(parsed.device->host, QString::fromLatin1(c.host));
        EXPECT_EQ(parsed.device->port, c.port);
        EXPECT_EQ(parsed.device->unit, c.unit);
    }
}

TEST(NetworkDevice, RefusesEverythingElseWithAReason)
{
    const char *const malformed[] = {
        "tcp://",
        "tcp://127.0.0.1",            // no port
        "tcp://:502",                 // no host
        "tcp://127.0.0.1:",           // empty port
        "tcp://127.0.0.1:0",          // port 0
        "tcp://127.0.0.1:65536",      // port past 65535
        "tcp://127.0.0.1:0502000",    // too many digits
        "tcp://127.0.0.1:+502",       // a sign
        "tcp://127.0.0.1:50 2",       // a blank
        "tcp://127.0.0.1:502/",       // a slash and no unit
        "tcp://127.0.0.1:502/256",    // unit past 255
        "tcp://127.0.0.1:502/-1",     // negative unit
        "tcp://127.0.0.1:502/1/2",    // more path
        "tcp://127.0.0.1:502?unit=1", // a query
        "rtu+tcp://127.0.0.1:4001/1", // the RTU frames carry their own address
        "tcp://user@host:502",        // user information
        "tcp://ho_st:502",            // not a host name
        "tcp://-host:502",
        "tcp://host..local:502",
        "tcp://h\xc3\xb6st:502", // not ASCII
        "tcp://[127.0.0.1]:502", // brackets around IPv4
        "tcp://[::1:502",        // bracket not closed
        "tcp://[::1]502",        // no colon after the bracket
        "tcp://::1:502",         // IPv6 without brackets
    };
    for (const char *name : malformed) {
        SCOPED_TRACE(name);
        const ParsedNetworkDevice parsed = ParseNetworkDevice(QString::fromUtf8(name));
        EXPECT_FALSE(parsed.device);
        EXPECT_FALSE(parsed.error.isEmpty());
        // The window says it in Chinese: no English word of the command line's reason is left.
        EXPECT_FALSE(parsed.windowError.contains(
            QRegularExpression(QStringLiteral("\\b(the|is|not|must)\\b"))))
            << parsed.windowError.toStdString();
        EXPECT_TRUE(parsed.windowError.contains(
            QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
            << parsed.windowError.toStdString();
    }
}

TEST(NetworkDevice, OnlyTheTwoSchemesAreNetworkNames)
{
    for (const char *name : {"/dev/ttyUSB0", "COM3", "udp://127.0.0.1:502", "tcp:/x:1", "tcp", ""})
        EXPECT_FALSE(IsNetworkDeviceName(QString::fromLatin1(name))) << name;
}

// The port list words a serial device server as such, and a malformed name as not there.
TEST(NetworkDevice, StatusOfANetworkNameProbesNothing)
{
    const DeviceStatus server = StatusOf(QStringLiteral("tcp://127.0.0.1:502/1"));
    EXPECT_TRUE(server.network);
    EXPECT_TRUE(server.present);
    EXPECT_TRUE(server.mayOpen);

    const DeviceStatus malformed = StatusOf(QStringLiteral("rtu+tcp://127.0.0.1:99999"));
    EXPECT_TRUE(malformed.network);
    EXPECT_FALSE(malformed.present);

    EXPECT_FALSE(StatusOf(QStringLiteral("/dev/null")).network);
}

} // namespace
} // namespace vt480
