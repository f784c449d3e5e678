#include "protocol/requests.h"

#include "protocol/frame_check.h"

namespace vt480 {

namespace {

// A Modbus RTU frame from its six body bytes, closed by the check low byte first.
Request Build(std::array<uint8_t, 6> body, int16_t replyKind, int16_t threshold)
{
    Request request;
    for (size_t i = 0; i < body.size(); ++i)
        request.frame[i] = body[i];
    // Five is always inside the 8-byte frame, so the check is always there.
    const FrameCheck check = Crc16(request.frame, 5).value_or(FrameCheck{});
    request.frame[6] = check.HiByte;
    request.frame[7] = check.LoByte;
    request.replyKind = replyKind;
    request.threshold = threshold;
    return request;
}

} // namespace

Request RegisterRead(uint8_t station, uint8_t function, uint8_t start, uint8_t count)
{
    // The reply: address, function, byte count, 2 bytes per register, 2 check bytes.
    return Build({station, function, 0, start, 0, count}, ReadData,
                 static_cast<int16_t>(2 * count + 5));
}

Request AddressRead()
{
    return Build({kAddressReadStation, kReadFunction, 0, 0, 0, 1}, EchoAddr, 6);
}

Request AddressChange(uint8_t current, uint8_t next)
{
    return Build({current, kWriteFunction, static_cast<uint8_t>(kAddressRegister >> 8),
                  static_cast<uint8_t>(kAddressRegister & 0xFF), 0, next},
                 ChangeAddr, 6);
}

Request SettingWrite(uint8_t station, int k, uint16_t value)
{
    const uint16_t reg = SettingAt(k).reg;
    return Build({station, kWriteFunction, static_cast<uint8_t>(reg >> 8),
                  static_cast<uint8_t>(reg & 0xFF), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value & 0xFF)},
                 EchoAddr, 6);
}

Request DeviceInfoRead(uint8_t station)
{
    return Build({station, kDeviceInfoFunction, 0, 0, 0, 5}, DevInfo,
                 static_cast<int16_t>(kDeviceInfoReplyLength));
}

} // namespace vt480
