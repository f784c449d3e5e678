/*
 * Feeds hand-built reply bytes to DecodeReply with a request kind and a start address text, then
 * compares the returned box writes with an expected list. No form is involved: a BoxWrite only
 * names a box, an index and an action. ReadReply makes the register replies, while Text, Black,
 * Address and Type make the expected writes. The comparison is ordered, so a register's text has
 * to come before the colour that belongs to the same register.
 */
#include "protocol/decode.h"
#include "protocol/requests.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vt480 {

// GoogleTest finds PrintTo through the namespace of its argument, so this stays in vt480 itself.
// Inside the unnamed namespace below, failed comparisons would no longer print through it.
void PrintTo(const BoxWrite &w, std::ostream *os)
{
    // Indexed by the enumerator's integer value, so the names must follow the order in which
    // Target declares them.
    static const char *const targets[] = {"txtValue", "txtSetID0", "txtStationID", "TXTtype"};
    *os << targets[static_cast<int>(w.target)] << '(' << w.index << ")."
        << (w.action == BoxWrite::Action::SetBlack ? "SetBlack" : "SetText \"" + w.text + '"');
}

namespace {

using Bytes = std::vector<uint8_t>;
using Writes = std::vector<BoxWrite>;
using Target = BoxWrite::Target;
using Action = BoxWrite::Action;

BoxWrite Text(int slot, std::string text)
{
    return {Target::txtValue, slot, Action::SetText, std::move(text)};
}
// k is the register's position in the reply, not the box its text reaches; the two differ once the
// start address shifts the texts.
BoxWrite Black(int k)
{
    return {Target::txtValue, k, Action::SetBlack, {}};
}

// A register-read reply: address, function, byte count, the registers high byte first, and two
// check bytes that the decoding never looks at.
Bytes ReadReply(const std::vector<uint16_t> &registers, uint8_t check0 = 0x12,
                uint8_t check1 = 0x34)
{
    // The count is in bytes, two for each register: seven registers give 0x0E, and 127 are the
    // most that one byte can announce.
    Bytes b = {0x01, 0x03, static_cast<uint8_t>(2 * registers.size())};
    for (uint16_t r : registers) {
        b.push_back(static_cast<uint8_t>(r >> 8));
        b.push_back(static_cast<uint8_t>(r & 0xFF));
    }
    b.push_back(check0);
    b.push_back(check1);
    return b;
}

// The worked reply: 23.5, 0, 1, 999, 0, 5, -10.
const std::vector<uint16_t> kWorked = {0x00EB, 0x0000, 0x0001, 0x03E7, 0x0000, 0x0005, 0xFFF6};

TEST(DecodeReadData, WorkedReplyAtStartZero)
{
    // With start "0" register i goes to box i. Box 0 shows tenths, so 0x00EB = 235 reads 23.5; box
    // 6 is signed, so 0xFFF6 = 65526 - 65536 reads -10.
    const Writes expected = {Text(0, "23.5"), Black(0), Text(1, "0"),   Black(1),
                             Text(2, "1"),    Black(2), Text(3, "999"), Black(3),
                             Text(4, "0"),    Black(4), Text(5, "5"),   Black(5),
                             Text(6, "-10"),  Black(6)};
    EXPECT_EQ(DecodeReply(ReadReply(kWorked), ReadData, "0"), expected);
    EXPECT_EQ(DecodeReply(ReadReply(kWorked, 0xFF, 0x00), ReadData, "0"), expected);
    // The same reply spelled out by hand, so the expectation does not rest on ReadReply alone. Its
    // first 17 bytes are the three header bytes and the fourteen value bytes.
    const Bytes quoted = {0x01, 0x03, 0x0E, 0x00, 0xEB, 0x00, 0x00, 0x00, 0x01, 0x03,
                          0xE7, 0x00, 0x00, 0x00, 0x05, 0xFF, 0xF6, 0xAA, 0x55};
    EXPECT_EQ(DecodeReply(quoted, ReadData, "0"), expected);
    EXPECT_EQ(DecodeReply(ReadReply(kWorked, 0xFF, 0x00), ReadData, "0"), expected);
    EXPECT_EQ(DecodeReply(std::span(quoted).first(17), ReadData, "0"), expected)
        << "without its check bytes";
}

TEST(DecodeReadData, StartTwoShiftsRegistersButNotColours)
{
    // Register 0 lands in box 2 and so reads 235, without the tenths of box 0. Registers 5 and 6
    // would need boxes 7 and 8, so only their colours are left.
    const Writes expected = {Text(2, "235"), Black(0), Text(3, "0"),   Black(1),
                             Text(4, "1"),   Black(2), Text(5, "999"), Black(3),
                             Text(6, "0"),   Black(4), Black(5),       Black(6)};
    EXPECT_EQ(DecodeReply(ReadReply(kWorked), ReadData, "2"), expected);
}

TEST(DecodeReadData, StartMinusOneShiftsRegistersBack)
{
    // The shift is 2 * (-1 - 1) = -4, so register 4 is the first to reach a box. The text follows
    // the rule of the box reached: 0xFFF6 is unsigned in box 2 and reads 65526.
    const Writes expected = {Black(0), Black(1),     Black(2), Black(3),         Text(0, "0.0"),
                             Black(4), Text(1, "5"), Black(5), Text(2, "65526"), Black(6)};
    EXPECT_EQ(DecodeReply(ReadReply(kWorked), ReadData, "-1"), expected);
}

// Which box register 0 of a one-register reply reaches, for start address texts.
TEST(DecodeReadData, StartTextGivesTheSlotOffset)
{
    // The slots follow 2 * (floor(start) - 1), except that start 0 gives slot 0 just as start 1
    // does. "2.9" gives 2 and "4" gives 6; "5" would give 8, past the last box, and -1 here means
    // that no text is written. "-0.5" floors to -1 and misses the boxes, where cutting toward zero
    // would hit slot 0. Text that is no number counts as 0, and so does "1e400", but "1e300" is a
    // number that lands far outside.
    const std::pair<const char *, int> cases[] = {
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"2abc", 0},
        {"0x2", 0},
        {"2,5", 0},
        {"0", 0},
        {" 1 ", 0},
        {"0.5", 0},
        {"1.9", 0},
        {"2", 2},
        {"2.9", 2},
        {"+3", 4},
        {"3e0", 4},
        {"4", 6},
        {"5", -1},
        {"-0.5", -1},
        {"-1", -1},
        {"1e300", -1},
        {"-1e300", -1},
        {"-1e18", -1},
        {"1e18", -1},
        {"9223372036854775807", -1},
        {"-9223372036854775808", -1},
        {"1e400", 0},
    };
    for (const auto &[start, slot] : cases) {
        SCOPED_TRACE(std::string("start \"") + start + '"');
        Writes expected;
        if (slot >= 0)
            expected.push_back(Text(slot, slot == 0 ? "23.5" : "235"));
        expected.push_back(Black(0));
        EXPECT_EQ(DecodeReply(ReadReply({0x00EB}), ReadData, start), expected);
    }
}

