// vt480: the controller from the command line, for scripts, logging and the production line.

#include "command_line.h"
#include "commands.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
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
