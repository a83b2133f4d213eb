/*
 * Tests the helpers that shape columns, read and write numbers and pick phone numbers and
 * addresses out of a line, largely with tables of inputs and expected results run by one loop. Two
 * globals steer the results, State.DecimalSep for numbers and MinDialDigits for phone numbers; the
 * fixture saves, sets and restores them, and the table loops change them per case. A rejected
 * number is judged by both the return value and the message boxes collected in the fixture, so
 * tests that expect boxes clear the list between inputs.
 */
#include "core/textutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/shared.h"
#include "core/texts.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

using test::ShownBox;

// Keeps the separator, the shared work strings and the phone setting apart
// from each test and collects the message boxes shown.
class TextUtilTest : public ::testing::Test {
 protected:
  // Both globals are saved before anything here can fail, because GoogleTest runs TearDown even
  // after a fatal failure in SetUp, and TearDown writes the saved values back. The texts must be
  // loaded since the expected boxes are built with GetText.
  void SetUp() override {
    savedSep_ = State.DecimalSep;
    savedDigits_ = MinDialDigits;
    State.DecimalSep = '.';
    MinDialDigits = 7;
    test::CollectMessageBoxes(dialogs_);
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
  }
  void TearDown() override {
    State.DecimalSep = savedSep_;
    MinDialDigits = savedDigits_;
    // Members are destroyed only after TearDown, so the handler goes while dialogs_ still exists.
    DialogHandler = nullptr;
    TextList.clear();
  }
  // The texts of the message boxes shown.
  std::vector<std::string> Dialogs() const {
    std::vector<std::string> texts;
    for (const ShownBox& r : dialogs_) texts.push_back(r.text);
    return texts;
  }
  void ClearDialogs() { dialogs_.clear(); }

  std::vector<ShownBox> dialogs_;

  char savedSep_ = '.';
  int16_t savedDigits_ = 7;
};

// CommaBox is the message for a comma typed while the separator is a point, NumberBox the one for
// text that is no number. Both quote the text as given, so a caller that expects it cut to 12
// characters has to cut it first.
std::string CommaBox(const std::string& text) { return "\"" + text + "\":   " + GetText(1273); }
std::string NumberBox(const std::string& text) { return "\"" + text + "\"" + GetText(403); }

// ---------------------------------------------------------------------------
// Case, blanks, padding

TEST_F(TextUtilTest, CaseFoldingTouchesOnlyAToZ) {
  // E4 and FF are letters in Latin-1, yet they must pass through unchanged, just like digits and
  // signs.
  EXPECT_EQ(UpperCaseStr("abc xyz 09 \xE4\xFF-{}"), "ABC XYZ 09 \xE4\xFF-{}");
  const std::string longText(100, 'q');
  // UpperShort stops at 80 characters, where UpperCaseStr keeps all 100.
  EXPECT_EQ(UpperShort(longText), std::string(80, 'Q'));
  EXPECT_EQ(UpperCaseStr(longText), std::string(100, 'Q'));
  // Blanks go from inside the text as well as from its ends, but the tab stays.
  EXPECT_EQ(RemoveSpaces(" a b  c \t"), "abc\t");
}

// The count is reduced to its low byte first and capped afterwards. So 300 gives 300 - 256 = 44,
// 256 gives nothing, and -1 has the low byte 255, which the cap brings down to 180.
TEST_F(TextUtilTest, RepeatCharUsesTheLowByteUpTo180) {
  struct Case {
    int count;
    size_t length;
  } cases[] = {{0, 0}, {5, 5}, {180, 180}, {200, 180}, {256, 0}, {300, 44}, {-1, 180}};
  for (const Case& c : cases) EXPECT_EQ(RepeatChar('*', c.count), std::string(c.length, '*')) << c.count;
}

// The sign of n picks the side: "7" becomes 007 with -3 and 700 with 3. Text longer than the width
// keeps its first characters whatever the sign, and the width stops at 20. The case -128 matters
// because its magnitude, 128, does not fit in an int8_t.
TEST_F(TextUtilTest, ZeroPad) {
  struct Case {
    const char* text;
    int n;
    const char* want;
  } cases[] = {{"7", -3, "007"},   {"12345", 3, "123"}, {"7", 3, "700"},    {"7", 0, ""},
               {"12", -2, "12"},   {"123", -2, "12"},   {"", -2, "00"},     {"5", -128, "00000000000000000005"},
               {"123456789012345678901234", 127, "12345678901234567890"}};
  for (const Case& c : cases) EXPECT_EQ(ZeroPad(c.text, int8_t(c.n)), c.want) << c.text << " " << c.n;
}

