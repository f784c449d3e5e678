#pragma once

#include <QByteArray>
#include <QObject>
#include <QtGlobal>
#include <cstdint>
#include <deque>
#include <optional>

namespace vt480 {

// When something happened on the line: the steady clock for the silences between frames, the
// wall clock for the operator.
struct Stamp
{
    qint64 steadyUs = 0;
    qint64 wallMs = 0; // milliseconds since 1970-01-01 UTC
};

enum class Direction { Sent, Received };

// What a frame amounts to. A received frame is judged as vt480 judges a reply (CheckReply):
// the whole verdicts come from there, Discarded and Noise from where it lies on the line.
enum class Verdict {
    Request,        // a frame the console sent
    Good,           // the answer to the request: whole, checked, from the device asked, as asked
    BadCheck,       // the awaited reply, whole, but its check does not hold
    Exception,      // the controller refused the request with a Modbus exception
    WrongAddress,   // a whole, checked reply from another device than the one asked
    WrongFunction,  // a whole, checked reply to another function than the one asked
    WrongByteCount, // a whole, checked register read's reply with another byte count than asked
    WrongEcho,      // a whole, checked register write's reply that does not repeat the request
    Incomplete,     // the awaited reply was not whole when the next request went out or the line
                    // had long been silent
    Discarded,      // still arriving when the next request went out, which empties the input
    Noise,          // bytes when no reply was awaited: after a whole one, or before any request
    Held,           // no bytes: a register read the console held back, as the reception count had
                    // run ahead of the cycle count
};

// One frame on the line: the bytes of one request, or the bytes received between two silences.
struct Frame
{
    qint64 wallMs = 0; // when its first byte was seen
    Direction direction = Direction::Received;
    QByteArray bytes;
    Verdict verdict = Verdict::Noise;
    int received = 0;      // Incomplete: bytes of the reply so far, this frame's included
    int expected = 0;      // Incomplete: bytes the whole reply has
    uint8_t exception = 0; // Exception: its code
    uint8_t found = 0;     // WrongAddress, WrongFunction, WrongByteCount: the byte received ...
    uint8_t wanted = 0;    // ... and the one the request asked for
    bool joined = false;   // the reply came in pieces cut by silences
};

// What the line carried since the log was last cleared.
struct TrafficCounts
{
    qint64 requests = 0;
    qint64 good = 0;
    qint64 badChecks = 0;
    qint64 exceptions = 0;
    qint64 unanswered = 0; // requests that got no whole reply before the next one
    qint64 wrongAddresses = 0;
    qint64 wrongFunctions = 0;
    qint64 wrongByteCounts = 0;
    qint64 wrongEchoes = 0;
    friend bool operator==(const TrafficCounts &, const TrafficCounts &) = default;
};

// Cuts what the line carries into frames and judges each against the request before it.
// Received bytes make one frame until the line falls silent for 3.5 characters at the baud in
// force (never less than the 1.75 ms that Modbus RTU fixes above 19200 baud); a request ends the
// frame before it. A reply cut short by a silence is held back while its rest may still come:
// the pieces that make it whole are one frame, marked as having come in pieces; a part that
// stays alone is shown incomplete at the next request or after half a second of silence. The
// times come from the caller, so that a test can give its own.
class LineFramer : public QObject
{
    Q_OBJECT
public:
    explicit LineFramer(QObject *parent = nullptr);

    void setBaudRate(qint32 baud);
    qint64 silenceUs() const { return m_silenceUs; }

    void sent(const Stamp &at, const QByteArray &bytes);
    void received(const Stamp &at, const QByteArray &bytes);
    // Ends the frame being received once the line has been silent long enough at now, and shows
    // a part of a reply whose rest has not come for long.
    void idle(const Stamp &now);
    // The line closed: what was being received ends as it stands.
    void closed();
    // When idle() would next end or show a frame; nothing when none is waiting.
    std::optional<qint64> silenceEndsUs() const;

signals:
    void framed(const vt480::Frame &frame);
    // The exchange of the request before the next one ended; answered: a whole reply came.
    void exchangeEnded(bool answered);
    // A good reply, the answer to the request given with it, for decoding.
    void replyChecked(qint64 wallMs, const QByteArray &request, const QByteArray &reply);

private:
    void endFrame(bool byRequest = false);
    void releaseHeld();
    void judge(Frame &frame);

    qint64 m_silenceUs = 0;
    qint64 m_charUs = 0;
    std::optional<Frame> m_open; // the frame being received
    std::optional<Frame> m_held; // pieces of the awaited reply, cut short by a silence
    qint64 m_lastByteUs = 0;

    // The exchange in progress: the last request and what has come back for it.
    QByteArray m_request;
    int m_expected = 0;
    QByteArray m_reply; // pieces of the reply received so far, while it is not whole
    bool m_answered = false;
};

// The frames of the line as the operator reads them: the last kCapacity of them, and the counts
// since the log was cleared. While paused it takes nothing.
class TrafficLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCapacity = 10000;

    explicit TrafficLog(LineFramer &framer, int capacity = kCapacity, QObject *parent = nullptr);

    const std::deque<Frame> &frames() const { return m_frames; }
    // Frames taken since the log was cleared, those the ring has let go included.
    qint64 taken() const { return m_taken; }
    const TrafficCounts &counts() const { return m_counts; }

    // Notes a register read that the console held back and did not send.
    void noteHeld(qint64 wallMs);

    void setPaused(bool paused) { m_paused = paused; }
    bool paused() const { return m_paused; }
    void clear();

signals:
    void changed();

private:
    void take(const Frame &frame);
    void exchangeEnded(bool answered);

    int m_capacity;
    std::deque<Frame> m_frames;
    qint64 m_taken = 0;
    TrafficCounts m_counts;
    bool m_paused = false;
};

} // namespace vt480
