#include "commands.h"

#include "poll.h"
#include "prometheus.h"
#include "rows.h"
#include "scan/exchange.h"
#include "scan/scan.h"

#include "process/stop_signals.h"
#include "protocol/byte_span.h"
#include "protocol/decode.h"
#include "serial/device_port.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vt480::cli {

namespace {

// Writes to standard output at once. A reader that has closed the pipe (vt480 scan | head -1)
// has all it wanted: the command ends there quietly, as done. Any other failure is said.
enum class Printed { Done, ReaderGone, Failed };

Printed Print(const std::string &text)
{
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return Printed::Done;
    if (errno == EPIPE)
        return Printed::ReaderGone;
    std::fprintf(stderr, "vt480: writing the output failed: %s\n", std::strerror(errno));
    return Printed::Failed;
}

// The exit status of a command whose output is all it has left to give.
int StatusOf(Printed printed)
{
    return printed == Printed::Failed ? ExitDeviceFault : ExitDone;
}

// The first text a reply's decoding writes into a box, as the window would show it.
std::optional<std::string> DecodedText(const Outcome &outcome, int16_t replyKind,
                                       BoxWrite::Target target)
{
    for (const BoxWrite &write : DecodeReply(ByteSpan(outcome.bytes), replyKind, "0")) {
        if (write.target == target && write.action == BoxWrite::Action::SetText)
            return write.text;
    }
    return std::nullopt;
}

class Session
{
public:
    explicit Session(const LineOptions &line) : m_line(line) {}

    // Opens the port at a rate; false (with the message said) when it cannot be opened.
    bool open(qint32 baud)
    {
        // The port at the last rate is closed first: a device is opened by one holder at a time.
        m_exchange.reset();
        m_port.close();
        if (m_line.device.isEmpty()) {
            std::fprintf(stderr,
                         "vt480: cannot open the port: %s opens nothing here, no serial port "
                         "has that number; VT480_%s names a device for it\n",
                         qPrintable(m_line.port), qPrintable(m_line.port.toUpper()));
            return false;
        }
        // The device port chooses the transport for the device name at each open.
        m_baud = baud;
        const CommResult opened = m_port.open(m_line.device, LineSettings{baud});
        if (!opened) {
            reportOpenFailure(opened);
            return false;
        }
        m_exchange = std::make_unique<Exchange>(m_port, baud);
        return true;
    }

    Outcome ask(const Request &request, int marginMs = kMarginMs)
    {
        return m_exchange->ask(request, ReplyTimeout(request, m_baud, m_line.timeoutMs, marginMs),
                               m_line.retries);
    }

    // The exit status of a request that did not end well, with the message said.
    int fail(const char *what, uint8_t address, const Outcome &outcome) const
    {
        if (outcome.end == Outcome::End::PortLost) {
            std::fprintf(stderr, "vt480: %s: %s\n", qPrintable(m_line.device),
                         qPrintable(outcome.portError));
            return ExitPortFailed;
        }
        std::string reason = Reason(outcome);
        if (outcome.end == Outcome::End::Timeout)
            reason += " after " + std::to_string(outcome.waited.count()) + " ms";
        if (outcome.attempts > 1)
            reason += " (" + std::to_string(outcome.attempts) + " attempts)";
        std::fprintf(stderr, "vt480: %s of address %d at %d baud on %s: %s\n", what, address,
                     static_cast<int>(m_baud), qPrintable(m_line.device), reason.c_str());
        return ExitDeviceFault;
    }

    Exchange &exchange() { return *m_exchange; }
    Port &port() { return m_port; }
    void close()
    {
        m_exchange.reset();
        m_port.close();
    }

private:
    void reportOpenFailure(const CommResult &r) const
    {
        std::fprintf(stderr, "vt480: cannot open the port: %s\n", qPrintable(r.reason));
        switch (r.error) {
        case CommError::PermissionDenied:
            std::fprintf(stderr, "vt480: on Linux only members of the dialout group may open "
                                 "serial devices: sudo usermod -aG dialout \"$USER\", then log "
                                 "out and in again\n");
            break;
        case CommError::Busy:
            std::fprintf(stderr, "vt480: another program holds the port; 'fuser %s' names it\n",
                         qPrintable(m_line.device));
            break;
        case CommError::NoSuchDevice:
            if (m_line.port != m_line.device)
                std::fprintf(stderr, "vt480: %s is %s here; VT480_%s names another device\n",
                             qPrintable(m_line.port), qPrintable(m_line.device),
                             qPrintable(m_line.port.toUpper()));
            break;
        default:
            break;
        }
    }

