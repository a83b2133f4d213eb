#include "events/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/accounts.h"
#include "core/calappend.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "events/eventtypes.h"
#include "events/notices.h"
#include "events/recur.h"
#include "events/unstored.h"
#include "tests/events/officetest.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/daynumbers.h"
#include "tests/support/filebytes.h"
#include "tests/support/filefaults.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::OfficeTest;

using test::Day;

class WriterTest : public OfficeTest {
 protected:
  std::string March() const { return test::OfficeLogPath(1); }
  std::string April() const { return test::OfficeLogPath(2); }
  std::string Sched() const { return Paths.SchedPath.str(); }

  TEventRecord Item(int type, double amount, const std::string& card, const std::string& tag, int day = 0) {
    return test::OfficeLogItem(type, day == 0 ? State.Today : day, amount, card, tag);
  }
  static void Accounts(TEventRecord& rec, const char* gl1, const char* gl2) {
    rec.GL1Sign = std::string(1, gl1[0]);
    rec.GL1 = gl1 + 1;
    if (gl2 != nullptr) {
      rec.GL2Sign = std::string(1, gl2[0]);
      rec.GL2 = gl2 + 1;
    }
  }
  void ExpectTotalsAgree() {
    const auto diffs = test::TotalsDisagreements();
    EXPECT_TRUE(diffs.empty()) << ::testing::PrintToString(diffs);
  }
  // A schedule item every Thursday from 3 Mar to 29 Dec 2005.
  static TEventRecord WeeklySeries(const std::string& tag) {
    TEventRecord series = test::OfficeScheduleItem(Day(2005, 3, 3), tag, {"AB"});
    series.Recurring = 1;
    series.EndDate = int16_t(Day(2005, 12, 29));
    series.WeekdayUsed[3] = 1;
    series.WeekdayCode[3] = 0;
    return series;
  }
};

// ---------------------------------------------------------------------------
// Postings of new, changed and cloned entries

TEST_F(WriterTest, EachPostingTypeMovesTheCardAndAccountTotals) {
  TEventRecord fee = Item(9, 120, "ACME", "fee");
  fee.Hours = 2.0;
  Accounts(fee, "+FEES", "+CASH");
  TEventRecord cost = Item(10, 50, "BETA", "cost");
  Accounts(cost, "-CASH", nullptr);
  TEventRecord payment = Item(11, 100, "ACME", "payment");
  Accounts(payment, "+BANK", "-FEES");
  TEventRecord adjustment = Item(14, -30, "GAMMA", "adjustment");
  TEventRecord cheque = Item(13, 45, "", "cheque");
  cheque.CheckNum = 1001;
  Accounts(cheque, "-BANK", "+CASH");
  for (const TEventRecord& rec : {fee, cost, payment, adjustment, cheque}) ASSERT_TRUE(test::WriteNewItem(rec, true));

  EXPECT_EQ(Count(March()), 6);  // header and five entries
  ExpectTotalsAgree();
  const TCardRecord acme = test::StoredCard("ACME");
  EXPECT_DOUBLE_EQ(acme.PaymentsToDate.value(), 100);
  EXPECT_DOUBLE_EQ(acme.Balance.value(), 20);
  EXPECT_DOUBLE_EQ(acme.FeeExtraToDate.value(), 2);
  for (const Real48& unpaid : acme.BillUnpaid) EXPECT_DOUBLE_EQ(unpaid.value(), 0);  // no bill to pay
  EXPECT_EQ(acme.LastPayDate, State.Today);
  EXPECT_EQ(acme.FirstEntryDate, State.Today);
  EXPECT_EQ(acme.HasNewItems, 1);
  const TCardRecord gamma = test::StoredCard("GAMMA");
  for (const Real48& unpaid : gamma.BillUnpaid) EXPECT_DOUBLE_EQ(unpaid.value(), 0);
  ASSERT_TRUE(FindAccount("BANK", "T"));
  EXPECT_EQ(Records.AccountRec.LastNumber, 1001);
  EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
}

// A payment, a credit and their removal change the unpaid part of the bills
// the card holds; the empty entries of its bill history stay empty.
TEST_F(WriterTest, APaymentLowersTheUnpaidBillsAndLeavesTheEmptyEntriesEmpty) {
  {
    TCardRecord acme = test::StoredCard("ACME");
    acme.BillPeriodEnds[0] = int16_t(State.Today - 40);
    acme.BillDates[0] = int16_t(State.Today - 38);
    acme.BillBalances[0] = 500.0;
    acme.BillUnpaid[0] = 500.0;
    acme.BillPeriodEnds[1] = int16_t(State.Today - 70);  // the day before the first period
    ScopedRestore bound(Cards.BoundSet);
    Cards.BoundSet = "PROJ";
    ASSERT_TRUE(WriteCardFrom(test::OfficeCardNumber("ACME"), acme, "T").ok());
  }
  struct Step {
    int type;
    double amount;
    double billed, marker;  // unpaid of the bill and of the entry before it
  };
  const Step steps[] = {{11, 200, 300, -200}, {14, -50, 250, -250}, {14, 30, 250, -250}};
  for (const Step& st : steps) {
    ASSERT_TRUE(test::WriteNewItem(Item(st.type, st.amount, "ACME", "paid"), true)) << st.type;
    const TCardRecord acme = test::StoredCard("ACME");
    EXPECT_DOUBLE_EQ(acme.BillUnpaid[0].value(), st.billed) << st.type << " " << st.amount;
    EXPECT_DOUBLE_EQ(acme.BillUnpaid[1].value(), st.marker) << st.type << " " << st.amount;
    for (size_t i = 2; i < 12; ++i) EXPECT_DOUBLE_EQ(acme.BillUnpaid[i].value(), 0) << i;
  }
}

TEST_F(WriterTest, BilledEntriesMoveNoCardTotalButTheirAccounts) {
  TEventRecord fee = Item(9, 80, "ACME", "billed fee");
  fee.BillMark = 'X';
  Accounts(fee, "+FEES", nullptr);
  ASSERT_TRUE(test::WriteNewItem(fee, true));
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), 0);
  EXPECT_DOUBLE_EQ(test::StoredBalance("FEES"), 80);
}

TEST_F(WriterTest, ResavingAnUnchangedTaxedEntryLeavesEveryBalance) {
  MainConfig.TaxRate = 10.0;
  TEventRecord fee = Item(9, 100, "ACME", "taxed fee");
  fee.TaxRate = 10.0;
  fee.Tax = 10.0;
  Accounts(fee, "+FEES", "-CASH");
  ASSERT_TRUE(test::WriteNewItem(fee, true));
  TEventRecord cheque = Item(13, 40, "", "taxed cheque");
  cheque.Tax = 4.0;
  Accounts(cheque, "-BANK", "+CASH");
  ASSERT_TRUE(test::WriteNewItem(cheque, true));
  const double fees = test::StoredBalance("FEES"), cash = test::StoredBalance("CASH"), bank = test::StoredBalance("BANK");
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), 110);

  for (int32_t n : {1, 2}) {
    ASSERT_TRUE(test::LoadItem(March(), n, true));
    ASSERT_TRUE(test::SaveChange(true));
  }
  EXPECT_DOUBLE_EQ(test::StoredBalance("FEES"), fees);
  EXPECT_DOUBLE_EQ(test::StoredBalance("CASH"), cash);
  EXPECT_DOUBLE_EQ(test::StoredBalance("BANK"), bank);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), 110);

  ASSERT_TRUE(test::LoadItem(March(), 1, true));
  Records.EventRec.Amount = 200.0;
  Records.EventRec.Tax = 20.0;
  ASSERT_TRUE(test::SaveChange(true));
  EXPECT_DOUBLE_EQ(test::StoredBalance("FEES"), 200);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), 220);
  ExpectTotalsAgree();
}

TEST_F(WriterTest, ACloneIsANewEntryOfTheCurrentUser) {
  TEventRecord fee = Item(9, 75.5, "BETA", "to clone");
  Accounts(fee, "+FEES", nullptr);
  ASSERT_TRUE(test::WriteNewItem(fee, true));
  test::SignInToOffice(dir.str(), "CD");
  ASSERT_TRUE(test::LoadItem(March(), 1, true));
  Records.EventRec.ItemFlags = 4;
  ASSERT_TRUE(test::SaveClone(true));
  ASSERT_EQ(Count(March()), 3);
  const TEventRecord clone = Record(March(), 2);
  EXPECT_EQ(clone.Owner.str(), "CD");
  EXPECT_EQ(clone.EntryDate, State.Today);
  EXPECT_EQ(clone.ItemFlags & ifZipped, 0);
  EXPECT_EQ(clone.HomeRecNum, 2);
  EXPECT_EQ(WriterState.EditRecNum, 2);
  EXPECT_DOUBLE_EQ(test::StoredBalance("FEES"), 151);
  ExpectTotalsAgree();
}

TEST_F(WriterTest, ADepositGrowsByTheCostLessWhatTheProjectLacks) {
  TCardRecord& card = Records.CardRec;
  Cards.BoundSet = "PROJ";
  ASSERT_TRUE(ReadCard(2, "T").ok());
  card.DepositBalance = 100.0;
  ASSERT_TRUE(WriteCard(2, "T").ok());
  TEventRecord cost = Item(10, 50, "BETA", "cost");
  cost.ProjectAmount = -20.0;
  ASSERT_TRUE(test::WriteNewItem(cost, true));
  EXPECT_DOUBLE_EQ(test::StoredCard("BETA").DepositBalance.value(), 130);
}

// ---------------------------------------------------------------------------
// Records

TEST_F(WriterTest, ANewItemGetsTheNextRecordAndItsIndexSlot) {
  ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today + 2, "first", {}), false));
  ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today + 3, "second", {}), false));
  EXPECT_EQ(WriterState.CalRecNum, 2);
  EXPECT_EQ(Record(Sched(), 2).Description[0].str(), "second");
  ASSERT_TRUE(ReadCalIndex(Paths.SchedIndexPath.view(), 0, "T").ok());
  EXPECT_EQ(Records.CalIndexRec.StartDays[1], State.Today + 3);
  EXPECT_EQ(Record(Sched(), 0).Description[0].str(), "");  // the header is never written over
}

TEST_F(WriterTest, ALogItemMovedToAnotherMonthIsAppendedThereAndMarkedInTheOld) {
  TEventRecord fee = Item(9, 80, "ACME", "moving fee");
  ASSERT_TRUE(test::WriteNewItem(fee, true));
  ASSERT_TRUE(test::LoadItem(March(), 1, true));
  Records.EventRec.BeginDate = Records.EventRec.EndDate = int16_t(Day(2005, 4, 5));
  ASSERT_TRUE(test::SaveChange(true));

  ASSERT_EQ(Count(April()), 2);
  const TEventRecord moved = Record(April(), 1);
  EXPECT_EQ(moved.Deleted, 0);
  EXPECT_EQ(moved.Description[0].str(), "moving fee");
  EXPECT_EQ(WriterState.CalRecNum, 1);
  const TEventRecord old = Record(March(), 1);
  EXPECT_EQ(old.Deleted, 1);
  ASSERT_EQ(Count(March()), 2);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), 80);
  ExpectTotalsAgree();
}

