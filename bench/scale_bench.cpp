// How the costs grow with the office: the same work on schedules of 100,000
// and 1,000,000 events over three years, one in ten recurring every week for
// a year (the benchmark's argument is the number of events), so that the two
// times side by side show the growth: ten times the events may cost at most
// ten times the time. Counters: per_event_ns, the time per event of the
// schedule, which stays flat where the cost grows linearly.
//
//   BM_ScaleListingYear    a year's listing built: the scan, its lines and
//                          their order (lines: the lines made)
//   BM_ScaleListingWindow  Hunt's OK to the listing window of a year shown,
//                          then the window closed (close_ms: the close
//                          alone: the window gone, its lines handed to be
//                          freed); kept_mb: the memory the process holds
//                          once they are freed beyond what it held before
//                          the run (what a later listing reuses);
//                          freed_ms: from the close until the lines are
//                          freed and the memory given back;
//                          alloc_wait_ms: the longest the UI thread waited
//                          for a block of memory (as a key's handling asks
//                          for) or ran its events meanwhile
//   BM_ScaleMonth          a month placed and painted, a month further on
//                          each time (the month step's work)
//   BM_ScaleWeekSlots      a week's time-allocated view placed and painted,
//                          a week further on each time
//
// The offices are made once per run (a million events are a data file of a
// gigabyte) in the system's temporary directory.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/benchdir.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "platform/application.h"
#include "platform/graphics.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listrun.h"
#include "reports/listscrn.h"
#include "reports/listtotals.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"
#include "screens/weekscrn.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

class ScaleOffice {
 public:
  static ScaleOffice& Get(int events) {
    static std::map<int, std::unique_ptr<ScaleOffice>> offices;
    std::unique_ptr<ScaleOffice>& o = offices[events];
    if (!o) o.reset(new ScaleOffice(events));
    return *o;
  }
  bool ok() const { return ok_; }
  int32_t firstDay() const { return first_day_; }
  int events() const { return events_; }

  // The globals set to this office; its table of recurring events made when
  // another office's was in use.
  bool Use() {
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths() || !SetUserPaths("JS")) return false;
    Paths.ScreenEventPath = dir_.SchedDaf();
    State.LogMode = false;
    State.Today = first_day_ + 500;
    State.CurrentUserInitials = "JS";
    PersonalConfig.ScreenState = 0;
    MonthMapWriting = true;
    for (auto& s : MainConfig.EmployeeInitials) s.clear();
    const char* people[6] = {"JS", "AB", "CD", "EF", "GH", "IJ"};
    for (size_t i = 0; i < 6; ++i) MainConfig.EmployeeInitials[i] = people[i];
    const char* types[] = {"Appointment", "Birthday", "Call", "Deadline", "Errand", "Follow-up", "Gathering",
                           "Holiday",     "Time",     "Deposit", "Cheque", "Ledger", "Meal",     "Note",
                           "Overdue",     "Punch",    "Quote"};
    for (size_t i = 0; i < 17; ++i) Tables.EventTypeNames[i] = types[i];
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (size_t m = 0; m < 12; ++m) Tables.MonthAbbrevs[m] = months[m];
    static const ScaleOffice* inUse = nullptr;
    if (inUse != this) {
      if (!BuildRecurTable().ok()) return false;
      inUse = this;
    }
    return true;
  }

 private:
  explicit ScaleOffice(int events) : events_(events) {
    bench::NobodyToAsk();
    bench::EnsureApplication();
    if (!dir_.made()) return;
    first_day_ = DayNumberOfDate(2004, 1, 1);
    State.Today = first_day_ + 500;
    Paths.DataDir = dir_.str();
    if (!SetDataDirPaths()) return;
    ok_ = test::WriteLargeSchedule(dir_.SchedDaf(), events, first_day_, 3 * 365, 17, State.Today,
                                   [](int32_t n, TEventRecord& rec) { bench::MakeScatteredRecurring(n, rec); });
  }
  bench::BenchDir dir_{"scalebench"};
  int events_ = 0;
  int32_t first_day_ = 0;
  bool ok_ = false;
};

ScaleOffice* Office(benchmark::State& state) {
  ScaleOffice& o = ScaleOffice::Get(int(state.range(0)));
  if (!o.ok() || !o.Use()) {
    state.SkipWithError("the office could not be made");
    return nullptr;
  }
  return &o;
}

void PerEvent(benchmark::State& state, double seconds) {
  state.counters["per_event_ns"] = seconds / double(state.iterations()) / double(state.range(0)) * 1e9;
}

