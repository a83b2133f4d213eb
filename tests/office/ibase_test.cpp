// The text database's file, names, list lines, printing and copying,
// driven without a window.
#include "office/ibase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/locks.h"
#include "core/textutil.h"
#include "office/ibedit.h"
#include "office/iblist.h"
#include "office/ibwindow.h"
#include "tests/office/ibasetest.h"
#include "tests/support/filebytes.h"
#include "tests/support/recordtest.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using test::TestRecord;

// The parts adjoin without gaps: 660 bytes hold ten fields of 66, 1254 hold nineteen more, and 58
// hold one 16-bit width for each of the 29. The last part ends at 2048. Moving a member would
// misread existing database files.
TEST(InfobaseRecordLayout, FieldsLieWhereTheFileHasThem) {
  test::ExpectFields<TInfobaseRecord>({{0, 660, "Fields"},
                                       {660, 1254, "MemoLines"},
                                       {1914, 58, "ColumnWidths"},
                                       {1972, 1, "Deleted"},
                                       {1973, 1, "Private"},
                                       {1974, 4, "Owner"},
                                       {1978, 9, "NoteName"},
                                       {1987, 8, "EditorBounds"},
                                       {1995, 53, "Reserved"}});
  TInfobaseRecord rec;
  ClearInfobaseRec(rec);
  rec.Field(29) = "last memo line";
  const auto bytes = EncodeRecord(rec);
  // Field 29 starts at 66 * 28 = 1848, inside the memo lines, and its first byte is the text's
  // length, 14.
  EXPECT_EQ(bytes[66 * 28], 14) << "field n lies at 66(n-1)";
  // A cleared record gives its columns a width of 75, read here as the low byte of the first and
  // the last column's width.
  EXPECT_EQ(bytes[1914], 75);
  EXPECT_EQ(bytes[1914 + 2 * 28], 75);
}

// A note key is the first two letters in upper case and four digits of the record number, so 12345
// keeps 1234. A lock name takes eight characters of the file name after IB_, and the lock file
// drops the dot: phones.dax ends as IB_PHONESD.LOK.
TEST(InfobaseNames, KeysLocksAndNoteNames) {
  struct Case {
    std::string path;
    int32_t rec;
    std::string key;
    std::string lockFile;
  };
  const Case cases[] = {
      {"/d/phones.dax", 5, "PH0005", "IB_PHONESD.LOK"},
      {"/d/PH.DAX", 12, "PH0012", "IB_PHDAX.LOK"},
      {"/d/CUSTOMERS.DAX", 12345, "CU1234", "IB_CUSTOMER.LOK"},
      {"/d/LOCATELK.DAX", 1, "LO0001", "IB_LOCATELK.LOK"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InfobaseNoteKey(c.path, c.rec), c.key) << c.path;
    EXPECT_EQ(LockFileName(InfobaseLockName(c.path)), c.lockFile) << c.path;
  }
  // The board's lock stays the board's.
  EXPECT_NE(LockFileName(InfobaseLockName("/d/LOCATELK.DAX")), LockFileName("LOCATELK"));
  EXPECT_EQ(InfobaseLockName("/d/PH.DAX"), "IB_PH.DAX");
  EXPECT_EQ(InfobaseLockName("/d/CUSTOMERS.DAX"), "IB_CUSTOMER");

  // A note name has one to eight letters or digits. Refusing dots, slashes and blanks keeps a name
  // read from a record from pointing to another directory or to a database.
  for (const char* good : {"PH00051", "A", "abc12345"}) EXPECT_TRUE(IsInfobaseNoteName(good)) << good;
  for (const char* bad : {"", "../MYDB", "..", "A/B", "NINECHARS", "A B", "A.DAX"})
    EXPECT_FALSE(IsInfobaseNoteName(bad)) << bad;
}

