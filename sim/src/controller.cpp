/*
 * Answers request frames as a controller at one bus address and keeps its two alarm relays in step
 * with the measured value. respond() filters by address, picks a handler by function code and puts
 * the check behind whatever that handler built, a normal reply or an exception. Reads take their
 * values through holdingRegister(); writes change the address or a setting. A new sensor value or
 * setting runs the relay logic at once, so a later read finds relays that match.
 */
#include "sim/controller.h"

#include "protocol/frame_check.h"

#include <algorithm>

namespace vt480::sim {

namespace {

constexpr uint8_t IllegalFunction = 0x01;
constexpr uint8_t IllegalAddress = 0x02;
constexpr uint8_t IllegalValue = 0x03;

// The display range of the measured value, in tenths.
constexpr int MeasuredMin = -9999;
constexpr int MeasuredMax = 9999;

// Bus addresses a controller may take: the Modbus unicast range, which leaves 250 to the
// address read.
constexpr uint16_t AddressMin = 1;
constexpr uint16_t AddressMax = 247;

void PutWord(Bytes &frame, uint16_t word)
{
    frame.push_back(static_cast<uint8_t>(word >> 8));
    frame.push_back(static_cast<uint8_t>(word & 0xFF));
}

} // namespace

std::string InfoText(std::string_view text)
{
    // Longer text is cut and shorter text padded with spaces, because respond() sends
    // kDeviceInfoLength as the byte count whatever the text was.
    std::string info(text.substr(0, kDeviceInfoLength));
    info.resize(kDeviceInfoLength, ' ');
    return info;
}

Controller::Controller(uint8_t address, std::string_view info, Settings settings)
    : m_address(address), m_info(InfoText(info)), m_settings(settings)
{
    updateRelays();
}

void Controller::setSensor(int tenths)
{
    m_sensor = tenths;
    updateRelays();
}

int Controller::measured() const
{
    // The limits apply after the correction: a sensor at 9990 with a correction of 20 reads 9999,
    // not 10010.
    return std::clamp(m_sensor + m_settings.of(Correction), MeasuredMin, MeasuredMax);
}

uint16_t Controller::holdingRegister(int index) const
{
    switch (index) {
    case Measured: {
        // Negative values count back from 65535, so -0.1 is FFFE and -10.0 is FF9B.
        const int value = measured();
        return static_cast<uint16_t>(value >= 0 ? value : 65535 + value);
    }
    case Relay1:
        return m_relay1 ? 1 : 0;
    case Relay2:
        return m_relay2 ? 1 : 0;
    default:
        // Settings go out in two's complement, so -1 is FFFF here but FFFE as a measured value.
        if (index >= kFirstSettingValue && index < kValueBoxes)
            return static_cast<uint16_t>(m_settings.of(index));
        return 0;
    }
}

bool Controller::accepts(const ParsedRequest &request) const
{
    return request.address == m_address || request.address == kAddressReadStation;
}

std::optional<Bytes> Controller::respond(const ParsedRequest &request)
{
    // A request for another address gets silence, not an exception, since another controller on
    // the line may answer it.
    if (!accepts(request))
        return std::nullopt;
    Bytes reply;
    switch (request.function) {
    case kReadFunction:
        reply = readRegisters(request.reg, request.value);
        break;
    case kWriteFunction:
        reply = writeRegister(request);
        break;
    case kDeviceInfoFunction:
        reply.reserve(kDeviceInfoReplyLength);
        reply.push_back(m_address);
        reply.push_back(kDeviceInfoFunction);
        reply.push_back(static_cast<uint8_t>(kDeviceInfoLength));
        for (char c : m_info)
            reply.push_back(static_cast<uint8_t>(c));
        break;
    default:
        reply = exception(request.function, IllegalFunction);
        break;
    }
    AppendCheck(reply);
    return reply;
}

Bytes Controller::readRegisters(uint16_t start, uint16_t count) const
{
    // The sum is computed as int, so a start near 65535 cannot wrap round and pass.
    if (count < 1 || start + count > kHoldingRegisters)
        return exception(kReadFunction, IllegalAddress);
    Bytes reply{m_address, kReadFunction, static_cast<uint8_t>(2 * count)};
    for (int i = start; i < start + count; ++i)
        PutWord(reply, holdingRegister(i));
    return reply;
}

Bytes Controller::writeRegister(const ParsedRequest &request)
{
    // The echo goes out before a new address takes effect, so it carries the old one.
    Bytes echo{m_address, kWriteFunction};
    PutWord(echo, request.reg);
    PutWord(echo, request.value);

    if (request.reg == kAddressRegister) {
        if (request.value < AddressMin || request.value > AddressMax)
            return exception(kWriteFunction, IllegalValue);
        m_address = static_cast<uint8_t>(request.value);
        return echo;
    }
    for (int k = 0; k < kSettings; ++k) {
        if (request.reg == SettingAt(k).reg) {
            // The place in the settings table gives the value's index; FFFF on the line is handed
            // over as -1.
            m_settings.set(kFirstSettingValue + k, static_cast<int16_t>(request.value));
            updateRelays();
            return echo;
        }
    }
    return exception(kWriteFunction, IllegalAddress);
}

Bytes Controller::exception(uint8_t function, uint8_t code) const
{
    // The top bit marks an exception: function 03 comes back as 83.
    return {m_address, static_cast<uint8_t>(function | 0x80), code};
}

void Controller::updateRelays()
{
    const int value = measured();
    // Within the band a relay keeps its state. With AlarmHigh 300 and Hysteresis 10, relay 1 sets
    // at 300, holds at 290 and drops at 289; with AlarmLow 100, relay 2 sets at 100 and drops at
    // 111. A negative hysteresis counts as 0, otherwise a value could meet both the set and the
    // drop condition and toggle the relay on successive updates.
    const int band = std::max<int>(0, m_settings.of(Hysteresis));
    const int high = m_settings.of(AlarmHigh);
    const int low = m_settings.of(AlarmLow);
    if (!m_relay1 && value >= high)
        m_relay1 = true;
    else if (m_relay1 && value < high - band)
        m_relay1 = false;
    if (!m_relay2 && value <= low)
        m_relay2 = true;
    else if (m_relay2 && value > low + band)
        m_relay2 = false;
}

} // namespace vt480::sim
