// The work the traffic log and the trend's store do for one poll with their windows closed: a
// request, its 19-byte reply delivered a byte at a time as the line brings it, the silence after
// it, and the reading its checked reply makes.

#include "monitor/reading_store.h"
#include "monitor/traffic_log.h"

#include <QObject>
#include <benchmark/benchmark.h>

namespace {

using namespace vt480;

void FramePoll(benchmark::State &state)
{
    LineFramer framer;
    TrafficLog log(framer);
    ReadingStore store;
    QObject::connect(&framer, &LineFramer::replyChecked,
                     [&](qint64 wallMs, const QByteArray &request, const QByteArray &reply) {
                         if (const auto reading = ReadingOf(wallMs, request, reply))
                             store.add(*reading);
                     });
    const QByteArray request = QByteArray::fromHex("0103000000070408");
    const QByteArray reply = QByteArray::fromHex("01030E00EB0000000103E700000005FFF680C3");
    qint64 us = 0;
    for (auto _ : state) {
        framer.sent({us, us / 1000}, request);
        for (qsizetype i = 0; i < reply.size(); ++i)
            framer.received({us + 10'000 + i * 1041, us / 1000 + 10}, reply.mid(i, 1));
        framer.idle({us + 40'000, us / 1000 + 40});
        us += 50'000;
    }
    benchmark::DoNotOptimize(log.counts());
    state.counters["frames_held"] = static_cast<double>(log.frames().size());
}
BENCHMARK(FramePoll);

} // namespace
