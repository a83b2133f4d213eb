#include "screens/repaint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/texts.h"
#include "platform/scaling.h"
#include "tests/support/programdir.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

// The final state of every name the rules touch.
std::map<std::string, TItemState> Final(const std::vector<TItemRule>& rules) {
  std::map<std::string, TItemState> out;
  for (const TItemRule& r : rules) {
    if (r.State.Visible) out[r.Name].Visible = r.State.Visible;
    if (r.State.Enabled) out[r.Name].Enabled = r.State.Enabled;
  }
  return out;
}

TEST(Repaint, GridLinesPerScreenState) {
  struct Case {
    int state;
    size_t lines;
    TBounds memo;
    int cellWidth, cellHeight;
    TDesignLine someLine;
  } cases[] = {
      {0, 12, {184, 378, 446, 54}, 90, 58, {93, 87, 93, 432}},
      {1, 13, {284, 352, 346, 80}, 40, 58, {123, 87, 123, 377}},
      {2, 14, {284, 352, 346, 80}, 40, 44, {43, 87, 43, 351}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const TGridPlan g = GridPlan(c.state);
    EXPECT_EQ(g.Lines.size(), c.lines);
    EXPECT_EQ(g.MemoBox, c.memo);
    EXPECT_EQ(g.CellWidth, c.cellWidth);
    EXPECT_EQ(g.CellHeight, c.cellHeight);
    EXPECT_EQ(g.DayList, c.state > 0);
    EXPECT_NE(std::find(g.Lines.begin(), g.Lines.end(), c.someLine), g.Lines.end());
    // Every line lies inside the frame.
    for (const TDesignLine& l : g.Lines) {
      EXPECT_GE(std::min(l.X1, l.X2), 3);
      EXPECT_LE(std::max(l.X1, l.X2), 631);
      EXPECT_GE(std::min(l.Y1, l.Y2), 26);
      EXPECT_LE(std::max(l.Y1, l.Y2), 433);
    }
  }
}

TEST(Repaint, HeaderControlsAndTheWideHeader) {
  struct Case {
    const char* name;
    THeaderInput in;
    bool wide;
    TBounds up, down;
  } cases[] = {
      // The clock (at 794 - 58 - 52 = 684) after the toolbar's end (680 and a
      // gap of 4): from 794 pixels the top row takes the today button and
      // the clock.
      {"793 wide", {1, 1, 1, 1, 1, 793, 0, false}, false, {5, 28, 19, 14}, {5, 54, 19, 14}},
      {"794 wide", {1, 1, 1, 1, 1, 794, 0, false}, true, {5, 28, 19, 14}, {5, 54, 19, 14}},
      {"split state", {1, 1, 1, 1, 1, 640, 1, false}, false, {262, 379, 19, 14}, {262, 417, 19, 14}},
      {"twice the size", {2, 2, 2, 1, 1, 1280, 2, false}, true, {524, 618, 38, 28}, {524, 670, 38, 28}},
      {"compact", {1, 1, 1, 1, 1, 600, 1, true}, false, {262, 379, 19, 14}, {262, 417, 19, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const THeaderLayout h = HeaderLayout(c.in);
    EXPECT_EQ(h.WideHeader, c.wide);
    EXPECT_EQ(h.TodayBtnVisible, !c.wide);
    EXPECT_EQ(h.TopTodayBtnVisible, c.wide);
    EXPECT_EQ(h.TimeBoxVisible, !c.wide && !c.in.Compact);
    EXPECT_EQ(h.TopTimeLblVisible, c.wide && !c.in.Compact);
    EXPECT_EQ(h.UpBtn, c.up);
    EXPECT_EQ(h.DownBtn, c.down);
    // The two small buttons sit between the arrows, side by side.
    EXPECT_EQ(h.smClndrBtn.Left, h.UpBtn.Left);
    EXPECT_EQ(h.GoToBtn.Left + h.GoToBtn.Width, h.UpBtn.Left + h.UpBtn.Width);
    EXPECT_GT(h.smClndrBtn.Top, h.UpBtn.Top);
    EXPECT_LT(h.smClndrBtn.Top + h.smClndrBtn.Height, h.DownBtn.Top + h.DownBtn.Height);
    // The today button ends 12 design units from the right edge.
    EXPECT_EQ(h.TodayBtn.Left + h.TodayBtn.Width, c.in.DeskWidth - platform::RoundHalfEven(c.in.SX * 12));
  }
}

// The edit and to-do buttons follow the toolbar's fixed row wherever the
// window is wide enough for the row: the clock and the today button go up to
// the top row only where they leave the buttons their place (in an 800 x 600
// screen's window the clock stood over them and they were hidden). Not in a
// window narrower than the row, nor in the compact layout.
TEST(Repaint, TheEditAndToDoButtonsShowWhereTheToolbarHasRoom) {
  struct Case {
    THeaderInput in;
    bool shown;
  } cases[] = {
      {{1, 1, 1, 1, 1, 642, 0, false}, false}, {{1, 1, 1, 1, 1, 690, 0, false}, true},
      {{1, 1, 1, 1, 1, 760, 1, false}, true},  {{2, 2, 2, 1, 1, 1282, 2, false}, true},
      {{790.0 / 640, 1, 1, 1, 1, 790, 1, false}, true},
      {{1, 1, 1, 1, 1, 700, 1, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.DeskWidth);
    const THeaderLayout h = HeaderLayout(c.in);
    const TToolEnd e = ToolbarEndButtons(h, c.in.DeskWidth, c.in.Compact);
    EXPECT_EQ(e.Visible, c.shown);
    // Right of the stopwatch button (607, 23 wide), side by side.
    EXPECT_GE(e.OldBtn.Left, 607 + 23);
    EXPECT_EQ(e.ToDoBtn.Left, e.OldBtn.Left + e.OldBtn.Width + 2);
    if (e.Visible && h.TopTimeLblVisible) {
      EXPECT_LT(e.ToDoBtn.Left + e.ToDoBtn.Width, h.TopTimeLbl.Left);
    }
  }
  // Every window from the row's width on, scaled as the window is.
  for (int width = 684; width <= 2560; width += 2) {
    THeaderInput in;
    in.SX = in.SY = width / 640.0;
    in.DeskWidth = width;
    const THeaderLayout h = HeaderLayout(in);
    const TToolEnd e = ToolbarEndButtons(h, width, false);
    ASSERT_TRUE(e.Visible) << width;
    if (h.TopTimeLblVisible) {
      ASSERT_LT(e.ToDoBtn.Left + e.ToDoBtn.Width, h.TopTimeLbl.Left) << width;
    }
  }
}

TEST(Repaint, CompactControlSet) {
  const auto places = CompactControlPlaces(400, 0);
  std::map<std::string, TBounds> at;
  for (const TCompactPlace& p : places) at[p.Name] = p.Bounds;
  EXPECT_EQ(at["TopTodayBtn"], (TBounds{0, 1, 35, 22}));
  EXPECT_EQ(at["ExitBtn"], (TBounds{370, 1, 23, 22}));
  EXPECT_EQ(at["QuickLocate"], (TBounds{129, 2, 60, 20}));
  // A narrow window leaves the quick locate what is left before Exit.
  for (const TCompactPlace& p : CompactControlPlaces(200, 0)) {
    if (std::string(p.Name) == "QuickLocate") {
      EXPECT_EQ(p.Bounds.Width, 200 - 30 - 129);
    }
  }
}

TEST(Repaint, EmptyAreaBelowTheDayList) {
  const TBounds list{300, 100, 340, 200};
  EXPECT_EQ(EmptyDayListArea(list, true, false, 3, 15), (TBounds{301, 150, 340, 150}));
  EXPECT_FALSE(EmptyDayListArea(list, true, false, 13, 15)) << "the lines fill the list: 13 x 15 + 5 = 200";
  EXPECT_TRUE(EmptyDayListArea(list, true, false, 12, 15));
  EXPECT_FALSE(EmptyDayListArea(list, false, false, 0, 15)) << "hidden list";
  EXPECT_FALSE(EmptyDayListArea(list, true, true, 0, 15)) << "free-time mode";
}

class RepaintTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    test::InstallProgramFiles(dir_.path(), false);
    ASSERT_TRUE(LoadTexts(dir_.path() / "NOTICES.TXT"));
  }
  test::TempDir dir_;
};

TEST_F(RepaintTexts, SlowPaintWarningOnlyWhenStrictlyLonger) {
  EXPECT_EQ(SlowPaintWarning(4, 4, 0, "/data"), "") << "exactly the limit";
  EXPECT_EQ(SlowPaintWarning(5, 4, 0, "/data"), GetText(1799) + GetText(1800) + GetText(1801));
  EXPECT_EQ(SlowPaintWarning(5, 4, 2, "/data"),
            GetText(1769) + GetText(1770) + GetText(1771) + "/data" + GetText(1772));
}

TEST_F(RepaintTexts, DayListHeaderByModeAndFilter) {
  EXPECT_EQ(DayListHeaderText(false, false, false), GetText(1851));
  EXPECT_EQ(DayListHeaderText(false, false, true), GetText(1852) + std::string(30, ' '));
  EXPECT_EQ(DayListHeaderText(false, true, false), GetText(1855));
  EXPECT_EQ(DayListHeaderText(true, true, true), GetText(1854) + std::string(30, ' '));
  EXPECT_EQ(PartitionHintText(0), 1941);
  EXPECT_EQ(PartitionHintText(1), 1963);
  EXPECT_EQ(PartitionHintText(2), 1942);
}

TEST(Repaint, VisibilityRulesKeepDateButtonsHiddenAndRestrictEditing) {
  TVisibilityInput in;
  in.ShowDateButtons = false;
  auto f = Final(VisibilityRules(in));
  EXPECT_FALSE(*f["GoToBtn"].Visible);
  EXPECT_FALSE(*f["smClndrBtn"].Visible);
  EXPECT_TRUE(*f["UpBtn"].Visible) << "the month arrows stay";

  in = {};
  in.CalendarPrinting = true;
  f = Final(VisibilityRules(in));
  EXPECT_FALSE(*f["memoBox"].Visible);
  EXPECT_FALSE(f["UpBtn"].Visible.has_value()) << "not shown again while printing";

  in = {};
  in.WorkClockView = true;  // not the main user
  f = Final(VisibilityRules(in));
  EXPECT_FALSE(*f["NewBtn"].Visible);
  EXPECT_FALSE(*f["EditMoveEvents"].Visible);
  EXPECT_FALSE(*f["PopMenu"].Visible);
  in.MainUser = true;
  f = Final(VisibilityRules(in));
  EXPECT_TRUE(*f["NewBtn"].Visible);
  EXPECT_TRUE(*f["PopMenu"].Visible);
}

}  // namespace
}  // namespace calvenor
