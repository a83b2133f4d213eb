/*
 * Paints seven days of the schedule or the log into one picture and turns keys, clicks and drags
 * on that picture into moves, edits and new events. CurrentWeekPaintInput gathers the settings,
 * PlaceWeek fills the placement and WeekMap, and the painters draw from those two. The mouse
 * handlers later look up records in the same map and placement, so a click is right only for the
 * week painted last. PlaceControls has to set geometry_ before the first layout. Edits pass
 * through RunEditor, which decides what is painted and cleared afterwards.
 */
#include "screens/weekscrn.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/usehtmlhelp.h"
#include "events/alarms.h"
#include "events/conflicts.h"
#include "events/dayscan.h"
#include "events/eventdrop.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/dialogs.h"
#include "platform/formparts.h"
#include "platform/keys.h"
#include "platform/ospath.h"
#include "platform/printer.h"
#include "platform/scaling.h"
#include "screens/dayscrn.h"
#include "screens/layout.h"
#include "screens/editsteps.h"
#include "screens/mainscrn_commands.h"
#include "screens/monthgrid.h"
#include "screens/screenmap.h"
#include "screens/timepicks.h"
#include "screens/smallcal.h"

namespace calvenor {

// True from the end of FormShow until FormClose, so it is still false while the opening paints its
// first week.
bool WeekScreenOpen = false;

namespace {

using namespace platform;


// The size test is needed because substr throws when the position lies beyond the end. A text
// shorter than expected gives an empty string here.
std::string From(const std::string& s, size_t pos) { return pos < s.size() ? s.substr(pos) : std::string(); }

// The day screen opened from a day's "more" mark: its day view, whose close
// button goes back to the week.
TDayScreenRequest DayViewFromWeek(int32_t day) {
  TDayScreenRequest request;
  request.Day = day;
  request.CommandKey = ckShowDay;
  request.WeekScreenOpen = true;
  return request;
}

// The colour of an event as the views draw it.
int32_t EventColorOf(const TEventRecord& rec) { return EventColor(rec); }

// The grid pen of the mode.
TColor GridPenColor(const TWeekView& v, const TPersonalConfig& pc) {
  // Ledger mode is tested first and so wins when LogMode is set as well. TitleText tests the two
  // in the same order.
  if (v.GenLedgerMode) return pc.OddsEndsColor;
  return v.LogMode ? pc.LogGridColor : pc.GridColor;
}

// The two-digit year is padded and the day is not: day 7 of year 5 begins with "7" and ends with
// "05". PaintDay wipes nine character places before it writes this text, so a longer format would
// leave remains of the old date.
std::string DateText(int32_t day) {
  const int y = YearOf2(day);
  return std::to_string(DayOf(day)) + " " + std::string(MonthAbbrevText(MonthOf(day))) + " " +
         (y < 10 ? "0" : "") + std::to_string(y);
}

// Takes the menu text of the view (1306 to 1309 for views 0 to 3) without its first character. For
// views 1 to 3 the text is also cut at its first comma; with no comma, find gives npos and the
// whole text stays.
std::string ViewWord(int view) {
  std::string t = From(GetText(1306 + (view == 0 ? 0 : view)), 1);
  if (view != 0) t = t.substr(0, t.find(','));
  return t;
}

// Joins the mode's name, the tail of text 267 and the view's word. From drops the first character
// of the mode text before the cut to 20, and the first four characters of text 267.
std::string TitleText(const TWeekView& v) {
  std::string mode;
  if (v.GenLedgerMode)
    mode = calvenor::GetText(988);
  else if (v.LogMode)
    mode = v.WorkClockView ? calvenor::GetText(1699) : calvenor::GetText(105);
  else
    mode = calvenor::GetText(104);
  return From(mode, 1).substr(0, 20) + " " + From(calvenor::GetText(267), 4) + " (" + ViewWord(v.Layout) + ")";
}

// One person source is shown, in this order: the viewed initials, the person filter, the employee
// index. A person filter is cut to 12 characters and gets its dots even when it is shorter. Index
// 0 names nobody. With no filter at all the result is empty and PaintWeekOn draws no second line.
std::string FilterText(const TWeekView& v) {
  std::string t;
  if (!State.ViewEmployeeInitials.empty())
    t = calvenor::GetText(32) + " " + State.ViewEmployeeInitials.str();
  else if (!v.People.PersonFilter.empty())
    t = calvenor::GetText(32) + " " + v.People.PersonFilter.substr(0, 12) + "...";
  else if (v.People.ViewEmployeeIndex >= 1 && v.People.ViewEmployeeIndex <= 50)
    t = calvenor::GetText(32) + " " + MainConfig.EmployeeInitials[size_t(v.People.ViewEmployeeIndex - 1)].str();
  if (!v.ProjectFilter.empty()) t += " (" + calvenor::GetText(32) + " " + v.ProjectFilter + ")";
  return t;
}

// Pen and brush take the same colour, so the outline is part of the filled area. Both stay changed
// afterwards; a caller that needs the old colours has to save them, as ClearWeekColumn does.
void Rect(TCanvas& c, TColor color, int x1, int y1, int x2, int y2) {
  c.Pen()->SetColor(color);
  c.Brush()->SetColor(color);
  c.Brush()->SetStyle(bsSolid);
  c.Rectangle(x1, y1, x2, y2);
}

void Line(TCanvas& c, int x1, int y1, int x2, int y2) {
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

// The six day separators of the grid.
void GridVerticals(TCanvas& c, const TWeekPaintInput& in) {
  const double S = in.G.S;
  const int H = in.G.H;
  for (int i = 1; i <= 6; ++i) {
    // The description view has columns of 90 units from the left edge. The other views have
    // columns of 82 units after a margin of 34 for the person names. With S = 1 the first
    // separator stands at 90 or at 116.
    const int x = in.View.Layout == 0 ? R(S * 90 * i) : R(S * (82 * i + 34));
    Line(c, x, R(S * 64), x, H - R(S * 48));
  }
}

// Wipes one day's area and puts the pen and brush colours back. The rectangles begin one unit
// right of the column's left separator and keep clear of the heading line, so the frame need not
// be drawn again in the description view.
void ClearWeekColumn(TCanvas& c, const TWeekPaintInput& in, int col) {
  const double S = in.G.S;
  const int H = in.G.H;
  const TColor pen = c.Pen()->Color(), brush = c.Brush()->Color();
  const TColor panel = in.Personal.DailyDetailColor;
  if (in.View.Layout == 0) {
    // Two rectangles leave the line at 82 standing: the date strip from 66 to 81 and the body from
    // 84 down. With S = 1, column 1 is cleared from 91 to 178, between the separators at 90 and
    // 180.
    Rect(c, panel, R(S * (90 * col + 1)), R(S * 66), T(S * (90 * col + 88)), R(S * 81));
    Rect(c, panel, R(S * (90 * col + 1)), R(S * 84), T(S * (90 * col + 88)), H - R(S * 49));
  } else {
    // The body starts at 96, just under the heading line at 95. The date above it is not wiped
    // here; PaintDay overwrites it with blanks.
    Rect(c, panel, R(S * (82 * col + 35)), R(S * 96), T(S * (82 * col + 115) + 1), H - R(S * 49));
    if (in.View.Layout == 1) {
      c.Pen()->SetColor(clSilver);
      c.Pen()->SetWidth(1);
      // The lines stand 8 units apart, which is one hour on the ten-hour scale and two hours on
      // the twenty-hour scale. In column 0 with S = 1 they run from 43 to 107, and the first one
      // marks 9:00 on the ten-hour scale.
      for (int k = 2; k <= 10; ++k) {
        const int x = R(S * (82 * col + 27 + 8 * k));
        Line(c, x, R(S * 95), x, H - R(S * 48));
      }
    }
  }
  c.Pen()->SetColor(pen);
  c.Brush()->SetColor(brush);
}

// The day's lines of the description view from the map; the more mark on
// the last line place when every place holds text.
void PaintDescriptionDay(TCanvas& c, const TWeekPaintInput& in, int32_t day, int col) {
  // Besides drawing, this may write to the map: when the day is full, the record of the last line
  // is replaced by the more mark. A later look-up of that line then finds the mark and not the
  // event drawn there first.
  const double S = in.G.S;
  const TPersonalConfig& pc = in.Personal;
  TFont* font = c.Font();
  font->SetName("arial");
  font->SetPitch(fpFixed);
  font->SetSize(in.G.ItemSize);
  font->SetColor(pc.FrameColor);
  c.Brush()->SetStyle(bsClear);
  const int width = 90;
  // PaintWeekOf measures the placement's lines against a limit built the same way, the column
  // width less 6. The two limits and the font have to change together, or lines that fitted on
  // placement are cut below.
  const double limit = S * (width - 6);
  const int last = in.G.Lines - 1;
  const int pitch = in.G.LinePitch;
  const int x = R(S * (90 * col + 5));
  int shown = 0;
  for (int j = 0; j <= last; ++j) {
    const TMapLine& r = in.Map->Read(WeekMapIndex(day, j));
    font->SetStyle({});
    // A holiday line is known by its look-up number, not by its text, and its colour takes
    // precedence over the colour key.
    const bool holiday = LookUpWeekMapLine(*in.Map, day, j) == kHolidayLineNo;
    // A line's colour comes from its colour key alone; key 0 is the mode's
    // default colour (the shared event buffer plays no part in painting).
    const bool keyed = r.Form == TMapLineForm::kWeek;
    const uint8_t key = keyed ? uint8_t(r.ColorKey) : 0;
    font->SetColor(holiday ? pc.OddsEndsColor : CodeColor(key));
    // Bit 1 is bold, bit 2 struck out and bit 4 a check mark. Lines of another form than kWeek
    // carry no flags.
    const uint8_t flags = keyed ? r.Status : 0;
    TFontStyles style;
    if (flags & 1) style = style | fsBold;
    if (flags & 2) style = style | fsStrikeOut;
    font->SetStyle(style);
    std::string text = r.Text.substr(0, std::min<size_t>(40, r.Text.size()));
    // For a text of blanks alone, find_last_not_of gives npos, and adding 1 wraps to 0, so the
    // whole text is erased. Such a line then does not count as shown.
    text.erase(text.find_last_not_of(' ') + 1);
    while (!text.empty() && c.TextWidth(text) > limit) text.pop_back();
    const int y = in.G.LineTop(j);
    if (!text.empty()) {
      c.TextOut(x, y, text);
      ++shown;
    }
    if (flags & 4) DrawEventPicture("CHECK", x - 4 - 7, y + (pitch - 9) / 2, 7, 9, false, true, true, &c);
  }
  font->SetStyle({});
  // The count is compared with the last index, so a day that fills its places exactly also gets
  // the mark. With 28 places, last is 27 and 28 shown lines trigger it; 27 shown lines do not.
  if (last < shown) {
    // Every line place holds text: the last one shows the more mark, which
    // opens the day screen.
    in.Map->Write(WeekMapIndex(day, shown - 1), WeekMoreRecord());
    const int y = in.G.LineTop(shown - 1);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(pc.DailyDetailColor);
    c.FillRect({x - 4, y, x + T(limit), y + pitch});
    DrawEventPicture("DWNARROW", x + T(limit) - 9, y + (pitch - 9) / 2, 7, 9, false, true, true, &c);
  }
  c.Brush()->SetStyle(bsSolid);
}

// The bars of the time-allocated view and the letters of the letters views
// for one day column, row by row.
void PaintPersonRows(TCanvas& c, const TWeekPaintInput& in, const TWeekPlacement& p, int32_t day, int col) {
  // Each entry of RowSlots is an employee number counted from 1, while row counts the lines on the
  // screen from 0. The two differ as soon as a filter leaves people out, so data is found by k and
  // positions by row.
  const double S = in.G.S;
  const int H = in.G.H, RH = in.RowHeight;
  const TPersonalConfig& pc = in.Personal;
  TFont* font = c.Font();
  for (size_t row = 0; row < in.RowSlots.size(); ++row) {
    const int k = in.RowSlots[row];
    // Rows stop before the foot band. PaintWeekOn uses the same test for the names, so that a name
    // and its row appear or drop out together.
    if (R(S * ((int(row) + 1) * RH + 93)) >= H - R(S * 48)) break;
    // With S = 1 and a row height of 12, row 0 runs from 97 to 105 and row 1 starts at 109, which
    // leaves a gap around the line between them.
    const int top = R(S * (int(row) * RH + 97)), bottom = R(S * (int(row) * RH + RH + 93));
    if (in.View.Layout == 1) {
      const auto& slots = (*p.Slots)[size_t(col)][size_t(k - 1)];
      // Slots are quarter hours counted from 1 at midnight. Slot 17 begins at 16 / 4 = 4:00 and
      // slot 96 ends at midnight; slot 33 begins at 8:00 and slot 72 ends at 18:00. Events outside
      // the range are not drawn.
      const int first = in.TwentyHours ? 17 : 33, lastSlot = in.TwentyHours ? 96 : 72;
      for (int i = first; i <= lastSlot; ++i) {
        const int32_t color = slots[size_t(i - 1)];
        // A negative colour marks a quarter hour with nothing in it.
        if (color < 0) continue;
        // A run of quarter hours of one colour is one bar.
        int j = i;
        while (j < lastSlot && slots[size_t(j)] == color) ++j;
        // On the ten-hour scale a quarter hour is 2 units wide, on the twenty-hour scale 1. Slots
        // 37 to 40 (9:00 to 10:00) in column 0 with S = 1 give x1 = 2 * 37 - 30 - 1 = 43 and x2 =
        // 2 * 40 - 28 - 1 = 51, which is 8 units for the hour.
        int x1, x2;
        if (in.TwentyHours) {
          x1 = R(S * (82 * col + i + 19)) - 1;
          x2 = R(S * (82 * col + j + 20)) - 1;
        } else {
          x1 = R(S * (82 * col + 2 * i - 30)) - 1;
          x2 = R(S * (82 * col + 2 * j - 28)) - 1;
        }
        c.Brush()->SetStyle(bsSolid);
        c.Brush()->SetColor(color);
        c.FillRect({x1, top, x2, bottom + 1});
        // Jumps to the last slot of the run; the loop's own step then goes on to the first slot
        // after it.
        i = j;
      }
    } else if (k <= kWeekLetterSlots) {
      // The letters stand in the map under the employee number, not under the screen row.
      // Employees beyond kWeekLetterSlots have no place in the map and their rows stay empty.
      std::string letters = in.Map->Read(WeekMapIndex(day, k - 1)).Text;
      font->SetName("arial");
      font->SetColor(pc.FrameColor);
      c.Brush()->SetStyle(bsClear);
      // Low rows take a smaller font, so 18 letters fit across the column where the normal size
      // has room for 11.
      if (RH < 10) {
        font->SetSize(R(in.G.SFS * 4));
        letters = letters.substr(0, 18);
      } else {
        font->SetSize(in.G.ItemSize);
        letters = letters.substr(0, 11);
      }
      if (!letters.empty()) c.TextOut(R(S * (82 * col + 37)), top, letters);
      c.Brush()->SetStyle(bsSolid);
    }
  }
}

// Paints onto a column that has been cleared already, either by PaintWeekOn or by PaintWeekColumn.
// It sets the font and brush itself, because the day painted before leaves them changed.
void PaintDay(TCanvas& c, const TWeekPaintInput& in, const TWeekPlacement& p, int col) {
  const double S = in.G.S;
  const TPersonalConfig& pc = in.Personal;
  const int32_t day = p.FirstDay + col;
  TFont* font = c.Font();
  font->SetName("courier new");
  font->SetStyle({});
  font->SetColor(pc.FrameColor);
  c.Brush()->SetColor(pc.DailyDetailColor);
  c.Brush()->SetStyle(bsSolid);
  const std::string date = DateText(day);
  if (in.View.Layout == 0) {
    font->SetSize(in.G.DateSize);
    // Nine blanks on a solid brush wipe the old date first, since a shorter date would leave the
    // end of a longer one visible. This relies on the fixed width of the font.
    c.TextOut(R(S * (90 * col + 10)), R(S * 66), std::string(9, ' '));
    c.TextOut(R(S * (90 * col + 10)), R(S * 66), date);
  } else {
    font->SetSize(std::max(SmallestReadableSize(), in.G.DateSize - 1));
    c.TextOut(R(S * (82 * col + 40)), R(S * 68), std::string(9, ' '));
    c.TextOut(R(S * (82 * col + 40)), R(S * 68), date);
  }
  if (in.View.Layout == 1) {
    font->SetName("courier new");
    font->SetPitch(fpFixed);
    font->SetSize(ReadableSize(R(S * in.G.SFS * 5)));
    c.Brush()->SetStyle(bsClear);
    // These are every second hour line of the column. The twenty-hour scale labels 8, 12, 16 and
    // 20; the ten-hour scale labels 9, 11, 13, 15 and 17.
    const std::vector<int> ks = in.TwentyHours ? std::vector<int>{3, 5, 7, 9} : std::vector<int>{2, 4, 6, 8, 10};
    for (int k : ks) {
      int h = in.TwentyHours ? 2 * k + 2 : k + 7;
      // On the twelve-hour clock 13 becomes 1, while 12 stays 12.
      if (!pc.EuroTimes && h > 12) h -= 12;
      const std::string label = std::to_string(h);
      // A label of two digits starts 2 units further left, so that it stays centred on its hour
      // line.
      const int x = label.size() == 2 ? R(S * (82 * col + 32 + 8 * k - 9)) : R(S * (82 * col + 34 + 8 * k - 9));
      c.TextOut(x, R(S * 85), label);
    }
    c.Brush()->SetStyle(bsSolid);
  }
  if (in.View.Layout == 0)
    PaintDescriptionDay(c, in, day, col);
  else
    PaintPersonRows(c, in, p, day, col);
}

}  // namespace

// --- Painting

TWeekGeometry WeekGeometryFor(double S, double SX, double SY, double SFS, int frameExtra, int smallest) {
  // Works from its arguments alone, without reading the global layout; CurrentWeekGeometry
  // supplies the live values. The width follows S and the height follows SY, so the two need not
  // grow together.
  TWeekGeometry g;
  g.S = S;
  g.SX = SX;
  g.SY = SY;
  g.SFS = SFS;
  g.W = R(g.S * 636);
  g.H = R(g.SY * (447 + frameExtra));
  // The texts grow with the view's height (its width grows faster on a wide
  // screen, and texts sized by it overflowed the column's height).
  g.ItemSize = std::max(smallest, R(SFS * 7 * SY));
  g.DateSize = std::max(smallest, R(SFS * 10 * SY));
  // The line height of the face (7 points: the 11 pixels of the design).
  g.LinePitch = std::max(1, R(g.ItemSize * 1.6));
  // The text area lies between 85 units from the top and 49 from the bottom. With S = 1, a height
  // of 447 and a pitch of 11, room is 313 and 28 lines fit. The clamp keeps at least one line and
  // no more than a day has places for in the map.
  const int room = g.H - R(g.S * 49) - R(g.S * 85);
  g.Lines = std::clamp(room / g.LinePitch, 1, kWeekDayLines);
  return g;
}

int TWeekGeometry::LineTop(int line) const { return R(S * 85) + LinePitch * line; }

int TWeekGeometry::LineAt(int y) const {
  const int dy = y - R(S * 85);
  return dy < 0 ? -1 : dy / LinePitch;
}

TWeekGeometry CurrentWeekGeometry() {
  return WeekGeometryFor(Layout.ViewScale, ScaleX, Layout.ScaleY, ScreenFontScale,
                         State.FrameHeightExtra + State.FontHeightExtra, SmallestReadableSize());
}

// Takes copies of the view and the personal settings, so one painting uses one state throughout.
// The map is the exception: it is the shared WeekMap itself, which the painters may write to.
TWeekPaintInput CurrentWeekPaintInput(const TWeekGeometry& g) {
  TWeekPaintInput in;
  in.G = g;
  in.View = CurrentWeekView();
  // The order matters: the rows depend on the people of the view just stored, and the row height
  // depends on the number of rows.
  in.RowSlots = WeekRowSlots(in.View.People, MainConfig.EmployeeInitials);
  in.RowHeight = WeekRowHeightFor(int(in.RowSlots.size()), Layout.AspectFactor);
  in.TwentyHours = PersonalConfig.WeekHourButton != 0;
  in.Personal = PersonalConfig;
  in.Map = &WeekMap;
  return in;
}

// Fills the whole picture, so it has to come before PaintWeekOn, which adds the texts and the
// days.
void PaintWeekFrame(TCanvas& c, const TWeekPaintInput& in) {
  const double S = in.G.S, SX = in.G.SX;
  const int W = in.G.W, H = in.G.H;
  c.Pen()->SetWidth(1);
  Rect(c, ShadedButtonColor(in.Personal), 0, 0, W, H);
  Rect(c, in.Personal.DailyDetailColor, R(SX), R(SX * 64), W, H);
  // Without the clear brush the grid's rectangle would be filled and would cover the background
  // painted above.
  c.Brush()->SetStyle(bsClear);
  c.Pen()->SetColor(GridPenColor(in.View, in.Personal));
  if (in.View.Layout == 0) {
    c.Rectangle(0, R(S * 64), W - R(S * 3), H - R(S * 47));
    GridVerticals(c, in);
    Line(c, 0, R(S * 82), W - R(S * 3), R(S * 82));
  } else {
    c.Rectangle(R(S * 34), R(S * 64), W - R(S * 27), H - R(S * 47));
    Line(c, R(S * 34), R(S * 95), W - R(S * 29), R(S * 95));
    GridVerticals(c, in);
  }
  c.Brush()->SetStyle(bsSolid);
}

// Expects the frame to be painted and the placement and map to be filled. The steps build on one
// another: bands before names, cleared columns before person lines, and the days last.
void PaintWeekOn(TCanvas& c, const TWeekPaintInput& in, const TWeekPlacement& p) {
  const double S = in.G.S, SX = in.G.SX;
  const int W = in.G.W, H = in.G.H;
  const TPersonalConfig& pc = in.Personal;
  const bool rows = in.View.Layout != 0;
  TFont* font = c.Font();
  font->SetColor(pc.FrameColor);
  DefaultTextColor = pc.FrameColor;

  // Bands.
  c.Pen()->SetWidth(1);
  Rect(c, ShadedButtonColor(in.Personal), 1, 1, W - R(S * 1), R(S * 63));
  const TColor band = pc.MemoColor;
  if (!rows) {
    Rect(c, band, R(SX), R(SX * 46), R(SX * 632), R(SX * 63));
  } else {
    // The person views have bands at both sides and along the foot as well. The left one, 34 units
    // wide, carries the person names.
    Rect(c, band, R(SX * 34), R(SX * 46), R(SX * 609), R(SX * 63));
    Rect(c, band, 0, R(SX * 46), R(SX * 34) - 1, H - R(SX * 47));
    Rect(c, band, R(SX * 610), R(SX * 46), W, H - R(SX * 47));
    Rect(c, band, 0, H - R(SX * 47), W, H);
  }
  c.Pen()->SetColor(ShadedButtonColor(in.Personal));
  for (int i = 1; i <= 6; ++i) {
    const int x = rows ? R(SX * (82 * i + 34)) : R(SX * (90 * i));
    Line(c, x, R(SX * 47), x, R(SX * 62));
  }

  // Day names. The days below leave the canvas on a fixed-pitch font; the
  // names and the title are in proportional Arial at every painting.
  font->SetName("Arial");
  font->SetPitch(fpDefault);
  font->SetStyle({});
  font->SetSize(R(S * in.G.SFS * 10));
  c.Brush()->SetStyle(bsClear);
  for (int i = 1; i <= 7; ++i) {
    // Day names are numbered from 1 for Monday to 7 for Sunday. In a week that starts on Sunday,
    // the first column gives 1 - 1 = 0, which is turned into 7, and the second gives 1.
    int n = pc.WeekStartsMonday ? i : i - 1;
    if (n == 0) n = 7;
    const std::string name = std::string(DayNameText(n)).substr(0, 3);
    c.TextOut(rows ? R(S * (61 + 82 * (i - 1))) : R(S * (30 + 90 * (i - 1))), R(S * 47), name);
  }

  // Title and filter line.
  font->SetStyle({fsBold});
  font->SetSize(R(S * in.G.SFS * 9));
  const std::string title = TitleText(in.View);
  // Subtracting half the text's width centres the title on 315 units, about the middle of the 636
  // units of the view.
  c.TextOut(R(S * 315) - T(c.TextWidth(title) / 2.0), R(S * 7), title);
  const std::string filter = FilterText(in.View);
  if (!filter.empty()) c.TextOut(R(S * 315) - T(c.TextWidth(filter) / 2.0), R(S * 25), filter);
  font->SetStyle({});
  c.Brush()->SetStyle(bsSolid);

  // The columns are wiped before the person lines are drawn, because those lines run across the
  // whole week and a later wipe would cut them.
  for (int col = 0; col < 7; ++col) ClearWeekColumn(c, in, col);

  // The person rows' lines and initials.
  c.Pen()->SetColor(GridPenColor(in.View, in.Personal));
  if (rows) {
    // One line more than there are rows, so that the last row is closed below: five rows take six
    // lines. Lines that would reach the foot band are left out.
    for (int r = 0; r <= int(in.RowSlots.size()); ++r) {
      const int y = R(S * (r * in.RowHeight + 95));
      if (y < H - R(S * 48)) Line(c, R(S * 34), y, W - R(S * 29), y);
    }
    c.Pen()->SetWidth(1);
    GridVerticals(c, in);
    font->SetName("courier new");
    font->SetSize(ReadableSize(in.RowHeight > 20 ? R(S * in.G.SFS * 10) : T(S * in.G.SFS * 7)));
    font->SetColor(pc.FrameColor);
    c.Brush()->SetColor(band);
    for (size_t row = 0; row < in.RowSlots.size(); ++row) {
      if (R(S * ((int(row) + 1) * in.RowHeight + 93)) >= H - R(S * 48)) break;
      c.TextOut(1, R(S * (int(row) * in.RowHeight + 95)), WeekRowName(in.RowSlots[row]));
    }
  }
  for (int col = 0; col < 7; ++col) PaintDay(c, in, p, col);
  font->SetName("courier new");
  font->SetColor(pc.FrameColor);
  font->SetSize(R(S * in.G.SFS * 10));
  c.Pen()->SetWidth(1);
}

// Paints a single day again from a placement made earlier. A column outside 0 to 6, or one whose
// day number is 0, is left untouched.
void PaintWeekColumn(TCanvas& c, const TWeekPaintInput& in, const TWeekPlacement& p, int column) {
  if (column < 0 || column > 6 || p.DayNumbers[size_t(column)] == 0) return;
  ClearWeekColumn(c, in, column);
  PaintDay(c, in, p, column);
}

// Tells the placement which calendar file holds a day. In log mode the file goes by the day's
// month, so a week across a month's end is read from two files. An empty result means that the day
// has no calendar.
std::string WeekCalendarOf(int32_t day) {
  std::string daf;
  if (State.LogMode)
    daf = LogFilePath(Paths.DataDir.view(), YearOf(day), MonthOf(day));
  else
    daf = Paths.SchedPath.str();
  return !daf.empty() && CalSetExists(daf) ? daf : std::string();
}

// Measures, places and paints the week of the given day, and leaves the placement in p for later
// mouse look-ups. The picture is painted even when the placement reports a failure; the status is
// handed back to the caller.
IoStatus PaintWeekOf(TCanvas& c, int32_t day, TWeekPlacement& p) {
  const TWeekPaintInput in = CurrentWeekPaintInput(CurrentWeekGeometry());
  // The person rows read the filter as the user set it; the painting
  // changes neither it nor the viewed employee.
  ScopedRestore keepFilter(Records.ViewFilter.PersonFilter);
  ScopedRestore keepEmployee(State.ViewEmployeeIndex);
  TWeekSources sources;
  sources.CalendarOf = &WeekCalendarOf;
  const double limit = in.G.S * (WeekColumnWidthOf(0) - 6);
  // The lines are measured in the font they are painted in (fixed pitch: a
  // line measured in the proportional face lost its end when painted).
  c.Font()->SetName("arial");
  c.Font()->SetPitch(fpFixed);
  c.Font()->SetSize(in.G.ItemSize);
  c.Font()->SetStyle({});
  // Measures with whatever font the canvas has at the time of the call, so the font has to be set
  // above and left alone until PlaceWeek returns. It refers to the caller's canvas and is used for
  // this call only.
  sources.Fits = [&c, limit](std::string_view text) { return c.TextWidth(std::string(text)) <= limit; };
  sources.ColorOf = &EventColorOf;
  const bool recording = c.Recording();
  // The measuring of the placement is not part of the picture.
  if (recording) c.SetRecording(false);
  // Must run before the two painting steps, as they read the placement and the map lines of this
  // week. The first day follows the user's choice of a week starting on Monday or Sunday.
  const IoStatus st =
      PlaceWeek(WeekFirstDayOf(day, PersonalConfig.WeekStartsMonday != 0), in.View, sources, p);
  if (recording) c.SetRecording(true);
  PaintWeekFrame(c, in);
  PaintWeekOn(c, in, p);
  (void)WeekMap.Flush();  // the file of the map follows the picture
  return st;
}

// --- The form

TWeekScreen::TWeekScreen(TComponent* AOwner) : TForm(AOwner) {
  SetName("WeekScreen");
  SetCaption("Weekly Screen");
  SetBorderStyle(bsSingle);
  // The form sees the keys before the control that has the focus, which is what lets KeyDown and
  // KeyPress work while the list box holds the focus.
  SetKeyPreview(true);
  BuildControls();
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TWeekScreen::BuildControls() {
  MenuBar = new TMainMenu(this);
  DayFile = NewMenuItem(this, MenuBar->Items());
  FileScreenToFile = NewMenuItem(this, DayFile, [this](TObject* s) { FileScreenToFileClick(s); });
  DayPrintScreen = NewMenuItem(this, DayFile, [this](TObject* s) { DayPrintScreenClick(s); });
  WView = NewMenuItem(this, MenuBar->Items());
  // The four view items share one handler, which tells them apart by the sender.
  ViewDescription1 = NewMenuItem(this, WView, [this](TObject* s) { WViewClick(s); });
  ViewTimeAlloc = NewMenuItem(this, WView, [this](TObject* s) { WViewClick(s); });
  ViewEventType = NewMenuItem(this, WView, [this](TObject* s) { WViewClick(s); });
  ViewDescription2 = NewMenuItem(this, WView, [this](TObject* s) { WViewClick(s); });
  DayHelp = NewMenuItem(this, MenuBar->Items(), [this](TObject* s) { DayHelpClick(s); });
  DayHelp->SetShortCut(ShortCut(VK_F1, {}));
  SetMenu(MenuBar);

  MonthScreenImage = new TImage(this);
  MonthScreenImage->SetName("MonthScreenImage");
  MonthScreenImage->SetParent(this);
  MonthScreenImage->SetAlign(alClient);
  MonthScreenImage->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    MouseDown(s, b, sh, x, y);
  };
  MonthScreenImage->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    MonthScreenImageMouseMove(s, sh, x, y);
  };
  MonthScreenImage->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    MonthScreenImageMouseUp(s, b, sh, x, y);
  };
  MonthScreenImage->OnDblClick = [this](TObject* s) { WeekScreenDblClick(s); };
  // The picture accepts a drag at every point. Whether the place under the mouse is a day is
  // decided at the drop, in DropEventAt.
  MonthScreenImage->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  MonthScreenImage->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) {
    MonthScreenImageDragDrop(s, src, x, y);
  };
  MonthScreenImage->OnEndDrag = [this](TObject* s, TObject* t, int x, int y) { MonthScreenImageEndDrag(s, t, x, y); };

  DailyListBox = new TListBox(this);
  DailyListBox->SetParent(this);
  // The list box has no size and cannot be seen. It serves to hold the focus, which FormShow and
  // UpBtnClick give to it.
  DailyListBox->SetBounds(0, 0, 0, 0);

  auto speed = [this](std::function<void(TObject*)> click) {
    auto* b = new TSpeedButton(this);
    b->SetParent(this);
    b->OnClick = std::move(click);
    return b;
  };
  UpBtn = speed([this](TObject* s) { UpBtnClick(s); });
  // Both arrows use UpBtnClick, which goes forward a week for DnBtn and back for another sender.
  DnBtn = speed([this](TObject* s) { UpBtnClick(s); });
  DescriptionBtn = speed([this](TObject* s) { DescriptionBtnClick(s); });
  TimeBlockBtn = speed([this](TObject* s) { DescriptionBtnClick(s); });
  // The names of the two handlers mislead: twentyHrClick sets the ten-hour scale and belongs to
  // this button, while twentyHrBtnClick sets the twenty-hour scale.
  tenHrBtn = speed([this](TObject* s) { twentyHrClick(s); });
  twentyHrBtn = speed([this](TObject* s) { twentyHrBtnClick(s); });
  tenHrBtn->SetCaption("10");
  twentyHrBtn->SetCaption("20");
  UpBtn->SetCaption("^");
  DnBtn->SetCaption("v");

  // A small read-only box that follows the mouse while a time block is dragged and shows its begin
  // and end time.
  BeginEndTime = new TEdit(this);
  BeginEndTime->SetParent(this);
  BeginEndTime->SetVisible(false);
  BeginEndTime->SetReadOnly(true);

  EventDetailBox = new TGroupBox(this);
  EventDetailBox->SetName("EventDetailBox");
  EventDetailBox->SetParent(this);
  EventDetailBox->SetVisible(false);
  eventDetail = new TMemo(EventDetailBox);
  eventDetail->SetName("eventDetail");
  eventDetail->SetParent(EventDetailBox);
  eventDetail->SetReadOnly(true);
  eventDetail->SetMaxLength(1000);
  // ShowEventDetail sizes the box by the number of lines it has added, so a line must not be
  // broken into two.
  eventDetail->SetWordWrap(false);
  eventDetail->OnClick = [this](TObject* s) { eventDetailClick(s); };
  // A drag over the box does not land there.
  eventDetail->OnDragOver = [this](TObject*, TObject*, int, int, TDragState, bool& accept) {
    accept = false;
    HideEventDetail();
  };

  OKbtn = new TButton(this);
  OKbtn->SetParent(this);
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };

  OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyDown(s, k, sh); };
  OnKeyPress = [this](TObject* s, char& k) { KeyPress(s, k); };
}

