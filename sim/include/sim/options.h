#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt480::sim {

struct Options
{
    std::string device; // empty: a pseudo-terminal pair of its own
    std::string link;   // symlink to the pseudo-terminal's far end, removed on exit
    int baud = 9600;
    int address = 1;
    std::string info = "VT480-V1.00";
    bool pacing = true;
    int drop = 0;
    int corrupt = 0;
    int splitMs = 0;
    int delayMs = 0;
    bool garbage = false;
    int garbageEvery = 1; // with garbage: a burst after every Nth reply
    double vanishAfter = 0; // seconds; 0 never
    uint32_t seed = 480;
    bool help = false;
};

struct ParsedOptions
{
    std::optional<Options> options; // nothing on an error
    std::string error;
};

// The command line without the program name.
ParsedOptions ParseOptions(std::span<const std::string_view> args);

std::string Usage();

} // namespace vt480::sim
