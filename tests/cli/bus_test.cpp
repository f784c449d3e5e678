// Several controllers on one line: polled in turn in the order given, every row naming its
// address, a summary for each, and one that does not answer costing the others nothing but its
// timeout.

#include "cli_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace vt480::testing {
namespace {

// Blank lines are dropped, so the newline that ends the output adds no entry of its own: "a\nb\n"
// gives 2 lines, and the sizes checked below are counts of printed rows.
QStringList Lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The address of every register read of the values the simulator received, in order.
QStringList ReadsReceived(SimulatedController &sim)
{
    // Kept as decimal text, so that the list compares directly with the address column cut out of
    // the rows.
    QStringList addresses;
    for (const test::Bytes &request : sim.requests()) {
        // A request for the seven values is 8 bytes, as in 01 03 00 00 00 07 04 08: address,
        // function, two bytes of start, two of count, two of check. The size is tested first,
        // which keeps the indexes within shorter requests; byte 5 is the low byte of the count.
        if (request.size() == 8 && request[1] == 0x03 && request[5] == 0x07)
            addresses << QString::number(request[0]);
    }
    return addresses;
}

TEST(Bus, TenControllersAreReadInTurnEveryRound)
{
    // One simulator process answers for all ten addresses, so its request list shows the order on
    // the shared line.
    SimulatedController sim({"--address", "1-10"});
    ASSERT_FALSE(sim.path().isEmpty());
    const CliResult r = RunCli({"poll", "--port", sim.path(), "--address", "1-10", "--interval",
                                "400", "--count", "2", "--format", "csv"});
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    const QStringList lines = Lines(r.out);
    // One header and 2 rounds of 10 rows make 21. This has to be an ASSERT: the lines are indexed
    // next, and an empty list has no lines[0].
    ASSERT_EQ(lines.size(), 21) << Said(r);
    EXPECT_EQ(lines[0], "time,address,measured,relay1,relay2,alarm_high,alarm_low,hysteresis,"
                        "correction,error");
    QStringList rowAddresses;
    // mid(1) steps over the header, whose second field is the word "address" and not a number.
    for (const QString &line : lines.mid(1)) {
        rowAddresses << line.section(QLatin1Char(','), 1, 1);
        // Fields 0 to 2 (time, address, measured) are left out; from field 3 on, the simulator's
        // values are fixed. The comma at the end is the empty error field of a good row.
        EXPECT_EQ(line.section(QLatin1Char(','), 3), "0,0,300,100,5,0,") << line.toStdString();
    }
    const QStringList round = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    EXPECT_EQ(rowAddresses, round + round);
    // The same twenty addresses are expected on the line as in the rows, so a row printed without
    // its own read, or a read sent twice, fails here.
    EXPECT_EQ(ReadsReceived(sim), round + round) << sim.log();
    for (const QString &address : round)
        EXPECT_TRUE(r.err.contains(QStringLiteral("vt480: address %1: polls 2, good 2, bad check "
                                                  "0")
                                       .arg(address)))
            << Said(r);
    EXPECT_TRUE(r.err.contains("vt480: polls 20, good 20,")) << Said(r);
}

// The order given is the order on the line; an address where nobody answers gets its timeout's
// row and the controllers after it are still read, in every round.
TEST(Bus, AControllerThatDoesNotAnswerHoldsUpNoOther)
{
    // Address 9 is polled below but not simulated. The order 5,9,2 is neither ascending nor
    // descending, so sorted addresses would be noticed.
    SimulatedController sim({"--address", "2,5"});
    ASSERT_FALSE(sim.path().isEmpty());
    const CliResult r = RunCli({"poll", "--port", sim.path(), "--address", "5,9,2", "--interval",
                                "300", "--count", "3", "--timeout", "150", "--format", "csv"});
    // Six of the nine reads are good, yet the timeouts of address 9 alone make the exit code 1.
    EXPECT_EQ(r.exitCode, 1) << Said(r);
    QStringList rows;
    // With the address column present the error is field 9, counted from 0. A good row becomes "5
    // " with its blank kept, a failed one "9 timeout".
    for (const QString &line : Lines(r.out).mid(1))
        rows << line.section(QLatin1Char(','), 1, 1) + ' ' + line.section(QLatin1Char(','), 9);
    const QStringList round = {"5 ", "9 timeout", "2 "};
    EXPECT_EQ(rows, round + round + round) << Said(r);
    // The simulator records requests it does not answer, so 9 is in the list. It is there once a
    // round: without --retries a timeout is not followed by a second attempt.
    EXPECT_EQ(ReadsReceived(sim), (QStringList{"5", "9", "2", "5", "9", "2", "5", "9", "2"}))
        << sim.log();
    EXPECT_TRUE(r.err.contains("vt480: address 9: polls 3, good 0, bad check 0, exceptions 0, "
                               "timeouts 3,"))
        << Said(r);
    EXPECT_TRUE(r.err.contains("vt480: address 2: polls 3, good 3,")) << Said(r);
    EXPECT_TRUE(r.err.contains("vt480: polls 9, good 6, bad check 0, exceptions 0, timeouts 3,"))
        << Said(r);
}

TEST(Bus, EveryFormatNamesTheAddress)
{
    // Address 4 is left out and polled between the two that answer, so each format has to show a
    // failed row with good ones on both sides.
    SimulatedController sim({"--address", "3,9"});
    ASSERT_FALSE(sim.path().isEmpty());
    const auto poll = [&](const char *format) {
        return RunCli({"poll", "--port", sim.path(), "--address", "9,4,3", "--interval", "400",
                       "--count", "1", "--timeout", "100", "--format", format});
    };

    CliResult r = poll("table");
    QStringList lines = Lines(r.out);
    // A header and three rows; the check comes before the indexing, which would otherwise run past
    // the end of a short list.
    ASSERT_EQ(lines.size(), 4) << Said(r);
    EXPECT_TRUE(lines[0].contains(QRegularExpression("^time +address +measured +relay1 ")))
        << Said(r);
    EXPECT_TRUE(lines[1].contains(QRegularExpression("^\\S+ +9 +-?[0-9]+\\.[0-9] +0 +0 +300 ")))
        << Said(r);
    // A failed row in the table ends with the reason, which takes the place of all the values.
    EXPECT_TRUE(lines[2].contains(QRegularExpression("^\\S+ +4  timeout$"))) << Said(r);
    EXPECT_TRUE(lines[3].contains(QRegularExpression("^\\S+ +3 +-?[0-9]+\\.[0-9] "))) << Said(r);

    r = poll("jsonl");
    lines = Lines(r.out);
    // JSON lines have no header: three addresses, three lines.
    ASSERT_EQ(lines.size(), 3) << Said(r);
    const QJsonObject good = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    // QJsonObject::keys() returns sorted names, so these lists are alphabetical and say nothing of
    // the order printed. A good row has no "error" key, and a failed one has none of the value
    // keys.
    EXPECT_EQ(good.keys(), (QStringList{"address", "alarm_high", "alarm_low", "correction",
                                        "hysteresis", "measured", "relay1", "relay2", "time"}));
    EXPECT_EQ(good["address"].toInt(), 9);
    const QJsonObject failed = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(failed.keys(), (QStringList{"address", "error", "time"}));
    EXPECT_EQ(failed["address"].toInt(), 4);
    EXPECT_EQ(failed["error"].toString(), "timeout");
    EXPECT_EQ(QJsonDocument::fromJson(lines[2].toUtf8()).object()["address"].toInt(), 3);

    r = poll("csv");
    lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4) << Said(r);
    // The seven value fields stay empty between the address and the reason, which keeps "timeout"
    // under the error heading.
    EXPECT_TRUE(lines[2].endsWith(",4,,,,,,,,timeout")) << Said(r);
}

