/*
 * Turns the program's arguments into a Parsed: an invocation to run, a text to print, or an error
 * with its exit status. ParseCommandLine parses twice, first with every option known to find the
 * command's name, then with that command's options alone. The table in Commands drives the second
 * parse, the help texts and the check of the positional arguments. Interpret then turns the option
 * texts into numbers, devices and lists. The helpers below it report a mistake by throwing
 * UsageError, which ParseCommandLine alone catches and turns into a Failure.
 */
#include "command_line.h"

#include "poll.h"
#include "rows.h"
#include "scan/exchange.h"

#include "protocol/numeric.h"
#include "protocol/requests.h"
#include "serial/network_device.h"
#include "serial/port_devices.h"
#include "serial/port_map.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace vt480::cli {

namespace {

constexpr int kHighestTimeout = 60000;
constexpr int kHighestRetries = 10;
// Ten years of 365 days, in seconds. The bound is checked before a duration is turned into a
// number of polls.
constexpr double kLongestDuration = 10.0 * 365 * 24 * 3600;

// What --force lets through: whatever one 16-bit register holds, signed or not.
constexpr int kLowestForced = -32768;
constexpr int kHighestForced = 65535;

// A command-line mistake: the message says what is wrong and what would be right.
struct UsageError
{
    // Holds no program name and no closing full stop; Failure puts "vt480: " in front and the hint
    // about --help behind.
    QString message;
};

// Names an option in the table of commands; MakeOption gives its spelling, help and default.
// Address and PollAddresses share their names, as do Format and PollFormat, so a command may list
// only one of each pair.
enum class Opt {
    Port,
    Baud,
    Address,
    Timeout,
    Retries,
    Json,
    Interval,
    Count,
    Duration,
    Format,
    Output,
    Force,
    Bauds,
    Addresses,
    PollAddresses, // poll's --address, which takes a list
    PollFormat,    // poll's --format, which has one more
};
// Every option: the first parse knows them all, and so does the search for those taking a value.
// Poll's --address and --format are --address and --format by their names.
constexpr Opt kAllOptions[] = {Opt::Port,     Opt::Baud,     Opt::Address,  Opt::Timeout,
                               Opt::Retries,  Opt::Json,     Opt::Interval, Opt::Count,
                               Opt::Duration, Opt::Format,   Opt::Output,   Opt::Force,
                               Opt::Bauds,    Opt::Addresses};

// "a, b, c or d".
QString OrList(const QStringList &items)
{
    // One item comes back as it is and no item gives an empty text; from two on, the last is set
    // off by "or".
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           items.back();
}

QStringList Rates()
{
    QStringList rates;
    for (const int32_t baud : kBaudRates)
        rates << QString::number(baud);
    return rates;
}

QStringList SettingNames()
{
    // In the order of the settings' indexes, which SettingOf uses as well.
    QStringList names;
    for (int k = 0; k < kSettings; ++k)
        names << SettingName(k);
    return names;
}

// "alarm-high 1..999, alarm-low 0..999, ...".
QString SettingRanges()
{
    QStringList ranges;
    for (int k = 0; k < kSettings; ++k)
        ranges << QStringLiteral("%1 %2..%3")
                      .arg(SettingName(k))
                      .arg(SettingAt(k).lowest)
                      .arg(SettingAt(k).highest);
    return ranges.join(QStringLiteral(", "));
}

// The one place where an option is spelled out, used for parsing and for help. An option with a
// value name takes a value, one without is a plain switch. Where a default is given, value()
// returns it though the option was not set; --timeout, --count, --duration and --output have none
// and need isSet first.
QCommandLineOption MakeOption(Opt opt)
{
    switch (opt) {
    case Opt::Port:
        return {{"p", "port"},
                "The serial device (/dev/ttyUSB0), or COM1 to COM25 numbered as the console "
                "numbers them (VT480_COMn, else the system's serial ports, adapters first), or a "
                "serial device server: rtu+tcp://HOST:PORT, tcp://HOST:PORT[/UNIT]. Required.",
                "device"};
    case Opt::Baud:
        return {{"b", "baud"},
                QStringLiteral("The line's rate: %1 (%2).").arg(OrList(Rates())).arg(kDefaultBaud),
                "rate",
                QString::number(kDefaultBaud)};
    case Opt::Address:
        return {{"a", "address"},
                QStringLiteral("The controller's bus address, %1 to %2 (1).")
                    .arg(kLowestAddress)
                    .arg(kHighestAddress),
                "address",
                "1"};
    case Opt::PollAddresses:
        return {{"a", "address"},
                QStringLiteral("The controllers' bus addresses, %1 to %2, polled in this order: "
                               "1, or 1,3,5-9 for several on one line (1).")
                    .arg(kLowestAddress)
                    .arg(kHighestAddress),
                "list",
                "1"};
    case Opt::Timeout:
        return {{"t", "timeout"},
                "How long to wait for a reply, 1 to 60000 ms (the reply's time on the line and "
                "a margin).",
                "ms"};
    case Opt::Retries:
        return {{"r", "retries"},
                "Send a request again up to n times (0 to 10) when its reply does not come or "
                "is spoiled (0).",
                "n",
                "0"};
    case Opt::Json:
        return {"json", "The same as --format jsonl."};
    case Opt::Interval:
        return {{"i", "interval"},
                QStringLiteral("Start a poll every ms milliseconds, %1 to %2 (1000).")
                    .arg(kShortestInterval)
                    .arg(kLongestInterval),
                "ms",
                "1000"};
    case Opt::Count:
        return {{"n", "count"}, "Stop after n polls (rounds, with several addresses).", "n"};
    case Opt::Duration:
        return {{"d", "duration"}, "Stop after s seconds.", "s"};
    case Opt::Format:
        return {{"f", "format"},
                "Print table, csv or jsonl: names and values in columns, comma-separated with a "
                "header, or one JSON object a line (table).",
                "format",
                "table"};
    case Opt::PollFormat:
        return {{"f", "format"},
                "Print table, csv or jsonl: names and values in columns, comma-separated with a "
                "header, or one JSON object a line (table); prometheus: replace the --output "
                "file after every round with the values and counts in Prometheus's text format.",
                "format",
                "table"};
    case Opt::Output:
        return {{"o", "output"},
                "Append the rows to this file instead of printing them; flushed after every "
                "row. With --format prometheus, the file to replace.",
                "file"};
    case Opt::Force:
        return {"force", "Write a value outside the setting's range."};
    case Opt::Bauds:
        return {"bauds", "The rates to try, comma-separated (all of them).", "list"};
    case Opt::Addresses:
        return {"addresses",
                "Also read each of these addresses, e.g. 1-20 or 1,5,7-9 (none: only the "
                "address read).",
                "range"};
    }
    // Reached by no enumerator, since the switch handles each of them; it gives the function a
    // result on every path.
    return {"?", "?"};
}

struct CommandEntry
{
    const char *name;
    Command command;
    // Their number is binding too: Interpret refuses a command line with more or fewer. The help
    // shows them in capitals.
    QStringList arguments; // positional, after the command's name
    QString brief;         // its line in the list of commands
    QString summary;       // its own help
    // Decides what the second parse accepts and in which order the help lists it. All commands
    // need the port, the timeout and the retries here, because ReadLine reads them for every
    // command.
    std::vector<Opt> options;
};

// The options of the serial line, shared by several commands. Those that name no single controller
// to talk to use the list without the address.
const std::vector<Opt> kLine = {Opt::Port, Opt::Baud, Opt::Address, Opt::Timeout, Opt::Retries};
const std::vector<Opt> kLineNoAddress = {Opt::Port, Opt::Baud, Opt::Timeout, Opt::Retries};
const std::vector<Opt> kLineOfSeveral = {Opt::Port, Opt::Baud, Opt::PollAddresses, Opt::Timeout,
                                         Opt::Retries};

// Takes the list by value, so the shared lists above stay as they are.
std::vector<Opt> With(std::vector<Opt> options, std::initializer_list<Opt> more)
{
    options.insert(options.end(), more);
    return options;
}

static_assert(kValueBoxes == 7, "read's and poll's help count the values: say how many now");

const std::vector<CommandEntry> &Commands()
{
    // Built at the first call and kept until the program ends, so iterators and references into it
    // stay valid, as the search in ParseCommandLine needs.
    static const std::vector<CommandEntry> commands = {
        {"read",
         Command::Read,
         {},
         "Read the seven values once.",
         "Read the seven values once and print them by name.",
         With(kLine, {Opt::Format, Opt::Json})},
        {"poll",
         Command::Poll,
         {},
         "Read the values at a fixed interval.",
         "Read the values at a fixed interval, one row per poll, until the count or the "
         "duration is reached or Ctrl+C; a summary goes to standard error. Several addresses "
         "are polled in turn, one request at a time, every interval.",
         With(kLineOfSeveral,
              {Opt::Interval, Opt::Count, Opt::Duration, Opt::PollFormat, Opt::Output})},
        {"set",
         Command::Set,
         {"name", "value"},
         QStringLiteral("Write %1.").arg(OrList(SettingNames())),
         QStringLiteral("Write one setting (%1) and compare the controller's echo with it.")
             .arg(SettingRanges()),
         With(kLine, {Opt::Force})},
        {"address",
         Command::Address,
         {},
         "Read the bus address of a lone controller.",
         "Read the bus address of the controller; it must be alone on the bus.",
         kLineNoAddress},
        {"change-address",
         Command::ChangeAddress,
         {"from", "to"},
         "Give the controller at FROM the address TO.",
         QStringLiteral("Give the controller at address FROM the address TO (both %1..%2), "
                        "confirmed by its echo.")
             .arg(kLowestAddress)
             .arg(kHighestAddress),
         kLineNoAddress},
        {"info",
         Command::Info,
         {},
         "Read the device information.",
         "Read the device information text.",
         kLine},
        {"scan",
         Command::Scan,
         {},
         "Find controllers at the five rates.",
         "Find controllers: at each rate the address read, then a read of each address asked "
         "for; prints rate, address and device information of each one found.",
         {Opt::Port, Opt::Timeout, Opt::Retries, Opt::Bauds, Opt::Addresses}},
    };
    return commands;
}

QString TopLevelHelp()
{
    QString text = QStringLiteral(
        "Usage: vt480 <command> [options]\n"
        "Reads and configures a VT480 temperature/humidity controller over Modbus RTU.\n\n"
        "Commands:\n");
    for (const CommandEntry &entry : Commands()) {
        // Pads to 22 characters, exactly the length of "change-address FROM TO". A longer synopsis
        // would push its brief out of the column, so the width must grow with it.
        QString synopsis = QString::fromLatin1(entry.name);
        for (const QString &argument : entry.arguments)
            synopsis += QLatin1Char(' ') + argument.toUpper();
        text += QStringLiteral("  %1  %2\n").arg(synopsis, -22).arg(entry.brief);
    }
    text += QStringLiteral(
        "\n'vt480 <command> --help' lists a command's options.\n"
        "Exit status: 0 done, 1 the device did not answer as it should, 2 bad usage,\n"
        "3 the port could not be opened or went away.\n");
    return text;
}

// One option's names and value as the help lists them: "-p, --port <device>", "--force".
QString Synopsis(const QCommandLineOption &option)
{
    // One-letter names get one dash and longer ones two, since Qt keeps the names without dashes.
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString synopsis = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        synopsis += QStringLiteral(" <%1>").arg(option.valueName());
    return synopsis;
}

// The text folded into lines of at most width characters, each but the first indented.
QString Folded(const QString &text, int indent, int width)
{
    QString out;
    // The position in the current line, indent included. While it equals indent the line is still
    // empty, so its first word gets no space before it and an overlong word stands unbroken on its
    // own line. With indent 4 and width 10, "abc" ends at 7 and "defgh" would need 13, so it
    // starts a new line.
    int column = indent;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (column > indent && column + 1 + word.size() > width) {
            out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
        } else if (column > indent) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += static_cast<int>(word.size());
    }
    return out;
}

