#pragma once

#include "app/language.h"

#include <QApplication>

#include <memory>
#include <optional>

namespace vt480 {

// What the command line asks of the console before any window or port is touched.
struct CommandLineAnswer
{
    // The program ends at once with this code: --help or --version answered on standard output
    // (both work without a display), or a mistake in --language said on standard error.
    std::optional<int> exitCode;
    std::optional<Language> language; // --language zh|en
};

// Every argument besides --help, --version and --language is left to the toolkit or ignored.
CommandLineAnswer AnswerCommandLine(int argc, char *argv[]);

// The exit status of a mistake in the console's use.
constexpr int kExitUsage = 2;

// The exit status of a console that cannot start where it was started (no display), as for a
// mistake in its use.
constexpr int kExitNoDisplay = kExitUsage;

// The application object, or, when no display can be reached, one line on standard error that
// names the ways to get one and the end of the program with kExitNoDisplay. The toolkit's own
// words for that case (a reinstall advice, then an abort) are not passed on.
std::unique_ptr<QApplication> StartApplication(int &argc, char *argv[]);

} // namespace vt480
