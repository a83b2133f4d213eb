/*
 * Times Real48 conversion in both directions, one value per iteration.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/bytes.h"

namespace calvenor {
namespace {

void BM_Real48ToDouble(benchmark::State& state) {
  std::vector<Real48> values;
  std::mt19937 rng(1);
  for (int i = 0; i < 4096; ++i) values.push_back(Real48::FromDouble(double(rng()) / 977.0));
  size_t i = 0;
  for (auto _ : state) {
    // The mask works because 4096 is a power of two: index 4096 wraps to 0.
    benchmark::DoNotOptimize(values[i++ & 4095].value());
  }
}
BENCHMARK(BM_Real48ToDouble);

void BM_Real48FromDouble(benchmark::State& state) {
  double v = 12345.678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Real48::FromDouble(v));
    // A changing input keeps the conversion from being computed once and reused.
    v += 0.01;
  }
}
BENCHMARK(BM_Real48FromDouble);

}  // namespace
}  // namespace calvenor

