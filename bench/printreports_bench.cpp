// Printed reports and the project ID change on a generated office.
//
// BM_MonthCalendarPage: one month page from a month's listing to a PDF
// file: the day spool files of a busy month (twenty lines a day, one in
// four in red, one in ten bold) are there,
// as the listing builder leaves them; the page is begun, framed, headed,
// filled from the spools and ended (the PDF written). Target: under 30 ms.
//
// BM_ProjectReKey: moving a project's entries to a new ID after the card
// was renamed, over a schedule of 100,000 events and 36 monthly logs of
// 5,000 items, one in a hundred entries keyed to the project. Each
// iteration moves them there and back. Target: under 200 ms a move.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "cards/projrekey.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listlines.h"
#include "reports/listrun.h"
#include "reports/printcals.h"
#include "reports/printservices.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

void UseNames() {
  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  for (size_t m = 0; m < 12; ++m) {
    Tables.MonthNames[m] = months[m];
    Tables.MonthAbbrevs[m] = std::string(months[m]).substr(0, 3);
  }
  const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  for (size_t i = 0; i < 7; ++i) Tables.DayNames[i] = days[i];
}

void BM_MonthCalendarPage(benchmark::State& state) {
  bench::NobodyToAsk();
  bench::EnsureApplication();
  static bench::BenchDir dir("monthpage");
  if (!dir.made()) return state.SkipWithError("no directory");
  Paths.DataDir = dir.str();
  State.CurrentUserInitials = "JS";
  State.Today = DayNumberOfDate(2005, 3, 10);
  UseNames();
  HuntParams = THuntParams{};
  HuntParams.ReportType = 3;
  HuntParams.Destination = 2;
  Listing.ListFromDate = DayNumberOfDate(2005, 3, 1);
  Listing.ListToDate = DayNumberOfDate(2005, 3, 31);
  Listing.PageLines = 111;
  ListRun.PrintFontSize = 4;
  platform::TPrinter* printer = platform::Printer();
  printer->SetOutputFile(dir.str() + "/MONTH.PDF");
  Listing.LineHeight = printer->PageHeight() / 120;
  for (int32_t d = Listing.ListFromDate; d <= Listing.ListToDate; ++d) {
    platform::File file;
    if (!CreateSpoolFile(DaySpoolPath(d), file).ok()) return state.SkipWithError("no spool");
    for (int k = 1; k <= 20; ++k) {
      const std::string text = " 9:00A-10:00A JS  Meeting number " + std::to_string(k);
      // Mostly plain lines in the type colours; a highlighted (bold) one in ten.
      const std::string color = k % 4 == 0 ? "255       " : "          ";
      std::string record = text + std::string(216 - text.size(), ' ') + "        " + color + char(k % 10 == 0 ? 1 : 0);
      if (!WriteSpoolRecord(file, record).ok()) return state.SkipWithError("no spool");
    }
    (void)file.Close();
  }
  for (auto _ : state) {
    if (!printer->BeginDoc()) return state.SkipWithError("no PDF");
    printer->FitCanvasFont();
    PrintPageHeader();
    PrintReportTitle();
    PrintEventList();
    PrintMonthCalendar('M');
    printer->EndDoc();
  }
}
BENCHMARK(BM_MonthCalendarPage)->Unit(benchmark::kMillisecond)->UseRealTime();

class ReKeyOffice {
 public:
  static ReKeyOffice& Get() {
    static ReKeyOffice office;
    return office;
  }
  bool ok() const { return ok_; }
  void Use() const {
    Paths.DataDir = dir_.str();
    (void)SetDataDirPaths();
    State.CurrentUserInitials = "JS";
  }

 private:
  ReKeyOffice() {
    bench::NobodyToAsk();
    if (!dir_.made()) return;
    const int first = DayNumberOfDate(2004, 1, 1);
    State.Today = first + 400;
    Use();
    auto keyed = [](int32_t n, TEventRecord& rec) {
      if (n % 100 == 0) rec.ProjectNum = "ACME";
    };
    ok_ = test::WriteLargeSchedule(dir_.SchedDaf(), 100000, first, 3 * 365, 7, State.Today, keyed);
    for (int m = 0; m < 36 && ok_; ++m) {
      const int year = 2004 + m / 12, month = m % 12 + 1;
      ok_ = test::WriteLargeSchedule(LogFilePath(dir_.str(), year, month), 5000, DayNumberOfDate(year, month, 1),
                                     DaysInMonth(month, year), 100 + uint32_t(m), State.Today, keyed);
    }
  }
  bench::BenchDir dir_{"rekeybench"};
  bool ok_ = false;
};

void BM_ProjectReKey(benchmark::State& state) {
  ReKeyOffice& office = ReKeyOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  bool there = false;
  int64_t moved = 0;
  for (auto _ : state) {
    const char* from = there ? "ACME2" : "ACME";
    const char* to = there ? "ACME" : "ACME2";
    const TReKeyCount s = ReKeySchedule(Paths.SchedPath.view(), from, to);
    const TReKeyCount l = ReKeyLogs(Paths.DataDir.view(), from, to);
    moved += s.Moved + l.Moved;
    if (s.Failed + l.Failed > 0 || s.LockBusy || l.LockBusy) return state.SkipWithError("a move failed");
    there = !there;
  }
  state.counters["entries"] = benchmark::Counter(double(moved) / double(state.iterations()));
}
BENCHMARK(BM_ProjectReKey)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
