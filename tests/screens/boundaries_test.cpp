// The folders form layers: platform < core < events < reports < cards <
// office < admin < screens. A source file includes only headers of its own
// folder and of the folders before it, and only platform/ includes Qt or
// operating-system headers. This scan reads the #include lines of every
// source folder and lists each include that breaks those rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 8> kLayers = {"platform", "core",  "events", "reports",
                                                     "cards",    "office", "admin", "screens"};

int LayerOf(std::string_view folder) {
  const auto* it = std::find(kLayers.begin(), kLayers.end(), folder);
  return it == kLayers.end() ? -1 : int(it - kLayers.begin());
}

// Headers of the operating system (POSIX and Linux): only platform/ reaches
// the system. The C++ standard headers (<filesystem>, <fstream>, <cstdio> ...)
// are for every folder.
bool IsSystemHeader(std::string_view h) {
  static constexpr std::array<std::string_view, 24> kNames = {
      "unistd.h", "fcntl.h",   "signal.h",  "csignal",   "dirent.h",     "pthread.h",   "termios.h", "poll.h",
      "dlfcn.h",  "pwd.h",     "grp.h",     "spawn.h",   "netdb.h",      "sched.h",     "semaphore.h", "syslog.h",
      "glob.h",   "fnmatch.h", "utime.h",   "mntent.h",  "wordexp.h",    "ifaddrs.h",   "utmp.h",    "libgen.h"};
  static constexpr std::array<std::string_view, 5> kFolders = {"sys/", "netinet/", "arpa/", "linux/", "asm/"};
  if (std::find(kNames.begin(), kNames.end(), h) != kNames.end()) return true;
  return std::any_of(kFolders.begin(), kFolders.end(), [&](std::string_view f) { return h.starts_with(f); });
}

bool IsQtHeader(std::string_view h) { return h.starts_with("Q") || h.starts_with("qt"); }

// "file:line: #include ..." for every include of the folders under `root`
// that goes upward, to an unknown folder, or to Qt or the system above
// platform/.
std::vector<std::string> IncludeViolations(const fs::path& root) {
  std::vector<std::string> found;
  for (std::string_view folder : kLayers) {
    const fs::path dir = root / folder;
    if (!fs::exists(dir)) continue;
    const int layer = LayerOf(folder);
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line.compare(hash, 1, "#") != 0) continue;
        const size_t word = line.find_first_not_of(" \t", hash + 1);
        if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
        const size_t open = line.find_first_of("\"<", word + 7);
        if (open == std::string::npos) continue;
        const size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
        if (close == std::string::npos) continue;
        const std::string header = line.substr(open + 1, close - open - 1);
        bool bad = false;
        if (line[open] == '"') {
          const size_t slash = header.find('/');
          const int target = slash == std::string::npos ? -1 : LayerOf(std::string_view(header).substr(0, slash));
          bad = target < 0 || target > layer;
        } else {
          bad = layer > 0 && (IsQtHeader(header) || IsSystemHeader(header));
        }
        if (bad) {
          found.push_back(fs::relative(entry.path(), root).generic_string() + ":" + std::to_string(n) + ": " +
                          line.substr(hash));
        }
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(Boundaries, NoFolderIncludesALaterFolderOrTheSystemAbovePlatform) {
  const std::vector<std::string> found = IncludeViolations(test::SourceDir());
  for (const std::string& f : found) ADD_FAILURE() << f;
}

// The scan on a small tree of its own: each kind of include it must catch,
// and the ones it must let through.
TEST(Boundaries, TheScanFindsEachKindOfWrongInclude) {
  test::TempDir root;
  const struct {
    const char* file;
    const char* text;
    bool wrong;
  } cases[] = {
      {"platform/files.cpp", "#include <QFile>\n#include <unistd.h>\n#include \"platform/files.h\"", false},
      {"core/a.cpp", "#include \"platform/files.h\"\n#include \"core/a.h\"\n#include <filesystem>", false},
      {"screens/s.cpp", "#include \"admin/x.h\"\n#include \"office/y.h\"\n  #  include \"events/z.h\"", false},
      {"core/up.cpp", "#include \"events/writer.h\"", true},
      {"reports/up.cpp", "#include \"cards/cardedit.h\"", true},
      {"office/up.h", "#include \"screens/mainscrn.h\"", true},
      {"events/qt.cpp", "#include <QString>", true},
      {"admin/qt.cpp", "#include <qtconcurrentrun.h>", true},
      {"core/os1.cpp", "#include <unistd.h>", true},
      {"cards/os2.cpp", "#include <sys/stat.h>", true},
      {"events/os3.cpp", "  #include <signal.h>", true},
      {"core/tests.cpp", "#include \"tests/support/tempdir.h\"", true},
      {"core/nofolder.cpp", "#include \"shared.h\"", true},
  };
  size_t wrong = 0;
  for (const auto& c : cases) {
    fs::create_directories((root.path() / c.file).parent_path());
    test::WriteFile(root.path() / c.file, std::string(c.text) + "\n");
    if (c.wrong) ++wrong;
  }
  const std::vector<std::string> found = IncludeViolations(root.path());
  EXPECT_EQ(found.size(), wrong);
  for (const auto& c : cases) {
    const bool listed = std::any_of(found.begin(), found.end(),
                                    [&](const std::string& f) { return f.starts_with(std::string(c.file) + ":"); });
    EXPECT_EQ(listed, c.wrong) << c.file;
  }
}

}  // namespace
}  // namespace calvenor
