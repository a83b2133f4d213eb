#pragma once
// The listing tests' office: the schedule fixture of ScheduleTest (user JS
// on Thursday 10 March 2005, type letters 'A' + entry), a schedule and a
// March 2005 log written through the program's append routine, default
// criteria, and helpers that run a listing and read its lines back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "core/calfiles.h"
#include "core/entries.h"
#include "core/pwdlg.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listlines.h"
#include "reports/listtotals.h"
#include "reports/reportfile.h"
#include "tests/events/scheduletest.h"

namespace calvenor::test {

// A listed line read back: the day of month from the key, the record number
// of its entry, the line letter and kind (columns 32-33) and the line whole
// (its hidden columns too).
struct TListed {
  int day = 0;
  int32_t rec = 0;
  std::string letters;
  std::string line;
};

class ListingTest : public ScheduleTest {
 protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    InitHuntParams();
    Listing = TListingState{};
    Lines = TLineState{};
    ListingSteps = TListingSteps{};
    HuntSortOrder = 0;
    HuntSecondSortOrder = -1;
    PersonalConfig.HolidaysOnReports = 0;
    PersonalConfig.SunTimes = 0;
    PersonalConfig.PartitionChanged = 0;
    PersonalConfig.Clock24 = 0;
    PersonalConfig.WeekStartsMonday = 1;
    const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (size_t i = 0; i < 7; ++i) Tables.DayNames[i] = days[i];
    ClearRunTotals();
  }
  void TearDown() override {
    (void)ReportTextFile.Close();
    HuntParams = THuntParams{};
    Listing = TListingState{};
    ListingSteps = TListingSteps{};
    FormEntries.ExportEventText = nullptr;
    GenLedgerMode = false;
    PWDlgMode = 0;
    ScheduleTest::TearDown();
  }

  // Appends the records (record 1 first) to the set through the program's
  // append routine.
  void Append(const std::string& daf, const std::vector<TEventRecord>& records) {
    for (const TEventRecord& rec : records) {
      Records.EventRec = rec;
      int32_t n = 0;
      ASSERT_TRUE(AppendCalRecord(daf, "T", n).ok());
    }
  }
  void MakeSchedule(const std::vector<TEventRecord>& records) {
    Append(Sched(), records);
    ASSERT_TRUE(BuildRecurTable().ok());
  }

  std::vector<TListed> Run(int32_t from, int32_t to) {
    Listing.ListFromDate = from;
    Listing.ListToDate = to;
    target_.RptList.Clear();
    BuildListing(target_, '0');
    std::vector<TListed> out;
    for (const TListItem& item : target_.RptList.Items()) {
      TListed l;
      l.line = ListLineText(item);
      l.day = DayOf(std::atoi(item.Text.substr(0, 6).c_str()));
      l.rec = item.RecNum;
      l.letters = item.Text.substr(31, 2);
      out.push_back(l);
    }
    return out;
  }
  // (day, record) of every entry's first line.
  std::vector<std::pair<int, int32_t>> FirstLines(int32_t from, int32_t to) {
    std::vector<std::pair<int, int32_t>> out;
    for (const TListed& l : Run(from, to))
      if (l.letters == "A1") out.emplace_back(l.day, l.rec);
    return out;
  }

  TListTarget target_;
};

}  // namespace calvenor::test
