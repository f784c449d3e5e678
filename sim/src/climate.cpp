#include "sim/climate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt480::sim {

namespace {

constexpr int Centre = 235;     // 23.5 degrees
constexpr double Swing = 20;    // +- 2.0 degrees
constexpr double Period = 180;  // seconds for one swing
constexpr double StepEvery = 2; // seconds between steps of the walk
constexpr int WalkLimit = 5;    // the walk stays within +- 0.5 degrees

} // namespace

int Climate::sensorAt(double seconds)
{
    while (seconds - m_lastStep >= StepEvery) {
        m_lastStep += StepEvery;
        const int step = std::uniform_int_distribution<int>(-1, 1)(m_random);
        m_walk = std::clamp(m_walk + step, -WalkLimit, WalkLimit);
    }
    const double swing = Swing * std::sin(2 * std::numbers::pi * seconds / Period);
    return Centre + static_cast<int>(std::lround(swing)) + m_walk;
}

} // namespace vt480::sim
