/*
 * Checks the rules that choose between the full month (state 0), the day list (1) and the phone
 * list (2), and what follows from the choice: visible buttons, compact layout, display modes and
 * the default window place. Some functions only turn given values into results, while the compact
 * switches and the window placement also write to the globals PersonalConfig, Switches and Layout.
 * Steps within a test therefore build on each other, and their order matters.
 */
#include "screens/screenstate.h"

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/shared.h"
#include "core/switches.h"
#include "events/eventtypes.h"

namespace calvenor {
namespace {

class ScreenStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PersonalConfig = TPersonalConfig{};
    Switches = TSwitchFlags{};
    Layout = TLayoutVars{};
    State.CompactMode = false;
    GenLedgerMode = false;
  }
  // Resets the same globals again, so that compact mode or a changed screen state does not reach
  // later tests in the same program.
  void TearDown() override { SetUp(); }
};

TEST_F(ScreenStateTest, ButtonsSwitchAndTheSplitButtonReturnsToTheLastSplit) {
  using B = TStateButton;
  // `remembered` is 0 for the day list and 1 for the phone list, so the split button goes to state
  // remembered + 1. Each step starts from the result of the one before.
  struct Step { B button; int state; int remembered; } steps[] = {
      {B::kSplit, 1, 0},      // split: the day list
      {B::kPhoneBook, 2, 1},  // the phone list
      {B::kFull, 0, 1},       // full month keeps the last split
      {B::kSplit, 2, 1},      // back to the phone list
      {B::kPhoneBook, 1, 0},  // the phone-book button toggles back
      {B::kFull, 0, 0},
      {B::kPhoneBook, 2, 1},
  };
  TScreenStates now;
  for (const Step& s : steps) {
    now = SelectScreenState(s.button, now);
    EXPECT_EQ(now.ScreenState, s.state);
    EXPECT_EQ(now.Remembered, s.remembered);
    EXPECT_EQ(ScreenStateButtons(s.state),
              s.state == 0 ? (TStateButtons{false, true, false}) : (TStateButtons{true, false, true}));
  }
}

TEST_F(ScreenStateTest, ViewButtonsPerState) {
  // In states 1 and 2 the free-time flag decides which one of the two buttons shows. Full month,
  // ledger mode, compact mode or a missing employee hides both.
  struct Case { int state; bool freeTime, ledger, compact, employee; TViewButtons want; } cases[] = {
      {0, false, false, false, true, {false, false}},
      {1, false, false, false, true, {false, true}},
      {2, true, false, false, true, {true, false}},
      {1, false, true, false, true, {false, false}},
      {1, false, false, true, true, {false, false}},
      {1, true, false, false, false, {false, false}},  // no employee: both hidden in every state
      {2, false, false, false, false, {false, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ViewButtons({c.state, c.freeTime, c.ledger, c.compact, c.employee}), c.want)
        << c.state << c.freeTime << c.ledger << c.compact;
}

TEST_F(ScreenStateTest, CompactButtons) {
  State.CompactMode = true;
  PersonalConfig.ScreenState = 2;
  PersonalConfig.ShowMemoPane = 1;
  const TBounds left{0, 40, 21, 21};
  TCompactSwitch s = SelectCompactState(TStateButton::kFull, false, left);
  EXPECT_TRUE(s.ShowSmallCalendars);
  EXPECT_TRUE(s.SaveSelectedDay);
  // The full-month button does not lead to state 0 in compact mode: state 2 becomes 1 and the memo
  // pane is switched off.
  EXPECT_EQ(PersonalConfig.ScreenState, 1);
  EXPECT_EQ(PersonalConfig.ShowMemoPane, 0);
  // The arrows go below the given button, centred on it: left (21 - 10) / 2 = 5, top 40 + 21 + 1 =
  // 62, and the second one at 62 + 21 + 1 = 84.
  EXPECT_EQ(s.UpBtn, (TBounds{5, 62, 10, 21}));
  EXPECT_EQ(s.DownBtn, (TBounds{5, 84, 10, 21}));
  s = SelectCompactState(TStateButton::kFull, true, left);
  EXPECT_TRUE(s.HideSmallCalendars);
  // With the calendars hidden the arrows stand in a row to its right: 0 + 21 + 2 = 23, then 23 +
  // 10 + 1 = 34.
  EXPECT_EQ(s.UpBtn, (TBounds{23, 40, 10, 21}));
  EXPECT_EQ(s.DownBtn.Left, 34);

  s = CompactDayButton();
  EXPECT_FALSE(Switches.CompactShowsCalendar);
  EXPECT_TRUE(s.ShowSplitBtn);
  s = SelectCompactState(TStateButton::kSplit, false, left);
  EXPECT_TRUE(Switches.CompactShowsCalendar);
  EXPECT_TRUE(s.ShowDayBtn);
  // The phone-book button toggles between states 1 and 2, and the day list shows only on the way
  // back to 1.
  s = SelectCompactState(TStateButton::kPhoneBook, false, left);
  EXPECT_EQ(PersonalConfig.ScreenState, 2);
  EXPECT_FALSE(s.ShowDayList);
  s = SelectCompactState(TStateButton::kPhoneBook, false, left);
  EXPECT_EQ(PersonalConfig.ScreenState, 1);
  EXPECT_TRUE(s.ShowDayList);
}

TEST_F(ScreenStateTest, CyclesOfTheDisplayModes) {
  EXPECT_EQ(NextFreeTimeMode(0), 1);
  EXPECT_EQ(NextFreeTimeMode(1), 0);
  EXPECT_EQ(NextFreeTimeMode(5), 0);  // a stray value counts up and wraps

  EXPECT_EQ(NextPartitionMode(0), 1);
  EXPECT_EQ(NextPartitionMode(1), 2);
  EXPECT_EQ(NextPartitionMode(2), 0);  // three presses: no partition again
  EXPECT_EQ(NextPartitionMode(7), 0);  // a stray value starts again

  TSideCalendars side = ToggleSideCalendars(0);
  EXPECT_TRUE(side.Shown);
  EXPECT_EQ(side.HintText, 1792);
  EXPECT_EQ(side.Fixed, 1);
  // The returned Fixed value is the input of the next press, so the caller has to keep it.
  side = ToggleSideCalendars(side.Fixed);
  EXPECT_FALSE(side.Shown);
  EXPECT_EQ(side.HintText, 1791);
  EXPECT_EQ(side.Fixed, 0);
}

TEST_F(ScreenStateTest, DefaultWindowPlace) {
  Layout.AspectFactor = 1.0;
  TBounds w = DefaultWindowPlace(1024, 768);
  // Left and top are one less than the centred place: (1024 - 642) / 2 - 1 = 190 and (768 - 488) /
  // 2 - 1 = 139.
  EXPECT_EQ(w, (TBounds{190, 139, 642, 488}));
  // The call also stores its sizes: the window width in the personal settings and the desk size,
  // two units narrower, in Layout.
  EXPECT_EQ(PersonalConfig.MainWindowWidth, 642);
  EXPECT_EQ(Layout.DeskWidth, 640);
  EXPECT_EQ(Layout.DeskHeight, 488);
}

}  // namespace
}  // namespace calvenor