// The stored setting is limited to the existing views, so a value outside the range cannot select
// a missing one. View 0 is the description, 1 the time blocks, and 2 and 3 are the two letters
// views.
int TWeekScreen::View() const { return std::clamp<int>(PersonalConfig.WeekLayout, 0, kWeekViews - 1); }

bool TWeekScreen::EditingAllowed() const { return MayChangeData(); }

// Stores the geometry that the mouse handlers use to turn pixels into columns and lines, and fits
// the window and picture to it. It has to run before the week is painted, since the bitmap gets
// its size here.
void TWeekScreen::PlaceControls() {
  geometry_ = CurrentWeekGeometry();
  const TWeekGeometry& g = geometry_;
  const double S = g.S;
  // Centres the window across the desk. Down the desk, 23 units at the top are kept free and the
  // rest is halved: with S = 1, a desk height of 600 and a view height of 447, the top is 23 +
  // (153 - 23) / 2 = 88.
  SetBounds(R((State.DeskWidth - g.W) / 2.0) + State.DeskLeft,
            R(S * 23 + ((State.DeskHeight - g.H) - S * 23) / 2.0) + State.DeskTop, g.W, g.H);
  SetClientWidth(g.W);
  SetClientHeight(g.H);
  SetColor(PersonalConfig.DailyDetailColor);
  MonthScreenImage->Bitmap()->SetSize(g.W, g.H);
  OKbtn->SetBounds(g.W - 82, R(S * 4), 71, 25);
  UpBtn->SetBounds(R(S * 4), R(S * 4), 19, 14);
  DnBtn->SetBounds(R(S * 4), R(S * 4) + 14, 19, 14);
  DescriptionBtn->SetBounds(R(S * 4) + 21, R(S * 4) + 2, 25, 25);
  TimeBlockBtn->SetBounds(DescriptionBtn->Left() + DescriptionBtn->Width() + 2, DescriptionBtn->Top(), 25, 25);
  tenHrBtn->SetBounds(TimeBlockBtn->Left() + TimeBlockBtn->Width() + 2, TimeBlockBtn->Top(), 25, 25);
  twentyHrBtn->SetBounds(tenHrBtn->Left() + tenHrBtn->Width() + 2, TimeBlockBtn->Top(), 25, 25);
}

