// vt480-sim: a simulated controller on a pseudo-terminal, a serial device or a TCP port.

#include "port.h"

#include "sim/gateway.h"
#include "sim/line.h"
#include "sim/log.h"
#include "sim/options.h"
#include "sim/responder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vt480::sim {
namespace {

// Carries a signal into Serve(): the handler writes a byte and the poll loop wakes on the read
// end. It is global because a signal handler cannot be handed a context.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    // The handler can run between a failed call and the look at its errno, so errno is put back.
    // write() is allowed in a handler, and the pipe does not block, so a full one cannot hang it;
    // a single unread byte is enough to stop the loop.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
    errno = saved;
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
    // Writing to a connection that the far end closed then fails with EPIPE, which Serve()
    // handles, instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
}

// Standard error, each line behind the seconds since start.
class Log
{
public:
    explicit Log(Clock::time_point start) : m_start(start) {}
    void operator()(const std::string &text) const
    {
        const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        std::fprintf(stderr, "%s\n", LogLine(seconds, text).c_str());
    }

private:
    Clock::time_point m_start;
};

// Builds the opening log line; faults appear only when switched on. Addresses 1 and 2 read
// "addresses 1,2".
std::string Describe(const Options &o, const std::string &path)
{
    std::string addresses;
    for (const int a : o.addresses)
        addresses += (addresses.empty() ? "" : ",") + std::to_string(a);
    std::string text = "listening on " + path +
                       (o.addresses.size() > 1 ? ", addresses " : ", address ") + addresses + ", " +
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
    // A deadline already past becomes 0, since ppoll() refuses a negative timeout. 1.5 s becomes 1
    // s and 500000000 ns.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(d, {})).count();
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// Passes a reply off the line on to the Modbus TCP connection, as a gateway does: whole, under
// the request's transaction, or not at all when its check does not match.
void PassOn(const Port &port, const ModbusTcpGateway &gateway, const Transmission &reply,
            const Log &log)
{
    const auto message = gateway.reply(reply.bytes);
    if (!message) {
        log("gateway: a reply with a spoiled check is not passed on");
        return;
    }
    // There is one attempt: after a short or failed write the rest is not sent again.
    if (write(port.fd.get(), message->data(), message->size()) !=
        static_cast<ssize_t>(message->size()))
        log(std::string(BytesLost));
}

// Moves bytes between the port and the responder until a signal, the vanishing time or the end
// of the line; the program's exit status. A served TCP port outlives its connections: when one
// ends, the next may come.
int Serve(Port &port, int signalFd, Responder &responder, std::optional<Clock::time_point> vanishAt,
          const Log &log)
{
    // Each pass of the loop first sends what is due, then waits for input, a signal or the next
    // deadline. The listener tells whether this is TCP, since port.fd is empty between
    // connections.
    const bool tcp = port.listener.get() >= 0;
    ModbusTcpGateway gateway;
    // Callers build the reason before the descriptor is closed, so the errno text in it is still
    // that of the failed call.
    const auto hangUp = [&](const std::string &why) {
        log(why);
        port.fd = Fd();
    };
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (vanishAt && now >= *vanishAt) {
            log("vanishing: closing the line");
            return 0;
        }
        const Line::Output out = responder.due(now);
        if (port.modbusTcp) {
            // Behind the gateway the line's bytes stay on the line; whole replies go on.
            if (!out.bytes.empty())
                responder.wrote(out, out.bytes.size());
            // Only replies leave; bursts of noise, and replies finished while no connection is
            // open, go no further.
            for (const Transmission &t : out.finished) {
                if (t.kind == Transmission::Kind::Reply && port.fd.get() >= 0)
                    PassOn(port, gateway, t, log);
            }
        } else if (!out.bytes.empty()) {
            // due() has already taken these bytes off the queue, so what the port does not accept
            // is lost; without a connection that is all of them.
            ssize_t n =
                port.fd.get() < 0 ? 0 : write(port.fd.get(), out.bytes.data(), out.bytes.size());
            // A full buffer does not end the line: n stays -1 and counts as 0 bytes below.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                if (!tcp) {
                    log(std::string("write: ") + std::strerror(errno));
                    return 1;
                }
                hangUp(std::string("write: ") + std::strerror(errno));
                n = 0;
            }
            responder.wrote(out, static_cast<size_t>(std::max<ssize_t>(n, 0)));
        }

        // Sleep until the earlier of the next responder event and the vanishing time; with
        // neither, the wait has no time limit.
        std::optional<Clock::time_point> deadline = responder.nextDue();
        if (vanishAt && (!deadline || *vanishAt < *deadline))
            deadline = vanishAt;
        const timespec timeout = deadline ? ToTimespec(*deadline - now) : timespec{};
        // The listener is polled only while no connection is open, so one is served at a time.
        // ppoll() skips entries whose descriptor is negative and leaves their revents at 0.
        const int waiting = tcp && port.fd.get() < 0 ? port.listener.get() : -1;
        pollfd fds[3] = {{signalFd, POLLIN, 0}, {port.fd.get(), POLLIN, 0}, {waiting, POLLIN, 0}};
        if (ppoll(fds, 3, deadline ? &timeout : nullptr, nullptr) < 0) {
            // If a stop signal interrupted the wait, its byte is in the pipe and the next pass
            // finds it.
            if (errno == EINTR)
                continue;
            log(std::string("poll: ") + std::strerror(errno));
            return 1;
        }
        if (fds[0].revents) {
            log(std::string(StoppedOnSignal));
            return 0;
        }
        if ((fds[2].revents & POLLIN) && AcceptConnection(port)) {
            log("connection opened");
            // Half a message from the previous connection must not be joined to the first bytes of
            // this one.
            gateway.reset();
            continue;
        }
        // Input is looked at before a hang-up, so bytes that arrived just before the end are still
        // handled.
        if (fds[1].revents & POLLIN) {
            uint8_t buffer[512];
            const ssize_t n = read(port.fd.get(), buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0 && tcp) {
                hangUp(n == 0 ? std::string("connection closed")
                              : std::string("read: ") + std::strerror(errno));
                continue;
            }
            if (n <= 0) {
                log(n == 0 ? std::string("line closed")
                           : std::string("read: ") + std::strerror(errno));
                return 1;
            }
            const std::span<const uint8_t> bytes(buffer, static_cast<size_t>(n));
            if (!port.modbusTcp) {
                responder.received(bytes, Clock::now(), port.lineBaud());
                continue;
            }
            for (const Bytes &frame : gateway.received(bytes))
                responder.received(frame, Clock::now());
            if (const Bytes dropped = gateway.takeDiscarded(); !dropped.empty())
                log(FrameLine(LogTag::Noise, dropped, "not Modbus TCP"));
        } else if (tcp && (fds[1].revents & (POLLHUP | POLLERR))) {
            hangUp("connection gone");
        } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            log("line gone");
            return 1;
        }
    }
}

