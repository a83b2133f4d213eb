/*
 * Measures a whole month's bill run over generated data. The setup fills the global paths, state
 * and configuration, then writes a bill format, a set of project cards and one month's log into a
 * temporary directory. The timed loop bills the cards one after another through RunCardBill and
 * closes the print job once after the last. The cards and the log have to be on disk before the
 * loop starts, since the bills are made from them.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "cards/billprint.h"
#include "cards/listpages.h"
#include "cards/projtrans.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "events/billing.h"
#include "platform/printer.h"
#include "tests/fixtures/bulkcalset.h"
#include "tests/fixtures/cardfixture.h"

namespace calvenor {
namespace {

constexpr const char* kBillFormat =
    "|FONTNAME \"Courier New\"\r\n|LINEHEIGHT 90\r\n|LINES 66\r\nBill for ~D\r\n|TRANS=TEP\r\n"
    "~2xxxxxx ~axxxxxxxxxxxxxxxxxxxxxxxxxxxxx ~hxxxxxxxxx\r\n"
    "Previous balance     ~2\r\nFees                 ~3\r\nCosts                ~4\r\n"
    "Payments             ~5\r\nAmount due           ~8\r\n";

// A month's bills printed to a PDF for range(0) project cards whose
// range(1) entries (time, expenses and payments, spread over the cards and
// the days) lie in that month's log: each card's bill walks the month, marks
// its entries billed and posts the bill. Counter "index reads": how many
// times a month's index was read in the whole run (1: once for all cards).
void BM_MonthBillRunToPdf(benchmark::State& state) {
  bench::NobodyToAsk();
  bench::EnsureApplication();
  bench::BenchDir dir("billing");
  // Static, so the texts are loaded once although the function runs again for each set of
  // arguments.
  static const bool texts = LoadTexts(std::string(CALVENOR_SOURCE_DIR) + "/resources/NOTICES.TXT");
  if (!texts) state.SkipWithError("no texts");
  FillNameTables();
  Paths = TPathTable{};
  Paths.DataDir = dir.str();
  if (!SetDataDirPaths()) state.SkipWithError("no data directory");
  State.CurrentUserInitials = "ABC";
  const int first = DayNumberOfDate(2024, 3, 1);
  State.Today = DayNumberOfDate(2024, 3, 31);
  MainConfig = TMainConfig{};
  if (!WriteMainConfig("bench")) state.SkipWithError("no configuration");
  // The temporary stream closes at the end of this statement, so the format is complete on disk
  // before any bill needs it.
  std::ofstream(dir.str() + "/BILFMT1.DAB", std::ios::binary) << kBillFormat;
  const int cards = int(state.range(0));
  const int entries = int(state.range(1));
  std::vector<TCardRecord> set;
  for (int i = 1; i <= cards; ++i) {
    TCardRecord c = test::NewCard("P" + std::to_string(10000 + i), "Client " + std::to_string(i));
    c.DateOpened = int16_t(first - 100);
    // The last period ends on the day before the log's month, 29 February 2024, so the March
    // entries fall after it.
    c.BillPeriodEnds[0] = int16_t(first - 1);
    set.push_back(c);
  }
  test::WriteCardSet(dir.str(), "PROJ", set);
  Cards.CardFileKind = kProjectCards;
  AssignCardFiles();
  {
    test::BulkCalSet log(LogFilePath(dir.str(), 2024, 3), first);
    for (int n = 0; n < entries; ++n) {
      TEventRecord e;
      ClearEventRecord(e);
      e.ProjectNum = set[size_t(n % cards)].CardId;
      // The test for 10 comes first, so a multiple of both is type 11: n = 30 gives 11, n = 9
      // gives 10, n = 7 gives 9.
      const int type = n % 10 == 0 ? 11 : n % 3 == 0 ? 10 : 9;
      e.EventType = EventTypeLetter(type);
      // The day moves on once every card has had an entry. With 1000 cards, n = 2500 is the third
      // day; n = 31000 wraps back to the first.
      e.BeginDate = e.EndDate = int16_t(first + (n / cards) % 31);
      e.Amount = Real48(10.0 + n % 90);
      e.Description[0] = "Work on the matter, item " + std::to_string(n);
      log.Add(e);
    }
    if (!log.Finish()) state.SkipWithError("no log");
  }
  FormEntries.ProjectTransactions = &ListProjectTransactions;
  TBillRequest request;
  request.ReportType = 0;
  request.Mode = kNewBill;
  request.StatementDate = State.Today;
  request.Destination = int(state.range(2));
  platform::Printer()->SetOutputFile(dir.str() + "/BILLS.PDF");
  int reads = 0;
  for (auto _ : state) {
    // Dropped inside the loop, so the timing includes building the maps afresh.
    ForgetTransactionMaps();
    for (int n = 1; n <= cards; ++n)
      if (RunCardBill(n, request).Status != TBillStatus::kPrinted) state.SkipWithError("a bill was not made");
    EndListPrintJob();
    reads = TransactionIndexReads();
  }
  // The hook is global and would otherwise stay set for later benchmarks.
  FormEntries.ProjectTransactions = nullptr;
  state.counters["index reads"] = reads;
  state.SetItemsProcessed(state.iterations() * cards);
}
// One iteration, because a run marks its entries billed and the data is written only once, before
// the loop.
BENCHMARK(BM_MonthBillRunToPdf)
    ->Args({1000, 50000, 2})
    ->Args({1000, 50000, 1})
    ->Args({100, 5000, 2})  // a smaller run, for instruction counts
    ->Args({100, 5000, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace calvenor