// The button of the current view or scale is disabled, so the enabled one is the choice still
// open. The two scale buttons are visible in the time view alone.
void TWeekScreen::SetButtonStates(bool twentyHours) {
  const bool timeView = View() == 1;
  DescriptionBtn->SetEnabled(timeView);
  TimeBlockBtn->SetEnabled(!timeView);
  tenHrBtn->SetVisible(timeView);
  twentyHrBtn->SetVisible(timeView);
  tenHrBtn->SetEnabled(timeView && twentyHours);
  twentyHrBtn->SetEnabled(timeView && !twentyHours);
}

// Sets the captions, clears the flags of earlier edits and paints the week of WeekDay. It runs on
// opening and after a change of view, scale or people, so what it resets is lost at each of these.
void TWeekScreen::LayoutWeekScreen() {
  WeekSelectedColumn = 0;
  // FormClose puts this mode back, so a change of mode while the screen shows lasts until the next
  // layout or the closing.
  WeekSavedLogMode = State.LogMode;
  SetCaption(calvenor::GetText(1205));
  WView->SetCaption(calvenor::GetText(47));
  ViewDescription1->SetCaption(calvenor::GetText(1306));
  ViewTimeAlloc->SetCaption(calvenor::GetText(1307));
  ViewEventType->SetCaption(calvenor::GetText(1308));
  ViewDescription2->SetCaption(calvenor::GetText(1309));
  DayHelp->SetCaption(calvenor::GetText(43));
  DayPrintScreen->SetCaption(calvenor::GetText(720));
  DayFile->SetCaption(calvenor::GetText(41));
  FileScreenToFile->SetCaption(calvenor::GetText(1767));
  OKbtn->SetCaption(calvenor::GetText(248));
  DescriptionBtn->SetHint(calvenor::GetText(1919));
  TimeBlockBtn->SetHint(calvenor::GetText(1918));
  // The view buttons show the first letter of their hints.
  DescriptionBtn->SetCaption(calvenor::GetText(1919).substr(0, 1));
  TimeBlockBtn->SetCaption(calvenor::GetText(1918).substr(0, 1));
  UpBtn->SetHint(calvenor::GetText(1322));
  DnBtn->SetHint(calvenor::GetText(1323));
  tenHrBtn->SetHint(calvenor::GetText(1922));
  twentyHrBtn->SetHint(calvenor::GetText(1923));
  OKbtn->SetHint(calvenor::GetText(1924));
  ViewEventType->SetVisible(Switches.WeekTypeMenu);
  ViewDescription2->SetVisible(Switches.WeekTypeMenu);
  SetButtonStates(PersonalConfig.WeekHourButton != 0);
  DataChanged = 0;
  RepaintViews = 0;
  EventPicked = 0;
  EventDetailBox->SetColor(PersonalConfig.BorderColor);
  HideEventDetail();
  ShowWeekOfDate(WeekDay);
}

