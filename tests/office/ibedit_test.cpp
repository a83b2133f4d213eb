// Saving a text database record: the database's lock, the checks against
// what another station did meanwhile, the note file.
#include "office/ibedit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/locks.h"
#include "tests/office/ibasetest.h"
#include "tests/support/faultsweep.h"

namespace calvenor {
namespace {

using test::TestRecord;

class InfobaseSave : public test::InfobaseTest {
 protected:
  void SetUp() override {
    test::InfobaseTest::SetUp();
    MakeDatabase(DbPath(), Header({"Name", "Phone"}),
                 {TestRecord({"Smith", "1"}), TestRecord({"Jones", "2"}, 0, 0, "ABC", "PH00021", "old note\r\n")});
  }
  // A request for record n as the editor shows it now.
  TInfobaseSaveRequest Shown(int32_t n) {
    TInfobaseSaveRequest req;
    req.Path = DbPath();
    req.RecNo = n;
    req.Rec = Read(DbPath(), n);
    req.Shown = EncodeRecord(req.Rec);
    EXPECT_TRUE(InfobaseFileStamp(DbPath(), req.Stamp).ok());
    return req;
  }
};

TEST_F(InfobaseSave, ARecordAndItsWholeMemo) {
  TInfobaseSaveRequest req = Shown(1);
  req.Rec.Field(1) = "Smithson";
  for (int i = 1; i <= 30; ++i) req.Memo.push_back("memo line " + std::to_string(i));
  for (int i = 0; i < 19; ++i) req.Rec.Field(11 + i) = req.Memo[size_t(i)];
  ASSERT_EQ(SaveInfobaseRecord(req), TInfobaseSave::kSaved);
  const TInfobaseRecord saved = Read(DbPath(), 1);
  EXPECT_EQ(saved.Field(1).str(), "Smithson");
  EXPECT_EQ(saved.Field(29).str(), "memo line 19");
  EXPECT_EQ(saved.NoteName.str(), "PH00011");
  std::vector<std::string> note;
  ASSERT_TRUE(ReadInfobaseNote("PH00011", note));
  EXPECT_EQ(note.size(), 30u);
  EXPECT_FALSE(platform::FileExists(LockFilePath(InfobaseLockName(DbPath())))) << "the lock is released";
  // Saved again from the same editor: what it wrote is what it shows now.
  req.Rec.Field(2) = "99";
  EXPECT_EQ(SaveInfobaseRecord(req), TInfobaseSave::kSaved);
}

TEST_F(InfobaseSave, ANewRecordGoesToTheEndAndBelongsToItsMaker) {
  TInfobaseSaveRequest req;
  req.Path = DbPath();
  req.New = true;
  ClearInfobaseRec(req.Rec);
  req.Rec.Field(1) = "Newman";
  req.Rec.Owner = "ABC";
  // Another station appended a record since the list was built.
  TInfobaseRecord other;
  ClearInfobaseRec(other);
  other.Field(1) = "Theirs";
  ASSERT_TRUE(WriteInfobaseRecord(DbPath(), 3, other).ok());
  ASSERT_EQ(SaveInfobaseRecord(req), TInfobaseSave::kSaved);
  EXPECT_EQ(req.RecNo, 4);
  EXPECT_EQ(Read(DbPath(), 4).Field(1).str(), "Newman");
  EXPECT_EQ(Read(DbPath(), 3).Field(1).str(), "Theirs");
  EXPECT_EQ(Read(DbPath(), 4).NoteName.str(), "") << "no memo, no note";
}

TEST_F(InfobaseSave, RefusedWhenTheRecordOrTheFileChangedMeanwhile) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> meanwhile;
    TInfobaseSave result;
  };
  const Case cases[] = {
      {"another station saved the record",
       [](const std::string& db) {
         TInfobaseRecord r = Read(db, 1);
         r.Field(2) = "theirs";
         ASSERT_TRUE(WriteInfobaseRecord(db, 1, r).ok());
       },
       TInfobaseSave::kChangedOnDisk},
      {"another station compacted the database",
       [](const std::string& db) {
         TInfobaseRecord r = Read(db, 1);
         r.Deleted = 1;
         ASSERT_TRUE(WriteInfobaseRecord(db, 1, r).ok());
         ASSERT_EQ(CompactInfobase(db, test::InfobaseFolders()).Outcome, TCompactOutcome::kDone);
       },
       TInfobaseSave::kRenumbered},
      {"the file was put back from a copy",
       [](const std::string& db) {
         const std::string bytes = test::ReadFile(db);
         ASSERT_TRUE(platform::ReplaceFile(db, bytes).ok());
       },
       TInfobaseSave::kRenumbered},
  };
  for (const Case& c : cases) {
    SetUp();
    TInfobaseSaveRequest req = Shown(1);
    req.Rec.Field(1) = "mine";
    c.meanwhile(DbPath());
    const std::string before = test::ReadFile(DbPath());
    EXPECT_EQ(SaveInfobaseRecord(req), c.result) << c.name;
    EXPECT_EQ(test::ReadFile(DbPath()), before) << c.name << ": nothing written";
  }
}

TEST_F(InfobaseSave, AGivenUpLockWritesNothing) {
  TInfobaseSaveRequest req = Shown(1);
  req.Rec.Field(1) = "mine";
  HoldLockElsewhere(InfobaseLockName(DbPath()), "IBES");
  struct GiveUp : LockWaitUi {
    void Flash(std::string_view, int) override {}
    void PumpEvents() override {}
    char TakeAnswer() override { return kEscKey; }
    bool QuitRequested() override { return false; }
    void Pause(int) override {}
  } ui;
  SetLockWaitUi(&ui);
  EXPECT_EQ(SaveInfobaseRecord(req), TInfobaseSave::kLockGivenUp);
  SetLockWaitUi(nullptr);
  EXPECT_EQ(Read(DbPath(), 1).Field(1).str(), "Smith");
}

