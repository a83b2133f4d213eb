#include "core/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calvenor {
namespace {

// The slots in table order: 13 directories of 80 characters, then 39 files
// of 120.
TEST(PathTable, SlotsInTableOrder) {
  const char* const dirs[] = {"ProgramDir",       "DataDir",          "PlanDir",      "NoteDir",     "BulletinDir",
                              "RemoteDir",        "EmailDropDir",     "HuntTemplateName", "CardTemplateName",
                              "ProgramTitle",     "PictureDir",       "TitleSuffix",  "BackupDir"};
  const char* const files[] = {
      "MainConfigPath", "DoneEventPath",   "PersonalConfigPath", "SchedPath",       "SchedIndexPath",
      "LogPath",        "LogIndexPath",    "DropLogPath",        "ProjPath",        "ProjIndexPath",
      "ProjNamePath",   "CategoryPath",    "AccountPath",        "CalcPath",        "InfobasePath",
      "NotifyList",     "LastInfobaseFile", "RetainerText",      "InterestText",    "UpliftText",
      "HolidayText",    "SavedDir",        "BoardPath",          "BoardIndexPath",  "WorkFilePath",
      "CardPath",       "ScreenEventPath", "ScreenQuickPath",    "ScreenIndexPath", "StampText",
      "ListEventPath",  "HuntPeopleText",  "EditEventPath",      "MemoPath",        "BoardMemoPath",
      "TimeSlipPath",   "TextsPath",       "ListIndexPath",      "WriteEventPath"};
  const std::vector<FieldInfo> got = FieldTable<TPathTable>();
  ASSERT_EQ(got.size(), 52u);
  for (size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(got[i].name, dirs[i]);
    EXPECT_EQ(got[i].width, 81u) << dirs[i];
  }
  for (size_t i = 0; i < 39; ++i) {
    EXPECT_EQ(got[13 + i].name, files[i]);
    EXPECT_EQ(got[13 + i].width, 121u) << files[i];
  }
  EXPECT_EQ(CheckLayout<TPathTable>(), "");
  EXPECT_EQ(TPathTable::kSize, 5772u);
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

TEST(PathBuilding, CutsToTheSlotsCapacity) {
  FileSlot file;
  DirSlot dir;
  const std::string d110(110, 'd');
  EXPECT_TRUE(SetPath(file, d110, "sched.daf"));  // 110 + 1 + 9 = 120: fits
  EXPECT_EQ(file.str(), d110 + "/SCHED.DAF");
  EXPECT_FALSE(SetPath(file, d110, "phonbook.daf"));  // 123: cut
  EXPECT_EQ(file.str(), d110 + "/PHONBOOK.");
  const std::string d75(75, 'd');
  EXPECT_FALSE(SetPath(dir, d75, "projplan"));
  EXPECT_EQ(dir.str(), d75 + "/PROJ");
  EXPECT_TRUE(SetPath(dir, std::string(70, 'd'), "projplan"));
}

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

  // A data directory near the capacity of a directory slot: the plan
  // directory no longer fits, and the caller is told.
  Paths.DataDir = "/" + std::string(76, 'x');
  EXPECT_FALSE(SetDataDirPaths());
  EXPECT_EQ(Paths.SchedPath.str(), Paths.DataDir.str() + "/SCHED.DAF");
}

TEST_F(PathTableTest, UserPathsFromInitials) {
  Paths.DataDir = "/srv/office";
  EXPECT_TRUE(SetUserPaths("jd"));
  EXPECT_EQ(Paths.PersonalConfigPath.str(), "/srv/office/CFGJD.DAF");
  EXPECT_EQ(Paths.MemoPath.str(), "/srv/office/MEMOJD.DAF");
  EXPECT_EQ(Paths.CalcPath.str(), "/srv/office/CALCJD.DAF");
  EXPECT_EQ(Paths.TimeSlipPath.str(), "/srv/office/TMSLP.JD");

  // Initials never lead out of the data directory.
  EXPECT_TRUE(SetUserPaths("j/../d"));
  EXPECT_EQ(Paths.PersonalConfigPath.str(), "/srv/office/CFGJD.DAF");
  EXPECT_EQ(Paths.TimeSlipPath.str(), "/srv/office/TMSLP.JD");

  // No initials: the files of the single-user office.
  EXPECT_TRUE(SetUserPaths(""));
  EXPECT_EQ(Paths.PersonalConfigPath.str(), "/srv/office/CFG.DAF");
}

}  // namespace
}  // namespace calvenor