// Paints the week that holds the day and selects the day's column. The day must lie in the placed
// week for that; when no column matches, the earlier selection stays.
void TWeekScreen::ShowWeekOfDate(int32_t day) {
  WeekRememberedDay = day;
  const TWeekPaintInput in = CurrentWeekPaintInput(geometry_);
  // The rows and their height are kept as they were painted, because TimeAtMouse uses them to find
  // the person under the mouse.
  RowSlots = in.RowSlots;
  WeekRowHeight = in.RowHeight;
  Screen()->SetCursor(crHourGlass);
  (void)PaintWeekOf(*MonthScreenImage->Canvas(), day, placement_);  // failed reads are reported by the reader
  Screen()->SetCursor(crDefault);
  // The remembered day's column is selected again.
  for (int c = 0; c < 7; ++c)
    if (placement_.FirstDay + c == WeekRememberedDay) {
      // The column is the distance from the first day: with first day 100 and remembered day 103,
      // column 3 is selected.
      WeekSelectedColumn = c;
      SetWeekDay(placement_.FirstDay + c);
    }
}

void TWeekScreen::RepaintWeek() { ShowWeekOfDate(WeekDay); }

// The one place where WeekDay changes, so that the program-wide selected day stays equal to it.
// FormClose gives the opener's day back.
void TWeekScreen::SetWeekDay(int32_t day) {
  WeekDay = day;
  State.SelectedDay = day;
}

void TWeekScreen::ReturnFromDayScreen(const TDayScreenResult& shown) {
  // A day of 0 or less means that there is no day to take over, and the week keeps its own.
  if (shown.Day > 0) SetWeekDay(shown.Day);
}

