/*
 * Opens the simulator's end of the line in one of three ways: a new pseudo-terminal, a serial
 * device or a listening TCP socket. The open functions fill a Port, whose Fd members own the
 * descriptors, and on failure return false with a message in error. With TCP, ListenTcp only
 * prepares the listener, and AcceptConnection must then supply the descriptor that carries the
 * bytes. Link separately makes the symlink to a pseudo-terminal and takes it away again.
 */
#include "port.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vt480::sim {

namespace {

// The rates the simulator offers, as the terminal interface names them.
constexpr std::array<std::pair<int, speed_t>, 8> Speeds{{{1200, B1200},
                                                         {2400, B2400},
                                                         {4800, B4800},
                                                         {9600, B9600},
                                                         {19200, B19200},
                                                         {38400, B38400},
                                                         {57600, B57600},
                                                         {115200, B115200}}};

speed_t SpeedOf(int baud)
{
    for (const auto &[rate, speed] : Speeds)
        if (rate == baud)
            return speed;
    // Not reached for a rate that came through ParseOptions, whose list holds the same eight rates
    // as Speeds.
    return B9600;
}

// 0 for a rate the simulator does not offer.
int BaudOf(speed_t speed)
{
    for (const auto &[rate, s] : Speeds)
        if (s == speed)
            return rate;
    return 0;
}

// Raw bytes, 8N1, no flow control, modem lines ignored.
bool MakeRaw(int fd, int baud)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    // CLOCAL makes the driver ignore carrier detect, so a cable without modem lines works; CREAD
    // enables the receiver.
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
    // The present flags are read first because F_SETFL replaces the whole set, and the others must
    // survive.
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

Fd &Fd::operator=(Fd &&other) noexcept
{
    // The swap hands the old descriptor to other. In an assignment such as port.fd = Fd(n), the
    // temporary then closes it at the end of the statement, so nothing leaks and nothing is closed
    // twice.
    std::swap(m_fd, other.m_fd);
    return *this;
}

Fd::~Fd()
{
    if (m_fd >= 0)
        close(m_fd);
}

std::optional<int> Port::lineBaud() const
{
    termios tio{};
    if (!pseudoTerminal || tcgetattr(fd.get(), &tio) != 0)
        return std::nullopt;
    // A rate outside the table comes back as 0, not as nothing. The caller thus sees a change to a
    // rate that matches no baud setting.
    return BaudOf(cfgetospeed(&tio));
}

bool OpenPseudoTerminal(Port &port, int baud, std::string &error)
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    // Both ends are handed over before anything else can fail, so the early return below needs no
    // close calls.
    port.fd = Fd(master);
    port.farEnd = Fd(slave);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    const char *name = ttyname(slave);
    // Raw mode is set through the slave, and non-blocking mode on the master alone, the end the
    // simulator reads and writes.
    if (!name || !MakeRaw(slave, baud) || !SetNonBlocking(master)) {
        error = std::string("pseudo-terminal set-up: ") + std::strerror(errno);
        return false;
    }
    port.path = name;
    port.pseudoTerminal = true;
    return true;
}

bool OpenDevice(Port &port, const std::string &path, int baud, std::string &error)
{
    port.fd = Fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (port.fd.get() < 0 || !MakeRaw(port.fd.get(), baud)) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // Throws away bytes the driver had queued in either direction, so that the run does not begin
    // with leftovers.
    tcflush(port.fd.get(), TCIOFLUSH);
    port.path = path;
    return true;
}

bool Link::make(const std::string &path, const std::string &target, std::string &error)
{
    // symlink() itself refuses a path that is taken, so nothing can slip in between a look and
    // the making.
    if (symlink(target.c_str(), path.c_str()) != 0) {
        error = errno == EEXIST ? "--link " + path +
                                      ": something is there already (a file, or a link this run "
                                      "did not make); it is left alone: remove it or choose "
                                      "another path"
                                : "--link " + path + ": " + std::strerror(errno);
        return false;
    }
    m_path = path;
    m_target = target;
    return true;
}

void Link::remove()
{
    if (m_path.empty())
        return;
    // readlink cuts off silently at the buffer's size. The room beyond the target's length makes a
    // longer link that merely starts with m_target compare unequal, so it is not unlinked.
    std::vector<char> buffer(m_target.size() + 2);
    const ssize_t n = readlink(m_path.c_str(), buffer.data(), buffer.size());
    if (n >= 0 && std::string(buffer.data(), static_cast<size_t>(n)) == m_target)
        unlink(m_path.c_str());
    // With the path empty a second call returns at once, so the destructor may follow an explicit
    // remove.
    m_path.clear();
}

bool ListenTcp(Port &port, const Options &o, std::string &error)
{
    sockaddr_storage address{};
    socklen_t size = 0;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
    // Both pointers view the same storage, and the first form that parses decides the family. Only
    // numeric addresses pass; "localhost" is refused because no name is looked up.
    if (inet_pton(AF_INET, o.tcpHost.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(o.tcpPort));
        size = sizeof *v4;
    } else if (inet_pton(AF_INET6, o.tcpHost.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(o.tcpPort));
        size = sizeof *v6;
    } else {
        error = "--tcp-host: " + o.tcpHost + " is not an IPv4 or IPv6 address";
        return false;
    }
    port.listener = Fd(socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // Lets a restarted simulator bind its port again while connections of the previous run are
    // still in TIME_WAIT.
    const int reuse = 1;
    const int fd = port.listener.get();
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        error = o.tcpHost + ":" + std::to_string(o.tcpPort) + ": " + std::strerror(errno);
        return false;
    }
    // getsockname has overwritten address with the bound one, so for port 0 this is the port the
    // system chose.
    const int bound = ntohs(address.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
    // An IPv6 address needs brackets in a URL, or its colons would run into the port: "::1"
    // becomes "[::1]".
    const std::string host = address.ss_family == AF_INET ? o.tcpHost : "[" + o.tcpHost + "]";
    port.modbusTcp = o.tcpModbus;
    port.path = (o.tcpModbus ? "tcp://" : "rtu+tcp://") + host + ":" + std::to_string(bound);
    return true;
}

bool AcceptConnection(Port &port)
{
    // The new connection is accepted before the assignment closes the one held until then. If
    // nothing waits, accept4 returns -1 at once and fd ends up empty.
    port.fd = Fd(accept4(port.listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    return port.fd.get() >= 0;
}

} // namespace vt480::sim
