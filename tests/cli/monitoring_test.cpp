// The Prometheus file of vt480 poll and the monitoring guide, checked by the real tools: promtool
// lints the file, the configuration and the alert rules and runs the rules over series;
// node_exporter serves the file on 127.0.0.1; systemd-analyze reads the service unit. The
// guide's blocks are read from docs/monitoring.md by the file name in their first line.

#include "cli_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt480::testing {
namespace {

// A file that cannot be opened reads as a null string, which isEmpty() treats like an empty file.
// Tests that cannot go on without the text assert on it.
QString ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The written count is in bytes, so it is compared with the size of the UTF-8 form and not with
// text.size(), which counts UTF-16 units. The file closes on return, so a tool started next finds
// the text on disk.
bool WriteFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

// The fenced block of the guide whose first line is "# " and a path ending in name, without
// that line.
QString GuideBlock(const QString &name)
{
    const QString guide = ReadFile(QStringLiteral(VT480_SOURCE_DIR "/docs/monitoring.md"));
    // The optional [a-z]* takes the language word after the fence, and \S* the directories before
    // the name. The name is escaped so that its dots match only dots. The lazy (.*?) spans lines
    // because the dot matches newlines here, and it stops at the first closing fence instead of
    // running on into a later block.
    const QRegularExpression block(
        QStringLiteral("```[a-z]*\\n# \\S*%1\\n(.*?)```").arg(QRegularExpression::escape(name)),
        QRegularExpression::DotMatchesEverythingOption);
    // Without a match captured(1) is a null string, so a renamed or lost block shows as an empty
    // result.
    return block.match(guide).captured(1);
}

struct Ran
{
    int exitCode = -1; // -1: it did not start, or did not end within the bound
    // Stays empty when the tool did not start.
    QString out;
};

// A tool run to its end within a bound, with standard error after standard output.
Ran RunTool(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    // Warnings on standard error have to land in out as well: several tests take an empty out as
    // proof that the tool had nothing to remark.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    Ran ran;
    if (!process.waitForStarted(10000))
        return ran;
    process.write(input);
    // promtool check metrics reads standard input to its end. Without this close it would wait for
    // more until the bound below runs out.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        // The second wait reaps the killed tool, so no running process is left when the QProcess
        // is destroyed.
        process.kill();
        process.waitForFinished(10000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        // A tool ended by a signal keeps the -1, since exitCode() means something only after a
        // normal exit.
        ran.exitCode = process.exitCode();
    }
    ran.out = QString::fromUtf8(process.readAll());
    return ran;
}

// The samples of an exposition by series as written: "vt480_measured{port=\"p\",address=\"1\"}".
std::map<QString, QString> Samples(const QString &text)
{
    std::map<QString, QString> samples;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The HELP and TYPE lines are no samples.
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // The last space is the one before the value, because a label value may hold spaces
        // itself: a port named "bus 1" would be cut in two at the first. This relies on lines that
        // end with the value and carry no timestamp after it.
        const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
        samples[line.left(space)] = line.mid(space + 1);
    }
    return samples;
}

// Builds a key for the map of Samples, so the labels must come in the order the file has them:
// port, address, then more. The port must be escaped already, and more brings its own leading
// comma: port p, address 2 and ,verdict="good" give {port="p",address="2",verdict="good"} after
// the name.
QString Series(const char *name, const QString &port, int address, const char *more = "")
{
    return QStringLiteral("%1{port=\"%2\",address=\"%3\"%4}")
        .arg(QLatin1String(name), port)
        .arg(address)
        .arg(QLatin1String(more));
}

