#pragma once

#include "command_line.h"
#include "rows.h"
#include "scan/exchange.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace vt480::cli {

// What a poll run counts; every poll is counted once under polls and once more under its end.
struct PollCounts
{
    long polls = 0;
    long good = 0;
    long badCheck = 0;
    long exceptions = 0;
    long timeouts = 0;
    long shortReplies = 0;
    long wrong = 0; // whole replies from another address, to another function, or miscounted
    long portLost = 0;

    void count(const Outcome &outcome);
};

// "polls 20, good 19, bad check 1, exceptions 0, timeouts 0, short replies 0, wrong replies 0"
std::string Summary(const PollCounts &counts);

// The least time a round of polls of the seven values takes on a line at a rate, in whole
// milliseconds: every request and reply at 10 bits a character, each followed by the silence
// that ends a Modbus RTU frame.
int RoundLineMs(int polls, qint32 baud);

// One controller of a poll run: its read, its counts and what its polls found last.
struct PolledController
{
    uint8_t address = 1;
    Request request;
    PollCounts counts;
    bool lastGood = false;        // its last poll got a good reply
    std::optional<Values> values; // its last good reading ...
    timespec goodAt{};            // ... and when that poll was sent, on the wall clock
};

// Takes the controllers after each round; false ends the run (with the message said).
class RoundSink
{
public:
    virtual ~RoundSink() = default;
    virtual bool roundDone(const std::vector<PolledController> &controllers) = 0;
};

// The poll cycle: a round every interval, on times fixed from the first round so that the period
// does not drift. A round reads the seven values of each controller in the order given, one
// request at a time, each after the silence that ends the frame before it; one row per poll.
// With one controller a poll waits for its reply at most until the next is due; with several
// each waits its timeout, and a round that runs over delays the next. Ends after its count of
// rounds, on stop(), or when the port goes away.
class PollRun : public QObject
{
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    // Polls through the exchange; nothing else asks through it while the run lasts. The sink,
    // when there is one, gets the controllers after every round.
    PollRun(Exchange &exchange, const Invocation &invocation, std::FILE *rows,
            RoundSink *sink = nullptr, QObject *parent = nullptr);

    // Writes the header when the rows start a new file or go to a terminal or pipe, and polls.
    void start(bool writeHeader);
    // Ends the run at once, with its summary; a poll still waiting for its reply is not counted.
    void stop();
    const PollCounts &counts() const { return m_counts; }
    const std::vector<PolledController> &controllers() const { return m_controllers; }

signals:
    void ended(int exitStatus);

private:
    void onTimer();
    void onSilence();
    void startRound();
    void poll();
    void onOutcome(const Outcome &outcome);
    void onPortEvent(PortEvent event);
    void scheduleNext();
    bool writeRow(const std::string &row);
    bool roundDone();
    void finish(int exitStatus);

    const Invocation &m_invocation;
    std::FILE *m_rows;
    RoundSink *m_sink;
    RowFormat m_format;
    Exchange &m_exchange;
    std::vector<PolledController> m_controllers;
    size_t m_polled = 0; // the controller whose poll is in flight, or is next in the round
    std::chrono::milliseconds m_interval;
    std::chrono::milliseconds m_timeout;
    Clock::duration m_silence;
    QTimer m_timer; // the next round
    QTimer m_pause; // the silence before the next controller's request
    Clock::time_point m_silenceEnds;
    Clock::time_point m_start;
    long m_next = 0; // the number of the next round, 0 for the first
    std::string m_time;
    timespec m_sentAt{};
    PollCounts m_counts;
    bool m_ended = false;
    bool m_sinkHasAll = true; // the sink has had every poll made so far
};

} // namespace vt480::cli
