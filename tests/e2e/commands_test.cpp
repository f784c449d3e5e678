// Configuration commands against the simulated controller: setting writes, the address read and
// change, the device information.

#include "e2e_fixture.h"

#include <ostream>

namespace vt480::testing {
namespace {

struct SettingCase
{
    const char *name;
    int k; // cmdSet(k), txtValue(3 + k)
    const char *entered;
    uint16_t stored;   // the controller's register afterwards
    const char *shown; // what the next read shows
};

std::ostream &operator<<(std::ostream &out, const SettingCase &c)
{
    return out << c.name;
}

class SettingWriteTest : public E2eTest, public ::testing::WithParamInterface<SettingCase>
{
};

TEST_P(SettingWriteTest, ChangesTheControllersRegisterAndTheNextReadShowsIt)
{
    const SettingCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect());
    QLineEdit *box = form->txtValue[size_t(3 + c.k)];
    box->setText(c.entered);

    ASSERT_TRUE(ClickForReply(form->cmdSet[size_t(c.k)])) << Story();
    ASSERT_TRUE(WaitForReplies(1));
    ASSERT_EQ(Requests().size(), 1);
    const QByteArray request = Requests().at(0);
    EXPECT_EQ(request.left(3), QByteArray::fromHex("01060A"));
    EXPECT_EQ(uint8_t(request[3]), 2 * c.k);
    EXPECT_EQ(uint16_t(uint8_t(request[4]) << 8 | uint8_t(request[5])), c.stored);
    // The controller echoes the request; the console takes it once six bytes are in.
    const QByteArray echo = Replies().at(0);
    EXPECT_EQ(echo, request);
    const QString shownEcho = Text(form->txtState);
    EXPECT_GE(BytesShown(shownEcho).size(), 6);
    EXPECT_TRUE(ShownHex(echo).startsWith(shownEcho)) << shownEcho.toStdString();
    EXPECT_EQ(Text(form->txtSetID[0]), "1");
    EXPECT_EQ(Text(form->txtStationID), "1");
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);

    // The echo raised the reception count to the cycle count: the read still goes out.
    box->setText("?");
    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << Story();
    ASSERT_TRUE(WaitForReplies(2));
    const QByteArray reply = Replies().at(1);
    EXPECT_EQ(RegisterOf(reply, 3 + c.k), c.stored);
    EXPECT_EQ(Text(box), c.shown);
    EXPECT_EQ(Text(form->txtValue[0]), MeasuredText(reply));
    EXPECT_TRUE(boxes.shown.empty());
}

// -1 is stored as FFFF, which the decoding shows as 0 in every box: no round trip there.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingWriteTest,
    ::testing::Values(SettingCase{"AlarmHigh350", 0, "350", 350, "350"},
                      SettingCase{"AlarmLowMinus50", 1, "-50", 0xFFCE, "-50"},
                      SettingCase{"HysteresisHalfGoesToEven", 2, "12.5", 12, "12"},
                      SettingCase{"CorrectionMinus10", 3, "-10", 0xFFF6, "-10"},
                      SettingCase{"AlarmHighMinus1ShowsZero", 0, "-1", 0xFFFF, "0"}),
    [](const auto &info) { return std::string(info.param.name); });

using AddressTest = E2eTest;

TEST_F(AddressTest, ReadFindsTheControllerAndAChangeMovesIt)
{
    ASSERT_NO_FATAL_FAILURE(Connect({"--address", "7"}));

    // The address read goes to 250; the controller answers from its own address.
    // The console takes the reply at six of its seven bytes; the next request waits for the
    // line to go quiet, as the controller ignores what comes while it is still answering.
    ASSERT_TRUE(ClickForReply(form->cmdReadAdd)) << Story();
    ASSERT_TRUE(WaitForReplies(1));
    EXPECT_EQ(Text(form->txtCommand), "FA 03 00 00 00 01 91 81 ");
    EXPECT_EQ(Text(form->txtSetID[0]), "7");
    EXPECT_EQ(Text(form->txtStationID), "7");

    // The change is answered from the old address with the echo of the request, and the
    // console shows the new address from it; the controller then holds the new address.
    form->txtSetID[1]->setText("12");
    ASSERT_TRUE(ClickForReply(form->cmdChangeID)) << Story();
    ASSERT_TRUE(WaitForReplies(2));
    EXPECT_EQ(Requests().at(1), QByteArray::fromHex("07060B00000C8B8D"));
    const QByteArray echo = Replies().at(1);
    EXPECT_EQ(echo, Requests().at(1));
    EXPECT_EQ(Text(form->txtSetID[0]), "12");
    EXPECT_EQ(Text(form->txtStationID), "12");

    form->txtSetID[0]->setText("1");
    ASSERT_TRUE(ClickForReply(form->cmdReadAdd)) << Story();
    EXPECT_EQ(Text(form->txtSetID[0]), "12");
    EXPECT_EQ(Text(form->txtStationID), "12");

    // Three replies and no read: the counter check holds the next read back, silently.
    ASSERT_TRUE(WaitForReplies(3));
    EXPECT_EQ(form->lblErrCounter->text(), "4");
    form->comDoOnce->click();
    Spin(300);
    EXPECT_EQ(form->lblCounter->text(), "2");
    EXPECT_EQ(Requests().size(), 3);
    EXPECT_EQ(Text(form->txtState), "");

    // After the counters are reset, a read at the new address is answered from it.
    ResetCounters();
    MarkValueBoxes();
    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << Story();
    ASSERT_TRUE(WaitForReplies(4));
    EXPECT_EQ(Requests().at(3).left(6), QByteArray::fromHex("0C0300000007"));
    const QByteArray reply = Replies().at(3);
    EXPECT_EQ(uint8_t(reply[0]), 12);
    EXPECT_EQ(Text(form->txtValue[0]), MeasuredText(reply));
    EXPECT_EQ(Text(form->txtValue[3]), "300");
    EXPECT_EQ(boxes.texts(), QStringList{});
}

using DeviceInfoTest = E2eTest;

TEST_F(DeviceInfoTest, ReadShowsTheControllersElevenCharacters)
{
    ASSERT_NO_FATAL_FAILURE(Connect({"--info", "TH-CTRL-042"}));

    // Its button lies below the visible part of its group; a click still reaches it.
    ASSERT_TRUE(ClickForReply(form->Command2)) << Story();
    ASSERT_TRUE(WaitForReplies(1));
    EXPECT_EQ(Text(form->txtCommand), "01 26 00 00 00 05 C8 0E ");
    const QByteArray reply = Replies().at(0);
    EXPECT_EQ(reply.size(), 16);
    EXPECT_EQ(Text(form->txtState), ShownHex(reply));
    EXPECT_EQ(Text(form->TXTtype), "TH-CTRL-042");
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
}

} // namespace
} // namespace vt480::testing
