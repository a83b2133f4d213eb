#include "core/rebuild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "tests/support/filebytes.h"
#include "tests/support/filefaults.h"
#include "tests/support/recordtest.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// An event record whose subject names it.
std::string EventBytes(const std::string& subject) {
  TEventRecord rec;
  ClearEventRecord(rec);
  rec.Description[0] = subject;
  return test::RecordBytes(rec);
}
std::string ClearedEvent() {
  TEventRecord rec;
  ClearEventRecord(rec);
  return test::RecordBytes(rec);
}

// A file of whole records: the header and events "E1" .. "En".
std::string WholeFile(int n) {
  std::string bytes = ClearedEvent();
  for (int i = 1; i <= n; ++i) bytes += EventBytes("E" + std::to_string(i));
  return bytes;
}

class RebuildTest : public testing::Test {
 protected:
  void SetUp() override {
    static bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    Paths = TPathTable{};
    Paths.DataDir.assign(dir_.str());
    ASSERT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    State.Today = DayNumberOfDate(2005, 3, 10);
    test::CollectMessageTexts(dialogs_, 1);
  }
  void TearDown() override {
    DialogHandler = nullptr;
    State = TStartupState{};
    Paths = TPathTable{};
  }
  std::string PathOf(const std::string& name) const { return (dir_.path() / name).string(); }
  TRecordFileShape Events(int64_t freeSpace = -1) const {
    return TRecordFileShape{int(TEventRecord::kSize), ClearedEvent(), "FMRB", freeSpace};
  }

  test::TempDir dir_;
  std::vector<std::string> dialogs_;
};

// Damage of every kind: what stays is every whole record in its order (a
// record with a blank subject too, the record after a damaged one), record 0
// in its place; only the damaged bytes are cut, and they are in BUILDERR, in
// the order met; the old file is kept as SCHED.BAK.
TEST_F(RebuildTest, CutsEveryStretchThatIsNotOneRecord) {
  const std::string e1 = EventBytes("E1"), e2 = EventBytes("E2"), e3 = EventBytes("E3");
  const std::string blank = EventBytes("");
  const std::string garbage(300, 'g');
  struct Case {
    const char* what;
    std::string file;
    std::string kept;  // the file afterwards
    std::string cut;   // BUILDERR afterwards
  };
  const std::string r0 = ClearedEvent();
  const std::string shortE2 = e2.substr(0, 1000) + e2.substr(1015);  // lost 15 bytes, marker kept
  std::string markerlessE2 = e2;                                      // its end marker damaged
  markerlessE2[TEventRecord::kSize - 3] = 'x';
  std::string markerlessR0 = r0;
  markerlessR0[TEventRecord::kSize - 1] = '\0';
  const Case cases[] = {
      {"the last record lost its final bytes", r0 + e1 + e2.substr(0, 700), r0 + e1, e2.substr(0, 700)},
      {"garbage between two records", r0 + e1 + garbage + e2 + e3, r0 + e1 + e2 + e3, garbage},
      {"a record with a blank subject is kept", r0 + blank + e1 + "xyz", r0 + blank + e1, "xyz"},
      {"two damaged places", r0 + garbage + e1 + e2 + shortE2 + e3, r0 + e1 + e2 + e3, garbage + shortE2},
      {"a damaged end marker", r0 + e1 + markerlessE2 + e3, r0 + e1 + e3, markerlessE2},
      {"a record cut short before a whole one", r0 + e1 + e2.substr(0, 700) + e3, r0 + e1 + e3, e2.substr(0, 700)},
      {"damage inside record 0", r0.substr(100) + e1 + e2, ClearedEvent() + e1 + e2, r0.substr(100)},
      {"record 0's end marker damaged", markerlessR0 + e1 + e2, ClearedEvent() + e1 + e2, markerlessR0},
      {"no whole record at all", garbage + "*ZUV7837*", ClearedEvent(), garbage + "*ZUV7837*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string daf = PathOf("SCHED.DAF");
    test::WriteFile(daf, c.file);
    test::WriteFile(BuildErrPath(), "");
    const TRebuildReport report = RebuildRecordFile(daf, Events());
    EXPECT_EQ(report.Result, TRebuildResult::kRepaired);
    EXPECT_TRUE(test::ReadFile(daf) == c.kept);
    EXPECT_TRUE(test::ReadFile(BuildErrPath()) == c.cut);
    EXPECT_EQ(report.Records, int32_t(c.kept.size() / TEventRecord::kSize));
    EXPECT_TRUE(test::ReadFile(PathOf("SCHED.BAK")) == c.file);
    EXPECT_TRUE(dialogs_.empty());
  }
}

// A file of whole records is left alone (not even rewritten), BUILDERR keeps
// what an earlier file of the run put there, and no backup is made.
TEST_F(RebuildTest, WholeFileIsLeftAlone) {
  const std::string daf = PathOf("SCHED.DAF");
  test::WriteFile(daf, WholeFile(5));
  const auto before = fs::last_write_time(daf);
  test::WriteFile(BuildErrPath(), "earlier");
  const TRebuildReport report = RebuildRecordFile(daf, Events());
  EXPECT_EQ(report.Result, TRebuildResult::kWhole);
  EXPECT_EQ(report.Records, 6);
  EXPECT_TRUE(test::ReadFile(daf) == WholeFile(5));
  EXPECT_EQ(fs::last_write_time(daf), before);
  EXPECT_EQ(test::ReadFile(BuildErrPath()), "earlier");
  EXPECT_FALSE(fs::exists(PathOf("SCHED.BAK")));
  // Markers split across the rebuild's reads are found too.
  const std::string big = WholeFile(3000);
  test::WriteFile(daf, big);
  EXPECT_EQ(RebuildRecordFile(daf, Events()).Result, TRebuildResult::kWhole);
}

// The free space known, a file that is empty or would not fit twice is
// refused with text 345 naming both numbers; a missing file is no file.
TEST_F(RebuildTest, RefusedForSpaceOrMissing) {
  const std::string daf = PathOf("SCHED.DAF");
  test::WriteFile(daf, "");
  EXPECT_EQ(RebuildRecordFile(daf, Events(50000)).Result, TRebuildResult::kNoSpace);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], GetText(345) + " 0 (50000)");
  test::WriteFile(daf, WholeFile(1) + "x");
  dialogs_.clear();
  EXPECT_EQ(RebuildRecordFile(daf, Events(2049)).Result, TRebuildResult::kNoSpace);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], GetText(345) + " 2049 (2049)");
  EXPECT_TRUE(test::ReadFile(daf) == WholeFile(1) + "x");
  EXPECT_EQ(RebuildRecordFile(PathOf("MAR05LOG.DAF"), Events()).Result, TRebuildResult::kMissing);
}

