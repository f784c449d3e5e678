// A hostile line: the console on its real window and serial control against vt480-sim as a
// separate process at 9600 baud with its faults on, and against a babbling line at full speed.
// What must hold whatever arrives: the event loop keeps serving (a queued call is run within
// seconds), the receive buffer never holds more than its bound, and every box shows what the
// decoding of the received bytes gives when their check holds, nothing else.

#include "console_fixture.h"
#include "hex.h"
#include "simulator.h"

#include "protocol/decode.h"
#include "protocol/frame_check.h"
#include "protocol/reply_check.h"
#include "protocol/requests.h"

#include <QDir>
#include <QMetaObject>
#include <QTemporaryDir>
#include <atomic>
#include <random>
#include <thread>

namespace vt480::testing {
namespace {

constexpr int kLiveMs = 5000; // a queued call must be served within this: liveness, not speed

// A queued call posted now is run by the event loop within the bound.
bool EventLoopServes()
{
    bool served = false;
    QMetaObject::invokeMethod(
        qApp, [&served] { served = true; }, Qt::QueuedConnection);
    return WaitFor([&] { return served; }, kLiveMs);
}

// Watches every serial event after the console has handled it: the boxes must be exactly what
// the decoding of the bytes shown in txtState makes of the boxes as they were.
class DecodeWatch
{
public:
    DecodeWatch(frmMain &form, QtSerialControl &comm, const Console &console)
        : m_form(form), m_comm(comm), m_console(console)
    {
        m_before = boxes();
        // Connected after the console, so it runs once the console's handler has run.
        QObject::connect(&comm, &SerialControl::OnComm, &form, [this] { check(); });
    }

    int receives = 0;
    int wholeReplies = 0;   // a 19-byte register read reply from address 1
    int spoiledReplies = 0; // the same with a check that does not match
    int mismatches = 0;
    int belowThreshold = 0; // receive events with fewer bytes than the threshold in force
    qsizetype largest = 0;  // the most bytes taken in one event

private:
    struct Boxes
    {
        QStringList texts;
        bool operator==(const Boxes &) const = default;
    };

    std::vector<QLineEdit *> targets() const
    {
        std::vector<QLineEdit *> all(m_form.txtValue.begin(), m_form.txtValue.end());
        all.push_back(m_form.txtSetID[0]);
        all.push_back(m_form.txtStationID);
        all.push_back(m_form.TXTtype);
        return all;
    }
    Boxes boxes() const
    {
        Boxes b;
        for (QLineEdit *box : targets())
            b.texts << box->text();
        return b;
    }

    void check()
    {
        if (m_comm.CommEvent() != ComEvReceive) {
            m_before = boxes();
            return;
        }
        ++receives;
        const QByteArray bytes =
            QByteArray::fromHex(m_form.txtState->toPlainText().toLatin1().replace(' ', ""));
        largest = std::max(largest, bytes.size());
        if (bytes.size() < m_comm.RThreshold())
            ++belowThreshold;
        const std::span<const uint8_t> b = test::BytesOf(bytes);
        if (b.size() == 19 && b[0] == 1 && b[1] == 3 && b[2] == 14) {
            if (test::CheckMatches(bytes))
                ++wholeReplies;
            else
                ++spoiledReplies;
        }

        // Register reads and the device information are decoded only from a checked reply.
        const int16_t kind = m_console.state().ReplyKind;
        const size_t whole = kind == ReadData ? static_cast<size_t>(m_console.state().ReplyLen)
                                              : kDeviceInfoReplyLength;
        const bool decoded = (kind != ReadData && kind != DevInfo) || HoldsCheckedFrame(b, whole);
        Boxes expected = m_before;
        const auto boxIndex = [](const BoxWrite &w) -> int {
            switch (w.target) {
            case BoxWrite::Target::txtValue:
                return w.index;
            case BoxWrite::Target::txtSetID0:
                return 7;
            case BoxWrite::Target::txtStationID:
                return 8;
            case BoxWrite::Target::TXTtype:
                return 9;
            }
            return -1;
        };
        for (const BoxWrite &w :
             DecodeReply(b, m_console.state().ReplyKind, m_form.txtStartID->text().toStdString()))
            if (decoded && w.action == BoxWrite::Action::SetText)
                expected.texts[boxIndex(w)] = QString::fromStdString(w.text);
        m_before = boxes();
        if (!(m_before == expected))
            ++mismatches;
    }

    frmMain &m_form;
    QtSerialControl &m_comm;
    const Console &m_console;
    Boxes m_before;
};

class LineTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        if (form)
            console->Timer2().setEnabled(false);
        m_watch.reset();
        ConsoleTest::TearDown();
        m_sims.clear();
    }

