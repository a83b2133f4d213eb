// The main window's drag and drop: events dragged to a day cell, to the hour
// band above the day list, to a time-slot line of the day list, to a small
// month calendar or to the delete button, a phone card dropped to make an
// event; the delete button, Edit / Move Events and the small calendars'
// double click. The rules of a drop are in screens/dragdrop.h.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "admin/filemnt.h"
#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/alarms.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/application.h"
#include "screens/daylistmouse.h"
#include "screens/dragdrop.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/editsteps.h"
#include "screens/mainscrn_keys.h"
#include "screens/monthpick.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"
#include "screens/smallcal.h"

namespace calvenor {

namespace {

using platform::TObject;



bool SameMonth(int32_t a, int32_t b) { return YearOf(a) == YearOf(b) && MonthOf(a) == MonthOf(b); }

// The selected lines of the day list, from the first.
std::vector<int> SelectedIndexes(platform::TListBox* list) {
  std::vector<int> out;
  for (int i = 0; i < list->Items()->Count(); ++i)
    if (list->Selected(i)) out.push_back(i);
  return out;
}

}  // namespace

void TMonthScreen::WireDragDrop() {
  using platform::TDragState;
  auto hideOver = [this](TObject*, TObject*, int, int, TDragState, bool& accept) {
    EventDetailBox->Hide();
    accept = true;
  };
  auto acceptOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  auto endDrag = [this](TObject* s, TObject* t, int x, int y) { DailyListBoxEndDrag(s, t, x, y); };
  auto imageDrop = [this](TObject* s, TObject* src, int x, int y) { MonthScreenImageDragDrop(s, src, x, y); };
  for (platform::TControl* c : std::initializer_list<platform::TControl*>{this, MonthScreenImage, Dummy, Font1Dummy}) {
    c->OnDragOver = [this](TObject* s, TObject* src, int x, int y, TDragState st, bool& accept) {
      MonthScreenImageDragOver(s, src, x, y, st, accept);
    };
    c->OnDragDrop = imageDrop;
  }
  for (platform::TControl* c : std::initializer_list<platform::TControl*>{MonthScreenImage, DailyListBox, delBtn,
                                                                          OldBtn, lastMoClndr, nextMoClndr,
                                                                          thisMoClndr, Dummy, Font1Dummy})
    c->OnEndDrag = endDrag;
  DailyListBox->OnDragOver = hideOver;
  DailyListBox->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) { DailyListBoxDragDrop(s, src, x, y); };
  for (platform::TControl* c : std::initializer_list<platform::TControl*>{EventDetailBox, PhoneListBox, PhoneList,
                                                                          PhoneListMemo, memoBox, Memo})
    c->OnDragOver = hideOver;
  delBtn->OnDragOver = acceptOver;
  OldBtn->OnDragOver = acceptOver;
  OldBtn->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) { oldBtnDragDrop(s, src, x, y); };
  delBtn->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) { delBtnDragDrop(s, src, x, y); };
  delBtn->OnClick = [this](TObject* s) { delBtnClick(s); };
  for (platform::TImage* cal : {lastMoClndr, nextMoClndr, thisMoClndr}) {
    cal->OnDragOver = acceptOver;
    cal->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) { nextMoClndrDragDrop(s, src, x, y); };
    cal->OnDblClick = [this](TObject* s) { lastMoClndrDblClick(s); };
  }
  PhoneList->OnEndDrag = [this](TObject* s, TObject* t, int x, int y) { PhoneListEndDrag(s, t, x, y); };
  MenuItem("EditMoveEvents")->OnClick = [this](TObject* s) { EditMoveEventsClick(s); };
}

// ---------------------------------------------------------------------------
// Over the window

void TMonthScreen::MonthScreenImageDragOver(TObject*, TObject*, int X, int Y, platform::TDragState, bool& Accept) {
  Accept = true;
  EventDetailBox->Hide();
  if (State.CompactMode || CalendarPrinting) return;
  // Near the small calendars they show, so that an event can be dropped on
  // a day of the month before or after.
  const TSmallCalZone zone = SmallCalendarZone(PersonalConfig.ScreenState);
  const double SX = ScaleX, SY = Layout.ScaleY;
  const bool inZone = X > RoundAway(zone.Left * SX) && X < RoundAway((zone.Left + 169) * SX) && Y > RoundAway(zone.Top * SY) &&
                      Y < RoundAway((zone.Top + 40 * zone.VScale) * SY);
  if (inZone) {
    if (!lastMoClndr->Visible()) {
      KeepSmallCalendars = true;
      PaintSmallCalendars();
      MonthScreenImage->Invalidate();
    }
  } else if (lastMoClndr->Visible() && PersonalConfig.ShowSideCalendars == 0) {
    lastMoClndr->Hide();
    nextMoClndr->Hide();
    (void)DrawHintStrip(*MonthScreenImage->Canvas(), CellHeight, CalendarPrinting);
    MonthScreenImage->Invalidate();
  }
}

