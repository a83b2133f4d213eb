/*
 * Checks that a set test clock carries an advance over the year's end and that clearing it ends
 * the override.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace calvenor::platform {
namespace {

TEST(Clock, TestClockIsSetAdvancedAndCleared) {
  SetTestClock({2026, 12, 31, 23, 59, 59, 500});
  const int64_t mono = MonotonicMs();
  // 59.5 s plus 0.6 s is 60.1 s: second 0, millisecond 100.
  AdvanceTestClock(600);
  const LocalDateTime t = Now();
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.millisecond, 100);
  EXPECT_GE(MonotonicMs() - mono, 600);
  ClearTestClock();
  EXPECT_FALSE(TestClockSet());
  EXPECT_GE(Now().year, 2024);
}

}  // namespace
}  // namespace calvenor::platform
