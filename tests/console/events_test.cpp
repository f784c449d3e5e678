// Serial events a pseudo-terminal cannot produce (line errors, an Input that fails), through a
// serial control of the test's own behind the console's seam.

#include "console/console.h"
#include "scripted_control.h"
#include "window/frm_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vt480::testing {
namespace {

using test::ScriptedControl;

class NoBoxes final : public MessageBoxes
{
public:
    void Show(QWidget *, const MessageBoxSpec &) override { ++count; }
    int count = 0;
};

class EventsTest : public ::testing::Test
{
protected:
    void SetUp() override { console.Form_Load(); }

    frmMain form;
    ScriptedControl comm;
    NoBoxes boxes;
    Console console{form, comm, boxes};
};

TEST_F(EventsTest, EventsOtherThanReceptionsAreOnlyCounted)
{
    form.comDoOnce->click();
    form.txtState->setPlainText(" 01");
    comm.buffered = QByteArray::fromHex("01030E00EB");
    for (int16_t code : {ComEventLineError, ComEventRxOver, ComEventDisconnect})
        comm.Raise(code);

    EXPECT_EQ(form.lblErrCounter->text(), "4");
    EXPECT_EQ(console.state().RecvCount, 4);
    EXPECT_EQ(form.txtState->toPlainText(), " 01");
    EXPECT_EQ(form.txtValue[0]->text(), "0");
    EXPECT_EQ(comm.buffered.size(), 5); // nothing taken
    EXPECT_EQ(form.FrontImage(), Indicator::Yellow);
}

TEST_F(EventsTest, AFailingInputGoesOnAsAReplyOfNoBytes)
{
    form.comDoOnce->click();
    form.txtState->setPlainText(" 01");
    comm.inputFails = true;
    comm.Raise(ComEvReceive);

    EXPECT_EQ(form.txtState->toPlainText(), "");
    EXPECT_EQ(form.FrontImage(), Indicator::Connected);
    EXPECT_EQ(form.lblErrCounter->text(), "2");
}

TEST_F(EventsTest, OpenFailureInThePortListIsSilentButShowsRed)
{
    comm.opens = false;
    form.ShowImage(Indicator::Connected);
    form.Combo1->selectEntry(2);

    EXPECT_EQ(boxes.count, 0);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(form.FrontImage(), Indicator::NotConnected);
    EXPECT_EQ(console.state().CommNum, 3);
    EXPECT_TRUE(console.state().CycleOn);
    EXPECT_EQ(comm.RThreshold(), 1);
}

TEST_F(EventsTest, FailedReopenInTheBaudListShowsTheBusyBox)
{
    ASSERT_TRUE(comm.PortOpen());
    comm.opens = false;
    form.Combo2->selectEntry(3);

    EXPECT_EQ(console.state().CommRate, 19200);
    EXPECT_EQ(comm.Settings(), "19200,N,8,1");
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(boxes.count, 1);
    EXPECT_EQ(form.FrontImage(), Indicator::NotConnected);
}

} // namespace
} // namespace vt480::testing
