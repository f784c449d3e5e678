// Bad input on the command line: exit status 2, a message that names the mistake, and not one
// byte on the line.

#include "cli_fixture.h"
#include "support/pty_pair.h"

#include <QCoreApplication>

namespace vt480::testing {
namespace {

// Runs the program once for each row of the table against one pseudo-terminal that outlives them
// all. A row that says PORT names a device that really exists, so the refusal has to come from the
// mistake in the row and not from a port that cannot be found.
TEST(Usage, MistakesAreRefusedBeforeTheLine)
{
    test::PtyPair pty;
    // Stops the test here, because without a terminal the rows would fail for another reason and
    // the check for bytes on the line would prove nothing.
    ASSERT_TRUE(pty.isValid());
    const QString port = pty.slavePath();
    // This directory exists but has no entry called missing, which gives the --output rows both of
    // their failures: DIR/missing/rows.csv has no parent directory, and DIR itself is a directory
    // where a file is wanted. It is removed when the test ends.
    const QTemporaryDir dir;
    // Many rows sit just outside a limit: 0 and 251 for an address of 1 to 250, 49 and 60001 for
    // an interval of 50 to 60000. The --force rows show that forcing a setting past its range does
    // not lift the 16-bit limit, since 65536 and -32769 are still refused. Values such as -1 and
    // -100 must be read as arguments; taken for options, they would bring a different message.
    const struct
    {
        QStringList args; // "PORT" stands for the pseudo-terminal
        // The times at 2400 and 9600 baud match 34 characters of ten bits for a poll: 340 / 2400
        // is 141.7 ms, shown as 142, and ten polls of 340 / 9600 make 354.2 ms, shown as 354. The
        // 64 ms for six polls at 38400 baud is more than the 53 ms that count would give, so a
        // figure for one rate cannot simply be scaled to another.
        const char *message;
    } cases[] = {
        {{}, "no command given"},
        {{"frobnicate", "--port", "PORT"}, "unknown command 'frobnicate'"},
        {{"--port", "PORT"}, "no command given"},
        {{"read", "--bogus"}, "read has no option --bogus"},
        {{"--bogus"}, "there is no option --bogus"},
        {{"read"}, "read needs --port"},
        {{"read", "--port"}, "--port needs a value"},
        {{"read", "--port", ""}, "--port names no device"},
        {{"read", "--port", "COM0"}, "the COM ports are COM1 to COM25, not 'COM0'"},
        {{"read", "--port", "COM26"}, "the COM ports are COM1 to COM25, not 'COM26'"},
        {{"read", "--port", "tcp://127.0.0.1:99999"},
         "--port tcp://127.0.0.1:99999: the port must be a number from 1 to 65535"},
        {{"info", "--port", "tcp://host"}, "--port tcp://host: the port is missing: HOST:PORT"},
        {{"read", "--port", "tcp://127.0.0.1:502/256"},
         "the unit id must be a number from 0 to 255"},
        {{"poll", "--port", "rtu+tcp://[::1]:502/1", "--interval", "100"},
         "rtu+tcp:// takes no unit id"},
        {{"read", "--port", "COM3"}, "--port tcp://:502: the host is missing"},
        {{"read", "--port", "PORT", "extra"}, "read takes no arguments, not 'extra'"},
        {{"read", "--port", "PORT", "--baud", "1200"},
         "--baud takes one of the controller's rates"},
        {{"read", "--port", "PORT", "--baud", "fast"}, "not 'fast'"},
        {{"read", "--port", "PORT", "--address", "0"},
         "--address takes a whole number from 1 to 250"},
        {{"read", "--port", "PORT", "--address", "251"}, "not '251'"},
        {{"read", "--port", "PORT", "--address", "1.5"}, "not '1.5'"},
        {{"read", "--port", "PORT", "--timeout", "0"}, "--timeout takes a whole number from 1"},
        {{"read", "--port", "PORT", "--timeout", "-5"}, "not '-5'"},
        {{"read", "--port", "PORT", "--retries", "11"},
         "--retries takes a whole number from 0 to 10"},
        {{"read", "--port", "PORT", "--interval", "100"}, "read has no option --interval"},
        {{"read", "--json=yes", "--port", "PORT"}, "--json takes no value"},
        {{"read", "--port", "PORT", "--format", "xml"}, "--format takes table, csv or jsonl"},
        {{"read", "--port", "PORT", "--json", "--format", "csv"},
         "--json is --format jsonl, not 'csv'"},
        {{"poll", "--port", "PORT", "--json"}, "poll has no option --json"},
        {{"poll", "--port", "PORT", "--interval", "49"},
         "--interval takes a whole number from 50 to 60000"},
        {{"poll", "--port", "PORT", "--interval", "60001"}, "not '60001'"},
        // A poll is its request and reply, each with the silence that ends it.
        {{"poll", "--port", "PORT", "--interval", "50", "--baud", "2400"},
         "--interval 50 is shorter than a poll's 142 ms on the line at 2400 baud"},
        {{"poll", "--port", "PORT", "--interval", "300", "--address", "1-10"},
         "--interval 300 is shorter than the 354 ms a round of 10 polls takes on the line at "
         "9600 baud"},
        {{"poll", "--port", "PORT", "--interval", "50", "--address", "1-6", "--baud", "38400"},
         "--interval 50 is shorter than the 64 ms a round of 6 polls takes on the line at 38400 "
         "baud"},
        {{"poll", "--port", "PORT", "--address", "1,3,1"}, "--address names 1 twice"},
        {{"poll", "--port", "PORT", "--address", "1-3,2"}, "--address names 2 twice"},
        {{"poll", "--port", "PORT", "--address", "1,251"},
         "--address takes a whole number from 1 to 250, not '251'"},
        {{"poll", "--port", "PORT", "--address", "1,"}, "not ''"},
        {{"poll", "--port", "PORT", "--address", "9-3"}, "the range '9-3' runs backwards"},
        {{"poll", "--port", "PORT", "--address", "1-2-3"}, "not '1-2-3'"},
        {{"poll", "--port", "PORT", "--format", "prometheus"},
         "--format prometheus needs --output"},
        {{"poll", "--port", "PORT", "--format", "prometheus", "--output", "DIR/missing/v.prom"},
         "cannot write DIR/missing/v.prom: No such file or directory"},
        {{"poll", "--port", "PORT", "--format", "prometheus", "--output", "DIR"},
         "DIR is a directory"},
        {{"read", "--port", "PORT", "--format", "prometheus"},
         "--format takes table, csv or jsonl, not 'prometheus'"},
        {{"poll", "--port", "PORT", "--interval", "100", "--count", "0"},
         "--count takes a whole number from 1"},
        {{"poll", "--port", "PORT", "--interval", "100", "--count", "2", "--duration", "1"},
         "poll takes --count or --duration, not both"},
        {{"poll", "--port", "PORT", "--interval", "100", "--duration", "0"},
         "--duration takes seconds above 0"},
        {{"poll", "--port", "PORT", "--interval", "100", "--duration", "nan"}, "not 'nan'"},
        {{"poll", "--port", "PORT", "--interval", "100", "--format", "xml"},
         "--format takes table, csv, jsonl or prometheus, not 'xml'"},
        {{"poll", "--port", "PORT", "--interval", "100", "--output", "DIR/missing/rows.csv"},
         "cannot write DIR/missing/rows.csv: No such file or directory"},
        {{"set", "--port", "PORT"}, "set takes NAME VALUE"},
        {{"set", "alarm-high", "--port", "PORT"}, "set takes NAME VALUE"},
        {{"set", "colour", "5", "--port", "PORT"},
         "set takes alarm-high, alarm-low, hysteresis or correction, not 'colour'"},
        {{"set", "alarm-high", "hot", "--port", "PORT"},
         "alarm-high takes a whole number, not 'hot'"},
        {{"set", "alarm-high", "12.5", "--port", "PORT"}, "not '12.5'"},
        {{"set", "alarm-high", "0", "--port", "PORT"},
         "alarm-high ranges from 1 to 999, not 0 (--force"},
        {{"set", "alarm-high", "1000", "--port", "PORT"},
         "alarm-high ranges from 1 to 999, not 1000"},
        {{"set", "alarm-low", "-1", "--port", "PORT"}, "alarm-low ranges from 0 to 999, not -1"},
        {{"set", "hysteresis", "1000", "--port", "PORT"},
         "hysteresis ranges from 0 to 999, not 1000"},
        {{"set", "correction", "-100", "--port", "PORT"},
         "correction ranges from -99 to 99, not -100"},
        {{"set", "correction", "100", "--port", "PORT"},
         "correction ranges from -99 to 99, not 100"},
        {{"set", "alarm-high", "65536", "--force", "--port", "PORT"},
         "alarm-high 65536 does not fit the controller's 16-bit register (-32768 to 65535)"},
        {{"set", "correction", "-32769", "--force", "--port", "PORT"}, "does not fit"},
        {{"change-address", "1", "--port", "PORT"}, "change-address takes FROM TO"},
        {{"change-address", "0", "5", "--port", "PORT"},
         "FROM takes a whole number from 1 to 250, not '0'"},
        {{"change-address", "1", "251", "--port", "PORT"},
         "TO takes a whole number from 1 to 250, not '251'"},
        {{"change-address", "1", "-3", "--port", "PORT"}, "not '-3'"},
        {{"change-address", "one", "5", "--port", "PORT"}, "not 'one'"},
        {{"change-address", "1", "5", "--address", "3", "--port", "PORT"},
         "change-address has no option --address"},
        {{"scan", "--port", "PORT", "--baud", "9600"}, "scan has no option --baud"},
        {{"scan", "--port", "PORT", "--bauds", "9600,1234"},
         "--bauds takes one of the controller's rates"},
        {{"scan", "--port", "PORT", "--addresses", "0-5"},
         "--addresses takes a whole number from 1 to 250, not '0'"},
        {{"scan", "--port", "PORT", "--addresses", "9-3"}, "the range '9-3' runs backwards"},
        {{"scan", "--port", "PORT", "--addresses", "1-2-3"}, "not '1-2-3'"},
        {{"scan", "--port", "PORT", "--addresses", "x"}, "not 'x'"},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VT480_COM3"), QStringLiteral("tcp://:502"));
    for (const auto &c : cases) {
        QStringList args;
        // Each argument is copied first because replace() changes the string it is called on and
        // the table is const. PORT goes before DIR, so the directory's random path is never
        // searched for PORT.
        for (const QString &arg : c.args)
            args << QString(arg)
                        .replace(QLatin1String("PORT"), port)
                        .replace(QLatin1String("DIR"), dir.path());
        const QString message =
            QString::fromLatin1(c.message).replace(QLatin1String("DIR"), dir.path());
        const CliResult r = RunCli(args, env);
        // The arguments after replacement, joined to identify the row in a failure, since all rows
        // share the same checks.
        const std::string row = args.join(QLatin1Char(' ')).toStdString();
        // These are EXPECT checks, so one wrong row does not hide the results of those after it.
        EXPECT_EQ(r.exitCode, 2) << row << '\n' << Said(r);
        EXPECT_TRUE(r.err.startsWith(QLatin1String("vt480: "))) << row << '\n' << Said(r);
        // The message may be a fragment. Where a neighbouring row already holds the full sentence,
        // the quoted value is enough: 'fast' after the row for 1200, for instance.
        EXPECT_TRUE(r.err.contains(message)) << row << "\nwanted: " << c.message << '\n' << Said(r);
        EXPECT_TRUE(r.out.isEmpty()) << row << '\n' << Said(r);
    }
    // Read once after the last row, when every run has ended. A byte sent by any of them would
    // still show here, though the failure would not tell which row sent it.
    EXPECT_TRUE(pty.readAvailable().isEmpty());
}

// Help and version are answers and not errors: status 0, text on standard output, nothing on
// standard error. The rows give neither a port nor the arguments a command needs, so help must be
// handled before those are checked. set --help succeeds although set without NAME VALUE is refused
// in the test above.
TEST(Usage, HelpAndVersion)
{
    const struct
    {
        QStringList args;
        // A fragment to look for. For --version it stops after the name and a space, so a new
        // version number does not break the row.
        const char *text;
    } cases[] = {
        {{"--help"}, "Usage: vt480 <command> [options]"}, {{"--version"}, "vt480 "},
        {{"poll", "--help"}, "--interval <ms>"},          {{"set", "--help"}, "correction -99..99"},
        {{"scan", "--help"}, "--addresses <range>"},
    };
    for (const auto &c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 0) << Said(r);
        EXPECT_TRUE(r.out.contains(QLatin1String(c.text))) << c.text << '\n' << Said(r);
        EXPECT_TRUE(r.err.isEmpty()) << Said(r);
    }
}

// A command's help starts as its line in the manual does, the command first and its options
// after it, and offers nothing the command does not take: not the toolkit's options, not the
// command's name as an argument.
TEST(Usage, ACommandsHelpIsItsOwn)
{
    const struct
    {
        const char *command;
        const char *usage;
    } cases[] = {
        {"read", "Usage: vt480 read [options]"},
        {"poll", "Usage: vt480 poll [options]"},
        {"set", "Usage: vt480 set NAME VALUE [options]"},
        {"change-address", "Usage: vt480 change-address FROM TO [options]"},
        {"scan", "Usage: vt480 scan [options]"},
    };
    for (const auto &c : cases) {
        const CliResult r = RunCli({QString::fromLatin1(c.command), QStringLiteral("--help")});
        EXPECT_EQ(r.exitCode, 0) << Said(r);
        // The first line is compared whole, so an extra placeholder or options put before the
        // command fail the test.
        EXPECT_EQ(r.out.section(QLatin1Char('\n'), 0, 0), QLatin1String(c.usage)) << Said(r);
        // --help-all and the mention of Qt come from Qt's own command line parser, and Arguments:
        // is the heading it prints above positional arguments.
        for (const char *foreign : {"--help-all", "Qt", "Arguments:", "The command."})
            EXPECT_FALSE(r.out.contains(QLatin1String(foreign))) << foreign << '\n' << Said(r);
        // Keeps each line within 79 characters, so that it fits a terminal of 80 columns. The
        // empty piece after the last line break passes as well.
        for (const QString &line : r.out.split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), 79) << line.toStdString();
    }
}

} // namespace
} // namespace vt480::testing

// The application object is built before the first test and lives until the last has finished, so
// the tests can use Qt classes that expect one.
int main(int argc, char **argv)
{
    // Qt keeps a reference to argc, which must therefore outlive app. GoogleTest then takes its
    // own flags out of the same argc and argv.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The result has to be returned: it is nonzero when a test fails, and the process reports
    // failure through it.
    return RUN_ALL_TESTS();
}
