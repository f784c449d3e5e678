// Checked readings: decoded from a reply as the window shows them, kept for export in bounded
// memory, and thinned for the trend so that peaks survive.

#include "monitor/reading_store.h"
#include "protocol/byte_span.h"
#include "protocol/decode.h"
#include "protocol/requests.h"
#include "support/local_zone.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace vt480 {
namespace {

// Follows a reading from the reply that carries it to the file it is saved in. ReadingOf turns a
// request and its reply into a wall time and a row of floats; ReadingStore keeps these in a packed
// archive, a list of the last hour and widening buckets; Decimate and WriteReadingsCsv take them
// out again. NaN, named kNo here, marks a value the reply did not carry, and since NaN never
// equals itself, rows are compared through Same. All times are offsets from kBase, so no test
// depends on the real clock.
constexpr float kNo = std::numeric_limits<float>::quiet_NaN();
constexpr qint64 kBase = 1'767'225'600'000; // 2026-01-01 00:00 UTC

using Values = std::array<float, kReadingValues>;

// Equal values, NaN matching NaN.
bool Same(const Values &a, const Values &b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        // A pair of NaNs has to be let through before the values are compared, because NaN != NaN
        // is true. Numbers must match exactly, with no tolerance.
        if (std::isnan(a[i]) != std::isnan(b[i]) || (!std::isnan(a[i]) && a[i] != b[i]))
            return false;
    }
    return true;
}

Reading At(qint64 ms, Values values)
{
    return {ms, values};
}

