#pragma once

// The controller as every part of the system knows it: the values its register read gives, the
// settings among them with their ranges, its bus addresses, its rates and the lengths of its
// replies. The console's checks, the window's value rows, vt480's rows and options, the
// simulator's registers, the traffic log and the trend all read it from here, so that a value or
// a setting is added in one row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// A text the windows show, marked for the translators' tools: Qt's lupdate reads it as it reads
// QT_TRANSLATE_NOOP, in the given context. The core itself keeps only the Chinese text.
#define VT480_WINDOW_TEXT(context, text) text

namespace vt480 {

// How a register's value is shown, in the window's boxes, vt480's rows and the trend's export.
// FFFF shows as 0 in every form.
enum class ValueForm {
    Tenths, // a reading in tenths, "#0.0"; above 20000 it counts back from 65535 (-0.1 is FFFE)
    Whole,  // 0 .. 65535 as it stands (a relay's state)
    Signed, // above 32768 it counts back from 65536 (a setting's value)
};

// A value that is also a setting: the register a write of it goes to (Modbus function 6) and the
// range the window shows beside it and vt480 keeps to.
struct DeviceSetting
{
    uint16_t reg = 0;
    int lowest = 0;
    int highest = 0;
};

// One value of the register read: register k of a read from register 0, shown in value box k.
struct DeviceValue
{
    std::string_view chinese; // the window's name of it, UTF-8, translated in context vt480::Device
    std::string_view english; // vt480's name of it in its rows; a setting's name in `vt480 set`
                              // spells '_' as '-'
    ValueForm form = ValueForm::Whole;
    std::optional<DeviceSetting> setting; // nothing: a reading only
};

// Every value, in register order. The settings come last, one after the other, in the order of
// their registers and of the window's set buttons.
inline constexpr std::array kValues = {
    DeviceValue{VT480_WINDOW_TEXT("vt480::Device", "测量值"), "measured", ValueForm::Tenths,
                std::nullopt},
    DeviceValue{VT480_WINDOW_TEXT("vt480::Device", "继电器1状态"), "relay1", ValueForm::Whole,
                std::nullopt},
    DeviceValue{VT480_WINDOW_TEXT("vt480::Device", "继电器2状态"), "relay2", ValueForm::Whole,
                std::nullopt},
    DeviceValue{VT480_WINDOW_TEXT("vt480::Device", "报警高值"), "alarm_high", ValueForm::Signed,
                DeviceSetting{0x0A00, 1, 999}},
    DeviceValue{VT480_WINDOW_TEXT("vt480::Device", "报警低值"), "alarm_low", ValueForm::Signed,
                DeviceSetting{0x0A02, 0, 999}},
    DeviceValue{VT480_WINDOW_TEXT("vt480::Device", "控制回差"), "hysteresis", ValueForm::Signed,
                DeviceSetting{0x0A04, 0, 999}},
    DeviceValue{VT480_WINDOW_TEXT("vt480::Device", "校正值"), "correction", ValueForm::Signed,
                DeviceSetting{0x0A06, -99, 99}},
};

// The values that the code names, by their place in kValues: the simulator's model of the
// controller and the trend's lines use them.
enum ValueName : int { Measured, Relay1, Relay2, AlarmHigh, AlarmLow, Hysteresis, Correction };
static_assert(kValues[Measured].english == "measured" && kValues[Relay1].english == "relay1" &&
                  kValues[Relay2].english == "relay2" &&
                  kValues[AlarmHigh].english == "alarm_high" &&
                  kValues[AlarmLow].english == "alarm_low" &&
                  kValues[Hysteresis].english == "hysteresis" &&
                  kValues[Correction].english == "correction",
              "each named value at its place in kValues");

// The value boxes: one a value.
inline constexpr int kValueBoxes = static_cast<int>(kValues.size());

namespace detail {
consteval int FirstSetting()
{
    int first = kValueBoxes;
    while (first > 0 && kValues[static_cast<size_t>(first - 1)].setting)
        --first;
    return first;
}
consteval bool SettingsLast()
{
    for (int k = 0; k < FirstSetting(); ++k) {
        if (kValues[static_cast<size_t>(k)].setting)
            return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::SettingsLast(), "the settings are the last values, one after the other");

// The value box of the first setting, and how many settings there are.
inline constexpr int kFirstSettingValue = detail::FirstSetting();
inline constexpr int kSettings = kValueBoxes - kFirstSettingValue;

// Setting k (0 .. kSettings - 1), in the order of the set buttons.
constexpr const DeviceValue &SettingValue(int k)
{
    return kValues[static_cast<size_t>(kFirstSettingValue + k)];
}
constexpr const DeviceSetting &SettingAt(int k)
{
    return *SettingValue(k).setting;
}

// The holding registers a read may reach: 0 .. 14, so a read is of 1 to 15 registers.
inline constexpr int kHoldingRegisters = 15;

// The rates the controller speaks (no parity, 8 data bits, 1 stop bit), and the one it leaves
// the factory with.
inline constexpr std::array<int32_t, 5> kBaudRates = {2400, 4800, 9600, 19200, 38400};
inline constexpr int32_t kDefaultBaud = 9600;

// The bus addresses the console and vt480 give and ask for.
inline constexpr int kLowestAddress = 1;
inline constexpr int kHighestAddress = 250;
// The station the address read goes to: every controller answers it with its own address.
inline constexpr uint8_t kAddressReadStation = 250;
// The register that holds the bus address; a write of it gives the controller another one.
inline constexpr uint16_t kAddressRegister = 0x0B00;

// The Modbus functions the controller serves.
inline constexpr uint8_t kReadFunction = 0x03;       // read holding registers
inline constexpr uint8_t kWriteFunction = 0x06;      // write single register
inline constexpr uint8_t kDeviceInfoFunction = 0x26; // the device-information text

// The device-information reply: address, function, byte count, the text's characters, two check
// bytes.
inline constexpr size_t kDeviceInfoLength = 11;
inline constexpr size_t kDeviceInfoReplyLength = 3 + kDeviceInfoLength + 2;

// The time between two register reads of the console's cycle and of vt480's poll, in ms.
inline constexpr int kShortestInterval = 50;
inline constexpr int kLongestInterval = 60000;

} // namespace vt480