// ---------------------------------------------------------------------------
// Drops

bool TMonthScreen::DropConflictEditor() {
  // The editor opens on the dragged event at its new place, as the edit
  // command would; the day list shows its busy colour meanwhile. The times
  // the pointer picked are used up: the event keeps its own.
  ClearPointerPresetTimes();
  Command.PrevSelectedDay = State.SelectedDay;
  TEditorRequest request;
  request.CommandKey = EditLetter();
  request.ChangedFromDay = State.SelectedDay;
  request.KeepEntryPreset = true;
  TEditorResult result;
  TMonthCommandWindow window(*this);
  ShowCommandForm(window, [&] { result = RunEditorForWindow(request); });
  TakeStepsAfterEdit(StepsAfterEdit(TEditOpener::kDropConflict, AfterEditFacts(result)), window, AfterEditHands());
  return !result.Cancelled;
}

void TMonthScreen::RepaintDropDays(const std::vector<int32_t>& changed, bool wholeMonth) {
  if (wholeMonth) {
    RepaintShownMonth();
    LastRepaintedDays.clear();
  } else {
    std::vector<int32_t> days;
    for (int32_t d : changed)
      if (d > 0 && SameMonth(d, State.SelectedDay) && std::find(days.begin(), days.end(), d) == days.end())
        days.push_back(d);
    OpenDayFiles();
    // A failed read was reported by the reader; the cells show what was read.
    (void)RepaintDayCells(*MonthScreenImage->Canvas(), days, true);
    LastRepaintedDays = days;
  }
  if (!State.CompactMode) DrawSelectionFrame(SelectedColumn, SelectedRow, PersonalConfig.BorderColor);
  MonthScreenImage->Invalidate();
}

void TMonthScreen::MonthScreenImageDragDrop(TObject*, TObject*, int X, int Y) {
  DragDrop.DropInProgress = true;
  platform::Screen()->SetCursor(platform::crHourGlass);
  const TPersonalConfig& pc = PersonalConfig;
  const double SX = ScaleX, SY = Layout.ScaleY;
  const bool phone = MoveContext.DraggingPhoneCard;
  const auto editor = [this] { return DropConflictEditor(); };
  const double right = pc.ScreenState == 0 ? 633 : 284;
  const double bottom = pc.ScreenState == 2 ? 350 : 436;
  bool done = false;
  // The icon strip above the day list: its icon acts on the pressed line,
  // except the new-event icon.
  const int listTop = DailyListBox->Top(), listRight = DailyListBox->Left() + DailyListBox->Width();
  if (pc.ScreenState != 0 && pc.FreeTimeMode == 0 && DailyListBox->SelCount() > 0 &&
      (X > RoundAway(284 * SX) || State.CompactMode) && Y > listTop - 18 && Y < listTop) {
    done = true;
    WriterState.SelectedRecNum = DragDrop.PressedRecNum;
    if (!(X >= listRight - 94 && X <= listRight - 81)) MainCommands.IconStripAction(X, Y);
  }
  // A day cell of the shown month: the event goes to that day.
  if (!done && !phone && X > RoundAway(3 * SX) && X < RoundAway(right * SX) && Y > RoundAway(87 * SY) && Y < RoundAway(bottom * SY)) {
    int column = 0, row = 0;
    const int dom = CellAtPixel(X, Y, column, row);
    const int32_t first = State.SelectedDay - DayOf(State.SelectedDay) + 1;
    if (dom >= 1 && dom <= DaysInMonth(MonthOf(first), YearOf(first))) {
      done = true;
      BlankDayMapLines(State.SelectedDay);
      const TDropOutcome out = DropDraggedEvent({first + dom - 1, 0, true, false}, editor);
      const bool several = MoveContext.MoveOldStartDay < MoveContext.MoveOldEndDay;
      // The selected day (a recurring event's occurrence), the day the event
      // was on and the day it went to.
      RepaintDropDays({State.SelectedDay, MoveContext.MoveOldStartDay, DragDrop.DropTargetDay},
                      out == TDropOutcome::kMoved && several);
      DragDrop.RepaintPending = true;
    }
  }
  // The hour band above the day list: the event (or a new event for the
  // card) at the time under the point, on the selected day.
  if (!done && !GenLedgerMode && MayChangeData() && X >= RoundAway(291 * SX) && X <= RoundAway(627 * SX) && Y >= RoundAway(79 * SY) &&
      Y <= RoundAway(86 * SY)) {
    const int t = HourBandTimeAt(X, SX, pc.PartitionChanged, pc.PartitionMinutes);
    if (t >= 0) {
      const TDropOutcome out = DropDraggedEvent({State.SelectedDay, t, true, false}, editor);
      if (out == TDropOutcome::kMoved)
        RepaintDropDays({MoveContext.DragSourceDay, MoveContext.MoveOldStartDay, State.SelectedDay}, false);
      DragDrop.RepaintPending = true;
    }
  }
  MoveContext.DragRecNum = 0;
  platform::Screen()->SetCursor(platform::crDefault);
  DragDrop.DropInProgress = false;
}

