#pragma once
// The week screen's placement, without a window: which days the seven
// columns show, which person rows the time-block views have, the sorted
// lines of the description view and how they wrap into the week map, the
// quarter hours each person is busy and the letters each person's row
// shows; and the pointer arithmetic of the screen (the column and time under
// the mouse, the day an event is dropped on). The week screen paints what
// these routines return.
//
// The week has four views (TPersonalConfig.WeekLayout):
//   0 description            the day's events as wrapped text lines
//   1 time allocated         a row per person, a bar per busy quarter hour
//   2 event type letters     a row per person, the type letter of each event
//   3 description letters    a row per person, the first letter of each event
//
// The routines take the people filter of the view by argument and never
// change the shared view filter, so the user's filter is the same after a
// painting whatever happens during it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/calfiles.h"
#include "events/eventtypes.h"

namespace calvenor {

class TScreenMap;

inline constexpr int kWeekViews = 4;
inline constexpr int kWeekPersonSlots = 50;   // employee slots
inline constexpr int kWeekLetterSlots = 36;   // slots whose letters the letters views keep
inline constexpr int kWeekQuarterSlots = 96;

// The first day of the week that holds `day`: its Monday with Monday weeks,
// else its Sunday.
int32_t WeekFirstDayOf(int32_t day, bool mondayWeeks);

// The day column width in design units: 90 in the description view, 82 in
// the time-block views.
inline int WeekColumnWidthOf(int view) { return view == 0 ? 90 : 82; }

// --- Person rows

// The people filter of the view, as the person rows and the scan read it.
struct TWeekPeople {
  int ViewEmployeeIndex = 0;   // 0 = everybody
  std::string PersonFilter;    // initials or groups; empty = none
};
TWeekPeople CurrentWeekPeople();

// The employee slots (1..50) that get a row, in slot order: a slot with
// initials gets one when no filter is in force, when it is the viewed
// employee, or when its initials occur in the person filter. An office
// without employees (one user working alone) has one row, slot 1, that
// shows every event and is named after the user. `employees` are the
// configuration's EmployeeInitials.
std::vector<int> WeekRowSlots(const TWeekPeople& people, const std::array<ShortString<3>, 50>& employees);
// Whether any employee slot of the office (`employees`) holds initials.
bool OfficeHasEmployees(const std::array<ShortString<3>, 50>& employees);
// The name a person row shows: the slot's initials, or the user's own in an
// office without employees.
std::string WeekRowName(int slot);
// The row height in design units: 8 without rows, else 380 x aspect spread
// over the rows, kept within 7..28.
int WeekRowHeightFor(int rows, double aspectFactor);

// --- Description view

// What shapes a week line besides the event.
struct TWeekLineOptions {
  bool PrioritySort = false;    // TPersonalConfig.PrioritySort (Clock24)
  bool EuroTimes = false;
  bool LogMode = false;
  bool ShowPerson = true;       // no employee is viewed: the person goes in front
  bool ShowProject = true;      // no project filter: the project goes in front
  int LineLength = 0;           // "/WL=": cut the text to this many characters; 0 = off
};
TWeekLineOptions CurrentWeekLineOptions();

// A line of the description view before it is wrapped into the week map.
struct TWeekLine {
  std::string SortKey;    // 7 characters: the group and time ("0000000" on a holiday line)
  std::string Text;       // times or amount, project, person, description line 1 (73 at most)
  int32_t RecNum = 0;     // the event's record number, kHolidayLineNo on a holiday line
  char ColorKey = 0;
  uint8_t Flags = 0;      // the event's ItemFlags
  friend bool operator==(const TWeekLine&, const TWeekLine&) = default;
};

// The line of an event on `day`: the sort key is the priority group and the
// time the event sorts by, then "1".
TWeekLine WeekLineOf(const TEventRecord& rec, int32_t recNo, int32_t day, char colorKey, const TWeekLineOptions& o);
// A holiday line: sorts before every event line.
TWeekLine WeekHolidayLineOf(std::string_view holidayText);
// Sorts the lines as the screen lists them: case-insensitively by key, text
// (as 73 columns), record number (6 digits), colour key and flags, equal
// lines in the order they came; only the first `first` lines in that order
// are kept.
void SortWeekLines(std::vector<TWeekLine>& lines, size_t first = SIZE_MAX);

// Wraps the day's sorted lines into the week map's (`map`) 36 lines of the day:
// each event from the line after the previous event's last text line, its
// text cut where `fits` says and at a blank; every line an event reaches
// carries its record number, colour key and flags; the lines after its text
// carry blank text and its number until the next event. Returns the number
// of lines holding text.
int PlaceWeekDayLines(TScreenMap& map, int32_t day, const std::vector<TWeekLine>& sortedLines,
                      const std::function<bool(std::string_view)>& fits);

// --- The view's events

// Who looks and in which mode: what decides which events a day shows.
struct TWeekView {
  int Layout = 0;               // 0..3
  bool LogMode = false;
  bool GenLedgerMode = false;
  bool WorkClockView = false;
  TWeekPeople People;
  std::string ProjectFilter;
  std::string UserInitials;
};
TWeekView CurrentWeekView();

// The common test of a one-time event found for `day`: not deleted, begun,
// not recurring, of the mode's types.
bool WeekKeepsEvent(const TEventRecord& rec, int32_t day, const TWeekView& view);
// The description view's further tests: an unbilled item of the 16th type
// only, a private event only for its people, and the view's filter.
bool WeekDescribesEvent(const TEventRecord& rec, const TWeekView& view);
// The same with the view's filter prepared once (WeekViewFilter).
TEventFilter WeekViewFilter(const TWeekView& view);
bool WeekDescribesEvent(const TEventRecord& rec, const TWeekView& view, const TEventFilter& filter);

// Whether the event covers quarter hour slot i (1..96, QuarterHours[i-1] ..
// QuarterHours[i]) of `day`; never for an event without a begin time.
bool WeekEventCoversSlot(const TEventRecord& rec, int32_t day, int i);

// The colours of one day of the time-allocated view: per employee slot
// (index 0..49) and quarter hour (index 0..95), the colour of the last event
// there, -1 for none.
using TWeekSlotColors = std::array<std::array<int32_t, 100>, kWeekPersonSlots>;

// Marks the event's busy quarter hours for every employee it lists (every
// employee when it lists nobody) that passes the project filter.
void MarkWeekSlots(TWeekSlotColors& slots, const TEventRecord& rec, int32_t day, int32_t color,
                   const TWeekView& view);
// The same with the filters of the 50 employee slots prepared once
// (WeekSlotFilters).
std::vector<TEventFilter> WeekSlotFilters(const TWeekView& view);
void MarkWeekSlots(TWeekSlotColors& slots, const TEventRecord& rec, int32_t day, int32_t color,
                   const std::vector<TEventFilter>& filters);

// The letters views: the event's letter (its type letter in view 2, the
// first character of description line 1 in view 3) added to the map line
// of each of the employee slots 1..36 the event lists (every one when it
// lists nobody), joined by ",", at most 50 characters.
void AddWeekLetters(int32_t day, const TEventRecord& rec, const TWeekView& view);

// The whole week placed: the map lines (description and letters views) and
// the busy quarter hours (time-allocated view), day by day.
struct TWeekPlacement {
  int32_t FirstDay = 0;
  std::array<uint8_t, 7> DayNumbers{};           // day of month per column
  std::array<int, 7> TextLines{};                 // description view: lines holding text per day
  std::unique_ptr<std::array<TWeekSlotColors, 7>> Slots;  // time-allocated view
  std::array<std::string, 7> Files;               // the calendar each day was read from
};

// How to find the calendar of a day, and how wide a text may be.
struct TWeekSources {
  // The .DAF of a day's calendar (the schedule, or the log of its month);
  // empty when it does not exist.
  std::function<std::string(int32_t day)> CalendarOf;
  // The text fits a description line.
  std::function<bool(std::string_view)> Fits;
  // The colour of an event (time-allocated view).
  std::function<int32_t(const TEventRecord&)> ColorOf;
};

// Places the week beginning on `firstDay` for `view`: the week map is reset
// for the view first. Each calendar is read once for the days it holds (in
// log mode a week across a month end reads the second month's days from
// that month's log). Holidays (description view) and recurring events (not
// in log mode; not in the letters views) come from the in-memory tables.
// The status of the first failed read is returned; the days show what was
// read.
IoStatus PlaceWeek(int32_t firstDay, const TWeekView& view, const TWeekSources& sources, TWeekPlacement& out);

// --- Pointer arithmetic

// The day column (0..6) under pixel x, or -1 outside the columns.
int WeekColumnAt(int x, double scale, int view);

// The time (hhmm) `offset` design units into a day column of the
// time-allocated view: a quarter hour a unit from 04:00 on the twenty-hour
// scale, a quarter hour two units from 08:00 on the ten-hour scale.
int WeekTimeAtOffset(int offset, bool twentyHours);

// The person row (1-based, 0 = none) under pixel y, with its top.
struct TWeekRowHit {
  int Row = 0;
  int Top = 0;
};
TWeekRowHit WeekRowAt(int y, double scale, int rows, int rowHeight);

}  // namespace calvenor
