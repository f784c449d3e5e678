#pragma once

#include "scan/scan.h"
#include "serial/port.h"

#include <QString>

namespace vt480 {

class SerialControl;

// The window's line lent to a scan: the serial control's port, put at each rate through the
// control, as the baud list does. The control raises no receive event while it is lent, and
// afterwards the line is as it was: the same rate, open or closed as before, the control's
// receive threshold restored.
class ControlLine final : public ScanLine
{
public:
    explicit ControlLine(SerialControl &control);
    ~ControlLine() override;

    CommResult openAt(qint32 baud) override;
    Port &port() override;
    CommResult finish() override;

private:
    class Lent;

    SerialControl &m_control;
    std::unique_ptr<Lent> m_port;
    bool m_lent = false;
    bool m_wasOpen = false;
    QString m_settings;
    int16_t m_rThreshold = 0;
};

} // namespace vt480
