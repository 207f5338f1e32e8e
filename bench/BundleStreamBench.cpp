// Unscrambling stored archives against plain copying of the same 256 KiB buffers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "packages/BundleStream.h"

namespace {

constexpr size_t kBuffer = 256 * 1024;

void BM_BundleUnscramble256K(benchmark::State& state) {
    std::vector<uint8_t> buffer(kBuffer, 0x33);
    for (auto _ : state) {
        BundleStream::Unscramble(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBuffer));
}
BENCHMARK(BM_BundleUnscramble256K);

void BM_Memcpy256K(benchmark::State& state) {
    std::vector<uint8_t> from(kBuffer, 0x33), to(kBuffer);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBuffer);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBuffer));
}
BENCHMARK(BM_Memcpy256K);

}  // namespace
