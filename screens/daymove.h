#pragma once
// Moving the month view's selected day, without a window: where the
// selection goes and which cells the move repaints. A move is a whole number
// of days, a month step or "today", never a code squeezed into a small
// number: a move of 9 days is 9 days and 30 days is 30 days.

#include <cstdint>
#include <vector>

namespace calvenor {

// The days the program can show: 1 January 1971 .. 31 December 2070
// (two-digit years 71..99 and 0..70).
int32_t FirstShowableDay();
int32_t LastShowableDay();

struct TDayMove {
  enum Kind { kDays, kMonths, kToday, kInPlace };
  Kind What = kInPlace;
  int32_t Count = 0;  // days (kDays) or months (kMonths), negative back

  static TDayMove Days(int32_t n) { return {kDays, n}; }
  static TDayMove Months(int32_t n) { return {kMonths, n}; }
  static TDayMove Today() { return {kToday, 0}; }
  static TDayMove InPlace() { return {kInPlace, 0}; }
};

struct TDayMovePlan {
  int32_t NewDay = 0;
  bool WholeMonth = false;        // another month: the grid is painted again
  std::vector<int32_t> Repaint;   // days whose cells are painted again, in order (same month)
};

// Where the selection goes from `selected` (today is `today`), kept inside
// the showable days; a month step keeps the day of the month, or takes the
// new month's last day when it is shorter. Within the same month the old
// cell is repainted (when `cellsPainted`: the full-month state or filled
// squares), then, after a change of data, the changed days changedFirst ..
// changedLast that lie in the month, then the new cell.
TDayMovePlan PlanDayMove(int32_t selected, const TDayMove& move, int32_t today, bool cellsPainted, bool dataChanged,
                         int32_t changedFirst, int32_t changedLast);

}  // namespace calvenor
