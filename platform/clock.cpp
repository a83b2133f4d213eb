/*
 * Serves wall-clock and monotonic time from the system, with a hand-set time that Now returns
 * instead while g_test_set is on. ToMs turns that time into a millisecond count and FromMs turns
 * it back, so advancing it is plain addition. One mutex guards the test variables, which the
 * setters and readers share. The epoch conversions use the system's zone and ignore the test
 * clock.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include <QDateTime>
#include <QTimeZone>

namespace calvenor::platform {

namespace {

std::mutex g_mutex;
bool g_test_set = false;
// Test clock as local seconds since 1970 (interpreted as UTC, no zone) plus ms.
int64_t g_test_ms = 0;
// Sum of the advances, which MonotonicMs adds to the steady clock. SetTestClock and ClearTestClock
// leave it alone, so ending a test does not move that clock back.
int64_t g_test_mono_offset = 0;

std::tm ToTm(const LocalDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return tm;
}

LocalDateTime FromTm(const std::tm& tm, int64_t ms) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms % 1000)};
}

int64_t ToMs(const LocalDateTime& t) {
  std::tm tm = ToTm(t);
  // timegm reads the fields as UTC, so no daylight-saving jump disturbs the arithmetic:
  // 23:59:59.500 advanced by 1000 ms comes back from FromMs as 00:00:00.500 on the next day.
  return int64_t(timegm(&tm)) * 1000 + t.millisecond;
}

LocalDateTime FromMs(int64_t ms) {
  const time_t secs = time_t(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return FromTm(tm, ms);
}

}  // namespace

LocalDateTime Now() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_test_set) return FromMs(g_test_ms);
  }
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  LocalDateTime t;
  LocalFromEpochMs(int64_t(ms), t);
  return t;
}

bool LocalFromEpochMs(int64_t ms, LocalDateTime& t) {
  const time_t secs = time_t(ms / 1000);
  std::tm tm{};
  // The caller's t is written only on success.
  if (localtime_r(&secs, &tm) == nullptr) return false;
  t = FromTm(tm, ms);
  return true;
}

bool EpochMsFromLocal(const LocalDateTime& t, int64_t& ms) {
  std::tm tm = ToTm(t);
  tm.tm_isdst = -1;  // the zone's rule for the day decides
  const time_t secs = std::mktime(&tm);
  if (secs == time_t(-1)) return false;
  ms = int64_t(secs) * 1000 + t.millisecond;
  return true;
}

void SetTestClock(const LocalDateTime& t) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_test_set = true;
  g_test_ms = ToMs(t);
}

void AdvanceTestClock(int64_t milliseconds) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_test_ms += milliseconds;
  g_test_mono_offset += milliseconds;
}

void ClearTestClock() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_test_set = false;
}

bool TestClockSet() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_test_set;
}

int64_t MonotonicMs() {
  const auto now = std::chrono::steady_clock::now();
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::lock_guard<std::mutex> lock(g_mutex);
  return ms + g_test_mono_offset;
}

void SleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::string SystemTimeZoneName() { return QTimeZone::systemTimeZoneId().toStdString(); }

int SystemZoneStandardOffsetSeconds() {
  return QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::currentDateTime());
}

}  // namespace calvenor::platform