TEST_F(WriterTest, AMissingMonthlyLogRefusesTheItem) {
  TEventRecord fee = Item(9, 10, "ACME", "june", Day(2005, 6, 1));
  EXPECT_FALSE(test::WriteNewItem(fee, true));
  EXPECT_EQ(WriterState.EventLockName, "X");
  EXPECT_TRUE(Shown(GetText(425) + " June 05."));
  EXPECT_TRUE(LockFiles().empty());
  ExpectTotalsAgree();
}

TEST_F(WriterTest, APrivateItemOfOthersIsRefused) {
  TEventRecord rec = test::OfficeScheduleItem(State.Today, "private", {"CD"});
  rec.IsPrivate = 1;
  rec.Owner = "CD";
  EXPECT_FALSE(test::WriteNewItem(rec, false));
  EXPECT_TRUE(Shown(GetText(1907)));
  EXPECT_EQ(Count(Sched()), 1);
  EXPECT_TRUE(LockFiles().empty());
}

// ---------------------------------------------------------------------------
// Zips

TEST_F(WriterTest, AZipCopiesTheItemToTheLogBeforeMarkingIt) {
  PersonalConfig.ChargeInterval2 = 0.25;
  TEventRecord rec = test::OfficeScheduleItem(State.Today, "client meeting", {"AB"});
  rec.ProjectNum = "ACME";
  rec.RemindDate = int16_t(State.Today - 2);
  rec.Glyph = "phone";
  rec.ColorLetter = 'C';
  rec.DragForward = 1;
  ASSERT_TRUE(test::WriteNewItem(rec, false));
  const TEventRecord before = Record(Sched(), 1);
  const TEventRecord header = Record(Sched(), 0);

  ASSERT_TRUE(test::ZipFromScreen(1));
  ASSERT_EQ(Count(March()), 2);
  const TEventRecord copy = Record(March(), 1);
  EXPECT_EQ(copy.EventType, EventTypeLetter(etTime));
  EXPECT_EQ(copy.RemindDate, 0);
  EXPECT_EQ(copy.Glyph.str(), "");
  EXPECT_EQ(copy.ColorLetter, 0);
  EXPECT_DOUBLE_EQ(copy.Hours.value(), 1.5);
  EXPECT_DOUBLE_EQ(copy.Rate.value(), 51);  // AB's second rate
  EXPECT_DOUBLE_EQ(copy.Amount.value(), 76.5);
  EXPECT_EQ(copy.Payee.str(), "AB" + std::to_string(before.EntryDate) + std::to_string(before.EntryTime));
  EXPECT_EQ(WriterState.CalRecNum, 1);

  const TEventRecord marked = Record(Sched(), 1);
  EXPECT_EQ(marked.ItemFlags & ifZipped, 4);
  EXPECT_EQ(marked.DragForward, 0);
  EXPECT_EQ(marked.DragForwardArmed, 1);
  EXPECT_EQ(marked.Description[0].str(), "client meeting");
  EXPECT_EQ(Record(Sched(), 0).BeginDate, header.BeginDate);  // no stash in the shared file
  EXPECT_FALSE(State.LogMode);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").FeesToDate.value(), 76.5);
  ExpectTotalsAgree();

  // Undoing the zip: the log copy emptied and marked deleted, its amount
  // taken off the card.
  ASSERT_TRUE(test::LoadItem(March(), 1, true));
  Records.EventRec.Amount = 0.0;
  Records.EventRec.Hours = 0.0;
  Records.EventRec.Deleted = 1;
  Records.EventRec.Payee.clear();
  ASSERT_TRUE(test::SaveChange(true));
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), 0);
  ExpectTotalsAgree();
}

// The log copy of a zipped item is billed as the card's terms bill a time
// entry: a retainer, contingent or fixed-fee card marks it (the last term
// that applies wins), and a marked copy moves no card total.
TEST_F(WriterTest, AZippedCopyTakesItsCardsBillMark) {
  struct Case {
    double retainer, contingent, fixed;
    char mark;
  } cases[] = {{0, 0, 0, '-'}, {500, 0, 0, 'R'}, {0, 30, 0, 'C'}, {0, 0, 900, 'F'}, {500, 30, 900, 'F'}};
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    const int32_t card = test::OfficeCardNumber("ACME");
    TCardRecord acme = test::StoredCard("ACME");
    acme.Retainer = c.retainer;
    acme.ContingentPercent = c.contingent;
    acme.FixedFee = c.fixed;
    {
      ScopedRestore bound(Cards.BoundSet);
      Cards.BoundSet = "PROJ";
      ASSERT_TRUE(WriteCardFrom(card, acme, "T").ok());
    }
    const double fees = acme.FeesToDate.value(), balance = acme.Balance.value();
    TEventRecord rec = test::OfficeScheduleItem(State.Today, "client meeting", {"AB"});
    rec.ProjectNum = "ACME";
    ASSERT_TRUE(test::WriteNewItem(rec, false));
    ASSERT_TRUE(test::ZipFromScreen(++n));
    const TEventRecord copy = Record(March(), Count(March()) - 1);
    EXPECT_EQ(copy.BillMark, c.mark);
    EXPECT_GT(copy.Amount.value(), 0);
    const TCardRecord after = test::StoredCard("ACME");
    EXPECT_DOUBLE_EQ(after.FeesToDate.value() - fees, c.mark == '-' ? copy.Amount.value() : 0);
    EXPECT_DOUBLE_EQ(after.Balance.value() - balance, c.mark == '-' ? copy.Amount.value() : 0);
  }
}

TEST_F(WriterTest, ZippingAnOccurrenceCopiesItFirstAndTakesTheDayOutOfTheSeries) {
  TEventRecord series = WeeklySeries("weekly");
  ASSERT_TRUE(test::WriteNewItem(series, false));
  State.SelectedDay = State.Today;

  ASSERT_TRUE(test::ZipFromScreen(1, true));
  ASSERT_EQ(Count(Sched()), 3);
  const TEventRecord copy = Record(Sched(), 2);
  EXPECT_EQ(copy.Recurring, 0);
  EXPECT_EQ(copy.BeginDate, State.Today);
  EXPECT_EQ(copy.EndDate, State.Today);
  EXPECT_EQ(copy.ItemFlags & ifZipped, 4);
  EXPECT_EQ(WriterState.SelectedRecNum, 2);
  const TEventRecord after = Record(Sched(), 1);
  EXPECT_EQ(after.Recurring, 1);
  EXPECT_NE(std::find(after.ExceptionDates.begin(), after.ExceptionDates.end(), State.Today),
            after.ExceptionDates.end());
  const TEventRecord logged = Record(March(), 1);
  EXPECT_EQ(logged.BeginDate, State.Today);
  EXPECT_LE(logged.EndDate - logged.BeginDate, 1);
  EXPECT_EQ(logged.Recurring, 0);
}

TEST_F(WriterTest, AZipThroughTheEditorWritesTheItemAsLoadedNotWhatTheSharedFileHolds) {
  ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today, "mine", {"AB"}), false));
  // The editor loads the item in zip mode and keeps it.
  ASSERT_TRUE(ReadCalRecord(Sched(), 1, "T").ok());
  StashForZip(Records.EventRec);
  NoteLoadedItem(Records.EventRec, 1, 0);
  // Meanwhile another station zipping under the old scheme puts its item into
  // record 0 of the schedule.
  TEventRecord other = test::OfficeScheduleItem(State.Today, "theirs", {"CD"});
  Records.EventRec = other;
  ASSERT_TRUE(WriteCalRecord(Sched(), 0, "T").ok());

  ASSERT_TRUE(ReadCalRecord(Sched(), 1, "T").ok());
  Records.EventRec.Description[1] = "typed in the editor";
  PersonalConfig.ZipOption = 1;
  WriterState.ZipMode = true;
  WriterState.SelectedRecNum = 1;
  WriterState.CalRecNum = 1;
  EditorBoxes = TEditorBoxes{};
  ASSERT_TRUE(test::WriteHeld().Saved);
  test::ClearModes();

  const TEventRecord marked = Record(Sched(), 1);
  EXPECT_EQ(marked.Description[0].str(), "mine");
  EXPECT_EQ(marked.Description[1].str(), "");
  EXPECT_EQ(marked.ItemFlags & ifZipped, 4);
  EXPECT_EQ(Record(Sched(), 0).Description[0].str(), "theirs");
  EXPECT_EQ(Record(March(), 1).Description[1].str(), "typed in the editor");
  EXPECT_FALSE(ZipStashHeld());
}

TEST_F(WriterTest, AStashOfAnotherItemIsNotWrittenOverTheItemZipped) {
  ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today, "first", {"AB"}), false));
  TEventRecord second = test::OfficeScheduleItem(State.Today, "second", {"AB"});
  second.EntryTime = 1015;
  ASSERT_TRUE(test::WriteNewItem(second, false));
  ASSERT_TRUE(ReadCalRecord(Sched(), 1, "T").ok());
  StashForZip(Records.EventRec);  // left from another zip
  ASSERT_TRUE(ReadCalRecord(Sched(), 2, "T").ok());
  NoteLoadedItem(Records.EventRec, 2, 0);
  PersonalConfig.ZipOption = 1;
  WriterState.ZipMode = true;
  WriterState.SelectedRecNum = WriterState.CalRecNum = 2;
  EditorBoxes = TEditorBoxes{};
  ASSERT_TRUE(test::WriteHeld().Saved);
  test::ClearModes();
  EXPECT_EQ(Record(Sched(), 2).Description[0].str(), "second");
  EXPECT_EQ(Record(Sched(), 2).ItemFlags & ifZipped, 4);
  EXPECT_EQ(Record(Sched(), 1).Description[0].str(), "first");
  EXPECT_EQ(Record(Sched(), 1).ItemFlags & ifZipped, 0);
}

