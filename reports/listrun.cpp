/*
 * Turns the report criteria into a finished run. RunListingReport first sets the shared Listing,
 * ListRun and HuntParams values, widens the period, and then sends the report type to one of the
 * bodies above it. A body fills the target's list through BuildListing, draws pages through the
 * printed-report entry, or does both. The functions pass almost nothing to each other as
 * arguments: dates, employee slot, line height and font size travel in the globals, so a body
 * relies on the set-up having run. TRunRestore undoes the run's temporary state however the run
 * ends.
 */
#include "reports/listrun.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/cards.h"
#include "core/config.h"
#include "events/eventtypes.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/textutil.h"
#include "platform/ospath.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/listbodies.h"
#include "reports/listing.h"
#include "reports/listtotals.h"
#include "reports/reportfile.h"

namespace calvenor {

TListRunState ListRun;
TListTarget* ReportRunTarget = nullptr;

// DayOfWeek7 counts Monday as 1 and Sunday as 7. A weekly sheet from a Wednesday (3) to a Friday
// (5) therefore starts 2 days earlier, on Monday, and ends 2 days later, on Sunday.
TRunPeriod WidenReportPeriod(int type, int32_t from, int32_t to, bool weekStartsMonday, bool wrapListMemos) {
  TRunPeriod p{from, to};
  if (type == hrWeekPages || type == hrSixWeekCalendar || type == hrWeeklySheet) {
    if (type == hrWeekPages || type == hrWeeklySheet || weekStartsMonday) {
      // Week pages that do not wrap their memos keep the period exactly as it was asked for.
      if (!(type == hrWeekPages && !wrapListMemos)) {
        p.From -= DayOfWeek7(p.From) - 1;
        p.To += 7 - DayOfWeek7(p.To);
      }
    } else if (DayOfWeek7(p.From) != 7) {
      // With weeks from Sunday a Wednesday goes back 3 days. A begin date that is already a Sunday
      // does not get here, as it would lose a whole week.
      p.From -= DayOfWeek7(p.From);
    }
    const int32_t weeks = (p.To - p.From) / 7 + 1;
    // Rounds the end up to full pages of 42 days. One to six weeks give From + 41; a seventh week
    // makes (7 - 1) / 6 = 1 and gives From + 83, which is two pages.
    if (type == hrSixWeekCalendar) p.To = p.From + 42 * ((weeks - 1) / 6) + 41;
  } else if (type == hrMonthCalendar || type == hrMonthShortPages) {
    p.From -= DayOf(p.From) - 1;
    // Taking off the day of the month lands on the last day of the month before, so 10 March less
    // 10 plus 31 is 31 March.
    p.To = p.To - DayOf(p.To) + DaysInMonth(MonthOf(p.To), YearOf(p.To));
  }
  return p;
}

// Both end days are included; a period whose end lies before its begin deletes nothing.
void DeleteDayReportFiles(int32_t from, int32_t to) {
  for (int32_t day = from; day <= to; ++day) {
    // The overload with an error code does not throw, so one file that cannot be removed does not
    // keep the later days from being deleted.
    std::error_code ec;
    std::filesystem::remove(platform::ToOsPath(DaySpoolPath(day)), ec);
  }
}

// Nothing removes duplicates: a person named twice in the text gets two columns.
std::vector<int> ColumnPersonsOf(std::string_view text, const std::array<ShortString<3>, 50>& employees) {
  std::vector<int> slots;
  size_t pos = 0;
  while (pos < text.size() && slots.size() < 15) {
    while (pos < text.size() && !std::isalnum(static_cast<unsigned char>(text[pos]))) ++pos;
    std::string initials;
    while (pos < text.size() && std::isalnum(static_cast<unsigned char>(text[pos]))) {
      // Letters past the third are still consumed, so "Smithson" is looked up once as SMI and its
      // tail does not start another run.
      if (initials.size() < 3) initials += char(std::toupper(static_cast<unsigned char>(text[pos])));
      ++pos;
    }
    // Empty here means that just separators were left before the end of the text.
    if (initials.empty()) break;
    const int slot = LastEmployeeSlot(initials, employees);
    if (slot != 0) slots.push_back(slot);
  }
  return slots;
}

namespace {


// The font comes from ListRun.PrintFontSize, which must be set by now. A job already open is left
// alone, and if BeginDoc fails the callers find out by asking Printing() before they draw or
// change the page.
void StartPrinting() {
  platform::TPrinter* printer = platform::Printer();
  if (printer->Printing()) return;
  printer->Canvas()->Font()->SetName("courier new");
  printer->Canvas()->Font()->SetSize(ListRun.PrintFontSize);
  if (printer->BeginDoc()) printer->FitCanvasFont();
}
void EndPrinting() {
  // The frame belongs to the last page, so it has to be drawn before the document ends.
  if (ListingSteps.PageFrame) ListingSteps.PageFrame();
  if (platform::Printer()->Printing()) platform::Printer()->EndDoc();
}

// The printed layout of the type, drawn by the printed-report entry; when
// this program has none, said once and the run's passes stop.
bool PrintedLayout() {
  if (!FormEntries.PrintedReport.Wired()) {
    ListRun.PrintedLayoutMissing = true;
    ShowFormNotAvailable();
    return false;
  }
  FormEntries.PrintedReport();
  return true;
}

void ListingBody(TListTarget& target) {
  if (ReportType() == hrListingWithTimeChart) {
    // The 31 extra days cover the stretch from the first of the month, where the chart starts, to
    // the begin date.
    const int32_t days = std::max<int32_t>(0, Listing.ListToDate - Listing.ListFromDate + 31);
    Listing.TimeChartWidth = ReportToPrinter() && HuntParams.Landscape ? 95 : 40;
    // For 90 days, (89 + 31) / 40 gives 3 days to a character on the narrow chart. A quotient of 0
    // is raised to 1, and long periods stop at 7.
    Listing.TimeChartDaysPerChar = std::clamp<int32_t>(days / Listing.TimeChartWidth, 1, 7);
    Listing.TimeChartMonthStart = Listing.ListFromDate - DayOf(Listing.ListFromDate) + 1;
  }
  if (ReportToPrinter()) StartPrinting();
  BuildListing(target, '0');
  if (ReportToPrinter()) EndPrinting();
}

// The blank ruled form: PageLines rows of underscores.
void RuledFormBody() {
  if (ReportToPrinter()) StartPrinting();
  if (ListingSteps.PrintPageHeader) ListingSteps.PrintPageHeader();
  if (ListingSteps.WriteReportHeader) ListingSteps.WriteReportHeader(Listing.ListFromDate, Listing.ListToDate);
  const std::string row = std::string(8, '_') + "  " + std::string(8, '_') + "  " + std::string(16, '_') + "  " +
                          std::string(180, '_');
  platform::TPrinter* printer = platform::Printer();
  // A destination that is neither the printer nor the report file gets no rows from this loop; the
  // body is not handed the list at all.
  for (int k = 1; k <= Listing.PageLines; ++k) {
    if (ReportToPrinter() && printer->Printing())
      printer->Canvas()->TextOut(int(printer->PageWidth() * 4 / 2454),
                                 int(printer->PageHeight() / 7.53) + (k - 1) * Listing.LineHeight, row);
    else if (HuntParams.Destination == 3)
      ReportTextFile.WriteLine(row);
  }
  if (ReportToPrinter()) EndPrinting();
}

// One printed column per person, one page per day (and a further page for
// each further six persons); every spool file written is deleted again.
void PersonColumnsBody(TListTarget& target) {
  // Taken from the saved text, because HuntParams.Employees is overwritten for each column below.
  ListRun.ColumnPersons = ColumnPersonsOf(ListRun.PickedPeopleText, MainConfig.EmployeeInitials);
  const int n = int(ListRun.ColumnPersons.size());
  Listing.LineHeight = int(Listing.LineHeight * 1.1);
  // The cast drops the fraction: size 12 becomes 13.8 and so 13.
  ListRun.PrintFontSize = int(ListRun.PrintFontSize * 1.15);
  // Looks at the fullest page: five or six columns get tighter lines, while seven persons count as
  // six.
  if (std::min(n, 6) > 4) Listing.LineHeight = int(Listing.LineHeight * 0.7);
  // Leaves before StartPrinting, so a text that names nobody opens no print job.
  if (n == 0) return;
  StartPrinting();
  bool printing = true;
  for (int32_t d = HuntBeginDate; d <= HuntEndDate && printing; ++d) {
    // A period of one day makes each BuildListing below cover just the day of the page.
    Listing.ListFromDate = Listing.ListToDate = d;
    for (int slot : ListRun.ColumnPersons) {
      Listing.ReportEmployeeIndex = slot;
      HuntParams.Employees = MainConfig.EmployeeInitials[size_t(slot - 1)].str();
      BuildListing(target, '0');
    }
    // Eight persons give a page of six columns and then one of two. When the layout is not
    // available, printing turns false and ends both loops, but the spool files of the day are
    // still deleted below.
    for (int first = 0; first < n && printing; first += 6) {
      ListRun.PageFirstColumn = first;
      ListRun.PageColumns = std::min(6, n - first);
      printing = PrintedLayout();
      // Keeps a blank page from following the last one: with eight persons the final day starts a
      // new page after column six, but none after column eight.
      const bool last = d == HuntEndDate && first + 6 >= n;
      if (printing && !last && platform::Printer()->Printing()) platform::Printer()->NewPage();
    }
    for (int slot : ListRun.ColumnPersons) {
      // The slot is set again because ColumnSpoolPath is not given it, and each person's file was
      // written under that person's index.
      Listing.ReportEmployeeIndex = slot;
      std::error_code ec;
      std::filesystem::remove(platform::ToOsPath(ColumnSpoolPath('0')), ec);
    }
  }
  if (platform::Printer()->Printing()) platform::Printer()->EndDoc();
}

void TimeSheetBody(TListTarget& target) {
  State.LogMode = false;
  if (ReportToPrinter()) StartPrinting();
  // Only gets the loop started; each pass then sets the end of its own week. For days 100 to 113
  // the passes are 100 to 106 and 107 to 113, and the loop ends as 113 is reached.
  Listing.ListToDate = Listing.ListFromDate;
  while (Listing.ListToDate < ListRun.RunToDate) {
    Tables.ListingTotals.fill(Real48{});
    target.RptList.Clear();
    PersonTotals = TPersonTotals{};
    Listing.ListToDate = Listing.ListFromDate + 6;
    AddTimeSheetRows(target);
    BuildListing(target, '0');
    // Tested before the begin date moves on, so ListFromDate is still that of the week just built;
    // the last week starts exactly at RunToDate - 6 and gets no new page.
    if (Listing.ListFromDate < ListRun.RunToDate - 6 && ReportToPrinter() && platform::Printer()->Printing()) {
      platform::Printer()->NewPage();
      Listing.PrintLineNo = 1;
    }
    Listing.ListFromDate = Listing.ListToDate + 1;
  }
  if (ReportToPrinter()) EndPrinting();
}

// One pass of the types that repeat by method; false stops the passes.
bool PassBody(TListTarget& target) {
  switch (ReportType()) {
    case hrListing: case hrLogListing: case hrListingWithTimeChart: case hrQuickLocate:
      ListingBody(target);
      return true;
    case hrBlankForm:
      RuledFormBody();
      return true;
    // The lines are built first, so that the printed layout finds them in the run's list.
    case hrCategoryStatement:
      if (ReportToPrinter()) StartPrinting();
      BuildListing(target, '0');
      return PrintedLayout();
    default:  // 2, 3, 4, 5, 6, 8, 9, 10: printed calendars and grids
      return PrintedLayout();
  }
}

// Card numbers 1 .. count - 1 whose card passes the project filter of a
// by-project run, with their ids; one read of the card file.
std::vector<std::string> ProjectPasses() {
  // The ids are gathered before the first pass, so the filter is applied before RunByMethod starts
  // to overwrite HuntParams.ProjectId. A card file that does not open gives no ids and so no pass;
  // an unreadable record ends the list with the ids found so far.
  std::vector<std::string> ids;
  RecordScan scan;
  if (!scan.Open(CardFilePath("DAF"), TCardRecord::kSize).ok()) return ids;
  ListRun.CardCount = int32_t(scan.Count());
  for (int64_t c = 1; c < scan.Count(); ++c) {
    const uint8_t* bytes = scan.Record(c);
    if (bytes == nullptr) break;
    const TCardRecord card = DecodeRecord<TCardRecord>(bytes);
    if (ProjectFilterMatch(card)) ids.push_back(card.CardId.str());
  }
  return ids;
}

void RunByMethod(TListTarget& target) {
  Listing.ReportEmployeeIndex = HuntParams.FirstEmployee;
  // The staff grid and the blank form keep their list and totals from pass to pass; the other
  // types start each pass empty, so one person's sums do not run into the next.
  const bool clears = !ReportTypeIn({hrStaffGrid, hrBlankForm});
  auto pass = [&]() {
    ++ListRun.Passes;
    Listing.ListedEntryCount = 0;
    if (clears) {
      Tables.ListingTotals.fill(Real48{});
      target.RptList.Clear();
    }
    return PassBody(target);
  };
  switch (HuntParams.HuntMethod) {
    case 1:
      for (const std::string& id : ProjectPasses()) {
        HuntParams.ProjectId = id;
        if (!pass()) break;
      }
      break;
    case 2:
      // Empty employee slots are passed over: employees after a gap are
      // reported too.
      for (int p = NextEmployeePass(1, MainConfig.EmployeeInitials); p != 0;
           p = p < 50 ? NextEmployeePass(p + 1, MainConfig.EmployeeInitials) : 0) {
        // Slots count from 1 and the initials array from 0, hence the p - 1 below.
        Listing.ReportEmployeeIndex = p;
        HuntParams.Employees = MainConfig.EmployeeInitials[size_t(p - 1)].str();
        if (!pass()) break;
      }
      break;
    default:
      (void)pass();
  }
}

// Puts back the employees of the criteria and the log mode's file choice
// on every way out of the run.
struct TRunRestore {
  THuntBorrow borrow;
  // Runs also when an exception leaves the run. This body comes first and the borrow member is
  // destroyed after it.
  ~TRunRestore() {
    ReportRunTarget = nullptr;
    ListingSteps.TimeSheetEntry = nullptr;  // it holds the run's list
    ListRun.ListReady = true;
  }
};

}  // namespace

void RunListingReport(TListTarget& target) {
  TRunRestore restore;
  restore.borrow.Keep(HuntParams.Employees);
  ReportRunTarget = &target;
  ListRun.ListReady = false;
  ListRun.Passes = 0;
  ListRun.PrintedLayoutMissing = false;
  ListRun.CategoryOrderWarning = false;
  ListRun.ListCompact = State.CompactMode && PersonalConfig.ScreenWidthLimit < 620;
  target.ListCompact = ListRun.ListCompact;
  ClearRunTotals();
  Listing.ListedEntryCount = 0;
  Listing.LastExportDate = 0;
  ListRun.SavedLogMode = State.LogMode;
  HuntParams.WideLayout = 0;
  Listing.ListFromDate = HuntBeginDate;
  Listing.ListToDate = HuntEndDate;
  // In log mode the period stops at the end of the current month: with today 10 March, an end of
  // 30 June becomes 31 March. The widening comes later and can carry the end past this limit
  // again, to a full week or page.
  if (State.LogMode) {
    const int32_t monthEnd = State.Today - DayOf(State.Today) + DaysInMonth(MonthOf(State.Today), YearOf(State.Today));
    if (monthEnd < Listing.ListToDate) Listing.ListToDate = monthEnd;
  }
  Listing.PageLines = HuntParams.ShortPage ? 16 : 48;
  const int type = ReportType();
  platform::TPrinter* printer = platform::Printer();
  if ((ReportToPrinter() && (type == hrStaffGrid || type == hrListingWithTimeChart) && printer->Orientation() == platform::poLandscape) ||
      HuntParams.Destination == 3 || type == hrCsvExport)
    HuntParams.WideLayout = 1;
  ListRun.PrintFontSize = HuntParams.Landscape ? 9 : 12;
  Listing.LineHeight = printer->PageHeight() / 54;
  ListRun.StaffSlotChar = char(HuntParams.WideLayout && !Switches.SmallFonts && !ReportToPrinter() ? 219 : 22);
  Listing.PrintLineNo = 1;
  // Uses the numbering of DayOfWeek7, Monday 1 and Sunday 7.
  Listing.WeekFirstDay = PersonalConfig.WeekStartsMonday ? 1 : 7;
  const TRunPeriod period = WidenReportPeriod(type, Listing.ListFromDate, Listing.ListToDate,
                                              PersonalConfig.WeekStartsMonday != 0, Switches.WrapListMemos);
  Listing.ListFromDate = period.From;
  Listing.ListToDate = period.To;
  ListRun.RunFromDate = period.From;
  ListRun.RunToDate = period.To;
  ListRun.PickedPeopleText = HuntParams.Employees.str();
  InstallListingBodies(target);

  if (ReportTypeIn({hrListing, hrLogListing, hrListingWithTimeChart, hrQuickLocate, hrWeekPages, hrMonthCalendar, hrSixWeekCalendar, hrMonthShortPages, hrStaffGrid, hrStaffGridTwoColumns, hrStaffGridThreeColumns, hrBlankForm, hrCategoryStatement})) {
    if (type == hrCategoryStatement) {
      State.LogMode = true;
      // Cleared once for the run. RunByMethod resets ListingTotals for each pass but leaves these
      // alone.
      Tables.CategoryAmountTotals.fill(Real48{});
    }
    RunByMethod(target);
  } else if (type == hrYearCalendars) {
    ++ListRun.Passes;
    (void)PrintedLayout();
  } else if (type == hrColumnPerPerson) {
    ++ListRun.Passes;
    PersonColumnsBody(target);
  } else if (type == hrPlainListing || type == hrPlainLogListing) {
    Listing.ReportEmployeeIndex = 0;
    HuntParams.Employees.clear();
    if (type == hrPlainLogListing) State.LogMode = true;
    ++ListRun.Passes;
    if (ReportToPrinter()) StartPrinting();
    BuildListing(target, '0');
    if (ReportToPrinter()) EndPrinting();
  } else if (type == hrWeeklySheet) {
    ++ListRun.Passes;
    TimeSheetBody(target);
  } else if (type >= hrEventExport && type <= hrCsvExport) {
    // The type was matched as a range, so the export constants must stay together between
    // hrEventExport and hrCsvExport.
    ++ListRun.Passes;
    BuildListing(target, '0');
  }
  HuntParams.Employees = ListRun.PickedPeopleText;
}

}  // namespace calvenor
