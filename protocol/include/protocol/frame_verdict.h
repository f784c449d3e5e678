#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vt480 {

// The device-information reply: address, function, byte count, 11 characters, two check bytes.
inline constexpr size_t kDeviceInfoReplyLength = 16;

// Whether bytes begin with a whole frame of length bytes whose last two are the CRC-16/MODBUS of
// the ones before them, low byte first. Bytes behind the frame are not looked at.
bool HoldsCheckedFrame(std::span<const uint8_t> bytes, size_t length);

// The length of the normal Modbus RTU reply to a request frame: 5 + 2 per register for a register
// read (functions 3 and 4), the 8-byte echo of a single register write (6), 16 bytes for the device
// information (26 hex); 0 for anything else, a frame of fewer than 6 bytes included.
size_t NormalReplyLength(std::span<const uint8_t> request);

// A Modbus exception reply is 5 bytes: address, the function with its top bit set, the exception
// code and the check. Gives the code when bytes begin with one to the given function.
std::optional<uint8_t> ExceptionCode(std::span<const uint8_t> bytes, uint8_t function);

} // namespace vt480
