/*
 * Runs the listing in log mode over a small month of records written to disk, then compares what
 * comes out with figures worked by hand or recomputed from the same records. The fixture writes
 * those records before each test, so the expected record numbers, amounts and categories all lean
 * on that one set. A test adjusts the global search parameters, runs a period, and reads the
 * returned lines, the list on the screen, the report file or the totals the run left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/files.h"
#include "reports/listbodies.h"
#include "reports/listscrn.h"
#include "tests/reports/listingtest.h"

namespace calvenor::test {
namespace {

// Entries of the fixture's type letters ('A' + entry).
TEventRecord LogItem(int day, char type, double amount, std::vector<std::string> people, double hours = 0) {
  TEventRecord rec = OneTime(Day(2005, 3, day), Day(2005, 3, day), type, "Item of the " + std::to_string(day), people);
  rec.Amount = amount;
  rec.Hours = hours;
  return rec;
}

// Push order fixes the record numbers, counted from 1, that the tests expect. Insert new items at
// the end, and rework the expected lines and totals when an amount, type or category changes.
std::vector<TEventRecord> MarchLog() {
  std::vector<TEventRecord> log;
  TEventRecord t1 = LogItem(3, kTime, 160, {"JS"}, 2);
  t1.ProjectNum = "P1";
  t1.Category = "FEES";
  log.push_back(t1);                                        // 1
  TEventRecord t2 = LogItem(4, kTime, 90, {"MK"}, 1.5);
  t2.BillMark = 'X';
  // The responsible person differs from the person on the item: the totals test expects this item
  // on the row of MK, not of JS.
  t2.RespEmployee = "JS";
  log.push_back(t2);                                        // 2
  TEventRecord dep = LogItem(10, kDeposit, 500, {});
  dep.Category = "SALES";
  log.push_back(dep);                                       // 3
  TEventRecord chq = LogItem(12, kCheque, 75, {"AB"});
  chq.CheckNum = 101;
  chq.Payee = "Bank of Lyon";
  chq.Category = "RENT";
  // Two accounts on one cheque, so that the ledger view has two lines to make from a single
  // record.
  chq.GL1 = "1200";
  chq.GL1Sign = "-";
  chq.GL2 = "5100";
  chq.GL2Sign = "+";
  log.push_back(chq);                                       // 4
  log.push_back(LogItem(20, kPayment, 40, {"JS"}));         // 5
  log.push_back(LogItem(25, kTime, 50, {"ZZ"}, 1));         // 6: employee slot 50
  // Deleted, with an amount large enough to show at once in a total that wrongly counts it.
  TEventRecord gone = LogItem(28, kCheque, 999, {"JS"});
  gone.Deleted = 1;
  log.push_back(gone);                                      // 7
  TEventRecord two = LogItem(30, kDeposit, 10, {});
  two.EndDate = int16_t(Day(2005, 3, 31));
  log.push_back(two);                                       // 8: two days, listed on its first
  return log;
}

class ListingLogTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    // Index 49 is slot 50, the last one the totals test searches; record 6 belongs to it.
    MainConfig.EmployeeInitials[49] = "ZZ";
    log_ = MarchLog();
    Append(LogFilePath(dir_.str(), 2005, 3), log_);
    State.LogMode = true;
    InitHuntParams();
  }
  void TearDown() override {
    // The log switch is global and would otherwise stay on for tests that expect the schedule.
    State.LogMode = false;
    ListingTest::TearDown();
  }
  std::vector<TEventRecord> log_;
};

TEST_F(ListingLogTest, LogItemsAreListedOnTheirFirstDayOnly) {
  auto firsts = FirstLines(Day(2005, 3, 1), Day(2005, 3, 31));
  std::sort(firsts.begin(), firsts.end());
  EXPECT_EQ(firsts, (std::vector<std::pair<int, int32_t>>{{3, 1}, {4, 2}, {10, 3}, {12, 4}, {20, 5}, {25, 6}, {30, 8}}));
  // A month without a log lists nothing and makes no log.
  EXPECT_TRUE(FirstLines(Day(2005, 4, 1), Day(2005, 4, 3)).empty());
  EXPECT_FALSE(platform::FileExists(LogFilePath(dir_.str(), 2005, 4)));
}

TEST_F(ListingLogTest, PayeeAndAmountFiltersAndTheLedgerView) {
  // The limits keep 160, 90 and 75 and drop 500, 50, 40 and 10. The cheque passes on its plain
  // amount of 75, not as a negative one.
  HuntParams.LowAmount = 60;
  HuntParams.HighAmount = 200;
  auto firsts = FirstLines(Day(2005, 3, 1), Day(2005, 3, 31));
  std::sort(firsts.begin(), firsts.end());
  EXPECT_EQ(firsts, (std::vector<std::pair<int, int32_t>>{{3, 1}, {4, 2}, {12, 4}}));

  InitHuntParams();
  HuntParams.Payee = "BANK";
  EXPECT_EQ(FirstLines(Day(2005, 3, 1), Day(2005, 3, 31)), (std::vector<std::pair<int, int32_t>>{{12, 4}}));

  InitHuntParams();
  GenLedgerMode = true;
  int lines = 0;
  for (const TListed& l : Run(Day(2005, 3, 12), Day(2005, 3, 12))) lines += l.rec == 4 && l.letters == "A1";
  EXPECT_EQ(lines, 2);  // one line per ledger account
  // The leading & asks for a match anywhere in the account: "51" is in 5100 but not in 1200, so
  // one of the two lines remains.
  HuntParams.Account = "&51";
  lines = 0;
  for (const TListed& l : Run(Day(2005, 3, 12), Day(2005, 3, 12))) lines += l.rec == 4 && l.letters == "A1";
  EXPECT_EQ(lines, 1);
}

// A log listing of a day with a two-digit month and day: in the window and
// in a report file every date is whole, and the file keeps the whole totals
// lines (the amounts with all their digits).
TEST_F(ListingLogTest, DatesAndTotalsLinesAreWholeOnTheScreenAndInAFile) {
  TEventRecord slip = OneTime(Day(2005, 12, 15), Day(2005, 12, 15), kTime, "Drafting the lease", {"JS"});
  slip.Hours = 3.5;
  slip.Amount = 350;
  Append(LogFilePath(dir_.str(), 2005, 12), {slip});
  InstallListingBodies(target_);
  HuntParams.ReportType = 1;
  HuntParams.IncludeType[16] = 1;  // the totals
  // On the screen: the date column holds the whole date, read back as the day.
  Run(Day(2005, 12, 1), Day(2005, 12, 31));
  bool dated = false;
  for (const TListItem& item : target_.RptList.Items()) {
    if (item.Text.find("Drafting the lease") == std::string::npos) continue;
    EXPECT_NE(item.Text.find(" 15 Dec 05 "), std::string::npos) << item.Text;
    EXPECT_EQ(ListLineDay(item, false), Day(2005, 12, 15)) << item.Text;
    dated = true;
  }
  EXPECT_TRUE(dated);
  // To a file: the same lines, and the totals with their last digits.
  ClearRunTotals();
  HuntParams.Destination = 3;
  ASSERT_EQ(OpenReportFile(), ReportFileResult::kOpened);
  Run(Day(2005, 12, 1), Day(2005, 12, 31));
  ASSERT_TRUE(ReportTextFile.Close().ok());
  std::string content;
  ASSERT_TRUE(platform::ReadWholeFile(HuntParams.FileName, content).ok());
  EXPECT_NE(content.find(" 15 Dec 05 "), std::string::npos) << content;
  const size_t at = content.find(GetText(1221));
  ASSERT_NE(at, std::string::npos) << content;
  // Cuts out the totals line from its label up to the carriage return, so that the check on its
  // end would notice lost last digits.
  const std::string line = content.substr(at, content.find('\r', at) - at);
  EXPECT_TRUE(line.ends_with(" 350.00")) << "[" << line << "]";
  EXPECT_NE(line.find(" 3.50"), std::string::npos) << line;
}

TEST_F(ListingLogTest, TotalsAgreeWithTheFixturesRecords) {
  Run(Day(2005, 3, 1), Day(2005, 3, 31));
  // Recomputed from the records: hours of time items, amounts signed by
  // type, and per person by the first person (or nobody).
  double hours = 0, amount = 0;
  std::map<int, std::array<double, 5>> rows;
  // Slots count from 1 while the array counts from 0. Only the first person on an item decides its
  // row; initials found in no slot give row 0, which the comparison below leaves out.
  auto rowOf = [](const TEventRecord& r) {
    if (r.Employees[0].empty()) return int(kNoPersonRow);
    for (int p = 1; p <= 50; ++p)
      if (MainConfig.EmployeeInitials[size_t(p - 1)].view() == r.Employees[0].view()) return p;
    return 0;
  };
  for (const TEventRecord& r : log_) {
    if (r.Deleted) continue;
    const double a = r.Amount;
    size_t col = 0;
    // The grand amount subtracts cheques, while their own column adds them as positive. For this
    // log the hours are 2 + 1.5 + 1 = 4.5 and the amount is 160 + 90 + 500 - 75 + 40 + 50 + 10 =
    // 775.
    switch (r.EventType) {
      case kTime: hours += double(r.Hours); amount += a; col = 3; break;
      case kDeposit: amount += a; col = 1; break;
      case kCheque: amount -= a; col = 2; break;
      case kPayment: amount += a; col = 4; break;
      default: break;
    }
    // Each item counts twice, on its person's row and on the row for everybody. A row first
    // touched here starts at zero, because the map value-initialises its array.
    for (int row : {rowOf(r), int(kAllPersonsRow)}) {
      if (r.EventType == kTime) rows[row][0] += double(r.Hours);
      rows[row][col] += a;
    }
  }
  EXPECT_DOUBLE_EQ(ListingTotal(1), hours);
  EXPECT_DOUBLE_EQ(ListingTotal(2), amount);
  // Rows without items are compared too and must be zero, which catches an amount booked to the
  // wrong person.
  for (int row = 1; row <= kPersonRows; ++row)
    for (int c = 1; c <= 5; ++c)
      EXPECT_DOUBLE_EQ(PersonTotals.Get(row, c), rows.count(row) ? rows[row][size_t(c - 1)] : 0.0)
          << "row " << row << " column " << c;
}

TEST_F(ListingLogTest, CategoryStatementSignsIncomeAndExpense) {
  State.IncomeLetter = 'R';
  State.ExpenseLetter = 'X';
  std::string bytes;
  // The order written here is the order of the indexes checked below: FEES 0, SALES 1, RENT 2.
  for (auto [code, kind] : std::vector<std::pair<const char*, char>>{{"FEES", kTime}, {"SALES", 'R'}, {"RENT", 'X'}}) {
    TCategoryRecord c;
    c.Code = code;
    c.TypeLetter = kind;
    const auto b = EncodeRecord(c);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  ASSERT_TRUE(platform::ReplaceFile(CategoryFilePath(), bytes).ok());
  HuntParams.ReportType = 14;
  // This report type returns no lines; its results are read from the category tables and totals.
  EXPECT_TRUE(Run(Day(2005, 3, 1), Day(2005, 3, 31)).empty());
  EXPECT_EQ(double(Tables.CategoryAmountTotals[0]), 160);
  EXPECT_EQ(double(Tables.CategoryHourTotals[0]), 2);
  EXPECT_EQ(double(Tables.CategoryAmountTotals[1]), 500);
  EXPECT_EQ(double(Tables.CategoryAmountTotals[2]), 75);
  // 500 from SALES plus the 10 of record 8, which has no category. The 160 under FEES stays out,
  // since that category has the time letter and not the income letter.
  EXPECT_EQ(ListingTotal(12), 510);  // income, with the uncategorised deposit
  EXPECT_EQ(ListingTotal(11), 10);
  EXPECT_EQ(ListingTotal(14), 75);
}

}  // namespace
}  // namespace calvenor::test
