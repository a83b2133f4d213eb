/*
 * Paints the month picture: title strip, weekday names, day cells with their lines and marks, and
 * the large pictures of one day in the header. PaintMonthOf first places the month's events into
 * the shared MonthMap and shownMarks, then PaintMonthView reads both back cell by cell;
 * RepaintDayCells does the same for a few days. shownMarksMonth names the month the marks belong
 * to, and the painters draw no marks for another one. Geometry is kept in design units and scaled
 * where it is drawn. The mouse code tests against the same offsets, so a moved mark has to be
 * moved there too.
 */
#include "screens/monthview.h"

#include <cmath>
#include <string>

#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "events/dayscan.h"
#include "core/desk.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/eventtypes.h"
#include "events/schdedit.h"
#include "screens/daylist.h"
#include "screens/layout.h"
#include "screens/monthgrid.h"
#include "screens/screenmap.h"
#include "screens/smallcal.h"

namespace calvenor {
namespace {


// Pads to two characters, so 7 becomes a blank and 7 and takes a width closer to that of 17.
std::string TwoWide(int n) { return n < 10 ? " " + std::to_string(n) : std::to_string(n); }

// The marks of the month on show, placed with its lines.
TMonthMarks shownMarks;
int32_t shownMarksMonth = 0;  // first day of the month they belong to

// The marks and pictures of a painted day cell (symbol strip, money and
// presence marks, quarter-hour bars, pictures in the squares, the legend of
// the full-month state), the week number and the day-of-year mark.
void PaintCellMarks(platform::TCanvas& c, int32_t dayNo, int col, int row, const TMonthViewSize& size) {
  using namespace platform;
  const TPersonalConfig& pc = PersonalConfig;
  const double SX = ScaleX, SY = Layout.ScaleY;
  const int CW = size.CellWidth, RH = size.CellHeight;
  const bool full = pc.ScreenState == 0;
  const bool squares = pc.FillSquares && !State.CompactMode;
  const bool cellPainted = full || squares;
  const double fontScale = Switches.FontScale, wfs = Layout.WindowFontScale;
  static const TDayCellMarks none;
  // The first of the month is the day number less its day of month plus 1: the 15th with number
  // 1000 gives 986.
  const int32_t monthFirst = dayNo - DayOf(dayNo) + 1;
  // Marks of another month are replaced by an empty set, because the index is the day of month
  // alone and would otherwise fetch a wrong day's marks.
  const TDayCellMarks& m = shownMarksMonth == monthFirst ? shownMarks[size_t(DayOf(dayNo) - 1)] : none;
  TFont* font = c.Font();
  // `offset` is the used width of the strip in design units, and each later part starts behind it.
  // `drawn` tells whether the strip holds something, which holds back the presence star further
  // down.
  int offset = 0;
  bool drawn = false;
  const int sx = RoundAway(SX * (col * CW + 8)), sy = RoundAway(SY * (row * RH + 92));
  auto stripAt = [&](int designOffset) { return RoundAway(SX * (col * CW + 8 + designOffset)); };

  // The week number on the first day of each week.
  const int firstCode = pc.WeekStartsMonday ? 1 : 7;
  // The week number stands at the start of the strip but does not advance `offset`. Weeks begin on
  // code 1 or on code 7, depending on the WeekStartsMonday setting.
  if (pc.JulianWeeks && DayOfWeek7(dayNo) == firstCode && !State.CompactMode && !(cellPainted && State.LogMode)) {
    const int32_t weekOne = WeekOneStartOf(DayNumberOfDate(YearOf(dayNo), 1, 1), pc.WeekStartsMonday != 0,
                                           Switches.WeekNumberOffset);
    font->SetName("courier new");
    font->SetStyle({});
    font->SetSize(T(fontScale * wfs * 6));
    font->SetColor(pc.FrameColor);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(sx, RoundAway(SY * (row * RH + 94)), std::to_string(WeekNumberOf(dayNo, weekOne)));
    drawn = cellPainted;
  }
  if (squares) {
    // Recurring holiday events' pictures, then the religious symbols.
    for (const std::string& pic : m.StripPictures) {
      DrawEventPicture(pic, stripAt(offset), sy, 9, 9, true, true, false, &c);
      offset += full ? 12 : 9;
      drawn = true;
    }
    // SymbolOffsetOf in the mouse code counts on this step of 12 in the full-month state; a change
    // here shifts the pictures away from their hit zones.
    const int s = full ? 12 : 9;
    for (const std::string& sym : ReligiousSymbolsOf(dayNo)) {
      DrawEventPicture(sym, stripAt(offset), sy, uint8_t(s), uint8_t(s), true, false, false, &c);
      offset += s;
      drawn = true;
    }
  }
  if (cellPainted && !full) {
    if (!pc.PicsInSquares) {
      // The strip of a split state is narrow, so the width limits the pictures: from offset 0 two
      // can follow (0, then 9), after one strip picture just one, and after two none. A skipped
      // picture of another Kind still counts as one of the two looked at.
      for (size_t i = 0; i < 2 && i < m.Pictures.size() && offset < 10; ++i) {
        if (m.Pictures[i].Kind != 0) continue;
        DrawEventPicture(m.Pictures[i].Name, stripAt(offset), sy, 9, 9, true, false, false, &c);
        offset += 9;
        drawn = true;
      }
    }
    // Money goes before presence, and the star appears only if the strip is still empty. Without a
    // currency symbol in the state, the dollar sign is used.
    if (MonthMapWriting && (m.Money || (m.Presence && !drawn))) {
      font->SetName("arial");
      font->SetSize(T(fontScale * wfs * 8));
      font->SetColor(pc.OddsEndsColor);
      c.Brush()->SetStyle(bsClear);
      const char sign = State.CurrencySymbol ? State.CurrencySymbol : '$';
      c.TextOut(sx + offset, sy, m.Money ? std::string(1, sign) : std::string("*"));
      font->SetColor(pc.FrameColor);
    }
    const bool secondState = pc.ScreenState == 2;
    const bool marker = !pc.JulianDates.empty() && !State.LogMode;
    if (!pc.PicsInSquares) {
      // Quarter-hour bars: state 2 shows 06:00-18:00 in two rows, state 1
      // the whole day in four; the day-of-year mark takes the last row.
      const int firstRow = secondState ? 1 : 0, lastRow = secondState ? (marker ? 1 : 2) : (marker ? 2 : 3);
      // Cells in the last grid row start their bars 2 units higher than the others.
      const int t = row == 5 ? 103 : 105;
      // A row u holds the 24 quarter hours from slot 24 * u on, so u 1 starts at 06:00. State 1
      // runs u from 0 to 3 and state 2 from 1 to 2; with the day-of-year mark each loses its last
      // row, which leaves state 2 with 06:00 to 12:00.
      for (int u = firstRow; u <= lastRow; ++u) {
        const int top = secondState ? row * RH + 9 * u + 98 : t + 9 * u + row * RH;
        c.Pen()->SetWidth(1);
        c.Pen()->SetColor(ModeColor());
        if ((Switches.HintStripAlways || pc.ScreenState == 0) && !GenLedgerMode) {
          c.Brush()->SetStyle(bsClear);
          c.Rectangle(RoundAway(SX * (col * 40 + 10)), RoundAway(SY * top), RoundAway(SX * (col * 40 + 35)), RoundAway(SY * (top + 8)));
        }
        // The quarter lines stand SX pixels apart. Adding 0.49 before rounding widens the pen for
        // fractional scales, 1.5 giving 1.99 and so 2 pixels, and a run of busy quarters shows no
        // gaps.
        c.Pen()->SetWidth(RoundAway(SX + 0.49));
        for (int v = 1; v <= 24; ++v) {
          // Key 0 is a free quarter hour. For u 1 and v 3 the slot is 26, which begins at 06:30.
          const uint8_t key = m.SlotKeys[size_t(24 * u + v - 1)];
          if (key == 0) continue;
          c.Pen()->SetColor(TypeColor(key));
          const int x = RoundAway(SX * (col * 40 + 10 + v));
          c.MoveTo(x, RoundAway(SY * top) + 1);
          c.LineTo(x, RoundAway(SY * (top + 8)) - 2);
        }
        c.Pen()->SetWidth(1);
      }
    } else {
      const int t = row == 5 ? 103 : 105;
      // Up to four pictures of Kind 0 fill two columns row by row, the third one starting the
      // second row. CellPictureAt repeats this count to find the picture under the pointer.
      for (size_t i = 0, shown = 0; i < m.Pictures.size() && shown < 4; ++i) {
        if (m.Pictures[i].Kind != 0) continue;
        const int pcol = int(shown % 2), prow = int(shown / 2);
        ++shown;
        if (secondState)
          DrawEventPicture(m.Pictures[i].Name, RoundAway(SX * (col * 40 + 10 + 15 * pcol)), RoundAway(SY * (row * RH + 12 * prow + 102)) + 1,
                           12, 12, true, false, false, &c);
        else
          DrawEventPicture(m.Pictures[i].Name, RoundAway(SX * (col * 40 + 10 + 15 * pcol)) - 2, RoundAway(SY * (row * RH + 18 * prow + t)) + 1,
                           15, 15, true, false, false, &c);
      }
    }
  }
  if (full) {
    // The legend of the day's pictures behind what the strip holds.
    const int C = std::min(5, 6 - offset / 9);
    // Pictures are 15 wide at steps of 12, so each covers the right edge of the one before.
    // StripPictureAt relies on this order when it lets the later hit win.
    for (int u = 1; u <= C && size_t(u) <= m.Pictures.size(); ++u)
      DrawEventPicture(m.Pictures[size_t(u - 1)].Name, RoundAway(SX * (col * CW + offset + 12 * u - 3)), sy, 15, 15, true, true,
                       false, &c);
  }
  if (!pc.JulianDates.empty())
    (void)PaintDayMarker(c, dayNo, col, row, CW, RH, !m.Pictures.empty() && (full || pc.PicsInSquares));
  // The font is shared by the whole canvas, and the week number may have left it on another face;
  // the cell's text that follows expects arial without a style.
  font->SetName("arial");
  font->SetStyle({});
}

// One cell of the grid: its number (greyed for a neighbour month's day) and,
// in the full-month state, its lines as the map holds them; `clear` paints
// the cell's background first.
void PaintGridCell(platform::TCanvas& c, int32_t firstDay, const TMonthViewSize& size, const TMonthGridCells& g,
                   int cell, bool clear) {
  using namespace platform;
  const TPersonalConfig& pc = PersonalConfig;
  const double SX = ScaleX, SY = Layout.ScaleY;
  const int CW = size.CellWidth, RH = size.CellHeight;
  const bool full = pc.ScreenState == 0;
  const double fontScale = Switches.FontScale, wfs = Layout.WindowFontScale;
  TFont* font = c.Font();
  if (clear) {
    // Cells are numbered down the columns, six to a column: cell 13 is column 2, row 1.
    const int col = cell / 6, row = cell % 6;
    if (!GridCellExists(col, row)) return;
    c.Pen()->SetColor(pc.BackColor);
    c.Brush()->SetColor(pc.BackColor);
    c.Brush()->SetStyle(bsSolid);
    c.Rectangle(RoundAway(SX * (col * CW + 6)), RoundAway(SY * (row * RH + 90)), RoundAway(SX * ((col + 1) * CW)),
                RoundAway(SY * ((row + 1) * RH + 84)));
  }
  c.Brush()->SetStyle(bsClear);
  const int numberSize = T(fontScale * wfs * 7);
  // The number of lines a cell has room for grows with the height scale and is at least 1: SY 1
  // gives 3, SY 1.6 gives 5.
  const int shown = int(std::max(1L, std::lround(SY * 2.95)));
  const double pct = Switches.CellTextPercent / 100.0;
  {
    const int col = cell / 6, row = cell % 6;
    const int day = g.Days[size_t(cell)], other = g.OtherDays[size_t(cell)];
    // A cell with neither a day nor a neighbour month's day stays blank; in compact mode no cell
    // is written.
    if ((day == 0 && other == 0) || State.CompactMode) return;
    font->SetName("arial");
    font->SetStyle({});
    font->SetSize(numberSize);
    font->SetColor(day ? pc.FrameColor : ShadeColor(pc.FrameColor, 0.55));
    c.TextOut(RoundAway(SX * (col * CW + CW - 13)), RoundAway(SY * (row * RH + 95) - 5), TwoWide(day ? day : other));
    // A neighbour month's day gets its grey number and nothing else, since the map and the marks
    // cover the month on show.
    if (day == 0) return;
    const int32_t dayNo = firstDay + day - 1;
    PaintCellMarks(c, dayNo, col, row, size);
    if (!full) return;

    if (!Switches.DayCellMapFile) {
      // "/FM": the map's lines as they are stored, without sorting.
      font->SetName("arial");
      font->SetSize(RoundAway(ScreenFontScale * pct * 7));
      // The loop reads one line more than it writes. Line `shown` serves to find out whether the
      // day has more lines than fit, in which case the down arrow is drawn.
      for (int k = 0; k <= shown; ++k) {
        const TMapLine& rec = MonthMap.Read((day - 1) * kMonthCellLines + k);
        if (rec.Form != TMapLineForm::kMonth) continue;
        const uint8_t status = rec.Status;
        font->SetColor(CodeColor(uint8_t(rec.ColorKey)));
        font->SetStyle((status & 2) ? TFontStyles{fsStrikeOut} : TFontStyles{});
        std::string text = rec.Text.substr(0, std::min<size_t>(36, rec.Text.size()));
        // For a text of blanks find_last_not_of returns npos, and adding 1 wraps it to 0, so the
        // whole text is erased and the width loop below has nothing to do.
        text.erase(text.find_last_not_of(' ') + 1);
        while (!text.empty() && c.TextWidth(text) > SX * (CW - 10)) text.pop_back();
        if (k < shown) c.TextOut(RoundAway(SX * (col * CW + 9)), RoundAway(SY * (row * RH + 104) + 10.33 * k * pct), text);
        if (status & 4)
          DrawEventPicture("CHECK", RoundAway(SX * (col * CW + 81)), RoundAway(SY * (row * RH + 103) + 10.33 * k * pct), 7, 9, false,
                           true, false, &c);
        if (k == shown && !text.empty())
          DrawEventPicture("DWNARROW", RoundAway(SX * (col * CW + 81)), RoundAway(SY * ((row + 1) * RH + 89) - 25), 7, 9, false, true,
                           false, &c);
      }
      font->SetStyle({});
      return;
    }

    // The day's lines, sorted as the map keeps them.
    const std::vector<TMapLine> lines = SortDayLines(MonthMap, dayNo, shown);
    font->SetName("arial");
    font->SetSize(RoundAway(ScreenFontScale * pct * 7));
    // The limit is in pixels. A text that is too wide loses characters at its end one by one until
    // it fits, without any sign that it was cut.
    const double limit = SX * (CW - 10.7);
    for (size_t k = 0; k < lines.size(); ++k) {
      const TMapLine& rec = lines[k];
      const bool holiday = MonthRecordNo(rec) == kHolidayLineNo;
      const bool month = rec.Form == TMapLineForm::kMonth;
      const uint8_t status = month ? rec.Status : 0;
      font->SetColor(holiday ? pc.OddsEndsColor : CodeColor(month ? uint8_t(rec.ColorKey) : 0));
      font->SetStyle((status & 2) ? TFontStyles{fsStrikeOut} : TFontStyles{});
      // A continuation line shows its text behind a blank; a line of another
      // form shows characters 7-42 of its record.
      std::string text;
      if (month) {
        text = rec.Text.substr(0, std::min<size_t>(36, rec.Text.size()));
      } else {
        const std::string record = MapRecordText(rec);
        text = record.size() > 6 ? record.substr(6, 36) : std::string();
        if (!text.empty() && text[0] == 'z') text[0] = ' ';
      }
      text.erase(text.find_last_not_of(' ') + 1);
      while (!text.empty() && c.TextWidth(text) > limit) text.pop_back();
      const int y = RoundAway(SY * (row * RH + 104) + 10.33 * double(k) * pct);
      // Larger cell text leaves room for fewer lines: with 5 lines at 125 percent the bound is 4,
      // so k 0 to 3 are written. Without small fonts at most three lines are written.
      if (double(k) < double(lines.size()) / pct && (Switches.SmallFonts || k < 3))
        c.TextOut(RoundAway(SX * (col * CW + 9)), y, text);
      // A text in the last place means the cell is full. The arrow then takes the place of the
      // check picture, which the other lines show for status bit 4.
      if (int(k) == shown - 1 && !text.empty())
        DrawEventPicture("DWNARROW", RoundAway(SX * (col * CW + 81)) - RoundAway(Switches.PaneScale),
                         RoundAway(SY * ((row + 1) * RH + 89) - 17 * RoundAway(Switches.CellScale)), 7, 9, false, true, false, &c);
      else if (status & 4)
        DrawEventPicture("CHECK", RoundAway(SX * (col * CW + 81)), y, 7, 9, false, true, false, &c);
    }
    font->SetStyle({});
  }
}

}  // namespace

// The person part comes from the first source that is set: the initials, then the person filter
// cut to 12 characters, then the employee index, where 3 takes entry 2 of the list. A project
// filter is added behind whichever applies, and the result is empty if nothing is set.
std::string ViewFilterText() {
  std::string filter;
  const std::string word = GetText(32);
  if (!State.ViewEmployeeInitials.empty())
    filter = word + " " + State.ViewEmployeeInitials.str();
  else if (!Records.ViewFilter.PersonFilter.empty())
    filter = word + " " + Records.ViewFilter.PersonFilter.str().substr(0, 12) + "...";
  else if (State.ViewEmployeeIndex >= 1 && State.ViewEmployeeIndex <= 50)
    filter = word + " " + MainConfig.EmployeeInitials[size_t(State.ViewEmployeeIndex - 1)].str();
  if (!Work.ProjectFilter.empty()) filter += " (" + word + " " + Work.ProjectFilter.str() + ")";
  return filter;
}

// Gives the live table, indexed by day of month less 1. Its content changes with each PaintMonthOf
// and with days placed again by RepaintDayCells.
const TMonthMarks& ShownMonthMarks() { return shownMarks; }

void PaintDayHeaderPictures(platform::TCanvas& c, int32_t day, bool wideHeader, int deskWidth) {
  const TPersonalConfig& pc = PersonalConfig;
  if (pc.ScreenState == 0) return;
  const double SX = ScaleX, SY = Layout.ScaleY;
  const int b = RoundAway(SX * 285);
  c.Pen()->SetWidth(1);
  c.Pen()->SetColor(ShadedButtonColor(PersonalConfig));
  c.Brush()->SetColor(ShadedButtonColor(PersonalConfig));
  c.Brush()->SetStyle(platform::bsSolid);
  // The picture field is painted over before the tests below can return, so the earlier day's
  // pictures vanish even when the new day has none to show.
  c.Rectangle(b - RoundAway(SX), RoundAway(SY * 27), b + RoundAway(SX * 106), RoundAway(SY * 70));
  const int b2 = deskWidth - RoundAway(SX * 45);
  if (wideHeader) c.Rectangle(b2 - RoundAway(SX * 72), RoundAway(SY * 27), deskWidth - RoundAway(SX * 10) - 2, RoundAway(SY * 70));
  if (State.CompactMode) return;
  const int32_t monthFirst = day - DayOf(day) + 1;
  // A day outside the month of the marks gets the empty field, as its index would lead to another
  // day's pictures.
  if (shownMarksMonth != monthFirst) return;
  const auto& pics = shownMarks[size_t(DayOf(day) - 1)].Pictures;
  const int side = RoundAway(SX * 34 * Switches.FontScale);
  // The first three run leftwards from b2 in the wide header, else rightwards from 285; numbers 3
  // to 5 need the wide header. TitlePicturePlace repeats these positions for the pointer.
  for (size_t v = 0; v < pics.size() && v < 6; ++v) {
    int x;
    if (v < 3)
      x = wideHeader ? b2 - RoundAway(SX * 35 * double(v)) : b + RoundAway(SX * 35 * double(v));
    else if (wideHeader)
      x = RoundAway(SX * 181) + RoundAway(SX * 35 * double(v));
    else
      break;
    DrawEventPicture(pics[v].Name, x, RoundAway(SY * 32), uint8_t(side), uint8_t(side), true, false, true, &c);
  }
}

// Width and height of a cell in design units. Six rows end at 84 + 6 * 58 = 432 or, in state 2, at
// 84 + 6 * 44 = 348, just inside the lower limits of the mouse zones.
TMonthViewSize MonthViewSize(int screenState) {
  if (screenState == 0) return {90, 58};
  if (screenState == 1) return {40, 58};
  return {40, 44};
}

// Works from what MonthMap and shownMarks hold and reads no event files itself, so the month has
// to be placed first, as PaintMonthOf does.
void PaintMonthView(platform::TCanvas& c, int32_t firstDay, const TMonthViewSize& size) {
  const TPaintPictureLookups pictures;  // each picture looked for once per paint
  using namespace platform;
  const TPersonalConfig& pc = PersonalConfig;
  const double SX = ScaleX, SY = Layout.ScaleY;
  const int CW = size.CellWidth, RH = size.CellHeight;
  const bool full = pc.ScreenState == 0;
  const double fontScale = Switches.FontScale, wfs = Layout.WindowFontScale;
  TFont* font = c.Font();

  // Header strip and the month's title.
  c.Pen()->SetWidth(1);
  c.Pen()->SetColor(ShadedButtonColor(PersonalConfig));
  c.Brush()->SetColor(ShadedButtonColor(PersonalConfig));
  const int right = full ? RoundAway(SX * 631) - 1 : RoundAway(SX * 283);
  if (!State.CompactMode || full) c.Rectangle(RoundAway(SX * 3) + 1, RoundAway(SY * 26) + 1, right, RoundAway(SY * 87) - 1);
  const int year = YearOf(firstDay);
  const int mode = GenLedgerMode ? 988 : State.LogMode ? (EditorOpener.WorkClockView ? 1699 : 105) : 104;
  // Drops the first character of the text and keeps up to 20 of the rest. The min() covers an
  // empty text, where a start position of 1 would make substr throw.
  const std::string word = GetText(mode).substr(std::min<size_t>(1, GetText(mode).size()), 20);
  const std::string title = std::string(MonthNameText(MonthOf(firstDay))) + " " + std::to_string(year) +
                            " " + word;
  const int centre = full ? 318 : 143;
  if (!State.CompactMode) {
    font->SetName("arial");
    font->SetStyle({fsBold});
    font->SetSize(T(wfs * 9));
    font->SetColor(pc.FrameColor);
    c.Brush()->SetStyle(bsClear);
    // The text width is already in pixels and is not scaled: a title 120 wide around centre 143
    // starts at 83 when SX is 1.
    c.TextOut(RoundAway(SX * centre - T(c.TextWidth(title) / 2.0)), RoundAway(SY * 32), title);
    // The view's filter under the title.
    const std::string filter = ViewFilterText();
    if (!filter.empty()) c.TextOut(RoundAway(SX * centre - T(c.TextWidth(filter) / 2.0)), RoundAway(SY * 50), filter);
  }

  // Weekday names.
  c.Pen()->SetColor(pc.MemoColor);
  c.Brush()->SetColor(pc.MemoColor);
  c.Rectangle(RoundAway(SX * 4) + 1, RoundAway(SY * 71), full ? RoundAway(SX * 631) - 1 : RoundAway(SX * 283) - 1, RoundAway(SY * 87) - 1);
  c.Pen()->SetColor(ShadedButtonColor(PersonalConfig));
  for (int i = 1; i <= 6; ++i) {
    c.MoveTo(RoundAway(SX * (CW * i + 3)), RoundAway(SY * 72));
    c.LineTo(RoundAway(SX * (CW * i + 3)), RoundAway(SY * 86));
  }
  font->SetName("Arial");
  font->SetStyle({});
  font->SetSize(T(fontScale * wfs * 8));
  c.Brush()->SetStyle(bsClear);
  for (int j = 1; j <= 7; ++j) {
    // Day names count from 1 to 7 with Sunday last. For a week that starts on Sunday, column 1
    // gives 0 and is turned into 7, and column 2 gives 1.
    int n = pc.WeekStartsMonday ? j : j - 1;
    if (n == 0) n = 7;
    const std::string name = std::string(DayNameText(n)).substr(0, 3);
    c.TextOut(T(SX * CW * 0.5 - SX * 5) + RoundAway(SX * CW * (j - 1)), RoundAway(SY * 72), name);
  }

  // The cells.
  const TMonthGridCells g = MonthGridCells(firstDay);
  Tables.MonthGridDays = g.Days;
  c.Pen()->SetColor(pc.BackColor);
  c.Brush()->SetColor(pc.BackColor);
  // The backgrounds are filled for the whole grid before any cell is written, so a text or picture
  // reaching over its cell's edge is not cut off by the neighbour's background.
  for (int col = 0; col < 7; ++col)
    for (int row = 0; row < 6; ++row)
      if (GridCellExists(col, row))
        c.Rectangle(RoundAway(SX * (col * CW + 6)), RoundAway(SY * (row * RH + 90)), RoundAway(SX * ((col + 1) * CW)),
                    RoundAway(SY * ((row + 1) * RH + 84)));
  for (int cell = 0; cell < kGridCells; ++cell) PaintGridCell(c, firstDay, size, g, cell, false);
  font->SetColor(pc.FrameColor);
  c.Brush()->SetStyle(bsSolid);
}

// Days holds 0 for cells outside the month, and a day of month is at least 1, so a neighbour
// month's cell never matches. The result counts down the columns, as PaintGridCell expects.
int GridCellOfDay(int32_t day) {
  const TMonthGridCells g = MonthGridCells(day - DayOf(day) + 1);
  for (int cell = 0; cell < kGridCells; ++cell)
    if (g.Days[size_t(cell)] == DayOf(day)) return cell;
  return -1;
}

// The first entry decides the month, and the other days are expected to lie in it. Without
// `placeAgain` the cells are painted from the lines and marks already held.
platform::IoStatus RepaintDayCells(platform::TCanvas& canvas, const std::vector<int32_t>& days, bool placeAgain) {
  const TPaintPictureLookups pictures;  // each picture looked for once per paint
  platform::IoStatus st;
  if (days.empty()) return st;
  const int32_t firstDay = days.front() - DayOf(days.front()) + 1;
  const TMonthViewSize size = MonthViewSize(PersonalConfig.ScreenState);
  if (placeAgain) {
    // The changed days' lines, placed again from the files through one open set.
    const std::string daf = !Paths.ScreenEventPath.empty() ? Paths.ScreenEventPath.str() : Paths.SchedPath.str();
    // The texts are measured at the size before the cell text percentage, so the limit is divided
    // by it instead: width 90 at scale 1 allows 75 pixels at 100 percent and 60 at 125.
    const double limit = ScaleX * (size.CellWidth - 15) / (Switches.CellTextPercent / 100.0);
    platform::TFont& font = *canvas.Font();
    auto fits = [&](std::string_view text) {
      font.SetName("arial");
      font.SetSize(RoundAway(Switches.FontScale * ScreenFontScale * 7));
      return canvas.TextWidth(std::string(text)) <= limit;
    };
    CalSetReader reader;
    // A missing event set is not an error: `st` stays as it was, and the holiday and recurring
    // lines below are still placed.
    const bool open = !daf.empty() && CalSetExists(daf) && (st = reader.Open(daf, "STB1")).ok();
    const TMonthCellView view = CurrentMonthCellView();
    // If the table belongs to another month, the placing routines get a null pointer and its marks
    // stay untouched.
    TMonthMarks* marks = shownMarksMonth == firstDay ? &shownMarks : nullptr;
    for (int32_t d : days) {
      std::array<int, 31> counts{};
      // The day's old lines go first, or a deleted event would stay on show. The same applies to
      // its marks, which are reset below before the events are placed again.
      if (view.FullMonth) BlankDayMapLines(d);
      if (view.FullMonth) PlaceHolidayLines(d, 1, counts);
      if (marks) (*marks)[size_t(DayOf(d) - 1)] = TDayCellMarks{};
      if (open) {
        const platform::IoStatus placed = PlaceMonthEvents(reader, d, 1, view, fits, counts, marks);
        // The first failure is kept for the caller while the remaining days are still placed and
        // painted.
        if (st.ok() && !placed.ok()) st = placed;
      }
      PlaceRecurringEvents(d, 1, view, fits, counts, marks);
    }
    const platform::IoStatus flushed = MonthMap.Flush();
    if (st.ok() && !flushed.ok()) st = flushed;
  }
  const TMonthGridCells g = MonthGridCells(firstDay);
  for (int32_t d : days) {
    const int cell = GridCellOfDay(d);
    // The range test leaves out days before the first entry's month or more than 30 days after its
    // start. The cell is cleared first, because its old content is still on the canvas.
    if (cell >= 0 && d >= firstDay && d - firstDay < 31) PaintGridCell(canvas, firstDay, size, g, cell, true);
  }
  canvas.Font()->SetColor(PersonalConfig.FrameColor);
  canvas.Brush()->SetStyle(platform::bsSolid);
  return st;
}

// Places the whole month and then paints it. A failure while reading does not stop the painting;
// it is returned afterwards, so the caller gets a picture as well as the status.
platform::IoStatus PaintMonthOf(platform::TCanvas& canvas, int32_t shownDay) {
  const TPaintPictureLookups pictures;  // each picture looked for once per paint
  const int32_t firstDay = shownDay - DayOf(shownDay) + 1;
  const TMonthViewSize size = MonthViewSize(PersonalConfig.ScreenState);
  platform::IoStatus st;
  const std::string daf = !Paths.ScreenEventPath.empty() ? Paths.ScreenEventPath.str() : Paths.SchedPath.str();
  std::array<int, 31> counts{};
  const double SX = ScaleX;
  const double limit = SX * (size.CellWidth - 15) / (Switches.CellTextPercent / 100.0);
  platform::TFont& font = *canvas.Font();
  auto fits = [&](std::string_view text) {
    font.SetName("arial");
    font.SetSize(RoundAway(Switches.FontScale * ScreenFontScale * 7));
    return canvas.TextWidth(std::string(text)) <= limit;
  };
  // The lines (full-month state) and the marks of every cell, through one
  // open set for the whole month.
  shownMarks.fill(TDayCellMarks{});
  // The table is emptied and given its new month together, so a failed reading leaves empty marks
  // and not those of the month shown before.
  shownMarksMonth = firstDay;
  bool mismatch = false;
  CalSetReader reader;
  if (!daf.empty() && CalSetExists(daf)) {
    st = reader.Open(daf, "STB1");
    if (st.ok()) st = PlaceMonthLines(reader, firstDay, CurrentMonthCellView(), fits, counts, &shownMarks, &mismatch);
  } else {
    // Without an event set nothing else would clear the lines of the earlier content, so each day
    // is blanked here. Recurring events are placed even so, with line counts that start at 0.
    for (int i = 0; i < DaysInMonth(MonthOf(firstDay), YearOf(firstDay)); ++i) BlankDayMapLines(firstDay + i);
    std::array<int, 31> none{};
    PlaceRecurringEvents(firstDay, DaysInMonth(MonthOf(firstDay), YearOf(firstDay)), CurrentMonthCellView(), fits,
                         none, &shownMarks);
  }
  // Painting needs just the map and the marks, so the event set is closed before it starts.
  reader.Close();
  // The measuring above is not part of the picture.
  PaintMonthView(canvas, firstDay, size);
  // The report comes after the picture is complete and its result does not change the returned
  // status. The last day is inclusive: a first day of 1000 and 30 days give 1029.
  if (mismatch)
    (void)ReportDayIndexMismatch(daf, firstDay, firstDay + DaysInMonth(MonthOf(firstDay), YearOf(firstDay)) - 1);
  return st;
}

}  // namespace calvenor