// The memory the process holds now (its resident pages), in megabytes.
double ResidentMb() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void YearCriteria(int32_t from) {
  InitHuntParams();
  HuntParams.ReportType = 0;
  HuntParams.Destination = 1;
  HuntBeginDate = from;
  HuntEndDate = from + 364;
  HuntSortOrder = 0;
  HuntSecondSortOrder = -1;
  Listing = TListingState{};
  Listing.ListFromDate = from;
  Listing.ListToDate = from + 364;
  EditorOpener.FormAreaWidth = 800;
  EditorOpener.FormAreaHeight = 600;
}

void BM_ScaleListingYear(benchmark::State& state) {
  ScaleOffice* o = Office(state);
  if (o == nullptr) return;
  TListTarget target;
  double seconds = 0;
  int64_t lines = 0;
  for (auto _ : state) {
    YearCriteria(o->firstDay() + 366);
    const auto t0 = std::chrono::steady_clock::now();
    ClearRunTotals();
    BuildListing(target, '0');
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    lines = target.RptList.Count();
    state.PauseTiming();
    target.RptList.Clear();
    state.ResumeTiming();
  }
  state.counters["lines"] = double(lines);
  PerEvent(state, seconds);
}
BENCHMARK(BM_ScaleListingYear)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ScaleListingWindow(benchmark::State& state) {
  ScaleOffice* o = Office(state);
  if (o == nullptr) return;
  const double before = ResidentMb();
  double seconds = 0, closeSeconds = 0, allocWait = 0, freeSeconds = 0;
  int64_t lines = 0;
  for (auto _ : state) {
    YearCriteria(o->firstDay() + 366);
    const auto t0 = std::chrono::steady_clock::now();
    auto* window = platform::CreateForm<TListScreen>(nullptr);
    window->Show();  // the run and the filling of the list
    platform::PumpEvents();  // the first paint
    lines = int64_t(window->ListLines().size());
    const auto t1 = std::chrono::steady_clock::now();
    window->Close();
    window->Free();
    platform::PumpEvents();
    const auto t2 = std::chrono::steady_clock::now();
    seconds += std::chrono::duration<double>(t2 - t0).count();
    closeSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.PauseTiming();
    size_t size = 0;
    // Until the lines are freed and the memory given back, the UI thread
    // running its events meanwhile, as it does once a window has closed.
    for (auto t = t2; !ListStorageFreed(); t = std::chrono::steady_clock::now()) {
      platform::PumpEvents();
      // Sizes beyond the thread's own cache of freed blocks, which the heap
      // hands out without its lock.
      size = size % 60000 + 1100;
      benchmark::DoNotOptimize(std::make_unique<std::string>(size, 'x'));
      allocWait = std::max(allocWait, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    freeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t2).count();
    state.ResumeTiming();
  }
  state.counters["alloc_wait_ms"] = allocWait * 1e3;
  state.counters["freed_ms"] = freeSeconds / double(state.iterations()) * 1e3;
  state.counters["close_ms"] = closeSeconds / double(state.iterations()) * 1e3;
  state.counters["lines"] = double(lines);
  // The lines are freed after the close, off the UI thread: the memory kept
  // is what remains once that is done.
  WaitForFreedListStorage();
  state.counters["kept_mb"] = ResidentMb() - before;
  PerEvent(state, seconds);
}
BENCHMARK(BM_ScaleListingWindow)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ScaleMonth(benchmark::State& state) {
  ScaleOffice* o = Office(state);
  if (o == nullptr) return;
  platform::TBitmap bmp(640, 480);
  int month = 0;
  double seconds = 0;
  for (auto _ : state) {
    month = (month + 5) % 30;
    const int32_t d = o->firstDay() + 60 + month * 30;
    const auto t0 = std::chrono::steady_clock::now();
    if (!PaintMonthOf(*bmp.Canvas(), d - DayOf(d) + 15).ok()) return state.SkipWithError("read failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  PerEvent(state, seconds);
}
BENCHMARK(BM_ScaleMonth)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScaleWeekSlots(benchmark::State& state) {
  ScaleOffice* o = Office(state);
  if (o == nullptr) return;
  PersonalConfig.WeekLayout = 1;
  platform::TBitmap bmp(636, 455);
  TWeekPlacement p;
  int week = 0;
  double seconds = 0;
  for (auto _ : state) {
    week = (week + 3) % 140;
    const auto t0 = std::chrono::steady_clock::now();
    if (!PaintWeekOf(*bmp.Canvas(), o->firstDay() + 60 + week * 7, p).ok()) return state.SkipWithError("read failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  PersonalConfig.WeekLayout = 0;
  PerEvent(state, seconds);
}
BENCHMARK(BM_ScaleWeekSlots)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
