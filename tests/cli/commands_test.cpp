// The one-shot commands against the simulated controller: what they print, what they send, and
// how they fail.

#include "cli_fixture.h"
#include "support/pty_pair.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <unistd.h>

namespace vt480::testing {
namespace {

// The port is appended after the command and its options, so the command stays the first argument.
// The list is taken by value, which leaves the caller's own list unchanged.
QStringList On(const SimulatedController &sim, QStringList args)
{
    return args << QStringLiteral("--port") << sim.path();
}

TEST(Commands, ReadPrintsTheSevenValuesByName)
{
    SimulatedController sim;
    ASSERT_FALSE(sim.path().isEmpty());
    const CliResult r = RunCli(On(sim, {"read"}));
    ASSERT_EQ(r.exitCode, 0) << Said(r);
    // Without the multiline option ^ and $ hold the whole output, so an extra line or another
    // order fails. The measured value may be negative and has one decimal; the others are the
    // simulator's starting values.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^measured +-?[0-9]+\\.[0-9]\n"
                                                  "relay1 +0\nrelay2 +0\nalarm_high +300\n"
                                                  "alarm_low +100\nhysteresis +5\n"
                                                  "correction +0\n$"))
                    .match(r.out)
                    .hasMatch())
        << Said(r);
    // The full request with its check bytes: address 1, function 3, start 0, count 7. No --address
    // was given, so this also fixes 1 as the default.
    EXPECT_TRUE(sim.received("01 03 00 00 00 07 04 08")) << sim.log();

    const CliResult json = RunCli(On(sim, {"read", "--json"}));
    ASSERT_EQ(json.exitCode, 0) << Said(json);
    const QJsonObject values = QJsonDocument::fromJson(json.out.toUtf8()).object();
    // The names come back sorted from keys(), not in the order printed.
    EXPECT_EQ(values.keys(), (QStringList{"alarm_high", "alarm_low", "correction", "hysteresis",
                                          "measured", "relay1", "relay2"}))
        << Said(json);
    // toInt() alone would return 0 for a string, so the type of the measured value, which has no
    // fixed number to compare with, is checked by itself.
    EXPECT_TRUE(values["measured"].isDouble());
    EXPECT_EQ(values["alarm_high"].toInt(), 300);
    EXPECT_EQ(values["alarm_low"].toInt(), 100);
    // --format jsonl is what --json is short for; csv gives a poll's header and one row.
    const CliResult jsonl = RunCli(On(sim, {"read", "--format", "jsonl"}));
    EXPECT_EQ(jsonl.exitCode, 0) << Said(jsonl);
    EXPECT_EQ(QJsonDocument::fromJson(jsonl.out.toUtf8()).object().keys(), values.keys());
    const CliResult csv = RunCli(On(sim, {"read", "--format", "csv"}));
    EXPECT_EQ(csv.exitCode, 0) << Said(csv);
    // A single controller's rows have no address column, unlike those of several. The comma before
    // the newline is the empty error field.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^time,measured,relay1,relay2,alarm_high,"
                                          "alarm_low,hysteresis,correction,error\n"
                                          "[0-9T:.+-Z]+,-?[0-9]+\\.[0-9],0,0,300,100,5,0,\n$"))
            .match(csv.out)
            .hasMatch())
        << Said(csv);
}

TEST(Commands, ReadReachesAControllerBehindASerialDeviceServer)
{
    struct Form
    {
        const char *mode; // the simulator's --tcp-mode
        const char *scheme;
    };
    for (const Form form :
         {Form{"rtu", "rtu+tcp://127.0.0.1:"}, Form{"mbap", "tcp://127.0.0.1:"}}) {
        SCOPED_TRACE(form.mode);
        // A TCP port of 0 leaves the choice to the system, so tests running side by side do not
        // collide. path() is then a URL and not a device name, and its scheme has to match the
        // mode.
        SimulatedController sim({"--tcp", "0", "--tcp-mode", form.mode});
        ASSERT_TRUE(sim.path().startsWith(QLatin1String(form.scheme))) << sim.path().toStdString();
        const CliResult r = RunCli(On(sim, {"read"}));
        ASSERT_EQ(r.exitCode, 0) << Said(r);
        // (?s) lets the dot match newlines, so .* can span the lines between the first value and
        // alarm_high.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(?s)^measured +-?[0-9]+\\.[0-9]\n.*"
                                                      "\nalarm_high +300\n"))
                        .match(r.out)
                        .hasMatch())
            << Said(r);
        // The same bytes are expected in both modes, check included, although Modbus TCP framing
        // carries no check of its own: the simulator lists its requests in the serial form.
        // Exactly one shows that nothing was sent twice.
        EXPECT_EQ(sim.received("01 03 00 00 00 07 04 08"), 1) << sim.log();
    }
}

