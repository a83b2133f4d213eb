#pragma once
// The steps the main window and the day screen take once the event editor
// has closed: which ones an opener takes is decided by a plain routine from
// where it opened the editor and what the run left (StepsAfterEdit); the
// window carries them out (TakeStepsAfterEdit).

#include <cstdint>
#include <functional>

#include "events/schdedit.h"

namespace calvenor {

struct TPointerState;

class TCommandWindow;

// Where the main window or the day screen opened the event editor from.
enum class TEditOpener : uint8_t {
  kEventCommand,  // the event command (make, edit, zip, clone ... by menu, key or button), each editor of its passes
  kTimePick,      // a time picked on the hour band, the free-time list or a day cell
  kPickedEvent,   // the event picked in the day list or a day cell, opened by its description
  kUserNotice,    // another user's notice of a change, answered by opening the event
  kDropConflict,  // a dropped event with conflicts, shown in the editor at its new day
  kDayScreen,     // the day screen's own editor
};

// The request of an opener of the main window or a screen it opened, with
// what the pointer `p` left (PresetBeginTime, PresetEndTime and
// ClickedField) where the opener left a preset unset.
TEditorRequest WithPointerPresets(TEditorRequest request, const TPointerState& p);

// Shows the event editor for `request` from the main window or a screen it
// opened, with the pointer's presets (WithPointerPresets), and takes the
// days the editor changed into the command's (Command.ChangedFirstDay and
// ChangedLastDay): they become the result's when the request names the day
// they start from, and are added to them otherwise. The showing uses up the
// pointer's field, and its times when the result says so.
TEditorResult RunEditorForWindow(const TEditorRequest& request);

// The pointer's preset times are used up (a time pick acted, or a drop).
void ClearPointerPresetTimes();

// What the editor's run left, as the steps after it read it.
struct TAfterEditFacts {
  int ProjectListRequest = 0;        // the result's job list (1 screen, 2 printer, 3 file; 0 none)
  bool SlipChanged = false;          // the result's time slip parked or taken up
  bool OnlySelectedDayChanged = false;  // the result's changed days are the selected day alone
  bool DataChanged = false;          // DataChanged is set
  bool RepaintViews = false;         // RepaintViews is set
  bool RecurringList = false;        // RecurringListMode: the list of recurring events is being gone through
  bool DayMoved = false;             // the selected day is not the one before the editor
  bool NewEntryEditMode = false;     // the editor keeps the place of its first showing
};

// How the window shows the calendar again.
enum class TAfterEditView : uint8_t {
  kNone,               // as it is
  kFillDayList,        // the selected day's list filled again
  kMoveSelection,      // DataChanged set and the selection moved by the days it moved (the changed days painted)
  kMoveInPlace,        // the selected day's cell and list painted again where they are
  kPaintMonth,         // the month's cells mapped and painted again
  kRepaintShownMonth,  // the selected day's month with its files, grid and selection, RepaintViews cleared
};

// The steps after one run of the editor. Every opener runs the job list the
// editor asked for and gives up the time slip in hand.
struct TAfterEdit {
  bool HideDetail = false;         // the event detail box is hidden
  bool ClearPresetTimes = false;   // the preset begin and end times are used up
  int ProjectList = 0;             // the job list to run (0 none)
  bool RefillSuspenses = false;    // the Suspenses menu is built again (a time slip was parked or taken up)
  TAfterEditView View = TAfterEditView::kNone;
  bool ClearDataChanged = false;   // DataChanged becomes 0
  bool PlaceWatchButtons = false;  // the stopwatch buttons are placed again
  int EventPicked = -1;            // EventPicked becomes 0 or 1; -1 leaves it
  bool MarkSelectedDay = false;    // the changed days become the selected day alone
  bool TakePrevSelectedDay = false;  // the day before the command becomes the selected day
  bool ClearSelectedRecNum = false;  // WriterState.SelectedRecNum becomes 0
  bool operator==(const TAfterEdit&) const = default;
};

// The steps after an editor opened from `opener`. Every main-window opener
// places the stopwatch buttons again and rebuilds the Suspenses menu after a
// change of time slip; the day screen only gives the slip up and forgets
// its pick. The view: the drop moves the selection when the day moved and
// fills the day list otherwise; the notice and the time pick move it when
// the day moved or data changed (the time pick paints the shown month
// instead when the views asked for it); the picked event paints the day in
// place when it alone changed and the whole month otherwise; the event
// command shows its changes between the editors of a batch only when the
// editor keeps its place. The drop, the time pick and the picked event leave
// the event picked (the release that follows starts nothing).
TAfterEdit StepsAfterEdit(TEditOpener opener, const TAfterEditFacts& facts);

// The facts of the editor's run that gave `result`, read now.
TAfterEditFacts AfterEditFacts(const TEditorResult& result);

// What the main window's steps are done with.
struct TAfterEditHands {
  std::function<void()> HideDetail;
  std::function<void(int request)> ShowProjectList;
  std::function<void()> FillSuspenseMenu;
  std::function<void(int32_t day)> FillDayList;
  std::function<void()> RepaintShownMonth;
  std::function<void()> PlaceWatchButtons;
};

// Carries out `steps` on the main window in their order (the day screen
// carries out its own).
void TakeStepsAfterEdit(const TAfterEdit& steps, TCommandWindow& window, const TAfterEditHands& hands);

}  // namespace calvenor
