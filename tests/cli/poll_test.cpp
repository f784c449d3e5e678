// The poll cycle against the simulated controller: one row per poll in each format, failure rows
// that name their reason, a clean end with the summary.

#include "cli_fixture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace vt480::testing {
namespace {

// Asks for milliseconds and for a zone, either Z or an offset such as +02:00. A local time without
// a zone does not match.
const QRegularExpression
    kIsoTime(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}"
                            "(Z|[+-][0-9]{2}:[0-9]{2})$"));

// Skipping empty parts drops the piece after the final newline, so the size is the number of rows.
QStringList Lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A file that cannot be opened gives an empty text and so no lines, which the checks on the row
// count catch.
QString ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList Poll(const SimulatedController &sim, QStringList args)
{
    return QStringList{"poll", "--port", sim.path()} + args;
}

TEST(Poll, CsvFileGetsOneRowPerPollAndGrowsOnTheNextRun)
{
    SimulatedController sim;
    ASSERT_FALSE(sim.path().isEmpty());
    const QTemporaryDir dir;
    const QString file = dir.filePath("day.csv");

    CliResult r = RunCli(
        Poll(sim, {"--interval", "100", "--count", "5", "--format", "csv", "--output", file}));
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    EXPECT_TRUE(r.out.isEmpty()) << Said(r);
    EXPECT_TRUE(r.err.contains("polls 5, good 5, bad check 0, exceptions 0, timeouts 0, short "
                               "replies 0, wrong replies 0"))
        << Said(r);
    QStringList lines = Lines(ReadFile(file));
    // The header and five rows. The assertion also protects the access to lines[0].
    ASSERT_EQ(lines.size(), 6) << ReadFile(file).toStdString();
    EXPECT_EQ(lines[0],
              "time,measured,relay1,relay2,alarm_high,alarm_low,hysteresis,correction,error");
    QDateTime previous;
    for (const QString &line : lines.mid(1)) {
        const QStringList fields = line.split(QLatin1Char(','));
        // Empty parts are kept in this split, so the empty error of a good row still counts as the
        // ninth field.
        ASSERT_EQ(fields.size(), 9) << line.toStdString();
        EXPECT_TRUE(kIsoTime.match(fields[0]).hasMatch()) << line.toStdString();
        const QDateTime time = QDateTime::fromString(fields[0], Qt::ISODateWithMs);
        // Each row must be later than the one before. The first has nothing to compare with, as
        // previous is still invalid.
        EXPECT_TRUE(!previous.isValid() || time > previous) << line.toStdString();
        previous = time;
        // Time and measured value are left out, since they differ from poll to poll. The settings
        // appear here in tenths: 300 stands for 30.0.
        EXPECT_EQ(fields.mid(2), (QStringList{"0", "0", "300", "100", "5", "0", ""}));
    }

    // A second run appends its rows under the same header.
    r = RunCli(Poll(sim, {"--interval", "100", "--count", "2", "--format", "csv", "-o", file}));
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    lines = Lines(ReadFile(file));
    // One header, five rows of the first run and two of the second.
    EXPECT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.filter(QStringLiteral("time,")).size(), 1);
}

