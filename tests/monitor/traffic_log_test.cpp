// The traffic log's frames, verdicts and counts, driven by scripts of line events on a clock of
// the test's own.

#include "monitor/traffic_log.h"
#include "monitor/traffic_text.h"
#include "support/local_zone.h"

#include <QDateTime>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <vector>

namespace vt480 {
namespace {

constexpr qint64 kCharUs = 1041;                // one character at 9600 baud, 8N1
constexpr qint64 kWallBase = 1'767'225'600'000; // 2026-01-01 00:00 UTC

enum class Op { Send, Receive, Paced, Idle };

// One event: at atUs, send or receive the bytes at once, receive them one a character time from
// atUs on (as a UART delivers them), or let the line idle.
struct Step
{
    Op op;
    qint64 atUs;
    const char *hex = "";
};

struct Expected
{
    Direction direction;
    const char *hex;
    const char *verdict; // as the window words it
};

struct Script
{
    const char *name;
    std::vector<Step> steps;
    std::vector<Expected> frames;
    TrafficCounts counts;
    qint32 baud = 9600;
};

Stamp At(qint64 us)
{
    return {us, kWallBase + us / 1000};
}

void Play(LineFramer &framer, const std::vector<Step> &steps)
{
    for (const Step &step : steps) {
        const QByteArray bytes = QByteArray::fromHex(step.hex);
        switch (step.op) {
        case Op::Send:
            framer.sent(At(step.atUs), bytes);
            break;
        case Op::Receive:
            framer.received(At(step.atUs), bytes);
            break;
        case Op::Paced:
            for (qsizetype i = 0; i < bytes.size(); ++i)
                framer.received(At(step.atUs + i * kCharUs), bytes.mid(i, 1));
            break;
        case Op::Idle:
            framer.idle(At(step.atUs));
            break;
        }
    }
}

const char *kRead = "0103000000070408";
const char *kGood = "01030E00EB0000000103E700000005FFF680C3";
const char *kSpoiled = "01030E00EB0000000103E700000005FFF681C3";
constexpr auto kOut = Direction::Sent;
constexpr auto kIn = Direction::Received;

TEST(TrafficLog, CutsAndJudgesTheLine)
{
    const Script scripts[] = {
        {"good reply",
         {{Op::Send, 0, kRead}, {Op::Paced, 10'000, kGood}, {Op::Idle, 60'000}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 80 C3", "应答，校验正确"}},
         {1, 1, 0, 0, 0}},
        {"spoiled check",
         {{Op::Send, 0, kRead}, {Op::Paced, 10'000, kSpoiled}, {Op::Idle, 60'000}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 81 C3", "校验错误"}},
         {1, 0, 1, 0, 0}},
        {"exception",
         {{Op::Send, 0, "01030010000185CF"}, {Op::Paced, 10'000, "018302C0F1"}, {Op::Idle, 30'000}},
         {{kOut, "01 03 00 10 00 01 85 CF", "请求"},
          {kIn, "01 83 02 C0 F1", "异常 2（非法数据地址）"}},
         {1, 0, 0, 1, 0}},
        {"unknown exception code",
         {{Op::Send, 0, kRead}, {Op::Receive, 10'000, "0183770116"}, {Op::Idle, 30'000}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 83 77 01 16", "异常 119（未知异常）"}},
         {1, 0, 0, 1, 0}},
        // A silence of about 5 characters inside the reply: two frames, judged together.
        {"split reply",
         {{Op::Send, 0, kRead},
          {Op::Paced, 10'000, "01030E00EB0000"},
          {Op::Paced, 10'000 + 12 * kCharUs, "000103E700000005FFF680C3"},
          {Op::Idle, 60'000}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 80 C3",
           "应答，校验正确（分段到达）"}},
         {1, 1, 0, 0, 0}},
        // The silence was looked for while the rest was already waiting to be read: the twelve
        // bytes read late took all the time since on the line, so there was no silence.
        {"silence looked for too early",
         {{Op::Send, 0, kRead},
          {Op::Paced, 10'000, "01030E00EB0000"},
          {Op::Idle, 10'000 + 6 * kCharUs + 3645},
          {Op::Receive, 10'000 + 18 * kCharUs + 500, "000103E700000005FFF680C3"},
          {Op::Idle, 60'000}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 80 C3", "应答，校验正确"}},
         {1, 1, 0, 0, 0}},
        // Its rest comes only after half a second: the first part is shown incomplete meanwhile.
        {"reply split for long",
         {{Op::Send, 0, kRead},
          {Op::Paced, 10'000, "01030E00EB0000"},
          {Op::Idle, 10'000 + 6 * kCharUs + 500'000},
          {Op::Paced, 600'000, "000103E700000005FFF680C3"},
          {Op::Idle, 700'000}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0E 00 EB 00 00", "不完整：7 / 19 字节"},
          {kIn, "00 01 03 E7 00 00 00 05 FF F6 80 C3", "应答，校验正确（分段到达）"}},
         {1, 1, 0, 0, 0}},
        // Ten bytes arrive in one read 10 ms after the first nine: they took 10.4 ms on the line
        // themselves, so there was no silence between.
        {"late read of a whole piece",
         {{Op::Send, 0, kRead},
          {Op::Receive, 10'000, "01030E00EB00000001"},
          {Op::Receive, 20'000, "03E700000005FFF680C3"},
          {Op::Idle, 60'000}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 80 C3", "应答，校验正确"}},
         {1, 1, 0, 0, 0}},
        {"cut short, then the next request",
         {{Op::Send, 0, kRead},
          {Op::Paced, 10'000, "01030E00EB"},
          {Op::Idle, 30'000},
          {Op::Send, 50'000, kRead}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0E 00 EB", "不完整：5 / 19 字节"},
          {kOut, "01 03 00 00 00 07 04 08", "请求"}},
         {2, 0, 0, 0, 1}},
        {"still arriving at the next request",
         {{Op::Send, 0, kRead},
          {Op::Paced, 40'000, "01030E00EB00000001"},
          {Op::Send, 40'000 + 9 * kCharUs, kRead}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0E 00 EB 00 00 00 01", "被下一请求丢弃"},
          {kOut, "01 03 00 00 00 07 04 08", "请求"}},
         {2, 0, 0, 0, 1}},
        {"no reply at all",
         {{Op::Send, 0, kRead}, {Op::Send, 50'000, kRead}, {Op::Send, 100'000, kRead}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kOut, "01 03 00 00 00 07 04 08", "请求"}},
         {3, 0, 0, 0, 2}},
        {"noise after the reply",
         {{Op::Send, 0, kRead},
          {Op::Paced, 10'000, kGood},
          {Op::Paced, 40'000, "5AA5FF"},
          {Op::Idle, 60'000}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 80 C3", "应答，校验正确"},
          {kIn, "5A A5 FF", "应答间噪声"}},
         {1, 1, 0, 0, 0}},
        // Without a silence between them the noise is part of the reply's frame.
        {"noise right behind the reply",
         {{Op::Send, 0, kRead},
          {Op::Paced, 10'000, "01030E00EB0000000103E700000005FFF680C35AA5"},
          {Op::Idle, 60'000}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 80 C3 5A A5",
           "应答，校验正确"}},
         {1, 1, 0, 0, 0}},
        {"bytes before any request",
         {{Op::Paced, 0, "000F10FF"}, {Op::Idle, 20'000}},
         {{kIn, "00 0F 10 FF", "应答间噪声"}},
         {0, 0, 0, 0, 0}},
        // Above 19200 baud the gap that ends a frame is 1.75 ms, not 3.5 characters (0.9 ms).
        {"fast line keeps a 1.2 ms gap inside the frame",
         {{Op::Send, 0, kRead},
          {Op::Receive, 10'000, "01030E00EB0000000103"},
          {Op::Receive, 10'000 + 1'200 + 9 * 260, "E700000005FFF680C3"},
          {Op::Idle, 30'000}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 80 C3", "应答，校验正确"}},
         {1, 1, 0, 0, 0},
         38400},
        // Whole replies whose check holds, but that answer another question than the one asked:
        // each is named and counted on its own, and none counts as good.
        {"checked replies that do not answer the request",
         {{Op::Send, 0, kRead},
          {Op::Paced, 10'000, "02030E00EB0000000103E700000005FFF67033"},
          {Op::Send, 50'000, kRead},
          {Op::Paced, 60'000, "01040E00EB0000000103E700000005FFF6C2F1"},
          {Op::Send, 100'000, kRead},
          {Op::Paced, 110'000, "01030C00EB0000000103E700000005FFF602C2"},
          {Op::Send, 150'000, "01060A0200642A39"},
          {Op::Paced, 160'000, "01060A020065EBF9"},
          {Op::Send, 200'000, kRead},
          {Op::Paced, 210'000, "02830230F1"},
          {Op::Idle, 250'000}},
         {{kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "02 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 70 33",
           "地址不符（收到 2，应为 1）"},
          {kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 04 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 C2 F1",
           "功能码不符（收到 4，应为 3）"},
          {kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "01 03 0C 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 02 C2",
           "字节数不符（收到 12，应为 14）"},
          {kOut, "01 06 0A 02 00 64 2A 39", "请求"},
          {kIn, "01 06 0A 02 00 65 EB F9", "回显不符"},
          // Another device's refusal is not the controller's.
          {kOut, "01 03 00 00 00 07 04 08", "请求"},
          {kIn, "02 83 02 30 F1", "地址不符（收到 2，应为 1）"}},
         {5, 0, 0, 0, 0, 2, 1, 1, 1}},
        {"setting write echoed, device information read",
         {{Op::Send, 0, "01060A0200642A39"},
          {Op::Paced, 10'000, "01060A0200642A39"},
          {Op::Send, 50'000, "012600000005C80E"},
          {Op::Paced, 60'000, "01260B56543438302D56322E3031C4C4"},
          {Op::Idle, 90'000}},
         {{kOut, "01 06 0A 02 00 64 2A 39", "请求"},
          {kIn, "01 06 0A 02 00 64 2A 39", "应答，校验正确"},
          {kOut, "01 26 00 00 00 05 C8 0E", "请求"},
          {kIn, "01 26 0B 56 54 34 38 30 2D 56 32 2E 30 31 C4 C4", "应答，校验正确"}},
         {2, 2, 0, 0, 0}},
    };
    for (const Script &script : scripts) {
        SCOPED_TRACE(script.name);
        LineFramer framer;
        framer.setBaudRate(script.baud);
        TrafficLog log(framer);
        Play(framer, script.steps);

        ASSERT_EQ(log.frames().size(), script.frames.size());
        for (size_t i = 0; i < script.frames.size(); ++i) {
            const Frame &frame = log.frames()[i];
            EXPECT_EQ(frame.direction, script.frames[i].direction) << i;
            EXPECT_EQ(FrameHex(frame), script.frames[i].hex) << i;
            EXPECT_EQ(VerdictText(frame), QString::fromUtf8(script.frames[i].verdict)) << i;
        }
        EXPECT_EQ(log.counts(), script.counts);
    }
}

TEST(TrafficLog, AFrameIsTimedByItsFirstByteAndEndsOnlyAfterTheSilence)
{
    LineFramer framer;
    TrafficLog log(framer);
    framer.received(At(10'000), QByteArray::fromHex("0103"));
    EXPECT_EQ(framer.silenceEndsUs(), 10'000 + 3645);
    framer.idle(At(10'000 + 3644));
    EXPECT_TRUE(log.frames().empty());
    framer.idle(At(10'000 + 3645));
    ASSERT_EQ(log.frames().size(), 1u);
    EXPECT_EQ(log.frames()[0].wallMs, kWallBase + 10);
    EXPECT_EQ(framer.silenceEndsUs(), std::nullopt);

    // Part of an awaited reply waits half a second for its rest; closing the line shows it.
    framer.sent(At(20'000), QByteArray::fromHex(kRead));
    framer.received(At(30'000), QByteArray::fromHex("0103"));
    framer.idle(At(40'000));
    EXPECT_EQ(log.frames().size(), 2u);
    EXPECT_EQ(framer.silenceEndsUs(), 30'000 + 500'000);
    framer.closed();
    ASSERT_EQ(log.frames().size(), 3u);
    EXPECT_EQ(VerdictText(log.frames()[2]), "不完整：2 / 19 字节");
}

// A babbling line that never falls silent: frames of at most 256 bytes, every byte in one of them.
TEST(TrafficLog, ABabbleWithoutSilenceMakesFramesOfAModbusFramesLength)
{
    LineFramer framer;
    TrafficLog log(framer);
    framer.sent(At(0), QByteArray::fromHex(kRead));
    framer.received(At(10'000), QByteArray(300, '\x55'));
    framer.received(At(10'000 + 300 * kCharUs), QByteArray(300, '\x55'));
    framer.idle(At(1'000'000));
    std::vector<qsizetype> sizes;
    for (const Frame &frame : log.frames())
        sizes.push_back(frame.bytes.size());
    EXPECT_EQ(sizes, (std::vector<qsizetype>{8, 256, 256, 88}));
    EXPECT_EQ(log.frames()[1].verdict, Verdict::BadCheck);
    EXPECT_EQ(log.frames()[2].verdict, Verdict::Noise);
}

TEST(TrafficLog, KeepsTheLastFramesAndCountsThemAll)
{
    LineFramer framer;
    TrafficLog log(framer, 3);
    QSignalSpy changed(&log, &TrafficLog::changed);
    for (int i = 0; i < 4; ++i)
        Play(framer, {{Op::Send, i * 50'000, kRead}, {Op::Paced, i * 50'000 + 10'000, kGood}});
    framer.idle(At(1'000'000));

    EXPECT_EQ(log.frames().size(), 3u);
    EXPECT_EQ(log.taken(), 8);
    EXPECT_EQ(log.frames().front().verdict, Verdict::Good);
    EXPECT_EQ(log.frames().back().verdict, Verdict::Good);
    EXPECT_EQ(log.counts(), (TrafficCounts{4, 4, 0, 0, 0}));
    EXPECT_EQ(changed.count(), 8);

    log.clear();
    EXPECT_TRUE(log.frames().empty());
    EXPECT_EQ(log.taken(), 0);
    EXPECT_EQ(log.counts(), TrafficCounts{});
}

// While paused the log takes nothing, but the line is still followed: the first reply after
// the pause is judged against the request made during it.
TEST(TrafficLog, PausedTakesNothingButFollowsTheLine)
{
    LineFramer framer;
    TrafficLog log(framer);
    log.setPaused(true);
    Play(framer, {{Op::Send, 0, "012600000005C80E"}, {Op::Send, 50'000, "012600000005C80E"}});
    log.setPaused(false);
    Play(framer, {{Op::Paced, 60'000, "01260B56543438302D56322E3031C4C4"}, {Op::Idle, 90'000}});

    ASSERT_EQ(log.frames().size(), 1u);
    EXPECT_EQ(log.frames()[0].verdict, Verdict::Good);
    EXPECT_EQ(log.counts(), (TrafficCounts{0, 1, 0, 0, 0}));
}

TEST(TrafficLog, HandsOnEveryCheckedReplyWithItsRequest)
{
    LineFramer framer;
    std::vector<std::pair<QByteArray, QByteArray>> checked;
    QObject::connect(&framer, &LineFramer::replyChecked,
                     [&](qint64, const QByteArray &request, const QByteArray &reply) {
                         checked.emplace_back(request, reply);
                     });
    Play(framer, {{Op::Send, 0, kRead},
                  {Op::Paced, 10'000, "01030E00EB00"},
                  {Op::Paced, 30'000, "00000103E700000005FFF680C35A"},
                  {Op::Send, 100'000, kRead},
                  {Op::Paced, 110'000, kSpoiled},
                  {Op::Idle, 200'000}});
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].first, QByteArray::fromHex(kRead));
    EXPECT_EQ(checked[0].second, QByteArray::fromHex(kGood)); // the pieces, without the noise
}

// The times of the saved files: the local clock with its offset, written out also when it is
// zero, and read back to the same instant.
TEST(TrafficText, TimesAreLocalWithTheirOffset)
{
    const struct
    {
        const char *zone;
        qint64 wallMs;
        const char *text;
    } cases[] = {
        {"UTC", kWallBase + 5, "2026-01-01T00:00:00.005+00:00"},
        {"Asia/Shanghai", kWallBase + 5, "2026-01-01T08:00:00.005+08:00"},
        {"America/St_Johns", kWallBase + 5, "2025-12-31T20:30:00.005-03:30"},
        // Summer time: the offset of the moment, not of the zone's winter.
        {"Europe/Berlin", kWallBase + 181LL * 86'400'000 + 999, "2026-07-01T02:00:00.999+02:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        const test::LocalZone zone(c.zone);
        const QString text = IsoTime(c.wallMs);
        EXPECT_EQ(text.toStdString(), c.text);
        EXPECT_EQ(QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch(), c.wallMs);
    }
}

} // namespace
} // namespace vt480