// A Modbus TCP device of its own (pymodbus, which answers every unit id with that id) at a unit
// that is no bus address: the unit goes with every request, and its reply is the controller's
// whatever --address says.
TEST(Commands, ReadAnswersUnderTheUnitTheUrlNames)
{
    // Started directly and not through SimulatedController, because the program here is a Python
    // interpreter with the server script as its argument.
    test::Simulator server{VT480_PYMODBUS_PYTHON};
    ASSERT_TRUE(server.start({VT480_PYMODBUS_SERVER}, std::chrono::seconds(20)))
        << "python3-pymodbus missing? scripts/setup installs it\n"
        << server.error();
    const QString url = QString::fromStdString(server.path());
    // Each of the four URL endings, the last naming no unit, is read with two addresses, eight
    // reads in all. "/7" with address 9 is a pair that disagrees: the server replies as 7, and a
    // reply compared with --address would be rejected.
    for (const char *unit : {"/255", "/0", "/7", ""}) {
        for (const char *address : {"1", "9"}) {
            const CliResult r =
                RunCli({"read", "--port", url + unit, "--address", address, "--timeout", "2000"});
            EXPECT_EQ(r.exitCode, 0) << unit << " --address " << address << '\n' << Said(r);
            EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("\nalarm_high +300\n"))))
                << unit << " --address " << address << '\n'
                << Said(r);
        }
    }
}

TEST(Commands, SettingsAreWrittenAndReadBack)
{
    const struct
    {
        QStringList set;
        // The value is the last two bytes before the check: 500 is 01 F4, 999 is 03 E7. Negative
        // corrections go as 16-bit two's complement, so -10 is 65536 - 10 = 65526, or FF F6.
        const char *frame; // as sent; empty: not checked
        // The key in the JSON output, spelled with an underscore where the command line has a
        // hyphen.
        const char *name;
        int shown;
    } cases[] = {
        {{"alarm-high", "500"}, "01 06 0A 00 01 F4 8A 05", "alarm_high", 500},
        {{"alarm-high", "999"}, "01 06 0A 00 03 E7 CA A8", "alarm_high", 999},
        {{"alarm-low", "0"}, "", "alarm_low", 0},
        {{"hysteresis", "999"}, "", "hysteresis", 999},
        {{"correction", "-10"}, "01 06 0A 06 FF F6 AB A5", "correction", -10},
        {{"correction", "-5"}, "01 06 0A 06 FF FB 6A 60", "correction", -5},
        {{"alarm-high", "1000", "--force"}, "", "alarm_high", 1000},
        {{"correction", "-300", "--force"}, "", "correction", -300},
    };
    // One simulator serves all the cases, so settings pile up from row to row; each case looks
    // only at the value it has just set.
    SimulatedController sim;
    ASSERT_FALSE(sim.path().isEmpty());
    for (const auto &c : cases) {
        const CliResult set = RunCli(On(sim, QStringList{"set"} + c.set));
        ASSERT_EQ(set.exitCode, 0) << Said(set);
        // Only the name and the value are echoed; a third argument such as --force does not appear
        // in the output.
        EXPECT_EQ(set.out, c.set[0] + ' ' + c.set[1] + '\n');
        if (*c.frame) {
            EXPECT_TRUE(sim.received(c.frame)) << c.frame << '\n' << sim.log();
        }
        // The value is read back by a second process, so it can only have come from the simulator
        // and not from anything the first one remembered.
        const CliResult read = RunCli(On(sim, {"read", "--json"}));
        ASSERT_EQ(read.exitCode, 0) << Said(read);
        EXPECT_EQ(QJsonDocument::fromJson(read.out.toUtf8()).object()[c.name].toInt(), c.shown)
            << Said(read);
    }
}

