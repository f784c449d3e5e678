// The vt480-console program itself: started offscreen with COM1 on the simulated controller.

#include "e2e_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <csignal>

namespace vt480::testing {
namespace {

// Whether the process holds the device open.
bool Holds(qint64 pid, const QString &device)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // Open descriptors appear here as links, and QDir::System is what keeps those leading to
    // device files in the list. A process that has gone has no such directory, so the list is
    // empty and the answer false.
    for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System)) {
        if (fd.symLinkTarget() == device)
            return true;
    }
    return false;
}

class ProgramTest : public ::testing::TestWithParam<int>
{
};

TEST_P(ProgramTest, OpensCom1AtStartAndEndsCleanlyOnASignal)
{
    test::Simulator sim;
    ASSERT_TRUE(sim.start({})) << sim.error();
    // The path is known only once the simulator runs, so it has to start before the console's
    // environment is built.
    const QString port = QString::fromStdString(sim.path());

    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VT480_COM1", port);
    console.setProcessEnvironment(env);
    console.start(QStringLiteral(VT480_CONSOLE_PATH), {});
    ASSERT_TRUE(console.waitForStarted(10000));

    EXPECT_TRUE(WaitFor([&] { return Holds(console.processId(), port); }, 15000));
    // Time for an unasked request to reach the simulator's log, or for a late crash to show in the
    // state below.
    Spin(1000);
    ASSERT_EQ(console.state(), QProcess::Running) << console.readAllStandardError().toStdString();

    ::kill(pid_t(console.processId()), GetParam());
    ASSERT_TRUE(console.waitForFinished(15000));
    // A signal left to its default action would end the process as CrashExit, so this holds only
    // if the program catches it and exits by itself.
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0);
    // It sends nothing of its own accord.
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(sim.running());
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto &info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Interrupt");
                         });

} // namespace
} // namespace vt480::testing
