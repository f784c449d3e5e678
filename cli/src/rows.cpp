/*
 * Picks the value texts out of a decoded reply and lays them out as aligned text, CSV or JSON.
 * Position i of a Values array belongs to entry i of kValues, so both must keep the same order. A
 * poll row is built in two steps: lead() writes the time and the optional address, then good() or
 * failed() appends the rest and the newline. For JSON lines the first step leaves the object open
 * and the second closes it. Column widths come from the same helpers in the header and the rows,
 * which keeps them aligned.
 */
#include "rows.h"

#include "protocol/decode.h"

#include <QString>

#include <cstdio>
#include <ctime>

namespace vt480::cli {

namespace {

// An ISO 8601 time with milliseconds and an offset such as +01:00 is 29 characters.
constexpr int kTimeWidth = 29;

constexpr std::string_view kAddressName = "address";

// Text wider than the column comes back whole, never cut, so it shifts the rest of its row. With
// width 7, "23.5" aligned right gets three spaces in front.
std::string Padded(std::string_view text, size_t width, bool right)
{
    std::string out;
    if (text.size() < width && right)
        out.append(width - text.size(), ' ');
    out += text;
    if (text.size() < width && !right)
        out.append(width - text.size(), ' ');
    return out;
}

// A column wide enough for its name and for the widest value a register can show ("-3276.7").
size_t ColumnWidth(std::string_view name)
{
    return std::max<size_t>(name.size(), 7);
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 could be negative
        // and be taken for a control character.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Each pair starts with a comma, so the result can follow an object already begun; the values go
// in unquoted.
std::string JsonPairs(const Values &values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        out += ',';
        out += JsonString(kValues[i].english);
        out += ':';
        out += values[i];
    }
    return out;
}

} // namespace

Request ValuesRead(uint8_t address)
{
    return RegisterRead(address, kReadFunction, 0, kValueBoxes);
}

Values ValuesOf(std::span<const uint8_t> reply)
{
    Values values;
    // Writes to other boxes and colour changes are passed over, and the index is checked before it
    // reaches the array. A value without a matching write stays empty.
    for (const BoxWrite &write : DecodeReply(reply, ReadData, "0")) {
        if (write.target == BoxWrite::Target::txtValue &&
            write.action == BoxWrite::Action::SetText && write.index >= 0 &&
            write.index < kValueBoxes)
            values[static_cast<size_t>(write.index)] = write.text;
    }
    return values;
}

std::string ValuesText(const Values &values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += Padded(kValues[i].english, 12, false) + values[i] + '\n';
    return out;
}

std::string ValuesJson(const Values &values)
{
    std::string pairs = JsonPairs(values);
    // The comma before the first pair becomes the opening brace, which needs at least one value.
    pairs[0] = '{';
    return pairs + "}\n";
}

std::string Timestamp()
{
    // The C library's conversion reads the zone once; Qt's looks at the zone's file on every
    // call, once a poll.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[48];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long ms = now.tv_nsec / 1'000'000;
    const long offset = local.tm_gmtoff / 60;
    // The sign is printed apart, since quotient and remainder of a negative offset would both
    // carry it: -12600 seconds is -210 minutes and gives -03:30.
    const long magnitude = offset < 0 ? -offset : offset;
    if (offset == 0)
        std::snprintf(text + n, sizeof text - n, ".%03ldZ", ms);
    else
        std::snprintf(text + n, sizeof text - n, ".%03ld%c%02ld:%02ld", ms, offset < 0 ? '-' : '+',
                      magnitude / 60, magnitude % 60);
    return text;
}

std::string PrintableInfo(std::string_view utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    qsizetype end = text.size();
    // Trimmed before escaping, so that trailing NULs vanish while one inside the text shows as
    // \x00.
    while (end > 0 && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QChar(0)))
        --end;
    QString out;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            out += QStringLiteral("\\x%1").arg(static_cast<int>(c), 2, 16, QLatin1Char('0'));
        else
            out += text[i];
    }
    return out.toStdString();
}

std::string RowFormat::header() const
{
    std::string line;
    switch (m_format) {
    case Format::Table:
        line = Padded("time", kTimeWidth, false);
        if (m_addressColumn)
            line += "  " + Padded(kAddressName, ColumnWidth(kAddressName), true);
        for (const DeviceValue &value : kValues)
            line += "  " + Padded(value.english, ColumnWidth(value.english), true);
        break;
    case Format::Csv:
        line = "time";
        if (m_addressColumn)
            line += ',' + std::string(kAddressName);
        for (const DeviceValue &value : kValues)
            line += ',' + std::string(value.english);
        line += ",error";
        break;
    case Format::Jsonl:
    case Format::Prometheus:
        // Returned without the newline added below, which would otherwise put a blank line in the
        // output.
        return {};
    }
    return line + '\n';
}

// The time and, with several controllers, the address: what every row starts with.
std::string RowFormat::lead(const std::string &time, uint8_t address) const
{
    // The address is promoted to int here, so 5 becomes the digit and not the character with that
    // code.
    const std::string number = std::to_string(address);
    switch (m_format) {
    case Format::Table:
        return Padded(time, kTimeWidth, false) +
               (m_addressColumn ? "  " + Padded(number, ColumnWidth(kAddressName), true) : "");
    case Format::Csv:
        return time + (m_addressColumn ? ',' + number : "");
    case Format::Jsonl:
        return "{\"time\":" + JsonString(time) +
               (m_addressColumn ? ",\"" + std::string(kAddressName) + "\":" + number : "");
    case Format::Prometheus:
        break;
    }
    return {};
}

std::string RowFormat::good(const std::string &time, uint8_t address, const Values &values) const
{
    std::string line = lead(time, address);
    switch (m_format) {
    case Format::Table:
        for (size_t i = 0; i < values.size(); ++i)
            line += "  " + Padded(values[i], ColumnWidth(kValues[i].english), true);
        break;
    case Format::Csv:
        for (const std::string &value : values)
            line += ',' + value;
        // Leaves the error column empty, so that good and failed rows have equally many fields.
        line += ',';
        break;
    case Format::Jsonl:
        line += JsonPairs(values) + '}';
        break;
    case Format::Prometheus:
        return {};
    }
    return line + '\n';
}

std::string RowFormat::failed(const std::string &time, uint8_t address,
                              const std::string &reason) const
{
    std::string line = lead(time, address);
    switch (m_format) {
    case Format::Table:
        line += "  " + reason;
        break;
    case Format::Csv:
        // One comma per value opens the empty value fields and one more opens the error field:
        // three values would give time,,,,reason.
        line += std::string(kValues.size(), ',') + ',' + CsvField(reason);
        break;
    case Format::Jsonl:
        line += ",\"error\":" + JsonString(reason) + '}';
        break;
    case Format::Prometheus:
        return {};
    }
    return line + '\n';
}

} // namespace vt480::cli