// A command's own help, in the order the manual gives a command line: the command, its
// arguments, then the options.
QString CommandHelp(const CommandEntry &entry)
{
    constexpr int kWidth = 79;
    QString usage = QStringLiteral("Usage: vt480 ") + QString::fromLatin1(entry.name);
    for (const QString &argument : entry.arguments)
        usage += QLatin1Char(' ') + argument.toUpper();
    usage += QStringLiteral(" [options]\n");

    QList<QPair<QString, QString>> rows;
    for (const Opt opt : entry.options) {
        const QCommandLineOption option = MakeOption(opt);
        rows.append({Synopsis(option), option.description()});
    }
    // Added by hand, because these two belong to every command and are in none of the option
    // lists.
    rows.append({QStringLiteral("-h, --help"), QStringLiteral("Show this help and exit.")});
    rows.append({QStringLiteral("-v, --version"), QStringLiteral("Show the version and exit.")});
    // The widest synopsis must be known before the first row is written, hence two passes over the
    // rows.
    int left = 0;
    for (const auto &row : rows)
        left = std::max(left, static_cast<int>(row.first.size()));
    // Two spaces in front, the widest synopsis and two spaces behind it: 24 when the widest has 20
    // characters. It must agree with the padding in the loop below, or folded lines would not
    // stand under the first.
    const int indent = 2 + left + 2;

    QString text = usage + Folded(entry.summary, 0, kWidth) + QStringLiteral("\n\nOptions:\n");
    for (const auto &row : rows)
        text += QStringLiteral("  ") + row.first.leftJustified(left + 2) +
                Folded(row.second, indent, kWidth) + QLatin1Char('\n');
    return text;
}

