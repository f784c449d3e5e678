#pragma once

#include "sim/request.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt480::sim {

// The fixed address of the address read: a controller answers it whatever its own address is.
constexpr uint8_t AnyAddress = 250;
constexpr int RegisterCount = 15; // holding registers 0 .. 14
constexpr size_t InfoSize = 11;   // characters of the device-information text

// The four settings, in the units the controller keeps them: alarm high, alarm low and the
// correction value in tenths of a degree, like the measured value; the hysteresis too.
struct Settings
{
    int16_t alarmHigh = 300;
    int16_t alarmLow = 100;
    int16_t hysteresis = 5;
    int16_t correction = 0;
};

// The controller's registers and its answers to requests.
//  0 measured value (tenths, correction applied; a negative x is sent as 65535 - |x|)
//  1 relay 1, on at alarm high, off again below alarm high - hysteresis
//  2 relay 2, on at alarm low, off again above alarm low + hysteresis
//  3 .. 6 alarm high, alarm low, hysteresis, correction value (16-bit two's complement)
//  7 .. 14 read as 0
// Function 6 writes the settings at 0A00, 0A02, 0A04, 0A06 and the bus address at 0B00;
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

// The info text as sent: cut or padded with blanks to 11 characters.
std::string InfoText(std::string_view text);

} // namespace vt480::sim
