#pragma once
// Moving events with the mouse on the main window, without the window: the
// drag state the window's presses arm, the time under a drop point, the
// dragged event as its own file holds it, the owner rule of a move and the
// drop itself (owner rule, conflict check with the event editor as the way
// out, then MoveEvent).
//
// A drag is armed by a press on an event line of the month view or of the
// day list, or on a phone-list line: the press sets MoveContext.DragRecNum
// (the event, or the card of the phone book), MoveContext.DragSourceDay (the
// selected day then), MoveContext.DraggingPhoneCard for a card, and
// DragDrop.PressedRecNum and DragDrop.DragStartIndex for a day-list line;
// then it calls BeginDrag on the pressed control. The window's drop handlers
// call DropDraggedEvent; every drop ends with MoveContext.DragRecNum 0.
//
// A move changes data: it needs the write permission (MayChangeData) and
// passes the owner rule (MayMoveEvent) on the record as its file holds it,
// in log mode the log of the month the event was dragged from.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/calfiles.h"
#include "events/eventdrop.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Drag state of the main window (beside MoveContext)

struct TDragDropState {
  int32_t PressedRecNum = 0;  // the day-list line under the last left press; survives the drag's end
  int DragStartIndex = -1;    // the day list's item index when the drag was armed
  bool DropInProgress = false;  // a drop handler of the day list or the month image runs
  bool RepaintPending = false;  // a drop changed the calendar: the drag's end fills the day list again
  int32_t DropTargetDay = 0;    // the day the event went to (also Edit / Move Events' target)
};
extern TDragDropState DragDrop;

// ---------------------------------------------------------------------------
// Times

// The time (hhmm) under pixel x of the window on the hour band above the day
// list: the band starts at design x 293 and holds 24 hours of 14 design
// units each, the minutes snapped down to the slot (the partition's minutes,
// at most 15, or 15 without a partition); a point in the last part of an
// hour whose minutes round to 60 gives the next full hour. The hour's width
// is not rounded to whole pixels, so the hours do not drift across a scaled
// band. -1 outside the band.
int HourBandTimeAt(int x, double scaleX, int partitionMode, int partitionMinutes);

// The day of month under a point (pixels of the small calendar's image) of a
// small month calendar: columns of 10 design units from x 8.3, rows of 6 x k
// from y 5 x k (k = the calendar's scale times its zone's vertical scale);
// 0 outside the days.
int SmallCalendarDropDay(int x, int y, double scaleX, double k, const std::array<uint8_t, 42>& days);

// ---------------------------------------------------------------------------
// The dragged event

// The event file a drag from `sourceDay` takes its event from: the schedule,
// or in log mode the log of that day's month.
std::string DraggedEventPath(int32_t sourceDay);
// Reads event `recNum` of that file into `rec`; false when it is not there.
bool ReadDraggedEvent(int32_t recNum, int32_t sourceDay, TEventRecord& rec);

// The owner rule of a move, on top of the write permission: unless "/UE" lets
// anyone edit events, another owner's locked event, or (with "/PU") an event
// whose people do not include the user, is refused with the owner notice
// (texts 1859 and 1860). True when the event may move.
bool MayMoveEvent(const TEventRecord& rec);

// ---------------------------------------------------------------------------
// A drop

struct TDropRequest {
  int32_t TargetDay = 0;        // the day the event goes to
  int Time = 0;                 // the new begin time (hhmm); 0 keeps the times
  bool CheckConflicts = true;   // the conflict check runs (schedule mode only)
  bool OneDayCheckOnly = false;  // only a one-day event is checked (the small calendars)
};

using TDropOutcome = TEventDropOutcome;

// Moves the dragged event (MoveContext) to the request's day and time:
//   - a phone card makes a new event for the card on that day (no owner rule,
//     no conflict check);
//   - an event is read from its own file (DraggedEventPath) and dropped by
//     DropEventOnDay, which checks conflicts in schedule mode while no other
//     screen is open.
// MoveContext.MoveOldStartDay / MoveOldEndDay are left as the event had them,
// DragDrop.DropTargetDay as the day it went to.
TDropOutcome DropDraggedEvent(const TDropRequest& request, const TConflictEditor& editor);

}  // namespace calvenor
