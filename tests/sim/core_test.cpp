/*
 * Exercises the simulated controller from the bytes arriving on the wire to the reply it gives,
 * plus the fault schedule, sensor drift and command line around it. Request bodies are written as
 * hex, get their check from `Framed`, pass through `ParseRequest` and reach `Controller::respond`,
 * whose optional reply is compared as hex text. The controller keeps its address, settings, sensor
 * value and relay states between requests, so the order of steps inside a test matters.
 * Temperatures are whole tenths of a degree throughout, 235 standing for 23.5.
 */
#include "sim/climate.h"
#include "sim/controller.h"
#include "sim/faults.h"
#include "sim/options.h"
#include "sim/request.h"

#include "protocol/frame_check.h"
#include "support/hex.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include <string>
#include <string_view>
#include <vector>

namespace vt480::sim {
namespace {

using test::CheckMatches;
using test::Framed;
constexpr auto Hex = test::FromHex;

// Comparing replies as text makes a failed expectation print readable hex, and gives a missing
// reply a form of its own, so silence cannot match a reply.
std::string Text(const std::optional<Bytes> &bytes)
{
    return bytes ? ReceivedHex(*bytes) : "(none)";
}

// Frames the console sends, check bytes as they go on the wire.
TEST(ParseRequest, TakesWholeFramesWithAMatchingCheck)
{
    struct Case
    {
        const char *frame;
        std::optional<ParsedRequest> parsed;
    };
    const Case cases[] = {
        {"01 03 00 00 00 07 04 08", ParsedRequest{0x01, 0x03, 0x0000, 7}},
        {"FA 03 00 00 00 01 91 81", ParsedRequest{0xFA, 0x03, 0x0000, 1}},
        {"01 06 0A 06 FF F6 AB A5", ParsedRequest{0x01, 0x06, 0x0A06, 0xFFF6}},
        {"01 06 0B 00 00 05 4B ED", ParsedRequest{0x01, 0x06, 0x0B00, 5}},
        {"01 26 00 00 00 05 C8 0E", ParsedRequest{0x01, 0x26, 0x0000, 5}},
        {"01 03 00 00 00 07 04 09", std::nullopt}, // check's high byte off by one
        {"01 03 00 00 00 07 08 04", std::nullopt}, // check bytes swapped
        {"01 03 00 00 00 08 04 08", std::nullopt}, // body changed under the check
        {"01 03 00 00 00 07 04", std::nullopt},    // cut short
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame);
        // Both sides are optionals, so a refused frame must equal `nullopt`, while an accepted one
        // must match in address, function, register and value together.
        EXPECT_EQ(ParseRequest(Hex(c.frame)), c.parsed);
    }
}

TEST(FrameAssembler, FindsRequestsInWhateverPiecesTheBytesArrive)
{
    const Bytes read = Hex("01 03 00 00 00 07 04 08");
    const Bytes info = Hex("01 26 00 00 00 05 C8 0E");

    FrameAssembler assembler;
    // Three of eight bytes are not yet a request, so `next()` has to keep them for the second feed
    // instead of giving them up.
    assembler.feed(std::span(read).first(3));
    EXPECT_FALSE(assembler.next());
    assembler.feed(std::span(read).subspan(3));
    Bytes both = info;
    both.insert(both.end(), read.begin(), read.end());
    // This feed holds two whole requests on top of the one just completed. One feed can thus yield
    // several frames, and a caller has to repeat `next()` until it comes back empty to get them
    // all.
    assembler.feed(both);

    const auto first = assembler.next();
    const auto second = assembler.next();
    const auto third = assembler.next();
    ASSERT_TRUE(first && second && third);
    // The first frame is read after two further calls of `next()`, so a result has to stay valid
    // while later ones are taken.
    EXPECT_EQ(Bytes(first->begin(), first->end()), read);
    EXPECT_EQ(Bytes(second->begin(), second->end()), info);
    EXPECT_EQ(Bytes(third->begin(), third->end()), read);
    EXPECT_FALSE(assembler.next());
    EXPECT_TRUE(assembler.empty());
    EXPECT_TRUE(assembler.takeDiscarded().empty());
}

TEST(FrameAssembler, DropsNoiseAndBadFramesUntilARequestLinesUp)
{
    FrameAssembler assembler;
    // Noise, then a frame with a spoiled check, then a good request.
    assembler.feed(Hex("AA 55 01 03 00 00 00 07 04 09 01 03 00 00 00 07 04 08"));
    const auto frame = assembler.next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(Bytes(frame->begin(), frame->end()), Hex("01 03 00 00 00 07 04 08"));
    // Skipped bytes are collected in arrival order: two of noise and the eight of the spoiled
    // frame make ten. Taking them also empties the collection, which is why the last check in this
    // test sees just the newer eight bytes.
    EXPECT_EQ(assembler.takeDiscarded(), Hex("AA 55 01 03 00 00 00 07 04 09"));

    // A lone bad frame waits for more bytes; the silence that follows clears it.
    assembler.feed(Hex("01 03 00 00 00 07 04 09"));
    EXPECT_FALSE(assembler.next());
    EXPECT_FALSE(assembler.empty());
    // Clearing does not lose the waiting bytes. They move to the discarded ones, where they can
    // still be taken and reported.
    assembler.clear();
    EXPECT_TRUE(assembler.empty());
    EXPECT_EQ(assembler.takeDiscarded(), Hex("01 03 00 00 00 07 04 09"));
}

// GoogleTest builds a new fixture for each test, so an address or setting changed in one test does
// not reach the next. Within a test the one controller carries its state from request to request.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { controller.setSensor(235); }