// The text before the brace is the label and the text inside it the edit mask. A mask without its
// own save flag and blank character gets ";1;_" added. A mask that cannot be used comes back empty
// and invalid, but the label is still returned, so the field keeps its caption.
TEST(InfobaseHeadings, CaptionsAndMasks) {
  EXPECT_EQ(ExtractHeading("Phone{(999) 000-0000}"), "Phone");
  EXPECT_EQ(ExtractHeading(std::string(70, 'x')), std::string(60, 'x'));
  struct Case {
    std::string heading;
    std::string label;
    std::string mask;
    bool valid;
  };
  const Case cases[] = {
      {"Phone{(999) 000-0000}", "Phone", "(999) 000-0000;1;_", true},
      {"Phone{(999) 000-0000}}}", "Phone", "(999) 000-0000;1;_", true},
      {"Zip{00000;0; }", "Zip", "00000;0; ", true},  // a save flag and a blank given: kept as typed
      {"Name", "Name", "", true},
      {"Bad{\\}", "Bad", "", false},        // an escape with nothing after it
      {"Dashes{--()}", "Dashes", "", false},  // no place to type
      {"Flag{000;7;_}", "Flag", "", false},  // a save flag other than 0 or 1
      {"Open{", "Open", "", false},
  };
  for (const Case& c : cases) {
    const THeadingMask m = HeadingLabelAndMask(c.heading);
    EXPECT_EQ(m.Label, c.label) << c.heading;
    EXPECT_EQ(m.Mask, c.mask) << c.heading;
    EXPECT_EQ(m.Valid, c.valid) << c.heading;
  }
}

// Fields count from 1 and ColumnWidths from 0, so Field(3) belongs to ColumnWidths[2]. A column is
// widened when its heading does not fit and otherwise keeps its width, while one without a heading
// drops to 0.
TEST(InfobaseHeadings, SavedHeadingsWidenTheirColumns) {
  TInfobaseRecord h;
  ClearInfobaseRec(h);
  h.Field(3) = std::string(20, 'h');
  h.Field(5) = std::string(20, 'h');
  h.ColumnWidths[4] = 300;
  h.Field(6) = "Ab";
  h.ColumnWidths[5] = 60;
  FitHeadingWidths(h);
  // A column shows round(width / 8) - 2 characters, so 184 pixels give 21, enough for the heading
  // of 20.
  EXPECT_EQ(h.ColumnWidths[2], 184);
  EXPECT_EQ(h.ColumnWidths[4], 300);
  EXPECT_EQ(h.ColumnWidths[5], 60) << "wide enough for its heading";
  EXPECT_EQ(h.ColumnWidths[3], 0) << "an empty heading";
  // A new column under a short heading, at the cleared record's width or
  // given its heading only now, lists a whole name, not the first characters
  // that fit under its heading.
  h.Field(1) = "Name";
  h.ColumnWidths[0] = kInfobaseDefaultWidth;
  h.Field(4) = "Tel";
  FitHeadingWidths(h);
  for (const int16_t w : {h.ColumnWidths[0], h.ColumnWidths[3]}) {
    EXPECT_EQ(w, kInfobaseNewColumnWidth);
    // "Amy Brown" needs nine characters. The cleared width of 75 would show round(9.375) - 2 = 7
    // of them.
    EXPECT_GE(int(std::lround(w / 8.0)) - 2, int(std::string("Amy Brown").size()));
  }
}

