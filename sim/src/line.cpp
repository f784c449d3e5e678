/*
 * Paces queued transmissions byte by byte. sendTime() works out when the front one's next byte may
 * go, counting from the last byte sent; due() releases bytes until that time lies ahead, and
 * nextDue() tells the caller how long to wait.
 */
#include "sim/line.h"

#include <algorithm>

namespace vt480::sim {

Clock::duration CharTime(int baud)
{
    if (baud <= 0)
        return {};
    // At 9600 baud this gives 1041 microseconds, the fraction cut off.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(10'000'000) /
                                                       baud);
}

Clock::duration FrameSilence(int baud, Clock::duration charTime)
{
    using namespace std::chrono_literals;
    if (charTime == Clock::duration{})
        return {};
    if (baud > 19200)
        return std::chrono::duration_cast<Clock::duration>(1750us);
    return charTime * 7 / 2;
}

void Line::queue(Transmission transmission)
{
    // due() takes a byte before it compares lengths, so an empty transmission must not get into
    // the queue.
    if (!transmission.bytes.empty())
        m_queue.push_back(std::move(transmission));
}

Clock::time_point Line::sendTime() const
{
    const Transmission &front = m_queue.front();
    Clock::duration gap{};
    // The first byte is tested first, so a splitAt of 0 means no pause.
    if (m_sent == 0)
        gap = front.leadGap;
    else if (m_sent == front.splitAt)
        gap = front.splitPause;
    if (!m_lastSent)
        return front.notBefore;
    const Clock::time_point paced = *m_lastSent + m_charTime + gap;
    // notBefore holds back the first byte only; later ones follow the pacing alone.
    return m_sent == 0 ? std::max(front.notBefore, paced) : paced;
}

Line::Output Line::due(Clock::time_point now)
{
    Output output;
    while (!m_queue.empty()) {
        const Clock::time_point at = sendTime();
        if (at > now)
            break;
        Transmission &front = m_queue.front();
        output.bytes.push_back(front.bytes[m_sent++]);
        // A late wake-up sends what is overdue but does not make the line catch up in a burst.
        m_lastSent = now - at > m_charTime ? now : at;
        if (m_sent == front.bytes.size()) {
            output.finished.push_back(std::move(front));
            m_queue.pop_front();
            m_sent = 0;
        }
    }
    return output;
}

std::optional<Clock::time_point> Line::nextDue() const
{
    if (m_queue.empty())
        return std::nullopt;
    return sendTime();
}

bool Line::replyPending() const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [](const Transmission &t) { return t.kind == Transmission::Kind::Reply; });
}

} // namespace vt480::sim
