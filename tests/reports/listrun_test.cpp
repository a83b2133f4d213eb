#include "reports/listrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/cards.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/textutil.h"
#include "platform/printer.h"
#include "reports/listbodies.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/reports/listingtest.h"
#include "tests/support/filebytes.h"

namespace calvenor::test {
namespace {

// The schedule of the run tests: the week of 7 to 11 March 2005.
std::vector<TEventRecord> RunSchedule() {
  std::vector<TEventRecord> s;
  TEventRecord meeting = WithTimes(OneTime(Day(2005, 3, 7), Day(2005, 3, 7), 'A', "Budget meeting"), 900, 1000);
  meeting.ProjectNum = "ACME";
  s.push_back(meeting);                                                                              // 1
  s.push_back(WithTimes(OneTime(Day(2005, 3, 8), Day(2005, 3, 10), 'F', "Trip to Lyon", {"MK"}), 800, 1700));  // 2
  s.push_back(WithTimes(OneTime(Day(2005, 3, 9), Day(2005, 3, 9), 'B', "Shift", {"MK"}), 2200, 600));  // 3: to next day
  s.back().EndDate = int16_t(Day(2005, 3, 10));
  TEventRecord call = OneTime(Day(2005, 3, 11), Day(2005, 3, 11), 'C', "Call the bank", {"AB"});
  call.ProjectNum = "BETA1";
  s.push_back(call);                                                                                 // 4
  return s;
}

std::vector<TEventRecord> RunLog() {
  auto item = [](int day, char type, double amount, std::vector<std::string> people, double hours = 0) {
    TEventRecord rec = OneTime(Day(2005, 3, day), Day(2005, 3, day), type, "Item " + std::to_string(day), people);
    rec.Amount = amount;
    rec.Hours = hours;
    return rec;
  };
  return {item(3, kTime, 160, {"JS"}, 2), item(4, kTime, 90, {"MK"}, 1.5), item(10, kDeposit, 500, {}),
          item(12, kCheque, 75, {"AB"})};
}

class ListRunTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    MakeSchedule(RunSchedule());
    for (size_t i = 0; i < 4; ++i) MainConfig.EmployeeNames[i] = std::string("Name ") + char('A' + i);
    ListRun = TListRunState{};
    HuntBeginDate = Day(2005, 3, 7);
    HuntEndDate = Day(2005, 3, 11);
    HuntParams.Destination = 1;
    Switches.WrapListMemos = true;
  }
  void TearDown() override {
    FormEntries.PrintedReport = nullptr;
    State.LogMode = false;
    ListingTest::TearDown();
  }
  // The visible lines (the cut lines of the window) after a run.
  std::vector<std::string> RunType(int type) {
    HuntParams.ReportType = uint8_t(type);
    target_.RptList.Clear();
    RunListingReport(target_);
    items_ = target_.RptList.Items();
    std::vector<std::string> out;
    for (const TListItem& item : items_) out.push_back(ListLineText(item));
    return out;
  }
  static std::string Visible(const std::string& line) { return TrimStr(line.substr(0, 80)); }
  // The record number of line i of the last run.
  int32_t RecOf(size_t i) const { return items_.at(i).RecNum; }
  TListLines items_;  // the lines of the last run
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

TEST(ReportPeriod, WeeksAndMonthsAreWidenedByType) {
  struct Case {
    const char* name;
    int type;
    int32_t from, to;
    bool monday, wrap;
    int32_t wantFrom, wantTo;
  } cases[] = {
      {"listing keeps its period", 0, Day(2005, 3, 2), Day(2005, 3, 9), true, true, Day(2005, 3, 2), Day(2005, 3, 9)},
      {"week pages: Monday to Sunday", 2, Day(2005, 3, 2), Day(2005, 3, 9), false, true, Day(2005, 2, 28),
       Day(2005, 3, 13)},
      {"week pages without /WM begin on the begin date", 2, Day(2005, 3, 2), Day(2005, 3, 9), true, false,
       Day(2005, 3, 2), Day(2005, 3, 9)},
      {"six weeks from the Monday on or before 1 March", 4, Day(2005, 3, 1), Day(2005, 3, 20), true, true,
       Day(2005, 2, 28), Day(2005, 2, 28) + 41},
      {"Sunday weeks: a Sunday stays", 4, Day(2005, 3, 6), Day(2005, 3, 8), false, true, Day(2005, 3, 6),
       Day(2005, 3, 6) + 41},
      {"Sunday weeks: a Wednesday goes back three days", 4, Day(2005, 3, 9), Day(2005, 3, 9), false, true,
       Day(2005, 3, 6), Day(2005, 3, 6) + 41},
      {"seven weeks make two six-week pages", 4, Day(2005, 3, 7), Day(2005, 4, 24), true, true, Day(2005, 3, 7),
       Day(2005, 3, 7) + 83},
      {"weekly sheet: whole weeks", 17, Day(2005, 3, 9), Day(2005, 3, 9), false, true, Day(2005, 3, 7),
       Day(2005, 3, 13)},
      {"month grids: whole months", 3, Day(2005, 2, 10), Day(2005, 3, 3), true, true, Day(2005, 2, 1),
       Day(2005, 3, 31)},
      {"month and staff grid", 10, Day(2004, 2, 10), Day(2004, 2, 11), true, true, Day(2004, 2, 1), Day(2004, 2, 29)},
  };
  for (const Case& c : cases) {
    const TRunPeriod p = WidenReportPeriod(c.type, c.from, c.to, c.monday, c.wrap);
    EXPECT_EQ(p.From, c.wantFrom) << c.name;
    EXPECT_EQ(p.To, c.wantTo) << c.name;
  }
}

TEST(ReportBodies, SheetHoursCountAcrossMidnight) {
  struct Case {
    int begin, end;
    bool nextDay;
    double hours;
  } cases[] = {{900, 1730, false, 8.5}, {2200, 600, true, 8}, {1700, 900, false, 0}, {2400, 130, false, 1.5},
               {1015, 1045, false, 0.5}};
  for (const Case& c : cases)
    EXPECT_NEAR(SheetHours(c.begin, c.end, c.nextDay), c.hours, 1e-9) << c.begin << "-" << c.end;
}

TEST_F(ListRunTest, ListingEndsWithCountAndHasDaySeparatorsOnScreen) {
  const auto lines = RunType(0);
  std::vector<int32_t> recs;
  for (size_t i = 0; i < lines.size(); ++i)
    if (RecOf(i) != 0) recs.push_back(RecOf(i));
  EXPECT_EQ(recs.front(), 1);
  EXPECT_TRUE(std::find(recs.begin(), recs.end(), 4) != recs.end());
  // One dashed line before each later day that has lines (8, 9, 10, 11 March).
  const auto dashes = std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.find(std::string(50, '-')) != std::string::npos; });
  EXPECT_EQ(dashes, 4);
  // The totals section follows every event line: a rule and the count.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Visible(lines[lines.size() - 2]), std::string(12, '-'));
  // The meeting, the trip on each of its three days, the shift on both of
  // its days and the call.
  EXPECT_EQ(Visible(lines.back()), GetText(1713) + "7");
  // No dashes on paper or in files.
  HuntParams.Destination = 3;
  const std::string out = (dir_.path() / "OUT.TXT").string();
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  RunType(0);
  ASSERT_TRUE(ReportTextFile.Close().ok());
  EXPECT_EQ(ReadFile(out).find(std::string(50, '-')), std::string::npos);
}

