#pragma once

#include <QString>

namespace vt480 {

// The device that COMn opens: on Windows the port's own name; on Linux the path in the environment
// variable VT480_COM<n> when it is set, otherwise /dev/ttyS<n-1>.
QString PortDeviceName(int n);

// What the system says of a device before anyone opens it.
struct DeviceStatus
{
    bool present = false; // the device is there now (a serial port with hardware behind it)
    bool mayOpen = false; // this user may read and write it
};
DeviceStatus StatusOf(const QString &device);

} // namespace vt480
