#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "admin/eventcsv.h"
#include "admin/exchange.h"
#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/recur.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kScheduled = 100000;

// The import command storing `lines` own-layout lines into a schedule of
// 100,000 events: each line checked against the records of the file (read
// once, then only what other stations appended since, once per batch),
// stored in batches that hold the schedule's lock and its files open. The
// schedule is made anew before each run.
void BM_ImportEventFileStored(benchmark::State& state) {
  const int32_t lines = int32_t(state.range(0));
  bench::NobodyToAsk();
  bench::BenchDir dir("exchange");
  if (!dir.made()) {
    state.SkipWithError("no directory");
    return;
  }
  const int first = DayNumberOfDate(2004, 1, 1);
  State.DecimalSep = '.';
  std::string text;
  for (int32_t i = 0; i < lines; ++i) {
    TEventRecord rec;
    ClearEventRecord(rec);
    rec.BeginDate = rec.EndDate = int16_t(first + i % 1095);
    rec.EventType = 'A';
    rec.BeginTime = int16_t(800 + i % 10 * 100);
    rec.Description[0] = "Imported line " + std::to_string(i);
    text += EventCsvText(rec, rec.BeginDate, true);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir.str());
    std::filesystem::create_directories(dir.str());
    if (!test::WriteLargeSchedule(dir.SchedDaf(), kScheduled, first, 1095, 7, first + 500)) {
      state.SkipWithError("the schedule could not be written");
      return;
    }
    Paths.DataDir = dir.str();
    if (!SetDataDirPaths() || !SetUserPaths("JS")) std::abort();
    State.LogMode = false;
    State.OnNetwork = false;
    State.Today = State.SelectedDay = first + 500;
    State.CurrentUserInitials = "JS";
    MainConfig.EmployeeInitials[0] = "JS";
    const char* types[] = {"Appointment", "Meeting", "Order", "Deadline"};
    for (size_t i = 0; i < 4; ++i) Tables.EventTypeNames[i] = types[i];
    if (!BuildRecurTable().ok()) std::abort();
    state.ResumeTiming();
    const TImportTally t = ImportEventText(text, TEventImportOptions{});
    if (t.Stored != lines) state.SkipWithError("lines were not stored");
    benchmark::DoNotOptimize(t.Stored);
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ImportEventFileStored)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calvenor