void TWeekScreen::FormShow(TObject*) {
  // The window is kept between openings: each opening starts afresh, as on
  // a window just made.
  static_cast<TWeekScreenState&>(*this) = TWeekScreenState{};
  // OpeningDay is set by ShowWeekScreen before this handler runs and is read after the reset
  // above, so it must not become part of TWeekScreenState.
  WeekEntryDay = OpeningDay;
  SetWeekDay(OpeningDay);
  BeginEndTime->SetVisible(false);
  DailyListBox->SetFocus();
  // The log file names have to match the day before the calendar files are selected.
  SetLogFileNames(WeekDay);
  SelectCalendarFiles();
  PlaceControls();
  dropped_ = false;
  LayoutWeekScreen();
  // The first day of the week is the selected day after opening.
  SetWeekDay(placement_.FirstDay);
  WeekRememberedDay = placement_.FirstDay;
  WeekSelectedColumn = 0;
  WeekShown = true;
  WeekScreenOpen = true;
  DayPrintScreen->SetVisible(Switches.PrintMenusOn);
}

void TWeekScreen::FormClose(TObject*, TCloseAction&) {
  // The mode comes back first, since the test below asks whether the opener was in log mode. If it
  // was, the log files of its own day are selected again, because the screen may have moved to
  // another month.
  State.LogMode = WeekSavedLogMode;
  State.SelectedDay = WeekEntryDay;  // the opener's day, lent to the screen while it showed
  if (State.LogMode) {
    SetLogFileNames(WeekEntryDay);
    SelectCalendarFiles();
  }
  BlockFirstDay = BlockLastDay = 0;
  // A drag begun on the picture ends with the window (which is kept, hidden,
  // for the next opening).
  MonthScreenImage->EndDrag(false);
  Pointer.ClickedField = 0;
  // A drop changed the calendar: the main window paints its month again,
  // also when a later layout of this screen cleared the request.
  if (dropped_) RepaintViews = 1;
  WeekScreenOpen = false;
  Closed = true;
}

void TWeekScreen::OKbtnClick(TObject*) {
  // A begin time left from a press in the time view must not carry over into an event made after
  // the screen has closed.
  Pointer.PresetBeginTime = 0;
  Close();
}

// Decides, from how the editor was opened, what has to be done after it closes, without touching
// the screen. For example, a picked event line of a series with no changed data still gives a
// repaint, sets EventPicked to 1, marks the day and hides the detail box.
TWeekAfterEdit WeekStepsAfterEdit(TWeekEditOpener opener, bool dataChanged, bool editedRecurring) {
  TWeekAfterEdit after;
  const bool pickedEvent = opener == TWeekEditOpener::kEventLine || opener == TWeekEditOpener::kDropConflict;
  after.Repaint = dataChanged || (pickedEvent && editedRecurring);
  if (pickedEvent) after.EventPicked = 1;
  // After a time block the picked flag is cleared, so the next press can start a new block, and
  // the block's times are dropped.
  if (opener == TWeekEditOpener::kTimeBlock) {
    after.EventPicked = 0;
    after.ClearPresetTimes = true;
  }
  after.MarkSelectedDay = pickedEvent || opener == TWeekEditOpener::kTimeBlock;
  after.HideDetail = opener != TWeekEditOpener::kEmptyLine;
  return after;
}

// The common way into the editor for keys, lines, time blocks and drops. The result goes back to
// the caller, which may need to know whether the editor was cancelled or asks to be opened again.
TEditorResult TWeekScreen::RunEditor(const TEditorRequest& request, TWeekEditOpener opener) {
  // The editor, and the one-time copy its save may make, take the selected
  // day of the week.
  TEditorRequest r = request;
  // Replaces whatever day the caller put into the request.
  r.Day = WeekDay;
  const TEditorResult result = RunEditorForWindow(r);
  ProjectListAfterScreenEdit(result.ProjectListRequest);
  const TWeekAfterEdit after = WeekStepsAfterEdit(opener, DataChanged != 0, WeekEditedRecurring);
  if (after.ClearPresetTimes) ClearPointerPresetTimes();
  TimeSlipEventNum = 0;
  if (after.Repaint) RepaintWeek();
  // Cleared after the decision above has used it, so that one edit's change does not make the
  // next, cancelled edit repaint.
  DataChanged = 0;
  // A negative value means that the flag stays as it is.
  if (after.EventPicked >= 0) EventPicked = uint8_t(after.EventPicked);
  if (after.MarkSelectedDay) Command.ChangedFirstDay = Command.ChangedLastDay = WeekDay;
  if (after.HideDetail) HideEventDetail();
  return result;
}

void TWeekScreen::KeyPress(TObject*, char& Key) {
  const char upper = char(std::toupper(static_cast<unsigned char>(Key)));
  Command.QueuedCommandKey = 0;
  const char make = MakeLetter();
  // MakeLetter may give 0, meaning no letter is set; the space bar then remains the one way to
  // make an event here. The cast to unsigned char is needed because toupper is undefined for
  // negative values.
  if ((Key == ' ' || (make != 0 && upper == char(std::toupper(static_cast<unsigned char>(make))))) &&
      EditingAllowed()) {
    bool again = true;
    // The editor opens again as long as its result asks for another event. The first opening by
    // the space bar is marked as opened from the view; the repeats are not.
    for (bool first = true; again; first = false) {
      TEditorRequest request;
      request.CommandKey = upper;
      request.OpenedFromView = first && Key == ' ';
      again = RunEditor(request, TWeekEditOpener::kNewEventKey).ReopenForNext;
    }
    Key = 0;
  }
}

// The branches are tried in order and the first match wins, so the calculator key is tested before
// the people key, and the letter that closes the screen comes last.
void TWeekScreen::KeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt);
  if ((ctrl || alt) && !DataFilesReachable()) return;
  Pointer.ClickedField = 0;
  const std::string calc = calvenor::GetText(1499), people = calvenor::GetText(276), print = calvenor::GetText(721), week = calvenor::GetText(267);
  // The command letters are taken from the texts, at place 0 or 1, so they change with the
  // language of the texts. A text too short for the place matches no key.
  auto isKey = [&](const std::string& t, size_t at) {
    return t.size() > at && Key == uint16_t(std::toupper(static_cast<unsigned char>(t[at])));
  };
  if (Key == VK_SNAPSHOT) {
    HideButtonsFor([] { PrintScreen(true); });
  } else if (ctrl && isKey(calc, 0)) {
    FormEntries.Calculator();
  } else if (!alt && ((Key >= '0' && Key <= '9') || Key == VK_OEM_3 || isKey(people, 0))) {
    // The key VK_OEM_3 is passed on as a backquote, which ChooseWeekPeople takes as the current
    // user's own slot.
    ChooseWeekPeople(Key == VK_OEM_3 ? '`' : char(Key));
    Key = 0;
  } else if (Key == VK_UP) {
    MoveWeek(TDayMove::Days(-7));
  } else if (Key == VK_DOWN) {
    MoveWeek(TDayMove::Days(7));
  } else if (Key == VK_PRIOR) {
    // The limits here and in the next branch stop a month's move near the ends of the day range;
    // MoveWeek clamps the day as well.
    if (WeekDay > 60) MoveWeek(TDayMove::Months(-1));
  } else if (Key == VK_NEXT) {
    if (WeekDay < 32000) MoveWeek(TDayMove::Months(1));
  } else if (Key == VK_HOME) {
    MoveWeek(TDayMove::Today());
  } else if (ctrl && isKey(print, 1)) {
    DayPrintScreenClick(nullptr);
  } else if (Key == VK_ESCAPE || Key == VK_RETURN || isKey(week, 0)) {
    WriterState.SelectedRecNum = -1;
    OKbtnClick(nullptr);
  }
  // Widens the range of changed days so that it takes in the day now selected, after the key may
  // have moved it.
  Command.ChangedFirstDay = std::min<int32_t>(Command.ChangedFirstDay, WeekDay);
  Command.ChangedLastDay = std::max<int32_t>(Command.ChangedLastDay, WeekDay);
  // Escape, Return or the week letter may have closed the form just above, and FormClose sets
  // Closed.
  if (!Closed) HideEventDetail();
}

// Moves from the remembered day, not from the first day of the week shown, so that the weekday is
// kept from week to week.
void TWeekScreen::MoveWeek(const TDayMove& move) {
  Screen()->SetCursor(crHourGlass);
  int32_t day = WeekRememberedDay;
  if (move.What == TDayMove::kToday) {
    day = State.Today;
  } else if (move.What == TDayMove::kMonths) {
    // A month's move keeps the day of the month where it can. From 31 January one month forward,
    // the day becomes 28 or 29 February; one month back, m is 0 and turns into 12 of the year
    // before.
    int m = MonthOf(day) + move.Count, y = YearOf(day);
    while (m < 1) m += 12, --y;
    while (m > 12) m -= 12, ++y;
    day = DayNumberOfDate(y, m, std::min(DayOf(day), DaysInMonth(m, y)));
  } else if (move.What == TDayMove::kDays) {
    day += move.Count;
  }
  day = std::clamp(day, FirstShowableDay(), LastShowableDay());
  WeekRememberedDay = day;
  SetWeekDay(day);
  // Reads WeekDay, so the day has to be set first, and the painting after it needs the files
  // chosen here.
  AcceptWeekDate();
  ShowWeekOfDate(day);
  Screen()->SetCursor(crDefault);
  HideEventDetail();
}

void TWeekScreen::AcceptWeekDate() {
  SetLogFileNames(WeekDay);
  // In log mode the calendar goes by the month, so a move can lead to another file. The schedule
  // is the same file for every day.
  if (State.LogMode) SelectCalendarFiles();
}

// A digit views the employee in that slot and the backquote the user's own; another key opens the
// filter form. Nothing happens when the user is held to his own entries.
void TWeekScreen::ChooseWeekPeople(char key) {
  if (Switches.KeepOwnPeople || State.OwnInitialsOnly) return;
  if ((key >= '0' && key <= '9') || key == '`') {
    Records.ViewFilter.PersonFilter.clear();
    const int k = key == '`' ? State.CurrentUserSlot : key - '0';
    // Digits 1 to 9 are checked for an unused slot, which leaves the view as it is. The digit 0
    // has no slot and passes.
    const bool emptySlot = k >= 1 && k <= 9 && MainConfig.EmployeeInitials[size_t(k - 1)].empty();
    if (!emptySlot && !(k == State.ViewEmployeeIndex && State.ViewEmployeeInitials.empty())) {
      State.ViewEmployeeIndex = k;
      State.ViewEmployeeInitials.clear();
      RepaintViews = 1;
    }
  } else {
    FormEntries.ViewFilter({});
  }
  // Asked once more, after the filter form may have run. A user held to his own entries is put
  // back on his own slot, with the other filters cleared.
  if (State.OwnInitialsOnly || Switches.KeepOwnPeople) {
    State.ViewEmployeeIndex = State.CurrentUserSlot;
    State.ViewEmployeeInitials.clear();
    Records.ViewFilter.PersonFilter.clear();
  } else if (RepaintViews) {
    // The layout clears RepaintViews, so the request is used up here. The selected day is kept
    // across it.
    const int32_t keep = WeekDay;
    LayoutWeekScreen();
    SetWeekDay(keep);
  }
}

