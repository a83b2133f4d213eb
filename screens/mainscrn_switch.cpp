// The main window's screen-state and view switches: the three screen-state
// buttons, the day button and small calendars of the compact window, the
// free-time display, the side calendars, the partition display and the
// default window place.

#include <algorithm>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "platform/forms.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/screenmap.h"
#include "screens/screenstate.h"
#include "screens/smallcal.h"

namespace calvenor {

namespace {


}  // namespace

// Connects the main window's view buttons and menu items to their click handlers and carries out
// what those clicks change. The handlers share PersonalConfig and State: helpers such as
// SelectScreenState, NextFreeTimeMode and ToggleSideCalendars work out the new values, and the
// handlers store them and update the controls. A changed setting has to be stored before the month
// is painted, because painting and button visibility are worked out from it. The compact window
// takes a path of its own through ApplyCompactSwitch, which shows and hides panes without touching
// the stored screen state.
void TMonthScreen::WireSwitches() {
  using platform::TObject;
  for (platform::TSpeedButton* b : {FullScrnClndrBtn, SpltScrnClndrBtn, PhonBookClndrBtn})
    b->OnClick = [this](TObject* Sender) { MonthSelectClick(Sender); };
  DayBtn->OnClick = [this](TObject* Sender) { DayBtnClick(Sender); };
  EmpFreeTimeBtn->OnClick = [this](TObject* Sender) { EmpFreeTimeBtnClick(Sender); };
  DetailBtn->OnClick = [this](TObject* Sender) { EmpFreeTimeBtnClick(Sender); };
  MenuItem("SearchFreeTime")->OnClick = [this](TObject* Sender) { EmpFreeTimeBtnClick(Sender); };
  smClndrBtn->OnClick = [this](TObject* Sender) { SmClndrBtnClick(Sender); };
  PartitionBtn->OnClick = [this](TObject* Sender) { PartitionBtnClick(Sender); };
  MenuItem("toolsWindowLocation")->OnClick = [this](TObject* Sender) { toolsWindowLocationClick(Sender); };
  MenuItem("AltMonthView")->OnClick = [this](TObject* Sender) { AltMonthViewClick(Sender); };
  ExitBtn->OnClick = [this](TObject* Sender) { MainMenuExitClick(Sender); };
}

// Works from its argument and not from PersonalConfig, so it has to be called again after each
// change of the screen state, with the new value.
void TMonthScreen::SetScreenStateButtons(int screenState) {
  const TStateButtons b = ScreenStateButtons(screenState);
  FullScrnClndrBtn->SetEnabled(b.Full);
  SpltScrnClndrBtn->SetEnabled(b.Split);
  PhonBookClndrBtn->SetEnabled(b.PhoneBook);
}

// Carries out a switch worked out beforehand by SelectCompactState or CompactDayButton. The flags
// are independent and applied in a fixed order, so a later step wins over an earlier one: the
// small calendars hide the day list and month image, yet ShowDayList or ShowMonthImage in the same
// switch brings them back.
void TMonthScreen::ApplyCompactSwitch(const TCompactSwitch& s) {
  if (s.HideMemo) memoBox->Hide();
  if (s.ShowSmallCalendars) {
    memoBox->Hide();
    DailyListBox->Hide();
    MonthScreenImage->Hide();
    DrawSmallCalendar(thisMoClndr, TSmallCal::kThis);
    DrawSmallCalendar(lastMoClndr, TSmallCal::kLast);
    DrawSmallCalendar(nextMoClndr, TSmallCal::kNext);
    KeepSmallCalendars = false;
  }
  if (s.HideSmallCalendars) {
    thisMoClndr->Hide();
    lastMoClndr->Hide();
    nextMoClndr->Hide();
  }
  if (s.ShowDayList) DailyListBox->Show();
  if (s.ShowMonthImage) MonthScreenImage->Show();
  // The day button and the split screen button replace each other: showing one hides the other.
  // With neither flag set, both stay as they are.
  if (s.ShowDayBtn) {
    SpltScrnClndrBtn->Hide();
    DayBtn->Show();
  }
  if (s.ShowSplitBtn) {
    SpltScrnClndrBtn->Show();
    DayBtn->Hide();
  }
  // A width of 0 means that the switch brings no new place for the arrows, and both keep their
  // bounds.
  if (s.UpBtn.Width > 0) {
    Place(UpBtn, s.UpBtn);
    Place(DownBtn, s.DownBtn);
  }
  // Runs for every switch, even one that moves no arrows, so that the pair is shown or hidden
  // together.
  DownBtn->SetVisible(UpBtn->Visible());
  if (s.PlacePanes) ApplyPanes();
}

void TMonthScreen::MonthSelectClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  // Any sender other than the first two buttons counts as the phone book button, so a caller that
  // passes a sender of its own, as DayBtnClick does, must pass the button it means.
  const TStateButton button = Sender == FullScrnClndrBtn   ? TStateButton::kFull
                              : Sender == SpltScrnClndrBtn ? TStateButton::kSplit
                                                           : TStateButton::kPhoneBook;
  // The compact window returns here: ScreenState and RememberedScreenState keep their values for
  // the full window, and this branch does not write the settings.
  if (State.CompactMode) {
    ApplyCompactSwitch(SelectCompactState(button, thisMoClndr->Visible(),
                                          {leftBtn->Left(), leftBtn->Top(), leftBtn->Width(), leftBtn->Height()}));
    return;
  }
  TPersonalConfig& pc = PersonalConfig;
  const TScreenStates s = SelectScreenState(button, {pc.ScreenState, pc.RememberedScreenState});
  pc.ScreenState = s.ScreenState;
  pc.RememberedScreenState = s.Remembered;
  // Called directly as the common repaint-and-save step, so both state fields must be set before
  // it.
  AltMonthViewClick(Sender);
  SetScreenStateButtons(PersonalConfig.ScreenState);
}

