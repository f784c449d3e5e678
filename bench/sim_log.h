#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt480::bench {

// One line of the simulated controller's log: seconds since it started (its steady clock), the
// tag ("rx", "tx", "garbage", ...), the frame's bytes when the line carries one, and the note in
// parentheses ("dropped", "still answering, ignored", ...).
struct SimLogEntry
{
    double seconds = 0;
    std::string tag;
    std::vector<uint8_t> bytes;
    std::string note;
    std::string text; // everything after the time
};

std::vector<SimLogEntry> ReadSimLog(const std::string &path);

// Frames received and answered, and replies sent, in log order.
struct SimTraffic
{
    std::vector<SimLogEntry> answered;  // rx lines without a note
    std::vector<SimLogEntry> ignored;   // rx lines with a note: not answered
    std::vector<SimLogEntry> replies;   // tx lines: the time is that of the last byte's write
    std::optional<int64_t> clockOrigin; // steady-clock ns at the log's time 0, when it says
};

SimTraffic TrafficOf(const std::vector<SimLogEntry> &log);

} // namespace vt480::bench
