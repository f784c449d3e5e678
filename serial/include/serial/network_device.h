#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace vt480 {

// A controller behind a serial device server, named by a URL in place of a serial device:
//   rtu+tcp://HOST:PORT       the RTU frames go over the connection as they are on the line
//   tcp://HOST:PORT[/UNIT]    Modbus TCP; the unit id is UNIT, else each request's address byte
// HOST is a name, an IPv4 address or an IPv6 address in brackets.
struct NetworkDevice
{
    enum class Framing { Rtu, ModbusTcp };

    Framing framing = Framing::Rtu;
    QString host; // IPv6 addresses without their brackets
    quint16 port = 0;
    std::optional<uint8_t> unit;
};

// Whether the device name is a network one (tcp:// or rtu+tcp://), well formed or not.
bool IsNetworkDeviceName(const QString &device);

struct ParsedNetworkDevice
{
    std::optional<NetworkDevice> device; // nothing when the name is not a well-formed URL
    QString error;                       // what is wrong with it, in the operator's terms
    QString windowError;                 // the same in the window's language
};
ParsedNetworkDevice ParseNetworkDevice(const QString &device);

} // namespace vt480
