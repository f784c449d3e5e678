#pragma once

#include "protocol/device.h"

#include <array>
#include <cstdint>

namespace vt480 {

// Which reply the console awaits after a request; any other value selects no decoding.
enum ReplyKindCode : int16_t {
    ReadData = 1,
    ChangeAddr = 5,
    EchoAddr = 6,
    DevInfo = 7,
};

// One request: its 8-byte Modbus RTU frame (6-byte body and the check, low byte first), the reply
// kind it makes the console await, and the receive threshold handed to the serial control.
struct Request
{
    std::array<uint8_t, 8> frame{};
    int16_t replyKind = 0;
    int16_t threshold = 0;
    friend bool operator==(const Request &, const Request &) = default;
};

// The five requests, from body bytes already converted by the caller.
Request RegisterRead(uint8_t station, uint8_t function, uint8_t start, uint8_t count);
Request AddressRead();
Request AddressChange(uint8_t current, uint8_t next);
Request SettingWrite(uint8_t station, int k, uint16_t value); // setting k, as SettingAt(k)
Request DeviceInfoRead(uint8_t station);

} // namespace vt480
