/*
 * Chooses the page layout for the report type and drives it from opening the document to closing
 * it. PrintReportLayout picks the routine; this sets font size, line height and lines per page in
 * the shared listing state, builds the listing for a stretch of days and calls the drawing code,
 * which reads those values. Measures must therefore be set before anything is built or drawn.
 * StartDoc leaves a running document alone, which lets two layouts follow each other in one print
 * job.
 */
#include "reports/printrun.h"

#include <cmath>

#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/shared.h"
#include "core/switches.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listrun.h"
#include "reports/printcals.h"
#include "reports/printgrids.h"
#include "reports/printservices.h"

namespace calvenor {

TCalendarPageSetup CalendarPageSetup(int type, bool landscape, int printSize, bool shortPage, bool extraLong,
                                     int pageHeight) {
  TCalendarPageSetup s;
  // A negative print size counts as 0, the base layout without scaling.
  const int ps = std::max(0, printSize);
  if (landscape) {
    s.PrintFontSize = 4;
    s.PageLines = 80;
    s.LineHeight = pageHeight / 93;
    s.CalendarCellChars = extraLong ? 50 : 40;
    if (ps > 0) {
      // One factor is applied per print size step, and results are cut to whole numbers. Landscape
      // at size 1 gives font 4 * 1.55 = 6, 80 * 0.8125 + 6 = 71 lines and 40 * 0.7 = 28
      // characters. The 6 is added once, not per step.
      s.PrintFontSize = int(s.PrintFontSize * std::pow(1.55, ps));
      s.PageLines = int(s.PageLines * std::pow(0.8125, ps)) + 6;
      s.LineHeight = int(s.LineHeight * std::pow(1.24, ps));
      s.CalendarCellChars = int(s.CalendarCellChars * std::pow(0.7, ps));
    }
    // Landscape ends here, so neither the short page nor the week page values below apply to it.
    return s;
  }
  double f = 0.8095;
  // A short page takes precedence over an extra long one. The factor f scales the number of lines
  // and differs by page length.
  if (shortPage) {
    s.PageLines = 45;
    s.LineHeight = pageHeight / 145;
    f = 0.7555;
  } else if (extraLong) {
    s.PageLines = 154;
    s.LineHeight = pageHeight / 160;
    f = 0.8243;
  } else {
    s.PageLines = 111;
    s.LineHeight = pageHeight / 120;
  }
  if (ps > 0) {
    s.PrintFontSize = int(s.PrintFontSize * std::pow(1.3333, ps));
    s.PageLines = int(s.PageLines * std::pow(f, ps)) + 6;
    s.LineHeight = int(s.LineHeight * std::pow(1.2, ps));
    s.CalendarCellChars = int(s.CalendarCellChars * std::pow(0.75, ps));
  }
  // Portrait week pages replace the scaled values completely, so the print size has no effect on
  // them.
  if (type == hrWeekPages) {
    s.PrintFontSize = 8;
    s.PageLines = shortPage ? 25 : extraLong ? 90 : 69;
    s.LineHeight = pageHeight / 81;
    s.CalendarCellChars = 60;
  }
  return s;
}

namespace {

platform::TPrinter* Printer() { return platform::Printer(); }

void StartDoc() {
  // Font name and size are set before BeginDoc; if that fails, no document is running and the
  // drawing code's own checks skip its output.
  if (PrinterPrinting()) return;
  Printer()->Canvas()->Font()->SetName("courier new");
  Printer()->Canvas()->Font()->SetSize(ListRun.PrintFontSize);
  if (Printer()->BeginDoc()) Printer()->FitCanvasFont();
}

void EndDoc() {
  if (PrinterPrinting()) Printer()->EndDoc();
}

// Week, month and six-week pages (type 10's first part runs as type 3 on
// short pages).
void CalendarPages(TListTarget& target) {
  const int type = HuntParams.ReportType;
  // The document is left open at the end, because type 10 goes on printing in it; the caller
  // closes it.
  const TCalendarPageSetup setup =
      CalendarPageSetup(type, Printer()->Orientation() == platform::poLandscape, HuntParams.PrintSize,
                        HuntParams.ShortPage != 0, Listing.ExtraLongPage, Printer()->PageHeight());
  ListRun.PrintFontSize = setup.PrintFontSize;
  Listing.PageLines = setup.PageLines;
  Listing.LineHeight = setup.LineHeight;
  Lines.CalendarCellChars = setup.CalendarCellChars;
  Lines.LandscapePrinter = Printer()->Orientation() == platform::poLandscape;
  Listing.ListFromDate = ListRun.RunFromDate;
  Listing.ListToDate = ListRun.RunToDate;
  Lines.GridPageStart = Listing.ListFromDate;
  if (ReportToPrinter() && !PrinterPrinting()) {
    StartDoc();
    platform::TCanvas* c = Printer()->Canvas();
    c->Font()->SetSize(ListRun.PrintFontSize);
    // As many characters as the printed width of a box takes.
    const int k = type == hrWeekPages ? 2 : 7;
    int chars = 99;
    while (chars > 1 && c->TextWidth(std::string(size_t(chars), 'X')) > Printer()->PageWidth() / k - 2) --chars;
    Lines.CalendarCellChars = chars;
  }
  Listing.ListToDate = Listing.ListFromDate;
  PrintState.WeekRowOnPage = 1;
  // At least one page: a period of one day prints its week or month too.
  do {
    if (type == hrWeekPages || type == hrSixWeekCalendar) {
      // Six weeks fill a page. The seventh starts a new one and moves the grid's first day on by
      // 42.
      if (type == hrSixWeekCalendar && PrintState.WeekRowOnPage == 7) {
        if (PrinterPrinting()) Printer()->NewPage();
        PrintState.WeekRowOnPage = 1;
        Lines.GridPageStart += 42;
      }
      Listing.ListToDate = Listing.ListFromDate + 6;
      BuildListing(target, '0');
      if (type == hrWeekPages || PrintState.WeekRowOnPage == 1) PrintEventList();
      if (type == hrWeekPages) {
        PrintWeekCalendar();
      } else {
        PrintMonthCalendar('W');
      }
      ++PrintState.WeekRowOnPage;
      // A new page is started only if another week follows. With the period ending on day 20, the
      // week from day 8 breaks the page (8 < 14) and the week from day 15 does not.
      if (type == hrWeekPages && Listing.ListFromDate < ListRun.RunToDate - 6 && PrinterPrinting()) Printer()->NewPage();
    } else {
      const int32_t from = Listing.ListFromDate;
      // Gives the last day of the month from any day in it: 10 March less 10 plus 31 is 31 March.
      Listing.ListToDate = from - DayOf(from) + DaysInMonth(MonthOf(from), YearOf(from));
      BuildListing(target, '0');
      PrintEventList();
      PrintMonthCalendar('M');
      const int32_t lastMonth = ListRun.RunToDate - DayOf(ListRun.RunToDate) + 1;
      if (lastMonth > from && PrinterPrinting()) Printer()->NewPage();
    }
    // The day files of the stretch just printed are deleted before the dates move on, since the
    // next pass overwrites both limits.
    DeleteDayReportFiles(Listing.ListFromDate, Listing.ListToDate);
    Listing.ListFromDate = Listing.ListToDate + 1;
  } while (Listing.ListToDate < ListRun.RunToDate);
}

// The staff grid with the two- or three-column page (types 8, 9 and the
// second part of 10): the 121 days from the begin date.
void StaffColumnPage(TListTarget& target) {
  const int type = HuntParams.ReportType;
  // The month pages have moved ListFromDate past the period, so type 10 goes back to the begin
  // date.
  if (type == hrMonthShortPages) Listing.ListFromDate = HuntBeginDate;
  State.LogMode = false;
  Listing.ListToDate = Listing.ListFromDate + 120;
  ListRun.PrintFontSize = 7;
  Listing.LineHeight = Printer()->PageHeight() / 81;
  Lines.CalendarCellChars = 60;
  Listing.PageLines = HuntParams.ShortPage ? 26 : 71;
  // Landscape replaces the short page's 26 lines as well.
  if (Printer()->Orientation() == platform::poLandscape) {
    Listing.PageLines = 71;
    ListRun.PrintFontSize = 5;
    Lines.CalendarCellChars = 65;
  }
  StartDoc();
  PrintEventList();
  // The listing and then the grid must be complete before the page functions run, because those
  // read the spooled text and delete it. PrintStaffGrid also takes Listing.PageLines as its row
  // limit.
  BuildListing(target, '0');
  PrintStaffGrid(target);
  if (type == hrStaffGridThreeColumns)
    PrintThreeColumnPage(target);
  else
    PrintTwoColumnPage();
  EndDoc();
}

void YearCalendar() {
  Listing.LineHeight = int(Listing.LineHeight * 0.7);
  StartDoc();
  PrintEventList();
  const TPageGeometry g = PageGeometry();
  platform::TCanvas* c = Printer()->Canvas();
  const int firstYear = YearOf(Listing.ListFromDate);
  int q = 0;
  for (int y = 0; y < 4 && PrinterPrinting(); ++y) {
    // Four years fill the quarters of the page, left to right and then down. Within a quarter the
    // months stand three across, nine line heights apart: August is in the third row, second
    // column.
    const int year = firstYear + y;
    ++q;
    const int yy = year % 100;
    c->Font()->SetSize(int(ListRun.PrintFontSize * 1.5));
    c->Font()->SetStyle(platform::TFontStyles{platform::fsBold});
    c->TextOut(g.PW / 2 * ((q - 1) % 2) + g.PW / 4 - g.dx(55), g.PH / 2 * ((q - 1) / 2) + g.dy(10),
               std::string(yy >= 81 ? "19" : "20") + (yy < 10 ? "0" : "") + std::to_string(yy));
    for (int m = 1; m <= 12 && PrinterPrinting(); ++m) {
      c->Font()->SetSize(int(ListRun.PrintFontSize * 0.7));
      c->Font()->SetStyle(Switches.DrawFontBold ? platform::TFontStyles{platform::fsBold} : platform::TFontStyles{});
      const int x = g.PW / 2 * ((q - 1) % 2) + g.PW / 6 * ((m - 1) % 3) + 3;
      const int top = int((m - 1) / 3 * Listing.LineHeight * 9 + g.PH / 2 * ((q - 1) / 2)) + 90;
      PrintMonthHeader(top, x, DayNumberOfDate(year, m, 1), Listing.LineHeight, PersonalConfig.WeekStartsMonday,
                       g.PW / 6 - 6);
    }
  }
  EndDoc();
}

void StaffGridAlone(TListTarget& target) {
  if (ReportToPrinter()) StartDoc();
  // The landscape size is only a starting value: FitStaffGridFont steps down from it, so it has to
  // come after this and after StartDoc, as it does nothing without a running document.
  if (HuntParams.Landscape) {
    ListRun.PrintFontSize = 9;
    Listing.LineHeight = Printer()->PageWidth() / 59;
    Listing.PageLines = 40;
  }
  if (ReportToPrinter()) FitStaffGridFont();
  PrintStaffGrid(target);
  if (ReportToPrinter()) {
    PrintEventList();
    EndDoc();
  }
}

void PersonColumnPage() {
  // Opens and closes no document: PrintPersonColumn does nothing unless one is already running.
  // ColumnPersons is read from PageFirstColumn on, so k = 1 is the page's first person.
  const int n = ListRun.PageColumns;
  for (int k = 1; k <= n; ++k)
    PrintPersonColumn(k, ListRun.ColumnPersons[size_t(ListRun.PageFirstColumn + k - 1)], n);
}

}  // namespace

void PrintReportLayout() {
  if (ReportRunTarget == nullptr) return;
  TListTarget& target = *ReportRunTarget;
  const int type = HuntParams.ReportType;
  PrintState.TimeChartStartMonth = MonthOf(Listing.ListFromDate);
  switch (type) {
    case hrWeekPages:
    case hrMonthCalendar:
    case hrSixWeekCalendar:
      CalendarPages(target);
      if (ReportToPrinter()) EndDoc();
      break;
    case hrMonthShortPages: {
      {
        // The month pages on short pages first, as type 3; then the staff
        // grid and the two-column page on the same document.
        ScopedRestore asMonth(HuntParams.ReportType, uint8_t(hrMonthCalendar));
        ScopedRestore shortPage(HuntParams.ShortPage, uint8_t(1));
        CalendarPages(target);
      }
      {
        ScopedRestore shortPage(HuntParams.ShortPage, uint8_t(1));
        StaffColumnPage(target);
      }
      // Both scopes have restored the earlier value by now; it is then cleared for good.
      HuntParams.ShortPage = 0;
      break;
    }
    case hrYearCalendars:
      YearCalendar();
      break;
    case hrStaffGrid:
      StaffGridAlone(target);
      break;
    case hrStaffGridTwoColumns:
    case hrStaffGridThreeColumns:
      StaffColumnPage(target);
      break;
    case hrColumnPerPerson:
      PersonColumnPage();
      break;
    case hrCategoryStatement:
      PrintCategoryStatement(target);
      if (ReportToPrinter()) {
        PrintEventList();
        EndDoc();
      }
      break;
    default:
      break;
  }
}

}  // namespace calvenor
