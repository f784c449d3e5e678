/*
 * Pins down the CRC-16/MODBUS routine and the hex texts made from frames. Crc16 takes the bytes
 * and the index of the last one to cover, and returns the two check bytes low byte first, or
 * nothing when that index lies past the end. SentFrameHex and ReceivedHex differ in which side of
 * each byte the space goes.
 */
#include "protocol/frame_check.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vt480 {
namespace {

// Turns the characters into bytes as they are; the digits are not parsed as hex.
std::vector<uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Check values published for CRC-16/MODBUS and for the frames the console sends.
TEST(Crc16, MatchesKnownVectors)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        FrameCheck check;
    };
    // The CRC of "123456789" is 0x4B37, so the low byte 0x37 comes first, in the order the frames
    // carry it.
    const Case cases[] = {
        {Bytes("123456789"), {0x37, 0x4B}},
        {{0xFA, 0x03, 0x00, 0x00, 0x00, 0x01}, {0x91, 0x81}},
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x07}, {0x04, 0x08}},
        {{0x01, 0x06, 0x0A, 0x00, 0x01, 0xF4}, {0x8A, 0x05}},
        {{0x01, 0x06, 0x0A, 0x06, 0xFF, 0xF6}, {0xAB, 0xA5}},
        {{0x01, 0x06, 0x0B, 0x00, 0x00, 0x05}, {0x4B, 0xED}},
        {{0x01, 0x26, 0x00, 0x00, 0x00, 0x05}, {0xC8, 0x0E}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(SentFrameHex(c.bytes));
        // The index is inclusive, so the whole array ends at size - 1.
        const auto j = static_cast<int16_t>(c.bytes.size() - 1);
        EXPECT_EQ(Crc16(c.bytes, j), c.check);
    }
}

TEST(Crc16, CoversOnlyBytesUpToTheIndex)
{
    // Trailing bytes past j must not take part: the frame's own check bytes follow the body.
    const std::vector<uint8_t> frame = {0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x12, 0x34};
    EXPECT_EQ(Crc16(frame, 5), (FrameCheck{0x91, 0x81}));
}

TEST(Crc16, IndexBelowZeroGivesInitialValue)
{
    // A negative index covers no byte and leaves the starting value 0xFFFF, even for an empty
    // array; that is a result, not an error.
    const std::vector<uint8_t> frame = {0x01, 0x02};
    EXPECT_EQ(Crc16(frame, -1), (FrameCheck{0xFF, 0xFF}));
    EXPECT_EQ(Crc16(frame, -32768), (FrameCheck{0xFF, 0xFF}));
    EXPECT_EQ(Crc16({}, -1), (FrameCheck{0xFF, 0xFF}));
}

TEST(Crc16, IndexPastTheEndIsAnError)
{
    // For three bytes, 2 is the last valid index. An empty array has none, so index 0 already
    // fails.
    const std::vector<uint8_t> frame = {0x01, 0x02, 0x03};
    EXPECT_TRUE(Crc16(frame, 2).has_value());
    EXPECT_EQ(Crc16(frame, 3), std::nullopt);
    EXPECT_EQ(Crc16(frame, 32767), std::nullopt);
    EXPECT_EQ(Crc16({}, 0), std::nullopt);
}

TEST(HexText, FormatHexIsTwoUpperCaseDigits)
{
    const std::pair<uint8_t, std::string_view> cases[] = {
        {0, "00"}, {9, "09"}, {10, "0A"}, {15, "0F"}, {16, "10"}, {160, "A0"}, {255, "FF"},
    };
    for (const auto &[byte, text] : cases)
        EXPECT_EQ(FormatHex(byte), text) << int(byte);
}

TEST(HexText, SentFramePutsASpaceAfterEveryByte)
{
    const std::vector<uint8_t> frame = {0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81};
    const std::string text = SentFrameHex(frame);
    EXPECT_EQ(text, "FA 03 00 00 00 01 91 81 ");
    EXPECT_EQ(text.size(), 24u);
    EXPECT_EQ(SentFrameHex({}), "");
}

TEST(HexText, ReceivedPutsASpaceBeforeEveryByte)
{
    const std::vector<uint8_t> bytes = {0x00, 0x0F, 0x10, 0xFF};
    EXPECT_EQ(ReceivedHex(bytes), " 00 0F 10 FF");
    EXPECT_EQ(ReceivedHex({}), "");
}

} // namespace
} // namespace vt480
