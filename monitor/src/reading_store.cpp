#include "monitor/reading_store.h"

#include "monitor/traffic_text.h"
#include "protocol/byte_span.h"
#include "protocol/decode.h"
#include "protocol/requests.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <limits>
#include <span>
#include <string>

namespace vt480 {

namespace {

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
constexpr size_t kChunkBytes = 64 * 1024;
// A reading's head: a bit a value, and above them the flag that the set of values present changed.
constexpr uint32_t kPresenceFollows = 1u << kReadingValues;
static_assert(kReadingValues < 32, "the packer keeps a bit a value, and its flag, in 32 bits");

std::array<float, kReadingValues> NoValues()
{
    std::array<float, kReadingValues> values;
    values.fill(kNone);
    return values;
}

// Packed numbers: unsigned LEB128, signed ones zigzag-mapped first.
void PutVarint(std::vector<uint8_t> &out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

void PutSigned(std::vector<uint8_t> &out, int64_t v)
{
    PutVarint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

uint64_t GetVarint(const std::vector<uint8_t> &in, size_t &at)
{
    uint64_t v = 0;
    for (int shift = 0; at < in.size() && shift < 64; shift += 7) {
        const uint8_t b = in[at++];
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return v;
}

int64_t GetSigned(const std::vector<uint8_t> &in, size_t &at)
{
    const uint64_t v = GetVarint(in, at);
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// Every value the window shows has at most one decimal: the packer keeps tenths.
int32_t Tenths(float v)
{
    return static_cast<int32_t>(std::lround(static_cast<double>(v) * 10));
}

void Widen(Bucket &bucket, const Reading &reading)
{
    ++bucket.count;
    for (int i = 0; i < kReadingValues; ++i) {
        const float v = reading.values[size_t(i)];
        if (std::isnan(v))
            continue;
        float &lo = bucket.min[size_t(i)];
        float &hi = bucket.max[size_t(i)];
        lo = std::isnan(lo) ? v : std::min(lo, v);
        hi = std::isnan(hi) ? v : std::max(hi, v);
        bucket.last[size_t(i)] = v;
    }
}

void Merge(Bucket &into, const Bucket &from)
{
    into.count += from.count;
    for (size_t i = 0; i < kReadingValues; ++i) {
        if (!std::isnan(from.min[i]))
            into.min[i] =
                std::isnan(into.min[i]) ? from.min[i] : std::min(into.min[i], from.min[i]);
        if (!std::isnan(from.max[i]))
            into.max[i] =
                std::isnan(into.max[i]) ? from.max[i] : std::max(into.max[i], from.max[i]);
        if (!std::isnan(from.last[i]))
            into.last[i] = from.last[i];
    }
}

Bucket EmptyBucket(qint64 startMs)
{
    Bucket bucket;
    bucket.startMs = startMs;
    bucket.min = bucket.max = bucket.last = NoValues();
    return bucket;
}

qint64 AlignDown(qint64 ms, qint64 width)
{
    const qint64 q = ms / width;
    return (ms % width < 0 ? q - 1 : q) * width;
}

// The text a value has in the window's box: a reading in tenths with its decimal, the others whole.
QString ValueText(int slot, float v)
{
    if (std::isnan(v))
        return {};
    if (kValues[size_t(slot)].form == ValueForm::Tenths)
        return QString::number(static_cast<double>(v), 'f', 1);
    return QString::number(static_cast<qint64>(std::lround(static_cast<double>(v))));
}

} // namespace

std::optional<Reading> ReadingOf(qint64 wallMs, const QByteArray &request, const QByteArray &reply)
{
    // A read of input registers (function 4), which the operator may ask for, reads the same.
    if (request.size() < 6 || static_cast<uint8_t>(request[0]) == kAddressReadStation ||
        (request[1] != kReadFunction && request[1] != 0x04))
        return std::nullopt;
    Reading reading;
    reading.wallMs = wallMs;
    reading.values = NoValues();
    // The start address as the request's low byte, the start the window's own decoding had typed.
    for (const ShownValue &value :
         DecodeReadValues(ByteSpan(reply), static_cast<uint8_t>(request[3]))) {
        if (value.slot >= kReadingValues)
            continue;
        const double number = static_cast<double>(value.number);
        // The box's text read back as a number: a reading's tenths divided, as "23.5" parses.
        reading.values[size_t(value.slot)] = static_cast<float>(
            kValues[size_t(value.slot)].form == ValueForm::Tenths ? number / 10 : number);
    }
    return reading;
}

std::vector<Bucket> Decimate(const std::deque<Reading> &readings, qint64 fromMs, qint64 toMs,
                             qint64 widthMs)
{
    std::vector<Bucket> buckets;
    if (widthMs <= 0)
        return buckets;
    // The readings are in time order: find the first of the stretch by halving.
    auto it = std::lower_bound(readings.begin(), readings.end(), fromMs,
                               [](const Reading &r, qint64 ms) { return r.wallMs < ms; });
    for (; it != readings.end() && it->wallMs <= toMs; ++it) {
        const qint64 start = AlignDown(it->wallMs, widthMs);
        if (buckets.empty() || buckets.back().startMs != start)
            buckets.push_back(EmptyBucket(start));
        Widen(buckets.back(), *it);
    }
    return buckets;
}

std::vector<Bucket> Rebucket(const std::vector<Bucket> &buckets, qint64 fromMs, qint64 toMs,
                             qint64 widthMs)
{
    std::vector<Bucket> wider;
    auto it = std::lower_bound(buckets.begin(), buckets.end(), fromMs,
                               [](const Bucket &b, qint64 ms) { return b.startMs < ms; });
    // The bucket that began before fromMs still reaches into the stretch.
    if (it != buckets.begin())
        --it;
    for (; it != buckets.end() && it->startMs <= toMs; ++it) {
        const qint64 start = widthMs > 0 ? AlignDown(it->startMs, widthMs) : it->startMs;
        if (wider.empty() || wider.back().startMs != start)
            wider.push_back(EmptyBucket(start));
        Merge(wider.back(), *it);
    }
    return wider;
}

ReadingStore::ReadingStore(size_t archiveBytes)
    : m_archiveBound(std::max(archiveBytes, kChunkBytes))
{}

size_t ReadingStore::archiveBytes() const
{
    return m_archived;
}

void ReadingStore::clear()
{
    *this = ReadingStore(m_archiveBound);
}

void ReadingStore::add(const Reading &reading)
{
    archive(reading);
    m_recent.push_back(reading);
    while (!m_recent.empty() &&
           (m_recent.size() > kRecentMost || m_recent.front().wallMs < reading.wallMs - kRecentMs))
        m_recent.pop_front();
    addToBuckets(reading);
}

// Each chunk starts from zeroes, so that the oldest can go without the rest losing their base.
// A reading: the time since the last one, a number of which values changed (its bit above theirs:
// a number of which are present follows), then the change of each changed value. With seven
// values the head is one byte, unless the values present changed.
void ReadingStore::archive(const Reading &reading)
{
    if (m_chunks.empty() || m_chunks.back().bytes.size() >= kChunkBytes) {
        m_chunks.emplace_back();
        m_chunks.back().bytes.reserve(kChunkBytes + 64);
        m_lastMs = 0;
        m_lastTenths.fill(0);
        m_lastPresent = 0;
    }
    Chunk &chunk = m_chunks.back();
    const size_t before = chunk.bytes.size();

    uint32_t present = 0;
    uint32_t changed = 0;
    std::array<int32_t, kReadingValues> tenths{};
    for (int i = 0; i < kReadingValues; ++i) {
        if (std::isnan(reading.values[size_t(i)]))
            continue;
        present |= 1u << i;
        tenths[size_t(i)] = Tenths(reading.values[size_t(i)]);
        if (tenths[size_t(i)] != m_lastTenths[size_t(i)])
            changed |= 1u << i;
    }
    PutSigned(chunk.bytes, reading.wallMs - m_lastMs);
    PutVarint(chunk.bytes, changed | (present != m_lastPresent ? kPresenceFollows : 0));
    if (present != m_lastPresent)
        PutVarint(chunk.bytes, present);
    for (int i = 0; i < kReadingValues; ++i) {
        if (changed & (1u << i)) {
            PutSigned(chunk.bytes, int64_t(tenths[size_t(i)]) - m_lastTenths[size_t(i)]);
            m_lastTenths[size_t(i)] = tenths[size_t(i)];
        }
    }
    m_lastMs = reading.wallMs;
    m_lastPresent = present;
    ++chunk.count;
    ++m_count;
    m_archived += chunk.bytes.size() - before;

    while (m_archived > m_archiveBound && m_chunks.size() > 1) {
        m_archived -= m_chunks.front().bytes.size();
        m_count -= m_chunks.front().count;
        m_dropped += m_chunks.front().count;
        m_chunks.pop_front();
    }
}

void ReadingStore::forEach(const std::function<void(const Reading &)> &visit) const
{
    for (const Chunk &chunk : m_chunks) {
        qint64 ms = 0;
        std::array<int32_t, kReadingValues> tenths{};
        uint64_t present = 0;
        size_t at = 0;
        for (qint64 n = 0; n < chunk.count; ++n) {
            ms += GetSigned(chunk.bytes, at);
            const uint64_t head = GetVarint(chunk.bytes, at);
            if (head & kPresenceFollows)
                present = GetVarint(chunk.bytes, at);
            Reading reading;
            reading.wallMs = ms;
            for (int i = 0; i < kReadingValues; ++i) {
                if (head & (1u << i))
                    tenths[size_t(i)] += static_cast<int32_t>(GetSigned(chunk.bytes, at));
                reading.values[size_t(i)] =
                    present & (1u << i) ? static_cast<float>(tenths[size_t(i)]) / 10 : kNone;
            }
            visit(reading);
        }
    }
}

void ReadingStore::addToBuckets(const Reading &reading)
{
    const qint64 start = AlignDown(reading.wallMs, m_bucketMs);
    if (m_buckets.empty() || m_buckets.back().startMs < start)
        m_buckets.push_back(EmptyBucket(start));
    // A reading older than the last bucket (the clock was set back) joins the last bucket.
    Widen(m_buckets.back(), reading);
    if (m_buckets.size() <= kMaxBuckets)
        return;
    m_bucketMs *= 2;
    m_buckets =
        Rebucket(m_buckets, m_buckets.front().startMs, m_buckets.back().startMs, m_bucketMs);
}

bool WriteReadingsCsv(const ReadingStore &store, QIODevice &out)
{
    // The header in the window's language, as the trend names the values.
    QString names = QCoreApplication::translate("vt480::TrendWindow", "时间");
    for (const DeviceValue &value : kValues)
        names += QLatin1Char(',') +
                 QCoreApplication::translate("vt480::Device", std::string(value.chinese).c_str());
    const QByteArray header = names.toUtf8() + '\n';
    bool ok = WriteUtf8Mark(out) && out.write(header) == header.size();
    store.forEach([&](const Reading &reading) {
        if (!ok)
            return;
        QStringList fields{IsoTime(reading.wallMs)};
        for (int i = 0; i < kReadingValues; ++i)
            fields << ValueText(i, reading.values[size_t(i)]);
        const QByteArray line = fields.join(QLatin1Char(',')).toUtf8() + '\n';
        ok = out.write(line) == line.size();
    });
    return ok;
}

} // namespace vt480