// The dashed line between the days of a screen listing goes before the
// first line of each later day: the first line whose first six columns are
// greater than those of the line before. A line shorter than six columns
// may sort among the lines of a day (after them by its hidden columns): it
// begins no day, and the line after it does.
TEST_F(ListRunTest, ADaySeparatorGoesBeforeTheFirstLineOfEachLaterDay) {
  // A line of an event: its day, the rest of its 32-column key, its text.
  const auto line = [](const std::string& day, char slot, const std::string& text) {
    return NoEntryLineItem(day + std::string(25, ' ') + slot + "5" + text, 0);
  };
  TListItem shortLine;  // "0081", its record number hidden right after it
  shortLine.Text = "0081";
  shortLine.Tail = TLineTail::kEntry;
  shortLine.TailAt = 4;
  shortLine.RecNum = 1;
  const std::vector<TListItem> days = {line("008100", 'a', "Budget"), line("008100", 'b', "Trip"),
                                       line("008100", 'c', "Call"),   line("008101", 'a', "Shift"),
                                       line("008105", 'a', "Lunch"),  line("008105", 'b', "Visit")};
  struct Case {
    const char* name;
    std::vector<TListItem> lines;    // in any order
    std::vector<std::string> shown;  // the first six columns of the lines in order, "-" for a separator
  } cases[] = {
      {"days of several lines and of one", days, {"008100", "008100", "008100", "-", "008101", "-", "008105", "008105"}},
      {"one line", {days[0]}, {"008100"}},
      {"a line shorter than the day's columns among a day's lines",
       {days[0], days[1], days[2], shortLine, days[3], days[4], days[5]},
       {"008100", "008100", "008100", "0081", "-", "008101", "-", "008105", "008105"}},
  };
  HuntParams.ReportType = hrListing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TListTarget screen;
    for (auto l = c.lines.rbegin(); l != c.lines.rend(); ++l) screen.RptList.Add(*l);
    AddListSeparators(screen);
    std::vector<std::string> shown;
    for (const TListItem& l : screen.RptList.Items())
      shown.push_back(l.Text.find(std::string(50, '-')) != std::string::npos ? "-" : l.Text.substr(0, 6));
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(ListRunTest, LogTotalsAndPersonTableAgreeWithTheRecords) {
  Append(LogFilePath(dir_.str(), 2005, 3), RunLog());
  State.LogMode = true;
  HuntParams.IncludeType[16] = 1;
  HuntBeginDate = Day(2005, 3, 1);
  HuntEndDate = Day(2005, 3, 31);
  const auto lines = RunType(0);
  double hours = 0, amount = 0;
  for (const TEventRecord& r : RunLog()) {
    if (r.EventType == kTime) hours += double(r.Hours);
    amount += r.EventType == kCheque ? -double(r.Amount) : double(r.Amount);
  }
  // The count line: entries, |hours| with 1 decimal, |amount| with 2.
  const std::string count = PadStr(GetText(1713) + " 4", 17) + PadStr(FormatReal(1, hours), -9) +
                            PadStr(FormatReal(2, amount) + " ", -10) + GetText(1210);
  EXPECT_TRUE(Has(lines, count)) << count;
  // JS's row: the time item's 160 and 2 hours.
  const std::string js = "JS " + PadStr(FormatReal(2, 160), -13) + PadStr(FormatReal(1, 0), -11) +
                         PadStr(FormatReal(2, 2), -10) + PadStr(FormatReal(2, 0), -14);
  EXPECT_TRUE(Has(lines, js)) << js;
  EXPECT_TRUE(Has(lines, GetText(1150).substr(0, 3)));  // the events without a person
  // The totals sort after every entry line and end with the grand totals.
  size_t lastEntry = 0, firstTotals = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (RecOf(i) != 0) lastEntry = i;
    if (lines[i].find(GetText(1213)) != std::string::npos) firstTotals = std::min(firstTotals, i);
  }
  EXPECT_LT(lastEntry, firstTotals);
}

