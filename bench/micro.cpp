// The protocol core per operation: each must stay far below one character time on the line
// (260 us at 38400 baud).

#include "protocol/decode.h"
#include "protocol/frame_check.h"
#include "protocol/requests.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using namespace vt480;

// A reply to a read of 15 registers from address 0: address, function, byte count, 30 data
// bytes, check.
std::vector<uint8_t> FifteenRegisterReply()
{
    std::vector<uint8_t> reply = {0x01, 0x03, 0x1E};
    // Seven values are given and the other eight start as zero, so the loop still adds 15 x 2 = 30
    // bytes, the 0x1E announced in the header.
    const std::array<uint16_t, 15> registers = {0x00F3, 1, 0, 0x0190, 0xFF9B, 0x0005, 0xFFFE};
    for (const uint16_t value : registers) {
        // High byte first, the order of the protocol: 0x0190 goes out as 01 90.
        reply.push_back(static_cast<uint8_t>(value >> 8));
        reply.push_back(static_cast<uint8_t>(value & 0xFF));
    }
    // 33 bytes are held at this point, so 32 is passed: the index of the last byte the check
    // covers, not a length.
    const auto check = Crc16(reply, static_cast<int16_t>(reply.size() - 1));
    reply.push_back(check->HiByte);
    reply.push_back(check->LoByte);
    return reply;
}

void BM_Crc16_RequestBody(benchmark::State &state)
{
    // Six body bytes in a frame of eight; the last two stay zero where the check would go, and the
    // 5 below is the index of the last body byte.
    std::array<uint8_t, 8> frame = {0x01, 0x03, 0x00, 0x00, 0x00, 0x07};
    for (auto _ : state) {
        // Makes the compiler assume that the frame may have changed, so the check of fixed bytes
        // cannot be worked out once and reused.
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(Crc16(frame, 5));
    }
}
BENCHMARK(BM_Crc16_RequestBody);

void BM_Crc16_Reply35(benchmark::State &state)
{
    const std::vector<uint8_t> reply = FifteenRegisterReply();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reply.data());
        // 35 bytes less the two of the check leave 33, so the last index covered is 32.
        benchmark::DoNotOptimize(Crc16(reply, 32));
    }
}
BENCHMARK(BM_Crc16_Reply35);

void BM_RegisterRead(benchmark::State &state)
{
    uint8_t count = 7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(RegisterRead(1, 3, 0, count));
    }
}
BENCHMARK(BM_RegisterRead);

void BM_AddressRead(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(AddressRead());
}
BENCHMARK(BM_AddressRead);

void BM_AddressChange(benchmark::State &state)
{
    uint8_t next = 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(next);
        benchmark::DoNotOptimize(AddressChange(1, next));
    }
}
BENCHMARK(BM_AddressChange);

void BM_SettingWrite(benchmark::State &state)
{
    uint16_t value = 0xFF9B;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(SettingWrite(1, 1, value));
    }
}
BENCHMARK(BM_SettingWrite);

void BM_DeviceInfoRead(benchmark::State &state)
{
    uint8_t station = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(station);
        benchmark::DoNotOptimize(DeviceInfoRead(station));
    }
}
BENCHMARK(BM_DeviceInfoRead);

void BM_DecodeReply15(benchmark::State &state)
{
    const std::vector<uint8_t> reply = FifteenRegisterReply();
    // Reply and start text are made before the loop, so their making is not in the time per
    // decode.
    const std::string_view start = "0";
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeReply(reply, ReadData, start));
}
BENCHMARK(BM_DecodeReply15);

void BM_ReceivedHex35(benchmark::State &state)
{
    const std::vector<uint8_t> reply = FifteenRegisterReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceivedHex(reply));
}
BENCHMARK(BM_ReceivedHex35);

void BM_SentFrameHex8(benchmark::State &state)
{
    // Built once outside the loop, so that the time is that of the hex text alone.
    const Request request = RegisterRead(1, 3, 0, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(SentFrameHex(request.frame));
}
BENCHMARK(BM_SentFrameHex8);

} // namespace
