#include <cstdlib>
#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchdir.h"
#include "core/cards.h"
#include "core/paths.h"
#include "core/shared.h"
#include "tests/fixtures/cardfixture.h"

namespace calvenor {
namespace {

constexpr uint32_t kCards = 100000;

// A project card set of 100,000 sample cards, made once per run in its own
// temporary directory and removed at the end.
class CardSetOnDisk {
 public:
  CardSetOnDisk() : dir_("cardsbench") {
    if (dir_.made()) test::WriteSampleCardSet(dir_.str(), "PROJ", kCards);
  }
  // Binds the card routines to the set.
  void Use() const {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    State.FindPartial = false;
    Cards.CardFileKind = kProjectCards;
    AssignCardFiles();
  }

 private:
  bench::BenchDir dir_;
};

const CardSetOnDisk& Set() {
  static const CardSetOnDisk set;
  return set;
}

// A text no card holds: every field of every card is looked at.
void BM_CardTextSearch(benchmark::State& state) {
  Set().Use();
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindCardForward("&QX", 0, 1));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCards) * int64_t(TCardRecord::kSize));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCards));
}
BENCHMARK(BM_CardTextSearch)->Unit(benchmark::kMillisecond);

// The key of the last card: the whole index is read.
void BM_CardKeySearch(benchmark::State& state) {
  Set().Use();
  const std::string key = "C" + std::to_string(kCards);
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindCardForward(key, 0, 1));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCards) * int64_t(TCardIndexEntry::kSize));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCards));
}
BENCHMARK(BM_CardKeySearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
