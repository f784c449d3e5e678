/*
 * Measures programs from the outside and supplies what such a measurement needs: figures from
 * /proc, an mbpoll command line, an Xvfb and the bare delay of a pseudo-terminal. CPU time comes
 * from the scheduler's per-thread account first and from the process's tick counters when that
 * yields nothing. The memory readers share one pass over the status file, so peak and sampled peak
 * rest on the same field. An XServer keeps the pid of a server that came up, and its destructor
 * stops that one. Unreadable /proc files and a missing pty come back as empty results.
 */
#include "outside.h"

#include "support/process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vt480::bench {

namespace {

// The CPU time of each of the process's threads in ns, from the scheduler's own account: the
// first field of /proc/PID/task/TID/schedstat.
std::optional<double> SchedulerSeconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return std::nullopt;
    double ns = 0;
    bool any = false;
    while (const dirent *task = readdir(dir)) {
        if (task->d_name[0] == '.')
            continue;
        // A thread may end between the listing and this read; its file then fails to open and it
        // is left out. Time of threads that ended earlier is not in the sum either.
        std::ifstream in(tasks + "/" + task->d_name + "/schedstat");
        double onCpu = 0;
        if (in >> onCpu) {
            ns += onCpu;
            any = true;
        }
    }
    closedir(dir);
    return any ? std::optional<double>(ns / 1e9) : std::nullopt;
}

} // namespace

std::optional<double> ProcessCpuSeconds(pid_t pid)
{
    if (const auto seconds = SchedulerSeconds(pid))
        return seconds;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return std::nullopt;
    // The command's name, in parentheses, may hold spaces: the fields count from its end.
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
        return std::nullopt;
    // Skips the parenthesis and the blank after it, so field[0] is the line's third field.
    std::istringstream fields(text.substr(end + 2));
    std::vector<std::string> field;
    for (std::string f; fields >> f && field.size() < 13;)
        field.push_back(f);
    if (field.size() < 13)
        return std::nullopt;
    // Fields 14 and 15 of the line (utime, stime) are the 12th and 13th after the name.
    const double ticks = std::stod(field[11]) + std::stod(field[12]);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

ResidentKb ResidentMemoryKb(pid_t pid)
{
    // "VmRSS:     36512 kB", "VmHWM: ..."
    ResidentKb memory;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        // rfind from position 0 tests only the line's start. The tag is six characters long; stol
        // passes over the blanks and stops before kB.
        if (line.rfind("VmRSS:", 0) == 0)
            memory.now = std::stol(line.substr(6));
        else if (line.rfind("VmHWM:", 0) == 0)
            memory.peak = std::stol(line.substr(6));
    }
    return memory;
}

std::optional<long> PeakRssKb(pid_t pid)
{
    return ResidentMemoryKb(pid).peak;
}

long PeakRssKbWhile(pid_t pid, std::chrono::milliseconds time)
{
    using namespace std::chrono_literals;
    long peakKb = 0;
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
        // The last sleep is cut to what is left: 600 ms give reads at about 250, 500 and 600 ms. A
        // failed read counts as 0 and cannot lower the peak.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            250ms, until - std::chrono::steady_clock::now()));
        peakKb = std::max(peakKb, PeakRssKb(pid).value_or(0));
    }
    return peakKb;
}

std::vector<std::string> MbpollCommand(int baud, int registers, int intervalMs)
{
    const std::string rate = std::to_string(baud);
    const std::string count = std::to_string(registers);
    const std::string interval = std::to_string(intervalMs);
    return {"mbpoll", "-m", "rtu", "-b",  rate, "-P", "none", "-a",    "1",
            "-r",     "1",  "-c",  count, "-t", "4",  "-l",   interval};
}

XServer::~XServer()
{
    if (m_pid > 0)
        test::Stop(m_pid, SIGTERM);
}

bool XServer::start()
{
    using namespace std::chrono_literals;
    for (int display = 90; display < 110; ++display) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
        const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
        struct stat st
        {
        };
        if (stat(socket.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0)
            continue;
        const std::string name = ":" + std::to_string(display);
        const auto child =
            test::Spawn({"Xvfb", name, "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                        "/dev/null", "/dev/null", m_error);
        // A failed spawn ends the search, with the reason Spawn left; only a taken or silent
        // display moves on to the next number.
        if (!child)
            return false;
        bool ended = false;
        // Up to 100 looks 50 ms apart, about five seconds, for the socket to appear.
        for (int i = 0; i < 100 && !ended; ++i) {
            if (stat(socket.c_str(), &st) == 0) {
                m_pid = child->pid;
                m_display = name;
                std::this_thread::sleep_for(100ms); // listening once the socket is there
                return true;
            }
            ended = test::Reap(child->pid, 0ms).has_value(); // the display was taken after all
            std::this_thread::sleep_for(50ms);
        }
        // A child that ended has been reaped and its pid may belong to another process, so only
        // one still running is stopped.
        if (!ended)
            test::Stop(child->pid, SIGTERM);
    }
    m_error = "no Xvfb could be started on :90 .. :109";
    return false;
}

Summary PtyHandOver(std::chrono::milliseconds period, int samples)
{
    termios raw{};
    cfmakeraw(&raw);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
        return {};
    std::atomic<int64_t> sentAt{-1};
    // Only the reader touches this vector until the join, so it needs no lock; the time stamp is
    // shared and therefore atomic.
    std::vector<double> wakes;
    wakes.reserve(static_cast<size_t>(samples));
    std::thread reader([&] {
        char buffer[64];
        while (static_cast<int>(wakes.size()) < samples) {
            pollfd f{slave, POLLIN, 0};
            // Bounded, so that a lost write cannot hold the run: the writer stops after `samples`.
            if (poll(&f, 1, static_cast<int>(period.count()) * 4 + 100) <= 0)
                break;
            const int64_t woke = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
            if (read(slave, buffer, sizeof buffer) > 0 && sentAt.load() >= 0)
                wakes.push_back(static_cast<double>(woke - sentAt.load()) / 1e3);
        }
    });
    static constexpr char kRequest[] = {1, 3, 0, 0, 0, 7, 4, 8};
    for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(period);
        // Stored before the write, so the reader cannot wake for these bytes and find the stamp of
        // the round before.
        sentAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
        if (write(master, kRequest, sizeof kRequest) != static_cast<ssize_t>(sizeof kRequest))
            break;
    }
    // Joined before the descriptors are closed, as the thread still polls the slave, and before
    // its samples are moved out.
    reader.join();
    close(slave);
    close(master);
    return Summarize(std::move(wakes));
}

} // namespace vt480::bench
