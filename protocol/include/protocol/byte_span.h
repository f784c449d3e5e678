#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

namespace vt480 {

// The bytes of a contiguous run of chars (a QByteArray, a std::string) as the protocol takes
// them, without a copy; valid while the run is neither changed nor gone.
template <class Chars> std::span<const uint8_t> ByteSpan(const Chars &chars)
{
    return {reinterpret_cast<const uint8_t *>(std::data(chars)),
            static_cast<size_t>(std::size(chars))};
}

} // namespace vt480
