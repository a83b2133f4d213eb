// The carry-forward of the first start of a day on a schedule of 100,000
// events spread over three years (about 2,000 recurring): the index walked
// block by block, the items of the last 13 days read, each day of the window
// tested against every recurring event. Nothing is left to carry after the
// first pass, so the passes measure what every first start of a day costs.
// Floor: the index read whole and its slots tested for the window, without
// reading a record.

#include <cstdlib>
#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/firstday.h"
#include "events/recur.h"
#include "platform/files.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kEvents = 100000;

class CarrySchedule {
 public:
  static CarrySchedule& Get() {
    static CarrySchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  std::string daf() const { return dir_.SchedDaf(); }

  void Use() const {
    Paths = TPathTable{};
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    State = TStartupState{};
    State.Today = today_;
    MainConfig = TMainConfig{};
    MainConfig.DragDeadlines = 1;
    MainConfig.DragReminders = 1;
    MainConfig.CarryForwardAll = 1;
  }

 private:
  CarrySchedule() {
    if (!dir_.made()) return;
    const int first = DayNumberOfDate(2004, 1, 1);
    today_ = first + 550;
    ok_ = test::WriteLargeSchedule(daf(), kEvents, first, 3 * 365, 5, today_);
  }

  bench::BenchDir dir_{"carrybench"};
  int today_ = 0;
  bool ok_ = false;
};

void BM_CarryForwardEvents(benchmark::State& state) {
  CarrySchedule& s = CarrySchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  if (!BuildRecurTable().ok()) return state.SkipWithError("the recurring table could not be built");
  CarryForwardEvents();  // the pending reminders of the window move once
  for (auto _ : state) {
    CarryForwardEvents();
    benchmark::DoNotOptimize(CarryForwardReport.Moved);
  }
  state.counters["recurring"] = double(RecurTable.Count());
}
BENCHMARK(BM_CarryForwardEvents)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CarryForwardFloorIndexOnly(benchmark::State& state) {
  CarrySchedule& s = CarrySchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  const std::string dai = CalCompanionPath(s.daf(), "DAI");
  int64_t candidates = 0;
  for (auto _ : state) {
    candidates = 0;
    for (int b = 0; b <= CalIndexBlock(kEvents); ++b) {
      if (!ReadCalIndex(dai, b, "BENCH").ok()) return state.SkipWithError("an index block could not be read");
      for (int16_t start : Records.CalIndexRec.StartDays)
        candidates += start > 0 && start >= State.Today - 13 && start < State.Today;
    }
    benchmark::DoNotOptimize(candidates);
  }
  state.counters["candidates"] = double(candidates);
}
BENCHMARK(BM_CarryForwardFloorIndexOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
