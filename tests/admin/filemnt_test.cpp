#include "admin/filemnt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/cards.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/rebuild.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "events/moves.h"
#include "events/recur.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxes.h"
#include "tests/support/recordtest.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TForm;

int32_t Day(int y, int m, int d) { return DayNumberOfDate(y, m, d); }

// A data directory whose schedule holds a holiday on Monday 14 March 2005
// (the shown day is Friday 11 March 2005).
class FileMaintTest : public testing::Test {
 protected:
  void SetUp() override {
    static bool textsLoaded = LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    FillNameTables();
    Paths = TPathTable{};
    Paths.DataDir.assign(dir_.str());
    ASSERT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    MainConfig = TMainConfig{};
    State.Today = Day(2005, 3, 10);
    State.SelectedDay = Day(2005, 3, 11);
    platform::SetTestClock({2005, 3, 10, 9, 0, 0, 0});
    TEventRecord holiday = test::RecurringEvent(Day(2000, 1, 1), Day(2010, 12, 31), "Spring holiday");
    holiday.RecurDay = 14;
    holiday.RecurMonth = 3;
    holiday.Holiday = 1;
    ASSERT_TRUE(test::WriteScheduleRecords(PathOf("SCHED.DAF"), {holiday}, State.Today));
    ASSERT_TRUE(BuildRecurTable().ok());
    SetLogFileNames(State.SelectedDay);
  }
  void TearDown() override {
    platform::ClearTestClock();
    State = TStartupState{};
    MainConfig = TMainConfig{};
    Paths = TPathTable{};
    MoveTargetDate = 0;
  }
  std::string PathOf(const std::string& name) const { return (dir_.path() / name).string(); }

  // Opens the dialog in `mode`; `whileShown` works it.
  void Open(char mode, std::function<void(TFileMaint&)> whileShown) {
    test::TestUi ui;
    ui.Form("TFileMaint", [&](TForm& f) { whileShown(static_cast<TFileMaint&>(f)); });
    ShowFileMaint(mode);
  }

  test::TempDir dir_;
};

TEST_F(FileMaintTest, DaysAddedAndSubtracted) {
  const int32_t friday = Day(2005, 3, 11);
  struct Case {
    const char* text;
    int direction;
    bool number, work;
    int32_t result;
  };
  const Case cases[] = {
      {"10W", 1, true, true, Day(2005, 3, 28)},   // two weekends and the holiday skipped
      {" 10w ", 1, true, true, Day(2005, 3, 28)},
      {"10", 1, true, false, Day(2005, 3, 21)},
      {"1W", 1, true, true, Day(2005, 3, 15)},    // Monday is the holiday
      {"3W", -1, true, true, Day(2005, 3, 8)},
      {"3", -1, true, false, Day(2005, 3, 8)},
      {"0", 1, true, false, friday},              // nothing to move: the shown day stays
      {"-4", 1, true, false, friday},
      {"abc", 1, false, false, friday},
      {"1.5", 1, false, false, friday},
      {"W", 1, false, true, friday},
  };
  for (const Case& c : cases) {
    const TDateOffset r = DateOffsetOf(c.text, friday, c.direction);
    EXPECT_EQ(r.IsNumber, c.number) << c.text;
    EXPECT_EQ(r.WorkDays, c.work) << c.text;
    EXPECT_EQ(r.Result, c.result) << c.text;
  }
}

TEST_F(FileMaintTest, WorkingDaysBetweenTwoDates) {
  struct Case {
    int32_t first, second, count;
  };
  const Case cases[] = {
      {Day(2005, 3, 7), Day(2005, 3, 14), 5},    // Monday to Monday: the second day not counted
      {Day(2005, 3, 7), Day(2005, 3, 15), 5},    // the holiday Monday does not count
      {Day(2005, 3, 12), Day(2005, 3, 14), 0},   // a weekend
      {Day(2005, 3, 11), Day(2005, 3, 11), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WorkDaysBetween(c.first, c.second), c.count) << c.first;
}

// Each month of the window is swept once; months without a log are left out.
TEST_F(FileMaintTest, LogSweepVisitsEveryMonthWithALogOnce) {
  for (int m : {1, 2, 4}) test::WriteMonthLog(dir_.str(), 2005, m);
  test::WriteMonthLog(dir_.str(), 1999, 6);  // outside the window
  const int32_t day = State.SelectedDay;
  const std::vector<std::string> logs = LogsToSweep(day - 2000, day + 70, day - 2060);
  std::vector<std::string> names;
  for (const std::string& l : logs) names.push_back(fs::path(l).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"JAN05LOG.DAF", "FEB05LOG.DAF", "APR05LOG.DAF"}));
}

// '+': the first press shows the result, the second moves the shown day; a
// count that is no number, or that is 0, moves nothing.
TEST_F(FileMaintTest, AddDaysShowsThenApplies) {
  Open('+', [](TFileMaint& f) {
    EXPECT_EQ(f.Caption(), GetText(397));
    EXPECT_TRUE(f.FileMaintDate->Focused());
    f.FileMaintDate->SetText("10w");
    f.OKbtn->Click();
    EXPECT_EQ(f.MaintStep, 2);
    EXPECT_EQ(f.DateCalcResult, Day(2005, 3, 28));
    EXPECT_EQ(f.Label1->Caption(), FormatDate(Day(2005, 3, 11), false, true) + " + 10 " + GetText(405) + " " +
                                         FormatDate(Day(2005, 3, 28), false, true) + ".  \r\n\r\n" + GetText(406));
    EXPECT_EQ(f.OKbtn->Caption(), GetText(407));
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("file-maint-add-result.png").string()));
    f.OKbtn->Click();
  });
  EXPECT_EQ(State.SelectedDay, Day(2005, 3, 28));

  State.SelectedDay = Day(2005, 3, 11);
  test::MessageBoxes boxes;
  boxes.Answer(1);
  Open('-', [](TFileMaint& f) {
    f.FileMaintDate->SetText("abc");
    f.OKbtn->Click();
    EXPECT_EQ(f.MaintStep, 1);  // the press did not count
    f.FileMaintDate->SetText("0");
    f.OKbtn->Click();
    f.OKbtn->Click();
  });
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(State.SelectedDay, Day(2005, 3, 11));  // a count of 0 keeps the shown day
}