int Run(const Options &o)
{
    const Clock::time_point start = Clock::now();
    const Log log(start);

    // The pipe has to exist before the handlers that write to it are installed.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        log(std::string("pipe: ") + std::strerror(errno));
        return 1;
    }
    const Fd signalRead(g_signalPipe[0]);
    const Fd signalWrite(g_signalPipe[1]);
    InstallSignals();

    Port port;
    // Declared after port, so it is destroyed first, while the port still exists.
    Link link;
    std::string error;
    // A TCP port takes precedence over a device; with neither, a pseudo-terminal is opened.
    const bool opened = o.tcpPort >= 0     ? ListenTcp(port, o, error)
                        : o.device.empty() ? OpenPseudoTerminal(port, o.baud, error)
                                           : OpenDevice(port, o.device, o.baud, error);
    if (!opened || (!o.link.empty() && !link.make(o.link, port.path, error))) {
        log(error);
        return 1;
    }
    // The path goes to standard output, apart from the log, and is flushed at once so that a
    // program reading it through a pipe need not wait for the buffer to fill.
    std::printf("%s\n", port.path.c_str());
    std::fflush(stdout);
    log(Describe(o, port.path));
    // The log's times count from this point of the steady clock, so that another program on the
    // same machine can put them on its own time line.
    log(ClockOriginLine(std::chrono::nanoseconds(start.time_since_epoch()).count()));

    // Counted from start, so the time spent opening the port is included.
    std::optional<Clock::time_point> vanishAt;
    if (o.vanishAfter > 0)
        vanishAt = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(o.vanishAfter));
    Responder responder(o, start, log);
    return Serve(port, signalRead.get(), responder, vanishAt, log);
}

} // namespace
} // namespace vt480::sim

int main(int argc, char **argv)
{
    using namespace vt480::sim;
    // Leaves out the program name; with argc 0 the list is empty rather than starting past the
    // end.
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const ParsedOptions parsed = ParseOptions(args);
    if (!parsed.options) {
        std::fprintf(stderr, "vt480-sim: %s (--help lists the options)\n", parsed.error.c_str());
        // Status 2 marks a bad command line; failures in Run() give 1.
        return 2;
    }
    if (parsed.options->help) {
        std::printf("%s", Usage().c_str());
        return 0;
    }
    if (parsed.options->version) {
        std::printf("vt480-sim %s\n", VT480_VERSION);
        return 0;
    }
    return Run(*parsed.options);
}
