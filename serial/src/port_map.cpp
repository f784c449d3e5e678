/*
 * Decides which device each port number stands for, working only on the names, kinds and overrides
 * passed in and never asking the file system. AssignPorts drops and sorts the detected ports, then
 * deals them out to the numbers that have no override. Every name it assigns goes through
 * DevicePath, which relies on FormOf to tell how the name is to be read.
 */
#include "serial/port_map.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <tuple>

namespace vt480 {
namespace {

// The number a kernel name ends in ("ttyUSB10" is 10), and the name before it.
std::pair<QString, qulonglong> SplitNumber(const QString &name)
{
    qsizetype digits = name.size();
    while (digits > 0 && name[digits - 1].isDigit())
        --digits;
    bool ok = false;
    const qulonglong number = name.mid(digits).toULongLong(&ok);
    // A name with no number, or one too large to hold, gets the highest value and so sorts after
    // its numbered siblings.
    return {name.left(digits), ok ? number : std::numeric_limits<qulonglong>::max()};
}

bool ComesBefore(const SystemPort &a, const SystemPort &b)
{
    const auto [stemA, numberA] = SplitNumber(a.name);
    const auto [stemB, numberB] = SplitNumber(b.name);
    // Numbers are compared as numbers, so ttyUSB2 comes before ttyUSB10; the full name settles
    // ties such as ttyS1 and ttyS01.
    return std::tie(a.kind, stemA, numberA, a.name) < std::tie(b.kind, stemB, numberB, b.name);
}

QString ParentOf(const QString &directory)
{
    const qsizetype slash = directory.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : directory.left(slash);
}

} // namespace

// The USB names are tested before the kernel type, so a type of 0 never rules such an adapter out.
// An unreadable type arrives empty, which is not 0, so a ttyS port then still counts as on board.
PortKind KindOf(const QString &name, const QByteArray &kernelType)
{
    if (name.startsWith(QLatin1String("ttyUSB")))
        return PortKind::UsbSerial;
    if (name.startsWith(QLatin1String("ttyACM")))
        return PortKind::CdcAcm;
    // The kernel keeps serial ports that no UART answers as of type 0 (unknown).
    if (kernelType.trimmed() == "0")
        return PortKind::NoUart;
    if (name.startsWith(QLatin1String("ttyS")))
        return PortKind::OnBoard;
    return PortKind::Other;
}

NameForm FormOf(const QString &name)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (scheme.match(name).hasMatch())
        return NameForm::NotAPath;
    if (name.startsWith(QLatin1Char('/')))
        return NameForm::Absolute;
    if (name.startsWith(QLatin1String("./")) || name.startsWith(QLatin1String("../")))
        return NameForm::FromWorkingDirectory;
    return NameForm::FromDeviceDirectory;
}

bool IsDevicePath(const QString &name)
{
    return FormOf(name) != NameForm::NotAPath;
}

// From /home/u, the name "./../x" first loses "./", then "../" moves the directory up to /home,
// giving /home/x.
QString DevicePath(const QString &name, const QString &workingDirectory)
{
    switch (FormOf(name)) {
    case NameForm::NotAPath:
    case NameForm::Absolute:
        return name;
    case NameForm::FromDeviceDirectory:
        return QStringLiteral("/dev/") + name;
    case NameForm::FromWorkingDirectory:
        break;
    }
    // Only the leading "./" and "../" are resolved: the working directory has no symbolic links
    // in it, so its parent is the real one, while a ".." further on may follow a link.
    QString directory = workingDirectory;
    QString rest = name;
    for (;;) {
        if (rest.startsWith(QLatin1String("./"))) {
            rest.remove(0, 2);
        } else if (rest.startsWith(QLatin1String("../"))) {
            rest.remove(0, 3);
            directory = ParentOf(directory);
        } else {
            break;
        }
        // Doubled slashes go too, or a "../" behind them would not be recognised.
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
    }
    if (rest.isEmpty())
        return directory;
    // The root directory already ends in a slash.
    return directory.endsWith(QLatin1Char('/')) ? directory + rest
                                                : directory + QLatin1Char('/') + rest;
}

// Qt names the lock after the device: the path without its leading /dev/, every slash an
// underscore.
QString LockFileName(const QString &device)
{
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

bool LockFileNameFits(const QString &device)
{
    // The limit is on bytes, not characters, and an accented letter may take more than one byte
    // once encoded.
    return QFile::encodeName(LockFileName(device)).size() <= kLongestFileName;
}

// With ttyUSB10 and ttyUSB2 detected and port 1 overridden as ttyACM0, port 1 is /dev/ttyACM0,
// port 2 /dev/ttyUSB2 and port 3 /dev/ttyUSB10. An empty override counts as none.
QList<PortTarget> AssignPorts(QList<SystemPort> ports, const std::map<int, QString> &overrides,
                              const QString &workingDirectory, int count)
{
    ports.removeIf([](const SystemPort &port) { return port.kind == PortKind::NoUart; });
    std::stable_sort(ports.begin(), ports.end(), ComesBefore);

    // Entry n - 1 belongs to port n. Numbers left over once the detected ports run out keep an
    // empty target.
    QList<PortTarget> targets(qMax(count, 0));
    auto next = ports.cbegin();
    for (int n = 1; n <= count; ++n) {
        PortTarget &target = targets[n - 1];
        const auto named = overrides.find(n);
        if (named != overrides.end() && !named->second.isEmpty()) {
            target.device = DevicePath(named->second, workingDirectory);
            target.overridden = true;
            for (const SystemPort &port : ports) {
                // Full paths are compared, so "ttyUSB0" and "/dev/ttyUSB0" both find the detected
                // port's lasting name.
                if (DevicePath(port.name, workingDirectory) == target.device)
                    target.byId = port.byId;
            }
        } else if (next != ports.cend()) {
            target.device = DevicePath(next->name, workingDirectory);
            target.byId = next->byId;
            // Only a number without an override uses up a detected port.
            ++next;
        }
    }
    return targets;
}

} // namespace vt480