TEST_F(WriterTest, WhenTheNewRecordCannotBeWrittenTheOldOneStaysAsItWas) {
  TEventRecord fee = Item(9, 80, "ACME", "stays in March");
  ASSERT_TRUE(test::WriteNewItem(fee, true));
  TEventRecord meeting = test::OfficeScheduleItem(Day(2005, 4, 6), "stays unzipped", {"AB"});
  meeting.ProjectNum = "ACME";
  ASSERT_TRUE(test::WriteNewItem(meeting, false));
  // April's log cannot take a record: its index is not a file.
  const std::string aprilIndex = CalCompanionPath(April(), "DAI");
  fs::remove(aprilIndex);
  fs::create_directory(aprilIndex);

  ASSERT_TRUE(test::LoadItem(March(), 1, true));
  Records.EventRec.BeginDate = Records.EventRec.EndDate = int16_t(Day(2005, 4, 5));
  EXPECT_FALSE(test::SaveChange(true));
  EXPECT_EQ(Record(March(), 1).Deleted, 0);
  EXPECT_EQ(Record(March(), 1).BeginDate, State.Today);

  EXPECT_FALSE(test::ZipFromScreen(2));
  EXPECT_EQ(Record(Sched(), 2).ItemFlags & ifZipped, 0);
  EXPECT_EQ(Count(April()), 1);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), 80);
  EXPECT_TRUE(LockFiles().empty());
}

// A new log item saved as the editor saves it, its card found before (when
// the project box was left); with `first` false, saved again from the
// editor still open (nothing loaded in between), as a user does after a
// save that was not done.
bool SaveNewLogItem(const TEventRecord& rec, int32_t card, bool first) {
  test::ClearModes();
  State.LogMode = true;
  State.NewItem = true;
  Records.EventRec = rec;
  if (first) NoteLoadedItem(Records.EventRec, 0, 0);
  WriterState.CalRecNum = 0;
  Cards.CurrentCardNum = card;
  const bool ok = test::WriteHeld().Saved;
  test::ClearModes();
  return ok;
}

// The drive goes away at each file operation of a save in turn (a new log
// entry posted to its card: its locks, the measure of the log, the index
// block read, the record, its key and quick record, the index block
// written), and stays away until the save is over or is back right after
// the operation that failed. A save that did not go through has told the
// user, and says that it is not known whether the item was stored only
// when the drive is still away at the look; the item saved again once the
// drive is back is stored once, whole, with its index entry, and posted
// once, whether or not the first save had stored it.
TEST_F(WriterTest, TheDriveGoingAwayAtAnyOperationOfASaveStoresTheItemOnceWhenSavedAgain) {
  const int32_t acmeCard = test::OfficeCardNumber("ACME");
  int operations = 0;
  {
    test::DroppedDrive counter(dir.str());
    ASSERT_TRUE(SaveNewLogItem(Item(9, 10, "ACME", "counted"), acmeCard, true));
    // Up to the last operation on the files of the log.
    const std::string stem = fs::path(March()).stem().string();
    const std::vector<std::string>& files = counter.OperationFiles();
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i].find(stem) != std::string::npos) operations = int(i) + 1;
  }
  ASSERT_GT(operations, 10);
  int day = 0;
  for (bool blip : {false, true}) {
    int unknown = 0;
    for (int k = 1; k <= operations; ++k) {
      const std::string what = std::string(blip ? "back at once" : "away") + ", operation " + std::to_string(k);
      SCOPED_TRACE(what);
      const TEventRecord fee = Item(9, 10, "ACME", what, State.Today + (++day) % 10);
      const double acme = test::StoredCard("ACME").Balance.value();
      const int32_t before = Count(March());
      dialogs.clear();
      bool saved = false;
      {
        test::DroppedDrive drive(dir.str());
        drive.DropAtOperation(k, blip);
        saved = SaveNewLogItem(fee, acmeCard, true);
        ASSERT_TRUE(drive.Dropped());
        if (!saved) {
          EXPECT_FALSE(dialogs.empty());  // the user was told
        }
        if (Shown(GetText(3129))) ++unknown;
        drive.Back();
        if (!saved) {
          // Saved again as the editor does, with a new entry time, after a
          // change of its second line.
          TEventRecord again = fee;
          again.EntryTime = int16_t(fee.EntryTime + 1);
          again.Description[1] = "typed again";
          dialogs.clear();
          EXPECT_TRUE(SaveNewLogItem(again, acmeCard, false)) << ::testing::PrintToString(dialogs);
          EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
        }
      }
      EXPECT_FALSE(State.FatalStop);
      State.FatalStop = false;
      int found = 0;
      int32_t at = 0;
      for (int32_t n = 1; n < Count(March()); ++n) {
        const TEventRecord r = Record(March(), n);
        if (!r.Deleted && r.Description[0].str() == what) {
          ++found;
          at = n;
        }
      }
      EXPECT_EQ(found, 1);
      EXPECT_EQ(Count(March()), before + 1);
      ASSERT_GT(at, 0);
      EXPECT_EQ(Record(March(), at).Description[1].str(), saved ? "" : "typed again");
      ASSERT_TRUE(ReadCalIndex(CalCompanionPath(March(), "DAI"), CalIndexBlock(at), "T").ok());
      EXPECT_EQ(Records.CalIndexRec.StartDays[size_t(CalIndexSlot(at))], fee.BeginDate);
      {
        CalSetReader reader;
        ASSERT_TRUE(reader.Open(March(), "T").ok());
        TCalKeyEntry key;
        TQuickRecord quick;
        ASSERT_TRUE(reader.ReadKey(at, key).ok());
        ASSERT_TRUE(reader.ReadQuick(at, quick).ok());
        EXPECT_EQ(key.ProjectNum.str(), "ACME");
        EXPECT_EQ(quick.BeginDate, fee.BeginDate);
      }
      EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), acme + 10);
      EXPECT_TRUE(LockFiles().empty());
      ExpectTotalsAgree();
    }
    // Away at the look after the record was written: not known then.
    if (blip) EXPECT_EQ(unknown, 0);
    else EXPECT_GT(unknown, 0);
  }
}

// An item whose save was not known to have stored it, its date then changed
// to the next month before it was saved again: it is stored once, in the
// new month's log, and the copy the first save left is marked deleted.
TEST_F(WriterTest, AnItemNotKnownToBeStoredAndMovedToAnotherMonthIsStoredOnce) {
  const int32_t acmeCard = test::OfficeCardNumber("ACME");
  const TEventRecord fee = Item(9, 10, "ACME", "moved after the drop");
  const int32_t marchBefore = Count(March()), aprilBefore = Count(April());
  {
    test::DroppedDrive drive(dir.str());
    drive.DropAt(platform::FileOp::kWrite, "LOG.DAI");
    EXPECT_FALSE(SaveNewLogItem(fee, acmeCard, true));
    EXPECT_TRUE(Shown(GetText(3129))) << ::testing::PrintToString(dialogs);
    drive.Back();
  }
  TEventRecord again = fee;
  again.BeginDate = again.EndDate = int16_t(Day(2005, 4, 12));
  dialogs.clear();
  ASSERT_TRUE(SaveNewLogItem(again, acmeCard, false)) << ::testing::PrintToString(dialogs);
  ASSERT_EQ(Count(March()), marchBefore + 1);
  EXPECT_EQ(Record(March(), marchBefore).Deleted, 1);
  ASSERT_EQ(Count(April()), aprilBefore + 1);
  const TEventRecord stored = Record(April(), aprilBefore);
  EXPECT_EQ(stored.Deleted, 0);
  EXPECT_EQ(stored.Description[0].str(), "moved after the drop");
  EXPECT_EQ(stored.BeginDate, Day(2005, 4, 12));
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), 10);
  ExpectTotalsAgree();
}

// The drive goes away at each file operation of a save in turn, for a new
// fee posted to its card and to two accounts, and for a fee moved from one
// card to another (taken off the first, put on the second), and stays away
// until the save is over or is back right after the operation that failed.
// Once it is back, the item saved again when its save did not go through
// and the main timer's next tick (the lock files this station could not
// remove, the postings the drive did not take) leave the item stored once,
// each card and account posted once, the totals agreeing with the log and
// no lock file behind. A posting the drive did not take was told.
TEST_F(WriterTest, TheDriveGoingAwayDuringThePostingsOfASaveMakesEachPostingOnceWhenItIsBack) {
  struct Case {
    const char* name;
    bool moved;  // a stored fee of ACME moved to BETA; otherwise a new fee of ACME
  };
  const Case cases[] = {{"new fee", false}, {"moved fee", true}};
  const int32_t acmeCard = test::OfficeCardNumber("ACME"), betaCard = test::OfficeCardNumber("BETA");
  int day = 0;
  TEventRecord loaded;
  const auto save = [&](const std::string& what, bool moved, bool first, const std::string& line2) {
    if (!moved) {
      TEventRecord fee = Item(9, 10, "ACME", what, State.Today + (++day) % 10);
      Accounts(fee, "+FEES", "+CASH");
      fee.Description[1] = line2;
      return SaveNewLogItem(fee, acmeCard, first);
    }
    // Loaded by `store` as the editor loads it, then saved as changed
    // (again, from the editor still open, which fills the record anew).
    Records.EventRec = loaded;
    Records.EventRec.ProjectNum = "BETA";
    Records.EventRec.Description[1] = line2;
    State.LogMode = true;
    WriterState.CalRecNum = WriterState.EditRecNum;
    Cards.CurrentCardNum = betaCard;
    const bool ok = test::WriteHeld().Saved;
    test::ClearModes();
    return ok;
  };
  // A fee of ACME stored, and loaded as the editor loads it.
  const auto store = [&](const std::string& what) {
    TEventRecord fee = Item(9, 10, "ACME", what, State.Today + (++day) % 10);
    Accounts(fee, "+FEES", "+CASH");
    ASSERT_TRUE(test::WriteNewItem(fee, true));
    ASSERT_TRUE(test::LoadItem(March(), Count(March()) - 1, true));
    loaded = Records.EventRec;
  };
  for (const Case& c : cases) {
    int operations = 0;
    {
      const std::string what = std::string(c.name) + ", counted";
      if (c.moved) store(what);
      test::DroppedDrive counter(dir.str());
      ASSERT_TRUE(save(what, c.moved, !c.moved, ""));
      operations = counter.Operations();
    }
    ASSERT_GT(operations, 15);
    for (bool blip : {false, true}) {
      int toldWaiting = 0;
      for (int k = 1; k <= operations; ++k) {
        const std::string what =
            std::string(c.name) + (blip ? ", back at once" : ", away") + ", operation " + std::to_string(k);
        SCOPED_TRACE(what);
        const double acme = test::StoredCard("ACME").Balance.value(), beta = test::StoredCard("BETA").Balance.value();
        const double fees = test::StoredBalance("FEES"), cash = test::StoredBalance("CASH");
        // A moved fee is stored (and posted to ACME) before the drive goes.
        if (c.moved) store(what);
        const double acmeBefore = test::StoredCard("ACME").Balance.value();
        const int32_t before = Count(March());
        dialogs.clear();
        {
          test::DroppedDrive drive(dir.str());
          drive.DropAtOperation(k, blip);
          const bool saved = save(what, c.moved, !c.moved, "");
          ASSERT_TRUE(drive.Dropped());
          if (Shown(GetText(3130))) ++toldWaiting;
          drive.Back();
          if (!saved) {
            dialogs.clear();
            EXPECT_TRUE(save(what, c.moved, false, "typed again")) << ::testing::PrintToString(dialogs);
          }
          // The main timer's tick.
          (void)RemoveOwnLocksLeftBehind();
          EXPECT_EQ(MakeWaitingPostings(false), 0) << ::testing::PrintToString(dialogs);
        }
        EXPECT_FALSE(State.FatalStop);
        State.FatalStop = false;
        int found = 0;
        for (int32_t n = 1; n < Count(March()); ++n) {
          const TEventRecord r = Record(March(), n);
          if (!r.Deleted && r.Description[0].str() == what) ++found;
        }
        EXPECT_EQ(found, 1);
        EXPECT_EQ(Count(March()), c.moved ? before : before + 1);
        if (c.moved) {
          EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), acmeBefore - 10);
          EXPECT_DOUBLE_EQ(test::StoredCard("BETA").Balance.value(), beta + 10);
        } else {
          EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), acme + 10);
        }
        EXPECT_DOUBLE_EQ(test::StoredBalance("FEES"), fees + 10);
        EXPECT_DOUBLE_EQ(test::StoredBalance("CASH"), cash + 10);
        EXPECT_TRUE(LockFiles().empty()) << ::testing::PrintToString(LockFiles());
        ExpectTotalsAgree();
      }
      // The drive went away at a card or account write more than once.
      EXPECT_GT(toldWaiting, 0);
    }
  }
}

