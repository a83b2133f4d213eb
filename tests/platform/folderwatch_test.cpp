/*
 * Exercises FolderWatch on real files in a temporary folder. Each test starts a watch, changes the
 * folder on disk, then collects the gathered names through TakeChanges, whose return value tells
 * whether the watch still holds. On a network drive the tests only check that Start refuses, then
 * skip.
 */
#include "platform/folderwatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/filesystemfacts.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Changes(FolderWatch& w) {
  std::vector<std::string> names;
  EXPECT_TRUE(w.TakeChanges(names));
  return names;
}

// A folder on a network drive, where the system reports no changes made by
// other machines: no watch starts there (the note walks look at every note).
bool NoWatchOn(const fs::path& dir) {
  if (!test::FactsOf(dir).UserSpace) return false;
  FolderWatch w;
  EXPECT_FALSE(w.Start(dir.string()));
  return true;
}
constexpr const char* kNoWatch = " is a network drive, where no folder is watched";

TEST(FolderWatch, ReportsEachFileChangedAddedOrRemovedOnce) {
  test::TempDir tmp;
  if (NoWatchOn(tmp.path())) GTEST_SKIP() << tmp.str() << kNoWatch;
  std::ofstream(tmp / "A.DAW") << "a\n";
  std::ofstream(tmp / "B.DAW") << "b\n";
  FolderWatch w;
  ASSERT_TRUE(w.Start(tmp.str()));
  EXPECT_TRUE(Changes(w).empty());
  {
    // Opening with both in and out keeps the old content, so this overwrites one byte in place
    // instead of truncating the file.
    std::fstream f(tmp / "A.DAW", std::ios::in | std::ios::out | std::ios::binary);
    f << "x";
  }
  std::ofstream(tmp / "C.DAW") << "c\n";
  fs::remove(tmp / "B.DAW");
  std::ofstream(tmp / "D.TMP") << "d\n";
  fs::rename(tmp / "D.TMP", tmp / "A.DAW");
  // Names come sorted, not in order of events: C.DAW was made before B.DAW was removed. A.DAW,
  // written and then replaced by the rename, appears once, and D.TMP appears though it no longer
  // exists.
  EXPECT_EQ(Changes(w), (std::vector<std::string>{"A.DAW", "B.DAW", "C.DAW", "D.TMP"}));
  EXPECT_TRUE(Changes(w).empty());
  EXPECT_TRUE(w.Watching());
}

TEST(FolderWatch, LosesTrackWhenTheFolderGoesAndStartsOnlyWhereChangesAreReported) {
  test::TempDir tmp;
  if (NoWatchOn(tmp.path())) GTEST_SKIP() << tmp.str() << kNoWatch;
  fs::create_directories(tmp / "NOTES");
  FolderWatch w;
  ASSERT_TRUE(w.Start((tmp / "NOTES").string()));
  fs::rename(tmp / "NOTES", tmp / "OLD");
  std::vector<std::string> names;
  EXPECT_FALSE(w.TakeChanges(names));
  EXPECT_FALSE(w.Watching());
  EXPECT_FALSE(w.TakeChanges(names));

  EXPECT_FALSE(w.Start((tmp / "NONE").string()));
  // This setting outlives the FolderWatch object, so it must go back to true below or later Start
  // calls would be refused too.
  SetFolderWatchesForTests(false);
  EXPECT_FALSE(w.Start((tmp / "OLD").string()));
  SetFolderWatchesForTests(true);
  EXPECT_TRUE(w.Start((tmp / "OLD").string()));
}

}  // namespace
}  // namespace calvenor::platform
