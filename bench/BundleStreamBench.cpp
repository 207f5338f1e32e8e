// Unscrambling stored archives against plain copying of the same buffers: 256 KiB (a read of an archive,
// in cache) and 8 MiB (past the caches, where both are bound by memory). glibc copies large blocks with
// `rep movsb` from a threshold on, a path that is unusually slow at 256 KiB on some processors and flatters
// any ratio against it; bench/memcpy_bench.sh runs these once as they are and once with that path moved out
// of reach (GLIBC_TUNABLES=glibc.cpu.x86_rep_movsb_threshold=100000000).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "packages/BundleStream.h"

namespace {

void BM_BundleUnscramble(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> buffer(size, 0x33);
    for (auto _ : state) {
        BundleStream::Unscramble(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_BundleUnscramble)->Name("BM_BundleUnscramble256K")->Arg(256 << 10);
BENCHMARK(BM_BundleUnscramble)->Name("BM_BundleUnscramble8M")->Arg(8 << 20);

void BM_Memcpy(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> from(size, 0x33), to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_Memcpy)->Name("BM_Memcpy256K")->Arg(256 << 10);
BENCHMARK(BM_Memcpy)->Name("BM_Memcpy8M")->Arg(8 << 20);

}  // namespace
