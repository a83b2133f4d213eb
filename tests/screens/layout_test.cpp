#include "screens/layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cards.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/shared.h"
#include "core/switches.h"
#include "events/eventtypes.h"
#include "events/schdedit.h"
#include "screens/mainscrn.h"

namespace calvenor {
namespace {

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Layout = TLayoutVars{};
    // The forms' area as the window's start sets it (no larger fonts).
    EditorOpener.FormAreaWidth = 636;
    EditorOpener.FormAreaHeight = 465;
    PersonalConfig = TPersonalConfig{};
    Switches = TSwitchFlags{};
    State.CompactMode = false;
    State.LogMode = false;
    GenLedgerMode = false;
    Cards.CardFileKind = kProjectCards;
    ScaleX = 1.0;
    ScreenFontScale = 1.0;
  }
  void TearDown() override {
    SetUp();
    // The bounds the routines handed to the other windows, as a start finds them.
    const TStartupState fresh;
    State.DeskLeft = fresh.DeskLeft;
    State.DeskTop = fresh.DeskTop;
    State.DeskWidth = fresh.DeskWidth;
    State.DeskHeight = fresh.DeskHeight;
    State.FontHeightExtra = fresh.FontHeightExtra;
    State.FrameHeightExtra = fresh.FrameHeightExtra;
    const TEditorOpener opener;
    EditorOpener.FormAreaLeft = opener.FormAreaLeft;
    EditorOpener.FormAreaTop = opener.FormAreaTop;
    EditorOpener.FormAreaWidth = opener.FormAreaWidth;
    EditorOpener.FormAreaHeight = opener.FormAreaHeight;
  }

  // The start as the window does it: the scale from the window, then ticks
  // until the layout settles.
  TTrackResult Settle(TBounds w, int sw, int sh, TWinState st = TWinState::kNormal) {
    ComputeScaleFactors(w, st, sw, sh);
    TTrackResult r = TrackWindow(w, st, sw, sh, true, true);
    return r;
  }
};

