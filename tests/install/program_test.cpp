// The installed programs as one starts them: --version and --help answer at once, without a
// window or a display; the running console hands no descriptor to the programs it starts, and
// leaves the charts to its trend module.

#include "installed.h"
#include "pty_pair.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace vt480::install {
namespace {

// An environment in which no window can open: no display of any kind, and the X11 platform
// asked for, so the toolkit aborts if the program starts it at all.
QProcessEnvironment NoDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

using ProgramTest = InstallTest;

TEST_F(ProgramTest, VersionAndHelpAnswerWithoutAWindow)
{
    const struct
    {
        const char *program;
        QStringList args;
        QString expected; // the whole output for --version, its first line for --help
    } cases[] = {
        {"vt480-console",
         {QStringLiteral("--version")},
         QStringLiteral("vt480-console ") + kVersion + '\n'},
        // Unknown arguments are ignored, as they always were, also beside --version.
        {"vt480-console",
         {QStringLiteral("--no-such-option"), QStringLiteral("--version")},
         QStringLiteral("vt480-console ") + kVersion + '\n'},
        {"vt480-console",
         {QStringLiteral("--help")},
         QStringLiteral("Usage: vt480-console [--help | --version | --language zh|en]")},
        {"vt480-sim",
         {QStringLiteral("--version")},
         QStringLiteral("vt480-sim ") + kVersion + '\n'},
    };
    for (const auto &c : cases) {
        const QString program = QString::fromLatin1(c.program);
        if (!Programs().contains(program))
            continue;
        SCOPED_TRACE((program + QLatin1Char(' ') + c.args.join(QLatin1Char(' '))).toStdString());
        const Finished run = RunProgram(Program(program), c.args, NoDisplay(), 30000);
        EXPECT_EQ(run.exitCode, 0) << run.all().toStdString();
        EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
        if (c.args.contains(QStringLiteral("--help"))) {
            EXPECT_EQ(run.output.section(QLatin1Char('\n'), 0, 0), c.expected);
            EXPECT_TRUE(run.output.contains(QStringLiteral("--version")));
        } else {
            EXPECT_EQ(run.output, c.expected);
        }
    }
}

// A language the window does not speak is a mistake in the console's use, said before any window
// is tried.
TEST_F(ProgramTest, TheConsoleRefusesALanguageItDoesNotSpeak)
{
    const struct
    {
        QStringList args;
        const char *said;
    } cases[] = {
        {{QStringLiteral("--language"), QStringLiteral("fr")},
         "vt480-console: --language takes zh or en, not 'fr'\n"},
        {{QStringLiteral("--language")}, "vt480-console: --language needs a value: zh or en\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Finished run =
            RunProgram(Program(QStringLiteral("vt480-console")), c.args, NoDisplay(), 30000);
        EXPECT_EQ(run.exitCode, 2) << run.all().toStdString();
        EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
        EXPECT_EQ(run.errors, QLatin1String(c.said));
    }
}

// Started where no window can open, the console says so in one line of its own, naming the ways
// to a display, and ends with the status of a usage mistake, not the toolkit's abort. A display
// that is named but not there is the same case.
TEST_F(ProgramTest, TheConsoleWithoutADisplaySaysSoAndEndsWithTwo)
{
    QProcessEnvironment unreachable = NoDisplay();
    unreachable.insert(QStringLiteral("DISPLAY"), QStringLiteral(":250"));
    for (const QProcessEnvironment &env : {NoDisplay(), unreachable}) {
        SCOPED_TRACE(env.value(QStringLiteral("DISPLAY")).toStdString());
        const Finished run = RunProgram(Program(QStringLiteral("vt480-console")), {}, env, 30000);
        EXPECT_EQ(run.exitCode, 2) << run.all().toStdString();
        EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
        EXPECT_EQ(run.errors.count(QLatin1Char('\n')), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("vt480-console: no display")))
            << run.errors.toStdString();
        for (const char *way : {"desktop session", "xvfb-run -a vt480-console", "vt480 "})
            EXPECT_TRUE(run.errors.contains(QLatin1String(way))) << way;
    }
}

// Each descriptor the process holds, with what it points at, and whether it is close-on-exec.
struct Descriptor
{
    int fd = -1;
    QString target;
    bool closeOnExec = false;
};

QList<Descriptor> Descriptors(qint64 pid)
{
    QList<Descriptor> list;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &name :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        Descriptor d;
        d.fd = name.toInt();
        // The link as the kernel gives it: a path, or socket:[...], anon_inode:[eventfd] ...
        char target[4096];
        const ssize_t n =
            ::readlink(QFile::encodeName(fds.filePath(name)).constData(), target, sizeof target);
        d.target = n > 0 ? QFile::decodeName(QByteArray(target, n)) : QString();
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(name));
        if (!info.open(QIODevice::ReadOnly))
            continue; // closed meanwhile
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (line.startsWith("flags:"))
                d.closeOnExec = (line.mid(6).trimmed().toUInt(nullptr, 8) & O_CLOEXEC) != 0;
        }
        list << d;
    }
    return list;
}