// The rows of several controllers have an address column that those of one lack: a file begun
// by the one is not continued by the other, nor the other way round.
TEST(Bus, RowsAreNotAppendedUnderOtherColumns)
{
    SimulatedController sim({"--address", "1,2"});
    ASSERT_FALSE(sim.path().isEmpty());
    const QTemporaryDir dir;
    const auto poll = [&](const char *addresses, const char *format, const QString &file) {
        return RunCli({"poll", "--port", sim.path(), "--address", addresses, "--interval", "100",
                       "--count", "1", "--format", format, "--output", file});
    };
    const struct
    {
        // The first run creates the file, the second is to be refused. Both directions are
        // covered, and "1-2" shows that a range counts as several addresses just as a list does.
        const char *first;
        const char *then;
        const char *format;
    } cases[] = {{"1", "1,2", "csv"}, {"1,2", "2", "csv"}, {"1", "1-2", "table"}};
    for (const auto &c : cases) {
        // The name is made of the case's own fields, such as "1-1,2.csv", so no case meets a file
        // left by another.
        const QString file =
            dir.filePath(QStringLiteral("%1-%2.%3").arg(c.first, c.then, c.format));
        CliResult r = poll(c.first, c.format, file);
        ASSERT_EQ(r.exitCode, 0) << Said(r);
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The whole content is kept to compare with after the refusal; matching bytes show that
        // neither a row nor a second header was added.
        const QByteArray before = written.readAll();
        written.close();

        r = poll(c.then, c.format, file);
        EXPECT_EQ(r.exitCode, 2) << c.first << " then " << c.then << '\n' << Said(r);
        EXPECT_TRUE(r.err.contains(file + " has other columns than these rows")) << Said(r);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), before);
        written.close();
        // The same addresses go on in the same file.
        r = poll(c.first, c.format, file);
        EXPECT_EQ(r.exitCode, 0) << Said(r);
    }
}

TEST(Bus, CtrlCEndsWithTheSummaryOfEachAddress)
{
    SimulatedController sim({"--address", "1,2"});
    ASSERT_FALSE(sim.path().isEmpty());
    // Without --count the poll runs until the signal, so the number of rows is not known
    // beforehand.
    CliProcess poll({"poll", "--port", sim.path(), "--address", "1,2", "--interval", "100",
                     "--format", "jsonl"});
    // With two addresses the fifth row belongs to the third round, so both have been polled at
    // least twice when the signal is sent.
    ASSERT_TRUE(poll.waitForLines(5));
    poll.signal(SIGINT);
    const CliResult r = poll.finish();
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    // Counted from the complete output after the end, since more rows may have been printed
    // between the fifth and the signal.
    const long rows = Lines(r.out).size();
    long counted = 0;
    for (const char *address : {"1", "2"}) {
        // The \1 refers back to the number captured after "polls", so the line matches only if as
        // many were good: "polls 3, good 3," does, "polls 3, good 2," does not.
        const QRegularExpression line(
            QStringLiteral("vt480: address %1: polls ([0-9]+), good \\1,").arg(address));
        const auto match = line.match(r.err);
        ASSERT_TRUE(match.hasMatch()) << Said(r);
        counted += match.captured(1).toLong();
    }
    // The addresses need not have equal counts, as the signal may fall within a round: 3 and 2
    // polls have to go with 5 rows. A poll counted but not printed, or the reverse, breaks the
    // sum.
    EXPECT_EQ(counted, rows) << Said(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("vt480: polls %1, good %1,").arg(rows))) << Said(r);
}

} // namespace
} // namespace vt480::testing