TEST(Commands, AddressReadAndChange)
{
    SimulatedController sim({"--address", "7"});
    ASSERT_FALSE(sim.path().isEmpty());
    CliResult r = RunCli(On(sim, {"address"}));
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    EXPECT_EQ(r.out, "7\n");
    // The address read goes to FA, which is 250, and not to the controller's own 7. That is why
    // the command works here without --address.
    EXPECT_TRUE(sim.received("FA 03 00 00 00 01 91 81"));

    r = RunCli(On(sim, {"change-address", "7", "12"}));
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    EXPECT_EQ(r.out, "address 7 changed to 12\n");
    // The write is sent to the old address, 07, with the new one as its value: 00 0C is 12. The
    // check bytes are left out, since received() compares only the beginning of a request.
    EXPECT_TRUE(sim.received("07 06 0B 00 00 0C"));

    // Three views of the change: the new address answers a read, the address read reports 12, and
    // the old address no longer answers, which ends with exit code 1.
    r = RunCli(On(sim, {"read", "--address", "12"}));
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    r = RunCli(On(sim, {"address"}));
    EXPECT_EQ(r.out, "12\n") << Said(r);
    r = RunCli(On(sim, {"read", "--address", "7"}));
    EXPECT_EQ(r.exitCode, 1) << Said(r);
}

// A bash script with its arguments, for what QProcess cannot give vt480: its standard output onto
// a full device or into a pipe whose reader has gone, arguments that are not UTF-8.
CliResult RunThroughShell(const char *script, const QStringList &args)
{
    QProcess shell;
    // With -c, bash takes the word after the script as $0. The extra "bash" fills that place, so
    // args begin at $1 and "$@" holds all of them.
    shell.start(QStringLiteral("/bin/bash"),
                QStringList{"-c", QString::fromLatin1(script), "bash"} + args);
    CliResult result;
    result.finished = shell.waitForFinished(30000);
    if (!result.finished)
        shell.kill();
    // After a kill this waits for the shell to be gone before its output is collected; if it has
    // already finished, the call returns at once.
    shell.waitForFinished(10000);
    // A shell killed at the bound reports -1, as CliProcess::finish() does, so it cannot pass for
    // an exit code that a test expects.
    result.exitCode = result.finished ? shell.exitCode() : -1;
    result.out = QString::fromUtf8(shell.readAllStandardOutput());
    result.err = QString::fromUtf8(shell.readAllStandardError());
    return result;
}

// The program's path comes first, so a script can start vt480 with its arguments by writing "$@".
QStringList Vt480(const QStringList &args)
{
    return QStringList{VT480_CLI_PATH} + args;
}

TEST(Commands, OutputThatCannotBeWrittenIsAFailureAndAClosedPipeAQuietEnd)
{
    SimulatedController sim;
    ASSERT_FALSE(sim.path().isEmpty());
    // The simulator is shared by all rows, so the two writing commands set what is already there:
    // alarm-low is 100 and the address is 1 from the start. Another address would leave the later
    // rows without an answer.
    const QStringList commands[] = {{"read"},
                                    {"read", "--json"},
                                    {"read", "--format", "csv"},
                                    {"info"},
                                    {"address"},
                                    {"set", "alarm-low", "100"},
                                    {"change-address", "1", "1"},
                                    {"scan", "--bauds", "9600", "--addresses", "1"},
                                    {"poll", "--interval", "100", "--count", "3"},
                                    {"--help"}};
    for (const QStringList &command : commands) {
        const std::string row = command.join(' ').toStdString();
        // The help needs no port and is run without one.
        const QStringList args = command[0] == QLatin1String("--help") ? command : On(sim, command);
        // Writes to /dev/full fail with "No space left on device". The exchange with the
        // controller succeeds, so the exit code of 1 has to come from the output alone.
        const CliResult full = RunThroughShell("\"$@\" > /dev/full", Vt480(args));
        EXPECT_EQ(full.exitCode, 1) << row << '\n' << Said(full);
        EXPECT_TRUE(full.err.contains(QLatin1String("No space left on device"))) << row << '\n'
                                                                                 << Said(full);

        // The reader is gone before the reply is in.
        const CliResult closed =
            RunThroughShell("\"$@\" | true; exit ${PIPESTATUS[0]}", Vt480(args));
        // PIPESTATUS[0] is the exit status of vt480; the pipeline's own would be that of true.
        // Bash reports a program ended by SIGPIPE as 128 + 13 = 141, so 0 means that vt480 met the
        // closed pipe and ended by itself.
        EXPECT_EQ(closed.exitCode, 0) << row << '\n' << Said(closed);
        // The summary of a poll goes to standard error, which is still open, and is expected even
        // so; the other commands have to stay silent.
        if (command[0] == QLatin1String("poll"))
            EXPECT_TRUE(closed.err.startsWith(QLatin1String("vt480: polls "))) << row << '\n'
                                                                               << Said(closed);
        else
            EXPECT_EQ(closed.err, "") << row << '\n' << Said(closed);
    }
}