void TWeekScreen::WriteViewSetting() {
  // A failed write is reported where it fails; the setting stays in memory
  // and the next write of the configuration takes it.
  (void)WritePersonalConfig();
}

void TWeekScreen::WViewClick(TObject* Sender) {
  if (Sender == ViewDescription1) PersonalConfig.WeekLayout = 0;
  else if (Sender == ViewDescription2) PersonalConfig.WeekLayout = 3;
  else if (Sender == ViewTimeAlloc) PersonalConfig.WeekLayout = 1;
  else if (Sender == ViewEventType) PersonalConfig.WeekLayout = 2;
  WriteViewSetting();
  const int32_t keep = WeekDay;
  LayoutWeekScreen();
  SetWeekDay(keep);
}

void TWeekScreen::DescriptionBtnClick(TObject*) {
  HideEventDetail();
  // Both view buttons use this handler: view 0 changes to the time blocks, and every other view
  // goes back to 0.
  PersonalConfig.WeekLayout = PersonalConfig.WeekLayout == 0 ? 1 : 0;
  WriteViewSetting();
  const int32_t keep = WeekDay;
  LayoutWeekScreen();
  SetWeekDay(keep);
}

void TWeekScreen::twentyHrBtnClick(TObject*) {
  HideEventDetail();
  // 1 stands for the twenty-hour scale and 0 for the ten-hour scale.
  PersonalConfig.WeekHourButton = 1;
  WriteViewSetting();
  const int32_t keep = WeekDay;
  LayoutWeekScreen();
  SetWeekDay(keep);
}

void TWeekScreen::twentyHrClick(TObject*) {
  // The ten-hour scale is kept in memory only; the next write of the
  // configuration takes it.
  HideEventDetail();
  PersonalConfig.WeekHourButton = 0;
  if (WeekShown) {
    const int32_t keep = WeekDay;
    LayoutWeekScreen();
    SetWeekDay(keep);
  }
}

void TWeekScreen::UpBtnClick(TObject* Sender) {
  MoveWeek(TDayMove::Days(Sender == DnBtn ? 7 : -7));
  DailyListBox->SetFocus();
}

// Takes the form's picture without its buttons, runs the action on it and gives each button the
// visibility it had. Showing them all would be wrong, as the scale buttons are hidden outside the
// time view.
void TWeekScreen::HideButtonsFor(const std::function<void()>& action) {
  TSpeedButton* const speeds[] = {UpBtn, DnBtn, twentyHrBtn, tenHrBtn, TimeBlockBtn, DescriptionBtn};
  bool visible[7];
  for (int i = 0; i < 6; ++i) visible[i] = speeds[i]->Visible(), speeds[i]->SetVisible(false);
  visible[6] = OKbtn->Visible();
  OKbtn->SetVisible(false);
  ScreenBitmap.reset(GetFormImage());
  action();
  for (int i = 0; i < 6; ++i) speeds[i]->SetVisible(visible[i]);
  OKbtn->SetVisible(visible[6]);
}

void TWeekScreen::DayPrintScreenClick(TObject*) {
  TSpeedButton* const speeds[] = {UpBtn, DnBtn, twentyHrBtn, tenHrBtn, TimeBlockBtn, DescriptionBtn};
  bool visible[7];
  for (int i = 0; i < 6; ++i) visible[i] = speeds[i]->Visible(), speeds[i]->SetVisible(false);
  visible[6] = OKbtn->Visible();
  OKbtn->SetVisible(false);
  // Set before the dialog opens, so that the dialog starts from landscape.
  Printer()->SetOrientation(poLandscape);
  TPrintDialog dialog(this);
  if (dialog.Execute()) {
    // The picture is taken once the dialog has been accepted; a cancelled dialog goes straight on
    // to restoring the buttons.
    ScreenBitmap.reset(GetFormImage());
    PrintScreen(true);
  }
  for (int i = 0; i < 6; ++i) speeds[i]->SetVisible(visible[i]);
  OKbtn->SetVisible(visible[6]);
}

void TWeekScreen::FileScreenToFileClick(TObject*) {
  // Taken before the dialog opens, so the file shows the screen as it was when the command was
  // given.
  std::unique_ptr<TBitmap> image(GetFormImage());
  TSaveDialog dialog(this);
  dialog.SetInitialDir(Paths.DataDir.str());
  dialog.SetFilter(calvenor::GetText(1255) + " (*.BMP)|*.BMP|");
  dialog.SetDefaultExt("BMP");
  if (!dialog.Execute()) return;  // cancelled: the screen stays open
  // The name as the user typed it: a name the user chooses keeps its case.
  std::filesystem::path chosen = ToOsPath(dialog.FileName());
  // A name without an extension gets one: "week" becomes "week.BMP", while "week.old" stays as
  // typed.
  if (!chosen.has_extension()) chosen += ".BMP";
  const std::string name = FromOsPath(chosen.filename());
  const std::string path = FromOsPath(chosen.parent_path() / ToOsPath(name));
  std::error_code ec;
  // With an error code, exists gives false instead of throwing when the path cannot be examined.
  // The attempt to save then shows whether the path can be used.
  if (std::filesystem::exists(ToOsPath(path), ec) &&
      MessageDlg(calvenor::GetText(2680) + " " + name, mtConfirmation, mbYes | mbNo) != mrYes)
    return;  // not replaced: the screen stays open
  if (!image || !image->SaveToFile(path)) {
    // Nothing was saved: the user is told and the screen stays open.
    MessageDlg(calvenor::GetText(2681) + " " + name, mtWarning, mbOK);
    return;
  }
  MessageDlg(calvenor::GetText(1768) + " " + name + " file.", mtWarning, mbOK);
  Close();
}

void TWeekScreen::DayHelpClick(TObject*) { (void)HelpCommand(HELP_CONTEXT, 303); }

// --- Mouse

void TWeekScreen::SelectWeekColumnAt(int x) {
  // A negative column means that the mouse is beside the grid, and a day number of 0 means that
  // the column holds no day. In both cases the selection stays.
  const int c = WeekColumnAt(x, geometry_.S, View());
  if (c < 0 || placement_.DayNumbers[size_t(c)] == 0) return;
  WeekSelectedColumn = c;
  SetWeekDay(placement_.FirstDay + c);
  WeekRememberedDay = WeekDay;
  // A week of the log can hold two months: the look-ups and the editor use
  // the log of the day picked.
  if (State.LogMode) SetLogFileNames(WeekDay);
}

// Turns the mouse position into a person and a time: 'B' for the begin of a block, 'E' for its
// end. WeekDay has to be the day under the mouse already, so SelectWeekColumnAt runs before it. A
// CursorTime of 0 means that no time was hit.
void TWeekScreen::TimeAtMouse(char which) {
  CursorTime = 0;
  // Cleared before the checks below, so a position outside the grid leaves no old time behind.
  if (which == 'B') Pointer.PresetBeginTime = 0;
  if (which == 'E') Pointer.PresetEndTime = 0;
  const double S = geometry_.S;
  if (View() != 1 || !EditingAllowed() || !(34 < WeekMouseX && WeekMouseX < 608) || WeekMouseY < R(S * 97)) return;
  WeekRowInitials.clear();
  // The row is taken at the begin alone. While the block is dragged, the person stays the one on
  // whose row the button went down.
  if (which == 'B') {
    const TWeekRowHit hit = WeekRowAt(WeekMouseY, S, int(RowSlots.size()), WeekRowHeight);
    WeekMouseRow = hit.Row;
    WeekRowTop = hit.Top;
  }
  if (WeekMouseRow > 0 && WeekMouseRow <= int(RowSlots.size()))
    WeekRowInitials = MainConfig.EmployeeInitials[size_t(RowSlots[size_t(WeekMouseRow - 1)] - 1)].str();
  WeekMouseColumn = std::clamp(WeekDay - placement_.FirstDay, 0, 6);
  // The distance from the column's left edge in units. With columns of 82 units, x = 133 in column
  // 1 gives 133 - (82 + 35) = 16.
  const int offset = WeekMouseX - (WeekMouseColumn * WeekColumnWidthOf(1) + 35);
  const bool twenty = PersonalConfig.WeekHourButton != 0;
  // One unit of width covers this many minutes, matching the bars: a quarter hour is 1 unit wide
  // on the twenty-hour scale and 2 on the ten-hour scale. The event look-ups turn 7.5 into 7 whole
  // minutes.
  WeekSlotMinutes = twenty ? 15.0 : 7.5;
  CursorTime = WeekTimeAtOffset(offset, twenty);
  if (which == 'B') {
    Pointer.PresetBeginTime = CursorTime;
    BlockFirstDay = WeekDay;
  } else {
    Pointer.PresetEndTime = CursorTime;
  }
}

// Notes what lies under the mouse and prepares a drag: of an event in the description view, of a
// time block in the time view. The release and the double click use what is stored here.
void TWeekScreen::MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (!DataFilesReachable()) return;
  const double S = geometry_.S;
  // The two coordinates differ: WeekMouseX is in unscaled units, WeekMouseY in pixels of the
  // window.
  WeekMouseX = R(X / S);
  WeekMouseY = Y;
  WeekDetailColumn = WeekMouseX / 90;
  if (Button == mbLeft) {
    if (View() == 0) {
      HoverRecNum = 0;
      // 255 means that no line was hit; the double click's test for less than 38 then fails.
      CellLine = 255;
      int line = -1;
      if (R(S) < X && X < R(S * 633) && R(S * 66) < Y && Y < R(S * 436)) {
        CellLine = std::max(0, geometry_.LineAt(Y)) + 2;
        SelectWeekColumnAt(X);
        line = CellLine - 2;
        if (line >= 0 && line < kWeekDayLines) HoverRecNum = LookUpWeekMapLine(WeekMap, WeekDay, line);
      }
      if (line >= 0 && line < kWeekDayLines && PersonalConfig.DragAndDrop && EditingAllowed() && DragRecNum == 0 &&
          EventPicked == 0) {
        DragRecNum = LookUpWeekMapLine(WeekMap, WeekDay, line);
        if (DragRecNum == kMoreLineNo) {
          ReturnFromDayScreen(FormEntries.DayScreen(DayViewFromWeek(WeekDay)));
          // CurrentWeekGeometry reads this scale, so it is set back to the week's own after the
          // day screen has been shown.
          Layout.ViewScale = ScaleX;
          DragRecNum = 0;
        }
        DragSourceDay = WeekDay;
        // Zero and negative numbers do not stand for a record that could be moved, so no drag
        // starts on them.
        if (DragRecNum > 0)
          MonthScreenImage->BeginDrag(false, 5);
        else
          DragRecNum = 0;
      }
    } else if (View() == 1) {
      if (R(S * 36) < X && X < R(S * 633) && R(S * 86) < Y && Y < geometry_.H - S * 11) {
        SelectWeekColumnAt(X);
        // The press that follows a picked event does not start a block. The flag is cleared at the
        // end of this handler, so it holds back one press.
        if (EventPicked == 0) TimeAtMouse('B');
        WeekDragColumn = WeekMouseColumn;
      }
    }
  }
  EventPicked = 0;
}

