// Plans on a generated schedule of 100,000 events over three years (about 2%
// of them recurring): saving a plan of 98 dated steps again (every step's old
// event found through the index and replaced, the plan file rewritten), and
// the conflict check of one step (the index, the records that cover its day
// and the recurring-event table). The floor beside them reads the whole
// index once, which both must do.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/plans.h"
#include "events/recur.h"
#include "platform/files.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kEvents = 100000;
constexpr int kDays = 1095;
constexpr int kSteps = 98;

class PlanSchedule {
 public:
  static PlanSchedule& Get() {
    static PlanSchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  int firstDay() const { return first_day_; }
  TPlanRows& rows() { return rows_; }

  void UseAsDataDir() const {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    State.LogMode = false;
    State.OnNetwork = false;
    State.Today = first_day_ + kDays / 2;
    static const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (size_t i = 0; i < 12; ++i) Tables.MonthAbbrevs[i] = months[i];
  }

 private:
  PlanSchedule() {
    if (!dir_.made()) return;
    first_day_ = DayNumberOfDate(2004, 1, 1);
    UseAsDataDir();
    if (!test::WriteLargeSchedule(Paths.SchedPath.str(), kEvents, first_day_, kDays, 7, State.Today)) return;
    if (!platform::MakeDirectory(Paths.PlanDir.view()).ok()) return;
    for (int i = 0; i < kSteps; ++i) {
      TPlanRow row;
      row[kPlanColStep] = std::to_string(i + 1);
      row[kPlanColDescription] = "Step " + std::to_string(i + 1);
      row[kPlanColEmployee] = "AB";
      row[kPlanColType] = "D";
      row[kPlanColDate] = FormatDate(State.Today + 3 * i, false, false);
      row[kPlanColBeginTime] = "9:00 AM";
      row[kPlanColEndTime] = "10:00 AM";
      rows_.push_back(row);
    }
    ok_ = SavePlan(rows_, true, "BENCH", "ACME").Status == PlanSaveStatus::kSaved &&
          BuildRecurTable().ok();
  }

  bench::BenchDir dir_{"planbench"};
  int first_day_ = 0;
  bool ok_ = false;
  TPlanRows rows_;
};

void BM_PlanSaveAgain(benchmark::State& state) {
  PlanSchedule& s = PlanSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  for (auto _ : state) {
    if (SavePlan(s.rows(), true, "BENCH", "ACME").Status != PlanSaveStatus::kSaved)
      return state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_PlanSaveAgain)->Unit(benchmark::kMillisecond);

void BM_PlanConflictCheck(benchmark::State& state) {
  PlanSchedule& s = PlanSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  std::vector<std::string> lines;
  size_t found = 0;
  for (auto _ : state) {
    CheckPlanConflicts(s.rows()[10], 900, 1000, "BENCH", 0, lines);
    found += lines.size();
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_PlanConflictCheck)->Unit(benchmark::kMillisecond);

// The floor: every block of the index read once.
void BM_PlanIndexReadFloor(benchmark::State& state) {
  PlanSchedule& s = PlanSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  TCalIndexRecord block;
  for (auto _ : state) {
    CalSetReader reader;
    if (!reader.Open(Paths.SchedPath.view(), "BPIX").ok()) return state.SkipWithError("the schedule could not be opened");
    int blocks = 0;
    if (!reader.IndexBlockCount(blocks).ok()) return state.SkipWithError("the index could not be sized");
    for (int b = 0; b < blocks; ++b)
      if (!reader.ReadIndexBlock(b, block).ok()) return state.SkipWithError("an index block could not be read");
    benchmark::DoNotOptimize(block.StartDays[0]);
  }
}
BENCHMARK(BM_PlanIndexReadFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
