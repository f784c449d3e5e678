// Faults of the line against the simulated controller: replies dropped, spoiled, split, refused,
// noise between replies, and the controller vanishing.

#include "e2e_fixture.h"

#include <ostream>

#include "protocol/decode.h"
#include "protocol/frame_check.h"
#include "protocol/reply_check.h"

namespace vt480::testing {
namespace {

const QString kPortClosed = QStringLiteral("打开串口出错，请确定串口是否已被占用");

using FaultTest = E2eTest;

TEST_F(FaultTest, DroppedReplyChangesNothingAndYellowStays)
{
    ASSERT_NO_FATAL_FAILURE(Connect({"--drop", "2"}));
    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << Story();
    ASSERT_TRUE(WaitForReplies(1));
    const auto values = Values();

    form->comDoOnce->click();
    ASSERT_TRUE(WaitFor([&] {
        const auto requests = sim.entries("rx");
        return requests.size() == 2 && requests[1].note == "dropped";
    }));
    Spin(500);
    EXPECT_EQ(Replies().size(), 1);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(form->FrontImage(), Indicator::Yellow);
    EXPECT_EQ(Text(form->txtState), "");
    EXPECT_EQ(Text(form->txtCommand), "01 03 00 00 00 07 04 08 ");
    EXPECT_EQ(form->lblCounter->text(), "3");
    EXPECT_EQ(form->lblErrCounter->text(), "2");
    EXPECT_EQ(Values(), values);
    EXPECT_TRUE(boxes.shown.empty());

    // Nothing waits for the lost reply: the next read is answered as usual.
    MarkValueBoxes();
    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << Story();
    ASSERT_TRUE(WaitForReplies(2));
    EXPECT_EQ(Text(form->txtState), ShownHex(Replies().at(1)));
    EXPECT_EQ(Values()[3], "300");
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
}

TEST_F(FaultTest, ReplyWithASpoiledCheckIsShownButNotDecoded)
{
    ASSERT_NO_FATAL_FAILURE(Connect({"--corrupt", "1"}));
    MarkValueBoxes();
    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << Story();
    ASSERT_TRUE(WaitForReplies(1));

    const LogEntry reply = sim.entries("tx").at(0);
    EXPECT_EQ(reply.note, "check spoiled");
    ASSERT_EQ(reply.bytes.size(), 19u);
    const auto check = Crc16(reply.bytes, 16);
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->HiByte == reply.bytes[17] && check->LoByte == reply.bytes[18]);

    EXPECT_EQ(Text(form->txtState), ShownHex(reply.bytes));
    for (const QString &value : Values())
        EXPECT_EQ(value, "?");
    EXPECT_EQ(form->FrontImage(), Indicator::Yellow);
    EXPECT_EQ(form->lblErrCounter->text(), "2");
}

TEST_F(FaultTest, SplitReplyIsTakenOnceWhenWhole)
{
    ASSERT_NO_FATAL_FAILURE(Connect({"--split", "300"}));
    MarkValueBoxes();
    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << Story();
    ASSERT_TRUE(WaitForReplies(1));

    const QByteArray reply = Replies().at(0);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(Text(form->txtState), ShownHex(reply));
    EXPECT_EQ(Values()[0], MeasuredText(reply));
    EXPECT_EQ(Values()[6], "0");
    EXPECT_EQ(form->lblErrCounter->text(), "2");
}

// Each tick empties the receive buffer before it sends, so a reply still incomplete at the next
// tick is lost, and its tail never makes a reply on its own.
TEST_F(FaultTest, SplitLongerThanTheCycleLosesEveryReply)
{
    ASSERT_NO_FATAL_FAILURE(Connect({"--split", "600"}));
    MarkValueBoxes();
    form->txtTimerSet->setText("100");
    form->cmdOneM->click();

    ASSERT_TRUE(WaitFor([&] { return Replies().size() >= 3; }, 20000)) << Story();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(form->lblErrCounter->text(), "1");
    EXPECT_GT(Number(form->lblCounter->text()), 4);
    EXPECT_EQ(Values()[0], "?");
    EXPECT_EQ(form->FrontImage(), Indicator::Yellow);
    form->cmdStopOnce->click();
    // The controller ignored the requests that came while it was still answering.
    bool ignored = false;
    for (const LogEntry &request : sim.entries("rx"))
        ignored = ignored || request.note == "still answering, ignored";
    EXPECT_TRUE(ignored);
}

struct RefusedCase
{
    const char *name;
    const char *function;
    const char *start;
    uint8_t answer; // the function code of the exception reply
};

std::ostream &operator<<(std::ostream &out, const RefusedCase &c)
{
    return out << c.name;
}

class ExceptionReplyTest : public E2eTest, public ::testing::WithParamInterface<RefusedCase>
{
};

// Five bytes stay below every receive threshold of a register read: no event at all.
TEST_P(ExceptionReplyTest, RaisesNoEventAndSpoilsNoLaterRead)
{
    const RefusedCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect());
    MarkValueBoxes();
    form->txtFunID->setText(c.function);
    form->txtStartID->setText(c.start);

