// The month view on a generated schedule of 100,000 one-time events over ten
// years and about 2,000 recurring (one in 50): the lines of a whole month
// placed into the month map (one pass over the index, the month's records
// read, recurring events from the table) and painted on a 640 x 480 canvas,
// and a day step within the month as planned.

#include <cstdlib>
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>

#include "bench/benchdir.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/recur.h"
#include "platform/files.h"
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
    // The table of this schedule, whatever an earlier benchmark left.
    if (!BuildRecurTable().ok()) std::abort();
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

// File operations of one piece of work, counted through the platform's
// file hook; with `delay`, every open and read waits that long first (a
// network drive's round trip, through the platform's file routines).
class FileCounts {
 public:
  explicit FileCounts(std::chrono::microseconds delay = {}) {
    platform::SetFileLatencyForTests(delay.count());
    platform::SetFileFaultHook([this](platform::FileOp op, std::string_view path) {
      const bool index = path.size() > 4 && (path.substr(path.size() - 4) == ".DAI" || path.substr(path.size() - 4) == ".dai");
      if (op == platform::FileOp::kOpen) ++opens;
      if (op == platform::FileOp::kRead) ++(index ? indexReads : otherReads);
      return 0;
    });
  }
  ~FileCounts() {
    platform::SetFileFaultHook(nullptr);
    platform::SetFileLatencyForTests(0);
  }
  FileCounts(const FileCounts&) = delete;
  FileCounts& operator=(const FileCounts&) = delete;
  int64_t opens = 0, indexReads = 0, otherReads = 0;
};

// The whole month view as above, with the file operations of one paint
// counted, against the least the paint needs: every index block once and
// each record whose days meet the month once.
void BM_MonthPaintFileOperations(benchmark::State& state) {
  MonthSchedule& s = MonthSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  platform::TBitmap bmp(640, 480);
  const std::chrono::microseconds delay(state.range(0));
  int64_t opens = 0, indexReads = 0, otherReads = 0, paints = 0;
  for (auto _ : state) {
    FileCounts counts(delay);
    if (!PaintMonthOf(*bmp.Canvas(), s.NextMonth() + 14).ok()) return state.SkipWithError("read failed");
    opens += counts.opens;
    indexReads += counts.indexReads;
    otherReads += counts.otherReads;
    ++paints;
  }
  state.counters["opens"] = double(opens) / double(paints);
  state.counters["index_block_reads"] = double(indexReads) / double(paints);
  state.counters["other_reads"] = double(otherReads) / double(paints);
  state.counters["index_blocks"] = double((kEvents + 4095) / 4096);
}
// Local disk, and 1 ms added to every open and read.
BENCHMARK(BM_MonthPaintFileOperations)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