// Starts the console (the installed program) offscreen with COM1 on the far end of the line and
// waits until it holds the port, its start-up done: the descriptors it holds then, or nothing when
// it does not get there.
std::optional<QList<Descriptor>> StartHoldingPort(QProcess &console, const QString &program,
                                                  const test::PtyPair &line,
                                                  const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VT480_COM1"), line.slavePath());
    console.setProcessEnvironment(env);
    CloseInheritedDescriptors(console);
    console.start(program, arguments);
    if (!console.waitForStarted(10000))
        return std::nullopt;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && console.state() == QProcess::Running) {
        const QList<Descriptor> held = Descriptors(console.processId());
        if (std::any_of(held.begin(), held.end(),
                        [&](const Descriptor &d) { return d.target == line.slavePath(); }))
            return held;
        QThread::msleep(20);
    }
    return std::nullopt;
}

// The console started with COM1 on a pseudo-terminal: once it holds the port, its start-up is
// done, and every descriptor it holds besides the standard three must be close-on-exec, or a
// program it starts (the URL opener, the browser) inherits it and can write to the port or
// end the console.
TEST_F(ProgramTest, TheRunningConsoleHoldsOnlyCloseOnExecDescriptors)
{
    test::PtyPair line;
    ASSERT_TRUE(line.isValid());
    QProcess console;
    const auto held = StartHoldingPort(console, Program(QStringLiteral("vt480-console")), line,
                                       {QStringLiteral("--no-such-option")});
    ASSERT_TRUE(held) << "the console did not open COM1: "
                      << console.readAllStandardError().toStdString();

    int sockets = 0;
    for (const Descriptor &d : *held) {
        if (d.target.startsWith(QStringLiteral("socket:")))
            ++sockets;
        if (d.fd > 2) {
            EXPECT_TRUE(d.closeOnExec) << "descriptor " << d.fd << " (" << d.target.toStdString()
                                       << ") would be inherited";
        }
    }
    EXPECT_GE(sockets, 2) << "the signal pair is not there";

    // The pair still carries the signal that closes the window.
    ::kill(pid_t(console.processId()), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(30000));
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0) << console.readAllStandardError().toStdString();
}

// The dynamic section of a program or a module, as readelf prints it.
QString DynamicSection(const QString &file)
{
    const Finished run = RunProgram(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    EXPECT_EQ(run.exitCode, 0) << run.all().toStdString();
    return run.output;
}

// The libraries it names to be loaded with it (its DT_NEEDED).
QStringList Needed(const QString &file)
{
    QStringList needed;
    const QRegularExpression entry(QStringLiteral("\\(NEEDED\\).*\\[(.*)\\]"));
    for (const QString &line : DynamicSection(file).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch())
            needed << match.captured(1);
    }
    return needed;
}

QStringList ChartsAndTheirs(const QStringList &libraries)
{
    static const QRegularExpression charts(QStringLiteral("^lib(Qt6Charts|Qt6OpenGL|vt480-trend)"));
    return libraries.filter(charts);
}

// The charts and the OpenGL libraries they bring come only with the trend window: the installed
// console does not name them, a running one has not mapped them, and its trend module, which
// names them, lies where the console looks for it.
TEST_F(ProgramTest, TheConsoleLeavesTheChartsToItsTrendModule)
{
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
        GTEST_SKIP() << "readelf is not installed (binutils)";
    const QString console = Program(QStringLiteral("vt480-console"));
    EXPECT_EQ(ChartsAndTheirs(Needed(console)), QStringList());
    const QString module = QDir::cleanPath(
        QFileInfo(console).dir().filePath(QStringLiteral(VT480_TREND_FROM_PROGRAM)));
    EXPECT_EQ(module, Installed(QStringLiteral(VT480_TREND_INSTALLED)));
    ASSERT_TRUE(QFileInfo::exists(module));
    EXPECT_TRUE(Needed(module).contains(QStringLiteral("libQt6Charts.so.6")))
        << Needed(module).join(QLatin1Char(' ')).toStdString();
    // Installed, it finds its libraries where the system keeps them, as the programs do.
    EXPECT_FALSE(DynamicSection(module).contains(QStringLiteral("PATH)")))
        << DynamicSection(module).toStdString();

    test::PtyPair line;
    ASSERT_TRUE(line.isValid());
    QProcess running;
    ASSERT_TRUE(StartHoldingPort(running, console, line, {}))
        << "the console did not open COM1: " << running.readAllStandardError().toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(running.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    QStringList mapped;
    for (const QString &entry : QString::fromLocal8Bit(maps.readAll()).split(QLatin1Char('\n')))
        mapped << QFileInfo(entry.section(QLatin1Char(' '), -1)).fileName();
    mapped.removeDuplicates();
    ASSERT_FALSE(mapped.filter(QStringLiteral("libQt6Widgets")).isEmpty()) << "no maps read";
    EXPECT_EQ(ChartsAndTheirs(mapped), QStringList());

    ::kill(pid_t(running.processId()), SIGTERM);
    ASSERT_TRUE(running.waitForFinished(30000));
    EXPECT_EQ(running.exitCode(), 0) << running.readAllStandardError().toStdString();
}

} // namespace
} // namespace vt480::install