    // Takes a body without its check and adds the check, so the tables can list just the six bytes
    // that matter.
    std::optional<Bytes> ask(std::string_view body) { return ask(Framed(body)); }
    std::optional<Bytes> ask(const Bytes &frame)
    {
        const auto request = ParseRequest(frame);
        // An `ASSERT_` macro cannot be used in a function that returns a value, so a frame that
        // fails to parse is recorded here and the next line avoids dereferencing it. An empty
        // result without this failure means the controller stayed silent.
        EXPECT_TRUE(request) << ReceivedHex(frame);
        return request ? controller.respond(*request) : std::nullopt;
    }

    Controller controller{1, "VT480-V1.00"};
};

// Replies as the console's decoding reads them: address, function, byte count, values high byte
// first, check low byte first.
TEST_F(ControllerTest, AnswersRequestsLikeAModbusSlave)
{
    struct Case
    {
        const char *request;
        const char *reply; // without its check
    };
    // A read reply counts bytes, not registers: seven registers give 0E, which is 14. An exception
    // sets the top bit of the function code, so 03 comes back as 83 and 10 as 90. The range check
    // must look at the last register: start 13 with count 2 ends at 14 and is answered, start 14
    // with count 2 is not. Start FFFF with count 2 would wrap to a low address in 16 bits and has
    // to be refused too.
    const Case cases[] = {
        // Registers 0 .. 6 with the default settings: 23.5, relays off, 300, 100, 5, 0.
        {"01 03 00 00 00 07", "01 03 0E 00EB 0000 0000 012C 0064 0005 0000"},
        {"01 03 00 03 00 02", "01 03 04 012C 0064"},
        // Registers 7 .. 14 are there and read 0.
        {"01 03 00 0D 00 02", "01 03 04 0000 0000"},
        {"01 03 00 00 00 0F", "01 03 1E 00EB 0000 0000 012C 0064 0005 0000 0000 0000 0000 0000 "
                              "0000 0000 0000 0000"},
        // Beyond register 14, or no registers at all: illegal data address.
        {"01 03 00 0E 00 02", "01 83 02"},
        {"01 03 00 10 00 01", "01 83 02"},
        {"01 03 00 00 00 00", "01 83 02"},
        {"01 03 FF FF 00 02", "01 83 02"},
        // The address read at 250 is answered from the controller's own address.
        {"FA 03 00 00 00 01", "01 03 02 00EB"},
        // Function codes the controller does not know: illegal function.
        {"01 04 00 00 00 01", "01 84 01"},
        {"01 10 0A 00 00 01", "01 90 01"},
        // Registers that cannot be written.
        {"01 06 0A 01 00 05", "01 86 02"},
        {"01 06 00 00 00 05", "01 86 02"},
        // Bus addresses outside 1 .. 247: illegal data value, the address stays.
        {"01 06 0B 00 00 00", "01 86 03"},
        {"01 06 0B 00 00 FA", "01 86 03"},
        // Device information: 11 characters at reply bytes 3 .. 13.
        {"01 26 00 00 00 05", "01 26 0B 56 54 34 38 30 2D 56 31 2E 30 30"},
    };
    // The cases share one controller, so the expected register values hold only as long as no
    // earlier case changes a setting or the address.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(Text(ask(c.request)), Text(Framed(c.reply)));
        EXPECT_EQ(controller.address(), 1);
    }
}

