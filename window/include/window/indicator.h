#pragma once

namespace vt480 {

// The three discs of the status indicator, one of them in front.
enum class Indicator { NotConnected, Yellow, Connected };

} // namespace vt480
