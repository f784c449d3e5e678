#include "app/command_line.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace vt480 {

namespace {

constexpr char kNoDisplay[] =
    "vt480-console: no display to open the window on: start it in a desktop session, under a "
    "virtual X server (xvfb-run -a vt480-console), or use vt480 for the command line\n";

// What the toolkit said while it connected to the display: kept until it is known whether the
// connection succeeded, then passed on (it did) or dropped (it did not: our line says it).
struct HeldMessage
{
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};
QList<HeldMessage> *g_held = nullptr;
QtMessageHandler g_previous = nullptr;

void HoldOrRefuse(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // A fatal message while the application object is being made can only be that no platform
    // plugin could start, which here means that no display could be reached.
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        std::fflush(stderr);
        ::_exit(kExitNoDisplay);
    }
    g_held->append({type, QByteArray(context.file), QByteArray(context.function),
                    QByteArray(context.category), context.line, text});
}

} // namespace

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
               "It needs a display; without one, use vt480, the command-line program.\n"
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

std::unique_ptr<QApplication> StartApplication(int &argc, char *argv[])
{
    QList<HeldMessage> held;
    g_held = &held;
    g_previous = qInstallMessageHandler(HoldOrRefuse);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(g_previous);
    g_held = nullptr;
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(message.file.constData(), message.line,
                                         message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    return app;
}

} // namespace vt480