TEST_F(ControllerTest, IgnoresRequestsForOtherAddresses)
{
    // Address 0 gets neither a reply nor an effect: its body would set alarm high to 500 (01F4),
    // and the check after the loop still finds 300. F7 is 247, a valid bus address but not this
    // controller's.
    for (const char *body : {"02 03 00 00 00 07", "00 06 0A 00 01 F4", "F7 26 00 00 00 05"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(ask(body), std::nullopt);
    }
    EXPECT_EQ(controller.settings().of(AlarmHigh), 300);
}

TEST_F(ControllerTest, SettingWritesEchoAndReadBackInTwosComplement)
{
    struct Case
    {
        const char *write;
        int index;
        const char *readBack;
    };
    const Case cases[] = {
        {"01 06 0A 00 01 F4", 3, "01F4"}, // alarm high 500
        {"01 06 0A 02 FF 9C", 4, "FF9C"}, // alarm low -100
        {"01 06 0A 04 00 0A", 5, "000A"}, // hysteresis 10
        {"01 06 0A 06 FF F6", 6, "FFF6"}, // correction -10
        {"FA 06 0A 00 03 E7", 3, "03E7"}, // at 250: alarm high 999
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.write);
        std::string echo = c.write;
        // The echo repeats the request except for its address: a write sent to 250 (FA) is
        // answered from the controller's own address 1. For the other cases this replaces 01 with
        // itself.
        echo.replace(0, 2, "01");
        EXPECT_EQ(Text(ask(c.write)), Text(Framed(echo)));
        // Settings are written at one register address and read at another, for example alarm high
        // at 0A00 and at index 3. The text built here has room for a single digit, so an index
        // above 9 would need different padding.
        const std::string read = "01 03 00 0" + std::to_string(c.index) + " 00 01";
        EXPECT_EQ(Text(ask(read)), Text(Framed(std::string("01 03 02 ") + c.readBack)));
    }
    // Alarm high was written twice, first 500 and then 999 through address 250, so the later value
    // must be the one kept.
    EXPECT_EQ(controller.settings().of(AlarmHigh), 999);
    EXPECT_EQ(controller.settings().of(AlarmLow), -100);
    EXPECT_EQ(controller.settings().of(Hysteresis), 10);
    EXPECT_EQ(controller.settings().of(Correction), -10);
}

// The measured value is encoded differently from the settings. A negative one is 65535 minus its
// magnitude, so -100 reads FF9B here, while a setting of -100 reads FF9C in two's complement. The
// correction is added before encoding: -50 with a correction of -50 gives that -100. The sum is
// limited to 9999 either way, so 50000 reads 9999 and -50000 reads 65535 - 9999.
TEST_F(ControllerTest, MeasuredValueCarriesTheCorrectionAndCountsNegativesBackFrom65535)
{
    struct Case
    {
        int sensor;
        int16_t correction;
        uint16_t reg;
    };
    const Case cases[] = {
        {235, 0, 0x00EB},  {235, -10, 0x00E1}, {235, 15, 0x00FA},
        {0, 0, 0x0000},    {-1, 0, 0xFFFE},    {-50, -50, 0xFF9B}, // -10.0
        {-235, 0, 0xFF14}, {50000, 0, 9999},   {-50000, 0, 65535 - 9999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sensor);
        // This local controller hides the fixture's one, so each case starts with its own
        // correction and nothing carried over.
        Controller controller(1, "", Settings().set(Correction, c.correction));
        controller.setSensor(c.sensor);
        EXPECT_EQ(controller.holdingRegister(0), c.reg);
    }
}

