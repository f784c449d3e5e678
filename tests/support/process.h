#pragma once

// Programs that tests and benchmarks start: the simulated controller, mbpoll, a benchmark's own
// worker process.

#include <chrono>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace vt480::test {

// A program started by a test or a benchmark (argv[0] is looked up in PATH when it has no slash).
// Standard output goes to a pipe (stdoutPath empty) or to a file; standard error to a file, or
// stays the caller's own when stderrPath is empty.
struct Child
{
    pid_t pid = -1;
    int stdoutPipe = -1; // read end, when standard output is piped
};

std::optional<Child> Spawn(const std::vector<std::string> &argv, const std::string &stdoutPath,
                           const std::string &stderrPath, std::string &error);

// One line from fd, without its newline; nothing when the line does not come within timeout.
std::optional<std::string> ReadLine(int fd, std::chrono::milliseconds timeout);

// How a child ended, with the resources it used (its own, not its children's).
struct Ended
{
    int status = 0; // as waitpid() gives it
    rusage usage{};
};

// Waits up to bound for the child to end; nothing while it is still running.
std::optional<Ended> Reap(pid_t pid, std::chrono::milliseconds bound);

// Sends signal (0: none) and waits for the child to end; SIGKILL after grace.
Ended Stop(pid_t pid, int signal, std::chrono::milliseconds grace = std::chrono::seconds(5));

// CPU time (user and system) in seconds.
double CpuSeconds(const rusage &usage);

// A file name in the temporary directory, unique to this run; the file is created empty and
// readable by its owner only.
std::string TemporaryFile(const std::string &stem);

// The running program's own path, so that it can start itself as a worker.
std::string SelfPath();

} // namespace vt480::test
