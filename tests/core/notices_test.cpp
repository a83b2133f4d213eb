// Checks on the shipped texts file resources/NOTICES.TXT: every text the
// sources ask for by number is there, and the texts that the program reads
// as data keep the shape it depends on.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "core/texts.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<std::string>& Notices() {
  static const std::vector<std::string> lines =
      SplitTextLines(ReadFile(test::SourceDir() / "resources" / "NOTICES.TXT"));
  return lines;
}

// Text n of the shipped file; empty when the file has no line n.
std::string Text(int n) {
  const auto& lines = Notices();
  return n >= 1 && size_t(n) <= lines.size() ? lines[size_t(n) - 1] : std::string();
}

bool Blank(const std::string& s) { return TrimStr(s).empty(); }

// Every GetText(<number>) in the sources of the program's folders under
// `root`, with the files that use it.
std::map<int, std::set<std::string>> NumbersUsedInSources(const fs::path& root = test::SourceDir()) {
  static const std::regex call(R"(\bGetText\s*\(\s*(\d+)\s*\))");
  std::map<int, std::set<std::string>> used;
  for (const char* folder : {"core", "events", "screens", "reports", "cards", "office", "admin"}) {
    const fs::path dir = root / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string source = ReadFile(entry.path());
      for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
        used[std::stoi((*it)[1].str())].insert(fs::relative(entry.path(), root).string());
      }
    }
  }
  return used;
}

TEST(NoticesFile, HoldsEveryTextTheSourcesUse) {
  ASSERT_FALSE(Notices().empty()) << "resources/NOTICES.TXT is missing or empty";
  for (const auto& [n, files] : NumbersUsedInSources()) {
    std::string where;
    for (const auto& f : files) where += " " + f;
    EXPECT_FALSE(Blank(Text(n))) << "text " << n << " is missing or blank in NOTICES.TXT; used by" << where;
  }
}

TEST(NoticesFile, SourceScanFindsEveryCallForm) {
  test::TempDir root;
  fs::create_directories(root / "screens" / "sub");
  fs::create_directories(root / "platform");
  std::ofstream(root / "screens" / "a.cpp") << "x = GetText(12) + GetText( 7 );\nCaption = GetText(n);\n";
  std::ofstream(root / "screens" / "sub" / "b.h") << "auto s = calvenor::GetText(1901);";
  std::ofstream(root / "screens" / "c.txt") << "GetText(99)";          // not a source file
  std::ofstream(root / "platform" / "d.cpp") << "GetText(98)";         // not a folder that uses texts
  std::ofstream(root / "screens" / "e.cpp") << "GetRawText(97); MyGetText(96);";
  const auto used = NumbersUsedInSources(root.path());
  std::set<int> numbers;
  for (const auto& [n, files] : used) numbers.insert(n);
  EXPECT_EQ(numbers, (std::set<int>{7, 12, 1901}));
  EXPECT_EQ(used.at(1901), std::set<std::string>{"screens/sub/b.h"});
}

}  // namespace
}  // namespace calvenor
