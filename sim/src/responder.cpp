/*
 * Plays the controllers' side of the line: received bytes become requests, and requests become
 * queued transmissions with their timing and faults. The caller passes input to received, asks due
 * for the bytes to send, reports back through wrote, and can sleep until nextDue. Time comes in as
 * an argument, and output waits in m_line. What was received, ignored, dropped or sent goes to the
 * log.
 */
#include "sim/responder.h"

#include <algorithm>

namespace vt480::sim {

namespace {

using namespace std::chrono_literals;

constexpr int MaxGarbage = 40; // bytes in one burst of noise, at most

} // namespace

// An interval of 0 stands for no garbage. The noise generator gets its own seed, so bursts do not
// disturb the drift of the sensor. m_turnaround and m_frameGap read m_line, which therefore has to
// be declared before them in the class.
Responder::Responder(const Options &options, Clock::time_point start, LogSink log)
    : m_baud(options.baud), m_delay(std::chrono::milliseconds(options.delayMs)),
      m_splitPause(std::chrono::milliseconds(options.splitMs)), m_start(start),
      m_log(std::move(log)),
      m_faults(options.drop, options.corrupt, options.garbage ? options.garbageEvery : 0),
      m_climate(options.seed), m_noise(options.seed + 1),
      m_line(options.pacing ? CharTime(options.baud) : Clock::duration{}),
      // The silence between frames, before a reply.
      m_turnaround(FrameSilence(options.baud, m_line.charTime())),
      // A silence that ends any frame; USB adapters hand bytes over in bursts, so never below
      // 20 ms.
      m_frameGap(std::max<Clock::duration>(m_line.charTime() * 7 / 2, 20ms)), m_lastReceived(start),
      m_lineBaud(options.baud)
{
    for (const int address : options.addresses)
        m_controllers.emplace_back(static_cast<uint8_t>(address), options.info);
}

bool Responder::understood(std::optional<int> lineBaud)
{
    // Without a line rate the last known one stands. It starts as the configured baud, so a serial
    // device is always understood. Only a change is logged.
    if (lineBaud && *lineBaud != m_lineBaud) {
        m_lineBaud = *lineBaud;
        m_log("line set to " + std::to_string(m_lineBaud) + " baud" +
              (m_lineBaud == m_baud
                   ? std::string()
                   : ", not " + std::to_string(m_baud) + ": nothing is understood"));
    }
    return m_lineBaud == m_baud;
}

void Responder::received(std::span<const uint8_t> bytes, Clock::time_point now,
                         std::optional<int> lineBaud)
{
    m_lastReceived = now;
    if (!understood(lineBaud)) {
        // A fragment received at the right rate must not be joined to bytes that come after the
        // rate is right again.
        m_assembler.clear();
        logNoise(LogNote::NoRequest);
        m_log(FrameLine(LogTag::Noise, bytes, "line at " + std::to_string(m_lineBaud) + " baud"));
        return;
    }
    m_assembler.feed(bytes);
    while (const auto frame = m_assembler.next()) {
        // Bytes skipped ahead of this frame are logged before it, which keeps the log in the order
        // of arrival. The call after the loop covers those behind the last frame.
        logNoise(LogNote::NoRequest);
        handle(*frame, now);
    }
    logNoise(LogNote::NoRequest);
}

void Responder::handle(const std::array<uint8_t, RequestSize> &frame, Clock::time_point now)
{
    // Dereferenced unchecked because next() returns only frames that ParseRequest has accepted.
    const ParsedRequest request = *ParseRequest(frame);
    const bool accepted = std::any_of(m_controllers.begin(), m_controllers.end(),
                                      [&](const Controller &c) { return c.accepts(request); });
    if (!accepted) {
        m_log(FrameLine(LogTag::Request, frame,
                        "for address " + std::to_string(request.address) + ", ignored"));
        return;
    }
    // Comes before the drop fault, so a request that is refused as busy, like one for another
    // address, is not counted towards --drop.
    if (m_line.replyPending()) {
        m_log(FrameLine(LogTag::Request, frame, LogNote::Busy));
        return;
    }
    if (m_faults.dropRequest()) {
        m_log(FrameLine(LogTag::Request, frame, LogNote::Dropped));
        return;
    }
    m_log(FrameLine(LogTag::Request, frame));
    queueReply(request, now);
    if (m_faults.garbageAfterReply())
        queueGarbage(now);
}

void Responder::queueReply(const ParsedRequest &request, Clock::time_point now)
{
    // Read once for all controllers, so those that answer together report the same temperature.
    const int sensor = m_climate.sensorAt(std::chrono::duration<double>(now - m_start).count());
    Transmission reply;
    int answering = 0;
    for (Controller &controller : m_controllers) {
        if (!controller.accepts(request))
            continue;
        controller.setSensor(sensor);
        // Relies on respond giving a reply for any request that accepts has agreed to.
        const Bytes bytes = *controller.respond(request);
        // Drivers that send at once on one RS-485 pair: where either sends a 0 bit the line
        // reads 0, so the receiver sees the bytes ANDed, and a longer reply's tail on its own.
        for (size_t i = 0; i < bytes.size(); ++i) {
            // The first reply is copied whole, as reply.bytes is still empty. With addresses 3 and
            // 9 the first byte then becomes 0x03 & 0x09 = 0x01.
            if (i < reply.bytes.size())
                reply.bytes[i] &= bytes[i];
            else
                reply.bytes.push_back(bytes[i]);
        }
        ++answering;
    }
    if (answering > 1)
        reply.note = std::to_string(answering) + " controllers at once";
    if (m_faults.corruptReply()) {
        // Flipping all bits guarantees a changed byte, whatever the check was. There must be at
        // least one byte, which holds because handle calls this only when a controller accepts the
        // request.
        reply.bytes.back() ^= 0xFF;
        reply.note += (reply.note.empty() ? "" : ", ") + std::string(LogNote::Spoiled);
    }
    reply.notBefore = now + m_turnaround + m_delay;
    if (m_splitPause > Clock::duration{}) {
        // Integer division puts the odd byte in the second part: a 19-byte reply pauses after 9.
        reply.splitAt = reply.bytes.size() / 2;
        reply.splitPause = m_splitPause;
    }
    m_line.queue(std::move(reply));
}

void Responder::queueGarbage(Clock::time_point now)
{
    Transmission burst;
    burst.kind = Transmission::Kind::Garbage;
    burst.bytes.resize(std::uniform_int_distribution<size_t>(1, MaxGarbage)(m_noise));
    // Drawn as int and then narrowed, because uniform_int_distribution is not defined for 8-bit
    // types.
    for (uint8_t &b : burst.bytes)
        b = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(m_noise));
    burst.notBefore = now;
    burst.leadGap = std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 30)(m_noise));
    m_line.queue(std::move(burst));
}

