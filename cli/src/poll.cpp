/*
 * Runs the poll cycle as a chain of Qt events. A round sends one request through the exchange,
 * whose outcome is counted, written as a row and followed either by a short pause and the next
 * controller's request or, once the round is over, by the sink and the timer for the next round.
 * Due times are worked out from the start of the run and the round number, so a late round does
 * not shift the ones after it. The ways a run can end meet in finish(), which acts once; a helper
 * that returns false has already called it, so its caller must just return.
 */
#include "poll.h"

#include "protocol/byte_span.h"
#include "protocol/line_timing.h"
#include "protocol/reply_check.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace vt480::cli {

namespace {

using std::chrono::milliseconds;

// Sleeps to an absolute time of the steady clock (CLOCK_MONOTONIC under it).
void SleepUntil(PollRun::Clock::time_point due)
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
    timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    // The time is absolute, so a sleep cut short by a signal is taken up again with the same value
    // and does not grow; a time already past returns at once.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

} // namespace

// Adds one to polls and one to a single other counter, so the other counters sum to polls. A lost
// port is sorted out first, whatever its check says.
void PollCounts::count(const Outcome &outcome)
{
    ++polls;
    if (outcome.end == Outcome::End::PortLost) {
        ++portLost;
        return;
    }
    // A timeout with no byte received counts under timeouts, one with 3 bytes of a reply under
    // short replies. A timeout with any other verdict goes on to the switch.
    if (outcome.end == Outcome::End::Timeout && outcome.check.verdict == ReplyVerdict::Incomplete) {
        ++(outcome.check.received == 0 ? timeouts : shortReplies);
        return;
    }
    switch (outcome.check.verdict) {
    case ReplyVerdict::Good:
        ++good;
        break;
    case ReplyVerdict::BadCheck:
        ++badCheck;
        break;
    case ReplyVerdict::Exception:
        ++exceptions;
        break;
    case ReplyVerdict::Incomplete:
        ++shortReplies;
        break;
    case ReplyVerdict::WrongAddress:
    case ReplyVerdict::WrongFunction:
    case ReplyVerdict::WrongByteCount:
    case ReplyVerdict::WrongEcho:
        ++wrong;
        break;
    }
}

std::string Summary(const PollCounts &c)
{
    std::string text = "polls " + std::to_string(c.polls) + ", good " + std::to_string(c.good) +
                       ", bad check " + std::to_string(c.badCheck) + ", exceptions " +
                       std::to_string(c.exceptions) + ", timeouts " + std::to_string(c.timeouts) +
                       ", short replies " + std::to_string(c.shortReplies) + ", wrong replies " +
                       std::to_string(c.wrong);
    // Named only when it happened, so the usual summary keeps its seven counts.
    if (c.portLost > 0)
        text += ", port lost " + std::to_string(c.portLost);
    return text;
}

int RoundLineMs(int polls, qint32 baud)
{
    // The address serves only to build a frame to measure; the same length is taken for each poll
    // of the round.
    const Request read = ValuesRead(1);
    const int64_t characters =
        static_cast<int64_t>(read.frame.size() + ExpectedReplyLength(read.frame));
    // Two silences, one after the request and one after the reply.
    const int64_t pollMicros = characters * RtuCharMicros(baud) + 2 * RtuSilenceMicros(baud);
    // Rounded up, so that the result is never less than the line needs: 3 polls of 20500 us make
    // 61500 us, which gives 62 ms.
    return static_cast<int>((polls * pollMicros + 999) / 1000);
}

