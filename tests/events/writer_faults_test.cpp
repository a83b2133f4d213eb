// Saving an item with each of its file operations failing in turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/calfiles.h"
#include "core/locks.h"
#include "core/texts.h"
#include "events/logzip.h"
#include "events/moves.h"
#include "events/writer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/filefaults.h"
#include "tests/events/officetest.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/faultsweep.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// A save as the editor makes it: `open` sets up what the editor holds when
// Save is pressed (the item's values, the modes, the card looked up from
// its field) and runs before the faults; `save` is what pressing Save
// does, as often as the user presses it.
struct SaveCase {
  const char* name;
  std::function<void()> open;
  std::function<bool()> save;
  // Whether faults that last are swept: a drag is made again from what the
  // screen shows after the failed one, which is not the same drag.
  bool lasting = true;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class WriterFaultsTest : public test::OfficeTest, public ::testing::WithParamInterface<SaveCase> {
 protected:
  // Every record of the schedule and the logs (tag, deleted, zipped, date)
  // and the stored card and account totals.
  std::string Stored() const {
    std::ostringstream out;
    const std::string sets[] = {Paths.SchedPath.str(), test::OfficeLogPath(0), test::OfficeLogPath(1),
                                test::OfficeLogPath(2)};
    for (const std::string& daf : sets) {
      out << fs::path(daf).filename().string() << ":";
      for (const auto& [n, rec] : test::ReadAllRecords(daf))
        out << " " << n << "=" << rec.Description[0].str() << "/" << int(rec.Deleted) << "/"
            << (rec.ItemFlags & ifZipped) << "/" << rec.BeginDate;
      out << "\n";
    }
    for (const char* id : test::kOfficeCards) out << id << " " << test::StoredCard(id).Balance.value() << "\n";
    for (const char* code : {"CASH", "BANK", "FEES"}) out << code << " " << test::StoredBalance(code) << "\n";
    return out.str();
  }
  std::vector<std::string> Disagreements() const {
    std::vector<std::string> out = test::TotalsDisagreements();
    const std::string sets[] = {Paths.SchedPath.str(), test::OfficeLogPath(0), test::OfficeLogPath(1),
                                test::OfficeLogPath(2)};
    for (const std::string& daf : sets)
      for (const std::string& d : test::CalSetDisagreements(daf)) out.push_back(daf + ": " + d);
    return out;
  }
  void FreshOffice() {
    ReleaseCalFiles();
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
    test::MakeOfficeFiles(dir.str());
    test::SignInToOffice(dir.str(), "AB");
    ClearRecurTable();
  }
};

TEST_P(WriterFaultsTest, EachFailingOperationLosesAndDoublesNothingAndTheSaveWorksAgain) {
  const SaveCase& c = GetParam();
  test::FaultSweep sweep;
  sweep.dataDir = dir.str();
  sweep.prepare = [&] {
    FreshOffice();
    c.open();
  };
  sweep.command = c.save;
  sweep.state = [&] { return Stored(); };
  sweep.consistency = [&] { return Disagreements(); };
  sweep.lasting = c.lasting;
  test::SweepFileFaults(sweep);
}

// The editor opened on a new item.
void OpenNew(const TEventRecord& rec, bool log) {
  test::ClearModes();
  State.LogMode = log;
  State.NewItem = true;
  Records.EventRec = rec;
  NoteLoadedItem(Records.EventRec, 0, 0);
  Cards.CurrentCardNum = test::OfficeCardNumber(rec.ProjectNum.str());
}

// Save, as the editor's Save writes a new item or a change of record
// `recNum`.
bool Save(int32_t recNum) {
  WriterState.CalRecNum = recNum;
  return test::WriteHeld().Saved;
}

// A fee of the March log as the move cases find it. It names no card: the
// postings of a change are not what these cases sweep.
void WriteMarchFee() {
  ASSERT_TRUE(test::WriteNewItem(test::OfficeLogItem(9, test::OfficeToday() + 1, 80, "", "moving fee"), true));
}
int AprilFifth() { return test::OfficeToday() + 26; }

// The editor opened on the March fee, its date changed to April: Save
// writes the item from the editor's boxes as the record loaded.
TEventRecord g_edited;
int32_t g_card = 0;
void OpenMonthMove() {
  WriteMarchFee();
  ASSERT_TRUE(test::LoadItem(test::OfficeLogPath(1), 1, true));
  g_edited = Records.EventRec;
  g_card = Cards.CurrentCardNum;
  g_edited.BeginDate = g_edited.EndDate = int16_t(AprilFifth());
}
bool SaveMonthMove() {
  State.LogMode = true;
  State.NewItem = false;
  WriterState.CloneMode = WriterState.ZipMode = WriterState.OneTimeCopy = false;
  Records.EventRec = g_edited;
  Paths.EditEventPath = test::OfficeLogPath(1);
  EventChanged = true;
  Cards.CurrentCardNum = g_card;
  return Save(1);
}

// The March fee dragged from its day in the log onto a day of April.
bool DragIntoApril() {
  test::ClearModes();
  State.LogMode = true;
  State.SelectedDay = test::OfficeToday() + 1;
  SetLogFileNames(State.SelectedDay);
  MoveContext = TMoveContext{};
  MoveContext.DragRecNum = 1;
  MoveContext.DragSourceDay = State.SelectedDay;
  MoveContext.MoveOldStartDay = MoveContext.MoveOldEndDay = int16_t(State.SelectedDay);
  const bool moved = MoveEvent(1, AprilFifth(), 0, false);
  State.LogMode = false;
  return moved;
}

const SaveCase kSaves[] = {
    {"NewScheduleItem",
     [] { OpenNew(test::OfficeScheduleItem(test::OfficeToday() + 1, "meeting", {"AB", "CD"}), false); },
     [] { return Save(0); }},
    {"LogItemMovedToAnotherMonth", OpenMonthMove, SaveMonthMove},
    {"LogItemDraggedToAnotherMonth", WriteMarchFee, DragIntoApril, false},
};

// A log item moved into another month (by the editor, or dragged) while
// its storage fails from one of its file operations on, each in turn: a
// drive that goes away for that operation and comes back at once (the files
// opened before staying dead until opened again), and a disk that is full
// from then on (every write fails; reads, and files cut shorter, work). Right
// after the move, before anything else is written, the item stands in one
// month: the old one when the move failed (the user told why), the new one
// when it was done. Once the cause is gone the move made again moves it
// once.
// The live records of the moving fee in the stored sets (Stored).
int LiveCopies(const std::string& stored) {
  int live = 0;
  for (size_t at = stored.find("=moving fee/0/"); at != std::string::npos; at = stored.find("=moving fee/0/", at + 1))
    ++live;
  return live;
}

TEST_F(WriterFaultsTest, AMoveIntoAnotherMonthThatFailsLeavesTheItemInOneMonth) {
  test::faultsweep_detail::ClockWaits waits;
  platform::SetTestClock(platform::Now());
  struct ClearClock {
    ~ClearClock() { platform::ClearTestClock(); }
  } clearClock;
  for (const SaveCase& c : kSaves) {
    if (std::string_view(c.name).find("AnotherMonth") == std::string_view::npos) continue;
    SCOPED_TRACE(c.name);
    FreshOffice();
    c.open();
    const std::string before = Stored();
    int operations = 0;
    {
      test::DroppedDrive counter(dir.str());
      ASSERT_TRUE(c.save());
      operations = counter.Operations();
    }
    const std::string after = Stored();
    ASSERT_NE(before, after);
    for (const bool fullDisk : {false, true}) {
      for (int k = 1; k <= operations; ++k) {
        SCOPED_TRACE(std::string(fullDisk ? "disk full" : "drive away and back") + " from operation " +
                     std::to_string(k) + " of " + std::to_string(operations));
        FreshOffice();
        c.open();
        std::deque<int> noAnswers;
        std::vector<std::string> shown;
        auto previous = DialogHandler;
        test::AnswerMessageBoxes(noAnswers, shown, test::Unanswered::kDefaultButton);
        bool done = false;
        if (fullDisk) {
          test::FileFaults faults;
          faults.FailWritesFrom(k, ENOSPC);
          done = c.save();
        } else {
          test::DroppedDrive drive(dir.str());
          drive.DropAtOperation(k, true);
          done = c.save();
          ASSERT_TRUE(drive.Dropped());
        }
        DialogHandler = previous;
        const std::string now = Stored();
        EXPECT_EQ(LiveCopies(now), 1) << now;
        // A full disk may keep the move from putting back what it began:
        // then only the item's one place counts, and the move made again.
        if (done || !fullDisk) {
          EXPECT_EQ(now, done ? after : before) << (done ? "reported done" : "reported not done");
        }
        if (!done) {
          EXPECT_FALSE(shown.empty()) << "a failure the user was not told of";
          const size_t april = now.find("APR05LOG.DAF:");
          if (now.find("=moving fee/0/", april) < now.find('\n', april)) {
            // The old copy's mark reached the file: the item shows in the
            // new month, and what the move left unfinished is settled.
            (void)SettleHeldAppends();
          } else {
            EXPECT_TRUE(c.save()) << "fails again once the cause is gone";
          }
          EXPECT_EQ(Stored(), after);
        }
        EXPECT_EQ(Disagreements(), std::vector<std::string>{});
        EXPECT_TRUE(LockFiles().empty()) << ::testing::PrintToString(LockFiles());
        if (HasFailure()) return;
      }
    }
  }
}

// The zip looks up the item's card before it writes anything: a card index
// that cannot be opened stops the zip with a message, writes nothing (the
// time would otherwise go to the log and never reach the card), and the
// zip made again once the index opens posts the time once.
TEST_F(WriterFaultsTest, AZipWhoseCardCannotBeLookedUpIsToldAndWritesNothing) {
  FreshOffice();
  TEventRecord meeting = test::OfficeScheduleItem(test::OfficeToday(), "to zip", {});
  meeting.ProjectNum = "ACME";
  ASSERT_TRUE(test::WriteNewItem(meeting, false));
  const std::string before = Stored();
  for (const int error : {EIO, ENOTCONN, ESTALE}) {
    SCOPED_TRACE(error);
    bool zipped = true;
    std::vector<std::string> shown;
    {
      const test::ShownTexts boxes;
      test::FileFaults faults;
      platform::SetFileFaultHook([error](platform::FileOp op, std::string_view path) {
        return op == platform::FileOp::kOpen && path.ends_with("PROJ.DAI") ? error : 0;
      });
      zipped = test::ZipFromScreen(1);
      shown = boxes.Texts();
    }
    EXPECT_FALSE(zipped);
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(Stored(), before);
  }
  ASSERT_TRUE(test::ZipFromScreen(1));
  EXPECT_GT(test::StoredCard("ACME").Balance.value(), 0);
  EXPECT_EQ(test::ReadAllRecords(test::OfficeLogPath(1)).size(), 1u);
  EXPECT_EQ(test::TotalsDisagreements(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Zipping an item to the log and taking the zip back

// A schedule item with a card and two accounts, as the zip cases find it.
void WriteItemToZip() {
  TEventRecord item = test::OfficeScheduleItem(test::OfficeToday(), "to zip", {"AB"});
  item.ProjectNum = "ACME";
  item.GL1Sign = "+";
  item.GL1 = "FEES";
  item.GL2Sign = "-";
  item.GL2 = "CASH";
  ASSERT_TRUE(test::WriteNewItem(item, false));
}

// Schedule record 1 zipped as a screen's zip command does it.
bool ZipFirst() {
  test::ClearModes();
  TEventRecord rec;
  if (!ReadCalRecordInto(Paths.SchedPath.view(), 1, rec, "TZR").ok()) return false;
  return ZipToLog(1, rec, false) == TZipOutcome::Zipped;
}

// The zip of schedule record 1 taken back as a screen's zip command does it.
bool UnzipFirst() {
  test::ClearModes();
  return UnzipFromLog(1, "TZU") == TZipOutcome::Unzipped;
}

// Every schedule item against its log copies: a zipped one has one live
// copy in the logs, one that is not zipped none.
std::vector<std::string> ZipLinkDisagreements() {
  std::vector<std::string> out;
  std::vector<TEventRecord> copies;
  for (int i = 0; i < 3; ++i)
    for (const auto& [n, rec] : test::ReadAllRecords(test::OfficeLogPath(i)))
      if (rec.Deleted == 0 && !rec.Payee.empty()) copies.push_back(rec);
  for (const auto& [n, rec] : test::ReadAllRecords(Paths.SchedPath.str())) {
    if (rec.Deleted != 0) continue;
    const std::string key =
        (rec.Owner.str() + std::to_string(rec.EntryDate) + std::to_string(rec.EntryTime)).substr(0, 25);
    int live = 0;
    for (const TEventRecord& c : copies)
      if (c.Payee.view() == key && c.Description[0] == rec.Description[0]) ++live;
    const int want = IsZipped(rec) ? 1 : 0;
    if (live != want)
      out.push_back("schedule record " + std::to_string(n) + (want ? " zipped" : " not zipped") + " with " +
                    std::to_string(live) + " live log copies");
  }
  return out;
}

struct ZipCase {
  const char* name;
  std::function<void()> prepare;  // after a fresh office
  std::function<bool()> command;
};

TEST_F(WriterFaultsTest, AZipAndItsUndoLoseAndDoubleNothingWhereverTheyFailAndWorkAgain) {
  const ZipCase cases[] = {
      {"zip", WriteItemToZip, ZipFirst},
      {"undo of a zip",
       [] {
         WriteItemToZip();
         ASSERT_TRUE(ZipFirst());
       },
       UnzipFirst},
  };
  for (const ZipCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::FaultSweep sweep;
    sweep.dataDir = dir.str();
    sweep.prepare = [&] {
      FreshOffice();
      c.prepare();
    };
    sweep.command = c.command;
    // A posting the drive did not take waits for it and is made once it
    // answers (by the main timer): the files as they are then.
    sweep.state = [&] {
      (void)MakeWaitingPostings(false);
      return Stored();
    };
    sweep.consistency = [&] {
      std::vector<std::string> out = Disagreements();
      for (const std::string& d : ZipLinkDisagreements()) out.push_back(d);
      return out;
    };
    test::SweepFileFaults(sweep);
    if (HasFailure()) return;
  }
}

// The undo of a zip looks up the copy's card before it writes anything: a
// card index or card file that does not answer stops the undo with a
// message and changes nothing (the log entry would go while its amount
// stayed on the card); the item stays zipped, and the undo made again once
// the file answers takes the amount off once.
TEST_F(WriterFaultsTest, TheUndoOfAZipWhoseCardCannotBeReadIsToldAndChangesNothing) {
  FreshOffice();
  WriteItemToZip();
  ASSERT_TRUE(ZipFirst());
  ASSERT_GT(test::StoredCard("ACME").Balance.value(), 0);
  const std::string before = Stored();
  for (const char* file : {"PROJ.DAI", "PROJ.DAF"}) {
    for (const int error : {EIO, ENOTCONN, ESTALE}) {
      SCOPED_TRACE(std::string(file) + " " + std::to_string(error));
      bool unzipped = true;
      std::vector<std::string> shown;
      {
        const test::ShownTexts boxes;
        test::FileFaults faults;
        platform::SetFileFaultHook([error, file](platform::FileOp op, std::string_view path) {
          return op == platform::FileOp::kOpen && path.ends_with(file) ? error : 0;
        });
        unzipped = UnzipFirst();
        shown = boxes.Texts();
      }
      EXPECT_FALSE(unzipped);
      EXPECT_NE(std::find(shown.begin(), shown.end(), GetText(3165)), shown.end())
          << ::testing::PrintToString(shown);
      EXPECT_EQ(Stored(), before);
    }
  }
  ASSERT_TRUE(UnzipFirst());
  EXPECT_NEAR(test::StoredCard("ACME").Balance.value(), 0, 0.005);
  EXPECT_EQ(test::TotalsDisagreements(), std::vector<std::string>{});
  EXPECT_EQ(ZipLinkDisagreements(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Saves, WriterFaultsTest, ::testing::ValuesIn(kSaves),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvenor
