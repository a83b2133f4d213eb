// The main window's navigation on a generated schedule of 100,000 one-time
// events over ten years (about one in 50 recurring): a day step within the
// month (the cell left and the new cell painted again, the day list filled)
// and a month step (the whole month placed and painted, the day list
// filled), in the full-month state (0) and the split state (1).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/benchdir.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/shared.h"
#include "core/startup.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/forms.h"
#include "screens/mainscrn.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// The window on a data directory holding the large schedule, made once.
class NavWindow {
 public:
  static NavWindow& Get() {
    static NavWindow w;
    return w;
  }
  bool ok() const { return ok_; }

 private:
  NavWindow() {
    bench::NobodyToAsk();
    bench::EnsureApplication();
    if (!root_.made()) return;
    const int32_t first = DayNumberOfDate(2004, 1, 1);
    if (!test::WriteLargeSchedule(root_.SchedDaf(), 100000, first, 3650, 11, first + 1825)) return;
    bench::PrepareMainWindowStart(root_.str(), {2009, 1, 14, 10, 0, 0, 0});
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    ok_ = !State.FatalStop;
  }
  bench::BenchDir root_{"navbench"};
  bool ok_ = false;
};

void Prepare(benchmark::State& state) {
  PersonalConfig.ScreenState = uint8_t(state.range(0));
  State.SelectedDay = DayNumberOfDate(2009, 1, 14);
  MonthScreen->PaintMonth();
}

// One day on, then one back: each a move within the month.
void BM_DayStepWithinTheMonth(benchmark::State& state) {
  if (!NavWindow::Get().ok()) return state.SkipWithError("the start failed");
  Prepare(state);
  int sign = 1;
  for (auto _ : state) {
    MonthScreen->MoveSelectedDay(TDayMove::Days(sign));
    sign = -sign;
  }
  state.counters["day_list_lines"] = double(MonthScreen->DailyListBox->Count());
}
BENCHMARK(BM_DayStepWithinTheMonth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One month on, then one back.
void BM_MonthStep(benchmark::State& state) {
  if (!NavWindow::Get().ok()) return state.SkipWithError("the start failed");
  Prepare(state);
  int sign = 1;
  for (auto _ : state) {
    MonthScreen->MoveSelectedDay(TDayMove::Months(sign));
    sign = -sign;
  }
}
BENCHMARK(BM_MonthStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
