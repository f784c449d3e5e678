/*
 * Checks when the timer ticks, by counting its signal with a spy while the event loop runs. It
 * ticks while it is enabled and its interval is above zero, and changing either takes effect at
 * once. Waits that expect a tick allow five seconds for a slow machine, those that expect none
 * stay short.
 */
#include "console/cycle_timer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace vt480 {
namespace {

TEST(CycleTimer, TicksOnlyWhileEnabledWithAnIntervalAboveZero)
{
    CycleTimer timer;
    QSignalSpy ticks(&timer, &CycleTimer::Timer);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 0);
    EXPECT_FALSE(timer.isTicking());
    EXPECT_FALSE(ticks.wait(300)); // an interval of 0 never ticks

    timer.setInterval(20);
    EXPECT_TRUE(timer.isTicking());
    EXPECT_TRUE(ticks.wait(5000));

    timer.setEnabled(false);
    EXPECT_FALSE(timer.isTicking());
    ticks.clear();
    EXPECT_FALSE(ticks.wait(200));

    timer.setEnabled(true);
    EXPECT_TRUE(ticks.wait(5000));
    timer.setInterval(0);
    ticks.clear();
    EXPECT_FALSE(ticks.wait(200));
    timer.setInterval(-5);
    EXPECT_FALSE(timer.isTicking());
    EXPECT_FALSE(ticks.wait(200));
}

TEST(CycleTimer, ANewIntervalRestartsTheCount)
{
    CycleTimer timer;
    QSignalSpy ticks(&timer, &CycleTimer::Timer);
    timer.setInterval(3600000);
    // If the hour already begun had to run out first, the wait below would fail.
    timer.setInterval(20);
    EXPECT_EQ(timer.Interval(), 20);
    EXPECT_TRUE(ticks.wait(5000));
    timer.setInterval(3600000);
    ticks.clear();
    EXPECT_FALSE(ticks.wait(200));
}

} // namespace
} // namespace vt480
