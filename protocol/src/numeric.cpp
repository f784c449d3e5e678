// The operator's numeric test and the whole-number conversions that turn entries into frame bytes.
//
// Finer points of the numeric test, fixed here so that every entry box behaves alike:
// - the decimal mark is always a point, whatever the locale; a comma is never part of a number,
//   so thousands separators ("1,000") make the text non-numeric;
// - blanks are spaces and tabs, allowed before and after the number only;
// - a number is an optional sign (+ or -), digits with an optional fraction (".5" and "5." are
//   numbers, "." is not), then an optional exponent (e or E, optional sign, at least one digit);
// - no hexadecimal ("0x10"), no "nan" or "inf", only the ASCII digits 0-9 (full-width digits are
//   not numbers);
// - a number too large for a double ("1e400") is not numeric; one too small to tell from zero
//   ("1e-400") reads as zero;
// - an empty text, or blanks only, is not numeric.

#include "protocol/numeric.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace vt480 {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Exponents beyond this bound are kept at it; they are far past any double's range either way.
constexpr int64_t kExponentBound = 1'000'000'000;

} // namespace

std::optional<double> ParseNumber(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    const std::string_view number = text.substr(first, last - first);

    size_t pos = 0;
    bool negative = false;
    if (pos < number.size() && (number[pos] == '+' || number[pos] == '-')) {
        negative = number[pos] == '-';
        ++pos;
    }
    const size_t mantissaStart = pos;

    // Decimal place of the first non-zero digit (0 for units, -1 for tenths), to tell an
    // overflow from an underflow when the conversion reports a value out of range.
    std::optional<int64_t> leadingPlace;
    const size_t intStart = pos;
    while (pos < number.size() && IsDigit(number[pos]))
        ++pos;
    const size_t intDigits = pos - intStart;
    for (size_t i = intStart; i < pos && !leadingPlace; ++i) {
        if (number[i] != '0')
            leadingPlace = static_cast<int64_t>(pos - i) - 1;
    }
    size_t fracDigits = 0;
    if (pos < number.size() && number[pos] == '.') {
        ++pos;
        const size_t fracStart = pos;
        while (pos < number.size() && IsDigit(number[pos]))
            ++pos;
        fracDigits = pos - fracStart;
        for (size_t i = fracStart; i < pos && !leadingPlace; ++i) {
            if (number[i] != '0')
                leadingPlace = -static_cast<int64_t>(i - fracStart) - 1;
        }
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;

    int64_t exponent = 0;
    if (pos < number.size() && (number[pos] == 'e' || number[pos] == 'E')) {
        ++pos;
        bool expNegative = false;
        if (pos < number.size() && (number[pos] == '+' || number[pos] == '-')) {
            expNegative = number[pos] == '-';
            ++pos;
        }
        const size_t expStart = pos;
        while (pos < number.size() && IsDigit(number[pos])) {
            if (exponent < kExponentBound)
                exponent = exponent * 10 + (number[pos] - '0');
            ++pos;
        }
        if (pos == expStart)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (pos != number.size())
        return std::nullopt;

    // The text is now known to be plain decimal, which from_chars reads without any locale.
    double value = 0.0;
    const char *begin = number.data() + mantissaStart;
    const char *end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (!leadingPlace || *leadingPlace + exponent >= 0)
            return std::nullopt;
        value = 0.0;
    } else if (ec != std::errc{} || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

namespace {

// 2^63 as a double; every double in [-2^63, 2^63) converts to int64_t exactly.
constexpr double kTwoTo63 = 9223372036854775808.0;

std::optional<int64_t> ToInt64(double whole)
{
    if (!(whole >= -kTwoTo63 && whole < kTwoTo63))
        return std::nullopt;
    return static_cast<int64_t>(whole);
}

std::optional<uint8_t> ToByte(std::optional<int64_t> whole)
{
    if (!whole || *whole < 0 || *whole > 255)
        return std::nullopt;
    return static_cast<uint8_t>(*whole);
}

} // namespace

std::optional<int64_t> RoundDown(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    return ToInt64(std::floor(v));
}

std::optional<int64_t> RoundHalfEven(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // Done by hand rather than with rint, which follows whatever rounding mode is in force.
    double whole = std::floor(v);
    const double fraction = v - whole; // exact for every finite double
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return ToInt64(whole);
}

std::optional<uint8_t> RoundedDownByte(double v)
{
    return ToByte(RoundDown(v));
}

std::optional<uint8_t> RoundedByte(double v)
{
    return ToByte(RoundHalfEven(v));
}

std::optional<uint16_t> RegisterValue(double v)
{
    // Beyond the float range the narrowing is undefined; such a value never fits anyway.
    if (!(std::fabs(v) <= static_cast<double>(FLT_MAX)))
        return std::nullopt;
    float single = static_cast<float>(v);
    if (single < 0.0f)
        single = static_cast<float>(single + 65536.0f);
    const auto whole = RoundHalfEven(static_cast<double>(single));
    if (!whole || *whole < 0 || *whole > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(*whole);
}

} // namespace vt480
