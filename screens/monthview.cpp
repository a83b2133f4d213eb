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
#include "screens/layout.h"
#include "screens/monthgrid.h"
#include "screens/screenmap.h"
#include "screens/smallcal.h"

namespace calvenor {
namespace {

int R(double v) { return int(std::lround(v)); }
int T(double v) { return int(std::trunc(v)); }

std::string TwoWide(int n) { return n < 10 ? " " + std::to_string(n) : std::to_string(n); }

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
    const int col = cell / 6, row = cell % 6;
    if (!GridCellExists(col, row)) return;
    c.Pen()->SetColor(pc.BackColor);
    c.Brush()->SetColor(pc.BackColor);
    c.Brush()->SetStyle(bsSolid);
    c.Rectangle(R(SX * (col * CW + 6)), R(SY * (row * RH + 90)), R(SX * ((col + 1) * CW)),
                R(SY * ((row + 1) * RH + 84)));
  }
  c.Brush()->SetStyle(bsClear);
  const int numberSize = T(fontScale * wfs * 7);
  const int shown = int(std::max(1L, std::lround(SY * 2.95)));
  const double pct = Switches.CellTextPercent / 100.0;
  {
    const int col = cell / 6, row = cell % 6;
    const int day = g.Days[size_t(cell)], other = g.OtherDays[size_t(cell)];
    if ((day == 0 && other == 0) || State.CompactMode) return;
    font->SetName("arial");
    font->SetStyle({});
    font->SetSize(numberSize);
    font->SetColor(day ? pc.FrameColor : ShadeColor(pc.FrameColor, 0.55));
    c.TextOut(R(SX * (col * CW + CW - 13)), R(SY * (row * RH + 95) - 5), TwoWide(day ? day : other));
    if (day == 0 || !full) return;

    // The day's lines, sorted as the map keeps them.
    const int32_t dayNo = firstDay + day - 1;
    const std::vector<std::string> lines = SortDayLines(dayNo, shown);
    font->SetName("arial");
    font->SetSize(R(ScreenFontScale * pct * 7));
    const double limit = SX * (CW - 10.7);
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::string& rec = lines[k];
      const bool holiday = MonthRecordNo(rec) == kHolidayLineNo;
      const uint8_t status = rec.size() >= 50 ? uint8_t(rec[49]) : 0;
      font->SetColor(holiday ? pc.OddsEndsColor : EventColor(uint8_t(rec.size() >= 49 ? rec[48] : 0)));
      font->SetStyle((status & 2) ? TFontStyles{fsStrikeOut} : TFontStyles{});
      std::string text = rec[6] == 'z' ? " " + rec.substr(7, 35) : rec.substr(6, 36);
      text.erase(text.find_last_not_of(' ') + 1);
      while (!text.empty() && c.TextWidth(text) > limit) text.pop_back();
      const int y = R(SY * (row * RH + 104) + 10.33 * double(k) * pct);
      if (double(k) < double(lines.size()) / pct && (Switches.SmallFonts || k < 3))
        c.TextOut(R(SX * (col * CW + 9)), y, text);
      if (int(k) == shown - 1 && !text.empty())
        DrawEventPicture("DWNARROW", R(SX * (col * CW + 81)) - R(Switches.PaneScale),
                         R(SY * ((row + 1) * RH + 89) - 17 * R(Switches.CellScale)), 7, 9, false, true, false, &c);
      else if (status & 4)
        DrawEventPicture("CHECK", R(SX * (col * CW + 81)), y, 7, 9, false, true, false, &c);
    }
    font->SetStyle({});
  }
}

}  // namespace

TMonthViewSize MonthViewSize(int screenState) {
  if (screenState == 0) return {90, 58};
  if (screenState == 1) return {40, 58};
  return {40, 44};
}

void PaintMonthView(platform::TCanvas& c, int32_t firstDay, const TMonthViewSize& size) {
  using namespace platform;
  const TPersonalConfig& pc = PersonalConfig;
  const double SX = ScaleX, SY = Layout.ScaleY;
  const int CW = size.CellWidth, RH = size.CellHeight;
  const bool full = pc.ScreenState == 0;
  const double fontScale = Switches.FontScale, wfs = Layout.WindowFontScale;
  TFont* font = c.Font();

  // Header strip and the month's title.
  c.Pen()->SetWidth(1);
  c.Pen()->SetColor(ShadedButtonColor());
  c.Brush()->SetColor(ShadedButtonColor());
  const int right = full ? R(SX * 631) - 1 : R(SX * 283);
  if (!State.CompactMode || full) c.Rectangle(R(SX * 3) + 1, R(SY * 26) + 1, right, R(SY * 87) - 1);
  const int year = YearOf(firstDay);
  const int mode = State.LogMode ? 105 : 104;
  const std::string word = GetText(mode).substr(std::min<size_t>(1, GetText(mode).size()), 20);
  const std::string title = Tables.MonthNames[size_t(MonthOf(firstDay) - 1)].str() + " " + std::to_string(year) +
                            " " + word;
  const int centre = full ? 318 : 143;
  if (!State.CompactMode) {
    font->SetName("arial");
    font->SetStyle({fsBold});
    font->SetSize(T(wfs * 9));
    font->SetColor(pc.FrameColor);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(R(SX * centre - T(c.TextWidth(title) / 2.0)), R(SY * 32), title);
  }

  // Weekday names.
  c.Pen()->SetColor(pc.MemoColor);
  c.Brush()->SetColor(pc.MemoColor);
  c.Rectangle(R(SX * 4) + 1, R(SY * 71), full ? R(SX * 631) - 1 : R(SX * 283) - 1, R(SY * 87) - 1);
  c.Pen()->SetColor(ShadedButtonColor());
  for (int i = 1; i <= 6; ++i) {
    c.MoveTo(R(SX * (CW * i + 3)), R(SY * 72));
    c.LineTo(R(SX * (CW * i + 3)), R(SY * 86));
  }
  font->SetName("Arial");
  font->SetStyle({});
  font->SetSize(T(fontScale * wfs * 8));
  c.Brush()->SetStyle(bsClear);
  for (int j = 1; j <= 7; ++j) {
    int n = pc.WeekStartsMonday ? j : j - 1;
    if (n == 0) n = 7;
    const std::string name = Tables.DayNames[size_t(n - 1)].str().substr(0, 3);
    c.TextOut(T(SX * CW * 0.5 - SX * 5) + R(SX * CW * (j - 1)), R(SY * 72), name);
  }

  // The cells.
  const TMonthGridCells g = MonthGridCells(firstDay);
  Tables.MonthGridDays = g.Days;
  c.Pen()->SetColor(pc.BackColor);
  c.Brush()->SetColor(pc.BackColor);
  for (int col = 0; col < 7; ++col)
    for (int row = 0; row < 6; ++row)
      if (GridCellExists(col, row))
        c.Rectangle(R(SX * (col * CW + 6)), R(SY * (row * RH + 90)), R(SX * ((col + 1) * CW)),
                    R(SY * ((row + 1) * RH + 84)));
  for (int cell = 0; cell < kGridCells; ++cell) PaintGridCell(c, firstDay, size, g, cell, false);
  font->SetColor(pc.FrameColor);
  c.Brush()->SetStyle(bsSolid);
}

