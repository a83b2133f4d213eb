#include "events/eventdrop.h"

#include <algorithm>

#include "core/calfiles.h"
#include "core/dates.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/conflicts.h"
#include "events/moves.h"
#include "events/ownerrule.h"
#include "events/schdedit.h"
#include "events/writer.h"

namespace calvenor {

namespace {

int Minutes(int hhmm) { return hhmm / 100 * 60 + hhmm % 100; }

}  // namespace

int KeepDurationEndTime(int beginTime, int endTime, int t) {
  if (endTime == 0) return 0;
  // The length in whole minutes, counted across the hour (an hhmm value is
  // never added to as a number).
  const int begin = beginTime == kEndOfDay ? 0 : Minutes(beginTime);
  const int length = std::max(0, Minutes(endTime) - begin);
  const int end = Minutes(t) + length;
  return end / 60 * 100 + end % 60;
}

bool OwnerRuleRefusesMove(const TEventRecord& rec) {
  if (!OwnerRuleRefusesNow(rec, false)) return false;
  ShowEventOwnerNotice(rec, GetText(1859), GetText(1860));
  return true;
}

TDropResult DropEventOnDay(const TEventDrop& d, const TConflictEditor& editor) {
  TMoveContext& M = MoveContext;
  TDropResult result;
  result.Target = d.TargetDay;
  if (d.RecNum <= 0 || d.TargetDay <= 0) return result;
  // The event as its own file holds it (not whatever a paint or a hover
  // left in the shared buffer).
  TEventRecord rec;
  if (!ReadRecordAt(d.SourcePath, d.RecNum, d.ReadTag, rec)) {
    result.Outcome = TEventDropOutcome::kNotWritten;
    return result;
  }
  M.MoveOldStartDay = rec.BeginDate;
  M.MoveOldEndDay = rec.EndDate;
  if (OwnerRuleRefusesMove(rec)) {
    result.Outcome = TEventDropOutcome::kRefused;
    return result;
  }

  int32_t target = d.TargetDay;
  if (d.CheckConflicts && !(d.OneDayCheckOnly && rec.BeginDate != rec.EndDate)) {
    if (d.Time > 0) {
      rec.EndTime = int16_t(KeepDurationEndTime(rec.BeginTime, rec.EndTime, d.Time));
      rec.BeginTime = int16_t(d.Time);
    }
    const int32_t dropEndDay =
        rec.Recurring != 0 ? target + std::max<int>(1, rec.DaysInEvent) - 1 : rec.EndDate - rec.BeginDate + target;
    const int32_t savedPick = WriterState.SelectedRecNum;
    WriterState.SelectedRecNum = d.RecNum;
    WriterState.EditRecNum = d.RecNum;
    State.NewItem = false;
    EditorOpener.DropStartTime = rec.BeginTime;
    EditorOpener.DropEndTime = rec.EndTime;
    TConflictCheck check;
    check.EditRecNum = d.RecNum;
    check.LoadedItemFlags = rec.ItemFlags;
    if (CheckConflicts(rec.BeginTime, rec.EndTime, rec.Employees, target, check)) {
      // The people are busy there: the editor shows the event at its new
      // place with the conflicts; saving it lets the move go on.
      EditorOpener.DropStartDay = target;
      EditorOpener.DropEndDay = dropEndDay;
      const bool saved = editor ? editor() : false;
      EditorOpener.DropStartDay = -1;
      if (!saved) {
        result.Outcome = TEventDropOutcome::kCancelled;
        return result;
      }
      TEventRecord after;
      if (ReadRecordAt(d.SourcePath, d.RecNum, d.ReadTag, after)) target = after.BeginDate;
    } else {
      WriterState.SelectedRecNum = savedPick;
    }
  }
  result.PresetBeginTime = d.PresetBeginTime;
  result.Target = target;
  M.DragSourceDay = d.SourceDay;
  result.Outcome = MoveEvent(d.RecNum, target, d.Time, false) ? TEventDropOutcome::kMoved : TEventDropOutcome::kNotWritten;
  return result;
}

}  // namespace calvenor
