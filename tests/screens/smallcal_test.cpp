/*
 * Checks the layout and painting of the small month calendars, and with them the day marker and
 * the hint strip of the same screen. The code under test reads its settings from program-wide
 * variables such as PersonalConfig, State, Layout and ScaleX, so a test sets those first, then
 * calls LayoutSmallCalendar and looks at the result or hands it to PaintSmallCalendar. The layout
 * holds the month, the day cells and the bounds, and has to be made again after a setting changes.
 * Painting is checked through recorded text output, or saved as pictures that a person can look
 * at.
 */
#include "screens/smallcal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/eventtypes.h"
#include "platform/graphics.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

// Puts the shared settings into a known state before a test and clears them after it, so a test
// body may change them freely without putting them back.
class SmallCalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here ends SetUp and gtest skips the test body, so no test runs without its
    // texts. TearDown still runs.
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    Reset();
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m) Tables.MonthAbbrevs[size_t(m)] = months[m];
    const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int d = 0; d < 7; ++d) Tables.DayNames[size_t(d)] = days[d];
  }
  void TearDown() override { Reset(); }
  // Also called between the cases of a table. It puts the scales back to their defaults too, so a
  // test that needs a larger window must set them after this call. The names in Tables stay as
  // SetUp filled them.
  void Reset() {
    PersonalConfig = TPersonalConfig{};
    Switches = TSwitchFlags{};
    Layout = TLayoutVars{};
    State.CompactMode = false;
    State.LogMode = false;
    GenLedgerMode = false;
    ScaleX = 1.0;
  }
  static int32_t Day(int y, int m, int d) { return DayNumberOfDate(y, m, d); }
};

TEST_F(SmallCalTest, NeighbourMonthsAcrossYearsAndTheYearWindow) {
  // Month and Year are expected even where Visible is false: the month before January 1985 is
  // still worked out as 12/1984, and only the flag says that it is outside the years 1985 to 2070.
  struct Case { int32_t selected; TSmallCal which; int month, year; bool visible; } cases[] = {
      {Day(2026, 1, 15), TSmallCal::kLast, 12, 2025, true},
      {Day(2026, 12, 15), TSmallCal::kNext, 1, 2027, true},
      {Day(1999, 12, 1), TSmallCal::kNext, 1, 2000, true},   // 99 to 00
      {Day(2000, 1, 1), TSmallCal::kLast, 12, 1999, true},   // 00 to 99
      {Day(1985, 1, 10), TSmallCal::kLast, 12, 1984, false}, // before the first year kept
      {Day(2070, 12, 10), TSmallCal::kNext, 1, 2071, false}, // after the last
      {Day(1985, 2, 10), TSmallCal::kLast, 1, 1985, true},
      {Day(2070, 12, 31), TSmallCal::kLast, 11, 2070, true},
      {Day(2026, 5, 4), TSmallCal::kThis, 5, 2026, true},
  };
  for (const Case& c : cases) {
    TSmallCalendar cal = LayoutSmallCalendar(c.which, c.selected, 100);
    EXPECT_EQ(cal.Month, c.month) << c.selected;
    EXPECT_EQ(cal.Year, c.year) << c.selected;
    EXPECT_EQ(cal.Visible, c.visible) << c.selected;
  }
}

TEST_F(SmallCalTest, DayMatrixFollowsTheWeekStart) {
  // August 2026 begins on a Saturday: the last column of a Sunday-first
  // week, so the month fills six rows.
  TSmallCalendar cal = LayoutSmallCalendar(TSmallCal::kThis, Day(2026, 8, 3), 0);
  // DayAt takes the column, then the row, both from 0. With the 1st in column 6, the 31st is cell
  // 6 + 30 = 36, which is row 5, column 1.
  EXPECT_EQ(cal.DayAt(6, 0), 1);
  EXPECT_EQ(cal.DayAt(0, 1), 2);
  EXPECT_EQ(cal.DayAt(1, 5), 31);
  // A cell before the 1st holds 0, not a day of the month before.
  EXPECT_EQ(cal.DayAt(0, 0), 0);
  PersonalConfig.WeekStartsMonday = 1;
  // The same month is laid out again under the new week start. Saturday is now column 5, so the
  // 31st is cell 5 + 30 = 35: row 5, column 0.
  cal = LayoutSmallCalendar(TSmallCal::kThis, Day(2026, 8, 3), 0);
  EXPECT_EQ(cal.DayAt(5, 0), 1);
  EXPECT_EQ(cal.DayAt(0, 5), 31);
}

