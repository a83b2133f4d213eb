#include "screens/dragdrop.h"

#include <algorithm>
#include <cmath>

#include "core/cards.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/conflicts.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "screens/mainscrn_commands.h"

namespace calvenor {

TDragDropState DragDrop;

namespace {

int Minutes(int hhmm) { return hhmm / 100 * 60 + hhmm % 100; }

}  // namespace

// ---------------------------------------------------------------------------
// Times

int KeepDurationEndTime(int beginTime, int endTime, int t) {
  if (endTime == 0) return 0;
  // The length in whole minutes, counted across the hour (an hhmm value is
  // never added to as a number).
  const int begin = beginTime == kEndOfDay ? 0 : Minutes(beginTime);
  const int length = std::max(0, Minutes(endTime) - begin);
  const int end = Minutes(t) + length;
  return end / 60 * 100 + end % 60;
}

int HourBandTime(int x, double scaleX, int partitionMode, int partitionMinutes) {
  const int offset = int(std::lround(x - 293 * scaleX));
  if (scaleX <= 0 || offset < 0 || offset >= int(std::lround(337 * scaleX))) return -1;
  const int slot = partitionMode != 0 && partitionMinutes > 0 ? std::min(partitionMinutes, 15) : 15;
  // Hours and minutes from the hour's true width: a width rounded to whole
  // pixels would drift by up to half a pixel an hour across the band.
  const double hourWidth = 14 * scaleX;
  const int hour = int(std::trunc(offset / hourWidth));
  const double minutes = (offset - hour * hourWidth) * 60 / hourWidth;
  if (std::lround(minutes / slot) * slot == 60) return (hour + 1) * 100;
  return int(std::trunc(minutes / slot)) * slot + hour * 100;
}

int SmallCalendarDropDay(int x, int y, double scaleX, double k, const std::array<uint8_t, 42>& days) {
  if (scaleX <= 0 || k <= 0) return 0;
  const double dx = x / scaleX, dy = y / k;
  if (!(8.3 < dx && dx < 78 && 5 < dy && dy < 40)) return 0;
  const int c = int(std::trunc((dx - 8.3) / 10));
  const int r = int(std::trunc((dy - 5) / 6));
  if (c < 0 || c > 6 || r < 0 || r > 5) return 0;
  return days[size_t(c * 6 + r)];
}

// ---------------------------------------------------------------------------
// The dragged event

std::string DraggedEventPath(int32_t sourceDay) {
  if (!State.LogMode) return Paths.SchedPath.str();
  if (sourceDay <= 0) return Paths.LogPath.str();
  return LogFilePath(Paths.DataDir.view(), YearOf(sourceDay), MonthOf(sourceDay));
}

bool ReadDraggedEvent(int32_t recNum, int32_t sourceDay, TEventRecord& rec) {
  return recNum > 0 && ReadRecordAt(DraggedEventPath(sourceDay), recNum, "MSDD1", rec);
}

bool MayMoveEvent(const TEventRecord& rec) {
  if (!MayChangeData()) return false;
  if (MayChangeEvent(rec, false)) return true;
  ScopedRestore keep(Records.EventRec, rec);
  ShowEventOwnerNotice(GetText(1859), GetText(1860));
  return false;
}

// ---------------------------------------------------------------------------
// A drop

TDropOutcome DropDraggedEvent(const TDropRequest& q, const TConflictEditor& editor) {
  TMoveContext& M = MoveContext;
  const int32_t r = M.DragRecNum;
  if (r <= 0 || q.TargetDay <= 0) return TDropOutcome::kNothingDragged;
  if (!MayChangeData()) return TDropOutcome::kNotAllowed;
  DragDrop.DropTargetDay = q.TargetDay;

  if (M.DraggingPhoneCard) {
    // A new one-day event for the card, made by the move from the card.
    TCardRecord card;
    {
      ScopedRestore bound(Cards.BoundSet, std::string(CardSetBase(kPhoneBookCards)));
      if (!ReadCardInto(r, card, "MSDDP").ok()) return TDropOutcome::kNotWritten;
    }
    ScopedRestore keepCard(Records.CardRec, card);
    M.MoveOldStartDay = M.MoveOldEndDay = int16_t(q.TargetDay);
    return MoveEvent(r, q.TargetDay, q.Time, false) ? TDropOutcome::kMoved : TDropOutcome::kNotWritten;
  }

  // The event as its own file holds it (not whatever a paint or a hover
  // left in the shared buffer).
  TEventRecord rec;
  if (!ReadDraggedEvent(r, M.DragSourceDay, rec)) return TDropOutcome::kNotWritten;
  M.MoveOldStartDay = rec.BeginDate;
  M.MoveOldEndDay = rec.EndDate;
  if (!MayMoveEvent(rec)) return TDropOutcome::kRefused;

  int32_t target = q.TargetDay;
  const bool checked = !State.LogMode && q.CheckConflicts && !(q.OneDayCheckOnly && rec.BeginDate != rec.EndDate) &&
                       EditorOpener.OpenScreens == 0;
  if (checked) {
    if (q.Time > 0) {
      rec.EndTime = int16_t(KeepDurationEndTime(rec.BeginTime, rec.EndTime, q.Time));
      rec.BeginTime = int16_t(q.Time);
    }
    const int32_t dropEndDay =
        rec.Recurring != 0 ? target + std::max<int>(1, rec.DaysInEvent) - 1 : rec.EndDate - rec.BeginDate + target;
    const int32_t savedPick = WriterState.SelectedRecNum;
    WriterState.SelectedRecNum = r;
    WriterState.EditRecNum = r;
    State.NewItem = false;
    EditorOpener.DropStartTime = rec.BeginTime;
    EditorOpener.DropEndTime = rec.EndTime;
    TConflictCheck check;
    check.EditRecNum = r;
    check.LoadedItemFlags = rec.ItemFlags;
    if (CheckConflicts(rec.BeginTime, rec.EndTime, rec.Employees, target, check)) {
      // The people are busy there: the editor shows the event at its new
      // place with the conflicts; saving it lets the move go on.
      EditorOpener.PresetBeginTime = 0;
      EditorOpener.PresetEndTime = 0;
      EditorOpener.DropStartDay = target;
      EditorOpener.DropEndDay = dropEndDay;
      const bool saved = editor ? editor() : false;
      EditorOpener.DropStartDay = -1;
      if (!saved) return TDropOutcome::kCancelled;
      TEventRecord after;
      if (ReadDraggedEvent(r, M.DragSourceDay, after)) target = after.BeginDate;
    } else {
      WriterState.SelectedRecNum = savedPick;
    }
  }
  if (q.Time > 0) EditorOpener.PresetBeginTime = q.Time;
  DragDrop.DropTargetDay = target;
  return MoveEvent(r, target, q.Time, false) ? TDropOutcome::kMoved : TDropOutcome::kNotWritten;
}

}  // namespace calvenor
