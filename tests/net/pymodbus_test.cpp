// The console against a Modbus TCP server that we did not write (pymodbus), on a loopback port:
// COM1 names it, and the console's own steps read, write and find the address through it.

#include "net_fixture.h"

namespace vt480::testing {
namespace {

class PymodbusTest : public ServerConsoleTest
{
protected:
    // tests/net/pymodbus_server.py, with COM1 naming it and the unit id given.
    void StartUpOnServer(const QString &unit = {})
    {
        ASSERT_TRUE(server.start({VT480_PYMODBUS_SERVER}, std::chrono::seconds(20)))
            << "python3-pymodbus missing? scripts/setup installs it\n"
            << server.error();
        const QString url = QString::fromStdString(server.path());
        ASSERT_TRUE(url.startsWith(QStringLiteral("tcp://"))) << server.path();
        StartUpOn(unit.isEmpty() ? url : url + "/" + unit);
    }

    test::Simulator server{VT480_PYMODBUS_PYTHON};
};

TEST_F(PymodbusTest, ARegisterReadShowsTheServersRegisters)
{
    ASSERT_NO_FATAL_FAILURE(StartUpOnServer());
    for (QLineEdit *box : form->txtValue)
        box->setText(QStringLiteral("?"));

    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << server.text();
    // The line's bytes, with the check the controller would have sent.
    EXPECT_EQ(Text(form->txtState), " 01 03 0E 00 EB 00 00 00 01 01 2C 00 64 00 05 00 00 CB A8");
    EXPECT_EQ(Values(), QStringList({"23.5", "0", "1", "300", "100", "5", "0"}));
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PymodbusTest, ASettingWriteReachesTheServersRegisterAndItsEchoReadsAsTheLines)
{
    ASSERT_NO_FATAL_FAILURE(StartUpOnServer());
    form->txtValue[3]->setText(QStringLiteral("500"));

    ASSERT_TRUE(ClickForReply(form->cmdSet[0])) << server.text();
    EXPECT_TRUE(WaitFor([&] { return server.text().find("write 2560 500") != std::string::npos; }))
        << server.text();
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

    ASSERT_TRUE(ClickForReply(form->cmdReadAdd)) << server.text();
    EXPECT_TRUE(Text(form->txtState).startsWith(" 01 03 02")) << Text(form->txtState).toStdString();
    EXPECT_EQ(Text(form->txtSetID[0]), "1");
    EXPECT_EQ(Text(form->txtStationID), "1");
}

TEST_F(PymodbusTest, AServerGoneWhileCyclingStopsTheCycleWithTheMessageOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartUpOnServer());
    CycleUntilCut([&] { server.stop(SIGKILL); });
}

} // namespace
} // namespace vt480::testing