// The parser's complaint in the words of every other message here.
QString ParseMistake(const QCommandLineParser &parser, const QString &command)
{
    // Unknown options come first, as the parser lists them by name. Only the first one is
    // reported.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &name = unknown.front();
        const QString option =
            (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        return command.isEmpty() ? QStringLiteral("there is no option %1").arg(option)
                                 : QStringLiteral("%1 has no option %2").arg(command, option);
    }
    // The parser's other complaints name the option as it was written.
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(
        QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    const QString error = parser.errorText();
    if (const auto m = missing.match(error); m.hasMatch())
        return QStringLiteral("%1 needs a value").arg(m.captured(1));
    if (const auto m = unexpected.match(error); m.hasMatch())
        return QStringLiteral("%1 takes no value").arg(m.captured(1));
    QString said = error;
    if (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    // An empty text has no first character to change.
    if (!said.isEmpty())
        said[0] = said[0].toLower();
    return said;
}

QString TryHelp(const QString &command)
{
    return command.isEmpty() ? QStringLiteral("Try 'vt480 --help'.")
                             : QStringLiteral("Try 'vt480 %1 --help'.").arg(command);
}

// The options that take a value, by every name they have.
std::set<QString> ValueOptionNames()
{
    // Taken from MakeOption, so a new option in kAllOptions is known here without further work.
    // Both spellings go in, "p" as well as "port".
    std::set<QString> names;
    for (const Opt opt : kAllOptions) {
        const QCommandLineOption option = MakeOption(opt);
        if (!option.valueName().isEmpty()) {
            for (const QString &name : option.names())
                names.insert(name);
        }
    }
    return names;
}

// "-5" would read as an option; a negative number that is not an option's value is moved behind
// "--", where it stays a positional argument in its place (the last one: a setting's value).
QStringList WithNegativeNumbersLast(const QStringList &arguments)
{
    // A dash followed by a digit or a point, as in "-5" or "-.5"; no option here begins that way.
    static const QRegularExpression negative(QStringLiteral("^-[0-9.]"));
    static const std::set<QString> valueNames = ValueOptionNames();
    // Two lists, so that moved numbers keep their order among themselves. "vt480 set alarm-low -5
    // --port COM1" becomes "vt480 set alarm-low --port COM1 -- -5", and the parser then sees -5 as
    // the second positional argument of set.
    QStringList kept;
    QStringList moved;
    // True when the argument before was an option still waiting for its value. It keeps the -5 of
    // "--interval -5" in place, so that the complaint about it names --interval.
    bool takesValue = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // From an explicit "--" on, everything is positional already and is copied unchanged.
        // Index 0 is the program's own name and is not examined.
        if (i > 0 && argument == QLatin1String("--")) {
            kept += arguments.mid(i);
            break;
        }
        if (i > 0 && !takesValue && negative.match(argument).hasMatch())
            moved << argument;
        else
            kept << argument;
        takesValue = false;
        // "--port=COM1" carries its value with it, so the argument after it is not one.
        if (argument.startsWith(QLatin1Char('-')) && !argument.contains(QLatin1Char('='))) {
            QString name = argument;
            while (name.startsWith(QLatin1Char('-')))
                name.remove(0, 1);
            takesValue = valueNames.count(name) > 0;
        }
    }
    // If the user wrote a "--" the numbers join what follows it; a second "--" would itself count
    // as a positional argument.
    if (!moved.isEmpty()) {
        if (!kept.contains(QStringLiteral("--")))
            kept << QStringLiteral("--");
        kept += moved;
    }
    return kept;
}

// Spaces around the number are allowed; an empty text, a fraction or a number too large for long
// long fails the conversion and gets the same message as one out of range. The option's name is
// only for that message, so FROM and TO pass through here too.
long long WholeNumber(const QString &option, const QString &text, long long lowest,
                      long long highest)
{
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < lowest || value > highest)
        throw UsageError{QStringLiteral("%1 takes a whole number from %2 to %3, not '%4'")
                             .arg(option)
                             .arg(lowest)
                             .arg(highest)
                             .arg(text)};
    return value;
}