// A card whose posting the drive did not take, changed by another station
// before the drive came back for this one: whether the posting is in it
// cannot be told, so it is not made again; the user is told which card to
// check. Until then, the program's close names what still waits.
TEST_F(WriterTest, APostingWhoseCardWasChangedSinceIsNamedNotMadeAgain) {
  const int32_t acmeCard = test::OfficeCardNumber("ACME");
  {
    test::DroppedDrive drive(dir.str());
    drive.DropAt(platform::FileOp::kWrite, "PROJ.DAF");
    ASSERT_TRUE(SaveNewLogItem(Item(9, 10, "ACME", "fee"), acmeCard, true));
    EXPECT_TRUE(Shown(GetText(3130) + " " + GetText(3133) + " ACME. " + GetText(3131))) << ::testing::PrintToString(dialogs);
    EXPECT_EQ(PostingsWaiting(), 1);
    EXPECT_EQ(MakeWaitingPostings(true), 1);  // still away: nothing tried, nothing told
    drive.Back();
  }
  EXPECT_EQ(WaitingPostingNames(), GetText(3133) + " ACME");
  {
    TCardRecord acme = test::StoredCard("ACME");
    acme.Balance = 500.0;  // another station's posting
    ScopedRestore bound(Cards.BoundSet, std::string("PROJ"));
    ASSERT_TRUE(WriteCardFrom(acmeCard, acme, "T").ok());
  }
  dialogs.clear();
  EXPECT_EQ(MakeWaitingPostings(true), 0);
  EXPECT_TRUE(Shown(GetText(3135) + " " + GetText(3133) + " ACME. " + GetText(3136)))
      << ::testing::PrintToString(dialogs);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), 500);
  EXPECT_TRUE(LockFiles().empty());
}

// The program's close while a posting waits for the drive and a new item's
// append has an outcome that is not known: both are tried once more, and
// what is still left is named, item by item. The user keeps working (the
// button or Esc: nothing is lost), tries again until the drive is back, or
// closes anyway, knowingly; a close asked from outside asks nothing. Once
// the drive is back the close makes them, each once, and asks nothing.
TEST_F(WriterTest, TheCloseNamesTheItemsTheDriveHasNotTakenAndMakesThemOnceItIsBack) {
  enum class TAfter { kKeepWorking, kEsc, kTryAgainWhileAway, kTryAgainOnceBack, kCloseAnyway, kNotAsked };
  struct Case {
    const char* name;
    TAfter after;
    bool closes;
  } cases[] = {
      {"keep working", TAfter::kKeepWorking, false},
      {"Esc", TAfter::kEsc, false},
      {"try again while the drive is away, then close anyway", TAfter::kTryAgainWhileAway, true},
      {"try again once the drive is back", TAfter::kTryAgainOnceBack, true},
      {"close anyway", TAfter::kCloseAnyway, true},
      {"asked to end from outside", TAfter::kNotAsked, true},
  };
  const int32_t acmeCard = test::OfficeCardNumber("ACME");
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fee = "fee " + std::to_string(++serial), meeting = "meeting " + std::to_string(serial);
    const double acme = test::StoredCard("ACME").Balance.value();
    const int32_t schedBefore = Count(Sched());
    test::DroppedDrive drive(dir.str());
    drive.DropAt(platform::FileOp::kWrite, "PROJ.DAF");
    ASSERT_TRUE(SaveNewLogItem(Item(9, 10, "ACME", fee), acmeCard, true));
    drive.Back();
    drive.DropAt(platform::FileOp::kWrite, "SCHED.DAE");
    EXPECT_FALSE(test::WriteNewItem(test::OfficeScheduleItem(State.Today + 2, meeting, {"AB"}), false));
    ASSERT_TRUE(drive.Gone());
    ASSERT_EQ(PostingsWaiting(), 1);
    ASSERT_TRUE(UnknownAppendsHeld());

    std::vector<std::string> shown;
    int boxes = 0;
    DialogHandler = [&](std::string_view text, int, std::string_view b1, std::string_view b2, std::string_view b3,
                        int) {
      shown.emplace_back(text);
      EXPECT_EQ(std::string(b1) + "|" + std::string(b2) + "|" + std::string(b3),
                GetText(3156) + "|" + GetText(3157) + "|" + GetText(3158));
      switch (c.after) {
        case TAfter::kKeepWorking: return 3;
        case TAfter::kEsc: return 0;
        case TAfter::kTryAgainWhileAway: return ++boxes < 3 ? 1 : 2;
        case TAfter::kTryAgainOnceBack: drive.Back(); return 1;
        case TAfter::kCloseAnyway:
        case TAfter::kNotAsked: return 2;
      }
      return 0;
    };
    EXPECT_EQ(UnstoredWorkAllowsClose(c.after != TAfter::kNotAsked), c.closes);
    DialogHandler = nullptr;
    AnswerMessageBoxes(answers, dialogs, test::Unanswered::kDefaultButton);
    const size_t expectedBoxes = c.after == TAfter::kNotAsked          ? 0
                                 : c.after == TAfter::kTryAgainWhileAway ? 3
                                                                         : 1;
    ASSERT_EQ(shown.size(), expectedBoxes);
    for (const std::string& text : shown) {
      EXPECT_EQ(text.rfind(GetText(3153), 0), 0u) << text;
      EXPECT_NE(text.find("\"" + fee + "\""), std::string::npos) << text;
      EXPECT_NE(text.find(GetText(3159) + " " + GetText(3133) + " ACME"), std::string::npos) << text;
      EXPECT_NE(text.find("\"" + meeting + "\""), std::string::npos) << text;
      EXPECT_NE(text.find(GetText(3154)), std::string::npos) << text;
    }
    if (c.after == TAfter::kTryAgainOnceBack) {
      EXPECT_EQ(PostingsWaiting(), 0);
      EXPECT_FALSE(UnknownAppendsHeld());
    } else {
      // Nothing was made while the drive was away, and nothing forgotten
      // while the program runs on.
      EXPECT_EQ(PostingsWaiting(), 1);
      EXPECT_TRUE(UnknownAppendsHeld());
      drive.Back();
      const size_t before = shown.size();
      EXPECT_TRUE(UnstoredWorkAllowsClose(true));
      EXPECT_EQ(shown.size(), before) << "nothing is left to ask about";
    }
    (void)RemoveOwnLocksLeftBehind();
    EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), acme + 10);
    int meetings = 0;
    for (int32_t n = 1; n < Count(Sched()); ++n) {
      const TEventRecord r = Record(Sched(), n);
      if (!r.Deleted && r.Description[0].str() == meeting) ++meetings;
    }
    EXPECT_EQ(meetings, 1);
    EXPECT_EQ(Count(Sched()), schedBefore + 1);
    EXPECT_TRUE(test::CalSetDisagreements(Sched()).empty());
    EXPECT_TRUE(LockFiles().empty()) << ::testing::PrintToString(LockFiles());
  }
}

// A schedule held open by a scan while the drive went away is opened afresh
// once the drive is back: the records read, and items are saved, without a
// restart. The files opened before the drop never work again, whether or
// not they were used while it was gone.
TEST_F(WriterTest, AScheduleHeldOpenWhileTheDriveWentAwayIsOpenedAfreshWhenItIsBack) {
  for (bool usedWhileGone : {true, false}) {
    SCOPED_TRACE(usedWhileGone ? "used while gone" : "not used while gone");
    const std::string tag = usedWhileGone ? "after, used" : "after, unused";
    ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today + 2, "before", {}), false));
    ASSERT_TRUE(HoldCalFilesOpen(Sched()).ok());
    // A reader kept open between uses, its quick and key files opened too.
    CalSetReader entries;
    TQuickRecord quick;
    TCalKeyEntry key;
    ASSERT_TRUE(entries.Open(Sched(), "T").ok());
    ASSERT_TRUE(entries.ReadQuick(1, quick).ok());
    ASSERT_TRUE(entries.ReadKey(1, key).ok());
    TEventRecord rec;
    {
      test::DroppedDrive drive(dir.str());
      drive.Drop();
      if (usedWhileGone) {
        EXPECT_FALSE(ReadCalRecordInto(Sched(), 1, rec, "T").ok());
        EXPECT_FALSE(entries.ReadQuick(1, quick).ok());
      }
      drive.Back();
      dialogs.clear();
      EXPECT_TRUE(ReadCalRecordInto(Sched(), 1, rec, "T").ok());
      ASSERT_TRUE(ReadCalIndex(Paths.SchedIndexPath.view(), 0, "T").ok());
      EXPECT_TRUE(entries.ReadQuick(1, quick).ok());
      EXPECT_TRUE(entries.ReadKey(1, key).ok());
      EXPECT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today + 3, tag, {}), false));
      EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
    }
    ReleaseCalFiles();
    const int32_t n = Count(Sched()) - 1;
    EXPECT_EQ(Record(Sched(), n).Description[0].str(), tag);
    ASSERT_TRUE(ReadCalIndex(Paths.SchedIndexPath.view(), CalIndexBlock(n), "T").ok());
    EXPECT_EQ(Records.CalIndexRec.StartDays[size_t(CalIndexSlot(n))], State.Today + 3);
  }
}

// ---------------------------------------------------------------------------
// Locks

struct HeldLockCase {
  const char* lock;
  bool zip;
};

class WriterLockTest : public WriterTest, public ::testing::WithParamInterface<HeldLockCase> {};

