// The simulated controller's side of the line over arbitrary bytes: the request parser, the
// frame assembler that finds requests in a stream, and the controller's answers.
//
// Input: byte 0 sets the size of the pieces the stream arrives in and byte 1 the controller's
// address; the rest is the stream. The same bytes, six at a time with a check appended, are also
// handed to the controller as requests, since random bytes rarely carry a matching check.

#include "fuzz_target.h"

#include "sim/controller.h"
#include "sim/request.h"

#include "protocol/frame_check.h"
#include "protocol/reply_check.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace vt480::fuzz {
namespace {

using sim::Bytes;

void CheckParse(std::span<const uint8_t> bytes)
{
    const auto parsed = sim::ParseRequest(bytes);
    const bool whole = bytes.size() >= sim::RequestSize;
    FUZZ_CHECK(parsed.has_value() == (whole && HoldsCheckedFrame(bytes, sim::RequestSize)));
    if (parsed) {
        FUZZ_CHECK(parsed->address == bytes[0]);
        FUZZ_CHECK(parsed->function == bytes[1]);
        FUZZ_CHECK(parsed->reg == (bytes[2] << 8 | bytes[3]));
        FUZZ_CHECK(parsed->value == (bytes[4] << 8 | bytes[5]));
    }
}

// Every byte fed comes out again, in order, either in a request or among the dropped bytes.
void CheckAssembler(std::span<const uint8_t> stream, size_t piece)
{
    sim::FrameAssembler assembler;
    Bytes seen;
    const auto takeDropped = [&] {
        const Bytes dropped = assembler.takeDiscarded();
        seen.insert(seen.end(), dropped.begin(), dropped.end());
    };
    for (size_t at = 0; at < stream.size(); at += piece) {
        assembler.feed(stream.subspan(at, std::min(piece, stream.size() - at)));
        while (const auto frame = assembler.next()) {
            takeDropped();
            FUZZ_CHECK(sim::ParseRequest(*frame).has_value());
            seen.insert(seen.end(), frame->begin(), frame->end());
        }
        takeDropped();
    }
    assembler.clear();
    FUZZ_CHECK(assembler.empty());
    takeDropped();
    FUZZ_CHECK(std::equal(seen.begin(), seen.end(), stream.begin(), stream.end()));
}

void CheckController(std::span<const uint8_t> bodies, uint8_t address)
{
    sim::Controller controller(address);
    for (size_t at = 0; at + 6 <= bodies.size(); at += 6) {
        Bytes frame(bodies.begin() + static_cast<ptrdiff_t>(at),
                    bodies.begin() + static_cast<ptrdiff_t>(at + 6));
        AppendCheck(frame);
        FUZZ_CHECK(HoldsCheckedFrame(frame, frame.size()));
        const auto request = sim::ParseRequest(frame);
        FUZZ_CHECK(request.has_value());

        const uint8_t before = controller.address();
        const auto reply = controller.respond(*request);
        const bool addressed =
            request->address == before || request->address == kAddressReadStation;
        FUZZ_CHECK(reply.has_value() == addressed);
        if (!reply)
            continue;
        FUZZ_CHECK(HoldsCheckedFrame(*reply, reply->size()));
        FUZZ_CHECK((*reply)[0] == before);
        const uint8_t function = (*reply)[1];
        if (function == (request->function | 0x80)) {
            FUZZ_CHECK(reply->size() == 5); // an exception reply
            continue;
        }
        FUZZ_CHECK(function == request->function);
        switch (function) {
        case 0x03:
            FUZZ_CHECK(request->value >= 1 && request->reg + request->value <= 15);
            FUZZ_CHECK((*reply)[2] == 2 * request->value);
            FUZZ_CHECK(reply->size() == 5u + 2 * request->value);
            for (int i = 0; i < request->value; ++i) {
                const int reg = request->reg + i;
                const int word = (*reply)[3 + 2 * i] << 8 | (*reply)[4 + 2 * i];
                FUZZ_CHECK(word == controller.holdingRegister(reg));
                if (reg >= 7)
                    FUZZ_CHECK(word == 0);
            }
            break;
        case 0x06: {
            // The standard echo: the request's body from the old address, with its own check.
            FUZZ_CHECK(reply->size() == 8);
            FUZZ_CHECK(std::equal(reply->begin() + 1, reply->begin() + 6, frame.begin() + 1));
            const auto value = static_cast<int16_t>(request->value);
            switch (request->reg) {
            case 0x0A00:
                FUZZ_CHECK(controller.settings().of(AlarmHigh) == value);
                break;
            case 0x0A02:
                FUZZ_CHECK(controller.settings().of(AlarmLow) == value);
                break;
            case 0x0A04:
                FUZZ_CHECK(controller.settings().of(Hysteresis) == value);
                break;
            case 0x0A06:
                FUZZ_CHECK(controller.settings().of(Correction) == value);
                break;
            case 0x0B00:
                FUZZ_CHECK(controller.address() == request->value);
                break;
            default:
                FUZZ_CHECK(false); // any other register is an exception
            }
            break;
        }
        case 0x26:
            FUZZ_CHECK(reply->size() == 16);
            FUZZ_CHECK((*reply)[2] == 11);
            break;
        default:
            FUZZ_CHECK(false); // other functions are answered with an exception
        }
    }
}

} // namespace

int SimRequestTarget(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t piece = data[0] % 16 + 1;
    const uint8_t address = data[1];
    const std::span<const uint8_t> stream(data + 2, size - 2);
    CheckParse(stream);
    for (size_t at = 0; at < std::min<size_t>(stream.size(), 64); ++at)
        CheckParse(stream.subspan(at));
    CheckAssembler(stream, piece);
    CheckController(stream, address);
    return 0;
}

} // namespace vt480::fuzz
