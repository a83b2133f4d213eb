/*
 * Turns pointer positions into hhmm times and opens the event editor for them or for an event
 * picked by record number. HourBandTime and FreeTimeAt read the mouse point from the shared
 * Pointer, pass it through BandOffset and BandTimeAt, and leave the time, a preset and the
 * employee's initials there. OpenEditorForTime reads these afterwards, so a pick has to come
 * before it. Both openers build a TEditorRequest and end in ShowEditor, which runs the form and
 * then the follow-up steps; EventPicked keeps a gesture that has already acted from opening the
 * editor for a time.
 */
#include "screens/timepicks.h"

#include <cmath>
#include <cstdlib>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/alarms.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/scaling.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/editsteps.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/detailbox.h"
#include "screens/screenmap.h"

namespace calvenor {

TPointerState Pointer;

namespace {


}  // namespace

// ---------------------------------------------------------------------------
// Time arithmetic

int SlotMinutesFor(int partitionMode, int partitionMinutes) {
  // A partition of 10 minutes gives 10, one of 30 gives 15.
  if (partitionMode == 0 || partitionMinutes <= 0) return 15;
  return std::min(partitionMinutes, 15);
}

int AddMinutesHHMM(int hhmm, double minutes) {
  const double total = (hhmm / 100) * 60 + (hhmm % 100) + minutes;
  // Works in minutes since midnight, so the hour carries by itself, but it does not wrap at 24:
  // 2350 plus 20 gives 2410.
  const int m = std::max(0, R(total));
  return (m / 60) * 100 + m % 60;
}

int LookUpEnd(int t, double sx) {
  // At scale 1 an hour is 14 pixels and one pixel 4.29 minutes, so 0958 gives 1002.
  const int hw = std::max(1, R(14 * sx));
  return AddMinutesHHMM(t, 60.0 / hw);
}

int BandOffset(int mouseX, double sx, double origin, double kneeX, double kneeOff) {
  int off = R(mouseX - origin * sx);
  // The correction grows from 0 at the knee to 2 pixels at the right end at scale 1: mouse x 627
  // on the hour band gives 336 - 2 = 334. With slot 15 that reads as 2345, where 336 would give
  // 2400.
  if (mouseX > kneeX * sx) off -= R(sx * 2 * (off - kneeOff) / kneeOff);
  return off;
}

int BandTimeAt(int off, double sx, int slot, bool exact) {
  if (off < 0 || off >= R(337 * sx)) return 0;
  if (slot <= 0) slot = 15;
  const int p = R(off - sx);
  const int hw = std::max(1, R(14 * sx));
  const int r = p % hw;
  // Minutes are otherwise cut down to the slot, but a point that rounds to 60 goes to the next
  // hour. At scale 1 and slot 15, off 28 gives p 27 and r 13, about 56 minutes, hence 200. Off 20
  // gives 115, or 121 with `exact`. The test comes before `exact`, so it holds for both.
  if (R((r * 60 / (14 * sx)) / slot) * slot == 60) return R(double(p) / hw) * 100;
  const int hours = int(std::trunc(double(p) / hw));
  if (exact) return hours * 100 + int(std::trunc(r * 60.0 / hw));
  return hours * 100 + int(std::trunc(r * 60.0 / hw / slot)) * slot;
}

bool OnHourBand(int x, int y, double sx, double sy) {
  return x >= R(291 * sx) && x <= R(627 * sx) && y >= R(79 * sy) && y <= R(86 * sy);
}

int HourGridTime(int mouseX, int mouseY, int column, int row, int cellHeight, int screenState, int slot, double sx,
                 double sy, int& offsetX, int& offsetY) {
  offsetX = mouseX - R(sx * (column * 40 + 12));
  offsetY = mouseY - R(sy * (row * cellHeight + 89));
  if (slot <= 0) slot = 15;
  const int w = std::max(1, R(4 * sx));
  const int m = R(((offsetX % w) * 15.0) / slot) * slot;
  // Each grid row adds six hours, 600 in hhmm. At scale 1 with slot 15, offsets x 6 and y 27 give
  // row 1, hour 1 and 30 minutes: 730 in state 1. In state 2, whose rows start at 6:00 and 2 units
  // lower, the same point gives 1330.
  const int h0 = screenState == 2 ? int(std::trunc((offsetY - 18 * sy) / (9 * sy))) * 600 + 600
                                  : int(std::trunc((offsetY - 16 * sy) / (9 * sy))) * 600;
  if (m == 60) return h0 + R(double(offsetX) / w) * 100;
  return h0 + int(std::trunc(double(offsetX) / w)) * 100 + m;
}

int MonthCellLine(int y, int cellHeight, int cellTextPercent, double sy) {
  const double f = (cellTextPercent > 0 ? cellTextPercent : 100) * 0.01;
  const int rowHeight = std::max(1, R(sy * cellHeight));
  const int inRow = (y - R(sy * (4 * sy + 77))) % rowHeight;
  const double line = (inRow / 10.33 - std::trunc(1.7 * sy)) / f + f;
  return int(int8_t(int(std::trunc(line))));
}

// ---------------------------------------------------------------------------
// The picks

std::string ViewEmployeeInitials() {
  const int e = State.ViewEmployeeIndex;
  if (e < 1 || e > 50) return {};
  return MainConfig.EmployeeInitials[size_t(e - 1)].str();
}

void HourBandTime(char letter) {
  TPointerState& p = Pointer;
  // Time and preset are cleared before the checks, so a refused pick leaves 0 instead of an older
  // time. The other preset is not touched.
  p.CursorTime = 0;
  int32_t& preset = letter == 'B' ? p.PresetBeginTime : p.PresetEndTime;
  preset = 0;
  const double sx = ScaleX, sy = Layout.ScaleY;
  if (!MayChangeData() || !OnHourBand(p.MouseX, p.MouseY, sx, sy)) return;
  p.PickedInitials = ViewEmployeeInitials();
  p.SlotMinutes = SlotMinutesFor(PersonalConfig.PartitionChanged, PersonalConfig.PartitionMinutes);
  p.CursorTime = BandTimeAt(BandOffset(p.MouseX, sx, 291, 459, 168), sx, p.SlotMinutes, letter == 'X');
  preset = p.CursorTime;
}

void FreeTimeAt(TMonthScreen& w, char letter) {
  TPointerState& p = Pointer;
  p.CursorTime = 0;
  int32_t& preset = letter == 'B' ? p.PresetBeginTime : p.PresetEndTime;
  preset = 0;
  if (PersonalConfig.FreeTimeMode != 1 || !MayChangeData()) return;
  p.PickedInitials.clear();
  const double sx = ScaleX;
  // Only 'B' picks the line anew; other letters keep FreeTimeLine, so the end of a range stays
  // with the employee it began on.
  if (letter == 'B') {
    p.FreeTimeLine = 0;
    const int ih = std::max(1, w.DailyListBox->ItemHeight());
    for (int i = 1; i <= w.FreeTimeLineCount; ++i)
      if (ih * (i - 1) <= p.MouseY && p.MouseY <= ih * i) {
        // The line number comes from the last press, not from i; the loop checks that the point
        // lies on a line and finds that line's top for OffsetY.
        p.FreeTimeLine = p.FreeTimeDownItem + 1;
        p.OffsetY = ih * (i - 1);
      }
  }
  if (p.FreeTimeLine != 0) {
    // The employee of the line: the slots the view shows, counted in order.
    const std::string filter = Records.ViewFilter.PersonFilter.str();
    const int view = State.ViewEmployeeIndex;
    int counted = 0;
    for (int slot = 1; slot <= 50; ++slot) {
      const std::string initials = MainConfig.EmployeeInitials[size_t(slot - 1)].str();
      if (initials.empty()) continue;
      const bool shown = (!filter.empty() && filter.find(initials) != std::string::npos) ||
                         (filter.empty() && view == 0) || slot == view;
      if (!shown) continue;
      if (++counted == p.FreeTimeLine) {
        p.PickedInitials = initials;
        break;
      }
    }
  }
  p.SlotMinutes = SlotMinutesFor(PersonalConfig.PartitionChanged, PersonalConfig.PartitionMinutes);
  p.CursorTime = BandTimeAt(BandOffset(p.MouseX, sx, 7, 175, 175), sx, p.SlotMinutes, letter == 'X');
  preset = p.CursorTime;
}

// ---------------------------------------------------------------------------
// The openers

namespace {

// The editor shown the way every command shows a form (the detail box
// hidden, the day list busy, the toolbar off, inside the error guard), then
// the steps after it for `opener`.
void ShowEditor(TMonthScreen& w, const TEditorRequest& request, TEditOpener opener) {
  TMonthCommandWindow window(w);
  TEditorResult result;
  ShowCommandForm(window, [&] { result = RunEditorForWindow(request); });
  // Focus leaves the quick-locate box before the follow-up steps run, and only after a picked
  // event.
  if (opener == TEditOpener::kPickedEvent && w.QuickLocate->Focused() && w.Dummy->CanFocus()) w.Dummy->SetFocus();
  TakeStepsAfterEdit(StepsAfterEdit(opener, AfterEditFacts(result)), window, w.AfterEditHands());
}

}  // namespace

bool AskRecurringPick(int32_t recNum, bool& recurring) {
  recurring = false;
  if (!State.LogMode)
    for (int e = 1; e <= RecurTable.Count(); ++e)
      if (std::abs(RecurTable.Entry(e).RecNum) == recNum) recurring = true;
  if (!recurring) return true;
  if (!Paths.RemoteDir.empty() && !State.InSecondDataDir) {
    ShowDialog(GetText(1648), 0, {}, {}, GetText(29), 3);
    EventPicked = 1;
    return false;
  }
  // Answer 1 goes on with `recurring` true, answer 2 goes on with it false, and any other answer
  // ends the pick.
  const int a = ShowDialog(GetText(365) + GetText(366) + "\r\n\r\n" + GetText(367), 0, GetText(1971), GetText(1972),
                           GetText(344), 3);
  if (a == 1) return true;
  EventPicked = 1;
  recurring = false;
  return a == 2;
}

void OpenEditorForTime(TMonthScreen& w, char letter, bool fromFreeTime) {
  if (EventPicked != 0 || OtherScreensOpen()) return;
  TPointerState& p = Pointer;
  TEditorRequest request;
  if (letter == 'E' || letter == 'R') request.PresetBeginTime = request.PresetEndTime = 0;
  if (letter == 'M') request.PresetBeginTime = p.CursorTime;
  if (letter == 'M' || letter == 'D') {
    request.ClickedField = State.LogMode && !GenLedgerMode ? 4 : 6;
    // A filter in force replaces the picked initials, except for a pick from the free-time list in
    // mode 1, which names one employee.
    const std::string filter = Records.ViewFilter.PersonFilter.str();
    Records.ViewFilter.ClickedPeople =
        filter.empty() || (PersonalConfig.FreeTimeMode == 1 && fromFreeTime) ? p.PickedInitials : filter;
  }
  request.CommandKey = letter == 'M' || letter == 'D' ? MakeLetter() : letter == 'E' ? EditLetter() : SeriesLetter();
  RunTimeEditor(w, request);
}

void RunTimeEditor(TMonthScreen& w, TEditorRequest request) {
  HideEventDetail(w);
  // Stored before the editor is shown, because the steps after it may move the selected day.
  Command.PrevSelectedDay = State.SelectedDay;
  request.ChangedFromDay = State.SelectedDay;
  ShowEditor(w, request, TEditOpener::kTimePick);
}

bool OpenPickedEvent(TMonthScreen& w, int32_t recNum) {
  if (OtherScreensOpen()) return false;
  bool recurring = false;
  if (!AskRecurringPick(recNum, recurring)) {
    HideEventDetail(w);
    return false;
  }
  Command.PrevSelectedDay = State.SelectedDay;
  TEditorRequest request;
  // A plain event and a recurring one answered with 2 both arrive with `recurring` false and get
  // the series letter.
  request.CommandKey = recurring ? EditLetter() : SeriesLetter();
  request.RecNum = recNum;
  request.PresetBeginTime = request.PresetEndTime = 0;
  request.ClickedField = 11;
  request.ChangedFromDay = State.SelectedDay;
  request.KeepEntryPreset = true;
  ShowEditor(w, request, TEditOpener::kPickedEvent);
  return true;
}

}  // namespace calvenor
