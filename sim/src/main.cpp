// vt480-sim: a simulated controller on a pseudo-terminal or a serial device.

#include "sim/climate.h"
#include "sim/controller.h"
#include "sim/faults.h"
#include "sim/line.h"
#include "sim/options.h"
#include "sim/request.h"

#include "protocol/frame_check.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace vt480::sim {
namespace {

using namespace std::chrono_literals;

int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

class Log
{
public:
    explicit Log(Clock::time_point start) : m_start(start) {}

    double seconds(Clock::time_point at) const
    {
        return std::chrono::duration<double>(at - m_start).count();
    }
    void line(const std::string &text) const
    {
        std::fprintf(stderr, "%12.6f %s\n", seconds(Clock::now()), text.c_str());
    }
    void frame(const char *tag, std::span<const uint8_t> bytes, const std::string &note = {}) const
    {
        line(tag + ReceivedHex(bytes) + (note.empty() ? "" : "  (" + note + ")"));
    }

private:
    Clock::time_point m_start;
};

class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd &operator=(Fd &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Fd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd = -1;
};

// The symlink to the pseudo-terminal; removed on the way out unless someone has replaced it.
class Link
{
public:
    Link() = default;
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;
    ~Link() { remove(); }

    bool make(const std::string &path, const std::string &target, std::string &error)
    {
        struct stat info
        {
        };
        if (lstat(path.c_str(), &info) == 0) {
            if (!S_ISLNK(info.st_mode)) {
                error = path + " exists and is not a symlink";
                return false;
            }
            unlink(path.c_str()); // left behind by an earlier run
        }
        if (symlink(target.c_str(), path.c_str()) != 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        m_path = path;
        m_target = target;
        return true;
    }
    void remove()
    {
        if (m_path.empty())
            return;
        std::vector<char> buffer(m_target.size() + 2);
        const ssize_t n = readlink(m_path.c_str(), buffer.data(), buffer.size());
        if (n >= 0 && std::string(buffer.data(), static_cast<size_t>(n)) == m_target)
            unlink(m_path.c_str());
        m_path.clear();
    }

private:
    std::string m_path;
    std::string m_target;
};

speed_t SpeedOf(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

// Raw bytes, 8N1, no flow control, modem lines ignored.
bool MakeRaw(int fd, int baud)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, SpeedOf(baud));
    cfsetospeed(&tio, SpeedOf(baud));
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

struct Port
{
    Fd fd;
    Fd farEnd; // the pseudo-terminal's other end, held so that it stays up between the
               // console's opens
    std::string path;
};

bool OpenPseudoTerminal(Port &port, int baud, std::string &error)
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    port.fd = Fd(master);
    port.farEnd = Fd(slave);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    const char *name = ttyname(slave);
    if (!name || !MakeRaw(slave, baud) || !SetNonBlocking(master)) {
        error = std::string("pseudo-terminal set-up: ") + std::strerror(errno);
        return false;
    }
    port.path = name;
    return true;
}

bool OpenDevice(Port &port, const std::string &path, int baud, std::string &error)
{
    port.fd = Fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (port.fd.get() < 0 || !MakeRaw(port.fd.get(), baud)) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    tcflush(port.fd.get(), TCIOFLUSH);
    port.path = path;
    return true;
}

void InstallSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

std::string Describe(const Options &o, const std::string &path)
{
    std::string text = "listening on " + path + ", address " + std::to_string(o.address) + ", " +
                       std::to_string(o.baud) + " baud" + (o.pacing ? "" : ", not paced");
    if (o.drop)
        text += ", drop every " + std::to_string(o.drop);
    if (o.corrupt)
        text += ", corrupt every " + std::to_string(o.corrupt);
    if (o.splitMs)
        text += ", split " + std::to_string(o.splitMs) + " ms";
    if (o.delayMs)
        text += ", delay " + std::to_string(o.delayMs) + " ms";
    if (o.garbage)
        text += o.garbageEvery > 1 ? ", garbage after every " + std::to_string(o.garbageEvery)
                                   : std::string(", garbage");
    if (o.vanishAfter > 0)
        text += ", vanish after " + std::to_string(o.vanishAfter) + " s";
    return text;
}

timespec ToTimespec(Clock::duration d)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(d, {})).count();
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

