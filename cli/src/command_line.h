#pragma once

#include "protocol/device.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

namespace vt480::cli {

// The program's exit status.
enum ExitStatus : int {
    ExitDone = 0,
    ExitDeviceFault = 1, // the device did not answer as it should
    ExitUsage = 2,
    ExitPortFailed = 3, // the port could not be opened, or went away
};

enum class Command { Read, Poll, Set, Address, ChangeAddress, Info, Scan };
enum class Format { Table, Csv, Jsonl, Prometheus };

struct LineOptions
{
    QString port;   // as given: a device path or COMn
    QString device; // the device it names; empty: a COM number that opens nothing now
    qint32 baud = kDefaultBaud;
    uint8_t address = 1;
    std::optional<int> timeoutMs; // nothing: the reply's line time and a margin
    int retries = 0;
};

struct Invocation
{
    Command command = Command::Read;
    LineOptions line;

    Format format = Format::Table; // read, poll

    std::vector<uint8_t> pollAddresses; // poll: the controllers, in the order they are polled
    int intervalMs = 1000;              // poll
    std::optional<long> count;          // polls to make; nothing: until stopped
    QString output;                     // empty: standard output

    int setting = 0; // set: the setting's place among the settings, as SettingAt()
    int value = 0;
    uint16_t registerValue = 0;

    uint8_t from = 0; // change-address
    uint8_t to = 0;

    std::vector<qint32> bauds;      // scan
    std::vector<uint8_t> addresses; // scan: addresses read one by one
};

struct Parsed
{
    std::optional<Invocation> invocation; // nothing: print and exit with exitStatus
    int exitStatus = ExitDone;
    QString out;   // for standard output (help, version)
    QString error; // for standard error
};

// The rates the controller speaks.
const std::vector<qint32> &ControllerBauds();

// The name of setting k as the command line spells it ("alarm-high").
QString SettingName(int k);

// The whole command line, program name first. Every check of the operator's input is made here,
// before anything touches the line.
Parsed ParseCommandLine(const QStringList &arguments);

} // namespace vt480::cli
