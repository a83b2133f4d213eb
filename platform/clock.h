#pragma once
// The wall clock and a monotonic clock. Tests set the wall clock by hand so
// that date-dependent behaviour (the first start of a day, alarms, roll-over
// at midnight) runs without waiting.

#include <cstdint>
#include <string>

namespace calvenor::platform {

struct LocalDateTime {
  int year = 0;    // 4 digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int millisecond = 0;
};

// The local date and time: the system's, or the test clock's while it is set.
LocalDateTime Now();

// The local date and time in this machine's time zone of a moment given in
// milliseconds since 1970-01-01 UTC (as file times are), and back. False
// when the moment or the date cannot be converted.
bool LocalFromEpochMs(int64_t ms, LocalDateTime& t);
bool EpochMsFromLocal(const LocalDateTime& t, int64_t& ms);

// Fixes the clock at `t` until ClearTestClock; the time then moves only by
// AdvanceTestClock. Also moves MonotonicMs, so waits measured on it advance.
void SetTestClock(const LocalDateTime& t);
void AdvanceTestClock(int64_t milliseconds);
void ClearTestClock();
bool TestClockSet();

// The name of this machine's time zone ("Europe/Berlin"); empty when the
// system does not tell.
std::string SystemTimeZoneName();
// The standard (not daylight-saving) offset of this machine's time zone from
// universal time now, in seconds east.
int SystemZoneStandardOffsetSeconds();

// Milliseconds from an arbitrary start, never going backwards.
int64_t MonotonicMs();

// Sleeps the calling thread (no event processing).
void SleepMs(int milliseconds);

}  // namespace calvenor::platform
