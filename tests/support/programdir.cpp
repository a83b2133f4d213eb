/*
 * Fills a test's program directory with copies from the build tree; a copy that fails throws a
 * filesystem error to the caller.
 */
#include "tests/support/programdir.h"

#include "tests/support/tempdir.h"

namespace calvenor::test {

void InstallProgramFiles(const std::filesystem::path& dir, bool helpPages) {
  namespace fs = std::filesystem;
  // Without overwrite_existing a file already in `dir` makes the copy throw, so `dir` must exist
  // and hold none of these yet.
  for (const char* name : {"NOTICES.TXT", "JWYEAR.LBF", "JWTYPE.LBF", "CALVENOR.ICO"})
    fs::copy_file(BinaryDir() / name, dir / name);
  if (helpPages) fs::copy(BinaryDir() / "help", dir / "help", fs::copy_options::recursive);
}

void InstallProgramPictures(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  // The pictures are the ones the sources ship, copied from the build.
  for (const fs::directory_entry& e : fs::directory_iterator(SourceDir() / "resources")) {
    const fs::path name = e.path().filename();
    // The comparison is case-sensitive: a name ending in .bmp is passed over.
    if (e.is_regular_file() && (name.extension() == ".BMP" || name == "FLASH.ICO"))
      fs::copy_file(BinaryDir() / name, dir / name, fs::copy_options::overwrite_existing);
  }
  fs::copy(BinaryDir() / "toolbar", dir / "toolbar", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace calvenor::test