// The shapers differ mainly in how they treat text that is too long. PadCut fills on the right and
// RightCut on the left, but both keep the first characters, so RightCut turns abcdef into abcd,
// not cdef. RightAlign fills on the left and does not cut. ColumnsOf takes a start column counted
// from 1 and a length, and gives an empty string for column 0 or a start past the end. ZeroDigits
// drops the sign and lets a number wider than the field through whole.
TEST_F(TextUtilTest, ColumnShapers) {
  struct Case {
    std::string got;
    const char* want;
  } cases[] = {
      {PadCut("ab", 4), "ab  "},        {PadCut("abcdef", 4), "abcd"},   {PadCut("", 2), "  "},
      {RightCut("ab", 4), "  ab"},      {RightCut("abcdef", 4), "abcd"}, {RightCut("abcd", 4), "abcd"},
      {RightAlign("ab", 4), "  ab"},    {RightAlign("abcdef", 4), "abcdef"},
      {ColumnsOf("abcdef", 2, 3), "bcd"}, {ColumnsOf("abcdef", 5, 9), "ef"}, {ColumnsOf("abc", 4, 1), ""},
      {ColumnsOf("abc", 0, 1), ""},     {ZeroDigits(7, 3), "007"},       {ZeroDigits(-42, 4), "0042"},
      {ZeroDigits(12345, 3), "12345"},  {ZeroDigits(0, 0), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(TextUtilTest, ScrambleTextIsUndoneByTheOtherDirection) {
  std::string all;
  // These 254 bytes are exactly the greatest length ScrambleText returns, so nothing is cut before
  // the round trip. The first one is zero, which must not be taken for the end of the text.
  for (int b = 0; b < 254; ++b) all += char(b);
  const std::string scrambled = ScrambleText(all, 1);
  EXPECT_EQ(scrambled.size(), all.size());
  EXPECT_NE(scrambled, all);
  for (size_t i = 0; i < all.size(); ++i) EXPECT_NE(scrambled[i], all[i]);
  EXPECT_EQ(ScrambleText(scrambled, 255), all);
  EXPECT_EQ(ScrambleText(ScrambleText("secret", 255), 1), "secret");
  // Characters past the 254th are dropped, so a longer text cannot be brought back whole.
  EXPECT_EQ(ScrambleText(std::string(300, 'x'), 1).size(), 254u);
}

// ---------------------------------------------------------------------------
// Numbers

TEST_F(TextUtilTest, DigitsOnly) {
  // Characters that do not belong to a number are trimmed from both ends and the inside is left
  // alone: abc-5xyz gives -5, but 1a2 stays as it is. Trimming leaves the last character standing,
  // which is why ab gives b. A leading separator gets a zero in front, and the result ends after
  // 12 characters. With a comma as separator the point in .5 is trimmed like any other sign.
  struct Case {
    char sep;
    const char* text;
    const char* want;
  } cases[] = {
      {'.', "$12.50 ", "12.50"}, {'.', "-7", "-7"},         {'.', ".5", "0.5"},    {'.', "x", "x"},
      {'.', "ab", "b"},          {'.', "abc-5xyz", "-5"},   {'.', "1a2", "1a2"},   {'.', "", ""},
      {'.', "(555)", "555"},     {'.', "12345678901234", "123456789012"},
      {',', ",5", "0,5"},        {',', "EUR 3,50", "3,50"}, {',', ".5", "5"},
  };
  for (const Case& c : cases) {
    State.DecimalSep = c.sep;
    EXPECT_EQ(DigitsOnly(c.text), c.want) << c.text;
  }
}

// Halves are rounded away from zero, so 2.5 gives 3 and -0.125 gives -0.13. A negative value that
// rounds to zero loses its sign. 1.005 gives 1.00 because the nearest double lies slightly below
// it. The text is cut at 12 characters, which costs 1234567890.12 its last decimal.
TEST_F(TextUtilTest, FormatReal) {
  struct Case {
    char sep;
    int decimals;
    double value;
    const char* want;
  } cases[] = {
      {'.', 2, 12.5, "12.50"},     {'.', 0, 2.5, "3"},          {'.', 0, 3.5, "4"},
      {'.', 2, 0.125, "0.13"},     {'.', 2, -0.125, "-0.13"},   {'.', 2, -0.001, "0.00"},
      {'.', 2, 0, "0.00"},         {'.', 2, 1.005, "1.00"},     {'.', 2, 99.999, "100.00"},
      {'.', 1, -7, "-7.0"},        {'.', 2, 1234567890.12, "1234567890.1"},
      {',', 2, 12.5, "12,50"},     {',', 0, 12.5, "13"},
  };
  for (const Case& c : cases) {
    State.DecimalSep = c.sep;
    EXPECT_EQ(FormatReal(uint8_t(c.decimals), c.value), c.want) << c.value;
  }
}

// A sign may stand only in front, one separator is allowed, and a digit is needed on at least one
// side of it. The whole part must fit a signed 32-bit integer, so 2147483647 passes and 2147483648
// does not.
TEST_F(TextUtilTest, IsNumberTextFollowsAStrictGrammar) {
  struct Case {
    char sep;
    const char* text;
    bool valid;
  } cases[] = {
      {'.', "12", true},        {'.', "12.5", true},       {'.', "-12.5", true},   {'.', "+3", true},
      {'.', ".5", true},        {'.', "-.5", true},        {'.', "5.", true},      {'.', "007", true},
      {'.', "2147483647", true}, {'.', "0000000000001", true},  // only the first 12 characters are looked at
      {'.', "", false},         {'.', "-", false},         {'.', "+", false},      {'.', ".", false},
      {'.', "-.", false},       {'.', "1-2", false},       {'.', "1.2.3", false},  {'.', "5-", false},
      {'.', "+-5", false},      {'.', "12a", false},       {'.', " 12", false},    {'.', "1 000", false},
      {'.', "2147483648", false}, {'.', "99999999999", false}, {'.', "\xB2", false},
      {',', "12,5", true},      {',', ",5", true},         {',', "-,25", true},    {',', "12.5", false},
      {',', "1,2,3", false},
  };
  for (const Case& c : cases) {
    State.DecimalSep = c.sep;
    ClearDialogs();
    EXPECT_EQ(IsNumberText(c.text, false), c.valid) << c.text;
    // The flag decides only about the box, not about the result. The list is still empty here, so
    // a box counted below comes from the second call.
    EXPECT_TRUE(Dialogs().empty()) << c.text;
    EXPECT_EQ(IsNumberText(c.text, true), c.valid) << c.text;
    if (c.valid) {
      EXPECT_TRUE(Dialogs().empty()) << c.text;
    } else {
      ASSERT_EQ(Dialogs().size(), 1u) << c.text;
      EXPECT_EQ(Dialogs()[0], NumberBox(std::string(c.text).substr(0, 12)));
    }
  }
}

TEST_F(TextUtilTest, ACommaWhileTheSeparatorIsAPointIsAlwaysPointedOut) {
  EXPECT_FALSE(IsNumberText("1,5", false));
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0], CommaBox("1,5"));
  EXPECT_EQ(dialogs_[0].kind, 0);
  EXPECT_EQ(dialogs_[0].captions[2], GetText(29));
  EXPECT_EQ(dialogs_[0].defaultButton, 3);
  ClearDialogs();
  // With the flag set, the general message follows the comma message, in that order.
  EXPECT_FALSE(IsNumberText("1,5", true));
  ASSERT_EQ(Dialogs().size(), 2u);
  EXPECT_EQ(Dialogs()[0], CommaBox("1,5"));
  EXPECT_EQ(Dialogs()[1], NumberBox("1,5"));
}

// The sign has to survive a whole part of zero: -0,5 must give -0.5, although an integer -0 is
// just 0.
TEST_F(TextUtilTest, ParseRealReadsTheConfiguredSeparator) {
  struct Case {
    char sep;
    const char* text;
    double value;
  } cases[] = {
      {',', "12,5", 12.5},  {',', ",5", 0.5},   {',', "3,", 3.0},     {',', "-,25", -0.25},
      {',', "-0,5", -0.5},  {',', "-12", -12},  {'.', "12.50", 12.5}, {'.', "+7.25", 7.25},
      {'.', "-3.75", -3.75}, {'.', "+.5", 0.5}, {'.', "2147483647.5", 2147483647.5},
      {'.', "1.1234567891", 1.123456789},  // at most 9 digits after the separator count
  };
  for (const Case& c : cases) {
    State.DecimalSep = c.sep;
    EXPECT_NEAR(ParseReal(c.text), c.value, 1e-9) << c.text;
  }
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(TextUtilTest, ParseRealOfAnythingElseIsZeroAfterTheMessage) {
  // Empty text gives 0 without a box, although IsNumberText rejects it with one when its flag is
  // set.
  EXPECT_EQ(ParseReal(""), 0);
  EXPECT_TRUE(Dialogs().empty());
  // None of these is longer than 12 characters, so the box quotes them whole. 12345678901 and
  // 3000000000 consist of digits only and fail because they exceed 2147483647.
  for (const char* text : {"1-2", "1.2.3", "+", "-", "abc", "12345678901", "3000000000", "1.5x"}) {
    ClearDialogs();
    EXPECT_EQ(ParseReal(text), 0) << text;
    ASSERT_EQ(Dialogs().size(), 1u) << text;
    EXPECT_EQ(Dialogs()[0], NumberBox(text));
  }
  // The whole text is checked, not only the 12 characters IsNumberText looks at.
  ClearDialogs();
  EXPECT_EQ(ParseReal("123456789012-"), 0);
  EXPECT_EQ(Dialogs().size(), 1u);
  ClearDialogs();
  EXPECT_EQ(ParseReal(std::string(5000, '1')), 0);
  EXPECT_EQ(Dialogs().size(), 1u);
}

// ---------------------------------------------------------------------------
// Phone numbers, e-mail and web addresses

TEST_F(TextUtilTest, ExtractPhone) {
  // The first run of digits that reaches MinDialDigits wins, and a comma or hyphen between digits
  // does not end a run. In (555) 123-4567 the run 555 is too short for a minimum of 7 and is
  // dropped, leaving 1234567; with a minimum of 3 it is the answer itself.
  struct Case {
    int minDigits;
    const char* line;
    const char* want;
  } cases[] = {
      {7, "(555) 123-4567", "1234567"},
      {7, "call 555", "555"},          // digits at the very end stay, however few
      {7, "1,234-567 or later", "1234567"},
      {7, "12 ab 34 x", ""},
      {7, "tel 0123456789, fax 999", "0123456789"},
      {3, "(555) 123-4567", "555"},
      {7, "", ""},
  };
  for (const Case& c : cases) {
    MinDialDigits = int16_t(c.minDigits);
    EXPECT_EQ(ExtractPhone(c.line), c.want) << c.line;
  }
}

// The address is the blank-delimited word around the first "@", so ab@c d@e gives ab@c.
TEST_F(TextUtilTest, ExtractEMail) {
  struct Case {
    const char* line;
    const char* want;
  } cases[] = {
      {"mail joe@example.com today", "joe@example.com"},
      {"joe@example.com", "joe@example.com"},
      {"a@b.c", ""},             // the "@" must stand at position 3 or later
      {"write to @home now", ""},  // nothing before the "@"
      {"ab@c d@e", "ab@c"},
      {"no address", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractEMail(c.line), c.want) << c.line;
  }
}

// The search ignores case but the result keeps the case of the line, and it runs to the next blank
// or the end of the line.
TEST_F(TextUtilTest, ExtractURL) {
  struct Case {
    const char* line;
    const char* want;
  } cases[] = {
      {"see http://example.org/a now", "http://example.org/a"},
      {"Visit WWW.Example.COM", "WWW.Example.COM"},
      {"www.a.b then https://c.d", "https://c.d"},  // HTTP is looked for first
      {"nothing here", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractURL(c.line), c.want) << c.line;
  }
}

}  // namespace
}  // namespace calvenor
