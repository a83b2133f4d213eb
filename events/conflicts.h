#pragma once
// Conflict checks and the busy-time map.
//
// Before a schedule event is saved, the event editor asks whether the people
// of the event are already busy at that time on that day; the month and week
// screens ask the same when an event is dropped on another day.
// CheckConflicts answers with the list ConflictList: one line per clashing
// event, holiday or feast day, sorted by date and time.
//
// The busy-time map Tables.DaySlotTypes is the other view of the same data:
// DayTimeMap marks, for one day and one set of people, which of the 96
// quarter hours are taken and by what kind of event; byte i (1..96) covers
// Tables.QuarterHours[i-1] to QuarterHours[i] (0000-0015 ... 2345-2400), 0
// meaning free and any other value the colour key of the event there.
//
// Both find the day's events the way events/dayscan.h describes (the index
// in one pass, then only the qualifying records; the recurring-event table).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"

namespace calvenor {

struct TEventRecord;

// ---------------------------------------------------------------------------
// Shared state

// The editor's conflict list: while CheckConflicts runs, each line is a
// 20-character sort key (begin date and end date in 6 digits, the two times
// in 4) followed by the visible text, kept in sorted order; when it returns,
// the lines hold only the visible text (at most 99 characters), in that
// order.
extern std::vector<std::string> ConflictList;

// Set by the editor when the dates or people change; cleared when the
// busy-time map has been rebuilt.
extern bool TimeMapStale;

// ---------------------------------------------------------------------------
// Overlap tests

// The range b..e (hhmm) being saved against the other event's times B..E,
// as the check adjusted them. A range with e = b (b not 0) counts as
// b..b+1. Unless the switch "/BC+" is on (`guardOff`,
// Switches.ConflictGuardOff), an other range that is empty or inverted (B
// not before E, as for an event without end time) or a range being saved
// that is, never conflicts.
// TimeRangeConflicts: b = B and e = E; B <= b < E; b <= B < e; B < e <= E;
// b < E <= e; or b = B with E = 0 and b not 0.
bool TimeRangeConflicts(int b, int e, int B, int E, bool guardOff);
// TimeRangeInside: b = B and e = E; b >= B and e < E; b <= B and e > E;
// B < b < E <= e; b < B < e <= E; or b = B with E = 0 and b not 0.
bool TimeRangeInside(int b, int e, int B, int E, bool guardOff);

// ---------------------------------------------------------------------------
// Conflict lines

// The line of the event `rec` with the times B..E the check gave it: the
// sort key (20), the dates (17: blanks for a recurring
// event, else begin and end date without blanks, each padded to 7 on the
// left, joined by "-", two blanks), the times (13: begin padded on the right
// and end on the left to 5, joined by "-", two blanks), the first person
// padded to 5, and the subject (the first description line; text 1715 for a
// private event that does not list `user`). At most 254 characters.
std::string ConflictLineText(const TEventRecord& rec, int B, int E, std::string_view user);

// Adds the line of ConflictLineText to ConflictList at its sorted place.
void AddConflictLine(const TEventRecord& rec, int B, int E, std::string_view user);

// ---------------------------------------------------------------------------
// The check

// What the editor gives the check besides the times, people and day.
struct TConflictCheck {
  int32_t EditRecNum = 0;       // the item being saved (0 = a new item, which meets nothing)
  uint8_t LoadedItemFlags = 0;  // the item's flags when it was loaded: EventRec.ItemFlags afterwards
  bool CompactEditor = false;   // the editor's compact layout: the lines are trimmed
};

// Fills ConflictList with the events that clash with an event from
// beginTime to endTime (hhmm) for `people` on `day`, and returns whether it
// listed any. In log mode, and for a day outside 1985-2072, nothing is
// tested. The people text is the non-empty initials joined by ","; the employee slot is that of the one employee whose
// initials are the whole text (0 for two or more people).
//   - One-time events of the schedule whose index covers the day (tags "TC1",
//     "TC2"): their times, a begin equal to the end (not 0) counting as one
//     minute; an event of several days (not of type 3) runs from 0001 on its
//     later days and to 2359 on its earlier days. Listed when not recurring,
//     not deleted, not the edited item, EventMatches (the slot, the people
//     text, no keyword, 1, 0) and TimeRangeConflicts.
//   - Recurring events: each entry tried from the day back over its
//     DaysInEvent; the first occurrence found (not an exception date of the
//     day) decides: listed when not deleted, not the edited item, not a
//     holiday, EventMatches (the slot, the people text, no keyword, 0, 0)
//     and TimeRangeInside.
//   - Holiday events that occur on the day for those people, whatever their
//     times.
//   - Feast days of the calendars the user shows (Christian with
//     ChristianDates or ChristmasEaster, Hebrew with JewishDates, Islamic
//     with MuslimDates), padded on the left to 64 characters: a Christian
//     text ending in a capital letter, a Hebrew or Islamic text that names a
//     holiday (it does not begin with the date's digits). An exception while
//     a text is made is shown with "ESERLG" and the list keeps what it has.
// The sort key is then cut off (each line becomes its characters 21-119,
// trimmed in the compact layout). At the end EventRec is cleared with its
// ItemFlags set to check.LoadedItemFlags.
bool CheckConflicts(int beginTime, int endTime, const std::array<ShortString<3>, 15>& people, int32_t day,
                    const TConflictCheck& check = {});

// ---------------------------------------------------------------------------
// The busy-time map

// Fills Tables.DaySlotTypes for `day` from the log (Paths.LogPath) in log
// mode, else the schedule, setting Paths.ListEventPath and ListIndexPath to
// them (tags "GTB1", "GTB2"):
//   - one-time events whose index covers the day, other than record
//     `skipRecNum` (its absolute value: the item being edited), not deleted,
//     begun by the day, not recurring and passing EventMatches (empIndex,
//     people, keyword, 1, 0);
//   - in the schedule, the first occurrence of each recurring event on the
//     day or the days before it within its DaysInEvent (IsRecurringOnDay
//     with recurEmpIndex and no filters; not an exception date of the day;
//     not the skipped record).
// Each marks its quarter hours (MarkBusySlots). TimeMapStale is cleared.
void DayTimeMap(int32_t day, uint8_t empIndex, std::string_view keyword, std::string_view people,
                int32_t skipRecNum, uint8_t recurEmpIndex);

// Marks the quarter hours of the event in EventRec on day D, when it has a
// begin time: slot i when the event starts before the slot ends (its begin
// before QuarterHours[i], a begin of 2400 with an end other than 2400, or D
// after its begin date) and ends after the slot starts (no end time, an end
// after QuarterHours[i-1], or D before its end date); the day edges count
// so only for an event that is not recurring and not of type 3 (the first
// letter of TMainConfig.EventTypeName3). The slot gets the event's colour
// key: with TPersonalConfig.ColorByEmployee = 1 the employee index of its
// first person, else EventTypeIndex of its type; a key of 0 marks nothing.
// A later event overwrites an earlier one.
void MarkBusySlots(int32_t D);

}  // namespace calvenor
