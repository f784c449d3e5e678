/*
 * Finds out what the running system says about its serial devices and turns it into a device for
 * each port number. SystemPorts lists the detected ports, and PortTargets hands such a list and
 * the environment's overrides to AssignPorts, which makes the choice. Nothing is cached here, so
 * each call looks afresh.
 */
#include "serial/port_devices.h"

#include "serial/network_device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

#include <cstdlib>
#include <map>
#include <memory>

namespace vt480 {
namespace {

#ifndef Q_OS_WIN
// The device VT480_COM<n> names.
QString OverrideOf(int n)
{
    return DeviceNameOf(qgetenv(("VT480_COM" + QByteArray::number(n)).constData()));
}

// The lasting names that udev gives serial devices, by the device each leads to.
QHash<QString, QString> ByIdNames()
{
    QHash<QString, QString> names;
    const QDir links(QStringLiteral("/dev/serial/by-id"));
    // Without System, links that lead to device nodes would be left out.
    const QFileInfoList entries =
        links.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : entries) {
        // A dangling link has no canonical path and is skipped; of two links to one device, the
        // later entry wins.
        const QString device = link.canonicalFilePath();
        if (!device.isEmpty())
            names.insert(device, link.absoluteFilePath());
    }
    return names;
}

// The kernel's type of a serial port (/sys/class/tty/NAME/type); empty where it gives none.
QByteArray KernelTypeOf(const QString &name)
{
    QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(name));
    return type.open(QIODevice::ReadOnly) ? type.readAll() : QByteArray();
}
#endif

} // namespace

QList<SystemPort> SystemPorts()
{
    QList<SystemPort> ports;
#ifndef Q_OS_WIN
    const QHash<QString, QString> byId = ByIdNames();
    const QList<QSerialPortInfo> available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : available) {
        const QString name = info.portName();
        // The location is resolved just as the link targets were, so the two paths can match; a
        // port without a link gets an empty name.
        ports.append({name, KindOf(name, KernelTypeOf(name)),
                      byId.value(QFileInfo(info.systemLocation()).canonicalFilePath())});
    }
#endif
    return ports;
}

QList<PortTarget> PortTargets(const PortList &ports)
{
#ifdef Q_OS_WIN
    Q_UNUSED(ports);
    QList<PortTarget> targets;
    for (int n = 1; n <= kComPorts; ++n)
        targets.append(PortTarget{QStringLiteral("COM%1").arg(n)});
    return targets;
#else
    std::map<int, QString> overrides;
    for (int n = 1; n <= kComPorts; ++n)
        overrides.emplace(n, OverrideOf(n));
    return AssignPorts(ports ? ports() : QList<SystemPort>(), overrides, QDir::currentPath());
#endif
}

QString PortDeviceName(int n)
{
    // A number outside the list gives a default target and so an empty name.
    return PortTargets().value(n - 1).device;
}

DeviceStatus StatusOf(const QString &device)
{
    if (IsNetworkDeviceName(device)) {
        const bool wellFormed = ParseNetworkDevice(device).device.has_value();
        return {wellFormed, wellFormed, true};
    }
#ifdef Q_OS_WIN
    const bool present = !QSerialPortInfo(device).isNull();
    return {present, present};
#else
    if (!IsDevicePath(device))
        return {};
    const QFileInfo node(device);
    if (!node.exists())
        return {};
    // Linux keeps /dev/ttyS nodes for serial ports with no UART behind them.
    const QString name = QFileInfo(node.canonicalFilePath()).fileName();
    // The link was resolved first because sysfs goes by kernel names. A ttyS4 whose type reads 0
    // is not present, although its node exists.
    const bool present = KindOf(name, KernelTypeOf(name)) != PortKind::NoUart;
    return {present, node.isReadable() && node.isWritable()};
#endif
}

// Decoding can lose bytes that the locale's encoding cannot represent. When encoding the text
// again does not give back the raw bytes, the path is resolved from those bytes, since the device
// behind a link may have a name that survives; failing that, the lossy text is returned.
QString DeviceNameOf(const QByteArray &raw)
{
#ifdef Q_OS_WIN
    return QFile::decodeName(raw);
#else
    const QString text = QFile::decodeName(raw);
    if (QFile::encodeName(text) == raw)
        return text;
    QByteArray path = raw;
    switch (FormOf(text)) {
    case NameForm::NotAPath:
        return text;
    case NameForm::FromDeviceDirectory:
        path.prepend("/dev/");
        break;
    case NameForm::Absolute:
    case NameForm::FromWorkingDirectory:
        break;
    }
    // realpath allocates its result with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(path.constData(), nullptr), &std::free);
    if (!resolved)
        return text;
    const QByteArray real(resolved.get());
    const QString decoded = QFile::decodeName(real);
    return QFile::encodeName(decoded) == real ? decoded : text;
#endif
}

} // namespace vt480