// 'D': the first press moves to OK, the second counts, the third closes;
// equal dates are refused with text 211.
TEST_F(FileMaintTest, DaysBetweenCountsOnTheSecondPress) {
  Open('D', [](TFileMaint& f) {
    f.FileMaintDate->SetText(FormatDate(Day(2005, 3, 7), false, true));
    f.EndDate->SetText(FormatDate(Day(2005, 3, 15), false, true));
    f.OKbtn->Click();
    f.OKbtn->Click();
    EXPECT_EQ(f.Label2->Caption(), GetText(526) + " 8 " + GetText(527) + " 5 " + GetText(528));
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("file-maint-days-between.png").string()));
    f.OKbtn->Click();
  });
  test::MessageBoxes boxes;
  boxes.Answer(1);
  Open('D', [](TFileMaint& f) {
    f.OKbtn->Click();
    f.OKbtn->Click();
    EXPECT_EQ(f.MaintStep, 3);
    f.SetModalResult(platform::mrCancel);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0], GetText(211));
}

// 'G' moves the shown day and selects that month's log; 'M' hands the date
// to the move of events.
TEST_F(FileMaintTest, GoToAndTakeADate) {
  Open('G', [](TFileMaint& f) {
    EXPECT_EQ(f.FileMaintDate->Text(), FormatDate(Day(2005, 3, 11), false, true));
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("file-maint-go-to.png").string()));
    f.FileMaintDate->SetText(FormatDate(Day(2005, 5, 2), false, true));
    f.OKbtn->Click();
  });
  EXPECT_EQ(State.SelectedDay, Day(2005, 5, 2));
  EXPECT_EQ(fs::path(std::string(Paths.LogPath.view())).filename(), "MAY05LOG.DAF");
  Open('M', [](TFileMaint& f) {
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("file-maint-take-date.png").string()));
    f.FileMaintDate->SetText(FormatDate(Day(2005, 6, 1), false, true));
    f.OKbtn->Click();
  });
  EXPECT_EQ(MoveTargetDate, Day(2005, 6, 1));
  EXPECT_EQ(State.SelectedDay, Day(2005, 5, 2));
}

// 'I' rebuilds every companion; Cancel asks first (No keeps the dialog).
// 'B' empties BUILDERR as it opens, also when the run is then cancelled, and
// repairs a damaged schedule.
TEST_F(FileMaintTest, ReindexAndRebuildRuns) {
  const std::string daf = PathOf("SCHED.DAF");
  const std::string sched = test::WriteSmallSchedule(dir_.str(), State.Today);
  test::WriteCardSet(dir_.path(), "PROJ", {test::NewCard("K1", "Doe")});
  for (const char* ext : {"DAI", "DAE", "DAQ"}) test::WriteFile(CalCompanionPath(daf, ext), "");
  test::WriteFile(PathOf("PROJ.DAI"), "");
  {
    test::MessageBoxes boxes;
    boxes.Answer(2);
    Open('I', [](TFileMaint& f) {
      EXPECT_EQ(f.Caption(), GetText(331));
      EXPECT_TRUE(f.CancelBtn->Focused());
      EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("file-maint-reindex.png").string()));
      f.CancelBtn->Click();  // answered No: the dialog stays
      EXPECT_FALSE(f.ModalResult() != platform::mrNone);
      f.OKbtn->Click();
    });
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(346)});
  }
  EXPECT_TRUE(test::CalSetDisagreements(daf).empty());
  EXPECT_EQ(fs::file_size(PathOf("PROJ.DAI")), 2 * TCardIndexEntry::kSize);
  EXPECT_FALSE(fs::exists(PathOf("SCHED.LOK")));
  EXPECT_EQ(RepaintViews, 1);

  test::WriteFile(BuildErrPath(), "old");
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    Open('B', [](TFileMaint& f) {
      EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("file-maint-rebuild.png").string()));
      f.CancelBtn->Click();
    });
  }
  EXPECT_EQ(test::ReadFile(BuildErrPath()), "");
  test::WriteFile(daf, test::ReadFile(daf) + "cut off");
  Open('B', [](TFileMaint& f) { f.OKbtn->Click(); });
  EXPECT_EQ(test::ReadFile(BuildErrPath()), "cut off");
  EXPECT_TRUE(test::CalSetDisagreements(daf).empty());
}

// Only the main user runs the repairs; the others are told who may.
TEST_F(FileMaintTest, RepairsAreTheMainUsersOnly) {
  MainConfig.MainUserInitials = "ABC";
  State.CurrentUserInitials = "XY";
  test::MessageBoxes boxes;
  boxes.Answer(1);
  ShowFileMaint('I');
  EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(775) + " ABC"});
}

TEST_F(FileMaintTest, PicturesOfTheDateModes) {
  for (char mode : {'+', '-', 'D'}) {
    Open(mode, [mode](TFileMaint& f) {
      EXPECT_TRUE(f.SaveFormImage(test::TestImagePath(std::string("file-maint-") +
                                                       (mode == '+' ? "add" : mode == '-' ? "subtract" : "days") +
                                                       ".png")
                                      .string()));
      f.SetModalResult(platform::mrCancel);
    });
  }
}

}  // namespace
}  // namespace calvenor
