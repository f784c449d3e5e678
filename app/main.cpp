#include "app/window_view.h"
#include "serial/qt_serial_control.h"
#include "window/frm_main.h"

#include <QApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = {-1, -1};

void OnTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalFds[0], &byte, 1);
}

// SIGTERM and SIGINT close the window through the event loop, as a click on its close box does.
void QuitOnTerminate(QApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalFds[1], &byte, 1);
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace
#endif

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vt480-console"));
    // Message boxes and tooltips speak the window's font, which carries the Chinese texts.
    QApplication::setFont(vt480::frmMain::WindowFont());
#ifdef Q_OS_UNIX
    QuitOnTerminate(app);
#endif

    vt480::frmMain form;
    vt480::QtSerialControl comm;
    vt480::ModalMessageBoxes boxes;
    vt480::WindowConsole console(form, comm, boxes);

    // Start-up runs before the window is first shown; it opens COM1 when it can.
    console.Form_Load();
    form.show();
    return app.exec();
}
