#pragma once

#include <QApplication>

#include <memory>
#include <optional>

namespace vt480 {

// Answers --help and --version on standard output before any window or port is touched, so
// both work without a display. Returns the program's exit code when one of them was asked for,
// nothing when the console should start; every other argument is left to the toolkit or ignored.
std::optional<int> AnswerCommandLine(int argc, char *argv[]);

// The exit status of a console that cannot start where it was started (no display), as for a
// mistake in its use.
constexpr int kExitNoDisplay = 2;

// The application object, or, when no display can be reached, one line on standard error that
// names the ways to get one and the end of the program with kExitNoDisplay. The toolkit's own
// words for that case (a reinstall advice, then an abort) are not passed on.
std::unique_ptr<QApplication> StartApplication(int &argc, char *argv[]);

} // namespace vt480
