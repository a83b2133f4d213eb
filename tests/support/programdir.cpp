#include "tests/support/programdir.h"

#include "tests/support/tempdir.h"

namespace calvenor::test {

void InstallProgramFiles(const std::filesystem::path& dir, bool helpPages) {
  namespace fs = std::filesystem;
  for (const char* name : {"NOTICES.TXT", "JWYEAR.LBF", "JWTYPE.LBF", "CALVENOR.ICO"})
    fs::copy_file(BinaryDir() / name, dir / name);
  if (helpPages) fs::copy(BinaryDir() / "help", dir / "help", fs::copy_options::recursive);
}

}  // namespace calvenor::test
