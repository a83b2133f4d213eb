/*
 * Works out what the main window's view buttons lead to. Outside compact mode the routines take
 * the current state and return the new one, leaving it to the caller to store. The compact
 * routines and DefaultWindowPlace instead write the shared PersonalConfig, Switches or Layout
 * directly and return what the window must still show, hide or place. RememberedSplit links both
 * modes: it keeps the last split choice while the full month is shown.
 */
#include "screens/screenstate.h"

#include <cmath>

#include "core/config.h"
#include "core/shared.h"
#include "core/switches.h"
#include "events/eventtypes.h"

namespace calvenor {

namespace {

// The split state last chosen, after the screen state became `state`.
uint8_t RememberedSplit(uint8_t state, uint8_t remembered) {
  if (state == 2) return 1;
  if (state == 1) return 0;
  return remembered;
}

}  // namespace

TScreenStates SelectScreenState(TStateButton button, TScreenStates now) {
  TScreenStates s = now;
  switch (button) {
    case TStateButton::kFull: s.ScreenState = 0; break;
    // From the phone list, the full button gives state 0 with Remembered 1, so this button leads
    // back to state 2; with Remembered 0 it leads to the day list.
    case TStateButton::kSplit: s.ScreenState = now.Remembered == 1 ? 2 : 1; break;
    case TStateButton::kPhoneBook: s.ScreenState = now.ScreenState == 2 ? 1 : 2; break;
  }
  s.Remembered = RememberedSplit(s.ScreenState, now.Remembered);
  return s;
}

TStateButtons ScreenStateButtons(int screenState) {
  if (screenState == 0) return {false, true, false};
  return {true, false, true};
}

TViewButtons ViewButtons(const TViewState& view) {
  TViewButtons b;
  if (view.ScreenState > 0) {
    if (view.FreeTime)
      b.Detail = true;
    else
      b.EmpFreeTime = !view.LedgerMode;
  }
  // These two overrides come last because they undo the choice above: compact mode drops only
  // EmpFreeTime, a missing employee drops both buttons.
  if (view.CompactMode) b.EmpFreeTime = false;
  if (!view.EmployeeConfigured) b = {};
  return b;
}

TCompactSwitch SelectCompactState(TStateButton button, bool smallCalendarsShown, const TBounds& leftBtn) {
  TPersonalConfig& pc = PersonalConfig;
  TCompactSwitch s;
  switch (button) {
    case TStateButton::kFull:
      // In compact mode this button is a toggle: one press brings up the small calendars, the next
      // returns to the day list and month image.
      if (!smallCalendarsShown) {
        s.SaveSelectedDay = true;
        if (pc.ScreenState == 2) pc.ScreenState = 1;
        s.PlacePanes = true;
        pc.ShowMemoPane = 0;
        s.HideMemo = true;
        s.ShowSmallCalendars = true;
        // The arrows stack below leftBtn: with top 10 and height 20 they land at 31 and 52. The
        // other branch puts them side by side on leftBtn's row.
        s.UpBtn = {5, leftBtn.Top + leftBtn.Height + 1, 10, leftBtn.Height};
        s.DownBtn = {5, s.UpBtn.Top + s.UpBtn.Height + 1, 10, leftBtn.Height};
      } else {
        s.HideSmallCalendars = true;
        s.ShowDayList = true;
        s.ShowMonthImage = true;
        s.UpBtn = {23, leftBtn.Top, 10, leftBtn.Height};
        s.DownBtn = {34, leftBtn.Top, 10, leftBtn.Height};
      }
      break;
    case TStateButton::kSplit:
      Switches.CompactShowsCalendar = true;
      pc.ScreenState = 1;
      pc.ShowMemoPane = 0;
      s.HideMemo = true;
      s.ShowDayBtn = true;
      s.PlacePanes = true;
      break;
    case TStateButton::kPhoneBook:
      pc.ScreenState = pc.ScreenState == 2 ? 1 : 2;
      s.PlacePanes = true;
      if (pc.ScreenState == 2) pc.ShowMemoPane = 0;
      s.HideMemo = true;
      if (!Switches.CompactShowsCalendar) s.HideSmallCalendars = true;
      if (pc.ScreenState == 1) {
        s.ShowDayList = true;
        s.ShowMonthImage = true;
      }
      break;
  }
  // Must follow the switch, as it reads the screen state just chosen.
  pc.RememberedScreenState = RememberedSplit(pc.ScreenState, pc.RememberedScreenState);
  return s;
}

TCompactSwitch CompactDayButton() {
  TPersonalConfig& pc = PersonalConfig;
  Switches.CompactShowsCalendar = false;
  pc.ScreenState = 1;
  pc.ShowMemoPane = 0;
  TCompactSwitch s;
  s.HideMemo = true;
  s.ShowSplitBtn = true;
  s.PlacePanes = true;
  return s;
}

uint8_t NextFreeTimeMode(uint8_t mode) {
  // The cast wraps 255 to 0, so every mode but 0 leads to 0.
  const auto m = static_cast<uint8_t>(mode + 1);
  return m >= 2 ? 0 : m;
}

uint8_t NextPartitionMode(uint8_t mode) { return mode >= 2 ? 0 : uint8_t(mode + 1); }

TSideCalendars ToggleSideCalendars(uint8_t fixed) {
  TSideCalendars s;
  // Any nonzero setting counts as fixed, and the new Fixed is 1 exactly when Shown is true.
  s.Shown = fixed == 0;
  s.HintText = s.Shown ? 1792 : 1791;
  s.Fixed = fixed ? 0 : 1;
  return s;
}

TBounds DefaultWindowPlace(int screenWidth, int screenHeight) {
  TBounds w;
  w.Width = 642;
  // Layout's factor and extras must be set before the call, since the height is built from them.
  w.Height = static_cast<int>(std::trunc(Layout.AspectFactor * 480)) + Layout.FrameHeightExtra +
             Layout.FontHeightExtra;
  // A screen 1024 wide gives (1024 - 642) / 2 - 1 = 190; one narrower than the window gives a
  // negative left edge.
  w.Left = static_cast<int>(std::trunc((screenWidth - w.Width) * 0.5)) - 1;
  w.Top = static_cast<int>(std::trunc((screenHeight - w.Height) * 0.5)) - 1;
  Layout.DeskWidth = 640;
  Layout.DeskHeight = w.Height;
  Layout.DeskLeft = w.Left;
  Layout.DeskTop = w.Top;
  TPersonalConfig& pc = PersonalConfig;
  pc.MainWindowLeft = static_cast<int16_t>(w.Left);
  pc.MainWindowTop = static_cast<int16_t>(w.Top);
  pc.MainWindowWidth = static_cast<int16_t>(w.Width);
  pc.MainWindowHeight = static_cast<int16_t>(w.Height);
  return w;
}

}  // namespace calvenor
