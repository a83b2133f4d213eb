#pragma once
// Three small services of the calendar screens: the event under a click on a
// time (FindEventAtTime), the short summary line of an event in the screens'
// detail pane (AddEventSummary), and stepping a time by the user's day
// partition (NextTimeSlot).

#include <cstdint>
#include <string>
#include <string_view>

namespace calvenor::platform {
class TMemo;
class TGroupBox;
}  // namespace calvenor::platform

namespace calvenor {

struct TEventRecord;

// ---------------------------------------------------------------------------
// Shared state

// Set to 1 when a look-up picked an event and then cancelled the pick (the
// user declined the recurring question, or the event belongs to the main
// data directory); the screens clear it.
extern uint8_t EventPicked;
// The look-up comes from a double click (the private-item notice says so).
extern bool FindFromDblClick;

// ---------------------------------------------------------------------------
// Finding an event at a time

// The record number of the event of `initials` (PersonInEvent: an event
// without people is everybody's) at the time from .. to (hhmm) on `day`; 0
// when none. Paths.ScreenEventPath and ScreenIndexPath become the log's files
// in log mode, else the schedule's.
//   1. One-time events whose index covers the day (tags "GSTE1", "GSTE2"),
//      in record order: with a begin time, not done, not recurring, and
//      either starting by `from` and still running after it, or starting by
//      `to` and running at it (an event of several days, not of type 3,
//      runs from the start of its later days and to the end of its earlier
//      ones). A private one that does not list the user is passed over
//      with a notice (texts 1876 and 1877 after a double click, else 1915
//      and 1916). The first other one is the result:
//      WriterState.SelectedRecNum := it.
//   2. When none was found, outside log mode: the recurring events occurring
//      on `day` or within their DaysInEvent before it
//      (IsRecurringOnDay with ReportEmployeeIndex, the view's person filter
//      and Work.ProjectFilter as the project filter), not on an exception
//      date, with a begin time, the initials among their people and not
//      done, whose span holds `from` (a span shorter than 15 minutes) or
//      `to`. The first is picked (WriterState.SelectedRecNum := its record
//      number). In a second data directory (Paths.RemoteDir set,
//      State.InSecondDataDir clear) text 1648 is shown and the pick is
//      cancelled. Otherwise, with `ask`, the user chooses: the occurrence
//      (text 1971), the series (text 1972: WholeSeries), or neither
//      (text 344 or Esc: cancelled). A cancelled pick sets EventPicked := 1
//      and WriterState.SelectedRecNum := 0.
// The result is the record picked (0 when nothing was picked; a look-up
// that finds nothing leaves WriterState.SelectedRecNum alone) and whether the
// user chose the series; the record read last stays in EventRec.
struct TTimePick {
  int32_t RecNum = 0;        // the record picked, 0 when none
  bool WholeSeries = false;  // a recurring event's series, not its occurrence of the day
};
TTimePick FindEventAtTime(int32_t day, int from, int to, bool ask, std::string_view initials);

// The time rules of FindEventAtTime, over the event's values alone.
// A one-time event lies at from .. to on `day` (hhmm) when it starts by
// `from` and still runs after it, or starts by `to` and runs at it; an event
// of several days runs from the start of its later days and to the end of its
// earlier ones, unless its type letter is `type3` (the type-3 letter, 0 when
// there is none).
bool OneTimeEventAt(const TEventRecord& rec, int32_t day, int from, int to, char type3);
// An occurrence of a recurring event lies at from .. to when its span holds
// `from` (a span shorter than 15 minutes) or `to`.
bool RecurringEventAt(const TEventRecord& rec, int from, int to);

// ---------------------------------------------------------------------------
// The summary line

// The caption of the detail box for the event: the name of its
// type (types 1-8 and 15 in the schedule, 9-14 and 16 in log mode, the last
// whose first letter is the event's type letter; empty when none), and in
// the schedule, for a recurring or carried-forward event, " (" text 2036,
// ", ", text 2037 ")" as they apply.
std::string EventSummaryCaption(const TEventRecord& rec);

// The summary line of the event (at most 254 characters); false
// when the event has no project, no ledger account in log mode, no people,
// is not on its reminder day (RemindDate = `day`, the day the view shows)
// and has no begin time. In this order: the people joined by "," and a blank (when it has
// people and a second person, or the views are not narrowed to one
// employee); the project in brackets (with a third person, on its reminder
// day or with a begin time) or after the project term and ": ", or in log
// mode without a project two blanks and the ledger accounts; on the reminder
// day text 1741, the begin date and the begin time in brackets, otherwise
// the times in brackets with the alarm after text 2039, each part only
// while the line is short enough.
bool EventSummaryLine(const TEventRecord& rec, int32_t day, std::string& line);

// Sets the box's caption for the event and, when it has a summary line, adds
// it and a line of one blank to the memo. Returns the lines added (2 or 0).
// `day` is the day the view shows (EventSummaryLine).
int AddEventSummary(const TEventRecord& rec, int32_t day, platform::TMemo* memo, platform::TGroupBox* box);

// ---------------------------------------------------------------------------
// The day partition

// t plus TPersonalConfig.PartitionMinutes in hhmm: 40 more when the hour
// digits grew, and 40 more again when the minute digits then pass 59. The
// result may pass 2400.
int NextTimeSlot(int t);

}  // namespace calvenor