TEST_F(ListRunTest, TimeChartBarsStartAtTheirDayAndAreMadeOnce) {
  HuntBeginDate = Day(2005, 3, 1);
  HuntEndDate = Day(2005, 3, 31);
  const auto lines = RunType(7);
  // 61 days at 40 characters: one day a character, the chart from 1 March.
  EXPECT_EQ(Listing.TimeChartDaysPerChar, 1);
  std::map<int32_t, std::string> bars;
  for (size_t i = 0; i < lines.size(); ++i)
    if (RecOf(i) != 0) bars[RecOf(i)] = lines[i];
  ASSERT_EQ(bars.size(), 4u);  // the three-day trip once
  // The trip begins on the 8th: column 39 + (8 - 1) / 1 - 1 + 2 of the text, its day, a bar and its end day.
  const std::string& trip = bars[2];
  const size_t at = size_t(39 + 6 + 2);
  EXPECT_EQ(trip.substr(at, 2), " 8");
  EXPECT_EQ(trip.substr(at + 2, 3), "-10");
  EXPECT_EQ(TrimStr(trip.substr(0, 37)), "Trip to Lyon");
  // A blank line after every fourth bar: here after the last one.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(RecOf(3), 4);
  EXPECT_EQ(Visible(lines[4]), "");
  EXPECT_EQ(RecOf(4), 0);
}

