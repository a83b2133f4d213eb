#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screens/mainscrn.h"
#include "screens/screenmap.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/programdir.h"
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
    MainConfig = TMainConfig{};
    test::WriteSmallSchedule(prog_.str(), today_);
  }
  void TearDown() override {
    if (MonthScreen != nullptr) MonthScreen->Free();
    platform::ClearQuitRequest();
    test::ClearStartupState();
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    platform::ClearTestClock();
  }
  TMonthScreen* Open() {
    StartupInput.Args = {"/AN=AB"};
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    return MonthScreen;
  }
  test::TempDir prog_;
  int today_ = 0;
};

TEST_F(MonthNavigationTest, ButtonsStepMonthsAndTodayFollowsMidnight) {
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  ASSERT_EQ(State.SelectedDay, today_);
  // The month on show holds the schedule's lines (the map is filled).
  bool anyLine = false;
  for (int d = 0; d < 31; ++d) anyLine = anyLine || ReadCellMap(today_ - 14 + d, 0) != 0;
  if (PersonalConfig.ScreenState == 0) {
    EXPECT_TRUE(anyLine);
  }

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
  platform::AdvanceTestClock(2 * 60 * 1000);
  w->TodayBtn->Click();
  EXPECT_EQ(State.Today, today_ + 1);
  EXPECT_EQ(State.SelectedDay, today_ + 1);
  EXPECT_EQ(w->TodayBtn->Text(), FormatDate(today_ + 1, false, false));
}

}  // namespace
}  // namespace calvenor
