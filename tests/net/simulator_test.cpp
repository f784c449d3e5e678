// The console against the simulated controller behind a serial device server on a loopback port,
// in both forms: its bytes as they are (rtu+tcp://) and Modbus TCP (tcp://).

#include "net_fixture.h"

#include <ostream>

namespace vt480::testing {
namespace {

struct Form
{
    const char *name;
    const char *mode; // --tcp-mode
    const char *scheme;
};

std::ostream &operator<<(std::ostream &out, const Form &form)
{
    return out << form.name;
}

class SimulatorTest : public ServerConsoleTest, public ::testing::WithParamInterface<Form>
{
protected:
    // vt480-sim on a port the system picks, with these options; COM1 names it.
    void StartUpOnSimulator(std::vector<std::string> options = {})
    {
        options.insert(options.end(), {"--tcp", "0", "--tcp-mode", GetParam().mode});
        ASSERT_TRUE(sim.start(options)) << sim.error();
        ASSERT_TRUE(sim.path().starts_with(GetParam().scheme + std::string("://127.0.0.1:")))
            << sim.path();
        StartUpOn(QString::fromStdString(sim.path()));
    }

    test::Simulator sim;
};

TEST_P(SimulatorTest, OneClickReadsTheValues)
{
    ASSERT_NO_FATAL_FAILURE(StartUpOnSimulator());
    for (QLineEdit *box : form->txtValue)
        box->setText(QStringLiteral("?"));

    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << sim.text();
    const QString reply = Text(form->txtState);
    EXPECT_EQ(QByteArray::fromHex(reply.toLatin1()).size(), 19) << reply.toStdString();
    EXPECT_TRUE(reply.startsWith(" 01 03 0E")) << reply.toStdString();
    // The room drifts around 23.5; the settings are the factory's.
    const QStringList values = Values();
    EXPECT_NEAR(values[0].toDouble(), 23.5, 3.0) << values[0].toStdString();
    EXPECT_EQ(values.mid(3), QStringList({"300", "100", "5", "0"}));
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
    EXPECT_TRUE(boxes.shown.empty()) << sim.text();

    // The port list names the entry as what it is; nothing probes it.
    form->Combo1->showPopup();
    form->Combo1->hidePopup();
    const QString tip = form->Combo1->itemData(0, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(QString::fromStdString(sim.path()) + "：网络串口服务器"))
        << tip.toStdString();
}

TEST_P(SimulatorTest, ASettingWriteIsReadBack)
{
    ASSERT_NO_FATAL_FAILURE(StartUpOnSimulator());
    form->txtValue[6]->setText(QStringLiteral("-10"));
    ASSERT_TRUE(ClickForReply(form->cmdSet[3])) << sim.text();
    // The echo of the request; the console takes it once six bytes are in, which over the
    // line's bytes may be before the check has come.
    EXPECT_TRUE(Text(form->txtState).startsWith(" 01 06 0A 06 FF F6"))
        << Text(form->txtState).toStdString();
    Spin(300); // the line goes quiet: the controller hears nothing while it answers

    form->txtValue[6]->setText(QStringLiteral("?"));
    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << sim.text();
    EXPECT_EQ(Text(form->txtValue[6]), "-10");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_P(SimulatorTest, TheAddressReadFindsTheControllersAddress)
{
    // The controller answers from its own address; behind the Modbus TCP gateway that address
    // comes back as the reply's unit id.
    ASSERT_NO_FATAL_FAILURE(StartUpOnSimulator({"--address", "7"}));
    ASSERT_TRUE(ClickForReply(form->cmdReadAdd)) << sim.text();
    EXPECT_TRUE(Text(form->txtState).startsWith(" 07 03 02")) << Text(form->txtState).toStdString();
    EXPECT_EQ(Text(form->txtSetID[0]), "7");
    EXPECT_EQ(Text(form->txtStationID), "7");
}

TEST_P(SimulatorTest, AConnectionCutWhileCyclingStopsTheCycleWithTheMessageOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartUpOnSimulator({"--vanish-after", "1.5"}));
    CycleUntilCut([&] { EXPECT_TRUE(sim.waitForExit().has_value()); });

    // Nothing listens there now: opening the port again fails with the system's reason.
    form->cmdCom->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(boxes.shown.back().informative.contains("refused", Qt::CaseInsensitive))
        << boxes.shown.back().informative.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothForms, SimulatorTest,
                         ::testing::Values(Form{"RtuOverTcp", "rtu", "rtu+tcp"},
                                           Form{"ModbusTcp", "mbap", "tcp"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vt480::testing
