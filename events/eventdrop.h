#pragma once
// Dropping a dragged event on another day (and time): the owner rule, the
// conflict check with the event editor as the way out, then the move. The
// month window's drops and the week screen's drop call DropEventOnDay; each
// window arms the drag, shows the editor its own way and repaints.

#include <cstdint>
#include <functional>
#include <string>

namespace calvenor {

// The end time (hhmm) an event from `beginTime` to `endTime` gets when it
// begins at `t` and keeps its length; minutes past 59 carry into the hour
// (09:50 plus 0:20 gives 10:10). An event without an end time keeps none.
int KeepDurationEndTime(int beginTime, int endTime, int t);

struct TEventRecord;

struct TEventDrop {
  int32_t RecNum = 0;           // the dragged event
  int32_t SourceDay = 0;        // the selected day when the drag began
  std::string SourcePath;       // the file it is read from: the schedule, or the log of SourceDay's month
  std::string ReadTag;          // the location code of that read
  int32_t TargetDay = 0;        // the day the event goes to
  int Time = 0;                 // the new begin time (hhmm); 0 keeps the times
  bool CheckConflicts = false;  // the conflict check runs (the window leaves it off in log mode)
  bool OneDayCheckOnly = false; // only a one-day event is checked
  int PresetBeginTime = -1;     // the window's next preset begin time once the move is tried; -1 leaves it
};

enum class TEventDropOutcome { kMoved, kNothingDragged, kNotAllowed, kRefused, kCancelled, kNotWritten };

struct TDropResult {
  TEventDropOutcome Outcome = TEventDropOutcome::kNothingDragged;
  int32_t Target = 0;  // the day the event went to (the editor may have chosen another)
  int PresetBeginTime = -1;  // the preset begin time the window takes now (the drop's, once the move is tried); -1 none
};

// The owner rule of a move (the same in every drop and in Edit / Move
// Events): true, after the owner notice (texts 1859 and 1860), when the user
// may not move `rec`.
bool OwnerRuleRefusesMove(const TEventRecord& rec);

// Shows the event editor on the dragged event with the conflicts found
// (EditorOpener.DropStartDay .. DropEndTime preset, no preset times: the
// window's are used up); false when the user cancelled it.
using TConflictEditor = std::function<bool()>;

// Moves the dragged event: it is read from its own file; another owner's
// event that the owner rule refuses stays, with the owner notice (texts 1859
// and 1860); with CheckConflicts, when its people are busy at the new place,
// the editor is shown on it (DropStartDay, DropEndDay, DropStartTime and
// DropEndTime preset) and a cancelled editor gives the drop up, a saved one
// moves the event to the day the editor left it on; then MoveEvent keeps its
// length in days, its times' distances and its leads.
// MoveContext.MoveOldStartDay / MoveOldEndDay are left as the event had them.
TDropResult DropEventOnDay(const TEventDrop& drop, const TConflictEditor& editor);

}  // namespace calvenor
