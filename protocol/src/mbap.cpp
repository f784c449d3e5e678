#include "protocol/mbap.h"

#include "protocol/frame_check.h"
#include "protocol/reply_check.h"

namespace vt480 {
namespace {

constexpr size_t kRtuOverhead = 3; // the address byte and the two check bytes
constexpr size_t kMinRtuFrame = kRtuOverhead + 1;

uint16_t Word(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void AppendWord(std::vector<uint8_t> &bytes, size_t value)
{
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
}

} // namespace

std::optional<std::vector<uint8_t>> MbapFromRtu(std::span<const uint8_t> rtuFrame,
                                                uint16_t transaction, std::optional<uint8_t> unit)
{
    if (rtuFrame.size() < kMinRtuFrame || rtuFrame.size() > kMaxPduSize + kRtuOverhead)
        return std::nullopt;
    if (!HoldsCheckedFrame(rtuFrame, rtuFrame.size()))
        return std::nullopt;
    const auto body = rtuFrame.first(rtuFrame.size() - 2);

    const auto pdu = body.subspan(1);
    std::vector<uint8_t> message;
    message.reserve(kMbapHeaderSize + pdu.size());
    AppendWord(message, transaction);
    AppendWord(message, 0);
    AppendWord(message, 1 + pdu.size());
    message.push_back(unit.value_or(rtuFrame[0]));
    message.insert(message.end(), pdu.begin(), pdu.end());
    return message;
}

MbapFront ReadMbap(std::span<const uint8_t> stream)
{
    MbapFront front;
    if (stream.size() < kMbapHeaderSize)
        return front;
    const uint16_t length = Word(stream, 4);
    if (Word(stream, 2) != 0 || length < 2 || length > kMaxPduSize + 1) {
        front.kind = MbapFront::Kind::Invalid;
        return front;
    }
    const size_t size = kMbapHeaderSize - 1 + length;
    if (stream.size() < size)
        return front;
    front.kind = MbapFront::Kind::Message;
    front.size = size;
    front.message.transaction = Word(stream, 0);
    front.message.unit = stream[6];
    front.message.pdu.assign(stream.begin() + kMbapHeaderSize, stream.begin() + size);
    return front;
}

MbapCut CutMbap(std::span<const uint8_t> stream)
{
    MbapCut cut;
    for (;;) {
        MbapFront front = ReadMbap(stream.subspan(cut.taken));
        if (front.kind == MbapFront::Kind::Incomplete)
            return cut;
        if (front.kind == MbapFront::Kind::Invalid) {
            cut.lostFraming = true;
            return cut;
        }
        cut.taken += front.size;
        cut.messages.push_back(std::move(front.message));
    }
}

std::vector<uint8_t> RtuFromMbap(const MbapMessage &message)
{
    std::vector<uint8_t> frame;
    frame.reserve(message.pdu.size() + kRtuOverhead);
    frame.push_back(message.unit);
    frame.insert(frame.end(), message.pdu.begin(), message.pdu.end());
    AppendCheck(frame);
    return frame;
}

} // namespace vt480
