/*
 * Turns the command line into an Options value and produces the help text, both from one table of
 * option rows. ParseOptions splits an argument into name and value, looks the name up with Find,
 * and calls the row's apply function, which checks the text and writes into the Options being
 * built. Handlers report failure by returning the complaint, which ParseOptions prefixes with the
 * option's name. Rules that involve two options are checked after the loop, so the order of
 * arguments does not matter to them.
 */
#include "sim/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vt480::sim {

namespace {

constexpr std::array StandardBauds{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int HelpColumn = 20; // where the help lines start, after the option and its value

// Accepts a decimal number only if it fills the whole text: for "9600x" from_chars stops at the x,
// so ptr is not end and the text is refused. The range is checked on the long before the cast, so
// min and max must fit T. On failure out keeps its old value.
template <typename T> bool ReadInt(std::string_view text, long min, long max, T &out)
{
    long value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max)
        return false;
    out = static_cast<T>(value);
    return true;
}

bool ReadSeconds(std::string_view text, double &out)
{
    // strtod needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string copy(text);
    char *end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // strtod also reads "inf" and "nan", which isfinite refuses. Trailing text as in "2s" leaves
    // end short of the terminator.
    if (copy.empty() || *end != '\0' || !std::isfinite(value) || value <= 0 || value > 1e6)
        return false;
    out = value;
    return true;
}

// Success is the empty complaint: ParseOptions tests a handler's result with empty(), so no
// handler may return an empty text for a failure.
constexpr std::string_view Fine{};

// The kinds of option: a flag that sets a member, a text, a count of 1 or more, milliseconds.
template <auto Member, bool Value> std::string_view Flag(std::string_view, Options &o)
{
    o.*Member = Value;
    return Fine;
}

template <auto Member, bool MayBeEmpty> std::string_view Text(std::string_view v, Options &o)
{
    // With MayBeEmpty false, "--device=" is refused here, which lets ParseOptions read an empty
    // device or link as one that was not given.
    if (v.empty() && !MayBeEmpty)
        return "needs a value";
    o.*Member = v;
    return Fine;
}

template <auto Member> std::string_view Count(std::string_view v, Options &o)
{
    return ReadInt(v, 1, 1'000'000, o.*Member) ? Fine : "needs a count of 1 or more";
}

template <auto Member> std::string_view Milliseconds(std::string_view v, Options &o)
{
    return ReadInt(v, 0, 60'000, o.*Member) ? Fine : "needs milliseconds from 0 to 60000";
}

std::string_view Baud(std::string_view v, Options &o)
{
    // The rate is stored before the list is searched, so 9601 reaches o.baud and is then refused.
    // It goes no further, because ParseOptions returns no options after a complaint.
    if (!ReadInt(v, 1, 4'000'000, o.baud))
        return "needs a baud rate";
    return std::find(StandardBauds.begin(), StandardBauds.end(), o.baud) == StandardBauds.end()
               ? "not a standard baud rate"
               : Fine;
}

// One address, or several controllers on one line: "3", "3,9", "1-10", "1,5-7".
std::string_view Addresses(std::string_view v, Options &o)
{
    constexpr std::string_view wrong = "needs addresses from 1 to 247, such as 3 or 3,9 or 1-10";
    std::vector<int> addresses;
    while (true) {
        const size_t comma = v.find(',');
        // Without a comma the count is npos and substr takes all the rest, so the last item needs
        // no case of its own.
        const std::string_view item = v.substr(0, comma);
        const size_t dash = item.find('-');
        int first = 0;
        int last = 0;
        if (!ReadInt(item.substr(0, dash), 1, 247, first))
            return wrong;
        last = first;
        // The first address is the lower bound for the last, so "7-5" is refused while "5-5" gives
        // one address. A missing number, as in "3," or "-3", fails as an empty text.
        if (dash != std::string_view::npos && !ReadInt(item.substr(dash + 1), first, 247, last))
            return wrong;
        for (int a = first; a <= last; ++a) {
            // Ranges are spread out before the comparison, so an overlap such as "1-3,2" is caught
            // too.
            if (std::find(addresses.begin(), addresses.end(), a) != addresses.end())
                return "names an address twice";
            addresses.push_back(a);
        }
        if (comma == std::string_view::npos)
            break;
        v.remove_prefix(comma + 1);
    }
    // The list is replaced, not extended, and only once the whole text has passed: "1,5-7" gives
    // 1, 5, 6, 7, and a second --address overrides the first.
    o.addresses = std::move(addresses);
    return Fine;
}

// An empty second column marks an option without a value. ParseOptions relies on that to decide
// whether to take the next argument, and Usage to lay out the line, so it must agree with what the
// handler expects.
constexpr OptionRow Table[] = {
    {"--device", "PATH", "use this serial device instead of a pseudo-terminal",
     Text<&Options::device, false>},
    {"--link", "PATH",
     "make a symlink PATH to the pseudo-terminal, where nothing is yet (removed on exit)",
     Text<&Options::link, false>},
    {"--baud", "N", "1200, 2400, 4800, 9600 (default), 19200, 38400, 57600, 115200", Baud},
    {"--address", "N[,N...]",
     "bus address 1..247 (default 1); several (3,9 or 1-10) put one controller on the line for "
     "each",
     Addresses},
    {"--info", "TEXT", "device-information text, 11 characters (default VT480-V1.00)",
     Text<&Options::info, true>},
    {"--no-pacing", "", "send replies at once instead of at the baud rate",
     Flag<&Options::pacing, false>},
    {"--drop", "N", "leave every Nth request unanswered", Count<&Options::drop>},
    {"--corrupt", "N", "spoil the check of every Nth reply", Count<&Options::corrupt>},
    {"--split", "MS", "pause MS milliseconds in the middle of each reply",
     Milliseconds<&Options::splitMs>},
    {"--delay", "MS", "wait MS milliseconds more before each reply",
     Milliseconds<&Options::delayMs>},
    {"--garbage", "", "send bursts of random bytes between replies", Flag<&Options::garbage, true>},
    {"--garbage-every", "N", "a burst after every Nth reply only (implies --garbage)",
     [](std::string_view v, Options &o) {
         // The responder uses the interval only when garbage is on, so the count alone would have
         // no effect.
         o.garbage = true;
         return Count<&Options::garbageEvery>(v, o);
     }},
    {"--vanish-after", "S", "after S seconds close the line and exit, like an adapter pulled out",
     [](std::string_view v, Options &o) {
         return ReadSeconds(v, o.vanishAfter) ? Fine : "needs seconds above 0";
     }},
    {"--seed", "N", "seed of the drift and the garbage (default 480)",
     [](std::string_view v, Options &o) {
         return ReadInt(v, 0, 4'294'967'295L, o.seed) ? Fine : "needs a number";
     }},
    {"--tcp", "PORT", "serve TCP port PORT as a serial device server (0: any free one)",
     [](std::string_view v, Options &o) {
         return ReadInt(v, 0, 65535, o.tcpPort) ? Fine : "needs a port from 0 to 65535";
     }},
    {"--tcp-mode", "MODE", "rtu: the line's bytes as they are (default); mbap: Modbus TCP",
     [](std::string_view v, Options &o) {
         if (v != "rtu" && v != "mbap")
             return std::string_view("needs rtu or mbap");
         o.tcpModbus = v == "mbap";
         return Fine;
     }},
    {"--tcp-host", "ADDRESS", "the address --tcp listens on (default 127.0.0.1)",
     Text<&Options::tcpHost, false>},
    {"--help", "", "show this text", Flag<&Options::help, true>},
    {"--version", "", "show the program's version", Flag<&Options::version, true>},
};

const OptionRow *Find(std::string_view name)
{
    const auto *found = std::find_if(std::begin(Table), std::end(Table),
                                     [&](const OptionRow &row) { return row.name == name; });
    return found == std::end(Table) ? nullptr : found;
}

} // namespace

std::span<const OptionRow> OptionTable()
{
    return Table;
}

std::string Usage()
{
    std::string text =
        "usage: vt480-sim [options]\n"
        "A simulated VT480 controller: a Modbus RTU slave on a pseudo-terminal of its own\n"
        "(whose path it prints on standard output), on a serial device, or on a TCP port as\n"
        "a serial device server (whose URL it prints). As on a real line, it understands a\n"
        "master only at its own rate (--baud).\n"
        "\n";
    for (const OptionRow &row : Table) {
        std::string left = "  " + std::string(row.name);
        if (!row.value.empty())
            left += " " + std::string(row.value);
        // Pads to column 22, the indent of 2 plus HelpColumn. A longer left part still gets one
        // space before its help text, since the width is never less than its size plus one.
        left.resize(std::max<size_t>(left.size() + 1, 2 + HelpColumn), ' ');
        text += left + std::string(row.help) + "\n";
    }
    return text;
}

ParsedOptions ParseOptions(std::span<const std::string_view> args)
{
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        // An optional keeps "--info=" (an empty value was given) apart from "--info" (the value is
        // the next argument).
        std::optional<std::string_view> value;
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != name.npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionRow *row = Find(name);
        if (!row)
            return {std::nullopt, "unknown option: " + std::string(args[i])};
        const auto fail = [&](std::string_view what) {
            return ParsedOptions{std::nullopt, std::string(name) + ": " + std::string(what)};
        };
        if (row->value.empty() && value)
            return fail("takes no value");
        if (!row->value.empty() && !value) {
            if (i + 1 == args.size()) {
                // The handler is run on an empty value just for its own wording, so a final
                // "--baud" reports "needs a baud rate". Where empty text is acceptable, as for
                // --info, there is no complaint and the general one is used.
                const std::string_view wrong = row->apply({}, options);
                return fail(wrong.empty() ? "needs a value" : wrong);
            }
            value = args[++i];
        }
        if (const std::string_view wrong = row->apply(value.value_or(""), options); !wrong.empty())
            return fail(wrong);
    }
    if (!options.device.empty() && !options.link.empty())
        return {std::nullopt, "--link: only for the pseudo-terminal, not with --device"};
    // Port 0 is a valid request for any free port, so only a negative number can mean that --tcp
    // was not given.
    if (options.tcpPort >= 0 && (!options.device.empty() || !options.link.empty()))
        return {std::nullopt, "--tcp: serves a TCP port, not with --device or --link"};
    return {options, {}};
}

} // namespace vt480::sim
