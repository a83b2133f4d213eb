/*
 * Checks PlanDayMove, which turns a day and a requested step into the day to go to and the cells
 * to redraw. One table walks steps of days and months, today and staying in place across month,
 * year and window ends; a second test pins the list of days to repaint. Days are plain int32_t day
 * numbers made by Day, so results compare as integers.
 */
#include "screens/daymove.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/dates.h"
#include "tests/support/daynumbers.h"

namespace calvenor {
namespace {

using test::Day;

TEST(PlanDayMove, StepsDaysWeeksAndMonthsAcrossMonthAndYearEnds) {
  const int32_t today = Day(2026, 12, 15);
  // A day step past the end of 2070 is cut to 31 December (30 December + 7), but a month step past
  // either end of the window leaves the day where it was. 200 is beyond a signed byte, where it
  // would read as -56.
  struct {
    const char* what;
    int32_t from;
    TDayMove move;
    int32_t to;
    bool wholeMonth;
  } const cases[] = {
      {"a day on", Day(2026, 12, 14), TDayMove::Days(1), Day(2026, 12, 15), false},
      {"a day on over the year end", Day(2026, 12, 31), TDayMove::Days(1), Day(2027, 1, 1), true},
      {"a week back over the month start", Day(2027, 3, 3), TDayMove::Days(-7), Day(2027, 2, 24), true},
      {"9 days are 9 days, not today", Day(2027, 3, 1), TDayMove::Days(9), Day(2027, 3, 10), false},
      {"30 days are 30 days, not a month", Day(2027, 1, 31), TDayMove::Days(30), Day(2027, 3, 2), true},
      {"200 days do not wrap", Day(2027, 1, 1), TDayMove::Days(200), Day(2027, 7, 20), true},
      {"-200 days do not wrap", Day(2027, 7, 20), TDayMove::Days(-200), Day(2027, 1, 1), true},
      {"a month on from the 31st to a short month", Day(2027, 1, 31), TDayMove::Months(1), Day(2027, 2, 28), true},
      {"a month back over the year start", Day(2027, 1, 15), TDayMove::Months(-1), Day(2026, 12, 15), true},
      {"a month on at the window's end stays", Day(2070, 12, 20), TDayMove::Months(1), Day(2070, 12, 20), false},
      {"a month back at the window's start stays", Day(1971, 1, 5), TDayMove::Months(-1), Day(1971, 1, 5), false},
      {"days past the window's end stop at it", Day(2070, 12, 30), TDayMove::Days(7), Day(2070, 12, 31), false},
      {"today from another month", Day(2027, 5, 5), TDayMove::Today(), today, true},
      {"in place", Day(2027, 5, 5), TDayMove::InPlace(), Day(2027, 5, 5), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TDayMovePlan p = PlanDayMove(c.from, c.move, today, true, false, 0, 0);
    EXPECT_EQ(p.NewDay, c.to);
    EXPECT_EQ(p.WholeMonth, c.wholeMonth);
    // A move inside the month repaints the old and the new cell; when the day stays, the list
    // names the same day twice. A change of month redraws everything and so lists no days.
    if (!c.wholeMonth) {
      EXPECT_EQ(p.Repaint, (std::vector<int32_t>{c.from, c.to}));
    } else {
      EXPECT_TRUE(p.Repaint.empty());
    }
  }
}

TEST(PlanDayMove, RepaintsTheChangedDaysOfTheMonthOnly) {
  const int32_t from = Day(2027, 3, 10), to = Day(2027, 3, 11);
  // Days changed from 27 February to 2 March: only 1 and 2 March are in the month.
  const TDayMovePlan p = PlanDayMove(from, TDayMove::Days(1), from, true, true, Day(2027, 2, 27), Day(2027, 3, 2));
  // The day left comes first, then the changed days in order, and the new day last.
  EXPECT_EQ(p.Repaint, (std::vector<int32_t>{from, Day(2027, 3, 1), Day(2027, 3, 2), to}));
  // Split states without filled squares repaint only the new cell.
  EXPECT_EQ(PlanDayMove(from, TDayMove::Days(1), from, false, false, 0, 0).Repaint, (std::vector<int32_t>{to}));
}

}  // namespace
}  // namespace calvenor
