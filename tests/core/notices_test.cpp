// Checks on the shipped texts file resources/NOTICES.TXT: every text the
// sources ask for by number is there, and the texts that the program reads
// as data keep the shape it depends on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "core/texts.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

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


// ---------------------------------------------------------------------------
// The shape of the texts that the program reads as data.

char First(int n) { return Text(n).empty() ? '\0' : Text(n)[0]; }

// Fails when two texts of a group share the character `pick` takes from them.
void ExpectDistinct(const char* group, const std::vector<int>& numbers, char (*pick)(int)) {
  std::map<char, int> seen;
  for (int n : numbers) {
    const char c = pick(n);
    EXPECT_NE(c, '\0') << group << ": text " << n << " gives no character";
    const auto [it, fresh] = seen.emplace(char(std::toupper(uint8_t(c))), n);
    EXPECT_TRUE(fresh) << group << ": texts " << it->second << " and " << n << " both give '" << c << "'";
  }
}

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int n = from; n <= to; ++n) v.push_back(n);
  return v;
}

TEST(NoticesFile, DataTextsAreThere) {
  // Texts read as blocks or as data, whether or not a call names them literally.
  std::vector<int> numbers = {18, 29, 36, 148, 149, 237, 1282, 1283, 1485, 1610, 1611, 1715, 1725, 1726,
                              1886, 1984, 1991, 1994, 2061, 2062, 998, 999, 136, 137};
  for (auto [from, to] : {std::pair{98, 103}, {127, 134}, {177, 195}, {204, 206}, {301, 316}, {432, 454},
                          {456, 503}, {505, 507}, {627, 657}, {672, 692}, {786, 789}, {809, 813}, {831, 838},
                          {923, 932}, {1998, 2005}}) {
    for (int n : Range(from, to)) numbers.push_back(n);
  }
  for (int n : numbers) EXPECT_FALSE(Blank(Text(n))) << "text " << n << " is blank";
}

TEST(NoticesFile, EventTypeLettersAreDistinctPerMode) {
  // A record keeps only the first letter of its type's name.
  ExpectDistinct("schedule types", Range(127, 134), First);
  std::vector<int> log = {204, 205, 206};
  for (int n : Range(98, 103)) log.push_back(n);
  ExpectDistinct("log types", log, First);
  // The type names fill string[20] slots; the three configurable ones are
  // the defaults of string[15] configuration fields.
  for (int n : Range(127, 134)) EXPECT_LE(Text(n).size(), n <= 129 ? 15u : 20u) << n;
  for (int n : log) EXPECT_LE(Text(n).size(), 20u) << n;
}

TEST(NoticesFile, OneKeyCommandsAreDistinct) {
  // The main window's keys: first letters, and the second character of 56.
  ExpectDistinct("main window keys", {261, 262, 263, 264, 265, 267, 268, 269, 271, 272, 273, 276, 926}, First);
  auto second = [](int n) { return Text(n).size() > 1 ? Text(n)[1] : '\0'; };
  std::vector<char> keys;
  for (int n : {261, 262, 263, 264, 265, 267, 268, 269, 271, 272, 273, 276, 926}) keys.push_back(First(n));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), second(56)), 0) << "second character of text 56";
  // The day list's keys.
  ExpectDistinct("day list keys", {272, 269, 268, 273, 277, 278, 264, 263}, First);
  // The Ctrl keys of the main window: second characters of 104, 105, 988, the
  // letter after "&" in 1104, the second of 1069 and 1265, the first of 1499,
  // the last of 610 and 611, the first of type 16's name.
  std::vector<char> ctrl = {second(104), second(105), second(988), second(1069), First(1499),
                            Text(610).empty() ? '\0' : Text(610).back(), Text(611).empty() ? '\0' : Text(611).back(),
                            First(102)};
  const auto amp = Text(1104).find('&');
  ASSERT_NE(amp, std::string::npos) << "text 1104 needs an & before its key letter";
  ctrl.push_back(amp + 1 < Text(1104).size() ? Text(1104)[amp + 1] : '\0');
  std::set<char> unique;
  for (char c : ctrl) {
    EXPECT_TRUE(std::isalpha(uint8_t(c))) << "Ctrl key '" << c << "'";
    // Ctrl with H, I, J or M is a control key (backspace, tab, line feed, enter).
    EXPECT_EQ(std::string("HIJMhijm").find(c), std::string::npos) << "Ctrl key '" << c << "'";
    EXPECT_TRUE(unique.insert(char(std::toupper(uint8_t(c)))).second) << "Ctrl key '" << c << "' twice";
  }
  // Carry-forward question keys: the second characters of 590-592.
  ExpectDistinct("carry-forward keys", {590, 591, 592}, [](int n) { return Text(n).size() > 1 ? Text(n)[1] : '\0'; });
  // Report destinations are picked with Ctrl + their first letters.
  ExpectDistinct("report destinations", {695, 696, 697}, First);
  ExpectDistinct("card report kinds", {923, 926}, First);
}