// A device name the user made that is not UTF-8 is taken as the bytes it is, in each form of the
// option, as VT480_COMn's is.
TEST(Commands, APortNameThatIsNotUtf8OpensTheDeviceItLeadsTo)
{
    SimulatedController sim;
    ASSERT_FALSE(sim.path().isEmpty());
    const QTemporaryDir dir;
    // The bytes FF and FE never occur in UTF-8, so any conversion of the name through text would
    // change it and the link would not be found.
    const QByteArray link = QFile::encodeName(dir.path()) + "/adapter-\xff\xfe";
    // Made with the system call, which takes the raw bytes. The link leads to the simulator's
    // terminal, so a read through it gets real values.
    ASSERT_EQ(::symlink(QFile::encodeName(sim.path()).constData(), link.constData()), 0);
    // Qt cannot name the link to remove it with its directory.
    const struct Unlink
    {
        // Declared after dir and so destroyed before it: the link is gone by the time
        // QTemporaryDir removes the directory, also when an ASSERT leaves the test early.
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } unlink{link};
    for (const char *form :
         {"--port \"$name\"", "-p \"$name\"", "--port=\"$name\"", "-p\"$name\""}) {
        // The shell builds the name itself, as QProcess could not pass it: $1 is the directory,
        // and printf turns octal 377 and 376 into the bytes FF and FE. After the shift "$@" is
        // vt480 and "read", and the form of the option replaces %1.
        const QString script = QStringLiteral("name=\"$1\"/$(printf 'adapter-\\377\\376'); shift; "
                                              "\"$@\" %1")
                                   .arg(QLatin1String(form));
        const CliResult r =
            RunThroughShell(script.toLatin1().constData(), {dir.path(), VT480_CLI_PATH, "read"});
        EXPECT_EQ(r.exitCode, 0) << form << '\n' << Said(r);
        EXPECT_TRUE(r.out.startsWith(QLatin1String("measured"))) << form << '\n' << Said(r);
    }
}

TEST(Commands, DeviceInformationIsPrintedFitForATerminal)
{
    const struct
    {
        // Given to the simulator as its device information. In the last case the tab (09) and the
        // escape (1B) have to come out as visible text; sent raw, the sequence ESC [2J would clear
        // the user's terminal.
        QString info;
        const char *printed;
    } cases[] = {
        {"VT480-V1.00", "VT480-V1.00\n"},
        {"ab", "ab\n"}, // the blanks that pad it to 11 characters are left out
        {"A\tB\x1b[2J", "A\\x09B\\x1b[2J\n"},
    };
    for (const auto &c : cases) {
        // The information is an option of the simulator, fixed at its start, so each case has a
        // simulator of its own.
        SimulatedController sim({"--info", c.info});
        ASSERT_FALSE(sim.path().isEmpty());
        const CliResult r = RunCli(On(sim, {"info"}));
        EXPECT_EQ(r.exitCode, 0) << Said(r);
        EXPECT_EQ(r.out, c.printed) << Said(r);
        EXPECT_TRUE(sim.received("01 26 00 00 00 05 C8 0E"));
    }
}

