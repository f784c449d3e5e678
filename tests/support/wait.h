#pragma once

// Waiting in tests and benchmarks that run the Qt event loop.

#include <QtCore/qtestsupport_core.h>

namespace vt480::test {

// Runs the Qt event loop until condition() holds or boundMs have passed; whether it holds.
template <typename Condition> bool WaitFor(Condition condition, int boundMs = 5000)
{
    return QTest::qWaitFor(condition, boundMs);
}

// Runs the Qt event loop for ms milliseconds, for the cases where nothing is expected to happen.
inline void Spin(int ms)
{
    QTest::qWait(ms);
}

} // namespace vt480::test
