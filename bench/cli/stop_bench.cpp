// vt480-bench-stop: how long vt480 takes to end on SIGINT or SIGTERM while it waits for a reply
// that never comes (a pseudo-terminal nobody answers on, a reply timeout of a minute). Each round
// starts vt480, waits until its request is on the line, sends the signal and takes the time until
// the process has ended. Prints a table and, as its last line, the figures as one JSON object.

#include "stats.h"
#include "support/process.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The far end of a pseudo-terminal that answers nothing; true once the request has come.
bool AwaitRequest(int master, std::chrono::milliseconds bound)
{
    size_t got = 0;
    char buffer[64];
    const auto deadline = Clock::now() + bound;
    while (got < 8 && Clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 10) > 0) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                got += static_cast<size_t>(n);
        }
    }
    return got >= 8;
}

// Milliseconds from the signal to the end of the process; nothing when the round failed.
std::optional<double> Round(const std::vector<std::string> &command, int signal)
{
    int master = -1;
    int slave = -1;
    char name[64];
    termios raw{};
    cfmakeraw(&raw);
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0)
        return std::nullopt;
    std::vector<std::string> argv = command;
    argv.insert(argv.end(), {"--port", name});
    std::string error;
    const auto child = vt480::test::Spawn(argv, "/dev/null", "/dev/null", error);
    std::optional<double> ms;
    if (child && AwaitRequest(master, std::chrono::seconds(10))) {
        const Clock::time_point sent = Clock::now();
        ::kill(child->pid, signal);
        for (;;) {
            int status = 0;
            if (::waitpid(child->pid, &status, WNOHANG) == child->pid) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                break;
            }
            if (Clock::now() - sent > std::chrono::seconds(30))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    if (child && !ms)
        vt480::test::Stop(child->pid, SIGKILL);
    ::close(master);
    ::close(slave);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 20;
    if (argc == 3 && std::string_view(argv[1]) == "--rounds")
        rounds = std::atoi(argv[2]);
    if (rounds < 1 || (argc != 1 && argc != 3)) {
        std::fputs("usage: vt480-bench-stop [--rounds N]   (default 20)\n", stderr);
        return 2;
    }
    const struct
    {
        const char *name;
        std::vector<std::string> command;
    } cases[] = {
        {"read", {VT480_CLI_PATH, "read", "--timeout", "60000"}},
        {"poll", {VT480_CLI_PATH, "poll", "--interval", "60000", "--timeout", "60000"}},
    };
    QJsonObject figures;
    std::printf("%d rounds each; ms from the signal to the end of vt480\n", rounds);
    std::printf("%-14s %8s %8s %8s %8s\n", "", "mean", "p50", "p99", "max");
    for (const auto &c : cases) {
        for (const int signal : {SIGINT, SIGTERM}) {
            std::vector<double> samples;
            for (int i = 0; i < rounds; ++i) {
                if (const auto ms = Round(c.command, signal))
                    samples.push_back(*ms);
            }
            const std::string key =
                std::string(c.name) + (signal == SIGINT ? "_sigint" : "_sigterm");
            if (samples.size() != static_cast<size_t>(rounds)) {
                figures[QString::fromStdString(key)] =
                    QJsonObject{{"error", "a round did not end within 30 s"}};
                std::printf("%-14s a round did not end within 30 s\n", key.c_str());
                continue;
            }
            const vt480::bench::Summary s = vt480::bench::Summarize(samples);
            figures[QString::fromStdString(key)] = QJsonObject{
                {"mean_ms", s.mean}, {"p50_ms", s.p50}, {"p99_ms", s.p99}, {"max_ms", s.max}};
            std::printf("%-14s %8.2f %8.2f %8.2f %8.2f\n", key.c_str(), s.mean, s.p50, s.p99,
                        s.max);
        }
    }
    figures["rounds"] = rounds;
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    return 0;
}