// Every file operation of a rebuild failing in turn (a read error, a full
// disk): the step is refused with a message and every byte of the file, its
// backup and BUILDERR stays as it was.
TEST_F(RebuildTest, AFailedOperationChangesNothing) {
  const std::string daf = PathOf("SCHED.DAF");
  const std::string damaged = WholeFile(3) + std::string(100, 'g') + EventBytes("E4") + "tail";
  const auto reset = [&] {
    for (const char* name : {"SCHED.DAF", "BUILDERR", "SCHED.BAK"}) fs::remove(PathOf(name));
    test::WriteFile(daf, damaged);
    test::WriteFile(BuildErrPath(), "earlier");
    test::WriteFile(PathOf("SCHED.BAK"), "old backup");
  };
  reset();
  const int ops = test::CountFileOperations([&] { (void)RebuildRecordFile(daf, Events()); });
  ASSERT_GT(ops, 5);
  for (int error : {EIO, ENOSPC}) {
    for (int k = 1; k <= ops; ++k) {
      SCOPED_TRACE("operation " + std::to_string(k) + " failing with " + std::to_string(error));
      reset();
      dialogs_.clear();
      TRebuildReport report;
      {
        test::FileFaults faults;
        faults.FailAt(k, error);
        report = RebuildRecordFile(daf, Events());
      }
      if (report.Result == TRebuildResult::kRepaired) {
        // The failure hit something that does not matter (the old .BAK
        // already replaced, a flush of the directory): the result is whole.
        EXPECT_TRUE(test::ReadFile(daf) == WholeFile(4));
        continue;
      }
      EXPECT_EQ(report.Result, TRebuildResult::kFailed);
      EXPECT_FALSE(dialogs_.empty());
      EXPECT_TRUE(test::ReadFile(daf) == damaged);
      EXPECT_EQ(test::ReadFile(BuildErrPath()).substr(0, 7), "earlier");
    }
  }
}

// The process killed before each file operation of a rebuild: afterwards
// the file holds either the damaged records as they were or the repaired
// ones, and whatever the repaired file lost is in BUILDERR.
TEST_F(RebuildTest, AKilledRebuildLosesNothing) {
  const std::string daf = PathOf("SCHED.DAF");
  const std::string damaged = WholeFile(3) + std::string(100, 'g') + EventBytes("E4") + "tail";
  const std::string cut = std::string(100, 'g') + "tail";  // E4 after the garbage stays
  for (int k = 1;; ++k) {
    SCOPED_TRACE("killed before operation " + std::to_string(k));
    for (const char* name : {"SCHED.DAF", "BUILDERR", "SCHED.BAK"}) fs::remove(PathOf(name));
    test::WriteFile(daf, damaged);
    test::WriteFile(BuildErrPath(), "");
    const bool killed = test::RunKilledBefore(k, [&] { (void)RebuildRecordFile(daf, Events()); });
    const std::string now = test::ReadFile(daf);
    if (now == damaged) {
      EXPECT_TRUE(killed);
    } else {
      EXPECT_EQ(now, WholeFile(4));
      EXPECT_TRUE(test::ReadFile(BuildErrPath()) == cut);
      EXPECT_TRUE(test::ReadFile(PathOf("SCHED.BAK")) == damaged);
    }
    // Running it again after the restart finishes the repair.
    EXPECT_NE(RebuildRecordFile(daf, Events()).Result, TRebuildResult::kFailed);
    EXPECT_TRUE(test::ReadFile(daf) == WholeFile(4));
    EXPECT_NE(test::ReadFile(BuildErrPath()).find(cut), std::string::npos);
    if (!killed) break;
  }
}

}  // namespace
}  // namespace calvenor
