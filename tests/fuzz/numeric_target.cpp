// The numeric test and the whole-number conversions, over arbitrary texts and arbitrary doubles.
//
// Input: the whole input is the text of an entry box; when it is at least 8 bytes long, its first
// 8 bytes are also taken as a double, so NaNs, infinities and every exponent reach the
// conversions directly.

#include "fuzz_target.h"

#include "protocol/numeric.h"

#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace vt480::fuzz {
namespace {

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

// The numeric test written out plainly: blanks (space, tab) around an optional sign, digits with
// an optional fraction (at least one digit in all), an optional exponent with at least one digit.
// Returns the number's text without its blanks, or nothing.
std::optional<std::string> NumberText(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    for (; i < text.size() && Digit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && Digit(text[i]); ++i)
            ++digits;
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        for (; i < text.size() && Digit(text[i]); ++i)
            ++exponentDigits;
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    return std::string(text);
}

bool SameDouble(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

void CheckParse(std::string_view text)
{
    const std::optional<double> parsed = ParseNumber(text);
    FUZZ_CHECK(IsNumeric(text) == parsed.has_value());
    const auto number = NumberText(text);
    if (!number) {
        FUZZ_CHECK(!parsed);
        return;
    }
    // The C library reads the same plain decimal text (the fuzzing process runs in the C locale).
    errno = 0;
    const double expected = std::strtod(number->c_str(), nullptr);
    const bool outOfRange = errno == ERANGE;
    if (outOfRange && std::isinf(expected)) {
        FUZZ_CHECK(!parsed); // too large for a double: not numeric
    } else if (outOfRange && expected == 0.0) {
        FUZZ_CHECK(parsed && *parsed == 0.0); // too small to tell from zero: reads as zero
    } else {
        FUZZ_CHECK(parsed);
        FUZZ_CHECK(SameDouble(*parsed, expected));
    }
}

void CheckConversions(double v)
{
    const bool wholeFits = std::isfinite(v) && std::fabs(v) < 9.2e18;

    const auto down = RoundDown(v);
    if (!std::isfinite(v))
        FUZZ_CHECK(!down);
    if (wholeFits) {
        FUZZ_CHECK(down);
        FUZZ_CHECK(static_cast<double>(*down) == std::floor(v));
    }
    if (down) {
        FUZZ_CHECK(static_cast<long double>(*down) <= v);
        FUZZ_CHECK(v < static_cast<long double>(*down) + 1);
    }

    const auto nearest = RoundHalfEven(v);
    if (!std::isfinite(v))
        FUZZ_CHECK(!nearest);
    if (wholeFits) {
        FUZZ_CHECK(nearest);
        std::fesetround(FE_TONEAREST);
        FUZZ_CHECK(static_cast<double>(*nearest) == std::nearbyint(v));
    }

    const auto downByte = RoundedDownByte(v);
    FUZZ_CHECK(downByte.has_value() == (down && *down >= 0 && *down <= 255));
    if (downByte)
        FUZZ_CHECK(*downByte == *down);
    const auto nearestByte = RoundedByte(v);
    FUZZ_CHECK(nearestByte.has_value() == (nearest && *nearest >= 0 && *nearest <= 255));
    if (nearestByte)
        FUZZ_CHECK(*nearestByte == *nearest);

    // The setting write's register value: single precision, negatives moved up by 65536, then
    // to the nearest whole number with halves to even.
    const auto value = RegisterValue(v);
    if (!(std::fabs(v) <= FLT_MAX)) {
        FUZZ_CHECK(!value);
        return;
    }
    float single = static_cast<float>(v);
    if (single < 0.0f)
        single = single + 65536.0f;
    std::fesetround(FE_TONEAREST);
    const float whole = std::nearbyint(single);
    const bool fits = whole >= 0.0f && whole <= 65535.0f;
    FUZZ_CHECK(value.has_value() == fits);
    if (value)
        FUZZ_CHECK(static_cast<float>(*value) == whole);
}

} // namespace

int NumericTarget(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    CheckParse(text);
    if (const auto number = ParseNumber(text))
        CheckConversions(*number);
    if (size >= sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        CheckConversions(raw);
    }
    return 0;
}

} // namespace vt480::fuzz