TEST_P(WriterLockTest, ALockThatCannotBeHadWritesNothingAndSaysSo) {
  const HeldLockCase c = GetParam();
  TEventRecord toZip = test::OfficeScheduleItem(State.Today, "to zip", {});
  toZip.ProjectNum = "ACME";
  ASSERT_TRUE(test::WriteNewItem(toZip, false));
  TEventRecord fee = Item(9, 60, "ACME", "fee");
  Accounts(fee, "+FEES", nullptr);
  const auto cardBefore = test::StoredCard("ACME").Balance.value();
  const int32_t marchBefore = Count(March()), schedBefore = Count(Sched());
  HoldElsewhere(c.lock);
  const int64_t start = platform::MonotonicMs();

  const bool saved = c.zip ? test::ZipFromScreen(1) : test::WriteNewItem(fee, true);
  EXPECT_FALSE(saved);
  EXPECT_LE(platform::MonotonicMs() - start, BoundedLockWaitMs + 1000);
  EXPECT_TRUE(Shown(GetText(1904) + " (ZZ)"));
  EXPECT_EQ(Count(March()), marchBefore);
  EXPECT_EQ(Count(Sched()), schedBefore);
  EXPECT_EQ(Record(Sched(), 1).ItemFlags & ifZipped, 0);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), cardBefore);
  EXPECT_DOUBLE_EQ(test::StoredBalance("FEES"), 0);
  EXPECT_EQ(LockFiles(), std::vector<std::string>{std::string(c.lock) + ".LOK"});

  // Once the other station is done the same write goes through.
  fs::remove(Path(std::string(c.lock) + ".LOK"));
  EXPECT_TRUE(c.zip ? test::ZipFromScreen(1) : test::WriteNewItem(fee, true));
  ExpectTotalsAgree();
  EXPECT_TRUE(LockFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Locks, WriterLockTest,
                         ::testing::Values(HeldLockCase{"PROJ", false}, HeldLockCase{"ACCT", false},
                                           HeldLockCase{"LOG", true}, HeldLockCase{"PROJ", true}),
                         [](const ::testing::TestParamInfo<HeldLockCase>& info) {
                           return std::string(info.param.lock) + (info.param.zip ? "WhileZipping" : "WhileWriting");
                         });

// ---------------------------------------------------------------------------
// Bad input

TEST_F(WriterTest, AMissingAccountGetsNoPostingAndNothingElseIsHarmed) {
  TEventRecord fee = Item(9, 40, "ACME", "fee");
  Accounts(fee, "+NOPE", "+CASH");
  ASSERT_TRUE(test::WriteNewItem(fee, true));
  EXPECT_DOUBLE_EQ(test::StoredBalance("CASH"), 40);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").FeesToDate.value(), 40);
  EXPECT_EQ(fs::file_size(Path("ACCT.DAF")), 3 * TAccountRecord::kSize);
}

// A card that the project posting of a save changes cannot be read: the
// card the entry was posted to before is no longer in the card file (cards
// omitted elsewhere since the item was opened), the card file was cut
// before the entry's card, or the card file does not answer. The item is
// not saved and nothing is changed (the time would otherwise be stored
// without reaching its card); the user is told which card and why. Once the
// cause is gone the same save goes through, posted once.
TEST_F(WriterTest, ACardThatCannotBeReadRefusesTheSaveNamingTheCardAndWhy) {
  struct Case {
    const char* name;
    bool change;          // a stored fee of 40 changed to 50; otherwise a new fee of 50
    const char* cause;    // the cause as told
  };
  const Case cases[] = {{"old card gone", true, "3149"}, {"card file cut", false, "3149"}};
  const int32_t acmeCard = test::OfficeCardNumber("ACME");
  const std::string proj = Path("PROJ.DAF");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t stored = 0;
    if (c.change) {
      ASSERT_TRUE(test::WriteNewItem(Item(9, 40, "ACME", c.name), true));
      stored = Count(March()) - 1;
    }
    const double fees = test::StoredCard("ACME").FeesToDate.value();
    const std::string projBytes = test::ReadFile(proj);
    const int32_t before = Count(March());
    const auto save = [&](bool causePlanted) {
      if (!c.change) return SaveNewLogItem(Item(9, 50, "ACME", c.name), acmeCard, true);
      // Loaded as the editor loads it (the cards looked up then), and saved
      // changed.
      EXPECT_TRUE(test::LoadItem(March(), stored, true));
      if (causePlanted) WriterState.PostedCardNum = 77;
      Records.EventRec.Amount = 50.0;
      return test::SaveChange(true);
    };
    dialogs.clear();
    bool saved = true;
    if (std::string(c.name) == "card file cut") {
      fs::resize_file(proj, uint64_t(acmeCard) * TCardRecord::kSize);
      saved = save(true);
      test::WriteFile(proj, projBytes);
    } else {
      saved = save(true);
    }
    EXPECT_FALSE(saved);
    const std::string cause = GetText(std::stoi(c.cause));
    EXPECT_TRUE(Shown(GetText(3147) + " ACME: " + cause + "." + GetText(3148)))
        << ::testing::PrintToString(dialogs);
    EXPECT_EQ(Count(March()), before);
    if (c.change) {
      EXPECT_DOUBLE_EQ(Record(March(), stored).Amount.value(), 40);
    }
    EXPECT_EQ(test::ReadFile(proj), projBytes);
    EXPECT_EQ(PostingsWaiting(), 0);
    EXPECT_TRUE(LockFiles().empty());

    dialogs.clear();
    EXPECT_TRUE(save(false)) << ::testing::PrintToString(dialogs);
    EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
    EXPECT_EQ(Count(March()), c.change ? before : before + 1);
    EXPECT_DOUBLE_EQ(test::StoredCard("ACME").FeesToDate.value(), fees + (c.change ? 10 : 50));
    ExpectTotalsAgree();
  }

  // A card file that does not answer for the moment refuses no save: the
  // item is stored, its posting waits for the file as the user is told, and
  // is made once when the file answers again.
  dialogs.clear();
  const double fees = test::StoredCard("ACME").FeesToDate.value();
  const int32_t before = Count(March());
  platform::SetFileFaultHook(
      [](platform::FileOp op, std::string_view path) { return op == platform::FileOp::kRead && path.ends_with("PROJ.DAF") ? EIO : 0; });
  EXPECT_TRUE(SaveNewLogItem(Item(9, 50, "ACME", "drive away"), acmeCard, true));
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(Count(March()), before + 1);
  bool toldWaiting = false;
  for (const std::string& d : dialogs) toldWaiting |= d.find(GetText(3130)) != std::string::npos;
  EXPECT_TRUE(toldWaiting) << ::testing::PrintToString(dialogs);
  EXPECT_GE(PostingsWaiting(), 1);
  EXPECT_EQ(MakeWaitingPostings(false), 0);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").FeesToDate.value(), fees + 50);
  ExpectTotalsAgree();
}

// The card numbers of a save are looked up when the item is opened; cards
// omitted or sorted at another workstation since may have put another card
// at such a number. The amount goes to the item's card and comes off the
// card it was posted to, wherever they are now, never onto or off the card
// found at the old number.
TEST_F(WriterTest, APostingGoesToTheItemsCardWhereverItIsNow) {
  for (const bool change : {false, true}) {
    SCOPED_TRACE(change ? "a stored fee changed" : "a new fee");
    const int32_t acme = test::OfficeCardNumber("ACME"), beta = test::OfficeCardNumber("BETA");
    int32_t stored = 0;
    if (change) {
      ASSERT_TRUE(test::WriteNewItem(Item(9, 40, "ACME", "fee to change"), true));
      stored = Count(March()) - 1;
      ASSERT_TRUE(test::LoadItem(March(), stored, true));
    }
    const double acmeFees = test::StoredCard("ACME").FeesToDate.value();
    const double betaFees = test::StoredCard("BETA").FeesToDate.value();
    {
      // ACME and BETA change places in the card file.
      ScopedRestore bound(Cards.BoundSet, std::string("PROJ"));
      const TCardRecord a = test::StoredCard("ACME"), b = test::StoredCard("BETA");
      ASSERT_TRUE(WriteCardFrom(acme, b, "T").ok());
      ASSERT_TRUE(WriteCardFrom(beta, a, "T").ok());
    }
    ASSERT_EQ(test::OfficeCardNumber("ACME"), beta);
    dialogs.clear();
    if (change) {
      Records.EventRec.Amount = 50.0;
      Cards.CurrentCardNum = acme;  // as looked up when the item was opened
      EXPECT_TRUE(test::SaveChange(true));
    } else {
      EXPECT_TRUE(SaveNewLogItem(Item(9, 50, "ACME", "new fee"), acme, true));
    }
    EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
    EXPECT_DOUBLE_EQ(test::StoredCard("ACME").FeesToDate.value(), acmeFees + (change ? 10 : 50));
    EXPECT_DOUBLE_EQ(test::StoredCard("BETA").FeesToDate.value(), betaFees);
    EXPECT_EQ(PostingsWaiting(), 0);
    ExpectTotalsAgree();
  }
}

// A card that the card file no longer holds when the posting reads it (the
// file cut at another workstation during the save): the item is saved, the
// user is told that its posting waits for the card, and the posting is made
// once when the card is in the file again, never skipped without a word.
TEST_F(WriterTest, APostingWhoseCardIsGoneWhileTheItemIsSavedWaitsForItAndIsTold) {
  const int32_t acme = test::OfficeCardNumber("ACME");
  const std::string proj = Path("PROJ.DAF");
  const std::string projBytes = test::ReadFile(proj);
  const double fees = test::StoredCard("ACME").FeesToDate.value();
  const int32_t before = Count(March());
  int opens = 0;
  platform::SetFileFaultHook([&](platform::FileOp op, std::string_view path) {
    // The posting's read, after the save looked at the card.
    if (op == platform::FileOp::kOpen && path.ends_with("PROJ.DAF") && ++opens == 2)
      fs::resize_file(proj, uint64_t(acme) * TCardRecord::kSize);
    return 0;
  });
  dialogs.clear();
  const bool saved = SaveNewLogItem(Item(9, 50, "ACME", "fee"), acme, true);
  platform::SetFileFaultHook(nullptr);
  ASSERT_GE(opens, 2);
  EXPECT_TRUE(saved);
  EXPECT_EQ(Count(March()), before + 1);
  EXPECT_TRUE(Shown(GetText(3166) + " " + GetText(3133) + " ACME. " + GetText(3167)))
      << ::testing::PrintToString(dialogs);
  EXPECT_EQ(PostingsWaiting(), 1);
  EXPECT_EQ(MakeWaitingPostings(false), 1);  // still not in the file
  test::WriteFile(proj, projBytes);
  EXPECT_EQ(MakeWaitingPostings(false), 0);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").FeesToDate.value(), fees + 50);
  EXPECT_EQ(MakeWaitingPostings(false), 0);
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").FeesToDate.value(), fees + 50);
  ExpectTotalsAgree();
}

