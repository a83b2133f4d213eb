// Moves and done marks on a schedule of 100,000 events, and taking back a
// zip whose log copy lies at the end of a month's log of 100,000 items: each
// reads and writes a few records under its locks, whatever the size of the
// files, except the search for the log copy, which reads the month once.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/kinds.h"
#include "events/moves.h"
#include "events/recur.h"
#include "tests/events/office.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kEvents = 100000;

class MovesOffice {
 public:
  static MovesOffice& Get() {
    static MovesOffice office;
    return office;
  }
  bool ok() const { return ok_; }
  void Use() const {
    test::SignInToOffice(dir_.str(), "AB");
    (void)BuildRecurTable();  // a failure shows as a wrong count in the benchmark's checks
  }
  int32_t linkedCopy() const { return linked_; }
  const TEventRecord& zipped() const { return zipped_; }
  const TEventRecord& logCopy() const { return copy_; }

 private:
  MovesOffice() {
    if (!dir_.made()) return;
    bench::NobodyToAsk();
    test::MakeOfficeFiles(dir_.str());
    const int first = DayNumberOfDate(2005, 2, 1);
    ok_ = test::WriteLargeSchedule(Paths.SchedPath.str(), kEvents, first, 89, 7, State.Today) &&
          test::WriteLargeSchedule(test::OfficeLogPath(1), kEvents, DayNumberOfDate(2005, 3, 1), 31, 9, State.Today);
    // A schedule event zipped into March: its log copy is the last item.
    zipped_ = test::OfficeScheduleItem(State.Today, "zipped", {"AB"});
    zipped_.EntryTime = 1234;
    copy_ = zipped_;
    copy_.Payee = "AB" + std::to_string(zipped_.EntryDate) + "1234";
    copy_.EventType = EventTypeLetter(etTime);
    Records.EventRec = copy_;
    ok_ = ok_ && AppendCalRecord(test::OfficeLogPath(1), "BZIP", linked_).ok();
  }

  bench::BenchDir dir_{"movesbench"};
  bool ok_ = false;
  int32_t linked_ = 0;
  TEventRecord zipped_;
  TEventRecord copy_;
};

void BM_MoveScheduleEvent(benchmark::State& state) {
  MovesOffice& office = MovesOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  int i = 0;
  for (auto _ : state) {
    const int32_t r = 1 + (i * 7919) % (kEvents - 1);
    if (!ReadCalRecord(Paths.SchedPath.view(), r, "BMV").ok()) return state.SkipWithError("a record could not be read");
    if (Records.EventRec.Recurring != 0 || !Records.EventRec.PlanName.empty()) {
      ++i;
      continue;
    }
    MoveContext = TMoveContext{};
    MoveContext.DragSourceDay = Records.EventRec.BeginDate;
    State.SelectedDay = Records.EventRec.BeginDate;
    if (!MoveEvent(r, State.Today + i % 20, 0, false)) return state.SkipWithError("not moved");
    ++i;
  }
}
BENCHMARK(BM_MoveScheduleEvent)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ToggleDoneMark(benchmark::State& state) {
  MovesOffice& office = MovesOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  Records.EventRec = test::OfficeScheduleItem(State.Today + 3, "done and undone", {"AB"});
  int32_t r = 0;
  if (!AppendCalRecord(Paths.SchedPath.view(), "BDN", r).ok()) return state.SkipWithError("no event");
  for (auto _ : state) {
    if (!ToggleEventDone(r, 'M', false, State.Today + 3, true)) return state.SkipWithError("not marked");
  }
}
BENCHMARK(BM_ToggleDoneMark)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TakeBackZipInALargeLog(benchmark::State& state) {
  MovesOffice& office = MovesOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  for (auto _ : state) {
    state.PauseTiming();
    Records.EventRec = office.logCopy();
    if (!WriteCalRecord(test::OfficeLogPath(1), office.linkedCopy(), "BZW").ok()) {
      state.SkipWithError("the linked copy could not be put back");
      break;
    }
    Records.EventRec = office.zipped();
    state.ResumeTiming();
    if (DeleteLinkedLogEntry() != TLinkedCopyUndo::kTakenBack) return state.SkipWithError("not found");
  }
}
BENCHMARK(BM_TakeBackZipInALargeLog)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
