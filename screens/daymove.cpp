#include "screens/daymove.h"

#include <algorithm>

#include "core/dates.h"

namespace calvenor {

int32_t FirstShowableDay() { return DayNumberOfDate(1971, 1, 1); }
int32_t LastShowableDay() { return DayNumberOfDate(2070, 12, 31); }

TDayMovePlan PlanDayMove(int32_t selected, const TDayMove& move, int32_t today, bool cellsPainted, bool dataChanged,
                         int32_t changedFirst, int32_t changedLast) {
  TDayMovePlan plan;
  int32_t d = selected;
  switch (move.What) {
    case TDayMove::kDays:
      d = int32_t(std::clamp<int64_t>(int64_t(selected) + move.Count, FirstShowableDay(), LastShowableDay()));
      break;
    case TDayMove::kMonths: {
      const int64_t index = int64_t(YearOf(selected)) * 12 + (MonthOf(selected) - 1) + move.Count;
      const int64_t first = 1971 * 12, last = 2070 * 12 + 11;
      const int64_t to = std::clamp(index, first, last);
      const int year = int(to / 12), month = int(to % 12) + 1;
      d = DayNumberOfDate(year, month, std::min(DayOf(selected), DaysInMonth(month, year)));
      break;
    }
    case TDayMove::kToday:
      d = std::clamp(today, FirstShowableDay(), LastShowableDay());
      break;
    case TDayMove::kInPlace:
      break;
  }
  plan.NewDay = d;
  plan.WholeMonth = MonthOf(d) != MonthOf(selected) || YearOf(d) != YearOf(selected);
  if (plan.WholeMonth) return plan;
  if (cellsPainted) plan.Repaint.push_back(selected);
  if (dataChanged) {
    const int32_t first = d - DayOf(d) + 1;
    const int32_t last = first + DaysInMonth(MonthOf(d), YearOf(d)) - 1;
    for (int32_t p = std::max(first, changedFirst); p <= std::min(last, changedLast); ++p) plan.Repaint.push_back(p);
  }
  plan.Repaint.push_back(d);
  return plan;
}

}  // namespace calvenor
