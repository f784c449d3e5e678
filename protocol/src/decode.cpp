#include "protocol/decode.h"

#include "protocol/device.h"
#include "protocol/numeric.h"
#include "protocol/requests.h"

#include <algorithm>
#include <string>
#include <utility>

namespace vt480 {

namespace {

using Target = BoxWrite::Target;
using Action = BoxWrite::Action;

// Start addresses further out than this put every register (at most 127) beyond the value
// boxes; clamping them keeps the slot arithmetic far from overflow.
constexpr int64_t kStartBound = 1'000'000;

// The shift from register position to value box for a read from startAddress: 0 from address 0,
// else twice the start address less one.
int64_t SlotOffsetOf(int64_t startAddress)
{
    const int64_t s = std::clamp(startAddress, -kStartBound, kStartBound);
    return s == 0 ? 0 : 2 * (s - 1);
}

// The same from the start address typed at decoding time, 0 for an empty or non-numeric text.
int64_t SlotOffset(std::string_view startText)
{
    const auto number = ParseNumber(startText);
    if (!number)
        return 0;
    const auto down = RoundDown(*number);
    int64_t s = down ? *down : (*number < 0 ? -kStartBound : kStartBound);
    return SlotOffsetOf(s);
}

// A tenth-unit reading as "#0.0": at least one digit before the point, one after it.
std::string Tenths(int64_t v)
{
    const int64_t magnitude = v < 0 ? -v : v;
    std::string text = v < 0 ? "-" : "";
    text += std::to_string(magnitude / 10);
    text += '.';
    text += std::to_string(magnitude % 10);
    return text;
}

// The number a register value shows as in the value box of the given slot, in the box's form.
int64_t SlotNumber(int64_t slot, int64_t v)
{
    switch (kValues[static_cast<size_t>(slot)].form) {
    case ValueForm::Tenths:
        return v > 20000 ? v - 65535 : v; // readings below zero count back from 65535, not 65536
    case ValueForm::Signed:
        return v > 32768 ? v - 65536 : v;
    case ValueForm::Whole:
        break;
    }
    return v;
}

std::string SlotText(const ShownValue &value)
{
    if (kValues[static_cast<size_t>(value.slot)].form == ValueForm::Tenths)
        return Tenths(value.number);
    return std::to_string(value.number);
}

// Each register of a read in turn: its position in the reply and its value.
template <typename Visit> void ForEachRegister(std::span<const uint8_t> b, Visit visit)
{
    const size_t n = b.size();
    if (n < 3)
        return;
    const int registers = b[2] / 2;
    uint8_t high = 0;
    uint8_t low = 0;
    for (int k = 0; k < registers; ++k) {
        const size_t i = 3 + 2 * static_cast<size_t>(k);
        // A half past the end of a short reply keeps the previous register's half.
        if (i < n)
            high = b[i];
        if (i + 1 < n)
            low = b[i + 1];
        int64_t v = high * 256 + low;
        if (v == 0xFFFF)
            v = 0;
        visit(k, v);
    }
}

void DecodeReadData(std::span<const uint8_t> b, std::string_view startText,
                    std::vector<BoxWrite> &out)
{
    const int64_t offset = SlotOffset(startText);
    ForEachRegister(b, [&](int k, int64_t v) {
        const int64_t slot = k + offset;
        if (slot >= 0 && slot < kValueBoxes) {
            const ShownValue value{static_cast<int>(slot), SlotNumber(slot, v)};
            out.push_back({Target::txtValue, value.slot, Action::SetText, SlotText(value)});
        }
        if (k < kValueBoxes)
            out.push_back({Target::txtValue, k, Action::SetBlack, {}});
    });
}

void ShowAddress(uint8_t address, std::vector<BoxWrite> &out)
{
    const std::string text = std::to_string(address);
    out.push_back({Target::txtSetID0, 0, Action::SetText, text});
    out.push_back({Target::txtStationID, 0, Action::SetText, text});
}

// The answer to an address change. Byte 3 is shown when set; the standard Modbus echo of a
// register write carries 0 there and the new address in byte 5, so that one is shown instead.
// Address 0 is the broadcast address and is never put into the address boxes.
void DecodeChangeAddr(std::span<const uint8_t> b, std::vector<BoxWrite> &out)
{
    if (b.size() >= 4 && b[3] != 0)
        ShowAddress(b[3], out);
    else if (b.size() >= 6 && b[5] != 0)
        ShowAddress(b[5], out);
}

// Eleven bytes, each the code point of one character, as UTF-8.
void DecodeDevInfo(std::span<const uint8_t> b, std::vector<BoxWrite> &out)
{
    constexpr size_t kFirst = 3; // behind address, function and byte count
    if (b.size() < kFirst + kDeviceInfoLength)
        return;
    std::string text;
    for (size_t i = kFirst; i < kFirst + kDeviceInfoLength; ++i) {
        const uint8_t c = b[i];
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.push_back({Target::TXTtype, 0, Action::SetText, std::move(text)});
}

} // namespace

std::vector<BoxWrite> DecodeReply(std::span<const uint8_t> reply, int16_t replyKind,
                                  std::string_view startText)
{
    std::vector<BoxWrite> writes;
    switch (replyKind) {
    case ReadData:
        DecodeReadData(reply, startText, writes);
        break;
    case ChangeAddr:
        DecodeChangeAddr(reply, writes);
        break;
    case EchoAddr:
        if (!reply.empty())
            ShowAddress(reply[0], writes);
        break;
    case DevInfo:
        DecodeDevInfo(reply, writes);
        break;
    default:
        break;
    }
    return writes;
}

std::vector<ShownValue> DecodeReadValues(std::span<const uint8_t> reply, int64_t startAddress)
{
    std::vector<ShownValue> values;
    const int64_t offset = SlotOffsetOf(startAddress);
    ForEachRegister(reply, [&](int k, int64_t v) {
        const int64_t slot = k + offset;
        if (slot >= 0 && slot < kValueBoxes)
            values.push_back({static_cast<int>(slot), SlotNumber(slot, v)});
    });
    return values;
}

} // namespace vt480
