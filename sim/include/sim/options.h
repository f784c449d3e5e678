#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt480::sim {

struct Options
{
    std::string device; // empty: a pseudo-terminal pair of its own
    std::string
        link; // symlink to the pseudo-terminal's far end where nothing stands; removed on exit
    int baud = 9600;
    // The controllers on the line, one for each address, in the order given; at least one.
    std::vector<int> addresses = {1};
    std::string info = "VT480-V1.00";
    bool pacing = true;
    int drop = 0;
    int corrupt = 0;
    int splitMs = 0;
    int delayMs = 0;
    bool garbage = false;
    int garbageEvery = 1;   // with garbage: a burst after every Nth reply
    double vanishAfter = 0; // seconds; 0 never
    uint32_t seed = 480;
    // A serial device server on a TCP port instead of a line: -1 none, 0 a port the system picks.
    int tcpPort = -1;
    std::string tcpHost = "127.0.0.1";
    bool tcpModbus = false; // --tcp-mode mbap: Modbus TCP in front of the line; rtu: its bytes
    bool help = false;
    bool version = false;
};

struct ParsedOptions
{
    std::optional<Options> options; // nothing on an error
    std::string error;
};

// One option of the command line: its name, the word that stands for its value in the usage
// text (none for a flag), its help line, and how its value goes into the options.
struct OptionRow
{
    std::string_view name;
    std::string_view value;
    std::string_view help;
    // Stores the value (empty for a flag); returns what is wrong with it, nothing when it will do.
    std::string_view (*apply)(std::string_view value, Options &options);
};

// Every option, in the order --help lists them; parsing and the usage text both read it.
std::span<const OptionRow> OptionTable();

// The command line without the program name.
ParsedOptions ParseOptions(std::span<const std::string_view> args);

std::string Usage();

} // namespace vt480::sim