void TWeekScreen::MonthScreenImageMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  const double S = geometry_.S;
  WeekMouseX = R(X / S);
  WeekMouseY = Y;
  if (Pointer.PresetBeginTime > 0 && View() == 1 && EditingAllowed()) {
    // The block lives on while the left button is down, the mouse stays in the row of the press
    // and does not go left of the column where it began.
    const bool inRow = Shift.Contains(ssLeft) && Y >= WeekRowTop &&
                       Y <= R(S * ((WeekMouseRow - 1) * WeekRowHeight + WeekRowHeight + 94)) &&
                       X >= R(S * (WeekDragColumn * WeekColumnWidthOf(1) + 35));
    if (inRow) {
      SelectWeekColumnAt(X);
      TimeAtMouse('E');
      TPointerState& o = Pointer;
      // Dragging back past the start on the same day moves the start along: begin 1000 with the
      // mouse at 930 makes the begin 930.
      if (o.PresetEndTime > 0 && o.PresetEndTime < o.PresetBeginTime && BlockFirstDay == WeekDay)
        o.PresetBeginTime = o.PresetEndTime;
      // In log mode a block has to stay on its first day. In the schedule it may reach into a
      // later day, where the end time may be earlier than the begin time.
      if ((o.PresetEndTime >= o.PresetBeginTime && (WeekDay == BlockFirstDay || !State.LogMode)) ||
          (WeekDay > BlockFirstDay && !State.LogMode)) {
        std::string text = FormatTime(o.PresetBeginTime, true, true, false);
        if (o.PresetEndTime != o.PresetBeginTime) text += "-" + FormatTime(o.PresetEndTime, true, true, false);
        BeginEndTime->SetText(text);
        const int width = 7 * int(text.size());
        // The box stands left of the mouse, except in the first column, where it would run out of
        // the window. Its width allows 7 pixels for a character.
        BeginEndTime->SetBounds(WeekMouseColumn != 0 ? X - width : X, Y + 20, width, 18);
        BeginEndTime->SetVisible(true);
      } else {
        BeginEndTime->SetVisible(false);
        // Without a begin time the block is given up, and moving back does not revive it; a new
        // press is needed.
        o.PresetBeginTime = 0;
      }
    } else {
      BeginEndTime->SetVisible(false);
      Pointer.PresetBeginTime = 0;
    }
    return;
  }
  // The detail box goes away once the mouse is more than 3 units outside the column, or in the
  // time view more than 5 pixels from the point clicked. More than 8 pixels up or down hides it in
  // each view.
  const bool leftColumn = View() == 0 && (WeekMouseX < 90 * WeekDetailColumn - 3 ||
                                          WeekMouseX > 90 * (WeekDetailColumn + 1) + 3);
  const bool leftPoint = View() == 1 && (X < WeekDetailX - 5 || X > WeekDetailX + 5);
  if (leftColumn || leftPoint || WeekMouseY < WeekDetailY - 8 || WeekMouseY > WeekDetailY + 8) HideEventDetail();
}

// Ends a press: a dragged block opens the editor, while a plain click shows or hides the event's
// detail box. The block's state is cleared at the end in either case.
void TWeekScreen::MonthScreenImageMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  const double S = geometry_.S;
  TPointerState& o = Pointer;
  if (View() == 1 && EditingAllowed()) {
    WeekMouseX = R(X / S);
    WeekMouseY = Y;
    const int begin = o.PresetBeginTime;
    const int32_t firstDay = BlockFirstDay;
    SelectWeekColumnAt(X);
    TimeAtMouse('E');
    o.PresetBeginTime = begin;
    BlockFirstDay = firstDay;
    const bool inRow = WeekMouseRow > 0 && Y >= WeekRowTop &&
                       Y <= R(S * ((WeekMouseRow - 1) * WeekRowHeight + WeekRowHeight + 94));
    // The end has to be later than the begin, so a click without a drag, where the two are equal,
    // falls through to the look-up of an event.
    if (begin > 0 && inRow &&
        ((o.PresetEndTime > begin && (WeekDay == firstDay || !State.LogMode)) ||
         (WeekDay > firstDay && !State.LogMode))) {
      HideEventDetail();
      // The last day has to be set before the call, which copies both days of the block into its
      // request.
      BlockLastDay = WeekDay;
      OpenEditorFromTimeBlock('D');
    } else if (!WeekRowInitials.empty() && CursorTime > 0 &&
               FindEventAtTime(WeekDay, CursorTime, AddMinutesHHMM(CursorTime, int(WeekSlotMinutes)), false,
                               WeekRowInitials)
                       .RecNum > 0) {
      HoverRecNum = WriterState.SelectedRecNum;
      ShowEventDetail(X, Y);
    } else {
      HideEventDetail();
    }
  } else if (View() == 0) {
    // A click while the box is open closes it. The height passed on is cut to a multiple of 13:
    // 100 becomes 91.
    if (!EventDetailBox->Visible() && HoverRecNum > 0 && Button == mbLeft)
      ShowEventDetail(-1, (Y / 13) * 13);
    else
      HideEventDetail();
  }
  BeginEndTime->SetVisible(false);
  o.PresetEndTime = 0;
  BlockFirstDay = 0;
  BlockLastDay = 0;
}

// The code picks the command: 'M' makes an event at the time under the mouse, 'D' makes one from
// the dragged block, and 'E' and 'R' open the event found there with the edit or the series
// letter.
void TWeekScreen::OpenEditorFromTimeBlock(char code) {
  if (EventPicked || View() != 1) return;
  TEditorRequest request;
  if (code == 'E') request.PresetBeginTime = request.PresetEndTime = 0;
  if (code == 'M') request.PresetBeginTime = CursorTime;
  if (code == 'D') {
    request.PresetFirstDay = BlockFirstDay;
    request.PresetLastDay = BlockLastDay;
  }
  if (code == 'M' || code == 'D') {
    request.ClickedField = State.LogMode && !GenLedgerMode ? 4 : 6;
    // Hands the initials of the clicked row to the editor.
    Records.ViewFilter.ClickedPeople = WeekRowInitials;
    // From here on a dragged block is treated as a new event, so it gets the make letter below.
    code = 'M';
  }
  if (code == 'M') request.CommandKey = MakeLetter();
  if (code == 'E') request.CommandKey = EditLetter();
  if (code == 'R') request.CommandKey = SeriesLetter();
  request.ChangedFromDay = WeekDay;
  (void)RunEditor(request, TWeekEditOpener::kTimeBlock);
}

// In the description view this opens whatever the line under the mouse stands for; in the time
// view it opens the event at that time or makes a new one. eventDetailClick calls it too, so it
// relies on the line and day stored by the last press and not on a mouse position of its own.
void TWeekScreen::WeekScreenDblClick(TObject*) {
  if (!DataFilesReachable()) return;
  WriterState.SelectedRecNum = 0;
  WeekEditedRecurring = false;
  FindFromDblClick = true;
  if (View() == 0 && CellLine < 38 && EditingAllowed()) {
    const int32_t r = CellLine < 2 ? 0 : LookUpWeekMapLine(WeekMap, WeekDay, CellLine - 2);
    WriterState.SelectedRecNum = r;
    if (r == 0) {
      TEditorRequest request;
      request.CommandKey = MakeLetter();
      (void)RunEditor(request, TWeekEditOpener::kEmptyLine);
    } else if (r == kHolidayLineNo) {
      // The line has no event behind it.
      (void)ShowDialog(calvenor::GetText(1978) + calvenor::GetText(1979), 2, "", "", calvenor::GetText(29), 3);
    } else if (r == kMoreLineNo) {
      ReturnFromDayScreen(FormEntries.DayScreen(DayViewFromWeek(WeekDay)));
      Layout.ViewScale = ScaleX;
    } else {
      if (State.LogMode) {
        SetLogFileNames(WeekDay);
        SelectCalendarFiles();
      }
      bool asSeries = false, cancelled = false;
      if (!State.LogMode) {
        for (int e = 1; e <= RecurTable.Count(); ++e) {
          // The table may hold a record number with a minus sign, so the comparison uses its
          // absolute value. The log is not checked for series.
          const int32_t n = RecurTable.Entry(e).RecNum;
          if ((n < 0 ? -n : n) == r) WeekEditedRecurring = true;
        }
      }
      if (WeekEditedRecurring) {
        if (!Paths.RemoteDir.empty() && !State.InSecondDataDir) {
          MessageDlg(calvenor::GetText(1648), mtWarning, mbOK);
          // Marks the click as used, so that the next press does not begin a drag.
          EventPicked = 1;
          cancelled = true;
        } else {
          const int answer = ShowDialog(calvenor::GetText(365) + calvenor::GetText(366) + "\r\r" + calvenor::GetText(367), 3, calvenor::GetText(1971),
                                        calvenor::GetText(1972), calvenor::GetText(344), 3);
          // Answer 1 takes the whole series and answer 2 goes on without it. Another answer
          // cancels and clears the selected record.
          if (answer == 1) asSeries = true;
          else if (answer == 2) EventPicked = 1;
          else {
            EventPicked = 1;
            WriterState.SelectedRecNum = 0;
            cancelled = true;
          }
        }
      }
      if (!cancelled) {
        TEditorRequest request;
        request.CommandKey = WeekEditedRecurring && asSeries ? EditLetter() : SeriesLetter();
        request.RecNum = r;
        request.PresetBeginTime = 0;
        request.ChangedFromDay = WeekDay;
        (void)RunEditor(request, TWeekEditOpener::kEventLine);
      }
    }
  } else if (View() == 1 && EditingAllowed() && 34 < WeekMouseX && WeekMouseX < 608) {
    TimeAtMouse('B');
    if (CursorTime > 0 && !WeekRowInitials.empty()) {
      const TTimePick pick = FindEventAtTime(WeekDay, CursorTime,
                                             AddMinutesHHMM(CursorTime, int(WeekSlotMinutes)), true, WeekRowInitials);
      if (pick.RecNum > 0)
        OpenEditorFromTimeBlock(pick.WholeSeries ? 'R' : 'E');
      else
        OpenEditorFromTimeBlock('M');
      // Set after the editor calls, because OpenEditorFromTimeBlock returns at once when the flag
      // is set, and RunEditor clears it after a time block.
      EventPicked = 1;
    }
  }
  FindFromDblClick = false;
}

