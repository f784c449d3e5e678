#pragma once

#include <optional>

namespace vt480 {

// Answers --help and --version on standard output before any window or port is touched, so
// both work without a display. Returns the program's exit code when one of them was asked for,
// nothing when the console should start; every other argument is left to the toolkit or ignored.
std::optional<int> AnswerCommandLine(int argc, char *argv[]);

} // namespace vt480
