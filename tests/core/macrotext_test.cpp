#include "core/macrotext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

}  // namespace
}  // namespace calvenor
