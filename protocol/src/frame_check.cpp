#include "protocol/frame_check.h"

namespace vt480 {

std::optional<FrameCheck> Crc16(std::span<const uint8_t> cmdstring, int16_t j)
{
    if (j >= 0 && static_cast<size_t>(j) >= cmdstring.size())
        return std::nullopt;
    uint16_t c = 0xFFFF;
    for (int i = 0; i <= j; ++i) {
        c ^= cmdstring[static_cast<size_t>(i)];
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    }
    return FrameCheck{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)};
}

void AppendCheck(std::vector<uint8_t> &frame)
{
    // The last index is always inside the frame (or below 0 for none), so the check is there.
    const FrameCheck check =
        Crc16(frame, static_cast<int16_t>(frame.size()) - 1).value_or(FrameCheck{});
    frame.push_back(check.HiByte);
    frame.push_back(check.LoByte);
}

std::string FormatHex(uint8_t bb)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[bb >> 4], digits[bb & 0x0F]};
}

std::string SentFrameHex(std::span<const uint8_t> frame)
{
    std::string text;
    text.reserve(frame.size() * 3);
    for (uint8_t b : frame) {
        text += FormatHex(b);
        text += ' ';
    }
    return text;
}

std::string ReceivedHex(std::span<const uint8_t> reply)
{
    std::string text;
    text.reserve(reply.size() * 3);
    for (uint8_t b : reply) {
        text += ' ';
        text += FormatHex(b);
    }
    return text;
}

} // namespace vt480
