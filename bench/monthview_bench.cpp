// The month view on a generated schedule of 100,000 one-time events over ten
// years and about 2,000 recurring (one in 50): the lines of a whole month
// placed into the month map (one pass over the index, the month's records
// read, recurring events from the table) and painted on a 640 x 480 canvas,
// and a day step within the month as planned.

#include <cstdlib>
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench/benchdir.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/recur.h"
#include "platform/graphics.h"
#include "screens/daylist.h"
#include "screens/daymove.h"
#include "screens/monthgrid.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kEvents = 100000;
constexpr int kDays = 3650;

class MonthSchedule {
 public:
  static MonthSchedule& Get() {
    static MonthSchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  // The first day of a month inside the schedule, moved on a month each call.
  int32_t NextMonth() {
    month_ = (month_ + 7) % 100;
    const int32_t d = first_day_ + 60 + month_ * 30;
    return d - DayOf(d) + 1;
  }
  void Use() {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    if (!SetUserPaths("JS")) std::abort();
    Paths.ScreenEventPath = dir_.SchedDaf();
    State.LogMode = false;
    State.CurrentUserInitials = "JS";
    PersonalConfig.ScreenState = 0;
    MonthMapWriting = true;
    if (RecurTable.Count() == 0 && !BuildRecurTable().ok()) std::abort();
  }

 private:
  MonthSchedule() {
    bench::NobodyToAsk();
    bench::EnsureApplication();
    if (!dir_.made()) return;
    first_day_ = DayNumberOfDate(2004, 1, 1);
    ok_ = test::WriteLargeSchedule(dir_.SchedDaf(), kEvents, first_day_, kDays, 11, first_day_ + kDays / 2);
  }
  bench::BenchDir dir_{"monthbench"};
  int32_t first_day_ = 0;
  int month_ = 0;
  bool ok_ = false;
};

// The whole month view: lines placed and every cell painted.
void BM_MonthLinesPlacedAndPainted(benchmark::State& state) {
  MonthSchedule& s = MonthSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  platform::TBitmap bmp(640, 480);
  for (auto _ : state) {
    if (!PaintMonthOf(*bmp.Canvas(), s.NextMonth() + 14).ok()) return state.SkipWithError("read failed");
  }
  state.counters["recurring_entries"] = double(RecurTable.Count());
}
BENCHMARK(BM_MonthLinesPlacedAndPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

// The day list of a day in the middle of the schedule (about fifty events a
// day and the recurring ones): the index in one pass, the day's records,
// the recurring table, sorted into the list's lines.
void BM_DayListFilledForABusyDay(benchmark::State& state) {
  MonthSchedule& s = MonthSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  PersonalConfig.ScreenState = 1;
  const int32_t day = DayNumberOfDate(2009, 1, 14);
  size_t lines = 0;
  for (auto _ : state) {
    const TDayListFill fill = BuildDayList(day, 1200);
    if (!fill.Status.ok()) return state.SkipWithError("read failed");
    lines = fill.Lines.size();
  }
  state.counters["lines"] = double(lines);
  PersonalConfig.ScreenState = 0;
}
BENCHMARK(BM_DayListFilledForABusyDay)->Unit(benchmark::kMillisecond)->UseRealTime();

// A day step within the month: where the selection goes and which cells.
void BM_PlanDayStep(benchmark::State& state) {
  const int32_t day = DayNumberOfDate(2009, 6, 10);
  for (auto _ : state) benchmark::DoNotOptimize(PlanDayMove(day, TDayMove::Days(1), day, true, false, 0, 0));
}
BENCHMARK(BM_PlanDayStep);

}  // namespace
}  // namespace calvenor
