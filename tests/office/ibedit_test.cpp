// Saving a text database record: the database's lock, the checks against
// what another station did meanwhile, the note file.
#include "office/ibedit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/locks.h"
#include "tests/office/ibasetest.h"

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
         ASSERT_EQ(CompactInfobase(db).Outcome, TCompactOutcome::kDone);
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

}  // namespace
}  // namespace calvenor
