#pragma once

// The simulator's end of the line: a pseudo-terminal of its own or a serial device, raw at 8N1,
// and the symlink that names the pseudo-terminal.

#include "sim/options.h"

#include <optional>
#include <string>

namespace vt480::sim {

class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd &operator=(Fd &&other) noexcept;
    ~Fd();
    int get() const { return m_fd; }

private:
    int m_fd = -1;
};

struct Port
{
    Fd fd;
    Fd farEnd;        // the pseudo-terminal's other end, held so that it stays up between the
                      // console's opens
    std::string path; // with --tcp: the URL a console opens it by
    bool pseudoTerminal = false;
    // With --tcp: the listening socket of a serial device server; fd is its one connection, while
    // there is one.
    Fd listener;
    bool modbusTcp = false; // a Modbus TCP gateway in front of the line

    // The rate the far end set on a pseudo-terminal (its two ends share one set of line
    // settings); nothing on a serial device, whose rate is the simulator's own setting.
    std::optional<int> lineBaud() const;
};

bool OpenPseudoTerminal(Port &port, int baud, std::string &error);
bool OpenDevice(Port &port, const std::string &path, int baud, std::string &error);
// Listens at --tcp-host and --tcp, for one connection at a time.
bool ListenTcp(Port &port, const Options &options, std::string &error);
// Takes the connection that waits on the listener; false when there was none after all.
bool AcceptConnection(Port &port);

// The symlink to the pseudo-terminal. It is made only where nothing stands: a file or a link
// that this run did not make is never replaced. On the way out it is removed, unless someone has
// replaced it meanwhile.
class Link
{
public:
    Link() = default;
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;
    ~Link() { remove(); }

    bool make(const std::string &path, const std::string &target, std::string &error);
    void remove();

private:
    std::string m_path;
    std::string m_target;
};

} // namespace vt480::sim