TEST_F(LayoutTest, AspectFactorFollowsTheScreenProportion) {
  struct Case { int w, h; bool compact; double want; } cases[] = {
      {640, 480, false, 1.0},  {800, 600, false, 1.0},   {1024, 768, false, 1.0},
      {1000, 730, false, 1.0}, {1000, 770, false, 1.0},  {1280, 1024, false, 0.8 * 4 / 3},
      {1920, 1080, false, 0.5625 * 4 / 3}, {1280, 1024, true, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(AspectFactorFor(c.w, c.h, c.compact), c.want) << c.w << "x" << c.h;
}

TEST_F(LayoutTest, ScaleFactorsOverWindowSizes) {
  struct Case { TBounds win; int sw, sh; double scaleX, unclamped; int areaLeft, areaTop; } cases[] = {
      // The scale is the width without its 2-pixel border over 640.
      {{0, 0, 642, 480}, 800, 600, 1.0, 1.0, 2, 31},
      {{0, 0, 640, 480}, 800, 600, 1.0, 638 / 640.0, 2, 31},
      {{10, 20, 802, 600}, 800, 600, 1.25, 1.25, 93, 99},
      {{0, 0, 1922, 1080}, 1920, 1080, 3.0, 3.0, 643, 319},
      {{0, 0, 639, 480}, 800, 600, 1.0, 637 / 640.0, 2, 31},
      {{0, 0, 322, 240}, 800, 600, 1.0, 0.5, 2, 31},
  };
  for (const Case& c : cases) {
    SetUp();
    Layout.DeskLeft = c.win.Left;
    Layout.DeskTop = c.win.Top;
    Layout.DeskWidth = c.win.Width;
    Layout.DeskHeight = c.win.Height;
    ComputeScaleFactors(c.win, TWinState::kNormal, c.sw, c.sh);
    EXPECT_DOUBLE_EQ(ScaleX, c.scaleX) << c.win.Width;
    EXPECT_DOUBLE_EQ(Layout.ScaleXUnclamped, c.unclamped) << c.win.Width;
    EXPECT_DOUBLE_EQ(Layout.ScaleXApplied, c.scaleX);
    EXPECT_DOUBLE_EQ(Layout.ScaleY, Layout.AspectFactor * ScaleX);
    EXPECT_EQ(EditorOpener.FormAreaLeft, c.areaLeft) << c.win.Width;
    EXPECT_EQ(EditorOpener.FormAreaTop, c.areaTop) << c.win.Width;
  }
}

TEST_F(LayoutTest, TrackingKeepsTheDesignProportionAndGoesCompactBelow640) {
  struct Case {
    const char* name; TBounds win; int sw, sh; bool compact; TBounds want; double scaleY;
  } cases[] = {
      {"962 wide on a 1280 x 1024 screen", {0, 0, 962, 700}, 1280, 1024, false, {0, 0, 962, 776}, 1.6},
      {"640 wide is not compact", {5, 6, 640, 400}, 800, 600, false, {5, 6, 642, 488}, 1.0},
      {"639 wide is compact", {0, 0, 639, 500}, 800, 600, true, {0, 0, 639, 480}, 1.0},
      {"a small compact window keeps its size", {0, 0, 320, 240}, 800, 600, true, {0, 0, 320, 240}, 1.0},
      {"800 x 600 screen, full width", {0, 0, 800, 600}, 800, 600, false, {0, 0, 800, 600}, 798 / 640.0},
      {"1920 x 1080, cut to the screen", {0, 0, 1920, 1080}, 1920, 1080, false, {0, 0, 1920, 1080}, 0.75 * 1918 / 640},
  };
  for (const Case& c : cases) {
    SetUp();
    // The aspect of the screen is known from the start-up's first computation.
    Layout.AspectFactor = AspectFactorFor(c.sw, c.sh, false);
    TTrackResult r = Settle(c.win, c.sw, c.sh);
    EXPECT_TRUE(r.Applied) << c.name;
    EXPECT_EQ(State.CompactMode, c.compact) << c.name;
    EXPECT_EQ(r.Bounds, c.want) << c.name << ": " << r.Bounds.Width << "x" << r.Bounds.Height;
    EXPECT_NEAR(Layout.ScaleY, c.scaleY, 1e-9) << c.name;
    EXPECT_TRUE(r.WriteConfig) << c.name;
    EXPECT_EQ(PersonalConfig.MainWindowWidth, c.want.Width) << c.name;
    if (c.compact) {
      EXPECT_EQ(PersonalConfig.ScreenWidthLimit, c.win.Width) << c.name;
      EXPECT_EQ(PersonalConfig.ScreenHeightLimit, c.win.Height) << c.name;
      EXPECT_TRUE(r.Repaint) << c.name;
    }
    // The next tick with the window as it was set changes nothing and
    // writes nothing.
    TTrackResult idle = TrackWindow(r.Bounds, TWinState::kNormal, c.sw, c.sh, true, true);
    EXPECT_FALSE(idle.Applied) << c.name;
    EXPECT_FALSE(idle.WriteConfig) << c.name;
    EXPECT_FALSE(idle.Repaint) << c.name;
  }
}

// The bounds the layout stored are those the next start restores: laid out
// again, start after start, the window keeps its size (it grew by its border
// at every start).
TEST_F(LayoutTest, AWindowKeepsItsSizeStartAfterStart) {
  struct Case { TBounds first; int sw, sh; } cases[] = {
      {{319, 215, 642, 400}, 1280, 800},   // the window place of the Tools menu
      {{10, 20, 640, 480}, 800, 600},
      {{0, 0, 1000, 700}, 1280, 1024},
      {{2, 2, 1262, 757}, 1280, 800},
  };
  for (const Case& c : cases) {
    SetUp();
    Layout.AspectFactor = AspectFactorFor(c.sw, c.sh, false);
    const TBounds settled = Settle(c.first, c.sw, c.sh).Bounds;
    for (int start = 1; start <= 3; ++start) {
      SetUp();  // a new start: nothing tracked yet
      Layout.AspectFactor = AspectFactorFor(c.sw, c.sh, false);
      const TTrackResult r = Settle(settled, c.sw, c.sh);
      EXPECT_EQ(r.Bounds, settled) << c.first.Width << " at start " << start << ": " << r.Bounds.Width << "x"
                                   << r.Bounds.Height;
      EXPECT_EQ(PersonalConfig.MainWindowWidth, settled.Width);
      EXPECT_EQ(PersonalConfig.MainWindowHeight, settled.Height);
    }
  }
}

// The window kept at one start is restored at the next on another screen:
// fitted to the screen, it never shrinks; kept for a screen of another
// shape it grows to this screen's design proportion from the larger of its
// width and height (it stayed 1016 wide and lost height at every wider
// screen: 737, 696, 552).
TEST_F(LayoutTest, AWindowKeptForAnotherScreenIsFittedWithoutShrinking) {
  struct Screen { int w, h; TBounds want; } screens[] = {
      {1024, 768, {0, 0, 1024, 768}},   // the first start fills the screen
      {1280, 900, {0, 0, 1083, 768}},   // 1024 x 768 kept: as high, wider to the proportion
      {1920, 1080, {0, 0, 1353, 768}},
      {1366, 768, {0, 0, 1353, 768}},
      {1024, 768, {0, 0, 1024, 768}},   // cut to the smaller screen
      {1024, 768, {0, 0, 1024, 768}},   // and kept there
  };
  PersonalConfig.MainWindowWidth = 0;
  TBounds kept{0, 0, 1024, 768};
  for (const Screen& sc : screens) {
    SetUp();
    PersonalConfig.MainWindowLeft = int16_t(kept.Left);
    PersonalConfig.MainWindowTop = int16_t(kept.Top);
    PersonalConfig.MainWindowWidth = int16_t(kept.Width);
    PersonalConfig.MainWindowHeight = int16_t(kept.Height);
    TBounds w{1, 1, 640, 480};
    InitWindowLayout(2, w, sc.w, sc.h, {0, 0, sc.w, sc.h});
    const TBounds restored{Layout.DeskLeft, Layout.DeskTop, Layout.DeskWidth, Layout.DeskHeight};
    const TTrackResult r = Settle(restored, sc.w, sc.h);
    const std::string name = std::to_string(sc.w) + "x" + std::to_string(sc.h);
    ASSERT_TRUE(r.Applied) << name;
    EXPECT_EQ(r.Bounds, sc.want) << name << ": " << r.Bounds.Width << "x" << r.Bounds.Height;
    EXPECT_GE(r.Bounds.Width, restored.Width) << name;
    EXPECT_GE(r.Bounds.Height, restored.Height) << name;
    // A scale the window was painted at and no longer has is painted anew.
    EXPECT_EQ(r.Repaint, r.Bounds.Width != restored.Width) << name;
    // Settled: the next tick changes nothing.
    EXPECT_FALSE(TrackWindow(r.Bounds, TWinState::kNormal, sc.w, sc.h, true, true).Applied) << name;
    kept = {PersonalConfig.MainWindowLeft, PersonalConfig.MainWindowTop, PersonalConfig.MainWindowWidth,
            PersonalConfig.MainWindowHeight};
    EXPECT_EQ(kept, r.Bounds) << name;
  }
}

TEST_F(LayoutTest, DraggingTheBottomEdgeScalesFromTheHeight) {
  Settle({0, 0, 640, 480}, 800, 600);
  TTrackResult r = TrackWindow({0, 0, 642, 488}, TWinState::kNormal, 800, 600, true, true);
  EXPECT_FALSE(r.Applied);
  r = TrackWindow({0, 0, 642, 600}, TWinState::kNormal, 800, 600, true, true);
  ASSERT_TRUE(r.Applied);
  EXPECT_DOUBLE_EQ(ScaleX, 1.25);
  EXPECT_EQ(r.Bounds.Width, 800);
  EXPECT_TRUE(r.Repaint);
  EXPECT_TRUE(r.FullMenus);
}

// A window made narrower than 640 keeps the scale 1.0 also while it stays
// taller than the compact window's 480 (the window manager keeps the height
// it was dragged to): its height does not raise the scale, which would push
// the small calendars' last days under the day list.
TEST_F(LayoutTest, ATallCompactWindowKeepsTheDesignScale) {
  struct Case { TBounds compact; int sw, sh; } cases[] = {
      {{0, 0, 608, 531}, 1280, 800},
      {{2, 40, 608, 771}, 1280, 800},
      {{0, 0, 639, 600}, 800, 600},
  };
  for (const Case& c : cases) {
    SetUp();
    Layout.AspectFactor = AspectFactorFor(c.sw, c.sh, false);
    Settle({0, 0, 1274, 794}, c.sw, c.sh);
    TTrackResult r = TrackWindow(c.compact, TWinState::kNormal, c.sw, c.sh, true, true);
    ASSERT_TRUE(State.CompactMode) << c.compact.Height;
    Layout.AspectFactor = AspectFactorFor(c.sw, c.sh, true);  // as the compact painting leaves it
    for (int tick = 0; tick < 3; ++tick) {
      r = TrackWindow(c.compact, TWinState::kNormal, c.sw, c.sh, true, true);
      EXPECT_DOUBLE_EQ(ScaleX, 1.0) << c.compact.Height << " tick " << tick;
      EXPECT_FALSE(r.Repaint) << c.compact.Height << " tick " << tick;
    }
  }
}

// The compact window shows the day list (its painting sets state 1); made
// full-size again, the window shows the state it had before and is painted
// again, also when its scale stays 1.0 (640 wide).
TEST_F(LayoutTest, LeavingTheCompactWindowBringsBackTheScreenStateAndRepaints) {
  struct Case {
    int state; TBounds full; int sw, sh;
  } cases[] = {
      {2, {0, 0, 1274, 794}, 1280, 800},
      {0, {0, 0, 1274, 794}, 1280, 800},
      {1, {0, 0, 1274, 794}, 1280, 800},
      {2, {0, 0, 640, 480}, 800, 600},
  };
  for (const Case& c : cases) {
    SetUp();
    Layout.AspectFactor = AspectFactorFor(c.sw, c.sh, false);
    PersonalConfig.ScreenState = uint8_t(c.state);
    TTrackResult r = Settle(c.full, c.sw, c.sh);
    ASSERT_FALSE(State.CompactMode);
    r = TrackWindow({0, 0, 620, 480}, TWinState::kNormal, c.sw, c.sh, true, true);
    ASSERT_TRUE(State.CompactMode) << c.state;
    EXPECT_TRUE(r.Repaint);
    PersonalConfig.ScreenState = 1;  // as the compact painting leaves it
    r = TrackWindow(c.full, TWinState::kNormal, c.sw, c.sh, true, true);
    EXPECT_FALSE(State.CompactMode);
    EXPECT_EQ(PersonalConfig.ScreenState, c.state) << c.full.Width;
    EXPECT_TRUE(r.Repaint) << c.state << " " << c.full.Width;
    EXPECT_TRUE(r.WriteConfig);
    // The state chosen afterwards stays: nothing is kept to bring back.
    PersonalConfig.ScreenState = 0;
    r = TrackWindow({0, 0, c.full.Width, c.full.Height + 50}, TWinState::kNormal, c.sw, c.sh, true, true);
    EXPECT_EQ(PersonalConfig.ScreenState, 0);
  }
}

TEST_F(LayoutTest, MaximisingShrinksOncePerMaximising) {
  Settle({0, 0, 800, 600}, 800, 600);
  TTrackResult r = TrackWindow({0, 0, 800, 600}, TWinState::kMaximized, 800, 600, true, true);
  ASSERT_TRUE(r.Applied);
  EXPECT_EQ(r.Bounds, (TBounds{2, 2, 788, 588}));
  EXPECT_FALSE(r.WriteConfig);  // a maximised window's bounds are not written
  EXPECT_FALSE(TrackWindow(r.Bounds, TWinState::kMaximized, 800, 600, true, true).Applied);
  // Restored and maximised again: shrunk again.
  r = TrackWindow({0, 0, 800, 600}, TWinState::kNormal, 800, 600, true, true);
  ASSERT_TRUE(r.Applied);
  EXPECT_FALSE(Layout.MaximizeHandled);
  r = TrackWindow(r.Bounds, TWinState::kMaximized, 800, 600, true, true);
  EXPECT_EQ(r.Bounds, (TBounds{2, 2, 788, 588}));
}

TEST_F(LayoutTest, SmallDialogsKeepTheStoredBounds) {
  Switches.SmallDialogs = true;
  PersonalConfig.MainWindowWidth = 700;
  Settle({30, 40, 600, 400}, 800, 600);
  EXPECT_EQ(PersonalConfig.MainWindowWidth, 700);
  EXPECT_EQ(PersonalConfig.MainWindowLeft, 0);
  EXPECT_EQ(PersonalConfig.ScreenLeft, 30);  // the compact window's place is kept instead
  EXPECT_EQ(PersonalConfig.ScreenTop, 40);
}

TEST_F(LayoutTest, BeforeTheFirstPaintingOnlyThePlaceIsTracked) {
  TTrackResult r = TrackWindow({7, 9, 500, 300}, TWinState::kNormal, 800, 600, false, false);
  EXPECT_FALSE(r.Applied);
  EXPECT_FALSE(r.HideDetail);
  EXPECT_EQ(Layout.DeskLeft, 7);
  EXPECT_EQ(Layout.TrackedWidth, 0);
  EXPECT_TRUE(TrackWindow({7, 9, 500, 300}, TWinState::kNormal, 800, 600, true, false).HideDetail);
}

TEST_F(LayoutTest, StartLayoutTakesStoredBoundsOnlyWhenPresentAndInsideTheWorkArea) {
  const TBounds screen{0, 0, 1280, 1024}, panelAbove{0, 30, 1280, 994};
  struct Case { int16_t left, top, width; TBounds workArea; TBounds desk; } cases[] = {
      {0, 50, 630, screen, {1, 2, 640, 480}},      // absent: the designed bounds stay
      {0, 50, 631, screen, {0, 50, 631, 400}},
      {20, 50, 500, screen, {20, 50, 500, 400}},
      // Kept on a larger screen or another screen beside this one.
      {1500, 50, 700, screen, {580, 50, 700, 400}},
      {-300, 900, 700, screen, {0, 624, 700, 400}},
      {20, 50, 1400, screen, {0, 50, 1280, 400}},
      {20, 0, 700, panelAbove, {20, 30, 700, 400}},
  };
  for (const Case& c : cases) {
    SetUp();
    PersonalConfig.MainWindowLeft = c.left;
    PersonalConfig.MainWindowTop = c.top;
    PersonalConfig.MainWindowWidth = c.width;
    PersonalConfig.MainWindowHeight = 400;
    TBounds w{1, 2, 640, 480};
    InitWindowLayout(2, w, 1280, 1024, c.workArea);
    EXPECT_EQ((TBounds{Layout.DeskLeft, Layout.DeskTop, Layout.DeskWidth, Layout.DeskHeight}), c.desk)
        << c.left << "," << c.top << " " << c.width;
    // The other windows place themselves by the same bounds.
    EXPECT_EQ((TBounds{State.DeskLeft, State.DeskTop, State.DeskWidth, State.DeskHeight}), c.desk);
    EXPECT_EQ(w, (TBounds{0, 0, 1280, 1024 + 8}));
    EXPECT_EQ(Switches.BaseFontSize, 9);
    EXPECT_EQ(EditorOpener.FormAreaHeight, 465);
  }
  SetUp();
  TBounds w{0, 0, 640, 480};
  ScreenFontScale = 1.25;  // larger system fonts
  InitWindowLayout(1, w, 800, 600, {0, 0, 800, 600});
  EXPECT_EQ(Layout.FontHeightExtra, -8);
  EXPECT_EQ(Switches.BaseFontSize, 8);
}

TEST_F(LayoutTest, PanesPerScreenState) {
  struct Case {
    const char* name; int state; bool memo, freeTime, compact; double sx;
    TBounds list; bool phone; bool detail, freeBtn;
  } cases[] = {
      {"full month", 0, false, false, false, 1.0, {284, 103, 346, 329}, false, false, false},
      {"split, memo", 1, true, false, false, 1.0, {284, 103, 346, 247}, false, false, true},
      {"split, no memo, 1.5", 1, false, false, false, 1.5, {426, 147, 519, 500}, false, false, true},
      {"phone book", 2, false, false, false, 1.0, {284, 103, 346, 329}, true, false, true},
      {"free time", 1, true, true, false, 1.0, {284, 89, 346, 260}, false, true, false},
      {"compact day list", 1, false, false, true, 1.0, {0, 55, 632, 366}, false, false, false},
  };
  for (const Case& c : cases) {
    SetUp();
    PersonalConfig.ScreenState = static_cast<uint8_t>(c.state);
    PersonalConfig.ShowMemoPane = c.memo;
    PersonalConfig.FreeTimeMode = c.freeTime;
    PersonalConfig.ScreenWidthLimit = 640;
    PersonalConfig.ScreenHeightLimit = 455;
    State.CompactMode = c.compact;
    Switches.CompactShowsCalendar = false;
    ScaleX = c.sx;
    Layout.ScaleY = c.sx;
    TPaneLayout p = PlacePanes({});
    EXPECT_EQ(p.DailyListBox, c.list) << c.name << ": " << p.DailyListBox.Top << " " << p.DailyListBox.Height;
    EXPECT_EQ(p.PhonePane, c.phone) << c.name;
    EXPECT_EQ(p.DetailBtnVisible, c.detail) << c.name;
    EXPECT_EQ(p.EmpFreeTimeBtnVisible, c.freeBtn) << c.name;
    EXPECT_EQ(p.SearchFreeTimeText, c.freeTime ? 1692 : 76) << c.name;
    EXPECT_EQ(p.MemoLocatePlaced, c.memo) << c.name;
    // The list's height agrees with the one the list filling sets.
    EXPECT_EQ(p.DailyListBox.Height, c.compact ? 455 - 8 - 81 : DoListHeights() + (c.freeTime || !c.memo ? 0 : 1))
        << c.name;
  }
}

TEST_F(LayoutTest, PhonePanePlacement) {
  PersonalConfig.ScreenState = 2;
  PersonalConfig.ScreenWidthLimit = 500;
  PersonalConfig.ScreenHeightLimit = 400;
  TPaneLayout p = PlacePanes({.PhoneListStale = true});
  EXPECT_TRUE(p.RefillPhoneList);
  EXPECT_EQ(p.PhoneListBox, (TBounds{4, 352, 278, 80}));
  EXPECT_EQ(p.PhoneListKey, (TBounds{209, 1, 65, 16}));
  EXPECT_EQ(p.PhoneList, (TBounds{3, 20, 271, 59}));
  EXPECT_EQ(p.PhoneListMemo, (TBounds{285, 20, 337, 59}));
  EXPECT_EQ(p.PhoneListNewBtn, (TBounds{179, -3, 23, 22}));
  EXPECT_EQ(p.PhoneNewBtnHint, 1657);
  Cards.CardFileKind = 1;
  State.CompactMode = true;
  p = PlacePanes({});
  EXPECT_EQ(p.PhoneNewBtnHint, 1658);
  EXPECT_EQ(p.PhoneListBox, (TBounds{0, 25, 492, 341}));
  EXPECT_EQ(p.PhoneList.Width, 486);
  EXPECT_EQ(p.PhoneListMemo.Width, 192);
  EXPECT_FALSE(p.PhoneMemoVisible);
  PersonalConfig.ScreenState = 1;
  EXPECT_EQ(PlacePanes({}).PhoneListBox, TBounds{});
}

TEST_F(LayoutTest, CompactCalendarShowsTheSmallMonthsByHeight) {
  struct Case { int ch; bool log; bool next, last; } cases[] = {
      {200, false, false, false}, {201, false, true, false}, {201, true, true, true},
      {256, false, true, false},  {257, false, true, true},
  };
  for (const Case& c : cases) {
    SetUp();
    State.CompactMode = true;
    State.LogMode = c.log;
    PersonalConfig.ScreenWidthLimit = 400;
    PersonalConfig.ScreenHeightLimit = static_cast<int16_t>(c.ch);
    TPaneLayout p = PlacePanes({});
    EXPECT_TRUE(p.CompactCalendar);
    EXPECT_EQ(p.DailyListBox, (TBounds{83, 55, 309, c.ch - 89}));
    EXPECT_TRUE(p.ShowThisMonth);
    EXPECT_EQ(p.ShowNextMonth, c.next) << c.ch;
    EXPECT_EQ(p.ShowLastMonth, c.last) << c.ch;
    double s = (c.ch - 89) / 55.9;
    EXPECT_NEAR(Layout.SmallCalendarScale, s > 3 ? s / 3 : s > 2 ? s / 2 : s, 1e-9);
  }
}

TEST_F(LayoutTest, PartitionAndEmployeeButtons) {
  PersonalConfig.ScreenState = 1;
  PersonalConfig.PartitionMinutes = 15;
  EXPECT_TRUE(PlacePanes({}).PartitionBtnVisible);
  GenLedgerMode = true;
  TPaneLayout p = PlacePanes({});
  EXPECT_FALSE(p.PartitionBtnVisible);
  EXPECT_FALSE(p.EmpFreeTimeBtnVisible);
  GenLedgerMode = false;
  EXPECT_FALSE(PlacePanes({.EmployeeConfigured = false}).EmpFreeTimeBtnVisible);
}

TEST_F(LayoutTest, DayListIconsByState) {
  EXPECT_FALSE(DayListIconPlaces(284, 103, 346, 500).Icons);  // full month
  PersonalConfig.ScreenState = 1;
  TDayListIcons i = DayListIconPlaces(284, 103, 346, 500);
  EXPECT_TRUE(i.Icons);
  EXPECT_EQ(i.HX, 602);
  EXPECT_EQ(i.CheckX, 360);
  EXPECT_TRUE(i.CheckAndTrash);
  EXPECT_EQ(i.LineColorKind, 0);
  State.LogMode = true;
  EXPECT_FALSE(DayListIconPlaces(284, 103, 346, 500).CheckAndTrash);
  State.LogMode = false;
  State.CompactMode = true;
  i = DayListIconPlaces(0, 55, 632, 60);
  EXPECT_TRUE(i.Strip);
  EXPECT_EQ(i.GoToBtn, (TBounds{20, 37, 21, 21}));
  EXPECT_EQ(i.DownBtn.Left, 60);
  EXPECT_EQ(i.CheckX, 618);
}

}  // namespace
}  // namespace calvenor
