#pragma once

// vt480-sim as a process of its own on a pseudo-terminal of its own, and what its log says it
// received and sent.

#include "process.h"

#include "sim/log.h"

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt480::test {

// The vt480-sim built beside the tests and benchmarks.
std::string SimulatorPath();

class Simulator
{
public:
    explicit Simulator(std::string program = SimulatorPath());
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;
    // Stops it and removes its log.
    ~Simulator();

    // Starts it with these options, its log in a temporary file, and waits for the path of its
    // port, which it prints first; false (and error()) when it prints none.
    bool start(const std::vector<std::string> &options,
               std::chrono::milliseconds bound = std::chrono::seconds(10));

    const std::string &path() const { return m_path; }
    const std::string &error() const { return m_error; }
    pid_t pid() const { return m_child.pid; }
    bool running();
    // Ends it with the signal (SIGTERM: as a service manager does) and waits for its end.
    Ended stop(int signal = SIGTERM);
    // Its wait status once it has ended by itself; nothing while it runs past the bound.
    std::optional<int> waitForExit(std::chrono::milliseconds bound = std::chrono::seconds(10));

    // Every line of its log so far that carries a time, in order.
    const std::vector<sim::LogEntry> &log();
    std::vector<sim::LogEntry> entries(std::string_view tag);
    std::vector<sim::Bytes> requests(); // the requests it received whole, answered or not
    std::vector<sim::Bytes> replies();  // the replies it sent
    // All it wrote to standard error so far, for a failing test's message.
    std::string text();
    const std::string &logPath() const { return m_logPath; }

private:
    void closeOutput();

    std::string m_program;
    Child m_child;
    std::optional<Ended> m_ended;
    std::string m_path;
    std::string m_error;
    std::string m_logPath;
    size_t m_logRead = 0;
    std::string m_unparsed;
    std::string m_text;
    std::vector<sim::LogEntry> m_entries;
};

// The simulator's traffic in log order, read from its log.
struct Traffic
{
    std::vector<sim::LogEntry> answered; // requests answered
    std::vector<sim::LogEntry> ignored;  // requests left unanswered; the note says why
    std::vector<sim::LogEntry> replies;  // the time is that of the last byte's write
    std::optional<int64_t> clockOrigin;  // steady-clock ns at the log's time 0
};

Traffic TrafficOf(const std::vector<sim::LogEntry> &log);

} // namespace vt480::test
