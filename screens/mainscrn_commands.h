#pragma once
// How every command of the main window runs.
//
// A command that opens a form or changes shared files goes through
// RunCommand, which does the same steps around it each time:
//
//   1. guards, each ending the command quietly (a guard shows its own
//      notice): the data directory must be reachable; a command that opens
//      a screen waits for no other screen to be open; a command that
//      changes data needs the write permission (MayChangeData);
//   2. its locks, in the order given; one that cannot be had ends the
//      command and releases those taken before it, last first;
//   3. the event detail box goes, the day list takes the busy colour and
//      the toolbar is disabled (when it was enabled);
//   4. the form is shown inside the error guard: an error whose text names
//      an open window (numbered text 1886) shows the open-screens notice,
//      any other is dropped, so no lock stays taken and no error leaves a
//      handler;
//   5. the toolbar comes back, the Schedule / Log / ledger buttons are set
//      for the mode, the day list takes the panel colour again, the locks
//      go, last first;
//   6. the window is brought up to date: the whole month when the command
//      asked for it (RepaintViews), else the changed days and the new
//      selected day (DataChanged), by the whole number of days the
//      selection moved;
//   7. a command started by a button gives the focus back to the key
//      catcher.
//
// The window side of these steps is TCommandWindow, so that the rules can be
// run without a window; the main window's side is TMonthCommandWindow.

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

// One command: its guards, its locks (name and purpose, taken in this
// order) and the form it shows.
struct TCommand {
  bool OpensScreen = false;  // waits for no other screen to be open
  bool ChangesData = false;  // needs MayChangeData
  std::vector<std::pair<std::string, std::string>> Locks;
  std::function<void()> Show;  // shows the form modally; may be empty
  bool FromButton = false;     // gives the focus back to the key catcher
  bool Refresh = true;         // brings the window up to date afterwards
};

enum class TCommandOutcome { Ran, Unreachable, ScreensOpen, NotAllowed, LockBusy };

// Runs `command` in the steps at the top of this unit.
TCommandOutcome RunCommand(TCommandWindow& window, const TCommand& command);

// Steps 3 to 5 without the locks: the form shown with the busy colour and
// the toolbar off, inside the error guard, and the window put back.
void ShowCommandForm(TCommandWindow& window, const std::function<void()>& show);

// Step 6: the window brought up to date after a command and the change
// flags cleared (RepaintViews, DataChanged; the changed range back to the
// selected day).
void RefreshAfterCommand(TCommandWindow& window);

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
