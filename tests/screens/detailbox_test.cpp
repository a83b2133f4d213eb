/*
 * Checks where the detail box goes, how long it stays, which hint or caret a mouse position gives,
 * and which lines of an event it shows. The first tests pass plain numbers or a small TDetailText
 * and compare the results. The later ones go through a file: Add appends records to a calendar
 * file in a temporary directory, and EventDetailText reads them back by record number. Those also
 * depend on the shared State, MainConfig and Tables, which the fixture fills before each test and
 * resets afterwards.
 */
#include "screens/detailbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/shared.h"
#include "events/eventtypes.h"
#include "platform/files.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

TEST(DetailBoxPlace, BesideTheColumnInTheFullMonthAndBelowTheListsBottom) {
  TDetailPlaceInput in;
  in.List = {300, 100, 330, 300};  // the day list: bottom at 400
  in.DeskHeight = 480;
  in.LineCount = 5;
  in.Highlighted = true;
  in.ScreenState = 0;
  in.X = 50;
  in.Y = 200;
  in.SelectedColumn = 1;
  // Columns 0 to 2: right of the column, whatever the pointer's x.
  TDetailPlace p = PlaceDetailBox(in);
  // The top is the pointer's y less 19: 200 - 19 = 181. Bold text adds one unit a line, so five
  // lines give 101 here and 96 without it.
  EXPECT_EQ(p.Box, (TBounds{185, 181, 266, 101}));  // 5 lines of 13 + 2, bold
  in.SelectedColumn = 4;
  in.X = 500;
  EXPECT_EQ(PlaceDetailBox(in).Box.Left, 4 * 90 - 268);
  // Never lower than the list's bottom - 19, nor so low that its lines pass
  // the window's height.
  in.Y = 470;
  // The window limit wins: 480 - 153 = 327, against 381 from the list.
  EXPECT_EQ(PlaceDetailBox(in).Box.Top, std::min(400 - 19, 480 - (5 * 14 + 83)));
  // Beside the day list.
  in.X = -1;
  in.Highlighted = false;
  // The top stays at 327 although the box is lower now: the window limit counts 14 a line whether
  // or not the text is bold.
  EXPECT_EQ(PlaceDetailBox(in).Box, (TBounds{35, 327, 266, 96}));
  // Split state: left of a point in the right half.
  in.ScreenState = 1;
  in.X = 400;
  in.Y = 200;
  in.MouseY = 200;
  EXPECT_EQ(PlaceDetailBox(in).Box.Left, 129);
  in.X = 100;
  in.SelectedColumn = 6;
  // In the split state the point's x decides the side, so column 6 does not pull the box to the
  // left.
  EXPECT_EQ(PlaceDetailBox(in).Box.Left, 300);
}

TEST(DetailBoxFollow, TheBoxStaysInTheNeighbourhoodOfItsPick) {
  struct Case {
    int x, y, hoverX, hoverY, state;
    bool stays;
  } const cases[] = {
      {200, 200, 200, 200, 0, true},
      {200 + 102, 200, 200, 200, 0, true},    // 87 + 15 sideways
      {200 + 103, 200, 200, 200, 0, false},
      {200, 210, 200, 200, 0, false},         // more than 9 down
      {200, 191, 200, 200, 0, true},
      {-99, 200, -99, 200, 0, false},         // no anchor
      {400, 300, 200, 200, 1, true},          // over the day list in a split state
      {700, 300, 200, 200, 1, false},         // right of the list
      {300, 40, 300, 40, 1, true},            // a title picture's box: a small area below it
      {300, 70, 300, 40, 1, false},
      {280, 40, 300, 40, 1, false},
  };
  for (const Case& c : cases) {
    // Packs the point into one number that is different for each row, such as 302200 for (302,
    // 200).
    SCOPED_TRACE(c.x * 1000 + c.y);
    EXPECT_EQ(DetailBoxStays(c.x, c.y, c.hoverX, c.hoverY, c.state, 300, 100, 630, 1.0, 1.0), c.stays);
  }
}

