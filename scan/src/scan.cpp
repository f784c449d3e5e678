#include "scan/scan.h"

#include "protocol/byte_span.h"
#include "protocol/decode.h"
#include "protocol/device.h"
#include "protocol/requests.h"

#include <QMetaObject>

namespace vt480 {

namespace {

// The device-information text of a good reply, as its box in the window would show it.
std::optional<std::string> InfoOf(const Outcome &outcome)
{
    if (!outcome.good())
        return std::nullopt;
    for (const BoxWrite &write : DecodeReply(ByteSpan(outcome.bytes), DevInfo, "0")) {
        if (write.target == BoxWrite::Target::TXTtype && write.action == BoxWrite::Action::SetText)
            return write.text;
    }
    return std::nullopt;
}

} // namespace

Scan::Scan(ScanLine &line, ScanPlan plan, QObject *parent)
    : QObject(parent), m_line(line), m_plan(std::move(plan))
{}

Scan::~Scan()
{
    if (m_running) {
        m_exchange->cancel();
        m_running = false;
        m_line.finish();
    }
}

int Scan::Steps(const ScanPlan &plan)
{
    return static_cast<int>(plan.bauds.size() * (1 + plan.addresses.size()));
}

void Scan::start()
{
    if (m_running)
        return;
    m_running = true;
    ++m_run;
    m_rate = 0;
    m_done = 0;
    m_found = 0;
    m_exchange = std::make_unique<Exchange>(m_line.port(), kDefaultBaud);
    connect(m_exchange.get(), &Exchange::finished, this, &Scan::onOutcome);
    openRate();
}

void Scan::cancel()
{
    if (!m_running)
        return;
    m_exchange->cancel();
    end(ScanEnd::How::Cancelled);
}

void Scan::openRate()
{
    if (m_rate >= m_plan.bauds.size()) {
        end(ScanEnd::How::Done);
        return;
    }
    const qint32 baud = m_plan.bauds[m_rate];
    if (const CommResult opened = m_line.openAt(baud); !opened) {
        end(ScanEnd::How::OpenFailed, opened);
        return;
    }
    m_exchange->setBaud(baud);
    m_here.clear();
    m_phase = Phase::AddressRead;
    const int run = m_run;
    emit trying(ScanStep{baud, std::nullopt, m_done, Steps(m_plan)});
    if (m_running && run == m_run)
        ask(AddressRead());
}

void Scan::nextAddress()
{
    const qint32 baud = m_plan.bauds[m_rate];
    while (m_address < m_plan.addresses.size()) {
        const uint8_t address = m_plan.addresses[m_address];
        if (!m_here.count(address)) {
            const int run = m_run;
            emit trying(ScanStep{baud, address, m_done, Steps(m_plan)});
            if (m_running && run == m_run)
                ask(RegisterRead(address, kReadFunction, 0, 1));
            return;
        }
        // Found by the address read already: the step is done without a request.
        ++m_address;
        ++m_done;
    }
    m_phase = Phase::Info;
    m_infoOf = m_here.cbegin();
    nextInfo();
}

void Scan::nextInfo()
{
    if (m_infoOf == m_here.cend()) {
        ++m_rate;
        openRate();
        return;
    }
    ask(DeviceInfoRead(*m_infoOf));
}

void Scan::ask(const Request &request)
{
    const qint32 baud = m_plan.bauds[m_rate];
    m_exchange->start(request, ReplyTimeout(request, baud, m_plan.timeoutMs, kScanMarginMs),
                      m_plan.retries);
}

void Scan::onOutcome(const Outcome &outcome)
{
    if (!m_running)
        return;
    if (outcome.end == Outcome::End::PortLost) {
        end(ScanEnd::How::PortLost, {}, outcome.portError);
        return;
    }
    const int run = m_run;
    const qint32 baud = m_plan.bauds[m_rate];
    // Each step's state moves on before its signal: a receiver may cancel the scan, or start
    // it again, from the signal.
    switch (m_phase) {
    case Phase::AddressRead:
        ++m_done;
        m_phase = Phase::Registers;
        m_address = 0;
        if (outcome.good())
            m_here.insert(static_cast<uint8_t>(outcome.bytes[0]));
        else if (outcome.check.received > 0)
            emit addressReadSpoiled(baud, outcome);
        break;
    case Phase::Registers:
        ++m_done;
        if (outcome.good() || (outcome.end == Outcome::End::Reply &&
                               outcome.check.verdict == ReplyVerdict::Exception))
            m_here.insert(m_plan.addresses[m_address]);
        ++m_address;
        break;
    case Phase::Info: {
        ++m_found;
        const ScanFind find{baud, *m_infoOf, InfoOf(outcome)};
        ++m_infoOf;
        emit found(find);
        break;
    }
    }
    // A receiver of the signals above may have cancelled the scan, or started it again.
    if (!m_running || run != m_run)
        return;
    // The next request waits for the event loop, so that a long range does not nest calls.
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            // A scan cancelled and started again meanwhile is another run.
            if (!m_running || run != m_run)
                return;
            if (m_phase == Phase::Registers)
                nextAddress();
            else
                nextInfo();
        },
        Qt::QueuedConnection);
}

void Scan::end(ScanEnd::How how, const CommResult &openFailure, const QString &portError)
{
    ScanEnd result;
    result.how = how;
    result.found = m_found;
    result.baud = m_rate < m_plan.bauds.size() ? m_plan.bauds[m_rate] : 0;
    result.openFailure = openFailure;
    result.portError = portError;
    m_running = false;
    result.restored = m_line.finish();
    emit finished(result);
}

} // namespace vt480
