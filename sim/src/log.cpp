/*
 * Formats log lines and reads them back, both from the same tags and separators. FrameLine() or
 * ClockOriginLine() makes the text and LogLine() puts the time in front; ParseLogLine() takes that
 * apart again, and ClockOriginOf() examines the entry it returns. A change to the format on one
 * side needs the same change on the other.
 */
#include "sim/log.h"

#include "protocol/frame_check.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace vt480::sim {

namespace {

constexpr std::string_view NoteOpen = "  (";
constexpr std::string_view ClockOriginWords = "clock origin ";

bool IsFrameTag(std::string_view tag)
{
    return tag == LogTag::Request || tag == LogTag::Reply || tag == LogTag::Garbage ||
           tag == LogTag::Noise;
}

std::optional<uint8_t> HexByte(std::string_view token)
{
    uint8_t value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value, 16);
    // Exactly two digits, both consumed: 0f passes, while f, 00f and 0g do not.
    if (token.size() != 2 || ec != std::errc{} || end != token.data() + token.size())
        return std::nullopt;
    return value;
}

std::string_view TrimFront(std::string_view text)
{
    const size_t at = text.find_first_not_of(' ');
    return at == text.npos ? std::string_view{} : text.substr(at);
}

} // namespace

std::string FrameLine(std::string_view tag, std::span<const uint8_t> bytes, std::string_view note)
{
    std::string line(tag);
    line += ReceivedHex(bytes);
    if (!note.empty()) {
        line += NoteOpen;
        line += note;
        line += ')';
    }
    return line;
}

std::string ClockOriginLine(int64_t nanoseconds)
{
    return std::string(ClockOriginWords) + std::to_string(nanoseconds) + " ns";
}

std::string LogLine(double seconds, std::string_view text)
{
    std::array<char, 32> time{};
    // Right-aligned in 12 columns: 1.234567 gets four leading spaces, which ParseLogLine() trims.
    std::snprintf(time.data(), time.size(), "%12.6f ", seconds);
    return time.data() + std::string(text);
}

std::optional<LogEntry> ParseLogLine(std::string_view line)
{
    LogEntry entry;
    line = TrimFront(line);
    const size_t timeEnd = line.find(' ');
    const std::string_view time = line.substr(0, timeEnd);
    const auto [end, ec] = std::from_chars(time.data(), time.data() + time.size(), entry.seconds);
    // The whole first word has to be a number; 1.5s is refused.
    if (time.empty() || ec != std::errc{} || end != time.data() + time.size())
        return std::nullopt;
    std::string_view rest = TrimFront(line.substr(time.size()));
    entry.text = rest;
    const size_t tagEnd = rest.find(' ');
    entry.tag = rest.substr(0, tagEnd);
    // For plain text the tag is just its first word, and no bytes or note are looked for.
    if (!IsFrameTag(entry.tag))
        return entry;

    // A note counts only when the line ends with its bracket. From "rx 01 03  (dropped)" the note
    // is the bare word, and "rx 01 03" is left for the loop below.
    if (const size_t noteAt = rest.find(NoteOpen); noteAt != rest.npos && rest.ends_with(')')) {
        entry.note =
            rest.substr(noteAt + NoteOpen.size(), rest.size() - noteAt - NoteOpen.size() - 1);
        rest = rest.substr(0, noteAt);
    }
    rest = rest.substr(entry.tag.size());
    while (!(rest = TrimFront(rest)).empty()) {
        const std::string_view token = rest.substr(0, rest.find(' '));
        const auto byte = HexByte(token);
        // A word that is not a byte ends the list; the entry keeps the bytes before it.
        if (!byte)
            break;
        entry.bytes.push_back(*byte);
        rest = rest.substr(token.size());
    }
    return entry;
}

std::optional<int64_t> ClockOriginOf(const LogEntry &entry)
{
    std::string_view text = entry.text;
    if (!text.starts_with(ClockOriginWords) || !text.ends_with(" ns"))
        return std::nullopt;
    // The 3 is the length of the closing "ns" with its space.
    text = text.substr(ClockOriginWords.size(), text.size() - ClockOriginWords.size() - 3);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace vt480::sim
