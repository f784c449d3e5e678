// A register read or the device information is shown only from the answer to what was asked:
// whole, its check holding, from the station asked, to the function asked, with the byte count
// asked. Anything else is shown as hex and counted, and leaves the boxes and the disc as they
// were. Each case through the real console on a pseudo-terminal.

#include "console_fixture.h"

#include "protocol/frame_check.h"

#include <ostream>

namespace vt480::testing {
namespace {

enum class Asked { Registers, DeviceInfo };

struct CheckedCase
{
    const char *name;
    Asked asked;
    std::vector<QByteArray> pieces; // written with a pause between them
    bool decoded;
};

std::ostream &operator<<(std::ostream &out, const CheckedCase &c)
{
    return out << c.name;
}

// Seven registers 23.5, 0, 1, 999, 0, 5, -10 from address 1, with their check.
const QByteArray kGood = Hex("01030E00EB0000000103E700000005FFF680C3");
const QByteArray kGoodInfo = Hex("01260B56543438302D56322E3031C4C4"); // "VT480-V2.01"

QByteArray Spoiled(QByteArray bytes)
{
    bytes[bytes.size() - 2] = static_cast<char>(bytes[bytes.size() - 2] ^ 0x01);
    return bytes;
}

class CheckedReplyTest : public ConsoleTest, public ::testing::WithParamInterface<CheckedCase>
{
};

TEST_P(CheckedReplyTest, DecodesOnlyACheckedReply)
{
    const CheckedCase &c = GetParam();
    StartUp();
    for (QLineEdit *box : form->txtValue)
        box->setText(QStringLiteral("?"));
    form->TXTtype->setText(QStringLiteral("?"));
    (c.asked == Asked::Registers ? form->comDoOnce : form->Command2)->click();
    Sent();
    const Indicator disc = form->FrontImage();

    QByteArray all;
    for (const QByteArray &piece : c.pieces) {
        if (!all.isEmpty()) {
            Spin(100);
            EXPECT_EQ(form->lblErrCounter->text(), "1") << "an event before the reply was whole";
        }
        Reply(piece);
        all += piece;
    }
    ASSERT_TRUE(WaitFor([&] { return !Text(form->txtState).isEmpty(); }));
    Spin(50);

    const auto *data = reinterpret_cast<const uint8_t *>(all.constData());
    EXPECT_EQ(Text(form->txtState),
              QString::fromStdString(ReceivedHex(std::span(data, size_t(all.size())))));
    EXPECT_EQ(form->lblErrCounter->text(), "2");
    if (c.asked == Asked::Registers) {
        EXPECT_EQ(Text(form->txtValue[0]), c.decoded ? "23.5" : "?");
        EXPECT_EQ(Text(form->txtValue[6]), c.decoded ? "-10" : "?");
    } else {
        EXPECT_EQ(Text(form->TXTtype), c.decoded ? "VT480-V2.01" : "?");
    }
    EXPECT_EQ(form->FrontImage(), c.decoded ? Indicator::Connected : disc);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CheckedReplyTest,
    ::testing::Values(
        CheckedCase{"Good", Asked::Registers, {kGood}, true},
        CheckedCase{"SpoiledCheck", Asked::Registers, {Spoiled(kGood)}, false},
        CheckedCase{
            "OneByteShortThenTheRest", Asked::Registers, {kGood.left(18), kGood.mid(18)}, true},
        CheckedCase{"GoodThenNoise", Asked::Registers, {kGood + Hex("55AA00")}, true},
        // Eight registers, checked for their own length, where seven were asked.
        CheckedCase{"LongerReply",
                    Asked::Registers,
                    {Hex("01031000EB0000000103E700000005FFF6000709F5")},
                    false},
        // Six registers, checked, then two bytes of noise reach the threshold of seven.
        CheckedCase{"ShorterReplyThenNoise",
                    Asked::Registers,
                    {Hex("01030C00EB0000000103E7000000050571"), Hex("55AA")},
                    false},
        // Checked replies to another question: the same seven values from address 2, as input
        // registers (function 4), and under a byte count of six registers.
        CheckedCase{"FromAnotherAddress",
                    Asked::Registers,
                    {Hex("02030E00EB0000000103E700000005FFF67033")},
                    false},
        CheckedCase{"ToAnotherFunction",
                    Asked::Registers,
                    {Hex("01040E00EB0000000103E700000005FFF6C2F1")},
                    false},
        CheckedCase{"WrongByteCount",
                    Asked::Registers,
                    {Hex("01030C00EB0000000103E700000005FFF602C2")},
                    false},
        CheckedCase{"DeviceInfo", Asked::DeviceInfo, {kGoodInfo}, true},
        CheckedCase{"DeviceInfoFromAnotherAddress",
                    Asked::DeviceInfo,
                    {Hex("02260B56543438302D56322E3031C7C7")},
                    false},
        CheckedCase{"DeviceInfoSpoiledCheck", Asked::DeviceInfo, {Spoiled(kGoodInfo)}, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vt480::testing
