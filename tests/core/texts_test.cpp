/*
 * Checks the numbered texts that a program loads from a file, from the raw bytes up to the
 * finished string. The plain tests call the pure helpers directly: control byte replacement, line
 * splitting, record decoding, padding and trimming. The fixture tests go through the whole path: a
 * file is written to a temporary directory, LoadTexts reads it, and GetText returns a text by its
 * number, with the configured words put in. These steps share global state, so the fixture resets
 * the text globals after each test and records the numbers reported as missing.
 */
#include "core/texts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/config.h"
#include "core/kinds.h"
#include "core/shared.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

using test::WriteFile;

// Keeps the texts state of the program apart from each test.
class TextsTest : public ::testing::Test {
 protected:
  // The hook captures this, so it must not outlive the fixture; TearDown puts the saved one back.
  void SetUp() override {
    saved_hook_ = MissingTextHook;
    missed_.clear();
    MissingTextHook = [this](int n, const std::string&) { missed_.push_back(n); };
    TextsAsRecords = false;
  }
  void TearDown() override {
    MissingTextHook = saved_hook_;
    TextsAsRecords = false;
    TextList.clear();
    NoticesFile.clear();
    ScheduleWord.clear();
    LogWord.clear();
    // Without this, a number already noted in one test would not be reported again in the next.
    ResetMissingTextNotes();
  }

  // Each call overwrites the same path, so a second Load in one test acts as a reload. The check
  // is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
  std::filesystem::path Load(std::string_view contents) {
    const auto path = dir_ / "NOTICES.TXT";
    WriteFile(path, contents);
    EXPECT_TRUE(LoadTexts(path));
    return path;
  }

  test::TempDir dir_;
  std::vector<int> missed_;
  std::function<void(int, const std::string&)> saved_hook_;
};

std::string Ctl(char c) { return std::string(1, c); }

TEST(TextControlBytes, EachByteTakesItsWord) {
  TextControlWords w;
  // The blanks around the word are there to show that it is trimmed before it goes in.
  w.ScheduleOrLog = " Diary ";
  w.EmployeeTerm = "Clerk  ";
  w.ProjectTerm = "Case";
  w.FirstLogTypeName = " Time ";
  w.EventTypeName2 = "Visit";
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"New " + Ctl(3) + " item", "New Diary item"},
      {Ctl(5) + " list", "Clerk list"},
      {"Pick a " + Ctl(16) + ".", "Pick a Case."},
      {Ctl(17) + "|", "Case      |"},  // 4-character term: 6 blanks
      {Ctl(18) + "|", "Case   |"},     // exactly 7 columns
      {Ctl(19) + "/" + Ctl(24), "Time/Visit"},
      {Ctl(16) + Ctl(16), "CaseCase"},
      {"no bytes here", "no bytes here"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceTextControlBytes(c.text, w), c.want) << c.want;
}

TEST(TextControlBytes, EmptyWordsLeaveTheByte) {
  const TextControlWords none;
  for (char c : {char(3), char(5), char(16), char(19), char(24)}) {
    const std::string text = "a" + Ctl(c) + "b";
    EXPECT_EQ(ReplaceTextControlBytes(text, none), text) << int(c);
  }
  // A blank-only word trims to nothing and leaves the byte too.
  TextControlWords blanks;
  blanks.EmployeeTerm = "   ";
  EXPECT_EQ(ReplaceTextControlBytes(Ctl(5), blanks), Ctl(5));
  // The column forms are never empty: blanks keep the columns even without a term.
  EXPECT_EQ(ReplaceTextControlBytes(Ctl(17), none), std::string(10, ' '));
  EXPECT_EQ(ReplaceTextControlBytes(Ctl(18), none), std::string(7, ' '));
}

TEST(TextControlBytes, LongWordsAreCut) {
  TextControlWords w;
  w.ProjectTerm = "Matter of record";  // 16 characters
  w.EmployeeTerm = "Associate partner of the firm";
  EXPECT_EQ(ReplaceTextControlBytes(Ctl(16), w), "Matter of recor");
  EXPECT_EQ(ReplaceTextControlBytes(Ctl(5), w), "Associate partn");
  // 16 stored characters: 6 blanks behind, the whole word cut to 15.
  EXPECT_EQ(ReplaceTextControlBytes(Ctl(17), w), "Matter of recor");
  EXPECT_EQ(ReplaceTextControlBytes(Ctl(18), w), "Matter ");
  // The number of blanks is the distance between 10 and the stored length, in either direction: 4
  // stored characters give 6, 12 give 2 and 16 give 6.
  w.ProjectTerm = "Engagement12";  // 12 stored: 2 blanks
  EXPECT_EQ(ReplaceTextControlBytes(Ctl(17) + "|", w), "Engagement12  |");
  // The stored length counts, blanks included.
  w.ProjectTerm = "Job  ";
  // Five stored characters give 5 blanks, put behind the trimmed "Job", so the bar lands in column
  // 9 and not in column 11.
  EXPECT_EQ(ReplaceTextControlBytes(Ctl(17) + "|", w), "Job     |");
}

