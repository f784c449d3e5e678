// The device-server URLs (tcp://HOST:PORT[/UNIT], rtu+tcp://HOST:PORT) over arbitrary texts, as
// the operator or a VT480_COMn variable may give them. What must hold:
//   - a name is either read, with a host, a port from 1 to 65535 and a unit only over tcp://, or
//     refused with a reason; only a name that starts with one of the two schemes is read;
//   - what was read, written out again, reads the same.
//
// Input: the text, as UTF-8 and again as Latin-1 (every byte one character).

#include "fuzz_target.h"

#include "serial/network_device.h"

#include <QString>

namespace vt480::fuzz {
namespace {

QString Written(const NetworkDevice &device)
{
    const bool rtu = device.framing == NetworkDevice::Framing::Rtu;
    const QString host = device.host.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + device.host + QLatin1Char(']')
                             : device.host;
    QString url = (rtu ? QStringLiteral("rtu+tcp://") : QStringLiteral("tcp://")) + host +
                  QLatin1Char(':') + QString::number(device.port);
    if (device.unit)
        url += QLatin1Char('/') + QString::number(*device.unit);
    return url;
}

void Check(const QString &text)
{
    const ParsedNetworkDevice parsed = ParseNetworkDevice(text);
    FUZZ_CHECK(parsed.device.has_value() == parsed.error.isEmpty());
    if (!parsed.device)
        return;
    const NetworkDevice &device = *parsed.device;
    FUZZ_CHECK(IsNetworkDeviceName(text));
    FUZZ_CHECK(!device.host.isEmpty());
    FUZZ_CHECK(device.port >= 1);
    FUZZ_CHECK(device.framing == NetworkDevice::Framing::ModbusTcp || !device.unit);

    const ParsedNetworkDevice again = ParseNetworkDevice(Written(device));
    FUZZ_CHECK(again.device.has_value());
    FUZZ_CHECK(again.device->framing == device.framing);
    FUZZ_CHECK(again.device->host == device.host);
    FUZZ_CHECK(again.device->port == device.port);
    FUZZ_CHECK(again.device->unit == device.unit);
}

} // namespace

int NetworkDeviceTarget(const uint8_t *data, size_t size)
{
    const auto *chars = reinterpret_cast<const char *>(data);
    const auto length = static_cast<qsizetype>(size);
    Check(QString::fromUtf8(chars, length));
    Check(QString::fromLatin1(chars, length));
    return 0;
}

} // namespace vt480::fuzz
