#pragma once
// The day list of the selected day, beside the month grid in the split
// screen states, without a window: which lines it holds, in which order and
// colour, what each line carries, the free-time bars of
// the staff and the time bars of the partition display. The main window
// puts the lines into DailyListBox and paints them (DailyListBoxDrawItem).
//
// Each line is kept as its fields: the sort key, the time column, the text
// that follows it, the times the column shows, the record number, the
// picture and the event's ItemFlags. The text a line shows (its time column,
// a blank and its text, at most 204 characters) is put together only where
// the line is painted, put on the clipboard or searched by typing
// (DayListShownText). The list is ordered by the sort key, then the shown
// text, then the fields behind it, as the sorted list box compares (case-
// insensitive, equal lines keep the order they were made in).
//
// The 20-character sort key: the priority group (2: "1" and the priority
// letter, or "2 "), the sort field (13: the first person, project, account,
// description or category by the list's sort), the time key (4: the begin
// time hhmm, "0000" on a day an event of several days runs through from the
// day's start, "2900" no time, "3000" a long note of the log, \x01 and
// blanks a holiday item) and "1" for an event, "2" for a time slot. Holiday lines have 6 blanks, \x04 and
// blanks as their key, the sun line 6 blanks, \x01 and blanks: they sort
// above the events, the sun first.
//
// In the compact window the blanks at the start of an event's or holiday's
// shown text go when the line is made (a blank right before a digit stays
// when the day is partitioned, so that the times stay in their column).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calfiles.h"
#include "platform/files.h"

