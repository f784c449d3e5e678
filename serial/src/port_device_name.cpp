#include "serial/qt_serial_control.h"

namespace vt480 {

QString PortDeviceName(int n)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    // Adapters get names the port number cannot predict (/dev/ttyUSB0, /dev/ttyACM0), so the
    // environment may name the device; otherwise COMn is the kernel's n-th 8250/16550 port.
    const QString variable = QStringLiteral("VT480_COM%1").arg(n);
    const QString path = qEnvironmentVariable(variable.toLatin1().constData());
    if (!path.isEmpty())
        return path;
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

} // namespace vt480
