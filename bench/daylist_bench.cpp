// The day list beside the month grid on the day the main window first
// shows, on a schedule of 100,000 events over three years of which about
// one in ten recurs every week for a year (some 11,700, scattered through
// the schedule): about a thousand lines, most of them recurring
// occurrences. One fill: the index in one pass, the day's records, the
// recurring table, the lines made, sorted and put in their stored form.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/benchdir.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/recur.h"
#include "screens/daylist.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/recurfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kEvents = 100000;

class StartDaySchedule {
 public:
  static StartDaySchedule& Get() {
    static StartDaySchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  int32_t today() const { return today_; }
  // The office's settings as a first start makes them, the schedule's paths
  // and its recurring table.
  void Use() {
    InitMainConfig();
    InitPersonalConfig(DesktopDefaults{});
    PersonalConfig.ScreenState = 1;
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    if (!SetUserPaths("JS")) std::abort();
    State.LogMode = false;
    State.CompactMode = false;
    State.ViewEmployeeIndex = 0;
    State.CurrentUserInitials = "JS";
    State.Today = today_;
    ClearRecurTable();
    if (!BuildRecurTable().ok()) std::abort();
  }

 private:
  StartDaySchedule() {
    bench::NobodyToAsk();
    bench::EnsureApplication();
    if (!dir_.made()) return;
    if (!LoadTexts(std::filesystem::path(CALVENOR_SOURCE_DIR) / "resources" / "NOTICES.TXT")) return;
    today_ = DayNumberOfDate(2024, 3, 15);
    ok_ = test::WriteLargeSchedule(dir_.SchedDaf(), kEvents, today_ - 2 * 365, 3 * 365, 17, today_,
                                   bench::MakeScatteredRecurring);
  }
  bench::BenchDir dir_{"daylistbench"};
  int32_t today_ = 0;
  bool ok_ = false;
};

void BM_DayListOfTheStartDay(benchmark::State& state) {
  StartDaySchedule& s = StartDaySchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  size_t lines = 0;
  for (auto _ : state) {
    const TDayListFill fill = BuildDayList(s.today(), 1000);
    if (!fill.Status.ok()) return state.SkipWithError("read failed");
    lines = fill.Lines.size();
  }
  state.counters["lines"] = double(lines);
  state.counters["recurring_entries"] = double(RecurTable.Count());
  PersonalConfig.ScreenState = 0;
}
BENCHMARK(BM_DayListOfTheStartDay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