// The invocation, the rows and the sink are kept by reference or pointer and not owned, so they
// must outlive the run. The timeout and the silence are worked out once here and hold for all
// controllers.
PollRun::PollRun(Exchange &exchange, const Invocation &invocation, std::FILE *rows, RoundSink *sink,
                 QObject *parent)
    : QObject(parent), m_invocation(invocation), m_rows(rows), m_sink(sink),
      m_format(invocation.format, invocation.pollAddresses.size() > 1), m_exchange(exchange),
      m_interval(invocation.intervalMs),
      m_timeout(ReplyTimeout(ValuesRead(invocation.line.address), invocation.line.baud,
                             invocation.line.timeoutMs)),
      m_silence(std::chrono::microseconds(RtuSilenceMicros(invocation.line.baud)))
{
    for (const uint8_t address : invocation.pollAddresses) {
        PolledController controller;
        controller.address = address;
        controller.request = ValuesRead(address);
        m_controllers.push_back(controller);
    }
    // Without a list of addresses the line's own address is polled alone, so there is at least one
    // controller for poll() to index.
    if (m_controllers.empty()) {
        PolledController controller;
        controller.address = invocation.line.address;
        controller.request = ValuesRead(invocation.line.address);
        m_controllers.push_back(controller);
    }
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PollRun::onTimer);
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    connect(&m_pause, &QTimer::timeout, this, &PollRun::onSilence);
    connect(&m_exchange, &Exchange::finished, this, &PollRun::onOutcome);
    connect(&m_exchange.port(), &Port::eventOccurred, this, &PollRun::onPortEvent);
}

// Can end the run before it returns, when the header cannot be written, so ended() should be
// connected before this call. The clock starts after the header, which therefore takes nothing
// from the first round.
void PollRun::start(bool writeHeader)
{
    if (writeHeader && !writeRow(m_format.header()))
        return;
    m_start = Clock::now();
    startRound();
}

void PollRun::stop()
{
    // Done means that every poll counted was good; a run stopped before its first outcome has 0 of
    // 0 and is done too.
    finish(m_counts.polls == m_counts.good ? ExitDone : ExitDeviceFault);
}

void PollRun::onTimer()
{
    // Qt's timers count whole milliseconds; the timer wakes a little early and the rest is slept
    // here, so that each round leaves on its time to a fraction of a millisecond.
    SleepUntil(m_start + m_next * m_interval);
    startRound();
}

void PollRun::onSilence()
{
    SleepUntil(m_silenceEnds);
    poll();
}

void PollRun::startRound()
{
    // Raised as the round begins: while the first round runs m_next is 1, which is both the number
    // of rounds begun and the factor for the next due time.
    ++m_next;
    m_polled = 0;
    poll();
}

void PollRun::poll()
{
    // Both times are taken before the request goes out, so the row and goodAt tell when the poll
    // was sent and not when its reply came.
    m_time = Timestamp();
    clock_gettime(CLOCK_REALTIME, &m_sentAt);
    // With a count of 3, the third round runs with m_next at 3 and is the last; no round is due
    // after it, so its poll may use its full timeout and retries.
    const bool last = m_invocation.count && m_next >= *m_invocation.count;
    QDeadlineTimer endBy(QDeadlineTimer::Forever);
    if (!last && m_controllers.size() == 1) {
        const auto left = m_start + m_next * m_interval - Clock::now();
        endBy = QDeadlineTimer(std::chrono::duration_cast<std::chrono::nanoseconds>(left),
                               Qt::PreciseTimer);
    }
    m_exchange.start(m_controllers[m_polled].request, m_timeout, m_invocation.line.retries, endBy);
}

void PollRun::onOutcome(const Outcome &outcome)
{
    // Taken before the row is written, so that the time spent on output counts towards the silence
    // instead of adding to it.
    const Clock::time_point ended = Clock::now();
    PolledController &controller = m_controllers[m_polled];
    m_counts.count(outcome);
    controller.counts.count(outcome);
    m_sinkHasAll = false;
    controller.lastGood = outcome.good();
    std::string row;
    // A failed poll leaves values and goodAt as they were, so they still hold the last good
    // reading while lastGood turns false.
    if (outcome.good()) {
        controller.values = ValuesOf(ByteSpan(outcome.bytes));
        controller.goodAt = m_sentAt;
        row = m_format.good(m_time, controller.address, *controller.values);
    } else {
        row = m_format.failed(m_time, controller.address, Reason(outcome));
    }
    if (!writeRow(row))
        return;
    // Comes after the row, so that the lost poll shows among the rows before the run ends.
    if (outcome.end == Outcome::End::PortLost) {
        std::fprintf(stderr, "vt480: %s: %s\n", qPrintable(m_invocation.line.device),
                     qPrintable(outcome.portError));
        finish(ExitPortFailed);
        return;
    }
    // The sink gets the round before the count is checked, so the last round reaches it as well.
    const bool roundOver = ++m_polled == m_controllers.size();
    if (roundOver && !roundDone())
        return;
    if (roundOver && m_invocation.count && m_next >= *m_invocation.count) {
        finish(m_counts.polls == m_counts.good ? ExitDone : ExitDeviceFault);
        return;
    }
    if (!roundOver) {
        // The next controller's request waits for the line to fall silent after this one.
        m_silenceEnds = ended + m_silence;
        // The timer takes the whole milliseconds less one and onSilence() sleeps the rest: a
        // silence of 4010 us gives a timer of 3 ms. A silence under 2 ms gives 0.
        const auto early = std::chrono::floor<milliseconds>(m_silence) - milliseconds(1);
        m_pause.start(std::max(early, milliseconds(0)));
        return;
    }
    scheduleNext();
}

