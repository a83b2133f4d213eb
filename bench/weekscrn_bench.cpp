// The week screen on a generated schedule of 100,000 one-time events over ten
// years and 10,000 recurring events: a whole week placed (one pass over the
// index for the seven days, the week's records read, recurring events from
// the table) and painted on the screen's 636 x 455 image, in each of its
// four views, a week further on each time.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/benchdir.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/recur.h"
#include "platform/graphics.h"
#include "screens/screenmap.h"
#include "screens/weekscrn.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/recurfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kOneTime = 100000;
constexpr int32_t kRecurring = 10000;
constexpr int kDays = 3650;

class WeekSchedule {
 public:
  static WeekSchedule& Get() {
    static WeekSchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  // A day inside the schedule, a week further on each call.
  int32_t NextWeek() {
    week_ = (week_ + 1) % 400;
    return first_day_ + 100 + week_ * 7;
  }
  void Use() {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    if (!SetUserPaths("JS")) std::abort();
    State.LogMode = false;
    State.CurrentUserInitials = "JS";
    for (auto& s : MainConfig.EmployeeInitials) s.clear();
    const char* people[6] = {"JS", "AB", "CD", "EF", "GH", "IJ"};
    for (size_t i = 0; i < 6; ++i) MainConfig.EmployeeInitials[i] = people[i];
    // The recurring table of this schedule (another benchmark may have left
    // its own).
    if (!BuildRecurTable().ok()) std::abort();
  }

 private:
  WeekSchedule() {
    bench::NobodyToAsk();
    bench::EnsureApplication();
    if (!dir_.made()) return;
    first_day_ = DayNumberOfDate(2004, 1, 1);
    // Every eleventh record is a recurring event of the mixed rules.
    ok_ = test::WriteLargeSchedule(dir_.SchedDaf(), kOneTime + kRecurring, first_day_, kDays, 11,
                                   first_day_ + kDays / 2, [this](int32_t n, TEventRecord& rec) {
                                     if (n % 11 == 0) rec = test::GeneratedRecurringEvent(n, first_day_, 365, 11);
                                   });
  }
  bench::BenchDir dir_{"weekbench"};
  int32_t first_day_ = 0;
  int week_ = 0;
  bool ok_ = false;
};

// The whole week screen in view state.range(0): placed and painted.
void BM_WeekScreenPainted(benchmark::State& state) {
  WeekSchedule& s = WeekSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  PersonalConfig.WeekLayout = uint8_t(state.range(0));
  platform::TBitmap bmp(636, 455);
  TWeekPlacement p;
  for (auto _ : state) {
    if (!PaintWeekOf(*bmp.Canvas(), s.NextWeek(), p).ok()) return state.SkipWithError("read failed");
  }
  PersonalConfig.WeekLayout = 0;
  state.counters["recurring_entries"] = double(RecurTable.Count());
}
BENCHMARK(BM_WeekScreenPainted)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