TEST(NoticesFile, LetterDataIsDistinct) {
  ExpectDistinct("category kinds", {786, 787, 788, 789}, First);
  ExpectDistinct("account types", {1010, 1011}, First);
  // Cheque specials: "<letter><separator><label starting with that letter>",
  // read from the third character; the typed letter picks them.
  for (int n : {998, 999}) {
    const std::string t = Text(n);
    ASSERT_GE(t.size(), 3u) << n;
    EXPECT_TRUE(std::isupper(uint8_t(t[0]))) << n;
    EXPECT_FALSE(std::isalnum(uint8_t(t[1]))) << n;
    EXPECT_EQ(std::toupper(uint8_t(t[2])), t[0]) << n;
  }
  ExpectDistinct("cheque specials", {998, 999}, First);
  // Eight default extra terms, read from the third character into string[15].
  for (int n : Range(831, 838)) {
    EXPECT_GT(Text(n).size(), 2u) << n;
    EXPECT_LE(Text(n).size(), 17u) << n;
  }
  // The all-employees word: its first three characters address everyone.
  EXPECT_GE(Text(1419).size(), 3u);
  for (int i = 0; i < 3 && i < int(Text(1419).size()); ++i) EXPECT_TRUE(std::isupper(uint8_t(Text(1419)[i])));
}

TEST(NoticesFile, SingleCharacterAndMarkerTexts) {
  EXPECT_EQ(Text(36).size(), 1u) << "currency symbol";
  EXPECT_TRUE(Text(1485) == "." || Text(1485) == ",") << "decimal separator";
  // The words schedule and log (trimmed, at most 12 characters, different).
  for (int n : {1282, 1283}) {
    EXPECT_FALSE(Blank(Text(n)));
    EXPECT_LE(TrimStr(Text(n)).size(), 12u);
  }
  EXPECT_NE(TrimStr(Text(1282)), TrimStr(Text(1283)));
  // Markers compared in upper case must be upper case themselves.
  for (int n : {1610, 1611, 1886, 1991, 1994}) {
    std::string upper = Text(n);
    for (char& c : upper) c = char(std::toupper(uint8_t(c)));
    EXPECT_EQ(Text(n), upper) << "text " << n;
  }
  EXPECT_EQ(Text(1994).size(), 7u) << "the e-mail marker is 7 characters";
}

TEST(NoticesFile, MonthAndDayNames) {
  std::set<std::string> stems;
  for (int n : Range(184, 195)) {
    const std::string t = Text(n);
    EXPECT_GE(t.size(), 3u) << n;
    EXPECT_LE(t.size(), 9u) << n;
    std::string stem = t.substr(0, 3);
    for (char& c : stem) c = char(std::toupper(uint8_t(c)));
    EXPECT_TRUE(stems.insert(stem).second) << "month " << n << " repeats the stem " << stem;
  }
  std::set<std::string> days;
  for (int n : Range(177, 183)) {
    EXPECT_GE(Text(n).size(), 3u) << n;
    EXPECT_LE(Text(n).size(), 10u) << n;
    EXPECT_TRUE(days.insert(Text(n).substr(0, 3)).second) << n;
  }
  for (int n : Range(492, 503)) EXPECT_LE(Text(n).size(), 9u) << "Islamic month " << n;
}

TEST(NoticesFile, FeastsEndInCapitalsAndSeasonsDoNot) {
  // Only a text ending in a capital counts as a feast in the conflict list.
  std::vector<int> feasts = Range(432, 438);
  for (int n : Range(446, 452)) feasts.push_back(n);
  feasts.push_back(2002);
  feasts.push_back(2003);
  for (int n : feasts) {
    const std::string t = Text(n);
    ASSERT_FALSE(t.empty()) << n;
    EXPECT_TRUE(t.back() >= 'A' && t.back() <= 'Z') << "feast text " << n << " must end in a capital";
  }
  for (int n : {439, 440, 453, 454}) {
    const std::string t = Text(n);
    ASSERT_FALSE(t.empty()) << n;
    EXPECT_FALSE(t.back() >= 'A' && t.back() <= 'Z') << "season text " << n << " must not read as a feast";
  }
}

TEST(NoticesFile, ControlBytesOnlyWhereTheyBelong) {
  // Every byte below 32 in the file must be one of the control bytes that
  // GetText replaces; anything else would show as garbage.
  const std::string allowed = {3, 5, 16, 17, 18, 19, 24};
  for (size_t i = 0; i < Notices().size(); ++i) {
    for (char c : Notices()[i]) {
      if (uint8_t(c) < 32) {
        EXPECT_NE(allowed.find(c), std::string::npos) << "text " << i + 1 << " byte " << int(c);
      }
    }
  }
}

}  // namespace
}  // namespace calvenor
