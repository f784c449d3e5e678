// Start-up, the port and baud lists, the receive event and the register reads, on the real window
// and a real pseudo-terminal.

#include "console_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

namespace vt480::testing {
namespace {

using ReadsTest = ConsoleTest;

// The default request: station 1, function 3, start address 0, seven registers, then two check
// bytes, 04 before 08. It matches the values the entry boxes hold after start-up, so a click on
// comDoOnce with nothing changed sends just these eight bytes.
const QByteArray kRead7 = Hex("0103000000070408");
// Registers 0..6: 23.5, 0, 1, 999, 0, 5, -10, closed by their check.
const QByteArray kReply7 = Hex("01030E00EB0000000103E700000005FFF680C3");

// ---- Start-up ----

TEST_F(ReadsTest, StartUpOpensCom1At9600WithItsDefaults)
{
    StartUp();

    EXPECT_TRUE(comm->PortOpen());
    EXPECT_EQ(comm->Settings(), "9600,N,8,1");
    // One byte is enough to raise the receive event until a request goes out; a read for seven
    // registers then raises the threshold to 19.
    EXPECT_EQ(comm->RThreshold(), 1);
    EXPECT_EQ(comm->InputMode(), 1);
    EXPECT_EQ(comm->InputLen(), 0);
    EXPECT_EQ(comm->SThreshold(), 0);

    EXPECT_EQ(State().CommNum, 1);
    EXPECT_EQ(State().CommRate, 9600);
    EXPECT_TRUE(State().CycleOn);
    // Both counts start at 1, not 0. The counter check compares them at each read, so they have to
    // start level.
    EXPECT_EQ(State().RecvCount, 1);
    EXPECT_EQ(State().ReplyKind, 0);

    EXPECT_EQ(Text(form->txtStationID), "1");
    EXPECT_EQ(Text(form->txtDataLength), "7");
    EXPECT_EQ(form->lblCounter->text(), "1");
    EXPECT_EQ(form->lblErrCounter->text(), "1");
    QStringList rates;
    for (int i = 0; i < form->Combo2->count(); ++i)
        rates << form->Combo2->itemText(i);
    EXPECT_EQ(rates, QStringList({"2400", "4800", "9600", "19200", "38400"}));
    // Index 2 is 9600 in the list above, so the list and CommRate agree from the start.
    EXPECT_EQ(form->Combo2->currentIndex(), 2);
    EXPECT_EQ(form->Combo1->currentIndex(), 0);
    EXPECT_EQ(form->Combo1->currentText(), "COM1");

    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
    EXPECT_FALSE(console->Timer2().isTicking());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ReadsTest, StartUpWithoutCom1StaysClosedSilentlyWithTheRedDisc)
{
    // Has to be set before StartUp, which opens COM1 by itself.
    qputenv("VT480_COM1", "/dev/vt480-no-such-device");
    StartUp();

    EXPECT_FALSE(comm->PortOpen());
    // A failed opening at start-up is silent, as in the port list; the open button does show a box
    // for the same failure.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    EXPECT_EQ(form->Combo1->currentText(), "COM1");
    EXPECT_EQ(form->Combo2->currentText(), "9600");
    EXPECT_TRUE(State().CycleOn);
    EXPECT_EQ(comm->RThreshold(), 1);
    EXPECT_EQ(form->lblCounter->text(), "1");
}

// ---- Port list, baud list, open and close buttons ----

TEST_F(ReadsTest, PortListOpensTheChosenPortAndSilentlyFailsOnAnAbsentOne)
{
    StartUp();
    PtyPair second;
    // The override is set after StartUp and still takes effect, because the device behind a COM
    // number is looked up when the entry is chosen.
    qputenv("VT480_COM2", second.slavePath().toLocal8Bit());

    // Entries count from 0 and ports from 1: entry 1 is COM2, and entry 6 further down is COM7.
    form->Combo1->selectEntry(1);
    EXPECT_TRUE(comm->PortOpen());
    EXPECT_EQ(State().CommNum, 2);
    form->comDoOnce->click();
    Spin(100);
    EXPECT_EQ(second.readAvailable(), Hex("0103000000070408"));
    // The request must reach the second terminal alone; bytes here would mean that the first port
    // is still the one written to.
    EXPECT_TRUE(pty->readAvailable().isEmpty());

    // The read above left the disc yellow. Setting it green makes sure the red seen below comes
    // from the failed choice.
    form->ShowImage(Indicator::Connected);
    qputenv("VT480_COM7", "/dev/vt480-no-such-device");
    form->Combo1->selectEntry(6);
    qunsetenv("VT480_COM7");
    EXPECT_FALSE(comm->PortOpen());
    // The number of the chosen port is kept although it did not open, and the cycle stays on.
    EXPECT_EQ(State().CommNum, 7);
    EXPECT_TRUE(State().CycleOn);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
}

TEST_F(ReadsTest, PortListSetsTheCycleOnAgain)
{
    StartUp();
    form->Command1->click();
    form->comDoOnce->click(); // finds the port closed and pauses the cycle
    ASSERT_FALSE(State().CycleOn);

    // COM1 is already the current entry. Choosing it again must still count as a choice: it
    // reopens the port and lifts the pause.
    form->Combo1->selectEntry(0);
    EXPECT_TRUE(comm->PortOpen());
    EXPECT_TRUE(State().CycleOn);
}

TEST_F(ReadsTest, BaudListChangesTheRateOpenOrClosed)
{
    StartUp();
    // Entry 4 is 38400. The port is open at this point and has to be open again after the change.
    form->Combo2->selectEntry(4);
    EXPECT_EQ(State().CommRate, 38400);
    EXPECT_TRUE(comm->PortOpen());
    EXPECT_EQ(comm->Settings(), "38400,N,8,1");

    // The next open-button click keeps that rate.
    form->cmdCom->click();
    EXPECT_TRUE(comm->PortOpen());
    EXPECT_EQ(comm->Settings(), "38400,N,8,1");

    form->Command1->click();
    // On a closed port the new rate goes into the settings for the next opening, but the port is
    // not opened and no box appears.
    form->Combo2->selectEntry(0);
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_EQ(State().CommRate, 2400);
    EXPECT_EQ(comm->Settings(), "2400,N,8,1");
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ReadsTest, OpenButtonReopensAnOpenPortAndShowsGreen)
{
    StartUp();
    // Start-up already shows green, so another disc is put in front first; green afterwards is
    // then the button's doing.
    form->ShowImage(Indicator::Yellow);
    form->cmdCom->click();
    EXPECT_TRUE(comm->PortOpen());
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ReadsTest, OpenButtonOnAnAbsentPortShowsTheWarningBoxAndRed)
{
    qputenv("VT480_COM1", "/dev/vt480-no-such-device");
    StartUp();
    form->ShowImage(Indicator::Connected);

    form->cmdCom->click();
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "串口已打开或被占用！");
    EXPECT_EQ(boxes.shown[0].caption, "出错提示");
    EXPECT_TRUE(boxes.shown[0].warning);
    EXPECT_FALSE(boxes.shown[0].informative.isEmpty()); // the system's reason
    // The failed opening leaves port number and rate as they were, so another click tries the same
    // port again.
    EXPECT_EQ(State().CommNum, 1);
    EXPECT_EQ(State().CommRate, 9600);
}

TEST_F(ReadsTest, CloseButtonClosesAndShowsRedOnlyThat)
{
    StartUp();
    form->Command1->click();
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    form->Command1->click(); // on a closed port: only the indicator
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    EXPECT_TRUE(State().CycleOn);
    EXPECT_TRUE(boxes.shown.empty());
}

// ---- Single read ----

TEST_F(ReadsTest, SingleReadSendsTheFrameAndAwaitsItsReply)
{
    StartUp();
    // Old text in the reply box, to show that sending a request empties it.
    form->txtState->setPlainText("old");
    form->comDoOnce->click();

    EXPECT_EQ(Sent(), kRead7);
    EXPECT_EQ(Text(form->txtCommand), "01 03 00 00 00 07 04 08 ");
    EXPECT_EQ(State().CmdHex, "01 03 00 00 00 07 04 08 ");
    EXPECT_EQ(State().ReplyKind, 1);
    // A reply takes two bytes per register and five around them: station, function, byte count and
    // two check bytes. For seven registers that is 2 * 7 + 5 = 19. The threshold is set to the
    // same number, so that the event comes when the reply is complete.
    EXPECT_EQ(State().ReplyLen, 19);
    EXPECT_EQ(comm->RThreshold(), 19);
    // HiByte is the check byte that goes out first and LoByte the one after it, as the end of the
    // request shows: 04 08.
    EXPECT_EQ(State().HiByte, 0x04);
    EXPECT_EQ(State().LoByte, 0x08);
    EXPECT_EQ(Text(form->txtState), "");
    // The cycle count rises with the request, from 1 to 2; the reception count waits for the
    // reply.
    EXPECT_EQ(form->lblCounter->text(), "2");
    EXPECT_EQ(form->FrontImage(), Indicator::Yellow);
}

TEST_F(ReadsTest, EntriesBecomeFrameBytes)
{
    struct Case
    {
        const char *station, *function, *start, *length;
        const char *body; // positions 0..5
    };
    // Station, start address and length drop their fraction: 2.9 becomes 2, 2.7 becomes 2, 15.9
    // becomes 15. The function code is rounded instead, halves to the even number: 2.5 becomes 2,
    // but 3.5 and 3.6 become 4. Stations 300 and -1 do not fit a byte and go out as 0, as do -1 as
    // function and as start address. Blanks around a number are accepted.
    const Case cases[] = {
        {"1", "3", "0", "15.9", "01030000000F"}, {"1", "3", "0", "1", "010300000001"},
        {"300", "3", "0", "7", "000300000007"},  {"-1", "3", "0", "7", "000300000007"},
        {"2.9", "3", "0", "7", "020300000007"},  {"1", "2.5", "0", "7", "010200000007"},
        {"1", "3.5", "0", "7", "010400000007"},  {"1", "3.6", "0", "7", "010400000007"},
        {"1", "-1", "-1", "7", "010000000007"},  {" 1 ", "3", "2.7", "7", "010300020007"},
    };
    StartUp();
    for (const Case &c : cases) {
        form->txtStationID->setText(c.station);
        form->txtFunID->setText(c.function);
        form->txtStartID->setText(c.start);
        form->txtDataLength->setText(c.length);
        // No replies are given here. The cycle count rises with each row while the reception count
        // stays at 1, so the counter check lets every read out.
        form->comDoOnce->click();
        const QByteArray sent = Sent(50);
        EXPECT_EQ(sent.left(6).toHex().toUpper(), QByteArray(c.body))
            << c.station << " " << c.function;
        EXPECT_EQ(sent.size(), 8);
        // Position 5 holds the low byte of the register count, so 15.9 sent as 0F gives 2 * 15 + 5
        // = 35.
        EXPECT_EQ(State().ReplyLen, 2 * static_cast<uint8_t>(sent[5]) + 5);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ReadsTest, InvalidEntriesShowTheirMessageInOrderAndChangeNothing)
{
    struct Case
    {
        const char *station, *function, *start, *length, *message;
    };
    // The checks run in the order station, function, length, start address, and the first that
    // fails gives the one message. The length therefore comes before the start address, as the row
    // with x and an empty length shows. The range is checked once all four are numbers: 0.9 is cut
    // to 0 and refused, and 1e300 is a number, so it gets the range message and not the format
    // one.
    const Case cases[] = {
        {"", "3", "0", "", "你输入的设备地址格式有误!"},
        {"1a", "x", "0", "7", "你输入的设备地址格式有误!"},
        {"1", "", "0", "7", "你输入的功能码格式有误!"},
        {"1", "3", "x", "", "你输入的数据长度格式有误!"},
        {"1", "3", "x", "7", "你输入的起始地址格式有误!"},
        {"1", "3", "0", "16", "你输入的数据长度格式有误,正确的值应该为1-15!"},
        {"1", "3", "0", "0", "你输入的数据长度格式有误,正确的值应该为1-15!"},
        {"1", "3", "0", "0.9", "你输入的数据长度格式有误,正确的值应该为1-15!"},
        {"1", "3", "0", "-3", "你输入的数据长度格式有误,正确的值应该为1-15!"},
        {"1", "3", "0", "1e300", "你输入的数据长度格式有误,正确的值应该为1-15!"},
    };
    StartUp();
    // One good read first, so that there is a count of 2, a request text and a yellow disc for the
    // refused reads to leave alone.
    form->comDoOnce->click();
    Sent();
    form->txtState->setPlainText("reply");
    for (const Case &c : cases) {
        boxes.shown.clear();
        form->txtStationID->setText(c.station);
        form->txtFunID->setText(c.function);
        form->txtStartID->setText(c.start);
        form->txtDataLength->setText(c.length);
        form->comDoOnce->click();
        ASSERT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.message)})
            << c.station << c.length;
        // A wrong entry gets a plain box without a caption, unlike the warning box of a port that
        // does not open.
        EXPECT_FALSE(boxes.shown[0].warning);
        EXPECT_TRUE(boxes.shown[0].caption.isEmpty());
        // The entries are checked before the read is counted, so a refused entry does not use up a
        // count.
        EXPECT_EQ(form->lblCounter->text(), "2");
        EXPECT_EQ(Text(form->txtState), "reply");
        EXPECT_EQ(Text(form->txtCommand), "01 03 00 00 00 07 04 08 ");
        EXPECT_EQ(form->FrontImage(), Indicator::Yellow);
    }
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(ReadsTest, CounterCheckHoldsTheReadBackWithoutAMessage)
{
    StartUp();
    // A read first raises CycleCount and is then held back if RecvCount is still greater. Here 3
    // becomes 4, and 5 is greater than 4. Equal counts would let it pass.
    console->mutableState().RecvCount = 5;
    console->mutableState().CycleCount = 3;
    form->txtState->setPlainText("reply");
    // The signal is how a held read can be noticed, as it shows no box.
    QSignalSpy held(console.get(), &Console::readHeld);
    form->comDoOnce->click();

    EXPECT_EQ(form->lblCounter->text(), "4");
    // The reply box is emptied even though nothing is sent, so an old reply does not pass for a
    // new one.
    EXPECT_EQ(Text(form->txtState), "");
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(boxes.shown.empty());
    // No fresh reading: the disc leaves green. A closed port keeps its red.
    EXPECT_EQ(form->FrontImage(), Indicator::Yellow);
    EXPECT_EQ(held.count(), 1);

    form->Command1->click();
    // The cycle count goes from 4 to 5 and 9 is greater, so this read is held too. That no box
    // appears shows that the counter check comes before the look at the port.
    console->mutableState().RecvCount = 9;
    form->comDoOnce->click();
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    EXPECT_EQ(held.count(), 2);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ReadsTest, SingleReadOnAClosedPortPausesTheCycle)
{
    StartUp();
    form->comDoOnce->click();
    Sent();
    form->Command1->click();
    form->comDoOnce->click();

    EXPECT_EQ(boxes.texts(), QStringList{"打开串口出错，请确定串口是否已被占用"});
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    EXPECT_FALSE(State().CycleOn);
    // The count goes from 2 to 3 although nothing is sent: a read is counted before the port is
    // found closed.
    EXPECT_EQ(form->lblCounter->text(), "3");
    EXPECT_EQ(Text(form->txtCommand), "01 03 00 00 00 07 04 08 ");
    EXPECT_TRUE(Sent().isEmpty());
}