QString BaudList()
{
    return Rates().join(QStringLiteral(", "));
}

// Serves --baud and each item of --bauds; the option's name tells the message which of them was
// wrong.
qint32 Baud(const QString &option, const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    const auto &bauds = ControllerBauds();
    if (!ok || std::find(bauds.begin(), bauds.end(), value) == bauds.end())
        throw UsageError{QStringLiteral("%1 takes one of the controller's rates (%2), not '%3'")
                             .arg(option, BaudList(), text)};
    return value;
}

// Turns "COM3", in capitals or not, into the device that PortDeviceName gives for 3. Any other
// name, such as /dev/ttyUSB0 or a network address, is returned unchanged and not checked here.
QString Device(const QString &port)
{
    static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (port.isEmpty())
        throw UsageError{QStringLiteral("--port names no device")};
    const auto match = com.match(port);
    if (!match.hasMatch())
        return port;
    // A row of digits too long for an int clears ok and is refused like a number out of range.
    bool ok = false;
    const int n = match.captured(1).toInt(&ok);
    if (!ok || n < 1 || n > kComPorts)
        throw UsageError{
            QStringLiteral("the COM ports are COM1 to COM%1, not '%2'").arg(kComPorts).arg(port)};
    return PortDeviceName(n);
}

std::vector<qint32> BaudsOf(const QString &list)
{
    // The rates keep the order in which they were first named, and a repeated one is dropped. An
    // empty item, as left by a trailing comma, is refused by Baud.
    std::vector<qint32> bauds;
    for (const QString &item : list.split(QLatin1Char(','))) {
        const qint32 baud = Baud(QStringLiteral("--bauds"), item);
        if (std::find(bauds.begin(), bauds.end(), baud) == bauds.end())
            bauds.push_back(baud);
    }
    return bauds;
}

std::vector<uint8_t> AddressesOf(const QString &range)
{
    // The set sorts the addresses and drops repeats: "5,1-3,2" gives 1, 2, 3, 5. Poll's list, read
    // by PollAddressesOf, keeps its order and refuses repeats instead.
    std::set<uint8_t> addresses;
    const QString option = QStringLiteral("--addresses");
    for (const QString &item : range.split(QLatin1Char(','))) {
        // A single address splits into one part, which is both front and back, so "5" goes the
        // same way as "5-5". "1-5-9" has three parts and is refused.
        const QStringList ends = item.split(QLatin1Char('-'));
        if (ends.size() > 2)
            throw UsageError{QStringLiteral("--addresses takes addresses and ranges like 1-20, "
                                            "not '%1'")
                                 .arg(item)};
        const auto first = WholeNumber(option, ends.front(), kLowestAddress, kHighestAddress);
        const auto last = WholeNumber(option, ends.back(), kLowestAddress, kHighestAddress);
        if (last < first)
            throw UsageError{
                QStringLiteral("--addresses: the range '%1' runs backwards").arg(item)};
        // The counter is a long long like the limits, so the loop ends properly; a uint8_t could
        // wrap round before passing its limit.
        for (auto a = first; a <= last; ++a)
            addresses.insert(static_cast<uint8_t>(a));
    }
    return {addresses.begin(), addresses.end()};
}

int SettingOf(const QString &name)
{
    // The name must match exactly, capitals and dashes included.
    for (int k = 0; k < kSettings; ++k) {
        if (name == SettingName(k))
            return k;
    }
    throw UsageError{QStringLiteral("set takes %1, not '%2'").arg(OrList(SettingNames()), name)};
}

void ReadSetting(Invocation &inv, const QStringList &args, bool force)
{
    // Reads args[0] and args[1] without a check, relying on Interpret having compared the number
    // of arguments first.
    inv.setting = SettingOf(args[0]);
    const DeviceSetting &range = SettingAt(inv.setting);
    const QString name = SettingName(inv.setting);
    bool ok = false;
    // WholeNumber is not used here, because a value outside the range needs a message of its own
    // that mentions --force.
    const long long value = args[1].trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw UsageError{QStringLiteral("%1 takes a whole number, not '%2'").arg(name, args[1])};
    if (!force && (value < range.lowest || value > range.highest))
        throw UsageError{QStringLiteral("%1 ranges from %2 to %3, not %4 (--force writes it "
                                        "all the same)")
                             .arg(name)
                             .arg(range.lowest)
                             .arg(range.highest)
                             .arg(value)};
    // Holds with --force as well: -5 gets through when forced, 70000 never does.
    if (value < kLowestForced || value > kHighestForced)
        throw UsageError{QStringLiteral("%1 %2 does not fit the controller's 16-bit register "
                                        "(%3 to %4)")
                             .arg(name)
                             .arg(value)
                             .arg(kLowestForced)
                             .arg(kHighestForced)};
    inv.value = static_cast<int>(value);
    inv.registerValue = RegisterValue(static_cast<double>(value)).value_or(0);
}

