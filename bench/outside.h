#pragma once

// What the benchmark reads of processes from outside them, and the X server it paints on.

#include "stats.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vt480::bench {

// CPU time of a running process (its own threads, not its children), from the scheduler's
// account in /proc (or, without it, user and system time to a clock tick); nothing when it
// cannot be read.
std::optional<double> ProcessCpuSeconds(pid_t pid);

// The resident memory of a running process from its /proc status, in kB: now (VmRSS) and at most
// so far (VmHWM); either is nothing when it cannot be read.
struct ResidentKb
{
    std::optional<long> now;
    std::optional<long> peak;
};
ResidentKb ResidentMemoryKb(pid_t pid);

// The peak resident memory of a running process (VmHWM), in kB; nothing when it cannot be read.
// Its own figure: wait4() after posix_spawn reports the spawning parent's peak, which the child
// inherits until it executes its program.
std::optional<long> PeakRssKb(pid_t pid);

// Waits for `time` while a child runs, reading its peak resident memory every quarter second
// (VmHWM only grows); the highest read, in kB, 0 when none could be.
long PeakRssKbWhile(pid_t pid, std::chrono::milliseconds time);

// mbpoll's command line for reading `registers` holding registers from the first (its reference
// 1) of unit 1 every `intervalMs` at `baud`, no parity; the port goes last.
std::vector<std::string> MbpollCommand(int baud, int registers, int intervalMs);

// The machine's own floor under every latency through a pseudo-terminal: a thread writes a
// request's 8 bytes into a raw pty's master every `period` while another waits on its slave in
// poll(); each sample runs from just before the write to the reader's wake-up, in us. No program
// that reads the line can see a byte sooner on this machine, so it stands beside the console's
// figures in the same run. Nothing (count 0) when no pty could be opened.
Summary PtyHandOver(std::chrono::milliseconds period, int samples);

// An Xvfb of its own, on the first free display from :90, for the console to paint on as on a
// desktop; stopped with the object.
class XServer
{
public:
    XServer() = default;
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    ~XServer();

    // False (and error()) when none could be started within a few seconds.
    bool start();
    const std::string &display() const { return m_display; } // ":90"
    pid_t pid() const { return m_pid; }
    const std::string &error() const { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

} // namespace vt480::bench