// ---- Receive event ----

TEST_F(ReadsTest, ReplyInOnePieceIsShownAndDecoded)
{
    StartUp();
    form->comDoOnce->click();
    Sent();
    // Red beforehand, to show that decoding a reply also sets the text colour of the value boxes
    // back to black.
    frmMain::setTextColor(form->txtValue[3], Qt::red);
    Reply(kReply7);

    ASSERT_TRUE(WaitFor([&] { return !Text(form->txtState).isEmpty(); }));
    // Each byte of a reply is shown with a blank before it, whereas the request box has the blank
    // after each byte.
    EXPECT_EQ(Text(form->txtState), " 01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 80 C3");
    // The first register is in tenths: 00EB is 235, shown as 23.5. The others are whole numbers:
    // 03E7 is 999, and FFF6 is signed, 65526 - 65536 = -10.
    const QStringList expected = {"23.5", "0", "1", "999", "0", "5", "-10"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Text(form->txtValue[i]), expected[i]) << i;
    EXPECT_EQ(frmMain::textColor(form->txtValue[3]), QColor(Qt::black));
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
    // Despite its name the label counts replies, good ones included: it shows RecvCount.
    EXPECT_EQ(form->lblErrCounter->text(), "2");
    EXPECT_EQ(State().RecvCount, 2);
}

