#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

namespace vt480 {

std::optional<int> AnswerCommandLine(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // Long names only: the toolkit's own one-dash options (-platform, -display ...) pass through.
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    // Anything unknown is ignored, as the console has always done; parse() only reports it.
    parser.parse(args);

    // The text is written out here: the parser's own help text needs the application object,
    // which must not exist yet.
    QTextStream out(stdout);
    if (parser.isSet(help)) {
        out << "Usage: vt480-console [--help | --version]\n"
               "Service console for the VT480 temperature/humidity controller: Modbus RTU over a\n"
               "serial port. COMn opens the device named in the environment variable VT480_COMn;\n"
               "the other COM numbers name the serial ports the system has, USB adapters first.\n"
               "\n"
               "  --help     show this text and exit\n"
               "  --version  show the program's version and exit\n";
        return 0;
    }
    if (parser.isSet(version)) {
        out << "vt480-console " VT480_VERSION "\n";
        return 0;
    }
    return std::nullopt;
}

} // namespace vt480