    // Starts a simulator at 9600 baud with these options; COM1 is its port from now on.
    test::Simulator &StartSim(std::vector<std::string> options)
    {
        const QString link = m_dir.filePath("COM1");
        options.insert(options.end(), {"--baud", "9600", "--link", link.toStdString()});
        m_sims.push_back(std::make_unique<test::Simulator>());
        EXPECT_TRUE(m_sims.back()->start(options)) << m_sims.back()->error();
        qputenv("VT480_COM1", link.toLocal8Bit());
        return *m_sims.back();
    }

    void StartConsole()
    {
        StartUp();
        ASSERT_TRUE(comm->PortOpen());
        m_watch = std::make_unique<DecodeWatch>(*form, *comm, *console);
    }

    // Cycles at 50 ms for about the given time, checking all along that the loop serves.
    void Cycle(int ms)
    {
        form->txtTimerSet->setText("50");
        form->cmdOneM->click();
        for (int spent = 0; spent < ms; spent += 500) {
            Spin(500);
            ASSERT_TRUE(EventLoopServes());
        }
        form->cmdStopOnce->click();
    }

    // The simulator's settings as the register read shows them: alarm high, alarm low,
    // hysteresis, correction value.
    bool ShowsTheSettings() const
    {
        return Text(form->txtValue[3]) == "300" && Text(form->txtValue[4]) == "100" &&
               Text(form->txtValue[5]) == "5" && Text(form->txtValue[6]) == "0";
    }

    // Single reads, each after a cycle start and stop have reset the counters, until one shows
    // the simulator's settings; a few tries, since a fault may take any one reply.
    bool ReadsBackTheSettings()
    {
        for (int i = 0; i < 10; ++i) {
            form->cmdOneM->click();
            form->cmdStopOnce->click();
            form->txtValue[3]->setText("");
            form->comDoOnce->click();
            if (WaitFor([&] { return ShowsTheSettings(); }, 1000))
                return true;
        }
        return false;
    }

    // The end of what the simulators logged, for a failing test's message.
    std::string SimLog() const
    {
        std::string text;
        for (const auto &sim : m_sims)
            text += sim->text();
        return text.substr(text.size() - std::min<size_t>(text.size(), 2000));
    }

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<test::Simulator>> m_sims;
    std::unique_ptr<DecodeWatch> m_watch;
};

struct Faults
{
    const char *name;
    std::vector<std::string> options;
    int minWholeReplies; // generous: a fraction of what a 3-second run brings; 0 where the
                         // next tick may cut every reply short
};

void PrintTo(const Faults &faults, std::ostream *out)
{
    *out << faults.name;
}

class FaultTest : public LineTest, public ::testing::WithParamInterface<Faults>
{
};

TEST_P(FaultTest, ConsoleStaysLiveAndShowsOnlyWhatItDecoded)
{
    StartSim(GetParam().options);
    StartConsole();
    Cycle(3000);
    Spin(200);

    const DecodeWatch &w = *m_watch;
    const int ticks = form->lblCounter->text().toInt();
    EXPECT_GE(ticks, 5);
    EXPECT_GE(w.wholeReplies, GetParam().minWholeReplies) << SimLog();
    EXPECT_EQ(w.mismatches, 0);
    EXPECT_EQ(w.belowThreshold, 0);
    EXPECT_LE(w.largest, QtSerialControl::kInBufferSize);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join('|').toStdString();
    EXPECT_TRUE(comm->PortOpen());

    // The line still works: a single read after the cycle shows the simulator's settings.
    EXPECT_TRUE(ReadsBackTheSettings()) << SimLog();
}

