#include "reports/listbodies.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <vector>

#include "core/accounts.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/eventtypes.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listtotals.h"

namespace calvenor {

namespace {

std::string Pad(std::string s, size_t n) {
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s;
}
std::string Real(double v, int decimals) { return FormatReal(uint8_t(decimals), v); }
// |v| with 2 decimals, in "<" and ">" when `bracket`, else followed by a blank.
std::string Bracketed(double v, bool bracket) {
  return bracket ? "<" + Real(std::fabs(v), 2) + ">" : Real(std::fabs(v), 2) + " ";
}

int32_t SpecialColor() { return CodeColor(255); }

// One line of a section: the key character 32 times, the section character
// and the text, padded to `width`, and the tail.
void SectionLine(TListTarget& screen, char key, char section, const std::string& text, int32_t color,
                 size_t width = 172) {
  screen.RptList.Add(NoEntryLineItem(Pad(std::string(32, key) + section + text, width), color));
}

// The same with a 30-character run (account list and person tables). Once
// the run cuts the key off, the "no record" columns stand where the record
// number does (138-143), out of sight like that of every other line.
void ShortSectionLine(TListTarget& screen, char key, char section, const std::string& text) {
  screen.RptList.Add(NoEntryLineItem(Pad(std::string(30, key) + section + text, 168), SpecialColor()));
}

void CutLines(TListTarget& screen, size_t from) {
  TReportList& list = screen.RptList;
  for (int i = 0; i < list.Count(); ++i) CutListLine(list.At(i), from - 1);
}

char SectionKey() { return (Switches.PeopleInDayList || HuntSortOrder != 0) ? 'Z' : 'K'; }

std::string CountText(int32_t listed) { return GetText(1713) + std::to_string(listed); }

// The line of one person row of the totals `t`: its label, then columns 4, 5,
// 1, 3, 2 and 3 - 2.
std::string PersonRowText(const TPersonTotals& t, const std::string& label, int row) {
  return PadCut(label, 3) + RightCut(Real(t.Get(row, 4), 2), 13) + RightCut(Real(t.Get(row, 5), 1), 11) +
         RightCut(Real(t.Get(row, 1), 2), 10) + RightCut(Real(t.Get(row, 3), 2), 14) + " -" +
         RightCut(Real(t.Get(row, 2), 2), 10) + "   =" + RightCut(Real(t.Get(row, 3) - t.Get(row, 2), 2), 10);
}

void LogTotals(TListTarget& screen, char& key) {
  const int32_t color = SpecialColor();
  SectionLine(screen, key, '0', GetText(1213), color);
  const double hours = ListingTotal(1), amount = ListingTotal(2);
  SectionLine(screen, key, '1',
              PadStr(GetText(1713) + " " + std::to_string(Listing.ListedEntryCount), 17) +
                  RightCut(Real(std::fabs(hours), 1), 9) + RightCut(Bracketed(amount, amount < 0), 10) + GetText(1210),
              color);
  for (int i = 0; i < 3; ++i) SectionLine(screen, key, '2', std::string(79, ' '), color);

  // The person table: one line per employee slot with initials, then the
  // events without a person, the total line and the row of every event.
  SectionLine(screen, key, '3', GetText(795), color);
  SectionLine(screen, key, '4', GetText(796), color);
  SectionLine(screen, key, '5', GetText(795), color);
  char letter = 'A';
  auto next = [&](const std::string& text) {
    if (letter > 'Z') {
      ++key;
      letter = 'A';
    }
    SectionLine(screen, key, letter++, text, color, 170);
  };
  for (int i = 1; i <= 50; ++i) {
    const std::string initials = MainConfig.EmployeeInitials[size_t(i - 1)].str();
    if (!initials.empty()) next(PersonRowText(PersonTotals, initials, i));
  }
  next(PersonRowText(PersonTotals, GetText(1150).substr(0, 3), kNoPersonRow));
  ++key;
  SectionLine(screen, key, 'x', GetText(797), color, 170);
  SectionLine(screen, key, 'y', PersonRowText(PersonTotals, "", kAllPersonsRow), color, 170);

  // The grand totals.
  ++key;
  letter = 'A';
  for (int i = 1; i <= 40; ++i) {
    if (i == 27) {
      ++key;
      letter = 'A';
    }
    const std::string text = ListLineFormat(i);
    if (!text.empty()) SectionLine(screen, key, letter, text, color);
    ++letter;
  }
}

void LedgerTotals(TListTarget& screen, char key) {
  const int32_t color = Lines.SpoolLineColor;
  const double first = ListingTotal(1), second = ListingTotal(2), sum = first + second;
  SectionLine(screen, key, '0', GetText(1013), color, 170);
  SectionLine(screen, key, '1',
              PadStr(GetText(1713) + " " + std::to_string(Listing.ListedEntryCount), 17) +
                  RightCut(sum < 0 ? "<" + Real(std::fabs(sum), 2) + ">" : Real(std::fabs(sum), 2), 14),
              color);
  for (int i = 0; i < 3; ++i) SectionLine(screen, key, '2', std::string(79, ' '), color, 170);
  SectionLine(screen, key, '3', GetText(1008), color, 170);
  SectionLine(screen, key, '4',
              std::string(18, ' ') + RightCut(Real(first, 2), 12) + " - " + Real(second, 2) + "      = " +
                  RightCut(Real(first - second, 2), 10),
              color, 170);
}

void TimeSheetTotals(TListTarget& screen) {
  TReportList& list = screen.RptList;
  const size_t width = ReportToPrinter() ? 141 : 101;
  const int column = ReportToPrinter() ? 12 : 7;
  for (int b = 1; b <= 50; ++b) {
    const int i = 4 * b - 2;  // the hours row of slot b
    if (i >= list.Count()) break;
    TListText& text = list.At(i).Text;
    text = PadCut(text, width) + RightCut(Real(PersonTotals.Get(b, 1), 2), column);
  }
  list.Add(ListingSummaryLines(HuntParams.Destination == 2), Lines.SpoolLineColor);
}

// The people's tables of a plain log listing; `employees`: the
// configuration's EmployeeInitials.
void PersonTables(TListTarget& screen, const std::array<ShortString<3>, 50>& employees) {
  char key = 'K';
  for (int table = 1; table <= 2; ++table) {
    ++key;
    const int base = table == 1 ? 1076 : 1081;
    const std::string title = GetText(base);
    ShortSectionLine(screen, key, '0', std::string(size_t(std::max(0, int(79 - title.size()) / 2)), ' ') + title);
    for (int k = 1; k <= 4; ++k) ShortSectionLine(screen, key, char('0' + k), GetText(base + k));
    ShortSectionLine(screen, key, '5', std::string(79, ' '));
    for (int p = 1; p <= 50; ++p) {
      const std::string initials = employees[size_t(p - 1)].str();
      if (!initials.empty()) ShortSectionLine(screen, key, '6', " " + PadCut(initials, 3) + PersonTotalsLine(p, table));
    }
    ShortSectionLine(screen, key, '7', GetText(table == 1 ? 1086 : 1087));
    ShortSectionLine(screen, key, '8', table == 1 ? ListingTotalsLine() : ListingTotalsLine2());
    for (int i = 0; i < 3; ++i) ShortSectionLine(screen, key, '9', std::string(79, ' '));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Time chart

void AddTimeChartLine(TListTarget& screen, const TEventRecord& rec, int32_t recNum) {
  const std::string title = TrimStr(rec.Description[0].view()).substr(0, 37);
  // An event met twice (on two pages of a run, or on two of its days) gets
  // one bar.
  for (const TListItem& item : screen.RptList.Items())
    if (item.Tail == TLineTail::kEntry && item.RecNum == std::abs(recNum) &&
        TrimStr(ColumnsOf(item.Text, 34, 20)) == TrimStr(title.substr(0, 20)))
      return;
  Listing.TimeChartWidth = ReportToPrinter() && HuntParams.Landscape ? 95 : 40;
  Listing.TimeChartIndent = 39;
  const int perChar = std::max(Listing.TimeChartDaysPerChar, 1);
  const int c = std::max((Lines.LineBeginDate - Listing.TimeChartMonthStart) / perChar - 1, 0);
  if (c >= Listing.TimeChartWidth - 1) return;
  const std::string count = std::to_string(Listing.DayLineCount);
  std::string line = Lines.Key.substr(0, 26);
  line = PadCut(line, 26) + "2 " + std::string(size_t(std::max(0, 3 - int(count.size()))), '0') + count + '\x01' + "2" +
         title;
  const size_t keyLength = 33;
  line = Pad(line, keyLength + size_t(Listing.TimeChartIndent + c + 2));
  line += Lines.LineBeginDate < Listing.TimeChartMonthStart ? "  " : RightCut(std::to_string(DayOf(Lines.LineBeginDate)), 2);
  if (Lines.LineEndDate > Lines.LineBeginDate) {
    const int n = std::max((Lines.LineEndDate - std::max<int32_t>(Lines.LineBeginDate, Listing.TimeChartMonthStart)) /
                               perChar,
                           2);
    const size_t limit = keyLength + size_t(Listing.TimeChartWidth + Listing.TimeChartIndent + 3);
    int drawn = 0;
    while (drawn < n - 1 && line.size() < limit) {
      line += '-';
      ++drawn;
    }
    if (drawn == n - 1) line += RightCut(std::to_string(DayOf(Lines.LineEndDate)), 2);
  }
  TListItem item = EntryLineItem(recNum);
  item.Text = std::move(line);
  item.Object = Lines.SpoolLineColor;
  screen.RptList.Add(std::move(item));
  ++Listing.RunLineCount;
  ++Listing.OutputLineCount;
}

// ---------------------------------------------------------------------------
// Separators

namespace {

// The first line of each day of a list in order: the lines whose first six
// columns (the day of an event line's key) are greater than those of the
// line before, and line 0. In a list in order those columns never decrease
// from line to line, so each day's lines are found by halving, reading a few
// dozen lines a day instead of every line of a listing of millions. Only a
// text shorter than six columns can break that (a text that begins another
// may sort after it by its hidden columns): then every line is compared
// with the one before.
std::vector<size_t> DayFirstLines(const TListLines& items) {
  std::vector<size_t> firsts;
  const size_t n = items.size();
  if (n == 0) return firsts;
  constexpr size_t kDayColumns = 6;
  const auto dayOf = [&](size_t i) { return items[i].Text.view().substr(0, kDayColumns); };
  firsts.push_back(0);
  const bool shortText =
      std::any_of(items.begin(), items.end(), [](const TListItem& l) { return l.Text.size() < kDayColumns; });
  if (shortText) {
    for (size_t i = 1; i < n; ++i)
      if (dayOf(i - 1) < dayOf(i)) firsts.push_back(i);
    return firsts;
  }
  for (size_t first = 0;;) {
    const std::string_view day = dayOf(first);
    size_t low = first + 1, high = n;  // the next day begins in low..high
    while (low < high) {
      const size_t mid = low + (high - low) / 2;
      if (dayOf(mid) == day)
        low = mid + 1;
      else
        high = mid;
    }
    if (low == n) return firsts;
    firsts.push_back(low);
    first = low;
  }
}

}  // namespace

void AddListSeparators(TListTarget& screen) {
  TReportList& list = screen.RptList;
  if (!(ReportType() == hrListingWithTimeChart || (ReportTypeIn({hrListing, hrLogListing}) && !Switches.PeopleInDayList)) || list.Count() == 0) return;
  // The lines are taken out in order and put back with each separator at the
  // place its key sorts to, so the list needs no new sort (a separator that
  // lands out of order is still sorted into place by the list). The
  // separators are made first, each with the line it goes before; the lines
  // then move up in their own vector to make room for them (a listing holds
  // 100,000 lines and more, and a second copy of them costs as much again).
  TListLines items = list.TakeItems();
  std::vector<std::pair<size_t, TListItem>> separators;  // (the line it goes before, the separator)
  std::vector<size_t> placed;                            // where the separators went
  try {
    if (ReportType() == hrListingWithTimeChart) {
      int chartLines = 0;
      for (size_t i = 0; i < items.size(); ++i) {
        const TListText& text = items[i].Text;
        const bool chart = text.size() >= 33 && text[31] == '\x01';
        if (!chart || ++chartLines % 4 != 0) continue;
        const std::string key = text.substr(0, 32) + "3";
        if (HuntParams.Destination == 1)
          separators.emplace_back(i + 1, NoEntryLineItem(Pad(key, 172), items[i].Object));
        else
          separators.emplace_back(i + 1, TListItem{key + std::string(121, '-'), items[i].Object});
      }
    } else {
      const bool headings = ReportType() == hrListing && State.LogMode && !GenLedgerMode && HuntSortOrder == 0;
      const bool dashes = HuntParams.Destination == 1 && !PersonalConfig.HolidaysOnReports;
      const int32_t color = SpecialColor();
      for (const size_t i : headings || dashes ? DayFirstLines(items) : std::vector<size_t>{}) {
        const TListText& text = items[i].Text;
        if (!(headings || (dashes && i > 0))) continue;
        const std::string key = text.substr(0, 32);
        if (headings) {
          const int32_t day = std::atoi(text.substr(0, 6).c_str());
          const std::string date = PadCut(FormatNumericDate(day), 9);
          separators.emplace_back(i, NoEntryLineItem(Pad(key, 33) + "--" + date + "--" + std::string(126, ' '), color));
          if (i > 0) separators.emplace_back(i, NoEntryLineItem(Pad(key + "0", 47) + std::string(125, ' '), color));
        }
        if (dashes && i > 0)
          separators.emplace_back(
              i, NoEntryLineItem(Pad(key + "0", 45) + std::string(50, '-') + std::string(75, ' '), color));
      }
    }
    if (!separators.empty()) {
      // From the end: each line moves up by the separators before it, and
      // the separators of a line go in just before it.
      size_t to = items.size() + separators.size();
      size_t from = items.size();
      placed.reserve(separators.size());
      items.resize(to);
      for (size_t k = separators.size(); k-- > 0;) {
        const size_t before = separators[k].first;
        while (from > before) items[--to] = std::move(items[--from]);
        items[--to] = std::move(separators[k].second);
        placed.push_back(to);
      }
      std::reverse(placed.begin(), placed.end());
    }
  } catch (const std::exception& e) {
    // The lines go back as they were, without separators.
    ShowExceptionError(e, "ELS1");
  }
  // The lines came in order: only the separators are checked against their
  // neighbours (one that lands out of order is still sorted into place).
  list.PutBack(std::move(items), placed);
}

// ---------------------------------------------------------------------------
// Totals section

void AddEndSections(TListTarget& screen) {
  if (ReportType() == hrPlainLogListing) {
    try {
      PersonTables(screen, MainConfig.EmployeeInitials);
    } catch (const std::exception& e) {
      ShowExceptionError(e, "ELS2");
    }
    CutLines(screen, 32);
    return;
  }
  if (!ReportTypeIn({hrListing, hrLogListing, hrYearCalendars, hrStaffGrid, hrListingWithTimeChart, hrBlankForm, hrQuickLocate, hrPlainListing, hrWeeklySheet})) return;
  try {
    char key = SectionKey();
    const int32_t special = SpecialColor();
    const bool listing = ReportTypeIn({hrListing, hrLogListing, hrQuickLocate});
    if (listing && !HuntParams.IncludeType[16] && !GenLedgerMode) {
      SectionLine(screen, key, '0', "", special);
      SectionLine(screen, key, '1', std::string(12, '-'), special);
      SectionLine(screen, key, '2', CountText(Listing.ListedEntryCount), special);
    }
    if (listing && State.LogMode && !GenLedgerMode && HuntParams.IncludeType[16] && PWDlgMode == 0)
      LogTotals(screen, key);
    if (listing && GenLedgerMode && PWDlgMode == 0) LedgerTotals(screen, key);
    if (ReportType() == hrWeeklySheet) TimeSheetTotals(screen);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "ELS2");
  }
  try {
    if (ReportType() == hrWeeklySheet) {
      // The rows of the employee slots without initials are left out; a used
      // slot keeps its four rows (its name row too, entries or not).
      TReportList& list = screen.RptList;
      for (int i = list.Count() - 1; i >= 0; --i) {
        const TListText& text = list.At(i).Text;
        if (text.size() < 5 || text[0] != 'k') continue;
        const int slot = std::atoi(text.substr(1, 3).c_str());
        if (slot >= 1 && slot <= 50 && MainConfig.EmployeeInitials[size_t(slot - 1)].empty()) list.Delete(i);
      }
    }
    CutLines(screen, 34);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "ELS21");
  }
}

// ---------------------------------------------------------------------------
// Account list

void AddAccountList(TListTarget& screen) {
  try {
    SetUpListFilters();
    char key = 'K', letter = 'A';
    const std::string filter = HuntParams.Account.str();
    const std::string word = Listing.AccountFilterWord.str();
    const char debit = GetText(1011).empty() ? 0 : GetText(1011)[0];
    const char credit = GetText(1010).empty() ? 0 : GetText(1010)[0];
    double first = 0, second = 0;
    std::vector<std::string> lines;
    RecordScan scan;
    if (scan.Open(Paths.AccountPath.view(), TAccountRecord::kSize).ok()) {
      for (int64_t n = 0; n < scan.Count(); ++n) {
        const uint8_t* bytes = scan.Record(n);
        if (bytes == nullptr) break;
        const TAccountRecord acct = DecodeRecord<TAccountRecord>(bytes);
        const std::string code = acct.Code.str();
        if (TrimStr(code).empty()) continue;
        if (!filter.empty() && filter[0] != '&' && code.compare(0, filter.size(), filter) != 0) continue;
        if (!filter.empty() && filter[0] == '&' && code.find(word) == std::string::npos) continue;
        const double balance = acct.Balance;
        if (debit != 0 && acct.TypeLetter == debit) first += balance;
        if (credit != 0 && acct.TypeLetter == credit) second -= balance;
        if (letter > 'Z') {
          letter = 'A';
          ++key;
        }
        screen.RptList.Add(NoEntryLineItem(Pad(std::string(30, key) + letter++ + std::string(9, ' ') + PadCut(code, 13) +
                                                   PadCut(acct.Name.str(), 37) + (acct.TypeLetter ? acct.TypeLetter : ' ') +
                                                   RightCut(Bracketed(balance, balance < 0), 12),
                                               115),
                                           SpecialColor()));
      }
    }
    ++key;
    auto summary = [&](char section, const std::string& text) {
      screen.RptList.Add(NoEntryLineItem(Pad(std::string(30, key) + section + text, 115), SpecialColor()));
    };
    summary('A', GetText(1006));
    summary('B', Real(first, 2));
    summary('C', GetText(1009));
    const double sum = first + second;
    summary('D', Pad(RightCut(first < 0 ? "<" + Real(std::fabs(first), 2) + ">" : Real(std::fabs(first), 2), 36) + "  -  " +
                         (second > 0 ? "<" + Real(std::fabs(second), 2) + ">" : Real(std::fabs(second), 2)),
                     58) +
                     "=" + (sum < 0 ? "<" + Real(std::fabs(sum), 2) + ">" : " " + Real(std::fabs(sum), 2)));
    CutLines(screen, 32);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "ELS22");
  }
}

// ---------------------------------------------------------------------------
// Weekly time sheet

void AddTimeSheetRows(TListTarget& screen) {
  const int w = ReportToPrinter() ? 27 : 22;
  for (int p = 1; p <= 50; ++p) {
    const std::string slot = std::string(p < 10 ? "00" : p < 100 ? "0" : "") + std::to_string(p);
    const std::string name = MainConfig.EmployeeNames[size_t(p - 1)].str();
    const std::string rows[4] = {PadStr(name, w - 4) + RightCut(GetText(1191), 4), RightCut(GetText(1192), w),
                                 RightCut(GetText(1193), w), std::string(size_t(2 * w + 1), '-')};
    for (int r = 1; r <= 4; ++r) {
      const std::string key = PadCut("k" + slot + std::to_string(r), 33);
      screen.RptList.Add(PadCut(key + rows[r - 1], size_t(33 + 2 * w + 10)), SpecialColor());
    }
  }
}

double SheetHours(int begin, int end, bool endsNextDay) {
  if (endsNextDay) end += 2400;
  if (!(begin < end || begin == 2400)) return 0;
  if (begin == 2400) begin = 0;
  auto hours = [](int t) {
    const double x = t * 0.01;
    return std::trunc((t + 0.1) * 0.01) + (x - std::trunc(x)) * 5.0 / 3.0;
  };
  return hours(end) - hours(begin);
}

void AddTimeSheetEntry(TListTarget& screen, const TEventRecord& rec) {
  const std::string_view type2 = MainConfig.EventTypeName2.view();
  if (type2.empty() || rec.EventType != type2[0] || rec.BeginTime <= 0 || rec.BeginDate != Listing.ListDate) return;
  int b = 0;
  for (int p = 1; p <= 50 && b == 0; ++p)
    if (!rec.Employees[0].empty() && MainConfig.EmployeeInitials[size_t(p - 1)].view() == rec.Employees[0].view()) b = p;
  if (b == 0) return;
  TReportList& list = screen.RptList;
  const int first = 4 * b - 4;
  if (first + 3 >= list.Count()) return;
  const int width = ReportToPrinter() ? 12 : 7;
  const int offset = int(Listing.ListDate - Listing.ListFromDate);
  auto place = [&](int row, size_t at, const std::string& text) {
    TListText& kept = list.At(first + row).Text;
    std::string line = Pad(kept.str(), at);
    line.replace(at, std::min(text.size(), line.size() - at), text);
    if (line.size() < at + text.size()) line.append(text.substr(line.size() - at));
    kept = line;
  };
  // The rows' labels fill the line up to the first day's column (their
  // 33-character key then 2w + 10 characters, AddTimeSheetRows); each day's
  // column begins just after them, so that a first-day entry does not
  // cover the last letter of "Wk" and "Hours".
  constexpr size_t kFirstDayColumn = 54 + 1;
  const size_t at = size_t(offset * width) + kFirstDayColumn + (ReportToPrinter() ? 5 : 0);
  place(0, at, RightCut(FormatTime(rec.BeginTime, true, true, false), width - 1) + " ");
  place(1, at, RightCut(FormatTime(rec.EndTime, true, true, false), width - 1) + " ");
  const double h = SheetHours(rec.BeginTime, rec.EndTime, rec.EndDate > rec.BeginDate);
  place(2, size_t(offset * width) + kFirstDayColumn + (ReportToPrinter() ? 10 : 0), RightCut(Real(h, 2), 5) + "  ");
  TListText& rule = list.At(first + 3).Text;
  rule = PadCut(rule, ReportToPrinter() ? 64 : 54) + std::string(98, '-');
  PersonTotals.At(b, 1) = PersonTotals.Get(b, 1) + h;
  Tables.ListingTotals[size_t(DayOfWeek7(Listing.ListDate) - 1)] =
      double(Tables.ListingTotals[size_t(DayOfWeek7(Listing.ListDate) - 1)]) + h;
  Tables.ListingTotals[7] = double(Tables.ListingTotals[7]) + h;
}

void InstallListingBodies(TListTarget& screen) {
  ListingSteps.TimeChartLine = [](TListTarget& s, const TEventRecord& rec, int32_t n) { AddTimeChartLine(s, rec, n); };
  ListingSteps.Separators = [](TListTarget& s) { AddListSeparators(s); };
  ListingSteps.EndSections = [](TListTarget& s) { AddEndSections(s); };
  ListingSteps.AccountList = [](TListTarget& s) { AddAccountList(s); };
  ListingSteps.TimeSheetEntry = [&screen](const TEventRecord& rec, int32_t) { AddTimeSheetEntry(screen, rec); };
}

}  // namespace calvenor
