#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/benchdir.h"
#include "core/entries.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/forms.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_timer.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// A tick of the main timer with nothing to do, on a network, within one
// minute (must stay under 100 microseconds). The counter "file looks" is the
// number of looks for the signal file per tick: 0 within a minute, the look
// comes once when the minute changes.
void BM_IdleTimerTick(benchmark::State& state) {
  bench::EnsureApplication();
  bench::BenchDir root("timerbench");
  const std::string prog = root.str();
  bench::PrepareMainWindowStart(prog, {2024, 3, 15, 10, 0, 0, 0});
  FormEntries.ConfigEditor = [] {};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  MonthScreen->Show();
  platform::PumpEvents();
  if (State.FatalStop) state.SkipWithError("the start failed");
  State.OnNetwork = true;
  Switches.NotifyPeople = true;
  MonthScreen->Timer1->Tick();  // the first tick's once-only work and this minute's look
  const int before = TimerState.SignalFileChecks;
  for (auto _ : state) MonthScreen->Timer1->Tick();
  state.counters["file looks"] =
      benchmark::Counter(double(TimerState.SignalFileChecks - before), benchmark::Counter::kAvgIterations);
  MonthScreen->Free();
  FormEntries.ConfigEditor = nullptr;
  platform::PumpEvents();
  platform::ClearTestClock();
}
BENCHMARK(BM_IdleTimerTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace calvenor
