// Finding controllers: the rate and the address of each one that answers, and what a line at
// another rate sounds like.

#include "cli_fixture.h"
#include "support/pty_pair.h"

namespace vt480::testing {
namespace {

// Neither the rate nor the address is passed to scan, so both columns of the row must come from
// its own search.
TEST(Scan, FindsTheControllerAtItsRateAndAddress)
{
    SimulatedController sim({"--baud", "19200", "--address", "7"});
    ASSERT_FALSE(sim.path().isEmpty());
    const CliResult r = RunCli({"scan", "--port", sim.path()});
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    EXPECT_EQ(r.out.toStdString(), "baud    address  info\n"
                                   "19200   7        VT480-V1.00\n")
        << Said(r);
    EXPECT_TRUE(r.err.isEmpty()) << Said(r);
}

TEST(Scan, AControllerAtAnotherRateIsNotHeard)
{
    SimulatedController sim({"--baud", "19200"});
    ASSERT_FALSE(sim.path().isEmpty());
    // Without --baud the read uses its default rate, which is not 19200, and so it times out. The
    // second read differs only in the rate, which shows that the controller was there all along.
    CliResult r = RunCli({"read", "--port", sim.path()});
    EXPECT_EQ(r.exitCode, 1) << Said(r);
    EXPECT_TRUE(r.err.contains("timeout")) << Said(r);
    r = RunCli({"read", "--port", sim.path(), "--baud", "19200"});
    EXPECT_EQ(r.exitCode, 0) << Said(r);
}

TEST(Scan, ReadsEachAddressAskedForOnce)
{
    SimulatedController sim({"--address", "7", "--info", "SECOND"});
    ASSERT_FALSE(sim.path().isEmpty());
    // The list mixes a range with single addresses, and the one that answers comes last.
    const CliResult r =
        RunCli({"scan", "--port", sim.path(), "--bauds", "9600", "--addresses", "5-6,8,7"});
    EXPECT_EQ(r.exitCode, 0) << Said(r);
    EXPECT_EQ(r.out.toStdString(), "baud    address  info\n"
                                   "9600    7        SECOND\n")
        << Said(r);
    // The address read found 7 already; the others were asked one by one.
    for (const char *request : {"05 03 00 00 00 01", "06 03 00 00 00 01", "08 03 00 00 00 01"})
        EXPECT_TRUE(sim.received(request)) << request << '\n' << sim.log();
    // These requests begin with the address, then function 03, start register 0 and a count of
    // one. None may have gone to 7, as that would be a second read of the same controller.
    EXPECT_FALSE(sim.received("07 03 00 00 00 01")) << sim.log();
}

TEST(Scan, NobodyAnsweringEndsWithExitOne)
{
    // A terminal pair with no controller at its other end, so each request runs into its timeout.
    test::PtyPair silent;
    ASSERT_TRUE(silent.isValid());
    const CliResult r = RunCli(
        {"scan", "--port", silent.slavePath(), "--bauds", "9600,19200", "--addresses", "1-2"});
    EXPECT_EQ(r.exitCode, 1) << Said(r);
    EXPECT_TRUE(r.out.isEmpty()) << Said(r);
    // The message must name the port and each rate that was tried.
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("no controller answered on %1 at 9600, 19200 baud").arg(silent.slavePath())))
        << Said(r);
}

} // namespace
} // namespace vt480::testing
