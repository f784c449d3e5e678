#pragma once

#include <algorithm>
#include <cstdint>

namespace vt480 {

// A character's time on a Modbus RTU line at `baud`, in microseconds: a start bit, 8 data bits, no
// parity and a stop bit. 0 for a rate that is none.
constexpr int64_t RtuCharMicros(int64_t baud)
{
    return baud > 0 ? 10'000'000 / baud : 0;
}

// The silence that ends a frame: 3.5 characters (35 bits), fixed at 1.75 ms above 19200 baud.
constexpr int64_t RtuSilenceMicros(int64_t baud)
{
    return baud > 0 ? std::max<int64_t>(35'000'000 / baud, 1750) : 0;
}

} // namespace vt480
