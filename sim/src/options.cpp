#include "sim/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vt480::sim {

namespace {

constexpr std::array StandardBauds{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

bool ReadInt(std::string_view text, long min, long max, long &out)
{
    long value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || value < min || value > max)
        return false;
    out = value;
    return true;
}

bool ReadSeconds(std::string_view text, double &out)
{
    const std::string copy(text);
    char *end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || *end != '\0' || !std::isfinite(value) || value <= 0 || value > 1e6)
        return false;
    out = value;
    return true;
}

} // namespace

std::string Usage()
{
    return "usage: vt480-sim [options]\n"
           "A simulated VT480 controller: a Modbus RTU slave on a pseudo-terminal of its own\n"
           "(whose path it prints on standard output) or on a serial device.\n"
           "\n"
           "  --device PATH       use this serial device instead of a pseudo-terminal\n"
           "  --link PATH         make a symlink PATH to the pseudo-terminal (removed on exit)\n"
           "  --baud N            1200, 2400, 4800, 9600 (default), 19200, 38400, 57600, 115200\n"
           "  --address N         bus address 1..247 (default 1)\n"
           "  --info TEXT         device-information text, 11 characters (default VT480-V1.00)\n"
           "  --no-pacing         send replies at once instead of at the baud rate\n"
           "  --drop N            leave every Nth request unanswered\n"
           "  --corrupt N         spoil the check of every Nth reply\n"
           "  --split MS          pause MS milliseconds in the middle of each reply\n"
           "  --delay MS          wait MS milliseconds more before each reply\n"
           "  --garbage           send bursts of random bytes between replies\n"
           "  --garbage-every N   a burst after every Nth reply only (implies --garbage)\n"
           "  --vanish-after S    after S seconds close the line and exit, like an adapter pulled "
           "out\n"
           "  --seed N            seed of the drift and the garbage (default 480)\n"
           "  --help              show this text\n";
}

ParsedOptions ParseOptions(std::span<const std::string_view> args)
{
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != name.npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const auto flag = [&]() { return !inlineValue; };
        const auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        const auto fail = [&](std::string_view what) {
            return ParsedOptions{std::nullopt, std::string(name) + ": " + std::string(what)};
        };
        const auto number = [&](long min, long max, auto &target) -> bool {
            const auto text = value();
            long parsed = 0;
            if (!text || !ReadInt(*text, min, max, parsed))
                return false;
            target = static_cast<std::remove_reference_t<decltype(target)>>(parsed);
            return true;
        };

        if (name == "--help" && flag()) {
            options.help = true;
        } else if (name == "--no-pacing" && flag()) {
            options.pacing = false;
        } else if (name == "--garbage" && flag()) {
            options.garbage = true;
        } else if (name == "--device" || name == "--link" || name == "--info") {
            const auto text = value();
            if (!text || (name != "--info" && text->empty()))
                return fail("needs a value");
            (name == "--device" ? options.device
             : name == "--link" ? options.link
                                : options.info) = std::string(*text);
        } else if (name == "--baud") {
            if (!number(1, 4'000'000, options.baud))
                return fail("needs a baud rate");
            if (std::find(StandardBauds.begin(), StandardBauds.end(), options.baud) ==
                StandardBauds.end())
                return fail("not a standard baud rate");
        } else if (name == "--address") {
            if (!number(1, 247, options.address))
                return fail("needs an address from 1 to 247");
        } else if (name == "--drop") {
            if (!number(1, 1'000'000, options.drop))
                return fail("needs a count of 1 or more");
        } else if (name == "--corrupt") {
            if (!number(1, 1'000'000, options.corrupt))
                return fail("needs a count of 1 or more");
        } else if (name == "--garbage-every") {
            if (!number(1, 1'000'000, options.garbageEvery))
                return fail("needs a count of 1 or more");
            options.garbage = true;
        } else if (name == "--split") {
            if (!number(0, 60'000, options.splitMs))
                return fail("needs milliseconds from 0 to 60000");
        } else if (name == "--delay") {
            if (!number(0, 60'000, options.delayMs))
                return fail("needs milliseconds from 0 to 60000");
        } else if (name == "--seed") {
            if (!number(0, 4'294'967'295L, options.seed))
                return fail("needs a number");
        } else if (name == "--vanish-after") {
            const auto text = value();
            if (!text || !ReadSeconds(*text, options.vanishAfter))
                return fail("needs seconds above 0");
        } else {
            return {std::nullopt, "unknown option: " + std::string(args[i])};
        }
    }
    if (!options.device.empty() && !options.link.empty())
        return {std::nullopt, "--link: only for the pseudo-terminal, not with --device"};
    return {options, {}};
}

} // namespace vt480::sim
