#include "sim/controller.h"

#include "protocol/frame_check.h"

#include <algorithm>

namespace vt480::sim {

namespace {

constexpr uint8_t ReadHolding = 0x03;
constexpr uint8_t WriteSingle = 0x06;
constexpr uint8_t DeviceInfo = 0x26;

constexpr uint8_t IllegalFunction = 0x01;
constexpr uint8_t IllegalAddress = 0x02;
constexpr uint8_t IllegalValue = 0x03;

constexpr uint16_t SettingsBase =
    0x0A00; // alarm high, alarm low, hysteresis, correction: every 2nd
constexpr uint16_t AddressRegister = 0x0B00;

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
    std::string info(text.substr(0, InfoSize));
    info.resize(InfoSize, ' ');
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
    return std::clamp(m_sensor + m_settings.correction, MeasuredMin, MeasuredMax);
}

uint16_t Controller::holdingRegister(int index) const
{
    switch (index) {
    case 0: {
        // Negative values count back from 65535, so -0.1 is FFFE and -10.0 is FF9B.
        const int value = measured();
        return static_cast<uint16_t>(value >= 0 ? value : 65535 + value);
    }
    case 1:
        return m_relay1 ? 1 : 0;
    case 2:
        return m_relay2 ? 1 : 0;
    case 3:
        return static_cast<uint16_t>(m_settings.alarmHigh);
    case 4:
        return static_cast<uint16_t>(m_settings.alarmLow);
    case 5:
        return static_cast<uint16_t>(m_settings.hysteresis);
    case 6:
        return static_cast<uint16_t>(m_settings.correction);
    default:
        return 0;
    }
}

bool Controller::accepts(const ParsedRequest &request) const
{
    return request.address == m_address || request.address == AnyAddress;
}

std::optional<Bytes> Controller::respond(const ParsedRequest &request)
{
    if (!accepts(request))
        return std::nullopt;
    Bytes reply;
    switch (request.function) {
    case ReadHolding:
        reply = readRegisters(request.reg, request.value);
        break;
    case WriteSingle:
        reply = writeRegister(request);
        break;
    case DeviceInfo:
        reply.reserve(3 + InfoSize + 2);
        reply.push_back(m_address);
        reply.push_back(DeviceInfo);
        reply.push_back(static_cast<uint8_t>(InfoSize));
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
    if (count < 1 || start + count > RegisterCount)
        return exception(ReadHolding, IllegalAddress);
    Bytes reply{m_address, ReadHolding, static_cast<uint8_t>(2 * count)};
    for (int i = start; i < start + count; ++i)
        PutWord(reply, holdingRegister(i));
    return reply;
}

Bytes Controller::writeRegister(const ParsedRequest &request)
{
    // The echo goes out before a new address takes effect, so it carries the old one.
    Bytes echo{m_address, WriteSingle};
    PutWord(echo, request.reg);
    PutWord(echo, request.value);

    const auto value = static_cast<int16_t>(request.value);
    switch (request.reg) {
    case SettingsBase:
        m_settings.alarmHigh = value;
        break;
    case SettingsBase + 2:
        m_settings.alarmLow = value;
        break;
    case SettingsBase + 4:
        m_settings.hysteresis = value;
        break;
    case SettingsBase + 6:
        m_settings.correction = value;
        break;
    case AddressRegister:
        if (request.value < AddressMin || request.value > AddressMax)
            return exception(WriteSingle, IllegalValue);
        m_address = static_cast<uint8_t>(request.value);
        return echo;
    default:
        return exception(WriteSingle, IllegalAddress);
    }
    updateRelays();
    return echo;
}

Bytes Controller::exception(uint8_t function, uint8_t code) const
{
    return {m_address, static_cast<uint8_t>(function | 0x80), code};
}

void Controller::updateRelays()
{
    const int value = measured();
    const int band = std::max<int>(0, m_settings.hysteresis);
    if (!m_relay1 && value >= m_settings.alarmHigh)
        m_relay1 = true;
    else if (m_relay1 && value < m_settings.alarmHigh - band)
        m_relay1 = false;
    if (!m_relay2 && value <= m_settings.alarmLow)
        m_relay2 = true;
    else if (m_relay2 && value > m_settings.alarmLow + band)
        m_relay2 = false;
}

} // namespace vt480::sim
