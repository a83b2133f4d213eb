// The recurrence engine on a schedule of 10,000 recurring events of mixed
// rules (monthly and yearly days, last days, weekday codes, anchored
// weekdays, every N months and days, weekend shifts): building the table
// from the schedule, every occurrence of a month from the table, and the
// working-day count that tests the holiday events day by day. Each has a
// floor beside it: the raw read of the same bytes, or a loop over the same
// entries and days that decides nothing.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/recur.h"
#include "platform/files.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/recurfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kSeries = 10000;

class RecurringSchedule {
 public:
  static RecurringSchedule& Get() {
    static RecurringSchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  std::string daf() const { return dir_.SchedDaf(); }
  int firstDay() const { return first_day_; }

  void UseAsDataDir() const {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    State.LogMode = false;
  }

 private:
  RecurringSchedule() {
    if (!dir_.made()) return;
    first_day_ = DayNumberOfDate(2004, 1, 1);
    State.Today = first_day_ + 400;
    std::vector<TEventRecord> records;
    records.reserve(kSeries);
    for (int32_t n = 1; n <= kSeries; ++n) records.push_back(test::GeneratedRecurringEvent(n, first_day_, 365, 11));
    ok_ = test::WriteScheduleRecords(daf(), records, State.Today);
  }

  bench::BenchDir dir_{"recurbench"};
  int first_day_ = 0;
  bool ok_ = false;
};

// Builds the table of schedule `Schedule` over and over; false when it
// could not be built (the benchmark is then marked so).
template <class Schedule>
bool BuildTableOf(benchmark::State& state) {
  Schedule& s = Schedule::Get();
  if (!s.ok()) {
    state.SkipWithError("no schedule");
    return false;
  }
  s.UseAsDataDir();
  for (auto _ : state) {
    if (!BuildRecurTable().ok()) {
      state.SkipWithError("the recurring table could not be built");
      return false;
    }
    benchmark::DoNotOptimize(RecurTable.Count());
  }
  state.counters["entries"] = double(RecurTable.Count());
  return true;
}

void BM_BuildRecurTable(benchmark::State& state) {
  if (!BuildTableOf<RecurringSchedule>(state)) return;
  state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t(kSeries + 1) * kCalRecordSize + IndexBlockSize * 3));
}
BENCHMARK(BM_BuildRecurTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// A schedule of 100,000 events of which about one in ten recurs (every week
// on a working day for a year), scattered through it: the start's build of
// the table reads the stretch that holds them in large pieces and decodes the
// recurring records among them.
class ScatteredSchedule {
 public:
  static ScatteredSchedule& Get() {
    static ScatteredSchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  void UseAsDataDir() const {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    State.LogMode = false;
  }

 private:
  ScatteredSchedule() {
    if (!dir_.made()) return;
    const int today = DayNumberOfDate(2024, 3, 15);
    State.Today = today;
    ok_ = test::WriteLargeSchedule(dir_.SchedDaf(), 100000, today - 2 * 365, 3 * 365, 17, today,
                                   bench::MakeScatteredRecurring);
  }

  bench::BenchDir dir_{"recurscattered"};
  bool ok_ = false;
};

void BM_BuildRecurTableScattered(benchmark::State& state) { (void)BuildTableOf<ScatteredSchedule>(state); }
BENCHMARK(BM_BuildRecurTableScattered)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floor of the build: the index and the records read raw, in large reads.
void BM_BuildFloorRawRead(benchmark::State& state) {
  RecurringSchedule& s = RecurringSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  std::vector<uint8_t> buf(size_t(1) << 20);
  for (auto _ : state) {
    for (const std::string& path : {s.daf(), CalCompanionPath(s.daf(), "DAI")}) {
      platform::File f;
      if (!f.Open(path, platform::OpenMode::kRead).ok()) return state.SkipWithError("a file could not be opened");
      size_t got = 0;
      for (int64_t off = 0;; off += int64_t(buf.size())) {
        const platform::IoStatus st = f.ReadAt(off, buf.data(), buf.size(), &got);
        if (!st.ok() && st.code != platform::kIoReadPastEnd) return state.SkipWithError("a file could not be read");
        if (got < buf.size()) break;
      }
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t(kSeries + 1) * kCalRecordSize + IndexBlockSize * 3));
}
BENCHMARK(BM_BuildFloorRawRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every occurrence of one month (31 days) of every entry, as a month view
// asks for them: the day's facts once per day, the test per entry. No
// record is read.
void BM_MonthOccurrences(benchmark::State& state) {
  RecurringSchedule& s = RecurringSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  if (!BuildRecurTable().ok()) return state.SkipWithError("the recurring table could not be built");
  const TRecurQuery query = MakeRecurQuery(0, "", "", "");
  const int32_t first = DayNumberOfDate(2005, 3, 1);
  int64_t occurrences = 0;
  for (auto _ : state) {
    occurrences = 0;
    for (int32_t day = first; day < first + 31; ++day) {
      const TRecurDayFacts facts = RecurDayFacts(day);
      for (int e = 1; e <= RecurTable.Count(); ++e) occurrences += RecurEntryOccurs(e, facts, query);
    }
    benchmark::DoNotOptimize(occurrences);
  }
  state.counters["occurrences"] = double(occurrences);
  state.counters["tests_per_s"] =
      benchmark::Counter(double(RecurTable.Count()) * 31, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MonthOccurrences)->Unit(benchmark::kMillisecond)->UseRealTime();

// A month not asked for before on each pass (the next of 24), so that every
// entry works its days of the month out anew: the first showing of a month.
void BM_MonthOccurrencesFirstShowing(benchmark::State& state) {
  RecurringSchedule& s = RecurringSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  if (!BuildRecurTable().ok()) return state.SkipWithError("the recurring table could not be built");
  const TRecurQuery query = MakeRecurQuery(0, "", "", "");
  int pass = 0;
  int64_t occurrences = 0;
  for (auto _ : state) {
    const int32_t first = DayNumberOfDate(2004 + pass / 12 % 2, pass % 12 + 1, 1);
    ++pass;
    occurrences = 0;
    for (int32_t day = first; day < first + 31; ++day) {
      const TRecurDayFacts facts = RecurDayFacts(day);
      for (int e = 1; e <= RecurTable.Count(); ++e) occurrences += RecurEntryOccurs(e, facts, query);
    }
    benchmark::DoNotOptimize(occurrences);
  }
}
BENCHMARK(BM_MonthOccurrencesFirstShowing)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same occurrences, entry by entry: each entry tested on the 31 days.
void BM_MonthOccurrencesByEntry(benchmark::State& state) {
  RecurringSchedule& s = RecurringSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  if (!BuildRecurTable().ok()) return state.SkipWithError("the recurring table could not be built");
  const TRecurQuery query = MakeRecurQuery(0, "", "", "");
  const int32_t first = DayNumberOfDate(2005, 3, 1);
  std::vector<TRecurDayFacts> days;
  for (int32_t day = first; day < first + 31; ++day) days.push_back(RecurDayFacts(day));
  int64_t occurrences = 0;
  for (auto _ : state) {
    occurrences = 0;
    for (int e = 1; e <= RecurTable.Count(); ++e)
      for (const TRecurDayFacts& facts : days) occurrences += RecurEntryOccurs(e, facts, query);
    benchmark::DoNotOptimize(occurrences);
  }
  state.counters["occurrences"] = double(occurrences);
}
BENCHMARK(BM_MonthOccurrencesByEntry)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floor of the month: the same loop over entries and days touching each
// entry's range and nothing else.
void BM_MonthLoopFloor(benchmark::State& state) {
  RecurringSchedule& s = RecurringSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  if (!BuildRecurTable().ok()) return state.SkipWithError("the recurring table could not be built");
  const int32_t first = DayNumberOfDate(2005, 3, 1);
  for (auto _ : state) {
    int64_t inRange = 0;
    for (int32_t day = first; day < first + 31; ++day) {
      const TRecurDayFacts facts = RecurDayFacts(day);
      for (int e = 1; e <= RecurTable.Count(); ++e) {
        const TRecurEntry& entry = RecurTable.Entry(e);
        inRange += facts.Day >= entry.BeginDate && facts.Day <= entry.EndDate;
      }
    }
    benchmark::DoNotOptimize(inRange);
  }
}
BENCHMARK(BM_MonthLoopFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// A month view that also reads each hit's event, through the schedule held
// open for the scan: the occurrences it shows are the records it reads.
void BM_MonthViewWithHitReads(benchmark::State& state) {
  RecurringSchedule& s = RecurringSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  if (!BuildRecurTable().ok()) return state.SkipWithError("the recurring table could not be built");
  const int32_t first = DayNumberOfDate(2005, 3, 1);
  int64_t hits = 0;
  for (auto _ : state) {
    if (!HoldCalFilesOpen(s.daf()).ok()) return state.SkipWithError("the schedule could not be held open");
    hits = 0;
    for (int32_t day = first; day < first + 31; ++day) {
      const TRecurDayFacts facts = RecurDayFacts(day);
      for (int e = 1; e <= RecurTable.Count(); ++e) hits += IsRecurringOnDay(e, facts, 0, "", "", 0, "");
    }
    ReleaseCalFiles();
  }
  state.counters["record_reads"] = double(hits);
}
BENCHMARK(BM_MonthViewWithHitReads)->Unit(benchmark::kMillisecond)->UseRealTime();

// 250 working days forward, every day tested against the holiday events.
void BM_AddWorkDays250(benchmark::State& state) {
  RecurringSchedule& s = RecurringSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.UseAsDataDir();
  if (!BuildRecurTable().ok()) return state.SkipWithError("the recurring table could not be built");
  state.counters["holiday_entries"] = double(RecurTable.HolidayEntries().size());
  for (auto _ : state) benchmark::DoNotOptimize(AddWorkDays(DayNumberOfDate(2005, 1, 3), 250, 1, 1));
}
BENCHMARK(BM_AddWorkDays250)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
