// The console against a Modbus TCP server that we did not write (pymodbus), on a loopback port:
// COM1 names it, and the console's own steps read, write and find the address through it.

#include "console_fixture.h"

#include <QProcess>
#include <QStringList>

namespace vt480::testing {
namespace {

const QString kPortClosed = QStringLiteral("打开串口出错，请确定串口是否已被占用");

// tests/net/pymodbus_server.py as a process of its own.
class PymodbusServer
{
public:
    ~PymodbusServer()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Starts it and waits for the device name it prints first.
    bool start(int boundMs = 20000)
    {
        m_process.start(QStringLiteral(VT480_PYMODBUS_PYTHON),
                        {QStringLiteral(VT480_PYMODBUS_SERVER)});
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine()) {
            if (clock.elapsed() > boundMs ||
                !m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
                return false;
        }
        m_url = QString::fromUtf8(m_process.readLine()).trimmed();
        return m_url.startsWith(QStringLiteral("tcp://"));
    }
    QString url() const { return m_url; }
    // The "write REG VALUE" lines it printed so far.
    QStringList writes()
    {
        m_writes += QString::fromUtf8(m_process.readAllStandardOutput())
                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return m_writes;
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }
    // Gone at once, as a server that loses its power: the system closes the connection.
    bool kill()
    {
        m_process.kill();
        return m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    QString m_url;
    QStringList m_writes;
};

class PymodbusTest : public ConsoleTest
{
protected:
    // COM1 names the server, with the unit id given.
    void StartUpOnServer(const QString &unit = {})
    {
        ASSERT_TRUE(server.start()) << "python3-pymodbus missing? scripts/setup installs it\n"
                                    << server.errors().toStdString();
        const QString device = unit.isEmpty() ? server.url() : server.url() + "/" + unit;
        qputenv("VT480_COM1", device.toUtf8());
        StartUp();
        ASSERT_TRUE(comm->PortOpen());
        ASSERT_TRUE(boxes.shown.empty());
    }
    // Clicks and waits for the console to have handled the next serial event.
    bool ClickForReply(QPushButton *button)
    {
        const int before = form->lblErrCounter->text().toInt();
        button->click();
        return WaitFor([&] { return form->lblErrCounter->text().toInt() > before; }, 10000);
    }

    PymodbusServer server;
};

TEST_F(PymodbusTest, ARegisterReadShowsTheServersRegisters)
{
    ASSERT_NO_FATAL_FAILURE(StartUpOnServer());
    for (QLineEdit *box : form->txtValue)
        box->setText(QStringLiteral("?"));

    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << server.errors().toStdString();
    // The line's bytes, with the check the controller would have sent.
    EXPECT_EQ(Text(form->txtState), " 01 03 0E 00 EB 00 00 00 01 01 2C 00 64 00 05 00 00 CB A8");
    const QStringList expected = {"23.5", "0", "1", "300", "100", "5", "0"};
    for (size_t i = 0; i < form->txtValue.size(); ++i)
        EXPECT_EQ(Text(form->txtValue[i]), expected[qsizetype(i)]) << "txtValue(" << i << ")";
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PymodbusTest, ASettingWriteReachesTheServersRegisterAndItsEchoReadsAsTheLines)
{
    ASSERT_NO_FATAL_FAILURE(StartUpOnServer());
    form->txtValue[3]->setText(QStringLiteral("500"));

    ASSERT_TRUE(ClickForReply(form->cmdSet[0])) << server.errors().toStdString();
    EXPECT_TRUE(WaitFor([&] { return server.writes().contains("write 2560 500"); }))
        << server.writes().join('\n').toStdString();
    // The server echoes the request's PDU; with its check it is the request itself.
    EXPECT_EQ(Text(form->txtState), " 01 06 0A 00 01 F4 8A 05");
    EXPECT_EQ(Text(form->txtStationID), "1");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PymodbusTest, TheAddressReadGoesToTheUnitTheNameGives)
{
    // A gateway passes a unit's reply back under the unit id asked for: the address read finds
    // the controller behind unit 1, not 250.
    ASSERT_NO_FATAL_FAILURE(StartUpOnServer(QStringLiteral("1")));
    form->txtStationID->setText(QStringLiteral("9"));
    form->txtSetID[0]->setText(QStringLiteral("9"));

    ASSERT_TRUE(ClickForReply(form->cmdReadAdd)) << server.errors().toStdString();
    EXPECT_TRUE(Text(form->txtState).startsWith(" 01 03 02")) << Text(form->txtState).toStdString();
    EXPECT_EQ(Text(form->txtSetID[0]), "1");
    EXPECT_EQ(Text(form->txtStationID), "1");
}

TEST_F(PymodbusTest, AServerGoneWhileCyclingStopsTheCycleWithTheMessageOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartUpOnServer());
    form->txtTimerSet->setText(QStringLiteral("100"));
    form->cmdOneM->click();
    ASSERT_TRUE(WaitFor([&] { return form->lblErrCounter->text().toInt() >= 4; }, 10000));

    ASSERT_TRUE(server.kill());
    ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }, 10000));
    Spin(500); // more ticks: the cycle is paused, no further message
    EXPECT_EQ(boxes.texts(), QStringList{kPortClosed});
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_FALSE(State().CycleOn);
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
}

} // namespace
} // namespace vt480::testing
