#pragma once

#include "poll_run.h"

namespace vt480::bench {

// The console's side of the soak, in a process of its own: the real window and handlers and the
// serial control over Qt SerialPort on COM1 (VT480_COM1), cycling for setup.seconds. Once a second
// and once more at the end it writes one JSON line of running counts to standard output:
// {"phase":"cycle"|"done","t":s,"ticks":..,"requests_sent":..,"receptions":..,
//  "replies_decoded":..,"replies_spoiled":..,"replies_mangled":..,"other_events":..,"messages":..}
// or {"error":text} when COM1 does not open. Returns the process's exit status.
int RunSoakConsole(int argc, char **argv, const PollSetup &setup);

} // namespace vt480::bench
