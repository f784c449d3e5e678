/*
 * Answers the command line first, so that --help, --version and a bad --language end the program
 * before the application object needs a display; the language is then chosen before the first
 * window is made.
 */
#include "app/command_line.h"
#include "app/language.h"
#include "app/program.h"
#include "process/stop_signals.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    const vt480::CommandLineAnswer answer = vt480::AnswerCommandLine(argc, argv);
    if (answer.exitCode)
        return *answer.exitCode;
    const auto app = vt480::StartApplication(argc, argv);
    vt480::PrepareApplication();
    const vt480::LanguageChoice language =
        vt480::ChooseLanguage(vt480::ProcessLanguageSources(answer.language));
    if (!language.warning.isEmpty())
        std::fprintf(stderr, "vt480-console: %s\n", qPrintable(language.warning));
    // SIGTERM and SIGINT close the window through the event loop, as a click on its close box does.
    vt480::StopSignals stopSignals;
    QObject::connect(&stopSignals, &vt480::StopSignals::stopRequested, app.get(), [] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });

    // Declared after app and so destroyed before it, while the application its translations are
    // installed on still exists.
    vt480::Program program(language.language);
    program.Start();
    return QApplication::exec();
}