TEST_F(SmallCalTest, PlacesPerStateAndCompactHeight) {
  // The wanted bounds are left, top, width and height. In the compact window the three calendars
  // stand 55 pixels apart, at 102, 157 and 212. With a height limit of 220 this month and the next
  // move up one place, to 102 and 157, but in log mode this month stays at 157.
  struct Case { int state; bool compact; int ch; bool log; TSmallCal which; TBounds want; } cases[] = {
      {0, false, 0, false, TSmallCal::kLast, {31, 28, 90, 41}},
      {0, false, 0, false, TSmallCal::kNext, {120, 28, 79, 41}},
      {1, false, 0, false, TSmallCal::kLast, {87, 379, 90, 53}},
      {2, false, 0, false, TSmallCal::kNext, {176, 309, 79, 41}},
      {1, true, 300, false, TSmallCal::kThis, {2, 157, 90, 53}},
      {1, true, 220, false, TSmallCal::kThis, {2, 102, 90, 53}},
      {1, true, 220, true, TSmallCal::kThis, {2, 157, 90, 53}},
      {1, true, 300, false, TSmallCal::kLast, {2, 102, 90, 53}},
      {1, true, 300, false, TSmallCal::kNext, {2, 212, 90, 53}},
      {1, true, 220, false, TSmallCal::kNext, {2, 157, 90, 53}},
  };
  for (const Case& c : cases) {
    // Without this, settings from the case before would carry over, as a case sets only four of
    // them.
    Reset();
    PersonalConfig.ScreenState = uint8_t(c.state);
    PersonalConfig.ScreenHeightLimit = int16_t(c.ch);
    State.CompactMode = c.compact;
    State.LogMode = c.log;
    TSmallCalendar cal = LayoutSmallCalendar(c.which, Day(2026, 5, 4), 100);
    EXPECT_EQ(cal.Bounds, c.want) << c.state << " " << c.ch << " " << int(c.which) << ": " << cal.Bounds.Left
                                  << "," << cal.Bounds.Top << "," << cal.Bounds.Width << "," << cal.Bounds.Height;
  }
}

TEST_F(SmallCalTest, DayOfYearAndWhereNoNumberIsWritten) {
  EXPECT_EQ(DayOfYearText(Day(2026, 1, 1)), "1");
  EXPECT_EQ(DayOfYearText(Day(2026, 12, 31)), "365");
  EXPECT_EQ(DayOfYearText(Day(2024, 12, 31)), "366");
  platform::TBitmap bmp;
  bmp.SetSize(200, 200);
  platform::TCanvas& c = *bmp.Canvas();
  PersonalConfig.ScreenState = 1;
  EXPECT_TRUE(PaintDayMarker(c, Day(2026, 3, 1), 1, 1, 40, 61, false));
  EXPECT_TRUE(PaintDayMarker(c, Day(2026, 3, 1), 1, 1, 40, 61, true));  // a picture, not in the squares
  PersonalConfig.PicsInSquares = 1;
  // The flag for a picture holds back the number only together with PicsInSquares; the call
  // before, with the setting at 0, still wrote it.
  EXPECT_FALSE(PaintDayMarker(c, Day(2026, 3, 1), 1, 1, 40, 61, true));
  PersonalConfig.PicsInSquares = 0;
  PersonalConfig.ScreenState = 0;
  // PicsInSquares is back at 0, so this call differs from the one that succeeded above only in the
  // screen state.
  EXPECT_FALSE(PaintDayMarker(c, Day(2026, 3, 1), 1, 1, 40, 61, true));
  State.LogMode = true;
  EXPECT_FALSE(PaintDayMarker(c, Day(2026, 3, 1), 1, 1, 40, 61, false));
}

TEST_F(SmallCalTest, HintStripOnlyInTheSplitStates) {
  platform::TBitmap bmp;
  bmp.SetSize(640, 480);
  platform::TCanvas& c = *bmp.Canvas();
  // States 1 and 2 draw the strip. The last three cases each turn on one condition alone, and each
  // is enough to suppress it.
  struct Case { int state; bool ledger, fixed, printing, drawn; } cases[] = {
      {0, false, false, false, false}, {1, false, false, false, true}, {2, false, false, false, true},
      {1, true, false, false, false},  {1, false, true, false, false}, {2, false, false, true, false},
  };
  for (const Case& k : cases) {
    PersonalConfig.ScreenState = uint8_t(k.state);
    PersonalConfig.ShowSideCalendars = k.fixed;
    GenLedgerMode = k.ledger;
    EXPECT_EQ(DrawHintStrip(c, 61, k.printing), k.drawn) << k.state << k.ledger << k.fixed << k.printing;
  }
}

TEST_F(SmallCalTest, PictureOfTheSplitStateCalendarsAndHintStrip) {
  PersonalConfig.ScreenState = 1;
  PersonalConfig.BackColor = platform::RGB(255, 255, 255);
  PersonalConfig.GridColor = platform::RGB(0, 0, 128);
  PersonalConfig.MemoColor = platform::RGB(200, 210, 230);
  PersonalConfig.FrameColor = platform::RGB(60, 60, 60);
  PersonalConfig.EuroTimes = 1;
  // All four scales go up together, and the bitmap matches: 800 by 600 is 640 by 480 times 1.25.
  ScaleX = 1.25;
  Layout.ScaleY = 1.25;
  Layout.SmallCalendarScale = 1.25;
  Layout.WindowFontScale = 1.25;
  platform::TBitmap bmp;
  bmp.SetSize(800, 600);
  platform::TCanvas& c = *bmp.Canvas();
  c.Brush()->SetColor(platform::RGB(255, 255, 255));
  c.FillRect({0, 0, 800, 600});
  // The hint strip shows while the side calendars are hidden.
  ASSERT_TRUE(DrawHintStrip(c, 58, false));
  EXPECT_TRUE(bmp.SaveToFile(test::TestImagePath("hintstrip-split.png").string()));
  // Drawn before the calendars, which are then copied on top. The bitmap is not cleared after the
  // first picture.
  FrameSmallCalendars(c);
  const int32_t day = Day(2026, 5, 14);
  for (TSmallCal which : {TSmallCal::kLast, TSmallCal::kNext}) {
    TSmallCalendar cal = LayoutSmallCalendar(which, day, 0);
    platform::TBitmap img;
    // Each calendar is painted into an image of its own size, from that image's corner; its place
    // on the screen comes in only with the Draw call.
    img.SetSize(cal.Bounds.Width, cal.Bounds.Height);
    PaintSmallCalendar(*img.Canvas(), cal, day);
    c.Draw(cal.Bounds.Left, cal.Bounds.Top, img);
  }
  EXPECT_TRUE(bmp.SaveToFile(test::TestImagePath("smallcal-split.png").string()));
}

