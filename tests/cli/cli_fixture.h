#pragma once

// vt480 and the simulated controller as the processes they are: the simulator on a
// pseudo-terminal of its own, vt480 started with a command line and waited for within a bound,
// so that a hang fails the test instead of stalling it.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/hex.h"
#include "support/simulator.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace vt480::testing {

// vt480-sim with its options for the length of a test.
class SimulatedController
{
public:
    explicit SimulatedController(const QStringList &options = {})
    {
        std::vector<std::string> args;
        for (const QString &option : options)
            args.push_back(option.toStdString());
        m_sim.start(args);
    }

    // The pseudo-terminal to open; empty when it did not come up.
    QString path() const { return QString::fromStdString(m_sim.path()); }
    // How many whole requests beginning with these bytes ("01 03 00 00 00 07") it received.
    int received(std::string_view hex)
    {
        const test::Bytes start = test::FromHex(hex);
        int n = 0;
        for (const test::Bytes &request : m_sim.requests())
            n += request.size() >= start.size() &&
                 std::equal(start.begin(), start.end(), request.begin());
        return n;
    }
    // The whole requests it received, in order.
    std::vector<test::Bytes> requests() { return m_sim.requests(); }
    // Its log, for a failing check's message.
    std::string log() { return m_sim.text(); }

private:
    test::Simulator m_sim;
};

struct CliResult
{
    bool finished = false; // within the bound
    int exitCode = -1;
    int signal = 0; // the signal that ended it, if one did
    QString out;
    QString err;
};

// vt480 with its command line, started and left running.
class CliProcess
{
public:
    explicit CliProcess(const QStringList &args,
                        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                        const QString &program = QStringLiteral(VT480_CLI_PATH))
    {
        m_process.setProcessEnvironment(env);
        m_process.start(program, args);
        m_process.waitForStarted(10000);
    }
    ~CliProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }

    // Waits until it has printed at least lines lines (true) or the bound has passed.
    bool waitForLines(int lines, int boundMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_out.count('\n') < lines && clock.elapsed() < boundMs &&
               m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(50);
            m_out += m_process.readAllStandardOutput();
        }
        return m_out.count('\n') >= lines;
    }

    // Waits for its end within the bound; a program still running then is killed.
    CliResult finish(int boundMs = 30000)
    {
        CliResult result;
        result.finished = m_process.waitForFinished(boundMs);
        if (!result.finished) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
        m_out += m_process.readAllStandardOutput();
        const bool normal = m_process.exitStatus() == QProcess::NormalExit;
        result.exitCode = result.finished && normal ? m_process.exitCode() : -1;
        result.signal = result.finished && !normal ? m_process.exitCode() : 0;
        result.out = QString::fromUtf8(m_out);
        result.err = QString::fromUtf8(m_process.readAllStandardError());
        return result;
    }

private:
    QProcess m_process;
    QByteArray m_out;
};

inline CliResult RunCli(const QStringList &args,
                        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return CliProcess(args, env).finish();
}

// A failing check's context: the exit code and what the program said.
inline std::string Said(const CliResult &r)
{
    return "exit " + std::to_string(r.exitCode) + (r.finished ? "" : " (killed: it hung)") +
           (r.signal ? " (ended by signal " + std::to_string(r.signal) + ")" : "") + "\nstdout:\n" +
           r.out.toStdString() + "stderr:\n" + r.err.toStdString();
}

} // namespace vt480::testing
