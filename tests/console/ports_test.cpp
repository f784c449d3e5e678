// COM numbers in the port list on the real window: a pseudo-terminal that the port list reports as
// an adapter, or that VT480_COM<n> names, and the indicator after each choice.

#include "console_fixture.h"

namespace vt480::testing {
namespace {

const QByteArray kRead7 = Hex("0103000000070408");

class PortsTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        ports = [this] { return plugged; };
    }
    void TearDown() override
    {
        ConsoleTest::TearDown();
        qunsetenv("VT480_COM3");
        qunsetenv("VT480_COM7");
    }

    // The fixture's pseudo-terminal as the system would report a USB serial adapter.
    void PlugInAdapter() { plugged = {SystemPort{pty->slavePath(), PortKind::UsbSerial, {}}}; }

    // A choice that cannot open shows red without a word; the next one that opens shows green,
    // and the reads go out on that port.
    void ChooseFailingThenWorking(int failing, int working)
    {
        form->ShowImage(Indicator::Connected);
        form->Combo1->selectEntry(failing);
        EXPECT_FALSE(comm->PortOpen());
        EXPECT_EQ(State().CommNum, failing + 1);
        EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);

        form->Combo1->selectEntry(working);
        EXPECT_TRUE(comm->PortOpen());
        EXPECT_EQ(State().CommNum, working + 1);
        EXPECT_EQ(form->FrontImage(), Indicator::Connected);
        EXPECT_TRUE(boxes.shown.empty());

        pty->readAvailable();
        form->comDoOnce->click();
        EXPECT_EQ(pty->read(kRead7.size()), kRead7);
    }

    QList<SystemPort> plugged; // what the system reports now
};

TEST_F(PortsTest, WithoutAnOverrideStartUpOpensTheOnlyAdapterAsCom1)
{
    qunsetenv("VT480_COM1");
    PlugInAdapter();
    StartUp();

    EXPECT_TRUE(comm->PortOpen());
    EXPECT_EQ(comm->deviceName(), pty->slavePath());
    EXPECT_EQ(comm->Settings(), "9600,N,8,1");
    EXPECT_EQ(form->Combo1->currentText(), "COM1");
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
    EXPECT_TRUE(boxes.shown.empty());
    form->comDoOnce->click();
    EXPECT_EQ(pty->read(kRead7.size()), kRead7);
}

TEST_F(PortsTest, OverTheListAnAdapterPluggedInLaterIsFoundAtTheNextChoice)
{
    qunsetenv("VT480_COM1");
    StartUp(); // nothing plugged in: COM1 opens nothing
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    EXPECT_TRUE(boxes.shown.empty());

    PlugInAdapter();
    ChooseFailingThenWorking(1, 0); // COM2 lies past the only port; COM1 is the adapter
}

TEST_F(PortsTest, UnderOverridesAFailedChoiceShowsRedAndAWorkingOneGreen)
{
    qputenv("VT480_COM7", "/dev/vt480-no-such-device");
    StartUp();
    qputenv("VT480_COM3", pty->slavePath().toLocal8Bit());
    ChooseFailingThenWorking(6, 2);
}

} // namespace
} // namespace vt480::testing
