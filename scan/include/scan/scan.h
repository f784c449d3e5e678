#pragma once

#include "scan/exchange.h"
#include "serial/comm_result.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vt480 {

class Port;

// A scan waits less beyond the line's time than kMarginMs: a device that is there answers well
// within that.
inline constexpr int kScanMarginMs = 50;

// What a scan tries: each rate in turn; at each the address read (every controller answers it,
// whatever its address), then each address given that has not answered yet, one by one.
struct ScanPlan
{
    std::vector<qint32> bauds;
    std::vector<uint8_t> addresses; // read one by one after the address read; none: only that
    std::optional<int> timeoutMs;   // each attempt's wait; nothing: the line's time and the margin
    int retries = 0;
};

// One request of a scan: the address read (no address) or the register read of one address.
struct ScanStep
{
    qint32 baud = 0;
    std::optional<uint8_t> address;
    int done = 0;  // steps finished before this one
    int total = 0; // steps of the whole scan
};

// A controller that answered, with its device information as the window shows it (nothing when
// it did not answer that read well).
struct ScanFind
{
    qint32 baud = 0;
    uint8_t address = 0;
    std::optional<std::string> info;
};

// How a scan ended.
struct ScanEnd
{
    enum class How { Done, Cancelled, OpenFailed, PortLost };

    How how = How::Done;
    int found = 0;
    qint32 baud = 0;        // the rate it was at when it ended
    CommResult openFailure; // OpenFailed: why the port did not open at that rate
    QString portError;      // PortLost: why
    CommResult restored;    // what the line said when it was left as its owner wants it
};

// The line a scan runs on. It puts the line at each rate in turn and hands over the one port all
// requests go through, the same port for the whole scan; when the scan ends, it leaves the line
// as its owner wants it.
class ScanLine
{
public:
    virtual ~ScanLine() = default;
    // Opens the line at the rate (closing it first when open); the port's reason when it fails.
    virtual CommResult openAt(qint32 baud) = 0;
    virtual Port &port() = 0;
    // The scan is over, however it ended; the result says what became of the line.
    virtual CommResult finish() = 0;
};

// Finds the controllers on a line: at each rate of the plan the address read, then the register
// read of each address asked for, then the device information of each one that answered. A
// reply that is good, or a Modbus exception (a refusal is an answer too), marks a controller. It
// runs on the event loop and tells what it does as it goes; one request is on the line at a time.
class Scan : public QObject
{
    Q_OBJECT
public:
    Scan(ScanLine &line, ScanPlan plan, QObject *parent = nullptr);
    ~Scan() override;

    // Starts the first rate; every signal comes from the event loop from here on, apart from a
    // first open that fails, which ends the scan at once.
    void start();
    // Ends the scan now, the request on the line with it; finished() says Cancelled.
    void cancel();
    bool running() const { return m_running; }
    const ScanPlan &plan() const { return m_plan; }

    // The count of steps a plan takes, for a progress bar: one for the address read and one
    // for each address, at each rate.
    static int Steps(const ScanPlan &plan);

signals:
    void trying(const vt480::ScanStep &step);
    void found(const vt480::ScanFind &find);
    // Something came back to the address read and it was not a good reply: several controllers
    // answering at once garble it, so the address range finds them where this cannot.
    void addressReadSpoiled(qint32 baud, const vt480::Outcome &outcome);
    void finished(const vt480::ScanEnd &end);

private:
    enum class Phase { AddressRead, Registers, Info };

    void openRate();
    void nextAddress();
    void nextInfo();
    void ask(const Request &request);
    void onOutcome(const Outcome &outcome);
    void end(ScanEnd::How how, const CommResult &openFailure = {}, const QString &portError = {});

    ScanLine &m_line;
    ScanPlan m_plan;
    std::unique_ptr<Exchange> m_exchange;
    bool m_running = false;
    int m_run = 0; // counts the starts, so that a step queued by an earlier run is dropped
    Phase m_phase = Phase::AddressRead;
    size_t m_rate = 0;        // index into the plan's rates
    size_t m_address = 0;     // index into the plan's addresses
    std::set<uint8_t> m_here; // the addresses that answered at this rate
    std::set<uint8_t>::const_iterator m_infoOf;
    int m_done = 0;
    int m_found = 0;
};

} // namespace vt480
