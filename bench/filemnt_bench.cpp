// File maintenance on a generated schedule of 100,000 events (about 100 MB):
// the maintenance reindex (companions built anew, dates looked at, under the
// schedule's lock) and the rebuild of a damaged schedule (every byte walked,
// the repaired file written whole beside the old one). The floor beside the
// rebuild is a plain copy of the same file through the same file routines.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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

// The files `work` opens, each open and read waiting 200 microseconds first.
int64_t OpensOnASlowDrive(const std::function<void()>& work) {
  int64_t opens = 0;
  platform::SetFileFaultHook([&opens](platform::FileOp op, std::string_view) {
    if (op == platform::FileOp::kOpen) ++opens;
    return 0;
  });
  platform::SetFileLatencyForTests(200);
  work();
  platform::SetFileLatencyForTests(0);
  platform::SetFileFaultHook(nullptr);
  return opens;
}

// The archive on a network drive, where every open and read of a file waits
// for the file server (200 microseconds here): a schedule of 20,000 events of
// which every thousandth has finished. The run reads the whole schedule to
// find the 20, moves them to their month's log and omits them from the
// schedule. Counted per run: the files it opens, against which the scan of
// the schedule must not open the file once per record.
void BM_ArchiveOnANetworkDrive(benchmark::State& state) {
  constexpr int32_t kScheduled = 20000;
  bench::NobodyToAsk();
  bench::BenchDir dir("archive");
  if (!dir.made()) return state.SkipWithError("no directory");
  Paths.DataDir = dir.str();
  if (!SetDataDirPaths()) return state.SkipWithError("no data directory");
  const int first = DayNumberOfDate(2004, 1, 1);
  State.Today = first + 500;
  const int32_t cutOff = first - 1;
  const auto finishedEvery1000th = [&](int32_t n, TEventRecord& rec) {
    rec.Recurring = 0;
    rec.RemindDate = 0;
    if (n % 1000 == 0) rec.BeginDate = rec.EndDate = int16_t(first - 10);
  };
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& e : fs::directory_iterator(dir.str())) fs::remove_all(e.path());
    if (!test::WriteLargeSchedule(dir.SchedDaf(), kScheduled, first, 1095, 7, State.Today, finishedEvery1000th))
      return state.SkipWithError("schedule not written");
    bool archived = false;
    const int64_t opens = OpensOnASlowDrive([&] {
      state.ResumeTiming();
      archived = ArchiveOldEvents(cutOff, TMaintRun{});
      state.PauseTiming();
    });
    if (!archived) return state.SkipWithError("archive failed");
    state.counters["opens"] = double(opens);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kScheduled);
}
BENCHMARK(BM_ArchiveOnANetworkDrive)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