int GridCellOfDay(int32_t day) {
  const TMonthGridCells g = MonthGridCells(day - DayOf(day) + 1);
  for (int cell = 0; cell < kGridCells; ++cell)
    if (g.Days[size_t(cell)] == DayOf(day)) return cell;
  return -1;
}

platform::IoStatus RepaintDayCells(platform::TCanvas& canvas, const std::vector<int32_t>& days, bool placeAgain) {
  platform::IoStatus st;
  if (days.empty()) return st;
  const int32_t firstDay = days.front() - DayOf(days.front()) + 1;
  const TMonthViewSize size = MonthViewSize(PersonalConfig.ScreenState);
  if (placeAgain && PersonalConfig.ScreenState == 0) {
    // The changed days' lines, placed again from the files through one open set.
    const std::string daf = !Paths.ScreenEventPath.empty() ? Paths.ScreenEventPath.str() : Paths.SchedPath.str();
    const double limit = ScaleX * (size.CellWidth - 15) / (Switches.CellTextPercent / 100.0);
    platform::TFont& font = *canvas.Font();
    auto fits = [&](std::string_view text) {
      font.SetName("arial");
      font.SetSize(R(Switches.FontScale * ScreenFontScale * 7));
      return canvas.TextWidth(std::string(text)) <= limit;
    };
    CalSetReader reader;
    const bool open = !daf.empty() && CalSetExists(daf) && (st = reader.Open(daf, "STB1")).ok();
    const TMonthCellView view = CurrentMonthCellView();
    for (int32_t d : days) {
      std::array<int, 31> counts{};
      BlankDayMapLines(d);
      PlaceHolidayLines(d, 1, counts);
      if (open) {
        const platform::IoStatus placed = PlaceMonthEvents(reader, d, 1, view, fits, counts);
        if (st.ok() && !placed.ok()) st = placed;
      }
      PlaceRecurringEvents(d, 1, view, fits, counts);
    }
    const platform::IoStatus flushed = MonthMap.Flush();
    if (st.ok() && !flushed.ok()) st = flushed;
  }
  const TMonthGridCells g = MonthGridCells(firstDay);
  for (int32_t d : days) {
    const int cell = GridCellOfDay(d);
    if (cell >= 0 && d >= firstDay && d - firstDay < 31) PaintGridCell(canvas, firstDay, size, g, cell, true);
  }
  canvas.Font()->SetColor(PersonalConfig.FrameColor);
  canvas.Brush()->SetStyle(platform::bsSolid);
  return st;
}

platform::IoStatus PaintMonthOf(platform::TCanvas& canvas, int32_t shownDay) {
  const int32_t firstDay = shownDay - DayOf(shownDay) + 1;
  const TMonthViewSize size = MonthViewSize(PersonalConfig.ScreenState);
  platform::IoStatus st;
  if (PersonalConfig.ScreenState == 0) {
    const std::string daf = !Paths.ScreenEventPath.empty() ? Paths.ScreenEventPath.str() : Paths.SchedPath.str();
    std::array<int, 31> counts{};
    const double SX = ScaleX;
    const double limit = SX * (size.CellWidth - 15) / (Switches.CellTextPercent / 100.0);
    platform::TFont& font = *canvas.Font();
    auto fits = [&](std::string_view text) {
      font.SetName("arial");
      font.SetSize(R(Switches.FontScale * ScreenFontScale * 7));
      return canvas.TextWidth(std::string(text)) <= limit;
    };
    CalSetReader reader;
    if (!daf.empty() && CalSetExists(daf)) {
      st = reader.Open(daf, "STB1");
      if (st.ok()) st = PlaceMonthLines(reader, firstDay, CurrentMonthCellView(), fits, counts);
    } else {
      for (int i = 0; i < DaysInMonth(MonthOf(firstDay), YearOf(firstDay)); ++i) BlankDayMapLines(firstDay + i);
    }
  }
  // The measuring above is not part of the picture.
  PaintMonthView(canvas, firstDay, size);
  return st;
}

}  // namespace calvenor