void TWeekScreen::HideEventDetail() {
  EventDetailBox->SetVisible(false);
  // Moves the anchor away from the picture, so the next mouse move finds no box to keep open.
  WeekDetailX = WeekDetailY = -99;
}

// Fills and places the detail box for the record in HoverRecNum. In the description view x is not
// used, as the box goes beside the column. When the day has no file or the read fails, the box is
// not shown.
void TWeekScreen::ShowEventDetail(int x, int y) {
  int lineCount = 0;
  eventDetail->Lines()->Clear();
  // The event of the day's own calendar, read into a copy: the shared event
  // buffer is lent to the summary routines for the call and put back.
  const int col = std::clamp(WeekSelectedColumn, 0, 6);
  const std::string& daf = placement_.Files[size_t(col)];
  TEventRecord rec;
  if (daf.empty() || !ReadRecordAt(daf, HoverRecNum, "WShED1", rec)) return;
  lineCount += AddEventSummary(rec, WeekDay, eventDetail, EventDetailBox);
  auto addLines = [this, &lineCount](const TEventRecord& r) {
    for (const auto& line : r.Description)
      if (!line.empty()) {
        eventDetail->Lines()->Add(line.str());
        ++lineCount;
      }
  };
  addLines(rec);
  // A long note of the log keeps the rest of its text in its companion,
  // the next record.
  TEventRecord companion;
  if (State.LogMode && IsEventType(rec, etLongNote) && ReadRecordAt(daf, HoverRecNum + 1, "WShED3", companion))
    addLines(companion);
  // Kept for eventDetailClick, which needs the event's fields to tell what was clicked.
  detailRec_ = rec;
  const double S = geometry_.S;
  WeekDetailY = WeekMouseY;
  WeekDetailX = R(WeekMouseX * S);
  const int width = WeekColumnWidthOf(View());
  int left;
  // From column 3 on the box stands left of the column, before that to its right. With S = 1 and
  // columns of 90 units, column 4 gives 360 - 268 = 92 and column 1 gives 2 * 90 + 2 = 182.
  if (View() == 0)
    left = WeekDetailColumn > 2 ? R(S * WeekDetailColumn * width) - 268 : R(S * ((WeekDetailColumn + 1) * width + 2));
  else
    left = x > 275 ? x - 270 : x + 5;
  const int base = 13;
  // A line takes 14 pixels, or 15 for a highlighted event, whose text is bold.
  const int h = base + ((rec.ItemFlags & ifHighlighted) ? 2 : 1);
  const int H = geometry_.H;
  // Keeps the box below the heading and inside the window. With S = 1, a height of 447, 5 lines
  // and y = 400, the first limit gives 400 - 19 = 381 and the second 447 - (65 + 83) = 299, so the
  // top is 299.
  const int top = std::min(std::min(std::max(y, R(S * 64)), H - R(S * 47)) - 19, H - (lineCount * base + 83));
  EventDetailBox->SetBounds(left, top, 266, h * lineCount + 26);
  eventDetail->SetBounds(3, 16, 259, h * lineCount + 6);
  eventDetail->SetSelStart(0);
  eventDetail->SetSelLength(0);
  eventDetail->SetColor(PersonalConfig.DailyDetailColor);
  eventDetail->Font()->SetColor(EventColorOf(rec));
  eventDetail->Font()->SetStyle((rec.ItemFlags & ifHighlighted) ? TFontStyles{fsBold} : TFontStyles{});
  EventDetailBox->SetVisible(true);
}

void TWeekScreen::eventDetailClick(TObject*) {
  // The editor opens at the field the click points to.
  const TEventRecord& rec = detailRec_;
  auto& o = EditorOpener;
  Pointer.ClickedField = 11;
  o.DetailSelLength = eventDetail->SelLength();
  const int caret = eventDetail->SelStart();
  const std::string first = eventDetail->Lines()->Count() > 0 ? eventDetail->Lines()->Strings(0) : std::string();
  // With no project, no employee, no reminder on this day and no begin time, the caret is taken as
  // it stands, without subtracting a first line.
  if (rec.ProjectNum.empty() && rec.Employees[0].empty() && rec.RemindDate != WeekDay && rec.BeginTime == 0) {
    o.DetailSelStart = caret;
  } else if (int(first.size()) > caret) {
    if (!rec.ProjectNum.empty())
      Pointer.ClickedField = 4;
    else if (!rec.Employees[1].empty())
      Pointer.ClickedField = 10;
  } else {
    // Takes off the first line and 5 more characters to get the place in the description: a first
    // line of 20 and a caret at 40 give 15. A caret too near the start gives 0.
    o.DetailSelStart = std::max(0, caret - int(first.size()) - 5);
  }
  if (View() == 0) {
    WeekScreenDblClick(eventDetail);
  } else if (CursorTime > 0 && !WeekRowInitials.empty()) {
    const TTimePick pick = FindEventAtTime(WeekDay, CursorTime,
                                           AddMinutesHHMM(CursorTime, int(WeekSlotMinutes)), true, WeekRowInitials);
    if (pick.RecNum > 0) OpenEditorFromTimeBlock(pick.WholeSeries ? 'R' : 'E');
  } else {
    HideEventDetail();
  }
  // Takes the caret back, so that an editor opened later by another way does not start at this
  // place.
  o.DetailSelStart = -1;
  o.DetailSelLength = 0;
}

// Moves the dragged event to the day under the mouse and tells whether it was moved. The drag is
// ended and the main window asked to paint again whatever the outcome, also for a drop beside the
// grid.
bool TWeekScreen::DropEventAt(int X, int Y) {
  const double S = geometry_.S;
  bool moved = false;
  const double x = X / S, y = Y / S;
  if (1 < x && x < 633 && 62 < y && y < 436 && DragRecNum > 0) {
    // Works in units and in the columns of the current view: with columns of 90, x = 300 gives 298
    // / 90, cut to column 3. The clamp catches positions at the right edge.
    const int c = std::clamp(int(std::trunc((x - 2) / WeekColumnWidthOf(View()))), 0, 6);
    // The source day's lines in the month map are blanked, so that the
    // month view cannot pick the event at its old day before it is painted
    // again.
    if (PersonalConfig.ScreenState == 0) ClearMonthMapEntries(DragSourceDay, DragRecNum);
    if (placement_.DayNumbers[size_t(c)] != 0) {
      const int32_t dropDay = placement_.FirstDay + c;
      // The dragged event as its own calendar holds it: the schedule, or in
      // log mode the log of the month it was dragged from.
      TEventDrop d;
      d.RecNum = DragRecNum;
      d.SourceDay = DragSourceDay;
      d.SourcePath = State.LogMode ? LogFilePath(Paths.DataDir.view(), YearOf(DragSourceDay), MonthOf(DragSourceDay))
                                   : Paths.SchedPath.str();
      d.ReadTag = "WSDD1";
      d.TargetDay = dropDay;
      d.CheckConflicts = !State.LogMode;
      // A drop moves the event by days and keeps its times: no time is
      // picked, so none is left for the next new event (the time under the
      // mouse belongs to the time-allocated view's last press, long over).
      d.PresetBeginTime = 0;
      // Conflicts at the new day: the editor opens on the event there, and a
      // cancelled editor gives the drop up.
      const auto editor = [this] {
        ClearPointerPresetTimes();
        TEditorRequest request;
        request.CommandKey = EditLetter();
        request.ChangedFromDay = WeekDay;
        return !RunEditor(request, TWeekEditOpener::kDropConflict).Cancelled;
      };
      // Another owner's event stays where it is (the user is told whose it
      // is). The move reads a log item from the month's log in use: that of
      // the day it was dragged from.
      if (MayChangeData()) {
        // Lent to the move for this one call; the record number is cleared again below.
        MoveContext.DragRecNum = DragRecNum;
        MoveContext.DragSourceDay = DragSourceDay;
        if (State.LogMode) SetLogFileNames(DragSourceDay);
        const TDropResult done = DropEventOnDay(d, editor);
        // A negative time means that the move has none to hand back, and the stored one stays.
        if (done.PresetBeginTime >= 0) Pointer.PresetBeginTime = done.PresetBeginTime;
        moved = done.Outcome == TEventDropOutcome::kMoved;
        MoveContext.DragRecNum = 0;
        // Painted again after a failed write too, so that the picture shows what the calendar
        // holds.
        if (moved || done.Outcome == TEventDropOutcome::kNotWritten) RepaintWeek();
      }
    }
  }
  DragRecNum = 0;
  RepaintViews = 1;
  dropped_ = true;
  return moved;
}

void TWeekScreen::MonthScreenImageDragDrop(TObject*, TObject*, int X, int Y) { (void)DropEventAt(X, Y); }

// Runs at the end of a drag wherever it ended, so a drag dropped outside the picture does not
// block the next one in MouseDown.
void TWeekScreen::MonthScreenImageEndDrag(TObject*, TObject*, int, int) { DragRecNum = 0; }

void ShowWeekScreen(int32_t day) {
  // One week window for the whole run, hidden between openings: a window
  // made afresh paints into a new buffer shared with the X server, whose
  // every page costs a fault on both sides at its first paint (about half
  // of an opening's time at 1280 x 800).
  static TWeekScreen* screen = nullptr;
  // The pointer outlives the form when the form has been destroyed elsewhere, so it is checked
  // before use and a new window is made if needed.
  if (screen == nullptr || !FormAlive(screen)) screen = CreateForm<TWeekScreen>(nullptr);
  // Must be set before ShowModal, since FormShow takes the day from it.
  screen->OpeningDay = day;
  screen->ShowModal();
}

}  // namespace calvenor
