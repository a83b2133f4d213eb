#pragma once
// Calendar arithmetic of the tests' own, independent of the program's date
// routines, to check them against.

#include <cstdint>

namespace calvenor::test {

// Days since 1 January 1970 of a proleptic Gregorian date.
long DaysFromCivil(long y, long m, long d);

// The program's day number (1 January 1984 = day 1) of a date.
int32_t CivilDayNumber(int y, int m, int d);

}  // namespace calvenor::test
