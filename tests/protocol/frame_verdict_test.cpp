/*
 * Checks how received bytes are judged: whether a frame of a given length carries its right check,
 * how long the normal reply to a request will be, and whether the bytes are an exception reply.
 * Frames are written as hex digits and turned into bytes by Hex.
 */
#include "protocol/frame_verdict.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vt480 {
namespace {

// Takes two digits at a time; an odd digit at the end is dropped.
std::vector<uint8_t> Hex(std::string_view text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(
            static_cast<uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// The checks were made with an independent CRC-16/MODBUS routine; 01 83 02 C0 F1 is the exception
// reply that Modbus guides print as their example.
TEST(HoldsCheckedFrame, JudgesTheFirstLengthBytes)
{
    struct Case
    {
        const char *name;
        const char *bytes;
        size_t length;
        bool holds;
    };
    // Bytes beyond the given length are ignored, and fewer bytes than the length fail. "FFFF" is
    // the CRC of an empty body, so it would match itself if a frame without a body were allowed.
    const Case cases[] = {
        {"seven registers", "01030E00EB0000000103E700000005FFF680C3", 19, true},
        {"seven registers, noise behind", "01030E00EB0000000103E700000005FFF680C30055", 19, true},
        {"check low byte spoiled", "01030E00EB0000000103E700000005FFF681C3", 19, false},
        {"check bytes swapped", "01030E00EB0000000103E700000005FFF6C380", 19, false},
        {"one byte short", "01030E00EB0000000103E700000005FFF680", 19, false},
        {"exception", "018302C0F1", 5, true},
        {"the check alone", "FFFF", 2, false},
        {"nothing", "", 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HoldsCheckedFrame(Hex(c.bytes), c.length), c.holds) << c.name;
}

TEST(NormalReplyLength, FollowsTheFunctionAndCount)
{
    struct Case
    {
        const char *request;
        size_t length;
    };
    // A register read of n gives 5 + 2n bytes, so 7 gives 19 and 125 gives 255. Function 06 echoes
    // 8 bytes, and 0x26 gives 3 + 11 + 2 = 16. Zero means no length is known, as for 0 or 126
    // registers, function 05 or a request cut short.
    const Case cases[] = {
        {"010300000007", 19},   {"FA0300000001", 7}, {"01030000007D", 255},
        {"01030000007E", 0},    {"010300000000", 0}, {"01060A000064", 8},
        {"01260000000500", 16}, {"010400000001", 7}, {"010500000001", 0}, {"0103000000", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormalReplyLength(Hex(c.request)), c.length) << c.request;
}

TEST(ExceptionCode, OnlyAFrameOfTheFunctionWithItsCheck)
{
    // The reply's function byte is the requested one with the top bit set, 0x03 becoming 0x83, and
    // the code follows it.
    EXPECT_EQ(ExceptionCode(Hex("018302C0F1"), 0x03), uint8_t{2});
    EXPECT_EQ(ExceptionCode(Hex("018302C0F1AA"), 0x03), uint8_t{2});
    EXPECT_EQ(ExceptionCode(Hex("01840182C0"), 0x04), uint8_t{1});
    EXPECT_EQ(ExceptionCode(Hex("018302C0F1"), 0x06), std::nullopt); // another function's
    EXPECT_EQ(ExceptionCode(Hex("018302C0F2"), 0x03), std::nullopt); // check spoiled
    EXPECT_EQ(ExceptionCode(Hex("018302C0"), 0x03), std::nullopt);   // cut short
}

} // namespace
} // namespace vt480