TEST_F(InfobaseSave, NoteNamesFromRecordsAreCheckedAndViewOnlyWritesNoNote) {
  // A damaged name is never used as a file name: the record gets a fresh one.
  TInfobaseSaveRequest req = Shown(1);
  req.Rec.NoteName = "../X";
  req.Memo = {"a"};
  ASSERT_EQ(SaveInfobaseRecord(req), TInfobaseSave::kSaved);
  EXPECT_EQ(Read(DbPath(), 1).NoteName.str(), "PH00011");
  EXPECT_FALSE(platform::FileExists(platform::JoinPath(Paths.DataDir.str(), "X.DAI")));
  // View-only use: the record is written, the note file is not.
  Switches.ReadOnlyUser = true;
  req = Shown(2);
  req.Memo = {"new note"};
  ASSERT_EQ(SaveInfobaseRecord(req), TInfobaseSave::kSaved);
  EXPECT_EQ(test::ReadFile(NotePath("PH00021")), "old note\r\n");
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST(InfobaseLabel, ASurnameWithAFirstNamePrintsTheFirstNameFirst) {
  EXPECT_EQ(AddressLabelLines("Smith, John", "1 High St", "Leeds", "", "UK"),
            (std::vector<std::string>{"John Smith", "1 High St", "Leeds", "", "UK"}));
  EXPECT_EQ(AddressLabelLines("Acme Ltd", "", "", "", "").front(), "Acme Ltd");
}

// A record saved with each of its file operations failing in turn: the
// database holds the record once (a new one at the end) or as it was, its
// note file holds the memo when the record names it, and the same save from
// the same editor works once the fault is gone.
struct InfobaseSaveCase {
  const char* name;
  bool isNew;
};
void PrintTo(const InfobaseSaveCase& c, std::ostream* os) { *os << c.name; }

class InfobaseSaveFaults : public InfobaseSave, public testing::WithParamInterface<InfobaseSaveCase> {};

TEST_P(InfobaseSaveFaults, EachFailingOperationLosesAndDoublesNothingAndTheSaveWorksAgain) {
  TInfobaseSaveRequest req;
  int32_t attemptRecNo = 0;
  std::array<uint8_t, TInfobaseRecord::kSize> attempt{};
  test::FaultSweep sweep;
  sweep.dataDir = data_.str();
  sweep.prepare = [&] {
    for (const std::string& note : NoteFiles()) std::filesystem::remove(NotePath(note.substr(0, note.size() - 4)));
    std::filesystem::remove(LockFilePath(InfobaseLockName(DbPath())));
    MakeDatabase(DbPath(), Header({"Name", "Phone"}),
                 {TestRecord({"Smith", "1"}), TestRecord({"Jones", "2"}, 0, 0, "ABC", "PH00021", "old note\r\n")});
    // The editor as it stands when Save is pressed.
    if (GetParam().isNew) {
      req = TInfobaseSaveRequest{};
      req.Path = DbPath();
      req.New = true;
      ClearInfobaseRec(req.Rec);
      req.Rec.Field(1) = "Newman";
      req.Rec.Owner = "ABC";
    } else {
      req = Shown(1);
      req.Rec.Field(1) = "Smithson";
    }
    req.Memo = {"first memo line", "second memo line"};
    req.Rec.Field(11) = req.Memo[0];
    req.Rec.Field(12) = req.Memo[1];
    attemptRecNo = 0;
  };
  // Each press of Save builds its request from the editor anew; the editor
  // carries only what a save whose outcome was not known left.
  sweep.command = [&] {
    TInfobaseSaveRequest press = req;
    press.AttemptRecNo = attemptRecNo;
    press.Attempt = attempt;
    const bool saved = SaveInfobaseRecord(press) == TInfobaseSave::kSaved;
    attemptRecNo = press.AttemptRecNo;
    attempt = press.Attempt;
    return saved;
  };
  sweep.state = [&] {
    std::string out;
    for (int32_t n = 1; n < InfobaseRecordCount(DbPath()); ++n) {
      const TInfobaseRecord rec = Read(DbPath(), n);
      // The note's name may differ: a note file left by a save that failed
      // while the disk stayed full keeps its name.
      out += rec.Field(1).str() + (rec.NoteName.empty() ? " " : "/note ");
    }
    return out;
  };
  // A record that names its note has the note with the whole memo.
  sweep.consistency = [&] {
    std::vector<std::string> out;
    for (int32_t n = 1; n < InfobaseRecordCount(DbPath()); ++n) {
      const TInfobaseRecord rec = Read(DbPath(), n);
      std::vector<std::string> note;
      if (!rec.NoteName.empty() && !ReadInfobaseNote(rec.NoteName.str(), note))
        out.push_back(rec.Field(1).str() + ": no note " + rec.NoteName.str());
      if (rec.Field(1).str() != "Jones" && !rec.NoteName.empty() && note != req.Memo)
        out.push_back(rec.Field(1).str() + ": the note is not its memo");
    }
    return out;
  };
  test::SweepFileFaults(sweep);
}

INSTANTIATE_TEST_SUITE_P(Saves, InfobaseSaveFaults,
                         testing::Values(InfobaseSaveCase{"ChangedRecord", false}, InfobaseSaveCase{"NewRecord", true}),
                         [](const testing::TestParamInfo<InfobaseSaveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvenor
