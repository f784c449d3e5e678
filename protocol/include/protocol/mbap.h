#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vt480 {

// Modbus TCP puts an MBAP header before each PDU instead of the RTU address and check:
// transaction id (2 bytes), protocol id 0 (2), the length of what follows (2: the unit id and the
// PDU), the unit id (1); numbers high byte first.
constexpr size_t kMbapHeaderSize = 7;
// The largest PDU: the 256 bytes of an RTU frame less its address and its two check bytes.
constexpr size_t kMaxPduSize = 253;

// The Modbus TCP form of one whole RTU frame (address, PDU, CRC-16/MODBUS low byte first), a
// request or a reply: its PDU behind an MBAP header with this transaction id and the unit id
// given, else the frame's address byte. Nothing when the bytes are not one frame: fewer than 4,
// more than 256, or a check that does not match them.
std::optional<std::vector<uint8_t>> MbapFromRtu(std::span<const uint8_t> rtuFrame,
                                                uint16_t transaction,
                                                std::optional<uint8_t> unit = std::nullopt);

// One Modbus TCP message.
struct MbapMessage
{
    uint16_t transaction = 0;
    uint8_t unit = 0;
    std::vector<uint8_t> pdu; // function code first
    friend bool operator==(const MbapMessage &, const MbapMessage &) = default;
};

// What the front of a received Modbus TCP byte stream holds.
struct MbapFront
{
    enum class Kind {
        Incomplete, // not yet a whole message: wait for more bytes
        Message,    // one whole message, `size` bytes long
        Invalid,    // a header no message starts with: the stream has lost its framing
    };
    Kind kind = Kind::Incomplete;
    size_t size = 0; // bytes the message takes from the front (Message only)
    MbapMessage message;
};

// Reads the first message of a stream. A header with a protocol id other than 0 or a length
// outside 2 .. 254 (a unit id and a PDU of 1 .. 253 bytes) is Invalid.
MbapFront ReadMbap(std::span<const uint8_t> stream);

// The whole messages at the front of a received Modbus TCP stream, in order, and how many bytes
// they take. When the stream has lost its framing after them (a header no message starts with),
// nothing further can be cut from it: what is left is to be dropped, not kept for more bytes.
struct MbapCut
{
    std::vector<MbapMessage> messages;
    size_t taken = 0;
    bool lostFraming = false;
};
MbapCut CutMbap(std::span<const uint8_t> stream);

// The RTU frame of a message, as it goes on the serial line: the unit id as the address, the
// PDU, then its CRC-16/MODBUS low byte first.
std::vector<uint8_t> RtuFromMbap(const MbapMessage &message);

} // namespace vt480
