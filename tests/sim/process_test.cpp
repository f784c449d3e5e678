// The vt480-sim program as the console meets it: a separate process on a pseudo-terminal.

#include "sim/line.h"
#include "sim/log.h"
#include "sim/request.h"
#include "support/hex.h"
#include "support/simulator.h"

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
#include <unistd.h>
#include <vector>

namespace vt480::sim {
namespace {

using namespace std::chrono_literals;
using test::CheckMatches;
using test::Simulator;

constexpr auto Patience = 10s; // a liveness bound, not a speed limit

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

    // Opens the port raw, at the rate it has, as a master that sets nothing else would.
    void openPort(const std::string &path)
    {
        m_port = open(path.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(m_port, 0) << path;
        termios tio{};
        ASSERT_EQ(tcgetattr(m_port, &tio), 0);
        cfmakeraw(&tio);
        ASSERT_EQ(tcsetattr(m_port, TCSANOW, &tio), 0);
    }

    // Sets the line's rate as a master does on its end.
    void setRate(speed_t speed)
    {
        termios tio{};
        ASSERT_EQ(tcgetattr(m_port, &tio), 0);
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        ASSERT_EQ(tcsetattr(m_port, TCSANOW, &tio), 0);
    }

    void send(std::string_view body)
    {
        const Bytes frame = test::Framed(body);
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
    Simulator sim;
    ASSERT_TRUE(sim.start({"--baud", "2400", "--link", m_link})) << sim.error();
    const std::string path = sim.path();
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
        Simulator sim;
        ASSERT_TRUE(sim.start({"--link", m_link})) << sim.error();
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
    Simulator sim;
    ASSERT_TRUE(sim.start({"--link", m_link, "--vanish-after", "0.3"})) << sim.error();
    openPort(sim.path());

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
        Simulator sim;
        EXPECT_FALSE(sim.start({args, "--link", m_link}));
        const auto status = sim.waitForExit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 2);
        EXPECT_FALSE(linkExists());
    }
}

// A link is made only where nothing stands: whatever is already at the path, a file or a link
// that this run did not make (an earlier run's included), is an error and is left as it was.
TEST_F(ProcessTest, RefusesToReplaceWhatItDidNotMake)
{
    struct Case
    {
        const char *name;
        void (*make)(const std::string &path);
    };
    const Case cases[] = {
        {"a file",
         [](const std::string &path) {
             const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(write(fd, "mine", 4), 4);
             close(fd);
         }},
        {"someone else's link",
         [](const std::string &path) { ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); }},
        {"a dangling link",
         [](const std::string &path) { ASSERT_EQ(symlink("/dev/pts/999", path.c_str()), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_link);
        c.make(m_link);
        const auto before = std::filesystem::symlink_status(m_link).type();
        const std::filesystem::path target = before == std::filesystem::file_type::symlink
                                                 ? std::filesystem::read_symlink(m_link)
                                                 : std::filesystem::path();

        Simulator sim;
        EXPECT_FALSE(sim.start({"--link", m_link}));
        const auto status = sim.waitForExit();
        ASSERT_TRUE(status) << "still running";
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_NE(sim.text().find(m_link + ": something is there already"), std::string::npos)
            << sim.text();

        ASSERT_EQ(std::filesystem::symlink_status(m_link).type(), before);
        if (before == std::filesystem::file_type::symlink)
            EXPECT_EQ(std::filesystem::read_symlink(m_link), target);
        else
            EXPECT_EQ(std::filesystem::file_size(m_link), 4u);
    }
}

// On its pseudo-terminal the simulator reads the rate the master set: at another rate than its
// own a request is noise and goes unanswered, as on a real line; at its own it is answered.
TEST_F(ProcessTest, AnswersOnlyAMasterAtItsOwnRate)
{
    Simulator sim;
    ASSERT_TRUE(sim.start({"--baud", "19200"})) << sim.error();
    openPort(sim.path());

    for (const speed_t wrong : {B9600, B38400}) {
        setRate(wrong);
        send("01 03 00 00 00 07");
        EXPECT_TRUE(receive(1, 300ms).empty());
    }
    EXPECT_TRUE(sim.requests().empty());
    const auto noise = sim.entries(LogTag::Noise);
    ASSERT_EQ(noise.size(), 2u) << sim.text();
    EXPECT_EQ(noise[0].bytes, test::Framed("01 03 00 00 00 07"));
    EXPECT_EQ(noise[0].note, "line at 9600 baud");
    EXPECT_EQ(noise[1].note, "line at 38400 baud");

    setRate(B19200);
    send("01 03 00 00 00 07");
    const Bytes reply = receive(19);
    EXPECT_EQ(reply.size(), 19u);
    EXPECT_TRUE(CheckMatches(reply));
    EXPECT_EQ(sim.requests().size(), 1u) << sim.text();
}

} // namespace
} // namespace vt480::sim