TEST(DecodeReadData, FarStartStillSetsColours)
{
    // Some of these starts exceed a 64-bit integer. They must end as "no box" and not wrap round
    // into slots 0 to 6, while the colours, which ignore the start, still come.
    const Writes blacks = {Black(0), Black(1), Black(2), Black(3), Black(4), Black(5), Black(6)};
    for (const char *start : {"1e300", "-1e18", "-1e300", "1000000000000"})
        EXPECT_EQ(DecodeReply(ReadReply(kWorked), ReadData, start), blacks) << start;
}

TEST(DecodeReadData, RegisterValueToText)
{
    struct Case
    {
        uint16_t v;
        const char *measured; // slot 0
        const char *relay;    // slots 1 and 2
        const char *setting;  // slots 3 to 6
    };
    // Box 0 takes 65535 off values above 20000 before dividing by ten: 0x4E21 = 20001 becomes
    // -45534, shown as -4553.4. Boxes 3 to 6 take 65536 off values above 32768, so 0x8000 stays
    // positive and 0x8001 reads -32767. Boxes 1 and 2 stay unsigned. 0xFFFF reads as zero in every
    // column.
    const Case cases[] = {
        {0x0000, "0.0", "0", "0"},
        {0x0001, "0.1", "1", "1"},
        {0x000A, "1.0", "10", "10"},
        {0x00EB, "23.5", "235", "235"},
        {0x4E20, "2000.0", "20000", "20000"},
        {0x4E21, "-4553.4", "20001", "20001"},
        {0x8000, "-3276.7", "32768", "32768"},
        {0x8001, "-3276.6", "32769", "-32767"},
        {0xFF9B, "-10.0", "65435", "-101"},
        {0xFFFE, "-0.1", "65534", "-2"},
        {0xFFFF, "0.0", "0", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v);
        const Writes writes = DecodeReply(ReadReply(std::vector<uint16_t>(7, c.v)), ReadData, "");
        // Stops the test before the indexing below could run past a short list. Texts sit at the
        // even positions and colours at the odd ones.
        ASSERT_EQ(writes.size(), 14u);
        for (int slot = 0; slot <= 6; ++slot) {
            const char *text = slot == 0 ? c.measured : slot <= 2 ? c.relay : c.setting;
            EXPECT_EQ(writes[2 * slot], Text(slot, text));
        }
    }
}

