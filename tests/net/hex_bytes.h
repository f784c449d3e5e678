#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt480::test {

// The bytes a run of hex digit pairs ("0103000000070408") writes.
inline std::vector<uint8_t> HexBytes(std::string_view text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(
            static_cast<uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return bytes;
}

} // namespace vt480::test
