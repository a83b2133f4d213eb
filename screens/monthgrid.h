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
#include "events/dayscan.h"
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

// Calls fn(n, rec, slot) in record order for each record n whose index slot
// covers one of the days firstDay .. lastDay (with `reminders`, also each
// record whose reminder day is one of them), as ForEachEventOnDays does,
// but the index is read first and the records it names are then read
// several at once, so that a data directory on a network drive costs a few
// round trips per screen instead of one per record. fn returns false to
// end the scan; the first failure is returned (each reported by the reader).
IoStatus ScanEventsOnDays(CalSetReader& reader, int32_t firstDay, int32_t lastDay, bool reminders,
                          const std::function<bool(int32_t n, const TEventRecord& rec, const TIndexSlot& slot)>& fn);

// The marks a day cell gets beside its lines: in the split states the
// presence and money marks and the quarter hours its events take, in every
// state the day's picture table.
struct TDayPicture {
  std::string Name;      // picture name (letters, digits, "_" and "-" only)
  int32_t RecNum = -1;   // the event behind it, -1 for a religious symbol
  uint8_t Kind = 0;      // 1: drawn in the symbol strip already, 0: an event's picture still to draw
};
struct TDayCellMarks {
  bool Presence = false;                 // an event on the day ("*")
  bool Money = false;                    // in the log, an item with money (the currency sign)
  std::array<uint8_t, 96> SlotKeys{};    // colour key per quarter hour, 0 = free
  std::vector<TDayPicture> Pictures;     // the day picture table, at most 6 entries
  std::vector<std::string> StripPictures;  // pictures of recurring holiday events, drawn in the strip
};
using TMonthMarks = std::array<TDayCellMarks, 31>;  // index: day of month - 1
inline constexpr size_t kDayPictureSlots = 6;

// Adds a picture to the day's table unless a picture of that name is there
// (compared case-insensitively) or the table is full; the name is reduced
// to safe file-name characters first. True when it was added.
bool AddDaySymbol(std::vector<TDayPicture>& table, std::string_view name, int32_t recNum, uint8_t kind);

// The marks one event leaves in its day's cell (presence, money, quarter
// hours and picture); `rec` is the event as the cell sees it.
void AddEventMarks(TDayCellMarks& marks, const TEventRecord& rec, int32_t recNum, int32_t day, bool logMode);

// The religious symbols of a day, in the order they are drawn ("MUSLIM",
// "STARDAVD", "CROSS"), for the calendars the user shows; none unless one
// of them names a holiday on the day (not a plain date beginning with "<"
// or a digit).
std::vector<std::string> ReligiousSymbolsOf(int32_t day);

// Places the month's one-time events into the month map: one pass over the
// index and the records of the set open in `reader` for the days firstDay ..
// firstDay + days - 1, in record order; each shown event's lines go to every
// day it covers after the lines already there (`lineCounts`, per day of month
// - 1, holds each cell's line counter; holiday lines come first). The status
// of the scan is returned.
// With `marks`, each shown event also leaves its marks in its day's cell
// (all states). An index entry whose record does not begin on the day the
// index gives is passed over and noted in `indexMismatch`.
IoStatus PlaceMonthEvents(CalSetReader& reader, int32_t firstDay, int days, const TMonthCellView& view,
                          const std::function<bool(std::string_view)>& fits, std::array<int, 31>& lineCounts,
                          TMonthMarks* marks = nullptr, bool* indexMismatch = nullptr);

// The holiday lines of the full-month state (not in the log): the Christian,
// Hebrew and Islamic holidays the user shows, each a line of its own before
// the day's events. A text beginning with "<" or a digit is a plain date of
// that calendar, not a holiday.
void PlaceHolidayLines(int32_t firstDay, int days, std::array<int, 31>& lineCounts);

// The recurring events of the days (not in the log), from the in-memory
// recurring table, in table order after the day's one-time events: an
// occurrence lasting several days shows on each of them; an exception date
// hides it on that day only. No record is read.
// With `marks` (all states), the occurrences leave their marks too, and a
// recurring holiday event's picture (or "HOLIDAY") goes to the day's strip.
void PlaceRecurringEvents(int32_t firstDay, int days, const TMonthCellView& view,
                          const std::function<bool(std::string_view)>& fits, std::array<int, 31>& lineCounts,
                          TMonthMarks* marks = nullptr);

// The lines of the whole month in the map, as the full-month state shows them:
// every day's lines blank, then holidays, one-time events and recurring
// events. The map is written to its file afterwards.
IoStatus PlaceMonthLines(CalSetReader& reader, int32_t firstDay, const TMonthCellView& view,
                         const std::function<bool(std::string_view)>& fits, std::array<int, 31>& lineCounts,
                         TMonthMarks* marks = nullptr, bool* indexMismatch = nullptr);

}  // namespace calvenor