void TMonthScreen::DailyListBoxDragDrop(TObject*, TObject*, int X, int Y) {
  DragDrop.DropInProgress = true;
  const TPersonalConfig& pc = PersonalConfig;
  const int index = DailyListBox->ItemAtPos({X, Y}, true);
  if (pc.PartitionChanged != 0 && !GenLedgerMode && index >= 0) {
    const TDayListLine& line = DayListLine(index);
    const bool phone = MoveContext.DraggingPhoneCard;
    // An event dropped on its own line stays.
    if (phone || line.RecNum != MoveContext.DragRecNum) {
      const int t = line.BeginTime;
      const TDropOutcome out = DropDraggedEvent({State.SelectedDay, t, true, false}, [this] {
        return DropConflictEditor();
      });
      const int32_t source = MoveContext.DragSourceDay;
      if (out == TDropOutcome::kMoved)
        RepaintDropDays({source, MoveContext.MoveOldStartDay, State.SelectedDay}, false);
      else
        RepaintDropDays({State.SelectedDay}, false);
      DragDrop.RepaintPending = true;
    }
  }
  MoveContext.DragRecNum = 0;
  DragDrop.DropInProgress = false;
}

void TMonthScreen::nextMoClndrDragDrop(TObject* Sender, TObject*, int X, int Y) {
  DragDrop.DropTargetDay = 0;
  const TSmallCal which = Sender == lastMoClndr ? TSmallCal::kLast : Sender == thisMoClndr ? TSmallCal::kThis
                                                                                            : TSmallCal::kNext;
  const TSmallCalendar cal = LayoutSmallCalendar(which, State.SelectedDay, DailyListBox->Top());
  const double k = Layout.SmallCalendarScale * SmallCalendarZone(PersonalConfig.ScreenState).VScale;
  const int dom = SmallCalendarDropDay(X, Y, ScaleX, k, cal.Days);
  if (dom <= 0) return;
  // Events of several days are not checked for conflicts here.
  const int32_t target = DayNumberOfDate(cal.Year, cal.Month, dom);
  const TDropOutcome out = DropDraggedEvent({target, 0, true, true}, [this] { return DropConflictEditor(); });
  if (out == TDropOutcome::kMoved) {
    RepaintDropDays({State.SelectedDay, MoveContext.MoveOldStartDay, target},
                    MoveContext.MoveOldStartDay < MoveContext.MoveOldEndDay);
    DragDrop.RepaintPending = true;
  }
  // The drag's end (DailyListBoxEndDrag) clears the drag.
}

void TMonthScreen::delBtnDragDrop(TObject*, TObject*, int, int) {
  TMonthCommandWindow window(*this);
  window.SetDayListBusy(true);
  const bool several = DailyListBox->SelCount() > 1;
  // A dragged phone card is no event: the button only ends its drag.
  if (!MoveContext.DraggingPhoneCard && MoveContext.DragRecNum > 0 && MayChangeData())
    MainCommands.ToggleDeleteTag(MoveContext.DragRecNum, 'M', State.SelectedDay, several);
  window.SetDayListBusy(false);
  FillDayList(State.SelectedDay);
  if (PersonalConfig.ScreenState == 0) {
    BlankDayMapLines(State.SelectedDay);
    RepaintDropDays({State.SelectedDay}, false);
  }
  DataChanged = 0;
  MoveContext.DragRecNum = 0;
  DragDrop.RepaintPending = true;
  const int i = DailyListBox->ItemIndex();
  if (i >= 0 && i < DailyListBox->Items()->Count()) DailyListBox->SetSelected(i, false);
  if (Font1Dummy->CanFocus()) Font1Dummy->SetFocus();
}

void TMonthScreen::oldBtnDragDrop(TObject* Sender, TObject*, int, int) {
  if (PersonalConfig.ScreenState != 0) {
    DailyListBoxDblClick(*this, Sender);
    return;
  }
  MonthScreenDblClick(*this, Sender);
  BlankDayMapLines(State.SelectedDay);
  RepaintDropDays({State.SelectedDay}, false);
  if (CalFilesHeldOpen()) ReleaseCalFiles();
  DataChanged = 0;
  MoveContext.DragRecNum = 0;
  DragDrop.RepaintPending = true;
  EventPicked = 0;
}

