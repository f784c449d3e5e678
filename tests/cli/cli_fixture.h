#pragma once

// vt480 and the simulated controller as the processes they are: the simulator on a
// pseudo-terminal of its own, vt480 started with a command line and waited for within a bound,
// so that a hang fails the test instead of stalling it.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>

namespace vt480::testing {

// vt480-sim, until it is stopped or this object goes.
class SimulatedController
{
public:
    explicit SimulatedController(const QStringList &args = {})
    {
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("sim.log")));
        m_process.start(QStringLiteral(VT480_SIM_PATH), args);
        if (!m_process.waitForStarted(10000))
            return;
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running &&
               clock.elapsed() < 10000)
            m_process.waitForReadyRead(100);
        m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    SimulatedController(const SimulatedController &) = delete;
    SimulatedController &operator=(const SimulatedController &) = delete;
    ~SimulatedController()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

    // The pseudo-terminal to open; empty when it did not come up.
    QString path() const { return m_path; }

    // What it has logged so far: "rx 01 03 ..." for each request, "tx ..." for each reply.
    QString log() const
    {
        QFile file(m_dir.filePath(QStringLiteral("sim.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }
    bool received(const char *hex) const
    {
        return log().contains(QStringLiteral(" rx %1").arg(hex));
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_path;
};

struct CliResult
{
    bool finished = false; // within the bound
    int exitCode = -1;
    QString out;
    QString err;
};

// vt480 with its command line, started and left running.
class CliProcess
{
public:
    explicit CliProcess(const QStringList &args,
                        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(VT480_CLI_PATH), args);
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
        result.exitCode = result.finished && m_process.exitStatus() == QProcess::NormalExit
                              ? m_process.exitCode()
                              : -1;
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
           "\nstdout:\n" + r.out.toStdString() + "stderr:\n" + r.err.toStdString();
}

} // namespace vt480::testing
