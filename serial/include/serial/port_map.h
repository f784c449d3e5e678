#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>

namespace vt480 {

constexpr int kComPorts = 25; // COM1 .. COM25, the entries of the port list

// The kinds of serial port the system reports, in the order COM numbers are given to them: what a
// technician plugs in comes first.
enum class PortKind {
    UsbSerial, // a USB serial adapter (ttyUSB*)
    CdcAcm,    // a USB CDC-ACM device (ttyACM*)
    OnBoard,   // an on-board port with a UART behind it (ttyS*)
    Other,     // any other serial port (ttyAMA*, rfcomm*, ...)
    NoUart,    // a port the kernel keeps with no UART behind it: it gets no COM number
};

// One serial port as the system reports it.
struct SystemPort
{
    QString name; // the kernel's name ("ttyUSB0"), or a path
    PortKind kind = PortKind::Other;
    QString byId; // its lasting name under /dev/serial/by-id, or empty
};

// What one COM number opens now.
struct PortTarget
{
    QString device; // an absolute path, or a name that is no path; empty: nothing is there
    QString byId;   // the device's name under /dev/serial/by-id, where the system gives one
    bool overridden = false; // VT480_COM<n> names it
};

// The kind of a port from its kernel name and the text of its kernel type (the contents of
// /sys/class/tty/NAME/type; empty where there is none).
PortKind KindOf(const QString &name, const QByteArray &kernelType);

// How Qt SerialPort reads a device name: "/dev/ttyUSB0" and "./link" are paths as they stand,
// any other name lies under /dev ("ttyUSB0", "pts/3"), and a name with a scheme
// ("tcp://host:502") is no path at all.
enum class NameForm { NotAPath, Absolute, FromWorkingDirectory, FromDeviceDirectory };
NameForm FormOf(const QString &name);
bool IsDevicePath(const QString &name);

// The absolute path of the file Qt SerialPort opens for the name, with the working directory
// given; a name that is no path comes back as it is.
QString DevicePath(const QString &name, const QString &workingDirectory);

// The lock file Qt SerialPort takes for a device while it holds it open ("LCK..ttyUSB0"). A name
// longer than a file name may be cannot be locked, and Qt then refuses the open.
constexpr int kLongestFileName = 255; // bytes, NAME_MAX
QString LockFileName(const QString &device);
bool LockFileNameFits(const QString &device);

// COM1 .. COM<count>: a number whose VT480_COM<n> is set (not empty) opens that device; the ports
// fill the other numbers in kind order, each kind by the number in its name; past the last port
// a number opens nothing.
QList<PortTarget> AssignPorts(QList<SystemPort> ports, const std::map<int, QString> &overrides,
                              const QString &workingDirectory, int count = kComPorts);

} // namespace vt480
