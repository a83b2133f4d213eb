#pragma once
// The screen-state and view switches of the main window: the three
// screen-state buttons (full month, month with the day list, month with the
// phone list), the day button and small calendars of the compact window,
// the free-time display, the side calendars, the partition display and the
// default window place. Plain routines over the personal configuration;
// the window shows, hides and repaints what they return.

#include <cstdint>

#include "screens/layout.h"

namespace calvenor {

enum class TStateButton : uint8_t { kFull, kSplit, kPhoneBook };

// What a screen-state button press changes outside compact mode: the new
// state in PersonalConfig.ScreenState, and the split state last chosen in
// PersonalConfig.RememberedScreenState (1 = the phone list).
void SelectScreenState(TStateButton button);

// Enabled state of the three buttons for the current state.
struct TStateButtons {
  bool Full = false, Split = false, PhoneBook = false;
  friend bool operator==(const TStateButtons&, const TStateButtons&) = default;
};
TStateButtons ScreenStateButtons(int screenState);

// Which of DetailBtn and EmpFreeTimeBtn the current state shows.
struct TViewButtons {
  bool Detail = false, EmpFreeTime = false;
  friend bool operator==(const TViewButtons&, const TViewButtons&) = default;
};
TViewButtons ViewButtons(bool employeeConfigured);

// What a button press in compact mode does to the window's controls.
struct TCompactSwitch {
  bool ShowSmallCalendars = false;  // the three small calendars shown, day list and month image hidden
  bool HideSmallCalendars = false;  // the reverse: back to the calendar
  bool ShowDayList = false, ShowMonthImage = false;
  bool HideMemo = false;
  bool ShowDayBtn = false, ShowSplitBtn = false;
  bool PlacePanes = false;
  bool SaveSelectedDay = false;     // PrevSelectedDay := SelectedDay
  TBounds UpBtn, DownBtn;           // when set (width > 0)
};
// `smallCalendarsShown`: thisMoClndr is shown; `leftBtn`: leftBtn's bounds.
TCompactSwitch SelectCompactState(TStateButton button, bool smallCalendarsShown, const TBounds& leftBtn);
// The day button of the compact window (returns first to the calendar when
// the small calendars are shown; the caller then runs the full button).
TCompactSwitch CompactDayButton();

// The free-time display: 0 -> 1 -> 0 (other values count up, wrap at 2).
// True when the day list now shows free time.
bool ToggleFreeTime();
// The partition display counts 0, 1, 2, 0.
void NextPartitionMode();
// The side calendars: inverted; true when they are now shown. The hint of
// smClndrBtn becomes `hintText` (1792 shown, 1791 hidden).
bool ToggleSideCalendars(int& hintText);

// The default place of the main window: 642 wide, the design proportion
// high, centred on the screen; stored in the personal configuration (the
// window tracking writes it when it next applies the layout).
TBounds DefaultWindowPlace(int screenWidth, int screenHeight);

}  // namespace calvenor
