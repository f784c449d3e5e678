/*
 * Table-driven tests of how a Modbus RTU reply is judged against the request that prompted it. Hex
 * turns readable text into bytes, which go to the length prediction, the full verdict, the plain
 * frame check and the exception reader; the description test starts from finished verdicts
 * instead. The length predicted from a request is the same one that CheckReply reports as
 * expected, so the first two tables have to agree. The tests share only constant request texts and
 * can run in any order.
 */
#include "protocol/reply_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt480 {
namespace {

// Bytes from hex text with blanks between them.
std::vector<uint8_t> Hex(const char *text)
{
    std::vector<uint8_t> bytes;
    unsigned value = 0;
    int digits = 0;
    for (const char *p = text; *p; ++p) {
        const char c = *p;
        if (c == ' ')
            continue;
        // Two digits build one byte, high digit first: "F4" gives 15, then 15 * 16 + 4 = 244.
        // Letters must be upper case, because they are counted from 'A'.
        value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
        // Blanks are skipped without touching the digit count, so "01 83" and "0183" give the same
        // bytes. A lone last digit would be dropped, so texts need an even number of digits.
        if (++digits == 2) {
            bytes.push_back(static_cast<uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    return bytes;
}

// The requests as the console sends them.
constexpr const char *kRead7 = "01 03 00 00 00 07 04 08";
// One register makes the shortest register reply, 7 bytes, which keeps the address cases small.
constexpr const char *kRead1 = "01 03 00 00 00 01 84 0A";
// The value field 01 F4 is 500. A write is answered by its own echo, so this text also serves as
// the good reply.
constexpr const char *kAlarmHigh500 = "01 06 0A 00 01 F4 8A 05";
// Sent to FA, which is 250, yet a reply from another address is accepted for it.
constexpr const char *kAddressRead = "FA 03 00 00 00 01 91 81";
constexpr const char *kDeviceInfo = "01 26 00 00 00 05 C8 0E";

TEST(ReplyCheck, ExpectedLengthFromTheRequest)
{
    // A register reply is address, function, byte count, two bytes for each register and two check
    // bytes: 7 registers give 3 + 14 + 2 = 19. Bits are packed by eight and rounded up, so 10 bits
    // give 3 + 2 + 2 = 7. A length of 0 means that none can be told from the request. Most
    // requests here lack check bytes, so the length must not depend on them.
    const struct
    {
        const char *request;
        size_t length;
    } cases[] = {
        {kRead7, 19},
        {"01 03 00 00 00 0F", 35},
        {kRead1, 7},
        {"01 04 00 00 00 07", 19},
        {"01 01 00 00 00 0A", 7},   // ten bits in two bytes
        {"01 02 07 D0 07 D0", 255}, // 2000 bits, the most one reply carries
        {"01 02 07 D0 07 D1", 0},
        {"01 03 00 00 00 7D", 255}, // 125 registers, the most one reply carries
        {"01 03 00 00 00 7E", 0},
        {"01 03 00 00 00 00", 0},
        {kAlarmHigh500, 8},
        {"01 05 00 00 FF 00", 8},
        {kDeviceInfo, 16},
        {"01 10 00 00 00 01", 0},
        {"01 03 00 00 00", 0}, // too short to be a request
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpectedReplyLength(Hex(c.request)), c.length) << c.request;
}

// Every reply's check bytes were made by libmodbus (modbus_send_raw_request appends the
// CRC-16/MODBUS to the bytes it is given), not by our own Crc16.
TEST(ReplyCheck, Verdicts)
{
    using V = ReplyVerdict;
    // The received bytes are judged by length first, then by check, then by content: the wrong
    // address, function and byte count cases all carry a valid check, while a spoiled one gives
    // BadCheck whatever else differs. The length comes from the request, so a reply claiming 12
    // data bytes is still measured as 19. Only the request's own function with the top bit set, 83
    // for 03, shortens the expected length to 5.
    const struct
    {
        const char *name;
        const char *request;
        const char *received;
        // In order: verdict, bytes received, bytes expected, the value found, the value wanted,
        // and the exception code. Trailing members left out must compare as their defaults, so a
        // Good case also proves that no fault details were filled in.
        ReplyCheck check;
    } cases[] = {
        {"seven registers",
         kRead7,
         "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 80 C3",
         {V::Good, 19, 19}},
        {"seven registers with noise behind",
         kRead7,
         "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 80 C3 55 AA",
         {V::Good, 21, 19}},
        {"nothing yet", kRead7, "", {V::Incomplete, 0, 19}},
        {"cut after five bytes", kRead7, "01 03 0E 00 EB", {V::Incomplete, 5, 19}},
        {"spoiled check",
         kRead7,
         "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 80 3C",
         {V::BadCheck, 19, 19}},
        {"spoiled value",
         kRead7,
         "01 03 0E 00 EC 00 00 00 01 03 E7 00 00 00 05 FF F6 80 C3",
         {V::BadCheck, 19, 19}},
        {"exception 2", kRead7, "01 83 02 C0 F1", {V::Exception, 5, 5, 0, 0, 2}},
        {"exception 11", kRead7, "01 83 0B 00 F7", {V::Exception, 5, 5, 0, 0, 11}},
        {"exception still arriving", kRead7, "01 83 02", {V::Incomplete, 3, 5}},
        {"exception with a spoiled check", kRead7, "01 83 02 C0 F0", {V::BadCheck, 5, 5}},
        // An exception flag on another function is no exception to this request.
        {"exception to another function", kRead7, "01 86 06 C2 62", {V::Incomplete, 5, 19}},
        {"from address 7", kRead1, "07 03 02 00 EB 70 0B", {V::WrongAddress, 7, 7, 7, 1}},
        {"input registers for holding ones",
         kRead7,
         "01 04 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 C2 F1",
         {V::WrongFunction, 19, 19, 4, 3}},
        {"byte count of six registers",
         kRead7,
         "01 03 0C 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 02 C2",
         {V::WrongByteCount, 19, 19, 12, 14}},
        {"setting echoed", kAlarmHigh500, kAlarmHigh500, {V::Good, 8, 8}},
        {"setting echoed with another value",
         kAlarmHigh500,
         "01 06 0A 00 01 F5 4B C5",
         {V::WrongEcho, 8, 8}},
        {"address change echoed",
         "01 06 0B 00 00 07 CA 2C",
         "01 06 0B 00 00 07 CA 2C",
         {V::Good, 8, 8}},
        // The address read goes to 250 and is answered from the controller's own address.
        {"address read answered by 1", kAddressRead, "01 03 02 00 EB F8 0B", {V::Good, 7, 7}},
        {"address read answered by 7", kAddressRead, "07 03 02 00 EB 70 0B", {V::Good, 7, 7}},
        {"device information",
         kDeviceInfo,
         "01 26 0B 56 54 34 38 30 2D 56 31 2E 30 30 05 40",
         {V::Good, 16, 16}},
        {"device information refused",
         kDeviceInfo,
         "01 A6 01 9A 60",
         {V::Exception, 5, 5, 0, 0, 1}},
        {"a function of unknown reply length",
         "01 10 00 00 00 01",
         "01 03 02 00 EB F8 0B",
         {V::Incomplete, 7, 0}},
        {"no request", "", "01 03 02 00 EB F8 0B", {V::Incomplete, 7, 0}},
    };
    // The whole ReplyCheck is compared, so a right verdict with wrong counts fails too. EXPECT_EQ
    // lets the remaining cases run after a failure.
    for (const auto &c : cases)
        EXPECT_EQ(CheckReply(Hex(c.request), Hex(c.received)), c.check) << c.name;
}

TEST(ReplyCheck, DescriptionsNameTheFault)
{
    using V = ReplyVerdict;
    // The text is made from the ReplyCheck alone, so the numbers it shows have to be stored there:
    // 12 and 14 in the byte count case are the found and wanted values. Code 7 has no name of its
    // own and still needs a text.
    const struct
    {
        ReplyCheck check;
        const char *text;
    } cases[] = {
        {{V::Good, 19, 19}, "good"},
        {{V::Incomplete, 5, 19}, "incomplete (5 of 19 bytes)"},
        {{V::BadCheck, 19, 19}, "bad check"},
        {{V::Exception, 5, 5, 0, 0, 1}, "exception 1 (illegal function)"},
        {{V::Exception, 5, 5, 0, 0, 2}, "exception 2 (illegal data address)"},
        {{V::Exception, 5, 5, 0, 0, 3}, "exception 3 (illegal data value)"},
        {{V::Exception, 5, 5, 0, 0, 4}, "exception 4 (server device failure)"},
        {{V::Exception, 5, 5, 0, 0, 5}, "exception 5 (acknowledge)"},
        {{V::Exception, 5, 5, 0, 0, 6}, "exception 6 (server device busy)"},
        {{V::Exception, 5, 5, 0, 0, 7}, "exception 7 (unknown exception)"},
        {{V::Exception, 5, 5, 0, 0, 8}, "exception 8 (memory parity error)"},
        {{V::Exception, 5, 5, 0, 0, 10}, "exception 10 (gateway path unavailable)"},
        {{V::Exception, 5, 5, 0, 0, 11}, "exception 11 (gateway target device failed to respond)"},
        {{V::WrongAddress, 7, 7, 7, 1}, "wrong address (7, expected 1)"},
        {{V::WrongFunction, 19, 19, 4, 3}, "wrong function (4, expected 3)"},
        {{V::WrongByteCount, 19, 19, 12, 14}, "wrong byte count (12, expected 14)"},
        {{V::WrongEcho, 8, 8}, "echo differs from the request"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DescribeReply(c.check), c.text);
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
    // The check is sent low byte first, so swapping its two bytes must fail. Bytes past the length
    // are ignored, but fewer bytes than the length must give false. FFFF is the CRC-16/MODBUS
    // start value and so the correct check of no data at all; a length of 2 has to be refused even
    // though that check matches.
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

TEST(ExceptionCode, OnlyAFrameOfTheFunctionWithItsCheck)
{
    // 83 is function 03 with 80 added, and the byte after it is the code returned.
    EXPECT_EQ(ExceptionCode(Hex("018302C0F1"), 0x03), uint8_t{2});
    // A byte behind the five of the exception frame does not spoil it.
    EXPECT_EQ(ExceptionCode(Hex("018302C0F1AA"), 0x03), uint8_t{2});
    EXPECT_EQ(ExceptionCode(Hex("01840182C0"), 0x04), uint8_t{1});
    // The frame itself is sound here; only the function asked for differs, since 06 would be
    // refused as 86.
    EXPECT_EQ(ExceptionCode(Hex("018302C0F1"), 0x06), std::nullopt); // another function's
    EXPECT_EQ(ExceptionCode(Hex("018302C0F2"), 0x03), std::nullopt); // check spoiled
    EXPECT_EQ(ExceptionCode(Hex("018302C0"), 0x03), std::nullopt);   // cut short
}

} // namespace
} // namespace vt480
