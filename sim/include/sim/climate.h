#pragma once

#include <cstdint>
#include <random>

namespace vt480::sim {

// The sensor's reading in tenths of a degree: a slow swing around 23.5 with a small random walk
// on top, like a room that warms and cools. Times must not go backwards.
class Climate
{
public:
    explicit Climate(uint32_t seed) : m_random(seed) {}
    int sensorAt(double seconds);

private:
    std::mt19937 m_random;
    double m_lastStep = 0;
    int m_walk = 0;
};

} // namespace vt480::sim
