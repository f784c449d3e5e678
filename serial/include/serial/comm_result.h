#pragma once

#include <QString>
#include <utility>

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
    CommResult() = default;
    CommResult(CommError error, QString reason, QString windowReason = {})
        : error(error), reason(std::move(reason)), windowReason(std::move(windowReason))
    {}

    CommError error = CommError::None;
    QString reason; // as the command line and the debug log give it
    // The reason in the window's language where it is the console's own words; empty where the
    // reason is the system's (Qt's catalogues put those in the window's language).
    QString windowReason;
    // What the window shows of the reason.
    QString shownReason() const { return windowReason.isEmpty() ? reason : windowReason; }
    bool ok() const { return error == CommError::None; }
    explicit operator bool() const { return ok(); }
};

} // namespace vt480
