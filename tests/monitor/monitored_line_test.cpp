// The traffic log and the readings below the real console, on its real window and serial
// control, against a pseudo-terminal that plays the controller.

#include "app/monitor_windows.h"
#include "app/monitored_line.h"
#include "app/window_view.h"
#include "hex.h"
#include "pty_pair.h"
#include "recording_boxes.h"
#include "window/frm_main.h"

#include "monitor/traffic_text.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace vt480 {
namespace {

using test::Hex;
using test::PtyPair;
using test::RecordingBoxes;
using test::Spin;

// COM1 names the pty's far end for as long as the fixture lives.
class ComOneAt
{
public:
    explicit ComOneAt(const PtyPair &pty) { qputenv("VT480_COM1", pty.slavePath().toLocal8Bit()); }
    ~ComOneAt() { qunsetenv("VT480_COM1"); }
    ComOneAt(const ComOneAt &) = delete;
    ComOneAt &operator=(const ComOneAt &) = delete;
};

// The console as the program has it, on the monitored line, its COM1 open on the pty.
class MonitoredLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.isValid());
        line.listenTo(console);
        console.Form_Load();
        ASSERT_TRUE(line.control().PortOpen());
    }

    PtyPair pty;
    ComOneAt comOne{pty};
    frmMain form;
    MonitoredLine line;
    RecordingBoxes boxes;
    WindowConsole console{form, line.control(), boxes};
};

TEST_F(MonitoredLineTest, EachReplyIsJudgedBelowAConsoleThatShowsOnlyCheckedOnes)
{
    const QByteArray good = Hex("01030E00EB0000000103E700000005FFF680C3");
    // 99.9 under a check that does not hold: it must never reach a box.
    const QByteArray spoiled = Hex("01030E03E70000000103E700000005FFF680C3");
    const struct
    {
        // Written 80 ms apart: the port hands a reply over whole once its bytes are all there, or
        // what has come once the exchange's time on the line (37 ms here) is up, so a silence is
        // seen where the rest comes after that.
        std::vector<QByteArray> pieces;
    } replies[] = {
        {{good}}, {{spoiled}}, {{Hex("018302C0F1")}}, {{}}, {{good.left(7), good.mid(7)}}};

    QByteArray requests;
    for (const auto &reply : replies) {
        form.comDoOnce->click();
        requests += pty.read(8);
        for (const QByteArray &piece : reply.pieces) {
            pty.write(piece);
            Spin(80);
        }
        Spin(100);
        EXPECT_EQ(form.txtValue[0]->text(), "23.5");
    }
    form.comDoOnce->click();
    requests += pty.read(8);
    Spin(50);

    const char *const verdicts[] = {"请求",     "应答，校验正确", "请求",
                                    "校验错误", "请求",           "异常 2（非法数据地址）",
                                    "请求",     "请求",           "应答，校验正确（分段到达）",
                                    "请求"};
    const auto &frames = line.log().frames();
    ASSERT_EQ(frames.size(), std::size(verdicts));
    QByteArray logged;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(VerdictText(frames[i]), QString::fromUtf8(verdicts[i])) << i;
        if (frames[i].direction == Direction::Sent)
            logged += frames[i].bytes;
    }
    EXPECT_EQ(logged, requests); // every request as it went on the line
    EXPECT_EQ(line.log().counts(), (TrafficCounts{6, 2, 1, 1, 1}));
    EXPECT_EQ(line.readings().count(), 2);
    EXPECT_EQ(boxes.shown.size(), 0u);

    // Held (while a search for controllers has the line), a good reply is logged and counted but
    // makes no reading; released, the next one does.
    for (const bool held : {true, false}) {
        line.holdReadings(held);
        form.comDoOnce->click();
        pty.read(8);
        pty.write(good);
        Spin(100);
        EXPECT_EQ(line.readings().count(), held ? 2 : 3) << held;
    }
    EXPECT_EQ(line.log().counts().good, 4);
}