    const LineOptions &m_line;
    DevicePort m_port;
    std::unique_ptr<Exchange> m_exchange;
    qint32 m_baud = kDefaultBaud;
};

int Read(Session &session, const Invocation &inv)
{
    const Outcome outcome = session.ask(ValuesRead(inv.line.address));
    if (!outcome.good())
        return session.fail("register read", inv.line.address, outcome);
    const Values values = ValuesOf(ByteSpan(outcome.bytes));
    switch (inv.format) {
    case Format::Table:
        return StatusOf(Print(ValuesText(values)));
    case Format::Csv: {
        // The columns of a poll's rows, so that one file takes both.
        const RowFormat rows(Format::Csv);
        return StatusOf(Print(rows.header() + rows.good(Timestamp(), inv.line.address, values)));
    }
    case Format::Jsonl:
    case Format::Prometheus:
        return StatusOf(Print(ValuesJson(values)));
    }
    return ExitDone;
}

int Set(Session &session, const Invocation &inv)
{
    const Outcome outcome =
        session.ask(SettingWrite(inv.line.address, inv.setting, inv.registerValue));
    if (!outcome.good())
        return session.fail("setting write", inv.line.address, outcome);
    return StatusOf(
        Print(SettingName(inv.setting).toStdString() + ' ' + std::to_string(inv.value) + '\n'));
}

// Every controller answers the address read, so on a bus of several the answers collide.
void HintAtSeveralControllers(const Outcome &outcome)
{
    if (outcome.end != Outcome::End::PortLost && outcome.check.received > 0)
        std::fprintf(stderr, "vt480: a garbled answer to the address read: is more than one "
                             "controller on the bus?\n");
}

int Address(Session &session, const Invocation &)
{
    const Request request = AddressRead();
    const Outcome outcome = session.ask(request);
    if (!outcome.good()) {
        const int status = session.fail("address read", request.frame[0], outcome);
        HintAtSeveralControllers(outcome);
        return status;
    }
    return StatusOf(
        Print(DecodedText(outcome, EchoAddr, BoxWrite::Target::txtSetID0).value_or("?") + '\n'));
}

int ChangeAddress(Session &session, const Invocation &inv)
{
    const Outcome outcome = session.ask(AddressChange(inv.from, inv.to));
    if (!outcome.good())
        return session.fail("address change", inv.from, outcome);
    return StatusOf(Print("address " + std::to_string(inv.from) + " changed to " +
                          std::to_string(inv.to) + '\n'));
}

// The device-information text of a good reply, fit for a terminal.
std::optional<std::string> PrintedInfo(const Outcome &outcome)
{
    if (!outcome.good())
        return std::nullopt;
    const auto text = DecodedText(outcome, DevInfo, BoxWrite::Target::TXTtype);
    return text ? std::optional(PrintableInfo(*text)) : std::nullopt;
}

int Info(Session &session, const Invocation &inv)
{
    const Outcome outcome = session.ask(DeviceInfoRead(inv.line.address));
    const auto text = PrintedInfo(outcome);
    if (!text)
        return session.fail("device-information read", inv.line.address, outcome);
    return StatusOf(Print(*text + '\n'));
}

// The session's line for a scan: reopened at each rate, closed at the end.
class SessionLine final : public ScanLine
{
public:
    explicit SessionLine(Session &session) : m_session(session) {}

