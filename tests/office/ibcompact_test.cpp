// The text database's compaction and its recovery, driven without a window.
#include "office/ibcompact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/locks.h"
#include "core/textutil.h"
#include "office/ibase.h"
#include "tests/office/ibasetest.h"
#include "tests/support/filebytes.h"
#include "tests/support/recordtest.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using test::TestRecord;

class InfobaseCompaction : public test::InfobaseTest {
 protected:
  // Five records, 2 and 4 tagged; every record has a note naming it.
  void FiveRecords() {
    std::vector<TestRecord> recs;
    for (int n = 1; n <= 5; ++n)
      recs.push_back(TestRecord({"Record " + std::to_string(n)}, n % 2 == 0 ? 1 : 0, 0, "ABC",
                      "PH000" + std::to_string(n) + "1", "Note of record " + std::to_string(n) + "\r\n"));
    MakeDatabase(DbPath(), Header({"Name"}), recs);
  }
  // Each data record's field 1 and its note's first line.
  std::vector<std::pair<std::string, std::string>> Contents() {
    std::vector<std::pair<std::string, std::string>> out;
    const int32_t count = InfobaseRecordCount(DbPath());
    for (int32_t n = 1; n < count; ++n) {
      const TInfobaseRecord rec = Read(DbPath(), n);
      std::vector<std::string> note;
      (void)ReadInfobaseNote(rec.NoteName.view(), note);
      out.emplace_back(rec.Field(1).str(), note.empty() ? std::string() : note[0]);
    }
    return out;
  }
};

TEST_F(InfobaseCompaction, TaggedRecordsGoAndNotesFollowTheirRecords) {
  FiveRecords();
  const TInfobaseRecord header = Read(DbPath(), 0);
  const TCompactResult r = CompactInfobase(DbPath(), test::InfobaseFolders());
  ASSERT_EQ(r.Outcome, TCompactOutcome::kDone) << r.Status.Describe();
  EXPECT_EQ(r.Kept, 3);
  EXPECT_EQ(r.Dropped, 2);
  EXPECT_EQ(InfobaseRecordCount(DbPath()), 4);
  EXPECT_EQ(EncodeRecord(Read(DbPath(), 0)), EncodeRecord(header)) << "the header record is copied unchanged";
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(Contents(), (std::vector<P>{{"Record 1", "Note of record 1"},
                                        {"Record 3", "Note of record 3"},
                                        {"Record 5", "Note of record 5"}}));
  // Fresh names from the new numbers; the old notes and the tagged ones are gone.
  EXPECT_EQ(Read(DbPath(), 1).NoteName.str(), "PH00012") << "PH00011 was still the old note";
  EXPECT_EQ(Read(DbPath(), 2).NoteName.str(), "PH00022");
  EXPECT_EQ(Read(DbPath(), 3).NoteName.str(), "PH00032");
  std::vector<std::string> notes = NoteFiles();
  EXPECT_EQ(notes.size(), 3u);
  EXPECT_FALSE(platform::FileExists(platform::JoinPath(Paths.DataDir.str(), "IBTEMP")));
  EXPECT_FALSE(platform::FileExists(platform::JoinPath(Paths.DataDir.str(), "IBTEMP.JNL")));
}

TEST_F(InfobaseCompaction, WithoutTagsEveryNoteGetsAFreshName) {
  MakeDatabase(DbPath(), Header({"Name"}),
               {{{"One"}, 0, 0, "ABC", "PH00011", "first\r\n"},
                {{"Two"}, 0, 0, "ABC", "GONE1", ""},  // a name without a file
                {{"Three"}, 0, 0, "ABC", "../DATA", "x"}});  // a name that may not name a file
  // A note of another database with the name the first record's copy would take.
  test::WriteFile(NotePath("PH00012"), "someone else's");
  ASSERT_EQ(CompactInfobase(DbPath(), test::InfobaseFolders()).Outcome, TCompactOutcome::kDone);
  const TInfobaseRecord one = Read(DbPath(), 1);
  EXPECT_NE(one.NoteName.str(), "PH00011");
  EXPECT_NE(one.NoteName.str(), "PH00012") << "a name in use is never given again";
  std::vector<std::string> note;
  ASSERT_TRUE(ReadInfobaseNote(one.NoteName.view(), note));
  EXPECT_EQ(note, (std::vector<std::string>{"first"}));
  EXPECT_EQ(test::ReadFile(NotePath("PH00012")), "someone else's");
  EXPECT_EQ(Read(DbPath(), 2).NoteName.str(), "") << "no file, no name";
  EXPECT_EQ(Read(DbPath(), 3).NoteName.str(), "");
}

