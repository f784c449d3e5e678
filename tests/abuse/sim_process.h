#pragma once

// vt480-sim as a separate process: started with its command line, it prints the path of the
// port to open; stopped with SIGTERM, or gone by itself when told to vanish.

#include <QString>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vt480::testing {

class SimProcess
{
public:
    // logPath receives the simulator's request and reply log.
    SimProcess(const QStringList &args, const std::string &logPath)
    {
        std::vector<std::string> argv{VT480_SIM_PATH};
        for (const QString &a : args)
            argv.push_back(a.toStdString());
        std::vector<char *> raw;
        for (std::string &a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        // Between fork and exec only calls that allocate nothing.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (log >= 0)
                ::dup2(log, STDERR_FILENO);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_stdout = out[0];
        m_path = readLine();
    }
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;
    ~SimProcess()
    {
        stop();
        if (m_stdout >= 0)
            ::close(m_stdout);
    }

    // The port the console opens; empty when the simulator did not come up.
    QString path() const { return QString::fromStdString(m_path); }

    bool running()
    {
        if (m_pid <= 0 || m_status)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = status;
            return false;
        }
        return true;
    }

    // Stops it (SIGTERM) and waits for its end.
    void stop()
    {
        if (!running())
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500 && ::waitpid(m_pid, &status, WNOHANG) != m_pid; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_status = status;
    }

private:
    std::string readLine()
    {
        std::string line;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{m_stdout, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c = 0;
            if (::read(m_stdout, &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        return line;
    }

    pid_t m_pid = -1;
    int m_stdout = -1;
    std::optional<int> m_status;
    std::string m_path;
};

} // namespace vt480::testing
