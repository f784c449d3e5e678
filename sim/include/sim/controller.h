#pragma once

#include "protocol/device.h"
#include "sim/request.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt480::sim {

// The settings, in the units the controller keeps them and in the order of their registers:
// alarm high, alarm low and the correction value in tenths of a degree, like the measured value;
// the hysteresis too.
class Settings
{
public:
    // The setting shown in value box `value` (AlarmHigh, AlarmLow, ...).
    int16_t of(int value) const { return m_values[index(value)]; }
    Settings &set(int value, int16_t v)
    {
        m_values[index(value)] = v;
        return *this;
    }

private:
    static size_t index(int value) { return static_cast<size_t>(value - kFirstSettingValue); }
    std::array<int16_t, kSettings> m_values = {300, 100, 5, 0};
};

// The controller's registers, as protocol/device.h describes them, and its answers to requests.
//  Measured: the measured value (tenths, correction applied; a negative x is sent as 65535 - |x|)
//  Relay1: on at alarm high, off again below alarm high - hysteresis
//  Relay2: on at alarm low, off again above alarm low + hysteresis
//  the settings from kFirstSettingValue on (16-bit two's complement)
//  the rest of the kHoldingRegisters read as 0
// Function 6 writes the settings at their registers and the bus address at kAddressRegister;
// function 26 hex reads the device-information text.
class Controller
{
public:
    explicit Controller(uint8_t address = 1, std::string_view info = "VT480-V1.00",
                        Settings settings = {});

    uint8_t address() const { return m_address; }
    const Settings &settings() const { return m_settings; }
    const std::string &info() const { return m_info; }

    // The sensor's reading in tenths, before the correction; moves the relays.
    void setSensor(int tenths);
    // The measured value in tenths as the controller shows it.
    int measured() const;
    bool relay1() const { return m_relay1; }
    bool relay2() const { return m_relay2; }
    uint16_t holdingRegister(int index) const;

    // Whether the request is addressed to this controller (its own address or the address read's).
    bool accepts(const ParsedRequest &request) const;
    // The reply to a request, or nothing when it is addressed to another controller. A reply
    // always starts with the controller's own address, also when the request went to 250.
    std::optional<Bytes> respond(const ParsedRequest &request);

private:
    Bytes readRegisters(uint16_t start, uint16_t count) const;
    Bytes writeRegister(const ParsedRequest &request);
    Bytes exception(uint8_t function, uint8_t code) const;
    void updateRelays();

    uint8_t m_address;
    std::string m_info;
    Settings m_settings;
    int m_sensor = 235;
    bool m_relay1 = false;
    bool m_relay2 = false;
};

// The info text as sent: cut or padded with blanks to its kDeviceInfoLength characters.
std::string InfoText(std::string_view text);

} // namespace vt480::sim
