#pragma once
// The screen-state and view switches of the main window: the three
// screen-state buttons (full month, month with the day list, month with the
// phone list), the day button and small calendars of the compact window,
// the free-time display, the side calendars, the partition display and the
// default window place. Plain routines over the states they are given (the
// screen-state, free-time and side-calendar routines return the new states
// for the window to keep); the window shows, hides and repaints what they
// return.

#include <cstdint>

#include "screens/layout.h"

namespace calvenor {

enum class TStateButton : uint8_t { kFull, kSplit, kPhoneBook };

// The screen state (0 the full month, 1 the day list, 2 the phone list) and
// the split state last chosen (1 = the phone list), as the personal
// configuration keeps them.
struct TScreenStates {
  uint8_t ScreenState = 0;
  uint8_t Remembered = 0;
  friend bool operator==(const TScreenStates&, const TScreenStates&) = default;
};
// What a screen-state button press makes of `now` outside compact mode.
TScreenStates SelectScreenState(TStateButton button, TScreenStates now);

// Enabled state of the three buttons for the current state.
struct TStateButtons {
  bool Full = false, Split = false, PhoneBook = false;
  friend bool operator==(const TStateButtons&, const TStateButtons&) = default;
};
TStateButtons ScreenStateButtons(int screenState);

// Which of DetailBtn and EmpFreeTimeBtn a state shows.
struct TViewButtons {
  bool Detail = false, EmpFreeTime = false;
  friend bool operator==(const TViewButtons&, const TViewButtons&) = default;
};
struct TViewState {
  int ScreenState = 0;
  bool FreeTime = false;            // the day list shows free time
  bool LedgerMode = false;          // the general ledger is shown
  bool CompactMode = false;
  bool EmployeeConfigured = false;  // the office has a first employee
};
TViewButtons ViewButtons(const TViewState& view);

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

// The free-time display after `mode`: 0 -> 1 -> 0 (other values count up,
// wrap at 2). 1: the day list shows free time.
uint8_t NextFreeTimeMode(uint8_t mode);
// The partition display after `mode`: it counts 0, 1, 2, 0.
uint8_t NextPartitionMode(uint8_t mode);
// The side calendars after a press, from their setting `fixed`: the setting
// inverted, whether they are now shown, and the hint of smClndrBtn (text
// 1792 shown, 1791 hidden).
struct TSideCalendars {
  uint8_t Fixed = 0;
  bool Shown = false;
  int HintText = 0;
};
TSideCalendars ToggleSideCalendars(uint8_t fixed);

// The default place of the main window: 642 wide, the design proportion
// high, centred on the screen; stored in the personal configuration (the
// window tracking writes it when it next applies the layout).
TBounds DefaultWindowPlace(int screenWidth, int screenHeight);

}  // namespace calvenor