int Run(const Options &o)
{
    const Clock::time_point start = Clock::now();
    const Log log(start);

    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        log.line(std::string("pipe: ") + std::strerror(errno));
        return 1;
    }
    const Fd signalRead(g_signalPipe[0]);
    const Fd signalWrite(g_signalPipe[1]);
    InstallSignals();

    Port port;
    Link link;
    std::string error;
    const bool opened = o.device.empty() ? OpenPseudoTerminal(port, o.baud, error)
                                         : OpenDevice(port, o.device, o.baud, error);
    if (!opened || (!o.link.empty() && !link.make(o.link, port.path, error))) {
        log.line(error);
        return 1;
    }
    std::printf("%s\n", port.path.c_str());
    std::fflush(stdout);
    log.line(Describe(o, port.path));
    // The log's times count from this point of the steady clock, so that another program on the
    // same machine can put them on its own time line.
    const auto origin = std::chrono::nanoseconds(start.time_since_epoch()).count();
    log.line("clock origin " + std::to_string(origin) + " ns");

    Controller controller(static_cast<uint8_t>(o.address), o.info);
    FaultSchedule faults(o.drop, o.corrupt, o.garbage ? o.garbageEvery : 0);
    Climate climate(o.seed);
    std::mt19937 noise(o.seed + 1);
    Line line(o.pacing ? CharTime(o.baud) : Clock::duration{});
    FrameAssembler assembler;

    const Clock::duration turnaround = line.charTime() * 7 / 2;
    // A silence that ends any frame; USB adapters hand bytes over in bursts, so never below 20 ms.
    const Clock::duration frameGap = std::max<Clock::duration>(line.charTime() * 7 / 2, 20ms);
    std::optional<Clock::time_point> vanishAt;
    if (o.vanishAfter > 0)
        vanishAt = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(o.vanishAfter));
    Clock::time_point lastReceived = start;

    const auto logNoise = [&] {
        const Bytes dropped = assembler.takeDiscarded();
        if (!dropped.empty())
            log.frame("noise", dropped, "no request");
    };

    const auto handle = [&](const std::array<uint8_t, RequestSize> &frame, Clock::time_point now) {
        const ParsedRequest request = *ParseRequest(frame);
        if (!controller.accepts(request)) {
            log.frame("rx", frame, "for address " + std::to_string(request.address) + ", ignored");
            return;
        }
        if (line.replyPending()) {
            log.frame("rx", frame, "still answering, ignored");
            return;
        }
        if (faults.dropRequest()) {
            log.frame("rx", frame, "dropped");
            return;
        }
        log.frame("rx", frame);
        controller.setSensor(climate.sensorAt(log.seconds(now)));
        Transmission reply;
        reply.bytes = *controller.respond(request);
        if (faults.corruptReply()) {
            reply.bytes.back() ^= 0xFF;
            reply.note = "check spoiled";
        }
        reply.notBefore = now + turnaround + std::chrono::milliseconds(o.delayMs);
        if (o.splitMs > 0) {
            reply.splitAt = reply.bytes.size() / 2;
            reply.splitPause = std::chrono::milliseconds(o.splitMs);
        }
        line.queue(std::move(reply));
        if (faults.garbageAfterReply()) {
            Transmission burst;
            burst.kind = Transmission::Kind::Garbage;
            burst.bytes.resize(std::uniform_int_distribution<size_t>(1, 40)(noise));
            for (uint8_t &b : burst.bytes)
                b = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(noise));
            burst.notBefore = now;
            burst.leadGap =
                std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 30)(noise));
            line.queue(std::move(burst));
        }
    };

    for (;;) {
        Clock::time_point now = Clock::now();
        if (vanishAt && now >= *vanishAt) {
            log.line("vanishing: closing the line");
            return 0;
        }

        const Line::Output out = line.due(now);
        if (!out.bytes.empty()) {
            const ssize_t n = write(port.fd.get(), out.bytes.data(), out.bytes.size());
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                log.line(std::string("write: ") + std::strerror(errno));
                return 1;
            }
            // Nobody reading: a real line does not wait for its listener either.
            if (n < static_cast<ssize_t>(out.bytes.size()))
                log.line(std::to_string(out.bytes.size() -
                                        static_cast<size_t>(std::max<ssize_t>(n, 0))) +
                         " bytes lost, the far end is not reading");
        }
        for (const Transmission &t : out.finished)
            log.frame(t.kind == Transmission::Kind::Reply ? "tx" : "garbage", t.bytes, t.note);

        if (!assembler.empty() && now - lastReceived >= frameGap) {
            assembler.clear();
            logNoise();
        }

        std::optional<Clock::time_point> deadline = line.nextDue();
        const auto sooner = [&](Clock::time_point at) {
            if (!deadline || at < *deadline)
                deadline = at;
        };
        if (!assembler.empty())
            sooner(lastReceived + frameGap);
        if (vanishAt)
            sooner(*vanishAt);
        timespec timeout{};
        if (deadline)
            timeout = ToTimespec(*deadline - now);

        pollfd fds[2] = {{signalRead.get(), POLLIN, 0}, {port.fd.get(), POLLIN, 0}};
        if (ppoll(fds, 2, deadline ? &timeout : nullptr, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            log.line(std::string("poll: ") + std::strerror(errno));
            return 1;
        }
        if (fds[0].revents) {
            log.line("stopping on a signal");
            return 0;
        }
        if (fds[1].revents & POLLIN) {
            uint8_t buffer[512];
            const ssize_t n = read(port.fd.get(), buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0) {
                log.line(n == 0 ? std::string("line closed")
                                : std::string("read: ") + std::strerror(errno));
                return 1;
            }
            now = Clock::now();
            lastReceived = now;
            assembler.feed(std::span(buffer, static_cast<size_t>(n)));
            while (const auto frame = assembler.next()) {
                logNoise();
                handle(*frame, now);
            }
            logNoise();
        } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            log.line("line gone");
            return 1;
        }
    }
}

} // namespace
} // namespace vt480::sim

int main(int argc, char **argv)
{
    using namespace vt480::sim;
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const ParsedOptions parsed = ParseOptions(args);
    if (!parsed.options) {
        std::fprintf(stderr, "vt480-sim: %s (--help lists the options)\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::printf("%s", Usage().c_str());
        return 0;
    }
    return Run(*parsed.options);
}
