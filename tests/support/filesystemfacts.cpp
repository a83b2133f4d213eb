#include "tests/support/filesystemfacts.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "tests/support/tempdir.h"

namespace calvenor::test {

FileSystemFacts FactsOf(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  FileSystemFacts facts;
  struct statfs sf{};
  facts.UserSpace = ::statfs(dir.c_str(), &sf) == 0 && uint32_t(sf.f_type) == 0x65735546u;  // FUSE
  TempDir probe(dir);
  const fs::path file = probe / "A", second = probe / "B";
  // Two files written apart: a time with a fraction of a second on either
  // comes from finer times (both whole by chance is all but impossible).
  for (const fs::path& p : {file, second}) {
    std::ofstream(p) << "facts";
    struct stat st{};
    if (::stat(p.c_str(), &st) == 0 && st.st_mtim.tv_nsec != 0) facts.FineTimes = true;
  }
  fs::remove(second);
  std::error_code ec;
  fs::last_write_time(file, fs::last_write_time(file, ec) - std::chrono::hours(1), ec);
  struct stat st{};
  facts.ChangeTimes = !ec && ::stat(file.c_str(), &st) == 0 && st.st_ctim.tv_sec != st.st_mtim.tv_sec;
  return facts;
}

}  // namespace calvenor::test
