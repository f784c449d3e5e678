// vt480: the controller from the command line, for scripts, logging and the production line.

#include "command_line.h"
#include "commands.h"

#include "serial/port_devices.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// The command line as Qt decodes it, but with the device that --port names taken from its bytes
// as they stand, as VT480_COMn's are: a name that is not UTF-8 would not survive decoding.
QStringList Arguments(int argc, char **argv)
{
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != argc)
        return arguments;
    const auto device = [](const char *bytes) { return vt480::DeviceNameOf(QByteArray(bytes)); };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--")
            break;
        if ((arg == "--port" || arg == "-p") && i + 1 < argc) {
            ++i;
            arguments[i] = device(argv[i]);
        } else if (arg.starts_with("--port=")) {
            arguments[i] = QStringLiteral("--port=") + device(argv[i] + 7);
        } else if (arg.starts_with("-p") && arg.size() > 2 && arg[2] != '-') {
            arguments[i] = QStringLiteral("-p") + device(argv[i] + 2);
        }
    }
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing here needs GLib's main loop (no widgets, no desktop); Qt's own event dispatcher
    // costs less at each of the many wake-ups a poll makes, one for every byte of a reply.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vt480"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VT480_VERSION));

    // A reader that closes the pipe shows as EPIPE on the next write, which each command answers
    // in its own way, instead of ending the program with SIGPIPE before it can.
    std::signal(SIGPIPE, SIG_IGN);
    // Ctrl+C and SIGTERM end the program at once, whatever it waits for (a reply, a connection),
    // even where it was started with them ignored (a job a script put in the background); a poll
    // catches them once its port is open, to end with its summary.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    const vt480::cli::Parsed parsed = vt480::cli::ParseCommandLine(Arguments(argc, argv));
    if (!parsed.invocation) {
        const QByteArray out = parsed.out.toLocal8Bit();
        if ((std::fputs(out.constData(), stdout) < 0 || std::fflush(stdout) != 0) &&
            errno != EPIPE) {
            std::fprintf(stderr, "vt480: writing the output failed: %s\n", std::strerror(errno));
            return vt480::cli::ExitDeviceFault;
        }
        std::fputs(parsed.error.toLocal8Bit().constData(), stderr);
        return parsed.exitStatus;
    }
    return vt480::cli::RunCommand(*parsed.invocation);
}
