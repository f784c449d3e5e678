#include "scan/control_line.h"

#include "serial/serial_control.h"

namespace vt480 {

// The port as a scan sees it: the bytes below the control, the control's own open state, its
// writes and its emptying of the input, so that what the control counts stays true.
class ControlLine::Lent final : public Port
{
public:
    explicit Lent(SerialControl &control) : m_control(control)
    {
        connect(&control.port(), &Port::received, this, [this](const QByteArray &bytes) {
            if (m_control.PortOpen())
                emit received(bytes);
        });
        connect(&control.port(), &Port::eventOccurred, this, &Port::eventOccurred);
    }

    CommResult open(const QString &, const LineSettings &) override
    {
        return CommResult{CommError::AlreadyOpen, QStringLiteral("the line is lent to a scan")};
    }
    void close() override {}
    bool isOpen() const override { return m_control.PortOpen(); }
    CommResult write(const QByteArray &bytes) override { return m_control.Output(bytes); }
    void discardInput() override { m_control.setInBufferCount(0); }
    // Only a hint for the port below: the control keeps raising no receive event.
    void setReceiveThreshold(int bytes) override { m_control.port().setReceiveThreshold(bytes); }

private:
    SerialControl &m_control;
};

ControlLine::ControlLine(SerialControl &control)
    : m_control(control), m_port(std::make_unique<Lent>(control))
{}

ControlLine::~ControlLine()
{
    if (m_lent)
        finish();
}

CommResult ControlLine::openAt(qint32 baud)
{
    if (!m_lent) {
        m_lent = true;
        m_wasOpen = m_control.PortOpen();
        m_settings = m_control.Settings();
        m_rThreshold = m_control.RThreshold();
        m_control.setRThreshold(0);
    }
    m_control.setPortOpen(false);
    if (const CommResult set = m_control.setSettings(QStringLiteral("%1,N,8,1").arg(baud)); !set)
        return set;
    return m_control.setPortOpen(true);
}

Port &ControlLine::port()
{
    return *m_port;
}

CommResult ControlLine::finish()
{
    if (!m_lent)
        return {};
    m_lent = false;
    m_control.setPortOpen(false);
    CommResult result = m_control.setSettings(m_settings);
    if (result && m_wasOpen)
        result = m_control.setPortOpen(true);
    m_control.setRThreshold(m_rThreshold);
    return result;
}

} // namespace vt480
