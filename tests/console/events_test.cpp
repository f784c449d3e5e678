// Serial events a pseudo-terminal cannot produce (line errors, overruns, a refused open), through
// a port of the test's own under the real serial control.

#include "app/window_view.h"
#include "recording_boxes.h"
#include "scripted_port.h"
#include "serial/serial_control.h"
#include "window/frm_main.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vt480::testing {
namespace {

using test::RecordingBoxes;
using test::ScriptedPort;

class EventsTest : public ::testing::Test
{
protected:
    void SetUp() override { console.Form_Load(); }

    // Lets the serial control raise what it has queued.
    static void Settle()
    {
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    }

    frmMain form;
    ScriptedPort port;
    SerialControl comm{port};
    RecordingBoxes boxes;
    WindowConsole console{form, comm, boxes};
};

TEST_F(EventsTest, EventsOtherThanReceptionsAreOnlyCounted)
{
    form.comDoOnce->click();
    form.txtState->setPlainText(" 01");
    port.Deliver(QByteArray::fromHex("01030E00EB")); // short of the threshold
    for (PortEvent event : {PortEvent::LineError, PortEvent::Overrun, PortEvent::Other})
        port.Raise(event);
    Settle();

    EXPECT_EQ(form.lblErrCounter->text(), "4");
    EXPECT_EQ(console.state().RecvCount, 4);
    EXPECT_EQ(form.txtState->toPlainText(), " 01");
    EXPECT_EQ(form.txtValue[0]->text(), "0");
    EXPECT_EQ(comm.InBufferCount(), 5); // nothing taken
    EXPECT_EQ(form.FrontImage(), Indicator::Yellow);
}

TEST_F(EventsTest, AnEventRaisedAgainWithoutBytesBetweenIsCountedOnce)
{
    form.comDoOnce->click();
    port.Raise(PortEvent::LineError);
    port.Raise(PortEvent::LineError);
    Settle();
    EXPECT_EQ(console.state().RecvCount, 2);

    port.Deliver(QByteArray::fromHex("01"));
    port.Raise(PortEvent::LineError);
    Settle();
    EXPECT_EQ(console.state().RecvCount, 3);
}

TEST_F(EventsTest, AReceiveEventWhoseInputFailsGoesOnAsAReplyOfNoBytes)
{
    form.comDoOnce->click();
    port.Deliver(QByteArray::fromHex("01030E00EB0000000000000000000000000000"));
    Settle();
    ASSERT_EQ(comm.CommEvent(), ComEvReceive);
    form.txtState->setPlainText(" 01");
    form.ShowImage(Indicator::Yellow);

    // The handler runs again for the same event once the port is closed: Input has nothing.
    comm.setPortOpen(false);
    console.MSComm1_OnComm();

    // No bytes hold no whole register read: shown and counted, but the disc stays yellow.
    EXPECT_EQ(form.txtState->toPlainText(), "");
    EXPECT_EQ(form.FrontImage(), Indicator::Yellow);
    EXPECT_EQ(form.lblErrCounter->text(), "3");
}

TEST_F(EventsTest, OpenFailureInThePortListIsSilentButShowsRed)
{
    port.opens = false;
    form.ShowImage(Indicator::Connected);
    form.Combo1->selectEntry(2);

    EXPECT_EQ(boxes.shown.size(), 0u);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(form.FrontImage(), Indicator::NotConnected);
    EXPECT_EQ(console.state().CommNum, 3);
    EXPECT_TRUE(console.state().CycleOn);
    EXPECT_EQ(comm.RThreshold(), 1);
}

TEST_F(EventsTest, FailedReopenInTheBaudListShowsTheBusyBox)
{
    ASSERT_TRUE(comm.PortOpen());
    port.opens = false;
    form.Combo2->selectEntry(3);

    EXPECT_EQ(console.state().CommRate, 19200);
    EXPECT_EQ(comm.Settings(), "19200,N,8,1");
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(form.FrontImage(), Indicator::NotConnected);
}

} // namespace
} // namespace vt480::testing
