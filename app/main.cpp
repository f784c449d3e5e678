#include "app/command_line.h"
#include "app/program.h"
#include "process/stop_signals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (const auto answered = vt480::AnswerCommandLine(argc, argv))
        return *answered;
    const auto app = vt480::StartApplication(argc, argv);
    vt480::PrepareApplication();
    // SIGTERM and SIGINT close the window through the event loop, as a click on its close box does.
    vt480::StopSignals stopSignals;
    QObject::connect(&stopSignals, &vt480::StopSignals::stopRequested, app.get(), [] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });

    vt480::Program program;
    program.Start();
    return QApplication::exec();
}
