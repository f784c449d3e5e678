#include "protocol/reply_check.h"

#include "protocol/device.h"
#include "protocol/frame_check.h"

namespace vt480 {

namespace {

constexpr uint8_t kExceptionFlag = 0x80;
// Address, function with the flag, exception code, two check bytes.
constexpr size_t kExceptionLength = 5;
// Address, function, byte count ... two check bytes.
constexpr size_t kReadOverhead = 5;
constexpr size_t kEchoLength = 8;

uint16_t Word(std::span<const uint8_t> frame, size_t at)
{
    return static_cast<uint16_t>(frame[at] << 8 | frame[at + 1]);
}

ReplyCheck Mismatch(ReplyCheck check, ReplyVerdict verdict, uint8_t found, uint8_t wanted)
{
    check.verdict = verdict;
    check.found = found;
    check.wanted = wanted;
    return check;
}

} // namespace

bool HoldsCheckedFrame(std::span<const uint8_t> bytes, size_t length)
{
    if (length < 3 || bytes.size() < length)
        return false;
    const auto check = Crc16(bytes, static_cast<int16_t>(length - 3));
    return check && check->HiByte == bytes[length - 2] && check->LoByte == bytes[length - 1];
}

std::optional<uint8_t> ExceptionCode(std::span<const uint8_t> bytes, uint8_t function)
{
    if (bytes.size() < kExceptionLength || bytes[1] != (function | kExceptionFlag) ||
        !HoldsCheckedFrame(bytes, kExceptionLength))
        return std::nullopt;
    return bytes[2];
}

size_t ExpectedReplyLength(std::span<const uint8_t> request)
{
    if (request.size() < 6)
        return 0;
    const size_t count = Word(request, 4);
    // Modbus reads 1 to 2000 bits or 1 to 125 registers, at most 250 value bytes; any other
    // count is refused with an exception.
    const auto read = [](size_t bytes) {
        return bytes >= 1 && bytes <= 250 ? kReadOverhead + bytes : 0;
    };
    switch (request[1]) {
    case 0x01:
    case 0x02:
        return read((count + 7) / 8);
    case 0x03:
    case 0x04:
        return read(2 * count);
    case 0x05:
    case 0x06:
        return kEchoLength;
    case kDeviceInfoFunction:
        return kDeviceInfoReplyLength;
    default:
        return 0;
    }
}

ReplyCheck CheckReply(std::span<const uint8_t> request, std::span<const uint8_t> received)
{
    ReplyCheck check;
    check.received = received.size();
    if (request.size() < 6)
        return check;
    const uint8_t function = request[1];
    const bool exception = received.size() >= 2 && received[1] == (function | kExceptionFlag) &&
                           function < kExceptionFlag;
    check.expected = exception ? kExceptionLength : ExpectedReplyLength(request);
    if (check.expected == 0 || received.size() < check.expected)
        return check;

    const auto reply = received.first(check.expected);
    if (!HoldsCheckedFrame(reply, reply.size())) {
        check.verdict = ReplyVerdict::BadCheck;
        return check;
    }
    if (request[0] != kAddressReadStation && reply[0] != request[0])
        return Mismatch(check, ReplyVerdict::WrongAddress, reply[0], request[0]);
    if (exception) {
        check.verdict = ReplyVerdict::Exception;
        check.exception = reply[2];
        return check;
    }
    if (reply[1] != function)
        return Mismatch(check, ReplyVerdict::WrongFunction, reply[1], function);
    switch (function) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04: {
        const auto count = static_cast<uint8_t>(check.expected - kReadOverhead);
        if (reply[2] != count)
            return Mismatch(check, ReplyVerdict::WrongByteCount, reply[2], count);
        break;
    }
    case 0x05:
    case 0x06:
        for (size_t i = 2; i < 6; ++i) {
            if (reply[i] != request[i]) {
                check.verdict = ReplyVerdict::WrongEcho;
                return check;
            }
        }
        break;
    default:
        // The device-information reply carries its text at a fixed place; its third byte is
        // not relied on.
        break;
    }
    check.verdict = ReplyVerdict::Good;
    return check;
}

std::string_view ExceptionName(uint8_t code)
{
    switch (code) {
    case 1:
        return "illegal function";
    case 2:
        return "illegal data address";
    case 3:
        return "illegal data value";
    case 4:
        return "server device failure";
    case 5:
        return "acknowledge";
    case 6:
        return "server device busy";
    case 8:
        return "memory parity error";
    case 10:
        return "gateway path unavailable";
    case 11:
        return "gateway target device failed to respond";
    default:
        return "unknown exception";
    }
}

std::string DescribeReply(const ReplyCheck &check)
{
    const auto mismatch = [&](const char *what) {
        return std::string(what) + " (" + std::to_string(check.found) + ", expected " +
               std::to_string(check.wanted) + ")";
    };
    switch (check.verdict) {
    case ReplyVerdict::Good:
        return "good";
    case ReplyVerdict::Incomplete:
        if (check.expected == 0)
            return "incomplete (" + std::to_string(check.received) + " bytes)";
        return "incomplete (" + std::to_string(check.received) + " of " +
               std::to_string(check.expected) + " bytes)";
    case ReplyVerdict::BadCheck:
        return "bad check";
    case ReplyVerdict::Exception:
        return "exception " + std::to_string(check.exception) + " (" +
               std::string(ExceptionName(check.exception)) + ")";
    case ReplyVerdict::WrongAddress:
        return mismatch("wrong address");
    case ReplyVerdict::WrongFunction:
        return mismatch("wrong function");
    case ReplyVerdict::WrongByteCount:
        return mismatch("wrong byte count");
    case ReplyVerdict::WrongEcho:
        return "echo differs from the request";
    }
    return "unknown";
}

} // namespace vt480