TEST(TextControlBytes, ResultIsCutTo254AndTailIsKept) {
  TextControlWords w;
  w.ProjectTerm = "Project";
  // A long tail behind a control byte is kept whole.
  const std::string tail(200, 'x');
  EXPECT_EQ(ReplaceTextControlBytes(Ctl(16) + tail, w), "Project" + tail);
  const std::string many(100, char(16));
  // Uncut, the result would have 100 times 7, that is 700 characters.
  EXPECT_EQ(ReplaceTextControlBytes(many, w).size(), 254u);
  // An inserted word is not scanned again.
  w.ProjectTerm = Ctl(16);
  EXPECT_EQ(ReplaceTextControlBytes(Ctl(16) + "a", w), Ctl(16) + "a");
}

// A line end closes a line and does not open another, so "one" and "one\n" give the same single
// line, while "\n\n" gives two empty ones.
TEST(TextLines, LineEndsAndBytes) {
  struct Case {
    std::string contents;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"a\r\n\r\nc\n", {"a", "", "c"}},
      {"\n\n", {"", ""}},
      {"caf\xE9 \x80\r\n", {"caf\xE9 \x80"}},
      {"mid\rdle\n", {"mid\rdle"}},  // a lone CR is part of the text
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.contents), c.lines) << c.contents;
}

TEST_F(TextsTest, GetTextReadsLineN) {
  Load("First\r\nSecond \x16 item\r\n\r\nFourth \xE9\xFC\r\n");
  EXPECT_EQ(TextList.size(), 4u);
  EXPECT_EQ(GetText(1), "First");
  EXPECT_EQ(GetText(3), "");  // a blank line is a text, and not missing
  EXPECT_EQ(GetText(4), "Fourth \xE9\xFC");
  EXPECT_TRUE(missed_.empty());
}

TEST_F(TextsTest, GetTextTakesTheConfiguredWords) {
  // The fixture does not restore these three globals, so the test does it at its end. Its checks
  // must stay EXPECT: a failed ASSERT would return before the restore.
  const TMainConfig saved_config = MainConfig;
  const auto saved_names = Tables.EventTypeNames;
  const bool saved_mode = State.LogMode;
  std::string contents;
  // The 1281 empty lines make "Diary" text 1282 and "Journal" text 1283, the two words that byte 3
  // chooses between by LogMode.
  for (int n = 1; n < 1282; ++n) contents += "\n";
  contents += "Diary\nJournal\n";
  contents += "New \x03 item for \x05 in \x10.\n";  // text 1284
  contents += "[\x11][\x12] \x13/\x18\n";            // text 1285
  Load(contents);
  MainConfig.EmployeeTerm = "Clerk  ";
  MainConfig.ProjectTerm = "Case";
  MainConfig.EventTypeName2 = "Visit";
  Tables.EventTypeNames[etTime - 1] = "Time";
  State.LogMode = false;
  EXPECT_EQ(GetText(1284), "New Diary item for Clerk in Case.");
  EXPECT_EQ(GetText(1285), "[Case      ][Case   ] Time/Visit");
  State.LogMode = true;
  EXPECT_EQ(GetText(1284), "New Journal item for Clerk in Case.");
  // Empty words leave their bytes.
  MainConfig.EmployeeTerm = "";
  MainConfig.ProjectTerm = "";
  // Byte 3 is still replaced, since its word comes from the loaded texts and not from MainConfig.
  EXPECT_EQ(GetText(1284), "New Journal item for \x05 in \x10.");
  MainConfig = saved_config;
  Tables.EventTypeNames = saved_names;
  State.LogMode = saved_mode;
}

TEST_F(TextsTest, MissingTextsShowPlaceholderAndAreNotedOnce) {
  Load("only\n");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GetText(7), MissingText(7));
    EXPECT_EQ(GetText(0), MissingText(0));
    EXPECT_EQ(GetText(-3), MissingText(-3));
  }
  // Three rounds of lookups leave one note per number, in the order of the first calls.
  EXPECT_EQ(missed_, (std::vector<int>{7, 0, -3}));
  EXPECT_NE(MissingText(7).find('7'), std::string::npos);
  // Loading the file again notes missing texts afresh.
  Load("only\n");
  GetText(7);
  // Three notes from before the reload and a new one for 7.
  EXPECT_EQ(missed_.size(), 4u);
}

// The file is read whole, whatever its bytes: an empty file gives no text,
// a NUL byte and a last line without a line end are kept.
TEST_F(TextsTest, LoadTakesEveryByteOfTheFile) {
  Load("");
  EXPECT_TRUE(TextList.empty());
  // The explicit length of 13 is needed because a plain literal would end at the NUL byte.
  Load(std::string("one\0two\r\nlast", 13));
  EXPECT_EQ(TextList, (std::vector<std::string>{std::string("one\0two", 7), "last"}));
}

