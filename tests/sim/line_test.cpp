/*
 * Checks when a `Line` releases the bytes of queued transmissions, at a set character time or
 * without pacing. Transmissions go in through `queue`, and `due` is then called with made-up,
 * rising time points and hands out the bytes ready by then, along with the transmissions that
 * finished. No test sleeps or reads a real clock, so the expected times are exact.
 */
#include "sim/line.h"

#include <gtest/gtest.h>

namespace vt480::sim {
namespace {

using namespace std::chrono_literals;
using Kind = Transmission::Kind;

const Clock::time_point t0{};

Transmission Piece(Bytes bytes, Clock::time_point notBefore = t0, Kind kind = Kind::Reply)
{
    Transmission t;
    t.bytes = std::move(bytes);
    t.notBefore = notBefore;
    t.kind = kind;
    return t;
}

// Drives a line in small steps and records when each byte leaves.
std::vector<std::pair<Clock::duration, uint8_t>> Drive(Line &line, Clock::duration span)
{
    std::vector<std::pair<Clock::duration, uint8_t>> sent;
    // Steps of 100 microseconds mean a byte is recorded at the first step at or after its due
    // time, so expected times need to be multiples of that step to match exactly.
    for (Clock::duration t{}; t <= span; t += 100us)
        for (uint8_t b : line.due(t0 + t).bytes)
            sent.emplace_back(t, b);
    return sent;
}

TEST(CharTime, IsTenBitsAtTheBaudRate)
{
    // The division is in whole microseconds, so 9600 baud gives 1041 us with the fraction dropped.
    // A baud rate of 0 gives zero instead of dividing by it.
    EXPECT_EQ(CharTime(9600), std::chrono::duration_cast<Clock::duration>(10000000us / 9600));
    EXPECT_EQ(CharTime(1000), 10ms);
    EXPECT_EQ(CharTime(0), Clock::duration{});
}

TEST(Line, PacesBytesOneCharacterTimeApart)
{
    Line line(1ms);
    line.queue(Piece({1, 2, 3}, t0 + 5ms));
    EXPECT_TRUE(line.replyPending());
    EXPECT_EQ(line.nextDue(), t0 + 5ms);

    const std::vector<std::pair<Clock::duration, uint8_t>> expected = {
        {5ms, 1}, {6ms, 2}, {7ms, 3}};
    EXPECT_EQ(Drive(line, 20ms), expected);
    EXPECT_FALSE(line.replyPending());
    EXPECT_EQ(line.nextDue(), std::nullopt);
}

TEST(Line, PausesInTheMiddleAndBetweenTransmissions)
{
    Line line(1ms);
    Transmission reply = Piece({1, 2, 3, 4});
    reply.splitAt = 2;
    reply.splitPause = 10ms;
    line.queue(reply);
    Transmission noise = Piece({9, 9}, t0, Kind::Garbage);
    noise.leadGap = 5ms;
    line.queue(noise);

    // Byte 2 leaves at 1 ms and takes 1 ms, then the 10 ms pause puts byte 3 at 12. Byte 4 ends at
    // 14, and the 5 ms lead gap puts the noise at 19.
    const std::vector<std::pair<Clock::duration, uint8_t>> expected = {
        {0ms, 1}, {1ms, 2}, {12ms, 3}, {13ms, 4}, {19ms, 9}, {20ms, 9}};
    EXPECT_EQ(Drive(line, 40ms), expected);
}

TEST(Line, ReportsEachTransmissionWhenItsLastByteLeaves)
{
    Line line(1ms);
    Transmission reply = Piece({1, 2});
    reply.note = "first";
    line.queue(reply);
    line.queue(Piece({3}, t0, Kind::Garbage));
    EXPECT_TRUE(line.due(t0).finished.empty());
    const Line::Output out = line.due(t0 + 1ms);
    ASSERT_EQ(out.finished.size(), 1u);
    EXPECT_EQ(out.finished[0].note, "first");
    // `replyPending` looks at the kind of what is queued, so waiting garbage does not count.
    EXPECT_FALSE(line.replyPending()) << "only noise is left";
    EXPECT_EQ(line.due(t0 + 2ms).finished.size(), 1u);
}

TEST(Line, WithoutPacingSendsEachTransmissionAtOnce)
{
    Line line(Clock::duration{});
    line.queue(Piece({1, 2, 3}, t0 + 2ms));
    EXPECT_TRUE(line.due(t0 + 1ms).bytes.empty());
    EXPECT_EQ(line.due(t0 + 2ms).bytes, (Bytes{1, 2, 3}));

    Transmission split = Piece({4, 5, 6, 7}, t0 + 3ms);
    split.splitAt = 2;
    split.splitPause = 4ms;
    line.queue(split);
    // Without pacing the split still holds: the first two bytes leave together at 3 ms and the
    // rest 4 ms later, at 7.
    EXPECT_EQ(line.due(t0 + 3ms).bytes, (Bytes{4, 5}));
    EXPECT_TRUE(line.due(t0 + 6ms).bytes.empty());
    EXPECT_EQ(line.due(t0 + 7ms).bytes, (Bytes{6, 7}));
}

TEST(Line, ALateWakeUpDoesNotBurstTheRestOut)
{
    Line line(1ms);
    line.queue(Piece({1, 2, 3, 4}));
    // All four bytes are overdue by 10 ms, yet one leaves, and the next is timed from this call,
    // not from the original schedule. The gaps between bytes thus never shrink below a character
    // time.
    EXPECT_EQ(line.due(t0 + 10ms).bytes, (Bytes{1}));
    EXPECT_EQ(line.nextDue(), t0 + 11ms);
}

} // namespace
} // namespace vt480::sim
