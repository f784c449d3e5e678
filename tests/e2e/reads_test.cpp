// Register reads against the simulated controller: once, and in a short cycle.

#include "e2e_fixture.h"

namespace vt480::testing {
namespace {

class SingleReadTest : public E2eTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(SingleReadTest, ShowsTheControllersValuesInAllSevenBoxes)
{
    ASSERT_NO_FATAL_FAILURE(Connect({}, GetParam()));
    MarkValueBoxes();

    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << Story();
    ASSERT_TRUE(WaitForReplies(1));

    EXPECT_EQ(Requests(), QList<QByteArray>{kRead7});
    const QByteArray reply = Replies().at(0);
    ASSERT_EQ(reply.size(), 19);
    EXPECT_EQ(Text(form->txtCommand), "01 03 00 00 00 07 04 08 ");
    EXPECT_EQ(Text(form->txtState), ShownHex(reply));

    const auto values = Values();
    EXPECT_EQ(values[0], MeasuredText(reply));
    for (size_t row = 1; row < values.size(); ++row)
        EXPECT_EQ(values[row], kFactoryRows[row - 1]) << "txtValue(" << row << ")";
    for (QLineEdit *box : form->txtValue)
        EXPECT_EQ(frmMain::textColor(box), QColor(Qt::black));

    EXPECT_EQ(form->FrontImage(), Indicator::Connected);
    EXPECT_EQ(form->lblCounter->text(), "2");
    EXPECT_EQ(form->lblErrCounter->text(), "2");
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Baud, SingleReadTest, ::testing::Values(9600, 38400),
                         [](const auto &info) { return std::to_string(info.param); });

using CycleTest = E2eTest;

// Replies at 38400 baud take a few milliseconds, so each is whole long before the next tick.
TEST_F(CycleTest, AtFiftyMsDecodesOnlyTheControllersRepliesAndCountsAsItGoes)
{
    ASSERT_NO_FATAL_FAILURE(Connect({}, 38400));
    form->txtTimerSet->setText("50");
    form->cmdOneM->click();
    ASSERT_TRUE(boxes.shown.empty());

    ASSERT_TRUE(WaitFor([&] { return Receptions() >= 20; }, 30000)) << Story();
    form->cmdStopOnce->click();
    Spin(500); // the last reply lands

    const QList<QByteArray> requests = Requests();
    const QList<QByteArray> replies = Replies();
    for (const QByteArray &request : requests)
        EXPECT_EQ(request, kRead7);

    // Every read that passed went out (no reply outran the reads, so none was held back), and
    // every event was a reception of one whole reply, taken in the order it was sent.
    EXPECT_EQ(Number(form->lblCounter->text()), 1 + requests.size());
    EXPECT_EQ(Number(form->lblErrCounter->text()), 1 + static_cast<int>(seen.size()));
    EXPECT_LE(Number(form->lblErrCounter->text()), Number(form->lblCounter->text()));
    qsizetype next = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        const Seen &event = seen[i];
        SCOPED_TRACE("event " + std::to_string(i) + ":" + event.state.toStdString());
        ASSERT_EQ(event.code, ComEvReceive);
        EXPECT_EQ(event.errCounter, QString::number(i + 2));
        while (next < replies.size() && ShownHex(replies[next]) != event.state)
            ++next;
        ASSERT_LT(next, replies.size()) << "not a reply the controller sent, or out of order";
        EXPECT_EQ(event.values[0], MeasuredText(replies[next]));
        for (size_t row = 1; row < event.values.size(); ++row)
            EXPECT_EQ(event.values[row], kFactoryRows[row - 1]);
        EXPECT_EQ(event.front, Indicator::Connected);
        ++next;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace vt480::testing
