#pragma once

#include "command_line.h"

namespace vt480::cli {

// Runs a command line that has passed its checks; returns the exit status.
int RunCommand(const Invocation &invocation);

} // namespace vt480::cli