// The last parameter lets poll alone accept prometheus; for read the same word is a mistake, and
// the message lists only what that command takes.
Format FormatOf(const QString &text, bool prometheus = false)
{
    if (text == QLatin1String("table"))
        return Format::Table;
    if (text == QLatin1String("csv"))
        return Format::Csv;
    if (text == QLatin1String("jsonl"))
        return Format::Jsonl;
    if (prometheus && text == QLatin1String("prometheus"))
        return Format::Prometheus;
    throw UsageError{QStringLiteral("--format takes %1, not '%2'")
                         .arg(prometheus ? QStringLiteral("table, csv, jsonl or prometheus")
                                         : QStringLiteral("table, csv or jsonl"),
                              text)};
}

// Poll's addresses in the order given: "1", "1,3,5-9". One controller polled twice a round
// would be counted twice as often as the others, so an address named twice is refused.
std::vector<uint8_t> PollAddressesOf(const QString &list)
{
    // A vector, since the order matters: "3,1-2" polls 3, 1, 2. The result is never empty, because
    // splitting gives at least one item and each item adds an address or throws; Interpret relies
    // on that when it takes the first.
    std::vector<uint8_t> addresses;
    const QString option = QStringLiteral("--address");
    for (const QString &item : list.split(QLatin1Char(','))) {
        const QStringList ends = item.split(QLatin1Char('-'));
        if (ends.size() > 2)
            throw UsageError{QStringLiteral("--address takes addresses and ranges like 5-9, "
                                            "not '%1'")
                                 .arg(item)};
        const auto first = WholeNumber(option, ends.front(), kLowestAddress, kHighestAddress);
        const auto last = WholeNumber(option, ends.back(), kLowestAddress, kHighestAddress);
        if (last < first)
            throw UsageError{QStringLiteral("--address: the range '%1' runs backwards").arg(item)};
        for (auto a = first; a <= last; ++a) {
            // Compares with everything added so far, so overlapping ranges such as "1-5,3" are
            // caught too.
            if (std::find(addresses.begin(), addresses.end(), a) != addresses.end())
                throw UsageError{QStringLiteral("--address names %1 twice").arg(a)};
            addresses.push_back(static_cast<uint8_t>(a));
        }
    }
    return addresses;
}

// Needs the line's rate and the poll addresses in inv already, since the shortest interval allowed
// depends on both.
void ReadPoll(Invocation &inv, const QCommandLineParser &p)
{
    inv.intervalMs = static_cast<int>(WholeNumber(QStringLiteral("--interval"),
                                                  p.value(QStringLiteral("interval")),
                                                  kShortestInterval, kLongestInterval));
    const auto polls = static_cast<int>(inv.pollAddresses.size());
    // The time one round of polls takes on the line. A shorter interval could not be kept, so it
    // is refused here; one address and several get different wording.
    const int roundMs = RoundLineMs(polls, inv.line.baud);
    if (inv.intervalMs < roundMs && polls == 1)
        throw UsageError{QStringLiteral("--interval %1 is shorter than a poll's %2 ms on the "
                                        "line at %3 baud")
                             .arg(inv.intervalMs)
                             .arg(roundMs)
                             .arg(inv.line.baud)};
    if (inv.intervalMs < roundMs)
        throw UsageError{QStringLiteral("--interval %1 is shorter than the %2 ms a round of %3 "
                                        "polls takes on the line at %4 baud")
                             .arg(inv.intervalMs)
                             .arg(roundMs)
                             .arg(polls)
                             .arg(inv.line.baud)};
    const bool count = p.isSet(QStringLiteral("count"));
    const bool duration = p.isSet(QStringLiteral("duration"));
    // Both end up in inv.count, so only one of them can be given.
    if (count && duration)
        throw UsageError{QStringLiteral("poll takes --count or --duration, not both")};
    if (count)
        inv.count = WholeNumber(QStringLiteral("--count"), p.value(QStringLiteral("count")), 1,
                                std::numeric_limits<int>::max());
    if (duration) {
        const QString text = p.value(QStringLiteral("duration"));
        const auto seconds = ParseNumber(text.toStdString());
        if (!seconds || *seconds <= 0 || *seconds > kLongestDuration)
            throw UsageError{
                QStringLiteral("--duration takes seconds above 0, not '%1'").arg(text)};
        // The polls that start within the duration.
        inv.count =
            std::max<long>(1, static_cast<long>(std::ceil(*seconds * 1000.0 / inv.intervalMs)));
    }
    inv.format = FormatOf(p.value(QStringLiteral("format")), true);
    if (p.isSet(QStringLiteral("output"))) {
        inv.output = p.value(QStringLiteral("output"));
        // "--output=" sets the option with an empty value, which isSet alone would let through.
        if (inv.output.isEmpty())
            throw UsageError{QStringLiteral("--output names no file")};
    }
    // Checked after both options are read, so their order on the command line does not matter.
    if (inv.format == Format::Prometheus && inv.output.isEmpty())
        throw UsageError{QStringLiteral("--format prometheus needs --output, the file to "
                                        "replace after every round")};
}

