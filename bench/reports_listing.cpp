// The listing scan on a generated office: a schedule of 100,000 events over
// three years (about one in fifty recurring), 36 monthly logs of 5,000 items
// and 200 categories. A year's listing and a month's listing of the
// schedule, and a month of the log, each beside its floor: the bytes the
// scan must touch read once with plain reads (the whole index once and every
// record the index places in the period once). Counters: the lines made,
// the floor's time and bytes, and the listing's time as a multiple of the
// floor's (ratio). LISTING_TYPE=<n> in the environment runs report type n.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/categories.h"
#include "events/recur.h"
#include "platform/files.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listtotals.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

constexpr int32_t kEvents = 100000;
constexpr int32_t kLogItems = 5000;

class ListingOffice {
 public:
  static ListingOffice& Get() {
    static ListingOffice office;
    return office;
  }
  bool ok() const { return ok_; }
  int firstDay() const { return first_day_; }

  void Use() const {
    Paths.DataDir = dir_.str();
    (void)SetDataDirPaths();  // the benchmark directory is short
    State.LogMode = false;
    State.Today = first_day_ + 400;
    const char* types[] = {"Appointment", "Birthday", "Call",  "Deadline", "Errand", "Follow-up",
                           "Gathering",   "Holiday",  "Time",  "Deposit",  "Cheque", "Ledger",
                           "Meal",        "Note",     "Overdue", "Punch",  "Quote"};
    for (size_t i = 0; i < 17; ++i) Tables.EventTypeNames[i] = types[i];
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (size_t m = 0; m < 12; ++m) Tables.MonthAbbrevs[m] = months[m];
  }

 private:
  ListingOffice() {
    bench::NobodyToAsk();
    if (!dir_.made()) return;
    first_day_ = DayNumberOfDate(2004, 1, 1);
    State.Today = first_day_ + 400;
    Use();
    ok_ = test::WriteLargeSchedule(dir_.SchedDaf(), kEvents, first_day_, 3 * 365, 7, State.Today);
    for (int m = 0; m < 36 && ok_; ++m) {
      const int year = 2004 + m / 12, month = m % 12 + 1;
      const int first = DayNumberOfDate(year, month, 1);
      ok_ = test::WriteLargeSchedule(LogFilePath(dir_.str(), year, month), kLogItems, first,
                                     DaysInMonth(month, year), 100 + uint32_t(m), State.Today);
    }
    std::string cats;
    for (int i = 0; i < 200; ++i) {
      TCategoryRecord c;
      c.Code = "CAT" + std::to_string(i);
      c.TypeLetter = 'T';
      const auto b = EncodeRecord(c);
      cats.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    ok_ = ok_ && platform::ReplaceFile(dir_.str() + "/CATGRY.DAF", cats).ok();
    Use();
    ok_ = ok_ && BuildRecurTable().ok();
  }

  bench::BenchDir dir_{"listingbench"};
  int first_day_ = 0;
  bool ok_ = false;
};

// The floor: the whole .DAI once and every record whose slot reaches into
// the period once, with plain reads (recurring events come from the
// recurring-event table in memory). Returns the bytes read.
int64_t ReadFloor(const std::string& daf, int32_t from, int32_t to) {
  platform::File index, data;
  if (!index.Open(CalCompanionPath(daf, "DAI"), platform::OpenMode::kRead).ok()) return 0;
  if (!data.Open(daf, platform::OpenMode::kRead).ok()) return 0;
  int64_t size = 0;
  if (!index.Size(size).ok()) return 0;
  std::vector<uint8_t> dai(size_t(size), 0);
  size_t got = 0;
  (void)index.ReadAt(0, dai.data(), dai.size(), &got);  // a short .DAI reads what it holds
  int64_t bytes = int64_t(got);
  const size_t blocks = got / IndexBlockSize;
  std::vector<uint8_t> rec(kCalRecordSize);
  for (size_t b = 0; b < blocks; ++b) {
    const uint8_t* block = dai.data() + b * IndexBlockSize;
    for (int s = 0; s < kIndexSlots; ++s) {
      const int16_t start = int16_t(block[2 * s] | (block[2 * s + 1] << 8));
      const uint8_t span = block[8192 + s];
      const bool hit = start > 0 && (span == 255 || start + span >= from) && start <= to;
      if (!hit) continue;
      const int32_t n = int32_t(b) * kIndexSlots + s + 1;
      if (data.ReadAt(int64_t(n) * kCalRecordSize, rec.data(), rec.size()).ok()) bytes += kCalRecordSize;
    }
  }
  return bytes;
}

double TimeFloor(const std::string& daf, int32_t from, int32_t to, int64_t& bytes) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    bytes = ReadFloor(daf, from, to);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void RunListing(benchmark::State& state, int32_t from, int32_t to, bool log) {
  ListingOffice& office = ListingOffice::Get();
  if (!office.ok()) return state.SkipWithError("no office");
  office.Use();
  State.LogMode = log;
  InitHuntParams();
  if (std::getenv("LISTING_TYPE")) HuntParams.ReportType = uint8_t(std::atoi(std::getenv("LISTING_TYPE")));
  Listing = TListingState{};
  Listing.ListFromDate = from;
  Listing.ListToDate = to;
  TListTarget target;
  int64_t lines = 0;
  double elapsed = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    ClearRunTotals();
    BuildListing(target, '0');
    lines = target.RptList.Count();
    elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const std::string daf = log ? LogFilePath(Paths.DataDir.view(), YearOf(from), MonthOf(from)) : Paths.SchedPath.str();
  int64_t bytes = 0;
  const double floor = TimeFloor(daf, from, to, bytes);
  state.counters["lines"] = double(lines);
  state.counters["floor_ms"] = floor * 1000;
  state.counters["bytes_read"] = double(bytes);
  // How many times the floor the listing takes.
  state.counters["ratio"] = elapsed / double(state.iterations()) / floor;
  State.LogMode = false;
}

void BM_ListingScheduleYear(benchmark::State& state) {
  const int first = ListingOffice::Get().firstDay() + 366;
  RunListing(state, first, first + 364, false);
}
BENCHMARK(BM_ListingScheduleYear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListingScheduleMonth(benchmark::State& state) {
  const int first = DayNumberOfDate(2005, 3, 1);
  RunListing(state, first, first + 30, false);
}
BENCHMARK(BM_ListingScheduleMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListingLogMonth(benchmark::State& state) {
  const int first = DayNumberOfDate(2005, 3, 1);
  RunListing(state, first, first + 30, true);
}
BENCHMARK(BM_ListingLogMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace calvenor
