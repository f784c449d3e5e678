#pragma once

#include <QJsonObject>
#include <string>

namespace vt480::bench {

// How one polling run is set up.
struct PollSetup
{
    int baud = 9600;
    double seconds = 20;
    int intervalMs = 50;
    int registers = 7;
    std::string simPath; // the vt480-sim program
};

// The console (window, handlers and serial control over Qt SerialPort, offscreen) polling
// vt480-sim for setup.seconds; runs in a process of its own so that its CPU time and peak memory
// are the console's alone. Returns the figures, or an object with "error".
QJsonObject RunConsole(int argc, char **argv, const PollSetup &setup);

// mbpoll polling the same kind of simulator for the same time.
QJsonObject RunMbpoll(const PollSetup &setup);

} // namespace vt480::bench