TEST(Commands, AnswersThatAreNotRightEndWithExitOneAndTheReason)
{
    const struct
    {
        QStringList sim;
        QStringList command;
        // Part of the expected message, with PORT standing for the device. Two retries make "3
        // attempts", as the first try counts. The whole reply has 19 bytes: address, function and
        // byte count, then 7 values of 2 bytes, then 2 of check.
        const char *reason;
    } cases[] = {
        {{},
         {"read", "--address", "2"},
         "register read of address 2 at 9600 baud on PORT: timeout after "},
        {{},
         {"change-address", "1", "249"},
         "address change of address 1 at 9600 baud on PORT: exception 3 (illegal data value)"},
        {{"--corrupt", "1"}, {"read"}, ": bad check"},
        {{"--corrupt", "1"},
         {"set", "alarm-high", "500"},
         "setting write of address 1 at 9600 baud on PORT: bad check"},
        {{"--corrupt", "1"},
         {"info"},
         "device-information read of address 1 at 9600 baud on PORT: bad check"},
        {{"--corrupt", "1"},
         {"address"},
         "address read of address 250 at 9600 baud on PORT: bad check\nvt480: a garbled answer to "
         "the address read: is more than one controller on the bus?"},
        {{"--drop", "1"},
         {"address", "--retries", "2"},
         "address read of address 250 at 9600 baud on PORT: timeout after "},
        {{"--drop", "1"},
         {"read", "--retries", "2", "--timeout", "100"},
         ": timeout after 100 ms (3 attempts)"},
        {{"--split", "1000"},
         {"read", "--timeout", "300"},
         ": short reply (9 of 19 bytes) after 300 ms"},
    };
    for (const auto &c : cases) {
        SimulatedController sim(c.sim);
        ASSERT_FALSE(sim.path().isEmpty());
        const CliResult r = RunCli(On(sim, c.command));
        // The name of the pseudo-terminal is known only once the simulator runs, so it is put into
        // the message here.
        const QString reason =
            QString::fromLatin1(c.reason).replace(QLatin1String("PORT"), sim.path());
        EXPECT_EQ(r.exitCode, 1) << Said(r);
        EXPECT_TRUE(r.err.contains(reason)) << c.reason << '\n' << Said(r);
        // A failed command leaves standard output empty, so a script reading it never takes part
        // of a result for a value.
        EXPECT_TRUE(r.out.isEmpty()) << Said(r);
    }
}

