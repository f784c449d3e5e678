// A cable pulled after line noise: the noise has raised the reception count far above the cycle
// count, so the counter check holds every read back and none of them can find the port closed;
// the disconnect event itself must bring the red disc to the front.

#include "console_fixture.h"

#include <QElapsedTimer>
#include <random>

namespace vt480::testing {
namespace {

// What the console had shown by the time it had handled each serial event.
struct EventWatch
{
    int disconnects = 0;
    Indicator imageAtDisconnect = Indicator::Connected;
    int32_t countBeforeDisconnect = 0;
    int32_t countAtDisconnect = 0;
    size_t boxesAtDisconnect = 0;
    int32_t lastCount = 0;
};

class PulledCableTest : public ConsoleTest
{
protected:
    void TearDown() override
    {
        if (console)
            console->Timer2().setEnabled(false);
        ConsoleTest::TearDown();
    }

    // Random bytes into the line for about ms, in pieces of a few hundred bytes.
    void Noise(int ms)
    {
        std::mt19937 random(14);
        QByteArray chunk(256, '\0');
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            for (char &c : chunk)
                c = static_cast<char>(random());
            ASSERT_TRUE(pty->write(chunk));
            Spin(5);
        }
    }
};

TEST_F(PulledCableTest, DisconnectAfterNoiseShowsRedAtOnceAndIsCounted)
{
    StartUp();
    ASSERT_TRUE(comm->PortOpen());
    EventWatch watch;
    // Connected after the console, so it sees what the console's handler has just done.
    QObject::connect(comm.get(), &SerialControl::OnComm, form.get(), [&] {
        const int32_t count = State().RecvCount;
        if (comm->CommEvent() == ComEventDisconnect) {
            ++watch.disconnects;
            watch.imageAtDisconnect = form->FrontImage();
            watch.countBeforeDisconnect = watch.lastCount;
            watch.countAtDisconnect = count;
            watch.boxesAtDisconnect = boxes.shown.size();
        }
        watch.lastCount = count;
    });

    form->txtTimerSet->setText("50");
    form->cmdOneM->click();
    Spin(300);
    Noise(1000);
    Spin(100);
    // The situation the operator is in: every read held back by the counter check, and the disc
    // not red (yellow: noise fails the reply check, so it no longer turns the disc green).
    ASSERT_GT(State().RecvCount, State().CycleCount + 50);
    ASSERT_EQ(form->FrontImage(), Indicator::Yellow);

    pty->closeMaster();
    ASSERT_TRUE(WaitFor([&] { return watch.disconnects > 0; }));
    EXPECT_EQ(watch.disconnects, 1);
    EXPECT_EQ(watch.imageAtDisconnect, Indicator::NotConnected);
    EXPECT_EQ(watch.countAtDisconnect, watch.countBeforeDisconnect + 1);
    EXPECT_EQ(watch.boxesAtDisconnect, 0u);
    EXPECT_FALSE(comm->PortOpen());

    // The disc stays red while the held-back ticks go on; the message is still the read's to
    // give, once one gets past the counter check.
    Spin(300);
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    EXPECT_TRUE(boxes.shown.empty());
    form->cmdOneM->click();
    ASSERT_TRUE(WaitFor([&] { return !State().CycleOn; }));
    EXPECT_EQ(boxes.texts(), QStringList{"打开串口出错，请确定串口是否已被占用"});
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
}

} // namespace
} // namespace vt480::testing
