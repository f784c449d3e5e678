/*
 * Starts child programs, reads their output line by line and collects their exit status and
 * resource use. Spawn hands back a pid for Reap or Stop and, when output is piped, a read end that
 * the caller has to close. Stop relies on Reap for the grace period before it kills.
 */
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace vt480::test {

std::optional<Child> Spawn(const std::vector<std::string> &argv, const std::string &stdoutPath,
                           const std::string &stderrPath, std::string &error)
{
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps both original pipe ends out of the child; the copy that dup2 puts on its
    // standard output stays open.
    if (stdoutPath.empty() && pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutPath.empty())
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    Child child;
    const int failed = posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its write end, otherwise a reader would never see end of file once the
    // child has exited.
    if (stdoutPath.empty())
        close(pipeFds[1]);
    if (failed != 0) {
        // posix_spawnp returns the error number itself, so errno is not consulted here.
        error = argv[0] + ": " + std::strerror(failed);
        if (stdoutPath.empty())
            close(pipeFds[0]);
        return std::nullopt;
    }
    child.stdoutPipe = stdoutPath.empty() ? pipeFds[0] : -1;
    return child;
}

std::optional<std::string> ReadLine(int fd, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    for (;;) {
        // Recomputed on every pass, so the timeout bounds the whole line and not each byte.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char c = 0;
        // Reading single bytes leaves whatever follows the newline in the pipe for the next call.
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            return std::nullopt;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
}

std::optional<Ended> Reap(pid_t pid, std::chrono::milliseconds bound)
{
    Ended ended;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const pid_t got = wait4(pid, &ended.status, WNOHANG, &ended.usage);
        if (got == pid || (got < 0 && errno != EINTR))
            return ended;
        // Tested after wait4, so even a bound of zero looks at the child once.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Ended Stop(pid_t pid, int signal, std::chrono::milliseconds grace)
{
    // To kill(), 0 and negative pids mean groups of processes; a Child that was never started
    // holds -1 and stops here.
    if (pid <= 0)
        return {};
    if (signal != 0)
        kill(pid, signal);
    if (const auto ended = Reap(pid, grace))
        return *ended;
    // The child is not yet reaped, so its pid still belongs to it, and as SIGKILL cannot be caught
    // the wait below needs no bound.
    kill(pid, SIGKILL);
    Ended ended;
    wait4(pid, &ended.status, 0, &ended.usage);
    return ended;
}

double CpuSeconds(const rusage &usage)
{
    const auto seconds = [](const timeval &tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string TemporaryFile(const std::string &stem)
{
    const char *dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkstemp writes the unique name over the X's in place, hence the writable, terminated copy.
    // Only the descriptor is closed; the file remains for the caller to remove.
    const int fd = mkstemp(buffer.data());
    if (fd >= 0)
        close(fd);
    return buffer.data();
}

std::string SelfPath()
{
    std::vector<char> buffer(4096);
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

} // namespace vt480::test