    CommResult openAt(qint32 baud) override
    {
        // The session has said why already.
        if (!m_session.open(baud))
            return CommResult{CommError::Other, QStringLiteral("the port did not open")};
        return {};
    }
    Port &port() override { return m_session.port(); }
    CommResult finish() override
    {
        m_session.close();
        return {};
    }

private:
    Session &m_session;
};

int Scan(Session &session, const Invocation &inv)
{
    SessionLine line(session);
    vt480::Scan scan(line,
                     ScanPlan{inv.bauds, inv.addresses, inv.line.timeoutMs, inv.line.retries});
    bool header = false;
    // Output that could not be written ends the scan: nobody takes its rows any more.
    std::optional<Printed> stopped;
    QObject::connect(&scan, &vt480::Scan::found, [&](const ScanFind &find) {
        char row[64];
        std::snprintf(row, sizeof row, "%-7d %-8d ", static_cast<int>(find.baud), find.address);
        const Printed printed =
            Print((header ? std::string() : std::string("baud    address  info\n")) + row +
                  (find.info ? PrintableInfo(*find.info) : std::string("-")) + '\n');
        header = true;
        if (printed != Printed::Done && !stopped) {
            stopped = printed;
            scan.cancel();
        }
    });
    QObject::connect(&scan, &vt480::Scan::addressReadSpoiled,
                     [](qint32 baud, const Outcome &outcome) {
                         std::fprintf(stderr, "vt480: %d baud: the address read got %s\n",
                                      static_cast<int>(baud), Reason(outcome).c_str());
                         HintAtSeveralControllers(outcome);
                     });
    std::optional<ScanEnd> ended;
    QEventLoop loop;
    QObject::connect(&scan, &vt480::Scan::finished, [&](const ScanEnd &end) {
        ended = end;
        loop.quit();
    });
    scan.start();
    // A first open that fails ends the scan before the loop runs.
    if (!ended)
        loop.exec();
    if (stopped)
        return StatusOf(*stopped);
    switch (ended->how) {
    case ScanEnd::How::OpenFailed:
        return ExitPortFailed;
    case ScanEnd::How::PortLost:
        std::fprintf(stderr, "vt480: %s: %s\n", qPrintable(inv.line.device),
                     qPrintable(ended->portError));
        return ExitPortFailed;
    case ScanEnd::How::Done:
    case ScanEnd::How::Cancelled:
        break;
    }
    if (ended->found == 0) {
        QStringList rates;
        for (const qint32 baud : inv.bauds)
            rates << QString::number(baud);
        std::fprintf(stderr, "vt480: no controller answered on %s at %s baud\n",
                     qPrintable(inv.line.device), qPrintable(rates.join(QStringLiteral(", "))));
        return ExitDeviceFault;
    }
    return ExitDone;
}

// The file the rows go to, opened to append; nothing (with the message said) when it cannot be,
// or when it starts with a header other than the one of these rows (the rows of one controller
// and those of several have different columns), as their columns would not match it.
std::FILE *OpenRows(const QString &path, const std::string &header, bool &startsNew)
{
    const QByteArray name = QFile::encodeName(path);
    std::FILE *file = std::fopen(name.constData(), "a+e");
    if (!file) {
        std::fprintf(stderr, "vt480: cannot write %s: %s\n", name.constData(),
                     std::strerror(errno));
        return nullptr;
    }
    struct stat info
    {
    };
    startsNew = ::fstat(::fileno(file), &info) != 0 || info.st_size == 0;
    if (!startsNew && !header.empty()) {
        std::string first(header.size(), '\0');
        std::rewind(file);
        first.resize(std::fread(first.data(), 1, first.size(), file));
        // Writing after reading wants a seek between; appending goes to the end regardless.
        std::fseek(file, 0, SEEK_END);
        if (first != header) {
            std::fprintf(stderr,
                         "vt480: %s has other columns than these rows (%s); give another "
                         "file\n",
                         name.constData(), header.substr(0, header.size() - 1).c_str());
            std::fclose(file);
            return nullptr;
        }
    }
    return file;
}

int Poll(Session &session, const Invocation &inv, std::FILE *rows, bool header)
{
    const ReplacedFile file(inv.output);
    PrometheusSink prometheus(file, inv.line.port.toStdString());
    PollRun run(session.exchange(), inv, rows,
                inv.format == Format::Prometheus ? &prometheus : nullptr);
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &run, &PollRun::stop);
    std::optional<int> status;
    QObject::connect(&run, &PollRun::ended, &run, [&](int s) {
        status = s;
        QCoreApplication::exit(s);
    });
    run.start(header);
    // The run may end before the loop runs (a port already gone), and exit() is lost then.
    if (!status)
        QCoreApplication::exec();
    return status.value_or(ExitDone);
}

} // namespace

int RunCommand(const Invocation &inv)
{
    // An output file is checked before the line is touched: a wrong path is a usage error.
    std::FILE *rows = stdout;
    bool header = true;
    if (inv.command == Command::Poll && inv.format == Format::Prometheus) {
        std::string error;
        if (!ReplacedFile(inv.output).check(error)) {
            std::fprintf(stderr, "vt480: %s\n", error.c_str());
            return ExitUsage;
        }
    } else if (inv.command == Command::Poll && !inv.output.isEmpty()) {
        rows = OpenRows(inv.output, RowFormat(inv.format, inv.pollAddresses.size() > 1).header(),
                        header);
        if (!rows)
            return ExitUsage;
    }
    Session session(inv.line);
    int status = ExitPortFailed;
    if (inv.command == Command::Scan) {
        status = Scan(session, inv);
    } else if (session.open(inv.line.baud)) {
        switch (inv.command) {
        case Command::Read:
            status = Read(session, inv);
            break;
        case Command::Poll:
            status = Poll(session, inv, rows, header);
            break;
        case Command::Set:
            status = Set(session, inv);
            break;
        case Command::Address:
            status = Address(session, inv);
            break;
        case Command::ChangeAddress:
            status = ChangeAddress(session, inv);
            break;
        case Command::Info:
            status = Info(session, inv);
            break;
        case Command::Scan:
            break;
        }
    }
    if (rows != stdout)
        std::fclose(rows);
    return status;
}

} // namespace vt480::cli
