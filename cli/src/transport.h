#pragma once

#include "serial/port.h"

#include <memory>

namespace vt480::cli {

struct OpenedPort
{
    std::unique_ptr<Port> port; // open when result is ok
    CommResult result;
};

// Opens the device that --port named, at the settings. The one place that chooses the transport
// for a device name.
OpenedPort OpenPort(const QString &device, const LineSettings &settings);

} // namespace vt480::cli
