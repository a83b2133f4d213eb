#pragma once
// What the commands of the main window share.
//
// Each command is a handler of TMonthScreen (screens/mainscrn_*.cpp) that
// does its own steps, in this order:
//
//   - its guards, in its first line, each ending the command quietly (a
//     guard that refuses shows its own notice): DataFilesReachable (the data
//     directory must be reachable), OtherScreensOpen for a command that
//     opens a screen, MayChangeData for one that changes data;
//   - the locks it needs, in a ScopedLocks that releases them, last first,
//     on every way out;
//   - its form shown through ShowCommandForm (the menu commands through
//     TMonthScreen::RunMenuForm, which calls it): the event detail box goes,
//     the day list takes the busy colour and the toolbar is disabled while
//     the form is shown inside the error guard, and all of it comes back
//     afterwards;
//   - the window brought up to date by the handler itself, as far as its
//     form changed it: the whole month when the form asked for it
//     (RepaintViews), else the changed days and the selection's move
//     (DataChanged), and both flags cleared.
//
// The event command (RunEventCommand, screens/mainscrn_keys.h) pairs the day
// screen with the event editor in passes of its own. The window side of
// ShowCommandForm is TCommandWindow, so that the event command can be run
// without a window; the main window's side is TMonthCommandWindow.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace calvenor {

class TMonthScreen;
struct TEventRecord;

// ---------------------------------------------------------------------------
// State of the command running now and of the keys that start commands

struct TCommandState {
  // A one-key command a closing window left for the main window; the main
  // timer runs it while no event command runs (0 = none).
  char QueuedCommandKey = 0;
  // Set while the event command (FileMakeEditClick) runs.
  bool CommandRunning = false;
  // The selected day before the command; the selection's move afterwards is
  // SelectedDay - PrevSelectedDay days.
  int32_t PrevSelectedDay = 0;
  // The days a command, its editors and the screens it opened changed or
  // showed: a move of the selection with DataChanged paints those of the
  // month again (first > last: none).
  int32_t ChangedFirstDay = 32767;
  int32_t ChangedLastDay = 0;
  // Modes of the day screen that the event command sets and clears.
  bool JobListMode = false;
  bool ChequePickMode = false;
  // Shift state of the last key down: 1 Shift, 2 Alt, 4 Ctrl.
  uint8_t LastKeyShift = 0;
  // The phone entry editor opened from the phone list is showing: typed
  // command keys are ignored.
  bool PhoneCardEditing = false;
  // Ctrl moved the focus from the phone list to the key catcher.
  bool FocusFromPhoneList = false;
  // The event under the pointer or reached by Up / Down in the day list.
  int32_t HoverRecNum = 0;
  // The day list's index the keyboard moved the hover to, -1 = none.
  int HotItemIndex = -1;
};
extern TCommandState Command;

// The one write-permission rule of every command that changes data: the
// program does not run view-only ("/VO"), and while the work-clock view of
// the log is on only the main user changes anything.
bool MayChangeData();

// The owner rule for one event, on top of MayChangeData: unless "/UE" lets
// anyone edit events, another owner's event is refused when it is locked, or
// with "/PU" when the user is not among its people. With `tell` the refusal
// names the event's owner (ShowEventOwnerNotice).
bool MayChangeEvent(const TEventRecord& rec, bool tell);

// True, after telling the user, while another screen of the program (the
// event editor, a plan window, the day or week screen ...) is open.
bool OtherScreensOpen();

// ---------------------------------------------------------------------------
// The window side of a command

class TCommandWindow {
 public:
  virtual ~TCommandWindow() = default;
  virtual void HideEventDetail() = 0;
  // The day list in the busy colour (true) or the panel colour (false).
  virtual void SetDayListBusy(bool busy) = 0;
  virtual bool ToolbarEnabled() = 0;
  virtual void SetToolbarEnabled(bool enabled) = 0;
  // After a form: the Schedule / Log / ledger buttons for the mode, and in
  // log mode the Suspenses menu.
  virtual void SetFileButtons() = 0;
  // The whole shown month painted again.
  virtual void RepaintMonth() = 0;
  // The selection moved by `days` (0: in place) and the changed days
  // painted again.
  virtual void MoveSelectedDay(int32_t days) = 0;
  // The focus back to the key catcher.
  virtual void FocusKeyCatcher() = 0;
};

// The form shown by `show` with the busy colour and the toolbar off, inside
// the error guard: an error whose text names an open window (numbered text
// 1886) shows the open-screens notice, any other is dropped, so that no
// error leaves a handler. Afterwards the toolbar comes back (when it was
// enabled), the Schedule / Log / ledger buttons are set for the mode and the
// day list takes the panel colour again.
void ShowCommandForm(TCommandWindow& window, const std::function<void()>& show);

// The main window's side of the commands.
class TMonthCommandWindow : public TCommandWindow {
 public:
  explicit TMonthCommandWindow(TMonthScreen& w) : w_(w) {}
  void HideEventDetail() override;
  void SetDayListBusy(bool busy) override;
  bool ToolbarEnabled() override;
  void SetToolbarEnabled(bool enabled) override;
  void SetFileButtons() override;
  void RepaintMonth() override;
  void MoveSelectedDay(int32_t days) override;
  void FocusKeyCatcher() override;

 private:
  TMonthScreen& w_;
};

}  // namespace calvenor
