// The configuration commands: the four setting writes, the address read and change and the device
// information read, on the real window and a real pseudo-terminal.

#include "console_fixture.h"

namespace vt480::testing {
namespace {

using CommandsTest = ConsoleTest;

// One command as the tests see it: how to trigger it in the window, the bytes it must put on the
// line and how the console must then be set to receive the answer.
struct Sending
{
    const char *name;
    std::function<void(frmMain &)> prepare; // fills the boxes and clicks
    // Eight bytes in hex, grouped for reading. The last two are the check, low byte first.
    const char *frame;
    int16_t replyKind;
    // The number of bytes that must arrive before the reply is taken. Device information needs 16:
    // three of header, eleven of text and two of check.
    int16_t threshold;
};

// Writes a frame the way the command box shows it, with a space after each byte and so one at the
// end: 0106 becomes "01 06 ".
QString SpacedHex(const char *frame)
{
    QString text;
    const QByteArray bytes = Hex(frame);
    // Without the cast a byte from 80 up could be sign-extended where char is signed, and FA would
    // print as FFFFFFFA.
    for (char b : bytes)
        text += QString::asprintf("%02X ", static_cast<uint8_t>(b));
    return text;
}

// The order matters to the tests that loop over it. Device information at station 1 comes last,
// and the closed-port test expects its frame and its threshold of 16 to remain. Button k of cmdSet
// writes the box txtValue[3 + k] to register 0A00 + 2k.
std::vector<Sending> Commands()
{
    return {
        {"set alarm high 500",
         [](frmMain &f) {
             f.txtValue[3]->setText("500");
             f.cmdSet[0]->click();
         },
         "0106 0A00 01F4 8A05", EchoAddr, 6},
        {"set alarm high 1000 past its hint",
         [](frmMain &f) {
             f.txtValue[3]->setText("1000");
             f.cmdSet[0]->click();
         },
         "0106 0A00 03E8 8AAC", EchoAddr, 6},
        {"set alarm low 12.5 to even",
         [](frmMain &f) {
             // Halves round to the even neighbour: 12.5 is sent as 12 (000C), while 13.5 in the
             // next row goes up to 14 (000E).
             f.txtValue[4]->setText("12.5");
             f.cmdSet[1]->click();
         },
         "0106 0A02 000C 2BD7", EchoAddr, 6},
        {"set hysteresis 13.5 to even at station 2.5",
         [](frmMain &f) {
             f.txtStationID->setText("2.5");
             f.txtValue[5]->setText("13.5");
             f.cmdSet[2]->click();
         },
         "0206 0A04 000E 4A24", EchoAddr, 6},
        {"set correction -10",
         [](frmMain &f) {
             // Negative values go out in two's complement: 65536 - 10 is 65526, or FFF6.
             f.txtValue[6]->setText("-10");
             f.cmdSet[3]->click();
         },
         "0106 0A06 FFF6 ABA5", EchoAddr, 6},
        {"address read", [](frmMain &f) { f.cmdReadAdd->click(); }, "FA03 0000 0001 9181", EchoAddr,
         6},
        {"address change 1 to 5",
         [](frmMain &f) {
             f.txtSetID[0]->setText("1");
             f.txtSetID[1]->setText("5");
             f.cmdChangeID->click();
         },
         "0106 0B00 0005 4BED", ChangeAddr, 6},
        {"address change to 250.9",
         [](frmMain &f) {
             // The new address loses its fraction instead of being rounded: 250.9 becomes 250
             // (00FA), where rounding would give 251, which is refused. The current address has a
             // wider range, and 251 (FB) is accepted there.
             f.txtSetID[0]->setText("251");
             f.txtSetID[1]->setText("250.9");
             f.cmdChangeID->click();
         },
         "FB06 0B00 00FA 1FF7", ChangeAddr, 6},
        {"device information at 3.5",
         [](frmMain &f) {
             f.txtStationID->setText("3.5");
             f.Command2->click();
         },
         "0426 0000 0005 C85B", DevInfo, 16},
        {"device information",
         [](frmMain &f) {
             f.txtStationID->setText("1");
             f.Command2->click();
         },
         "0126 0000 0005 C80E", DevInfo, 16},
    };
}

// Compares as many bytes as the frame gives, so a caller may leave out the check. The total must
// be eight bytes either way.
void ExpectFrame(const QByteArray &sent, const char *frame, const char *name)
{
    const QByteArray expected = Hex(QByteArray(frame).replace(' ', "").constData());
    // A failure here ends this helper and not the test that called it.
    ASSERT_EQ(sent.size(), 8) << name;
    EXPECT_EQ(sent.left(expected.size()).toHex(' '), expected.toHex(' ')) << name;
}

TEST_F(CommandsTest, EachCommandSendsItsFrameOnTheOpenPort)
{
    StartUp();
    for (const Sending &c : Commands()) {
        // Old text and a yellow disc are planted first, so that the cleared box and the connected
        // disc below can only be the work of this command.
        form->txtState->setPlainText("old reply");
        form->ShowImage(Indicator::Yellow);
        c.prepare(*form);
        const QByteArray sent = Sent(50);
        ExpectFrame(sent, c.frame, c.name);
        EXPECT_EQ(State().ReplyKind, c.replyKind) << c.name;
        EXPECT_EQ(comm->RThreshold(), c.threshold) << c.name;
        EXPECT_EQ(Text(form->txtState), "") << c.name;
        QString hex;
        for (char b : sent)
            hex += QString::asprintf("%02X ", static_cast<uint8_t>(b));
        EXPECT_EQ(Text(form->txtCommand), hex) << c.name;
        EXPECT_EQ(State().CmdHex, hex) << c.name;
        // HiByte holds the seventh byte sent, the first of the two check bytes: 8A for a frame
        // that ends in 8A05.
        EXPECT_EQ(State().HiByte, static_cast<uint8_t>(sent[6])) << c.name;
        EXPECT_EQ(form->FrontImage(), Indicator::Connected) << c.name;
        // Some rows change the station, and those after them count on station 1.
        form->txtStationID->setText("1");
    }
    EXPECT_EQ(State().ReplyLen, 6); // left by the address change
    EXPECT_TRUE(boxes.shown.empty());
}

// With the port closed a command still fills the command box and sets the reply kind and
// threshold, but nothing reaches the line and the disc shows no connection.
TEST_F(CommandsTest, EachCommandOnAClosedPortIsPreparedButNotSent)
{
    StartUp();
    form->Command1->click();
    for (const Sending &c : Commands()) {
        form->txtState->setPlainText("old reply");
        form->ShowImage(Indicator::Connected);
        c.prepare(*form);
        EXPECT_EQ(State().ReplyKind, c.replyKind) << c.name;
        EXPECT_EQ(comm->RThreshold(), c.threshold) << c.name;
        EXPECT_EQ(Text(form->txtState), "") << c.name;
        EXPECT_EQ(Text(form->txtCommand).size(), 24) << c.name;
        // Twelve characters are the first four bytes; the 24 checked above are all eight.
        EXPECT_TRUE(Text(form->txtCommand).startsWith(SpacedHex(c.frame).left(12))) << c.name;
        EXPECT_EQ(form->FrontImage(), Indicator::NotConnected) << c.name;
        form->txtStationID->setText("1");
    }
    EXPECT_EQ(Text(form->txtCommand), "01 26 00 00 00 05 C8 0E ");
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(boxes.shown.empty());
    // The threshold of the last request holds when the port opens again.
    form->cmdCom->click();
    EXPECT_EQ(comm->RThreshold(), 16);
}

// Starts from a register read that was sent, then gives each command bad input. Exactly one box
// may appear, and everything the read left behind must stay: its frame, its reply kind, its
// threshold of 19 and the yellow disc.
TEST_F(CommandsTest, ChecksShowTheirMessageAndChangeNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(frmMain &)> prepare;
        const char *message;
    };
    const char *badValue = "你输入的值有误，请输入0-9的数据，不能含字母！";
    const char *badStation = "你输入的设备地址格式有误!";
    const char *badCurrent = "你输入的原设备地址格式有误!";
    // This text and the next differ in the final exclamation mark alone. The one without it
    // answers an address of 0, the other a new address that is negative or above 250.
    const char *zero = "请指定正确的设备地址，正确值范围为1-250";
    const char *range = "请指定正确的设备地址，正确值范围为1-250!";
    // The closures capture by value because they run long after this call has returned. The
    // pointers stay valid, as they point to string literals.
    auto set = [](int k, const char *value, const char *station = "1") {
        return [=](frmMain &f) {
            f.txtStationID->setText(station);
            f.txtValue[3 + k]->setText(value);
            f.cmdSet[k]->click();
        };
    };
    auto change = [](const char *current, const char *target) {
        return [=](frmMain &f) {
            f.txtSetID[0]->setText(current);
            f.txtSetID[1]->setText(target);
            f.cmdChangeID->click();
        };
    };
    auto info = [](const char *station) {
        return [=](frmMain &f) {
            f.txtStationID->setText(station);
            f.Command2->click();
        };
    };
    // The odd limits come from conversion. A negative value has 65536 added before it is rounded,
    // so -0.3 becomes 65535.7 and then 65536, one too many for two bytes. Station 255.5 rounds to
    // 256, past a byte. Where two boxes are wrong, the row fixes which is reported: the value
    // before the station, the current address before the new one.
    const Case cases[] = {
        {"letters in a value", set(1, "12a"), badValue},
        {"empty value", set(3, ""), badValue},
        {"value past two bytes", set(0, "65536"), badValue},
        {"value below two bytes", set(0, "-65537"), badValue},
        {"negative fraction rounding to 65536", set(2, "-0.3"), badValue},
        {"value checked before the station", set(0, "x", "x"), badValue},
        {"station not numeric", set(0, "5", "abc"), badStation},
        {"station past a byte", set(0, "5", "255.5"), badStation},
        {"station negative", set(0, "5", "-1"), badStation},
        {"letters in both addresses", change("a", "b"), badCurrent},
        {"letters in the new address", change("1", "b"), "你输入的目标设备地址格式有误!"},
        {"current address 0", change("0", "5"), zero},
        {"new address 0", change("1", "0"), zero},
        {"new address 0.7", change("1", "0.7"), zero},
        {"new address 251", change("1", "251"), range},
        {"new address 300", change("1", "300"), range},
        {"new address negative", change("1", "-2"), range},
        {"new address huge", change("1", "1e300"), range},
        {"current address 256", change("256", "5"), badCurrent},
        {"current address negative", change("-3", "5"), badCurrent},
        {"device information station not numeric", info(""), badStation},
        {"device information station 256", info("256"), badStation},
    };
    StartUp();
    form->comDoOnce->click();
    // Takes the frame of the read off the line, so the final check sees only what the refused
    // commands might send.
    Sent();
    for (const Case &c : cases) {
        boxes.shown.clear();
        form->txtState->setPlainText("reply");
        c.prepare(*form);
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.message)}) << c.name;
        EXPECT_EQ(Text(form->txtState), "reply") << c.name;
        EXPECT_EQ(Text(form->txtCommand), "01 03 00 00 00 07 04 08 ") << c.name;
        EXPECT_EQ(State().ReplyKind, ReadData) << c.name;
        EXPECT_EQ(comm->RThreshold(), 19) << c.name;
        EXPECT_EQ(form->FrontImage(), Indicator::Yellow) << c.name;
    }
    EXPECT_TRUE(Sent().isEmpty());
}

