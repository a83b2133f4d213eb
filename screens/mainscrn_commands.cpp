/*
 * Decides whether a command may run and shows its form over the main window. A handler asks the
 * guards first, then hands its form to ShowCommandForm, which works only through TCommandWindow
 * and so needs no real window. TMonthCommandWindow turns those calls into work on the TMonthScreen
 * it refers to. The global Command carries the day selected before the command, and
 * MoveSelectedDay needs it set beforehand to work out the move.
 */
#include "screens/mainscrn_commands.h"

#include "core/calfiles.h"
#include "core/config.h"
#include "core/locks.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "events/moves.h"
#include "events/ownerrule.h"
#include "events/schdedit.h"
#include "platform/buttons.h"
#include "screens/daymove.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_keys.h"
#include "screens/screenmap.h"

namespace calvenor {

TCommandState Command;

bool MayChangeData() {
  if (Switches.ReadOnlyUser) return false;
  if (EditorOpener.WorkClockView && State.CurrentUserInitials.view() != MainConfig.MainUserInitials.view())
    return false;
  return true;
}

bool MayChangeEvent(const TEventRecord& rec, bool tell) {
  if (!MayChangeData()) return false;
  if (!OwnerRuleRefusesNow(rec, false)) return true;
  if (tell) {
    ShowEventOwnerNotice(rec, GetText(1858), GetText(776));
  }
  return false;
}

bool OtherScreensOpen() {
  if (EditorOpener.OpenScreens == 0) return false;
  ShowOpenScreensNotice();
  return true;
}

void ShowCommandForm(TCommandWindow& window, const std::function<void()>& show) {
  window.HideEventDetail();
  window.SetDayListBusy(true);
  // A toolbar that is already off stays off at the end, so a form shown from inside another
  // command does not switch it back on too early.
  const bool toolbarWasOn = window.ToolbarEnabled();
  if (toolbarWasOn) window.SetToolbarEnabled(false);
  if (show) RunGuarded(show);
  if (toolbarWasOn) window.SetToolbarEnabled(true);
  // Has to follow SetToolbarEnabled(true), which enables the listed buttons without regard to the
  // mode.
  window.SetFileButtons();
  window.SetDayListBusy(false);
}

// ---------------------------------------------------------------------------
// The main window's side

void TMonthCommandWindow::HideEventDetail() { w_.EventDetailBox->Hide(); }

void TMonthCommandWindow::SetDayListBusy(bool busy) {
  w_.DailyListBox->SetColor(busy ? PersonalConfig.BackColor : PersonalConfig.DailyDetailColor);
}

bool TMonthCommandWindow::ToolbarEnabled() { return w_.WeekBtn->Enabled(); }

void TMonthCommandWindow::SetToolbarEnabled(bool enabled) {
  for (platform::TSpeedButton* b :
       {w_.FullScrnClndrBtn, w_.SpltScrnClndrBtn, w_.PhonBookClndrBtn, w_.memoBtn, w_.EmpFreeTimeBtn, w_.DetailBtn,
        w_.WeekBtn, w_.DayBtn, w_.NewBtn, w_.delBtn, w_.HuntBtn, w_.billBtn, w_.CalcBtn, w_.MsgBtn, w_.InOutBtn,
        w_.ProjBtn, w_.ScheduleBtn, w_.logBtn, w_.GenLdgrBtn, w_.WatchBtn, w_.ExitBtn, w_.leftBtn})
    b->SetEnabled(enabled);
}

void TMonthCommandWindow::SetFileButtons() {
  w_.SetFileBtns();
  if (State.LogMode && MainCommands.FillSuspenseMenu.Wired()) MainCommands.FillSuspenseMenu();
  // The screen-state buttons follow the state again (the toolbar toggle
  // enabled all of them).
  w_.SetScreenStateButtons(PersonalConfig.ScreenState);
}

void TMonthCommandWindow::RepaintMonth() {
  ResetCellMap();
  w_.PaintMonth();
}

void TMonthCommandWindow::MoveSelectedDay(int32_t days) {
  // The selection was already moved by the form; the move repaints the
  // cells from the day before the command to the day now selected.
  const int32_t now = State.SelectedDay;
  State.SelectedDay = Command.PrevSelectedDay;
  // The argument `days` only chooses between an in-place repaint and a move; the distance is
  // worked out again here. With 100 before the command and 103 now, the selection is back at 100
  // and moves by 3.
  w_.MoveSelectedDay(days == 0 ? TDayMove::InPlace() : TDayMove::Days(now - State.SelectedDay));
}

void TMonthCommandWindow::FocusKeyCatcher() {
  if (w_.Dummy->CanFocus()) w_.Dummy->SetFocus();
}

}  // namespace calvenor
