#include <benchmark/benchmark.h>

#include <string>

#include "admin/eventcsv.h"
#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/dates.h"
#include "core/shared.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kScheduled = 100000;
constexpr int32_t kLines = 100000;

// A schedule of 100,000 events and an own-layout file of 100,000 other
// events, made once per run.
class ImportData {
 public:
  static ImportData& Get() {
    static ImportData data;
    return data;
  }
  bool ok() const { return ok_; }
  const std::string& Sched() const { return sched_; }
  const std::string& Text() const { return text_; }

 private:
  ImportData() {
    bench::NobodyToAsk();
    if (!dir_.made()) return;
    sched_ = dir_.SchedDaf();
    const int first = DayNumberOfDate(2004, 1, 1);
    ok_ = test::WriteLargeSchedule(sched_, kScheduled, first, 1095, 7, first + 500);
    State.DecimalSep = '.';
    for (int32_t i = 0; i < kLines; ++i) {
      TEventRecord rec;
      ClearEventRecord(rec);
      rec.BeginDate = rec.EndDate = int16_t(first + i % 1095);
      rec.EventType = 'A';
      rec.BeginTime = int16_t(800 + i % 10 * 100);
      rec.Description[0] = "Imported line " + std::to_string(i);
      rec.Amount = i * 0.25;
      text_ += EventCsvText(rec, rec.BeginDate, true);
    }
  }

  bench::BenchDir dir_{"eventcsv"};
  std::string sched_;
  std::string text_;
  bool ok_ = false;
};

// The import of 100,000 own-layout lines against a schedule of 100,000
// events: the duplicate index read in one pass, then every line parsed,
// checked and added (the storing itself is not part of it).
void BM_ImportEventLines(benchmark::State& state) {
  ImportData& d = ImportData::Get();
  if (!d.ok()) {
    state.SkipWithError("the schedule could not be written");
    return;
  }
  for (auto _ : state) {
    TEventDuplicateIndex index;
    if (!index.Load(d.Sched()).ok()) {
      state.SkipWithError("the schedule could not be read");
      return;
    }
    TImportReader reader(d.Text(), true);
    int64_t imported = 0;
    while (!reader.AtEnd()) {
      TEventRecord rec;
      if (ImportCalendarLine(reader, &index, rec).Verdict == TImportVerdict::kImported) {
        index.Add(rec);
        ++imported;
      }
    }
    if (imported != kLines) state.SkipWithError("lines were lost");
    benchmark::DoNotOptimize(imported);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ImportEventLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