// One session in which each step builds on the last: the address read sets station 7, the change
// moves it to 5, and the later requests go to 5.
TEST_F(CommandsTest, RepliesAreDecodedIntoTheirBoxes)
{
    StartUp();

    form->cmdReadAdd->click();
    Sent();
    Reply(Hex("0703020001")); // only its first byte is shown, with 6 bytes arrived
    // Brings the count to six, the threshold; the five bytes before it raise no event.
    Reply(Hex("AA"));
    ASSERT_TRUE(WaitFor([&] { return Text(form->txtSetID[0]) == "7"; }));
    EXPECT_EQ(Text(form->txtStationID), "7");
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);

    // The controller echoes an address change; the new address is shown, never the 0 of b[3].
    form->txtSetID[0]->setText("7");
    form->txtSetID[1]->setText("5");
    form->cmdChangeID->click();
    ExpectFrame(Sent(), "0706 0B00 0005", "change");
    Reply(Hex("07060B000005"));
    ASSERT_TRUE(WaitFor([&] { return Text(form->txtSetID[0]) == "5"; }));
    EXPECT_EQ(Text(form->txtStationID), "5");

    form->Command2->click();
    Sent();
    // Exactly 16 bytes, the threshold: station 5, function 26, a length of 0B for eleven
    // characters, the text and two check bytes.
    Reply(QByteArray("\x05\x26\x0B", 3) + "VT480-V1.00" + Hex("0084"));
    ASSERT_TRUE(WaitFor([&] { return Text(form->TXTtype) == "VT480-V1.00"; }));

    // A register read after a command reads its reply as registers again. The three replies
    // counted so far hold the reads back until the cycle count has caught up with them.
    EXPECT_EQ(form->lblErrCounter->text(), "4");
    // Replies stand at 4, so these two clicks raise the cycle count without sending, and the third
    // reaches 4 and sends.
    form->comDoOnce->click();
    form->comDoOnce->click();
    EXPECT_TRUE(Sent().isEmpty());
    form->comDoOnce->click();
    EXPECT_EQ(form->lblCounter->text(), "4");
    ExpectFrame(Sent(), "0503 0000 0007", "read");
    // Seven registers in 14 bytes (0E). 00EB is 235, shown in tenths as 23.5, and FFF6 is shown as
    // -10.
    Reply(Hex("05030E00EB0000000103E700000005FFF6C202"));
    ASSERT_TRUE(WaitFor([&] { return Text(form->txtValue[6]) == "-10"; }));
    EXPECT_EQ(Text(form->txtValue[0]), "23.5");
    EXPECT_EQ(Text(form->txtStationID), "5");
}