// Ignores its sender, which lets MonthSelectClick pass its own. The cell map is reset before the
// month is painted.
void TMonthScreen::AltMonthViewClick(platform::TObject*) {
  ResetCellMap();
  PaintMonth();
  const TViewButtons v = ViewButtons({PersonalConfig.ScreenState, PersonalConfig.FreeTimeMode != 0, GenLedgerMode,
                                      State.CompactMode, !MainConfig.EmployeeInitials[0].empty()});
  DetailBtn->SetVisible(v.Detail);
  EmpFreeTimeBtn->SetVisible(v.EmpFreeTime);
  (void)WritePersonalConfig();
  SetScreenStateButtons(PersonalConfig.ScreenState);
}

void TMonthScreen::DayBtnClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  if (State.CompactMode) {
    // With the small calendars showing, the window first goes through the full-month switch, and
    // only then is the day button's switch applied to the result.
    if (thisMoClndr->Visible()) MonthSelectClick(FullScrnClndrBtn);
    ApplyCompactSwitch(CompactDayButton());
  } else {
    TDayScreenRequest request;
    request.Day = State.SelectedDay;
    request.CommandKey = ckShowDay;
    (void)FormEntries.DayScreen(request);
  }
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

void TMonthScreen::EmpFreeTimeBtnClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  // The free-time display has a line for each of the office's employees. In
  // an office without employees it would leave the day list empty, without
  // its heading or items, until switched off again (the letter that switches
  // it is easily typed by mistake): it is not switched on there.
  if (PersonalConfig.FreeTimeMode == 0 &&
      std::all_of(MainConfig.EmployeeInitials.begin(), MainConfig.EmployeeInitials.end(),
                  [](const auto& initials) { return TrimStr(initials.view()).empty(); })) {
    // The check applies only when the mode is 0, so a display that is already on can still be
    // switched off in an office without employees.
    ShowDialog(calvenor::GetText(3241), 0, calvenor::GetText(29));
    if (Dummy->CanFocus()) Dummy->SetFocus();
    return;
  }
  PersonalConfig.FreeTimeMode = NextFreeTimeMode(PersonalConfig.FreeTimeMode);
  // Only mode 1 sets up the list for free time, while ViewButtons below is told of any mode other
  // than 0.
  const bool freeTime = PersonalConfig.FreeTimeMode == 1;
  // Sorting and multiple selection are turned off for the free-time lines before the list is
  // refilled, and turned on again for the day's items.
  DailyListBox->SetSorted(!freeTime);
  DailyListBox->SetMultiSelect(!freeTime);
  if (freeTime)
    DailyListBoxMemo->Hide();
  else
    DailyListBoxMemo->SetVisible(DailyListBox->Count() > 0);
  ResetCellMap();
  ApplyPanes();
  DailyListBox->SetHeight(DoListHeights());
  Layout.MemoNormalSize = true;
  // The list holds the other mode's lines: it is filled for the new one
  // (one line per employee, or the day's items) before it is painted again.
  FillDayList(State.SelectedDay);
  PaintPaneLines();
  const TViewButtons v = ViewButtons({PersonalConfig.ScreenState, PersonalConfig.FreeTimeMode != 0, GenLedgerMode,
                                      State.CompactMode, !MainConfig.EmployeeInitials[0].empty()});
  DetailBtn->SetVisible(v.Detail);
  EmpFreeTimeBtn->SetVisible(v.EmpFreeTime);
  MenuItem("SearchFreeTime")->SetCaption(calvenor::GetText(freeTime ? 1692 : 76));
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

void TMonthScreen::SmClndrBtnClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  // The toggle gives two results: Fixed is the value kept in the settings, and Shown decides
  // whether last and next month are drawn or hidden now. This month's small calendar is left
  // alone.
  const TSideCalendars side = ToggleSideCalendars(PersonalConfig.ShowSideCalendars);
  PersonalConfig.ShowSideCalendars = side.Fixed;
  const bool shown = side.Shown;
  smClndrBtn->SetHint(calvenor::GetText(side.HintText));
  if (PersonalConfig.ScreenState > 0) FrameSmallCalendars(*MonthScreenImage->Canvas());
  if (shown) {
    DrawSmallCalendar(lastMoClndr, TSmallCal::kLast);
    DrawSmallCalendar(nextMoClndr, TSmallCal::kNext);
  } else {
    lastMoClndr->Hide();
    nextMoClndr->Hide();
  }
  (void)WritePersonalConfig();
  DrawHintStrip(*MonthScreenImage->Canvas(), CellHeight, CalendarPrinting);
  // The frames and hint strip are drawn on the image's canvas, so the control is invalidated once
  // both are done.
  MonthScreenImage->Invalidate();
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

void TMonthScreen::PartitionBtnClick(platform::TObject*) {
  // The new mode is stored first, so that the repaint already uses it and the settings written
  // afterwards contain it.
  PersonalConfig.PartitionChanged = NextPartitionMode(PersonalConfig.PartitionChanged);
  ResetCellMap();
  PaintMonth();
  (void)WritePersonalConfig();
}

void TMonthScreen::toolsWindowLocationClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  // The window is returned to its normal state before the bounds are set, so that they are given
  // to an ordinary window and not to a maximised or minimised one.
  SetWindowState(platform::wsNormal);
  const TBounds w = DefaultWindowPlace(platform::Screen()->Width(), platform::Screen()->Height());
  SetBounds(w.Left, w.Top, w.Width, w.Height);
}

}  // namespace calvenor
