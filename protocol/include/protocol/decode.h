#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt480 {

// One write of the reply decoding into a box of the main window.
struct BoxWrite
{
    enum class Target { txtValue, txtSetID0, txtStationID, TXTtype };
    enum class Action { SetText, SetBlack };

    Target target = Target::txtValue;
    int index = 0; // the value box (0 .. kValueBoxes - 1) for txtValue, 0 otherwise
    Action action = Action::SetText;
    std::string text; // UTF-8; empty for SetBlack
    friend bool operator==(const BoxWrite &, const BoxWrite &) = default;
};

// Turns the bytes of one reply into the box writes that show it, chosen by replyKind alone and
// with the start address text of the moment. Nothing of the reply is checked.
std::vector<BoxWrite> DecodeReply(std::span<const uint8_t> reply, int16_t replyKind,
                                  std::string_view startText);

// One value of a register read as its box shows it: the box, and the number in the box's own
// form (a reading in tenths, so 235 shows as 23.5).
struct ShownValue
{
    int slot = 0;
    int64_t number = 0;
    friend bool operator==(const ShownValue &, const ShownValue &) = default;
};

// The values a register read's reply puts into the value boxes, as DecodeReply's texts show
// them, for a read from startAddress. Nothing of the reply is checked.
std::vector<ShownValue> DecodeReadValues(std::span<const uint8_t> reply, int64_t startAddress);

} // namespace vt480
