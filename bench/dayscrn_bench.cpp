// The day screen's list on a generated schedule of 100,000 events over ten
// years, 10,000 of them recurring: the lines of one day built in each of the
// day view, the edit pick and the to-do list (one pass over the index, the
// day's records read, the recurring events from the table, sorted).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/recur.h"
#include "screens/daylines.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/recurfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kEvents = 100000;
constexpr int kDays = 3650;

class DaySchedule {
 public:
  static DaySchedule& Get() {
    static DaySchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  // A day inside the schedule, moved on each call.
  int32_t NextDay() {
    step_ = (step_ + 37) % 3000;
    return first_day_ + 300 + step_;
  }
  void Use() {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    if (!SetUserPaths("JS")) std::abort();
    State.LogMode = false;
    State.CurrentUserInitials = "JS";
    // The type names the generated letters stand for (the to-do list takes
    // the first and fifth types).
    const char* types[] = {"To do", "Meeting", "Overnight", "Appointment", "Deadline", "Event", "Reminder"};
    for (size_t i = 0; i < 7; ++i) Tables.EventTypeNames[i] = types[i];
    if (RecurTable.Count() < 5000) {
      ClearRecurTable();
      if (!BuildRecurTable().ok()) std::abort();
    }
  }
  std::string Daf() const { return dir_.SchedDaf(); }

 private:
  DaySchedule() {
    bench::NobodyToAsk();
    bench::EnsureApplication();
    if (!dir_.made()) return;
    first_day_ = DayNumberOfDate(2004, 1, 1);
    // Every tenth record a recurring event of the mixed set.
    ok_ = test::WriteLargeSchedule(dir_.SchedDaf(), kEvents, first_day_, kDays, 17, first_day_ + kDays / 2,
                                   [this](int32_t n, TEventRecord& rec) {
                                     if (n % 10 == 0) rec = test::GeneratedRecurringEvent(n, first_day_, kDays, 17);
                                   });
  }
  bench::BenchDir dir_{"daybench"};
  int32_t first_day_ = 0;
  int step_ = 0;
  bool ok_ = false;
};

void BM_DayScreenListFilled(benchmark::State& state) {
  DaySchedule& s = DaySchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  const TDayMode mode = TDayMode(state.range(0));
  std::vector<TDayLine> lines;
  int32_t last = 0;
  size_t shown = 0;
  for (auto _ : state) {
    const TDayListView v = CurrentDayListView(mode, s.NextDay(), 0, -1);
    if (!BuildDayLines(v, s.Daf(), lines, last).ok()) return state.SkipWithError("read failed");
    shown += lines.size();
  }
  state.counters["recurring_entries"] = double(RecurTable.Count());
  state.counters["lines_per_fill"] = double(shown) / double(state.iterations());
}
BENCHMARK(BM_DayScreenListFilled)
    ->Arg(int(TDayMode::kView))
    ->Arg(int(TDayMode::kEdit))
    ->Arg(int(TDayMode::kToDo))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace calvenor
