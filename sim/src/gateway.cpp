/*
 * Turns a TCP byte stream into RTU frames, and RTU replies back into messages. received() buffers
 * input until whole messages are there and remembers the last transaction, which reply() then
 * uses. reset() has to run for each new connection.
 */
#include "sim/gateway.h"

#include "protocol/mbap.h"

#include <utility>

namespace vt480::sim {

std::vector<Bytes> ModbusTcpGateway::received(std::span<const uint8_t> bytes)
{
    m_stream.insert(m_stream.end(), bytes.begin(), bytes.end());
    std::vector<Bytes> frames;
    for (;;) {
        const MbapFront front = ReadMbap(m_stream);
        if (front.kind == MbapFront::Kind::Incomplete)
            break;
        if (front.kind == MbapFront::Kind::Invalid) {
            // Frames already taken from earlier messages are still returned; only the rest of the
            // buffer is given up.
            m_discarded.insert(m_discarded.end(), m_stream.begin(), m_stream.end());
            m_stream.clear();
            break;
        }
        m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<ptrdiff_t>(front.size));
        m_transaction = front.message.transaction;
        frames.push_back(RtuFromMbap(front.message));
    }
    return frames;
}

std::optional<Bytes> ModbusTcpGateway::reply(std::span<const uint8_t> rtuReply) const
{
    return MbapFromRtu(rtuReply, m_transaction);
}

void ModbusTcpGateway::reset()
{
    m_stream.clear();
    m_transaction = 0;
    m_discarded.clear();
}

Bytes ModbusTcpGateway::takeDiscarded()
{
    return std::exchange(m_discarded, {});
}

} // namespace vt480::sim
