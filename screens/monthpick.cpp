/*
 * Turns presses, moves, releases and double clicks on the month picture into day selection, event
 * picks, drags, time ranges and calls of the event editor. The zone routines at the top are
 * geometry only: they scale design units to pixels and repeat the offsets the month painter uses,
 * so both sides have to change together. A press stores its position, cell line and picked record
 * in the shared Pointer, Command, MoveContext and WriterState. The later handlers read them there;
 * the double click gets no coordinates of its own and works from the last stored position.
 * EventPicked holds back further picks until a handler sets it to 0.
 */
#include "screens/monthpick.h"

#include <algorithm>
#include <cmath>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/menus.h"
#include "platform/scaling.h"
#include "screens/daylist.h"
#include "screens/daylistmouse.h"
#include "screens/detailbox.h"
#include "screens/editsteps.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"
#include "screens/timepicks.h"

namespace calvenor {

namespace {


// Both ends are outside: with lo 3 and hi 284 the first hit is 4 and the last 283.
bool Between(int lo, int v, int hi) { return lo < v && v < hi; }

}  // namespace

// ---------------------------------------------------------------------------
// Zones

bool InPressGrid(int x, int y, int screenState, double sx, double sy) {
  // The full-month zone begins at 84 design units, below the weekday names, while the split states
  // take presses from 62 on. ImageBranch returns before this test for a split-state press above
  // 71.
  if (screenState == 0) return Between(R(3 * sx), x, R(633 * sx)) && Between(R(84 * sy), y, R(436 * sy));
  const int bottom = screenState == 2 ? R(352 * sy) : R(436 * sy);
  return Between(R(3 * sx), x, R(284 * sx)) && Between(R(62 * sy), y, bottom);
}

bool InDblClickGrid(int x, int y, int screenState, double sx, double sy) {
  // State 0 has no zone here, so the last step of the double click tests it with InLastStepGrid
  // instead.
  if (screenState == 0) return false;
  return InPressGrid(x, y, screenState, sx, sy);
}

bool InLastStepGrid(int x, int y, double sx, double sy) {
  return Between(R(3 * sx), x, R(633 * sx)) && Between(R(62 * sy), y, R(436 * sy));
}

void TitlePicturePlace(int k, bool wideHeader, int deskWidth, double sx, int& b, int& d, int& j) {
  // The index j does not restart at the second group. With sx 1, picture 3 therefore begins at 181
  // + 3 * 35 = 286, which is where PaintDayHeaderPictures draws it.
  j = k;
  if (k >= 3) {
    b = R(181 * sx);
    d = 1;
  } else if (wideHeader) {
    b = deskWidth - R(45 * sx);
    d = -1;
  } else {
    b = R(285 * sx);
    d = 1;
  }
}

int TitlePictureAt(int x, int y, const std::vector<TDayPicture>& pics, bool wideHeader, int deskWidth, double sx,
                   double sy, bool dblClick) {
  if (y < R(32 * sy) || y >= R(66 * sy)) return -1;
  int hit = -1;
  for (int k = 0; k < 6 && size_t(k) < pics.size(); ++k) {
    // A picture without a name cannot be hit but keeps its place, because positions follow k and
    // are not closed up.
    if (pics[size_t(k)].Name.empty() || (k >= 3 && !wideHeader)) continue;
    int b = 0, d = 0, j = 0;
    TitlePicturePlace(k, wideHeader, deskWidth, sx, b, d, j);
    // The press steps its left edge by 35 units, the double click by 34 plus 1. With sx 1 and b
    // 285, picture 0 takes 285 to 318 for a press and 286 to 318 for a double click.
    const int left = dblClick ? b + R(sx * (d * j * 34 + 1)) : b + R(sx * d * j * 35);
    const int right = b + R(sx * (d * j * 34 + 34));
    if (left <= x && x < right) hit = k;
  }
  return hit;
}

int CellPictureAt(int x, int y, const std::vector<TDayPicture>& pics, int column, int row, int cellHeight,
                  int screenState, double sx, double sy) {
  int hit = -1;
  int shown = 0;
  for (size_t i = 0; i < pics.size() && shown < 4; ++i) {
    // Places are counted over pictures of Kind 0, nameless ones included, just as PaintCellMarks
    // counts them. With kinds 1, 0, 0 the pictures at index 1 and 2 take places 0 and 1; the
    // result is the index in pics, not the place.
    if (pics[i].Kind != 0) continue;
    const int c = shown % 2, r = shown / 2;
    ++shown;
    if (pics[i].Name.empty()) continue;
    const int left = R(10 * sx + column * sx * 40 + c * sx * 15), right = R(22 * sx + column * sx * 40 + c * sx * 15);
    const int y0 = screenState == 2 ? R(sy * (row * cellHeight + 12 * r + 102)) + 1
                                    : R(sy * (row * cellHeight + 18 * r + 105)) + 1;
    if (left <= x && x < right && y0 <= y && y < y0 + 12 * sy) hit = int(i);
  }
  return hit;
}

int StripPictureAt(int x, int y, const std::vector<TDayPicture>& pics, int column, int row, int cellWidth,
                   int cellHeight, int symbolOffset, double sx, double sy) {
  if (y < R(sy * (row * cellHeight + 92)) || y >= R(sy * (row * cellHeight + 107))) return -1;
  // The symbols use up room for pictures: offset 0 leaves 5, offset 24 leaves 6 - 2 = 4, and from
  // 54 on nothing can be hit. PaintCellMarks limits its drawing by the same formula.
  const int n = std::min(5, 6 - symbolOffset / 9);
  int hit = -1;
  for (int i = 1; i <= n && size_t(i) <= pics.size(); ++i) {
    if (pics[size_t(i - 1)].Name.empty()) continue;
    const int base = column * cellWidth + symbolOffset;
    // Pictures are 15 units wide but 12 apart, so neighbours overlap by 3. At base + 22 both the
    // first and the second match; the later one wins, as it is painted on top.
    if (R(sx * (base + 9 + 12 * (i - 1))) <= x && x < R(sx * (base + 24 + 12 * (i - 1)))) hit = i - 1;
  }
  return hit;
}

int SymbolOffsetOf(int32_t day) {
  // PaintCellMarks draws the symbols under the same FillSquares and CompactMode conditions and
  // moves on 12 units after each. Two strip pictures and one religious symbol give 36.
  if (!PersonalConfig.FillSquares || State.CompactMode || day <= 0) return 0;
  const auto& marks = ShownMonthMarks()[size_t(DayOf(day) - 1)];
  return 12 * int(marks.StripPictures.size() + ReligiousSymbolsOf(day).size());
}

const std::vector<TDayPicture>& DayPictures(int32_t day) {
  static const std::vector<TDayPicture> none;
  if (day <= 0) return none;
  // The table is indexed by day of month alone, so the day has to lie in the month last placed.
  // The reference points into the live table, which the next PaintMonthOf empties and refills; do
  // not keep it across a repaint.
  return ShownMonthMarks()[size_t(DayOf(day) - 1)].Pictures;
}

int MapLineOfCellLine(int cellLine) { return cellLine >= 2 && cellLine <= 9 ? cellLine - 2 : -1; }

// ---------------------------------------------------------------------------
// The handlers

namespace {

// The last record of the file the view shows, as the day list or the month
// painter found it last: a larger number is no event.
int32_t ViewLastRecord(const TMonthScreen& w) { return std::max(w.DayListLines().LastRecord, w.MonthScanLastRecord); }

void RefuseDrag() {
  MoveContext.DragRecNum = 0;
  MoveContext.DraggingPhoneCard = false;
}

// The caller sets MoveContext.DragRecNum first. A number below 1, one beyond the last record, or a
// missing write permission sets it back to 0, so that no later handler takes it for a running
// drag.
void ArmImageDrag(TMonthScreen& w) {
  if (MoveContext.DragRecNum >= 1 && MoveContext.DragRecNum <= ViewLastRecord(w) && MayChangeData())
    w.MonthScreenImage->BeginDrag(false, 5);
  else
    RefuseDrag();
}

// A picture of the selected day picked: its event shown at (dx, dy) and a
// drag of it armed.
void PicturePick(TMonthScreen& w, int32_t rec, int dx, int dy) {
  if (EventPicked != 0) return;
  MoveContext.DragRecNum = rec;
  if (rec < 1) {
    RefuseDrag();
    return;
  }
  TPointerState& p = Pointer;
  Command.HoverRecNum = rec;
  ShowEventDetail(w, dx, dy);
  // The press handler hides the detail box at its end if HoverX is still -99. Storing the pointer
  // position here is what keeps the box just shown.
  p.HoverX = p.MouseX;
  p.HoverY = p.MouseY;
  MoveContext.DragSourceDay = State.SelectedDay;
  ArmImageDrag(w);
  p.DragStartIndex = 999;
}

// The look-up of the event at the picked time (look-up window of one band
// pixel).
TTimePick EventAtCursor(bool ask) {
  const int t = Pointer.CursorTime;
  return FindEventAtTime(State.SelectedDay, t, LookUpEnd(t, ScaleX), ask, Pointer.PickedInitials);
}

// The day is selected before anything is pasted or looked up, since the later steps work with
// State.SelectedDay, the selected column and row, and DayCellHit. State 0 then looks for an event
// to drag, the split states for an event at the pressed time.
void GridPress(TMonthScreen& w, platform::TObject* Sender, platform::TShiftState Shift, int X, int Y) {
  TPointerState& p = Pointer;
  const double sx = ScaleX, sy = Layout.ScaleY;
  const int state = PersonalConfig.ScreenState;
  p.CellLine = MonthCellLine(Y, w.CellHeight, Switches.CellTextPercent, sy);
  for (const char* name : {"EditCopy", "EditCut", "EditMoveEvents"}) w.MenuItem(name)->SetEnabled(false);
  if (w.Dummy->CanFocus()) w.Dummy->SetFocus();
  // The event file's size as it is now: the full-month state fills no day
  // list that would have measured it.
  w.OpenDayFiles();
  (void)w.SelectDayAt(X, Y, true);
  if ((Shift.Contains(platform::ssShift) || Shift.Contains(platform::ssCtrl)) && w.DayCellHit && MayChangeData())
    MainCommands.EditPasteClick(Sender);
  if (state == 0 && PersonalConfig.DragAndDrop != 0 && MayChangeData()) {
    const int32_t day = State.SelectedDay;
    const int line = MapLineOfCellLine(p.CellLine);
    if (line >= 0 && MoveContext.DragRecNum == 0 && EventPicked == 0) MoveContext.DragRecNum = ReadCellMap(MonthMap, day, line);
    if (p.CellLine < 2 && MoveContext.DragRecNum == 0 && EventPicked == 0) {
      const auto& pics = DayPictures(day);
      const int k = StripPictureAt(X, Y, pics, w.SelectedColumn, w.SelectedRow, w.CellWidth, w.CellHeight,
                                   SymbolOffsetOf(day), sx, sy);
      if (k >= 0) MoveContext.DragRecNum = pics[size_t(k)].RecNum;
    }
    if (MoveContext.DragRecNum < 1) {
      MoveContext.DragRecNum = 0;
    } else {
      Command.HoverRecNum = MoveContext.DragRecNum;
      if (w.DayCellHit) {
        ShowEventDetail(w, p.MouseX + 5, p.MouseY - 10);
        p.HoverX = p.MouseX;
        p.HoverY = p.MouseY;
      }
      MoveContext.DragSourceDay = day;
      ArmImageDrag(w);
    }
  }
  if (state != 0) {
    p.PickedInitials = ViewEmployeeInitials();
    p.SlotMinutes = SlotMinutesFor(PersonalConfig.PartitionChanged, PersonalConfig.PartitionMinutes);
    p.CursorTime = HourGridTime(p.MouseX, p.MouseY, w.SelectedColumn, w.SelectedRow, w.CellHeight, state,
                                p.SlotMinutes, sx, sy, p.OffsetX, p.OffsetY);
    // With pictures in the squares the cell shows no time bars, and ImageBranch has already looked
    // for a picture, so the time look-up is skipped. Times 0 and 2400 themselves are excluded too.
    if (PersonalConfig.PicsInSquares == 0 && PersonalConfig.FillSquares != 0 && p.CursorTime > 0 &&
        p.CursorTime < 2400 && w.DayCellHit && p.OffsetY >= 16 * sy && EventPicked == 0 && EventAtCursor(false).RecNum > 0) {
      Command.HoverRecNum = WriterState.SelectedRecNum;
      ShowEventDetail(w, p.MouseX + 5, p.MouseY - 10);
      p.HoverX = p.MouseX;
      p.HoverY = p.MouseY;
    }
  }
}

void ImageBranch(TMonthScreen& w, platform::TObject* Sender, platform::TShiftState Shift, int X, int Y) {
  TPointerState& p = Pointer;
  const double sx = ScaleX, sy = Layout.ScaleY;
  const int state = PersonalConfig.ScreenState;
  p.CellLine = 0;
  // A press begins a new gesture: no drag is left from an earlier one.
  if (!w.MonthScreenImage->Dragging()) MoveContext.DragRecNum = 0;
  const int32_t day = State.SelectedDay;
  if (state != 0) {
    // Storing the hover point keeps the detail box open for a press in this band. The press then
    // still goes on to the grid test below.
    if (79 * sy < p.MouseY && p.MouseY < 86 * sy) {
      p.HoverX = p.MouseX;
      p.HoverY = p.MouseY;
    } else if (PersonalConfig.PicsInSquares != 0 && p.MouseY > 72 * sy) {
      const auto& pics = DayPictures(day);
      const int k = CellPictureAt(X, Y, pics, w.SelectedColumn, w.SelectedRow, w.CellHeight, state, sx, sy);
      if (k >= 0) PicturePick(w, pics[size_t(k)].RecNum, p.MouseX, p.MouseY - 10);
    }
    // Returning here keeps a title press away from the grid: y 65 at scale 1 lies inside the split
    // states' press zone, yet it must not select a day.
    if (p.MouseY < 71 * sy || (State.CompactMode && Sender == w.PhoneList)) {
      const auto& pics = DayPictures(day);
      const int k = TitlePictureAt(X, Y, pics, w.WideHeader, Layout.DeskWidth, sx, sy, false);
      if (k >= 0) PicturePick(w, pics[size_t(k)].RecNum, p.MouseX + 15, p.MouseY + 40);
      if (PersonalConfig.FreeTimeMode == 1 && w.MonthScreenImage->Dragging()) w.MonthScreenImage->EndDrag(false);
      return;
    }
  }
  if (InPressGrid(X, Y, state, sx, sy)) {
    GridPress(w, Sender, Shift, X, Y);
  } else if (EventPicked == 0) {
    HourBandTime('B');
  }
}

void ShowRangeLabel(TMonthScreen& w, int b, int e, int x, int y, int left, int top, platform::TCanvas* canvas) {
  if (e < b) {
    w.BeginEndTime->Hide();
    return;
  }
  std::string text = FormatTime(b, false, true, true);
  if (e != b) text += "-" + FormatTime(e, false, true, true);
  w.BeginEndTime->SetCaption(text);
  const int tw = canvas->TextWidth(text);
  // The label ends near the pointer and grows to the left: a text 60 pixels wide at x 200 spans
  // 140 to 205 when left is 0.
  w.BeginEndTime->SetBounds(left + x - tw, top + y, tw + 5, 18);
  w.BeginEndTime->Show();
  w.BeginEndTime->BringToFront();
}

}  // namespace

void MonthScreenImageMouseDown(TMonthScreen& w, platform::TObject* Sender, platform::TMouseButton Button,
                               platform::TShiftState Shift, int X, int Y) {
  using namespace platform;
  TPointerState& p = Pointer;
  const bool list = Sender == w.DailyListBox;
  if (Sender == w.PhoneListMemo && State.CompactMode && DataFilesReachable()) MainCommands.PhoneListDblClick(Sender);
  p.ShowHotAsSelected = false;
  // -99 means that this press has shown no detail. A branch that shows one overwrites it, and the
  // last statement of the handler tests it to decide whether to hide the box.
  p.HoverX = -99;
  if (!(State.CompactMode && (list || Sender == w.PhoneList))) p.HoverY = -99;
  p.DetailMemoEntered = false;
  if (EventPicked == 0) p.PressPending = true;
  if (Button == mbRight && Command.HotItemIndex >= 0 && Command.HotItemIndex < w.DailyListBox->Count())
    w.DailyListBox->SetSelected(Command.HotItemIndex, false);
  p.ClickedField = 0;
  // toEnd skips the rest of the work without leaving the handler, so the closing test on the
  // detail box still runs.
  bool toEnd = !DataFilesReachable();
  if (!toEnd) {
    p.DragStartIndex = -1;
    p.MouseX = p.PressX = X;
    p.MouseY = p.PressY = Y;
    WriterState.SelectedRecNum = 0;
    Command.HoverRecNum = 0;
    // Integer arithmetic gives columns of 8.1 pixels counted from 1: X 0 is column 1, X 80 column
    // 10 and X 81 column 11.
    p.PhoneDetailColumn = X * 10 / 81 + 1;
    // This runs before the button is tested, so the day list handles the line for a right press as
    // well; the button test below then ends the press.
    if (list) DayListPressLine(w, Button, Shift, X, Y);
    if (!list) Command.HotItemIndex = -1;
    if (list && Button == mbRight) toEnd = true;
    if (!toEnd && (Button != mbLeft || !w.Visible())) toEnd = true;
    if (!toEnd) {
      if (list)
        DayListPressBranch(w, Shift, X, Y);
      else if (Sender == w.PhoneList && w.PhoneList->Focused() && PersonalConfig.PartitionChanged != 0)
        PhoneListPressBranch(w, Shift, X, Y);
      else
        ImageBranch(w, Sender, Shift, X, Y);
      // A set EventPicked thus blocks picks for one left press and is used up by it.
      EventPicked = 0;
    }
  }
  if (!list && p.HoverX == -99) HideEventDetail(w);
}

void MonthScreenImageMouseMove(TMonthScreen& w, platform::TObject*, platform::TShiftState Shift, int X, int Y) {
  IconStripHint(w, X, Y);
  DetailBoxFollow(w, X, Y);
  const bool left = Shift.Contains(platform::ssLeft);
  // A move without the left button means the gesture is over, even if its release never reached
  // this control; the drag and its record are dropped.
  if (!left) {
    if (w.MonthScreenImage->Dragging()) w.MonthScreenImage->EndDrag(false);
    MoveContext.DragRecNum = 0;
  }
  TPointerState& o = Pointer;
  if (o.PresetBeginTime > 0) {
    Pointer.MouseX = X;
    Pointer.MouseY = Y;
    if (left) {
      HourBandTime('E');
      // Dragging backwards pulls the begin along: begin 1000 and end 930 become 930 and 930, the
      // label shows one time, and moving forward again extends the range from 930.
      if (o.PresetEndTime > 0 && o.PresetEndTime < o.PresetBeginTime) o.PresetBeginTime = o.PresetEndTime;
      ShowRangeLabel(w, o.PresetBeginTime, o.PresetEndTime, X, Y + 20, 0, 0, w.MonthScreenImage->Canvas());
    } else {
      w.BeginEndTime->Hide();
    }
  }
  SideCalendarsFollow(w, X, Y);
}

void MonthScreenImageMouseUp(TMonthScreen& w, platform::TObject*, platform::TMouseButton, platform::TShiftState,
                             int X, int Y) {
  TPointerState& p = Pointer;
  p.PressPending = false;
  p.MouseX = X;
  p.MouseY = Y;
  HourBandTime('E');
  // An end strictly after the begin is needed to open the editor. Equal times count as a plain
  // click, which shows the event at that time on the hour band or hides the detail box if there is
  // none.
  if (p.PresetBeginTime > 0 && p.PresetEndTime > p.PresetBeginTime) {
    OpenEditorForTime(w, 'D', false);
  } else if (PersonalConfig.ScreenState != 0 && OnHourBand(X, Y, ScaleX, Layout.ScaleY)) {
    HourBandTime('X');
    if (p.CursorTime > 0) {
      HourBandTime('B');
      if (EventAtCursor(false).RecNum > 0) {
        Command.HoverRecNum = WriterState.SelectedRecNum;
        ShowEventDetail(w, p.MouseX - 10, p.MouseY);
        EventPicked = 0;
      } else {
        HideEventDetail(w);
      }
    }
  }
  // A range ends with the release, wherever it ends.
  p.PresetBeginTime = 0;
  w.BeginEndTime->Hide();
  p.PresetEndTime = 0;
}

// The branches by state try the specific targets first: a cell line, the strip, the hour band or a
// picture. The last step runs if neither flag is set: `cleanUp` says the click is settled,
// `opened` that an editor call was made. The closing lines then drop the drag that the first press
// may have armed.
void MonthScreenDblClick(TMonthScreen& w, platform::TObject* Sender) {
  TPointerState& p = Pointer;
  TEditorOpener& o = EditorOpener;
  const double sx = ScaleX, sy = Layout.ScaleY;
  const int state = PersonalConfig.ScreenState;
  const int32_t day = State.SelectedDay;
  p.HoverX = -99;
  FindFromDblClick = true;
  p.PressPending = false;
  if (!MayChangeData()) {
    FindFromDblClick = false;
    return;
  }
  WriterState.SelectedRecNum = 0;
  // The editor opens at most once per double click.
  bool opened = false;
  const auto make = [&] {
    if (opened) return;
    w.FileMakeEditClick(Sender, MakeLetter());
    opened = true;
  };
  // `opened` is set even when the event could not be shown, so a failed opening does not go on to
  // make a new event.
  const auto openPicked = [&](int32_t rec) {
    WriterState.SelectedRecNum = rec;
    const bool shown = OpenPickedEvent(w, rec);
    opened = true;
    return shown;
  };
  const auto forTime = [&](char letter) {
    OpenEditorForTime(w, letter, false);
    opened = true;
  };
  bool cleanUp = false;
  if (state == 0) {
    if (!w.DayCellHit) {
      cleanUp = true;
    } else {
      const int line = MapLineOfCellLine(p.CellLine);
      if (line >= 0) {
        // Three outcomes: a holiday line has no record to open and gives the notice, another
        // nonzero number opens that event, and 0 marks a free line where a new event is made.
        const int32_t rec = ReadCellMap(MonthMap, day, line);
        if (rec == kHolidayLineNo) {
          ShowNoRecordNotice();
          cleanUp = true;
        } else if (rec != 0) {
          (void)openPicked(rec);
          cleanUp = true;
        } else if (EventPicked == 0) {
          make();
          EventPicked = 1;
        }
      } else if (p.CellLine < 2) {
        const auto& pics = DayPictures(day);
        const int k = StripPictureAt(p.MouseX, p.MouseY, pics, w.SelectedColumn, w.SelectedRow, w.CellWidth,
                                     w.CellHeight, SymbolOffsetOf(day), sx, sy);
        if (k >= 0) {
          WriterState.SelectedRecNum = pics[size_t(k)].RecNum;
          if (WriterState.SelectedRecNum > 0) {
            (void)openPicked(WriterState.SelectedRecNum);
            cleanUp = true;
          }
        }
        if (!cleanUp && EventPicked == 0) {
          // Right of the symbols a new event is made, on them the notice appears. With column 2,
          // cell width 90, offset 24 and sx 1 the border is 180 + 24 + 9 = 213.
          if (p.MouseX >= R(sx * (w.SelectedColumn * w.CellWidth + SymbolOffsetOf(day) + 9))) {
            make();
          } else {
            ShowNoRecordNotice();
            cleanUp = true;
          }
        }
      } else if (EventPicked == 0) {
        make();
        EventPicked = 1;
      }
    }
  } else {
    const auto& pics = DayPictures(day);
    if (w.DayCellHit && OnHourBand(p.MouseX, p.MouseY, sx, sy)) {
      HourBandTime('B');
      if (p.CursorTime > 0) {
        const TTimePick pick = EventAtCursor(true);
        if (pick.RecNum > 0)
          forTime(pick.WholeSeries ? 'R' : 'E');
        else if (EventPicked == 0)
          forTime('M');
      }
      ClearPointerPresetTimes();
    } else if (EventPicked == 0 && !pics.empty() && !pics[0].Name.empty() && !State.CompactMode) {
      if (p.MouseX > 285 * sx && p.MouseY < 71 * sy) {
        const int k = TitlePictureAt(p.MouseX, p.MouseY, pics, w.WideHeader, Layout.DeskWidth, sx, sy, true);
        if (k >= 0) {
          const int32_t rec = pics[size_t(k)].RecNum;
          WriterState.SelectedRecNum = rec;
          // With a number of 0 or less neither flag is set, but the last step stays idle as well:
          // its grid ends at 284 units and this branch needs more than 285.
          if (rec < 0) ShowNoRecordNotice();
          if (rec > 0 && !openPicked(rec)) cleanUp = true;
        }
      } else if (PersonalConfig.PicsInSquares != 0) {
        const int k =
            CellPictureAt(p.MouseX, p.MouseY, pics, w.SelectedColumn, w.SelectedRow, w.CellHeight, state, sx, sy);
        if (k >= 0 && pics[size_t(k)].RecNum >= 1 && !openPicked(pics[size_t(k)].RecNum)) cleanUp = true;
        // If a picture's event was opened just above, make() returns at once because `opened` is
        // set.
        if (!cleanUp && EventPicked == 0) make();
      }
    } else if (State.CompactMode) {
      Switches.CompactShowsCalendar = !Switches.CompactShowsCalendar;
      if (w.thisMoClndr->Visible() && !Switches.CompactShowsCalendar) w.MonthSelectClick(w.FullScrnClndrBtn);
      // The local `state` keeps the value read at the start, so the last step below still tests
      // the layout the user clicked on.
      PersonalConfig.ScreenState = 1;
      PersonalConfig.ShowMemoPane = 0;
      w.memoBox->Hide();
      w.PaintMonth();
    }
  }
  if (!cleanUp && !opened) {
    if (state != 0 && InDblClickGrid(p.MouseX, p.MouseY, state, sx, sy)) {
      p.PickedInitials = ViewEmployeeInitials();
      p.SlotMinutes = SlotMinutesFor(PersonalConfig.PartitionChanged, PersonalConfig.PartitionMinutes);
      p.CursorTime = HourGridTime(p.MouseX, p.MouseY, w.SelectedColumn, w.SelectedRow, w.CellHeight, state,
                                  p.SlotMinutes, sx, sy, p.OffsetX, p.OffsetY);
      // The look-up needs filled squares and a time strictly between 0 and 2400. Otherwise `pick`
      // keeps its default and the click can only make a new event.
      TTimePick pick;
      if (PersonalConfig.FillSquares != 0 && p.CursorTime > 0 && p.CursorTime < 2400 && w.DayCellHit &&
          p.OffsetY >= 16 * sy)
        pick = EventAtCursor(true);
      if (pick.RecNum > 0)
        forTime(pick.WholeSeries ? 'R' : 'E');
      else if (EventPicked == 0 && w.DayCellHit)
        make();
    } else if (state == 0 && w.DayCellHit && o.DetailSelStart < 0 && InLastStepGrid(p.MouseX, p.MouseY, sx, sy) &&
               WriterState.SelectedRecNum == 0) {
      make();
    }
  }
  MoveContext.DragRecNum = 0;
  if (w.MonthScreenImage->Dragging()) w.MonthScreenImage->EndDrag(false);
  platform::Screen()->SetCursor(platform::crDefault);
  w.BeginEndTime->Hide();
  FindFromDblClick = false;
}

// The handlers capture a plain pointer to the window, so it has to outlive them. Five controls
// share the press handler and tell themselves apart by Sender; moves and releases are bound here
// for the month picture alone.
void WireMousePicking(TMonthScreen& w) {
  using namespace platform;
  BuildDetailBox(w);
  TMonthScreen* win = &w;
  const auto down = [win](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    MonthScreenImageMouseDown(*win, s, b, sh, x, y);
  };
  for (TControl* c : std::initializer_list<TControl*>{w.MonthScreenImage, w.DailyListBox, w.Dummy, w.Font1Dummy,
                                                       w.PhoneList})
    c->OnMouseDown = down;
  w.MonthScreenImage->OnMouseMove = [win](TObject* s, TShiftState sh, int x, int y) {
    MonthScreenImageMouseMove(*win, s, sh, x, y);
  };
  w.MonthScreenImage->OnMouseUp = [win](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    MonthScreenImageMouseUp(*win, s, b, sh, x, y);
  };
  const auto dbl = [win](TObject* s) { MonthScreenDblClick(*win, s); };
  for (TControl* c : std::initializer_list<TControl*>{w.MonthScreenImage, w.Dummy, w.Font1Dummy}) c->OnDblClick = dbl;
  WireDayListMouse(w);
}

}  // namespace calvenor
