/*
 * Recognizes the URL form of a device name and parses it into framing, host, port and optional
 * unit. ParseNetworkDevice works from left to right, cutting the scheme and then the host off the
 * front of one view, and returns at the first fault with its text in English and in the window's
 * language. It works on text alone: no name is looked up and no connection is made.
 */
#include "serial/network_device.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QStringList>

namespace vt480 {
namespace {

const QString kRtuScheme = QStringLiteral("rtu+tcp://");
const QString kModbusTcpScheme = QStringLiteral("tcp://");

// A decimal number of at most maxDigits digits within min .. max, nothing else.
std::optional<uint32_t> NumberIn(QStringView text, int maxDigits, uint32_t min, uint32_t max)
{
    // The length check also keeps the sum below from overflowing: callers allow at most 5 digits,
    // so it never passes 99999. Leading zeros count as digits: as a port, "00502" gives 502 while
    // "000502" is refused.
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    uint32_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c.unicode() - '0');
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

// A host name as DNS allows it: dot-separated labels of letters, digits and inner hyphens.
bool IsHostName(QStringView host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (const QStringView label : host.split(QLatin1Char('.'))) {
        // split keeps empty parts, so "a..b" and a name with a trailing dot fail here on the empty
        // label.
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            // isLetterOrNumber accepts letters of other scripts too, hence the ASCII bound.
            if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('-')))
                return false;
        }
    }
    return true;
}

ParsedNetworkDevice Failure(const QString &error, const char *windowError)
{
    // The context must be the one in the callers' QT_TRANSLATE_NOOP marks, or the lookup misses
    // the translation and gives the source text back.
    return {std::nullopt, error, QCoreApplication::translate("vt480::NetworkDevice", windowError)};
}

} // namespace

bool IsNetworkDeviceName(const QString &device)
{
    return device.startsWith(kRtuScheme, Qt::CaseInsensitive) ||
           device.startsWith(kModbusTcpScheme, Qt::CaseInsensitive);
}

ParsedNetworkDevice ParseNetworkDevice(const QString &device)
{
    NetworkDevice parsed;
    QStringView rest(device);
    if (device.startsWith(kRtuScheme, Qt::CaseInsensitive)) {
        parsed.framing = NetworkDevice::Framing::Rtu;
        rest = rest.mid(kRtuScheme.size());
    } else if (device.startsWith(kModbusTcpScheme, Qt::CaseInsensitive)) {
        parsed.framing = NetworkDevice::Framing::ModbusTcp;
        rest = rest.mid(kModbusTcpScheme.size());
    } else {
        return Failure(QStringLiteral("not a tcp:// or rtu+tcp:// address"),
                       QT_TRANSLATE_NOOP("vt480::NetworkDevice", "不是 tcp:// 或 rtu+tcp:// 地址"));
    }

    // HOST ends at the colon before the port; an IPv6 address carries its colons in brackets.
    qsizetype hostEnd = -1;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        // With no closing bracket the address is built from an empty string and has no IPv6
        // protocol, so the one test below catches both a missing bracket and a wrong address.
        const QHostAddress address(close < 0 ? QString() : rest.mid(1, close - 1).toString());
        if (address.protocol() != QAbstractSocket::IPv6Protocol)
            return Failure(
                QStringLiteral("the host in brackets is not an IPv6 address"),
                QT_TRANSLATE_NOOP("vt480::NetworkDevice", "方括号中的主机不是 IPv6 地址"));
        parsed.host = address.toString();
        hostEnd = close + 1;
        if (hostEnd >= rest.size() || rest[hostEnd] != QLatin1Char(':'))
            return Failure(QStringLiteral("the port is missing: HOST:PORT"),
                           QT_TRANSLATE_NOOP("vt480::NetworkDevice", "缺少端口号：主机:端口"));
    } else {
        // The first colon ends the host, so an IPv6 address without brackets fails: "fe80::1:502"
        // gives host "fe80" and then ":1:502" as a bad port.
        hostEnd = rest.indexOf(QLatin1Char(':'));
        if (hostEnd < 0)
            return Failure(QStringLiteral("the port is missing: HOST:PORT"),
                           QT_TRANSLATE_NOOP("vt480::NetworkDevice", "缺少端口号：主机:端口"));
        const QStringView host = rest.left(hostEnd);
        if (!IsHostName(host))
            return host.isEmpty()
                       ? Failure(QStringLiteral("the host is missing: HOST:PORT"),
                                 QT_TRANSLATE_NOOP("vt480::NetworkDevice", "缺少主机：主机:端口"))
                       : ParsedNetworkDevice{std::nullopt,
                                             QStringLiteral("\"%1\" is not a host name or address")
                                                 .arg(host.toString()),
                                             QCoreApplication::translate("vt480::NetworkDevice",
                                                                         "“%1”不是主机名或地址")
                                                 .arg(host.toString())};
        parsed.host = host.toString();
    }
    rest = rest.mid(hostEnd + 1);

    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const auto port = NumberIn(slash < 0 ? rest : rest.left(slash), 5, 1, 65535);
    if (!port)
        return Failure(QStringLiteral("the port must be a number from 1 to 65535"),
                       QT_TRANSLATE_NOOP("vt480::NetworkDevice", "端口号须为 1 到 65535 的数"));
    parsed.port = static_cast<quint16>(*port);

    if (slash >= 0) {
        if (parsed.framing == NetworkDevice::Framing::Rtu)
            return Failure(QStringLiteral("rtu+tcp:// takes no unit id: the frames carry the "
                                          "address"),
                           QT_TRANSLATE_NOOP("vt480::NetworkDevice",
                                             "rtu+tcp:// 不带单元标识：帧中已含设备地址"));
        // Modbus TCP carries the unit id in one byte; gateways pass 1 .. 247 on to the bus.
        const auto unit = NumberIn(rest.mid(slash + 1), 3, 0, 255);
        if (!unit)
            return Failure(QStringLiteral("the unit id must be a number from 0 to 255"),
                           QT_TRANSLATE_NOOP("vt480::NetworkDevice", "单元标识须为 0 到 255 的数"));
        parsed.unit = static_cast<uint8_t>(*unit);
    }
    return {parsed, {}};
}

} // namespace vt480
