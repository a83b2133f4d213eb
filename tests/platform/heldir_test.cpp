/*
 * Drives HeldDirectory on real temporary folders, since the stamps under test come from the file
 * system and cannot be faked in memory. A folder is opened first, then files are stamped by name
 * relative to it or the folder is stamped itself, and two stamps are compared for equality to tell
 * whether something changed. Modification times are moved back by hand so that the outcome does
 * not hang on how coarse the file system's clock is.
 */
#include "platform/heldir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/filesystemfacts.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A failed call is reported but does not stop the test, so the caller then gets a default stamp. A
// missing name also counts as success, so callers that need the file must look at exists.
FileStamp StampIn(const HeldDirectory& dir, std::string_view name) {
  FileStamp s;
  EXPECT_TRUE(dir.StampOf(name, s).ok()) << name;
  return s;
}

TEST(HeldDirectory, AFileStampChangesWithEveryWriteEvenWhenSizeAndTimeAreKept) {
  test::TempDir tmp;
  const fs::path file = tmp / "NOTE.DAW";
  WriteText(file, "first text\n");
  fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
  HeldDirectory dir;
  ASSERT_TRUE(dir.Open(tmp.str()).ok());
  const FileStamp before = StampIn(dir, "NOTE.DAW");
  EXPECT_TRUE(before.exists && before.is_regular);
  // Ten characters and the newline; the later texts have 11 bytes too, so size never gives the
  // change away.
  EXPECT_EQ(before.size, 11);
  EXPECT_EQ(StampIn(dir, "NOTE.DAW"), before);
  FileStamp byPath;
  ASSERT_TRUE(GetFileStamp((tmp / "NOTE.DAW").string(), byPath).ok());
  EXPECT_EQ(byPath, before);

  // Written over in place with as many bytes, its time set back: only a
  // file system that keeps a change time of its own tells.
  const bool changeTimes = test::FactsOf(tmp.path()).ChangeTimes;
  if (changeTimes) {
    const auto time = fs::last_write_time(file);
    {
      // Opening for both reading and writing keeps the file and its old bytes, where an
      // output-only stream would cut it to nothing first. The block closes the stream before the
      // time is set back, as a later flush would move the time again.
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      f << "other text\n";
    }
    fs::last_write_time(file, time);
    const FileStamp rewritten = StampIn(dir, "NOTE.DAW");
    EXPECT_EQ(rewritten.size, before.size);
    EXPECT_EQ(rewritten.mtime_ns, before.mtime_ns);
    EXPECT_NE(rewritten, before);
  }

  // Replaced by a rename: another file.
  WriteText(tmp / "NEW.TMP", "third text\n");
  // Both files exist until the rename, so their inode numbers must differ; deleting and recreating
  // the file could hand out the old number again.
  fs::rename(tmp / "NEW.TMP", file);
  EXPECT_NE(StampIn(dir, "NOTE.DAW").inode, before.inode);
  // The skip stands last so that the rename check runs on such file systems too.
  if (!changeTimes)
    GTEST_SKIP() << "the file system of " << tmp.str()
                 << " keeps no change time apart from the modification time: a write in place with the time set back"
                    " cannot be told there";
}

TEST(HeldDirectory, TheFolderStampShowsNamesAddedAndRemovedButNotWritesInPlace) {
  test::TempDir tmp;
  WriteText(tmp / "A.DAW", "a\n");
  // Creating A.DAW moved the folder's time to now, so this has to follow it. With the time an hour
  // old, adding B.DAW shows even within one clock tick.
  fs::last_write_time(tmp.path(), fs::last_write_time(tmp.path()) - std::chrono::hours(1));
  // Opens the folder anew for each stamp, so equality must hold across separate openings.
  const auto stampNow = [&] {
    HeldDirectory dir;
    EXPECT_TRUE(dir.Open(tmp.str()).ok());
    EXPECT_TRUE(dir.Stamp().is_directory);
    return dir.Stamp();
  };
  const FileStamp settled = stampNow();
  // Rewriting an existing name alters no folder entry, so the folder's time stays.
  WriteText(tmp / "A.DAW", "b\n");
  EXPECT_EQ(stampNow(), settled);
  WriteText(tmp / "B.DAW", "b\n");
  const FileStamp added = stampNow();
  EXPECT_NE(added, settled);
  // Adding B.DAW set the time to now, and a removal in the same tick would go unseen. The
  // reference stamp is taken after this step because the step changes the stamp itself.
  fs::last_write_time(tmp.path(), fs::last_write_time(tmp.path()) - std::chrono::hours(1));
  const FileStamp again = stampNow();
  fs::remove(tmp / "B.DAW");
  EXPECT_NE(stampNow(), again);
}

TEST(HeldDirectory, MissingNamesAndNamesLeavingTheFolder) {
  test::TempDir tmp;
  fs::create_directories(tmp / "SUB");
  WriteText(tmp / "OUT.DAW", "x\n");
  WriteText(tmp / "SUB" / "\xC3\xA9T\xC3\x89.DAW", "x\n");  // a name with accents (the disk holds UTF-8)
  HeldDirectory dir;
  FileStamp s;
  EXPECT_FALSE(dir.StampOf("OUT.DAW", s).ok());  // not open
  EXPECT_FALSE(dir.Open((tmp / "NONE").string()).ok());
  ASSERT_TRUE(dir.Open((tmp / "SUB").string()).ok());
  // A name that is not there is an answer and not an error: the status is ok and exists is false.
  ASSERT_TRUE(dir.StampOf("GONE.DAW", s).ok());
  EXPECT_FALSE(s.exists);
  // OUT.DAW does exist one level up, so the failure comes from the name leaving the folder.
  EXPECT_FALSE(dir.StampOf("../OUT.DAW", s).ok());
  EXPECT_FALSE(s.exists);
  EXPECT_FALSE(dir.StampOf("", s).ok());
  // The name is converted before the lookup: E9 becomes C3 A9 and C9 becomes C3 89, which are the
  // bytes created above.
  ASSERT_TRUE(dir.StampOf("\xE9T\xC9.DAW", s).ok());  // program text, Windows-1252
  EXPECT_TRUE(s.is_regular);
}

}  // namespace
}  // namespace calvenor::platform
