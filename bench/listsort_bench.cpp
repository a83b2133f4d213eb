// The sort of a day's listing lines (TReportList::SortAdded, as a listing
// calls it at the end of each day), on lines made like those of a year's
// listing of a large office: keys of the day with begin and end times on
// the hour or half hour, a share of untimed entries and of entries begun on
// an earlier day, an entry's first line and its continuation lines (which
// agree with other entries' continuation lines in all of their first 40
// columns where their keys and line counts agree), the entries added in no
// order, each entry's lines one after the other as the listing adds them. The
// argument is the day's lines: about 1,000 a day in the scale benchmark's
// office of 100,000 events, about 18,000 in an office of a million events
// with many people. Counter: ns_per_line, the sort's processor time per
// line.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/textutil.h"
#include "reports/listlines.h"

namespace calvenor {
namespace {

// v in n digits, zeros in front.
std::string Digits(long v, int n) { return ZeroPad(std::to_string(v), int8_t(-n)); }

// A day's lines (day number `day`), in an order the scan might add them.
std::vector<TListItem> DayLines(int32_t day, size_t n, std::mt19937& rng) {
  static const char* const kTimes[] = {"0900", "0930", "1000", "1200", "1230", "1300", "1500", "1600", "1630"};
  std::vector<std::vector<TListItem>> entries;
  size_t lines = 0;
  int32_t rec = 1;
  while (lines < n) {
    const bool untimed = rng() % 5 < 2;
    const int32_t begin = rng() % 20 == 0 ? day - int32_t(rng() % 300) : day;
    const std::string beginTime = untimed ? "2900" : kTimes[rng() % 9];
    const std::string endTime = untimed ? "0000" : Digits(std::stol(beginTime) + 100 * long(1 + rng() % 4), 4);
    const int32_t end = rng() % 10 == 0 ? day + int32_t(rng() % 20) : day;
    const std::string key = Digits(day, 6) + Digits(begin, 6) + beginTime + endTime + Digits(end, 6) +
                            (rng() % 8 == 0 ? "1z" : "2 ") + Digits(long(rng() % 250), 3);
    const size_t further = rng() % 3;
    entries.emplace_back();
    for (size_t k = 0; k <= further && lines < n; ++k, ++lines) {
      TListItem item;
      item.Tail = TLineTail::kEntry;
      item.RecNum = rec;
      item.Object = int32_t(lines);
      std::string text = key + (k == 0 ? "A1" : "B2");
      text += k == 0 ? "E*            " + Digits(day % 28 + 1, 2) + " Dec 25  9:00A-12:30P " : std::string(30, ' ');
      text += "Line " + std::to_string(rng() % 100000) + " of the entry";
      text.resize(170, ' ');
      item.TailAt = 170;
      item.Text = text;
      entries.back().push_back(std::move(item));
    }
    ++rec;
  }
  // The entries in no order, each entry's lines one after the other.
  std::shuffle(entries.begin(), entries.end(), rng);
  std::vector<TListItem> out;
  out.reserve(n);
  for (std::vector<TListItem>& entry : entries)
    for (TListItem& item : entry) out.push_back(std::move(item));
  return out;
}

void BM_ListSortDay(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  std::mt19937 rng(63);
  constexpr int kDays = 8;  // sorted in turn, each after the day before them all
  std::vector<std::vector<TListItem>> days;
  for (int d = 0; d <= kDays; ++d) days.push_back(DayLines(15000 + d, n, rng));
  TReportList list;
  int day = 0;
  for (auto _ : state) {
    // The day before in the list, sorted; the day's lines added after it.
    state.PauseTiming();
    list.Clear();
    for (const TListItem& item : days[0]) list.Add(item);
    list.SortAdded();
    for (const TListItem& item : days[size_t(1 + day % kDays)]) list.Add(item);
    state.ResumeTiming();
    list.SortAdded();
    ++day;
  }
  benchmark::DoNotOptimize(list.At(0));
  state.counters["ns_per_line"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListSortDay)->Arg(1000)->Arg(18000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace calvenor