TEST_F(WriterTest, CardsNumberedAbove32000AreFoundAndPosted) {
  Cards.BoundSet = "PROJ";
  Records.CardRec = test::NewCard("HIGH", "Far out");
  ASSERT_TRUE(WriteCard(32005, "T").ok());
  ASSERT_EQ(test::OfficeCardNumber("HIGH"), 32005);
  ASSERT_TRUE(test::WriteNewItem(Item(9, 33, "HIGH", "far fee"), true));
  Cards.BoundSet = "PROJ";
  ASSERT_TRUE(ReadCard(32005, "T").ok());
  EXPECT_DOUBLE_EQ(Records.CardRec.FeesToDate.value(), 33);
  EXPECT_EQ(Records.CardRec.CardId.str(), "HIGH");
}

// ---------------------------------------------------------------------------
// Long notes

TEST_F(WriterTest, ALongNoteAndItsCompanionAreWrittenTogether) {
  TEventRecord clock = Item(16, 0, "", "worked on");
  auto writePair = [&](const char* second) {
    WriterState.HasCompanion = true;
    WriterState.CompanionLines = {};
    WriterState.CompanionLines[0] = second;
  };
  test::ClearModes();
  State.LogMode = State.NewItem = true;
  Records.EventRec = clock;
  NoteLoadedItem(Records.EventRec, 0, 0);
  writePair("second half");
  ASSERT_TRUE(test::WriteHeld().Saved);
  test::ClearModes();
  ASSERT_EQ(Count(March()), 3);
  const TEventRecord first = Record(March(), 1), second = Record(March(), 2);
  EXPECT_TRUE(IsLongNoteCompanion(first, second));
  EXPECT_EQ(second.Description[0].str(), "second half");

  // A change rewrites both in place.
  ASSERT_TRUE(test::LoadItem(March(), 1, true));
  writePair("changed half");
  ASSERT_TRUE(test::SaveChange(true));
  ASSERT_EQ(Count(March()), 3);
  EXPECT_EQ(Record(March(), 2).Description[0].str(), "changed half");

  // When the next record is not its companion, it is left alone: the pair
  // is written anew and the old record marked deleted.
  Lock("LOG", "T");
  TEventRecord other = Item(9, 10, "", "someone else's");
  other.Owner = "CD";
  Records.EventRec = other;
  ASSERT_TRUE(WriteCalRecord(March(), 2, "T").ok());
  Unlock("LOG");
  ASSERT_TRUE(test::LoadItem(March(), 1, true));
  writePair("third half");
  ASSERT_TRUE(test::SaveChange(true));
  ASSERT_EQ(Count(March()), 5);
  EXPECT_EQ(Record(March(), 2).Description[0].str(), "someone else's");
  EXPECT_EQ(Record(March(), 1).Deleted, 1);
  EXPECT_TRUE(IsLongNoteCompanion(Record(March(), 3), Record(March(), 4)));
  EXPECT_EQ(Record(March(), 4).Description[0].str(), "third half");
  EXPECT_EQ(WriterState.CalRecNum, 3);
}

// ---------------------------------------------------------------------------
// One-time copies

TEST_F(WriterTest, AOneTimeCopyIsAppendedAndTheSeriesLosesTheDay) {
  TEventRecord series = WeeklySeries("weekly");
  // A series whose exception list is full: the oldest day makes room.
  for (int i = 0; i < 14; ++i) series.ExceptionDates[size_t(i)] = int16_t(Day(2005, 3, 3) + 7 * (i + 2));
  ASSERT_TRUE(test::WriteNewItem(series, false));

  ASSERT_TRUE(test::LoadItem(Sched(), 1, false));
  State.SelectedDay = State.Today;
  Records.EventRec.Recurring = 0;
  Records.EventRec.BeginDate = Records.EventRec.EndDate = int16_t(State.Today);
  Records.EventRec.Description[0] = "this week elsewhere";
  WriterState.OneTimeCopy = true;
  ASSERT_TRUE(test::SaveChange(false));

  ASSERT_EQ(Count(Sched()), 3);
  const TEventRecord copy = Record(Sched(), 2);
  EXPECT_EQ(copy.Description[0].str(), "this week elsewhere");
  EXPECT_EQ(copy.Recurring, 0);
  EXPECT_EQ(copy.Owner.str(), "AB");
  const TEventRecord after = Record(Sched(), 1);
  EXPECT_EQ(after.Description[0].str(), "weekly");
  const auto& ex = after.ExceptionDates;
  EXPECT_NE(std::find(ex.begin(), ex.end(), State.Today), ex.end());
  EXPECT_LE(std::count_if(ex.begin(), ex.end(), [](int16_t d) { return d != 0; }), 14);
}

// The series gives up the day of the occurrence the request names, whatever
// day the main window has selected.
TEST_F(WriterTest, AOneTimeCopyTakesTheDayOfItsRequest) {
  TEventRecord series = WeeklySeries("weekly");
  ASSERT_TRUE(test::WriteNewItem(series, false));
  ASSERT_TRUE(test::LoadItem(Sched(), 1, false));
  const int32_t occurrence = Day(2005, 3, 17);
  Records.EventRec.Recurring = 0;
  Records.EventRec.BeginDate = Records.EventRec.EndDate = int16_t(occurrence);
  WriterState.OneTimeCopy = true;
  TWriteRequest request = test::HeldRequest();
  request.OccurrenceDay = occurrence;
  State.SelectedDay = Day(2005, 3, 10);
  ASSERT_TRUE(WriteEvent(request).Saved);
  test::ClearModes();
  const auto& ex = Record(Sched(), 1).ExceptionDates;
  EXPECT_NE(std::find(ex.begin(), ex.end(), occurrence), ex.end());
  EXPECT_EQ(std::find(ex.begin(), ex.end(), Day(2005, 3, 10)), ex.end());
  EXPECT_EQ(Record(Sched(), 2).BeginDate, occurrence);
}

// Every kind of write takes its item by request and answers with the item as
// written: the record buffer is left as the caller had it.
TEST_F(WriterTest, EveryKindOfWriteLeavesTheRecordBufferAsTheCallerHadIt) {
  TEventRecord weekly = WeeklySeries("weekly");
  ASSERT_TRUE(test::WriteNewItem(weekly, false));
  ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today, "to zip", {"AB"}), false));
  TEventRecord fee = Item(9, 120, "ACME", "fee");
  Accounts(fee, "+FEES", "+CASH");
  ASSERT_TRUE(test::WriteNewItem(fee, true));

  struct Case {
    const char* name;
    std::function<void()> prepare;  // the item in Records.EventRec, the modes as a load leaves them
    const char* written;            // the first description line of the item as written; null: not looked at
  };
  const Case cases[] = {
      {"a new log entry with its postings",
       [&] {
         test::ClearModes();
         State.LogMode = State.NewItem = true;
         Records.EventRec = Item(10, 40, "BETA", "new cost");
         Accounts(Records.EventRec, "-CASH", nullptr);
         NoteLoadedItem(Records.EventRec, 0, 0);
         WriterState.CalRecNum = 0;
         Cards.CurrentCardNum = test::OfficeCardNumber("BETA");
       },
       "new cost"},
      {"a change in place",
       [&] {
         ASSERT_TRUE(test::LoadItem(March(), 1, true));
         Records.EventRec.Description[0] = "fee, changed";
       },
       "fee, changed"},
      {"a log entry moved to another month",
       [&] {
         ASSERT_TRUE(test::LoadItem(March(), 1, true));
         Records.EventRec.BeginDate = Records.EventRec.EndDate = int16_t(Day(2005, 4, 5));
         Records.EventRec.Description[0] = "fee, in April";
       },
       "fee, in April"},
      {"a clone",
       [&] {
         ASSERT_TRUE(test::LoadItem(Sched(), 2, false));
         Records.EventRec.Description[0] = "cloned";
         WriterState.CloneMode = true;
       },
       "cloned"},
      {"a one-time copy of an occurrence",
       [&] {
         ASSERT_TRUE(test::LoadItem(Sched(), 1, false));
         State.SelectedDay = State.Today;
         Records.EventRec.Recurring = 0;
         Records.EventRec.BeginDate = Records.EventRec.EndDate = int16_t(State.Today);
         WriterState.OneTimeCopy = true;
       },
       nullptr},
      {"a zip straight from a screen",
       [&] {
         ASSERT_TRUE(test::LoadItem(Sched(), 2, false));
         const TEventRecord& rec = Records.EventRec;
         WriterState.ZipLinkKey = rec.Owner.str() + std::to_string(rec.EntryDate) + std::to_string(rec.EntryTime);
         PersonalConfig.ZipOption = 0;
         WriterState.ZipMode = true;
         WriterState.SelectedRecNum = 2;
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    const TWriteRequest request = test::HeldRequest();
    TEventRecord callers = test::OfficeScheduleItem(State.Today - 1, "the caller's own", {"CD"});
    Records.EventRec = callers;
    const TWriteOutcome outcome = WriteEvent(request);
    EXPECT_TRUE(outcome.Saved);
    EXPECT_EQ(EncodeRecord(Records.EventRec), EncodeRecord(callers));
    if (c.written != nullptr) {
      EXPECT_EQ(outcome.Record.Description[0].str(), c.written);
    }
    test::ClearModes();
  }
  EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
}

// The editor's saves that copy an item and then change the item itself (an
// occurrence changed for one day; a log item dated into another month),
// the drive going away at each of their file operations in turn, then
// another item added to the set once it is back: the item stands once (the
// occurrence's copy only with its day given up by the series), and the
// sets' files agree.
TEST_F(WriterTest, AnEditorsCopyThatTheDriveInterruptedIsNotMadeWholeBesideItsItem) {
  struct Case {
    const char* name;
    bool monthMove;
  } cases[] = {{"one-time copy", false}, {"month move", true}};
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loads a fresh item tagged `tag` into the editor and returns its save.
    const auto prepare = [&](const std::string& tag) -> std::function<bool()> {
      if (c.monthMove) {
        EXPECT_TRUE(test::WriteNewItem(test::OfficeLogItem(9, State.Today + 1, 0, "", tag), true));
        EXPECT_TRUE(test::LoadItem(March(), Count(March()) - 1, true));
        Records.EventRec.BeginDate = Records.EventRec.EndDate = int16_t(Day(2005, 4, 5));
        return [] { return test::SaveChange(true); };
      }
      TEventRecord series = WeeklySeries(tag);
      EXPECT_TRUE(test::WriteNewItem(series, false));
      EXPECT_TRUE(test::LoadItem(Sched(), Count(Sched()) - 1, false));
      State.SelectedDay = State.Today;
      Records.EventRec.Recurring = 0;
      Records.EventRec.BeginDate = Records.EventRec.EndDate = int16_t(State.Today);
      Records.EventRec.Description[1] = "this week elsewhere";
      WriterState.OneTimeCopy = true;
      return [] { return test::SaveChange(false); };
    };
    int operations = 0;
    {
      const std::function<bool()> save = prepare("counted " + std::to_string(++serial));
      test::DroppedDrive counter(dir.str());
      ASSERT_TRUE(save());
      operations = counter.Operations();
    }
    ASSERT_GT(operations, 5);
    for (bool blip : {false, true}) {
      for (int k = 1; k <= operations; ++k) {
        const std::string tag = "t" + std::to_string(++serial) + (blip ? " back" : " away") + " op " + std::to_string(k);
        SCOPED_TRACE(tag);
        const std::function<bool()> save = prepare(tag);
        const int32_t series = Count(Sched()) - 1;
        {
          test::DroppedDrive drive(dir.str());
          drive.DropAtOperation(k, blip);
          (void)save();
          ASSERT_TRUE(drive.Dropped());
          drive.Back();
          (void)RemoveOwnLocksLeftBehind();
        }
        if (c.monthMove)
          EXPECT_TRUE(test::WriteNewItem(test::OfficeLogItem(9, Day(2005, 4, 6), 0, "", tag + " after"), true));
        else
          EXPECT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today + 6, tag + " after", {"AB"}), false));
        (void)RemoveOwnLocksLeftBehind();
        State.FatalStop = false;
        // The live records tagged `tag` of a set (`copies`: one-time ones).
        const auto live = [&](const std::string& daf, bool copies) {
          int found = 0;
          for (int32_t n = 1; n < Count(daf); ++n) {
            const TEventRecord rec = Record(daf, n);
            if (rec.Description[0].str() == tag && rec.Deleted == 0 && (!copies || rec.Recurring == 0)) ++found;
          }
          return found;
        };
        if (c.monthMove) {
          EXPECT_EQ(live(March(), false) + live(April(), false), 1);
        } else {
          const TEventRecord after = Record(Sched(), series);
          const auto given = std::count(after.ExceptionDates.begin(), after.ExceptionDates.end(), State.Today);
          EXPECT_LE(given, 1);
          EXPECT_EQ(live(Sched(), true), given);
        }
        EXPECT_TRUE(LockFiles().empty()) << ::testing::PrintToString(LockFiles());
      }
      for (const std::string& daf : {Sched(), March(), April()})
        EXPECT_TRUE(test::CalSetDisagreements(daf).empty()) << daf;
    }
  }
}

