// The simulator's log as it writes it and as tests and benchmarks read it back.

#include "sim/log.h"

#include <gtest/gtest.h>

namespace vt480::sim {
namespace {

TEST(Log, ReadsBackWhatItWrites)
{
    struct Case
    {
        std::string line;
        std::string tag;
        Bytes bytes;
        std::string note;
    };
    // Each line is built by the same functions the simulator logs with and then parsed, so a
    // change to the format has to be made on both sides. A frame logged without a note must come
    // back with an empty one.
    const Case cases[] = {
        {LogLine(1.25, FrameLine(LogTag::Request, Bytes{0x01, 0x03, 0x0A, 0xFF}, LogNote::Dropped)),
         "rx",
         {0x01, 0x03, 0x0A, 0xFF},
         "dropped"},
        {LogLine(2, FrameLine(LogTag::Reply, Bytes{0x01, 0x83, 0x02})),
         "tx",
         {0x01, 0x83, 0x02},
         ""},
        {LogLine(3, FrameLine(LogTag::Noise, Bytes{0x28, 0x29}, "line at 19200 baud")),
         "noise",
         {0x28, 0x29},
         "line at 19200 baud"},
        // Plain text carries no bytes, whatever its words look like.
        {LogLine(4, "12 bytes lost, the far end is not reading"), "12", {}, ""},
        {LogLine(5, "listening on /dev/pts/3, address 1, 9600 baud"), "listening", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const auto entry = ParseLogLine(c.line);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->tag, c.tag);
        EXPECT_EQ(entry->bytes, c.bytes);
        EXPECT_EQ(entry->note, c.note);
    }
    // The time is padded to twelve characters with six decimals, so the text after it starts in
    // the same column for times of up to five whole digits.
    EXPECT_EQ(LogLine(1.25, "rx 01"), "    1.250000 rx 01");
    EXPECT_DOUBLE_EQ(ParseLogLine(LogLine(1.25, "x"))->seconds, 1.25);
    EXPECT_EQ(ParseLogLine(LogLine(4, "a b"))->text, "a b");
    // A line that does not start with a time is not a log entry, which lets a reader skip error
    // messages and blank lines mixed into the output.
    for (const char *notLog : {"", "vt480-sim: --baud: needs a baud rate", "   "})
        EXPECT_FALSE(ParseLogLine(notLog)) << notLog;
}

TEST(Log, StatesWhereItsClockStarts)
{
    // The origin is a count of nanoseconds that does not fit in 32 bits. It travels in the text of
    // the line, apart from the line's own time of 0, and any text without a readable number there
    // gives no origin.
    EXPECT_EQ(ClockOriginOf(*ParseLogLine(LogLine(0, ClockOriginLine(872901846903)))),
              872901846903);
    EXPECT_FALSE(ClockOriginOf(*ParseLogLine(LogLine(0, "clock origin soon ns"))));
    EXPECT_FALSE(ClockOriginOf(*ParseLogLine(LogLine(0, "listening on /dev/pts/3"))));
}

} // namespace
} // namespace vt480::sim
