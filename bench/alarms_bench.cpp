// The day's look-ups of the event engine on a generated schedule of 100,000
// events over three years (about 90 a day, one in 50 recurring, a third of
// the timed ones with an alarm): the conflict check of one new event, the
// rebuild of today's alarm list, the busy-time map and the event under a
// click. Each goes through the index (every block read once, then only the
// records that cover the day) and the recurring-event table. Beside them a
// floor measured on the same files: the same index bytes and the same
// records read raw, with nothing decided.

#include <cstdlib>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/alarms.h"
#include "events/conflicts.h"
#include "events/dayscan.h"
#include "events/findevent.h"
#include "events/recur.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kEvents = 100000;
constexpr int kDays = 1095;

class AlarmSchedule {
 public:
  static AlarmSchedule& Get() {
    static AlarmSchedule schedule;
    return schedule;
  }
  bool ok() const { return ok_; }
  std::string daf() const { return dir_.SchedDaf(); }
  int firstDay() const { return first_day_; }
  // A day in the middle of the schedule, moved on by `step` days each call.
  int NextDay(int step) {
    day_ = first_day_ + 30 + (day_ - first_day_ - 30 + step) % (kDays - 60);
    return day_;
  }

  // The signed-in user "JS" working on the schedule, its recurring events in
  // the table.
  void Use() {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) std::abort();
    if (!SetUserPaths("JS")) std::abort();
    State.LogMode = false;
    State.OnNetwork = false;
    State.CurrentUserInitials = "JS";
    const char* people[] = {"JS", "MK", "AB", "CD", "EF", "GH"};
    for (size_t i = 0; i < 6; ++i) MainConfig.EmployeeInitials[i] = people[i];
    const char* types[] = {"Telephone", "Meeting", "Order", "Appointment", "Deadline", "Errand", "Reminder"};
    for (size_t i = 0; i < 7; ++i) Tables.EventTypeNames[i] = types[i];
    if (RecurTable.Count() == 0 && !BuildRecurTable().ok()) std::abort();
  }

 private:
  AlarmSchedule() {
    if (!dir_.made()) return;
    first_day_ = DayNumberOfDate(2004, 1, 1);
    day_ = first_day_ + kDays / 2;
    ok_ = test::WriteLargeSchedule(daf(), kEvents, first_day_, kDays, 7, day_, [](int32_t n, TEventRecord& rec) {
      if (rec.BeginTime > 0 && n % 3 == 0) rec.AlarmTime = int16_t(AddMinutesHHMM(rec.BeginTime, -15));
      if (n % 4 == 0) rec.Employees[0] = "JS";
    });
  }

  bench::BenchDir dir_{"alarmbench"};
  int first_day_ = 0;
  int day_ = 0;
  bool ok_ = false;
};

std::array<ShortString<3>, 15> JustJS() {
  std::array<ShortString<3>, 15> people;
  people[0] = "JS";
  return people;
}

// The conflict check of a new event 10:00-11:00 of one person on a day.
void BM_CheckConflicts(benchmark::State& state) {
  AlarmSchedule& s = AlarmSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  const auto people = JustJS();
  int64_t lines = 0;
  for (auto _ : state) {
    CheckConflicts(1000, 1100, people, s.NextDay(37));
    lines += int64_t(ConflictList.size());
  }
  state.counters["lines"] = benchmark::Counter(double(lines) / double(state.iterations()));
  state.counters["recurring_entries"] = double(RecurTable.Count());
}
BENCHMARK(BM_CheckConflicts)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The rebuild of today's alarm list, a different today each time.
void BM_UpdateAlarmList(benchmark::State& state) {
  AlarmSchedule& s = AlarmSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  int64_t alarms = 0;
  for (auto _ : state) {
    State.Today = s.NextDay(41);
    UpdateAlarmList();
    for (int k = 1; k <= Records.DueAlarms.SlotCount(); ++k) alarms += Records.DueAlarms.Time(k) != 0;
  }
  state.counters["alarms"] = benchmark::Counter(double(alarms) / double(state.iterations()));
}
BENCHMARK(BM_UpdateAlarmList)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The busy-time map of one person's day, as the editor's time line asks.
void BM_DayTimeMap(benchmark::State& state) {
  AlarmSchedule& s = AlarmSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  for (auto _ : state) DayTimeMap(s.NextDay(43), 1, "", "JS", 0, 1);
}
BENCHMARK(BM_DayTimeMap)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A click at 03:00 for a person with no events of their own: the day's
// records are read until an event of everybody that runs over the day's
// edge is met (the recurring events when none is).
void BM_FindEventAtTime(benchmark::State& state) {
  AlarmSchedule& s = AlarmSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  for (auto _ : state) {
    State.SelectedDay = s.NextDay(47);
    benchmark::DoNotOptimize(FindEventAtTime(State.SelectedDay, 300, 314, false, "ZZ").RecNum);
  }
}
BENCHMARK(BM_FindEventAtTime)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Floor of the day look-ups: the whole .DAI in one read and one 1 KB read
// per record whose slot covers the day (argument 1: the conflict check, the
// map and the click) or today and yesterday (argument 2: the alarm list),
// opened once, nothing decoded or decided.
void BM_DayLookUpFloor(benchmark::State& state) {
  AlarmSchedule& s = AlarmSchedule::Get();
  if (!s.ok()) return state.SkipWithError("no schedule");
  s.Use();
  const int day = s.NextDay(0);
  std::vector<int32_t> found;
  {
    CalSetReader reader;
    if (!reader.Open(s.daf(), "BFLR").ok()) return state.SkipWithError("the schedule could not be opened");
    (void)ForEachEventOnDays(reader, day - int(state.range(0)) + 1, day, "BFLR", "BFLR", [&found](int32_t n, const TEventRecord&, const TIndexSlot&) {
      found.push_back(n);
      return true;
    });
  }
  const std::string dai = CalCompanionPath(s.daf(), "DAI");
  std::vector<char> index(size_t(fs::file_size(dai)));
  char record[1024];
  for (auto _ : state) {
    const int data = open(s.daf().c_str(), O_RDONLY);
    const int idx = open(dai.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(pread(idx, index.data(), index.size(), 0));
    for (int32_t n : found) benchmark::DoNotOptimize(pread(data, record, sizeof record, off_t(n) * 1024));
    close(idx);
    close(data);
  }
  state.counters["records"] = double(found.size());
}
BENCHMARK(BM_DayLookUpFloor)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