// Handles a port lost between polls, when no outcome would tell of it; no row is written and no
// poll is counted.
void PollRun::onPortEvent(PortEvent event)
{
    // While a poll is in flight its exchange reports the loss with the poll's row.
    if (event != PortEvent::Disconnect || m_exchange.busy() || m_ended)
        return;
    std::fprintf(stderr, "vt480: %s: the device went away\n", qPrintable(m_invocation.line.device));
    finish(ExitPortFailed);
}

void PollRun::scheduleNext()
{
    const Clock::time_point now = Clock::now();
    Clock::time_point due = m_start + m_next * m_interval;
    // With a period of 1000 ms and round 3 due at 3000, a time of 5400 is 2400 late: m_next
    // becomes 5 + 1 = 6, due at 6000. At 3600 the delay is within a period, so round 3 is kept and
    // leaves at once.
    if (now - due > m_interval) {
        // Held up for more than a period (the process was stopped, or controllers that do not
        // answer made a round run long): the rounds missed are not made up, the cycle goes on
        // from the next due time.
        m_next = static_cast<long>((now - m_start) / m_interval) + 1;
        due = m_start + m_next * m_interval;
    }
    const auto early = std::chrono::floor<milliseconds>(due - now) - milliseconds(1);
    m_timer.start(std::max(early, milliseconds(0)));
}

// Flushes after each row, so that a reader sees it at once and a failed write shows at this row.
// False means that the run has ended.
bool PollRun::writeRow(const std::string &row)
{
    if (row.empty())
        return true;
    if (std::fputs(row.c_str(), m_rows) >= 0 && std::fflush(m_rows) == 0)
        return true;
    // A reader that closed the pipe (vt480 poll | head) has all it wanted: the run ends as a
    // stop does, with its summary.
    if (errno == EPIPE) {
        // The write fails with EPIPE instead of killing the process because main() ignores
        // SIGPIPE.
        finish(m_counts.polls == m_counts.good ? ExitDone : ExitDeviceFault);
        return false;
    }
    std::fprintf(stderr, "vt480: writing the rows failed: %s\n", std::strerror(errno));
    finish(ExitDeviceFault);
    return false;
}

bool PollRun::roundDone()
{
    // Set before the call, so that when the sink fails, finish() does not hand it the same round
    // again.
    m_sinkHasAll = true;
    if (!m_sink || m_sink->roundDone(m_controllers))
        return true;
    finish(ExitDeviceFault);
    return false;
}

void PollRun::finish(int exitStatus)
{
    if (m_ended)
        return;
    // Set before anything else is done, so that a second call, from the sink or a receiver of
    // ended(), changes nothing.
    m_ended = true;
    m_timer.stop();
    m_pause.stop();
    // A run stopped within a round leaves the sink its last polls too.
    if (m_sink && !m_sinkHasAll && m_counts.polls > 0) {
        m_sinkHasAll = true;
        // The result is not looked at: the run is ending already and keeps the exit status it was
        // given.
        m_sink->roundDone(m_controllers);
    }
    // With one controller its line would only repeat the total.
    if (m_controllers.size() > 1) {
        for (const PolledController &controller : m_controllers)
            std::fprintf(stderr, "vt480: address %d: %s\n", controller.address,
                         Summary(controller.counts).c_str());
    }
    std::fprintf(stderr, "vt480: %s\n", Summary(m_counts).c_str());
    std::fflush(stderr);
    // Comes last, so that the summary is out before a receiver acts on the end.
    emit ended(exitStatus);
}

} // namespace vt480::cli
