#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vt480 {

// The two check bytes of a Modbus RTU frame, named by the console's state that keeps them:
// HiByte is the check's low-order byte and goes on the wire first, LoByte the high-order byte.
struct FrameCheck
{
    uint8_t HiByte = 0;
    uint8_t LoByte = 0;
    friend bool operator==(const FrameCheck &, const FrameCheck &) = default;
};

// CRC-16/MODBUS (Width = 16, Poly = 0x8005, Init = 0xffff, RefIn = RefOut = true, XorOut = 0)
// over cmdstring[0] .. cmdstring[j]. j below 0 covers no bytes and gives FF FF; an index past the
// end gives nullopt, so that the caller keeps the check it had.
std::optional<FrameCheck> Crc16(std::span<const uint8_t> cmdstring, int16_t j);

// Closes a frame for sending: appends the CRC-16/MODBUS of its bytes, low-order byte first.
void AppendCheck(std::vector<uint8_t> &frame);

// One byte as exactly two upper-case hexadecimal digits.
std::string FormatHex(uint8_t bb);

// The hex text of a request as shown in txtCommand: one space after every byte, the last included.
std::string SentFrameHex(std::span<const uint8_t> frame);

// The hex text of received bytes as shown in txtState: one space before every byte.
std::string ReceivedHex(std::span<const uint8_t> reply);

} // namespace vt480