TEST(DecodeReadData, CutShortReplyCarriesTheMissingHalf)
{
    // A missing byte keeps the value it had for the previous register: high byte 0x01 with the
    // earlier low byte 0xEB makes 0x01EB = 491.
    EXPECT_EQ(DecodeReply(Bytes{0x01, 0x03, 0x04, 0x00, 0xEB, 0x01}, ReadData, "0"),
              (Writes{Text(0, "23.5"), Black(0), Text(1, "491"), Black(1)}));
    // No value bytes at all: both halves stay 0.
    EXPECT_EQ(DecodeReply(Bytes{0x01, 0x03, 0x04}, ReadData, "0"),
              (Writes{Text(0, "0.0"), Black(0), Text(1, "0"), Black(1)}));
    // Both halves of the third register missing: it repeats the second.
    EXPECT_EQ(DecodeReply(Bytes{0x01, 0x03, 0x06, 0x00, 0x01, 0x00, 0x02}, ReadData, "0"),
              (Writes{Text(0, "0.1"), Black(0), Text(1, "2"), Black(1), Text(2, "2"), Black(2)}));
}

TEST(DecodeReadData, ByteCountAloneBoundsTheLoop)
{
    // The loop runs for count / 2 registers, however many bytes follow, so counts of 0 and 1 both
    // give none.
    const Bytes many = ReadReply(kWorked);
    Bytes zero = many;
    zero[2] = 0;
    Bytes one = many;
    one[2] = 1;
    EXPECT_TRUE(DecodeReply(zero, ReadData, "0").empty());
    EXPECT_TRUE(DecodeReply(one, ReadData, "0").empty());

    Bytes three = many;
    three[2] = 3; // one register; the odd byte is dropped
    EXPECT_EQ(DecodeReply(three, ReadData, "0"), (Writes{Text(0, "23.5"), Black(0)}));

    std::vector<uint16_t> fifteen(15, 0x0002);
    const Writes writes = DecodeReply(ReadReply(fifteen), ReadData, "0");
    ASSERT_EQ(writes.size(), 14u) << "registers 7 to 14 have no box";
    EXPECT_EQ(writes.back(), Black(6));

    // A byte count far beyond the bytes received: 127 registers, only seven boxes.
    EXPECT_EQ(DecodeReply(Bytes{0x01, 0x03, 0xFF, 0x00, 0x05}, ReadData, "0").size(), 14u);
}

TEST(DecodeReadData, TooShortForAByteCountWritesNothing)
{
    // The count is byte 2, so it takes at least three bytes before anything can be decoded.
    for (const Bytes &b : {Bytes{}, Bytes{0x01}, Bytes{0x01, 0x03}})
        EXPECT_TRUE(DecodeReply(b, ReadData, "0").empty()) << b.size();
}

TEST(DecodeReply, OtherKindsWriteNothing)
{
    // The reply would decode fully as ReadData, so the kind alone must keep the list empty.
    const Bytes reply = ReadReply(kWorked);
    for (int16_t kind : {0, 2, 3, 4, 8, -1, 32767})
        EXPECT_TRUE(DecodeReply(reply, kind, "0").empty()) << kind;
}