namespace calvenor {

// The day list's order: 0 time, 1 people, 2 project (account in the ledger
// view), 3 description, 4 category.
extern int DayListSort;

// The most characters a line shows.
inline constexpr size_t kDayListShownWidth = 204;

enum class TDayLineKind : uint8_t { kEvent, kHoliday, kSun, kTimeSlot, kFreeTime };

// One time bar of the partition display: the line of the event that runs
// through this line's slot, the bar's column (pixels from the line's left)
// and whether the event ends within the slot.
struct TDayListBar {
  int Line = 0;
  int Column = 37;
  bool EndsInSlot = false;
};

struct TDayListLine {
  TDayLineKind Kind = TDayLineKind::kEvent;
  std::string SortKey;         // 20 characters, see above
  // The time column: the begin right-aligned in 5, "-" and the end left-
  // aligned in 5 (or 6 blanks); without a begin time the amount right-
  // aligned in 11, the clock word for long notes of the log, or 11
  // blanks. A time-slot line's time right-aligned in 5; holiday and sun
  // lines 11 blanks. Empty when the line shows its text alone (free-time
  // lines, and in the compact window a line whose leading blanks took the
  // whole column).
  std::string Time;
  // What follows the time column and a blank: the people mark, the event's
  // date on a reminder, the project and the description lines; the holiday
  // or sun text; the ditto mark of a time-slot line; a free-time line's
  // initials or name.
  std::string Text;
  int BeginTime = 0;           // the begin time the time column shows (hhmm), 0 none
  int EndTime = 0;             // the end time it shows, 0 none
  int32_t Color = 0;           // the line's text colour (the list item's object)
  // The event's record number; a time-slot line carries the fill's
  // LastRecord + 1 (a new item at its time), holiday, sun and free-time
  // lines 0.
  int32_t RecNum = 0;
  std::string Picture;         // the picture name (only letters, digits, "_" and "-"), empty when none
  uint8_t Flags = 0;           // the event's ItemFlags: bit 0 bold, bit 1 struck out, bit 2 zipped to the log
  int EmployeeSlot = 0;        // free-time lines: 1..50
  bool Ditto = false;          // a time-slot line marked as still covered by the event above
  std::vector<TDayListBar> Bars;  // partition mode 1: the events running at this line's time
};

// The text a line shows: its time column, a blank and its text (the text
// alone when the line has no time column), cut to kDayListShownWidth.
std::string DayListShownText(const TDayListLine& line);

// Whether line a comes before line b in the list: the sort key, the shown
// text as if filled with blanks to its full width, then the colour of an
// event line, the record number, the picture and the flags, without regard
// to case (Windows-1252 capitals).
bool DayListLineBefore(const TDayListLine& a, const TDayListLine& b);

struct TDayListFill {
  std::vector<TDayListLine> Lines;
  int32_t LastRecord = 0;       // the last record number of the event file as the fill found it
  int CurrentTimeLine = 0;      // the last line whose time lies before now, 0 = none
  bool IndexMismatch = false;   // the index named a record that does not fit it: the fill stopped there
  platform::IoStatus Status;    // the first read that failed (reported by the reader)
  // Free-time mode: per employee slot 1..50 (index slot - 1) and quarter hour
  // 0..95 the colour of what keeps the employee busy, -1 = free.
  std::array<std::array<int32_t, 96>, 50> Busy{};
  // Outside free-time mode: the colour key (type, or employee when colouring
  // by employee) of the listed event in each quarter hour 0..95, 0 = free;
  // the busy bar of the header strip.
  std::array<uint8_t, 96> SlotKeys{};
};

// Whether a one-time event the index found for `day` (its day range or its
// reminder day) is listed: not deleted, not recurring, passing the view's
// filter, of the mode's kinds (only account items in the ledger view, no
// account items in the log, work-clock items exactly in the work-clock
// view), and not an unbilled item of the 16th type.
bool ShownInDayList(const TEventRecord& rec);

// The line of an event on `day` (record n), as the settings and the view
// hold them.
TDayListLine DayListEventLine(const TEventRecord& rec, int32_t n, int32_t day);

// A holiday line (symbol "CROSS", "STARDAVD", "MUSLIM" as its picture; a
// holiday text starting with "<" or, except for the Christian ones, with a
// digit is a plain date and gets no picture), the sun line and a time-slot
// line. In the compact window (`compact`) the text has no time column before
// it.
TDayListLine DayListHolidayLine(std::string_view text, std::string_view symbol, bool compact);
TDayListLine DayListSunLine(std::string_view text);
TDayListLine DayListSlotLine(int slot, int32_t lastRecord);

// How many characters of a line `width` pixels wide show: those that begin
// left of its right edge, the last perhaps cut there, without the blanks
// that end them. `widthOf` gives the width of a start of the text (widths
// add up character by character). The owner draw writes only these, not the
// characters past the edge nor the trailing blanks (a done item is struck
// out under its text only).
size_t CharsBeginningWithin(std::string_view text, int width, const std::function<int(std::string_view)>& widthOf);

// The quarter hours 0..95 an event keeps busy on `day`, by the busy-time
// rules of the conflict check (an event of several days runs to the end of
// its earlier days and from the start of its later ones; the third type,
// named `typeName3`, keeps to its hours on each day).
std::array<bool, 96> BusyQuarters(const TEventRecord& rec, int32_t day, std::string_view typeName3);

// The lines of the day list of `day` from the event file of the mode (the
// log of the day's month in log mode, else the schedule), the recurring
// table, the holiday and sun routines and the partition settings, in list
// order; `nowHHMM` marks the current-time line. In free-time mode one line
// per employee shown (the view's employee, the people of the person filter,
// or every employee with initials) with the quarters each is busy, the
// in/out board's sign-outs included ("/SA"). Reads no window and changes no
// filter of the view. Records are read through one open set.
TDayListFill BuildDayList(int32_t day, int nowHHMM);

// The compact window's one-line header above the day list: the weekday's
// first three letters, ", ", the date and the data kind (schedule or log) in
// capitals, then whom the view shows: the initials it is limited to, else
// the start of the people filter, else the employee slot shown (its initials
// in `employees`).
std::string CompactDayHeaderText(int32_t day, bool logMode, std::string_view viewEmployeeInitials,
                                 std::string_view personFilter, int viewEmployeeIndex,
                                 const std::array<ShortString<3>, 50>& employees);

// The time bars of the partition display for lines already in list order:
// for each line, the events whose time covers the
// line's begin and that last longer than one slot of `partitionMinutes`;
// each event keeps the column it got on the first line it showed on. One
// pass over the lines with the events still running: no line is compared
// with every line above it.
void PlaceDayListBars(std::vector<TDayListLine>& lines, int partitionMinutes);

// Hundredths of an hour of an hhmm time (2400 counts as 1).
int HundredthsOf(int hhmm);

// Once per run: the index of the scanned file did not fit its data file
// for a record of the days firstDay .. lastDay. When the days still do not
// fit under the set's lock (a scan without it can meet another station's
// write half done), shows the notice with the offer to rebuild the index
// (under the set's lock) the first time and returns true when it was shown.
bool ReportDayIndexMismatch(std::string_view dafPath, int32_t firstDay, int32_t lastDay);
// Forgets that the notice was shown (a new run, and tests).
void ResetDayIndexMismatchNotice();

}  // namespace calvenor
