// How long the dialer's reply scan takes when a modem talks without end:
// 256 KB of noise that never says "OK", arriving a byte at a time (the worst
// case of the serial port's reads) and in reads of 64 bytes. The time should
// grow with the bytes received, not with their square.
#include "core/dialer/modemreply.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ModemNoise(benchmark::State& state)
{
    const qsizetype total = 256 * 1024;
    const qsizetype readSize = state.range(0);
    QByteArray noise;
    for (qsizetype i = 0; i < total; ++i)
        noise += (i % 40 == 39) ? '\n' : static_cast<char>('A' + i % 7);  // lines of "ABCDEFGA...", never an OK
    for (auto _ : state) {
        qel::ModemReply reply;
        for (qsizetype at = 0; at < total; at += readSize)
            reply.append(noise.mid(at, readSize));
        benchmark::DoNotOptimize(reply.state());
    }
    state.counters["bytes"] = static_cast<double>(total);
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_ModemNoise)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