TEST_F(ListRunTest, TimeChartLeavesOutAnEventPastItsLastColumnAndBlanksAnEarlierStart) {
  TListTarget target;
  HuntParams.ReportType = 7;
  Listing.TimeChartMonthStart = Day(2005, 3, 1);
  Listing.TimeChartDaysPerChar = 1;
  HuntParams.Destination = 1;
  Lines.Key = std::string(26, '0');
  Lines.LineBeginDate = Day(2005, 2, 20);
  Lines.LineEndDate = Day(2005, 3, 5);
  TEventRecord rec = OneTime(Lines.LineBeginDate, Lines.LineEndDate, 'A', "Early start");
  AddTimeChartLine(target, rec, 5);
  ASSERT_EQ(target.RptList.Count(), 1);
  EXPECT_EQ(target.RptList.Items()[0].Text.substr(33 + 39 + 2, 2), "  ");
  AddTimeChartLine(target, rec, 5);  // met again: no second bar
  EXPECT_EQ(target.RptList.Count(), 1);
  Lines.LineBeginDate = Lines.LineEndDate = Day(2005, 4, 10);  // column 39 of 40
  AddTimeChartLine(target, OneTime(Lines.LineBeginDate, Lines.LineEndDate, 'A', "Too late"), 6);
  EXPECT_EQ(target.RptList.Count(), 1);
}

