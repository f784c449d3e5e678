/*
 * Finds whole requests in a stream of bytes that may hold noise. FrameAssembler buffers what is
 * fed, tries ParseRequest at the front, and moves bytes that begin no valid request to a discard
 * list.
 */
#include "sim/request.h"

#include "protocol/reply_check.h"

#include <algorithm>

namespace vt480::sim {

std::optional<ParsedRequest> ParseRequest(std::span<const uint8_t> bytes)
{
    if (bytes.size() < RequestSize || !HoldsCheckedFrame(bytes, RequestSize))
        return std::nullopt;
    // The 16-bit fields come high byte first: 0x01 0x2C gives 300.
    return ParsedRequest{bytes[0], bytes[1], static_cast<uint16_t>(bytes[2] << 8 | bytes[3]),
                         static_cast<uint16_t>(bytes[4] << 8 | bytes[5])};
}

void FrameAssembler::feed(std::span<const uint8_t> bytes)
{
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

std::optional<std::array<uint8_t, RequestSize>> FrameAssembler::next()
{
    while (m_buffer.size() >= RequestSize) {
        std::array<uint8_t, RequestSize> frame{};
        std::copy_n(m_buffer.begin(), RequestSize, frame.begin());
        if (ParseRequest(frame)) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + RequestSize);
            return frame;
        }
        // Only one byte goes at a time, since a real request may start at the very next one.
        m_discarded.push_back(m_buffer.front());
        m_buffer.pop_front();
    }
    return std::nullopt;
}

void FrameAssembler::clear()
{
    // The rest counts as discarded, so takeDiscarded still hands it out for the log.
    m_discarded.insert(m_discarded.end(), m_buffer.begin(), m_buffer.end());
    m_buffer.clear();
}

Bytes FrameAssembler::takeDiscarded()
{
    Bytes taken;
    taken.swap(m_discarded);
    return taken;
}

} // namespace vt480::sim
