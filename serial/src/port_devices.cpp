#include "serial/port_devices.h"

#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_WIN
#include <QSerialPortInfo>
#endif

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

DeviceStatus StatusOf(const QString &device)
{
#ifdef Q_OS_WIN
    const bool present = !QSerialPortInfo(device).isNull();
    return {present, present};
#else
    const QFileInfo node(device);
    if (!node.exists())
        return {};
    // Linux keeps /dev/ttyS nodes for serial ports with no UART behind them; the kernel reports
    // those as of type 0 (unknown).
    bool present = true;
    const QString name = QFileInfo(node.canonicalFilePath()).fileName();
    QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(name));
    if (type.open(QIODevice::ReadOnly))
        present = type.readAll().trimmed() != "0";
    return {present, node.isReadable() && node.isWritable()};
#endif
}

} // namespace vt480
