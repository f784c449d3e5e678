/*
 * Runs the simulator as a child process, takes its port path from its standard output and follows
 * its log through a file. The log queries all go through log(), which reads only what was added
 * since the last call. Once the child's end is known it is kept in m_ended, and running(), stop()
 * and waitForExit() consult that before waiting on the pid again.
 */
#include "simulator.h"

#include <fcntl.h>
#include <unistd.h>

namespace vt480::test {

std::string SimulatorPath()
{
    return VT480_SIM_PATH;
}

Simulator::Simulator(std::string program) : m_program(std::move(program)) {}

Simulator::~Simulator()
{
    stop();
    if (!m_logPath.empty())
        unlink(m_logPath.c_str());
}

bool Simulator::start(const std::vector<std::string> &options, std::chrono::milliseconds bound)
{
    if (m_child.pid > 0)
        stop();
    // One log path serves every start of this object, so the destructor has a single file to
    // remove.
    if (m_logPath.empty())
        m_logPath = TemporaryFile("vt480-sim-log");
    std::vector<std::string> argv{m_program};
    argv.insert(argv.end(), options.begin(), options.end());
    // An end left from an earlier run would make running() report the new child as ended.
    m_ended.reset();
    m_path.clear();
    const auto child = Spawn(argv, {}, m_logPath, m_error);
    if (!child)
        return false;
    // Stored before the port is read, so a child that prints none can still be ended by stop() or
    // the destructor.
    m_child = *child;
    const auto port = ReadLine(m_child.stdoutPipe, bound);
    if (!port || port->empty()) {
        m_error = m_program + " printed no port: " + text();
        return false;
    }
    m_path = *port;
    return true;
}

bool Simulator::running()
{
    if (m_child.pid <= 0 || m_ended)
        return false;
    // The zero bound makes this a poll, and an end found here is recorded for later calls.
    m_ended = Reap(m_child.pid, std::chrono::milliseconds(0));
    return !m_ended;
}

Ended Simulator::stop(int signal)
{
    // A child that has already ended gets no signal and its recorded end is returned; one never
    // started gives a default Ended.
    if (running())
        m_ended = Stop(m_child.pid, signal);
    closeOutput();
    return m_ended.value_or(Ended{});
}

std::optional<int> Simulator::waitForExit(std::chrono::milliseconds bound)
{
    if (running())
        m_ended = Reap(m_child.pid, bound);
    if (!m_ended)
        return std::nullopt;
    return m_ended->status;
}

void Simulator::closeOutput()
{
    if (m_child.stdoutPipe >= 0)
        close(m_child.stdoutPipe);
    // Marks the pipe closed, since a repeated stop() could otherwise close a reused descriptor
    // number.
    m_child.stdoutPipe = -1;
}

const std::vector<sim::LogEntry> &Simulator::log()
{
    const int fd = m_logPath.empty() ? -1 : open(m_logPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return m_entries;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = pread(fd, chunk, sizeof chunk, static_cast<off_t>(m_logRead))) > 0) {
        m_logRead += static_cast<size_t>(n);
        m_unparsed.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    // Only whole lines are parsed: after "ab\ncd", "ab" is handled and "cd" stays in m_unparsed
    // until its newline arrives.
    for (size_t end = m_unparsed.find('\n'); end != std::string::npos;
         end = m_unparsed.find('\n')) {
        const std::string line = m_unparsed.substr(0, end);
        m_unparsed.erase(0, end + 1);
        // Kept even when the line does not parse, so text() can show it.
        m_text += line + '\n';
        if (auto entry = sim::ParseLogLine(line))
            m_entries.push_back(std::move(*entry));
    }
    return m_entries;
}

std::vector<sim::LogEntry> Simulator::entries(std::string_view tag)
{
    std::vector<sim::LogEntry> found;
    for (const sim::LogEntry &entry : log())
        if (entry.tag == tag)
            found.push_back(entry);
    return found;
}

std::vector<sim::Bytes> Simulator::requests()
{
    std::vector<sim::Bytes> found;
    for (const sim::LogEntry &entry : entries(sim::LogTag::Request))
        found.push_back(entry.bytes);
    return found;
}

std::vector<sim::Bytes> Simulator::replies()
{
    std::vector<sim::Bytes> found;
    for (const sim::LogEntry &entry : entries(sim::LogTag::Reply))
        found.push_back(entry.bytes);
    return found;
}

std::string Simulator::text()
{
    log();
    return m_text + m_unparsed;
}

Traffic TrafficOf(const std::vector<sim::LogEntry> &log)
{
    Traffic traffic;
    for (const sim::LogEntry &entry : log) {
        if (const auto origin = sim::ClockOriginOf(entry))
            traffic.clockOrigin = origin;
        // An empty note marks a request as answered.
        if (entry.tag == sim::LogTag::Request)
            (entry.note.empty() ? traffic.answered : traffic.ignored).push_back(entry);
        else if (entry.tag == sim::LogTag::Reply)
            traffic.replies.push_back(entry);
    }
    return traffic;
}

} // namespace vt480::test
