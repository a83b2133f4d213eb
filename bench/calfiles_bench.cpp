// Calendar file sets on a generated schedule of 100,000 events over three
// years (about 90 a day): finding a day's events through the index, reading
// every record in order, and appending an event with its companions under
// the lock. Each has a floor measured on the same files beside it (raw reads
// of the same bytes, the lock alone), so the results read as a fraction of
// what the disk and the page cache allow.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kEvents = 100000;
constexpr int kDays = 1095;

// The generated schedule in a data directory of its own, made once per run.
class LargeSchedule {
 public:
  static LargeSchedule& Get() {
    static LargeSchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  const std::string& dir() const { return dir_.str(); }
  std::string daf() const { return dir_.SchedDaf(); }
  int firstDay() const { return first_day_; }

  // This process as a signed-in station on a shared data directory.
  void UseAsDataDir() const {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    State.OnNetwork = true;
    State.CurrentUserInitials = "ABC";
  }

 private:
  LargeSchedule() {
    if (!dir_.made()) return;
    first_day_ = DayNumberOfDate(2004, 1, 1);
    State.Today = first_day_ + kDays / 2;
    ok_ = test::WriteLargeSchedule(daf(), kEvents, first_day_, kDays, 7, State.Today);
  }

  bench::BenchDir dir_{"calbench"};
  int first_day_ = 0;
  bool ok_ = false;
};

// The one-time events on `day`, found through the index: every block is
// read, and a record only where its slot covers the day (a span of 255
// means "255 days or more", confirmed from the record). The set is opened
// once per call, as a screen does for one refresh.
int DayEvents(const std::string& daf, int day, std::vector<int32_t>& found) {
  found.clear();
  CalSetReader reader;
  if (!reader.Open(daf, "BDAY").ok()) return -1;
  int32_t count = 0;
  if (!reader.RecordCount(count).ok()) return -1;
  int blocks = 0;
  if (!reader.IndexBlockCount(blocks).ok()) return -1;
  TCalIndexRecord block;
  TEventRecord rec;
  std::array<uint8_t, kIndexSlots> covers{};
  for (int b = 0; b < blocks; ++b) {
    if (!reader.ReadIndexBlock(b, block).ok()) return -1;
    // All slots first, without branches (the loop vectorises); only a few
    // in a thousand qualify.
    for (size_t s = 0; s < size_t(kIndexSlots); ++s) {
      const int start = block.StartDays[s];
      const int span = block.Spans[s];
      covers[s] = uint8_t((start > 0) & (start <= day) & ((day - start <= span) | (span == 255)));
    }
    for (int s = 0; s < kIndexSlots; ++s) {
      if (!covers[size_t(s)]) continue;
      const int32_t n = int32_t(b) * kIndexSlots + s + 1;
      if (n >= count || !reader.ReadRecord(n, rec).ok()) continue;
      if (rec.Deleted || day > rec.EndDate) continue;
      found.push_back(n);
    }
  }
  return int(found.size());
}

void BM_DayEventsThroughIndex(benchmark::State& state) {
  LargeSchedule& s = LargeSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  std::vector<int32_t> found;
  int day = s.firstDay() + kDays / 2;
  int64_t events = 0;
  for (auto _ : state) {
    events += DayEvents(s.daf(), day, found);
    day = s.firstDay() + (day - s.firstDay() + 37) % kDays;
  }
  state.counters["events_per_day"] = benchmark::Counter(double(events) / double(state.iterations()));
}
BENCHMARK(BM_DayEventsThroughIndex)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Floor of the day lookup: the same bytes read raw (the whole .DAI in one
// read, then one 1 KB read per record found), no decoding.
void BM_DayEventsFloor(benchmark::State& state) {
  LargeSchedule& s = LargeSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  std::vector<int32_t> found;
  const int day = s.firstDay() + kDays / 2;
  DayEvents(s.daf(), day, found);
  std::vector<char> index(size_t(fs::file_size(CalCompanionPath(s.daf(), "DAI"))));
  char record[1024];
  for (auto _ : state) {
    const int data = open(s.daf().c_str(), O_RDONLY);
    const int dai = open(CalCompanionPath(s.daf(), "DAI").c_str(), O_RDONLY);
    benchmark::DoNotOptimize(pread(dai, index.data(), index.size(), 0));
    for (int32_t n : found) benchmark::DoNotOptimize(pread(data, record, sizeof record, off_t(n) * 1024));
    close(dai);
    close(data);
  }
}
BENCHMARK(BM_DayEventsFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Every record in order, decoded, from the page cache: one open, 1 MB reads.
void BM_ReadEveryRecordInOrder(benchmark::State& state) {
  LargeSchedule& s = LargeSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  int64_t bytes = 0;
  for (auto _ : state) {
    CalSetReader reader;
    if (!reader.Open(s.daf(), "BALL").ok()) return state.SkipWithError("the schedule could not be opened");
    int64_t active = 0;
    (void)reader.ForEachRecord(0, [&](int32_t, const TEventRecord& rec) {
      active += rec.Deleted == 0;
      bytes += kCalRecordSize;
      return true;
    });
    benchmark::DoNotOptimize(active);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadEveryRecordInOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floor of the scan: the same file read raw in 1 MB pieces.
void BM_ReadEveryRecordFloor(benchmark::State& state) {
  LargeSchedule& s = LargeSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  std::vector<char> buf(size_t(1) << 20);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = open(s.daf().c_str(), O_RDONLY);
    for (off_t at = 0;;) {
      const ssize_t got = pread(fd, buf.data(), buf.size(), at);
      if (got <= 0) break;
      at += got;
      bytes += got;
    }
    close(fd);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadEveryRecordFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// Appending one event with its key, quick record and index entry, taking and
// releasing "SCHED" around it, as the event writer does.
void BM_AppendUnderLock(benchmark::State& state) {
  LargeSchedule& s = LargeSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  int32_t n = 0;
  for (auto _ : state) {
    Records.EventRec = test::GeneratedEvent(kEvents + 1 + n % 1000, s.firstDay(), kDays, 9);
    Lock("SCHED", "SEWC1");
    if (LockBusy) return state.SkipWithError("lock busy");
    const IoStatus st = AppendCalRecord(s.daf(), "BAPP", n);
    Unlock("SCHED");
    if (!st.ok()) return state.SkipWithError("append failed");
  }
}
BENCHMARK(BM_AppendUnderLock)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The append alone, and the lock alone: the two parts of the above.
void BM_AppendWithoutLock(benchmark::State& state) {
  LargeSchedule& s = LargeSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  int32_t n = 0;
  for (auto _ : state) {
    Records.EventRec = test::GeneratedEvent(kEvents + 1 + n % 1000, s.firstDay(), kDays, 9);
    if (!AppendCalRecord(s.daf(), "BAPP", n).ok()) return state.SkipWithError("append failed");
  }
}
BENCHMARK(BM_AppendWithoutLock)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AppendLockFloor(benchmark::State& state) {
  LargeSchedule& s = LargeSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  for (auto _ : state) {
    Lock("SCHED", "SEWC1");
    if (LockBusy) return state.SkipWithError("lock busy");
    Unlock("SCHED");
  }
}
BENCHMARK(BM_AppendLockFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
