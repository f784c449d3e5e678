#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace vt480::sim {

using Bytes = std::vector<uint8_t>;

// Every request the controller understands is one Modbus RTU frame of 8 bytes: address, function,
// register (high, low), count or value (high, low), CRC-16/MODBUS low byte first.
constexpr size_t RequestSize = 8;

struct ParsedRequest
{
    uint8_t address = 0;
    uint8_t function = 0;
    uint16_t reg = 0;
    uint16_t value = 0; // register count for function 3, the value for function 6
    friend bool operator==(const ParsedRequest &, const ParsedRequest &) = default;
};

// The request in the first 8 bytes, or nothing when there are fewer or their check does not match.
std::optional<ParsedRequest> ParseRequest(std::span<const uint8_t> bytes);

// Collects received bytes into requests. The line's silence would delimit frames, but a
// pseudo-terminal or a USB adapter delivers bytes in bursts of its own, so a frame is taken
// wherever 8 bytes with a matching check start the buffer; a byte that cannot start one is
// dropped, one at a time, until the buffer lines up with a request again.
class FrameAssembler
{
public:
    void feed(std::span<const uint8_t> bytes);
    // The next whole request, dropping leading bytes that cannot start one.
    std::optional<std::array<uint8_t, RequestSize>> next();
    // Drops whatever is buffered (after a silence that ends any frame).
    void clear();
    bool empty() const { return m_buffer.empty(); }
    // The bytes dropped since the last call.
    Bytes takeDiscarded();

private:
    std::deque<uint8_t> m_buffer;
    Bytes m_discarded;
};

} // namespace vt480::sim
