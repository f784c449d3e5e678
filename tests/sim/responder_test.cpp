// The simulated controller's decisions without a line: requests in at given times, what it sends
// and when, and what it logs.

#include "sim/log.h"
#include "sim/responder.h"
#include "support/hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt480::sim {
namespace {

using namespace std::chrono_literals;
using test::CheckMatches;
using test::Framed;

const Clock::time_point t0{};
const Bytes kRead7 = Framed("01 03 00 00 00 07");

struct Sent
{
    Clock::duration at; // since t0
    uint8_t byte;
};

// A responder with its log kept, driven in steps of 100 us as the program's loop would.
class Rig
{
public:
    explicit Rig(Options options = {})
        : responder(options, t0, [this](const std::string &text) { log.push_back(text); })
    {}

    void receive(const Bytes &bytes, Clock::duration at, std::optional<int> lineBaud = {})
    {
        runUntil(at);
        responder.received(bytes, t0 + at, lineBaud);
    }
    void runUntil(Clock::duration until)
    {
        for (; m_now <= until; m_now += 100us) {
            const Line::Output out = responder.due(t0 + m_now);
            for (uint8_t b : out.bytes)
                sent.push_back({m_now, b});
            if (!out.bytes.empty())
                responder.wrote(out, out.bytes.size());
        }
    }
    Bytes bytes() const
    {
        Bytes all;
        for (const Sent &s : sent)
            all.push_back(s.byte);
        return all;
    }
    // The log's frame lines with this tag.
    std::vector<LogEntry> logged(std::string_view tag) const
    {
        std::vector<LogEntry> found;
        for (const std::string &text : log) {
            const auto entry = ParseLogLine(LogLine(0, text));
            if (entry && entry->tag == tag)
                found.push_back(*entry);
        }
        return found;
    }

    std::vector<std::string> log;
    std::vector<Sent> sent;
    Responder responder;

private:
    Clock::duration m_now{};
};

TEST(Responder, AnswersAfterTheTurnaroundOneCharacterTimeApart)
{
    Rig rig;
    rig.receive(kRead7, 1ms);
    ASSERT_TRUE(rig.responder.nextDue());
    EXPECT_EQ(*rig.responder.nextDue(), t0 + 1ms + CharTime(9600) * 7 / 2);
    rig.runUntil(100ms);

    ASSERT_EQ(rig.sent.size(), 19u);
    EXPECT_GE(rig.sent.front().at, 1ms + CharTime(9600) * 7 / 2);
    // The steps of the drive may take up to one of them off the span.
    EXPECT_GE(rig.sent.back().at - rig.sent.front().at, 18 * CharTime(9600) - 100us);
    const Bytes reply = rig.bytes();
    EXPECT_TRUE(CheckMatches(reply));
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{0x01, 0x03, 0x0E}));
    ASSERT_EQ(rig.logged(LogTag::Request).size(), 1u);
    EXPECT_EQ(rig.logged(LogTag::Request)[0].bytes, kRead7);
    ASSERT_EQ(rig.logged(LogTag::Reply).size(), 1u);
    EXPECT_EQ(rig.logged(LogTag::Reply)[0].bytes, rig.bytes());
    EXPECT_FALSE(rig.responder.nextDue());
}

// The reply's first byte follows the request's end by the line's frame silence: 3.5 characters up
// to 19200 baud, 1.75 ms above, none on an unpaced line.
TEST(Responder, WaitsTheFrameSilenceOfItsRate)
{
    const struct
    {
        int baud;
        bool pacing;
        Clock::duration silence;
    } cases[] = {
        {9600, true, CharTime(9600) * 7 / 2},
        {19200, true, CharTime(19200) * 7 / 2},
        {38400, true, 1750us},
        {115200, true, 1750us},
        {38400, false, Clock::duration{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.baud);
        Options options;
        options.baud = c.baud;
        options.pacing = c.pacing;
        Rig rig(options);
        rig.receive(kRead7, 1ms);
        ASSERT_TRUE(rig.responder.nextDue());
        EXPECT_EQ(*rig.responder.nextDue(), t0 + 1ms + c.silence);
    }
}

TEST(Responder, LeavesUnansweredWhatIsNotForIt)
{
    Rig rig;
    rig.receive(Framed("02 03 00 00 00 07"), 1ms); // another controller's
    rig.receive(kRead7, 2ms);
    rig.receive(kRead7, 3ms); // while the first reply is going out
    rig.runUntil(100ms);

    EXPECT_EQ(rig.sent.size(), 19u);
    const auto requests = rig.logged(LogTag::Request);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].note, "for address 2, ignored");
    EXPECT_EQ(requests[1].note, "");
    EXPECT_EQ(requests[2].note, LogNote::Busy);
}

// Several controllers on one line: each answers its own address alone; the address read reaches
// them all, and their replies overlap into one garbled frame, as drivers that send at once do.
TEST(Responder, SeveralControllersShareTheLine)
{
    Options options;
    options.addresses = {3, 9};
    const struct
    {
        const char *request;
        Bytes reply; // its first three bytes
        bool checked;
    } cases[] = {
        {"03 03 00 00 00 07", {0x03, 0x03, 0x0E}, true},
        {"09 03 00 00 00 07", {0x09, 0x03, 0x0E}, true},
        {"05 03 00 00 00 07", {}, false},
        // 03 03 02 00 03 and 09 03 02 00 09, bit by bit ANDed.
        {"FA 03 00 00 00 01", {0x01, 0x03, 0x02}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        Rig rig(options);
        rig.receive(Framed(c.request), 1ms);
        rig.runUntil(100ms);
        const Bytes reply = rig.bytes();
        if (c.reply.empty()) {
            EXPECT_TRUE(reply.empty());
            continue;
        }
        ASSERT_GE(reply.size(), 3u);
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), c.reply);
        EXPECT_EQ(CheckMatches(reply), c.checked);
        ASSERT_EQ(rig.logged(LogTag::Reply).size(), 1u);
        EXPECT_EQ(rig.logged(LogTag::Reply)[0].note, c.checked ? "" : "2 controllers at once");
    }
    Rig rig(options);
    ASSERT_EQ(rig.responder.controllers().size(), 2u);
    EXPECT_EQ(rig.responder.controllers()[1].address(), 9);
}

