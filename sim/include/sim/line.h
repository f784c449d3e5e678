#pragma once

#include "sim/request.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vt480::sim {

using Clock = std::chrono::steady_clock;

// One piece of output: a reply or a burst of noise.
struct Transmission
{
    enum class Kind { Reply, Garbage };

    Bytes bytes;
    Kind kind = Kind::Reply;
    Clock::time_point notBefore{}; // its first byte goes no earlier
    Clock::duration leadGap{};     // silence after whatever went out before it
    size_t splitAt = 0;            // with splitPause: the byte before which the line pauses
    Clock::duration splitPause{};
    std::string note; // for the log
};

// The sending side of the line: bytes leave one character time apart (10 bits a character at
// 8N1), as a UART sends them; a character time of 0 sends each transmission at once.
class Line
{
public:
    explicit Line(Clock::duration charTime) : m_charTime(charTime) {}

    void queue(Transmission transmission);

    struct Output
    {
        Bytes bytes;                        // to write now, in order
        std::vector<Transmission> finished; // transmissions whose last byte is among them
    };
    // The bytes due at now; they leave the queue.
    Output due(Clock::time_point now);
    // When the next byte is due, or nothing when the queue is empty.
    std::optional<Clock::time_point> nextDue() const;
    // Whether a reply is still queued or going out.
    bool replyPending() const;

    Clock::duration charTime() const { return m_charTime; }

private:
    Clock::time_point sendTime() const;

    Clock::duration m_charTime;
    std::deque<Transmission> m_queue;
    size_t m_sent = 0; // bytes of the front transmission already out
    std::optional<Clock::time_point> m_lastSent;
};

// The time of one character at 8N1: start bit, 8 data bits, stop bit.
Clock::duration CharTime(int baud);

// The silence that Modbus RTU puts between frames: 3.5 characters, fixed at 1.75 ms above 19200
// baud where 3.5 characters would be too short for a receiver to time. None on an unpaced line
// (charTime zero).
Clock::duration FrameSilence(int baud, Clock::duration charTime);

} // namespace vt480::sim
