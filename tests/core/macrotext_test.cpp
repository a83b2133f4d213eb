#include "core/macrotext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

std::string Codes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += char(uint8_t(c));
  return s;
}

TEST(MacroNotation, LeadsCombineWithTheNextCharacterInAnyCase) {
  const std::pair<std::string, std::string> cases[] = {
      {"Dear Sir, 12.50", "Dear Sir, 12.50"},
      {"^c~,^V~/", Codes({3, 255, 22, 237})},
      {"#1#9#0#a#Z#>", Codes({129, 137, 128, 145, 170, 240})},
      {"^a^z", Codes({1, 26})},
      {"`0`9`a`Z", Codes({176, 185, 193, 218})},
      {"~\"~&~(~*~,~/~0~<~>~@~^~_", Codes({234, 252, 231, 253, 255, 237, 233, 254, 235, 232, 251, 239})},
      {"~d~e~h~l~n~p~r~s~u~x~z", Codes({250, 245, 246, 247, 244, 243, 249, 242, 248, 238, 236})},
      {"~D~E~H~L~N~P~R~S~U~X~Z", Codes({250, 245, 246, 247, 244, 243, 249, 242, 248, 238, 236})},
      // A pair that means nothing: the lead is typed, the next character read again.
      {"50~%", "50~%"},
      {"#!^1`-~Q", "#!^1`-~Q"},
      {"~#1", "~" + Codes({129})},
      {"^^C", "^" + Codes({3})},
      {"##", "#"},
      // A lead at the end is dropped.
      {"abc~", "abc"},
      {"abc#", "abc"},
      {"`", ""},
      {"~(notepad.exe;letter.txt)", Codes({231}) + "notepad.exe;letter.txt)"},
      {"~\"Call Anna\"", Codes({234}) + "Call Anna\""},
  };
  for (const auto& [notation, codes] : cases) EXPECT_EQ(MacroCodes(notation, ""), codes) << notation;
}

TEST(MacroNotation, ExtraKeysGoInAsTheyStandAndTheLineIsCutTo254) {
  EXPECT_EQ(MacroCodes("a~:b", "^C~/"), "a^C~/b");
  EXPECT_EQ(MacroCodes("~:", ""), "");
  EXPECT_EQ(MacroCodes(std::string(300, 'x'), "").size(), 254u);
  EXPECT_EQ(MacroCodes(std::string(253, 'x') + "~/~/", ""), std::string(253, 'x') + Codes({237}));
}

// A step of the text ('t') or a key code of a pair ('k').
std::vector<TMacroStep> Steps(std::initializer_list<std::pair<char, int>> steps) {
  std::vector<TMacroStep> v;
  for (const auto& [kind, code] : steps) v.push_back({uint8_t(code), kind == 't'});
  return v;
}

TEST(MacroNotation, OnlyPairsMakeKeyCodesAndEveryOtherCharacterIsText) {
  const std::pair<std::string, std::vector<TMacroStep>> cases[] = {
      {"a^C", Steps({{'t', 'a'}, {'k', 3}})},
      // Accented letters are letters of the text, not the codes with their
      // numbers: c cedilla is not "run a program", e acute not "reset", y
      // diaeresis not "pause", and so on.
      {"\xE7\xE9\xFF\xE8\xF0\xEA", Steps({{'t', 0xE7}, {'t', 0xE9}, {'t', 0xFF}, {'t', 0xE8}, {'t', 0xF0},
                                           {'t', 0xEA}})},
      {"Caf\xE9~/", Steps({{'t', 'C'}, {'t', 'a'}, {'t', 'f'}, {'t', 0xE9}, {'k', 237}})},
      // Control characters in a line are text too (a tab is not a key code).
      {"\x01\t", Steps({{'t', 1}, {'t', 9}})},
      // A lead that pairs with nothing is text, and so is the extra keys' text.
      {"~Q", Steps({{'t', '~'}, {'t', 'Q'}})},
      {"~(x)", Steps({{'k', 231}, {'t', 'x'}, {'t', ')'}})},
  };
  for (const auto& [notation, steps] : cases) EXPECT_EQ(MacroSteps(notation, ""), steps) << notation;
  EXPECT_EQ(MacroSteps("~:", "^\xE9"), Steps({{'t', '^'}, {'t', 0xE9}}));
  EXPECT_EQ(MacroSteps(std::string(300, '\xE9'), "").size(), 254u);
}

// Start macros: the user's own START<initials>.DAM; STARTUP.DAM only as the
// main user set it up (same owner as the main user's configuration file).
TEST(MacroNotation, StartMacroIsTheUsersOwnOrTheMainUsersStartup) {
  test::TempDir dir;
  auto make = [&](const char* name) { std::ofstream(dir.path() / name) << "x\r\n"; };
  // Nothing there.
  EXPECT_EQ(StartMacroFile(dir.str(), "AB", "MU"), "");
  make("STARTUP.DAM");
  // No main user, or no configuration file of the main user: not played.
  EXPECT_EQ(StartMacroFile(dir.str(), "AB", ""), "");
  EXPECT_EQ(StartMacroFile(dir.str(), "AB", "MU"), "");
  make("CFGMU.DAF");
  EXPECT_EQ(StartMacroFile(dir.str(), "AB", "MU"), (dir.path() / "STARTUP.DAM").string());
  // The user's own start macro comes first, found in any case; another
  // user's is never taken.
  make("startcd.dam");
  EXPECT_EQ(StartMacroFile(dir.str(), "AB", "MU"), (dir.path() / "STARTUP.DAM").string());
  EXPECT_EQ(StartMacroFile(dir.str(), "CD", "MU"), (dir.path() / "startcd.dam").string());
  // Initials that would leave the directory are made safe first.
  EXPECT_EQ(StartMacroFile(dir.str(), "../", ""), "");
}

}  // namespace
}  // namespace calvenor