TEST_F(ReadsTest, ReplyInPiecesRaisesOneEventAtTheThreshold)
{
    StartUp();
    form->comDoOnce->click();
    Sent();
    // Ten of the 19 bytes stay below the threshold, so no event comes and the window still waits
    // on yellow.
    Reply(kReply7.left(10));
    Spin(150);
    EXPECT_EQ(Text(form->txtState), "");
    EXPECT_EQ(form->lblErrCounter->text(), "1");
    EXPECT_EQ(form->FrontImage(), Indicator::Yellow);

    Reply(kReply7.mid(10));
    ASSERT_TRUE(WaitFor([&] { return Text(form->txtValue[0]) == "23.5"; }));
    // Time for a second event to arrive, if there were one; the count of 2 below then shows that
    // the two pieces made a single reception.
    Spin(100);
    EXPECT_EQ(form->lblErrCounter->text(), "2");
    EXPECT_EQ(Text(form->txtValue[6]), "-10");
}

// A write of the text a box already shows still undoes what the operator did to the box since:
// the caret goes back where a write leaves it, the selection and the edit history are gone.
TEST_F(ReadsTest, TheSameRequestAgainResetsWhatTheOperatorDidToTheRequestBox)
{
    const std::vector<std::pair<const char *, std::function<void(QPlainTextEdit *)>>> touches = {
        {"caret at the end", [](QPlainTextEdit *box) { box->moveCursor(QTextCursor::End); }},
        {"all selected", [](QPlainTextEdit *box) { box->selectAll(); }},
        {"typed and undone",
         [](QPlainTextEdit *box) {
             box->moveCursor(QTextCursor::End);
             box->insertPlainText("x");
             // Undo brings the text back but leaves a step to redo. With the caret moved to the
             // start as well, the edit history is all that is left to tell this box from a freshly
             // written one.
             box->undo();
             box->moveCursor(QTextCursor::Start);
         }},
    };
    StartUp();
    for (const auto &[name, touch] : touches) {
        form->comDoOnce->click();
        Sent();
        // The operator reaches the box with the mouse first, as the program offers it.
        QTest::mouseClick(form->txtCommand->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
        touch(form->txtCommand);
        // The text must be back to what the next request writes; otherwise the case would test a
        // changed text and not the same one written again.
        ASSERT_EQ(Text(form->txtCommand), "01 03 00 00 00 07 04 08 ") << name;

        form->comDoOnce->click();
        EXPECT_EQ(Sent(), kRead7) << name;
        const QTextCursor caret = form->txtCommand->textCursor();
        // A plain text edit puts its caret at the start when its text is set; a line edit, as in
        // the next test, puts it at the end.
        EXPECT_EQ(caret.position(), 0) << name;
        EXPECT_FALSE(caret.hasSelection()) << name;
        EXPECT_FALSE(form->txtCommand->document()->isUndoAvailable()) << name;
        EXPECT_FALSE(form->txtCommand->document()->isRedoAvailable()) << name;
    }
}

TEST_F(ReadsTest, TheSameReplyAgainResetsWhatTheOperatorDidToAValueBox)
{
    const std::vector<std::pair<const char *, std::function<void(QLineEdit *)>>> touches = {
        {"caret at the start", [](QLineEdit *box) { box->setCursorPosition(0); }},
        {"all selected", [](QLineEdit *box) { box->selectAll(); }},
        {"typed and undone",
         [](QLineEdit *box) {
             box->insert("7");
             box->undo();
         }},
    };
    StartUp();
    for (const auto &[name, touch] : touches) {
        form->comDoOnce->click();
        Sent();
        Reply(kReply7);
        // Each request empties the reply box, so text in it means that the reply of this round has
        // arrived.
        ASSERT_TRUE(WaitFor([&] { return !Text(form->txtState).isEmpty(); })) << name;
        QLineEdit *box = form->txtValue[3];
        touch(box);
        ASSERT_EQ(Text(box), "999") << name;

        form->comDoOnce->click();
        Sent();
        Reply(kReply7);
        ASSERT_TRUE(WaitFor([&] { return !Text(form->txtState).isEmpty(); })) << name;
        // Position 3 is the end of 999, where setText leaves the caret.
        EXPECT_EQ(box->cursorPosition(), 3) << name;
        EXPECT_FALSE(box->hasSelectedText()) << name;
        EXPECT_FALSE(box->isUndoAvailable()) << name;
        EXPECT_FALSE(box->isRedoAvailable()) << name;
    }
}

TEST_F(ReadsTest, BytesBeforeAnyRequestAreShownButDecodeToNothing)
{
    StartUp();
    // A station other than the default 1, so that a change made by the stray bytes would show.
    // Before the first request ReplyKind is 0, and nothing is decoded into the boxes.
    form->txtStationID->setText("9");
    Reply(Hex("000F10FF"));
    ASSERT_TRUE(WaitFor([&] { return Text(form->txtState) == " 00 0F 10 FF"; }));
    EXPECT_EQ(Text(form->txtStationID), "9");
    EXPECT_EQ(Text(form->txtValue[0]), "0");
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
}

TEST_F(ReadsTest, ALateReplyTailIsDroppedByTheNextRequest)
{
    StartUp();
    form->comDoOnce->click();
    Sent();
    Reply(kReply7.left(12)); // below the threshold of 19
    Spin(100);
    // The twelve bytes raised no event, so the reception count is still 1 while this read takes
    // the cycle count to 3, and the counter check lets it out.
    form->comDoOnce->click();
    Sent();
    Reply(kReply7);
    ASSERT_TRUE(WaitFor([&] { return !Text(form->txtState).isEmpty(); }));
    EXPECT_TRUE(Text(form->txtState).startsWith(" 01 03 0E 00 EB"));
    EXPECT_EQ(Text(form->txtValue[0]), "23.5");
}

TEST_F(ReadsTest, TheLastRequestDecidesHowTheReplyIsRead)
{
    StartUp();
    form->cmdReadAdd->click(); // awaits an address
    form->comDoOnce->click();  // and now registers
    // Takes both requests off the line, the address read and the register read.
    Sent();
    Reply(kReply7);
    // The address read awaits a shorter reply, so the second request has to replace the threshold
    // along with the kind of reply for all seven registers to be decoded.
    ASSERT_TRUE(WaitFor([&] { return Text(form->txtValue[3]) == "999"; }));
    EXPECT_EQ(Text(form->txtSetID[0]), "1");
    EXPECT_EQ(State().ReplyKind, 1);
}

// ---- The cycle ----

TEST_F(ReadsTest, NothingTicksAfterStartUp)
{
    StartUp();
    // CycleOn is true after start-up, but it merely allows a tick to read. Ticks come once cmdOneM
    // has started the timer.
    Spin(300);
    EXPECT_TRUE(Sent(0).isEmpty());
    EXPECT_EQ(form->lblCounter->text(), "1");
}

TEST_F(ReadsTest, CycleStartValidatesTheIntervalAndResetsTheCounters)
{
    struct Case
    {
        const char *interval;
        bool accepted;
        int timerMs;
    };
    // Both limits, 50 and 60000, are accepted. A fraction is dropped, so 50.5 gives 50 ms, while
    // 49.9 is refused and not rounded up. Text that is no number gets the same message as a number
    // out of range.
    const Case cases[] = {
        {"50", true, 50},   {"60000", true, 60000}, {"50.5", true, 50},  {"1000", true, 1000},
        {"49.9", false, 0}, {"49", false, 0},       {"60001", false, 0}, {"", false, 0},
        {"abc", false, 0},  {"1e9", false, 0},
    };
    StartUp();
    for (const Case &c : cases) {
        console->Timer2().setEnabled(false);
        // An interval of 0 before each row, so that a refused entry can be seen to leave the timer
        // alone.
        console->Timer2().setInterval(0);
        boxes.shown.clear();
        // Counts other than 1, to show that the click resets both labels even when the interval is
        // refused.
        form->lblCounter->setText("7");
        form->lblErrCounter->setText("9");
        form->txtTimerSet->setText(c.interval);
        form->cmdOneM->click();
        console->Timer2().setEnabled(false); // keep the cycle from running while the table goes on
        EXPECT_EQ(form->lblCounter->text(), "1") << c.interval;
        EXPECT_EQ(form->lblErrCounter->text(), "1");
        EXPECT_EQ(State().RecvCount, 1);
        if (c.accepted) {
            EXPECT_TRUE(boxes.shown.empty()) << c.interval;
            EXPECT_EQ(console->Timer2().Interval(), c.timerMs);
        } else {
            EXPECT_EQ(boxes.texts(),
                      QStringList{"你输入的定时时长格式有误，应该为数字，值范围为50-60000!"})
                << c.interval;
            EXPECT_EQ(console->Timer2().Interval(), 0);
        }
    }
}

TEST_F(ReadsTest, CyclingReadsEveryTickAndDecodesEachReply)
{
    StartUp();
    form->txtTimerSet->setText("50");
    form->cmdOneM->click();
    EXPECT_TRUE(console->Timer2().isTicking());
    EXPECT_TRUE(Sent(0).isEmpty()); // the first read comes with the first tick

    int replies = 0;
    QByteArray pending;
    WaitFor(
        [&] {
            pending += pty->readAvailable();
            // A chunk read from the terminal need not match one request, so bytes are gathered and
            // taken off in requests of eight. One reply per request keeps the reception count from
            // passing the cycle count, which would hold the cycle's reads back.
            while (pending.size() >= 8) {
                EXPECT_EQ(pending.left(8), kRead7);
                pending.remove(0, 8);
                Reply(kReply7);
                ++replies;
            }
            return replies >= 5;
        },
        10000);
    form->cmdStopOnce->click();
    Spin(100);
    EXPECT_GE(replies, 5);
    EXPECT_FALSE(console->Timer2().isTicking());
    EXPECT_EQ(Text(form->txtValue[0]), "23.5");
    // The stop button stops the timer but does not pause the cycle; finding the port closed does
    // that.
    EXPECT_TRUE(State().CycleOn);
    // Each reply arrived before the next tick, so the counters go in step.
    EXPECT_GE(form->lblCounter->text().toInt(), form->lblErrCounter->text().toInt());

    // After a stop a single read still works.
    pty->readAvailable();
    form->comDoOnce->click();
    EXPECT_EQ(Sent(), kRead7);
}

TEST_F(ReadsTest, PausedCycleRepairsTheLengthButSendsNothing)
{
    StartUp();
    form->Command1->click();
    form->txtTimerSet->setText("50");
    form->cmdOneM->click();
    // The first tick finds the port closed: one message, the cycle paused, the timer running.
    ASSERT_TRUE(WaitFor([&] { return !State().CycleOn; }));
    EXPECT_EQ(boxes.texts(), QStringList{"打开串口出错，请确定串口是否已被占用"});
    EXPECT_TRUE(console->Timer2().isTicking());

    form->txtDataLength->setText("x");
    Spin(200);
    // A paused tick still puts a length of 1 in place of an entry that is no number, and does so
    // without a box.
    EXPECT_EQ(Text(form->txtDataLength), "1");
    EXPECT_EQ(boxes.shown.size(), 1u);
    const QString counter = form->lblCounter->text();
    Spin(200);
    // The pause is checked before the read is counted, so the counter stands still over the ticks
    // of these 200 ms.
    EXPECT_EQ(form->lblCounter->text(), counter);

    // Opening with the button leaves the cycle paused; choosing the port resumes it.
    form->cmdCom->click();
    Spin(200);
    EXPECT_TRUE(pty->readAvailable().isEmpty());
    form->Combo1->selectEntry(0);
    // One request is eight bytes, whatever the length asked for; it now asks for one register, as
    // the length was repaired to 1.
    ASSERT_TRUE(WaitFor([&] { return pty->readAvailable().size() >= 8; }));
    form->cmdStopOnce->click();
}

TEST_F(ReadsTest, TicksWhileABoxIsOpenDoNotPileUpBoxes)
{
    StartUp();
    form->Command1->click();
    boxes.holdOpenMs = 600; // the box stays open over a dozen ticks
    form->txtTimerSet->setText("50");
    form->cmdOneM->click();
    ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
    // Outlasts the 600 ms of the box, so that ticks after it has closed are covered as well. Those
    // find the cycle paused and show nothing.
    Spin(800);
    form->cmdStopOnce->click();
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(ReadsTest, CounterWrapResetsBothCountsAndReadsOn)
{
    StartUp();
    console->mutableState().CycleCount = 65536;
    console->mutableState().RecvCount = 65536;
    // The tick is called directly, with the timer stopped, so exactly one read follows. It finds
    // the counts at 65536 and starts both over; its own read then counts as 1 against 0 replies,
    // which passes the counter check.
    console->Timer2_Timer();
    EXPECT_EQ(form->lblCounter->text(), "1");
    EXPECT_EQ(form->lblErrCounter->text(), "0");
    EXPECT_EQ(State().RecvCount, 0);
    EXPECT_EQ(Sent(), kRead7);
}

} // namespace
} // namespace vt480::testing