// The digits grow with the calendar: at the design size 4 points, on a
// window three times as large 11 points, not dots in wide rows.
TEST_F(SmallCalTest, DigitsGrowWithTheCalendar) {
  for (const auto& [scale, points] : {std::pair{1.0, 4}, std::pair{3.0, 11}}) {
    ScaleX = scale;
    Layout.ScaleY = scale;
    Layout.SmallCalendarScale = scale;
    const int32_t day = DayNumberOfDate(2024, 3, 15);
    const TSmallCalendar cal = LayoutSmallCalendar(TSmallCal::kLast, day, 0);
    platform::TBitmap bmp(std::max(1, cal.Bounds.Width), std::max(1, cal.Bounds.Height));
    platform::TCanvas& c = *bmp.Canvas();
    // Must be on before painting, since the loop below reads the recorded text calls and not the
    // pixels.
    c.SetRecording(true);
    PaintSmallCalendar(c, cal, day);
    int digits = 0;
    for (const platform::TDrawRecord& r : c.Records())
      if (r.Op == platform::TDrawOp::TextOut && r.Text == "15") {
        EXPECT_EQ(r.FontSize, points) << scale;
        ++digits;
      }
    // Makes sure the size check above ran: with no "15" recorded, the loop would pass without
    // testing anything.
    EXPECT_EQ(digits, 1);
  }
}

// The compact window's calendars grow taller than wide: their digits grow
// only as far as two of them still fit a day's column with room between,
// smaller than the design size where that is too wide, in "arial" where its
// digits fit at a larger size than the fixed-pitch ones. The Saturday
// column's dates end inside the 81 pixels left of the compact window's day
// list.
TEST_F(SmallCalTest, GrownDigitsStayInTheirColumns) {
  // sx scales the width, k the height and the calendar. Where k is larger than sx the calendar is
  // taller than wide, and the column width is what limits the digits.
  for (const auto& [compact, sx, k, fontScale] :
       {std::tuple{false, 1.0, 1.0, 1.0}, std::tuple{true, 1.0, 2.09, 1.0}, std::tuple{false, 3.0, 3.0, 1.0},
        std::tuple{true, 1.0, 3.27, 0.81}, std::tuple{true, 1.0, 3.27, 1.3}}) {
    const ScopedRestore compactMode(State.CompactMode, compact);
    Switches.FontScale = fontScale;
    ScaleX = sx;
    Layout.ScaleY = k;
    Layout.SmallCalendarScale = k;
    const int32_t day = DayNumberOfDate(2024, 3, 15);
    const TSmallCalendar cal = LayoutSmallCalendar(TSmallCal::kThis, day, 0);
    platform::TBitmap bmp(std::max(1, cal.Bounds.Width), std::max(1, cal.Bounds.Height));
    platform::TCanvas& c = *bmp.Canvas();
    c.SetRecording(true);
    PaintSmallCalendar(c, cal, day);
    int widest = 0, fontSize = 0;
    std::string fontName;
    for (const platform::TDrawRecord& r : c.Records())
      if (r.Op == platform::TDrawOp::TextOut && r.Text == "30") {
        fontSize = r.FontSize;
        fontName = r.FontName;
      }
    // Zero means that no "30" was recorded, and the width measured below would then say nothing.
    ASSERT_GT(fontSize, 0) << compact;
    // The text is measured in the font recorded for the "30", as the canvas may hold another one
    // once painting is over.
    c.Font()->SetName(fontName);
    c.Font()->SetSize(fontSize);
    widest = c.TextWidth("30");
    // A day's column is 10 pixels at scale 1, and 2 are kept free: "30" may take 8 pixels there,
    // and 28 at scale 3.
    EXPECT_LE(widest, int(std::lround(10 * sx)) - 2) << compact << " " << k << ": " << fontSize << " points";
    if (compact) {
      // With a left edge of 2, as in the compact places above, 2 + 70 leaves 9 pixels for the
      // digits.
      EXPECT_LE(cal.Bounds.Left + 70 + widest, 81) << k;
    }
  }
}

}  // namespace
}  // namespace calvenor
