#pragma once

#include <filesystem>
#include <string>

namespace calvenor::test {

// Where temporary directories are made: the directory named by the
// environment variable CALVENOR_TEST_TMPDIR when it is set (to run the tests
// with their files on another file system, such as a network drive), else
// the system's temporary directory.
std::filesystem::path TempRoot();

// The system's temporary directory, whatever CALVENOR_TEST_TMPDIR names: for
// files whose whole path a test stores in a field of a few dozen characters
// (an alarm sound, a link in a description line), which the deeper
// directories of another file system would not fit.
std::filesystem::path ShortTempRoot();

// A fresh directory under TempRoot(), removed with everything in it when the
// object goes out of scope.
class TempDir {
 public:
  TempDir();
  // A fresh directory under `root` (ShortTempRoot(), for one).
  explicit TempDir(const std::filesystem::path& root);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The source tree and the build tree, for fixtures and program files.
std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();

// Where a test writes the picture `name` of a window for a reviewer to look
// at: test-images/ in the build tree, made when missing, with no earlier
// picture of that name left in it.
std::filesystem::path TestImagePath(const std::string& name);

}  // namespace calvenor::test
