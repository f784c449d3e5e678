#pragma once

// Bytes written as hex in tests and benchmarks, and the check of a frame, on the protocol's own
// hex text and CRC-16/MODBUS.

#include "sim/request.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>
#include <string_view>

namespace vt480::test {

using sim::Bytes;

// The bytes of hex text, blanks between them or not: "01 03 0E" or "01030E".
Bytes FromHex(std::string_view text);
// The bytes of hex text as a QByteArray, for what the console sends and receives; as
// QByteArray::fromHex, whatever is not a hex digit is skipped.
QByteArray Hex(const char *text);
// A request body with its check appended, low-order byte first, as a master sends it.
Bytes Framed(std::string_view body);

// A QByteArray's bytes, and bytes as a QByteArray.
std::span<const uint8_t> BytesOf(const QByteArray &bytes);
QByteArray ToQByteArray(std::span<const uint8_t> bytes);

// Received bytes as the console shows them in txtState: one space before every byte.
QString ShownHex(std::span<const uint8_t> bytes);
QString ShownHex(const QByteArray &bytes);

// Whether the bytes end in the CRC-16/MODBUS of the bytes before them.
bool CheckMatches(std::span<const uint8_t> frame);
bool CheckMatches(const QByteArray &frame);

} // namespace vt480::test