TEST_F(ControllerTest, RelaysFollowTheAlarmsWithHysteresis)
{
    // Alarm high 300, alarm low 100, hysteresis 5: relay 1 on at 300, off below 295;
    // relay 2 on at 100, off above 105.
    struct Step
    {
        int sensor;
        bool relay1;
        bool relay2;
    };
    // The order of the steps is part of the test, since between the thresholds a relay keeps its
    // last state. Relay 1 is still on at 296 because 300 switched it on, yet stays off at 299 when
    // the value climbs back from 294. The limits themselves, 295 and 105, do not switch a relay
    // off.
    const Step steps[] = {
        {235, false, false}, {299, false, false}, {300, true, false},  {296, true, false},
        {295, true, false},  {294, false, false}, {299, false, false}, {101, false, false},
        {100, false, true},  {105, false, true},  {106, false, false}, {50, false, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.sensor);
        controller.setSensor(s.sensor);
        EXPECT_EQ(controller.relay1(), s.relay1);
        EXPECT_EQ(controller.relay2(), s.relay2);
        EXPECT_EQ(controller.holdingRegister(1), s.relay1 ? 1 : 0);
        EXPECT_EQ(controller.holdingRegister(2), s.relay2 ? 1 : 0);
    }

    // A new alarm high or a correction moves the relay at once.
    controller.setSensor(235);
    // No sensor update follows this write or the next, so the write itself has to work out the
    // relays again. 235 is at or above the new 230 and switches relay 1 on; the correction then
    // gives 215, below 230 - 5 = 225, and switches it off.
    ask("01 06 0A 00 00 E6"); // alarm high 230
    EXPECT_TRUE(controller.relay1());
    ask("01 06 0A 06 FF EC"); // correction -20: measured 21.5
    EXPECT_FALSE(controller.relay1());
}

TEST_F(ControllerTest, AddressChangeIsAnsweredFromTheOldAddressThenTheNewHolds)
{
    EXPECT_EQ(Text(ask("01 06 0B 00 00 05")), Text(Framed("01 06 0B 00 00 05")));
    EXPECT_EQ(controller.address(), 5);
    // The old address falls silent as soon as the change has been answered, while address 250 goes
    // on reaching the controller whatever its own address is.
    EXPECT_EQ(ask("01 03 00 00 00 01"), std::nullopt);
    EXPECT_EQ(Text(ask("05 03 00 00 00 01")), Text(Framed("05 03 02 00EB")));
    EXPECT_EQ(Text(ask("FA 03 00 00 00 01")), Text(Framed("05 03 02 00EB")));

    // Through 250 the echo also carries the old address.
    EXPECT_EQ(Text(ask("FA 06 0B 00 00 F7")), Text(Framed("05 06 0B 00 00 F7")));
    // 247 (F7) is the highest address the controller accepts, so this also covers the upper end of
    // the range.
    EXPECT_EQ(controller.address(), 247);
}

