// The Modbus TCP form of frames over arbitrary bytes: a frame put behind an MBAP header, a
// received stream read and cut into messages whatever pieces it arrives in, and a message turned
// back into the RTU frame the line would carry. What must hold:
//   - only a whole RTU frame whose check holds gets a header, and the message it makes reads back
//     as its PDU under the transaction and unit given;
//   - every message cut from a stream is the bytes it came from, and what is left is either the
//     start of a message still to come (shorter than the longest) or a stream that has lost its
//     framing;
//   - cut from pieces, the stream gives the same messages as cut whole, while neither lost its
//     framing; what is kept between pieces never grows past one message;
//   - a message's RTU frame carries its check and goes back to the same message.
//
// Input: bytes 0 and 1 the transaction, byte 2 the unit (bit 0 of byte 3 set: none, the frame's
// address); the rest from byte 4 is both the frame and the stream. The pieces are 1 to 64 bytes
// long, their sizes taken from the input from byte 3 on, over and over.

#include "fuzz_target.h"

#include "protocol/mbap.h"
#include "protocol/reply_check.h" // HoldsCheckedFrame

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace vt480::fuzz {
namespace {

constexpr size_t kLongestMessage = kMbapHeaderSize + kMaxPduSize;

// The message's bytes as they would come over the connection.
std::vector<uint8_t> Encoded(const MbapMessage &message)
{
    const size_t length = message.pdu.size() + 1;
    std::vector<uint8_t> bytes = {uint8_t(message.transaction >> 8),
                                  uint8_t(message.transaction & 0xFF),
                                  0,
                                  0,
                                  uint8_t(length >> 8),
                                  uint8_t(length & 0xFF),
                                  message.unit};
    bytes.insert(bytes.end(), message.pdu.begin(), message.pdu.end());
    return bytes;
}

void CheckFrame(std::span<const uint8_t> frame, uint16_t transaction, std::optional<uint8_t> unit)
{
    const auto message = MbapFromRtu(frame, transaction, unit);
    const bool whole = frame.size() >= 4 && frame.size() <= kMaxPduSize + 3 &&
                       HoldsCheckedFrame(frame, frame.size());
    FUZZ_CHECK(message.has_value() == whole);
    if (!message)
        return;
    const MbapFront front = ReadMbap(*message);
    FUZZ_CHECK(front.kind == MbapFront::Kind::Message);
    FUZZ_CHECK(front.size == message->size());
    FUZZ_CHECK(front.message.transaction == transaction);
    FUZZ_CHECK(front.message.unit == unit.value_or(frame[0]));
    FUZZ_CHECK(std::equal(front.message.pdu.begin(), front.message.pdu.end(), frame.begin() + 1,
                          frame.end() - 2));
    FUZZ_CHECK(front.message.pdu.size() == frame.size() - 3);
}

void CheckMessage(const MbapMessage &message)
{
    FUZZ_CHECK(!message.pdu.empty() && message.pdu.size() <= kMaxPduSize);
    const std::vector<uint8_t> frame = RtuFromMbap(message);
    FUZZ_CHECK(frame.size() == message.pdu.size() + 3);
    FUZZ_CHECK(frame[0] == message.unit);
    FUZZ_CHECK(HoldsCheckedFrame(frame, frame.size()));
    FUZZ_CHECK(MbapFromRtu(frame, message.transaction) == Encoded(message));
}

// The stream cut whole: each message is the bytes it took, and the rest is accounted for.
MbapCut CheckCutWhole(std::span<const uint8_t> stream)
{
    const MbapCut cut = CutMbap(stream);
    FUZZ_CHECK(cut.taken <= stream.size());
    size_t at = 0;
    for (const MbapMessage &message : cut.messages) {
        const std::vector<uint8_t> bytes = Encoded(message);
        FUZZ_CHECK(at + bytes.size() <= stream.size());
        FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), stream.begin() + long(at)));
        at += bytes.size();
        CheckMessage(message);
    }
    FUZZ_CHECK(at == cut.taken);
    const MbapFront rest = ReadMbap(stream.subspan(cut.taken));
    if (cut.lostFraming) {
        FUZZ_CHECK(rest.kind == MbapFront::Kind::Invalid);
    } else {
        FUZZ_CHECK(rest.kind == MbapFront::Kind::Incomplete);
        FUZZ_CHECK(stream.size() - cut.taken < kLongestMessage);
    }
    return cut;
}

} // namespace

int MbapTarget(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const auto transaction = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const std::optional<uint8_t> unit =
        (data[3] & 1) != 0 ? std::nullopt : std::optional<uint8_t>(data[2]);
    const std::span<const uint8_t> bytes(data + 4, size - 4);
    CheckFrame(bytes, transaction, unit);

    const MbapCut whole = CheckCutWhole(bytes);

    // The same stream in pieces, kept between them as the network port keeps it.
    std::vector<uint8_t> kept;
    std::vector<MbapMessage> messages;
    bool lost = false;
    size_t piece = 0;
    for (size_t at = 0; at < bytes.size(); ++piece) {
        const size_t length =
            std::min<size_t>(bytes.size() - at, data[(3 + piece) % size] % 64 + 1);
        kept.insert(kept.end(), bytes.begin() + long(at), bytes.begin() + long(at + length));
        at += length;
        const MbapCut cut = CutMbap(kept);
        messages.insert(messages.end(), cut.messages.begin(), cut.messages.end());
        if (cut.lostFraming) {
            lost = true;
            kept.clear();
        } else {
            kept.erase(kept.begin(), kept.begin() + long(cut.taken));
        }
        FUZZ_CHECK(kept.size() < kLongestMessage);
    }
    if (!lost && !whole.lostFraming) {
        FUZZ_CHECK(messages == whole.messages);
        FUZZ_CHECK(kept.size() == bytes.size() - whole.taken);
    }
    return 0;
}

} // namespace vt480::fuzz
