#include "monitor/traffic_log.h"

#include "protocol/byte_span.h"
#include "protocol/device.h"
#include "protocol/line_timing.h"
#include "protocol/reply_check.h"

#include <algorithm>
#include <span>

namespace vt480 {

namespace {

// How long the line may stay silent inside a reply before the part received is shown incomplete.
constexpr qint64 kRestOfReplyUs = 500'000;
constexpr qsizetype kLongestFrame = 256; // a Modbus RTU frame's most bytes

} // namespace

LineFramer::LineFramer(QObject *parent) : QObject(parent)
{
    setBaudRate(kDefaultBaud);
}

void LineFramer::setBaudRate(qint32 baud)
{
    if (baud <= 0)
        return;
    m_charUs = RtuCharMicros(baud);
    m_silenceUs = RtuSilenceMicros(baud);
}

void LineFramer::sent(const Stamp &at, const QByteArray &bytes)
{
    idle(at);
    if (m_open)
        endFrame(true);
    releaseHeld();
    if (!m_request.isEmpty())
        emit exchangeEnded(m_answered);

    m_request = bytes;
    m_expected = static_cast<int>(ExpectedReplyLength(ByteSpan(bytes)));
    m_reply.clear();
    m_answered = false;

    Frame request;
    request.wallMs = at.wallMs;
    request.direction = Direction::Sent;
    request.bytes = bytes;
    request.verdict = Verdict::Request;
    emit framed(request);
}

void LineFramer::received(const Stamp &at, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // The bytes of this piece took their own time on the line: only what is left of the gap
    // before it was silence.
    const bool silence = at.steadyUs - m_lastByteUs - bytes.size() * m_charUs >= m_silenceUs;
    if (m_open && silence)
        endFrame();
    if (!m_open && m_held && !silence) {
        // The silence that cut the reply was never on the line: these bytes had come before the
        // silence was looked for, and were read only after.
        m_open = m_held;
        m_held.reset();
        m_reply.clear();
    }
    m_lastByteUs = at.steadyUs;
    // A line that never falls silent still makes frames no longer than Modbus RTU allows.
    for (qsizetype taken = 0; taken < bytes.size();) {
        if (!m_open) {
            m_open = Frame{};
            m_open->wallMs = at.wallMs;
        }
        const qsizetype room = kLongestFrame - m_open->bytes.size();
        const QByteArray piece = bytes.mid(taken, room);
        m_open->bytes += piece;
        taken += piece.size();
        if (m_open->bytes.size() >= kLongestFrame)
            endFrame();
    }
}

void LineFramer::idle(const Stamp &now)
{
    if (m_open && now.steadyUs - m_lastByteUs >= m_silenceUs)
        endFrame();
    if (m_held && now.steadyUs - m_lastByteUs >= kRestOfReplyUs)
        releaseHeld();
}

void LineFramer::closed()
{
    if (m_open)
        endFrame();
    releaseHeld();
}

std::optional<qint64> LineFramer::silenceEndsUs() const
{
    if (m_open)
        return m_lastByteUs + m_silenceUs;
    if (m_held)
        return m_lastByteUs + kRestOfReplyUs;
    return std::nullopt;
}

void LineFramer::endFrame(bool byRequest)
{
    Frame frame = *m_open;
    m_open.reset();
    const QByteArray reply = m_reply + frame.bytes;
    judge(frame);
    // The pieces of a reply cut by silences make one frame once it is whole.
    if (m_held) {
        frame.bytes = m_held->bytes + frame.bytes;
        frame.wallMs = m_held->wallMs;
        m_held.reset();
    }
    if (frame.verdict == Verdict::Incomplete) {
        if (!byRequest) {
            m_held = frame;
            return;
        }
        // Still arriving when a request went out, which empties the input: the console never
        // reads this reply whole.
        frame.verdict = Verdict::Discarded;
    }
    emit framed(frame);
    if (frame.verdict == Verdict::Good)
        emit replyChecked(frame.wallMs, m_request, reply.left(m_expected));
}

void LineFramer::releaseHeld()
{
    if (!m_held)
        return;
    const Frame frame = *m_held;
    m_held.reset();
    emit framed(frame);
}

// The frame against the request before it. A reply is taken to begin at the first byte after
// the request, as the console takes it; its pieces are judged together once it is whole.
void LineFramer::judge(Frame &frame)
{
    if (m_request.isEmpty() || m_answered) {
        frame.verdict = Verdict::Noise;
        return;
    }
    const QByteArray reply = m_reply + frame.bytes;
    frame.joined = frame.joined || !m_reply.isEmpty();
    const ReplyCheck check = CheckReply(ByteSpan(m_request), ByteSpan(reply));
    switch (check.verdict) {
    case ReplyVerdict::Incomplete:
        if (check.expected == 0) {
            frame.verdict = Verdict::Noise; // a reply to a function whose reply length is unknown
            frame.joined = false;
            m_reply.clear();
            return;
        }
        frame.verdict = Verdict::Incomplete;
        frame.received = static_cast<int>(reply.size());
        frame.expected = static_cast<int>(check.expected);
        m_reply = reply;
        return;
    case ReplyVerdict::Good:
        frame.verdict = Verdict::Good;
        break;
    case ReplyVerdict::BadCheck:
        frame.verdict = Verdict::BadCheck;
        break;
    case ReplyVerdict::Exception:
        frame.verdict = Verdict::Exception;
        frame.exception = check.exception;
        break;
    case ReplyVerdict::WrongAddress:
        frame.verdict = Verdict::WrongAddress;
        break;
    case ReplyVerdict::WrongFunction:
        frame.verdict = Verdict::WrongFunction;
        break;
    case ReplyVerdict::WrongByteCount:
        frame.verdict = Verdict::WrongByteCount;
        break;
    case ReplyVerdict::WrongEcho:
        frame.verdict = Verdict::WrongEcho;
        break;
    }
    frame.found = check.found;
    frame.wanted = check.wanted;
    m_answered = true;
    m_reply.clear();
}

TrafficLog::TrafficLog(LineFramer &framer, int capacity, QObject *parent)
    : QObject(parent), m_capacity(std::max(capacity, 1))
{
    connect(&framer, &LineFramer::framed, this, &TrafficLog::take);
    connect(&framer, &LineFramer::exchangeEnded, this, &TrafficLog::exchangeEnded);
}

void TrafficLog::clear()
{
    m_frames.clear();
    m_taken = 0;
    m_counts = {};
    emit changed();
}

void TrafficLog::take(const Frame &frame)
{
    if (m_paused)
        return;
    switch (frame.verdict) {
    case Verdict::Request:
        ++m_counts.requests;
        break;
    case Verdict::Good:
        ++m_counts.good;
        break;
    case Verdict::BadCheck:
        ++m_counts.badChecks;
        break;
    case Verdict::Exception:
        ++m_counts.exceptions;
        break;
    case Verdict::WrongAddress:
        ++m_counts.wrongAddresses;
        break;
    case Verdict::WrongFunction:
        ++m_counts.wrongFunctions;
        break;
    case Verdict::WrongByteCount:
        ++m_counts.wrongByteCounts;
        break;
    case Verdict::WrongEcho:
        ++m_counts.wrongEchoes;
        break;
    case Verdict::Incomplete:
    case Verdict::Discarded:
    case Verdict::Noise:
    case Verdict::Held:
        break;
    }
    m_frames.push_back(frame);
    if (static_cast<int>(m_frames.size()) > m_capacity)
        m_frames.pop_front();
    ++m_taken;
    emit changed();
}

void TrafficLog::noteHeld(qint64 wallMs)
{
    Frame held;
    held.wallMs = wallMs;
    held.direction = Direction::Sent;
    held.verdict = Verdict::Held;
    take(held);
}

void TrafficLog::exchangeEnded(bool answered)
{
    if (m_paused || answered)
        return;
    ++m_counts.unanswered;
    emit changed();
}

} // namespace vt480