TEST_F(ListRunTest, PlainListingsAccountListAndPersonTables) {
  WriteAccountFile(Paths.AccountPath.str(), [] {
    std::vector<TAccountRecord> accounts;
    for (int i = 0; i < 30; ++i) {
      TAccountRecord a = NewAccount("A" + std::to_string(100 + i), "Account " + std::to_string(i), 10 + i);
      a.TypeLetter = i % 2 ? GetText(1010)[0] : GetText(1011)[0];
      accounts.push_back(a);
    }
    return accounts;
  }());
  const auto accounts = RunType(15);
  // The file order holds past 26 accounts: the letters go on with the next key.
  std::vector<std::string> codes;
  for (const std::string& l : accounts)
    if (l.compare(9, 2, "A1") == 0) codes.push_back(l.substr(9, 4));
  ASSERT_EQ(codes.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(codes[size_t(i)], "A" + std::to_string(100 + i));
  EXPECT_TRUE(Has(accounts, GetText(1006)));
  double debit = 0;
  for (int i = 0; i < 30; i += 2) debit += 10 + i;
  EXPECT_EQ(Visible(accounts[31]), FormatReal(2, debit));

  HuntParams.Account = "A12";
  codes.clear();
  for (const std::string& l : RunType(15))
    if (l.compare(9, 2, "A1") == 0) codes.push_back(l.substr(9, 4));
  EXPECT_EQ(codes, (std::vector<std::string>{"A120", "A121", "A122", "A123", "A124", "A125", "A126", "A127",
                                             "A128", "A129"}));

  Append(LogFilePath(dir_.str(), 2005, 3), RunLog());
  HuntBeginDate = Day(2005, 3, 1);
  HuntEndDate = Day(2005, 3, 31);
  const auto tables = RunType(16);
  EXPECT_TRUE(State.LogMode);
  EXPECT_TRUE(Has(tables, GetText(1076)));
  EXPECT_TRUE(Has(tables, GetText(1086)));
  EXPECT_TRUE(std::any_of(tables.begin(), tables.end(), [](const std::string& l) { return l.compare(0, 4, " JS ") == 0; }));
  // Their lines name no record, out of sight.
  for (size_t i = 0; i < tables.size(); ++i) {
    EXPECT_EQ(tables[i].substr(0, 132).find("000000"), std::string::npos) << tables[i];
    EXPECT_EQ(RecOf(i), 0) << tables[i];
  }
  // Each table's heading names every value of its rows and of its totals
  // line, a word ending in the column where the value ends.
  const auto ends = [](const std::string& whole) {
    const std::string line = whole.substr(0, 80);  // the part a reader sees
    std::vector<size_t> at;
    for (size_t i = 4; i < line.size(); ++i)
      if (line[i] != ' ' && (i + 1 == line.size() || line[i + 1] == ' ')) at.push_back(i);
    return at;
  };
  for (const std::string& heading : {GetText(1079), GetText(1084)}) {
    SCOPED_TRACE(heading);
    const auto head = std::find_if(tables.begin(), tables.end(), [&](const std::string& l) { return l.rfind(heading, 0) == 0; });
    ASSERT_NE(head, tables.end());
    const auto row = std::find_if(head, tables.end(), [](const std::string& l) { return l.compare(0, 4, " JS ") == 0; });
    const auto total = std::find_if(head, tables.end(), [](const std::string& l) { return l.rfind(GetText(1086), 0) == 0; });
    ASSERT_NE(row, tables.end());
    ASSERT_NE(total + 1, tables.end());
    EXPECT_EQ(ends(*row), ends(heading)) << *row;
    EXPECT_EQ(ends(*(total + 1)), ends(heading)) << *(total + 1);
  }
}

TEST_F(ListRunTest, WeeklySheetPlacesTimesAndHoursOfTheSecondTypeUnderTheirDay) {
  HuntBeginDate = HuntEndDate = Day(2005, 3, 9);
  const auto lines = RunType(17);
  // MK (slot 2) worked the night shift from the Wednesday: 8 hours.
  EXPECT_NEAR(PersonTotals.Get(2, 1), 8.0, 1e-9);
  EXPECT_NEAR(ListingTotal(3), 8.0, 1e-9);  // Wednesday
  EXPECT_NEAR(ListingTotal(8), 8.0, 1e-9);  // the week
  std::vector<std::string> mk;
  for (const std::string& l : lines)
    if (l.find("Name B") != std::string::npos || l.find(FormatReal(2, 8)) != std::string::npos) mk.push_back(l);
  ASSERT_FALSE(mk.empty());
  // Wednesday is day 2 of the week: its column starts at 2 x 7 + 54 - 33.
  bool placed = false;
  for (const std::string& l : lines)
    placed |= l.size() > 40 && l.substr(2 * 7 + 54 - 33, 6).find(TrimStr(FormatReal(2, 8)).substr(0, 4)) != std::string::npos;
  EXPECT_TRUE(placed);
  // Four rows for each of the four employees, then the summary line: the
  // slots without initials are left out.
  EXPECT_EQ(lines.size(), 17u);
  EXPECT_TRUE(Has(lines, "Name C"));
}

TEST_F(ListRunTest, PrintedLayoutsAndExportsGoToTheirEntriesOncePerPass) {
  int passes = 0;
  FormEntries.PrintedReport = [&] {
    ++passes;
    EXPECT_EQ(ReportRunTarget, &target_);
  };
  for (int type : {2, 3, 4, 5, 6, 8, 9, 10}) {
    passes = 0;
    RunType(type);
    EXPECT_EQ(passes, 1) << "type " << type;
  }
  // By employee: one pass per slot with initials (4 here), slot 50 included.
  MainConfig.EmployeeInitials[49] = "ZZ";
  HuntParams.HuntMethod = 2;
  passes = 0;
  RunType(3);
  EXPECT_EQ(passes, 5);
  EXPECT_TRUE(HuntParams.Employees.empty());  // put back after the run
  // By project card: every card past record 0 that passes the filter.
  HuntParams.HuntMethod = 1;
  WriteCardSet(dir_.path(), "PROJ", {NewCard("ACME"), NewCard("BETA1"), NewCard("GAMMA")});
  UseProjectCards();
  passes = 0;
  RunType(3);
  EXPECT_EQ(passes, 3);
  WriteCardSet(dir_.path(), "PROJ", {});
  passes = 0;
  RunType(0);
  EXPECT_EQ(ListRun.Passes, 0);
  EXPECT_TRUE(target_.RptList.Items().empty());

  // Without the printed layouts: said once, and the passes stop.
  FormEntries.PrintedReport = nullptr;
  HuntParams.HuntMethod = 2;
  shown_.clear();
  RunType(4);
  EXPECT_TRUE(ListRun.PrintedLayoutMissing);
  EXPECT_EQ(shown_, (std::vector<std::string>{GetText(2032)}));
  // Types 99 and above 20 run nothing.
  HuntParams.HuntMethod = 0;
  RunType(99);
  EXPECT_EQ(ListRun.Passes, 0);
  EXPECT_TRUE(ListRun.ListReady);
}

TEST_F(ListRunTest, PersonColumnsLeaveOutGroupsAndGoOnOnFurtherPages) {
  const char* more[] = {"EF", "GH", "IJ"};
  for (size_t i = 0; i < 3; ++i) MainConfig.EmployeeInitials[4 + i] = more[i];
  MainConfig.GroupCodes[0] = "TM";
  EXPECT_EQ(ColumnPersonsOf("js, TM;mk/ab cd,zz ef gh ij", MainConfig.EmployeeInitials),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(ColumnPersonsOf("TM", MainConfig.EmployeeInitials).empty());  // a group code names no column

  platform::TPrinter* printer = platform::Printer();
  printer->SetOutputFile(dir_.str() + "/COLUMNS.PDF");
  HuntParams.Destination = 2;
  HuntParams.Employees = "JS,TM,MK,AB,CD,EF,GH,IJ";
  HuntBeginDate = Day(2005, 3, 8);
  HuntEndDate = Day(2005, 3, 9);
  std::vector<std::pair<int, int>> pages;
  std::vector<int32_t> days;
  FormEntries.PrintedReport = [&] {
    pages.emplace_back(ListRun.PageFirstColumn, ListRun.PageColumns);
    days.push_back(Listing.ListFromDate);
    for (int k = 0; k < ListRun.PageColumns; ++k)
      EXPECT_GE(ListRun.ColumnPersons[size_t(ListRun.PageFirstColumn + k)], 1);
  };
  RunType(11);
  // Seven persons a day: six columns on one page, the seventh on the next.
  EXPECT_EQ(pages, (std::vector<std::pair<int, int>>{{0, 6}, {6, 1}, {0, 6}, {6, 1}}));
  EXPECT_EQ(days, (std::vector<int32_t>{Day(2005, 3, 8), Day(2005, 3, 8), Day(2005, 3, 9), Day(2005, 3, 9)}));
  EXPECT_EQ(HuntParams.Employees.str(), "JS,TM,MK,AB,CD,EF,GH,IJ");
  EXPECT_FALSE(printer->Printing());
  // No spool file is left behind.
  for (const auto& [name, bytes] : ReadFilesUnder(dir_.path()))
    EXPECT_EQ(name.find(".RPT"), std::string::npos) << name;
}

// A printed listing gives each day that has lines its heading, with the
// weekday and the date, in the schedule and in the log (whose days also
// carry their own date separators), in every sort order.
TEST_F(ListRunTest, APrintedListingHeadsEachDayWithItsWeekdayAndDate) {
  Append(LogFilePath(dir_.str(), 2005, 3), RunLog());
  for (const auto& [log, sort] : {std::pair{false, 0}, std::pair{true, 0}, std::pair{false, 1}, std::pair{true, 1},
                                  std::pair{false, 3}}) {
    SCOPED_TRACE(std::to_string(log) + " sort " + std::to_string(sort));
    HuntSortOrder = uint8_t(sort);
    State.LogMode = log;
    HuntBeginDate = log ? Day(2005, 3, 1) : Day(2005, 3, 7);
    HuntEndDate = log ? Day(2005, 3, 31) : Day(2005, 3, 11);
    HuntParams.IncludeType[16] = log ? 1 : 0;
    platform::TPrinter* printer = platform::Printer();
    printer->SetOutputFile(dir_.str() + "/LISTING.PDF");
    ASSERT_TRUE(printer->BeginDoc());
    platform::TCanvas* canvas = printer->Canvas();
    canvas->SetRecording(true, false);
    canvas->ClearRecords();
    HuntParams.Destination = 2;
    RunType(0);
    std::vector<std::string> texts;
    for (const platform::TDrawRecord& r : canvas->Records())
      if (r.Op == platform::TDrawOp::TextOut) texts.push_back(r.Text);
    canvas->SetRecording(false);
    if (printer->Printing()) printer->EndDoc();
    const std::vector<std::string> days =
        log ? std::vector<std::string>{"Thursday, 3 Mar 05", "Friday, 4 Mar 05", "Thursday, 10 Mar 05", "Saturday, 12 Mar 05"}
            : std::vector<std::string>{"Monday, 7 Mar 05", "Tuesday, 8 Mar 05", "Wednesday, 9 Mar 05",
                                       "Thursday, 10 Mar 05", "Friday, 11 Mar 05"};
    for (const std::string& day : days) EXPECT_TRUE(Has(texts, day)) << day;
    // Every heading names a date.
    for (const std::string& t : texts) {
      if (t.find(std::string(10, '-')) != std::string::npos && t.find(", ") != std::string::npos) {
        EXPECT_NE(t.find(" Mar 05"), std::string::npos) << t;
      }
    }
  }
}

TEST_F(ListRunTest, RuledFormWritesPageLinesRowsToTheFile) {
  HuntParams.Destination = 3;
  const std::string out = (dir_.path() / "FORM.TXT").string();
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  RunType(12);
  ASSERT_TRUE(ReportTextFile.Close().ok());
  const std::string text = ReadFile(out);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 48);
  EXPECT_EQ(text.find("\r\n"), size_t(8 + 2 + 8 + 2 + 16 + 2 + 180));
}

TEST_F(ListRunTest, LogModeEndsThePeriodAtTheEndOfThisMonth) {
  State.LogMode = true;
  HuntBeginDate = Day(2005, 3, 1);
  HuntEndDate = Day(2006, 2, 1);
  RunType(0);
  EXPECT_EQ(Listing.ListToDate, Day(2005, 3, 31));
}

}  // namespace
}  // namespace calvenor::test