// A scripted slave on a pseudo-terminal answers the read of address 1 with a whole reply whose
// check holds but that is not the answer to it: no values are printed, the verdict is named.
TEST(Commands, ACheckedReplyToAnotherQuestionEndsWithExitOneNamingIt)
{
    const struct
    {
        // Each reply is 19 bytes and differs in one field of its head: the first byte is 02, the
        // second 04, or the byte count 0C. The last still carries 14 bytes of data, so it is the
        // stated count that is wrong and not the length.
        const char *reply;
        const char *reason;
    } cases[] = {
        {"02030E00EB0000000103E700000005FFF67033", "wrong address (2, expected 1)"},
        {"01040E00EB0000000103E700000005FFF6C2F1", "wrong function (4, expected 3)"},
        {"01030C00EB0000000103E700000005FFF602C2", "wrong byte count (12, expected 14)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        test::PtyPair slave;
        ASSERT_TRUE(slave.isValid());
        // Started with CliProcess because the test has to answer while the program runs; RunCli
        // would return only after its end.
        CliProcess cli({"read", "--port", slave.slavePath(), "--timeout", "5000"});
        // The reply is written only after the whole 8-byte request has arrived. The program's
        // timeout of 5000 ms leaves the test ample time to send it.
        EXPECT_EQ(slave.read(8, 10000), test::Hex("0103000000070408"));
        ASSERT_TRUE(slave.write(test::Hex(c.reply)));
        const CliResult r = cli.finish();
        EXPECT_EQ(r.exitCode, 1) << Said(r);
        EXPECT_TRUE(
            r.err.contains(QStringLiteral("register read of address 1 at 9600 baud on %1: %2")
                               .arg(slave.slavePath(), QString::fromLatin1(c.reason))))
            << Said(r);
        EXPECT_TRUE(r.out.isEmpty()) << Said(r);
    }
}

TEST(Commands, RetriesSendAFailedRequestAgain)
{
    // Every second request unanswered, or every second reply spoiled: the first read is good,
    // the second needs its retry.
    for (const char *fault : {"--drop", "--corrupt"}) {
        SimulatedController sim({fault, "2"});
        ASSERT_FALSE(sim.path().isEmpty());
        // Request 1 is good, so this read needs no retry. It also moves the simulator's count on,
        // so that the next read begins with the faulty request 2.
        EXPECT_EQ(RunCli(On(sim, {"read"})).exitCode, 0);
        const CliResult r = RunCli(On(sim, {"read", "--retries", "1"}));
        EXPECT_EQ(r.exitCode, 0) << fault << '\n' << Said(r);
        // A failure that a retry made good is not reported.
        EXPECT_TRUE(r.err.isEmpty()) << Said(r);
        // One request for the first read, then the failed one and its retry: 3. A fourth would
        // mean a retry that was not needed.
        EXPECT_EQ(sim.received("01 03 00 00 00 07 04 08"), 3) << sim.log();
    }
}

TEST(Commands, APortThatCannotBeOpenedOrGoesAwayEndsWithExitThree)
{
    SimulatedController sim;
    ASSERT_FALSE(sim.path().isEmpty());
    // A copy of the test's own environment with two names added: COM3 leads to a device that does
    // not exist, COM4 to the simulator.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VT480_COM3", "/nonexistent/ttyUSB9");
    env.insert("VT480_COM4", sim.path());

    CliResult r = RunCli({"read", "--port", "/nonexistent/ttyUSB9"});
    EXPECT_EQ(r.exitCode, 3) << Said(r);
    EXPECT_TRUE(
        r.err.contains("cannot open the port: /nonexistent/ttyUSB9: No such file or directory"))
        << Said(r);

    // The message names the device that COM3 leads to, so the user sees which path failed and not
    // just the name given.
    r = RunCli({"read", "--port", "COM3"}, env);
    EXPECT_EQ(r.exitCode, 3) << Said(r);
    EXPECT_TRUE(r.err.contains("/nonexistent/ttyUSB9: No such file or directory")) << Said(r);

    r = RunCli({"read", "--port", "COM4"}, env);
    EXPECT_EQ(r.exitCode, 0) << Said(r);

    // No machine here has 25 serial ports, and no variable names one for COM25.
    env.remove("VT480_COM25");
    // Unlike COM3, this name leads to no path at all, so the message is about the name itself. The
    // exit code is 3 in both cases.
    r = RunCli({"read", "--port", "COM25"}, env);
    EXPECT_EQ(r.exitCode, 3) << Said(r);
    EXPECT_TRUE(r.err.contains("COM25 opens nothing here")) << Said(r);

    // A port held by another program.
    CliProcess holder({"poll", "--interval", "100", "--port", sim.path()});
    // Rows are printed only once the port is in use, and two lines are more than a header alone.
    // Without this wait the info command could open the port first.
    ASSERT_TRUE(holder.waitForLines(2));
    r = RunCli({"info", "--port", sim.path()});
    EXPECT_EQ(r.exitCode, 3) << Said(r);
    EXPECT_TRUE(r.err.contains("another program holds the port")) << Said(r);
    // SIGTERM ends a poll in the regular way, with exit code 0, as SIGINT does.
    holder.signal(SIGTERM);
    EXPECT_EQ(holder.finish().exitCode, 0);

    // The adapter pulled out while the reply is awaited.
    SimulatedController vanishing({"--vanish-after", "0.5", "--delay", "3000"});
    ASSERT_FALSE(vanishing.path().isEmpty());
    r = RunCli(On(vanishing, {"read", "--timeout", "10000"}));
    EXPECT_EQ(r.exitCode, 3) << Said(r);
    EXPECT_TRUE(r.err.contains("the device went away")) << Said(r);
}

} // namespace
} // namespace vt480::testing
