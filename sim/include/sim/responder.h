#pragma once

#include "sim/climate.h"
#include "sim/controller.h"
#include "sim/faults.h"
#include "sim/line.h"
#include "sim/log.h"
#include "sim/options.h"
#include "sim/request.h"

#include <array>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt480::sim {

// The simulated controller on its line, without the line's I/O: the bytes received and the time
// go in, the bytes to send come out, with the faults asked for applied and every decision logged.
class Responder
{
public:
    // One line of the log's text; the caller puts the time in front.
    using LogSink = std::function<void(const std::string &text)>;

    Responder(const Options &options, Clock::time_point start, LogSink log);

    // Bytes arrived at now. lineBaud is the rate the far end set on the line, where the line
    // tells (a pseudo-terminal does): at any rate but the simulator's own, a real UART would read
    // only framing errors, so nothing received is understood; it is logged as noise.
    void received(std::span<const uint8_t> bytes, Clock::time_point now,
                  std::optional<int> lineBaud = std::nullopt);
    // What is due at now: the bytes to write, and the transmissions whose last byte is among them.
    // A silence since the last bytes received that ends any frame drops what they began.
    Line::Output due(Clock::time_point now);
    // Logs what went out: written is how many bytes of out the line took.
    void wrote(const Line::Output &out, size_t written);
    // When due() next has something to do; nothing while only input can change anything.
    std::optional<Clock::time_point> nextDue() const;

    // The controllers on the line, in the order of their addresses on the command line.
    const std::vector<Controller> &controllers() const { return m_controllers; }
    const Controller &controller() const { return m_controllers.front(); }

private:
    void handle(const std::array<uint8_t, RequestSize> &frame, Clock::time_point now);
    void queueReply(const ParsedRequest &request, Clock::time_point now);
    void queueGarbage(Clock::time_point now);
    void logNoise(std::string_view note);
    bool understood(std::optional<int> lineBaud);

    int m_baud;
    Clock::duration m_delay;
    Clock::duration m_splitPause;
    Clock::time_point m_start;
    LogSink m_log;
    std::vector<Controller> m_controllers;
    FaultSchedule m_faults;
    Climate m_climate;
    std::mt19937 m_noise;
    Line m_line;
    FrameAssembler m_assembler;
    Clock::duration m_turnaround;
    Clock::duration m_frameGap;
    Clock::time_point m_lastReceived;
    int m_lineBaud;
};

} // namespace vt480::sim
