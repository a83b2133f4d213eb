/*
 * Draws the fixed parts of a report page (frame, rules, day numbers, small month grids, heading
 * lines and column captions), paints the heading of the on-screen list and writes the header lines
 * of the text report. InstallPrintServices hands the page header, text header and page frame to
 * the listing run as steps. The printing routines work out their positions from the printer's page
 * size and check that a job is running before they draw. Canvas font and pen are shared and mostly
 * left as last set, so the order of calls matters. PrintState carries the week row of a six-week
 * page and the position of the month ruler between calls.
 */
#include "reports/printservices.h"

#include <algorithm>
#include <exception>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/eventtypes.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listrun.h"
#include "reports/printgrids.h"
#include "reports/reportfile.h"

namespace calvenor {

// Shared by the drawing steps: MonthRuler moves the ruler fields on while it builds its text,
// PrintEventList stores the height of the print area, and WeekRowOnPage tells the six-week page
// which drawing to leave out after its first row.
TPrintState PrintState;

using platform::TCanvas;
using platform::TFontStyles;

// Read from the printer at each call and not kept, so a new page set-up takes effect with the next
// call.
TPageGeometry PageGeometry() {
  platform::TPrinter* p = platform::Printer();
  return TPageGeometry{p->PageWidth(), p->PageHeight()};
}

bool PrinterPrinting() { return platform::Printer()->Printing(); }
platform::TCanvas* PrinterCanvas() { return platform::Printer()->Canvas(); }

// DayOfWeek7 counts Monday as 1 and Sunday as 7. With Sunday weeks the number moves up by one and
// wraps: Saturday gives 6 + 1 = 7, Sunday gives 7 + 1 = 8 and so column 1.
int WeekColumn(int32_t day, bool mondayFirst) {
  int c = DayOfWeek7(day) + (mondayFirst ? 0 : 1);
  if (c > 7) c -= 7;
  return c;
}

namespace {
// The ruler starts at the time chart's first month; before a chart has been
// laid out, at the first month of the period the report run set.
void ResetRuler() {
  if (Listing.TimeChartMonthStart > 0) {
    PrintState.RulerMonth = MonthOf(Listing.TimeChartMonthStart);
    PrintState.RulerYear = YearOf2(Listing.TimeChartMonthStart);
  } else {
    PrintState.RulerMonth = PrintState.TimeChartStartMonth;
  }
}
}  // namespace

// perChar stands for half the width of a character, so length times perChar is half the text. The
// width is estimated and not measured: with centre 1200, 20 characters and perChar 18 the text
// starts at 1200 - 360 = 840. A text too long for its place starts at 0.
int CentredX(int centre, size_t length, int perChar) {
  return std::max(0, centre - int(length) * perChar);
}

namespace {

// The day in the numeric style ("3/7/05").
std::string Numeric(int32_t day) {
  return FormatNumericDate(day);
}

// Leaves the font colour alone, so a caller that needs black sets it itself.
void Courier(int size, bool bold) {
  TCanvas* c = PrinterCanvas();
  c->Font()->SetName("courier new");
  c->Font()->SetPitch(platform::fpFixed);
  c->Font()->SetSize(size);
  c->Font()->SetStyle(bold ? TFontStyles{platform::fsBold} : TFontStyles{});
}

// Bold only while the printed captions are bold ("/NB" clears it).
TFontStyles BoldIfSet() { return Switches.DrawFontBold ? TFontStyles{platform::fsBold} : TFontStyles{}; }

// Draws with the pen as it stands; width and colour come from the caller.
void Rule(int x1, int y1, int x2, int y2) {
  PrinterCanvas()->MoveTo(x1, y1);
  PrinterCanvas()->LineTo(x2, y2);
}

std::string MonthName(int month) { return TrimStr(MonthNameText(month)); }
std::string MonthAbbrev(int month) { return TrimStr(MonthAbbrevText(month)); }

// The report heading `h` of the personal record up to its first "//".
std::string Heading(std::string_view h) {
  const size_t cut = h.find("//");
  return std::string(cut == std::string_view::npos ? h : h.substr(0, cut));
}

// The people and project parts of a period line (with text 32, without a
// leading "&").
std::string FilterParts() {
  std::string s;
  // A group code takes precedence over the employees, whose list is cut to 12 characters to keep
  // the line short.
  if (!HuntParams.GroupCode.empty())
    s += " " + GetText(32) + " " + HuntParams.GroupCode.str();
  else if (!HuntParams.Employees.empty())
    s += " " + GetText(32) + " " + HuntParams.Employees.str().substr(0, 12);
  auto id = [](std::string v) {
    if (!v.empty() && v[0] == '&') v.erase(0, 1);
    return v;
  };
  // Ledger mode shows the account and the other modes the project, so at most one part in brackets
  // is added.
  if (!HuntParams.ProjectId.empty() && !GenLedgerMode)
    s += " (" + GetText(32) + " " + id(HuntParams.ProjectId.str()) + ")";
  if (!HuntParams.Account.empty() && GenLedgerMode)
    s += " (" + GetText(32) + " " + id(HuntParams.Account.str()) + ")";
  return s;
}

// The offset of the frame (type 10: the month grid fills the upper part).
int FrameOffset(const TPageGeometry& g) { return ReportType() == hrMonthShortPages ? int(g.PH / 1.93) : 0; }
// The offset of the header, captions and listing of type 10.
int HeaderOffset(const TPageGeometry& g) { return ReportType() == hrMonthShortPages ? int(g.PH * 0.5) : 0; }

// Numbers the cells in the font the caller has set. The month page counts n from 1 and so needs a
// list that starts on the first of the month: if that is a Wednesday in Monday weeks, c0 is 3, the
// first row holds 1 to 5 and the second starts with 6. The six-week page fills its rows with dates
// instead.
void DayNumbers(const TPageGeometry& g, int pa) {
  const int32_t from = Listing.ListFromDate;
  const TPersonalConfig& pc = PersonalConfig;
  const int c0 = WeekColumn(from, pc.WeekStartsMonday);
  const int days = DaysInMonth(MonthOf(from), YearOf(from));
  const int perChar = int(g.PH / 83);
  // Julian numbers: days of the year and week numbers (month page only).
  const bool julian = ReportType() == hrMonthCalendar && (!pc.JulianDates.empty() || pc.JulianWeeks);
  const int32_t y1 = DayNumberOfDate(YearOf(from), 1, 1);
  // Becomes the first day of the week that holds 1 January, which makes that week number 1 however
  // few of its days lie in the new year. If 1 January is a Wednesday, the base is two days earlier
  // with Monday weeks and three with Sunday weeks; if it is a Sunday in Sunday weeks, the added 7
  // keeps the base on that day.
  int32_t weekBase = y1;
  if (pc.WeekStartsMonday)
    weekBase = y1 - DayOfWeek7(y1) + 1;
  else
    weekBase = y1 - DayOfWeek7(y1) + (DayOfWeek7(y1) == 7 ? 7 : 0);
  // Kept because the Julian text below is printed at three quarters of the list's size, and the
  // next day number needs the old size again.
  const int dayNumberSize = PrinterCanvas()->Font()->Size();
  int n = 1;
  for (int r = 0; r < 6 && PrinterPrinting(); ++r) {
    for (int c = r == 0 ? c0 : 1; c <= 7 && PrinterPrinting(); ++c, ++n) {
      std::string text;
      // Characters to keep free left of the cell's right edge: two for a bare day number, seven
      // for a number with the month's short name.
      int w = 2;
      if (ReportType() == hrMonthCalendar) {
        // The month page ends with its last day; the cells left over stay empty for the
        // neighbouring months.
        if (n > days) return;
        text = RightCut(std::to_string(n), 2);
      } else {
        // Counts from column 1, so the dates are right when the list starts on the first day of a
        // week.
        const int32_t d = from + 7 * r + c - 1;
        text = RightCut(std::to_string(DayOf(d)), 2) + " " + MonthAbbrev(MonthOf(d));
        w = 7;
      }
      // Multiplying before dividing keeps the rounding from adding up over the rows: a height of
      // 1000 gives tops at 0, 166, 333, 500, 666 and 833.
      const int cellTop = g.H2() + int(int64_t(pa - g.H2()) * r / 6);
      // On a six-week page the numbers of all six rows go out together with the first week row;
      // later rows would print them over again.
      if (ReportType() == hrMonthCalendar || PrintState.WeekRowOnPage == 1)
        PrinterCanvas()->TextOut(std::max(0, c * g.W7() - perChar * w - 10), cellTop + g.dy(3), text);
      if (julian) {
        const int32_t d = from + n - 1;
        std::string j;
        if (!pc.JulianDates.empty()) j = GetText(763) + " " + std::to_string(d - y1 + 1);
        // The week number stands at days in the first column, so a first row that begins later in
        // the week has none.
        const bool firstColumn = DayOfWeek7(d) == (pc.WeekStartsMonday ? 1 : 7);
        if (pc.JulianWeeks && firstColumn)
          j += (j.empty() ? "" : ", ") + GetText(764) + " " + std::to_string((d - weekBase) / 7 + 1);
        if (!j.empty()) {
          PrinterCanvas()->Font()->SetSize(int(ListRun.PrintFontSize * 0.75));
          PrinterCanvas()->TextOut(g.W7() * (c - 1) + 5, g.H2() + g.dy(1) + int((pa - g.H2()) * r / 6.0 + 2), j);
          PrinterCanvas()->Font()->SetSize(dayNumberSize);
        }
      }
    }
  }
}

}  // namespace


// Prints no events, but the page's frame with the rules and fixed captions of the report type.
// Does nothing unless a print job is running.
void PrintEventList() {
  if (!PrinterPrinting()) return;
  const TPageGeometry g = PageGeometry();
  TCanvas* c = PrinterCanvas();
  c->Pen()->SetWidth(3);
  c->Pen()->SetColor(platform::clBlack);
  const int off = FrameOffset(g);
  // A short page uses 45 percent of the height. Type 10 relies on it because its frame starts
  // lower: at a page height of 3300 the offset is 1709 and the area 1485, so the frame ends at
  // 3192. With the full height it would run off the page.
  const int pa = HuntParams.ShortPage == 1 ? int(g.PH * 0.45) : g.PH;
  PrintState.PrintAreaHeight = pa;
  // The first point is given again at the end to close the frame.
  c->Polyline({{1, off + 1}, {g.PW - 4, off + 1}, {g.PW - 4, off + pa - 2}, {1, off + pa - 2}, {1, off + 1}});
  if (Switches.TinyPrint) {
    c->Font()->SetSize(5);
    c->Font()->SetStyle(TFontStyles{});
    // Black, whatever colour the page's last line was printed in.
    c->Font()->SetColor(platform::clBlack);
    const std::string stamp = Paths.ProgramTitle.str() + "  " + Numeric(State.Today) + ", " +
                              FormatTime(LocalTimeHHMM(), true, true, false);
    c->TextOut(g.PW - 8 - c->TextWidth(stamp), 4, stamp);
  }
  const int h1 = g.H1(), h2 = g.H2();
  switch (ReportType()) {
    case hrWeekPages: {
      c->Font()->SetSize(11);
      c->Font()->SetStyle(BoldIfSet());
      const int half = int(g.PW * 0.5);
      Rule(half, h1, half, pa);
      for (int i = 1; i <= 2; ++i) Rule(0, h1 + int(int64_t(pa - h1) * i / 3), g.PW - 4, h1 + int(int64_t(pa - h1) * i / 3));
      // Seven days share six cells, so the right cell of the bottom band is halved; 5/6 is the
      // middle between 2/3 and the lower edge.
      const int lower = h1 + int(int64_t(pa - h1) * 5 / 6);
      Rule(half, lower, g.PW - 4, lower);
      for (int k = 0; k <= 6 && PrinterPrinting(); ++k) {
        const int32_t d = Listing.ListFromDate + k;
        const std::string caption =
            TrimStr(DayNameText(DayOfWeek7(d))) + ", " + FormatDate(d, true, false);
        // The days run across and then down: k = 3 gives column 1 and band 1, the right cell of
        // the middle band. The seventh day goes below the sixth in the halved cell.
        if (k < 6)
          c->TextOut((k % 2) * half + g.dx(8) + 1, h1 + g.dy(2) + int(int64_t(pa - h1) * (k / 2) / 3), caption);
        else
          c->TextOut(g.dx(8) + half, h1 + g.dy(2) + int(int64_t(pa - h1) * 5 / 6), caption);
      }
      break;
    }
    case hrMonthCalendar:
    case hrSixWeekCalendar: {
      c->Font()->SetSize(HuntParams.PrintSize > 0 ? 11 : 9);
      const int w7 = g.W7();
      const int openTop = pa - int((pa - g.PH / 8.2) / 6);
      // On the month page the rules from the third on stop at the bottom row. A month reaches at
      // most cell 37, when 31 days start in column 7, so its sixth row needs two columns and the
      // rest is free for the two small months.
      for (int k = 1; k <= 6; ++k) Rule(k * w7, h2, k * w7, ReportType() == hrMonthCalendar && k >= 3 ? openTop : pa);
      for (int j = 1; j <= 5; ++j) {
        const int y = h2 + int(int64_t(pa - h2) * j / 6);
        Rule(0, y, g.PW - 4, y);
      }
      // Has to come before the font is made smaller for the neighbouring months, as it prints in
      // the current size.
      DayNumbers(g, pa);
      if (ReportType() == hrMonthCalendar) {
        // The months before and after, in the open cells of the bottom row.
        const bool shortPage = HuntParams.ShortPage != 0;
        c->Font()->SetSize(shortPage ? 6 : 7);
        c->Font()->SetStyle(BoldIfSet());
        const int u = shortPage ? g.dy(30) : g.dy(38);
        const double f = HuntParams.Landscape == 1 ? 1.0 : shortPage ? 0.75 : 1.3;
        // The line spacing of a small month, which takes eight lines: the name, the weekday
        // letters and six rows of days.
        const int step = int(f * u);
        const int y = h2 + 1 + (shortPage ? 0 : u) + int(int64_t(pa - h2) * 5 / 6) + 2;
        // Plain day arithmetic finds both neighbours and carries over the turn of the year: the
        // day before the first lies in the month before, and the first plus the length of the
        // month is the first of the next.
        const int32_t first = Listing.ListFromDate - DayOf(Listing.ListFromDate) + 1;
        const int32_t before = first - 1;
        const int32_t next = first + DaysInMonth(MonthOf(first), YearOf(first));
        PrintMonthHeader(y, int(g.PW * 3 / 7.0), before - DayOf(before) + 1, step, PersonalConfig.WeekStartsMonday);
        // PrintMonthHeader takes bold off the font and leaves it off, so it is set again for the
        // second month.
        c->Font()->SetStyle(BoldIfSet());
        PrintMonthHeader(y, int(g.PW * 5 / 7.0), next, step, PersonalConfig.WeekStartsMonday);
      }
      break;
    }
    case hrYearCalendars:
      Rule(0, int(g.PH * 0.5), g.PW, int(g.PH * 0.5));
      Rule(int(g.PW * 0.5), 0, int(g.PW * 0.5), g.PH);
      break;
    case hrStaffGrid: {
      // A rule before each hour column of the rows and after the last, at
      // the rows' font size.
      Courier(ListRun.PrintFontSize, false);
      // At least 1, so that a measured width of 0 does not put the hour rules on top of each
      // other.
      const int cw = std::max(c->TextWidth("0"), 1);
      c->Pen()->SetWidth(3);
      for (int k = 0; k <= StaffGridHours(); ++k) {
        const int x = StaffHourRuleX(g.dx(4), cw, k);
        Rule(x, h2, x, g.PH - 2);
      }
      break;
    }
    case hrStaffGridTwoColumns:
    case hrMonthShortPages:
      c->Font()->SetSize(11);
      c->Font()->SetStyle(BoldIfSet());
      Rule(int(g.PW * 0.5), off + h2, int(g.PW * 0.5), off + pa);
      break;
    case hrStaffGridThreeColumns:
      c->Font()->SetSize(11);
      c->Font()->SetStyle(BoldIfSet());
      for (int k = 1; k <= 2; ++k) Rule(k * (g.PW / 3), h2, k * (g.PW / 3), pa);
      Rule(1, int(g.PH * 0.67), g.PW / 3, int(g.PH * 0.67) - 5);
      break;
    default:
      break;
  }
}

// Prints the month that holds the given day as a small grid, four characters to a day, which lines
// up in a fixed-pitch font. A room above 0 shrinks the font until 28 characters fit, down to size
// 4, where it stops even if they don't. The size is put back at the end, but bold stays off.
void PrintMonthHeader(int y, int x, int32_t day, int step, bool mondayFirst, int room) {
  if (!PrinterPrinting()) return;
  TCanvas* c = PrinterCanvas();
  const int size = c->Font()->Size();
  if (room > 0)
    for (int s = size; s > 4 && c->TextWidth(std::string(28, '0')) > room;) c->Font()->SetSize(--s);
  const int month = MonthOf(day), year = YearOf(day);
  c->TextOut(x, y, "   " + UpperCaseStr(MonthName(month)));
  std::string letters;
  for (int col = 1; col <= 7; ++col) {
    // Column 1 is Monday with Monday weeks, else Sunday.
    int dow = mondayFirst ? col : (col == 1 ? 7 : col - 1);
    const std::string name = TrimStr(DayNameText(dow));
    letters += RightCut(name.substr(0, 1), 4);
  }
  c->TextOut(x, y + step, letters);
  TFontStyles st = c->Font()->Style();
  c->Font()->SetStyle(st >> platform::fsBold);
  const int32_t first = day - DayOf(day) + 1;
  const int c0 = WeekColumn(first, mondayFirst);
  const int days = DaysInMonth(month, year);
  // Blanks for the days before the first: a month that starts in column 3 gets 8, and its 1 then
  // stands in the third group of four.
  std::string row(size_t(4 * (c0 - 1)), ' ');
  int col = c0, r = 0, d = 1;
  std::vector<std::string> rows;
  while (d <= days) {
    row += RightCut(std::to_string(d), 4);
    ++d;
    if (++col > 7) {
      rows.push_back(row);
      row.clear();
      col = 1;
    }
  }
  // A month that ends in column 7 has already stored its last row and left this one empty.
  if (!row.empty()) rows.push_back(row);
  // The number of rows varies: 28 days from column 1 fill four, 31 days from column 7 fill six.
  // Missing rows are printed as empty text.
  for (r = 0; r < 6; ++r) c->TextOut(x, y + 2 * step + r * step, r < int(rows.size()) ? rows[size_t(r)] : std::string());
  c->Font()->SetSize(size);
}

// Builds the line of month names over the time chart and changes the ruler's month and year on the
// way, so callers run ResetRuler first. Months count as 30.25 days. At one day per character the
// first mark takes columns 0 to 3, and the next comes at column 30, where 31 first exceeds 30.25;
// the boundary then moves to 60.5.
std::string MonthRuler() {
  // Keeps the month in the range that has a name, even if no period has set it yet.
  PrintState.RulerMonth = std::clamp(PrintState.RulerMonth, 1, 12);
  std::string s = RightCut("|", Listing.TimeChartIndent) + MonthAbbrev(PrintState.RulerMonth);
  PrintState.RulerColumn = 4;
  double boundary = 30.25;
  // Stops four columns before the end so that a last mark and its month name still fit in the
  // width.
  while (PrintState.RulerColumn < Listing.TimeChartWidth - 4) {
    if (double(Listing.TimeChartDaysPerChar) * (PrintState.RulerColumn + 1) > boundary) {
      if (++PrintState.RulerMonth == 13) {
        PrintState.RulerMonth = 1;
        // The year has two digits, so 99 is followed by 0.
        if (++PrintState.RulerYear == 100) PrintState.RulerYear = 0;
      }
      s += "|" + MonthAbbrev(PrintState.RulerMonth);
      boundary += 30.25;
      // A mark with its name takes four columns, three here and one below, which counts on
      // abbreviations of three letters.
      PrintState.RulerColumn += 3;
    } else {
      s += " ";
    }
    ++PrintState.RulerColumn;
  }
  return s;
}

// The three-column page keeps the staff rows in its left third; in the other layouts their column
// ends at the page's right edge.
int StaffColumnRight() {
  const TPageGeometry g = PageGeometry();
  return ReportType() == hrStaffGridThreeColumns ? g.PW / 3 - 2 : g.PW - 6;
}

// Finds the largest size, from the current one down to 4, at which the given number of characters
// fits between left and the column's end. It measures zeros, which stand for other characters in a
// fixed-pitch font, and puts the font back, so the caller has to set the returned size. At 4 the
// text may still be too wide.
int StaffColumnFontSize(int left, size_t columns) {
  TCanvas* c = PrinterCanvas();
  const int size = c->Font()->Size();
  const int room = StaffColumnRight() - left;
  int fitted = size;
  while (fitted > 4 && c->TextWidth(std::string(columns, '0')) > room) c->Font()->SetSize(--fitted);
  c->Font()->SetSize(size);
  return fitted;
}

void SetPrintFonts() {
  // Destination 2 is the printer; the screen list and the text file set up their own captions.
  if (HuntParams.Destination != 2 || !PrinterPrinting()) return;
  const TPageGeometry g = PageGeometry();
  const int off = HeaderOffset(g);
  Courier(ListRun.PrintFontSize, false);
  if (HuntParams.WideLayout == 0) {
    const bool euro = PersonalConfig.EuroTimes != 0;
    // The range spans types 8 to 11 and depends on the order of the report type values.
    if (ReportType() >= hrStaffGridTwoColumns && ReportType() <= hrColumnPerPerson) {
      PrinterCanvas()->Font()->SetStyle(BoldIfSet());
      // In types 8 and 10 the staff rows stand in the right half of the page, in the others they
      // begin at the left edge.
      const int left = ReportType() == hrStaffGridTwoColumns || ReportType() == hrMonthShortPages ? int(g.PW * 0.5) : 0;
      // The hour scale takes the staff rows' size and is cut where their
      // column ends, so it runs neither over the frame nor into the next
      // column.
      std::string scale = GetText(euro ? 756 : 757);
      if (ReportType() != hrColumnPerPerson) {
        PrinterCanvas()->Font()->SetSize(StaffColumnFontSize(left + g.dx(10), platform::Printer()->Orientation() ==
                                                                              platform::poLandscape ? 68 : 62));
        while (!scale.empty() && PrinterCanvas()->TextWidth(scale) > StaffColumnRight() - left - g.dx(20)) scale.pop_back();
      }
      PrinterCanvas()->TextOut(left + g.dx(20), off + int(g.PH * 0.1) + g.dy(18), scale);
    } else {
      PrinterCanvas()->TextOut(g.dx(20), int(g.PH * 0.1), GetText(euro ? 602 : 601));
    }
  }
  // The hour scale may have been fitted to a smaller size, so the size for the lines that follow
  // is set again.
  PrinterCanvas()->Font()->SetSize(ListRun.PrintFontSize);
}

namespace {

// True during a print job if the run goes to the printer, or if ListPrintActive is set for a run
// with another destination.
bool HeaderActs() { return PrinterPrinting() && (HuntParams.Destination == 2 || PrintState.ListPrintActive); }

}  // namespace

// Draws the page number for the listing types, the rules at H1 and H2 and up to three centred
// lines. It leaves the font on bold Arial, so what prints next has to choose its own.
void PrintPageHeader() {
  if (!HeaderActs()) return;
  const TPageGeometry g = PageGeometry();
  TCanvas* c = PrinterCanvas();
  const int type = ReportType();
  const int off = HeaderOffset(g);
  Courier(ListRun.PrintFontSize, false);
  c->Font()->SetColor(platform::clBlack);
  if (type == hrListing || type == hrLogListing || type == hrStaffGrid || type == hrListingWithTimeChart || (type >= hrBlankForm && type <= hrPlainLogListing))
    c->TextOut(10, 10, GetText(725) + " " + std::to_string(platform::Printer()->PageNumber()));
  c->Pen()->SetWidth(3);
  if (type != hrCategoryStatement) Rule(0, off + g.H1(), g.PW - 4, off + g.H1());
  if (type != hrWeekPages) Rule(0, off + g.H2(), g.PW - 4, off + g.H2());
  // Later week rows of a six-week page draw the rules again but not the heading lines, which the
  // page already has.
  if (type == hrSixWeekCalendar && PrintState.WeekRowOnPage != 1) return;
  c->Font()->SetName("Arial");
  c->Font()->SetPitch(platform::fpDefault);
  c->Font()->SetStyle(TFontStyles{platform::fsBold});
  c->Font()->SetSize(HuntParams.Landscape == 1 ? 12 : 15);
  const int perChar = int(g.PH / 180);
  const int centre = int(g.PW * 0.5);
  const std::string fullHeading = PersonalConfig.ReportHeading.str();
  const std::string heading = Heading(fullHeading);
  c->TextOut(CentredX(centre, heading.size(), perChar), off + int(g.PH * 0.005), heading);
  std::string line2;
  if (type >= hrStaffGridTwoColumns && type <= hrColumnPerPerson) {
    line2 = GetText(759);
  } else if (type == hrMonthCalendar) {
    // Two-digit years up to 80 count as 20xx and later ones as 19xx: 5 belongs to 2005, 80 to 2080
    // and 81 to 1981.
    const int yy = YearOf2(Listing.ListFromDate);
    line2 = MonthName(MonthOf(Listing.ListFromDate)) + " " + (yy <= 80 ? "20" : "19") + ZeroPad(std::to_string(yy), -2);
  } else {
    line2 = Paths.HuntTemplateName.str();
  }
  // The heading's tail after the first "//" holds switches: "//2" drops the second line and "//3"
  // the third. A heading of "Office//2//3" prints "Office" alone.
  if (fullHeading.find("//2") == std::string::npos)
    c->TextOut(CentredX(centre, line2.size(), perChar), off + int(g.PH * 0.03125), line2);
  std::string line3;
  // Month and six-week pages get no period here, so their third line consists of the filter parts
  // and stays empty without a filter.
  if (type == hrBlankForm)
    line3 = Numeric(State.Today);
  else if (type >= hrStaffGridTwoColumns && type <= hrColumnPerPerson)
    line3 = GetText(752) + " " + FormatDate(State.Today, true, true);
  else if (type != hrMonthCalendar && type != hrSixWeekCalendar)
    line3 = Numeric(Listing.ListFromDate) + " - " + Numeric(Listing.ListToDate);
  line3 += FilterParts();
  if (type != hrPlainListing && fullHeading.find("//3") == std::string::npos)
    c->TextOut(CentredX(centre, line3.size(), perChar), off + int(g.PH / 17), line3);
}

// Prints the column captions for the report type, most of them at a tenth of the page height.
// Chooses its font afresh, since PrintPageHeader runs just before it, and ends with a plain style.
void PrintReportTitle() {
  if (!HeaderActs()) return;
  const int type = ReportType();
  if (type == hrYearCalendars || type == hrStaffGrid || type == hrCategoryStatement || type >= hrEventExport) return;
  // A six-week page gets its weekday captions once, with its first row.
  if (type == hrSixWeekCalendar && PrintState.WeekRowOnPage != 1) return;
  const TPageGeometry g = PageGeometry();
  TCanvas* c = PrinterCanvas();
  const int off = HeaderOffset(g);
  Courier(type == hrWeeklySheet ? 10 : 12, false);
  c->Font()->SetStyle(BoldIfSet());
  // Without this the ruler of a page would go on from the month where the one before it ended.
  ResetRuler();
  const int perChar = int(g.PH / 180);
  auto centred = [&](int centre, int y, const std::string& text) {
    c->TextOut(CentredX(centre, text.size(), perChar), y, text);
  };
  // Just under 67 percent of the height, for the lower section of a divided page: at a height of
  // 3228 it is 2162.76 + 5, cut to 2167.
  const int yLower = int(g.PH * 0.67 + g.PH * 5 / 3228.0);
  switch (type) {
    case hrMonthCalendar:
    case hrSixWeekCalendar: {
      c->Font()->SetSize(HuntParams.Landscape == 1 ? 9 : 12);
      const int perDayChar = int(g.PH / 83);
      for (int i = 1; i <= 7; ++i) {
        const int dow = PersonalConfig.WeekStartsMonday ? i : (i == 1 ? 7 : i - 1);
        const std::string name = TrimStr(DayNameText(dow));
        // The middle of column i less half the name. With a width of 1400 and a height of 2000,
        // column 3 has its middle at 100 + 400 = 500, and a name of nine letters starts at 500 - 4
        // * 24 = 404.
        const int x = g.PW / 14 + int(g.PW * (i - 1) / 7.0) - int(name.size() / 2) * perDayChar;
        c->TextOut(std::max(0, x), int(g.PH / 9.8), name);
      }
      break;
    }
    case hrListingWithTimeChart:
      // In the type of the chart's lines (bold as set above), so that each
      // month stands over the chart's columns of its days.
      SetPaperLineFont();
      c->TextOut(g.dx(4), int(g.PH * 0.1), MonthRuler());
      break;
    case hrStaffGridTwoColumns:
    case hrMonthShortPages:
      c->Font()->SetSize(HuntParams.Landscape == 1 ? 9 : 12);
      centred(g.dx(8) + int(g.PW * 0.25), off + int(g.PH * 0.1), GetText(753));
      if (!HuntParams.ShortPage) centred(g.dx(8) + int(g.PW * 0.75), yLower, GetText(758));
      break;
    case hrStaffGridThreeColumns:
      c->Font()->SetSize(9);
      centred(g.dx(8) + int(g.PW * 0.5), int(g.PH * 0.1), GetText(753));
      centred(g.dx(8) + int(g.PW * 0.82), int(g.PH * 0.1), GetText(755));
      centred(g.dx(8) + int(g.PW * 0.17), yLower, GetText(754));
      centred(g.dx(8) + int(g.PW * 0.82), int(g.PH * 0.5 + g.PH * 5 / 3228.0), GetText(758));
      break;
    case hrBlankForm:
      c->TextOut(g.dx(4), int(g.PH * 0.1), GetText(708));
      break;
    case hrPlainListing:
      c->TextOut(g.dx(4), off + int(g.PH * 0.1), GetText(1064));
      break;
    case hrWeeklySheet:
      c->TextOut(g.dx(4), off + int(g.PH * 0.1), GetText(1195));
      break;
    case hrListing:
    case hrLogListing:
    case hrColumnPerPerson:
    case hrQuickLocate: {
      // Ledger mode decides first, then log mode; within log mode hrListing has a caption of its
      // own.
      const int text = GenLedgerMode ? 1001 : !State.LogMode ? 706 : type == hrListing ? 1284 : 707;
      c->TextOut(g.dx(4), off + int(g.PH * 0.1), GetText(text));
      break;
    }
    default:
      break;
  }
  c->Font()->SetStyle(TFontStyles{});
}

// Writes the header of a run into the text file, which is destination 3. The period and filters
// follow the printed heading, but without text 32 before the names.
void WriteReportHeader(int32_t fromDay, int32_t toDay) {
  if (HuntParams.Destination != 3) return;
  const int type = ReportType();
  // The export types get no heading, so their files start with the data.
  if (type >= hrEventExport && type <= hrCsvExport) return;
  const int width = type == hrStaffGrid ? 120 : 80;
  auto centred = [&](const std::string& text) {
    // With a width of 80 and a text of 21 characters this gives 40 - 10 = 30 blanks. A text wider
    // than the line gives a negative number, which is raised to 0 below.
    const int pad = int(width * 0.5 - int(text.size() * 0.5));
    ReportTextFile.WriteLine(std::string(size_t(std::max(0, pad)), ' ') + text);
  };
  centred(PersonalConfig.ReportHeading.str());
  centred(Paths.HuntTemplateName.str());
  std::string period = type == hrBlankForm ? Numeric(State.Today) : Numeric(fromDay) + " - " + Numeric(toDay);
  if (!HuntParams.GroupCode.empty())
    period += " " + HuntParams.GroupCode.str();
  else if (!HuntParams.Employees.empty())
    period += " " + HuntParams.Employees.str().substr(0, 12);
  if (!HuntParams.ProjectId.empty() && !GenLedgerMode) period += " (" + HuntParams.ProjectId.str() + ")";
  if (!HuntParams.Account.empty() && GenLedgerMode) period += " (" + HuntParams.Account.str() + ")";
  centred(period);
  const std::string dashes(size_t(width), '-');
  ReportTextFile.WriteLine(dashes);
  const bool euro = PersonalConfig.EuroTimes != 0;
  ResetRuler();
  switch (type) {
    case hrStaffGrid: ReportTextFile.WriteLine(euro ? GetText(419) + GetText(420) : GetText(417) + GetText(418)); break;
    case hrListingWithTimeChart: ReportTextFile.WriteLine(MonthRuler()); break;
    case hrBlankForm: ReportTextFile.WriteLine(GetText(708)); break;
    case hrPlainListing: ReportTextFile.WriteLine(GetText(1064)); break;
    case hrWeeklySheet: ReportTextFile.WriteLine(GetText(1190)); break;
    case hrWeekPages: case hrMonthCalendar: case hrSixWeekCalendar: case hrCategoryStatement: case hrPlainLogListing: break;
    default: ReportTextFile.WriteLine(GetText(GenLedgerMode ? 1001 : State.LogMode ? 707 : 706));
  }
  // The calendar pages and the plain log listing have no caption, so there two lines of dashes
  // follow each other; the category statement has one.
  if (type != hrCategoryStatement) ReportTextFile.WriteLine(dashes);
}

// Draws the named picture into a square as high as the line, stretched whatever its own
// proportions. An empty name, an unknown picture or a file that does not load leaves the place
// blank.
void DrawPageGlyph(std::string_view name, int x, int y, int lineHeight) {
  const std::string glyph = platform::SafeNamePart(TrimStr(name.substr(0, 8)));
  if (glyph.empty()) return;
  const std::string dir = FindPictureDir(glyph);
  if (dir.empty()) return;
  try {
    TCanvas* c = PrinterCanvas();
    c->Font()->SetColor(platform::clBlack);
    const platform::TRect square{x, y, x + lineHeight, y + lineHeight};
    platform::TBitmap picture;
    if (picture.LoadFromFile(platform::JoinPath(dir, glyph + ".BMP"))) c->StretchDraw(square, picture);
  } catch (const std::exception& e) {
    // Reported here and not passed on, so a bad picture does not end the printing of the page.
    ShowExceptionError(e, "LSSGLY");
  }
}

// Puts the caption into the strip that DrawListHeader has framed between 60 and 80, in the font
// set there. The staff grid has no text in the list above and draws its own caption.
void DrawListCaption(TCanvas& canvas) {
  ResetRuler();
  const int type = ReportType();
  std::string text;
  if (type == hrListing || type == hrLogListing || type == hrBlankForm || type == hrQuickLocate)
    text = GetText(GenLedgerMode ? 1001 : !State.LogMode ? 706 : type == hrListing ? 1284 : 707);
  else if (type == hrListingWithTimeChart)
    text = MonthRuler();
  else if (type == hrPlainListing)
    text = GetText(1064);
  else if (type == hrWeeklySheet)
    text = GetText(1190);
  if (!text.empty()) canvas.TextOut(2, 63, text);
  if (type == hrStaffGrid) DrawStaffCaption(canvas);
}

// Sets font and brush itself, so it does not depend on what was painted before, and ends at size
// 10 for the lines after it.
void DrawStaffCaption(TCanvas& canvas) {
  const bool euro = PersonalConfig.EuroTimes != 0;
  canvas.Font()->SetName("courier new");
  canvas.Brush()->SetColor(platform::clBtnFace);
  canvas.Font()->SetPitch(platform::fpFixed);
  canvas.Font()->SetStyle(TFontStyles{});
  if (HuntParams.WideLayout) {
    canvas.Font()->SetSize(ScaledFontSize(9));
    canvas.TextOut(5, 64, euro ? GetText(419) + GetText(420) : GetText(417) + GetText(418));
  } else {
    canvas.Font()->SetSize(ScaledFontSize(10));
    canvas.TextOut(5, 62, GetText(euro ? 602 : 601));
  }
  canvas.Font()->SetSize(ScaledFontSize(10));
}

// Clears and repaints the top 80 units of the list window. The order counts: the background first,
// then the centred lines in Arial, then the fixed-pitch font that the captions need to stand over
// their columns.
void DrawListHeader(TCanvas& canvas, int width) {
  const TPersonalConfig& pc = PersonalConfig;
  canvas.Brush()->SetColor(platform::clBtnFace);
  canvas.Pen()->SetColor(platform::clBtnFace);
  canvas.FillRect(platform::TRect{0, 0, width + 6, 80});
  const int32_t view = GenLedgerMode ? pc.LedgerGridColor : State.LogMode ? pc.LogGridColor : pc.GridColor;
  canvas.Pen()->SetColor(view);
  if (ReportType() != hrCategoryStatement && ReportType() != hrPlainLogListing) canvas.Rectangle(0, 60, width - 2, 80);
  auto centred = [&](int y, const std::string& text) {
    // Centred on 320 whatever the width of the window. A text 700 wide would start at -30 and is
    // moved to 0.
    canvas.TextOut(std::max(0, 320 - int(canvas.TextWidth(text) * 0.5)), y, text);
  };
  canvas.Font()->SetColor(pc.FrameColor);
  canvas.Font()->SetName("Arial");
  // The last painting left the list's fixed pitch on the canvas.
  canvas.Font()->SetPitch(platform::fpDefault);
  canvas.Font()->SetStyle(TFontStyles{platform::fsBold});
  canvas.Font()->SetSize(ScaledFontSize(12));
  centred(3, PWDlgMode > 0 ? GetText(769) : Paths.HuntTemplateName.str());
  canvas.Font()->SetSize(ScaledFontSize(8));
  canvas.Font()->SetStyle(TFontStyles{});
  if (PWDlgMode > 0) centred(43, GetText(1973));
  canvas.Font()->SetSize(ScaledFontSize(12));
  canvas.Font()->SetStyle(TFontStyles{platform::fsBold});
  std::string period =
      PWDlgMode > 0 ? std::string() : Numeric(Listing.ListFromDate) + " - " + Numeric(Listing.ListToDate);
  period += FilterParts();
  // In a word search the quoted words replace the whole line, filter parts included.
  if (PWDlgMode > 0) period = "\"" + HuntParams.Words.str() + "\"";
  if (ReportType() != hrPlainListing) centred(28, period);
  canvas.Font()->SetName("courier new");
  canvas.Font()->SetSize(ScaledFontSize(10));
  canvas.Font()->SetPitch(platform::fpFixed);
  canvas.Font()->SetStyle(TFontStyles{});
  canvas.Brush()->SetColor(platform::clBtnFace);
  DrawListCaption(canvas);
  if (ListRun.ListCompact) {
    // The compact window's one line: what was looked for.
    canvas.Font()->SetName("arial");
    canvas.Font()->SetPitch(platform::fpDefault);
    canvas.Font()->SetStyle(TFontStyles{platform::fsBold});
    canvas.TextOut(0, -1, GetText(2058) + Records.WorkstationInfo.SearchText.str() + "\"" + std::string(255, ' '));
    // The fixed pitch is put back for whatever is painted on this canvas next.
    canvas.Font()->SetName("courier new");
    canvas.Font()->SetPitch(platform::fpFixed);
    canvas.Font()->SetStyle(TFontStyles{});
  }
}

// Has to run before a report does, so that the listing run's steps lead to these routines. The
// header step calls PrintPageHeader first and the captions second, as each sets the font for its
// own part.
void InstallPrintServices() {
  ListingSteps.PrintPageHeader = [] {
    PrintPageHeader();
    PrintReportTitle();
  };
  ListingSteps.WriteReportHeader = [](int32_t from, int32_t to) { WriteReportHeader(from, to); };
  ListingSteps.PageFrame = [] { PrintEventList(); };
}

}  // namespace calvenor