// Whatever a well-framed request asks, the reply is a whole frame from the controller's own
// address with a matching check, and an exception answers what it cannot do.
TEST(Controller, AnswersAnyWellFramedRequestWithAWholeFrame)
{
    // The fixed seed repeats the same requests on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    Controller controller(1);
    for (int i = 0; i < 20000; ++i) {
        Bytes frame(6);
        for (uint8_t &b : frame)
            b = static_cast<uint8_t>(byte(random));
        frame[0] = controller.address(); // an address change may have moved it
        // A random byte would rarely be a known function code, so every fourth request gets one.
        // `i / 4 % 3` takes them in turn: i = 0 gives 03, 4 gives 06, 8 gives 26 and 12 gives 03
        // again.
        if (i % 4 == 0)
            frame[1] = static_cast<uint8_t>(std::array{0x03, 0x06, 0x26}[i / 4 % 3]);
        // The check goes on last because it covers the address and function set above; changing
        // either afterwards would make the frame unparsable.
        AppendCheck(frame);
        const auto reply = controller.respond(*ParseRequest(frame));
        ASSERT_TRUE(reply) << ReceivedHex(frame);
        SCOPED_TRACE(ReceivedHex(frame) + " ->" + ReceivedHex(*reply));
        // Five bytes is the shortest reply, and the indexing below relies on at least that many.
        ASSERT_GE(reply->size(), 5u);
        // The top bit is masked on both sides: the reply has it set for an exception, and a random
        // request may carry it already.
        EXPECT_EQ((*reply)[1] & 0x7F, frame[1] & 0x7F);
        EXPECT_TRUE(CheckMatches(*reply));
        // An exception is address, function, code and two check bytes. A read reply has the same
        // five bytes around its data, with the count in place of the code, so seven registers give
        // 5 + 14 = 19.
        if ((*reply)[1] & 0x80) {
            EXPECT_EQ(reply->size(), 5u);
        } else if (frame[1] == 0x03) {
            EXPECT_EQ(reply->size(), 5u + (*reply)[2]);
        }
    }
}

// Short text is padded with spaces on the right and long text is cut, which keeps the reply at 16
// bytes: three of header, eleven of text and two of check.
TEST(InfoText, IsElevenCharactersInEveryReply)
{
    EXPECT_EQ(InfoText("VT480-V1.00"), "VT480-V1.00");
    EXPECT_EQ(InfoText("ABC"), "ABC        ");
    EXPECT_EQ(InfoText("VT480-V1.00-extra"), "VT480-V1.00");
    EXPECT_EQ(InfoText(""), std::string(11, ' '));

    Controller controller(7, "ABC");
    const auto reply = controller.respond(*ParseRequest(Framed("07 26 00 00 00 05")));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 16u);
    EXPECT_EQ(std::string(reply->begin() + 3, reply->begin() + 14), "ABC        ");
    EXPECT_TRUE(CheckMatches(*reply));
}

// Each kind of fault counts its own calls, and asking advances the count, so a question must be
// put once per request or reply. With 3, 2 and 4 over seven rounds, drops fall on 3 and 6, spoiled
// replies on 2, 4 and 6, and a burst on 4.
TEST(FaultSchedule, HitsEveryNthRequestAndReplyApart)
{
    FaultSchedule faults(3, 2, 4);
    std::string drops;
    std::string spoils;
    std::string bursts;
    for (int i = 0; i < 7; ++i) {
        drops += faults.dropRequest() ? 'D' : '.';
        spoils += faults.corruptReply() ? 'C' : '.';
        bursts += faults.garbageAfterReply() ? 'G' : '.';
    }
    EXPECT_EQ(drops, "..D..D.");
    EXPECT_EQ(spoils, ".C.C.C.");
    EXPECT_EQ(bursts, "...G...");

    // A schedule built without arguments never faults, while an interval of 1 hits each time.
    FaultSchedule none;
    for (int i = 0; i < 100; ++i) {
        ASSERT_FALSE(none.dropRequest());
        ASSERT_FALSE(none.corruptReply());
        ASSERT_FALSE(none.garbageAfterReply());
    }
    FaultSchedule every(1, 1);
    EXPECT_TRUE(every.dropRequest() && every.dropRequest());
    EXPECT_TRUE(every.corruptReply() && every.corruptReply());
}

// Ten minutes are sampled every half second. Neighbouring samples may differ by 0.2 degrees at
// most and all must lie within 21.0 to 26.0, but the spread has to exceed 1.0 degree, so a
// constant value fails as well.
TEST(Climate, DriftsSlowlyAroundRoomTemperature)
{
    Climate climate(1);
    int previous = climate.sensorAt(0);
    int lowest = previous;
    int highest = previous;
    for (double t = 0.5; t < 600; t += 0.5) {
        const int value = climate.sensorAt(t);
        EXPECT_LE(std::abs(value - previous), 2) << "at " << t << " s";
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        previous = value;
    }
    EXPECT_GE(lowest, 235 - 25);
    EXPECT_LE(highest, 235 + 25);
    EXPECT_GT(highest - lowest, 10) << "the value should move";
}

