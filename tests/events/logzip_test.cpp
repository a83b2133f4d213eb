#include "events/logzip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/billing.h"
#include "events/writer.h"
#include "tests/events/officetest.h"

namespace calvenor {
namespace {

using test::OfficeTest;

class LogZipTest : public OfficeTest {
 protected:
  std::string Sched() const { return Paths.SchedPath.str(); }
  std::string March() const { return test::OfficeLogPath(1); }
  int32_t AddSched(const TEventRecord& rec) {
    EXPECT_TRUE(test::WriteNewItem(rec, false));
    return WriterState.CalRecNum;
  }
  TEventRecord Meeting(const std::string& tag) { return test::OfficeScheduleItem(State.Today, tag, {"AB"}); }
};

TEST_F(LogZipTest, ZipAndUnzipGoThereAndBack) {
  TEventRecord dragged = Meeting("dragged on");
  dragged.DragForward = 1;
  TEventRecord weekly = Meeting("weekly");
  weekly.Recurring = 1;
  weekly.EndDate = int16_t(State.Today + 70);
  weekly.WeekdayUsed[3] = 1;
  const int32_t plain = AddSched(Meeting("plain"));
  const int32_t drag = AddSched(dragged);
  const int32_t series = AddSched(weekly);
  const int32_t logBefore = Count(March());

  struct Case {
    const char* name;
    int32_t rec;
    TZipOutcome want;
    bool zippedAfter;
    int32_t logAdded;  // live log copies after the step
  };
  const std::vector<Case> cases = {
      {"a one-time event is zipped", plain, TZipOutcome::Zipped, true, 1},
      {"a zipped event is taken back", plain, TZipOutcome::Unzipped, false, 0},
      {"a drag-forward event is zipped", drag, TZipOutcome::Zipped, true, 1},
      {"and taken back", drag, TZipOutcome::Unzipped, false, 0},
      {"a recurring event is refused", series, TZipOutcome::RecurringRefused, false, 0},
      {"a record past the end fails", 999, TZipOutcome::Failed, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TEventRecord before = c.rec == 999 ? TEventRecord{} : Record(Sched(), c.rec);
    EXPECT_EQ(ZipOrUnzipNow(c.rec, "TZR", "TZU", false), c.want);
    if (c.rec == 999) continue;
    const TEventRecord after = Record(Sched(), c.rec);
    EXPECT_EQ(IsZipped(after), c.zippedAfter);
    int32_t live = 0;
    for (int32_t n = logBefore; n < Count(March()); ++n)
      if (Record(March(), n).Deleted == 0) ++live;
    EXPECT_EQ(live, c.logAdded);
    if (c.want == TZipOutcome::RecurringRefused) {
      EXPECT_EQ(after.ItemFlags, before.ItemFlags);
    }
  }
  // The drag-forward that the zip set aside is the event's again.
  const TEventRecord back = Record(Sched(), drag);
  EXPECT_EQ(back.DragForward, 1);
  EXPECT_EQ(back.DragForwardArmed, 0);
  EXPECT_TRUE(LockFiles().empty());
  EXPECT_FALSE(WriterState.ZipMode);
}

TEST_F(LogZipTest, TheLogCopyKeepsTheLinkKeyAndTheWriterStateIsGivenBack) {
  const int32_t n = AddSched(Meeting("linked"));
  const TEventRecord rec = Record(Sched(), n);
  WriterState.SelectedRecNum = 7;
  // The record buffer holds what a view left there (another event's detail).
  const TEventRecord shown = Meeting("shown in the detail box");
  Records.EventRec = shown;
  ASSERT_EQ(ZipToLog(n, rec, false), TZipOutcome::Zipped);
  EXPECT_EQ(Records.EventRec.Description[0].str(), "shown in the detail box");
  EXPECT_EQ(Records.EventRec.BeginDate, shown.BeginDate);
  const TEventRecord copy = Record(March(), Count(March()) - 1);
  EXPECT_EQ(copy.Description[0].str(), "linked");
  EXPECT_EQ(copy.Payee.str(), rec.Owner.str() + std::to_string(rec.EntryDate) + std::to_string(rec.EntryTime));
  EXPECT_EQ(WriterState.SelectedRecNum, 7);
  EXPECT_FALSE(WriterState.ZipMode);
  EXPECT_FALSE(Billing.CategoryReapply);
}

// A zip straight from a screen while a clone command's mode is still set (the
// day screen opened by the clone command zips a line from its menu): the zip
// posts as any zip does: the card and the accounts as without the mode, and
// the event's cheque number is not taken as the account's last one.
TEST_F(LogZipTest, AZipMadeWhileACloneCommandIsUnderWayPostsAsAnyZip) {
  struct Posted {
    double Card = 0, Fees = 0, Bank = 0;
    int32_t LastNumber = 0;  // how far the zip moved the account's last number
    int32_t LogCopies = 0;
  };
  auto zip = [&](bool cloneMode, const std::string& tag) {
    TEventRecord item = Meeting(tag);
    item.ProjectNum = "ACME";
    item.GL1Sign = "-";
    item.GL1 = "BANK";
    item.CheckNum = 501;
    const int32_t n = AddSched(item);
    // The event's cheque number is one the account has not given out.
    TEventRecord rec = Record(Sched(), n);
    rec.CheckNum = 777;
    EXPECT_TRUE(WriteCalRecordFrom(Sched(), n, rec, "TZW").ok());
    const TCardRecord cardBefore = test::StoredCard("ACME");
    const double bankBefore = test::StoredBalance("BANK");
    const int32_t numberBefore = Records.AccountRec.LastNumber;
    const int32_t logBefore = Count(March());
    PersonalConfig.ZipOption = 0;
    WriterState.CloneMode = cloneMode;
    EXPECT_EQ(ZipToLog(n, rec, false), TZipOutcome::Zipped);
    WriterState.CloneMode = false;
    const TCardRecord cardAfter = test::StoredCard("ACME");
    Posted p;
    p.Card = cardAfter.Balance.value() - cardBefore.Balance.value();
    p.Fees = cardAfter.FeesToDate.value() - cardBefore.FeesToDate.value();
    p.Bank = test::StoredBalance("BANK") - bankBefore;
    p.LastNumber = Records.AccountRec.LastNumber - numberBefore;
    p.LogCopies = Count(March()) - logBefore;
    return p;
  };
  const Posted plain = zip(false, "zipped");
  const Posted cloning = zip(true, "zipped during a clone");
  EXPECT_EQ(plain.LogCopies, 1);
  EXPECT_EQ(cloning.LogCopies, plain.LogCopies);
  EXPECT_NE(plain.Card, 0);
  EXPECT_DOUBLE_EQ(cloning.Card, plain.Card);
  EXPECT_DOUBLE_EQ(cloning.Fees, plain.Fees);
  EXPECT_DOUBLE_EQ(cloning.Bank, plain.Bank);
  EXPECT_EQ(cloning.LastNumber, plain.LastNumber);
}

}  // namespace
}  // namespace calvenor