TEST(Poll, EachFormatGivesGoodAndFailedRows)
{
    // Every second request goes unanswered: a good row, then a failed one.
    SimulatedController sim({"--drop", "2"});
    ASSERT_FALSE(sim.path().isEmpty());

    CliResult r = RunCli(Poll(sim, {"--interval", "100", "--count", "2"}));
    EXPECT_EQ(r.exitCode, 1) << Said(r);
    QStringList lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3) << Said(r);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^time +measured +relay1 +relay2 +alarm_high "
                                                  "+alarm_low +hysteresis +correction$"))
                    .match(lines[0])
                    .hasMatch())
        << Said(r);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\S+ +-?[0-9]+\\.[0-9] +0 +0 +300 +100 +5 +0$"))
                    .match(lines[1])
                    .hasMatch())
        << Said(r);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\S+ +timeout$")).match(lines[2]).hasMatch())
        << Said(r);

    r = RunCli(Poll(sim, {"--interval", "100", "--count", "2", "--format", "jsonl"}));
    EXPECT_EQ(r.exitCode, 1) << Said(r);
    lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2) << Said(r);
    const QJsonObject good = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    // QJsonObject returns its keys sorted, so the list is alphabetical whatever order the line
    // has. A good row has no error key, and a failed one has nothing but time and error.
    EXPECT_EQ(good.keys(), (QStringList{"alarm_high", "alarm_low", "correction", "hysteresis",
                                        "measured", "relay1", "relay2", "time"}));
    EXPECT_TRUE(kIsoTime.match(good["time"].toString()).hasMatch());
    EXPECT_EQ(good["alarm_high"].toInt(), 300);
    const QJsonObject failed = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(failed.keys(), (QStringList{"error", "time"}));
    EXPECT_EQ(failed["error"].toString(), "timeout");

    r = RunCli(Poll(sim, {"--interval", "100", "--count", "2", "--format", "csv"}));
    lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3) << Said(r);
    // Seven empty values stand between the time and the reason, which makes eight commas.
    EXPECT_TRUE(lines[2].endsWith(",,,,,,,,timeout")) << Said(r);
}

TEST(Poll, AFailedPollGivesItsReasonAndTheRunGoesOn)
{
    // In the first case requests 1, 2, 4, 5, 7, 8, 10 and 11 get a reply. The 4th of these replies
    // belongs to request 5 and the 8th to request 11, hence bad check in rows 5 and 11. With four
    // timeouts that leaves 6 good polls of 12.
    const struct
    {
        QStringList sim;
        QStringList poll;
        QStringList errors; // the error column, row by row
        // Only a part of the summary line, searched for in standard error.
        const char *summary;
    } cases[] = {
        // Requests 3, 6, 9, 12 unanswered; of the replies sent the 4th and the 8th spoiled.
        {{"--drop", "3", "--corrupt", "4"},
         {"--count", "12"},
         {"", "", "timeout", "", "bad check", "timeout", "", "", "timeout", "", "bad check",
          "timeout"},
         "polls 12, good 6, bad check 2, exceptions 0, timeouts 4, short replies 0, wrong "
         "replies 0"},
        // The reply pauses in its middle for longer than a poll may wait; the controller is
        // still answering when the next request comes.
        {{"--split", "1000"},
         {"--count", "2"},
         {"short reply (9 of 19 bytes)", "timeout"},
         "polls 2, good 0, bad check 0, exceptions 0, timeouts 1, short replies 1, wrong "
         "replies 0"},
        // A controller at another address: polled at its own, and where nobody answers.
        {{"--address", "9"}, {"--count", "2", "--address", "9"}, {"", ""}, "polls 2, good 2"},
        {{}, {"--count", "2", "--address", "8"}, {"timeout", "timeout"}, "polls 2, good 0"},
    };
    for (const auto &c : cases) {
        // A new controller for each case, so that its count of requests and replies starts afresh.
        SimulatedController sim(c.sim);
        ASSERT_FALSE(sim.path().isEmpty());
        const CliResult r =
            RunCli(Poll(sim, QStringList{"--interval", "100", "--format", "csv"} + c.poll));
        // The expected status follows from the table: when all reasons are empty, their join is
        // empty too and the run must end with 0. One failed poll is enough for 1.
        EXPECT_EQ(r.exitCode, c.errors.join("").isEmpty() ? 0 : 1) << Said(r);
        QStringList errors;
        // The header is skipped. Section 8 is everything from the ninth field on, so a reason that
        // held a comma would still be compared whole.
        for (const QString &line : Lines(r.out).mid(1))
            errors << line.section(QLatin1Char(','), 8);
        EXPECT_EQ(errors, c.errors) << Said(r);
        EXPECT_TRUE(r.err.contains(c.summary)) << Said(r);
    }
}

