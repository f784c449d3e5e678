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

CommandLineAnswer AnswerCommandLine(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // Long names only: the toolkit's own one-dash options (-platform, -display ...) pass through.
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption language(QStringLiteral("language"), QString(),
                                      QStringLiteral("zh|en"));
    parser.addOptions({help, version, language});
    // Anything unknown is ignored, as the console has always done; parse() only reports it.
    parser.parse(args);

    // The text is written out here: the parser's own help text needs the application object,
    // which must not exist yet.
    QTextStream out(stdout);
    if (parser.isSet(help)) {
        out << "Usage: vt480-console [--help | --version | --language zh|en]\n"
               "Service console for the VT480 temperature/humidity controller: Modbus RTU over a\n"
               "serial port. COMn opens the device named in the environment variable VT480_COMn;\n"
               "the other COM numbers name the serial ports the system has, USB adapters first.\n"
               "It needs a display; without one, use vt480, the command-line program.\n"
               "\n"
               "  --help            show this text and exit\n"
               "  --version         show the program's version and exit\n"
               "  --language zh|en  the window in Chinese or English; without it, the language\n"
               "                    VT480_LANGUAGE names, else the desktop's (Chinese where none\n"
               "                    is set or it is C or POSIX, English where it is another)\n";
        return {0, std::nullopt};
    }
    if (parser.isSet(version)) {
        out << "vt480-console " VT480_VERSION "\n";
        return {0, std::nullopt};
    }

    CommandLineAnswer answer;
    // The parser leaves the option unset when its value is missing (the last argument).
    if (parser.isSet(language) || args.contains(QStringLiteral("--language"))) {
        const QString name = parser.isSet(language) ? parser.value(language) : QString();
        answer.language = LanguageNamed(name);
        if (!answer.language) {
            QTextStream err(stderr);
            err << (name.isEmpty() ? QStringLiteral("vt480-console: --language needs a value: "
                                                    "zh or en\n")
                                   : QStringLiteral("vt480-console: --language takes zh or en, "
                                                    "not '%1'\n")
                                         .arg(name));
            answer.exitCode = kExitUsage;
        }
    }
    return answer;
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
