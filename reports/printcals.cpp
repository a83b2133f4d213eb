/*
 * Copies the spooled lines of each day into the boxes of a printed week or month page. Both page
 * routines set up the font, load the days of the range into a TDayCells, work out the position of
 * each box and hand single lines to DrawCellLine. Lines are drawn across neighbouring boxes before
 * moving down, and PrinterPrinting is asked again on the way so that a stopped job ends early. The
 * font of the printer canvas is shared state: the helpers change it, and each page routine leaves
 * it plain and black.
 */
#include "reports/printcals.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/holidays.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listlines.h"
#include "reports/listrun.h"
#include "reports/printservices.h"

namespace calvenor {

using platform::TCanvas;
using platform::TFontStyles;

// A record is fixed columns: text before 216, picture name at 216-223, colour at 224-233, style
// byte at 234. Each length test guards its own field, so a short record keeps the defaults for
// what it lacks, and one of 216 characters or fewer is not cut at all.
TSpoolCell ParseSpoolCell(const std::string& record, size_t cut) {
  TSpoolCell cell;
  std::string text = record;
  if (record.size() > 216) {
    text = record.substr(0, cut);
    cell.Picture = TrimStr(record.substr(216, 8));
  }
  if (record.size() > 224) {
    const std::string color = TrimStr(record.substr(224, 10));
    if (!color.empty()) cell.Color = std::atoi(color.c_str());
    // White text would not show on white paper.
    if (cell.Color == platform::clWhite) cell.Color = platform::clBlack;
  }
  if (record.size() > 234) cell.Style = uint8_t(record[234]);
  // A line of blanks only gives an empty text, which DrawCellLine does not print.
  const size_t end = text.find_last_not_of(' ');
  cell.Text = end == std::string::npos ? std::string() : text.substr(0, end + 1);
  return cell;
}

namespace {

// The spooled lines of the days of one call, each day's file read once.
class TDayCells {
 public:
  TDayCells(int32_t from, int32_t to, size_t cut) : from_(from) {
    for (int32_t d = from; d <= to; ++d) {
      std::vector<std::string> records;
      // A missing or unreadable file leaves the day's boxes blank.
      if (!ReadSpoolFile(DaySpoolPath(d), records).ok()) records.clear();
      std::vector<TSpoolCell> cells;
      cells.reserve(records.size());
      for (const std::string& r : records) cells.push_back(ParseSpoolCell(r, cut));
      // Pushed even when the file could not be read: Day finds a date by its distance from the
      // first one, so each date needs its place.
      days_.push_back(std::move(cells));
    }
  }
  // The date must lie in the range given to the constructor; there is no check here.
  const std::vector<TSpoolCell>& Day(int32_t d) const { return days_[size_t(d - from_)]; }

