/*
 * Drives the real main window through its buttons, click handlers and menu, and checks the
 * selected day, the cells repainted, the titles, the day list and the log path. The fixture lays
 * out a temporary program directory and fixes the clock; Open then starts the window from that
 * directory. Tests work on shared globals: they set PersonalConfig.ScreenState or
 * State.SelectedDay directly and call PaintMonth, so that the window matches before the step being
 * checked. Handlers put into FormEntries stand in for dialogs and are removed again at the end of
 * the test. The last test needs no window and checks the open-screens guard alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/desk.h"
#include "core/switches.h"
#include "screens/dayscrn.h"
#include "screens/layout.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/programdir.h"
#include "tests/support/messageboxes.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

// The main window on 15 March 2024 at 23:59 in an office with the small
// schedule, driven by its navigation buttons.
class MonthNavigationTest : public testing::Test {
 protected:
  void SetUp() override {
    test::InstallProgramFiles(prog_.path(), true);
    // One minute before midnight, so that a test can reach the next day by moving the clock on two
    // minutes.
    platform::SetTestClock({2024, 3, 15, 23, 59, 0, 0});
    today_ = DayNumberOfDate(2024, 3, 15);
    test::ClearStartupState();
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    StartupInput.ProgramDir = prog_.str();
    InstallAboutBoxSplash();
    ASSERT_TRUE(LoadTexts(prog_ / "NOTICES.TXT"));
    State.Today = today_;
    InitMainConfig();
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.LastDayUsed = int16_t(today_);
    test::WriteRecordFile(prog_ / "CFGMAIN.DAF", MainConfig);
    // The settings now exist in CFGMAIN.DAF alone. Blanking the global keeps a start that fails to
    // read the file from passing on values left in memory.
    MainConfig = TMainConfig{};
    test::WriteSmallSchedule(prog_.str(), today_);
  }
  void TearDown() override {
    // The pointer is null when SetUp stopped at its assertion or a test opened no window; TearDown
    // runs in those cases too.
    if (MonthScreen != nullptr) MonthScreen->Free();
    platform::ClearQuitRequest();
    test::ClearStartupState();
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    platform::ClearTestClock();
  }
  TMonthScreen* Open() {
    // AB are the initials SetUp stored for the first employee. The arguments must be in place
    // before the form is created, and the events are pumped so that work queued by showing it is
    // done before a test looks at the window.
    StartupInput.Args = {"/AN=AB"};
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    return MonthScreen;
  }
  // Outlives TearDown, as members are destroyed after it, so the directory still exists while the
  // window is being freed.
  test::TempDir prog_;
  int today_ = 0;
};

TEST_F(MonthNavigationTest, ButtonsStepMonthsAndTodayFollowsMidnight) {
  TMonthScreen* w = Open();
  // Open returns the window even when the start has failed, so each test that opens it checks
  // FatalStop before going on.
  ASSERT_FALSE(State.FatalStop);
  ASSERT_EQ(State.SelectedDay, today_);
  // The month on show holds the schedule's lines (the map is filled).
  bool anyLine = false;
  // today_ is the 15th, so today_ - 14 + d runs from 1 to 31 March. One filled first line on any
  // of these days is enough.
  for (int d = 0; d < 31; ++d) anyLine = anyLine || ReadCellMap(MonthMap, today_ - 14 + d, 0) != 0;
  if (PersonalConfig.ScreenState == 0) {
    EXPECT_TRUE(anyLine);
  }

  // From 15 March one step down gives 15 April, and two steps up give 15 February. Nine days on is
  // the 24th, still in February, and Today returns to 15 March.
  w->DownBtn->Click();
  EXPECT_EQ(State.SelectedDay, DayNumberOfDate(2024, 4, 15));
  w->UpBtn->Click();
  w->UpBtn->Click();
  EXPECT_EQ(State.SelectedDay, DayNumberOfDate(2024, 2, 15));
  w->MoveSelectedDay(TDayMove::Days(9));
  EXPECT_EQ(State.SelectedDay, DayNumberOfDate(2024, 2, 24));
  w->TodayBtn->Click();
  EXPECT_EQ(State.SelectedDay, today_);

  // After midnight Today moves the program to the new day.
  w->MoveSelectedDay(TDayMove::Days(-3));
  // The step is in milliseconds: 23:59 plus two minutes is 00:01 on 16 March. The selection stood
  // on the 12th, so the click has to move both the program's day and the selected day.
  platform::AdvanceTestClock(2 * 60 * 1000);
  w->TodayBtn->Click();
  EXPECT_EQ(State.Today, today_ + 1);
  EXPECT_EQ(State.SelectedDay, today_ + 1);
  EXPECT_EQ(w->TodayBtn->Text(), FormatDate(today_ + 1, false, false));
}

int32_t D(int y, int m, int d) { return DayNumberOfDate(y, m, d); }

// The clock of the toolbar keeps the timer's form (the timer's tests see it
// there) when the window is painted.
TEST_F(MonthNavigationTest, TheClockKeepsOneForm) {
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  // Times are written as hours * 100 + minutes, so 2359 is the 23:59 set on the test clock.
  const std::string clock = FormatTime(2359, true, false, true);
  EXPECT_EQ(w->TimeBox->Text(), clock);
  EXPECT_EQ(w->TopTimeLbl->Text(), clock);
  w->PaintMonth();
  EXPECT_EQ(w->TimeBox->Text(), clock);
  EXPECT_EQ(w->TopTimeLbl->Text(), clock);
}


TEST_F(MonthNavigationTest, StepsRepaintOnlyTheCellsTheyChange) {
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  for (int state : {0, 1}) {
    SCOPED_TRACE(state);
    PersonalConfig.ScreenState = uint8_t(state);
    // The single repainted day expected for state 1 holds for split states without filled squares,
    // so they are switched off here.
    PersonalConfig.FillSquares = 0;
    const bool full = state == 0;
    // Each move runs from a fixed day in both states. Day steps are exact: 31 January plus 30 days
    // is 1 March in the leap year 2024. Month steps keep the day of the month where they can: 31
    // January plus one month becomes 29 February. A month step past either end of the window,
    // December 2070 or January 1971, leaves the day where it was.
    struct Case {
      const char* what;
      int32_t from;
      TDayMove move;
      int32_t to;
      // True where the target lies in another month than the start. The whole grid is then painted
      // and LastRepaintedDays stays empty.
      bool wholeMonth;
    } const cases[] = {
        {"a day on", D(2024, 3, 10), TDayMove::Days(1), D(2024, 3, 11), false},
        {"a week back", D(2024, 3, 10), TDayMove::Days(-7), D(2024, 3, 3), false},
        {"9 days are 9 days", D(2024, 3, 10), TDayMove::Days(9), D(2024, 3, 19), false},
        {"a week on over the month end", D(2024, 3, 28), TDayMove::Days(7), D(2024, 4, 4), true},
        {"a day back over the year start", D(2024, 1, 1), TDayMove::Days(-1), D(2023, 12, 31), true},
        {"30 days are 30 days", D(2024, 1, 31), TDayMove::Days(30), D(2024, 3, 1), true},
        {"200 days do not wrap", D(2024, 1, 1), TDayMove::Days(200), D(2024, 7, 19), true},
        {"a month on from the 31st", D(2024, 1, 31), TDayMove::Months(1), D(2024, 2, 29), true},
        {"a month on at the window's end stays", D(2070, 12, 20), TDayMove::Months(1), D(2070, 12, 20), false},
        {"a month back at the window's start stays", D(1971, 1, 5), TDayMove::Months(-1), D(1971, 1, 5), false},
        {"today from another month", D(2024, 5, 5), TDayMove::Today(), today_, true},
        {"today in the month", D(2024, 3, 2), TDayMove::Today(), today_, false},
        {"in place", D(2024, 3, 10), TDayMove::InPlace(), D(2024, 3, 10), false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Setting the day directly paints nothing, so PaintMonth first brings the grid to the start
      // day's month. Otherwise the move would be measured against the month of the previous case.
      State.SelectedDay = c.from;
      w->PaintMonth();
      w->MoveSelectedDay(c.move);
      EXPECT_EQ(State.SelectedDay, c.to);
      if (c.wholeMonth) {
        EXPECT_TRUE(w->LastRepaintedDays.empty());
      } else if (full) {
        // The old day loses the frame and the new one gains it. A move that stays in place lists
        // the same day twice, for example 10 March and 10 March.
        EXPECT_EQ(w->LastRepaintedDays, (std::vector<int32_t>{c.from, c.to}));
      } else {
        EXPECT_EQ(w->LastRepaintedDays, (std::vector<int32_t>{c.to}));  // split states without filled squares
      }
      // The frame and the day list follow the selection.
      EXPECT_EQ(w->SelectedColumn * 6 + w->SelectedRow, GridCellOfDay(c.to));
      EXPECT_EQ(Records.WorkstationInfo.DateText.str(), FormatDate(c.to, false, true));
    }
  }
  // After a change of data the changed days of the month are painted too.
  PersonalConfig.ScreenState = 0;
  State.SelectedDay = D(2024, 3, 10);
  w->PaintMonth();
  DataChanged = 1;
  Command.ChangedFirstDay = D(2024, 2, 28);
  Command.ChangedLastDay = D(2024, 3, 2);
  w->MoveSelectedDay(TDayMove::Days(1));
  // Puts the shared change range back to empty: a first day of 32767 and a last day of 0 cover no
  // day.
  DataChanged = 0;
  Command.ChangedFirstDay = 32767;
  Command.ChangedLastDay = 0;
  // The order is old day, changed days, new day. The range 28 February to 2 March is cut to the
  // month on show, which leaves 1 and 2 March.
  EXPECT_EQ(w->LastRepaintedDays,
            (std::vector<int32_t>{D(2024, 3, 10), D(2024, 3, 1), D(2024, 3, 2), D(2024, 3, 11)}));
}

TEST_F(MonthNavigationTest, APressSelectsTheDayAndItsCornerOpensTheDayScreen) {
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  int dayScreens = 0;
  // The corner opens the day view.
  FormEntries.DayScreen = [&](const TDayScreenRequest& r) {
    ++dayScreens;
    EXPECT_EQ(DayModeFor(r), TDayMode::kView);
    return TDayScreenResult{};
  };
  for (int state : {0, 1}) {
    SCOPED_TRACE(state);
    PersonalConfig.ScreenState = uint8_t(state);
    State.SelectedDay = today_;
    w->PaintMonth();
    const int CW = w->CellWidth, RH = w->CellHeight;
    const double SX = ScaleX, SY = Layout.ScaleY;
    // Turns layout units into window pixels, rounding after the scaling, so the same points hit at
    // other scales.
    auto px = [&](double x, double y) { return std::pair<int, int>{int(std::lround(x * SX)), int(std::lround(y * SY))}; };
    // 1 March 2024 is a Friday: with Sunday weeks cell (5, 0); the 20th is (3, 3).
    const int32_t twentieth = D(2024, 3, 20);
    const int cell = GridCellOfDay(twentieth);
    // Cells are numbered down the columns, six rows to each: the 20th is cell 21, and 21 / 6 and
    // 21 % 6 both give 3.
    const int col = cell / 6, row = cell % 6;
    auto [x1, y1] = px(col * CW + 20, row * RH + 100);
    EXPECT_TRUE(w->SelectDayAt(x1, y1, true));
    EXPECT_TRUE(w->DayCellHit);
    EXPECT_EQ(State.SelectedDay, twentieth);
    EXPECT_EQ(dayScreens, 0);
    // An empty cell (before the 1st) selects nothing.
    auto [x0, y0] = px(20, 100);
    // The same offset inside cell (0, 0), which lies before Friday the 1st. The miss must clear
    // DayCellHit yet leave the 20th selected.
    EXPECT_FALSE(w->SelectDayAt(x0, y0, true));
    EXPECT_FALSE(w->DayCellHit);
    EXPECT_EQ(State.SelectedDay, twentieth);
    // The lower right corner: the day screen in the full-month state only.
    const int cx = int(std::lround(SX * (col * CW + 82.5))) + 3;
    // For row 3 the height starts from 4 * RH + 88.2 layout units, less 13 times the rounded cell
    // scale. The last 4 pixels, like the 3 added to cx, come after rounding and do not scale.
    const int cy = int(std::lround(SY * (row * RH + RH + 88.2) - 13 * std::lround(Switches.CellScale))) + 4;
    EXPECT_TRUE(w->SelectDayAt(cx, cy, true));
    EXPECT_EQ(dayScreens, state == 0 ? 1 : 0);
    dayScreens = 0;
  }
  // The handler refers to dayScreens, a local of this test, so it must not stay installed after
  // the test returns.
  FormEntries.DayScreen = nullptr;
}

TEST_F(MonthNavigationTest, TheSplitStateShowsTheDateTitleAndTheSmallCalendarSelects) {
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  PersonalConfig.ScreenState = 1;
  w->PaintMonth();
  platform::TCanvas* c = w->MonthScreenImage->Canvas();
  // Recording starts after the full paint, so the records hold what the move itself draws and not
  // the earlier title.
  c->SetRecording(true);
  w->MoveSelectedDay(TDayMove::Days(1));
  bool title = false;
  const std::string expected = FormatDate(today_ + 1, false, false);
  // 16 March 2024 is a Saturday. The text must contain the formatted date and begin with the
  // weekday, which the search for a match at position 0 checks.
  for (const auto& r : c->Records())
    if (r.Op == platform::TDrawOp::TextOut && r.Text.find(expected) != std::string::npos &&
        r.Text.rfind("Saturday, ", 0) == 0)
      title = true;
  c->SetRecording(false);
  EXPECT_TRUE(title);
  ASSERT_TRUE(w->SaveFormImage(test::TestImagePath("month-view-split-selected.png").string()));

  // A click in a small month calendar on the day under the pointer.
  w->HoverCalDay = D(2024, 4, 2);
  // The handler takes the day from HoverCalDay, not from a pointer position, so setting that field
  // is enough to choose 2 April. With 0, meaning no day under the pointer, the click below leaves
  // the selection alone.
  w->nextMoClndrClick(w->nextMoClndr);
  EXPECT_EQ(State.SelectedDay, D(2024, 4, 2));
  EXPECT_EQ(w->DayListLines().Lines.size(), size_t(w->DailyListBox->Count()));
  w->HoverCalDay = 0;
  w->nextMoClndrClick(w->nextMoClndr);
  EXPECT_EQ(State.SelectedDay, D(2024, 4, 2));
}

// The view filter's line under the date title goes whole when the filter
// is cleared: the title area is then as if no filter had been set.
TEST_F(MonthNavigationTest, ClearingTheViewFilterErasesItsTitleLine) {
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  for (const int state : {1, 2}) {
    SCOPED_TRACE(state);
    PersonalConfig.ScreenState = state;
    State.ViewEmployeeInitials = "";
    w->PaintMonth();
    // The plain picture is made by the same repaint as the later ones, so a difference in pixels
    // comes from the filter.
    w->RepaintShownMonth();
    platform::TCanvas* c = w->MonthScreenImage->Canvas();
    const int left = int(std::lround(300 * ScaleX)), right = int(std::lround(620 * ScaleX));
    const int top = int(std::lround(28 * Layout.ScaleY)), bottom = int(std::lround(70 * Layout.ScaleY));
    // Reads the canvas afresh at each call, taking every second column of the title area, so calls
    // before and after a repaint can be compared.
    const auto area = [&] {
      std::vector<platform::TColor> pixels;
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; x += 2) pixels.push_back(c->Pixels(x, y));
      return pixels;
    };
    const std::vector<platform::TColor> plain = area();
    State.ViewEmployeeInitials = "AB";
    w->RepaintShownMonth();
    EXPECT_NE(area(), plain);  // the filter shows under the title
    State.ViewEmployeeInitials = "";
    w->RepaintShownMonth();
    EXPECT_EQ(area(), plain);
  }
}

// Go To a day of another month: the grid, the frame, the date title and the
// day list all show the day gone to, in both screen states.
TEST_F(MonthNavigationTest, GoingToADayOfAnotherMonthSelectsItEverywhere) {
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  int32_t target = 0;
  FormEntries.MaintenanceDialog = [&target](char) {  // the date dialog, answered with `target`
    State.SelectedDay = target;
    SetLogFileNames(target);
  };
  for (int state : {0, 1}) {
    SCOPED_TRACE(state);
    PersonalConfig.ScreenState = uint8_t(state);
    w->PaintMonth();
    // Starting in March, the days cover a jump to an earlier month, a jump back and a move within
    // the month.
    for (int32_t day : {D(2024, 1, 20), D(2024, 3, 19), D(2024, 3, 5)}) {
      SCOPED_TRACE(FormatDate(day, false, true));
      target = day;
      w->ToolsDeleteClick(w->MenuItem("SearchGoTo"));
      EXPECT_EQ(State.SelectedDay, day);
      EXPECT_EQ(w->SelectedColumn * 6 + w->SelectedRow, GridCellOfDay(day));
      // The grid table holds days of the month, so 20 January must stand in its cell as 20. This
      // fails if the frame moved while the grid still showed the old month.
      EXPECT_EQ(Tables.MonthGridDays[size_t(GridCellOfDay(day))], DayOf(day));
      if (state == 1) {
        bool trip = false;
        for (const auto& l : w->DayListLines().Lines) trip = trip || l.Text.find("Trade fair") != std::string::npos;
        EXPECT_EQ(trip, day == D(2024, 3, 19));  // the trip runs from the 18th to the 21st
      }
    }
  }
  // The handler holds a reference to the local target and must go before that variable does.
  FormEntries.MaintenanceDialog = nullptr;
}

TEST_F(MonthNavigationTest, AMonthStepInTheLogUsesThatMonthsLog) {
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  State.LogMode = true;
  w->DownBtn->Click();
  EXPECT_EQ(State.SelectedDay, D(2024, 4, 15));
  // The step to 15 April must switch the log path to April 2024 as well as the selected day.
  // Upper-casing makes the comparison ignore the case of the file name.
  EXPECT_NE(UpperCaseStr(Paths.LogPath.str()).find("APR24LOG.DAF"), std::string::npos);
  State.LogMode = false;
}

TEST(OpenScreensGuard, StopsWhileAWindowIsOpenAndSaysWhich) {
  // One answer is queued, and the count at the end allows one message box for the two calls
  // together.
  std::deque<int> answers{3};
  std::vector<std::string> shown;
  test::AnswerMessageBoxes(answers, shown);
  EditorOpener.OpenScreens = 0;
  EXPECT_FALSE(OtherScreensOpen());
  EditorOpener.OpenScreens = 1;
  EXPECT_TRUE(OtherScreensOpen());
  EditorOpener.OpenScreens = 0;
  DialogHandler = nullptr;
  // Stops the test on a wrong count, because the next line reads shown[0].
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("1:  "), std::string::npos);
}

}  // namespace
}  // namespace calvenor
