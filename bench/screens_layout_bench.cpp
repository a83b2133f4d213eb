#include <benchmark/benchmark.h>

#include "core/config.h"
#include "core/desk.h"
#include "core/shared.h"
#include "screens/layout.h"

namespace calvenor {
namespace {

// One tick of the window tracking with a window that did not move: a few
// comparisons, no layout, no configuration write (must stay far below
// 50 microseconds).
void BM_TrackWindowIdleTick(benchmark::State& state) {
  Layout = TLayoutVars{};
  ScaleX = 1.0;
  State.CompactMode = false;
  TBounds w{10, 10, 800, 600};
  ComputeScaleFactors(w, TWinState::kNormal, 1024, 768);
  TTrackResult first = TrackWindow(w, TWinState::kNormal, 1024, 768, true, true);
  w = first.Bounds;
  int applied = 0;
  for (auto _ : state) {
    TTrackResult r = TrackWindow(w, TWinState::kNormal, 1024, 768, true, true);
    applied += r.Applied || r.WriteConfig;
    benchmark::DoNotOptimize(r);
  }
  if (applied) state.SkipWithError("an idle tick applied the layout");
}
BENCHMARK(BM_TrackWindowIdleTick);

// The pane placement the repaint runs for each screen state.
void BM_PlacePanes(benchmark::State& state) {
  Layout = TLayoutVars{};
  ScaleX = 1.5;
  Layout.ScaleY = 1.5;
  PersonalConfig.ScreenState = 2;
  PersonalConfig.ShowMemoPane = 1;
  for (auto _ : state) benchmark::DoNotOptimize(PlacePanes({}));
  PersonalConfig = TPersonalConfig{};
  ScaleX = 1.0;
}
BENCHMARK(BM_PlacePanes);

}  // namespace
}  // namespace calvenor
