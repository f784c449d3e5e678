#pragma once

#include <QJsonObject>
#include <string>
#include <sys/types.h>

namespace vt480::bench {

// How one polling run is set up.
struct PollSetup
{
    int baud = 9600;
    double seconds = 20;
    int intervalMs = 50;
    int registers = 7;
    std::string simPath;   // the vt480-sim program
    pid_t xServer = -1;    // the X server the console paints on, if any: its CPU time is counted
    bool noMitShm = false; // the window's repaints go to the X server inside the requests
};

// The console (window, handlers and serial control over Qt SerialPort, offscreen) polling
// vt480-sim for setup.seconds; runs in a process of its own so that its CPU time and peak memory
// are the console's alone. Returns the figures, or an object with "error".
QJsonObject RunConsole(int argc, char **argv, const PollSetup &setup);

// mbpoll polling a simulator of its own for the same time; meant to run beside RunConsole, in
// the same minute, so that both meet the same load of the machine.
QJsonObject RunMbpoll(const PollSetup &setup);

// The program itself (vt480-console) started against a simulator of its own, as the operator
// starts it: its window shown, COM1 opened at start-up; its peak resident memory (VmHWM) over a
// few seconds, read from its /proc entry. Returns {"peak_rss_mb"} or an object with "error".
QJsonObject RunProgram(const PollSetup &setup, const std::string &program);

// A bare precise Qt timer at the cycle's interval, no window and no line, for setup.seconds: how
// evenly this machine wakes a Qt program, to hold the console's ticks against.
QJsonObject RunBareTimer(int argc, char **argv, const PollSetup &setup);

} // namespace vt480::bench
