/*
 * Checks the exact bytes of each request the console can build, together with the reply kind and
 * threshold that travel with it. Entry texts first pass through the helpers, which parse and round
 * them, and the results go to the builders, so the tests cover the conversion and the framing as
 * one path. Which helper is used matters, because the same text can yield different bytes.
 */
#include "protocol/numeric.h"
#include "protocol/requests.h"

#include "protocol/frame_check.h"
#include <gtest/gtest.h>

#include <string>

namespace vt480 {
namespace {

// Entry texts converted the way the senders convert them.
uint8_t Down(const char *text)
{
    return RoundedDownByte(ParseNumber(text).value()).value();
}
uint8_t Nearest(const char *text)
{
    return RoundedByte(ParseNumber(text).value()).value();
}
// Negative settings become two's complement register values: "-10" gives 65536 - 10 = 65526, sent
// as FF F6.
uint16_t Setting(const char *text)
{
    return RegisterValue(ParseNumber(text).value()).value();
}

TEST(Requests, FramesKindsAndThresholds)
{
    struct Case
    {
        const char *name;
        Request request;
        std::array<uint8_t, 8> frame;
        int16_t kind;
        int16_t threshold;
    };
    // The second argument of SettingWrite selects the register in steps of two from 0A00, so 3
    // gives 0A06. An address change goes to the old address and carries the new one as its value.
    const Case cases[] = {
        {"address read", AddressRead(), {0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81}, 6, 6},
        {"register read 1 3 0 7",
         RegisterRead(Down("1"), Nearest("3"), Down("0"), Down("7")),
         {0x01, 0x03, 0x00, 0x00, 0x00, 0x07, 0x04, 0x08},
         1,
         19},
        {"alarm high 500",
         SettingWrite(Nearest("1"), 0, Setting("500")),
         {0x01, 0x06, 0x0A, 0x00, 0x01, 0xF4, 0x8A, 0x05},
         6,
         6},
        {"alarm high 999",
         SettingWrite(Nearest("1"), 0, Setting("999")),
         {0x01, 0x06, 0x0A, 0x00, 0x03, 0xE7, 0xCA, 0xA8},
         6,
         6},
        {"correction -10",
         SettingWrite(Nearest("1"), 3, Setting("-10")),
         {0x01, 0x06, 0x0A, 0x06, 0xFF, 0xF6, 0xAB, 0xA5},
         6,
         6},
        {"correction -5",
         SettingWrite(Nearest("1"), 3, Setting("-5")),
         {0x01, 0x06, 0x0A, 0x06, 0xFF, 0xFB, 0x6A, 0x60},
         6,
         6},
        {"address change 1 to 5",
         AddressChange(Down("1"), Down("5")),
         {0x01, 0x06, 0x0B, 0x00, 0x00, 0x05, 0x4B, 0xED},
         5,
         6},
        {"device information",
         DeviceInfoRead(Nearest("1")),
         {0x01, 0x26, 0x00, 0x00, 0x00, 0x05, 0xC8, 0x0E},
         7,
         16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both frames are compared as hex text, so a failure prints readable bytes.
        EXPECT_EQ(SentFrameHex(c.request.frame), SentFrameHex(c.frame));
        EXPECT_EQ(c.request.replyKind, c.kind);
        EXPECT_EQ(c.request.threshold, c.threshold);
    }
}

TEST(Requests, RegisterReadThresholdFollowsTheCount)
{
    // The threshold is 5 + 2 * count, the length of the whole reply. A count of 255 gives 515,
    // which no longer fits a byte, and a count of 0 still gives the 5 bytes around the data.
    const std::pair<uint8_t, int16_t> cases[] = {{1, 7}, {7, 19}, {15, 35}, {0, 5}, {255, 515}};
    for (const auto &[count, threshold] : cases)
        EXPECT_EQ(RegisterRead(1, 3, 0, count).threshold, threshold) << int(count);
}

TEST(Requests, EachRequestTakesItsOwnRounding)
{
    // The register read rounds the station down, the setting write and the information read
    // round it to nearest.
    EXPECT_EQ(RegisterRead(Down("2.9"), 3, 0, 7).frame[0], 2);
    EXPECT_EQ(SettingWrite(Nearest("2.9"), 0, 0).frame[0], 3);
    EXPECT_EQ(DeviceInfoRead(Nearest("2.9")).frame[0], 3);
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    EXPECT_EQ(RegisterRead(1, Nearest("2.5"), 0, 7).frame[1], 2);
    EXPECT_EQ(RegisterRead(1, Nearest("3.5"), 0, 7).frame[1], 4);

    // Settings follow the same rule for halves: 12.5 becomes 12, split into 00 and 0C, and 13.5
    // becomes 14, or 0E.
    const Request low = SettingWrite(1, 1, Setting("12.5"));
    EXPECT_EQ(low.frame[3], 0x02);
    EXPECT_EQ(low.frame[4], 0x00);
    EXPECT_EQ(low.frame[5], 0x0C);
    EXPECT_EQ(SettingWrite(1, 1, Setting("13.5")).frame[5], 0x0E);
    EXPECT_EQ(SettingWrite(1, 2, 0).frame[3], 0x04);
}

} // namespace
} // namespace vt480