    form->comDoOnce->click();
    ASSERT_TRUE(WaitForReplies(1)) << Story();
    const QByteArray refusal = Replies().at(0);
    ASSERT_EQ(refusal.size(), 5);
    EXPECT_EQ(uint8_t(refusal[1]), c.answer);
    Spin(300);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(form->lblErrCounter->text(), "1");
    EXPECT_EQ(Text(form->txtState), "");
    EXPECT_EQ(Values()[0], "?");
    EXPECT_EQ(form->FrontImage(), Indicator::Yellow);

    // The refusal left in the buffer is dropped before the next read goes out.
    form->txtFunID->setText("3");
    form->txtStartID->setText("0");
    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << Story();
    ASSERT_TRUE(WaitForReplies(2));
    const QByteArray reply = Replies().at(1);
    EXPECT_EQ(Text(form->txtState), ShownHex(reply));
    EXPECT_EQ(Values()[0], MeasuredText(reply));
    EXPECT_EQ(Values()[3], "300");
}

INSTANTIATE_TEST_SUITE_P(Refusals, ExceptionReplyTest,
                         ::testing::Values(RefusedCase{"RegistersPastTheLast", "3", "10", 0x83},
                                           RefusedCase{"UnknownFunction", "4", "0", 0x84}),
                         [](const auto &info) { return std::string(info.param.name); });

// What the window shows after a reception of these bytes awaited as seven registers, start 0:
// their decoding when they begin with a whole reply whose check holds, else the boxes as before.
void ExpectDecodedWhenChecked(const Seen &before, const Seen &event)
{
    const QByteArray bytes = BytesShown(event.state);
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const std::span<const uint8_t> received(data, size_t(bytes.size()));
    std::array<QString, 7> expected = before.values;
    if (HoldsCheckedFrame(received, 19)) {
        for (const BoxWrite &write : DecodeReply(received, ReadData, "0")) {
            if (write.target == BoxWrite::Target::txtValue &&
                write.action == BoxWrite::Action::SetText)
                expected[size_t(write.index)] = QString::fromStdString(write.text);
        }
    }
    EXPECT_EQ(event.values, expected) << "after" << event.state.toStdString();
}

