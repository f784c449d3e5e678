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

} // namespace vt480
