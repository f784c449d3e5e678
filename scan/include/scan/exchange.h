#pragma once

#include "protocol/reply_check.h"
#include "protocol/requests.h"
#include "serial/port.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>

namespace vt480 {

// How one request ended.
struct Outcome
{
    enum class End { Reply, Timeout, PortLost };

    End end = End::Timeout;
    ReplyCheck check;  // the verdict on what the last attempt received
    QByteArray bytes;  // what the last attempt received
    QString portError; // PortLost: why
    int attempts = 0;
    std::chrono::milliseconds waited{}; // the last attempt's wait, for a timeout's message

    bool good() const { return end == End::Reply && check.verdict == ReplyVerdict::Good; }
};

// Why a request failed, in a few words: "timeout", "short reply (5 of 19 bytes)", "bad check",
// "exception 2 (illegal data address)", "wrong address (7, expected 1)", "port lost".
std::string Reason(const Outcome &outcome);

// The reply's time on the line at a rate, with the request's, in whole milliseconds.
int LineMs(const Request &request, qint32 baud);

// Time a device may take beyond the line's own: its turnaround and an adapter's latency.
inline constexpr int kMarginMs = 100;

// How long an attempt waits for its reply: the timeout given, else the line's time and a margin.
std::chrono::milliseconds ReplyTimeout(const Request &request, qint32 baud,
                                       std::optional<int> givenMs, int marginMs = kMarginMs);

// One request and its reply over a port at a rate. Each attempt waits up to its timeout; an
// attempt that gets no reply, a short one or a spoiled or wrong one is sent again while retries
// are left, after the silence that ends a Modbus RTU frame, but no attempt waits past the end
// given. A Modbus exception is an answer and is not retried.
class Exchange : public QObject
{
    Q_OBJECT
public:
    Exchange(Port &port, qint32 baud, QObject *parent = nullptr);

    void start(const Request &request, std::chrono::milliseconds timeout, int retries,
               QDeadlineTimer endBy = QDeadlineTimer(QDeadlineTimer::Forever));
    bool busy() const { return m_busy; }
    Port &port() const { return m_port; }
    // The rate of the line from now on: it sets the silence before a retry.
    void setBaud(qint32 baud);
    // Ends the request on the line without a word: no finished(), and what still comes is dropped.
    void cancel();

    // Runs the event loop until the request has ended.
    Outcome ask(const Request &request, std::chrono::milliseconds timeout, int retries);

signals:
    void finished(const vt480::Outcome &outcome);

private:
    void send();
    void onReceived(const QByteArray &bytes);
    void onEvent(PortEvent event);
    void onTimer();
    void retryOrFinish(Outcome::End end);
    void finish(Outcome::End end, const QString &portError = {});

    Port &m_port;
    std::chrono::milliseconds m_frameGap;
    QTimer m_timer;          // the attempt's timeout, or the silence before a retry
    bool m_retrying = false; // the timer runs the silence before a retry
    Request m_request;
    std::chrono::milliseconds m_timeout{};
    QDeadlineTimer m_endBy;
    int m_retriesLeft = 0;
    bool m_busy = false;
    Outcome m_outcome;
};

} // namespace vt480