// Noise after the replies is counted like any reception but decoded only when it holds a checked
// reply; once receptions outrun the reads by two, the counter check holds the next read back.
TEST_F(FaultTest, GarbageIsCountedNotDecodedAndHoldsReadsBack)
{
    ASSERT_NO_FATAL_FAILURE(Connect({"--garbage"}));

    int heldBack = 0;
    for (int click = 0; click < 60 && heldBack == 0; ++click) {
        const int counter = Number(form->lblCounter->text());
        const int errCounter = Number(form->lblErrCounter->text());
        const qsizetype requests = Requests().size();
        const size_t bursts = sim.entries("garbage").size();
        form->comDoOnce->click();
        EXPECT_EQ(Number(form->lblCounter->text()), counter + 1);
        if (errCounter > counter + 1) {
            ++heldBack;
            Spin(300);
            EXPECT_EQ(Requests().size(), requests) << "held back, yet sent";
            EXPECT_EQ(Text(form->txtState), "");
            continue;
        }
        // The reply, then its burst of noise, then quiet.
        ASSERT_TRUE(WaitFor([&] { return sim.entries("garbage").size() > bursts; })) << Story();
        Spin(200);
        EXPECT_EQ(Requests().size(), requests + 1);
    }
    EXPECT_EQ(heldBack, 1) << Story();

    const QList<QByteArray> replies = Replies();
    int noise = 0;
    Seen before;
    before.values.fill(QStringLiteral("0"));
    for (const Seen &event : seen) {
        ASSERT_EQ(event.code, ComEvReceive);
        ExpectDecodedWhenChecked(before, event);
        before = event;
        bool fromReply = false;
        for (const QByteArray &reply : replies)
            fromReply = fromReply || event.state.startsWith(ShownHex(reply));
        noise += fromReply ? 0 : 1;
    }
    EXPECT_GE(noise, 2);
    EXPECT_EQ(Number(form->lblErrCounter->text()), 1 + static_cast<int>(seen.size()));
    EXPECT_EQ(State().ReplyKind, ReadData);
    EXPECT_TRUE(boxes.shown.empty());
}

// The line behaves as a real one would at two rates: the controller at 19200 baud understands
// nothing of a console at 9600, and answers once the baud list is set to its rate.
TEST_F(FaultTest, ConsoleAtAnotherRateIsNotAnswered)
{
    ASSERT_NO_FATAL_FAILURE(Connect({"--baud", "19200"}));
    ASSERT_EQ(comm->Settings(), QStringLiteral("9600,N,8,1"));
    form->comDoOnce->click();
    Spin(500);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(Replies().isEmpty());
    ASSERT_FALSE(sim.entries("noise").empty()) << Story();
    EXPECT_EQ(sim.entries("noise").back().note, "line at 9600 baud");
    EXPECT_EQ(form->FrontImage(), Indicator::Yellow);

    form->Combo2->selectEntry(form->Combo2->findEntry(QStringLiteral("19200"), 4));
    ASSERT_EQ(comm->Settings(), QStringLiteral("19200,N,8,1"));
    ResetCounters();
    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << Story();
    ASSERT_TRUE(WaitForReplies(1));
    EXPECT_EQ(Text(form->txtState), ShownHex(Replies().at(0)));
    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
}

TEST_F(FaultTest, ControllerVanishingMidCycleLeavesThePortClosedAndTheNextReadSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(Connect({"--vanish-after", "1.5"}));
    form->txtTimerSet->setText("100");
    form->cmdOneM->click();

    ASSERT_TRUE(WaitFor([&] { return !sim.running(); }, 15000));
    ASSERT_TRUE(WaitFor([&] { return !comm->PortOpen(); }, 10000));
    ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }, 10000));
    Spin(500); // more ticks: the cycle is paused, no further message
    EXPECT_EQ(boxes.texts(), QStringList{kPortClosed});
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    EXPECT_FALSE(State().CycleOn);
    EXPECT_TRUE(console->Timer2().isTicking());
    EXPECT_GT(Receptions(), 0);
    bool disconnect = false;
    for (const Seen &event : seen)
        disconnect = disconnect || event.code == ComEventDisconnect;
    EXPECT_TRUE(disconnect);

    // Still alive: a click reads, finds the port closed and says so again.
    form->comDoOnce->click();
    EXPECT_EQ(boxes.texts(), QStringList({kPortClosed, kPortClosed}));
    EXPECT_FALSE(comm->PortOpen());
}

} // namespace
} // namespace vt480::testing
