#include "screens/stopwatch.h"

#include <gtest/gtest.h>

#include "core/entries.h"
#include "screens/wiring.h"

namespace calvenor {
namespace {

// What the event editor's time slip takes over: the stopwatch's times as
// they stand, its shown time brought up to the moment asked.
TEST(Stopwatch, ItsValuesAreWhatTheTimeSlipTakesOver) {
  struct Case {
    const char* what;
    TStopwatchState state;
    int32_t now;
    TStopwatchValues want;
  };
  const Case cases[] = {
      {"off", {false, 0, 0, 0, 0}, 5000, {0, 0, 0, 0}},
      {"off with a time left over", {false, 1000, 0, 90, 90}, 5000, {0, 0, 0, 0}},
      {"running", {true, 1000, 1200, 100, 150}, 1500, {1000, 1200, 100, 400}},
      {"paused", {true, 1000, 0, 300, 300}, 9000, {1000, 0, 300, 300}},
      {"running past midnight", {true, 86000, 86300, 0, 0}, 100, {86000, 86300, 0, 200}},
  };
  for (const Case& c : cases) {
    const TStopwatchValues v = StopwatchValuesAt(c.state, c.now);
    EXPECT_EQ(v.Start, c.want.Start) << c.what;
    EXPECT_EQ(v.RunStart, c.want.RunStart) << c.what;
    EXPECT_EQ(v.Carry, c.want.Carry) << c.what;
    EXPECT_EQ(v.Elapsed, c.want.Elapsed) << c.what;
  }
}

// The editor reaches the main window's stopwatch through its entry.
TEST(Stopwatch, TheEditorsEntryGivesTheMainWindowsStopwatch) {
  WireProgram();
  const TStopwatchState kept = Stopwatch;
  Stopwatch = TStopwatchState{true, 1000, 1200, 100, 150};
  const TStopwatchValues v = FormEntries.MainStopwatch();
  Stopwatch = kept;
  EXPECT_EQ(v.Start, 1000);
  EXPECT_EQ(v.RunStart, 1200);
  EXPECT_EQ(v.Carry, 100);
  EXPECT_GE(v.Elapsed, 100);
}

}  // namespace
}  // namespace calvenor
