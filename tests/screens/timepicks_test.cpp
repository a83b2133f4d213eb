#include "screens/timepicks.h"

#include <gtest/gtest.h>

namespace calvenor {
namespace {

// A band point p pixels into the band (off = p + 1 at scale 1), 14 pixels an
// hour.
TEST(TimePicks, BandPointsSnapToTheSlotAndTheLastSlotGivesTheFullHour) {
  struct Case {
    int off;
    int slot;
    bool exact;
    int time;
  } const cases[] = {
      {14, 15, false, 100},    // 13 pixels in: 55.7 minutes, the next full hour
      {14, 15, true, 100},     // that test comes first, also for the exact minute
      {13, 15, false, 45},     // 12 pixels in: 51.4 minutes
      {13, 15, true, 51},
      {7, 15, false, 15},      // 6 pixels in: 25.7 minutes
      {7, 15, true, 25},
      {7, 10, false, 20},      // the partition's 10 minutes
      {127, 15, false, 900},   // the start of 9:00
      {141, 15, false, 1000},
      {-1, 15, false, 0},      // left of the band
      {337, 15, false, 0},     // right of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.off);
    EXPECT_EQ(BandTimeAt(c.off, 1.0, c.slot, c.exact), c.time);
  }
}

TEST(TimePicks, TheBandsRightHalfIsSqueezedAndItsEdgesAreIncluded) {
  EXPECT_EQ(BandOffset(400, 1.0, 291, 459, 168), 109);
  EXPECT_EQ(BandOffset(500, 1.0, 291, 459, 168), 209);  // 2 x 41 / 168 rounds to 0
  EXPECT_EQ(BandOffset(627, 1.0, 291, 459, 168), 334);
  EXPECT_EQ(BandOffset(200, 1.0, 7, 175, 175), 193);
  EXPECT_TRUE(OnHourBand(291, 79, 1.0, 1.0));
  EXPECT_TRUE(OnHourBand(627, 86, 1.0, 1.0));
  EXPECT_FALSE(OnHourBand(290, 80, 1.0, 1.0));
  EXPECT_FALSE(OnHourBand(300, 87, 1.0, 1.0));
  EXPECT_EQ(SlotMinutesFor(0, 10), 15);
  EXPECT_EQ(SlotMinutesFor(1, 10), 10);
  EXPECT_EQ(SlotMinutesFor(1, 30), 15);
}

TEST(TimePicks, MinutesCarryAcrossTheHour) {
  EXPECT_EQ(AddMinutesHHMM(958, 4), 1002);
  EXPECT_EQ(AddMinutesHHMM(1059, 1), 1100);
  EXPECT_EQ(AddMinutesHHMM(900, -1), 859);
  // The look-up window of a time pick: one band pixel is 60 / 14 minutes.
  EXPECT_EQ(LookUpEnd(958, 1.0), 1002);
  EXPECT_EQ(LookUpEnd(900, 1.0), 904);
  EXPECT_EQ(LookUpEnd(2358, 1.0), 2402);
}

TEST(TimePicks, TheHourGridOfTheSelectedCellGivesSixHoursARow) {
  struct Case {
    int x, y, column, row, state;
    int time;
  } const cases[] = {
      {48, 106, 0, 0, 1, 900},     // 9 hours in, first row
      {50, 106, 0, 0, 1, 930},     // half a slot of four pixels
      {50, 115, 0, 0, 1, 1530},    // second row: from 6:00
      {88, 106, 1, 0, 1, 900},     // the next column
      {48, 108, 0, 0, 2, 1500},    // state 2 begins at 6:00
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 1000 + c.y);
    int ox = 0, oy = 0;
    EXPECT_EQ(HourGridTime(c.x, c.y, c.column, c.row, 58, c.state, 15, 1.0, 1.0, ox, oy), c.time);
  }
}

TEST(TimePicks, CellLinesCountFromTheCellTop) {
  EXPECT_EQ(MonthCellLine(81, 58, 100, 1.0), 0);
  EXPECT_EQ(MonthCellLine(102, 58, 100, 1.0), 2);
  EXPECT_EQ(MonthCellLine(81 + 58 + 21, 58, 100, 1.0), 2);  // the next row
  // Smaller cell text holds more lines: the eighth event line is line 9.
  EXPECT_EQ(MonthCellLine(81 + 56, 58, 55, 1.0), 8);
}

}  // namespace
}  // namespace calvenor
