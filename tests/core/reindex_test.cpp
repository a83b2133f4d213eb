#include "core/reindex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/childprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// A data directory with a schedule and this month's log, made by the
// writers; every message box is noted and answered with its default.
class ReindexTest : public testing::Test {
 protected:
  void SetUp() override {
    static bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    Paths = TPathTable{};
    Paths.DataDir.assign(dir_.str());
    ASSERT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    State.Today = DayNumberOfDate(2005, 3, 10);
    platform::SetTestClock({2005, 3, 10, 9, 0, 0, 0});
    DialogHandler = [this](std::string_view text, int, std::string_view, std::string_view, std::string_view,
                           int button) {
      dialogs_.emplace_back(text);
      return button;
    };
  }
  void TearDown() override {
    DialogHandler = nullptr;
    platform::ClearTestClock();
    State = TStartupState{};
    Paths = TPathTable{};
  }

  std::string PathOf(const std::string& name) const { return (dir_.path() / name).string(); }
  // The bytes of the three companions of a set.
  std::map<std::string, std::string> Companions(const std::string& daf) const {
    std::map<std::string, std::string> bytes;
    for (const char* ext : {"DAI", "DAE", "DAQ"}) bytes[ext] = test::ReadFile(CalCompanionPath(daf, ext));
    return bytes;
  }
  std::string Told(const std::string& daf) const { return GetText(1912) + daf + GetText(1913); }

  test::TempDir dir_;
  std::vector<std::string> dialogs_;
};

// The companions of a set whose .DAF holds events, lost or cut short in any
// way, are built again from the records at the start, byte for byte as the
// writers made them, and the user is told once.
TEST_F(ReindexTest, ShortCompanionsAreRebuiltFromTheRecordsAtTheStart) {
  const std::string daf = PathOf("SCHED.DAF");
  // 5000 events: two index blocks.
  ASSERT_TRUE(test::WriteLargeSchedule(daf, 5000, State.Today - 200, 400, 7, State.Today));
  const auto good = Companions(daf);
  struct Case {
    const char* what;
    const char* ext;
    intmax_t size;  // -1: removed
  };
  const Case cases[] = {
      {"index removed", "DAI", -1},        {"index emptied", "DAI", 0},
      {"second index block lost", "DAI", IndexBlockSize}, {"keys removed", "DAE", -1},
      {"keys cut short", "DAE", 13 * 4000}, {"quick records removed", "DAQ", -1},
      {"quick records cut short", "DAQ", 151 * 4999 + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path companion = CalCompanionPath(daf, c.ext);
    if (c.size < 0) fs::remove(companion);
    else fs::resize_file(companion, uintmax_t(c.size));
    EXPECT_TRUE(CalCompanionsShort(daf));
    dialogs_.clear();
    OpenCalendarFiles(PathOf("SCHED"));
    EXPECT_EQ(Companions(daf), good);
    EXPECT_TRUE(test::CalSetDisagreements(daf).empty());
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], Told(daf));
    // Once rebuilt, the next start says nothing.
    dialogs_.clear();
    EXPECT_FALSE(CalCompanionsShort(daf));
    OpenCalendarFiles(PathOf("SCHED"));
    EXPECT_TRUE(dialogs_.empty());
  }
}

// A log selected in log mode is repaired the same way; a set holding only its
// header gets empty companions without a word; a .DAF that is missing is no
// set to repair.
TEST_F(ReindexTest, LogsAndSetsWithoutEvents) {
  const std::string log = test::WriteMonthLog(dir_.str(), 2005, 3);
  const auto good = Companions(log);
  fs::resize_file(CalCompanionPath(log, "DAI"), 0);
  State.LogMode = true;
  SetLogFileNames(State.Today);
  SelectCalendarFiles();
  EXPECT_EQ(Companions(log), good);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], Told(log));
  State.LogMode = false;

  dialogs_.clear();
  const std::string empty = PathOf("APR05LOG.DAF");
  ASSERT_TRUE(CreateCalendarSet(empty, State.Today).ok());
  const auto fresh = Companions(empty);
  for (const char* ext : {"DAI", "DAE", "DAQ"}) fs::remove(CalCompanionPath(empty, ext));
  EXPECT_TRUE(RepairCalendarCompanions(empty));
  EXPECT_EQ(Companions(empty), fresh);
  EXPECT_TRUE(dialogs_.empty());

  EXPECT_FALSE(CalCompanionsShort(PathOf("MAY05LOG.DAF")));
  EXPECT_FALSE(RepairCalendarCompanions(PathOf("MAY05LOG.DAF")));
}

// A rebuild gives every record its companions as the records stand, deleted
// ones and a partial record at the end aside (it is not a record).
TEST_F(ReindexTest, RebuildFollowsTheRecordsAsTheyStand) {
  const std::string daf = test::WriteSmallSchedule(dir_.str(), State.Today);
  int32_t count = 0;
  ASSERT_TRUE(CalRecordCount(daf, count).ok());
  {
    std::string bytes = test::ReadFile(daf);
    bytes += std::string(300, 'x');  // a write cut off
    test::WriteFile(daf, bytes);
  }
  for (const char* ext : {"DAI", "DAE", "DAQ"}) test::WriteFile(CalCompanionPath(daf, ext), "");
  TReindexReport report;
  ASSERT_TRUE(ReindexCalendarSet(daf, &report).ok());
  EXPECT_EQ(report.Records, count);
  EXPECT_EQ(report.Blocks, 1);
  EXPECT_TRUE(test::CalSetDisagreements(daf).empty());
  EXPECT_EQ(fs::file_size(CalCompanionPath(daf, "DAQ")), uintmax_t(count) * TQuickRecord::kSize);
  EXPECT_TRUE(dialogs_.empty());
}

// Copies of the program starting at once on a schedule whose index was lost
// rebuild it once, under the lock "SCHED": one of them says so, the others
// find it whole.
TEST_F(ReindexTest, CopiesStartingAtOnceRebuildOnce) {
  const std::string daf = PathOf("SCHED.DAF");
  ASSERT_TRUE(test::WriteLargeSchedule(daf, 5000, State.Today - 200, 400, 11, State.Today));
  const auto good = Companions(daf);
  fs::remove(CalCompanionPath(daf, "DAI"));
  std::vector<std::unique_ptr<test::ChildProcess>> copies;
  for (int i = 0; i < 6; ++i)
    copies.push_back(std::make_unique<test::ChildProcess>(
        test::HelperProgram("stations", "calvenor_calfiles_station"),
        test::StationArgs(dir_.str(), std::string("S") + char('A' + i), {"open"})));
  int told = 0;
  for (auto& copy : copies) {
    const std::vector<std::string> lines = copy->Lines();
    EXPECT_EQ(copy->Wait(), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "opened");
    for (const std::string& line : lines)
      if (line.rfind("message ", 0) == 0) {
        ++told;
        EXPECT_NE(line.find(daf), std::string::npos) << line;
      }
  }
  EXPECT_EQ(told, 1);
  EXPECT_EQ(Companions(daf), good);
  EXPECT_FALSE(fs::exists(PathOf("SCHED.LOK")));
}

}  // namespace
}  // namespace calvenor
