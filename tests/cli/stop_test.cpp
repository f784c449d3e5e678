// SIGINT and SIGTERM end vt480 at once, whatever it waits for: here a controller that never
// answers and a reply timeout of a minute. vt480 is started with both signals ignored, as a
// script's background job is, so that only its own handling can end it.

#include "cli_fixture.h"
#include "support/pty_pair.h"

namespace vt480::testing {
namespace {

// Far below the minute the reply would be waited for.
constexpr int kBoundMs = 20000;

class StopSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(StopSignal, EndsTheWaitForAReplyAtOnce)
{
    const int signal = GetParam();
    const struct
    {
        QStringList args;
        bool summary; // a poll ends with its summary and status 0; the others by the signal
    } cases[] = {
        {{"read", "--timeout", "60000"}, false},
        {{"set", "alarm-low", "50", "--timeout", "60000", "--retries", "3"}, false},
        {{"poll", "--interval", "60000", "--timeout", "60000"}, true},
    };
    for (const auto &c : cases) {
        const std::string row = c.args.join(' ').toStdString();
        test::PtyPair silent;
        ASSERT_TRUE(silent.isValid());
        CliProcess vt480(QStringList{"-c", "trap '' INT TERM; exec \"$0\" \"$@\"", VT480_CLI_PATH} +
                             c.args + QStringList{"--port", silent.slavePath()},
                         QProcessEnvironment::systemEnvironment(), QStringLiteral("/bin/bash"));
        // The request is on the line: vt480 waits for its reply.
        ASSERT_EQ(silent.read(8).size(), 8) << row;
        vt480.signal(signal);
        const CliResult r = vt480.finish(kBoundMs);
        ASSERT_TRUE(r.finished) << row << '\n' << Said(r);
        if (c.summary) {
            EXPECT_EQ(r.exitCode, 0) << row << '\n' << Said(r);
            EXPECT_TRUE(r.err.contains(QLatin1String("vt480: polls 0, good 0,"))) << row << '\n'
                                                                                  << Said(r);
        } else {
            EXPECT_EQ(r.signal, signal) << row << '\n' << Said(r);
            EXPECT_EQ(r.err, "") << row << '\n' << Said(r);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto &info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Term");
                         });

} // namespace
} // namespace vt480::testing