TEST(Poll, DurationCountsThePollsThatStartWithinIt)
{
    SimulatedController sim;
    ASSERT_FALSE(sim.path().isEmpty());
    // Polls start at 0, 250, 500 and 750 ms. The one due at 1000 ms no longer lies within the
    // second, so there are four rows and not five.
    const CliResult r = RunCli(Poll(sim, {"--interval", "250", "--duration", "1", "-f", "jsonl"}));
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    EXPECT_EQ(Lines(r.out).size(), 4) << Said(r);
}

// Without --interval a poll starts every second: two seconds hold two polls.
TEST(Poll, WithoutAnIntervalPollsEverySecond)
{
    SimulatedController sim;
    ASSERT_FALSE(sim.path().isEmpty());
    const CliResult r = RunCli(Poll(sim, {"--duration", "2", "-f", "jsonl"}));
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    // The starts are at 0 and 1 s; the one due at 2 s is outside.
    EXPECT_EQ(Lines(r.out).size(), 2) << Said(r);
}

class PollSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(PollSignal, EndsCleanlyWithTheSummary)
{
    SimulatedController sim;
    ASSERT_FALSE(sim.path().isEmpty());
    CliProcess poll(Poll(sim, {"--interval", "100", "--format", "csv"}));
    // The header and three rows are out, so the poll is surely running when the signal comes, and
    // at least three rows can be expected below.
    ASSERT_TRUE(poll.waitForLines(4));
    poll.signal(GetParam());
    const CliResult r = poll.finish();
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    const long rows = Lines(r.out).size() - 1;
    EXPECT_GE(rows, 3);
    // The one argument fills both places, so the rows written, the polls and the good polls must
    // all be the same number. The comma after it keeps 3 from matching 30.
    EXPECT_TRUE(r.err.contains(QStringLiteral("polls %1, good %1,").arg(rows))) << Said(r);
}

INSTANTIATE_TEST_SUITE_P(Signals, PollSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must differ.
                             return std::string(info.param == SIGINT ? "Interrupt" : "Term");
                         });

TEST(Poll, APulledCableEndsTheRunWithExitThree)
{
    const QTemporaryDir dir;
    const QString file = dir.filePath("rows.jsonl");
    // The port disappears about a second into the run. At 100 ms per poll that would allow some
    // ten rows; asking for five leaves room for a slow machine.
    SimulatedController sim({"--vanish-after", "1"});
    ASSERT_FALSE(sim.path().isEmpty());
    const CliResult r =
        RunCli(Poll(sim, {"--interval", "100", "--format", "jsonl", "--output", file}));
    EXPECT_EQ(r.exitCode, 3) << Said(r);
    EXPECT_TRUE(r.err.contains(sim.path() + ": the device went away")) << Said(r);
    const QStringList rows = Lines(ReadFile(file));
    EXPECT_GE(rows.size(), 5);
    for (const QString &row : rows) {
        const QJsonObject o = QJsonDocument::fromJson(row.toUtf8()).object();
        // A poll caught by the loss may leave a row of its own, but only with this reason.
        EXPECT_TRUE(o.contains("measured") || o["error"] == "port lost") << row.toStdString();
    }
}

TEST(Poll, RowsThatCannotBeWrittenEndTheRun)
{
    SimulatedController sim;
    ASSERT_FALSE(sim.path().isEmpty());
    // /dev/full opens normally and fails each write with "no space left". No count is given, so
    // only the failed write can end this run.
    const CliResult r = RunCli(Poll(sim, {"--interval", "100", "--output", "/dev/full"}));
    EXPECT_EQ(r.exitCode, 1) << Said(r);
    EXPECT_TRUE(r.err.contains("writing the rows failed: No space left on device")) << Said(r);
}

} // namespace
} // namespace vt480::testing