INSTANTIATE_TEST_SUITE_P(Sim, FaultTest,
                         ::testing::Values(Faults{"dropped", {"--drop", "3"}, 3},
                                           Faults{"corrupted", {"--corrupt", "2"}, 3},
                                           Faults{"split", {"--split", "15"}, 3},
                                           Faults{"delayed_past_the_tick", {"--delay", "70"}, 0},
                                           Faults{"garbage", {"--garbage"}, 1},
                                           Faults{"all_at_once",
                                                  {"--drop", "4", "--corrupt", "3", "--split", "10",
                                                   "--delay", "20", "--garbage"},
                                                  0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LineTest, ASpoiledCheckIsShownButNotDecoded)
{
    StartSim({"--corrupt", "1"});
    StartConsole();
    form->comDoOnce->click();
    ASSERT_TRUE(WaitFor([&] { return m_watch->receives >= 1; }, kLiveMs));
    EXPECT_EQ(m_watch->spoiledReplies, 1);
    EXPECT_EQ(m_watch->mismatches, 0);
    EXPECT_EQ(Text(form->txtValue[3]), "0");
    EXPECT_EQ(form->FrontImage(), Indicator::Yellow);
}

TEST_F(LineTest, ADroppedReplyLeavesTheIndicatorYellow)
{
    StartSim({"--drop", "1"});
    StartConsole();
    form->comDoOnce->click();
    Spin(1000);
    EXPECT_EQ(m_watch->receives, 0);
    EXPECT_EQ(form->FrontImage(), Indicator::Yellow);
    EXPECT_TRUE(EventLoopServes());
}

// Writes random bytes to the line as fast as it takes them, until told to stop.
class Babbler
{
public:
    explicit Babbler(int fd)
        : m_thread([this, fd] {
              std::mt19937 random(480);
              char chunk[4096];
              while (!m_stop) {
                  for (char &c : chunk)
                      c = static_cast<char>(random());
                  const ssize_t n = ::write(fd, chunk, sizeof chunk);
                  if (n > 0)
                      m_written += n;
                  else
                      std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          })
    {}
    ~Babbler() { stop(); }
    long long stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_written;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_written{0};
    std::thread m_thread;
};

TEST_F(LineTest, BabblingLineStaysWithinTheBufferBound)
{
    StartUp(); // on the fixture's own pseudo-terminal
    ASSERT_TRUE(comm->PortOpen());
    DecodeWatch watch(*form, *comm, *console);
    form->comDoOnce->click(); // awaiting a register read: every babble is decoded as one
    Sent();

    // Receive events off: the buffer fills to its bound and no further; one overrun is counted.
    console->CloseOnComm();
    const int before = State().RecvCount;
    {
        Babbler babble(pty->masterFd());
        int most = 0;
        for (int i = 0; i < 20; ++i) {
            Spin(100);
            most = std::max<int>(most, comm->InBufferCount());
        }
        ASSERT_TRUE(EventLoopServes());
        EXPECT_GT(babble.stop(), 10 * QtSerialControl::kInBufferSize);
        EXPECT_LE(most, QtSerialControl::kInBufferSize);
    }
    Spin(200);
    EXPECT_EQ(comm->InBufferCount(), QtSerialControl::kInBufferSize);
    EXPECT_EQ(State().RecvCount, before + 1);

    // Receive events on: each event takes what is there, never more than the bound.
    console->OpenOnComm();
    {
        Babbler babble(pty->masterFd());
        for (int i = 0; i < 4; ++i) {
            Spin(500);
            ASSERT_TRUE(EventLoopServes());
            EXPECT_LE(comm->InBufferCount(), QtSerialControl::kInBufferSize);
        }
        babble.stop();
    }
    Spin(300);
    EXPECT_GT(watch.receives, 10);
    EXPECT_LE(watch.largest, QtSerialControl::kInBufferSize);
    EXPECT_LE(Text(form->txtState).size(), 3 * QtSerialControl::kInBufferSize);
    EXPECT_EQ(watch.mismatches, 0);
    EXPECT_TRUE(boxes.shown.empty());

    // Quiet again once the backlog the system held is read: after a cycle start resets the
    // counters, a read and its reply go through.
    ASSERT_TRUE(WaitFor([&] { return pty->queuedForSlave() == 0; }, kLiveMs));
    Spin(300);
    form->cmdOneM->click();
    form->cmdStopOnce->click();
    pty->readAvailable();
    form->comDoOnce->click();
    EXPECT_EQ(Sent().left(6), Hex("010300000007"));
    Reply(Hex("01030E00EB0000000103E700000005FFF680C3"));
    ASSERT_TRUE(WaitFor([&] { return Text(form->txtValue[3]) == "999"; }));
    EXPECT_EQ(Text(form->txtValue[0]), "23.5");
    EXPECT_EQ(watch.mismatches, 0);
}

TEST_F(LineTest, SimulatorVanishesAndComesBack)
{
    test::Simulator &first = StartSim({"--vanish-after", "1.5"});
    StartConsole();
    form->txtTimerSet->setText("50");
    form->cmdOneM->click();

    // The adapter goes: the port closes, the next tick says so once and pauses the cycle.
    ASSERT_TRUE(WaitFor([&] { return !comm->PortOpen(); }, 10000)) << SimLog();
    ASSERT_TRUE(WaitFor([&] { return !State().CycleOn; }, kLiveMs));
    EXPECT_TRUE(WaitFor([&] { return !first.running(); }, kLiveMs)); // its exit may lag the close
    EXPECT_GE(m_watch->wholeReplies, 3);
    Spin(500);
    EXPECT_EQ(boxes.texts(), QStringList{"打开串口出错，请确定串口是否已被占用"});
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    EXPECT_TRUE(console->Timer2().isTicking());
    EXPECT_TRUE(EventLoopServes());

    // It comes back on the same name; choosing COM1 in the port list opens it and resumes.
    StartSim({});
    form->txtValue[3]->setText("");
    form->Combo1->selectEntry(0);
    ASSERT_TRUE(comm->PortOpen());
    EXPECT_TRUE(State().CycleOn);
    const int replies = m_watch->wholeReplies;
    ASSERT_TRUE(WaitFor([&] { return m_watch->wholeReplies >= replies + 3; }, 10000)) << SimLog();
    form->cmdStopOnce->click();
    EXPECT_TRUE(ShowsTheSettings());
    EXPECT_EQ(m_watch->mismatches, 0);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

} // namespace
} // namespace vt480::testing
