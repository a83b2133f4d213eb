#pragma once
// Day numbers in tests: of a date, written Day(2024, 3, 5), and of today on
// this machine's clock, as the program counts days. One definition for every
// test file: the files of a test executable are compiled a few at a time as
// one unit.

#include <cstdint>
#include <ctime>

#include "core/dates.h"

namespace calvenor::test {

inline int32_t Day(int y, int m, int d) { return DayNumberOfDate(y, m, d); }

inline int32_t TodayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DayNumberOfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace calvenor::test
