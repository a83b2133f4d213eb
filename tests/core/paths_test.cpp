/*
 * Checks how the program names its files: the table of path slots, the functions that join and
 * split a path, and the two calls that fill the table from a data directory and a user's initials.
 * The table test and the joining and splitting tests work on values of their own. The last two
 * tests write to the global Paths, so their fixture puts it back afterwards. In those, DataDir is
 * assigned first, because the calls build the other paths from it.
 */
#include "core/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calvenor {
namespace {

// The slots in table order: 13 directories, then 36 files, each holding text
// of any length.
TEST(PathTable, SlotsInTableOrderHoldAnyLength) {
  const char* const names[] = {
      "ProgramDir",     "DataDir",         "PlanDir",            "NoteDir",         "BulletinDir",
      "RemoteDir",      "EmailDropDir",    "HuntTemplateName",   "CardTemplateName", "ProgramTitle",
      "PictureDir",     "TitleSuffix",     "BackupDir",
      "MainConfigPath", "DoneEventPath",   "PersonalConfigPath", "SchedPath",       "SchedIndexPath",
      "LogPath",        "LogIndexPath",    "DropLogPath",        "ProjPath",        "ProjIndexPath",
      "ProjNamePath",   "CategoryPath",    "AccountPath",        "CalcPath",        "InfobasePath",
      "NotifyList",     "LastInfobaseFile",
      "SavedDir",        "BoardPath",          "BoardIndexPath",  "WorkFilePath",
      "CardPath",       "ScreenEventPath", "ScreenQuickPath",    "ScreenIndexPath", "StampText",
      "ListEventPath",  "HuntPeopleText",  "EditEventPath",      "MemoPath",        "BoardMemoPath",
      "TimeSlipPath",   "TextsPath",       "ListIndexPath",      "WriteEventPath"};
  // Slots visits the table twice: first to write the same long text through each slot, then to
  // read it back. Reading only after all writes also shows a slot that a later write disturbed.
  TPathTable table;
  std::vector<std::string> got;
  const std::string long300 = "/" + std::string(299, 'p');
  TPathTable::Slots(table, [&](const char* name, PathSlot& slot) {
    got.push_back(name);
    slot = long300;
  });
  // Stops the test on a different count, since the loop below indexes names by the size of got and
  // could run past its end.
  ASSERT_EQ(got.size(), std::size(names));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], names[i]);
  TPathTable::Slots(table, [&](const char* name, const PathSlot& slot) { EXPECT_EQ(slot, long300) << name; });
}

TEST(PathBuilding, JoinsDirectoryAndUpperCaseName) {
  struct Case {
    std::string dir, name, want;
  } cases[] = {
      {"/srv/office", "cfgmain.daf", "/srv/office/CFGMAIN.DAF"},
      {"/srv/Office", "Sched.Dai", "/srv/Office/SCHED.DAI"},  // the directory keeps its case
      {"/srv/office/", "sched.dai", "/srv/office/SCHED.DAI"},
      {"/data", "tmslp.jd", "/data/TMSLP.JD"},
      {"/data", "caf\xe9.daf", "/data/CAF\xc9.DAF"},  // Windows-1252 letters too
  };
  // The slash is added only where the directory lacks one, so "/srv/office/" and "sched.dai" do
  // not give a double slash.
  for (const Case& c : cases) EXPECT_EQ(JoinUpperPath(c.dir, c.name), c.want);
}

TEST(PathBuilding, SplitsAPathIntoDirectoryAndName) {
  struct Case {
    std::string path, dir, name;
  } cases[] = {
      {"/srv/office/SCHED.DAF", "/srv/office", "SCHED.DAF"},
      {"/SCHED.DAF", "/", "SCHED.DAF"},  // a file in the root keeps its directory
      {"SCHED.DAF", "", "SCHED.DAF"},
      {"/srv/office/", "/srv/office", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathDir(c.path), c.dir) << c.path;
    EXPECT_EQ(PathName(c.path), c.name) << c.path;
  }
}

