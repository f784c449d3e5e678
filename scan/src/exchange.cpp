/*
 * Carries one request at a time over a port, driven by the event loop. start() resets the state
 * and send() puts the frame on the line; received bytes, the timer or a disconnect then lead to
 * finish(), or through a short silence back to send(). One timer serves both the reply's timeout
 * and that silence, and m_retrying tells which is running. Each attempt clears the bytes and
 * verdict of the one before, so the outcome describes the last attempt.
 */
#include "scan/exchange.h"

#include "protocol/byte_span.h"
#include "protocol/line_timing.h"

#include <QEventLoop>

#include <algorithm>

namespace vt480 {

std::string Reason(const Outcome &outcome)
{
    switch (outcome.end) {
    case Outcome::End::PortLost:
        return "port lost";
    case Outcome::End::Timeout:
        if (outcome.check.received == 0)
            return "timeout";
        // With 5 bytes in of 19 expected this gives "short reply (5 of 19 bytes)"; a length that
        // is not known falls through to the general description.
        if (outcome.check.verdict == ReplyVerdict::Incomplete && outcome.check.expected > 0)
            return "short reply (" + std::to_string(outcome.check.received) + " of " +
                   std::to_string(outcome.check.expected) + " bytes)";
        return DescribeReply(outcome.check);
    case Outcome::End::Reply:
        return DescribeReply(outcome.check);
    }
    return {};
}

int LineMs(const Request &request, qint32 baud)
{
    const auto characters =
        static_cast<int64_t>(request.frame.size() + ExpectedReplyLength(request.frame));
    // Adding 999 rounds up to a whole millisecond: 20 characters of 1042 microseconds make 20840,
    // which becomes 21 ms and not 20.
    return static_cast<int>((characters * RtuCharMicros(baud) + 999) / 1000);
}

std::chrono::milliseconds ReplyTimeout(const Request &request, qint32 baud,
                                       std::optional<int> givenMs, int marginMs)
{
    // A given timeout replaces both the line's time and the margin; nothing is added to it.
    return std::chrono::milliseconds(givenMs.value_or(LineMs(request, baud) + marginMs));
}

namespace {

// The silence that ends a Modbus RTU frame, in whole milliseconds.
std::chrono::milliseconds FrameGap(qint32 baud)
{
    return std::chrono::milliseconds((RtuSilenceMicros(baud) + 999) / 1000);
}

} // namespace

Exchange::Exchange(Port &port, qint32 baud, QObject *parent)
    : QObject(parent), m_port(port), m_frameGap(FrameGap(baud))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Exchange::onTimer);
    connect(&m_port, &Port::received, this, &Exchange::onReceived);
    connect(&m_port, &Port::eventOccurred, this, &Exchange::onEvent);
}

void Exchange::start(const Request &request, std::chrono::milliseconds timeout, int retries,
                     QDeadlineTimer endBy)
{
    m_request = request;
    m_timeout = timeout;
    // Counts the attempts after the first: 2 allows three in all.
    m_retriesLeft = retries;
    m_endBy = endBy;
    m_busy = true;
    m_retrying = false;
    m_outcome = {};
    send();
}

void Exchange::setBaud(qint32 baud)
{
    m_frameGap = FrameGap(baud);
}

void Exchange::cancel()
{
    m_timer.stop();
    m_busy = false;
    m_retrying = false;
}

Outcome Exchange::ask(const Request &request, std::chrono::milliseconds timeout, int retries)
{
    Outcome result;
    QEventLoop loop;
    const auto connection = connect(this, &Exchange::finished, &loop, [&](const Outcome &o) {
        result = o;
        loop.quit();
    });
    start(request, timeout, retries);
    // A closed port or a failed write ends the request inside start(), before the loop runs. A
    // quit() then has no effect on a later exec(), which would wait for good.
    if (m_busy)
        loop.exec();
    disconnect(connection);
    return result;
}

void Exchange::send()
{
    ++m_outcome.attempts;
    m_outcome.bytes.clear();
    // Checking no bytes at all gives the expected length, which becomes the receive threshold
    // below.
    m_outcome.check = CheckReply(m_request.frame, {});
    if (!m_port.isOpen()) {
        finish(Outcome::End::PortLost, QStringLiteral("the port is closed"));
        return;
    }
    // Whatever came before the request is no part of its reply.
    m_port.discardInput();
    m_port.setReceiveThreshold(static_cast<int>(m_outcome.check.expected));
    const CommResult written = m_port.write(ToByteArray(m_request.frame));
    if (!written) {
        finish(Outcome::End::PortLost, written.reason);
        return;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_endBy.remainingTimeAsDuration());
    // The cast drops part milliseconds, so the wait stays within the end: a timeout of 200 ms with
    // 150.7 ms left waits 150.
    m_outcome.waited = m_endBy.isForever() ? m_timeout : std::min(m_timeout, left);
    m_timer.start(std::max(m_outcome.waited, std::chrono::milliseconds(0)));
}

void Exchange::onReceived(const QByteArray &bytes)
{
    // Bytes in the silence before a retry are the tail of what failed; the retry drops them.
    if (!m_busy || m_retrying)
        return;
    // A reply may come in pieces, so the check runs over all bytes so far. The timer is not
    // restarted: the timeout covers the whole reply.
    m_outcome.bytes += bytes;
    m_outcome.check = CheckReply(m_request.frame, ByteSpan(m_outcome.bytes));
    switch (m_outcome.check.verdict) {
    case ReplyVerdict::Incomplete:
        // A reply of unknown length could grow without end; no request of ours has one.
        if (m_outcome.check.expected == 0)
            retryOrFinish(Outcome::End::Reply);
        return;
    case ReplyVerdict::Good:
    case ReplyVerdict::Exception:
        finish(Outcome::End::Reply);
        return;
    default:
        retryOrFinish(Outcome::End::Reply);
        return;
    }
}

void Exchange::onEvent(PortEvent event)
{
    if (m_busy && event == PortEvent::Disconnect)
        finish(Outcome::End::PortLost, QStringLiteral("the device went away"));
}

void Exchange::onTimer()
{
    if (!m_busy)
        return;
    if (m_retrying) {
        m_retrying = false;
        send();
        return;
    }
    retryOrFinish(Outcome::End::Timeout);
}

void Exchange::retryOrFinish(Outcome::End end)
{
    m_timer.stop();
    // The silence must fit before the end with time to spare: a gap of 5 ms with exactly 5 ms left
    // finishes instead.
    if (m_retriesLeft > 0 && m_endBy.remainingTimeAsDuration() > m_frameGap) {
        --m_retriesLeft;
        m_retrying = true;
        m_timer.start(m_frameGap);
        return;
    }
    finish(end);
}

void Exchange::finish(Outcome::End end, const QString &portError)
{
    m_timer.stop();
    // Cleared before the signal, so that a receiver finds the exchange idle. The signal passes
    // m_outcome by reference, and a start() called from a receiver resets it.
    m_busy = false;
    m_retrying = false;
    m_outcome.end = end;
    m_outcome.portError = portError;
    emit finished(m_outcome);
}

} // namespace vt480