TEST_F(WriterTest, TheRecurringTableKeepsWhatTheSeriesRecordsHoldThroughWritesDeletesAndZips) {
  auto expectAgree = [this](const char* step) {
    const auto diffs = test::RecurTableDisagreements(Sched());
    EXPECT_TRUE(diffs.empty()) << step << ": " << ::testing::PrintToString(diffs);
  };
  auto weekly = [](const char* subject, int weekday) {
    TEventRecord rec = test::OfficeScheduleItem(Day(2005, 3, 1), subject, {"AB", "CD"});
    rec.Recurring = 1;
    rec.EndDate = int16_t(Day(2005, 12, 29));
    rec.WeekdayUsed[size_t(weekday - 1)] = 1;
    rec.WeekdayCode[size_t(weekday - 1)] = 0;
    rec.Description[1] = "second line of " + std::string(subject);
    rec.Description[4] = "fifth line";
    rec.BeginTime = 900;
    rec.EndTime = 1030;
    rec.Glyph = "phone";
    return rec;
  };
  ASSERT_TRUE(test::WriteNewItem(weekly("stand-up", 1), false));
  ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today, "one-time", {"AB"}), false));
  ASSERT_TRUE(test::WriteNewItem(weekly("review", 4), false));
  ASSERT_EQ(RecurTable.Count(), 2);
  expectAgree("new series");

  // A change of the texts, times, colour and flags of a series.
  ASSERT_TRUE(test::LoadItem(Sched(), 1, false));
  Records.EventRec.Description[0] = "stand-up, moved";
  Records.EventRec.Description[4].clear();
  Records.EventRec.BeginTime = 930;
  Records.EventRec.ColorLetter = 'D';
  Records.EventRec.ItemFlags = 1;
  ASSERT_TRUE(test::SaveChange(false));
  expectAgree("changed series");
  EXPECT_EQ(RecurTable.DescriptionLines(1), 2);

  // An occurrence zipped: the day leaves the series, its copy is one-time.
  State.SelectedDay = State.Today;
  ASSERT_TRUE(test::ZipFromScreen(3, true));
  expectAgree("occurrence zipped");

  // A series that stops recurring, and one deleted.
  ASSERT_TRUE(test::LoadItem(Sched(), 3, false));
  Records.EventRec.Recurring = 0;
  ASSERT_TRUE(test::SaveChange(false));
  expectAgree("series made one-time");
  ASSERT_TRUE(test::LoadItem(Sched(), 1, false));
  Records.EventRec.Deleted = 1;
  ASSERT_TRUE(test::SaveChange(false));
  expectAgree("series deleted");
  EXPECT_EQ(RecurTable.Count(), 0);
}

// ---------------------------------------------------------------------------
// Bill history and closed periods

TEST_F(WriterTest, RollingBackTheBillHistoryDropsTheBillsOfTheEntrysPeriodAndNewer) {
  auto history = [](TCardRecord& card) {
    for (int i = 0; i < 12; ++i) {
      card.BillPeriodEnds[size_t(i)] = int16_t(Day(2005, 2, 28) - 30 * i);
      card.BillDates[size_t(i)] = int16_t(Day(2005, 3, 2) - 30 * i);
      card.BillBalances[size_t(i)] = 100.0 + i;
      card.BillUnpaid[size_t(i)] = 10.0 + i;
    }
  };
  TCardRecord card;
  history(card);
  const TCardRecord before = card;
  // After the fourth-newest period end, not after the third-newest.
  RollBackBillHistory(card, card.BillPeriodEnds[3] + 1);
  EXPECT_EQ(card.BillPeriodEnds[0], before.BillPeriodEnds[3]);
  EXPECT_DOUBLE_EQ(card.BillBalances[0].value(), before.BillBalances[3].value());
  EXPECT_EQ(card.BillPeriodEnds[7], before.BillPeriodEnds[10]);
  for (int i = 8; i <= 10; ++i) {
    EXPECT_EQ(card.BillPeriodEnds[size_t(i)], 0);
    EXPECT_DOUBLE_EQ(card.BillUnpaid[size_t(i)].value(), 0);
  }
  EXPECT_EQ(card.BillPeriodEnds[11], before.BillPeriodEnds[11]);  // entry 12 is left alone

  history(card);
  RollBackBillHistory(card, card.BillPeriodEnds[0] + 1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(card.BillPeriodEnds[size_t(i)], before.BillPeriodEnds[size_t(i)]);
}

TEST_F(WriterTest, AnEntryDatedIntoABilledPeriodAsksOrIsRefused) {
  TCardRecord& card = Records.CardRec;
  card = test::NewCard("ACME");
  card.BillPeriodEnds[0] = int16_t(Day(2005, 2, 28));
  card.BillPeriodEnds[1] = int16_t(Day(2005, 1, 31));
  card.DateOpened = int16_t(Day(2004, 1, 1));
  Cards.CurrentCardNum = 1;
  State.LogMode = true;

  EXPECT_FALSE(CheckClosedPeriod(Day(2005, 3, 1)));
  EXPECT_TRUE(dialogs.empty());
  answers = {1};
  EXPECT_FALSE(CheckClosedPeriod(Day(2005, 2, 15)));
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_NE(dialogs[0].find(FormatDate(Day(2005, 3, 1), false, false)), std::string::npos);
  answers = {2};
  EXPECT_TRUE(CheckClosedPeriod(Day(2005, 2, 15)));

  Switches.ClosedPeriodCheck = false;
  EXPECT_TRUE(CheckClosedPeriod(Day(2005, 1, 10)));
  EXPECT_TRUE(Shown(GetText(1524)));

  State.LogMode = false;
  EXPECT_FALSE(CheckClosedPeriod(Day(2005, 1, 10)));
  State.LogMode = true;
  Cards.CurrentCardNum = kCardNotFound;
  EXPECT_FALSE(CheckClosedPeriod(Day(2005, 1, 10)));
}

// ---------------------------------------------------------------------------
// The people of an event are told

TEST_F(WriterTest, AWrittenEventSignalsAndTellsItsPeople) {
  ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today + 1, "planning", {"AB", "CD", "EF"}), false));
  for (const char* who : {"CD", "EF"}) {
    std::vector<TUserNotice> notices;
    ASSERT_TRUE(ClaimUserNotices(who, notices));
    ASSERT_EQ(notices.size(), 1u) << who;
    EXPECT_EQ(notices[0].RecNum, 1);
    EXPECT_EQ(notices[0].BeginDate, State.Today + 1);
    EXPECT_EQ(notices[0].BeginTime, 900);
    EXPECT_EQ(notices[0].Owner, "AB");
    TUserSignal signal;
    bool found = false;
    ASSERT_TRUE(ClaimUserSignal(who, signal, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(signal.Letters, "A");
  }
  EXPECT_FALSE(fs::exists(Path("TIMER.AB")));
  EXPECT_FALSE(fs::exists(Path("TIMER.GH")));
  EXPECT_FALSE(fs::exists(Path("NTFY.GH")));
}

// The files that leave word for an event's people cannot be written once its
// item is stored (the disk full, the drive gone, files this user may not
// write): the user is told that the item is saved and only the notice to
// those people was not sent, and why, never the "try again" of a save that
// failed. Send again writes the word alone, never the item; asked again
// while the cause lasts. Declined, the notices wait in the queue.
TEST_F(WriterTest, ANoticeThatCannotBeLeftIsToldAsSuchAndSentAgainWithoutTheItem) {
  struct Case {
    const char* file;  // the start of the names that fail ("" the signal, notice and lock files alike)
    int error;
    int cause;       // the text naming it
    const char* to;  // the people named
  };
  const Case cases[] = {{"TIMER.", ENOSPC, 3081, "CD, EF"},
                        {"NTFY.", EACCES, 3082, "CD, EF"},
                        {"NTFYCD.", ENOTCONN, 3084, "CD"},
                        {"", EROFS, 3083, "CD, EF"}};
  bool failing = false;
  const char* failingFiles = "";
  int error = 0;
  platform::SetFileFaultHook([&](platform::FileOp, std::string_view path) {
    const std::string name = fs::path(std::string(path)).filename().string();
    const bool word = name.starts_with("TIMER.") || name.starts_with("NTFY");
    return failing && word && name.starts_with(failingFiles) ? error : 0;
  });
  // The word each of them finds, read and taken away.
  const auto wordFor = [](const char* who, int32_t recNum) {
    std::vector<TUserNotice> notices;
    TUserSignal signal;
    bool found = false;
    EXPECT_TRUE(ClaimUserNotices(who, notices));
    EXPECT_TRUE(ClaimUserSignal(who, signal, found));
    return std::to_string(notices.size()) + (notices.empty() || notices[0].RecNum == recNum ? "" : " other") + " " +
           signal.Letters;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::strerror(c.error));
    failing = true;
    failingFiles = c.file;
    error = c.error;
    std::vector<std::string> shown;
    DialogHandler = [&](std::string_view text, int, std::string_view, std::string_view, std::string_view, int) {
      shown.emplace_back(text);
      if (shown.size() == 2) failing = false;  // the cause gone before the second Send again
      return shown.size() <= 2 ? 1 : 2;
    };
    const int32_t before = Count(Sched());
    ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today + 1, "planning", {"AB", "CD", "EF"}), false));
    EXPECT_EQ(Count(Sched()), before + 1);  // stored once
    ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
    for (const std::string& text : shown) {
      EXPECT_EQ(text.rfind(GetText(3181) + " " + c.to + " " + GetText(3182) + "\r" + GetText(c.cause), 0), 0u) << text;
      EXPECT_EQ(text.find(GetText(315)), std::string::npos) << text;
    }
    EXPECT_EQ(Count(Sched()), before + 1);
    for (const char* who : {"CD", "EF"}) EXPECT_EQ(wordFor(who, before), "1 A") << who;
    EXPECT_EQ(PendingNoticeCount(), 0u);
    EXPECT_TRUE(LockFiles().empty());
  }

  // Declined: the notices wait and go with the next round; the item is
  // stored once.
  failing = true;
  failingFiles = "";
  error = ENOSPC;
  dialogs.clear();
  AnswerMessageBoxes(answers, dialogs, test::Unanswered::kDefaultButton);
  const int32_t before = Count(Sched());
  ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(State.Today + 1, "review", {"AB", "CD", "EF"}), false));
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].rfind(GetText(3181), 0), 0u) << dialogs[0];
  EXPECT_EQ(PendingNoticeCount(), 2u);
  failing = false;
  EXPECT_EQ(FlushPendingNotices(), 0u);
  EXPECT_EQ(Count(Sched()), before + 1);
  for (const char* who : {"CD", "EF"}) EXPECT_EQ(wordFor(who, before), "1 ") << who;
  platform::SetFileFaultHook(nullptr);
}

