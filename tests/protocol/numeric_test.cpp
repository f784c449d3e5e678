/*
 * Covers the path from typed text to a number and on to a byte or a 16-bit register. ParseNumber
 * and IsNumeric must agree on which texts are numbers. The rounding functions then return an empty
 * optional when the result does not fit the target, so out-of-range input neither wraps nor
 * clamps.
 */
#include "protocol/numeric.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace vt480 {
namespace {

// One nullopt serves the optionals of each type used in the tables below.
constexpr auto kNone = std::nullopt;

// An empty number means that the text has to be refused.
struct TextCase
{
    std::string text;
    std::optional<double> number;
};

// Puts one text through both functions, so they cannot drift apart. The comparison is exact, but
// it takes 0.0 and -0.0 as equal, so the sign of a zero needs its own check.
void ExpectParsed(const TextCase &c)
{
    // Only the first 40 characters are traced, because some texts are 10,000 long; the size tells
    // those apart.
    SCOPED_TRACE("text \"" + c.text.substr(0, 40) + "\" (" + std::to_string(c.text.size()) +
                 " chars)");
    const auto number = ParseNumber(c.text);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(IsNumeric(c.text), c.number.has_value());
}

TEST(NumericTest, AcceptsPlainDecimalNumbers)
{
    // Spaces and tabs may surround the number, and digits may be missing on one side of the point
    // but not on both. The last entry is the largest finite double, which must still be accepted.
    const TextCase cases[] = {
        {"7", 7.0},
        {" 7 ", 7.0},
        {"\t7\t", 7.0},
        {" \t 12.25 \t ", 12.25},
        {"+5", 5.0},
        {"-5", -5.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"-.5", -0.5},
        {"+5.", 5.0},
        {"1e3", 1000.0},
        {"1E3", 1000.0},
        {"1e+3", 1000.0},
        {"2.5e-1", 0.25},
        {".5e1", 5.0},
        {"5.e1", 50.0},
        {"007", 7.0},
        {"0", 0.0},
        {"255", 255.0},
        {"-0.2", -0.2},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
    };
    for (const TextCase &c : cases)
        ExpectParsed(c);
}

TEST(NumericTest, RejectsEverythingElse)
{
    // Only spaces and tabs are skipped, so a line break, a zero byte or a no-break space makes the
    // text invalid. Hex, infinity and NaN spellings that strtod would take are refused too. The
    // zero byte needs the explicit length 2, or the string would end after the 7.
    const TextCase cases[] = {
        {"", kNone},
        {" ", kNone},
        {" \t ", kNone},
        {".", kNone},
        {"+", kNone},
        {"-", kNone},
        {"+.", kNone},
        {"e3", kNone},
        {"1e", kNone},
        {"1e+", kNone},
        {"1e3.5", kNone},
        {"1.5.2", kNone},
        {"--1", kNone},
        {"+-1", kNone},
        {"- 1", kNone},
        {"1 000", kNone},
        {"1,000", kNone},
        {"2,5", kNone},
        {"0x10", kNone},
        {"0X1A", kNone},
        {"nan", kNone},
        {"NaN", kNone},
        {"inf", kNone},
        {"-inf", kNone},
        {"Infinity", kNone},
        {"7a", kNone},
        {"a7", kNone},
        {"12abc", kNone},
        {"\n7", kNone},
        {"7\r\n", kNone},
        {std::string("7\0", 2), kNone},
        {"\xEF\xBC\x97", kNone},  // full-width 7
        {"1\xEF\xBC\x90", kNone}, // 1 and a full-width 0
        {"\xD9\xA1", kNone},      // Arabic-Indic 1
        {"\xC2\xA0"
         "7",
         kNone},          // no-break space before 7
        {"1e400", kNone}, // overflows a double
        {"-1e400", kNone},
        {"1e99999999999999999999", kNone},
        {"1.8e308", kNone},
    };
    for (const TextCase &c : cases)
        ExpectParsed(c);
}

TEST(NumericTest, NumbersTooSmallForADoubleReadAsZero)
{
    // Too small is not an error, although too large is: 1e-400 reads as 0 where 1e400 is refused.
    // A zero mantissa stays zero under a huge exponent and must not count as overflow.
    const TextCase cases[] = {
        {"1e-400", 0.0},
        {"-1e-400", 0.0},
        {"1e-99999999999999999999", 0.0},
        {"0e99999999999999999999", 0.0},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
    };
    for (const TextCase &c : cases)
        ExpectParsed(c);
    // The sign survives the underflow, which ExpectParsed cannot see.
    EXPECT_TRUE(std::signbit(*ParseNumber("-1e-400")));
    EXPECT_TRUE(std::signbit(*ParseNumber("-0")));
}

TEST(NumericTest, LongTextsAreHandled)
{
    const std::string spaces(10'000, ' ');
    const std::string ones(10'000, '1');
    // Overflow has to be judged on the whole number, not on the digits alone: 10,000 ones are
    // refused, but with e-9999 behind them they are 1.11... and valid. Likewise, thousands of
    // leading zeros do not make 5 too large.
    const TextCase cases[] = {
        {spaces, kNone},
        {ones, kNone}, // 10,000 digits overflow a double
        {std::string(10'000, 'x'), kNone},
        {std::string(10'000, '.'), kNone},
        {spaces.substr(0, 4999) + "7" + spaces.substr(0, 5000), 7.0},
        {"1." + std::string(9'998, '0'), 1.0},
        {"0." + std::string(9'997, '0') + "1", 0.0},
        {std::string(9'999, '0') + "5", 5.0},
        {"2.5" + std::string(9'997, '0'), 2.5},
        {ones.substr(0, 300), 1.1111111111111111e299},
        {ones + "e-9999", 1.1111111111111111},
    };
    for (const TextCase &c : cases)
        ExpectParsed(c);
}

// A locale that writes a decimal comma must not change what the operator's texts mean.
TEST(NumericTest, DecimalPointWhateverTheLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text that the pointer
    // refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char *commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    const char *chosen = nullptr;
    for (const char *name : commaLocales) {
        // A failed call returns null and leaves the locale as it was, so the skip below has
        // nothing to restore.
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const auto point = ParseNumber("2.5");
    const auto comma = ParseNumber("2,5");
    // The locale belongs to the whole process, so it goes back before the results are checked and
    // does not reach later tests.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(point, 2.5) << chosen;
    EXPECT_EQ(comma, std::nullopt) << chosen;
}

TEST(Rounding, RoundDownGoesTowardMinusInfinity)
{
    // The range is half open: -2^63 is the smallest int64_t and fits, while 2^63 does not. The
    // largest int64_t has no exact double and rounds up to 2^63, so a test against it with <=
    // would let 2^63 through.
    const std::pair<double, std::optional<int64_t>> cases[] = {
        {2.9, 2},
        {2.0, 2},
        {-0.2, -1},
        {-0.5, -1},
        {-0.0, 0},
        {-3.0, -3},
        {1e18, 1'000'000'000'000'000'000},
        {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
        {9223372036854775808.0, kNone}, // 2^63
        {1e300, kNone},
        {-1e300, kNone},
        {std::numeric_limits<double>::infinity(), kNone},
        {std::numeric_limits<double>::quiet_NaN(), kNone},
    };
    for (const auto &[v, whole] : cases)
        EXPECT_EQ(RoundDown(v), whole) << v;
}

TEST(Rounding, RoundHalfEvenTakesTheEvenNeighbourOfAHalf)
{
    // A tie goes to the even side for either sign, so 2.5 and 1.5 both give 2, and -2.5 gives -2.
    const std::pair<double, std::optional<int64_t>> cases[] = {
        {2.5, 2},
        {3.5, 4},
        {2.6, 3},
        {2.4, 2},
        {0.5, 0},
        {1.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {-2.6, -3},
        {0.49999999999999994, 0},               // adding 0.5 first would give 1
        {4503599627370497.0, 4503599627370497}, // 2^52 + 1: adding 0.5 first would give 2^52 + 2
        {9223372036854775808.0, kNone},
        {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
        {1e300, kNone},
        {-std::numeric_limits<double>::infinity(), kNone},
        {std::numeric_limits<double>::quiet_NaN(), kNone},
    };
    for (const auto &[v, whole] : cases)
        EXPECT_EQ(RoundHalfEven(v), whole) << v;
}

TEST(Rounding, ByteConversionsKeepTo0To255)
{
    struct Case
    {
        double v;
        std::optional<uint8_t> down;
        std::optional<uint8_t> nearest;
    };
    // The range is checked after rounding, so the two columns part at the edges. -0.5 rounds down
    // to -1 and fails, but its even neighbour is 0; 255.5 rounds down to 255, but its even
    // neighbour is 256 and fails.
    const Case cases[] = {
        {2.9, 2, 3},           {2.5, 2, 2},           {3.5, 3, 4},
        {0.0, 0, 0},           {-0.0, 0, 0},          {-0.2, kNone, 0},
        {-0.5, kNone, 0},      {-0.6, kNone, kNone},  {255.0, 255, 255},
        {255.4, 255, 255},     {255.5, 255, kNone},   {254.5, 254, 254},
        {256.0, kNone, kNone}, {1e300, kNone, kNone}, {-1e300, kNone, kNone},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RoundedDownByte(c.v), c.down) << c.v;
        EXPECT_EQ(RoundedByte(c.v), c.nearest) << c.v;
    }
}

TEST(Rounding, RegisterValueIsSinglePrecisionTwosComplement)
{
    // The value is narrowed to single precision, has 65536 added if negative, is rounded half to
    // even and must then lie in 0 to 65535. So -10 gives 65526 = 0xFFF6. -0.3 becomes 65535.7,
    // rounds to 65536 and fails, while -0.6 becomes 65535.4 and gives 65535. The narrowing comes
    // before the rounding: 2.5000001 turns into exactly 2.5 and gives 2, where double precision
    // would give 3.
    const std::pair<double, std::optional<uint16_t>> cases[] = {
        {500.0, 500},
        {999.0, 999},
        {-10.0, 0xFFF6},
        {-5.0, 0xFFFB},
        {-1.0, 0xFFFF},
        {12.5, 12},
        {13.5, 14},
        {0.0, 0},
        {-0.0, 0},
        {65535.0, 65535},
        {65535.4, 65535},
        {65535.5, kNone}, // the even neighbour is 65536
        {65536.0, kNone},
        {-65536.0, 0},
        {-65535.5, 0}, // 0.5 after adding 65536: even neighbour 0
        {-65537.0, kNone},
        {-0.3, kNone}, // 65535.7 rounds to 65536
        {-0.6, 65535},
        {0.50000001, 0}, // 0.5 in single precision, then the even neighbour
        {2.5000001, 2},
        {3.4e38, kNone}, // within single precision, still no register value
        {1e39, kNone},   // beyond single precision
        {-1e39, kNone},
        {1e300, kNone},
        {std::numeric_limits<double>::infinity(), kNone},
        {std::numeric_limits<double>::quiet_NaN(), kNone},
    };
    for (const auto &[v, value] : cases)
        EXPECT_EQ(RegisterValue(v), value) << v;
}

} // namespace
} // namespace vt480
