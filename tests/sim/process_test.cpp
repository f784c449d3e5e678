// The vt480-sim program as the console meets it: a separate process on a pseudo-terminal.

#include "sim/line.h"
#include "sim/request.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vt480::sim {
namespace {

using namespace std::chrono_literals;

constexpr auto Patience = 10s; // a liveness bound, not a speed limit

class SimProcess
{
public:
    explicit SimProcess(std::vector<std::string> args)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(VT480_SIM_PATH));
            for (std::string &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(VT480_SIM_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        m_stdout = out[0];
    }
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;
    ~SimProcess()
    {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout >= 0)
            close(m_stdout);
    }

    // The first line of its standard output: the path of the port to open.
    std::string firstLine()
    {
        std::string line;
        const auto until = std::chrono::steady_clock::now() + Patience;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{m_stdout, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c = 0;
            if (read(m_stdout, &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        return line;
    }

    // Its wait status once it has ended, or nothing if it is still running after the patience.
    std::optional<int> waitForExit()
    {
        const auto until = std::chrono::steady_clock::now() + Patience;
        while (!m_status && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = status;
            else
                std::this_thread::sleep_for(10ms);
        }
        return m_status;
    }

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    std::optional<int> m_status;
};

class ProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "vt480-sim-XXXXXX";
        const std::string base = (std::filesystem::temp_directory_path() / pattern).string();
        std::vector<char> buffer(base.begin(), base.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_dir = buffer.data();
        m_link = (m_dir / "COM1").string();
    }
    void TearDown() override
    {
        if (m_port >= 0)
            close(m_port);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    bool linkExists() const
    {
        struct stat info
        {
        };
        return lstat(m_link.c_str(), &info) == 0;
    }

    void openPort(const std::string &path)
    {
        m_port = open(path.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(m_port, 0) << path;
        termios tio{};
        ASSERT_EQ(tcgetattr(m_port, &tio), 0);
        cfmakeraw(&tio);
        ASSERT_EQ(tcsetattr(m_port, TCSANOW, &tio), 0);
    }

    void send(std::string_view body)
    {
        Bytes frame;
        for (size_t i = 0; i + 1 < body.size(); i += 3)
            frame.push_back(
                static_cast<uint8_t>(std::stoi(std::string(body.substr(i, 2)), nullptr, 16)));
        AppendCheck(frame);
        ASSERT_EQ(write(m_port, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    }

    // Reads until count bytes are in or the wait is over.
    Bytes receive(size_t count, std::chrono::milliseconds wait = Patience)
    {
        Bytes bytes;
        const auto until = std::chrono::steady_clock::now() + wait;
        while (bytes.size() < count && std::chrono::steady_clock::now() < until) {
            pollfd p{m_port, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0)
                continue;
            uint8_t buffer[64];
            const ssize_t n = read(m_port, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    std::filesystem::path m_dir;
    std::string m_link;
    int m_port = -1;
};

TEST_F(ProcessTest, AnswersOnItsPseudoTerminalAtTheBaudRate)
{
    SimProcess sim({"--baud", "2400", "--link", m_link});
    const std::string path = sim.firstLine();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::read_symlink(m_link), path);
    openPort(m_link);

    const auto sent = std::chrono::steady_clock::now();
    send("01 03 00 00 00 07");
    const Bytes reply = receive(19);
    const auto took = std::chrono::steady_clock::now() - sent;
    ASSERT_EQ(reply.size(), 19u);
    EXPECT_EQ(reply[0], 0x01);
    EXPECT_EQ(reply[1], 0x03);
    EXPECT_EQ(reply[2], 0x0E);
    EXPECT_EQ(Bytes(reply.begin() + 9, reply.begin() + 17),
              (Bytes{0x01, 0x2C, 0x00, 0x64, 0x00, 0x05, 0x00, 0x00}));
    EXPECT_TRUE(CheckMatches(reply));
    // Paced: 19 characters cannot arrive faster than the line carries them.
    EXPECT_GE(took, 18 * CharTime(2400));

    // A spoiled request and one for another controller go unanswered; the good one behind
    // them is answered.
    {
        const uint8_t spoiled[] = {0x01, 0x26, 0x00, 0x00, 0x00, 0x05, 0xC8, 0x0F};
        ASSERT_EQ(write(m_port, spoiled, sizeof spoiled), 8);
    }
    send("02 03 00 00 00 01");
    send("01 03 00 06 00 01");
    EXPECT_EQ(receive(7), (Bytes{0x01, 0x03, 0x02, 0x00, 0x00, 0xB8, 0x44}));
    EXPECT_TRUE(receive(1, 300ms).empty());

    send("FA 03 00 00 00 01");
    const Bytes echoAddress = receive(7);
    ASSERT_EQ(echoAddress.size(), 7u);
    EXPECT_EQ(echoAddress[0], 0x01);
}

TEST_F(ProcessTest, StopsCleanlyOnASignalAndRemovesItsLink)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        SimProcess sim({"--link", m_link});
        ASSERT_FALSE(sim.firstLine().empty());
        ASSERT_TRUE(linkExists());
        kill(sim.pid(), signal);
        const auto status = sim.waitForExit();
        ASSERT_TRUE(status) << "still running";
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        EXPECT_FALSE(linkExists());
    }
}

TEST_F(ProcessTest, VanishesLikeAnAdapterPulledOut)
{
    SimProcess sim({"--link", m_link, "--vanish-after", "0.3"});
    const std::string path = sim.firstLine();
    ASSERT_FALSE(path.empty());
    openPort(path);

    const auto status = sim.waitForExit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_FALSE(linkExists());

    // The far end sees the line hang up.
    pollfd p{m_port, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    uint8_t byte = 0;
    EXPECT_LE(read(m_port, &byte, 1), 0);
}

TEST_F(ProcessTest, RefusesABadCommandLine)
{
    for (const char *args : {"--baud=9601", "--address=0", "--frobnicate"}) {
        SCOPED_TRACE(args);
        SimProcess sim({args, "--link", m_link});
        const auto status = sim.waitForExit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 2);
        EXPECT_FALSE(linkExists());
    }
}

} // namespace
} // namespace vt480::sim