TEST_F(TextsTest, MissingFileLoadsNothing) {
  EXPECT_FALSE(LoadTexts(dir_ / "NONE.TXT"));
  EXPECT_TRUE(TextList.empty());
  EXPECT_EQ(GetText(1), MissingText(1));
}

TEST_F(TextsTest, ScheduleAndLogWordsComeFromTheirTexts) {
  std::string contents;
  for (int n = 1; n < 1282; ++n) contents += "\n";
  contents += "  Diary  \r\nJournal of the office work\r\n";
  Load(contents);
  EXPECT_EQ(ScheduleWord, "Diary");
  EXPECT_EQ(LogWord, "Journal of t");  // cut to 12
}

// Builds one record of 91 bytes: a length byte, then up to 90 characters, with NUL bytes filling
// the rest. A text longer than 90 would make the record grow and shift those behind it. Passing
// len stores a length that differs from the real one.
std::string Record(std::string_view text, int len = -1) {
  std::string r(91, '\0');
  r[0] = char(len < 0 ? int(text.size()) : len);
  r.replace(1, text.size(), text);
  return r;
}

TEST_F(TextsTest, RecordFormReadsRecordNMinus1) {
  std::string contents = Record("First") + Record("") + Record("Third \xE9") +
                         Record(std::string(90, 'z')) + Record("abc", 200);  // length byte too large
  // The 8 bytes are the length byte, which still says 10, and "Short l".
  contents += Record("Short last").substr(0, 8);                             // 7 of its 10 characters
  const auto path = dir_ / "NOTICES.TXT";
  WriteFile(path, contents);
  ASSERT_TRUE(LoadTexts(path));
  // LoadTexts has to come first, as GetText is given no path. From here on it reads records from
  // the file, with text n starting at byte (n - 1) * 91.
  TextsAsRecords = true;
  EXPECT_EQ(GetText(1), "First");
  EXPECT_EQ(GetText(2), "");
  EXPECT_EQ(GetText(3), "Third \xE9");
  EXPECT_EQ(GetText(4), std::string(90, 'z'));
  EXPECT_EQ(GetText(5).substr(0, 3), "abc");
  // The stored length of 200 is limited to the 90 characters a record can hold, so the NUL filler
  // behind "abc" is part of the text.
  EXPECT_EQ(GetText(5).size(), 90u);
  EXPECT_EQ(GetText(6), "Short l");
  EXPECT_EQ(GetText(7), MissingText(7));
  EXPECT_EQ(missed_, std::vector<int>{7});
  // The record is read at the time of the call.
  WriteFile(path, Record("Changed"));
  EXPECT_EQ(GetText(1), "Changed");
  std::filesystem::remove(path);
  EXPECT_EQ(GetText(1), MissingText(1));
}

TEST(TextRecords, PureDecoding) {
  std::string text = "keep";
  EXPECT_FALSE(TextFromRecords("", 1, text));
  EXPECT_FALSE(TextFromRecords(Record("a"), 0, text));
  EXPECT_FALSE(TextFromRecords(Record("a"), 2, text));
  // A failed call leaves the output string as it was.
  EXPECT_EQ(text, "keep");
  ASSERT_TRUE(TextFromRecords(std::string(1, char(5)), 1, text));  // length byte alone
  EXPECT_EQ(text, "");
}

// A positive width pads on the right, a negative one on the left. When the string is too long,
// both keep its first characters: "abcdef" gives "abc" for 3 and for -3.
TEST(StringShapers, PadStr) {
  struct Case {
    std::string s;
    int n;
    std::string want;
  } cases[] = {
      {"ab", 4, "ab  "},  {"ab", -4, "  ab"}, {"abcdef", 3, "abc"}, {"abcdef", -3, "abc"},
      {"abcdef", 0, ""},  {"", 2, "  "},      {"ab", 2, "ab"},      {"ab", 1, "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(PadStr(c.s, c.n), c.want) << c.s << " " << c.n;
  EXPECT_EQ(PadStr("x", 300).size(), 254u);
  EXPECT_EQ(PadStr("x", -300).size(), 254u);
  EXPECT_EQ(PadStr(std::string(300, 'y'), 300), std::string(254, 'y'));
}

TEST(StringShapers, TrimStrAndMinMax) {
  EXPECT_EQ(TrimStr("  a b  "), "a b");
  EXPECT_EQ(TrimStr("   "), "");
  EXPECT_EQ(TrimStr("\ta\t"), "\ta\t");  // only blanks count
  EXPECT_EQ(MaxInt2(-2, 3), 3);
  EXPECT_EQ(MinInt2(-2, 3), -2);
}

}  // namespace
}  // namespace calvenor
