// The event writer on a month's log of 100,000 items and a project file of
// 20,000 cards: a new log item written with its index entry, its card
// posting and its account posting, all locks taken and released, as the
// editor's OK does; beside it the append alone under the log lock, so the
// result reads as what the postings and locks add to the record write.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchdir.h"
#include "core/calfiles.h"
#include "core/locks.h"
#include "events/writer.h"
#include "tests/events/office.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kItems = 100000;
constexpr uint32_t kCards = 20000;

class LargeOffice {
 public:
  static LargeOffice& Get() {
    static LargeOffice office;
    return office;
  }
  bool ok() const { return ok_; }
  void Use() const { test::SignInToOffice(dir_.str(), "AB"); }
  std::string march() const { return test::OfficeLogPath(1); }

 private:
  LargeOffice() {
    if (!dir_.made()) return;
    bench::NobodyToAsk();
    test::MakeOfficeFiles(dir_.str());
    test::WriteSampleCardSet(dir_.str(), "PROJ", kCards);
    ok_ = test::WriteLargeSchedule(test::OfficeLogPath(1), kItems, DayNumberOfDate(2005, 3, 1), 31, 5, State.Today);
  }

  bench::BenchDir dir_{"writerbench"};
  bool ok_ = false;
};

// A fee on the last card of the file, posted to two accounts.
TEventRecord Fee(int i) {
  TEventRecord rec = test::OfficeLogItem(9, DayNumberOfDate(2005, 3, 1 + i % 28), 10 + i % 90, "C" + std::to_string(kCards),
                                         "bench fee");
  rec.Hours = 1.5;
  rec.GL1Sign = "+";
  rec.GL1 = "FEES";
  rec.GL2Sign = "-";
  rec.GL2 = "CASH";
  return rec;
}

void BM_WriteLogItemWithPostings(benchmark::State& state) {
  LargeOffice& office = LargeOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  int i = 0;
  for (auto _ : state) {
    if (!test::WriteNewItem(Fee(i++), true)) return state.SkipWithError("not written");
  }
}
BENCHMARK(BM_WriteLogItemWithPostings)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AppendLogItemAlone(benchmark::State& state) {
  LargeOffice& office = LargeOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  int i = 0;
  int32_t n = 0;
  for (auto _ : state) {
    Records.EventRec = Fee(i++);
    Lock("LOG", "BAPP");
    const IoStatus st = AppendCalRecord(office.march(), "BAPP", n);
    Unlock("LOG");
    if (!st.ok()) return state.SkipWithError("append failed");
  }
}
BENCHMARK(BM_AppendLogItemAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
