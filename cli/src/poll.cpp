#include "poll.h"

#include "protocol/byte_span.h"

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
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

} // namespace

void PollCounts::count(const Outcome &outcome)
{
    ++polls;
    if (outcome.end == Outcome::End::PortLost) {
        ++portLost;
        return;
    }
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
    if (c.portLost > 0)
        text += ", port lost " + std::to_string(c.portLost);
    return text;
}

PollRun::PollRun(Exchange &exchange, const Invocation &invocation, std::FILE *rows, QObject *parent)
    : QObject(parent), m_invocation(invocation), m_rows(rows), m_format(invocation.format),
      m_exchange(exchange), m_request(ValuesRead(invocation.line.address)),
      m_interval(invocation.intervalMs),
      m_timeout(ReplyTimeout(m_request, invocation.line.baud, invocation.line.timeoutMs))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PollRun::onTimer);
    connect(&m_exchange, &Exchange::finished, this, &PollRun::onOutcome);
    connect(&m_exchange.port(), &Port::eventOccurred, this, &PollRun::onPortEvent);
}

void PollRun::start(bool writeHeader)
{
    if (writeHeader && !writeRow(m_format.header()))
        return;
    m_start = Clock::now();
    poll();
}

void PollRun::stop()
{
    if (m_ended)
        return;
    if (m_exchange.busy() && !m_stopping) {
        m_stopping = true;
        return;
    }
    finish(m_counts.polls == m_counts.good ? ExitDone : ExitDeviceFault);
}

void PollRun::onTimer()
{
    // Qt's timers count whole milliseconds; the timer wakes a little early and the rest is slept
    // here, so that each poll leaves on its time to a fraction of a millisecond.
    SleepUntil(m_start + m_next * m_interval);
    poll();
}

void PollRun::poll()
{
    m_time = Timestamp();
    ++m_next;
    const bool last = m_invocation.count && m_next >= *m_invocation.count;
    QDeadlineTimer endBy(QDeadlineTimer::Forever);
    if (!last) {
        const auto left = m_start + m_next * m_interval - Clock::now();
        endBy = QDeadlineTimer(std::chrono::duration_cast<std::chrono::nanoseconds>(left),
                               Qt::PreciseTimer);
    }
    m_exchange.start(m_request, m_timeout, m_invocation.line.retries, endBy);
}

void PollRun::onOutcome(const Outcome &outcome)
{
    m_counts.count(outcome);
    std::string row;
    if (outcome.good()) {
        row = m_format.good(m_time, ValuesOf(ByteSpan(outcome.bytes)));
    } else {
        row = m_format.failed(m_time, Reason(outcome));
    }
    if (!writeRow(row))
        return;
    if (outcome.end == Outcome::End::PortLost) {
        std::fprintf(stderr, "vt480: %s: %s\n", qPrintable(m_invocation.line.device),
                     qPrintable(outcome.portError));
        finish(ExitPortFailed);
        return;
    }
    if (m_stopping || (m_invocation.count && m_next >= *m_invocation.count)) {
        finish(m_counts.polls == m_counts.good ? ExitDone : ExitDeviceFault);
        return;
    }
    scheduleNext();
}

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
    if (now - due > m_interval) {
        // Held up for more than a period (the process was stopped, say): the polls missed are
        // not made up, the cycle goes on from the next due time.
        m_next = static_cast<long>((now - m_start) / m_interval) + 1;
        due = m_start + m_next * m_interval;
    }
    const auto early = std::chrono::floor<milliseconds>(due - now) - milliseconds(1);
    m_timer.start(std::max(early, milliseconds(0)));
}

bool PollRun::writeRow(const std::string &row)
{
    if (row.empty())
        return true;
    if (std::fputs(row.c_str(), m_rows) >= 0 && std::fflush(m_rows) == 0)
        return true;
    std::fprintf(stderr, "vt480: writing the rows failed: %s\n", std::strerror(errno));
    finish(ExitDeviceFault);
    return false;
}

void PollRun::finish(int exitStatus)
{
    if (m_ended)
        return;
    m_ended = true;
    m_timer.stop();
    std::fprintf(stderr, "vt480: %s\n", Summary(m_counts).c_str());
    std::fflush(stderr);
    emit ended(exitStatus);
}

} // namespace vt480::cli
