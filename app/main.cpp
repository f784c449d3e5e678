#include "app/command_line.h"
#include "app/quit_on_signal.h"
#include "app/window_view.h"
#include "serial/qt_serial_control.h"
#include "window/frm_main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (const auto answered = vt480::AnswerCommandLine(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vt480-console"));
    // Message boxes and tooltips speak the window's font, which carries the Chinese texts.
    QApplication::setFont(vt480::frmMain::WindowFont());
    vt480::QuitOnTerminate(app);

    vt480::frmMain form;
    vt480::QtSerialControl comm;
    vt480::ModalMessageBoxes boxes;
    vt480::WindowConsole console(form, comm, boxes);

    // Start-up runs before the window is first shown; it opens COM1 when it can.
    console.Form_Load();
    form.show();
    return app.exec();
}
