// Hovering over a busy day of a schedule of 100,000 events over ten years:
// the time under the pointer on the hour band, the event at that time (one
// look through the day's index entries and their records) and the text of
// the detail box (the record read again, its summary and lines). The busy
// day holds 60 events of its own besides the generated ones.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/findevent.h"
#include "events/recur.h"
#include "screens/detailbox.h"
#include "screens/timepicks.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kEvents = 100000;
constexpr int kDays = 3650;
constexpr int kBusyEvents = 60;

class HoverSchedule {
 public:
  static HoverSchedule& Get() {
    static HoverSchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  int32_t BusyDay() const { return busy_day_; }
  void Use() {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    if (!SetUserPaths("JS")) std::abort();
    Paths.ListEventPath = Paths.SchedPath;
    State.LogMode = false;
    State.CurrentUserInitials = "JS";
    State.SelectedDay = busy_day_;
    ClearRecurTable();
  }

 private:
  HoverSchedule() {
    bench::NobodyToAsk();
    bench::EnsureApplication();
    if (!dir_.made()) return;
    const int32_t first = DayNumberOfDate(2004, 1, 1);
    busy_day_ = first + kDays / 2;
    // The busy day: an event every quarter of an hour from 7:00 for 15 hours.
    ok_ = test::WriteLargeSchedule(dir_.SchedDaf(), kEvents, first, kDays, 23, busy_day_,
                                   [this](int32_t n, TEventRecord& rec) {
                                     rec.Recurring = 0;
                                     if (n % (kEvents / kBusyEvents) != 0) return;
                                     const int k = int(n / (kEvents / kBusyEvents));
                                     rec.BeginDate = rec.EndDate = int16_t(busy_day_);
                                     rec.BeginTime = int16_t(700 + (k / 4) * 100 + (k % 4) * 15);
                                     rec.EndTime = int16_t(rec.BeginTime + 10);
                                     rec.Employees[0] = "";
                                     rec.IsPrivate = 0;
                                     rec.Deleted = 0;
                                     rec.Description[0] = "Busy " + std::to_string(k);
                                   });
  }
  bench::BenchDir dir_{"hoverbench"};
  int32_t busy_day_ = 0;
  bool ok_ = false;
};

void BM_HoverOverABusyDay(benchmark::State& state) {
  HoverSchedule& s = HoverSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  ScaleX = 1.0;
  TDetailText text;
  int x = 0;
  size_t found = 0;
  for (auto _ : state) {
    // Along the band's hours 7:00 to 21:00.
    x = (x + 7) % 196;
    const int t = BandTimeAt(BandOffset(291 + 98 + x, 1.0, 291, 459, 168), 1.0, 15, false);
    const int32_t rec = FindEventAtTime(s.BusyDay(), t, LookUpEnd(t, 1.0), false, "").RecNum;
    if (rec > 0 && EventDetailText(Paths.SchedPath.view(), rec, false, s.BusyDay(), text)) ++found;
    benchmark::DoNotOptimize(text);
  }
  state.counters["shown_per_hover"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_HoverOverABusyDay)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
