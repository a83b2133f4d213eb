#include "core/kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/texts.h"

namespace calvenor {
namespace {

// Texts 1..300 with the given lines set; the texts of the program are put
// back afterwards.
class CommandLetterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TextList;
    TextList.assign(300, "");
  }
  void TearDown() override { TextList = saved_; }
  void Set(int n, std::string text) { TextList[size_t(n - 1)] = std::move(text); }

  std::vector<std::string> saved_;
};

TEST_F(CommandLetterTest, ALetterIsTheCharacterAtItsPlace) {
  Set(10, "make");
  Set(11, "x");
  Set(12, "");
  struct Case {
    int Text, Place;
    char Letter;
  } cases[] = {
      {10, 0, 'm'}, {10, 1, 'a'}, {10, -1, 'e'},  // as it stands, not upper-cased
      {11, 1, 0},   {11, -1, 'x'},                // a text too short has no second letter
      {12, 0, 0},   {12, -1, 0},                  // an empty text has none at all
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLetter(c.Text, c.Place), c.Letter) << c.Text << " " << c.Place;
  // In upper case: the letters a..z only.
  Set(13, "\xE9t\xE9");
  EXPECT_EQ(UpperCommandLetter(10, 0), 'M');
  EXPECT_EQ(UpperCommandLetter(10, -1), 'E');
  EXPECT_EQ(UpperCommandLetter(11, 1), 0);
  EXPECT_EQ(UpperCommandLetter(13, 0), '\xE9');
  EXPECT_EQ(UpperCommandLetter(13, 1), 'T');
}

TEST_F(CommandLetterTest, TheLetterAfterTheAmpersand) {
  Set(20, "Phone &book");
  Set(21, "No hot key");
  Set(22, "Ends with &");
  EXPECT_EQ(AmpersandLetter(20), 'b');
  EXPECT_EQ(AmpersandLetter(21), 0);
  EXPECT_EQ(AmpersandLetter(22), 0);
}

TEST_F(CommandLetterTest, ACtrlLetterIsTheControlCodeOfTheSecondCharacter) {
  Set(30, "^Log");
  Set(31, "^schedule");
  Set(32, "^");
  EXPECT_EQ(CtrlCommandLetter(30), char('L' - 64));
  EXPECT_EQ(CtrlCommandLetter(31), char('S' - 64));  // lower case counts as upper
  EXPECT_EQ(CtrlCommandLetter(32), 0);
}

TEST_F(CommandLetterTest, TheEditorLettersFollowTheirTexts) {
  Set(261, "Make");
  Set(262, "edit");
  Set(56, "xRecurring");
  EXPECT_EQ(MakeLetter(), 'M');
  EXPECT_EQ(EditLetter(), 'e');
  EXPECT_EQ(SeriesLetter(), 'R');
  Set(56, "x");
  EXPECT_EQ(SeriesLetter(), 0);
}

}  // namespace
}  // namespace calvenor
