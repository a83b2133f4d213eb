/*
 * Lays out and paints the small month calendars, the legend of the time bars and the day-of-year
 * numbers. LayoutSmallCalendar turns the selected day into a TSmallCalendar value, and
 * PaintSmallCalendar draws that value later. Both derive the vertical scale from SmallCalendarZone
 * and the current settings, so a calendar has to be laid out again when the screen state or a
 * scale changes. The painters read the shared settings directly and may leave pen, brush and font
 * changed for the caller.
 */
#include "screens/smallcal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/eventtypes.h"
#include "platform/scaling.h"
#include "screens/mainscrn.h"
#include "screens/layout.h"

namespace calvenor {

namespace {


constexpr int kFirstYear = 1985;
constexpr int kLastYear = 2070;

void Solid(platform::TCanvas& c, platform::TColor color) {
  c.Pen()->SetColor(color);
  c.Brush()->SetColor(color);
}

}  // namespace

// VScale stretches the rows but not the columns: at SmallCalendarScale 1 a calendar in state 1 is
// R(41 * 1.3) = 53 high instead of 41.
TSmallCalZone SmallCalendarZone(int screenState) {
  switch (screenState) {
    case 1: return {87, 379, 1.3};
    case 2: return {87, 309, 1.0};
    default: return {31, 28, 1.0};
  }
}

// The ledger is tested first, so its colour wins when LogMode is set as well.
platform::TColor ModeColor() {
  const TPersonalConfig& pc = PersonalConfig;
  if (GenLedgerMode) return pc.LedgerGridColor;  // the log colour
  if (State.LogMode) return pc.LogGridColor;     // the schedule colour
  return pc.GridColor;                           // the text colour
}

platform::TColor ShadedButtonColor(const TPersonalConfig& pc) {
  if (pc.MemoColor < 0) return pc.BackColor;
  return ShadeColor(pc.MemoColor, 0.6);
}

TSmallCalendar LayoutSmallCalendar(TSmallCal which, int32_t selectedDay, int listTop) {
  const TPersonalConfig& pc = PersonalConfig;
  const TSmallCalZone zone = SmallCalendarZone(pc.ScreenState);
  const double K = Layout.SmallCalendarScale * zone.VScale;
  const int H = R(41 * K);
  const double SX = ScaleX;
  const int CH = pc.ScreenHeightLimit;
  TSmallCalendar cal;
  cal.Visible = true;
  int month = MonthOf(selectedDay);
  int year = YearOf(selectedDay);
  switch (which) {
    // The stacked places keep 2 pixels between calendars: with listTop 100 and H 41 they begin at
    // 102, 145 and 188. At a height limit of 256 or less the third place is not used: the next
    // month takes the second, and this month the first (in log mode only at 200 or less).
    case TSmallCal::kThis:
      cal.Bounds = (CH > 256 || (State.LogMode && CH > 200)) ? TBounds{2, listTop + H + 4, R(90 * SX), H}
                                                           : TBounds{2, listTop + 2, R(90 * SX), H};
      break;
    case TSmallCal::kLast:
      cal.Bounds = State.CompactMode
                       ? TBounds{2, listTop + 2, R(90 * SX), H}
                       : TBounds{R(zone.Left * SX), R(zone.Top * Layout.SmallCalendarScale), R(90 * SX), H};
      if (--month == 0) {
        month = 12;
        --year;
      }
      break;
    case TSmallCal::kNext:
      if (State.CompactMode)
        cal.Bounds = CH > 256 ? TBounds{2, listTop + 2 * H + 6, R(90 * SX), H}
                              : TBounds{2, listTop + H + 4, R(90 * SX), H};
      else
        cal.Bounds = {R((zone.Left + 89) * SX), R(zone.Top * Layout.SmallCalendarScale), R(79 * SX), H};
      if (++month == 13) {
        month = 1;
        ++year;
      }
      break;
  }
  cal.Month = month;
  cal.Year = year;
  // Tested after the month was stepped: with January 1985 selected, kLast has become December 1984
  // and is hidden. Month and Year are set by then, but Days stays all 0.
  if (year < kFirstYear || year > kLastYear) {
    cal.Visible = false;
    return cal;
  }
  // Day 1 goes into row 0 at its weekday's column, and each wrap past column 6 opens a new row.
  // From column 2, day 1 lands at index 12, day 5 at 36 and day 6 at 1. Even 31 days from column 6
  // end in row 5, so 42 entries suffice. The column must count in the week order that the painted
  // headings use.
  int column = WeekdayIndex(DayNumberOfDate(year, month, 1));
  int row = 0;
  const int days = DaysInMonth(month, year);
  for (int d = 1; d <= days; ++d) {
    cal.Days[size_t(column * 6 + row)] = uint8_t(d);
    if (++column > 6) {
      column = 0;
      ++row;
    }
  }
  return cal;
}

void PaintSmallCalendar(platform::TCanvas& c, const TSmallCalendar& cal, int32_t selectedDay) {
  if (!cal.Visible) return;
  const TPersonalConfig& pc = PersonalConfig;
  const TSmallCalZone zone = SmallCalendarZone(pc.ScreenState);
  const double K = Layout.SmallCalendarScale * zone.VScale;
  const double SX = ScaleX;
  Solid(c, pc.ScreenState == 0 ? ShadedButtonColor(pc) : pc.BackColor);
  c.Rectangle(0, 0, 1000, 1000);

  platform::TFont* f = c.Font();
  f->SetName(SX >= 1.4 ? "arial" : LucidaConsoleInstalled ? "Lucida Console" : "courier new");
  f->SetStyle({});
  // The digits grow with the calendar as its rows do: on a large window
  // (without "/FF") the designed size alone would leave dots in wide rows.
  // At the design size both give the same. The digits stay within their
  // columns with a gap to the next day's: where the rows grow more than the
  // columns (the compact window's tall calendars, whose columns keep their
  // design width) they are made smaller, below the design size when that is
  // still too wide.
  const int designed = std::max(1, R(Layout.WindowFontScale * zone.VScale * 3.6 * Switches.FontScale));
  const int grown = std::max(designed, R(K * 3.6));
  // A column is 10 design units wide, less 2 pixels for the gap: at SX 1.5 two digits get 13
  // pixels.
  const int room = R(10 * SX) - 2;
  // Works with whichever font name is set at the call, starts again from `grown` and leaves the
  // font at the size it returns. Size 1 ends the search even when the digits are still too wide.
  auto fit = [&] {
    int size = grown;
    f->SetSize(size);
    while (size > 1 && c.TextWidth("30") > room) f->SetSize(--size);
    return size;
  };
  // Where the fixed-pitch digits had to be made smaller than the rows would
  // have them, the narrower digits of "arial" are taken when they fit the
  // columns at a larger size (the compact window's calendars).
  const int fixedSize = fit();
  if (fixedSize < grown && f->Name() != "arial") {
    const std::string fixedName = f->Name();
    f->SetName("arial");
    // fit has already changed the size for "arial", so when nothing is gained both name and size
    // must be put back.
    if (fit() <= fixedSize) {
      f->SetName(fixedName);
      f->SetSize(fixedSize);
    }
  }
  const platform::TColor base = ModeColor();
  f->SetColor(base);
  c.Brush()->SetStyle(platform::bsClear);
  for (int col = 0; col < 7; ++col)
    for (int row = 0; row < 6; ++row) {
      const int d = cal.DayAt(col, row);
      if (d == 0) continue;
      // The year need not be compared, because the last, this and next month of one selected day
      // have three different month numbers.
      const bool marked = State.CompactMode && d == DayOf(selectedDay) && cal.Month == MonthOf(selectedDay);
      f->SetColor(marked ? pc.OddsEndsColor : base);
      c.TextOut(R(SX * (10 * col + 10)), R(K * 6 * (row + 1)), std::to_string(d));
    }
  // The bars need a solid brush, as a clear one would draw only outlines. They back the month
  // letters and the weekday initials, so they are painted before both.
  c.Brush()->SetStyle(platform::bsSolid);
  Solid(c, pc.MemoColor);  // the button colour
  c.Rectangle(0, 0, R(9 * SX), R(K * 44));
  c.Rectangle(0, 0, R(79 * SX), R(K * 6));
  f->SetColor(base);
  c.Brush()->SetStyle(platform::bsClear);
  auto initial = [](int i) {
    std::string_view n = DayNameText(i + 1);
    return n.empty() ? std::string(" ") : std::string(1, n[0]);
  };
  // Day names count from Monday as 1. In a week starting on Sunday, initial(6) takes column 0 and
  // the rest move right, which puts Monday at 20 units instead of 10.
  if (pc.WeekStartsMonday) {
    for (int i = 1; i <= 7; ++i) c.TextOut(R(SX * (10 * (i - 1) + 10)), 0, initial(i - 1));
  } else {
    c.TextOut(R(10 * SX), 0, initial(6));
    for (int i = 1; i <= 6; ++i) c.TextOut(R(SX * (10 * i + 10)), 0, initial(i - 1));
  }
  // The month's letters run down the left bar, at 7, 18 and 29 pixels at scale 1. The cast to
  // unsigned char is needed because toupper is undefined for negative values other than EOF.
  f->SetName("arial");
  f->SetSize(std::max(1, R(Layout.WindowFontScale * 8 * Switches.FontScale)));
  std::string_view abbr = MonthAbbrevText(cal.Month);
  for (size_t k = 0; k < 3 && k < abbr.size(); ++k)
    c.TextOut(1, R(Layout.SmallCalendarScale * (11 * double(k) + 7)),
              std::string(1, char(std::toupper(static_cast<unsigned char>(abbr[k])))));
  c.Brush()->SetStyle(platform::bsSolid);
}

// The two calendars span 87 to 87 + 89 + 79 = 255 units, so the area leaves 2 units at each side.
// The tops 379 and 309 repeat those in SmallCalendarZone and must change with them.
void FrameSmallCalendars(platform::TCanvas& c) {
  const TPersonalConfig& pc = PersonalConfig;
  const double SX = ScaleX, SY = Layout.ScaleY;
  Solid(c, pc.BackColor);
  if (pc.ScreenState == 1) c.Rectangle(R(85 * SX), R(379 * SY), R(257 * SX), R(430 * SY));
  if (pc.ScreenState == 2) c.Rectangle(R(85 * SX), R(309 * SY), R(257 * SX), R(349 * SY));
}

bool DrawHintStrip(platform::TCanvas& c, int cellHeight, bool printing) {
  const TPersonalConfig& pc = PersonalConfig;
  const int state = pc.ScreenState;
  if (state == 0 || GenLedgerMode || printing || pc.ShowSideCalendars) return false;
  const double SX = ScaleX, SY = Layout.ScaleY;
  const int Y0 = state == 1 ? 379 : 309;
  // Rows are 9 units apart. State 1 shows all four labels, at 13, 22, 31 and 40; state 2 shows
  // only texts 222 and 223, at 15 and 24.
  const int D = state == 1 ? 22 : 15;
  platform::TFont* f = c.Font();
  f->SetName("courier new");
  f->SetPitch(platform::fpFixed);
  f->SetSize(std::max(1, int(std::trunc(Layout.WindowFontScale * 6 * Switches.FontScale))));
  f->SetColor(pc.FrameColor);
  c.Brush()->SetStyle(platform::bsClear);
  c.TextOut(R(100 * SX), R(Y0 * SY), GetText(220));
  // Each text holds two forms of nine characters with one character between them, which is
  // dropped. Padding to 19 first keeps substr(10, 9) from throwing on a short text.
  auto label = [&](int n) {
    std::string t = GetText(n);
    t.resize(19, ' ');
    return pc.EuroTimes ? t.substr(0, 9) : t.substr(10, 9);
  };
  const int x = R(158 * SX);
  if (state == 1) c.TextOut(x, R((Y0 + 13) * SY), label(221));
  c.TextOut(x, R((Y0 + D) * SY), label(222));
  c.TextOut(x, R((Y0 + D + 9) * SY), label(223));
  if (state == 1) c.TextOut(x, R((Y0 + 40) * SY), label(224));
  c.Brush()->SetStyle(platform::bsSolid);

  const int CW = 40;
  const int firstRow = state == 1 ? 0 : 1, lastRow = state == 1 ? 3 : 2;
  for (int u = firstRow; u <= lastRow; ++u) {
    const int Yu = 5 * cellHeight + (state == 1 ? 103 : 96) + 9 * u;
    c.Pen()->SetColor(ModeColor());
    if (Switches.HintStripAlways) {
      c.Brush()->SetStyle(platform::bsClear);
      c.Rectangle(R(SX * (3 * CW + 10)), R(SY * Yu), R(SX * (3 * CW + 34)), R(SY * (Yu + 8)));
      c.Brush()->SetStyle(platform::bsSolid);
    } else {
      for (int k = 1; k <= 24; ++k) {
        const int lx = R(SX * (3 * CW + 10) + k);
        c.MoveTo(lx, R(SY * Yu));
        c.LineTo(lx, R(SY * (Yu + 8)));
      }
    }
  }
  return true;
}

// The difference is 0 on 1 January, hence the + 1: 1 February gives 31 + 1 = 32.
std::string DayOfYearText(int32_t day) {
  return std::to_string(day - DayNumberOfDate(YearOf(day), 1, 1) + 1);
}

bool PaintDayMarker(platform::TCanvas& c, int32_t day, int column, int row, int cellWidth, int cellHeight,
                    bool cellHasPicture) {
  const TPersonalConfig& pc = PersonalConfig;
  if (State.LogMode) return false;
  // In the split states a cell with a picture still gets its number while PicsInSquares is off.
  if (cellHasPicture && (pc.PicsInSquares || pc.ScreenState == 0)) return false;
  const double SX = ScaleX, SY = Layout.ScaleY;
  platform::TFont* f = c.Font();
  f->SetName("courier new");
  f->SetStyle({});
  f->SetPitch(platform::fpFixed);
  f->SetSize(std::max(1, int(std::trunc(Layout.WindowFontScale * 6 * Switches.FontScale))));
  f->SetColor(pc.FrameColor);
  int x = 0, y = 0;
  // State 0 measures from the cell's top, the others from its bottom: for row 2, cellHeight 50 and
  // scale 1, y is 194 in state 0, 224 in state 1 and 222 otherwise.
  switch (pc.ScreenState) {
    case 0: x = R(SX * (column * cellWidth + 28)); y = R(SY * (row * cellHeight + 94)); break;
    case 1: x = R(SX * (column * cellWidth + 17)); y = R(SY * (row * cellHeight + cellHeight + 74)); break;
    default: x = R(SX * (column * cellWidth + 17)); y = R(SY * (row * cellHeight + cellHeight + 72)); break;
  }
  c.Brush()->SetStyle(platform::bsClear);
  c.TextOut(x, y, DayOfYearText(day));
  c.Brush()->SetStyle(platform::bsSolid);
  // Only the size is set for later text; font name, pitch and colour stay the marker's.
  f->SetSize(std::max(1, R(ScreenFontScale * Switches.BaseFontSize * Switches.FontScale)));
  return true;
}

}  // namespace calvenor
