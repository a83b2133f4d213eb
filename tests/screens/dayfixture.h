#pragma once
// A fixture day for the day screen's tests: the office of the writer's tests
// (employees AB, CD, EF, GH; 10 March 2005) with a schedule around that day
// and a March log, and the installed texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/recur.h"
#include "tests/events/office.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {

// The schedule's records, record 1 first.
enum DayRec : int32_t {
  kMeeting = 1,   // 0900-1030, AB, three description lines
  kLunch = 2,     // 1200-1300, AB and CD, job 7
  kTrip = 3,      // 9-11 March, 0900-1700
  kCallBack = 4,  // to-do on 12 March, no time
  kOld = 5,       // deleted, on the day
  kReport = 6,    // deadline on 15 March, reminder from the day
  kPlants = 7,    // recurring to-do every day
};

class DayFixture : public testing::Test {
 protected:
  void SetUp() override {
    InstallProgramFiles(dir_.path());
    ASSERT_TRUE(LoadTexts(dir_.path() / "NOTICES.TXT"));
    MakeOfficeFiles(dir_.str());
    SignInToOffice(dir_.str(), "AB");
    WriteRecordFile(Paths.MainConfigPath.str(), MainConfig);  // the data directory is reachable
    InitPersonalConfig(DesktopDefaults{});
    PersonalConfig.ConfirmDelete = 1;
    for (int d = 1; d <= 7; ++d) Tables.DayNames[size_t(d - 1)] = GetText(176 + d);
    today_ = OfficeToday();
    std::vector<TEventRecord> recs;
    auto item = [&](int type, int begin, int end, int t0, int t1, std::vector<std::string> desc,
                    std::vector<std::string> people) {
      TEventRecord r;
      ClearEventRecord(r);
      r.EventType = EventTypeLetter(type);
      r.BeginDate = int16_t(begin);
      r.EndDate = int16_t(end);
      r.BeginTime = int16_t(t0);
      r.EndTime = int16_t(t1);
      r.Owner = "AB";
      r.EntryDate = int16_t(today_ - 5);
      r.EntryTime = 800;
      r.Priority = 'z';
      r.BillMark = '-';
      for (size_t i = 0; i < desc.size(); ++i) r.Description[i] = desc[i];
      for (size_t i = 0; i < people.size(); ++i) r.Employees[i] = people[i];
      recs.push_back(r);
      return &recs.back();
    };
    item(2, today_, today_, 900, 1030, {"Board meeting", "Room 4", "Bring notes"}, {"AB"});
    item(2, today_, today_, 1200, 1300, {"Lunch"}, {"AB", "CD"})->JobNum = 7;
    item(2, today_ - 1, today_ + 1, 900, 1700, {"Trip"}, {});
    item(1, today_ + 2, today_ + 2, 0, 0, {"Call back"}, {});
    item(2, today_, today_, 1400, 1500, {"Old"}, {})->Deleted = 1;
    item(5, today_ + 5, today_ + 5, 0, 0, {"Report due"}, {})->RemindDate = int16_t(today_);
    TEventRecord plants = RecurringEvent(today_ - 30, today_ + 300, "Water plants");
    plants.EventType = EventTypeLetter(etToDo);
    plants.EveryDays = 1;
    plants.DaysInEvent = 1;
    plants.Priority = 'z';
    plants.BillMark = '-';
    recs.push_back(plants);
    ASSERT_TRUE(WriteScheduleRecords(Paths.SchedPath.str(), recs, today_));
    ClearRecurTable();
    ASSERT_TRUE(BuildRecurTable().ok());
    ASSERT_EQ(RecurTable.Count(), 1);
  }

  void TearDown() override {
    ClearRecurTable();
    State = TStartupState{};
    PersonalConfig = TPersonalConfig{};
  }

  TempDir dir_;
  int today_ = 0;
};

}  // namespace calvenor::test