TEST(PathBuilding, KeepsPathsWholeAndTellsWhatTheSystemCannotTake) {
  // The limit on one part of a path is 255 bytes as stored on disk, not characters in the slot:
  // 128 letters \xe9 take one byte each here but two each in UTF-8, which makes 256.
  struct Case {
    std::string dir, name;
    bool usable;
  } cases[] = {
      {"/" + std::string(200, 'd'), "phonbook.daf", true},             // far beyond 120 characters
      {"/a/" + std::string(255, 'd'), "sched.daf", true},               // a part of the longest name
      {"/a/" + std::string(256, 'd'), "sched.daf", false},              // one more
      {"/a/" + std::string(128, '\xe9'), "sched.daf", false},           // 256 bytes on disk
      {std::string(2100, '/') + std::string(2000, 'd'), "x", false},    // longer than a path may be
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir.substr(0, 10) + "... " + std::to_string(c.dir.size()));
    FileSlot slot;
    // A false result does not leave the slot empty or shortened: it holds the full joined path
    // either way, so only the return value tells that the path is unusable.
    EXPECT_EQ(SetPath(slot, c.dir, c.name), c.usable);
    EXPECT_EQ(slot.str(), JoinUpperPath(c.dir, c.name));  // never cut to name another file
  }
}

// Saves the whole table before each test and restores it after, even when an assertion ends the
// test early, so no test sees another's directories.
class PathTableTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = Paths; }
  void TearDown() override { Paths = saved_; }
  TPathTable saved_;
};

TEST_F(PathTableTest, DataDirectoryPaths) {
  Paths.DataDir = "/srv/office";
  EXPECT_TRUE(SetDataDirPaths());
  const std::pair<const FileSlot*, const char*> files[] = {
      {&Paths.MainConfigPath, "/srv/office/CFGMAIN.DAF"}, {&Paths.SchedPath, "/srv/office/SCHED.DAF"},
      {&Paths.SchedIndexPath, "/srv/office/SCHED.DAI"},   {&Paths.ProjPath, "/srv/office/PROJ.DAF"},
      {&Paths.ProjIndexPath, "/srv/office/PROJ.DAI"},     {&Paths.ProjNamePath, "/srv/office/PROJ.DAE"},
      {&Paths.CategoryPath, "/srv/office/CATGRY.DAF"},    {&Paths.AccountPath, "/srv/office/ACCT.DAF"},
      {&Paths.BoardMemoPath, "/srv/office/SOMEMO.DAF"},
  };
  for (const auto& [slot, want] : files) EXPECT_EQ(slot->str(), want);
  EXPECT_EQ(Paths.PlanDir.str(), "/srv/office/PROJPLAN");
  EXPECT_EQ(Paths.NoteDir.str(), "/srv/office/PROJNOTE");
  EXPECT_EQ(Paths.BulletinDir.str(), "/srv/office/BULLETIN");

  // A data directory deep in a share: every path whole.
  Paths.DataDir = "/" + std::string(145, 'x');
  // The call is repeated because a new DataDir alone does not rebuild the paths made from it. The
  // 145-character part is under the 255 limit; the 256-character one further down is one over.
  EXPECT_TRUE(SetDataDirPaths());
  EXPECT_EQ(Paths.PlanDir.str(), Paths.DataDir.str() + "/PROJPLAN");
  EXPECT_EQ(Paths.SchedPath.str(), Paths.DataDir.str() + "/SCHED.DAF");
  // One the system cannot take is told.
  Paths.DataDir = "/" + std::string(256, 'x');
  EXPECT_FALSE(SetDataDirPaths());
}

TEST_F(PathTableTest, UserPathsFromInitials) {
  Paths.DataDir = "/srv/office";
  // Needs only DataDir, not an earlier SetDataDirPaths. The initials go in upper case into the
  // stem of three names, but form the extension of the time slip file.
  EXPECT_TRUE(SetUserPaths("jd"));
  EXPECT_EQ(Paths.PersonalConfigPath.str(), "/srv/office/CFGJD.DAF");
  EXPECT_EQ(Paths.MemoPath.str(), "/srv/office/MEMOJD.DAF");
  EXPECT_EQ(Paths.CalcPath.str(), "/srv/office/CALCJD.DAF");
  EXPECT_EQ(Paths.TimeSlipPath.str(), "/srv/office/TMSLP.JD");

  // Initials never lead out of the data directory.
  EXPECT_TRUE(SetUserPaths("j/../d"));
  // The slashes and dots are dropped from "j/../d", leaving "jd", hence the same files as above.
  EXPECT_EQ(Paths.PersonalConfigPath.str(), "/srv/office/CFGJD.DAF");
  EXPECT_EQ(Paths.TimeSlipPath.str(), "/srv/office/TMSLP.JD");

  // No initials: the files of the single-user office.
  EXPECT_TRUE(SetUserPaths(""));
  EXPECT_EQ(Paths.PersonalConfigPath.str(), "/srv/office/CFG.DAF");
}

}  // namespace
}  // namespace calvenor
