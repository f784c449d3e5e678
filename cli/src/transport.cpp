/*
 * Creates a DevicePort, tries to open it and hands it over with the result, even after failure.
 */
#include "transport.h"

#include "serial/device_port.h"

namespace vt480::cli {

OpenedPort OpenPort(const QString &device, const LineSettings &settings)
{
    OpenedPort opened;
    opened.port = std::make_unique<DevicePort>();
    opened.result = opened.port->open(device, settings);
    return opened;
}

} // namespace vt480::cli
