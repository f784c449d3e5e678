#pragma once

#include "sim/request.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt480::sim {

// The simulator's log on standard error, one line per event:
//   "    1.234567 rx 01 03 00 00 00 07 04 08  (dropped)"
// seconds since the simulator started (on the steady clock, whose origin one line states), then
// either a frame line (a tag, the bytes as hex, a note in brackets) or a line of plain text.
namespace LogTag {
constexpr std::string_view Request = "rx";      // a whole request received
constexpr std::string_view Reply = "tx";        // a reply, logged once its last byte is written
constexpr std::string_view Garbage = "garbage"; // a burst of noise sent
constexpr std::string_view Noise = "noise";     // bytes received that made no request
} // namespace LogTag

// The notes that say why a request went unanswered, or what became of a reply.
namespace LogNote {
constexpr std::string_view Dropped = "dropped";
constexpr std::string_view Busy = "still answering, ignored";
constexpr std::string_view Spoiled = "check spoiled";
constexpr std::string_view NoRequest = "no request";
} // namespace LogNote

// Plain lines that readers of the log look for.
constexpr std::string_view StoppedOnSignal = "stopping on a signal";
constexpr std::string_view BytesLost = "bytes lost, the far end is not reading";

struct LogEntry
{
    double seconds = 0;
    std::string tag;  // the first word after the time
    Bytes bytes;      // a frame line's bytes; empty for plain text
    std::string note; // what a frame line says in brackets behind its bytes
    std::string text; // everything after the time
};

// The text of a frame line, without the time.
std::string FrameLine(std::string_view tag, std::span<const uint8_t> bytes,
                      std::string_view note = {});
// The text that states where the log's clock starts, in nanoseconds of the steady clock.
std::string ClockOriginLine(int64_t nanoseconds);
// A whole line: the time, then the text.
std::string LogLine(double seconds, std::string_view text);

// One line of the log; nothing when it does not start with a time.
std::optional<LogEntry> ParseLogLine(std::string_view line);
// The clock origin that the entry states, if it is that line.
std::optional<int64_t> ClockOriginOf(const LogEntry &entry);

} // namespace vt480::sim
