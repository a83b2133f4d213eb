/*
 * Runs the event editor with the pointer's presets and afterwards brings the calendar back in
 * step. RunEditorForWindow merges the days the run changed into Command; AfterEditFacts then
 * snapshots the result and the global flags, StepsAfterEdit turns that snapshot into a plan
 * without touching shared state, and TakeStepsAfterEdit carries the plan out. The facts have to be
 * gathered before the plan is carried out, because that step resets flags they are read from.
 */
#include "screens/editsteps.h"

#include <algorithm>

#include "core/shared.h"
#include "events/alarms.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "events/writer.h"
#include "screens/mainscrn_commands.h"
#include "screens/timepicks.h"

namespace calvenor {

TEditorRequest WithPointerPresets(TEditorRequest request, const TPointerState& p) {
  if (!request.PresetBeginTime) request.PresetBeginTime = p.PresetBeginTime;
  if (!request.PresetEndTime) request.PresetEndTime = p.PresetEndTime;
  if (!request.ClickedField) request.ClickedField = p.ClickedField;
  return request;
}

void ClearPointerPresetTimes() { Pointer.PresetBeginTime = Pointer.PresetEndTime = 0; }

TEditorResult RunEditorForWindow(const TEditorRequest& request) {
  const TEditorResult result = RunEventEditor(WithPointerPresets(request, Pointer));
  // The clicked field serves one showing only, whereas the preset times stay for a later run
  // unless the result reports them used.
  Pointer.ClickedField = 0;
  if (result.PresetTimesUsed) ClearPointerPresetTimes();
  TCommandState& c = Command;
  if (request.ChangedFromDay) {
    c.ChangedFirstDay = result.ChangedFirstDay;
    c.ChangedLastDay = result.ChangedLastDay;
  } else {
    // The range only widens here, so several editors in one command add up: 100 to 102 joined with
    // 101 to 105 gives 100 to 105.
    c.ChangedFirstDay = std::min(c.ChangedFirstDay, result.ChangedFirstDay);
    c.ChangedLastDay = std::max(c.ChangedLastDay, result.ChangedLastDay);
  }
  return result;
}

TAfterEdit StepsAfterEdit(TEditOpener opener, const TAfterEditFacts& f) {
  using O = TEditOpener;
  using V = TAfterEditView;
  TAfterEdit a;
  a.ProjectList = f.ProjectListRequest;
  // The day screen leaves early with just the job list and the pick to forget; the view and the
  // flags below stay at their defaults.
  if (opener == O::kDayScreen) {
    a.ClearSelectedRecNum = true;
    return a;
  }
  a.RefillSuspenses = f.SlipChanged;
  a.PlaceWatchButtons = true;
  a.HideDetail = opener != O::kDropConflict;
  a.ClearPresetTimes = opener == O::kTimePick || opener == O::kPickedEvent;
  switch (opener) {
    case O::kDropConflict:
      a.View = f.DayMoved ? V::kMoveSelection : V::kFillDayList;
      break;
    case O::kUserNotice:
      a.View = f.DayMoved || f.DataChanged ? V::kMoveSelection : V::kFillDayList;
      break;
    case O::kTimePick:
      a.View = f.RepaintViews || f.RecurringList ? V::kRepaintShownMonth
               : f.DayMoved || f.DataChanged     ? V::kMoveSelection
                                                 : V::kFillDayList;
      break;
    case O::kPickedEvent:
      if (f.RepaintViews || f.RecurringList)
        a.View = V::kRepaintShownMonth;
      else if (f.DataChanged || f.DayMoved)
        a.View = f.OnlySelectedDayChanged && !f.DayMoved ? V::kMoveInPlace : V::kPaintMonth;
      break;
    case O::kEventCommand:
      if (f.NewEntryEditMode) {
        a.View = f.RepaintViews ? V::kPaintMonth : f.DataChanged ? V::kMoveSelection : V::kNone;
        a.TakePrevSelectedDay = true;
      }
      break;
    case O::kDayScreen:
      break;
  }
  // The event command clears its modes once, at its end.
  a.ClearDataChanged = opener != O::kEventCommand;
  const bool picks = opener == O::kDropConflict || opener == O::kTimePick || opener == O::kPickedEvent;
  if (picks) a.EventPicked = 1;
  a.MarkSelectedDay = opener == O::kUserNotice || opener == O::kPickedEvent;
  return a;
}

TAfterEditFacts AfterEditFacts(const TEditorResult& result) {
  TAfterEditFacts f;
  f.ProjectListRequest = result.ProjectListRequest;
  f.SlipChanged = result.SlipChanged;
  // This tests the range of this run, not the one accumulated in Command, which may already be
  // wider.
  f.OnlySelectedDayChanged =
      result.ChangedFirstDay == State.SelectedDay && result.ChangedLastDay == State.SelectedDay;
  f.DataChanged = DataChanged != 0;
  f.RepaintViews = RepaintViews != 0;
  f.RecurringList = RecurringListMode;
  f.DayMoved = State.SelectedDay != Command.PrevSelectedDay;
  f.NewEntryEditMode = EditorOpener.NewEntryEditMode;
  return f;
}

void TakeStepsAfterEdit(const TAfterEdit& a, TCommandWindow& window, const TAfterEditHands& hands) {
  auto call = [](const auto& f, auto... args) {
    // A hand that was not supplied is skipped, so a caller may leave some unset.
    if (f) f(args...);
  };
  if (a.HideDetail) call(hands.HideDetail);
  if (a.ClearPresetTimes) ClearPointerPresetTimes();
  if (a.ProjectList != 0) call(hands.ShowProjectList, a.ProjectList);
  TimeSlipEventNum = 0;
  if (a.RefillSuspenses) call(hands.FillSuspenseMenu);
  switch (a.View) {
    case TAfterEditView::kNone:
      break;
    case TAfterEditView::kFillDayList:
      call(hands.FillDayList, State.SelectedDay);
      break;
    case TAfterEditView::kMoveSelection:
      DataChanged = 1;
      // SelectedDay already holds the new day, so the difference is the distance moved: 105 after
      // 102 gives 3. PrevSelectedDay must therefore be updated only after this switch.
      window.MoveSelectedDay(State.SelectedDay - Command.PrevSelectedDay);
      break;
    case TAfterEditView::kMoveInPlace:
      window.MoveSelectedDay(0);
      break;
    case TAfterEditView::kPaintMonth:
      window.RepaintMonth();
      break;
    case TAfterEditView::kRepaintShownMonth:
      call(hands.RepaintShownMonth);
      RepaintViews = 0;
      break;
  }
  // Cleared after the view, since kMoveSelection sets the flag for its own painting.
  if (a.ClearDataChanged) DataChanged = 0;
  if (a.PlaceWatchButtons) call(hands.PlaceWatchButtons);
  if (a.EventPicked >= 0) EventPicked = uint8_t(a.EventPicked);
  if (a.MarkSelectedDay) Command.ChangedFirstDay = Command.ChangedLastDay = State.SelectedDay;
  if (a.TakePrevSelectedDay) Command.PrevSelectedDay = State.SelectedDay;
  if (a.ClearSelectedRecNum) WriterState.SelectedRecNum = 0;
}

}  // namespace calvenor