TEST_F(CommandsTest, SettingWriteEchoShowsTheAnsweringAddress)
{
    StartUp();
    form->txtValue[4]->setText("100");
    form->cmdSet[1]->click();
    Sent();
    // The whole echo is eight bytes, two more than the threshold, and all of them must appear in
    // the reply box.
    Reply(Hex("01060A0200642A39"));
    ASSERT_TRUE(WaitFor([&] { return Text(form->txtState) == " 01 06 0A 02 00 64 2A 39"; }));
    EXPECT_EQ(Text(form->txtSetID[0]), "1");
    EXPECT_EQ(Text(form->txtStationID), "1");
}

TEST_F(CommandsTest, DeviceInformationRowIsHiddenButWorks)
{
    StartUp();
    // A widget that was never shown has no visible region at all, so without this the next check
    // would hold for any button.
    form->show();
    EXPECT_FALSE(form->Command2->visibleRegion().boundingRect().isValid());
    form->Command2->setFocus();
    // animateClick releases the button from a timer, so the click arrives later through the event
    // loop and has to be waited for.
    form->Command2->animateClick();
    ASSERT_TRUE(WaitFor([&] { return State().ReplyKind == DevInfo; }));
    ExpectFrame(Sent(), "0126 0000 0005 C80E", "device information");
}

} // namespace
} // namespace vt480::testing
