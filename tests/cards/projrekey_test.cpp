#include "cards/projrekey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/texts.h"
#include "platform/station.h"
#include "tests/events/scheduletest.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"

namespace calvenor::test {
namespace {

namespace fs = std::filesystem;

class ProjectReKeyTest : public ScheduleTest {
 protected:
  void Append(const std::string& daf, const std::vector<TEventRecord>& records) {
    for (const TEventRecord& rec : records) {
      Records.EventRec = rec;
      int32_t n = 0;
      ASSERT_TRUE(AppendCalRecord(daf, "T", n).ok());
    }
  }
  static TEventRecord Keyed(TEventRecord rec, const char* id) {
    rec.ProjectNum = id;
    return rec;
  }
  // The record numbers of the set that carry `id`.
  static std::vector<int32_t> Carrying(const std::string& daf, const std::string& id) {
    std::vector<int32_t> out;
    int32_t count = 0;
    EXPECT_TRUE(CalRecordCount(daf, count).ok());
    for (int32_t n = 1; n < count; ++n) {
      TEventRecord rec;
      EXPECT_TRUE(ReadRecordAt(daf, n, "T", rec));
      if (rec.ProjectNum.view() == id) out.push_back(n);
    }
    return out;
  }
  std::string Log(int year, int month) const { return LogFilePath(Paths.DataDir.view(), year, month); }
};

// The move is maintenance: every entry of the old ID goes, whoever may see
// it and whatever its state, and the counts say how many.
TEST_F(ProjectReKeyTest, EveryEntryOfTheOldIdMovesAndIsCounted) {
  const int32_t today = State.Today;
  TEventRecord weekly = Keyed(Weekly(today - 30, today + 60, 2, "Weekly call"), "ACME");
  TEventRecord hidden = Keyed(OneTime(today + 3, today + 3, 'A', "Private talk", {"MK"}), "ACME");
  hidden.IsPrivate = 1;
  hidden.Owner = "MK";
  TEventRecord gone = Keyed(OneTime(today + 4, today + 4, 'A', "Deleted one"), "ACME");
  gone.Deleted = 1;
  Append(Sched(), {Keyed(OneTime(today - 200, today - 200, 'A', "Long ago"), "ACME"), weekly, hidden, gone,
                   Keyed(OneTime(today, today, 'A', "Other"), "BETA"), Keyed(OneTime(today, today, 'A', "Prefix"), "ACMEX")});
  Append(Log(2005, 2), {Keyed(OneTime(Day(2005, 2, 3), Day(2005, 2, 3), 'I', "Work"), "ACME")});
  Append(Log(2005, 3), {Keyed(OneTime(Day(2005, 3, 3), Day(2005, 3, 3), 'I', "Work"), "ACME"),
                        Keyed(OneTime(Day(2005, 3, 4), Day(2005, 3, 4), 'I', "Work"), "BETA")});

  const TReKeyCount sched = ReKeySchedule(Paths.SchedPath.view(), "ACME", "ACME2");
  EXPECT_EQ(sched.Moved, 4);
  EXPECT_EQ(sched.Failed, 0);
  EXPECT_FALSE(sched.LockBusy);
  EXPECT_EQ(Carrying(Sched(), "ACME2"), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Carrying(Sched(), "BETA").size(), 1u);
  EXPECT_EQ(Carrying(Sched(), "ACMEX").size(), 1u);
  EXPECT_TRUE(CalSetDisagreements(Sched()).empty());  // keys and index follow the records
  const TReKeyCount logs = ReKeyLogs(Paths.DataDir.view(), "ACME", "ACME2");
  EXPECT_EQ(logs.Moved, 2);
  EXPECT_EQ(Carrying(Log(2005, 3), "BETA").size(), 1u);
  EXPECT_TRUE(CalSetDisagreements(Log(2005, 3)).empty());
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
  EXPECT_EQ(LockHeldCount("LOG"), 0);
  // Nothing left to move the second time.
  EXPECT_EQ(ReKeySchedule(Paths.SchedPath.view(), "ACME", "ACME2").Moved, 0);
}

TEST_F(ProjectReKeyTest, ABusyLockOrAnUnreadableEntryIsReportedAndMovesNothingWrongly) {
  const int32_t today = State.Today;
  Append(Sched(), {Keyed(OneTime(today, today, 'A', "One"), "ACME"), Keyed(OneTime(today, today, 'A', "Two"), "ACME")});
  // Another station holds the schedule's lock: nothing moves, and it says so.
  GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  const std::string lockFile = LockFilePath("SCHED");
  {
    platform::StationIdentity other;
    ASSERT_TRUE(platform::ParseIdentity("0123456789abcdef.01234567.4242.99", other));
    if (platform::SameMachine(other, platform::ThisStation())) other.machine = "fedcba9876543210";
    std::ofstream(lockFile, std::ios::binary) << PadStr("JD", 3) + " " + PadStr("SEWC1", 15) + " " +
                                                     PadStr(platform::ShortIdentity(other), 15) + " " +
                                                     platform::FullIdentity(other) + "\n";
  }
  const TReKeyCount busy = ReKeySchedule(Paths.SchedPath.view(), "ACME", "ACME2");
  SetLockWaitUi(nullptr);
  fs::remove(lockFile);
  EXPECT_TRUE(busy.LockBusy);
  EXPECT_EQ(busy.Moved, 0);
  EXPECT_EQ(Carrying(Sched(), "ACME").size(), 2u);
  // The key file names a record the data file no longer holds: it does not
  // fit the records, so it is built anew from them first, and the record
  // still there moves.
  const std::string bytes = ReadFile(Sched());
  WriteFile(Sched(), bytes.substr(0, bytes.size() - kCalRecordSize));
  const TReKeyCount cut = ReKeySchedule(Paths.SchedPath.view(), "ACME", "ACME2");
  EXPECT_EQ(cut.Moved, 1);
  EXPECT_EQ(cut.Failed, 0);
}

}  // namespace
}  // namespace calvenor::test
