/*
 * Checks how one event record at a time is posted to the run's grand totals, person rows and
 * category sums, and how those sums are then printed. The tests build a record with Item, set the
 * global switches and LineHours that go with it, call a posting function and read the shared
 * totals back. Those totals add up from call to call, so ClearRunTotals has to come between cases
 * that are meant to stand alone. Expected maps are keyed by the 1-based entry number that
 * ListingTotal takes.
 */
#include "reports/listtotals.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "reports/huntparams.h"
#include "tests/events/scheduletest.h"

namespace calvenor::test {
namespace {

// The record starts and ends on 1 March 2005 and keeps the people OneTime gives it. The tests rely
// on the first of them being JS, slot 1.
TEventRecord Item(char type, double amount, double hours = 0, char mark = '-') {
  TEventRecord rec = OneTime(Day(2005, 3, 1), Day(2005, 3, 1), type, "item");
  rec.Amount = amount;
  rec.Hours = hours;
  rec.BillMark = mark;
  return rec;
}

class ListTotalsTest : public ScheduleTest {
 protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    State.LogMode = true;
    InitHuntParams();
    ClearRunTotals();
    // Indexes 48 and 49 are slots 49 and 50, the upper edge of the 50-slot table, which the person
    // row test probes.
    MainConfig.EmployeeInitials[48] = "YY";
    MainConfig.EmployeeInitials[49] = "ZZ";
    // Gives each slot and rate column its own value, so a wrong lookup shows in the result: slot 2
    // starts at 10 * 2 + 0 = 20, slot 3 at 30.
    for (int p = 0; p < 50; ++p)
      for (int c = 0; c < 5; ++c) MainConfig.EmployeeRates[size_t(p)][size_t(c)] = 10.0 * (p + 1) + c;
  }
  // The search parameters are global and would carry over into later tests.
  void TearDown() override {
    HuntParams = THuntParams{};
    CategorySubtotals = false;
    ScheduleTest::TearDown();
  }
  // Leaves out zero entries, so comparing the whole map also catches an amount posted to an entry
  // the case does not name.
  std::map<int, double> NonZeroTotals() const {
    std::map<int, double> out;
    for (int k = 1; k <= 40; ++k)
      if (ListingTotal(k) != 0) out[k] = ListingTotal(k);
    return out;
  }
};

// Entry 2 is a signed balance, while the entries by type hold magnitudes: a refund of -20 with a
// project gives -20 in entry 2 but 20 in entries 40 and 20.
TEST_F(ListTotalsTest, GrandTotalsFollowTheTypeTheBillMarkAndTheSwitches) {
  struct Case {
    const char* name;
    TEventRecord rec;
    double lineHours;
    bool nc, nr;
    std::map<int, double> want;
  };
  TEventRecord depositProject = Item(kDeposit, 50);
  depositProject.ProjectNum = "P1";
  TEventRecord depositRefund = depositProject;
  depositRefund.Amount = -20;
  TEventRecord cheque = Item(kCheque, 30);
  cheque.Advance = 5;
  TEventRecord timeX = Item(kTime, 0, 2, 'X');
  timeX.RespEmployee = "MK";  // slot 2: first configured rate 20
  // The record's own rate takes precedence over the configured one: 2 hours at 7 give 14 in entry
  // 25, where timeX gets 2 * 20 = 40.
  TEventRecord timeOwnRate = timeX;
  timeOwnRate.Rate = 7;
  TEventRecord timeOpen = Item(kTime, 100, 3, '-');
  TEventRecord timeNoHours = Item(kTime, 40, 0, '-');
  Case cases[] = {
      {"deposit without project", Item(kDeposit, -12), 0, false, false, {{2, -12}, {40, 12}, {16, 12}}},
      {"deposit with project", depositProject, 0, false, false, {{2, 50}, {40, 50}, {18, 50}, {19, 50}}},
      {"refund with project", depositRefund, 0, false, false, {{2, -20}, {40, 20}, {20, 20}}},
      {"cheque lowers entry 2", cheque, 0, false, false, {{2, -30}, {34, 30}, {35, 5}}},
      {"cheque with /NR keeps its detail", cheque, 0, false, true, {{34, 30}, {35, 5}}},
      {"payment", Item(kPayment, 8), 0, false, false, {{2, 8}, {32, 8}, {35, 0}}},
      {"payment back", Item(kPayment, -8), 0, false, false, {{2, -8}, {33, 8}}},
      {"time marked X at the configured rate", timeX, 2, false, false, {{1, 2}, {24, 2}, {25, 40}}},
      {"time with its own rate", timeOwnRate, 2, false, false, {{1, 2}, {24, 2}, {25, 14}}},
      {"open time", timeOpen, 3, false, false, {{1, 3}, {2, 100}, {21, 3}, {22, 100}, {23, 3}, {39, 100}}},
      {"open time without hours", timeNoHours, 0, false, false, {{2, 40}, {22, 40}}},
      {"time with /NC adds hours only", timeOpen, 3, true, false, {{1, 3}}},
      {"clock time with /NR", Item(kClock, 9, 1, 'R'), 1, false, true, {{1, 1}, {26, 1}}},
      {"expense item", Item(kExpense, 6), 0, false, false, {{2, 6}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearRunTotals();
    Switches.NoCategoryTotals = c.nc;
    Switches.NoRateTotals = c.nr;
    // Set together with the record before posting; in each case it equals the record's own Hours.
    LineHours = c.lineHours;
    AddListingTotals(c.rec);
    // A case may list an entry as 0 to stress that it stays empty, as the payment does with entry
    // 35. NonZeroTotals never returns such entries, so they are dropped here too.
    std::map<int, double> want;
    for (auto& [k, v] : c.want)
      if (v != 0) want[k] = v;
    EXPECT_EQ(NonZeroTotals(), want);
  }
}

// Hours and amount are not shared out among the people: with JS and MK, rows 1 and 2 each get the
// full 2 hours and 25, and the all-persons row also gets 2 and 25, not the sum of the two.
TEST_F(ListTotalsTest, PersonRowsAreTheRunsOwnAndLeaveTheConfiguredRatesAlone) {
  const auto rates = MainConfig.EmployeeRates;
  struct Case {
    std::vector<std::string> people;
    std::vector<int> rows;
  } cases[] = {
      {{"JS"}, {1, kAllPersonsRow}},
      {{"JS", "MK"}, {1, 2, kAllPersonsRow}},
      {{"YY"}, {49, kAllPersonsRow}},  // slot 49 keeps its own row
      {{"ZZ"}, {50, kAllPersonsRow}},  // slot 50 counts as a person
      {{}, {kNoPersonRow, kAllPersonsRow}},
  };
  for (const Case& c : cases) {
    ClearRunTotals();
    TEventRecord rec = Item(kTime, 25, 2);
    // Removes the default person, without which the case with no people would post to row 1
    // instead of kNoPersonRow.
    rec.Employees = {};
    for (size_t i = 0; i < c.people.size(); ++i) rec.Employees[i] = c.people[i];
    LineHours = 2;
    PersonHourTotals(rec);
    // Goes through all the rows, so that a posting to a wrong row fails as well as a missing one.
    for (int r = 1; r <= kPersonRows; ++r) {
      const bool in = std::find(c.rows.begin(), c.rows.end(), r) != c.rows.end();
      EXPECT_EQ(PersonTotals.Get(r, 1), in ? 2 : 0) << "row " << r;
      EXPECT_EQ(PersonTotals.Get(r, 4), in ? 25 : 0) << "row " << r;
    }
  }
  TEventRecord payment = Item(kPayment, 4);
  payment.RespEmployee = "MK";
  AddPersonAmounts(payment);
  EXPECT_EQ(MainConfig.EmployeeRates, rates);
  // LineHours is still 2 from the loop, so the zero below comes from the switch and not from a
  // lack of hours.
  Switches.NoRateTotals = true;
  ClearRunTotals();
  PersonHourTotals(Item(kTime, 25, 2));
  EXPECT_EQ(PersonTotals.Get(kAllPersonsRow, 1), 0);
}

// Both records are posted without clearing in between. The cheque separates the two roles: its 11
// goes to slot 2 of EmployeeTotals for the first person MK, and to row 3 of PersonTotals for the
// responsible AB. In the grand totals it appears once per role, in entries 3 and 9.
TEST_F(ListTotalsTest, PersonAmountsCountForTheFirstPersonAndForTheResponsibleEmployee) {
  TEventRecord time = Item(kTime, 60, 1.5);
  time.Billed = 1;
  time.RespEmployee = "JS";  // the same slot as the first person: counted twice
  AddPersonAmounts(time);
  TEventRecord cheque = Item(kCheque, 11);
  cheque.Employees[0] = "MK";
  cheque.RespEmployee = "AB";
  AddPersonAmounts(cheque);
  EXPECT_EQ(EmployeeTotals.Get('A', 1), 60);
  EXPECT_EQ(EmployeeTotals.Get('F', 1), 1.5);
  EXPECT_EQ(EmployeeTotals.Get('G', 1), 60);
  EXPECT_EQ(EmployeeTotals.Get('C', 2), 11);
  EXPECT_EQ(PersonTotals.Get(1, 1), 60);
  EXPECT_EQ(PersonTotals.Get(1, 5), 60);
  EXPECT_EQ(PersonTotals.Get(3, 3), 11);
  EXPECT_EQ(NonZeroTotals(), (std::map<int, double>{{1, 60}, {3, 11}, {5, 60}, {6, 1.5}, {7, 60}, {9, 11}, {11, 60}}));
  EXPECT_EQ(PersonTotalsLine(1, 1), "    1.50      60.00        0.00        0.00             60.00       0.00");
  EXPECT_EQ(ListingTotalsLine2(), "                  60.00        0.00        0.00             60.00      11.00");
}

// A record is usable when its kind fits the event, so a MISC deposit skips record 4 of kind X and
// lands in record 5. Position searches differently: it returns 6 for SALES, while a deposit to
// SALES is posted to record 2.
TEST_F(ListTotalsTest, CategoryTotalsSignIncomeAndExpenseAndTakeTheFirstUsableRecord) {
  State.IncomeLetter = 'P';
  State.ExpenseLetter = 'E';
  auto cat = [](const char* code, char kind) {
    TCategoryRecord r;
    r.Code = code;
    r.TypeLetter = kind;
    return r;
  };
  std::vector<TCategoryRecord> cats = {cat("FEES", kTime), cat("SALES", 'P'), cat("RENT", 'E'),
                                       cat("MISC", 'X'),  cat("MISC", 'P'),  cat("SALES", 'E')};
  std::string bytes;
  for (const TCategoryRecord& c : cats) {
    const auto b = EncodeRecord(c);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  ASSERT_TRUE(platform::ReplaceFile(CategoryFilePath(), bytes).ok());
  TCategoryTable table;
  ASSERT_TRUE(table.Load(CategoryFilePath()));
  EXPECT_EQ(table.Position("sales"), 6);  // the listing's position: the last record of the code

  struct Case {
    const char* name;
    char type;
    const char* category;
    double amount;
    int32_t cheque;
    // The arrays themselves are 0-based, hence the i - 1 in the check below.
    int index;  // category array element (1-based), 0 = none
    double value;
    std::map<int, double> want;
  } cases[] = {
      {"deposit to income", kDeposit, "SALES", 40, 0, 2, 40, {{12, 40}}},
      {"income with cheque -32000", kDeposit, "SALES", 40, -32000, 2, -40, {{12, -40}}},
      {"cheque to expense", kCheque, "RENT", 25, 12, 3, 25, {{14, 25}}},
      {"deposit with cheque to expense", kDeposit, "RENT", 25, 12, 3, -25, {{14, -25}}},
      {"other kind passes to the next record", kDeposit, "MISC", 9, 0, 5, 9, {{12, 9}}},
      {"no category", kDeposit, "NONE", 7, 0, 0, 0, {{11, 7}, {12, 7}}},
      {"cheque without category", kCheque, "", 3, 0, 0, 0, {{13, 3}, {14, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to reset the category sums as well as the grand totals, or the 40 posted to SALES would
    // still be there in the cases after it.
    ClearRunTotals();
    TEventRecord rec = Item(c.type, c.amount);
    rec.Category = c.category;
    rec.CheckNum = c.cheque;
    CategoryTotals(rec, table);
    EXPECT_EQ(NonZeroTotals(), c.want);
    for (int i = 1; i <= 6; ++i)
      EXPECT_EQ(double(Tables.CategoryAmountTotals[size_t(i - 1)]), i == c.index ? c.value : 0) << i;
  }
  // Time goes to the amount and hour arrays of its category and leaves the grand totals untouched.
  ClearRunTotals();
  TEventRecord time = Item(kTime, 80, 2);
  time.Category = "FEES";
  CategoryTotals(time, table);
  EXPECT_EQ(double(Tables.CategoryAmountTotals[0]), 80);
  EXPECT_EQ(double(Tables.CategoryHourTotals[0]), 2);
  EXPECT_TRUE(NonZeroTotals().empty());
}

// Valid line numbers lie between 0 and 29, which both give an empty text. A value fills nine
// characters: 12.50 is padded on the left, while the negative amount is cut after "<1234567." and
// its closing bracket is added afterwards.
TEST_F(ListTotalsTest, TotalsLinesCutValuesToTheirColumnsAndFollowTheTypeSwitches) {
  AddListingTotals(Item(kPayment, -1234567.5));
  EXPECT_EQ(ListLineFormat(0), "");
  EXPECT_EQ(ListLineFormat(29), "");
  EXPECT_EQ(ListLineFormat(1), " ");
  EXPECT_EQ(ListLineFormat(26), GetText(1242) + "<1234567." + ">");
  EXPECT_EQ(ListLineFormat(27), GetText(1243) + "<1234567." + ">");
  HuntParams.IncludeType[13] = 0;
  EXPECT_EQ(ListLineFormat(26), "");
  EXPECT_EQ(ListLineFormat(25), " ");
  ClearRunTotals();
  AddListingTotals(Item(kPayment, 12.5));
  HuntParams.IncludeType[13] = 1;
  EXPECT_EQ(ListLineFormat(26), GetText(1242) + "    12.50");
  const std::string summary = ListingSummaryLines(true);
  EXPECT_EQ(summary.size(), 59u + 8 * 12);
  EXPECT_EQ(summary.substr(0, 5), "l0001");
}

}  // namespace
}  // namespace calvenor::test
