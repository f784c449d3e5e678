#pragma once

#include "command_line.h"

#include "protocol/requests.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vt480::cli {

// The values as the window shows them ("23.5", "0", "-10"), in register order; the output names
// each by its English name in kValues.
using Values = std::array<std::string, kValueBoxes>;

// The register read of every value, from register 0, that read and poll make.
Request ValuesRead(uint8_t address);

// The values in a good reply to the read of every value from register 0: one that CheckReply
// finds good carries them all.
Values ValuesOf(std::span<const uint8_t> reply);

// One name and value a line, names aligned.
std::string ValuesText(const Values &values);
// One JSON object; the values are the window's texts, which are JSON numbers as they stand.
std::string ValuesJson(const Values &values);

// The time now as ISO 8601 local time to the millisecond, with its offset from UTC
// ("2026-12-31T11:10:06.051+01:00").
std::string Timestamp();

// The device-information text fit for a terminal: trailing blanks and NULs dropped, control
// characters written as \xNN.
std::string PrintableInfo(std::string_view utf8);

// Rows of a poll run, each a whole line with its newline. A run of several controllers names
// each row's address, in a column after the time or a field; a run of one keeps the rows it
// always had, so that files it appends to keep their columns. The Prometheus file has no rows.
class RowFormat
{
public:
    explicit RowFormat(Format format, bool addressColumn = false)
        : m_format(format), m_addressColumn(addressColumn)
    {}

    std::string header() const; // empty for JSON lines
    std::string good(const std::string &time, uint8_t address, const Values &values) const;
    std::string failed(const std::string &time, uint8_t address, const std::string &reason) const;

private:
    std::string lead(const std::string &time, uint8_t address) const;

    Format m_format;
    bool m_addressColumn;
};

} // namespace vt480::cli
