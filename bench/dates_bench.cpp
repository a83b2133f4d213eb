/*
 * Times the formatting and parsing of dates, with the sample days and texts prepared before the
 * timed loops. Each benchmark first sets the shared month names and style flags, so values left by
 * an earlier one don't count.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/dates.h"
#include "core/shared.h"

namespace calvenor {
namespace {

void UseEnglishMonths() {
  static const char* const names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  for (int m = 0; m < 12; ++m) {
    Tables.MonthNames[size_t(m)] = names[m];
    // "September" gives "Sep"; "May" stays whole.
    Tables.MonthAbbrevs[size_t(m)] = std::string(names[m]).substr(0, 3);
  }
  PersonalConfig.DateStyleDots = 0;
  PersonalConfig.EuroTimes = 0;
}

// Days spread over the whole range, so that every month and year length is met.
std::vector<int32_t> SampleDays() {
  std::vector<int32_t> days;
  // The last day is 4095 * 7 = 28,665 days after the first, about 78 years.
  for (int32_t d = kFirstEnteredDay; days.size() < 4096; d += 7) days.push_back(d);
  return days;
}

void BM_FormatDate(benchmark::State& state) {
  UseEnglishMonths();
  const bool longMonth = state.range(0) != 0;
  const std::vector<int32_t> days = SampleDays();
  size_t i = 0;
  // The mask wraps the index, 4096 giving 0 again; it fits only while SampleDays returns 4,096
  // days, a power of two.
  for (auto _ : state) benchmark::DoNotOptimize(FormatDate(days[i++ & 4095], longMonth, longMonth));
}
BENCHMARK(BM_FormatDate)->Arg(0)->Arg(1);

void BM_ParseDate(benchmark::State& state) {
  UseEnglishMonths();
  std::vector<std::string> texts;
  for (int32_t d : SampleDays()) {
    texts.push_back(state.range(0) != 0 ? FormatNumericDate(d) : FormatDate(d, true, true));
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ParseDate(texts[i++ & 4095], "", false));
}
// 0: "5 March 1997"; 1: "3/5/97".
BENCHMARK(BM_ParseDate)->Arg(0)->Arg(1);

void BM_ParseDateWithReference(benchmark::State& state) {
  UseEnglishMonths();
  // This text has no year, so a full date goes in beside it as the reference.
  for (auto _ : state) benchmark::DoNotOptimize(ParseDate("7 Apr", "05 Mar 1997", false));
}
BENCHMARK(BM_ParseDateWithReference);

}  // namespace
}  // namespace calvenor