 private:
  int32_t from_;
  std::vector<std::vector<TSpoolCell>> days_;
};

void FontSetUp() {
  TCanvas* c = PrinterCanvas();
  c->Font()->SetName("courier new");
  c->Font()->SetSize(ListRun.PrintFontSize);
  // Here the font height follows the line spacing instead: a line height of 40 gives 38.
  if (Switches.HolidaysOnPrint) c->Font()->SetHeight(Listing.LineHeight - 2);
  c->Font()->SetPitch(platform::fpFixed);
  c->Font()->SetStyle(TFontStyles{});
  Listing.PrintLineNo = 1;
}

// The symbol `ch` at (x, y) in the colour `color`; the font's style and
// colour are put back.
void Mark(int x, int y, char ch, platform::TColor color) {
  TCanvas* c = PrinterCanvas();
  const TFontStyles kept = c->Font()->Style();
  const platform::TColor keptColor = c->Font()->Color();
  // The symbol is drawn plain, so a bold or struck-out line does not pass its style on to the
  // mark.
  c->Font()->SetStyle(TFontStyles{});
  c->Font()->SetColor(color);
  c->Font()->SetName("symbol");
  c->TextOut(x, y, std::string(1, ch));
  c->Font()->SetName("courier new");
  c->Font()->SetStyle(kept);
  c->Font()->SetColor(keptColor);
}

// The text of a cell line as it fits in `room` pixels of the canvas's
// fixed-pitch font: a one-day entry stays inside its day's box; the bar of
// an entry over several days ("<---...--->", "|---...---|") runs across the
// days it covers, as it was made to.
std::string FitToCell(const std::string& text, int room) {
  // Only the first and last characters decide, so a text such as "<--|" also counts as a bar and
  // is left uncut.
  const bool bar = text.size() >= 2 && (text.front() == '<' || text.front() == '|') &&
                   (text.back() == '>' || text.back() == '|');
  if (bar || room <= 0) return text;
  // One digit stands for every character because the pitch is fixed. The lower limits of 1 prevent
  // a division by zero and keep at least one character: 200 pixels at 12 each hold 16.
  const int cw = std::max(PrinterCanvas()->TextWidth("0"), 1);
  const size_t fits = size_t(std::max(room / cw, 1));
  return text.size() <= fits ? text : text.substr(0, fits);
}

// Line L (1-based) of day d at (x, y) in a box `width` wide; `arrowHere`
// when this slot is where the box shows that the day holds more lines.
void DrawCellLine(const TDayCells& cells, int32_t d, int line, int x, int y, int width, bool arrowHere,
                  const char* pictureTag) {
  const std::vector<TSpoolCell>& day = cells.Day(d);
  // A day with fewer lines than the box simply leaves the rest blank.
  if (line > int(day.size())) return;
  const TSpoolCell& cell = day[size_t(line - 1)];
  TCanvas* c = PrinterCanvas();
  TFontStyles style;
  if (cell.Style & 1) style = style | platform::fsBold;
  if (cell.Style & 2) style = style | platform::fsStrikeOut;
  // The font is changed only where the line needs another one.
  if (!(c->Font()->Style() == style)) c->Font()->SetStyle(style);
  if (c->Font()->Color() != cell.Color) c->Font()->SetColor(cell.Color);
  // The 16 pixels held back allow for the 8 pixel inset at which the callers place the text, and
  // as much again on the right.
  if (!cell.Text.empty()) c->TextOut(x, y, FitToCell(cell.Text, width - 16));
  const int lh = Listing.LineHeight;
  if (arrowHere && int(day.size()) > line) Mark(x + width - lh, y, char(175), PersonalConfig.OddsEndsColor);
  if (cell.Style & 4) Mark(x, y, char(214), PersonalConfig.OddsEndsColor);
  // The picture is stretched to a square one line high at the start of the line, over whatever was
  // drawn there. An exception is reported under pictureTag and the remaining lines still print.
  if (!cell.Picture.empty()) {
    try {
      const std::string name = platform::SafeNamePart(cell.Picture);
      const std::string dir = name.empty() ? std::string() : FindPictureDir(name);
      if (!dir.empty()) {
        platform::TBitmap picture;
        c->Font()->SetColor(platform::clBlack);
        const platform::TRect square{x, y, x + lh, y + lh};
        if (picture.LoadFromFile(platform::JoinPath(dir, name + ".BMP"))) c->StretchDraw(square, picture);
      }
    } catch (const std::exception& e) {
      ShowExceptionError(e, pictureTag);
    }
  }
}

// The holiday symbols of day d from (x, y), each next one `step` pixels on.
void HolidaySymbols(int32_t d, int x, int y, int step) {
  const TPersonalConfig& pc = PersonalConfig;
  if (State.LogMode || !pc.HolidaysOnReports) return;
  // A text that starts with a digit does not count as a named day and gets no symbol.
  auto named = [](const std::string& text) { return !text.empty() && !(text[0] >= '0' && text[0] <= '9'); };
  std::vector<const char*> symbols;
  if (pc.MuslimDates && named(IslamicDate(d))) symbols.push_back("MUSLIM");
  if (pc.JewishDates && named(HebrewDate(d))) symbols.push_back("STARDAVD");
  if (pc.ChristianDates || pc.ChristmasEaster) {
    const std::string text = ChristianHolidays(d);
    if (!text.empty() && text[0] != '<') symbols.push_back("CROSS");
  }
  // Only the symbols that apply take a place, so there are no gaps. A negative step makes the row
  // grow to the left.
  for (const char* s : symbols) {
    DrawPageGlyph(s, x, y, Listing.LineHeight);
    x += step;
  }
}

}  // namespace

void PrintWeekCalendar() {
  if (HuntParams.Destination != 2 || !PrinterPrinting()) return;
  FontSetUp();
  const TPageGeometry g = PageGeometry();
  const int pa = PrintState.PrintAreaHeight, h1 = g.H1(), lh = Listing.LineHeight;
  const int cellLines = Listing.PageLines / 3;
  const int half = int(g.PW * 0.5);
  const int32_t from = Listing.ListFromDate;
  // A last date before the first is raised to it, so at least one day is loaded.
  const int32_t to = std::max(Listing.ListToDate, from);
  const TDayCells cells(from, to, 81);
  struct Place {
    int r, c, h;
  };
  // Days 0 to 5 fill three rows of two boxes: k = 3 gives row 2, column 2. Day 6 shares the box of
  // day 5 and takes its lower half.
  auto place = [&](int k) { return k == 6 ? Place{3, 2, 1} : Place{k / 2 + 1, k % 2 + 1, 0}; };
  auto top = [&](const Place& p) {
    // The lower half starts half a box plus one line further down: with 20 lines of 40 pixels, 11
    // x 40 = 440. The product is formed in 64 bits before the division by 3.
    return int(int64_t(pa - h1) * (p.r - 1) / 3) + h1 + int(p.h * (cellLines * 0.5 + 1) * lh);
  };
  auto draw = [&](int k, int line) {
    const int32_t d = from + k;
    if (d > to) return;
    const Place p = place(k);
    const bool halfBox = k >= 5;
    if (halfBox && !(cellLines * 0.5 - 1 > line)) return;
    if (line == 1) HolidaySymbols(d, half * p.c - lh - 12, top(p) + 9, -(lh + 2));
    const int x = half * (p.c - 1) + 8;
    const int y = top(p) + 1 + int(lh * 1.5) + (line - 1) * lh;
    const bool arrow = halfBox ? line >= cellLines * 0.5 - 2 : line == cellLines;
    DrawCellLine(cells, d, line, x, y, half, arrow, "PW1");
  };
  for (int r = 1; r <= 3; ++r)
    for (int line = 1; line <= cellLines && PrinterPrinting(); ++line)
      for (int k = 2 * (r - 1); k <= 2 * (r - 1) + 1; ++k) draw(k, line);
  // Day 6 lies below day 5 in the same box, so it is drawn after the third row is complete.
  for (int line = 1; line <= cellLines && PrinterPrinting(); ++line) draw(6, line);
  PrinterCanvas()->Font()->SetStyle(TFontStyles{});
  PrinterCanvas()->Font()->SetColor(platform::clBlack);
}

void PrintMonthCalendar(char layout) {
  if (HuntParams.Destination != 2 || !PrinterPrinting()) return;
  FontSetUp();
  const TPageGeometry g = PageGeometry();
  const int pa = PrintState.PrintAreaHeight, h2 = g.H2(), lh = Listing.LineHeight, w7 = g.W7();
  const int cellLines = Listing.PageLines / 6;
  const int32_t from = Listing.ListFromDate;
  const int32_t to = std::max(Listing.ListToDate, from);
  const TDayCells cells(from, to, 216);
  const int u = platform::Printer()->Orientation() == platform::poLandscape ? 62 : 50;
  // The days in reading order from the first day's column; a new row after
  // column 7.
  struct Cell {
    int32_t d;
    int r, c;
  };
  std::vector<Cell> placed;
  int r = layout == 'W' ? PrintState.WeekRowOnPage : 1;
  int c = WeekColumn(from, PersonalConfig.WeekStartsMonday);
  // A first day in column 6 puts the third day in column 1 of the next row. A month of 31 days
  // starting in column 7 takes 1 + 28 + 2 days, which just fills the six rows.
  for (int32_t d = from; d <= to; ++d) {
    placed.push_back({d, r, c});
    if (++c > 7) {
      c = 1;
      ++r;
    }
  }
  size_t i = 0;
  while (i < placed.size() && PrinterPrinting()) {
    const int row = placed[i].r;
    // All days of one row are taken together, so that each text line is drawn across the row
    // before the next one down.
    size_t end = i;
    while (end < placed.size() && placed[end].r == row) ++end;
    const int rowTop = int(int64_t(pa - h2) * (row - 1) / 6) + h2;
    for (size_t j = i; j < end; ++j)
      HolidaySymbols(placed[j].d, w7 * (placed[j].c - 1) + 8, rowTop + 8, lh + 2);
    // The last two lines of the box's share stay unused, as the text starts below the holiday
    // symbols. The arrow can therefore fall only on line cellLines - 2, the last one drawn.
    for (int line = 1; line < cellLines - 1 && PrinterPrinting(); ++line)
      for (size_t j = i; j < end; ++j)
        DrawCellLine(cells, placed[j].d, line, w7 * (placed[j].c - 1) + 8, rowTop + g.dy(u) + (line - 1) * lh, w7,
                     line >= cellLines - 2, "EPMW");
    i = end;
  }
  PrinterCanvas()->Font()->SetStyle(TFontStyles{});
  PrinterCanvas()->Font()->SetColor(platform::clBlack);
}

}  // namespace calvenor
