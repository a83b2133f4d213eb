#pragma once
// The month view's placement, without a window: which day of the month each
// grid cell shows, the week numbers, which events a day cell lists and the
// text lines they become in the month map. The painter draws what these
// routines return.
//
// Grid cells are indexed column x 6 + row (column 0..6, row 0..5); rows 0..4
// hold 7 cells, row 5 only columns 0 and 1 (a 31-day month never needs more).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calfiles.h"
#include "events/eventtypes.h"

namespace calvenor {

inline constexpr int kGridCells = 42;

struct TMonthGridCells {
  std::array<uint8_t, kGridCells> Days{};       // day of month in the cell, 0 = not this month
  std::array<uint8_t, kGridCells> OtherDays{};  // the neighbour month's day shown greyed, 0 = none
  int FirstColumn = 0;                          // column of day 1 (row 0)
};

// A grid cell that exists (rows 0..4, and columns 0, 1 of row 5).
inline bool GridCellExists(int column, int row) { return row < 5 || column < 2; }

// The cells of the month whose first day is `firstDay`: day 1 in row 0 at
// its weekday column (the user's week start), the days after it row by row;
// the previous month's last days to the left of day 1, the next month's
// first days after the last day up to cell (1, 5).
TMonthGridCells MonthGridCells(int32_t firstDay);

// The first day of week 1 of the year beginning on `yearFirstDay`, with weeks
// starting on Monday or Sunday and the week-number offset n of "/JW=n":
// week 1 holds 1 January unless n moves it a week on (with n = 4 and Monday
// weeks, week 1 is the first week with at least four days of the year).
int32_t WeekOneStartOf(int32_t yearFirstDay, bool mondayWeeks, int offset);
inline int WeekNumberOf(int32_t day, int32_t weekOneStart) { return (day - weekOneStart) / 7 + 1; }

// The view a month cell lists events for.
struct TMonthCellView {
  bool FullMonth = true;   // screen state 0 (else a split state)
  bool LogMode = false;
  bool GenLedgerMode = false;
  bool WorkClockView = false;
  TEventFilter Filter;     // people, project and private access of the view
};

// The view of the signed-in user as the globals hold it: screen state, modes,
// the viewed employee, the person and project filters; other people's private
// events pass in the split states (they show as busy time) unless "/HP".
TMonthCellView CurrentMonthCellView();

// Whether a one-time event the index found for `day` is listed in its cell:
// not deleted, begun (a reminder day before its start is not), not
// recurring, not an unbilled item of the 16th type, of the mode's types, and
// passing the view's filter.
bool ShownInMonthCell(const TEventRecord& rec, int32_t day, const TMonthCellView& view);

// The text of an event's cell line: description line 1, after the begin time
// (930A, no colon) when it has one and begins on this day or is not of the
// 2nd, 6th, 7th or 9th type; else after the amount with 2 decimals when not 0.
std::string CellEventText(const TEventRecord& rec, int32_t day);

// Cuts a cell text into at most two lines. `fits` says whether a piece fits
// the cell's width. A piece cut inside a word is shortened to end at a blank
// or hyphen when it holds a blank at its position 3 or later; the second
// line is the rest of the text (at most 99 characters) behind a blank, which
// AddEventLines adds.
std::vector<std::string> WrapCellText(std::string_view text, const std::function<bool(std::string_view)>& fits);

// The colour key of an event's line (its colour letter, or the employee or
// type code the user's colouring gives), worked out from the record given.
char CellColorKey(const TEventRecord& rec);

// Places the month's one-time events into the month map: one pass over the
// index and the records of the set open in `reader` for the days firstDay ..
// firstDay + days - 1, in record order; each shown event's lines go to every
// day it covers after the lines already there (`lineCounts`, per day of month
// - 1, holds each cell's line counter; holiday lines come first). The status
// of the scan is returned.
IoStatus PlaceMonthEvents(CalSetReader& reader, int32_t firstDay, int days, const TMonthCellView& view,
                          const std::function<bool(std::string_view)>& fits, std::array<int, 31>& lineCounts);

// The holiday lines of the full-month state (not in the log): the Christian,
// Hebrew and Islamic holidays the user shows, each a line of its own before
// the day's events. A text beginning with "<" or a digit is a plain date of
// that calendar, not a holiday.
void PlaceHolidayLines(int32_t firstDay, int days, std::array<int, 31>& lineCounts);

// The recurring events of the days (not in the log), from the in-memory
// recurring table, in table order after the day's one-time events: an
// occurrence lasting several days shows on each of them; an exception date
// hides it on that day only. No record is read.
void PlaceRecurringEvents(int32_t firstDay, int days, const TMonthCellView& view,
                          const std::function<bool(std::string_view)>& fits, std::array<int, 31>& lineCounts);

// The lines of the whole month in the map, as the full-month state shows them:
// every day's lines blank, then holidays, one-time events and recurring
// events. The map is written to its file afterwards.
IoStatus PlaceMonthLines(CalSetReader& reader, int32_t firstDay, const TMonthCellView& view,
                         const std::function<bool(std::string_view)>& fits, std::array<int, 31>& lineCounts);

}  // namespace calvenor
