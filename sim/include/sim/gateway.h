#pragma once

#include "sim/request.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vt480::sim {

// The Modbus TCP side of a gateway in front of the controller's line: requests that arrive as
// Modbus TCP messages go on the line as RTU frames, and a reply off the line goes back as a
// message under the transaction of the last request, as a gateway that serves one request at a
// time does. The reply's own address byte is its unit id.
class ModbusTcpGateway
{
public:
    // The RTU frames of the messages that the bytes complete. Bytes that cannot start a message
    // lose the stream's framing: what is buffered is dropped (takeDiscarded() gives it).
    std::vector<Bytes> received(std::span<const uint8_t> bytes);
    // The message for a reply off the line; nothing for one whose check does not match, which a
    // gateway drops as it drops noise on the line.
    std::optional<Bytes> reply(std::span<const uint8_t> rtuReply) const;
    // A new connection: nothing buffered, nothing awaited.
    void reset();
    Bytes takeDiscarded();

private:
    Bytes m_stream;
    uint16_t m_transaction = 0;
    Bytes m_discarded;
};

} // namespace vt480::sim