TEST(DetailBoxHints, TheFirstIconWhoseZoneHoldsXGivesTheHint) {
  // The edges of a day list running from 300 to 630. The first two rows sit on either side of a
  // zone boundary: x 533 is still delete, x 534 is already new.
  const int L = 300, R = 630;
  struct Case {
    int x;
    bool compact, log;
    TStripIcon icon;
  } const cases[] = {
      {R - 97, false, false, TStripIcon::kDelete},
      {R - 96, false, false, TStripIcon::kNew},
      {R - 100, false, true, TStripIcon::kNone},  // no delete icon in the log
      {L + 80, false, false, TStripIcon::kZip},
      {R - 10, true, false, TStripIcon::kZip},
      {R - 70, false, false, TStripIcon::kClone},
      {R - 55, false, false, TStripIcon::kStrike},
      {R - 40, false, false, TStripIcon::kColours},
      {R - 20, false, false, TStripIcon::kHighlight},
      {R - 16, false, false, TStripIcon::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(StripIconAt(c.x, L, R, c.compact, c.log), c.icon);
  }
  EXPECT_EQ(StripIconHintText(TStripIcon::kDelete), 2009);
  // An icon without a hint gives text number 0.
  EXPECT_EQ(StripIconHintText(TStripIcon::kNew), 0);
}

TEST(DetailBoxClick, TheSummaryLineChoosesTheFieldAndTheTextTheCaret) {
  TDetailText t;
  t.HasSummary = true;
  t.HasProject = true;
  EXPECT_EQ(DetailCaretAt(t, 3, 20).Field, 4);
  EXPECT_EQ(DetailCaretAt(t, 3, 20).Caret, 0);
  t.HasProject = false;
  t.HasSecondPerson = true;
  EXPECT_EQ(DetailCaretAt(t, 3, 20).Field, 10);
  // Below the summary: the summary, its line break, the blank line and its
  // line break are left out.
  EXPECT_EQ(DetailCaretAt(t, 30, 20).Field, 11);
  // With a summary of 20 characters, the breaks and the blank line take 5 more, so position 30
  // becomes 30 - 20 - 5 = 5.
  EXPECT_EQ(DetailCaretAt(t, 30, 20).Caret, 5);
  t.HasSummary = false;
  // Without a summary nothing is subtracted, and the length of 20 passed in has no effect.
  EXPECT_EQ(DetailCaretAt(t, 7, 20).Caret, 7);
}

TEventRecord Item(int begin, int end, char type, const std::string& text) {
  TEventRecord rec;
  ClearEventRecord(rec);
  // The record keeps its days in 16 bits, so the day numbers passed in must fit that range.
  rec.BeginDate = int16_t(begin);
  rec.EndDate = int16_t(end);
  rec.EventType = type;
  rec.Owner = "JS";
  rec.Description[0] = text;
  rec.EntryDate = int16_t(begin - 10);
  rec.EntryTime = 915;
  return rec;
}

class DetailTextTest : public testing::Test {
 protected:
  void SetUp() override {
    InitMainConfig();
    MainConfig.EmployeeInitials[0] = "ABC";
    // Event type codes count from 1 and the name table from 0, hence the - 1 here and in TearDown.
    Tables.EventTypeNames[etLongNote - 1] = "Work clock";
    State.SelectedDay = day_;
    path_ = platform::DataFilePath(dir_.str(), "SCHED.DAF");
  }
  void TearDown() override {
    // This also ends the log mode that a test may have switched on.
    State = TStartupState{};
    MainConfig = TMainConfig{};
    Tables.EventTypeNames[etLongNote - 1] = "";
  }
  int32_t Add(const TEventRecord& rec) {
    int32_t n = 0;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(AppendCalRecordFrom(path_, rec, "TEST", n).ok());
    return n;
  }
  test::TempDir dir_;
  int32_t day_ = DayNumberOfDate(2024, 3, 15);
  std::string path_;
};

TEST_F(DetailTextTest, TagLinesAreLeftOutAndAnEmptyFirstLineShowsNothing) {
  TEventRecord rec = Item(day_, day_, 'M', "Staff meeting");
  rec.Description[1] = "<ABC my own note";
  rec.Description[2] = "Room 4";
  rec.ItemFlags = 1;
  const int32_t n = Add(rec);
  TEventRecord empty = Item(day_, day_, 'M', "");
  empty.Description[1] = "second line only";
  const int32_t m = Add(empty);
  // Filled after both appends, so the check at the end concerns only what EventDetailText does to
  // the buffer.
  Records.EventRec.Description[0] = "the buffer";

  TDetailText t;
  ASSERT_TRUE(EventDetailText(path_, n, false, day_, t));
  EXPECT_EQ(t.Lines, (std::vector<std::string>{"Staff meeting", "Room 4"}));
  EXPECT_TRUE(t.Highlighted);
  EXPECT_FALSE(EventDetailText(path_, m, false, day_, t));
  // The shared event buffer is left as it was.
  EXPECT_EQ(Records.EventRec.Description[0].str(), "the buffer");
}

TEST_F(DetailTextTest, ALongNoteShowsItsCompanionOnlyWhenTheNextRecordIsIt) {
  State.LogMode = true;
  TEventRecord clock = Item(day_, day_, 'W', "clocked in");
  clock.BeginTime = 800;
  const int32_t n = Add(clock);
  // Keeps the day, time, type and owner of the first record; only the mark and the text differ.
  TEventRecord companion = clock;
  companion.BillMark = '2';
  companion.Description[0] = "second half";
  // The companion is looked for in the very next record, so the test means something only if the
  // numbers are consecutive.
  ASSERT_EQ(Add(companion), n + 1);
  TEventRecord other = Item(day_, day_, 'W', "someone else's");
  other.Owner = "CD";
  const int32_t k = Add(other);
  // Directly follows record k but has another type and owner and no mark '2', so its text must not
  // be joined on.
  TEventRecord stranger = Item(day_, day_, 'M', "not a companion");
  ASSERT_EQ(Add(stranger), k + 1);

  TDetailText t;
  ASSERT_TRUE(EventDetailText(path_, n, true, day_, t));
  // Calling back() on an empty vector is undefined, so the test stops here first.
  ASSERT_FALSE(t.Lines.empty());
  EXPECT_EQ(t.Lines.back(), "second half");
  ASSERT_TRUE(EventDetailText(path_, k, true, day_, t));
  EXPECT_EQ(t.Lines.back(), "someone else's");
}

}  // namespace
}  // namespace calvenor
