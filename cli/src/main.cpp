// vt480: the controller from the command line, for scripts, logging and the production line.

#include "command_line.h"
#include "commands.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Nothing here needs GLib's main loop (no widgets, no desktop); Qt's own event dispatcher
    // costs less at each of the many wake-ups a poll makes, one for every byte of a reply.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vt480"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VT480_VERSION));

    const vt480::cli::Parsed parsed = vt480::cli::ParseCommandLine(QCoreApplication::arguments());
    if (!parsed.invocation) {
        std::fputs(parsed.out.toLocal8Bit().constData(), stdout);
        std::fputs(parsed.error.toLocal8Bit().constData(), stderr);
        return parsed.exitStatus;
    }
    return vt480::cli::RunCommand(*parsed.invocation);
}
