// The Modbus TCP form of the console's RTU frames and back. The byte rows were made by pymodbus
// 3.0's socket framer (Modbus TCP) and RTU framer from the same messages, not by our own code.

#include "protocol/mbap.h"

#include "hex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vt480 {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(std::string_view text)
{
    return test::FromHex(text);
}

TEST(MbapFromRtu, PutsThePduBehindAHeaderWithTheTransactionAndUnit)
{
    struct Case
    {
        const char *rtu;
        uint16_t transaction;
        std::optional<uint8_t> unit;
        const char *tcp;
    };
    const Case cases[] = {
        // The register read of seven registers; the unit from the frame's address byte.
        {"0103000000070408", 1, std::nullopt, "000100000006010300000007"},
        // The address read to 250, under a high transaction id.
        {"fa03000000019181", 0xABCD, std::nullopt, "abcd00000006fa0300000001"},
        // A unit id given in the device name replaces the frame's address.
        {"fa03000000019181", 0xABCD, 1,
         "abcd000000060103"
         "00000001"},
        // A setting write at the last transaction id before the count wraps.
        {"05060a0001f48b81", 0xFFFF, std::nullopt, "ffff0000000605060a0001f4"},
        // A reply goes over the same way: the register read's answer and an exception.
        {"01030e00eb00000001012c006400050000cba8", 2, std::nullopt,
         "00020000001101030e00eb00000001012c006400050000"},
        {"018302c0f1", 3, std::nullopt, "000300000003018302"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rtu);
        EXPECT_EQ(MbapFromRtu(Hex(c.rtu), c.transaction, c.unit), Hex(c.tcp));
    }
}

TEST(MbapFromRtu, RefusesBytesThatAreNotOneFrame)
{
    const char *const notFrames[] = {
        "",                   // nothing
        "01c0f1",             // no room for a function code between address and check
        "0103000000070409",   // the check spoiled
        "01030000000704",     // the check cut short
        "0103000000070408ff", // a byte past the check
    };
    for (const char *bytes : notFrames) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(MbapFromRtu(Hex(bytes), 1), std::nullopt);
    }
    // 256 bytes is the longest RTU frame; one more is refused even with a matching check.
    Bytes longest(254, 0x11);
    longest[0] = 1;
    const Bytes framed = RtuFromMbap({0, 1, Bytes(longest.begin() + 1, longest.end())});
    ASSERT_EQ(framed.size(), 256u);
    EXPECT_TRUE(MbapFromRtu(framed, 1).has_value());
    Bytes tooLong(255, 0x11);
    const Bytes framedTooLong = RtuFromMbap({0, 1, tooLong});
    EXPECT_EQ(MbapFromRtu(framedTooLong, 1), std::nullopt);
}

TEST(ReadMbap, TakesWholeMessagesOffTheFrontOfTheStream)
{
    using Kind = MbapFront::Kind;
    struct Case
    {
        const char *name;
        const char *stream;
        Kind kind;
        size_t size;
        uint16_t transaction;
        uint8_t unit;
        const char *pdu;
    };
    const Case cases[] = {
        {"register read reply", "00020000001101030e00eb00000001012c006400050000", Kind::Message, 23,
         2, 1, "030e00eb00000001012c006400050000"},
        {"exception reply", "000300000003018302", Kind::Message, 9, 3, 1, "8302"},
        {"high transaction and unit", "abcd00000006fa0300000001", Kind::Message, 12, 0xABCD, 0xFA,
         "0300000001"},
        {"a second message behind the first",
         "000300000003018302"
         "0004",
         Kind::Message, 9, 3, 1, "8302"},
        {"header cut short", "000300000003", Kind::Incomplete, 0, 0, 0, ""},
        {"reply shorter than its length says",
         "0002000000110103"
         "0e00eb",
         Kind::Incomplete, 0, 0, 0, ""},
        {"unit id without a function code", "00030000000101", Kind::Invalid, 0, 0, 0, ""},
        {"length 0", "00030000000001", Kind::Invalid, 0, 0, 0, ""},
        {"length past the largest PDU",
         "000300000100"
         "01",
         Kind::Invalid, 0, 0, 0, ""},
        {"protocol id not 0", "000300010003018302", Kind::Invalid, 0, 0, 0, ""},
        // An RTU reply read as Modbus TCP: its byte count and first value land in the protocol id.
        {"RTU bytes", "01030e00eb00000001012c006400050000cba8", Kind::Invalid, 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MbapFront front = ReadMbap(Hex(c.stream));
        EXPECT_EQ(front.kind, c.kind);
        if (c.kind != Kind::Message)
            continue;
        EXPECT_EQ(front.size, c.size);
        EXPECT_EQ(front.message, (MbapMessage{c.transaction, c.unit, Hex(c.pdu)}));
    }
}

TEST(RtuFromMbap, GivesTheBytesTheLineWouldCarryCheckIncluded)
{
    struct Case
    {
        MbapMessage message;
        const char *rtu;
    };
    const Case cases[] = {
        {{2, 1, Hex("030e00eb00000001012c006400050000")}, "01030e00eb00000001012c006400050000cba8"},
        {{3, 1, Hex("8302")}, "018302c0f1"},
        {{9, 0xFA, Hex("0300000001")}, "fa03000000019181"},
        {{9, 5, Hex("060a0001f4")}, "05060a0001f48b81"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rtu);
        EXPECT_EQ(RtuFromMbap(c.message), Hex(c.rtu));
    }
}

} // namespace
} // namespace vt480