// A scripted slave answers each register read of address 1 with a whole, checked reply that is
// not its answer: from address 2, to function 4, with the byte count of six registers. None is
// the controller's reading: the boxes and the disc stay, the log names and counts each verdict,
// and the trend has nothing to export.
TEST_F(MonitoredLineTest, ACheckedReplyToAnotherQuestionIsNamedAndNeverTakenForAReading)
{
    const struct
    {
        const char *reply;
        const char *verdict;
    } replies[] = {
        {"02030E00EB0000000103E700000005FFF67033", "地址不符（收到 2，应为 1）"},
        {"01040E00EB0000000103E700000005FFF6C2F1", "功能码不符（收到 4，应为 3）"},
        {"01030C00EB0000000103E700000005FFF602C2", "字节数不符（收到 12，应为 14）"},
    };
    for (QLineEdit *box : form.txtValue)
        box->setText(QStringLiteral("?"));
    for (const auto &r : replies) {
        SCOPED_TRACE(r.reply);
        form.comDoOnce->click();
        ASSERT_EQ(pty.read(8), Hex("0103000000070408"));
        const Indicator disc = form.FrontImage();
        const QByteArray reply = Hex(r.reply);
        pty.write(reply);
        ASSERT_TRUE(test::WaitFor([&] { return line.log().frames().back().bytes == reply; }));
        EXPECT_EQ(VerdictText(line.log().frames().back()), QString::fromUtf8(r.verdict));
        EXPECT_EQ(form.txtState->toPlainText(), test::ShownHex(reply)); // shown as it came
        for (QLineEdit *box : form.txtValue)
            EXPECT_EQ(box->text(), "?");
        EXPECT_EQ(form.FrontImage(), disc);
    }
    TrafficCounts counts;
    counts.requests = 3;
    counts.wrongAddresses = counts.wrongFunctions = counts.wrongByteCounts = 1;
    EXPECT_EQ(line.log().counts(), counts);
    EXPECT_EQ(form.lblErrCounter->text(), "4"); // each reply an event of the port

    EXPECT_EQ(line.readings().count(), 0);
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteReadingsCsv(line.readings(), csv));
    EXPECT_EQ(csv.data().count('\n'), 1) << csv.data().toStdString(); // the header alone
    EXPECT_EQ(boxes.shown.size(), 0u);
}

// Line noise in many small bursts counts more serial events than reads, and the counter check
// then holds every read back: the disc no longer claims a fresh reading, and the log says why
// nothing goes out.
TEST_F(MonitoredLineTest, AReadHeldBackAfterNoiseShowsYellowAndIsNotedInTheLog)
{
    form.comDoOnce->click();
    ASSERT_EQ(pty.read(8).size(), 8);
    pty.write(Hex("01030E00EB0000000103E700000005FFF680C3"));
    ASSERT_TRUE(test::WaitFor([&] { return form.FrontImage() == Indicator::Connected; }));
    // Each burst as long as the awaited reply, so that each one is a receive event.
    for (int burst = 0; burst < 4; ++burst) {
        pty.write(QByteArray(19, char(0xA5)));
        Spin(30);
    }
    Spin(100);
    ASSERT_GT(console.state().RecvCount, console.state().CycleCount + 1);
    ASSERT_EQ(form.FrontImage(), Indicator::Connected); // noise leaves the disc as it was

    const size_t before = line.log().frames().size();
    form.comDoOnce->click();
    Spin(50);
    EXPECT_TRUE(pty.readAvailable().isEmpty());
    EXPECT_EQ(form.FrontImage(), Indicator::Yellow);
    EXPECT_EQ(form.txtValue[0]->text(), "23.5"); // the last reading stays, no longer fresh
    ASSERT_EQ(line.log().frames().size(), before + 1);
    const Frame &held = line.log().frames().back();
    EXPECT_EQ(VerdictText(held), "未发送：接收计数超过循环计数");
    EXPECT_TRUE(held.bytes.isEmpty());
    EXPECT_EQ(line.log().counts().requests, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

// Random bytes at full speed with a read awaited: the log keeps its bounds, every frame stays a
// Modbus frame's length at most, and the event loop keeps serving.
TEST_F(MonitoredLineTest, ABabblingLineKeepsTheLogInItsBounds)
{
    form.comDoOnce->click();

    std::atomic<bool> stop{false};
    std::thread babble([&] {
        std::mt19937 random(480);
        char chunk[512];
        while (!stop) {
            for (char &c : chunk)
                c = static_cast<char>(random());
            if (::write(pty.masterFd(), chunk, sizeof chunk) <= 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    bool served = false;
    for (int i = 0; i < 10; ++i) {
        Spin(100);
        served = false;
        QMetaObject::invokeMethod(
            &form, [&served] { served = true; }, Qt::QueuedConnection);
        served = QTest::qWaitFor([&] { return served; }, 5000);
        if (!served)
            break;
    }
    stop = true;
    babble.join();
    Spin(100);

    EXPECT_TRUE(served);
    EXPECT_GT(line.log().taken(), 10);
    EXPECT_LE(line.log().frames().size(), size_t(TrafficLog::kCapacity));
    for (const Frame &frame : line.log().frames())
        EXPECT_LE(frame.bytes.size(), 256);
    EXPECT_EQ(boxes.shown.size(), 0u);
}

} // namespace
} // namespace vt480