TEST(ReadingOf, DecodesARegisterReadAsTheBoxesShowIt)
{
    struct Case
    {
        const char *name;
        // Some cases carry the two check bytes and others leave them out: ReadingOf is expected to
        // decode either way, so checking is not its task.
        const char *request;
        const char *reply;
        // Empty where the exchange is not a reading at all, as in the last three cases.
        std::optional<Values> values;
    };
    // In the first case 00EB is 235 and reads as 23.5, 03E7 as 999 and FFF6 as -10. Only the first
    // value is in tenths: the same 00EB landing in the third place is 235. Places the reply does
    // not reach stay NaN.
    const Case cases[] = {
        {"seven from 0", "0103000000070408", "01030E00EB0000000103E700000005FFF680C3",
         Values{23.5f, 0, 1, 999, 0, 5, -10}},
        {"three from 0", "010300000003", "010306FF9B00010000",
         Values{-10.0f, 1, 0, kNo, kNo, kNo, kNo}},
        // From start address 2 the registers land two boxes further on.
        {"two from 2", "010300020002", "01030400EB0001", Values{kNo, kNo, 235, 1, kNo, kNo, kNo}},
        {"input registers", "010400000001", "01040200EB",
         Values{23.5f, kNo, kNo, kNo, kNo, kNo, kNo}},
        {"the address read", "FA0300000001", "0103020001", std::nullopt},
        {"a setting write", "01060A000064", "01060A000064", std::nullopt},
        {"device information", "012600000005", "01260B56543438302D56322E3031", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto reading =
            ReadingOf(kBase, QByteArray::fromHex(c.request), QByteArray::fromHex(c.reply));
        // An assertion, since the code below dereferences c.values whenever a reading came back.
        ASSERT_EQ(reading.has_value(), c.values.has_value()) << c.name;
        if (reading) {
            EXPECT_TRUE(Same(reading->values, *c.values)) << c.name;
            EXPECT_EQ(reading->wallMs, kBase);
        }
    }
}

// The reading is the number each box's text reads as, for every value a register can carry, in
// every box, from both kinds of start address.
TEST(ReadingOf, IsWhatEveryBoxTextReadsAs)
{
    for (const uint8_t start : {uint8_t{0}, uint8_t{2}}) {
        // Steps by 7 up to about 7F00 and by 1 from there, so the sign change at 8000 and the
        // whole upper half are covered value by value. The counter is 32 bits wide; a 16-bit one
        // would wrap at FFFF and never end the loop.
        for (uint32_t v = 0; v <= 0xFFFF; v += (v < 0x7F00 ? 7 : 1)) {
            QByteArray reply = QByteArray::fromHex("01030E");
            // All seven registers carry the same value, high byte first, so one reply tries it in
            // each place. The 0E above is their 14 bytes.
            for (int k = 0; k < kReadingValues; ++k) {
                reply.append(char(v >> 8));
                reply.append(char(v & 0xFF));
            }
            const QByteArray request = QByteArray::fromHex("0103000000070000");
            QByteArray from = request;
            // Byte 3 is the low byte of the start address.
            from[3] = char(start);
            const auto reading = ReadingOf(kBase, from, reply);
            ASSERT_TRUE(reading);
            Values shown;
            shown.fill(kNo);
            // The reference is the text the boxes get: each SetText is parsed back to a float, and
            // boxes without one stay NaN. ReadingOf therefore has to give the very float that the
            // shown decimal text parses to.
            for (const BoxWrite &write :
                 DecodeReply(ByteSpan(reply), ReadData, std::to_string(start))) {
                if (write.action == BoxWrite::Action::SetText)
                    shown[size_t(write.index)] = QString::fromStdString(write.text).toFloat();
            }
            ASSERT_TRUE(Same(reading->values, shown))
                << "register value " << v << " from " << int(start);
        }
    }
}

TEST(ReadingStore, GivesBackEveryReadingAsItCame)
{
    // Chosen to be awkward for packing: a row repeated unchanged, extreme values, two readings at
    // the same time, values vanishing, time running backwards and then a jump of a day.
    const std::vector<Reading> readings = {
        At(kBase, {23.5f, 0, 1, 999, 0, 5, -10}),
        At(kBase + 50, {23.5f, 0, 1, 999, 0, 5, -10}),
        At(kBase + 100, {23.6f, 1, 1, 999, 0, 5, -10}),
        At(kBase + 150, {-6553.5f, 65534, 0, -32767, 32768, 0, 99}),
        At(kBase + 150, {kNo, kNo, kNo, 300, kNo, kNo, kNo}), // same time, three values gone
        At(kBase + 40, {0.1f, kNo, kNo, 300, 100, 5, 0}),     // the clock set back
        At(kBase + 86'400'000, {2000.0f, 0, 0, 0, 0, 0, 0}),
    };
    ReadingStore store;
    for (const Reading &r : readings)
        store.add(r);

    std::vector<Reading> back;
    store.forEach([&](const Reading &r) { back.push_back(r); });
    ASSERT_EQ(back.size(), readings.size());
    for (size_t i = 0; i < readings.size(); ++i) {
        EXPECT_EQ(back[i].wallMs, readings[i].wallMs) << i;
        EXPECT_TRUE(Same(back[i].values, readings[i].values)) << i;
    }
    EXPECT_EQ(store.count(), 7);
}

// A slowly drifting measured value under settings that stay: a few bytes a reading, so a week
// of 50 ms polling (12 096 000 readings) stays well inside the bound.
TEST(ReadingStore, PacksAPollingRunTightlyAndDropsTheOldestPastItsBound)
{
    ReadingStore store;
    const int n = 100'000;
    for (int i = 0; i < n; ++i) {
        // Moves in tenths between 22.0 and 28.0, by at most 0.015 of a tenth per reading, so
        // neighbouring readings are mostly equal. Relay 1 flips every 5000 readings, which is 250
        // s.
        const float measured = std::round(250 + 30 * std::sin(i / 2000.0)) / 10;
        store.add(At(kBase + 50LL * i, {measured, float(i / 5000 % 2), 0, 300, 100, 5, 0}));
    }
    EXPECT_EQ(store.count(), n);
    EXPECT_LE(store.archiveBytes(), size_t(n) * 4);
    // Scales the average size per reading up to the week's count.
    EXPECT_LT(store.archiveBytes() / double(n) * 12'096'000, double(ReadingStore::kArchiveBytes));

    ReadingStore bounded(64 * 1024);
    // Here the first and last values change with each reading, which fills the small archive soon
    // enough to force dropping.
    for (int i = 0; i < n; ++i)
        bounded.add(At(kBase + 50LL * i, {float(i % 1000), 0, 0, 0, 0, 0, float(i % 7)}));
    // The archive may run over its 64 KiB, but not past twice that.
    EXPECT_LE(bounded.archiveBytes(), 2u * 64 * 1024);
    EXPECT_EQ(bounded.count() + bounded.dropped(), n);
    EXPECT_GT(bounded.dropped(), 0);
    qint64 first = -1;
    qint64 seen = 0;
    bounded.forEach([&](const Reading &r) {
        if (first < 0)
            first = r.wallMs;
        ++seen;
    });
    EXPECT_EQ(seen, bounded.count());
    // Reading i was stamped kBase + 50 * i, so with d dropped the first one left must be number d:
    // 40'000 dropped would put it at kBase + 2'000'000.
    EXPECT_EQ(first, kBase + 50 * bounded.dropped()); // the newest are the ones kept
}

TEST(ReadingStore, KeepsTheLastHourAsItCame)
{
    ReadingStore store;
    for (qint64 s = 0; s <= 7200; s += 10)
        store.add(At(kBase + s * 1000, {float(s), 0, 0, 0, 0, 0, 0}));
    ASSERT_FALSE(store.recent().empty());
    // A reading exactly one hour older than the newest is still kept; the one 10 s before it is
    // gone.
    EXPECT_EQ(store.recent().front().wallMs, kBase + 3600 * 1000);
    EXPECT_EQ(store.recent().back().wallMs, kBase + 7200 * 1000);
}

TEST(ReadingStore, BucketsWidenAsTheRunGrowsAndKeepThePeaks)
{
    ReadingStore store;
    // Must come out above 9000, or the low spike at second 9000 would never be added.
    const qint64 seconds = 4 * ReadingStore::kMaxBuckets;
    for (qint64 s = 0; s < seconds; ++s) {
        // Each extreme lasts a single reading, so it survives only if merging buckets carries
        // their minimum and maximum along.
        const float measured = s == 5000 ? 99.9f : (s == 9000 ? -40.0f : 20.0f);
        store.add(At(kBase + s * 1000, {measured, float(s == 7000), 0, 300, 100, 5, 0}));
    }
    EXPECT_LE(store.buckets().size(), ReadingStore::kMaxBuckets);
    EXPECT_EQ(store.bucketWidthMs(), 4 * ReadingStore::kFirstBucketMs);

    // Start values beyond anything stored, so that the first bucket replaces them.
    float highest = -1000;
    float lowest = 1000;
    float relay = 0;
    qint64 counted = 0;
    for (const Bucket &b : store.buckets()) {
        highest = std::max(highest, b.max[0]);
        lowest = std::min(lowest, b.min[0]);
        relay = std::max(relay, b.max[1]);
        // The sum shows that widening neither loses a reading nor counts one twice.
        counted += b.count;
        // Buckets start at multiples of their width, not at the first reading's time.
        EXPECT_EQ(b.startMs % store.bucketWidthMs(), 0);
    }
    EXPECT_EQ(highest, 99.9f);
    EXPECT_EQ(lowest, -40.0f);
    EXPECT_EQ(relay, 1.0f); // a relay on for one second of the run
    EXPECT_EQ(counted, seconds);
}

TEST(Decimate, GivesTheLeastGreatestAndLastOfEachStretch)
{
    std::deque<Reading> readings;
    const float values[] = {5, 9, 1, 4, 7, 7, 3};
    for (int i = 0; i < 7; ++i)
        readings.push_back(At(1000 + 250 * i, {values[i], kNo, 0, 0, 0, 0, 0}));
    // 1000 .. 2500 in steps of 250 ms; from 1250 on, in stretches of 500 ms.
    const std::vector<Bucket> buckets = Decimate(readings, 1250, 2400, 500);
    // The 5 at 1000 lies before the range and the 3 at 2500 after it. The 9 at 1250 falls in the
    // stretch that starts at 1000, 1 and 4 in the one at 1500, both 7s in the one at 2000.
    ASSERT_EQ(buckets.size(), 3u);
    const struct
    {
        qint64 start;
        qint64 count;
        float min, max, last;
    } expected[] = {{1000, 1, 9, 9, 9}, {1500, 2, 1, 4, 4}, {2000, 2, 7, 7, 7}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(buckets[i].startMs, expected[i].start) << i;
        EXPECT_EQ(buckets[i].count, expected[i].count) << i;
        EXPECT_EQ(buckets[i].min[0], expected[i].min) << i;
        EXPECT_EQ(buckets[i].max[0], expected[i].max) << i;
        EXPECT_EQ(buckets[i].last[0], expected[i].last) << i;
        // A value absent from all readings of a stretch stays NaN and does not turn into a number.
        EXPECT_TRUE(std::isnan(buckets[i].max[1])) << i;
    }
    // A range without readings gives no buckets, not empty ones.
    EXPECT_TRUE(Decimate(readings, 5000, 6000, 500).empty());
}

// A spreadsheet program opens the file by its mark as UTF-8; the times are the local clock's.
TEST(ReadingsCsv, OneRowPerReadingReadsBack)
{
    // Set before the file is written, since the row times take the local zone: midnight UTC
    // becomes 08:00 with +08:00.
    const test::LocalZone zone("Asia/Shanghai");
    ReadingStore store;
    store.add(At(kBase + 5, {23.5f, 0, 1, 999, 0, 5, -10}));
    store.add(At(kBase + 55, {-0.1f, 1, kNo, kNo, kNo, kNo, kNo}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("trend.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WriteReadingsCsv(store, file));
    // Closing flushes the rows to disk and frees the same QFile to be opened for reading.
    file.close();

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The three bytes of the mark are cut off, or the first heading would not compare equal.
    // Skipping empty parts drops the piece after the last line break, leaving the header and two
    // rows.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "时间,测量值,继电器1状态,继电器2状态,报警高值,报警低值,控制回差,校正值");
    const QStringList first = lines[1].split(',');
    ASSERT_EQ(first.size(), 8);
    EXPECT_EQ(first[0], "2026-01-01T08:00:00.005+08:00");
    EXPECT_EQ(QDateTime::fromString(first[0], Qt::ISODateWithMs).toMSecsSinceEpoch(), kBase + 5);
    EXPECT_EQ(first.mid(1), QStringList({"23.5", "0", "1", "999", "0", "5", "-10"}));
    // This split keeps empty parts, so the five NaN values show up as five empty fields and the
    // columns stay in place.
    EXPECT_EQ(lines[2].split(',').mid(1), QStringList({"-0.1", "1", "", "", "", "", ""}));
}

} // namespace
} // namespace vt480