void TMonthScreen::delBtnClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  const int i = DailyListBox->ItemIndex();
  if (i < 0 || i >= DailyListBox->Items()->Count() || DailyListBox->SelCount() != 1 || !MayChangeData()) {
    // The delete command picks the events in the day screen.
    FileMakeEditClick(Sender, CommandLetter(272, 0));
  } else {
    TMonthCommandWindow window(*this);
    window.SetDayListBusy(true);
    EventDetailBox->Hide();
    const int32_t n = DayListLine(i).RecNum;
    if (n > 0) MainCommands.ToggleDeleteTag(n, 'M', State.SelectedDay, false);
    window.SetDayListBusy(false);
    FillDayList(State.SelectedDay);
    DataChanged = 0;
  }
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

void TMonthScreen::DailyListBoxEndDrag(TObject*, TObject*, int, int) {
  if (PersonalConfig.FreeTimeMode == 0) {
    if (DragDrop.RepaintPending) FillDayList(State.SelectedDay);
    DragDrop.RepaintPending = false;
    MoveContext.DragRecNum = 0;
    MoveContext.DraggingPhoneCard = false;
    const int count = DailyListBox->Items()->Count();
    const int i = DailyListBox->ItemIndex();
    for (int k = 0; k < count; ++k) DailyListBox->SetSelected(k, false);
    if (i >= 0 && i < count) DailyListBox->SetSelected(i, true);
    MonthScreenImage->Canvas()->Pen()->SetColor(PersonalConfig.FrameColor);
    if (i != DragDrop.DragStartIndex && Font1Dummy->CanFocus()) Font1Dummy->SetFocus();
    if (count > 0 && (DragDrop.DragStartIndex > 0 || (DragDrop.DragStartIndex == 0 && !State.CompactMode)))
      DailyListBox->SetSelected(0, false);
  }
  WriterState.SelectedRecNum = 0;
}

void TMonthScreen::PhoneListEndDrag(TObject*, TObject*, int, int) {
  if (DragDrop.RepaintPending) FillDayList(State.SelectedDay);
  DragDrop.RepaintPending = false;
  MoveContext.DragRecNum = 0;
  MoveContext.DraggingPhoneCard = false;
}

void TMonthScreen::lastMoClndrDblClick(TObject* Sender) {
  if (!DataFilesReachable() || EventPicked != 0) return;
  // A new event on the day the click before selected.
  FileMakeEditClick(Sender, MakeLetter());
}

// ---------------------------------------------------------------------------
// Edit / Move Events

void TMonthScreen::EditMoveEventsClick(TObject*) {
  const auto finish = [] {
    MoveContext.DragRecNum = 0;
    platform::Screen()->SetCursor(platform::crDefault);
  };
  if (!DataFilesReachable() || OtherScreensOpen() || !MayChangeData()) return finish();
  platform::Screen()->SetCursor(platform::crHourGlass);
  // The date is asked in the file maintenance dialog.
  MoveTargetDate = 0;
  TMonthCommandWindow window(*this);
  ShowCommandForm(window, [] { FormEntries.MaintenanceDialog('M'); });
  const int32_t target = MoveTargetDate;
  DragDrop.DropTargetDay = target;
  LastIOResult = 0;
  if (target <= 0 || target == State.SelectedDay) return finish();

  BlankDayMapLines(State.SelectedDay);
  for (int i : SelectedIndexes(DailyListBox)) {
    const int32_t n = DayListLine(i).RecNum;
    if (n <= 0 || n > DayListLines().LastRecord) continue;
    MoveContext.DragRecNum = n;
    MoveContext.DragSourceDay = State.SelectedDay;
    MoveContext.DraggingPhoneCard = false;
    TEventRecord rec;
    if (!ReadDraggedEvent(n, State.SelectedDay, rec)) continue;
    // Another owner's locked event, or one the user is not among the people
    // of (with "/PU"), stays where it is; the user is told whose it is.
    if (!MayMoveEvent(rec)) continue;
    MoveContext.MoveOldStartDay = rec.BeginDate;
    MoveContext.MoveOldEndDay = rec.EndDate;
    (void)MoveEvent(n, target, 0, false);
  }
  const bool cellsPainted = PersonalConfig.ScreenState == 0 || (PersonalConfig.FillSquares != 0 && !State.CompactMode);
  RepaintDropDays({State.SelectedDay, cellsPainted ? target : 0}, false);
  FillDayList(State.SelectedDay);
  DragDrop.RepaintPending = true;
  finish();
}

}  // namespace calvenor
