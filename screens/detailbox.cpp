/*
 * Finds the text of an event's detail box, places the box on the main window, hides it as the
 * mouse moves away and turns a click in it into an opening of the editor. It also shows the hints
 * of the icon strip above the day list and the small calendars, whose numbers light up under the
 * mouse. ShowEventDetail joins EventDetailText, which reads the record, and PlaceDetailBox, which
 * works out the bounds from plain numbers. The mouse handlers share Pointer and Command: the
 * record to show must be in Command.HoverRecNum before ShowEventDetail runs. BuildDetailBox
 * creates the controls and attaches the handlers.
 */
#include "screens/detailbox.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/scaling.h"
#include "platform/stdcontrols.h"
#include "screens/daylist.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/monthpick.h"
#include "screens/smallcal.h"
#include "screens/timepicks.h"
#include "screens/layout.h"

namespace calvenor {

namespace {


// The text the box was last filled with. It is replaced after a successful read and stays after
// the box is hidden; eventDetailClick needs it to turn a click position into an editor field.
TDetailText shownText;

}  // namespace

// ---------------------------------------------------------------------------
// The box's text

bool EventDetailText(std::string_view dafPath, int32_t recNum, bool logMode, int32_t day, TDetailText& out) {
  // The result is cleared first, so a false return for a bad number, an empty path, a failed read
  // or an empty first description line leaves no text of an earlier event in it.
  out = TDetailText{};
  if (recNum < 1 || dafPath.empty()) return false;
  TEventRecord rec;
  if (!ReadCalRecordInto(dafPath, recNum, rec, "MShED1").ok()) return false;
  if (rec.Description[0].empty()) return false;
  try {
    out.Caption = EventSummaryCaption(rec);
    std::string summary;
    if (EventSummaryLine(rec, day, summary)) {
      out.HasSummary = true;
      out.Lines.push_back(summary);
      // The separator is one space, not an empty string. DetailCaretAt counts that character when
      // it takes the summary off a caret position, so a change here must be made there too.
      out.Lines.push_back(" ");
    }
  } catch (const std::exception& e) {
    // A failed caption or summary is reported but does not stop the box. When the summary line
    // throws, HasSummary stays false and the description lines follow on their own.
    ShowExceptionError(e, "\"MShED2\"");
  }
  // Skips empty and user-tagged description lines, so the number of lines that sizes the box is
  // that of the lines shown, not that of the record's.
  const auto addLines = [&out](const TEventRecord& r) {
    for (const auto& line : r.Description)
      if (!line.empty() && !IsUserTaggedText(line.view())) out.Lines.push_back(line.str());
  };
  addLines(rec);
  // A long note keeps the rest of its text in its companion, the next
  // record, when that record is its companion.
  if (logMode && IsEventType(rec, etLongNote)) {
    TEventRecord companion;
    if (ReadCalRecordInto(dafPath, recNum + 1, companion, "MShED3").ok() && IsLongNoteCompanion(rec, companion))
      addLines(companion);
  }
  out.Highlighted = (rec.ItemFlags & ifHighlighted) != 0;
  out.HasProject = !rec.ProjectNum.empty();
  out.HasSecondPerson = !rec.Employees[1].empty();
  out.Color = EventColor(rec);
  return true;
}

// Works out the box from the input alone and touches no control. An X of -1 asks for a place
// beside the list; other values pass through the rules for the month view, the title pictures and
// the selected column.
TDetailPlace PlaceDetailBox(const TDetailPlaceInput& in) {
  TDetailPlace out;
  const TBounds& L = in.List;
  const int n = in.LineCount;
  int x = in.X;
  // The top is 19 above the pointer or the list's bottom, whichever is higher, and is then held up
  // by the room the lines need. With 4 lines and a desk height of 600 it is at most 600 - (56 +
  // 83) = 461.
  const int y = std::min(std::min(in.Y, L.Top + L.Height) - 19, in.DeskHeight - (n * 14 + 83));
  if (x == -1) {
    x = L.Left - 265;
  } else if (in.ScreenState == 0) {
    // In the full-month state the box goes beside the selected cell, on the side with more room.
    // At scale 1 with cells 100 wide, column 4 gives 400 - 268 = 132, to its left, and column 1
    // gives 200 + 5 = 205, to its right.
    x = in.SelectedColumn > 2 ? R(in.ViewScale * in.SelectedColumn * in.CellWidth) - 268
                              : R(in.ViewScale * ((in.SelectedColumn + 1) * in.CellWidth + 5));
  } else if (x > 290 * in.ScaleX || in.MouseY < R(71 * in.ScaleY)) {
    x -= 271;
  } else if (in.SelectedColumn == 6) {
    x = L.Left;
  } else {
    x = R(in.ViewScale * ((in.SelectedColumn + 1) * in.CellWidth + 5));
  }
  // A highlighted event is drawn bold and gets one more pixel a line. With a base height of 13 and
  // 3 highlighted lines the normal box is 15 * 3 + 26 = 71 high.
  const int r = in.Highlighted ? 2 : 1;
  const int bih = in.BaseItemHeight;
  if (!in.Compact) {
    out.Box = {x, y, 266, (bih + r) * n + 26};
    return out;
  }
  // Compact mode ignores the x and y found above and puts the box over the top of the list area.
  // The scroll bar is decided with the full line height, the box with lines two pixels lower: base
  // 13, 10 plain lines and a list 160 high give 169 > 155, so a scroll bar, and a height of 149.
  out.MemoScrollBar = (bih + r) * n + 29 > L.Height - 5;
  const int h = std::min(L.Height - 2, (bih - 2 + r) * n + 29);
  if (in.CompactShowsCalendar)
    out.Box = {1, L.Top - 14, std::min(194, in.ScreenWidthLimit - 50), h};
  else
    out.Box = {L.Width - std::min(194, L.Width - 50), L.Top - 14, std::min(194, in.ScreenWidthLimit - 49), h};
  return out;
}

// Tells whether the box may stay while the pointer is at x, y, given the point where the hover
// began. A hoverX of -99 means there is no such point; the box then stays below the title band
// just while the pointer is over the list in the split view.
bool DetailBoxStays(int x, int y, int hoverX, int hoverY, int screenState, int listLeft, int listTop, int listRight,
                    double sx, double sy) {
  const bool split = screenState != 0;
  if (hoverY > 70 * sy && !(x >= listLeft - 5 && split && y >= listTop)) {
    // At scale 1 the reach is 102 to each side and 9 up and down: a hover begun at 200, 150 holds
    // for x from 98 to 302 and y from 141 to 159. Over the list in the split view this test is
    // skipped.
    const double reach = 87 * sx + 15;
    if (hoverX == -99 || x > hoverX + reach || x < hoverX - reach || y > hoverY + 9 * sy || y < hoverY - 9 * sy)
      return false;
  }
  if (x > listRight) return false;
  if (!split || hoverY >= 70 * sy) return true;
  // A hover begun on the title pictures gets a small zone of its own, from 5 above to 25 below and
  // from 15 left to 10 right of its start.
  return hoverY - 5 <= y && y <= hoverY + 25 && hoverX - 15 <= x && x <= hoverX + 10;
}

TStripIcon StripIconAt(int x, int listLeft, int listRight, bool compact, bool logMode) {
  // This R is the list's right edge and hides the rounding function R used elsewhere in the code.
  const int R = listRight;
  // Both ends are excluded, so ranges that seem to overlap by one meet without a gap or a shared
  // pixel. With a right edge of 500, delete takes 387 to 403 and new takes 404 to 420. A change to
  // one bound must be matched in its neighbour.
  const auto in = [x](int lo, int hi) { return lo < x && x < hi; };
  // Zip is tested first, so it wins where a narrow list brings its left-based range over another
  // icon. In log mode the zip and delete places give kNone.
  if (!logMode && (compact ? in(R - 17, R) : in(listLeft + 74, listLeft + 88))) return TStripIcon::kZip;
  if (!logMode && in(R - 114, R - 96)) return TStripIcon::kDelete;
  if (in(R - 97, R - 79)) return TStripIcon::kNew;
  if (in(R - 80, R - 63)) return TStripIcon::kClone;
  if (in(R - 64, R - 49)) return TStripIcon::kStrike;
  if (in(R - 50, R - 32)) return TStripIcon::kColours;
  if (in(R - 33, R - 16)) return TStripIcon::kHighlight;
  return TStripIcon::kNone;
}

// The new-event icon has no number here and falls to 0, which IconStripHint takes as the sign to
// use the hint of NewBtn instead.
int StripIconHintText(TStripIcon icon) {
  switch (icon) {
    case TStripIcon::kZip: return 2007;
    case TStripIcon::kDelete: return 2009;
    case TStripIcon::kClone: return 2013;
    case TStripIcon::kStrike: return 2011;
    case TStripIcon::kColours: return 2012;
    case TStripIcon::kHighlight: return 2010;
    default: return 0;
  }
}

// Turns a caret position in the memo into the editor's field and the caret within it. A click on
// the summary goes to field 4 for an event with a project, otherwise to 10 with a second person,
// otherwise to 11.
TDetailCaret DetailCaretAt(const TDetailText& text, int selStart, int firstLineLength) {
  TDetailCaret c;
  if (text.HasSummary && selStart < firstLineLength) {
    c.Field = text.HasProject ? 4 : text.HasSecondPerson ? 10 : 11;
    c.Caret = 0;
  } else if (text.HasSummary) {
    // The summary line, its line break, the blank line and its line break.
    c.Caret = std::max(0, selStart - firstLineLength - 5);
  } else {
    c.Caret = selStart;
  }
  return c;
}

// ---------------------------------------------------------------------------
// The box on the main window

namespace {

TBounds ListBounds(const TMonthScreen& w) {
  const platform::TListBox* L = w.DailyListBox;
  return {L->Left(), L->Top(), L->Width(), L->Height()};
}

}  // namespace

const TDetailText& ShownDetailText() { return shownText; }

// Fills, places and shows the box for Command.HoverRecNum. Pointer.MouseY and the selected column
// must be current, since PlaceDetailBox chooses the side by them. It does not set
// Pointer.DetailRecNum; DetailBoxFollow does that after its own call.
void ShowEventDetail(TMonthScreen& w, int x, int y) {
  if (!Layout.MemoNormalSize && !State.CompactMode) return;
  w.eventDetail->Lines()->Clear();
  if (State.CompactMode) Command.HotItemIndex = -1;
  TDetailText text;
  // The file the views show in the mode in use (the day list's file is named
  // only when the list is filled, which the full-month state does not do).
  const std::string_view daf = State.LogMode ? Paths.LogPath.view() : Paths.SchedPath.view();
  // Reading into a local keeps shownText as it was when the record can't be shown.
  if (!EventDetailText(daf, Command.HoverRecNum, State.LogMode, State.SelectedDay, text)) return;
  shownText = text;
  w.EventDetailBox->SetCaption(text.Caption);
  for (const std::string& line : text.Lines) w.eventDetail->Lines()->Add(line);
  TDetailPlaceInput in;
  in.X = x;
  in.Y = y;
  in.LineCount = int(text.Lines.size());
  in.Highlighted = text.Highlighted;
  in.ScreenState = PersonalConfig.ScreenState;
  in.Compact = State.CompactMode;
  in.CompactShowsCalendar = Switches.CompactShowsCalendar;
  in.SelectedColumn = w.SelectedColumn;
  in.CellWidth = w.CellWidth;
  in.MouseY = Pointer.MouseY;
  in.ViewScale = Layout.ViewScale;
  in.ScaleX = ScaleX;
  in.ScaleY = Layout.ScaleY;
  in.List = ListBounds(w);
  // A desk height or a width limit that is not set (0 or less) is replaced by the window's client
  // size, so the placing has a real edge to work with.
  in.DeskHeight = Layout.DeskHeight > 0 ? Layout.DeskHeight : w.ClientHeight();
  in.BaseItemHeight = Switches.BaseItemHeight;
  in.ScreenWidthLimit = PersonalConfig.ScreenWidthLimit > 0 ? PersonalConfig.ScreenWidthLimit : w.ClientWidth();
  const TDetailPlace place = PlaceDetailBox(in);
  platform::TMemo* memo = w.eventDetail;
  memo->SetSelStart(0);
  memo->SetSelLength(0);
  memo->SetColor(PersonalConfig.DailyDetailColor);
  memo->Font()->SetColor(text.Color);
  memo->Font()->SetStyle(text.Highlighted ? platform::TFontStyles{platform::fsBold} : platform::TFontStyles{});
  // Must come after the general colours and style above, which it overrides: compact text is bold
  // and black whatever the event's colour.
  if (State.CompactMode) {
    memo->Font()->SetName("arial");
    memo->Font()->SetSize(7);
    memo->Font()->SetStyle({platform::fsBold});
    memo->Font()->SetColor(platform::clBlack);
    memo->SetScrollBars(place.MemoScrollBar ? platform::ssVertical : platform::ssNone);
    w.EventDetailBox->Font()->SetName("arial");
    w.EventDetailBox->Font()->SetStyle({platform::fsBold});
  }
  const TBounds& b = place.Box;
  w.EventDetailBox->SetBounds(b.Left, b.Top, b.Width, b.Height);
  memo->SetBounds(3, 16, b.Width - 7, b.Height - 20);
  w.EventDetailBox->Show();
  w.EventDetailBox->BringToFront();
}

// Forgetting DetailRecNum lets the same event be shown again on the next hover. In compact mode
// the hot line is dropped as well, so that the list draws its selected line as selected again.
void HideEventDetail(TMonthScreen& w) {
  if (State.CompactMode) {
    Command.HotItemIndex = -99;
    Pointer.ShowHotAsSelected = true;
  }
  w.EventDetailBox->Hide();
  Pointer.DetailRecNum = -1;
}

void IconStripHint(TMonthScreen& w, int x, int y) {
  w.HintBox->SetText("");
  const TBounds L = ListBounds(w);
  const bool split = PersonalConfig.ScreenState != 0;
  // The strip is the 18 pixels above the list in the split view, and it gives hints just while
  // FreeTimeMode is 0. Outside it the icon is kNone, which hides a hint left from the last move.
  const bool inStrip = split && PersonalConfig.FreeTimeMode == 0 && (x > 284 * ScaleX || State.CompactMode) &&
                       L.Top - 18 < y && y < L.Top;
  const TStripIcon icon =
      inStrip ? StripIconAt(x, L.Left, L.Left + L.Width, State.CompactMode, State.LogMode) : TStripIcon::kNone;
  if (icon == TStripIcon::kNone) {
    w.HintBox->Hide();
    return;
  }
  const int n = StripIconHintText(icon);
  const std::string text = n != 0 ? GetText(n) : w.NewBtn->Hint();
  if (text.empty()) {
    w.HintBox->Hide();
    return;
  }
  w.HintBox->SetText(text);
  platform::TCanvas* c = w.MonthScreenImage->Canvas();
  // The text is measured on the month image's canvas, so that canvas takes over the hint's font
  // and keeps it afterwards.
  c->Font()->Assign(*w.HintBox->Font());
  // The edit's frame and margins take a few pixels beside the text.
  const int tw = c->TextWidth(text);
  // Growing to the left from the pointer keeps the hint near it: the right edge is 13 past x
  // whatever the length of the text.
  w.HintBox->SetBounds(x - tw, y + 20, tw + 5 + 8, 18);
  w.HintBox->Show();
  w.HintBox->BringToFront();
}

// Called as the mouse moves over the main window: opens the box over the title pictures when
// automatic details are on, and elsewhere closes it once DetailBoxStays says no.
void DetailBoxFollow(TMonthScreen& w, int x, int y) {
  TPointerState& p = Pointer;
  const TBounds L = ListBounds(w);
  const bool split = PersonalConfig.ScreenState != 0;
  const double sx = ScaleX, sy = Layout.ScaleY;
  // A box opened without a hover point gets one from its own place, so the distance tests that
  // follow have something to measure from.
  if (p.HoverY == -99 && w.EventDetailBox->Visible() && split) {
    p.HoverY = w.EventDetailBox->Top() + 14;
    p.HoverX = L.Left;
  }
  if (PersonalConfig.AutoDetail != 0 && split && y < 71 * sy) {
    // Over the title pictures the box shows the picture's event.
    Command.HoverRecNum = 0;
    // The mouse position must be stored before ShowEventDetail runs: PlaceDetailBox reads MouseY
    // and, for a point in the title band, moves the box 271 to the left.
    p.MouseX = p.HoverX = x;
    p.MouseY = p.HoverY = y;
    const auto& pics = DayPictures(State.SelectedDay);
    const int k = TitlePictureAt(x, y, pics, w.WideHeader, Layout.DeskWidth, sx, sy, false);
    if (k >= 0) {
      const int32_t rec = pics[size_t(k)].RecNum;
      Command.HoverRecNum = rec;
      EventPicked = 0;
      // Reads the record when the picture's event changes or the box is hidden, not on each mouse
      // move over the same picture.
      if (rec > 0 && (rec != p.DetailRecNum || !w.EventDetailBox->Visible()) && !State.CompactMode) {
        int b = 0, d = 0, j = 0;
        TitlePicturePlace(k, w.WideHeader, Layout.DeskWidth, sx, b, d, j);
        ShowEventDetail(w, b + R(sx * (d * j * 35 + 20)), R(64 * sy));
        p.DetailRecNum = rec;
      }
    }
    // Still 0 when the pointer is on no picture or on one without a record, and the box then goes
    // away.
    if (Command.HoverRecNum == 0) HideEventDetail(w);
    return;
  }
  if (!w.EventDetailBox->Visible()) return;
  if (!DetailBoxStays(x, y, p.HoverX, p.HoverY, PersonalConfig.ScreenState, L.Left, L.Top, L.Left + L.Width, sx, sy))
    HideEventDetail(w);
}

void HideSideCalendars(TMonthScreen& w) {
  // Side calendars that are set to stay, and those of compact mode, are left alone. The last
  // month's calendar stands for the pair in the visibility test.
  if (PersonalConfig.ShowSideCalendars != 0 || State.CompactMode || !w.lastMoClndr->Visible()) return;
  w.lastMoClndr->Hide();
  w.nextMoClndr->Hide();
  (void)DrawHintStrip(*w.MonthScreenImage->Canvas(), w.CellHeight, w.CalendarPrinting);
  w.MonthScreenImage->Invalidate();
}

void SideCalendarsFollow(TMonthScreen& w, int x, int y) {
  const TSmallCalZone z = SmallCalendarZone(PersonalConfig.ScreenState);
  const double sx = ScaleX, sy = Layout.ScaleY;
  // The zone is 169 wide and 40 times its vertical scale high, in unscaled units. With a left of
  // 300 and sx of 1, x from 301 to 468 is inside.
  const bool inside = R(z.Left * sx) < x && x < R((z.Left + 169) * sx) && R(z.Top * sy) < y &&
                      y < R(sy * (z.Top + 40 * z.VScale));
  if (!inside) {
    HideSideCalendars(w);
    return;
  }
  // Once shown, the calendars are not laid out and painted again for each move inside the zone.
  if (w.lastMoClndr->Visible() || w.CalendarPrinting || State.CompactMode) return;
  if (PersonalConfig.ScreenState > 0) FrameSmallCalendars(*w.MonthScreenImage->Canvas());
  for (const auto& [image, which] : {std::pair{w.lastMoClndr, TSmallCal::kLast}, {w.nextMoClndr, TSmallCal::kNext}}) {
    const TSmallCalendar cal = LayoutSmallCalendar(which, State.SelectedDay, w.DailyListBox->Top());
    if (!cal.Visible) continue;
    image->SetBounds(cal.Bounds.Left, cal.Bounds.Top, cal.Bounds.Width, cal.Bounds.Height);
    // The bitmap is sized before the painting, and to at least 1 by 1 so that a layout without
    // width or height still gives a usable bitmap.
    image->Bitmap()->SetSize(std::max(1, cal.Bounds.Width), std::max(1, cal.Bounds.Height));
    PaintSmallCalendar(*image->Canvas(), cal, State.SelectedDay);
    image->Show();
    image->BringToFront();
    image->Invalidate();
  }
  w.MonthScreenImage->Invalidate();
}

namespace {

// The number under the pointer in a small calendar and the one before.
struct TCalendarHover {
  int Day = 0, Column = 0, Row = 0;
  char Which = 0;
  int PrevDay = 0, PrevColumn = 0, PrevRow = 0;
  char PrevWhich = 0;
};
// One state serves the three small calendars, so PrevWhich has to tell which of them the previous
// number was lit in.
TCalendarHover calHover;

}  // namespace

// Lights the number under the mouse by writing it again in the border colour and puts the one
// before back in its normal colour, so that a move repaints two numbers and not the whole
// calendar. HoverCalDay gets the full day number, or 0 when the mouse is on no day.
void SmallCalendarMouseMove(TMonthScreen& w, platform::TObject* Sender, int x, int y) {
  using namespace platform;
  auto* image = dynamic_cast<TImage*>(Sender);
  if (image == nullptr) return;
  TCalendarHover& h = calHover;
  HideEventDetail(w);
  w.HoverCalDay = 0;
  h.PrevDay = h.Day;
  h.PrevColumn = h.Column;
  h.PrevRow = h.Row;
  h.Day = 0;
  const TSmallCal which = image == w.lastMoClndr ? TSmallCal::kLast
                          : image == w.nextMoClndr ? TSmallCal::kNext
                                                   : TSmallCal::kThis;
  h.Which = which == TSmallCal::kLast ? 'L' : which == TSmallCal::kNext ? 'N' : 'T';
  const TSmallCalendar cal = LayoutSmallCalendar(which, State.SelectedDay, w.DailyListBox->Top());
  const TSmallCalZone z = SmallCalendarZone(PersonalConfig.ScreenState);
  const double sx = ScaleX, K = Layout.SmallCalendarScale * z.VScale;
  TCanvas& c = *image->Canvas();
  const TColor back = PersonalConfig.ScreenState == 0 ? ShadedButtonColor(PersonalConfig) : TColor(PersonalConfig.BackColor);
  const TColor base = ModeColor();
  // The solid background brush makes each number cover its old copy when it is written again in
  // another colour.
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(back);
  c.Font()->SetName(sx >= 1.4 ? "arial" : LucidaConsoleInstalled ? "Lucida Console" : "courier new");
  c.Font()->SetStyle({});
  c.Font()->SetSize(std::max({1, R(Layout.WindowFontScale * z.VScale * 3.6 * Switches.FontScale), R(K * 3.6)}));
  const auto write = [&](int day, int column, int row, TColor color) {
    c.Font()->SetColor(color);
    c.TextOut(R(sx * (10 * column + 10)), R(K * 6 * (row + 1)), std::to_string(day));
  };
  const bool inDays = 8.3 * sx < x && x < 78 * sx && 5 * K < y && y < 40 * K;
  if (inDays && cal.Visible) {
    // Cells are 10 wide and 6 high, in step with the places used by write. With sx and K at 1, the
    // point 31, 14 gives column 2 (22.7 / 10) and row 1 (9 / 6), whose number is written at 30,
    // 12.
    h.Column = std::clamp(int((x - 8.3 * sx) / (10 * sx)), 0, 6);
    h.Row = std::clamp(int((y - 5 * K) / (6 * K)), 0, 5);
    h.Day = cal.DayAt(h.Column, h.Row);
    if (h.Which != h.PrevWhich && (h.PrevWhich == 'L' || h.PrevWhich == 'N')) {
      // The pointer came from the other calendar: it is painted whole again.
      TImage* other = h.PrevWhich == 'L' ? w.lastMoClndr : w.nextMoClndr;
      const TSmallCalendar before =
          LayoutSmallCalendar(h.PrevWhich == 'L' ? TSmallCal::kLast : TSmallCal::kNext, State.SelectedDay,
                              w.DailyListBox->Top());
      if (other != image && before.Visible) {
        PaintSmallCalendar(*other->Canvas(), before, State.SelectedDay);
        other->Invalidate();
      }
      // The old number belongs to the other image; without this it would be written into this
      // calendar at the same column and row.
      h.PrevDay = 0;
    }
    if (h.Day == 0) {
      if (h.PrevDay > 0) write(h.PrevDay, h.PrevColumn, h.PrevRow, base);
      h.PrevDay = 0;
    } else {
      w.HoverCalDay = DayNumberOfDate(cal.Year, cal.Month, h.Day);
      if (h.Day != h.PrevDay) {
        if (h.PrevDay > 0) {
          // In compact mode the selected day has its own colour in this month's calendar and must
          // get that back, not the normal one.
          const bool marked =
              State.CompactMode && which == TSmallCal::kThis && h.PrevDay == DayOf(State.SelectedDay);
          write(h.PrevDay, h.PrevColumn, h.PrevRow, marked ? TColor(PersonalConfig.OddsEndsColor) : base);
        }
        write(h.Day, h.Column, h.Row, TColor(PersonalConfig.BorderColor));
      }
    }
    h.PrevWhich = h.Which;
  } else {
    if (h.PrevDay > 0) write(h.PrevDay, h.PrevColumn, h.PrevRow, base);
    h.PrevDay = 0;
  }
  image->Invalidate();
}

namespace {

// Passes the click's field and caret to the editor through Pointer and EditorOpener, then runs the
// double click of the place the box came from.
void eventDetailClick(TMonthScreen& w) {
  TEditorOpener& o = EditorOpener;
  TPointerState& p = Pointer;
  Pointer.ClickedField = 11;
  o.DetailSelLength = w.eventDetail->SelLength();
  const int selStart = w.eventDetail->SelStart();
  const int firstLength =
      w.eventDetail->Lines()->Count() > 0 ? int(w.eventDetail->Lines()->Strings(0).size()) : 0;
  const TDetailCaret caret = DetailCaretAt(shownText, selStart, firstLength);
  Pointer.ClickedField = caret.Field;
  o.DetailSelStart = caret.Caret;
  if (p.HoverX == -99) {
    // The box came from the day list: its line is opened.
    if (State.CompactMode) o.DetailSelStart = 0;
    platform::TListBox* L = w.DailyListBox;
    if (PersonalConfig.AutoDetail != 0 && p.HoverLineIndex >= 0 && p.HoverLineIndex < L->Count()) {
      // The other selections are cleared first so that the hovered line is the one the double
      // click acts on.
      for (int i = 0; i < L->Count(); ++i) L->SetSelected(i, false);
      L->SetItemIndex(p.HoverLineIndex);
      L->SetSelected(p.HoverLineIndex, true);
    }
    MainCommands.DailyListBoxDblClick(w.eventDetail);
  } else {
    MonthScreenDblClick(w, w.eventDetail);
  }
  // Set back once the opening has returned, so that a later one does not take over this caret and
  // selection.
  o.DetailSelStart = -1;
  o.DetailSelLength = 0;
}

}  // namespace

// The detail box, the three calendar images, Memo and PhoneList must exist already, since handlers
// are attached to them here. The handlers hold a plain pointer to the window, which therefore has
// to outlive them.
void BuildDetailBox(TMonthScreen& w) {
  using namespace platform;
  w.eventDetail = new TMemo(w.EventDetailBox);
  w.eventDetail->SetName("eventDetail");
  w.eventDetail->SetParent(w.EventDetailBox);
  w.eventDetail->SetReadOnly(true);
  w.eventDetail->SetMaxLength(1200);
  w.eventDetail->SetWordWrap(false);
  w.eventDetail->SetTabStop(false);
  w.HintBox = new TEdit(&w);
  w.HintBox->SetName("HintBox");
  w.HintBox->SetParent(&w);
  w.HintBox->SetReadOnly(true);
  w.HintBox->SetTabStop(false);
  w.HintBox->SetColor(clYellow);
  w.HintBox->Hide();
  w.BeginEndTime = new TLabel(&w);
  w.BeginEndTime->SetName("BeginEndTime");
  w.BeginEndTime->SetParent(&w);
  w.BeginEndTime->SetAutoSize(false);
  w.BeginEndTime->SetColor(clYellow);
  w.BeginEndTime->SetTransparent(false);
  w.BeginEndTime->Hide();
  TMonthScreen* win = &w;
  w.eventDetail->OnClick = [win](TObject*) { eventDetailClick(*win); };
  // Over the box or its memo, the hot line becomes the list's current line and DetailHoldMoves is
  // set to 2 again with each move.
  const auto overBox = [](TObject*, TShiftState, int, int) {
    if (State.CompactMode) Pointer.ShowHotAsSelected = true;
    if (MonthScreen != nullptr) Command.HotItemIndex = MonthScreen->DailyListBox->ItemIndex();
    Pointer.DetailHoldMoves = 2;
  };
  w.eventDetail->OnMouseMove = [overBox](TObject* s, TShiftState sh, int x, int y) {
    if (PersonalConfig.AutoDetail == 0) Pointer.DetailMemoEntered = true;
    overBox(s, sh, x, y);
  };
  w.EventDetailBox->OnMouseMove = overBox;
  for (TImage* cal : {w.lastMoClndr, w.nextMoClndr, w.thisMoClndr})
    cal->OnMouseMove = [win](TObject* s, TShiftState, int x, int y) { SmallCalendarMouseMove(*win, s, x, y); };
  w.Memo->OnMouseMove = [win](TObject*, TShiftState, int, int) {
    HideEventDetail(*win);
    HideSideCalendars(*win);
  };
  w.PhoneList->OnMouseMove = [win](TObject*, TShiftState, int, int y) {
    HideEventDetail(*win);
    HideSideCalendars(*win);
    // In compact mode the phone memo stays while the mouse is within 10 pixels of the stored
    // height: with HoverY at 100, from 90 to 110. Beyond that it hides and the new height becomes
    // the reference.
    if (State.CompactMode && win->PhoneList->ItemIndex() >= 0 &&
        (y < Pointer.HoverY - 10 || y > Pointer.HoverY + 10)) {
      win->PhoneListMemo->Hide();
      Pointer.HoverY = y;
    }
  };
}

}  // namespace calvenor