TEST(Options, ReadsTheCommandLine)
{
    const auto parse = [](std::vector<std::string_view> args) { return ParseOptions(args); };

    const ParsedOptions defaults = parse({});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->baud, 9600);
    EXPECT_EQ(defaults.options->addresses, std::vector<int>{1});
    EXPECT_EQ(defaults.options->info, "VT480-V1.00");
    EXPECT_TRUE(defaults.options->pacing);
    EXPECT_TRUE(defaults.options->device.empty());

    // Values are given both as `--name=value` and as the following argument, since the parser has
    // to take either form.
    const ParsedOptions all = parse({"--link",
                                     "COM1",
                                     "--baud=38400",
                                     "--address",
                                     "7",
                                     "--info",
                                     "X",
                                     "--no-pacing",
                                     "--drop",
                                     "3",
                                     "--corrupt=4",
                                     "--split",
                                     "20",
                                     "--delay",
                                     "30",
                                     "--garbage-every",
                                     "5",
                                     "--vanish-after",
                                     "1.5",
                                     "--seed",
                                     "9"});
    ASSERT_TRUE(all.options) << all.error;
    const Options &o = *all.options;
    EXPECT_EQ(o.link, "COM1");
    EXPECT_EQ(o.baud, 38400);
    EXPECT_EQ(o.addresses, std::vector<int>{7});
    EXPECT_EQ(o.info, "X");
    EXPECT_FALSE(o.pacing);
    EXPECT_EQ(o.drop, 3);
    EXPECT_EQ(o.corrupt, 4);
    EXPECT_EQ(o.splitMs, 20);
    EXPECT_EQ(o.delayMs, 30);
    // `--garbage` itself was not passed; giving an interval with `--garbage-every` switches it on.
    EXPECT_TRUE(o.garbage);
    EXPECT_EQ(o.garbageEvery, 5);
    EXPECT_DOUBLE_EQ(o.vanishAfter, 1.5);
    EXPECT_EQ(o.seed, 9u);

    // Several controllers: addresses and ranges, in the order given.
    const ParsedOptions several = parse({"--address", "9,3,5-7"});
    ASSERT_TRUE(several.options) << several.error;
    // A range expands where it stands, and the list is not sorted: 9 and 3 come before 5, 6 and 7.
    EXPECT_EQ(several.options->addresses, (std::vector<int>{9, 3, 5, 6, 7}));

    // Each entry breaks one rule: an unsupported or missing value, an address outside 1 to 247, a
    // repeated address, a descending range, a trailing comma, a count or time that is too small,
    // an empty link name, `--device` combined with `--link`, an unknown option, or a value for a
    // switch that takes none.
    const std::vector<std::vector<std::string_view>> wrong = {
        {"--baud", "9601"},
        {"--baud"},
        {"--address", "0"},
        {"--address", "248"},
        {"--address", "1x"},
        {"--address", "3,3"},
        {"--address", "9-3"},
        {"--address", "3,"},
        {"--address", "1-248"},
        {"--drop", "0"},
        {"--split", "-1"},
        {"--vanish-after", "0"},
        {"--vanish-after", "soon"},
        {"--link", ""},
        {"--device", "/dev/ttyUSB0", "--link", "x"},
        {"--frobnicate"},
        {"--garbage=yes"},
        {"--garbage-every", "0"},
    };
    for (const auto &args : wrong) {
        SCOPED_TRACE(args.front());
        const ParsedOptions parsed = parse(args);
        // A refused command line yields no options at all and a message, so callers can test
        // `options` and print `error`.
        EXPECT_FALSE(parsed.options);
        EXPECT_FALSE(parsed.error.empty());
    }
}

} // namespace
} // namespace vt480::sim
