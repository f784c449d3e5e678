#pragma once

#include <QIODevice>
#include <QString>

#include <functional>

namespace vt480 {

// Writes a file whole or not at all: into a temporary file beside it, which takes the file's
// name only once everything is written. A failed save leaves an old file as it was and no new
// file behind. False, with why in the window's words in reason, when it failed.
bool SaveWhole(const QString &path, const std::function<bool(QIODevice &)> &write,
               QString *reason = nullptr);

} // namespace vt480
