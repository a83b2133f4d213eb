/*
 * Counts days by integer arithmetic in 400-year eras, with years starting in March so that the
 * leap day comes last.
 */
#include "tests/support/civildays.h"

namespace calvenor::test {

long DaysFromCivil(long y, long m, long d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1 January 1970: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

int32_t CivilDayNumber(int y, int m, int d) {
  return int32_t(DaysFromCivil(y, m, d) - DaysFromCivil(1983, 12, 31));
}

}  // namespace calvenor::test
