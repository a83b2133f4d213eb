// File maintenance on a generated schedule of 100,000 events (about 100 MB):
// the maintenance reindex (companions built anew, dates looked at, under the
// schedule's lock) and the rebuild of a damaged schedule (every byte walked,
// the repaired file written whole beside the old one). The floor beside the
// rebuild is a plain copy of the same file through the same file routines.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "admin/filemnt.h"
#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/rebuild.h"
#include "core/reindex.h"
#include "core/shared.h"
#include "platform/files.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kEvents = 100000;

class MaintSchedule {
 public:
  static MaintSchedule& Get() {
    static MaintSchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  std::string daf() const { return dir_.SchedDaf(); }
  const std::string& dir() const { return dir_.str(); }
  void UseAsDataDir() const {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
  }

 private:
  MaintSchedule() {
    if (!dir_.made()) return;
    const int first = DayNumberOfDate(2004, 1, 1);
    State.Today = first + 500;
    ok_ = test::WriteLargeSchedule(daf(), kEvents, first, 1095, 7, State.Today);
  }
  bench::BenchDir dir_{"filemnt"};
  bool ok_ = false;
};

void BM_MaintenanceReindex(benchmark::State& state) {
  bench::NobodyToAsk();
  MaintSchedule& s = MaintSchedule::Get();
  if (!s.ok()) return state.SkipWithError("schedule not written");
  s.UseAsDataDir();
  for (auto _ : state) {
    if (!ReindexEventFile(s.daf(), TMaintRun{})) return state.SkipWithError("reindex failed");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(BM_MaintenanceReindex)->Unit(benchmark::kMillisecond)->UseRealTime();

// A copy of the schedule with garbage after its 1000th record and a record
// cut short at its end: every byte is walked, the file written anew.
void BM_RebuildDamagedSchedule(benchmark::State& state) {
  bench::NobodyToAsk();
  MaintSchedule& s = MaintSchedule::Get();
  if (!s.ok()) return state.SkipWithError("schedule not written");
  s.UseAsDataDir();
  const std::string damaged = s.dir() + "/MAR05LOG.DAF";
  std::string bytes;
  if (!platform::ReadWholeFile(s.daf(), bytes, size_t(1) << 30).ok()) return state.SkipWithError("read failed");
  bytes.insert(size_t(1000) * TEventRecord::kSize, std::string(333, 'g'));
  bytes.append(500, 'x');
  const TRecordFileShape shape{int(TEventRecord::kSize), std::string(TEventRecord::kSize, '\0'), "FMRB", -1};
  for (auto _ : state) {
    state.PauseTiming();
    if (!platform::ReplaceFile(damaged, bytes, platform::FileDurability::kVisible).ok())
      return state.SkipWithError("write failed");
    state.ResumeTiming();
    if (RebuildRecordFile(damaged, shape).Result != TRebuildResult::kRepaired)
      return state.SkipWithError("rebuild failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_RebuildDamagedSchedule)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RebuildFloorCopy(benchmark::State& state) {
  MaintSchedule& s = MaintSchedule::Get();
  if (!s.ok()) return state.SkipWithError("schedule not written");
  const std::string copy = s.dir() + "/COPY.DAF";
  for (auto _ : state) {
    if (!platform::CopyFileAtomic(s.daf(), copy).ok()) return state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(s.daf())));
}
BENCHMARK(BM_RebuildFloorCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