void Responder::logNoise(std::string_view note)
{
    // Taking the bytes empties the discard list, so none is logged twice and a call with nothing
    // to report is silent.
    const Bytes dropped = m_assembler.takeDiscarded();
    if (!dropped.empty())
        m_log(FrameLine(LogTag::Noise, dropped, note));
}

Line::Output Responder::due(Clock::time_point now)
{
    Line::Output out = m_line.due(now);
    // The silence shows that the rest of the frame is not coming; kept, the fragment would stand
    // in front of the next request. The comparison includes equality so that a wake-up at exactly
    // the time nextDue gave does clear the buffer.
    if (!m_assembler.empty() && now - m_lastReceived >= m_frameGap) {
        m_assembler.clear();
        logNoise(LogNote::NoRequest);
    }
    return out;
}

void Responder::wrote(const Line::Output &out, size_t written)
{
    // Nobody reading: a real line does not wait for its listener either.
    if (written < out.bytes.size())
        m_log(std::to_string(out.bytes.size() - written) + " " + std::string(BytesLost));
    // Finished transmissions are logged even when some of their bytes were lost.
    for (const Transmission &t : out.finished)
        m_log(FrameLine(t.kind == Transmission::Kind::Reply ? LogTag::Reply : LogTag::Garbage,
                        t.bytes, t.note));
}

std::optional<Clock::time_point> Responder::nextDue() const
{
    // The earlier of the line's next output and the end of the frame gap; nothing when neither is
    // pending, so the caller need not wake for this object.
    std::optional<Clock::time_point> next = m_line.nextDue();
    if (!m_assembler.empty() && (!next || m_lastReceived + m_frameGap < *next))
        next = m_lastReceived + m_frameGap;
    return next;
}

} // namespace vt480::sim
