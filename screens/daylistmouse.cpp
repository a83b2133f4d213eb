/*
 * Turns mouse input on the day list, the phone list and the strip above the day list into
 * selections, drags, detail boxes, sorting and calls to the event editor. A press stores its
 * position, line and record number in the shared Pointer, Command and MoveContext state. Moves,
 * releases and double clicks then read that state to start a drag, follow a free-time range, show
 * the detail box or build an editor request. The free-time mode takes its own path through these
 * handlers, with FreeTimeAt turning the stored pointer position into times. A click on an icon in
 * the strip depends on an earlier press in the list, because that press supplies the record it
 * acts on. WireDayListMouse attaches the move, release, wheel and click handlers to the controls.
 */
#include "screens/daylistmouse.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/calfiles.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/files.h"
#include "platform/menus.h"
#include "platform/scaling.h"
#include "screens/daylist.h"
#include "screens/detailbox.h"
#include "screens/editsteps.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/phonelist.h"
#include "screens/timepicks.h"

namespace calvenor {

// The sort in force before the present one, or -1 for none. MonthScreenImageClick and SortDayList
// set it together with DayListSort, just before they refill the list.
int DayListPrevSort = -1;

namespace {


// A time-slot line the day list marked as still covered by the event above
// it (the fill's own mark, for the line the list shows at that place).
bool IsDittoLine(const TMonthScreen& w, int i) {
  return w.DayListLine(i).Ditto;
}

// While this holds, the handlers below treat an X up to about 38 as the time column, where a press
// means the slot and not the event written beside it.
bool PartitionOn() { return PersonalConfig.PartitionChanged != 0; }
// Only the value 1 turns this mode on; any other value leaves the ordinary event list.
bool FreeTime() { return PersonalConfig.FreeTimeMode == 1; }

// Numbers from 1 to LastRecord name stored events, 0 means the line has no record, and larger
// numbers belong to lines without an event, such as free time slots. The comparisons with
// LastRecord below rest on this. The index must be that of an existing line, so callers test it
// first.
int32_t RecOf(const TMonthScreen& w, int i) { return w.DayListLine(i).RecNum; }

// A line whose first 50 shown characters hold no more than a time (a
// time-slot line without a ditto mark): the pointer over it shows no detail.
bool ShowsTimeAlone(const TDayListLine& line) {
  // Starting at 0 keeps substr valid for text shorter than 50 characters, even empty text. A
  // five-character time such as 10:30 just fits the limit, and a blank line passes as well.
  return TrimStr(std::string_view(DayListShownText(line)).substr(0, 50)).size() <= 5;
}

// The top of the detail box placed beside the list line under y, the list's
// lines `itemHeight` high.
int DetailTopAt(const TMonthScreen& w, int y, int itemHeight) {
  // The height is at least 1 so that the division cannot be by zero. Integer division then rounds
  // y down to the top of its line: with a height of 16, y = 37 gives 32, to which the list's own
  // top is added.
  const int bih = std::max<int>(1, itemHeight);
  return (y / bih) * bih + w.DailyListBox->Top();
}

// How many lines are selected (a list that selects one line at a time has
// its current line selected).
int SelectedCount(const platform::TListBox* L) {
  if (!L->MultiSelect()) return L->ItemIndex() >= 0 ? 1 : 0;
  return L->SelCount();
}

void SelectNone(platform::TListBox* L) {
  for (int i = 0; i < L->Count(); ++i)
    if (L->Selected(i)) L->SetSelected(i, false);
}

void HideRangeLabel(TMonthScreen& w) { w.BeginEndTime->Hide(); }

}  // namespace

// ---------------------------------------------------------------------------
// Plain routines

int ClickedFieldAt(int x, double f, bool viewEmployee) {
  // The limits are tested from right to left, so each test needs only its lower bound. With f = 1,
  // x = 90 gives 10, or 11 when one employee is viewed, x = 40 gives 6 and x = 36 still gives 5.
  // With f = 2 the same x = 90 gives 6, because the limits become 72 and 164.
  if (x > 115 * f) return 11;
  if (x > 82 * f) return viewEmployee ? 11 : 10;
  if (x > 36 * f) return 6;
  return 5;
}

// Returns the sort number of the heading under x, or -1 between and outside the headings. H is the
// left edge and the bounds are exclusive. With H = 283 in the plain mode, x = 300 gives 0, 380
// gives 1 and 410 gives 3, while 405 falls on the border of two headings and gives -1. The ledger
// mode is tested before the log mode, so it wins when both are set. A narrowed list has no heading
// for sort 1.
int SortHeadingAt(int x, int H, bool logMode, bool ledgerMode, bool narrowed) {
  if (!(H < x && x < H + 212)) return -1;
  const bool time = ledgerMode ? (H + 32 < x && x < H + 79) : logMode ? x < H + 80 : x < H + 42;
  if (time) return 0;
  if (!narrowed) {
    if (H + 87 < x && x < H + 122) return 1;
    if (H + 122 < x && x < H + 212) return 3;
    return -1;
  }
  if (H + 82 < x && x < H + 167) return 3;
  return -1;
}

// The three vectors run parallel, one element per list line, and must have the same length. On
// false, out may be partly filled and must not be used. On success First is not above Last, since
// both are selected lines with a time and First is the lowest of these.
bool SlotRangeOf(const std::vector<int>& times, const std::vector<bool>& selected,
                 const std::vector<int32_t>& recNums, int32_t lastRecord, TSlotRange& out) {
  out = TSlotRange{};
  const int n = int(times.size());
  for (int i = 0; i < n && out.First < 0; ++i)
    if (selected[size_t(i)] && times[size_t(i)] != 0) out.First = i;
  for (int i = 0; i < n; ++i) {
    const bool before = i == 0 ? selected[0] : selected[size_t(i - 1)];
    if (selected[size_t(i)] && times[size_t(i)] != 0 && before) out.Last = i;
  }
  if (out.First < 0 || out.Last < 0) return false;
  out.Begin = times[size_t(out.First)];
  const int q = out.Last;
  // If the line after the range is a free slot with a time, the range ends where that slot begins.
  // Times are written as hours times 100 plus minutes, so minutes of 60 or more carry into the
  // hour: 1060 + 40 = 1100. An event line or the end of the list gives no such time, and the slot
  // after the last line's own time is used.
  if (q + 1 < n && recNums[size_t(q + 1)] > lastRecord && times[size_t(q + 1)] != 0) {
    out.End = times[size_t(q + 1)];
    if (out.End % 100 >= 60) out.End += 40;
  } else {
    out.End = NextTimeSlot(times[size_t(q)]);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The press

void DayListPressLine(TMonthScreen& w, platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) {
  TPointerState& p = Pointer;
  platform::TListBox* L = w.DailyListBox;
  const int i = L->ItemAtPos({X, Y}, true);
  // In the free-time mode the lines are not events to select, so the press only remembers where it
  // landed; -1 means below the last line.
  if (FreeTime()) {
    p.FreeTimeDownItem = i;
    return;
  }
  if (EventPicked == 0 && i >= 0) {
    L->SetItemIndex(i);
    L->SetSelected(i, true);
    if (State.CompactMode) p.HoverLineIndex = i;
    if (Shift.Contains(platform::ssShift)) {
      int j = -1;
      for (int k = 0; k < L->Count(); ++k)
        if (k != i && L->Selected(k)) j = k;
      if (j >= 0)
        for (int k = std::min(i, j); k <= std::max(i, j); ++k) L->SetSelected(k, true);
    }
    Command.HoverRecNum = RecOf(w, i);
    // The hot line is forgotten when the pressed line's number is not above LastRecord, or when it
    // is the hot line itself. A press on a different free slot leaves it in place.
    if (Command.HoverRecNum <= w.DayListLines().LastRecord || i == Command.HotItemIndex) Command.HotItemIndex = -1;
    if (Switches.DetailOnMove && State.CompactMode && Command.HoverRecNum <= w.DayListLines().LastRecord)
      ShowEventDetail(w, -1, DetailTopAt(w, p.MouseY, Switches.BaseItemHeight));
  }
  // The right button picks the line for the pop-up menu.
  if (Button == platform::mbRight && i >= 0 && MayChangeData()) WriterState.SelectedRecNum = Command.HoverRecNum;
}

void DayListPressBranch(TMonthScreen& w, platform::TShiftState Shift, int X, int Y) {
  TPointerState& p = Pointer;
  platform::TListBox* L = w.DailyListBox;
  // Must come first: the drag is armed further down only while this is 0, so a number left from an
  // earlier drag would block the new one.
  MoveContext.DragRecNum = 0;
  if (FreeTime()) {
    // FreeTimeAt receives no coordinates, so the position has to be stored before the call. HoverX
    // and HoverY keep the press point, from which the move handler measures how far the pointer
    // has gone.
    p.MouseX = p.HoverX = X;
    p.MouseY = p.HoverY = Y;
    FreeTimeAt(w, 'B');
    return;
  }
  // Kept for the double click that may follow, which changes 10 to 11 when the line's text does
  // not start with a bracket.
  p.ClickedField = ClickedFieldAt(X, Layout.ListFontScale, State.ViewEmployeeIndex != 0);
  // The event commands for the selection: those that change data only for a
  // user who may change it.
  const bool any = SelectedCount(L) > 0;
  const bool write = MayChangeData();
  w.MenuItem("EditMoveEvents")->SetEnabled(any && write);
  w.MenuItem("EditCopy")->SetEnabled(any && !State.LogMode);
  w.MenuItem("EditCut")->SetEnabled(any && !State.LogMode && write);
  w.MenuItem("EditPaste")->SetEnabled(any && !State.LogMode && write);
  const bool shift = Shift.Contains(platform::ssShift), ctrl = Shift.Contains(platform::ssCtrl);
  if (ctrl) MainCommands.EditCopyClick(L);
  const int n = L->ItemAtPos({X, Y}, true);
  // Remembered for the strip above the list: a click there hits no line, so MonthScreenImageClick
  // takes this number as the selected record. A press below the last line leaves the earlier
  // number.
  if (n >= 0) p.PressedRecNum = RecOf(w, n);
  // A drag needs the option, the right to change data, no Shift or Ctrl, and a line under the
  // pointer. The record is noted first and dropped again if the press was in the time column or
  // the line holds no stored event.
  if (PersonalConfig.DragAndDrop != 0 && !shift && !ctrl && write && MoveContext.DragRecNum == 0 && n >= 0 &&
      EventPicked == 0) {
    const int32_t rec = RecOf(w, n);
    MoveContext.DragRecNum = rec;
    MoveContext.DragSourceDay = State.SelectedDay;
    if ((X <= 38 && PartitionOn()) || rec < 1 || rec > w.DayListLines().LastRecord) {
      MoveContext.DragRecNum = 0;
    } else {
      SelectNone(L);
      p.DragStartIndex = n;
      L->SetSelected(n, true);
      // Arming does not start the drag. The next move over the list calls BeginDrag with a
      // threshold of 5 pixels, so a press and release on one spot remains a click.
      p.DragArmed = true;
      if (State.CompactMode) p.HoverY = Y;
    }
  }
  if (EventPicked == 0 && L->CanFocus()) L->SetFocus();
}

// Starts dragging a card from the phone list at once, without the arming step used for events.
// DragRecNum then holds a card number instead of an event number, and DraggingPhoneCard tells the
// two apart, so both must be set or cleared together.
void PhoneListPressBranch(TMonthScreen& w, platform::TShiftState Shift, int X, int Y) {
  platform::TListBox* P = w.PhoneList;
  const int i = P->ItemAtPos({X, Y}, true);
  if (PersonalConfig.DragAndDrop == 0 || Shift.Contains(platform::ssShift) || Shift.Contains(platform::ssCtrl) ||
      !MayChangeData() || MoveContext.DragRecNum != 0 || i < 0 || EventPicked != 0)
    return;
  const int32_t card = PhoneListLineRecNum(P->Items()->Strings(i));
  MoveContext.DragRecNum = card;
  MoveContext.DragSourceDay = State.SelectedDay;
  UsePhoneBookCards();
  // The last card of the phone book: its file's size in 2048-byte records,
  // less one.
  int64_t size = 0;
  // Stays 0 if the file cannot be opened or measured, and then no card passes the range test and
  // the drag is dropped. A file of 20480 bytes holds 10 records, which makes 9 the last card.
  int32_t last = 0;
  platform::File file;
  if (file.Open(Paths.CardPath.view(), platform::OpenMode::kRead).ok() && file.Size(size).ok())
    last = int32_t(size / 2048) - 1;
  if (card >= 1 && card <= last && ReadCardInto(card, Records.CardRec, "PhMD1").ok()) {
    P->BeginDrag(true);
    MoveContext.DraggingPhoneCard = true;
  } else {
    MoveContext.DragRecNum = 0;
    MoveContext.DraggingPhoneCard = false;
  }
}

// ---------------------------------------------------------------------------
// Moves and releases

void DailyListBoxMouseMove(TMonthScreen& w, platform::TObject* Sender, platform::TShiftState Shift, int X, int Y) {
  // The sender may also be the memo below the last line, whose coordinates are converted to the
  // list's before the call. ItemAtPos then finds no line there.
  TPointerState& p = Pointer;
  platform::TListBox* L = w.DailyListBox;
  const bool left = Shift.Contains(platform::ssLeft);
  // A move without the left button means that the drag is over, even if its release was not seen
  // here, so the drag and its record are dropped.
  if (!left) {
    if (L->Dragging()) L->EndDrag(false);
    MoveContext.DragRecNum = 0;
  }
  // Arming lasts for a single move: the flag is cleared just below whether or not a drag was
  // begun.
  if (Sender == L && p.DragArmed) L->BeginDrag(false, 5);
  w.BeginEndTime->Hide();
  w.HintBox->Hide();
  p.DragArmed = false;
  p.MouseX = X;
  p.MouseY = Y;
  // -99 stands for no remembered position. The distance tests below require a HoverY of at least
  // 0, or above 0, and so skip it.
  if (X < 10 && !State.CompactMode) p.HoverY = -99;
  // In the free-time mode the box survives small movements around the press point. From HoverX =
  // 100 and HoverY = 60, X = 105 keeps it and X = 106 hides it, as does Y below 55 or above 65;
  // moving left alone does not.
  if (p.DetailMemoEntered ||
      (FreeTime() && p.HoverY >= 0 && (X > p.HoverX + 5 || Y < p.HoverY - 5 || Y > p.HoverY + 5))) {
    HideEventDetail(w);
    p.HoverY = -99;
  }
  // In the compact mode the box belongs to the one selected line. A vertical step of more than one
  // pixel hides it, and leaving the line makes it the hot line without showing it as selected.
  if (State.CompactMode && SelectedCount(L) == 1 && L->ItemIndex() >= 0 && L->Selected(L->ItemIndex())) {
    if (p.HoverY > 0 && std::abs(Y - p.HoverY) > 1) HideEventDetail(w);
    if (L->ItemAtPos({X, Y}, true) != L->ItemIndex() && p.DetailHoldMoves == 0) {
      p.ShowHotAsSelected = false;
      Command.HotItemIndex = L->ItemIndex();
    }
    p.HoverY = Y;
  }
  // Counted down after the test above, so a value of 2 lets two moves leave the line without
  // effect and the third one counts.
  if (p.DetailHoldMoves > 0) --p.DetailHoldMoves;
  // This is the same object as p, so a value written through either name is seen through the
  // other.
  TPointerState& o = Pointer;
  if (o.PresetBeginTime > 0 && MayChangeData()) {
    // The free-time range being dragged: its label below the pointer, or
    // above it near the list's bottom.
    p.HoverLineIndex = p.MouseY < L->Height() - 40 ? 20 : -20;
    const int ih = std::max(1, L->ItemHeight());
    if (left && p.MouseY >= p.OffsetY) {
      if (p.MouseY > ih * p.FreeTimeLine) {
        HideRangeLabel(w);
      } else {
        FreeTimeAt(w, 'E');
        // Dragging back past the start moves the start along: 1000 with an end of 900 becomes 900
        // to 900. After this step the end can be below the start only when there is no end time,
        // and then the label is hidden.
        if (o.PresetEndTime > 0 && o.PresetEndTime < o.PresetBeginTime) o.PresetBeginTime = o.PresetEndTime;
        if (o.PresetEndTime < o.PresetBeginTime) {
          HideRangeLabel(w);
        } else {
          std::string text = FormatTime(o.PresetBeginTime, false, true, true);
          if (o.PresetEndTime != o.PresetBeginTime) text += "-" + FormatTime(o.PresetEndTime, false, true, true);
          w.BeginEndTime->SetCaption(text);
          const int tw = L->Canvas()->TextWidth(text);
          // HoverLineIndex serves here as the label's vertical offset, 20 or -20, and not as a
          // line. Subtracting the text width makes the text end at the pointer instead of starting
          // there.
          w.BeginEndTime->SetBounds(L->Left() + X - tw, L->Top() + Y + p.HoverLineIndex, tw + 5, 18);
          w.BeginEndTime->Show();
          w.BeginEndTime->BringToFront();
        }
      }
    } else {
      HideRangeLabel(w);
    }
  }
  if (!FreeTime() && PersonalConfig.AutoDetail != 0 && !State.CompactMode) {
    const int i = L->ItemAtPos({X, Y}, true);
    p.HoverLineIndex = i;
    if (i < 0) {
      HideEventDetail(w);
    } else {
      if (PartitionOn() && ShowsTimeAlone(w.DayListLine(i))) {
        HideEventDetail(w);
      } else {
        p.HoverX = -99;
        Command.HoverRecNum = RecOf(w, i);
        if (Command.HoverRecNum == 0) HideEventDetail(w);
        // The box is built again only for another record or when it is hidden, so moving along one
        // event's line does not redraw it at every step.
        if (Command.HoverRecNum > 0 && Command.HoverRecNum <= w.DayListLines().LastRecord &&
            (Command.HoverRecNum != p.DetailRecNum || !w.EventDetailBox->Visible()))
          ShowEventDetail(w, -1, DetailTopAt(w, p.MouseY, Switches.BaseItemHeight));
        p.DetailRecNum = Command.HoverRecNum;
      }
    }
  }
  HideSideCalendars(w);
  // While EventPicked is not 0, presses neither select a line nor arm a drag. Moving the pointer
  // lifts this.
  EventPicked = 0;
}

// The 'X' call comes first because its outcome in PickedInitials decides whether there is anyone
// to look up, and the 'B' call must come before CursorTime is read. The search result only chooses
// between showing and hiding; the record shown is taken from WriterState.SelectedRecNum.
void ShowFreeTimeEvent(TMonthScreen& w) {
  TPointerState& p = Pointer;
  FreeTimeAt(w, 'X');
  if (!p.PickedInitials.empty()) {
    FreeTimeAt(w, 'B');
    const int t = p.CursorTime;
    if (FindEventAtTime(State.SelectedDay, t, LookUpEnd(t, ScaleX), false, p.PickedInitials).RecNum > 0) {
      Command.HoverRecNum = WriterState.SelectedRecNum;
      ShowEventDetail(w, w.DailyListBox->Left() + p.MouseX - 10, DetailTopAt(w, p.MouseY, Switches.BaseItemHeight));
    } else {
      HideEventDetail(w);
    }
  }
  EventPicked = 0;
}

void DailyListBoxMouseUp(TMonthScreen& w, platform::TObject*, platform::TMouseButton Button, platform::TShiftState,
                         int X, int Y) {
  TPointerState& p = Pointer;
  platform::TListBox* L = w.DailyListBox;
  // Both flags are cleared before the early return, so a release while another screen is open
  // still disarms the drag.
  p.DragArmed = false;
  p.DetailMemoEntered = false;
  if (OtherScreensOpen()) return;
  if (FreeTime()) {
    if (!MayChangeData()) {
      ShowFreeTimeEvent(w);
    } else {
      p.MouseX = X;
      p.MouseY = Y;
      FreeTimeAt(w, 'E');
      const int ih = std::max(1, L->ItemHeight());
      // The editor opens only for a range of some length released within the free-time lines. A
      // start of 900 with an end of 1030 qualifies, while 900 with 900 is a plain click and shows
      // the event under the pointer.
      if (p.PresetBeginTime > 0 && p.PresetBeginTime < p.PresetEndTime && p.MouseY >= p.OffsetY &&
          ih * p.FreeTimeLine >= p.MouseY)
        OpenEditorForTime(w, 'D', true);
      else
        ShowFreeTimeEvent(w);
    }
    HideRangeLabel(w);
    p.PresetEndTime = 0;
    return;
  }
  // The box is hidden for a line without a stored event, for other buttons and for the time
  // column. With DetailOnMove set, a release shows the box only if a press is still pending.
  const int32_t hover = Command.HoverRecNum;
  if (hover == 0 || hover > w.DayListLines().LastRecord || Button != platform::mbLeft || (PartitionOn() && p.MouseX <= 38))
    HideEventDetail(w);
  else if (!Switches.DetailOnMove || p.PressPending)
    ShowEventDetail(w, -1, DetailTopAt(w, p.MouseY, Switches.BaseItemHeight));
  p.PressPending = false;
  if (PartitionOn() && L->ItemIndex() >= 0 && SelectedCount(L) > 1 && MayChangeData()) {
    // A range of time-slot lines: a new event over it.
    std::vector<int> times;
    std::vector<bool> selected;
    std::vector<int32_t> recs;
    for (int i = 0; i < L->Count(); ++i) {
      const TDayListLine& line = w.DayListLine(i);
      times.push_back(line.BeginTime);
      selected.push_back(L->Selected(i));
      recs.push_back(line.RecNum);
    }
    TSlotRange range;
    if (!SlotRangeOf(times, selected, recs, w.DayListLines().LastRecord, range)) return;
    // A press left of the times makes a new event; else the range's first
    // event is picked.
    const int32_t pick = p.MouseX <= 38 ? w.DayListLines().LastRecord + 1 : recs[size_t(range.First)];
    Command.PrevSelectedDay = State.SelectedDay;
    Command.ChangedFirstDay = Command.ChangedLastDay = State.SelectedDay;
    ClearPointerPresetTimes();
    // Only a number above LastRecord with a real end time leads to a new event. Otherwise the
    // record is just noted as selected, and the lines keep their selection.
    if (pick <= w.DayListLines().LastRecord || range.End <= 0) {
      WriterState.SelectedRecNum = pick;
      return;
    }
    TEditorRequest request;
    request.CommandKey = MakeLetter();
    request.RecNum = pick;
    request.PresetBeginTime = range.Begin;
    request.PresetEndTime = range.End;
    RunTimeEditor(w, request);
    if (L->Dragging()) L->EndDrag(false);
    // The list may have been refilled while the editor was open and may now be shorter, hence the
    // test against Count as well as against the range.
    if (L->ItemIndex() >= 0)
      for (int i = range.First; i <= range.Last && i < L->Count(); ++i) L->SetSelected(i, false);
    // Focus entering this control runs the handler set in WireDayListMouse, which resets
    // SelectedRecNum to 0, so the finished event does not stay picked.
    if (w.Font1Dummy->CanFocus()) w.Font1Dummy->SetFocus();
    Command.ChangedFirstDay = Command.ChangedLastDay = State.SelectedDay;
    return;
  }
  Command.HotItemIndex = L->ItemIndex();
}

// ---------------------------------------------------------------------------
// Double click and click

void DailyListBoxDblClick(TMonthScreen& w, platform::TObject*) {
  TPointerState& p = Pointer;
  TEditorOpener& o = EditorOpener;
  platform::TListBox* L = w.DailyListBox;
  if (OtherScreensOpen()) return;
  p.PressPending = false;
  // Set for the duration of the double click. Every exit after this point has to go through end(),
  // or the flag would stay on for later searches.
  FindFromDblClick = true;
  const auto end = [&] {
    FindFromDblClick = false;
    p.PressPending = false;
  };
  if (FreeTime()) {
    if (MayChangeData() && !p.PickedInitials.empty()) {
      const int t = p.CursorTime;
      const TTimePick pick = FindEventAtTime(State.SelectedDay, t, LookUpEnd(t, ScaleX), true, p.PickedInitials);
      if (pick.RecNum > 0) {
        OpenEditorForTime(w, pick.WholeSeries ? 'R' : 'E', true);
      } else if (EventPicked == 0) {
        HideEventDetail(w);
        OpenEditorForTime(w, 'M', true);
      }
    }
    EventPicked = 0;
    return end();
  }
  int i = L->ItemIndex();
  if (i >= 0 && i < L->Count() && SelectedCount(L) == 1) {
    if (PartitionOn() && !Switches.NoDetailOnDoubleClick && p.MouseX > 38)
      while (i > 0 && IsDittoLine(w, i)) --i;
    const TDayListLine& line = w.DayListLine(i);
    const int32_t rec = line.RecNum;
    WriterState.SelectedRecNum = rec;
    // A click in the people column of a line without a people mark is a
    // click in its text.
    if (!line.Text.starts_with('(') && p.ClickedField == 10) p.ClickedField = 11;
    bool recurring = false;
    if (rec > 0 && rec <= w.DayListLines().LastRecord && !AskRecurringPick(rec, recurring)) {
      HideEventDetail(w);
    } else {
      ClearPointerPresetTimes();
      Command.PrevSelectedDay = Command.ChangedFirstDay = Command.ChangedLastDay = State.SelectedDay;
      if (rec != 0) {
        TEditorRequest request;
        if (rec > w.DayListLines().LastRecord || (PartitionOn() && p.MouseX < 38 && o.DetailSelStart == -1)) {
          // A new event at the line's time (an event line's time slot too).
          request.CommandKey = MakeLetter();
          // A new event needs a number above LastRecord. With LastRecord at 500, an event line
          // with record 37 gives 501, while a slot line numbered 505 keeps its number.
          request.RecNum = std::max(rec, w.DayListLines().LastRecord + 1);
          request.PresetBeginTime = line.BeginTime;
          request.ClickedField = 0;
        } else {
          request.CommandKey = recurring ? EditLetter() : SeriesLetter();
          request.RecNum = rec;
        }
        if (MayChangeData()) {
          RunTimeEditor(w, request);
        } else {
          // A user who may not write gets the refresh without the editor;
          // the line stays picked as the editor would have taken it.
          WriterState.SelectedRecNum = *request.RecNum;
          w.FillDayList(State.SelectedDay);
          EventPicked = 1;
        }
      } else {
        ShowNoRecordNotice();
      }
    }
    if (L->Dragging()) L->EndDrag(false);
    if (i < L->Count()) L->SetSelected(i, false);
    if (w.Font1Dummy->CanFocus()) w.Font1Dummy->SetFocus();
    Command.ChangedFirstDay = Command.ChangedLastDay = State.SelectedDay;
  } else if (SelectedCount(L) == 1) {
    // Reached when one line is selected but the current index is not a line of the list, so there
    // is no line to read a time or record from.
    w.FileMakeEditClick(nullptr, MakeLetter());
  }
  end();
}

// Besides noting the clicked record, it brings the phone list to the card of the event's project.
// This happens only in screen state 2, outside the free-time mode and with a single line selected.
void DailyListBoxClick(TMonthScreen& w, platform::TObject* Sender) {
  platform::TListBox* L = w.DailyListBox;
  if (Sender == L && Switches.DetailOnMove && State.CompactMode) HideEventDetail(w);
  const int i = L->ItemIndex();
  if (PersonalConfig.ScreenState != 2 || FreeTime() || i < 0 || SelectedCount(L) != 1) return;
  if (PersonalConfig.ShowMemoPane == 0 && !(i < 231 * Layout.ScaleY / 13.6)) return;
  const int32_t rec = RecOf(w, i);
  // Stored before the range test, so a free slot's number also becomes the selected record
  // although it has no event to read.
  WriterState.SelectedRecNum = rec;
  if (rec <= 0 || rec > w.DayListLines().LastRecord) return;
  TEventRecord ev;
  if (!ReadCalRecordInto(Paths.ListEventPath.view(), rec, ev, "DLBC").ok() || ev.ProjectNum.empty()) return;
  // The project's card becomes the phone list's current line.
  platform::TListBox* P = w.PhoneList;
  const std::string project = TrimStr(ev.ProjectNum.str());
  for (int k = 0; k < P->Count(); ++k) {
    if (PhoneListLineCardId(P->Items()->Strings(k)) == project) {
      P->SetItemIndex(k);
      // The handler is called directly so that the phone list responds as it would to a user's
      // click. The search stops at the first card that matches.
      if (P->OnClick) P->OnClick(P);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// The strip above the list

namespace {

// The event the icon acts on, read from the file of the mode in use; false
// (after telling the user) when the user may not change it; `lastRecord` is
// the last record of the day list's file.
bool EventForIcon(int32_t rec, int32_t lastRecord, TEventRecord& ev) {
  if (rec <= 0 || rec > lastRecord) return false;
  const std::string daf(State.LogMode ? Paths.LogPath.view() : Paths.SchedPath.view());
  if (!ReadCalRecordInto(daf, rec, ev, "MSIS1").ok()) return false;
  // The owner's notice names the event in the shared buffer.
  ScopedRestore keep(Records.EventRec, ev);
  return MayChangeEvent(ev, true);
}

// The colour icon: the picker chooses the event's colour letter, which is
// written to the event as it is stored now, under the lock of its file.
void ColourIcon(TMonthScreen& w, int32_t rec) {
  TEventRecord ev;
  if (!EventForIcon(rec, w.DayListLines().LastRecord, ev)) return;
  const std::optional<char> picked = FormEntries.EventColors();
  if (!picked || *picked == ev.ColorLetter) return;
  const char letter = *picked;
  const std::string daf(State.LogMode ? Paths.LogPath.view() : Paths.SchedPath.view());
  // The lock is taken after the picker has closed, so the file is not held while the user chooses.
  // The event may have changed in the meantime, so it is read and checked again, and only the
  // letter is replaced in that fresh copy.
  ScopedLocks locks({{State.LogMode ? "LOG" : "SCHED", "MSIS2"}});
  if (!locks.Held()) return;
  TEventRecord now;
  if (!ReadCalRecordInto(daf, rec, now, "MSIS3").ok()) return;
  {
    ScopedRestore keep(Records.EventRec, now);
    if (!MayChangeEvent(now, true)) return;
  }
  now.ColorLetter = letter;
  if (!WriteCalRecordFrom(daf, rec, now, "MSIS4").ok()) return;
  // Released before the refill, so the file is not kept locked while the list is read and drawn
  // again.
  locks.Release();
  w.FillDayList(State.SelectedDay);
}

}  // namespace

void IconStripAction(TMonthScreen& w) {
  TPointerState& p = Pointer;
  platform::TListBox* L = w.DailyListBox;
  const int x = p.MouseX;
  const int R = L->Left() + L->Width();
  const bool compact = State.CompactMode, log = State.LogMode;
  const TStripIcon icon = StripIconAt(x, L->Left(), R, compact, log);
  // The bounds are exclusive, so this icon and the next one do not overlap. With R = 600, the
  // delete icon covers 487 to 503 and the new-event icon 504 to 520.
  if (compact && !log && R - 114 < x && x < R - 96) {
    if (MayChangeData()) w.delBtn->Click();
  } else if (R - 97 < x && x < R - 79) {
    w.NewBtnClick(w.NewBtn);
  } else if (SelectedCount(L) == 1 && icon != TStripIcon::kNone && MayChangeData()) {
    const int32_t rec = WriterState.SelectedRecNum;
    TEventRecord ev;
    // Four of the actions ask EventForIcon first, which also tells the user about a refusal.
    // ColourIcon makes that check itself, and cloning goes straight to its command.
    switch (icon) {
      case TStripIcon::kZip:
        if (EventForIcon(rec, w.DayListLines().LastRecord, ev)) MainCommands.DayListPopAction('Z');
        break;
      case TStripIcon::kDelete:
        if (EventForIcon(rec, w.DayListLines().LastRecord, ev)) w.DelPressed(L);
        break;
      case TStripIcon::kClone: MainCommands.DayListPopAction('C'); break;
      case TStripIcon::kStrike:
        if (EventForIcon(rec, w.DayListLines().LastRecord, ev)) MainCommands.DayListPopAction('S');
        break;
      case TStripIcon::kColours: ColourIcon(w, rec); break;
      case TStripIcon::kHighlight:
        if (EventForIcon(rec, w.DayListLines().LastRecord, ev)) MainCommands.DayListPopAction('H');
        break;
      default: break;
    }
  }
  // The pressed record serves one icon click. Until the list is pressed again, an icon that needs
  // a record gets -1, and MonthScreenImageClick shows a notice instead.
  p.PressedRecNum = -1;
}

// Tries the icons first, in the 18 pixels above the list, and returns if one was meant. What
// remains, within 15 pixels of the list, is a click on the sort headings.
void MonthScreenImageClick(TMonthScreen& w, platform::TObject*) {
  TPointerState& p = Pointer;
  platform::TListBox* L = w.DailyListBox;
  const int x = p.MouseX, y = p.MouseY;
  const int top = L->Top(), R = L->Left() + L->Width();
  const bool split = PersonalConfig.ScreenState != 0;
  if (top - 18 < y && y < top) {
    const bool onNew = R - 97 < x && x < R - 79;
    const bool onCompactDelete = State.CompactMode && !State.LogMode && R - 114 < x && x < R - 96;
    const bool withLine = split && !FreeTime() && SelectedCount(L) >= 1 && (x > 284 * ScaleX || State.CompactMode);
    if (onNew || onCompactDelete || withLine) {
      WriterState.SelectedRecNum = p.PressedRecNum;
      if (WriterState.SelectedRecNum > 0 || (R - 94 < x && x < R - 81))
        IconStripAction(w);
      else
        ShowDialog(GetText(2047), 0, {}, {}, GetText(29), 3);
      return;
    }
  }
  // The qualified name is needed because the local R, the list's right edge, hides the function.
  const int H = calvenor::R(283 * ScaleX);
  if (!(top - 15 < y && y < top && split)) return;
  if (EventPicked == 0 && !FreeTime() && !State.CompactMode) {
    const bool narrowed = State.ViewEmployeeIndex != 0 || !Records.ViewFilter.PersonFilter.empty();
    const int sort = SortHeadingAt(x, H, State.LogMode, GenLedgerMode, narrowed);
    if (sort >= 0) {
      // From sort 0, a click on heading 3 gives a previous sort of 0, and going back to 0 gives 3.
      // A second click on the time heading then sets -1, leaving no earlier sort.
      DayListPrevSort = sort == 0 && DayListSort == 0 ? -1 : DayListSort;
      DayListSort = sort;
      w.FillDayList(State.SelectedDay);
    }
  }
  MoveContext.DragRecNum = 0;
  if (w.MonthScreenImage->Dragging()) w.MonthScreenImage->EndDrag(false);
  platform::Screen()->SetCursor(platform::crDefault);
  HideRangeLabel(w);
}

// Numbers outside 0 to 4 are ignored without a refill. Unlike a click on the heading, choosing 0
// twice here leaves 0 as the previous sort and not -1.
void SortDayList(TMonthScreen& w, int sort) {
  if (sort < 0 || sort > 4) return;
  DayListPrevSort = DayListSort;
  DayListSort = sort;
  w.FillDayList(State.SelectedDay);
}

void WireDayListMouse(TMonthScreen& w) {
  using namespace platform;
  // The handlers keep this plain pointer, so the window has to outlive them.
  TMonthScreen* win = &w;
  w.DailyListBox->OnMouseMove = [win](TObject* s, TShiftState sh, int x, int y) {
    DailyListBoxMouseMove(*win, s, sh, x, y);
  };
  w.DailyListBox->OnMouseUp = [win](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    DailyListBoxMouseUp(*win, s, b, sh, x, y);
  };
  // The box stands beside a line: once the lines scroll it would name
  // another line's event.
  w.DailyListBox->OnMouseWheel = [win](TObject*, TShiftState, int, TPoint, bool&) { HideEventDetail(*win); };
  // The memo below the last line is the list's area where no line is.
  w.DailyListBoxMemo->OnMouseMove = [win](TObject* s, TShiftState sh, int x, int y) {
    const TListBox* L = win->DailyListBox;
    const TMemo* m = win->DailyListBoxMemo;
    // Shifts the point from the memo's coordinates to the list's. With the memo's top at 300 and
    // the list's at 100, y = 5 becomes 205.
    DailyListBoxMouseMove(*win, s, sh, x + m->Left() - L->Left(), y + m->Top() - L->Top());
  };
  w.DailyListBox->OnDblClick = [win](TObject* s) { DailyListBoxDblClick(*win, s); };
  w.DailyListBox->OnClick = [win](TObject* s) { DailyListBoxClick(*win, s); };
  w.MonthScreenImage->OnClick = [win](TObject* s) { MonthScreenImageClick(*win, s); };
  w.DailyListBoxMemo->OnClick = [win](TObject*) {
    if (win->Dummy->CanFocus()) win->Dummy->SetFocus();
  };
  w.DailyListBoxMemo->OnDblClick = [win](TObject*) {
    win->NewBtnClick(win->NewBtn);
    if (win->Dummy->CanFocus()) win->Dummy->SetFocus();
  };
  // Handlers above move the focus to these two controls when they are done, and that is what
  // clears the selected record.
  for (TWinControl* c : std::initializer_list<TWinControl*>{w.Dummy, w.Font1Dummy})
    c->OnEnter = [](TObject*) { WriterState.SelectedRecNum = 0; };
}

}  // namespace calvenor
