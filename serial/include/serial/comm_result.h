#pragma once

#include <QString>

namespace vt480 {

enum class CommError {
    None,
    NoSuchDevice,     // the device does not exist (an adapter not plugged in)
    PermissionDenied, // the user may not open the device (on Linux: not in the dialout group)
    Busy,             // another program holds the port
    NameTooLong,      // the device's name is too long for the port's lock file
    InvalidPort,      // a CommPort outside 1 .. 25
    InvalidSettings,  // a Settings text that is not "<baud>,N,8,1"
    NotOpen,          // an operation that needs the open port
    AlreadyOpen,      // CommPort or Settings changed while open
    InvalidValue,     // a property value out of its range
    WriteFailed,
    Other,
};

// The outcome of one operation on a port: ok, or the error with the system's reason.
struct CommResult
{
    CommError error = CommError::None;
    QString reason;
    bool ok() const { return error == CommError::None; }
    explicit operator bool() const { return ok(); }
};

} // namespace vt480
