/*
 * Turns a mouse drop into a moved event or a new one. Two plain helpers map a point to an hhmm
 * time or a day of the month, and DropDraggedEvent joins the request with the drag state in
 * MoveContext, which has to be set beforehand. A phone card is read and given to MoveEvent;
 * another drag goes through DropEventOnDay on the file its source day selects.
 */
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
#include "screens/timepicks.h"

namespace calvenor {

TDragDropState DragDrop;

// ---------------------------------------------------------------------------
// Times

int HourBandTimeAt(int x, double scaleX, int partitionMode, int partitionMinutes) {
  const int offset = int(std::lround(x - 293 * scaleX));
  if (scaleX <= 0 || offset < 0 || offset >= int(std::lround(337 * scaleX))) return -1;
  // A coarser partition, say 30 minutes, still snaps to 15; a finer one, say 10, is used as it is.
  const int slot = partitionMode != 0 && partitionMinutes > 0 ? std::min(partitionMinutes, 15) : 15;
  // Hours and minutes from the hour's true width: a width rounded to whole
  // pixels would drift by up to half a pixel an hour across the band.
  const double hourWidth = 14 * scaleX;
  const int hour = int(std::trunc(offset / hourWidth));
  const double minutes = (offset - hour * hourWidth) * 60 / hourWidth;
  // The round-up comes before the truncation below. At scale 1, offset 13 is about 55.7 minutes,
  // which rounds to 60 and gives 100, while offset 107 is hour 7 and about 38.6 minutes, which
  // truncates to 730. Offset 336, the last one accepted, gives 2400.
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
  // The grid is row by row: at scale 1 and k 1, point (30, 20) is column 2, row 2, so entry 14.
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

bool MayMoveEvent(const TEventRecord& rec) { return MayChangeData() && !OwnerRuleRefusesMove(rec); }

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
    // The new event has no earlier days, so both old days are set to the target before MoveEvent
    // runs.
    M.MoveOldStartDay = M.MoveOldEndDay = int16_t(q.TargetDay);
    return MoveEvent(r, q.TargetDay, q.Time, false) ? TDropOutcome::kMoved : TDropOutcome::kNotWritten;
  }

  TEventDrop d;
  d.RecNum = r;
  d.SourceDay = M.DragSourceDay;
  d.SourcePath = DraggedEventPath(M.DragSourceDay);
  d.ReadTag = "MSDD1";
  d.TargetDay = q.TargetDay;
  d.Time = q.Time;
  d.CheckConflicts = !State.LogMode && q.CheckConflicts && EditorOpener.OpenScreens == 0;
  d.OneDayCheckOnly = q.OneDayCheckOnly;
  // -1 means no preset; a result of 0 or more is copied to the pointer below.
  d.PresetBeginTime = q.Time > 0 ? q.Time : -1;
  const TDropResult done = DropEventOnDay(d, editor);
  if (done.PresetBeginTime >= 0) Pointer.PresetBeginTime = done.PresetBeginTime;
  DragDrop.DropTargetDay = done.Target;
  return done.Outcome;
}

}  // namespace calvenor
