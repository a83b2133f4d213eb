/*
 * Builds the staff time grid, the column pages, the category statement and the per-person columns,
 * and sends them to the list, the printer or the report file. For the grid, a scan borrows the
 * listing's hooks to collect the taken quarter hours by day, and these become text rows. The
 * column pages read their text back from spool files, so the listing and the grid must be built
 * before such a page is printed. The routines share Listing.PrintLineNo, Listing.LineHeight and
 * the printer canvas font, which makes their order matter.
 */
#include "reports/printgrids.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/reportparams.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/files.h"
#include "platform/ospath.h"
#include "platform/printer.h"
#include "events/schdedit.h"
#include "reports/cattable.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listrun.h"
#include "reports/listtotals.h"
#include "reports/printservices.h"
#include "reports/reportfile.h"

namespace calvenor {

using platform::TCanvas;
using platform::TFontStyles;

namespace {

bool Landscape() { return platform::Printer()->Orientation() == platform::poLandscape; }

// Leading zeros up to six digits make the text order of non-negative numbers their numeric order:
// 42 gives "000042". A longer number keeps its digits uncut.
std::string Digits6(int32_t v) {
  std::string s = std::to_string(v);
  return std::string(size_t(std::max<int>(0, 6 - int(s.size()))), '0') + s;
}

std::string TrimRight(std::string s) {
  // A text of blanks alone has no last non-blank; erasing from 0 then leaves it empty.
  const size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// Sets name, size, pitch, style and colour together, because the canvas font is shared and earlier
// drawing may have left it bold or in another face.
void PlainCourier(int size) {
  TCanvas* c = PrinterCanvas();
  c->Font()->SetName("courier new");
  c->Font()->SetSize(size);
  c->Font()->SetPitch(platform::fpFixed);
  c->Font()->SetStyle(TFontStyles{});
  c->Font()->SetColor(platform::clBlack);
}

// Steps the plain courier font down until the widest of `lines`, printed
// from `left`, stands inside the page's frame (4 pixels in from the page's
// right edge), so that no amount runs over the frame or off the paper.
void FitLinesInFrame(const std::vector<std::string>& lines, int left) {
  TCanvas* c = PrinterCanvas();
  // The line with the most characters stands for the widest, which holds because the font is fixed
  // pitch. Trailing blanks do not count, so padding cannot shrink the type.
  std::string widest;
  for (const std::string& l : lines) {
    const std::string shown = TrimRight(l);
    if (shown.size() > widest.size()) widest = shown;
  }
  const int room = platform::Printer()->PageWidth() - 4 - left - 2;
  // Size 4 is the floor: the loop ends there even if the line still takes more than the room.
  for (int size = c->Font()->Size(); size > 4 && c->TextWidth(widest) > room;) c->Font()->SetSize(--size);
}

void RemoveFile(const std::string& path) {
  // The error code overload keeps a missing or locked file from throwing; the outcome is dropped
  // on purpose of a best-effort delete.
  std::error_code ec;
  std::filesystem::remove(platform::ToOsPath(path), ec);
}

std::string SpoolPath(const std::string& prefix) {
  // The initials in the name keep the spool files of users with different initials apart within
  // one data directory.
  return platform::JoinPath(Paths.DataDir.view(),
                            prefix + platform::SafeNamePart(State.CurrentUserInitials.view()) + ".RPT");
}

// The records of a spool file, then the file removed (a missing one has none).
std::vector<std::string> TakeSpool(const std::string& path) {
  std::vector<std::string> records;
  // A failed read counts as no records, so that a partly read spool is not printed. The file is
  // removed in either case.
  if (!ReadSpoolFile(path, records).ok()) records.clear();
  RemoveFile(path);
  return records;
}

// The numeric date without blanks.
std::string NumericDay(int32_t day) {
  return RemoveSpaces(FormatNumericDate(day));
}

}  // namespace

// ---------------------------------------------------------------------------
// Staff grid

TSlotWindow StaffWindow(int type, bool wide) {
  // Slot s begins (s - 1) * 15 minutes after midnight: slot 17 at 240 minutes is 04:00, slot 25 at
  // 360 is 06:00, and slot 92 ends at 92 * 15 = 1380 minutes, which is 23:00.
  if (wide) return {1, 96};
  if (type == hrStaffGrid) return {17, 92};
  return {25, 92};
}

// The date of a staff grid row in its six columns: the numeric date without
// its year (the period heads the page and the window), so that every date
// of the grid shows whole and alike ("12/15/26" is "12/15").
std::string StaffRowDate(int32_t day) {
  std::string date = NumericDay(day);
  const size_t last = date.find_last_of("/.-");
  // The cut is made only where text stands on both sides of the last separator; otherwise the date
  // stays as it is and is just limited to six characters.
  if (last != std::string::npos && last > 0 && last + 1 < date.size()) date = date.substr(0, last);
  return PadStr(date.substr(0, 6), -6);
}

// The 7 is the six date columns and the blank after them, and an hour is four characters wide.
// With left 10 and characters 5 wide, hour column 2 opens at 10 + 15 * 5 = 85. It must change
// together with the row layout in StaffGridRow.
int StaffHourRuleX(int left, int charWidth, int k) { return left + (7 + 4 * k) * charWidth; }

int StaffGridHours() {
  const TSlotWindow w = StaffWindow(6, HuntParams.WideLayout != 0);
  // Slots 17 to 92 are 76 quarter hours, so 19 hours; the wide window of 96 slots gives 24.
  return (w.Last - w.First + 1) / 4;
}

// Measures a row of zeros as long as a printed grid row: 7 + 4 * 19 = 83 characters, or 103 with
// the wide layout. It needs a running document, since the width comes from the printer's own
// canvas, and it must run before the rows are printed.
void FitStaffGridFont() {
  if (!PrinterPrinting()) return;
  const TPageGeometry g = PageGeometry();
  TCanvas* c = PrinterCanvas();
  c->Font()->SetName("courier new");
  c->Font()->SetPitch(platform::fpFixed);
  const std::string row(size_t(7 + 4 * StaffGridHours()), '0');
  // The frame's right edge stands at PW - 4.
  const int room = g.PW - 4 - g.dx(4) - 2;
  // If no size fits, the loop runs out at 4 and that size is taken. The result is stored back in
  // ListRun.PrintFontSize, so later font changes that read it keep the fitted size.
  int size = ListRun.PrintFontSize;
  for (; size > 4; --size) {
    c->Font()->SetSize(size);
    if (c->TextWidth(row) <= room) break;
  }
  ListRun.PrintFontSize = size;
  c->Font()->SetSize(size);
}

std::string StaffGridRow(int32_t day, const TDaySlots& slots, TSlotWindow window, char mark) {
  // The day number stands at both ends: in front as a key for the row, and again behind the 136
  // padded columns. The callers here cut the front key off before a row is shown or spooled.
  const std::string key = Digits6(day);
  std::string row = key + StaffRowDate(day) + " ";
  // Any non-zero slot value gives the same mark; the kind of entry behind it is not shown.
  for (int s = window.First; s <= window.Last; ++s) row += slots[size_t(s)] != 0 ? mark : ' ';
  return PadCut(row, 136) + key;
}

std::vector<std::string> StaffGridRows(const std::map<int32_t, TDaySlots>& days, int32_t from, int32_t to, int type,
                                       bool wide, char mark, bool printed, int maxRows) {
  std::vector<std::string> rows;
  const TSlotWindow window = StaffWindow(type, wide);
  // A day without a map entry still gets its row, drawn from this empty set of slots, so the dates
  // run on without gaps.
  const TDaySlots none{};
  int dayRows = 0;
  for (int32_t d = from; d <= to; ++d) {
    // The row limit holds for the column pages alone; the grid of type 6 runs to the end of the
    // period and breaks pages while printing.
    if (type >= hrStaffGridTwoColumns && type <= hrColumnPerPerson && dayRows > maxRows) break;
    const auto it = days.find(d);
    const std::string row = StaffGridRow(d, it == days.end() ? none : it->second, window, mark);
    // The separator goes in before the fifth, ninth and later day rows, so none stands at the top
    // or the bottom: eight days give nine rows. It carries no key, and therefore the key is cut
    // from day rows alone.
    if (type == hrStaffGrid && dayRows > 0 && dayRows % 4 == 0)
      rows.push_back(printed ? std::string(6, ' ') + std::string(134, '-') : std::string(138, ' '));
    rows.push_back(type == hrStaffGrid ? row.substr(6) : row);
    ++dayRows;
  }
  return rows;
}

// Runs the normal listing with a hook in place of its output, so the grid obeys the same criteria
// as the listing. The hook and the headers are put back when the ScopedRestore objects go out of
// scope, which must happen because the hook holds a reference to the local map.
std::map<int32_t, TDaySlots> ScanStaffSlots(TListTarget& target) {
  std::map<int32_t, TDaySlots> days;
  // One scan of the period: every event that passes marks the quarter hours
  // it takes on the day scanned; no listing line is made and no header or
  // section is written by the scan.
  ScopedRestore entry(ListingSteps.StaffGridEntry);
  ScopedRestore header(ListingSteps.PrintPageHeader);
  ScopedRestore fileHeader(ListingSteps.WriteReportHeader);
  ScopedRestore separators(ListingSteps.Separators);
  ScopedRestore sections(ListingSteps.EndSections);
  ScopedRestore listHeader(ListingSteps.DrawListHeader);
  ListingSteps.PrintPageHeader = nullptr;
  ListingSteps.WriteReportHeader = nullptr;
  ListingSteps.Separators = nullptr;
  ListingSteps.EndSections = nullptr;
  ListingSteps.DrawListHeader = nullptr;
  ListingSteps.StaffGridEntry = [&days](const TEventRecord& rec, int32_t day) {
    // Tables.DaySlotTypes is a work table here: it is emptied for the event, marked, and then
    // merged into the day. Where two events overlap, the later one's value stands; free slots of
    // the later one do not clear earlier marks.
    Tables.DaySlotTypes.fill(0);
    MarkEventSlots(rec, day);
    TDaySlots& slots = days[day];
    for (size_t s = 1; s <= 96; ++s)
      if (Tables.DaySlotTypes[s] != 0) slots[s] = Tables.DaySlotTypes[s];
  };
  // The shared slot table and the list's items are set aside during the scan and put back after
  // it, so that the scan leaves neither its marks nor its own list items behind.
  const TDaySlots kept = Tables.DaySlotTypes;
  TListLines lines = target.RptList.TakeItems();
  BuildListing(target, '0');
  target.RptList.Clear();
  for (TListItem& item : lines) target.RptList.Add(std::move(item));
  Tables.DaySlotTypes = kept;
  return days;
}

void PrintStaffGrid(TListTarget& target) {
  const int type = ReportType();
  try {
    // Destination 2 is the printer and 3 the report file; any other value fills the list without
    // printing.
    const bool printer = HuntParams.Destination == 2;
    const bool printed = printer || HuntParams.Destination == 3;
    const std::map<int32_t, TDaySlots> days = ScanStaffSlots(target);
    const char mark = ListRun.StaffSlotChar;
    const std::vector<std::string> rows =
        StaffGridRows(days, Listing.ListFromDate, Listing.ListToDate, type, HuntParams.WideLayout != 0, mark, printed,
                      Listing.PageLines);
    if (type == hrStaffGrid) {
      // The rows are shown in the order built (the list keeps its items'
      // order once they are in).
      std::vector<TListItem> items;
      // A six-digit sequence number in front holds the rows in built order while they are added,
      // and is taken off again once they are in.
      for (size_t i = 0; i < rows.size(); ++i) target.RptList.Add(Digits6(int32_t(i)) + rows[i], 0);
      for (int i = 0; i < target.RptList.Count(); ++i) target.RptList.At(i).Text.erase(0, 6);
    }
    // The header steps come after the scan, which has switched them off for its own run and
    // restored them by now.
    if (ListingSteps.DrawListHeader) ListingSteps.DrawListHeader();  // with the hour scale
    if (type == hrStaffGrid) PrintPageHeader();  // types 8-11: the page header is printed by the listing
    SetPrintFonts();
    WriteReportHeader(Listing.ListFromDate, Listing.ListToDate);
    if (rows.empty() || !printed) return;
    if (type == hrStaffGrid) {
      const TPageGeometry g = PageGeometry();
      // The rows in the face that shows the slot mark (22 or 219) as a solid
      // sign one character wide.
      PrinterCanvas()->Font()->SetName("terminal");
      PrinterCanvas()->Font()->SetPitch(platform::fpFixed);
      // On paper a row ends with the grid, the separators' dashes too.
      const size_t width = printer ? size_t(7 + 4 * StaffGridHours()) : 120;
      for (const std::string& row : rows) {
        // Rows are 136 characters or longer because of their padding; on paper they end after the
        // last hour, 83 characters in the normal window, so that nothing runs past the frame.
        const std::string text = row.substr(0, std::min(width, row.size()));
        if (printer) {
          if (!PrinterPrinting()) break;
          PrinterCanvas()->TextOut(g.dx(4), int(g.PH / 7.53) + (Listing.PrintLineNo - 1) * Listing.LineHeight, text);
        } else {
          ReportTextFile.WriteLine(text);
        }
        ++Listing.PrintLineNo;
        // The counter has already moved on, so a page takes the lines up to PageLines - 1. The new
        // page needs its header and fonts again, and the terminal face must be chosen last because
        // SetPrintFonts works on the same canvas font.
        if (printer && Listing.PrintLineNo >= Listing.PageLines) {
          PrintEventList();
          platform::Printer()->NewPage();
          Listing.PrintLineNo = 1;
          PrintPageHeader();
          SetPrintFonts();
          PrinterCanvas()->Font()->SetName("terminal");
        }
      }
    } else if (type >= hrStaffGridTwoColumns && type <= hrColumnPerPerson) {
      // Types 8 to 11 do not print here: the rows go to TWO, where PrintStaffColumn picks them up.
      // The key is cut off, so a record begins with the date.
      platform::File file;
      platform::IoStatus st = CreateSpoolFile(SpoolPath("TWO"), file);
      for (const std::string& row : rows) {
        // The first failure ends the writing. The file is closed regardless, and an error on
        // closing is reported only if the writing itself went well.
        if (!st.ok()) break;
        st = WriteSpoolRecord(file, row.substr(6, 100));
      }
      const platform::IoStatus closed = file.Close();
      if (st.ok()) st = closed;
      if (!st.ok()) ReportIOError(st, "SPOOL");
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "ELS3");
  }
}

// ---------------------------------------------------------------------------
// Column pages

void PrintListColumn(int maxLines, char mode) {
  // The canvas font's name and size are taken as the caller left them, so PlainCourier has to run
  // first. Without a printer the spool file is simply removed, so that no later page picks up
  // stale lines.
  const std::string path = mode == 'D' ? SpoolPath("DL") : SpoolPath("ONE");
  if (HuntParams.Destination != 2) {
    RemoveFile(path);
    return;
  }
  const TPageGeometry g = PageGeometry();
  // Type 10 prints on the lower half of the page, and on the three-column page the listing moves
  // right by about a third. The to-do list of mode 'D' ignores that shift and stays in the first
  // column.
  const int yOff = ReportType() == hrMonthShortPages ? int(g.PH * 0.5) : 0;
  const int xOff = ReportType() == hrStaffGridThreeColumns ? int(g.PW * 0.335) : 0;
  // The rule on the column's right: on the three-column page the first
  // column's (the to-do list) or the second's, else the middle of the page.
  const int columnRight = (ReportType() != hrStaffGridThreeColumns ? g.PW / 2 : mode == 'D' ? g.PW / 3 : int(g.PW * 0.67)) - 2;
  const std::vector<std::string> records = TakeSpool(path);
  TCanvas* c = PrinterCanvas();
  c->Brush()->SetColor(platform::clWhite);
  c->Font()->SetStyle(TFontStyles{});
  for (Listing.PrintLineNo = 1; PrinterPrinting() && Listing.PrintLineNo <= maxLines &&
                                Listing.PrintLineNo <= int(records.size());
       ++Listing.PrintLineNo) {
    std::string text = TrimRight(records[size_t(Listing.PrintLineNo - 1)].substr(0, 173));
    // The character limit comes first as a coarse cut; the loop below then takes characters off
    // until the measured width fits the column.
    text = text.substr(0, std::min<size_t>(text.size(), ReportType() == hrStaffGridTwoColumns ? 62 : 77));
    // A line ends where its column does, not over the next column's text.
    const int x = mode == 'D' ? g.dx(8) : g.dx(8) + xOff;
    while (!text.empty() && c->TextWidth(text) > columnRight - x) text.pop_back();
    if (mode == 'D')
      c->TextOut(x, int(g.PH * 0.67) + yOff + Listing.LineHeight * (Listing.PrintLineNo + 2), text);
    else
      c->TextOut(x, g.H2() + yOff + Listing.LineHeight * Listing.PrintLineNo, text);
  }
}

void PrintStaffColumn(int maxLines) {
  const std::string path = SpoolPath("TWO");
  if (HuntParams.Destination != 2) {
    RemoveFile(path);
    return;
  }
  const TPageGeometry g = PageGeometry();
  const int yOff = ReportType() == hrMonthShortPages ? int(g.PH * 0.5) : 0;
  const int left = ReportType() == hrStaffGridTwoColumns || ReportType() == hrMonthShortPages ? int(g.PW * 0.5) : 0;
  const std::vector<std::string> records = TakeSpool(path);
  PrinterCanvas()->Font()->SetName("terminal");
  // A record is seven characters of date and blank, then the slots. In the window that opens at
  // 06:00, 62 characters hold 55 quarter hours, up to 19:45, and 68 hold 61, up to 21:15.
  const size_t columns = Landscape() ? 68 : 62;
  // The size is kept and set back at the end together with the courier face, because the note
  // lines drawn next measure their underscores with the current font.
  const int size = PrinterCanvas()->Font()->Size();
  PrinterCanvas()->Font()->SetSize(StaffColumnFontSize(left + g.dx(10), columns));
  for (Listing.PrintLineNo = 1; PrinterPrinting() && Listing.PrintLineNo <= maxLines &&
                                Listing.PrintLineNo <= int(records.size());
       ++Listing.PrintLineNo) {
    const std::string& r = records[size_t(Listing.PrintLineNo - 1)];
    PrinterCanvas()->TextOut(left + g.dx(10), g.H2() + yOff + Listing.LineHeight * Listing.PrintLineNo,
                      r.substr(0, std::min<size_t>(r.size(), columns)));
  }
  PrinterCanvas()->Font()->SetSize(size);
  PrinterCanvas()->Font()->SetName("courier new");
}

namespace {

void NoteLines(int count, int x, int y0) {
  // As many underscores as the cell allows, but never past the page's frame
  // (4 pixels in from its right edge).
  std::string line(size_t(std::max(0, Lines.CalendarCellChars)), '_');
  const int room = platform::Printer()->PageWidth() - 4 - x - 2;
  while (!line.empty() && PrinterCanvas()->TextWidth(line) > room) line.pop_back();
  for (int k = 0; k < count && PrinterPrinting(); ++k) {
    // Rules stand on every second line, at 2, 4, 6 line heights below y0, which leaves a blank
    // line to write on. Listing.PrintLineNo is changed as a side effect.
    Listing.PrintLineNo = 1 + 2 * k;
    PrinterCanvas()->TextOut(x, y0 + Listing.LineHeight * (Listing.PrintLineNo + 1), line);
  }
}

}  // namespace

void PrintTwoColumnPage() {
  if (HuntParams.Destination != 2) return;
  const TPageGeometry g = PageGeometry();
  const int off = ReportType() == hrMonthShortPages ? int(g.PH * 0.5) : 0;
  PlainCourier(ListRun.PrintFontSize);
  PrintListColumn(Listing.PageLines, '0');
  // At a line height of 1/81 of the page, 43 rows take about 0.53 of its height, which leaves the
  // lower part free for the note lines starting at 0.67.
  PrintStaffColumn(43);
  if (!HuntParams.ShortPage) NoteLines(12, g.dx(20) + int(g.PW * 0.5), off + int(g.PH * 0.67));
}

// Both spool files already written are printed first. Then a second listing run in mode 'D'
// supplies the to-do list, and the right column is drawn last.
void PrintThreeColumnPage(TListTarget& target) {
  if (HuntParams.Destination != 2) return;
  const TPageGeometry g = PageGeometry();
  PlainCourier(ListRun.PrintFontSize);
  Listing.PrintLineNo = 1;
  PrintListColumn(Listing.PageLines, '0');
  PrintStaffColumn(43);
  {
    // The to-do and deadline entries of the period into DL (its page header
    // is the one already printed).
    ScopedRestore header(ListingSteps.PrintPageHeader);
    ScopedRestore fileHeader(ListingSteps.WriteReportHeader);
    ListingSteps.PrintPageHeader = nullptr;
    ListingSteps.WriteReportHeader = nullptr;
    BuildListing(target, 'D');
  }
  // The font is set again because the listing run in between works with the same canvas, and
  // PrintListColumn prints with whatever font it finds.
  PlainCourier(ListRun.PrintFontSize);
  PrintListColumn(24, 'D');
  NoteLines(20, g.dx(20) + int(g.PW * 0.67), int(g.PH * 0.5));
  // From 15 March this gives 1 March; a day earlier is the last of February, and taking off its
  // day of month less one gives 1 February. Six months follow from there, so the list's own month
  // is the second.
  const int32_t first = Listing.ListFromDate - DayOf(Listing.ListFromDate) + 1;
  int32_t month = first - 1;
  month -= DayOf(month) - 1;  // the month before
  const int lh = Listing.LineHeight;
  for (int i = 0; i < 6 && PrinterPrinting(); ++i) {
    PrinterCanvas()->Font()->SetSize(int(ListRun.PrintFontSize * 1.2));
    PrinterCanvas()->Font()->SetStyle(Switches.DrawFontBold ? TFontStyles{platform::fsBold} : TFontStyles{});
    // i / 2 picks one of three rows, 11 line heights apart, and i % 2 the fifth or sixth sixth of
    // the page width. The width passed leaves a gap of 8 between neighbours.
    PrintMonthHeader(g.H2() + lh + lh * 11 * (i / 2), int(g.PW * (4 + i % 2) / 6.0) + 4, month, lh,
                     PersonalConfig.WeekStartsMonday, g.PW / 6 - 8);
    month += DaysInMonth(MonthOf(month), YearOf(month));
  }
  PlainCourier(ListRun.PrintFontSize);
}

// ---------------------------------------------------------------------------
// Category statement

namespace {

// Counts the leading marks, at most three. The longest mark is tested first, since ">>>" also
// begins with ">>". A description under four characters is level 0 whatever it begins with.
int OutlineLevel(const std::string& description) {
  if (description.size() < 4 || description[0] != '>') return 0;
  if (description.compare(0, 3, ">>>") == 0) return 3;
  if (description.compare(0, 2, ">>") == 0) return 2;
  return 1;
}

std::string GridAmount(double value) {
  std::string a = FormatReal(2, value).substr(0, 10);
  return PadStr(a, -10);
}

// Text, blank and dots make 66 characters for texts of up to 65, so the totals line up with the
// amounts of unmarked categories.
std::string TotalLine(int text, double value) {
  const std::string t = GetText(text);
  return t + " " + std::string(size_t(std::max(0, 65 - int(t.size()))), '.') + GridAmount(value);
}

}  // namespace

TStatementResult CategoryStatementLines() {
  TStatementResult out;
  const TCategoryTable& table = RunCategories;
  // The statement takes 200 categories at most. Amounts are indexed from 1 like the records, while
  // the totals table starts at 0.
  const int count = std::min(table.Count(), 200);
  std::vector<double> amounts(size_t(count) + 1, 0.0);
  for (int n = 1; n <= count; ++n) amounts[size_t(n)] = Tables.CategoryAmountTotals[size_t(n - 1)];
  // Roll-up from the last record to the first: a category takes the sum of
  // the more deeply marked categories directly below it.
  std::array<double, 4> rollUp{};
  int previous = 0;
  for (int n = count; n >= 1; --n) {
    const std::string description = table.Record(n).Description.str();
    if (description.empty()) continue;
    const int v = OutlineLevel(description);
    // Walking upwards, records ">B" with 10 and ">C" with 5 below an "A" gather 15 at level 1. "A"
    // has a lower level, so it takes 15 as its amount, passes it on to level 0, and empties level
    // 1 for the next group above.
    if (v >= previous) {
      rollUp[size_t(v)] += amounts[size_t(n)];
    } else {
      amounts[size_t(n)] = rollUp[size_t(previous)];
      rollUp[size_t(v)] += rollUp[size_t(previous)];
      rollUp[size_t(previous)] = 0;
    }
    previous = v;
  }
  const char income = State.IncomeLetter, expense = State.ExpenseLetter;
  // Starting as expense means that a table opening with an income category still gets the expense
  // totals in front of it.
  char previousKind = expense;
  auto closeExpenses = [&] {
    out.Lines.push_back(TotalLine(1052, ListingTotal(13)));
    out.Lines.push_back("");
    out.Lines.push_back(TotalLine(1054, ListingTotal(14)));
    out.Lines.push_back("");
    out.Lines.push_back("");
  };
  for (int n = 1; n <= count; ++n) {
    const TCategoryRecord& rec = table.Record(n);
    const std::string description = rec.Description.str();
    const char kind = char(rec.TypeLetter);
    // The test for kind 0 matters if one of the two letters is itself unset: a record without a
    // type would otherwise match it.
    if (description.empty() || rec.Code.view() == "\"" || (kind != income && kind != expense) || kind == 0) continue;
    if (kind == expense && previousKind == income) out.OrderWarning = true;
    if (kind == income && previousKind == expense) closeExpenses();
    if (description == "<>") {
      out.Lines.push_back("");
    } else {
      // Two blanks part the text from the dots, and the text is cut at 36 characters to leave room
      // for them.
      std::string line = (description + "  ").substr(0, 36);
      int v = 0;
      if (line.size() >= 4 && line[0] == '>') {
        v = line.compare(0, 3, ">>>") == 0 ? 3 : line.compare(0, 2, ">>") == 0 ? 2 : 1;
        line = std::string(size_t(2 * v), ' ') + line.substr(size_t(v));
      }
      // A level shifts the text right by two and its amount left by eight. ">Rent" becomes 8
      // characters with indent and blanks, so 66 - 8 - 8 = 50 dots follow and the amount starts
      // after column 58 instead of 66.
      const int dots = 66 - int(line.size()) - 8 * v;
      line += std::string(size_t(std::max(0, dots)), '.') + GridAmount(amounts[size_t(n)]);
      out.Lines.push_back(line);
    }
    previousKind = kind;
  }
  out.Lines.push_back(TotalLine(1053, ListingTotal(11)));
  out.Lines.push_back("");
  out.Lines.push_back(TotalLine(1055, ListingTotal(12)));
  out.Lines.push_back("");
  out.Lines.push_back("");
  out.Lines.push_back(TotalLine(1056, ListingTotal(14) - ListingTotal(12)));
  return out;
}

// Works out the complete statement before touching the list or the printer, so an exception while
// building it shows a message and puts out nothing.
void PrintCategoryStatement(TListTarget& target) {
  if (!RunCategories.Loaded()) return;
  TStatementResult statement;
  try {
    statement = CategoryStatementLines();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "IERPRT");
    return;
  }
  if (statement.OrderWarning) ListRun.CategoryOrderWarning = true;
  // The lines keep the order they were built in.
  target.RptList.Clear();
  for (size_t i = 0; i < statement.Lines.size(); ++i) target.RptList.Add(Digits6(int32_t(i)) + statement.Lines[i], 0);
  for (int i = 0; i < target.RptList.Count(); ++i) target.RptList.At(i).Text.erase(0, 6);
  const bool printer = HuntParams.Destination == 2;
  if (!printer && HuntParams.Destination != 3) return;
  const TPageGeometry g = PageGeometry();
  if (printer) {
    PlainCourier(ListRun.PrintFontSize);
    // The fit looks at the whole statement, not at the lines of one page, so that the pages share
    // one size. It is repeated after a page change because PlainCourier resets the size.
    FitLinesInFrame(statement.Lines, g.dx(4));
  }
  Listing.PrintLineNo = 1;
  for (const std::string& line : statement.Lines) {
    if (printer) {
      if (!PrinterPrinting()) break;
      PrinterCanvas()->TextOut(g.dx(4), int(g.PH / 7.53) + (Listing.PrintLineNo - 1) * Listing.LineHeight, line);
      ++Listing.PrintLineNo;
      if (Listing.PrintLineNo >= Listing.PageLines) {
        PrintEventList();
        platform::Printer()->NewPage();
        Listing.PrintLineNo = 1;
        PrintPageHeader();
        PrintReportTitle();
        PlainCourier(ListRun.PrintFontSize);
        FitLinesInFrame(statement.Lines, g.dx(4));
      }
    } else {
      // The whole line: a report file keeps every amount whole.
      ReportTextFile.WriteLine(line.substr(0, line.find_last_not_of(' ') + 1));
    }
  }
}

// ---------------------------------------------------------------------------
// The project list after an edit

void ShowProjectListAfterEdit(int request) {
  if (request == 0) return;
  // Report type, destination and job order are borrowed for this one list and return to their
  // former values when the function ends, on the early paths too.
  ScopedRestore reportType(Records.ProjReportParams.ReportType, uint8_t(crUserReport));
  ScopedRestore destination(HuntParams.Destination, uint8_t(request));
  ScopedRestore jobOrder(HuntParams.JobOrder, true);
  const ReportFileResult opened = OpenReportFile();
  if (opened != ReportFileResult::kCancelled && opened != ReportFileResult::kFailed) FormEntries.CardListWindow();
  // The report file is closed here for request 3, and a failed close is reported, since buffered
  // text may be lost at that point.
  if (request == 3 && ReportTextFile.IsOpen()) {
    const platform::IoStatus st = ReportTextFile.Close();
    if (!st.ok()) ReportIOError(st, "PLAE");
  }
}

// ---------------------------------------------------------------------------
// One column per person

void PrintPersonColumn(int k, int slot, int n) {
  if (!PrinterPrinting() || slot < 1 || slot > 50 || n < 1) return;
  const TPageGeometry g = PageGeometry();
  Listing.PrintLineNo = 1;
  // One or two persons share a single row, three or four stand two by two, and from five on there
  // are three columns in two rows. Person 5 of 5 gets column 4 % 3 + 1 = 2 and row 4 / 3 + 1 = 2.
  int columns = n, rows = 1;
  if (n == 3 || n == 4) {
    columns = 2;
    rows = 2;
  } else if (n >= 5) {
    columns = 3;
    rows = 2;
  }
  const int col = (k - 1) % columns + 1, row = (k - 1) / columns + 1;
  const int rowHeight = g.PH / rows, colWidth = g.PW / columns;
  TCanvas* c = PrinterCanvas();
  c->Font()->SetName("Arial");
  c->Font()->SetPitch(platform::fpDefault);
  c->Font()->SetSize(13);
  c->Font()->SetStyle(TFontStyles{platform::fsBold});
  c->Font()->SetColor(platform::clBlack);
  const std::string name = TrimStr(MainConfig.EmployeeNames[size_t(slot - 1)].view());
  const int centre = colWidth * (col - 1) + g.PW / (2 * columns);
  const int y = rowHeight * (row - 1);
  // Twelve per character is an estimate of half the text's width, not a measurement; the lower
  // bound of 0 keeps a long name from starting left of the page.
  c->TextOut(std::max(0, centre - int(name.size() * 12)), y, name);
  const std::string date = FormatDate(Listing.ListFromDate, true, true);
  // The date's place below the name is in the page's design units, like
  // the column's lines, and never less than the name's own height: in
  // printer pixels a fixed 60 lay over the name's lower half.
  c->TextOut(std::max(0, centre - int(date.size() * 12)), y + std::max(g.dy(60), c->TextHeight(name)), date);
  PlainCourier(columns == 3 ? int(ListRun.PrintFontSize * 0.65) : ListRun.PrintFontSize);
  // The count of lines is shared by the rows: 46 for one row, 23 for two by two, 33 for three
  // columns. The loop stops one short of it.
  const int limit = (columns == 3 ? 66 : 46) / rows;
  // The person must be set before the spool path is asked for, because ColumnSpoolPath is passed
  // nothing but the mode.
  ScopedRestore person(Listing.ReportEmployeeIndex, slot);
  const std::vector<std::string> records = TakeSpool(ColumnSpoolPath('0'));
  for (; PrinterPrinting() && Listing.PrintLineNo < limit && Listing.PrintLineNo <= int(records.size());
       ++Listing.PrintLineNo) {
    const std::string& r = records[size_t(Listing.PrintLineNo - 1)];
    c->TextOut(colWidth * (col - 1), y + g.dy(150) + (Listing.PrintLineNo - 1) * Listing.LineHeight,
               TrimRight(r.substr(0, std::min<size_t>(68, r.size()))));
  }
}

}  // namespace calvenor