TEST_F(InfobaseCompaction, AFailedPassLeavesEverythingAsItWas) {
  FiveRecords();
  const std::string before = test::ReadFile(DbPath());
  const auto notesBefore = NoteFiles();
  InfobaseCompactionStep = [](int step) {
    if (step == 4) throw std::runtime_error("stopped");
  };
  EXPECT_THROW(CompactInfobase(DbPath(), test::InfobaseFolders()), std::runtime_error);
  InfobaseCompactionStep = nullptr;
  // The next open finds the journal and rolls back.
  EXPECT_EQ(RecoverInfobaseCompaction(test::InfobaseFolders()), TRecoverOutcome::kRolledBack);
  EXPECT_EQ(test::ReadFile(DbPath()), before);
  EXPECT_EQ(NoteFiles(), notesBefore);
  EXPECT_EQ(RecoverInfobaseCompaction(test::InfobaseFolders()), TRecoverOutcome::kNothing);
}

TEST_F(InfobaseCompaction, TheLockOfAnotherHolderStopsIt) {
  FiveRecords();
  const std::string before = test::ReadFile(DbPath());
  // Another station's lock of this database; the user gives up waiting.
  HoldLockElsewhere(InfobaseLockName(DbPath()), "IBES");
  struct GiveUp : LockWaitUi {
    void Flash(std::string_view, int) override {}
    void PumpEvents() override {}
    char TakeAnswer() override { return kEscKey; }
    bool QuitRequested() override { return false; }
    void Pause(int) override {}
  } ui;
  SetLockWaitUi(&ui);
  EXPECT_EQ(CompactInfobase(DbPath(), test::InfobaseFolders()).Outcome, TCompactOutcome::kLockGivenUp);
  SetLockWaitUi(nullptr);
  EXPECT_EQ(test::ReadFile(DbPath()), before);
  EXPECT_FALSE(platform::FileExists(LockFilePath(kInfobaseTempLock))) << "the work file's lock is released";
}

TEST_F(InfobaseCompaction, ADatabaseOnAnotherFileSystemIsReplacedWhole) {
  // The work file lies in the data directory; a database elsewhere cannot
  // take it by a rename and gets a complete copy in one step instead.
  const std::filesystem::path other = "/dev/shm";
  if (!std::filesystem::is_directory(other)) GTEST_SKIP() << "no second file system";
  const std::filesystem::path dir = other / ("calvenor-ibase-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                             "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "REMOTE.DAX").string();
  MakeDatabase(db, Header({"Name"}),
               {TestRecord({"One"}), TestRecord({"Two"}, 1), TestRecord({"Three"}, 0, 0, "ABC", "RE00031", "three\r\n")});
  const TCompactResult r = CompactInfobase(db, test::InfobaseFolders());
  EXPECT_EQ(r.Outcome, TCompactOutcome::kDone) << r.Status.Describe();
  ASSERT_EQ(InfobaseRecordCount(db), 3);
  EXPECT_EQ(Read(db, 2).Field(1).str(), "Three");
  std::vector<std::string> note;
  ASSERT_TRUE(ReadInfobaseNote(Read(db, 2).NoteName.view(), note));
  EXPECT_EQ(note, (std::vector<std::string>{"three"}));
  EXPECT_FALSE(platform::FileExists(platform::JoinPath(Paths.DataDir.str(), "IBTEMP")));
  std::filesystem::remove_all(dir);
}

TEST_F(InfobaseCompaction, TooLittleFreeSpaceIsMeasuredIn64Bits) {
  FiveRecords();
  // A database far larger than any free space (a file with a hole): its
  // size does not fit 32 bits, and the compaction refuses.
  uint64_t free = 0;
  ASSERT_TRUE(platform::FreeSpace(Paths.DataDir.str(), free).ok());
  const int64_t size = (int64_t(free) + (int64_t(1) << 33)) / 2048 * 2048;
  {
    platform::File f;
    ASSERT_TRUE(f.Open(DbPath(), platform::OpenMode::kReadWrite).ok());
    ASSERT_TRUE(f.Resize(size).ok());
  }
  const TCompactResult r = CompactInfobase(DbPath(), test::InfobaseFolders());
  EXPECT_EQ(r.Outcome, TCompactOutcome::kNoSpace);
  EXPECT_EQ(r.Size, size);
  EXPECT_GT(r.Free, 0);
  EXPECT_LT(r.Free, r.Size);
  EXPECT_FALSE(platform::FileExists(platform::JoinPath(Paths.DataDir.str(), "IBTEMP")));
  EXPECT_EQ(NoteFiles().size(), 5u) << "nothing touched";
}

// ---------------------------------------------------------------------------
// Printing and copying

}  // namespace
}  // namespace calvenor
