// The listing window on a schedule of 100,000 events over three years:
// from the Hunt dialog's OK (the run called with the stored criteria) to the
// window showing a year's listing, and the first paint of a window holding
// a long listing (the lines the window shows are drawn from memory: no
// record is read while painting). Counters: the lines of the listing, and
// the page faults of a Hunt OK (memory the run touches for the first time:
// each fault costs as much as thousands of instructions).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

#include "bench/benchdir.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "platform/application.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listrun.h"
#include "reports/listscrn.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kEvents = 100000;

class WindowOffice {
 public:
  static WindowOffice& Get() {
    static WindowOffice office;
    return office;
  }
  bool ok() const { return ok_; }
  int firstDay() const { return first_day_; }
  void Use() const {
    Paths.DataDir = dir_.str();
    (void)SetDataDirPaths();
    State.LogMode = false;
    State.Today = first_day_ + 400;
    const char* types[] = {"Appointment", "Birthday", "Call", "Deadline", "Errand", "Follow-up", "Gathering",
                           "Holiday",     "Time",     "Deposit", "Cheque", "Ledger", "Meal",     "Note",
                           "Overdue",     "Punch",    "Quote"};
    for (size_t i = 0; i < 17; ++i) Tables.EventTypeNames[i] = types[i];
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (size_t m = 0; m < 12; ++m) Tables.MonthAbbrevs[m] = months[m];
  }

 private:
  WindowOffice() {
    bench::NobodyToAsk();
    if (!dir_.made()) return;
    first_day_ = DayNumberOfDate(2004, 1, 1);
    State.Today = first_day_ + 400;
    Use();
    ok_ = test::WriteLargeSchedule(dir_.SchedDaf(), kEvents, first_day_, 3 * 365, 7, State.Today);
    ok_ = ok_ && BuildRecurTable().ok();
  }
  bench::BenchDir dir_{"listscrnbench"};
  int first_day_ = 0;
  bool ok_ = false;
};

// The page faults of this process so far.
int64_t PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t(usage.ru_minflt) + int64_t(usage.ru_majflt);
}

void Criteria(int type, int32_t from, int32_t to) {
  InitHuntParams();
  HuntParams.ReportType = uint8_t(type);
  HuntParams.Destination = 1;
  HuntBeginDate = from;
  HuntEndDate = to;
  HuntSortOrder = 0;
  HuntSecondSortOrder = -1;
  Listing = TListingState{};
  EditorOpener.FormAreaWidth = 800;
  EditorOpener.FormAreaHeight = 600;
}

// Hunt OK to the listing window shown and painted: a year of the schedule.
void BM_HuntOkToListingYear(benchmark::State& state) {
  bench::EnsureApplication();
  WindowOffice& office = WindowOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  const int first = office.firstDay() + 366;
  int64_t lines = 0, faults = 0;
  for (auto _ : state) {
    Criteria(0, first, first + 364);
    const int64_t faultsBefore = PageFaults();
    auto* window = platform::CreateForm<TListScreen>(nullptr);
    window->Show();  // the run and the filling of the list
    platform::PumpEvents();  // the first paint
    faults += PageFaults() - faultsBefore;
    lines = int64_t(window->ListLines().size());
    state.PauseTiming();
    window->Free();
    platform::PumpEvents();
    state.ResumeTiming();
  }
  state.counters["lines"] = double(lines);
  state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HuntOkToListingYear)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first paint of a window holding at least 65,000 lines (a plain
// listing of the whole schedule).
void BM_ListingFirstPaint(benchmark::State& state) {
  bench::EnsureApplication();
  WindowOffice& office = WindowOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  Criteria(1, office.firstDay(), office.firstDay() + 3 * 365);
  auto* window = platform::CreateForm<TListScreen>(nullptr);
  window->Show();
  platform::PumpEvents();
  const int64_t lines = int64_t(window->ListLines().size());
  if (lines < 65000) state.SkipWithError("the listing is shorter than 65,000 lines");
  for (auto _ : state) {
    window->RptList->Repaint();
    platform::PumpEvents();
  }
  state.counters["lines"] = double(lines);
  window->Free();
  platform::PumpEvents();
}
BENCHMARK(BM_ListingFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
