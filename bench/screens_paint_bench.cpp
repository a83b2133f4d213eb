#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/benchdir.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/forms.h"
#include "screens/mainscrn.h"
#include "screens/screenmap.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// The repaint of the main window's frame in each screen state: bounds and
// scale, frame and grid, toolbar, header, panes, menus and buttons, the memo
// and the small calendars, without the month's day cells (must stay under
// 3 ms).
void BM_PaintMonthFrame(benchmark::State& state) {
  bench::EnsureApplication();
  bench::BenchDir root("paintbench");
  const std::string prog = root.str();
  bench::PrepareMainWindowStart(prog, {2024, 3, 15, 10, 0, 0, 0});
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  MonthScreen->Show();
  platform::PumpEvents();
  if (State.FatalStop) state.SkipWithError("the start failed");
  PersonalConfig.ScreenState = uint8_t(state.range(0));
  PersonalConfig.ShowSideCalendars = 1;
  for (auto _ : state) MonthScreen->PaintMonth();
  MonthScreen->Free();
  platform::PumpEvents();
  platform::ClearTestClock();
}
BENCHMARK(BM_PaintMonthFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace calvenor
