#pragma once

#include "command_line.h"
#include "rows.h"
#include "scan/exchange.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>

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

// The poll cycle: a register read of the seven values every interval, on times fixed from the
// first poll so that the period does not drift, one row per poll. A poll waits for its reply at
// most until the next one is due. Ends after its count, on stop(), or when the port goes away.
class PollRun : public QObject
{
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    // Polls through the exchange; nothing else asks through it while the run lasts.
    PollRun(Exchange &exchange, const Invocation &invocation, std::FILE *rows,
            QObject *parent = nullptr);

    // Writes the header when the rows start a new file or go to a terminal or pipe, and polls.
    void start(bool writeHeader);
    // Ends the run after the poll in flight; a second call ends it at once.
    void stop();
    const PollCounts &counts() const { return m_counts; }

signals:
    void ended(int exitStatus);

private:
    void onTimer();
    void poll();
    void onOutcome(const Outcome &outcome);
    void onPortEvent(PortEvent event);
    void scheduleNext();
    bool writeRow(const std::string &row);
    void finish(int exitStatus);

    const Invocation &m_invocation;
    std::FILE *m_rows;
    RowFormat m_format;
    Exchange &m_exchange;
    Request m_request;
    std::chrono::milliseconds m_interval;
    std::chrono::milliseconds m_timeout;
    QTimer m_timer;
    Clock::time_point m_start;
    long m_next = 0; // the number of the next poll, 0 for the first
    std::string m_time;
    PollCounts m_counts;
    bool m_stopping = false;
    bool m_ended = false;
};

} // namespace vt480::cli