// A port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort()
{
    // The address is bound with port 0, which lets the kernel choose a free port, and getsockname
    // tells which one it took. Closing the socket frees the port for the program that is to listen
    // there. A result of 0 means that bind or getsockname failed.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The body of GET path from 127.0.0.1:port; empty when nothing answers within a few seconds.
QString HttpGet(int port, const char *path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The bound holds for each send and each receive, not for the whole exchange. On Linux the
    // send timeout also limits the connect.
    timeval bound{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    QByteArray response;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        // With HTTP/1.0 the server closes the connection after its reply, so the loop below can
        // read to the end without looking at a length or at chunks.
        const QByteArray request = QByteArray("GET ") + path + " HTTP/1.0\r\n\r\n";
        // If the peer has closed already, MSG_NOSIGNAL makes send fail with an error; otherwise
        // SIGPIPE would end the whole test program.
        if (::send(fd, request.constData(), request.size(), MSG_NOSIGNAL) == request.size()) {
            char buffer[4096];
            // Ends at 0, when the server has closed, and at a negative result, on a timeout or an
            // error. What arrived before is kept.
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                response.append(buffer, n);
        }
    }
    ::close(fd);
    // The first empty line ends the headers. Without one no complete header came, and the result
    // is a null string.
    const qsizetype body = response.indexOf("\r\n\r\n");
    return body < 0 ? QString() : QString::fromUtf8(response.mid(body + 4));
}

// node_exporter with the guide's textfile flag, only that collector, on a free loopback port;
// stopped by its pid when the test ends.
class NodeExporter
{
public:
    // Returns only when /metrics has answered or the tries are used up, so a test can fetch at
    // once after checking that port() is not 0.
    NodeExporter(const QString &textfileFlag)
    {
        // Another suite may take the port between its choice and node_exporter's bind: a few
        // tries, each bounded.
        for (int attempt = 0; attempt < 3 && m_port == 0; ++attempt) {
            const int port = FreeLoopbackPort();
            m_process.setProcessChannelMode(QProcess::MergedChannels);
            m_process.start(QStringLiteral("prometheus-node-exporter"),
                            {textfileFlag, QStringLiteral("--collector.disable-defaults"),
                             QStringLiteral("--collector.textfile"),
                             QStringLiteral("--web.disable-exporter-metrics"),
                             QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port)});
            // The program itself could not be started, which another port would not change, so no
            // further try is made.
            if (!m_process.waitForStarted(10000))
                return;
            QElapsedTimer clock;
            clock.start();
            // The state check ends the wait early when node_exporter exits by itself, as it does
            // when its port is taken.
            while (clock.elapsed() < 10000 && m_process.state() == QProcess::Running) {
                if (!HttpGet(port, "/metrics").isEmpty()) {
                    // A port other than 0 marks success and also ends the outer loop.
                    m_port = port;
                    break;
                }
                // This is more than a pause of 100 ms: no event loop runs here, and the wait lets
                // QProcess notice that the program has ended and update state().
                m_process.waitForFinished(100);
            }
            // A program that runs but never answered must end first, since QProcess refuses to
            // start while it is still running.
            if (m_port == 0)
                stop();
        }
    }
    ~NodeExporter() { stop(); }

    int port() const { return m_port; }
    // Takes the output read so far out of the process, so a second call gives only what came
    // later.
    QString said() { return QString::fromUtf8(m_process.readAll()); }

private:
    // Asks with SIGTERM first and kills only when the program is still there after ten seconds.
    // Both waits are bounded.
    void stop()
    {
        // Without this check processId() would be 0, and kill with pid 0 signals the caller's
        // whole process group, the test program included.
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    QProcess m_process;
    // 0 as long as nothing has answered on /metrics.
    int m_port = 0;
};

// Gives only the arguments, so the same line serves a run that ends by itself through RunCli and
// one stopped by a signal through CliProcess.
QStringList PollToFile(const SimulatedController &sim, const QString &addresses,
                       const QString &file, const QStringList &more = {})
{
    return QStringList{"poll",     "--port",     sim.path(), "--address", addresses,
                       "--format", "prometheus", "--output", file} +
           more;
}

// Polls two controllers and an address without one for three rounds, then compares the file sample
// by sample. A lookup with at() throws when the series is missing, which GoogleTest reports as a
// failure of this test.
TEST(Monitoring, TheFileHoldsEachControllerAndPromtoolAcceptsIt)
{
    const QTemporaryDir dir;
    // A port whose name needs the label escapes.
    const QString port = dir.filePath(QStringLiteral("bus \"1\" \\ a"));
    SimulatedController sim({"--address", "1,2", "--link", port});
    ASSERT_FALSE(sim.path().isEmpty());
    // Settings of either sign, to see them in the measured value's unit.
    for (const QStringList &set : {QStringList{"alarm-high", "999", "--address", "1"},
                                   QStringList{"correction", "-5", "--address", "2"}}) {
        const CliResult r = RunCli(QStringList{"set"} + set + QStringList{"--port", port});
        ASSERT_EQ(r.exitCode, 0) << Said(r);
    }
    const QString file = dir.filePath("bus1.prom");
    // Together with the time taken after the run this brackets each timestamp in the file. Both
    // are in seconds, with the milliseconds as the fraction.
    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    const CliResult r =
        RunCli({"poll", "--port", port, "--address", "2,7,1", "--interval", "300", "--count", "3",
                "--timeout", "100", "--format", "prometheus", "--output", file});
    const double after = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // The failed polls of address 7 are enough for status 1, although 1 and 2 answered each time.
    EXPECT_EQ(r.exitCode, 1) << Said(r);
    EXPECT_TRUE(r.out.isEmpty()) << Said(r);
    EXPECT_TRUE(r.err.contains("vt480: address 7: polls 3, good 0")) << Said(r);

    const QString text = ReadFile(file);
    const Ran lint = RunTool(QStringLiteral("promtool"), {"check", "metrics"}, text.toUtf8());
    EXPECT_EQ(lint.exitCode, 0) << lint.out.toStdString() << text.toStdString();
    EXPECT_TRUE(lint.out.isEmpty()) << lint.out.toStdString();

    const auto samples = Samples(text);
    // Backslashes are doubled first. The other way round, the backslash just put before a quote
    // would be doubled too, and the quote would end the label value early.
    const QString label = QString(port).replace("\\", "\\\\").replace("\"", "\\\"");
    // Settings are given in tenths and exported in whole units: 999 appears as 99.9 and -5 as
    // -0.5. Each was set at one address only, so the other controller must still show 30.0 and
    // 0.0.
    EXPECT_EQ(samples.at(Series("vt480_alarm_high", label, 1)), "99.9");
    EXPECT_EQ(samples.at(Series("vt480_correction", label, 1)), "0.0");
    EXPECT_EQ(samples.at(Series("vt480_alarm_high", label, 2)), "30.0");
    EXPECT_EQ(samples.at(Series("vt480_correction", label, 2)), "-0.5");
    for (const int address : {1, 2}) {
        EXPECT_EQ(samples.at(Series("vt480_alarm_low", label, address)), "10.0") << address;
        EXPECT_EQ(samples.at(Series("vt480_hysteresis", label, address)), "0.5");
        EXPECT_EQ(samples.at(Series("vt480_relay1", label, address)), "0");
        EXPECT_EQ(samples.at(Series("vt480_relay2", label, address)), "0");
        const double measured = samples.at(Series("vt480_measured", label, address)).toDouble();
        EXPECT_TRUE(measured > 20 && measured < 27) << measured;
        EXPECT_EQ(samples.at(Series("vt480_last_poll_good", label, address)), "1");
        const double at =
            samples.at(Series("vt480_last_good_timestamp_seconds", label, address)).toDouble();
        EXPECT_TRUE(at >= before && at <= after) << std::fixed << before << ' ' << at;
        EXPECT_EQ(samples.at(Series("vt480_polls_total", label, address, ",verdict=\"good\"")),
                  "3");
    }
    // Nobody at 7: no values, a last poll that failed, and its timeouts counted.
    EXPECT_FALSE(samples.count(Series("vt480_measured", label, 7)));
    EXPECT_FALSE(samples.count(Series("vt480_last_good_timestamp_seconds", label, 7)));
    EXPECT_EQ(samples.at(Series("vt480_last_poll_good", label, 7)), "0");
    // Each verdict must be present even when its count is 0, since at() throws for a missing one.
    const std::pair<const char *, const char *> counts[] = {
        {"good", "0"},        {"bad_check", "0"},   {"exception", "0"}, {"timeout", "3"},
        {"short_reply", "0"}, {"wrong_reply", "0"}, {"port_lost", "0"},
    };
    for (const auto &[verdict, count] : counts)
        EXPECT_EQ(samples.at(Series("vt480_polls_total", label, 7,
                                    QStringLiteral(",verdict=\"%1\"")
                                        .arg(QLatin1String(verdict))
                                        .toLatin1()
                                        .constData())),
                  count)
            << verdict;

    // The file alone is left, readable by node_exporter's user as the umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The hidden files are listed too, so a temporary file left over from replacing the output
    // would show as an extra name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"bus \"1\" \\ a", "bus1.prom"}));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    // The umask can be read only by setting it, so it was set to 0 and put back at once. With a
    // umask of 022 the expected mode is 0644.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// A reader never finds a part of a round: each time it reads the file it gets a whole
// exposition, and the counts it sees grow round by round.
TEST(Monitoring, TheFileIsReplacedWholeAfterEveryRound)
{
    // The high rate and the short interval give many rounds within the time bound, and so many
    // chances to read while the file is being replaced.
    SimulatedController sim({"--address", "1,2", "--baud", "38400"});
    ASSERT_FALSE(sim.path().isEmpty());
    const QTemporaryDir dir;
    const QString file = dir.filePath("bus.prom");
    CliProcess poll(PollToFile(sim, "1,2", file, {"--baud", "38400", "--interval", "50"}));
    // This series is expected on the last line of the file: the higher address with the last
    // verdict. A text that ends with it has not been cut off.
    const QString last = Series("vt480_polls_total", sim.path(), 2, ",verdict=\"port_lost\"");
    const QString goodOf2 = Series("vt480_polls_total", sim.path(), 2, ",verdict=\"good\"");
    // Holds distinct counts, so reading the same round twice adds nothing, and ten entries mean
    // ten different states of the file.
    std::set<long> goods;
    int reads = 0;
    QElapsedTimer clock;
    clock.start();
    while (goods.size() < 10 && clock.elapsed() < 20000) {
        QFile reading(file);
        if (!reading.open(QIODevice::ReadOnly))
            continue; // before the first round
        const QString text = QString::fromUtf8(reading.readAll());
        ++reads;
        ASSERT_TRUE(text.endsWith(last + " 0\n")) << text.toStdString();
        const auto samples = Samples(text);
        ASSERT_TRUE(samples.count(goodOf2)) << text.toStdString();
        const long good = samples.at(goodOf2).toLong();
        // rbegin() is the highest count so far. An equal count is fine, as the reader may be
        // faster than the rounds; a lower one would mean an older file came back.
        EXPECT_TRUE(goods.empty() || good >= *goods.rbegin()) << text.toStdString();
        goods.insert(good);
    }
    EXPECT_GE(goods.size(), 10u) << reads << " reads";
    poll.signal(SIGTERM);
    const CliResult r = poll.finish();
    EXPECT_EQ(r.exitCode, 0) << Said(r);
}

TEST(Monitoring, NodeExporterServesTwoControllersOnOneLine)
{
    const QString args = GuideBlock("/etc/default/prometheus-node-exporter");
    // The lazy match stops before the first quote or space, so the quote that closes the
    // variable's value does not become part of the directory.
    const auto flag = QRegularExpression(QStringLiteral("--collector\\.textfile\\.directory=\\S+?"
                                                        "(?=[\" ])"))
                          .match(args);
    ASSERT_TRUE(flag.hasMatch()) << args.toStdString();
    const QString guideDir = flag.captured(0).section(QLatin1Char('='), 1);

    SimulatedController sim({"--address", "1,2"});
    ASSERT_FALSE(sim.path().isEmpty());
    const QTemporaryDir dir;
    // The poll has ended before node_exporter starts, so the file no longer changes and the count
    // of good polls is exactly 2.
    const CliResult r = RunCli(
        PollToFile(sim, "1,2", dir.filePath("bus1.prom"), {"--interval", "200", "--count", "2"}));
    ASSERT_EQ(r.exitCode, 0) << Said(r);

    // Only the directory is exchanged. The flag keeps the guide's spelling, so a wrong name there
    // makes node_exporter fail to start.
    NodeExporter exporter(QString(flag.captured(0)).replace(guideDir, dir.path()));
    ASSERT_NE(exporter.port(), 0) << exporter.said().toStdString();
    const QString served = HttpGet(exporter.port(), "/metrics");
    const auto samples = Samples(served);
    const QString port = sim.path();
    for (const int address : {1, 2}) {
        // node_exporter orders the labels by name.
        const QString labels =
            QStringLiteral("{address=\"%1\",port=\"%2\"}").arg(address).arg(port);
        ASSERT_TRUE(samples.count("vt480_measured" + labels)) << served.toStdString();
        // node_exporter parses the values and prints them anew, so the 30.0 of the file is served
        // as 30.
        EXPECT_EQ(samples.at("vt480_alarm_high" + labels), "30");
        EXPECT_EQ(samples.at("vt480_last_poll_good" + labels), "1");
        EXPECT_EQ(samples.at(QStringLiteral("vt480_polls_total{address=\"%1\",port=\"%2\","
                                            "verdict=\"good\"}")
                                 .arg(address)
                                 .arg(port)),
                  "2");
    }
    // node_exporter sets this to 1 when it could not read or parse a textfile.
    EXPECT_EQ(samples.at("node_textfile_scrape_error"), "0") << served.toStdString();
    EXPECT_TRUE(served.contains("# TYPE vt480_polls_total counter")) << served.toStdString();
}

// The guide's unit as systemd reads it, and its command run against ten controllers.
TEST(Monitoring, TheServiceUnitRunsThePollOfABus)
{
    QString unit = GuideBlock("/etc/systemd/system/vt480-bus1.service");
    ASSERT_FALSE(unit.isEmpty());
    // With the multiline option ^ and $ match at each line, so the command is found in the middle
    // of the unit. The first group is the program, the second its arguments.
    const QRegularExpression exec(QStringLiteral("^ExecStart=(\\S+) (.*)$"),
                                  QRegularExpression::MultilineOption);
    const auto command = exec.match(unit);
    ASSERT_TRUE(command.hasMatch()) << unit.toStdString();
    EXPECT_EQ(command.captured(1), "/usr/bin/vt480");

    const QTemporaryDir dir;
    const QString unitFile = dir.filePath("vt480-bus1.service");
    // replace() changes unit in place to name the program under test, because systemd-analyze
    // complains about a command that does not exist. The match keeps its own copy of the text, so
    // captured(2) is still good below.
    ASSERT_TRUE(WriteFile(unitFile, unit.replace(command.captured(1), VT480_CLI_PATH)));
    const Ran verify = RunTool(QStringLiteral("systemd-analyze"), {"verify", unitFile});
    EXPECT_EQ(verify.exitCode, 0) << verify.out.toStdString();
    EXPECT_TRUE(verify.out.isEmpty()) << verify.out.toStdString();

    SimulatedController sim({"--address", "1-10"});
    ASSERT_FALSE(sim.path().isEmpty());
    // A plain split at spaces knows no quotes, so it fits only while no argument in the unit
    // contains a space.
    QStringList args = command.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // indexOf gives -1 for a missing option, which becomes 0 here and fails the check below.
    // Otherwise this is the index of the option's value.
    const qsizetype port = args.indexOf("--port") + 1;
    const qsizetype output = args.indexOf("--output") + 1;
    ASSERT_TRUE(port > 0 && output > 0) << unit.toStdString();
    const QString file = dir.filePath(QFileInfo(args[output]).fileName());
    args[port] = sim.path();
    args[output] = file;
    // The count ends the run after one round.
    const CliResult r = RunCli(args + QStringList{"--count", "1"});
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    const QString text = ReadFile(file);
    const Ran lint = RunTool(QStringLiteral("promtool"), {"check", "metrics"}, text.toUtf8());
    EXPECT_EQ(lint.exitCode, 0) << lint.out.toStdString();
    const auto samples = Samples(text);
    for (int address = 1; address <= 10; ++address)
        EXPECT_EQ(samples.at(Series("vt480_last_poll_good", sim.path(), address)), "1")
            << text.toStdString();
}

// The guide's configuration and rules as Prometheus reads them, and the rules over series in
// which a value crosses its alarm high and controllers stop answering.
TEST(Monitoring, TheAlertRulesFireAsTheGuideSays)
{
    const QTemporaryDir dir;
    const QString rules = GuideBlock("/etc/prometheus/vt480-rules.yml");
    const QString config = GuideBlock("/etc/prometheus/prometheus.yml");
    ASSERT_FALSE(rules.isEmpty());
    ASSERT_FALSE(config.isEmpty());
    ASSERT_TRUE(WriteFile(dir.filePath("vt480-rules.yml"), rules));
    // Paths in the configuration now lead to the copies in the temporary directory, so promtool
    // loads the guide's rules and not files installed on the machine.
    ASSERT_TRUE(WriteFile(dir.filePath("prometheus.yml"),
                          QString(config).replace("/etc/prometheus/", dir.path() + '/')));
    // promtool resolves relative rule file names against the directory of the test file, so the
    // test file is copied next to the rules.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VT480_SOURCE_DIR "/tests/cli/monitoring/rules_test.yml"),
                            dir.filePath("rules_test.yml")));

    const Ran checkConfig =
        RunTool(QStringLiteral("promtool"), {"check", "config", dir.filePath("prometheus.yml")});
    EXPECT_EQ(checkConfig.exitCode, 0) << checkConfig.out.toStdString();
    const Ran checkRules =
        RunTool(QStringLiteral("promtool"), {"check", "rules", dir.filePath("vt480-rules.yml")});
    EXPECT_EQ(checkRules.exitCode, 0) << checkRules.out.toStdString();
    EXPECT_TRUE(checkRules.out.contains("SUCCESS: 2 rules found")) << checkRules.out.toStdString();
    // Exits with a status other than 0 when an expected alert differs from what the rules give.
    const Ran test =
        RunTool(QStringLiteral("promtool"), {"test", "rules", dir.filePath("rules_test.yml")});
    EXPECT_EQ(test.exitCode, 0) << test.out.toStdString();
}

} // namespace
} // namespace vt480::testing