// The faults of the command line, each on its own, against the same request.
TEST(Responder, AppliesTheFaultsAskedFor)
{
    struct Case
    {
        const char *name;
        void (*set)(Options &);
        void (*check)(const Rig &);
    };
    const Case cases[] = {
        {"drop", [](Options &o) { o.drop = 1; },
         [](const Rig &rig) {
             EXPECT_TRUE(rig.sent.empty());
             ASSERT_EQ(rig.logged(LogTag::Request).size(), 1u);
             EXPECT_EQ(rig.logged(LogTag::Request)[0].note, LogNote::Dropped);
         }},
        {"corrupt", [](Options &o) { o.corrupt = 1; },
         [](const Rig &rig) {
             ASSERT_EQ(rig.sent.size(), 19u);
             EXPECT_FALSE(CheckMatches(rig.bytes()));
             ASSERT_EQ(rig.logged(LogTag::Reply).size(), 1u);
             EXPECT_EQ(rig.logged(LogTag::Reply)[0].note, LogNote::Spoiled);
         }},
        {"delay", [](Options &o) { o.delayMs = 30; },
         [](const Rig &rig) {
             ASSERT_EQ(rig.sent.size(), 19u);
             EXPECT_GE(rig.sent.front().at, 1ms + 30ms);
         }},
        {"split", [](Options &o) { o.splitMs = 20; },
         [](const Rig &rig) {
             ASSERT_EQ(rig.sent.size(), 19u);
             EXPECT_GE(rig.sent[9].at - rig.sent[8].at, 20ms);
             EXPECT_TRUE(CheckMatches(rig.bytes()));
         }},
        {"garbage", [](Options &o) { o.garbage = true; },
         [](const Rig &rig) {
             ASSERT_EQ(rig.logged(LogTag::Garbage).size(), 1u);
             const Bytes burst = rig.logged(LogTag::Garbage)[0].bytes;
             EXPECT_EQ(rig.sent.size(), 19u + burst.size());
             EXPECT_GE(burst.size(), 1u);
             // After the reply, and only then.
             const Bytes all = rig.bytes();
             EXPECT_EQ(Bytes(all.end() - static_cast<ptrdiff_t>(burst.size()), all.end()), burst);
         }},
        {"no pacing", [](Options &o) { o.pacing = false; },
         [](const Rig &rig) {
             ASSERT_EQ(rig.sent.size(), 19u);
             EXPECT_EQ(rig.sent.front().at, rig.sent.back().at);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        c.set(options);
        Rig rig(options);
        rig.receive(kRead7, 1ms);
        rig.runUntil(200ms);
        c.check(rig);
    }
}

// Bytes that never make a request are dropped after a silence that ends any frame, and the next
// request still lines up.
TEST(Responder, DropsWhatASilenceLeavesUnfinished)
{
    Rig rig;
    rig.receive(Bytes(kRead7.begin(), kRead7.begin() + 3), 1ms);
    ASSERT_TRUE(rig.responder.nextDue());
    EXPECT_EQ(*rig.responder.nextDue(), t0 + 1ms + 20ms);
    rig.receive(kRead7, 40ms);
    rig.runUntil(100ms);

    const auto noise = rig.logged(LogTag::Noise);
    ASSERT_EQ(noise.size(), 1u);
    EXPECT_EQ(noise[0].bytes, Bytes(kRead7.begin(), kRead7.begin() + 3));
    EXPECT_EQ(noise[0].note, LogNote::NoRequest);
    EXPECT_EQ(rig.sent.size(), 19u);
}

// A master at another rate than the simulator's own is not understood: its bytes are noise.
TEST(Responder, UnderstandsOnlyItsOwnRate)
{
    Rig rig;
    rig.receive(kRead7, 1ms, 19200);
    rig.runUntil(50ms);
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_TRUE(rig.logged(LogTag::Request).empty());
    ASSERT_EQ(rig.logged(LogTag::Noise).size(), 1u);
    EXPECT_EQ(rig.logged(LogTag::Noise)[0].bytes, kRead7);
    EXPECT_EQ(rig.logged(LogTag::Noise)[0].note, "line at 19200 baud");
    EXPECT_NE(std::find(rig.log.begin(), rig.log.end(),
                        "line set to 19200 baud, not 9600: nothing is understood"),
              rig.log.end());

    rig.receive(kRead7, 60ms, 9600);
    rig.runUntil(150ms);
    EXPECT_EQ(rig.sent.size(), 19u);
    EXPECT_EQ(rig.logged(LogTag::Request).size(), 1u);

    // Where the line does not tell its rate (a serial device), the simulator's own is the line's.
    rig.receive(kRead7, 160ms);
    rig.runUntil(250ms);
    EXPECT_EQ(rig.sent.size(), 38u);
}

} // namespace
} // namespace vt480::sim
