// Reply decoding over arbitrary bytes, every reply kind and arbitrary start address texts.
//
// Input: byte 0 picks the reply kind, byte 1 the length of the start address text that follows;
// the rest is the reply.

#include "fuzz_target.h"

#include "protocol/decode.h"
#include "protocol/frame_check.h" // ReceivedHex
#include "protocol/numeric.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt480::fuzz {
namespace {

using Target = BoxWrite::Target;
using Action = BoxWrite::Action;

constexpr int16_t kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, INT16_MIN, INT16_MAX};

// The UTF-8 text as code points; nothing when it is not well formed.
std::optional<std::vector<uint32_t>> CodePoints(const std::string &text)
{
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c < 0x80) {
            points.push_back(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size() &&
                   (static_cast<uint8_t>(text[i + 1]) & 0xC0) == 0x80) {
            const uint32_t point = (c & 0x1Fu) << 6 | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu);
            if (point < 0x80)
                return std::nullopt; // overlong
            points.push_back(point);
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return points;
}

// The text a register value shows in value box slot, worked out from the display table.
std::string Shown(int slot, int v)
{
    if (v == 0xFFFF)
        v = 0;
    if (slot == 0) {
        const int tenths = v > 20000 ? v - 65535 : v;
        const int whole = std::abs(tenths) / 10;
        return (tenths < 0 ? "-" : "") + std::to_string(whole) + "." +
               std::to_string(std::abs(tenths) % 10);
    }
    if (slot >= 3 && v > 32768)
        v -= 65536;
    return std::to_string(v);
}

void CheckReadData(std::span<const uint8_t> b, std::string_view start,
                   const std::vector<BoxWrite> &writes)
{
    if (b.size() < 3) {
        FUZZ_CHECK(writes.empty());
        return;
    }
    // Where register 0 lands: twice the start address less one, from the start text rounded
    // down; 0 for a text that is not a number. Far-off start addresses reach no box at all.
    std::optional<long long> offset = 0;
    if (const auto number = ParseNumber(start)) {
        const double s = std::floor(*number);
        if (std::fabs(s) > 1e9)
            offset = std::nullopt;
        else if (s != 0)
            offset = 2 * (static_cast<long long>(s) - 1);
    }

    const int registers = b[2] / 2;
    std::vector<BoxWrite> expected;
    int high = 0;
    int low = 0;
    for (int k = 0; k < registers; ++k) {
        const size_t i = 3 + 2 * static_cast<size_t>(k);
        if (i < b.size())
            high = b[i];
        if (i + 1 < b.size())
            low = b[i + 1];
        if (offset) {
            const long long slot = k + *offset;
            if (slot >= 0 && slot <= 6)
                expected.push_back({Target::txtValue, static_cast<int>(slot), Action::SetText,
                                    Shown(static_cast<int>(slot), high * 256 + low)});
        }
        if (k <= 6)
            expected.push_back({Target::txtValue, k, Action::SetBlack, {}});
    }
    FUZZ_CHECK(writes == expected);
}

void CheckAddress(const std::vector<BoxWrite> &writes, std::initializer_list<int> candidates)
{
    FUZZ_CHECK(writes.size() == 2);
    FUZZ_CHECK(writes[0].target == Target::txtSetID0 && writes[0].action == Action::SetText);
    FUZZ_CHECK(writes[1].target == Target::txtStationID && writes[1].action == Action::SetText);
    FUZZ_CHECK(writes[0].text == writes[1].text);
    bool known = false;
    for (int c : candidates)
        known = known || writes[0].text == std::to_string(c);
    FUZZ_CHECK(known);
}

} // namespace

int DecodeTarget(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int16_t kind = kKinds[data[0] % std::size(kKinds)];
    const size_t startSize = std::min<size_t>(data[1], size - 2);
    const std::string start(reinterpret_cast<const char *>(data + 2), startSize);
    const std::span<const uint8_t> b(data + 2 + startSize, size - 2 - startSize);

    const std::vector<BoxWrite> writes = DecodeReply(b, kind, start);
    FUZZ_CHECK(writes == DecodeReply(b, kind, start)); // no state kept between calls

    switch (kind) {
    case 1:
        CheckReadData(b, start, writes);
        break;
    case 5:
        // The answer to an address change shows an address from the reply, or nothing.
        if (b.size() < 4 || writes.empty())
            FUZZ_CHECK(writes.empty());
        else
            CheckAddress(writes, {b[3], b.size() >= 6 ? b[5] : b[3]});
        break;
    case 6:
        if (b.empty())
            FUZZ_CHECK(writes.empty());
        else
            CheckAddress(writes, {b[0]});
        break;
    case 7:
        if (b.size() < 14) {
            FUZZ_CHECK(writes.empty());
        } else {
            FUZZ_CHECK(writes.size() == 1);
            FUZZ_CHECK(writes[0].target == Target::TXTtype);
            const auto points = CodePoints(writes[0].text);
            FUZZ_CHECK(points.has_value());
            FUZZ_CHECK(points->size() == 11);
            for (size_t i = 0; i < 11; ++i)
                FUZZ_CHECK((*points)[i] == b[3 + i]);
        }
        break;
    default:
        FUZZ_CHECK(writes.empty());
        break;
    }

    // Whatever arrives is also shown as hex text: one space and two upper-case digits a byte.
    const std::string hex = ReceivedHex(b);
    FUZZ_CHECK(hex.size() == 3 * b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        FUZZ_CHECK(hex[3 * i] == ' ');
        for (size_t d = 1; d <= 2; ++d)
            FUZZ_CHECK(std::string_view("0123456789ABCDEF").find(hex[3 * i + d]) !=
                       std::string_view::npos);
        FUZZ_CHECK(std::stoi(hex.substr(3 * i + 1, 2), nullptr, 16) == b[i]);
    }
    return 0;
}

} // namespace vt480::fuzz
