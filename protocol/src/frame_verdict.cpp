#include "protocol/frame_verdict.h"

#include "protocol/frame_check.h"

namespace vt480 {

namespace {
constexpr size_t kExceptionLength = 5;
constexpr uint8_t kExceptionFlag = 0x80;
} // namespace

bool HoldsCheckedFrame(std::span<const uint8_t> bytes, size_t length)
{
    if (length < 3 || bytes.size() < length)
        return false;
    const auto check = Crc16(bytes, static_cast<int16_t>(length - 3));
    return check && check->HiByte == bytes[length - 2] && check->LoByte == bytes[length - 1];
}

size_t NormalReplyLength(std::span<const uint8_t> request)
{
    if (request.size() < 6)
        return 0;
    switch (request[1]) {
    case 0x03:
    case 0x04: {
        const size_t count = request[4] * 256u + request[5];
        // One reply carries at most 125 registers; its byte count is a single byte.
        return count >= 1 && count <= 125 ? 5 + 2 * count : 0;
    }
    case 0x06:
        return 8;
    case 0x26:
        return kDeviceInfoReplyLength;
    default:
        return 0;
    }
}

std::optional<uint8_t> ExceptionCode(std::span<const uint8_t> bytes, uint8_t function)
{
    if (bytes.size() < kExceptionLength || bytes[1] != (function | kExceptionFlag) ||
        !HoldsCheckedFrame(bytes, kExceptionLength))
        return std::nullopt;
    return bytes[2];
}

} // namespace vt480
