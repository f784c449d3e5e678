#include "app/command_line.h"
#include "app/monitor_windows.h"
#include "app/monitored_line.h"
#include "app/window_view.h"
#include "process/stop_signals.h"
#include "window/frm_main.h"
#include "window/window_language.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (const auto answered = vt480::AnswerCommandLine(argc, argv))
        return *answered;
    vt480::frmMain::PrepareDisplay();
    const auto app = vt480::StartApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vt480-console"));
    // Message boxes and tooltips speak the window's font, which carries the Chinese texts.
    QApplication::setFont(vt480::frmMain::WindowFont());
    // Qt's own texts (file dialogs, context menus, the buttons of message boxes) in the window's
    // Chinese.
    const vt480::WindowLanguage language;
    // SIGTERM and SIGINT close the window through the event loop, as a click on its close box does.
    vt480::StopSignals stopSignals;
    QObject::connect(&stopSignals, &vt480::StopSignals::stopRequested, app.get(), [] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });

    vt480::frmMain form;
    vt480::MonitoredLine line; // the serial port with the traffic log and the readings below it
    vt480::ModalMessageBoxes boxes;
    vt480::WindowConsole console(form, line.control(), boxes);
    vt480::MonitorWindows windows(form, line);

    // Start-up runs before the window is first shown; it opens COM1 when it can.
    console.Form_Load();
    form.show();
    return QApplication::exec();
}