// ---------------------------------------------------------------------------
// Batches of new items

class WriterBatchTest : public WriterTest {
 protected:
  struct Entry {
    TEventRecord Rec;
    bool Log;
  };
  // New items as an import brings them: schedule items for some people and
  // for everybody, a recurring one, a private one, one with a reminder; log
  // items of each posting kind with cards and accounts, in two months.
  std::vector<Entry> Entries() {
    std::vector<Entry> out;
    auto sched = [&](TEventRecord rec) { out.push_back({rec, false}); };
    auto log = [&](TEventRecord rec) { out.push_back({rec, true}); };
    sched(test::OfficeScheduleItem(State.Today + 1, "planning", {"AB", "CD", "EF"}));
    TEventRecord fee = Item(9, 120, "ACME", "fee");
    fee.Hours = 2.0;
    Accounts(fee, "+FEES", "+CASH");
    log(fee);
    sched(test::OfficeScheduleItem(State.Today + 2, "all hands", {}));
    TEventRecord weekly = test::OfficeScheduleItem(State.Today, "weekly", {"CD"});
    weekly.Recurring = 1;
    weekly.EveryDays = 7;
    weekly.EndDate = int16_t(State.Today + 84);
    sched(weekly);
    TEventRecord cost = Item(10, 50, "BETA", "cost");
    Accounts(cost, "-CASH", nullptr);
    log(cost);
    TEventRecord payment = Item(11, 100, "ACME", "payment", Day(2005, 4, 5));
    Accounts(payment, "+BANK", "-FEES");
    log(payment);
    TEventRecord secret = test::OfficeScheduleItem(State.Today + 3, "secret", {"AB", "GH"});
    secret.IsPrivate = 1;
    secret.RemindDate = int16_t(State.Today + 1);
    sched(secret);
    log(Item(14, -30, "GAMMA", "adjustment"));
    TEventRecord billed = Item(9, 80, "ACME", "billed");
    billed.BillMark = '*';
    log(billed);
    sched(test::OfficeScheduleItem(State.Today + 4, "review", {"EF"}));
    sched(test::OfficeScheduleItem(State.Today + 5, "lunch", {"CD", "GH"}));
    return out;
  }
  std::string LogOf(const TEventRecord& rec) const { return MonthOf(rec.BeginDate) == 4 ? April() : March(); }

  // The files of a data directory with their bytes.
  static std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) out[e.path().filename().string()] = test::ReadFile(e.path().string());
    return out;
  }
};

TEST_F(WriterBatchTest, ABatchWritesTheBytesThatWritingEachItemWrites) {
  // A schedule whose next records cross from the first index block into the
  // second.
  ASSERT_TRUE(test::WriteLargeSchedule(Sched(), 4093, State.Today - 200, 400, 5, State.Today));
  test::TempDir other;
  fs::copy(dir.path(), other.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::vector<Entry> entries = Entries();

  // Item by item through the writer, as an import stored them.
  ASSERT_TRUE(BuildRecurTable().ok());
  std::vector<int32_t> numbers;
  for (const Entry& e : entries) {
    State.ImportRunning = true;
    ASSERT_TRUE(test::WriteNewItem(e.Rec, e.Log)) << e.Rec.Description[0].str();
    numbers.push_back(WriterState.CalRecNum);
  }
  State.ImportRunning = false;
  const auto oneByOne = Files(dir.path());

  // The same items in batches of three (a batch also ends where the kind
  // changes).
  test::SignInToOffice(other.str(), "AB");
  ASSERT_TRUE(BuildRecurTable().ok());
  State.ImportRunning = true;
  {
    TEventBatch batch;
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      if (batch.Active() && batch.Count() == 3) {
        ASSERT_TRUE(batch.End());
      }
      ASSERT_TRUE(batch.Begin(e.Log));
      Cards.CurrentCardNum = test::OfficeCardNumber(e.Rec.ProjectNum.str());
      TEventRecord rec = e.Rec;
      int32_t n = 0;
      ASSERT_EQ(batch.Append(e.Log ? LogOf(rec) : Sched(), rec, n), TBatchAppend::kWritten) << i;
      EXPECT_EQ(n, numbers[i]) << i;
      EXPECT_EQ(rec.HomeRecNum, n);
    }
    ASSERT_TRUE(batch.End());
    EXPECT_TRUE(batch.RecurringWritten());
  }
  State.ImportRunning = false;
  ASSERT_TRUE(BuildRecurTable().ok());
  const auto batched = Files(other.path());

  EXPECT_GT(numbers[0], 4093);
  EXPECT_GT(numbers.back(), 4096);
  std::vector<std::string> differ;
  for (const auto& [name, bytes] : oneByOne) {
    const auto it = batched.find(name);
    if (it == batched.end() || it->second != bytes) differ.push_back(name);
  }
  for (const auto& [name, bytes] : batched)
    if (!oneByOne.contains(name)) differ.push_back(name);
  EXPECT_TRUE(differ.empty()) << ::testing::PrintToString(differ);
  // What was compared: the calendar sets, the cards and accounts, and the
  // signal and notice files of the people told.
  for (const char* name : {"SCHED.DAI", "SCHED.DAQ", "PROJ.DAF", "ACCT.DAF", "TIMER.CD", "NTFY.CD", "NTFY.GH"})
    EXPECT_TRUE(batched.contains(name)) << name;
  EXPECT_TRUE(test::RecurTableDisagreements(Sched()).empty());
  EXPECT_TRUE(test::CalSetDisagreements(Sched()).empty());
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(WriterBatchTest, ABatchHoldsItsLockAndLeavesOutAnItemItMayNotWriteOrPost) {
  HoldElsewhere("PROJ");
  const int32_t before = Count(March());
  TEventBatch batch;
  ASSERT_TRUE(batch.Begin(true));
  EXPECT_EQ(LockFiles(), (std::vector<std::string>{"LOG.LOK", "PROJ.LOK"}));

  // A fee for a card whose lock another station holds: nothing written.
  TEventRecord fee = Item(9, 60, "ACME", "fee");
  Cards.CurrentCardNum = test::OfficeCardNumber("ACME");
  int32_t n = -1;
  EXPECT_EQ(batch.Append(March(), fee, n), TBatchAppend::kLocksBusy);
  EXPECT_EQ(Count(March()), before);
  // A private item of others: refused.
  TEventRecord theirs = Item(12, 0, "", "theirs");
  theirs.Owner = "GH";
  theirs.Employees[0] = "GH";
  theirs.IsPrivate = 1;
  Cards.CurrentCardNum = kCardNotFound;
  EXPECT_EQ(batch.Append(March(), theirs, n), TBatchAppend::kPrivate);
  EXPECT_EQ(Count(March()), before);
  // An item without postings goes in.
  TEventRecord note = Item(12, 0, "", "no charge");
  EXPECT_EQ(batch.Append(March(), note, n), TBatchAppend::kWritten);
  EXPECT_EQ(n, before);
  EXPECT_EQ(Record(March(), n).Description[0].str(), "no charge");
  ASSERT_TRUE(batch.End());
  EXPECT_EQ(LockFiles(), std::vector<std::string>{"PROJ.LOK"});
  EXPECT_DOUBLE_EQ(test::StoredCard("ACME").Balance.value(), 0);

  // A companion of the set that does not open: reported, nothing written;
  // the next item measures the set again and goes in once it opens.
  const std::string daq = CalCompanionPath(April(), "DAQ");
  fs::remove(daq);
  fs::create_directory(daq);
  const int32_t april = Count(April());
  ASSERT_TRUE(batch.Begin(true));
  TEventRecord later = Item(12, 0, "", "later", Day(2005, 4, 6));
  EXPECT_EQ(batch.Append(April(), later, n), TBatchAppend::kFailed);
  EXPECT_EQ(Count(April()), april);
  EXPECT_FALSE(dialogs.empty());
  fs::remove(daq);
  EXPECT_EQ(batch.Append(April(), later, n), TBatchAppend::kWritten);
  EXPECT_EQ(n, april);
  ASSERT_TRUE(batch.End());

  // A batch whose lock the user gives up waiting for writes nothing.
  HoldElsewhere("SCHED");
  waitUi.escAfter = 0;
  EXPECT_FALSE(batch.Begin(false));
  EXPECT_FALSE(batch.Active());
  TEventRecord item = test::OfficeScheduleItem(State.Today, "late", {"AB"});
  EXPECT_EQ(batch.Append(Sched(), item, n), TBatchAppend::kFailed);
  EXPECT_EQ(Count(Sched()), 1);
}

}  // namespace
}  // namespace calvenor