Writes Address(const char *text)
{
    // An address goes to both boxes with the same text, in this order.
    return {{Target::txtSetID0, 0, Action::SetText, text},
            {Target::txtStationID, 0, Action::SetText, text}};
}

TEST(DecodeAddress, ChangeShowsTheNewAddressNeverZero)
{
    // Byte 3 is used when it is there and not zero, otherwise byte 5: 07 00 05 shows 7, and 00 00
    // 05 shows 5. When both are zero or absent nothing is written, and the check bytes 88 2E are
    // not mistaken for an address.
    const std::pair<Bytes, Writes> cases[] = {
        {{0x01, 0x06, 0x0B, 0x00, 0x00, 0x05, 0x4B, 0xED}, Address("5")}, // the Modbus echo
        {{0x01, 0x06, 0x0B, 0x00, 0x00, 0x05}, Address("5")},
        {{0x01, 0x06, 0x0B, 0x07}, Address("7")},
        {{0x01, 0x06, 0x0B, 0x07, 0x00, 0x05}, Address("7")},
        {{0x01, 0x06, 0x0B, 0xFF}, Address("255")},
        {{0x01, 0x06, 0x0B}, {}},
        {{0x01, 0x06, 0x0B, 0x00}, {}},
        {{0x01, 0x06, 0x0B, 0x00, 0x00}, {}},
        {{0x01, 0x06, 0x0B, 0x00, 0x00, 0x00, 0x88, 0x2E}, {}},
        {{}, {}},
    };
    for (const auto &[bytes, writes] : cases)
        EXPECT_EQ(DecodeReply(bytes, ChangeAddr, "0"), writes) << bytes.size() << " bytes";
}

TEST(DecodeAddress, EchoShowsTheFirstByte)
{
    EXPECT_EQ(DecodeReply(Bytes{0x07}, EchoAddr, "0"), Address("7"));
    EXPECT_EQ(DecodeReply(Bytes{0xFA, 0x03, 0x02, 0x00, 0x01}, EchoAddr, "0"), Address("250"));
    // Unlike the address change, an echo shows zero as well.
    EXPECT_EQ(DecodeReply(Bytes{0x00, 0x03}, EchoAddr, "0"), Address("0"));
    EXPECT_TRUE(DecodeReply(Bytes{}, EchoAddr, "0").empty());
}

BoxWrite Type(std::string text)
{
    return {Target::TXTtype, 0, Action::SetText, std::move(text)};
}

TEST(DecodeDevInfo, ElevenCharactersFromByteThree)
{
    Bytes reply = {0x01, 0x26, 0x0B};
    for (char c : std::string("VT480-V1.2X"))
        reply.push_back(static_cast<uint8_t>(c));
    // 14 bytes: all eleven characters present, no check bytes.
    EXPECT_EQ(DecodeReply(reply, DevInfo, "0"), (Writes{Type("VT480-V1.2X")}));
    // 13 bytes: the last character is missing, no partial text.
    EXPECT_TRUE(DecodeReply(std::span(reply).first(13), DevInfo, "0").empty());
    // 15 bytes: byte 14 is not part of the text.
    reply.push_back('Z');
    EXPECT_EQ(DecodeReply(reply, DevInfo, "0"), (Writes{Type("VT480-V1.2X")}));
}

TEST(DecodeDevInfo, EveryByteIsOneCharacter)
{
    // Bytes 3 to 13 hold the text, so the zero at byte 13 belongs to it and AA BB do not.
    const Bytes reply = {0x01, 0x26, 0x0B, 'A', 0x00, 0x7F, 0x80, 0xA0,
                         0xE9, 0xFF, '1',  '2', '3',  0x00, 0xAA, 0xBB};
    // Each byte becomes the code point of the same number in UTF-8, so 0xE9 turns into C3 A9. The
    // length is given because the text contains zero bytes, and the literal is split so that "123"
    // is not read as part of the \xBF escape.
    const std::string expected("A\0\x7F\xC2\x80\xC2\xA0\xC3\xA9\xC3\xBF"
                               "123\0",
                               15);
    EXPECT_EQ(DecodeReply(reply, DevInfo, "0"), (Writes{Type(expected)}));
}

} // namespace
} // namespace vt480