// A text with the other decimal separator is not counted and brings a warning, 1273 for a comma
// and 1267 for a point. Plain words and a lone "-." are passed over without one. The last case
// shows that an x in fourteenth place does not spoil a number.
TEST(InfobaseTotals, WhichTextsCount) {
  struct Case {
    std::string text;
    char sep;
    bool numeric;
    int warning;
  };
  const Case cases[] = {
      {"12.50", '.', true, 0},  {"12,50", '.', false, 1273}, {"12,50", ',', true, 0},
      {"12.50", ',', false, 1267}, {"-.", '.', false, 0},   {"", '.', false, 0},
      {"words", '.', false, 0},  {"+7", '.', true, 0},       {"1234567890123x", '.', true, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the call itself writes 0 when there is nothing to warn about.
    int warning = -1;
    EXPECT_EQ(CheckDecimalText(c.text, c.sep, &warning), c.numeric) << c.text;
    EXPECT_EQ(warning, c.warning) << c.text;
  }
}

class InfobaseList : public test::InfobaseTest {
 protected:
  // Takes the column headings from record 0 of the file on disk, so MakeDatabase has to run first.
  // With tagColumn the sections gain a leading column, which must suit the view being built.
  TInfobaseListInput Input(bool tagColumn = false) {
    TInfobaseListInput in;
    in.Sections = InfobaseHeaderSections(Read(DbPath(), 0), tagColumn, false);
    in.CurrentUser = "ABC";
    in.TagText = GetText(247);
    // The lines are put in upper case but the word is not, so the search text has to be in upper
    // case already. A note that cannot be read counts as not containing the word.
    in.NoteHasWord = [](const TInfobaseRecord& rec, const std::string& word) {
      std::vector<std::string> lines;
      if (!ReadInfobaseNote(rec.NoteName.view(), lines)) return false;
      for (const std::string& l : lines)
        if (UpperCaseStr(l).find(word) != std::string::npos) return true;
      return false;
    };
    return in;
  }
  static std::vector<int32_t> Records(const TInfobaseList& l) { return l.RecordNumbers; }
};

// The plain view leaves out the tagged record 3 and record 2, which is private to another user;
// the tagged view adds 3 among the others but still not 2. Both come sorted by name, so 5 (Black)
// is first and 1 (Smithers) last.
TEST_F(InfobaseList, FiltersPrivateTaggedAndSearched) {
  MakeDatabase(DbPath(), Header({"Name", "First", "Town", "Phone"}),
               {
                   {{"Smithers", "Anna"}},                                // 1
                   {{"Jones", "Bob"}, 0, 1, "XYZ"},                       // 2 private to another
                   {{"Brown", "Cy"}, 1},                                  // 3 tagged
                   {{"Green", "Di", "", "call smith"}},                   // 4 field 4
                   {{"Black", "Ed"}, 0, 0, "ABC", "PH00051", "Ask Smith\r\n"},  // 5 note
                   {{"Coldsm", "ITH"}},                                   // 6 across the seam of fields 1 and 2
                   {{"Mine", "Own"}, 0, 1, "ABC"},                        // 7 private, mine
               });
  TInfobaseListInput in = Input();
  EXPECT_EQ(Records(BuildInfobaseList(in, DbPath())), (std::vector<int32_t>{5, 6, 4, 7, 1}));
  in.TaggedView = true;
  // The tagged view's lines start with an extra column, so the sections are rebuilt together with
  // the flag.
  in.Sections = Input(true).Sections;
  EXPECT_EQ(Records(BuildInfobaseList(in, DbPath())), (std::vector<int32_t>{5, 3, 6, 4, 7, 1}));
  in = Input();
  in.SearchText = "SMITH";
  EXPECT_EQ(Records(BuildInfobaseList(in, DbPath())), (std::vector<int32_t>{1}));
  in.WholeTextSearch = true;
  // The wider search also finds field 4 of record 4, the note of record 5, and record 6, where
  // "Coldsm" and "ITH" join to form the word.
  EXPECT_EQ(Records(BuildInfobaseList(in, DbPath())), (std::vector<int32_t>{5, 6, 4, 1}));
  in.TaggedView = true;
  in.TotalsView = true;
  in.Sections = Input(true).Sections;
  // The private record of another user is left out of the totals too.
  const TInfobaseList totals = BuildInfobaseList(in, DbPath());
  // The totals line has no record behind it and carries number 0. The search still applies to it,
  // hence a count of 4 and not of all records.
  EXPECT_EQ(totals.RecordNumbers.back(), 0);
  EXPECT_EQ(totals.Lines.back().substr(0, 6), "4     ");
}

// Each column takes its characters plus two blanks: Name 8 + 2 and Town 10 + 2, so the text ends
// at 22 and the rest is padding. The 16-pixel column comes to round(16 / 8) - 2 = 0 characters.
// The record number sits at position 210, where InfobaseLineRecord finds it again; a shorter line
// gives 0.
TEST_F(InfobaseList, LinesCarryTheirColumnsAndRecordNumber) {
  MakeDatabase(DbPath(), Header({"Name", "", "Town", "Tiny"}, {80, 75, 96, 16}), {{{"Smith", "hidden", "Leeds", "x"}}});
  const TInfobaseList list = BuildInfobaseList(Input(), DbPath());
  ASSERT_EQ(list.Lines.size(), 1u);
  const std::string& line = list.Lines[0];
  // Name: round(80/8)-2 = 8 characters; the empty heading's column and the
  // 16-pixel column are left out; Town 10.
  EXPECT_EQ(line.substr(0, 30), "Smith     Leeds       " + std::string(8, ' '));
  EXPECT_EQ(line.size(), 216u);
  EXPECT_EQ(line.substr(210), "1     ");
  EXPECT_EQ(InfobaseLineRecord(line), 1);
  EXPECT_EQ(InfobaseLineRecord("short line"), 0);
}

// Names sort without regard to case, so Alpha comes before beta. SortField counts from 0, unlike
// Field, and the amounts sort as text and not as numbers.
TEST_F(InfobaseList, SortsReversesAndKeepsTheTotalsLineAtTheEnd) {
  MakeDatabase(DbPath(), Header({"Name", "Amount"}),
               {{{"beta", "12.50"}}, {{"Alpha", "1"}}, {{"gamma", "12,50"}}, {{"Delta", "-."}}, {{"eps", "words"}}});
  TInfobaseListInput in = Input();
  EXPECT_EQ(Records(BuildInfobaseList(in, DbPath())), (std::vector<int32_t>{2, 1, 4, 5, 3}));
  in.Ascending = false;
  EXPECT_EQ(Records(BuildInfobaseList(in, DbPath())), (std::vector<int32_t>{3, 5, 4, 1, 2}));
  in.SortField = 1;  // by field 2
  in.Ascending = true;
  EXPECT_EQ(Records(BuildInfobaseList(in, DbPath())).front(), 4) << "'-.' sorts before digits";

  in = Input(true);
  in.TotalsView = true;
  TInfobaseList totals = BuildInfobaseList(in, DbPath());
  EXPECT_EQ(totals.RecordNumbers.back(), 0);
  EXPECT_DOUBLE_EQ(totals.Totals[1], 13.5) << "12.50 and 1; 12,50, '-.' and words count nothing";
  EXPECT_EQ(totals.DecimalWarning, 1273);
  EXPECT_EQ(totals.Lines.back().substr(0, 6), "5     ");
  // The count column is 6 characters wide. A 75-pixel column then takes round(75 / 8) - 2 = 7
  // characters and two blanks, so the two totals start at 6 and 15.
  EXPECT_EQ(totals.Lines.back().substr(6, 9), "0.00     ") << "field 1 holds no numbers";
  EXPECT_EQ(totals.Lines.back().substr(15, 9), "13.50    ");
  EXPECT_EQ(InfobaseLineRecord(totals.Lines.back()), 0);
  in.Ascending = false;
  totals = BuildInfobaseList(in, DbPath());
  EXPECT_EQ(totals.RecordNumbers.front(), 0) << "first after a reversal";
  in.Sorted = false;
  in.Ascending = true;
  // Without sorting, the records keep their file order and the totals line goes last again.
  EXPECT_EQ(Records(BuildInfobaseList(in, DbPath())), (std::vector<int32_t>{1, 2, 3, 4, 5, 0})) << "file order";
}

// Without records the normal list has no lines at all, but the totals view still gives its one
// line with a count of 0.
TEST_F(InfobaseList, AnEmptyDatabaseListsOnlyItsTotals) {
  MakeDatabase(DbPath(), Header({"Name"}), {});
  EXPECT_TRUE(BuildInfobaseList(Input(), DbPath()).Lines.empty());
  TInfobaseListInput in = Input(true);
  in.TotalsView = true;
  const TInfobaseList totals = BuildInfobaseList(in, DbPath());
  ASSERT_EQ(totals.Lines.size(), 1u);
  EXPECT_EQ(totals.Lines[0].substr(0, 6), "0     ");
}

TEST_F(InfobaseList, HeaderSectionsOfEachView) {
  MakeDatabase(DbPath(), Header({"Phone{(999) 000-0000}", "", "Town"}, {120}), {});
  const TInfobaseRecord h = Read(DbPath(), 0);
  auto normal = InfobaseHeaderSections(h, false, false);
  EXPECT_EQ(normal[0].Text, "Phone");
  EXPECT_EQ(normal[0].Width, 120);
  EXPECT_EQ(normal[1].Width, 0) << "empty heading";
  EXPECT_EQ(normal[2].Text, "Town");
  auto tagged = InfobaseHeaderSections(h, true, false);
  EXPECT_EQ(tagged[0].Text, GetText(1571));
  EXPECT_EQ(tagged[0].Width, 48);
  EXPECT_EQ(tagged[1].Text, "Phone");
  auto fresh = InfobaseHeaderSections(h, false, true);
  EXPECT_EQ(fresh[4].Text, GetText(1558) + "5");
  EXPECT_EQ(fresh[4].Width, 75);
}

// The page is turned as soon as its 47th line is placed, not when a 48th arrives, so exactly 47
// lines leave an empty second page. For 95 lines the pages hold 47, 47 and 1. Longer lines are cut
// to 130 characters.
TEST(InfobasePrinting, FortySevenLinesAPage) {
  auto lines = [](int n) { return std::vector<std::string>(size_t(n), std::string(200, 'x')); };
  EXPECT_EQ(InfobasePrintPages(lines(46)).size(), 1u);
  const auto two = InfobasePrintPages(lines(47));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(two[1].empty()) << "a page with only its heading";
  EXPECT_EQ(two[0][0].size(), 130u);
  EXPECT_EQ(InfobasePrintPages(lines(95)).size(), 3u);
}

TEST(InfobasePrinting, ARecordPrintsItsFieldsAndTheNoteBeyondThem) {
  TInfobaseRecord header, rec;
  ClearInfobaseRec(header);
  ClearInfobaseRec(rec);
  header.Field(1) = "Name";
  header.Field(2) = "A very long heading text";
  header.Field(11) = "Notes";
  rec.Field(1) = "Smith";
  rec.Field(2) = "x";
  std::vector<std::string> note;
  for (int i = 1; i <= 30; ++i) note.push_back("line " + std::to_string(i));
  const auto lines = InfobaseRecordPrintLines(header, rec, note);
  // Fields 1 and 2 (3 to 10 have no heading), the 19 memo fields, note lines 20 to 30.
  ASSERT_EQ(lines.size(), 2u + 19u + 11u);
  EXPECT_EQ(lines[0], "              Name: Smith");
  // The label part is 20 characters wide. A short heading is moved right to end in a colon and a
  // blank, while a long one is cut at 20 and loses its colon.
  EXPECT_EQ(lines[1], "A very long heading x");
  EXPECT_EQ(lines[2], "             Notes: ");
  EXPECT_EQ(lines[21], std::string(20, ' ') + "line 20");
}

// Each line is cut to the given width and ended with a carriage return and line feed, which count
// towards the limit. At 100 + 2 characters a line, 8191 has room for 80 lines, 8160 characters;
// the 81st would pass it and is left out whole. The flag starts as true to show that a complete
// copy sets it to false.
TEST(InfobaseCopying, StopsAtTheLastWholeLineThatFits) {
  bool cut = true;
  EXPECT_EQ(InfobaseCopyText({"abcdef", "xyz"}, 4, 8192, &cut), "abcd\r\nxyz\r\n");
  EXPECT_FALSE(cut);
  const std::vector<std::string> many(100, std::string(200, 'y'));
  const std::string text = InfobaseCopyText(many, 100, 8191, &cut);
  EXPECT_TRUE(cut);
  EXPECT_EQ(text.size(), 80u * 102u);
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// A database file damaged, or of random bytes in a database's place, is
// named with what is wrong and not opened: nothing of it is listed or
// written. A whole database, an empty one and a new name open as before.
TEST_F(InfobaseList, ADamagedDatabaseIsNamedAndNotOpened) {
  // The whole file serves as the base of the damaged ones: losing 5 bytes leaves no even number of
  // records, while noise of full record length passes on size and has to be told by its content.
  MakeDatabase(DbPath(), Header({"Name", "Phone"}), {{{"Ann", "1"}}, {{"Bob", "2"}}});
  const std::string whole = test::ReadFile(DbPath());
  struct Case {
    const char* what;
    std::string bytes;
    int told;  // 0: opens
  };
  const Case cases[] = {
      {"whole", whole, 0},
      {"empty", "", 0},
      {"cut to an odd size", whole.substr(0, whole.size() - 5), 2934},
      {"random bytes", test::NoiseBytes(3 * TInfobaseRecord::kSize, 4), 2945},
      {"random bytes after its records", whole + test::NoiseBytes(TInfobaseRecord::kSize, 5), 2945},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(DbPath(), c.bytes);
    EXPECT_EQ(InfobaseDamage(DbPath()), c.told);
    if (c.told == 0) continue;
    // The messages of the previous case must go, since just one box is expected for each damaged
    // file.
    boxes_.clear();
    test::TestUi ui;  // the list window, were it opened, would fail the test
    ShowInfobase(DbPath());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], GetText(2932) + DbPath() + GetText(2933) + GetText(c.told) + GetText(2944));
    // Comparing the bytes shows that the refused file was left as it was, with no repair or
    // rewritten header.
    EXPECT_EQ(test::ReadFile(DbPath()), c.bytes);
  }
  // A file that does not exist is not reported as damaged, which lets a new database be made under
  // that name.
  EXPECT_EQ(InfobaseDamage(DbPath("NEW.DAX")), 0);
}

}  // namespace
}  // namespace calvenor
