/*
 * Times how fast the two configuration records are decoded from bytes and encoded back, in memory
 * alone. Both templates start from the same seeded bytes, and the encoder's record is decoded from
 * them before its timed loop.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/config.h"

namespace calvenor {
namespace {

template <class R>
std::vector<uint8_t> RandomBytes() {
  // The fixed seed gives each run the same bytes, so timings stay comparable.
  std::mt19937_64 rng(42);
  std::vector<uint8_t> b(R::kSize);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

template <class R>
void BM_Decode(benchmark::State& state) {
  const std::vector<uint8_t> bytes = RandomBytes<R>();
  R rec;
  for (auto _ : state) {
    DecodeRecord(bytes.data(), rec);
    // Keeps the compiler from dropping a decode whose result is never read.
    benchmark::DoNotOptimize(rec);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(R::kSize));
}

template <class R>
void BM_Encode(benchmark::State& state) {
  const std::vector<uint8_t> bytes = RandomBytes<R>();
  const R rec = DecodeRecord<R>(bytes.data());
  std::vector<uint8_t> out(R::kSize);
  for (auto _ : state) {
    EncodeRecord(rec, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(R::kSize));
}

BENCHMARK(BM_Decode<TPersonalConfig>);
BENCHMARK(BM_Encode<TPersonalConfig>);
BENCHMARK(BM_Decode<TMainConfig>);
BENCHMARK(BM_Encode<TMainConfig>);

}  // namespace
}  // namespace calvenor
