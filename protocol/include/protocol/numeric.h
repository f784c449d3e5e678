#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vt480 {

// The operator's numeric test: the whole text, blanks (spaces and tabs) before and after aside, is
// one decimal number: optional sign, digits with an optional fraction, optional exponent.
// Returns the number read, or nullopt when the text is not numeric.
std::optional<double> ParseNumber(std::string_view text);
inline bool IsNumeric(std::string_view text)
{
    return ParseNumber(text).has_value();
}

// Whole numbers from a number; nullopt when the result does not fit an int64_t.
std::optional<int64_t> RoundDown(double v);     // toward minus infinity: 2.9 -> 2, -0.2 -> -1
std::optional<int64_t> RoundHalfEven(double v); // nearest, a half to the even one: 2.5 -> 2

// A number as a frame byte; nullopt when the whole number lies outside 0 .. 255.
std::optional<uint8_t> RoundedDownByte(double v);
std::optional<uint8_t> RoundedByte(double v);

// The register value of a setting write, from the value box's number: single precision, 65536
// added to a negative value, rounded half to even. nullopt when it does not fit 0 .. 65535.
std::optional<uint16_t> RegisterValue(double v);

} // namespace vt480
