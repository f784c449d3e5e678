/*
 * Turns the simulator's text log into entries and sorts those carrying frames into answered
 * requests, ignored requests and replies. ReadSimLog parses line by line and drops what has no
 * leading time or no tag; TrafficOf works on its result, keeping log order. A log that can't be
 * opened gives an empty list, just as an empty one does.
 */
#include "sim_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace vt480::bench {
namespace {

bool IsHexByte(const std::string &token)
{
    return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
           std::isxdigit(static_cast<unsigned char>(token[1]));
}

// "    1.234567 rx 01 03 00 00 00 07 04 08  (dropped)"
bool ParseLine(const std::string &line, SimLogEntry &entry)
{
    char *end = nullptr;
    entry.seconds = std::strtod(line.c_str(), &end);
    if (end == line.c_str())
        return false;
    std::string rest(end);
    entry.text = rest.substr(std::min(rest.find_first_not_of(' '), rest.size()));
    const size_t noteAt = rest.find("  (");
    if (noteAt != std::string::npos && rest.back() == ')') {
        // The offsets strip two spaces and a bracket in front and one bracket behind: in " rx 01
        // 03  (dropped)" noteAt is 9 and the size 20, so 7 characters remain.
        entry.note = rest.substr(noteAt + 3, rest.size() - noteAt - 4);
        rest.resize(noteAt);
    }
    size_t at = rest.find_first_not_of(' ');
    if (at == std::string::npos)
        return false;
    // When nothing follows the tag, next is npos: substr runs to the end and the loop is skipped.
    size_t next = rest.find(' ', at);
    entry.tag = rest.substr(at, next - at);
    while (next != std::string::npos) {
        at = rest.find_first_not_of(' ', next);
        if (at == std::string::npos)
            break;
        next = rest.find(' ', at);
        const std::string token = rest.substr(at, next - at);
        if (!IsHexByte(token)) {
            entry.bytes.clear(); // a text line, not a frame
            break;
        }
        entry.bytes.push_back(static_cast<uint8_t>(std::strtoul(token.c_str(), nullptr, 16)));
    }
    return true;
}

} // namespace

std::vector<SimLogEntry> ReadSimLog(const std::string &path)
{
    std::vector<SimLogEntry> entries;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        SimLogEntry entry;
        if (ParseLine(line, entry))
            entries.push_back(std::move(entry));
    }
    return entries;
}

SimTraffic TrafficOf(const std::vector<SimLogEntry> &log)
{
    SimTraffic traffic;
    for (const SimLogEntry &entry : log) {
        long long origin = 0;
        if (entry.tag == "clock" &&
            std::sscanf(entry.text.c_str(), "clock origin %lld ns", &origin) == 1)
            traffic.clockOrigin = origin;
        // Text lines and bare tags stop here, so an rx line without bytes counts as neither
        // answered nor ignored.
        if (entry.bytes.empty())
            continue;
        if (entry.tag == "rx")
            (entry.note.empty() ? traffic.answered : traffic.ignored).push_back(entry);
        else if (entry.tag == "tx")
            traffic.replies.push_back(entry);
    }
    return traffic;
}

} // namespace vt480::bench
