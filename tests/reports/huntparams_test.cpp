/*
 * Checks the report criteria held in the global HuntParams: their defaults, when old ones are
 * dropped, which type entry a box stands for, and how a borrow object puts fields back. The tests
 * write straight to globals, call the function under test and read the globals again. These values
 * outlive a call, so the loops dirty or reset them between cases and the fixture clears them after
 * a test.
 */
#include "reports/huntparams.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/events/scheduletest.h"

namespace calvenor::test {
namespace {

// Resets the global criteria and their time stamp after a test, so that values set by one do not
// reach the next.
class HuntParamsTest : public ScheduleTest {
 protected:
  void TearDown() override {
    HuntParams = THuntParams{};
    ParamsTimeStamp = 32000;
    ScheduleTest::TearDown();
  }
};

// Old values are planted before each call, so the checks pass only if InitHuntParams overwrites
// them. The initials are filled in when both flags are set; on the network alone, only the file
// name changes.
TEST_F(HuntParamsTest, DefaultsNameTheOutputFileByNetworkAndSwitchEveryTypeButTheLogReminders) {
  struct Case {
    bool network;
    bool ownOnly;
    const char* file;
    const char* employees;
  } cases[] = {{false, false, "REPRT.TXT", ""}, {true, false, "REPRTJS.TXT", ""}, {true, true, "REPRTJS.TXT", "JS"}};
  for (const Case& c : cases) {
    HuntParams.ReportType = 7;
    HuntParams.Words = "OLD";
    State.OnNetwork = c.network;
    State.OwnInitialsOnly = c.ownOnly;
    InitHuntParams();
    SCOPED_TRACE(c.file);
    EXPECT_EQ(HuntParams.FileName, dir_.str() + "/" + c.file);
    EXPECT_EQ(HuntParams.Employees.str(), c.employees);
    EXPECT_EQ(HuntParams.UserInitials.str(), c.employees);
    EXPECT_EQ(HuntParams.ReportType, 0);
    EXPECT_TRUE(HuntParams.Words.empty());
    EXPECT_EQ(HuntParams.Destination, 1);
    // Entry 16 starts switched off; the last type box selects it in the log.
    for (int k = 0; k < kHuntTypeEntries; ++k) EXPECT_EQ(HuntParams.IncludeType[size_t(k)], k == 16 ? 0 : 1) << k;
    EXPECT_EQ(HuntParams.IncludeDeleted, 0);
    EXPECT_EQ(HuntBeginDate, Day(2005, 3, 1));
    EXPECT_EQ(HuntEndDate, Day(2005, 3, 10));
  }
}

TEST_F(HuntParamsTest, DefaultFileNameKeepsALongDataDirectoryWhole) {
  // 78 characters plus the ten of "/REPRT.TXT" make a path of 88, which must come back uncut.
  Paths.DataDir.assign(std::string(78, 'd'));
  InitHuntParams();
  EXPECT_EQ(HuntParams.FileName, std::string(78, 'd') + "/REPRT.TXT");
}

// The age is counted in minutes across hour and date: 23:58 to 00:02 a day later is 4 and still
// fresh, 23:58 to 00:30 is 32 and stale. Without the date, the same clock time a day later would
// look like an age of zero.
TEST_F(HuntParamsTest, CriteriaGoStaleAfterFiveMinutesWithTheDateAndOnlyOnceUntilTheNextOk) {
  struct Case {
    int stampH, stampM, nowH, nowM, days;  // days: calendar days between the stamp and now
    bool stale;
  } cases[] = {
      {10, 0, 10, 5, 0, false},  // five minutes
      {10, 0, 10, 6, 0, true},
      {10, 58, 11, 0, 0, false},  // two minutes across the hour
      {10, 58, 11, 4, 0, true},
      {23, 58, 0, 2, 1, false},   // four minutes across midnight
      {23, 58, 0, 30, 1, true},   // half an hour across midnight
      {10, 0, 10, 0, 1, true},    // the same time a day later
  };
  const int32_t today = State.Today;
  for (const Case& c : cases) {
    State.Today = today;
    SetClock(c.stampH, c.stampM);
    StampHuntParams();
    HuntParams.Words = "KEPT";
    State.Today = today + c.days;
    SetClock(c.nowH, c.nowM);
    EXPECT_EQ(ResetStaleHuntParams(), c.stale) << c.stampH << ":" << c.stampM << " +" << c.days;
    EXPECT_EQ(HuntParams.Words.empty(), c.stale);
    if (c.stale) {
      EXPECT_EQ(ParamsTimeStamp, kNoParamsTimeStamp);
      // A reset clears the stamp as well, so criteria entered afterwards have no age and survive
      // even a jump of 30 days.
      HuntParams.Words = "AGAIN";
      State.Today = today + 30;
      SetClock(23, 59);
      EXPECT_FALSE(ResetStaleHuntParams());
      EXPECT_EQ(HuntParams.Words.str(), "AGAIN");
    }
  }
}

// The two lists share no entry: box 3 is entry 3 in the schedule but entry 8 in the log. Both
// arrays hold eight values, which kHuntTypeBoxes must not exceed; box 8 is past the end and gives
// -1.
TEST_F(HuntParamsTest, TypeBoxesKeepSeparateEntriesInTheScheduleAndTheLog) {
  const int schedule[] = {0, 1, 2, 3, 4, 5, 6, 14};
  const int log[] = {10, 13, 15, 8, 9, 11, 12, 16};
  for (int box = 0; box < kHuntTypeBoxes; ++box) {
    EXPECT_EQ(HuntTypeBoxEntry(box, false), schedule[box]);
    EXPECT_EQ(HuntTypeBoxEntry(box, true), log[box]);
  }
  EXPECT_EQ(HuntTypeBoxEntry(8, false), -1);
}

TEST_F(HuntParamsTest, EveryBorrowerPutsItsFieldsBackWhenItsRunThrows) {
  InitHuntParams();
  HuntParams.ReportType = 3;
  HuntParams.Destination = 2;
  HuntParams.Words = "WORD";
  HuntParams.ProjectId = "P1";
  HuntParams.Account = "A1";
  HuntParams.Employees = "JS,MK";
  HuntParams.UserInitials = "JS";
  HuntParams.FirstEmployee = 1;
  HuntParams.IncludeType[3] = 0;
  Records.ProjReportParams.ReportType = 2;
  const THuntParams before = HuntParams;
  const int32_t begin = HuntBeginDate, end = HuntEndDate;

  // These values differ from the ones set above, so a restored field can be told from one left
  // alone: ReportType goes from 3 to 13.
  auto scribble = [] {
    HuntParams.ReportType = 13;
    HuntParams.Destination = 3;
    HuntParams.Words = "X";
    HuntParams.ProjectId = "";
    HuntParams.Account = "";
    HuntParams.Employees = "AB";
    HuntParams.UserInitials = "AB";
    HuntParams.FileName = "/tmp/other.csv";
    HuntParams.IncludeType.fill(1);
    Records.ProjReportParams.ReportType = 99;
    HuntBeginDate = 1;
    HuntEndDate = 2;
  };
  struct Borrower {
    const char* name;
    THuntBorrow (*take)();
  } borrowers[] = {{"export", &BorrowForExport},       {"listing", &BorrowForListingRun},
                   {"project list", &BorrowForProjectList}, {"day print", &BorrowForDayPrint},
                   {"card list", &BorrowForCardList},   {"quick locate", &BorrowForQuickLocate}};
  for (const Borrower& b : borrowers) {
    SCOPED_TRACE(b.name);
    const THuntParams start = HuntParams;
    try {
      // The borrow is a local, so the throw destroys it before the handler is entered, and its
      // fields are back by the time of the checks.
      THuntBorrow borrow = b.take();
      scribble();
      throw std::runtime_error("run failed");
    } catch (const std::runtime_error&) {
    }
    // Every field the borrower keeps is back; the others keep the run's value.
    const std::string name = b.name;
    // "Dates" stands for both HuntBeginDate and HuntEndDate, "CardType" for
    // Records.ProjReportParams.ReportType. A new borrower needs a row here too, since at() throws
    // for an unknown name.
    auto kept = [&](const char* field) {
      static const std::map<std::string, std::vector<std::string>> keeps = {
          {"export", {"ReportType", "Destination", "Dates", "UserInitials", "Employees", "FileName"}},
          {"listing", {"Account", "Employees"}},
          {"project list", {"Destination", "CardType"}},
          {"day print", {"ReportType"}},
          {"card list", {"Destination", "Employees"}},
          {"quick locate",
           {"IncludeType", "ReportType", "Destination", "Dates", "Words", "ProjectId", "Employees"}}};
      for (const std::string& f : keeps.at(name))
        if (f == field) return true;
      return false;
    };
    EXPECT_EQ(HuntParams.ReportType, kept("ReportType") ? start.ReportType : 13);
    EXPECT_EQ(HuntParams.Destination, kept("Destination") ? start.Destination : 3);
    EXPECT_EQ(HuntParams.Words.str(), kept("Words") ? start.Words.str() : "X");
    EXPECT_EQ(HuntParams.ProjectId.str(), kept("ProjectId") ? start.ProjectId.str() : "");
    EXPECT_EQ(HuntParams.Account.str(), kept("Account") ? start.Account.str() : "");
    EXPECT_EQ(HuntParams.Employees.str(), kept("Employees") ? start.Employees.str() : "AB");
    EXPECT_EQ(HuntParams.UserInitials.str(), kept("UserInitials") ? start.UserInitials.str() : "AB");
    EXPECT_EQ(HuntParams.FileName, kept("FileName") ? start.FileName : "/tmp/other.csv");
    EXPECT_EQ(HuntParams.IncludeType, kept("IncludeType") ? start.IncludeType : HuntParams.IncludeType);
    EXPECT_EQ(Records.ProjReportParams.ReportType, kept("CardType") ? 2 : 99);
    EXPECT_EQ(HuntBeginDate, kept("Dates") ? begin : 1);
    EXPECT_EQ(HuntEndDate, kept("Dates") ? end : 2);
    // Fields the borrower does not keep still hold the run's values, so the next one needs them
    // reset here.
    HuntParams = before;
    HuntBeginDate = begin;
    HuntEndDate = end;
    Records.ProjReportParams.ReportType = 2;
  }
}

// FirstEmployee and UserInitials are not among the restored fields, so what the run leaves in them
// stays after the borrow ends.
TEST_F(HuntParamsTest, QuickLocateKeepsTheTypeSelectionAsideAndLeavesTheFirstEmployeeEmptied) {
  InitHuntParams();
  HuntParams.IncludeType[2] = 0;
  HuntParams.FirstEmployee = 2;
  HuntParams.UserInitials = "JS";
  const auto types = HuntParams.IncludeType;
  {
    THuntBorrow borrow = BorrowForQuickLocate();
    EXPECT_EQ(HuntParams.SavedIncludeType, types);
    HuntParams.IncludeType.fill(1);
    HuntParams.FirstEmployee = 0;
    HuntParams.UserInitials.clear();
  }
  EXPECT_EQ(HuntParams.IncludeType, types);
  EXPECT_EQ(HuntParams.FirstEmployee, 0);
  EXPECT_TRUE(HuntParams.UserInitials.empty());
}

}  // namespace
}  // namespace calvenor::test
