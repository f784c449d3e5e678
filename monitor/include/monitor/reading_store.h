#pragma once

#include "protocol/device.h"

#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace vt480 {

// The values of a register read, one a value box, in the controller's register order.
inline constexpr int kReadingValues = kValueBoxes;

// One checked register read. A value the read did not reach is NaN.
struct Reading
{
    qint64 wallMs = 0;
    std::array<float, kReadingValues> values{};
};

// The reading a checked reply to a register read makes, decoded as the window shows it; nothing
// for a reply to any other request.
std::optional<Reading> ReadingOf(qint64 wallMs, const QByteArray &request, const QByteArray &reply);

// The values of a stretch of time: least, greatest and last of each (NaN where none came).
struct Bucket
{
    qint64 startMs = 0;
    qint64 count = 0;
    std::array<float, kReadingValues> min{};
    std::array<float, kReadingValues> max{};
    std::array<float, kReadingValues> last{};
};

// Buckets of widthMs (aligned to multiples of it) over the readings, oldest first; empty
// stretches make no bucket.
std::vector<Bucket> Decimate(const std::deque<Reading> &readings, qint64 fromMs, qint64 toMs,
                             qint64 widthMs);

// The buckets within fromMs .. toMs gathered into wider ones of widthMs; a width below theirs
// leaves them as they are.
std::vector<Bucket> Rebucket(const std::vector<Bucket> &buckets, qint64 fromMs, qint64 toMs,
                             qint64 widthMs);

// Every checked reading of the run, in bounded memory: all of them packed for export (a week of
// 50 ms polling fits; past the bound the oldest go first), the last hour as they came for the
// short spans of the trend, and the whole run in at most kMaxBuckets buckets whose width doubles
// as the run grows, so that peaks survive.
class ReadingStore
{
public:
    static constexpr qint64 kRecentMs = 3600 * 1000;
    static constexpr size_t kRecentMost = 200'000; // the last hour even at 20 ms polling
    static constexpr size_t kMaxBuckets = 4096;
    static constexpr qint64 kFirstBucketMs = 1000;
    static constexpr size_t kArchiveBytes = 96u << 20;

    explicit ReadingStore(size_t archiveBytes = kArchiveBytes);

    void add(const Reading &reading);
    void clear();

    qint64 count() const { return m_count; }     // readings held for export
    qint64 dropped() const { return m_dropped; } // taken, but gone past the bound
    const std::deque<Reading> &recent() const { return m_recent; }
    const std::vector<Bucket> &buckets() const { return m_buckets; }
    qint64 bucketWidthMs() const { return m_bucketMs; }
    size_t archiveBytes() const;

    // Every reading held for export, oldest first.
    void forEach(const std::function<void(const Reading &)> &visit) const;

private:
    struct Chunk
    {
        std::vector<uint8_t> bytes;
        qint64 count = 0;
    };
    void archive(const Reading &reading);
    void addToBuckets(const Reading &reading);

    size_t m_archiveBound;
    std::deque<Chunk> m_chunks;
    size_t m_archived = 0; // bytes in m_chunks
    qint64 m_count = 0;
    qint64 m_dropped = 0;
    // The packer's state: the chunk's last time and values, and which values were present.
    qint64 m_lastMs = 0;
    std::array<int32_t, kReadingValues> m_lastTenths{};
    uint32_t m_lastPresent = 0;

    std::deque<Reading> m_recent;
    std::vector<Bucket> m_buckets;
    qint64 m_bucketMs = kFirstBucketMs;
};

// The CSV of every reading, after the UTF-8 mark: local ISO 8601 time with milliseconds, then each
// value as the window shows it (blank where the read did not reach), under the window's names.
// False when the device refused a write.
bool WriteReadingsCsv(const ReadingStore &store, QIODevice &out);

} // namespace vt480
