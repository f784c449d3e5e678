#pragma once

// The console in this process, offscreen, with COM1 naming a server on a loopback port: a
// process of its own that prints the device name it is opened by as its first line.

#include "console_fixture.h"

#include <QProcess>
#include <QStringList>

namespace vt480::testing {

inline const QString kPortClosed = QStringLiteral("打开串口出错，请确定串口是否已被占用");

class ServerProcess
{
public:
    ServerProcess() { m_process.setProcessChannelMode(QProcess::SeparateChannels); }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;
    ~ServerProcess() { kill(); }

    // Starts it and waits for the device name it prints first.
    bool start(const QString &program, const QStringList &args, int boundMs = 20000)
    {
        m_process.start(program, args);
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine()) {
            if (clock.elapsed() > boundMs ||
                (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning))
                return false;
        }
        m_url = QString::fromUtf8(m_process.readLine()).trimmed();
        return !m_url.isEmpty();
    }
    QString url() const { return m_url; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // The lines it printed after the device name, so far.
    QStringList lines()
    {
        m_lines += QString::fromUtf8(m_process.readAllStandardOutput())
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return m_lines;
    }
    // What it wrote to standard error so far, for a failing test's message.
    std::string errors()
    {
        m_errors += QString::fromUtf8(m_process.readAllStandardError());
        return m_errors.toStdString();
    }
    // Gone at once, as a server that loses its power: the system closes its connections.
    bool kill()
    {
        if (!running())
            return true;
        m_process.kill();
        return m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    QString m_url;
    QStringList m_lines;
    QString m_errors;
};

class ServerConsoleTest : public ConsoleTest
{
protected:
    // Starts the console with COM1 on the device; at start-up it connects.
    void StartUpOn(const QString &device)
    {
        qputenv("VT480_COM1", device.toUtf8());
        StartUp();
        ASSERT_TRUE(comm->PortOpen()) << boxes.texts().join('\n').toStdString();
        ASSERT_TRUE(boxes.shown.empty());
    }

    // Clicks and waits for the console to have handled the next serial event.
    bool ClickForReply(QPushButton *button)
    {
        const int before = form->lblErrCounter->text().toInt();
        button->click();
        return WaitFor([&] { return form->lblErrCounter->text().toInt() > before; }, 10000);
    }

    QStringList Values() const
    {
        QStringList values;
        for (QLineEdit *box : form->txtValue)
            values << box->text();
        return values;
    }

    // Cycles every 100 ms until a few replies are in, then waits for the connection to go (the
    // test cuts it) and for what the console says then.
    void CycleUntilCut(const std::function<void()> &cut)
    {
        form->txtTimerSet->setText(QStringLiteral("100"));
        form->cmdOneM->click();
        ASSERT_TRUE(WaitFor([&] { return form->lblErrCounter->text().toInt() >= 4; }, 10000));
        cut();
        ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }, 10000));
        Spin(500); // more ticks: the cycle is paused, no further message
        EXPECT_EQ(boxes.texts(), QStringList{kPortClosed});
        EXPECT_FALSE(comm->PortOpen());
        EXPECT_FALSE(State().CycleOn);
        EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    }
};

} // namespace vt480::testing
