#pragma once

#include "serial/port_map.h"

#include <QList>
#include <QString>

#include <functional>

namespace vt480 {

// The serial ports the system reports now; a test gives a list of its own in their place.
using PortList = std::function<QList<SystemPort>()>;
QList<SystemPort> SystemPorts();

// What COM1 .. COM25 open now, read afresh from the ports and the environment: on Windows each
// COMn is the port of that name; on Linux VT480_COM<n> names the device of its number, and the
// ports fill the other numbers (see AssignPorts).
QList<PortTarget> PortTargets(const PortList &ports = SystemPorts);

// The device that COMn opens now among the system's ports; empty when nothing is there.
QString PortDeviceName(int n);

// A device name given as bytes (an environment variable, a command-line argument). They are
// decoded as file names are; a name that is not UTF-8 does not survive the way back to bytes, so
// it stands for the file it leads to, whose name the kernel gives in plain text (a link to
// /dev/pts/3 opens /dev/pts/3).
QString DeviceNameOf(const QByteArray &raw);

// What the system says of a device before anyone opens it.
struct DeviceStatus
{
    bool present = false; // the device is there now (a serial port with hardware behind it)
    bool mayOpen = false; // this user may read and write it
    // A serial device server named by a tcp:// or rtu+tcp:// URL: nothing is probed before the
    // open connects, so it counts as present whenever the URL is well formed.
    bool network = false;
};
DeviceStatus StatusOf(const QString &device);

} // namespace vt480