void ReadLine(LineOptions &line, const QCommandLineParser &p, const CommandEntry &entry)
{
    // Asks by Opt and not by name, which matters for poll: it lists PollAddresses, so its
    // --address is not read below as a single number.
    const auto has = [&](Opt opt) {
        return std::find(entry.options.begin(), entry.options.end(), opt) != entry.options.end();
    };
    if (!p.isSet(QStringLiteral("port")))
        throw UsageError{QStringLiteral("%1 needs --port (a device such as /dev/ttyUSB0, or COMn)")
                             .arg(QString::fromLatin1(entry.name))};
    // The text as typed is kept beside the device it stands for, which differ for a COM number.
    line.port = p.value(QStringLiteral("port"));
    line.device = Device(line.port);
    // A device server's address that cannot be one is the operator's mistake, found before any
    // connection is tried.
    if (IsNetworkDeviceName(line.device)) {
        const ParsedNetworkDevice url = ParseNetworkDevice(line.device);
        if (!url.device)
            throw UsageError{QStringLiteral("--port %1: %2").arg(line.device, url.error)};
    }
    // Scan has no --baud, and asking the parser for an option it was not given would only bring a
    // warning and an empty text.
    if (has(Opt::Baud))
        line.baud = Baud(QStringLiteral("--baud"), p.value(QStringLiteral("baud")));
    if (has(Opt::Address))
        line.address = static_cast<uint8_t>(WholeNumber(QStringLiteral("--address"),
                                                        p.value(QStringLiteral("address")),
                                                        kLowestAddress, kHighestAddress));
    // There is no default text to read here, so without the option line.timeoutMs keeps its
    // initial value.
    if (p.isSet(QStringLiteral("timeout")))
        line.timeoutMs = static_cast<int>(WholeNumber(
            QStringLiteral("--timeout"), p.value(QStringLiteral("timeout")), 1, kHighestTimeout));
    // Needs no isSet: every command has --retries, and its default "0" passes the same check.
    line.retries = static_cast<int>(WholeNumber(
        QStringLiteral("--retries"), p.value(QStringLiteral("retries")), 0, kHighestRetries));
}

Invocation Interpret(const CommandEntry &entry, const QCommandLineParser &p)
{
    // The first positional argument is the command's own name.
    const QStringList args = p.positionalArguments().mid(1);
    // From here on args has exactly the length the command's entry asks for, so the cases below
    // may index it.
    if (args.size() != entry.arguments.size()) {
        if (entry.arguments.isEmpty())
            throw UsageError{
                QStringLiteral("%1 takes no arguments, not '%2'")
                    .arg(QString::fromLatin1(entry.name), args.join(QLatin1Char(' ')))};
        throw UsageError{QStringLiteral("%1 takes %2")
                             .arg(QString::fromLatin1(entry.name),
                                  entry.arguments.join(QLatin1Char(' ')).toUpper())};
    }
    Invocation inv;
    inv.command = entry.command;
    // Comes before the switch because ReadPoll needs line.baud.
    ReadLine(inv.line, p, entry);
    switch (entry.command) {
    case Command::Read:
        inv.format = FormatOf(p.value(QStringLiteral("format")));
        if (p.isSet(QStringLiteral("json"))) {
            // The default "table" is no contradiction, so only a --format that was written out is
            // compared: "--json" alone is fine, "--format csv --json" is refused.
            if (p.isSet(QStringLiteral("format")) && inv.format != Format::Jsonl)
                throw UsageError{QStringLiteral("--json is --format jsonl, not '%1'")
                                     .arg(p.value(QStringLiteral("format")))};
            inv.format = Format::Jsonl;
        }
        break;
    case Command::Poll:
        // The list must be read before ReadPoll, which takes the number of polls in a round from
        // it. The first address also goes into line.address, which ReadLine left alone for poll.
        inv.pollAddresses = PollAddressesOf(p.value(QStringLiteral("address")));
        inv.line.address = inv.pollAddresses.front();
        ReadPoll(inv, p);
        break;
    case Command::Set:
        ReadSetting(inv, args, p.isSet(QStringLiteral("force")));
        break;
    case Command::ChangeAddress:
        inv.from = static_cast<uint8_t>(
            WholeNumber(QStringLiteral("FROM"), args[0], kLowestAddress, kHighestAddress));
        inv.to = static_cast<uint8_t>(
            WholeNumber(QStringLiteral("TO"), args[1], kLowestAddress, kHighestAddress));
        break;
    case Command::Scan:
        // Without --bauds every rate of the controller is tried; without --addresses the list
        // stays as Invocation starts it.
        inv.bauds = p.isSet(QStringLiteral("bauds")) ? BaudsOf(p.value(QStringLiteral("bauds")))
                                                     : ControllerBauds();
        if (p.isSet(QStringLiteral("addresses")))
            inv.addresses = AddressesOf(p.value(QStringLiteral("addresses")));
        break;
    case Command::Address:
    case Command::Info:
        break;
    }
    return inv;
}

