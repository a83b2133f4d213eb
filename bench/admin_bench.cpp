#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/typeletters.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kEvents = 200000;
constexpr int kDays = 1095;

// A schedule of 200,000 events whose types cycle through M, P, C and X, in a
// data directory of its own, made once per run.
class TypedSchedule {
 public:
  static TypedSchedule& Get() {
    static TypedSchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  void UseAsDataDir() const {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
  }

 private:
  TypedSchedule() {
    bench::NobodyToAsk();
    if (!dir_.made()) return;
    const int first = DayNumberOfDate(2004, 1, 1);
    ok_ = test::WriteLargeSchedule(dir_.SchedDaf(), kEvents, first, kDays, 11, first + kDays / 2,
                                   [](int32_t n, TEventRecord& rec) { rec.EventType = "MPCX"[n % 4]; });
  }

  bench::BenchDir dir_{"typeletters"};
  bool ok_ = false;
};

// Two types trading their letters over the whole schedule: one read of the
// file, the journal of 100,000 changes, and the changes themselves (each
// iteration swaps back what the one before did).
void BM_SwapTwoTypeLetters(benchmark::State& state) {
  TypedSchedule& s = TypedSchedule::Get();
  if (!s.ok()) {
    state.SkipWithError("the schedule could not be written");
    return;
  }
  s.UseAsDataDir();
  const TTypeLetterChange swap{{'M', 'P', 'C'}, {'P', 'M', 'C'}};
  for (auto _ : state) {
    if (!BeginTypeLetterRewrite(swap) || !ContinueTypeLetterRewrite()) {
      state.SkipWithError("the rewrite failed");
      return;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(BM_SwapTwoTypeLetters)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
