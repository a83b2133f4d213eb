// A drop on the main window on a generated schedule of 100,000 one-time
// events over ten years: an event of the selected day dropped on the cell of
// the next day and back, in the split state; from the release (the drop
// handler) to the repainted cells of both days, the conflict check, the
// move under the calendar lock and the people's notices included.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/moves.h"
#include "platform/clock.h"
#include "platform/forms.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/monthview.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

class DropWindow {
 public:
  static DropWindow& Get() {
    static DropWindow w;
    return w;
  }
  bool ok() const { return ok_; }
  int32_t recNum() const { return recNum_; }

 private:
  DropWindow() {
    bench::NobodyToAsk();
    bench::EnsureApplication();
    if (!root_.made()) return;
    const int32_t first = DayNumberOfDate(2004, 1, 1);
    if (!test::WriteLargeSchedule(root_.SchedDaf(), 100000, first, 3650, 11, first + 1825)) return;
    bench::PrepareMainWindowStart(root_.str(), {2009, 1, 14, 10, 0, 0, 0});
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    if (State.FatalStop) return;
    TEventRecord r;
    r.BeginDate = r.EndDate = int16_t(DayNumberOfDate(2009, 1, 14));
    r.EventType = 'A';
    r.Description[0] = "Dragged";
    // No time and nobody else's: the check finds no conflict to stop at.
    r.Employees[0] = "QQ";
    ok_ = AppendCalRecordFrom(Paths.SchedPath.view(), r, "BENCH", recNum_).ok();
  }
  bench::BenchDir root_{"dropbench"};
  int32_t recNum_ = 0;
  bool ok_ = false;
};

void BM_DropMovesOneEvent(benchmark::State& state) {
  if (!DropWindow::Get().ok()) return state.SkipWithError("the start failed");
  PersonalConfig.ScreenState = 1;
  const int32_t day = DayNumberOfDate(2009, 1, 14);
  State.SelectedDay = day;
  MonthScreen->PaintMonth();
  int32_t target = day + 1;
  for (auto _ : state) {
    const int cell = GridCellOfDay(target);
    const int x = int(std::lround(ScaleX * ((cell / 6) * MonthScreen->CellWidth + 6))) + 10;
    const int y = int(std::lround(Layout.ScaleY * ((cell % 6) * MonthScreen->CellHeight + 90))) + 10;
    MoveContext.DragRecNum = DropWindow::Get().recNum();
    MoveContext.DragSourceDay = day;
    MonthScreen->MonthScreenImageDragDrop(MonthScreen->MonthScreenImage, MonthScreen->DailyListBox, x, y);
    target = target == day ? day + 1 : day;
  }
  state.counters["repainted_cells"] = double(MonthScreen->LastRepaintedDays.size());
}
BENCHMARK(BM_DropMovesOneEvent)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