// An empty command stands for a mistake made before a command was known, and the hint then points
// to the general help.
Parsed Failure(const QString &command, const QString &message)
{
    Parsed parsed;
    parsed.exitStatus = ExitUsage;
    parsed.error = QStringLiteral("vt480: %1\n%2\n").arg(message, TryHelp(command));
    return parsed;
}

// For help and version: the exit status and the invocation keep their initial values.
Parsed Print(const QString &text)
{
    Parsed parsed;
    parsed.out = text;
    return parsed;
}

} // namespace

const std::vector<qint32> &ControllerBauds()
{
    // Copied from kBaudRates once, at the first call; the reference stays valid until the program
    // ends.
    static const std::vector<qint32> bauds(kBaudRates.begin(), kBaudRates.end());
    return bauds;
}

QString SettingName(int k)
{
    // Turns the underscores of the English name into dashes, so "alarm_high" is typed as
    // "alarm-high". The view is passed with its length, since it need not end in a zero.
    const std::string_view english = SettingValue(k).english;
    return QString::fromLatin1(english.data(), static_cast<qsizetype>(english.size()))
        .replace(QLatin1Char('_'), QLatin1Char('-'));
}

Parsed ParseCommandLine(const QStringList &rawArguments)
{
    // Done before either parse, so both see the same arguments and a negative value is never taken
    // for an option.
    const QStringList arguments = WithNegativeNumbersLast(rawArguments);
    const QString version =
        QStringLiteral("vt480 %1\n").arg(QCoreApplication::applicationVersion());

    // First the command's name, with every option known so that option values are not taken
    // for it.
    // Help and version are options of our own: the parser's would add the toolkit's options.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(
        QStringList{QStringLiteral("v"), QStringLiteral("version")});
    QCommandLineParser first;
    first.addOption(help);
    first.addOption(versionOption);
    // With all options known, "vt480 --baud 9600 read" finds read and does not take 9600 for the
    // command.
    for (const Opt opt : kAllOptions)
        first.addOption(MakeOption(opt));
    // The result counts only when no command was found. With a command, the second parse meets the
    // same mistake and can name the command in its message.
    const bool firstOk = first.parse(arguments);
    const QStringList positional = first.positionalArguments();
    if (positional.isEmpty()) {
        // A mistake goes before --help, and --help before --version, when there is no command.
        if (!firstOk)
            return Failure({}, ParseMistake(first, {}));
        if (first.isSet(help))
            return Print(TopLevelHelp());
        if (first.isSet(versionOption))
            return Print(version);
        return Failure({}, QStringLiteral("no command given"));
    }
    const QString name = positional.front();
    const auto entry =
        std::find_if(Commands().begin(), Commands().end(),
                     [&](const CommandEntry &s) { return name == QLatin1String(s.name); });
    if (entry == Commands().end())
        return Failure({}, QStringLiteral("unknown command '%1'").arg(name));

    QCommandLineParser p;
    p.addOption(help);
    p.addOption(versionOption);
    // Only the command's own options, so "read --count 3" is answered with "read has no option
    // --count" although the first parse accepted it.
    for (Opt opt : entry->options)
        p.addOption(MakeOption(opt));
    if (!p.parse(arguments))
        return Failure(name, ParseMistake(p, name));
    // Comes before Interpret, so "vt480 read --help" works without the --port that read otherwise
    // needs.
    if (p.isSet(help))
        return Print(CommandHelp(*entry));
    if (p.isSet(versionOption))
        return Print(version);
    // Only UsageError is caught; any other exception passes on to the caller.
    try {
        Parsed parsed;
        parsed.invocation = Interpret(*entry, p);
        return parsed;
    } catch (const UsageError &error) {
        return Failure(name, error.message);
    }
}

} // namespace vt480::cli
