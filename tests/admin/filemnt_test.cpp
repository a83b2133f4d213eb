#include "admin/filemnt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/backups.h"
#include "core/board.h"
#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/password.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/rebuild.h"
#include "core/reindex.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/moves.h"
#include "events/recur.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/cardfixture.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/daynumbers.h"
#include "tests/support/filebytes.h"
#include "tests/support/faultsweep.h"
#include "tests/support/filefaults.h"
#include "tests/support/filesystemfacts.h"
#include "tests/support/messageboxes.h"
#include "tests/support/recordtest.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::TForm;

using test::Day;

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
    EXPECT_TRUE(r.InRange) << c.text;
  }
  // A count past the calendar's range reaches no day.
  for (const auto& [text, direction] : {std::pair<const char*, int>{"30000", 1}, {"9999", -1}}) {
    const TDateOffset r = DateOffsetOf(text, friday, direction);
    EXPECT_TRUE(r.IsNumber) << text;
    EXPECT_FALSE(r.InRange) << text;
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
  const std::vector<std::string> logs = LogsToSweep(Paths.DataDir.view(), day - 2000, day + 70, day - 2060);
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

  // A count past the calendar's end is refused, not shown as reaching the
  // shown day itself; the press does not count.
  test::MessageBoxes far;
  far.Answer(1);
  Open('+', [](TFileMaint& f) {
    f.FileMaintDate->SetText("30000");
    f.OKbtn->Click();
    EXPECT_EQ(f.MaintStep, 1);
    EXPECT_TRUE(f.FileMaintDateBox->Visible());
    f.CancelBtn->Click();
  });
  ASSERT_EQ(far.Shown().size(), 1u);
  EXPECT_NE(far.Shown()[0].find("30000"), std::string::npos);
  EXPECT_EQ(State.SelectedDay, Day(2005, 3, 11));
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

// 'D' by the keyboard: Enter in the first date goes to the second; Enter in
// the second takes it, puts the calendar away and runs OK's first step, so
// Enter on OK counts.
TEST_F(FileMaintTest, DaysBetweenByEnterKeys) {
  Open('D', [](TFileMaint& f) {
    const auto key = [&](uint16_t k) { f.OnKeyDown(&f, k, {}); };
    f.FileMaintDate->SetFocus();
    f.FileMaintDate->SetText(FormatDate(Day(2005, 3, 7), false, true));
    key(platform::VK_RETURN);
    ASSERT_TRUE(f.EndDate->Focused());
    f.EndDate->SetText("3/15/2005");
    key(platform::VK_RETURN);
    EXPECT_EQ(f.EndDate->Text(), FormatDate(Day(2005, 3, 15), false, true));
    EXPECT_FALSE(f.Calendar->SmClndrBox->Visible());
    EXPECT_TRUE(f.OKbtn->Focused());
    EXPECT_EQ(f.MaintStep, 2);
    f.OKbtn->Click();  // Enter on the focused OK
    EXPECT_EQ(f.Label2->Caption(), GetText(526) + " 8 " + GetText(527) + " 5 " + GetText(528));
    f.SetModalResult(platform::mrCancel);
  });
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

// The date tools' dialogs stand without holes: each text directly under the
// one before, the date box and the calendar under the texts, the buttons under
// the calendar, and the dialog ends under the buttons (the explanation of
// 'G' held a box for four lines it does not fill, and the dialog was taller
// than what it shows).
TEST_F(FileMaintTest, TheDateToolsStandWithoutHoles) {
  for (const char mode : {'G', 'M', 'D', '+'}) {
    SCOPED_TRACE(std::string(1, mode));
    Open(mode, [mode](TFileMaint& f) {
      int bottom = 0;  // the lowest edge of what shows above the buttons
      for (platform::TControl* c : std::initializer_list<platform::TControl*>{
               f.Label1, f.Label2, f.FileMaintDateBox, f.EndDateBox, f.Calendar->SmClndrBox}) {
        if (!c->Visible()) continue;
        EXPECT_LE(c->Top() - bottom, 16) << "a hole above " << c->Name();
        bottom = std::max(bottom, c->Top() + c->Height());
      }
      // The count of days between two dates names each day it passes.
      if (mode == 'D') bottom = f.RcrdNum->Top() + f.RcrdNum->Height();
      EXPECT_LE(f.OKbtn->Top() - bottom, 24);
      EXPECT_GE(f.OKbtn->Top(), bottom);
      EXPECT_LE(f.ClientHeight() - (f.OKbtn->Top() + f.OKbtn->Height()), 16);
      f.SetModalResult(platform::mrCancel);
    });
  }
  // A text that says nothing takes no room; one of many lines pushes what
  // follows down instead of running under it.
  Open('I', [](TFileMaint& f) {
    EXPECT_FALSE(f.Label2->Visible());
    EXPECT_GE(f.OKbtn->Top(), f.Label1->Top() + f.Label1->Height());
    f.SetModalResult(platform::mrCancel);
  });
}

// The go-to dialog's text offers "+7": a count typed into the date moves from
// the date the field held (11 March 2005, a Friday), in days or, with W, in
// working days (Monday 14 March is a holiday); a plain date still goes there.
TEST_F(FileMaintTest, GoToACountedDate) {
  const struct {
    const char* typed;
    int32_t reached;
  } cases[] = {
      {"+7", Day(2005, 3, 18)},
      {"-1", Day(2005, 3, 10)},
      {"+1w", Day(2005, 3, 15)},
      {"2 May 05", Day(2005, 5, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    State.SelectedDay = Day(2005, 3, 11);
    Open('G', [&](TFileMaint& f) {
      ASSERT_TRUE(f.FileMaintDate->Focused());
      f.FileMaintDate->SetText(c.typed);
      f.OKbtn->Click();
    });
    EXPECT_EQ(State.SelectedDay, c.reached);
  }
  // A count that is no number is refused; the field gets its date back.
  State.SelectedDay = Day(2005, 3, 11);
  test::MessageBoxes boxes;
  boxes.Answer(1);
  Open('G', [](TFileMaint& f) {
    f.FileMaintDate->SetText("+x");
    f.OKbtn->Click();
    EXPECT_EQ(f.FileMaintDate->Text(), FormatDate(Day(2005, 3, 11), false, true));
    f.CancelBtn->Click();
  });
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(State.SelectedDay, Day(2005, 3, 11));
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
  {
    // The run ends by saying what it set aside and where it is kept.
    test::MessageBoxes boxes;
    boxes.Answer(1);
    Open('B', [](TFileMaint& f) { f.OKbtn->Click(); });
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(2900) + "1" + GetText(2901) + "7" + GetText(2902) +
                                                      "SCHED.DAF" + GetText(2903) + BuildErrPath() + "."});
  }
  EXPECT_EQ(test::ReadFile(BuildErrPath()), "cut off");
  EXPECT_TRUE(test::CalSetDisagreements(daf).empty());
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    Open('B', [](TFileMaint& f) { f.OKbtn->Click(); });
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(2904)});
  }
}

// Who else the in/out board shows in the program today: an employee signed
// in since the day's first start who is in, or who shows the automatic
// sign-in text; never the user himself, an empty slot, or record 0.
TEST_F(FileMaintTest, ColleaguesSignedInAreThoseTheInOutBoardShowsInToday) {
  MainConfig.EmployeeNames[0] = "Amy Baker";
  MainConfig.EmployeeNames[1] = "Bob Gray";
  struct Case {
    const char* what;
    const char* initials;
    uint8_t status;
    const char* text;
    uint8_t flags;
    bool listed;
  };
  const Case cases[] = {
      {"in, signed in today", "AB", 1, "", kBoardFlagIn, true},
      {"in, not signed in since the day began", "AB", 1, "", kBoardFlagIn | kBoardFlagNotSignedIn, false},
      {"out to lunch", "AB", 0, "Lunch", 0, false},
      {"marked present by the automatic sign-in", "AB", 0, "In: Calvenor 10/03/05,9:00", 0, true},
      {"signed out by the program as it closed", "AB", 0, "Out: Calvenor 10/03/05,17:00", 0, false},
      {"the user himself", "ME", 1, "", kBoardFlagIn, false},
      {"a slot without initials", "", 1, "", kBoardFlagIn, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TBoardRecord> records(3);
    std::vector<TBoardIndexRecord> index(3);
    records[0].Initials = "XX";  // record 0 is no entry
    records[0].Status = 1;
    records[1].Initials = c.initials;
    records[1].Status = c.status;
    records[1].Text = c.text;
    index[1].Flags = c.flags;
    const std::vector<std::string> expected =
        c.listed ? std::vector<std::string>{std::string(c.initials) + "  Amy Baker"} : std::vector<std::string>{};
    EXPECT_EQ(ColleaguesSignedIn(records, index, "ME", "In: Calvenor", MainConfig.EmployeeNames), expected);
  }
  // Several in slot order; a slot without a name shows its initials alone.
  std::vector<TBoardRecord> records(4);
  std::vector<TBoardIndexRecord> index(4);
  for (int n = 1; n <= 3; ++n) {
    records[size_t(n)].Initials = std::string(1, char('A' + n)) + "X";
    records[size_t(n)].Status = 1;
    index[size_t(n)].Flags = kBoardFlagIn;
  }
  EXPECT_EQ(ColleaguesSignedIn(records, index, "", "In: Calvenor", MainConfig.EmployeeNames),
            (std::vector<std::string>{"BX  Amy Baker", "CX  Bob Gray", "DX"}));
}

// A rebuild while a colleague is signed in names him and asks first: No
// leaves every file as it was, Yes rebuilds.
TEST_F(FileMaintTest, RebuildAsksWhileColleaguesAreSignedIn) {
  MainConfig.EmployeeInitials[0] = "ME";
  MainConfig.EmployeeInitials[1] = "AB";
  MainConfig.EmployeeNames[1] = "Amy Baker";
  State.CurrentUserInitials = "ME";
  const TBoardFiles locate = BoardFiles(TBoardKind::kInOut);
  for (int n = 0; n <= 2; ++n) {
    TBoardRecord rec;
    rec.Initials = MainConfig.EmployeeInitials[size_t(n == 0 ? 0 : n - 1)];
    if (n == 0) rec.Initials = "";
    rec.Status = 1;
    ASSERT_TRUE(WriteBoardRecord(locate, n, rec, -1, "T"));
  }
  const std::string daf = PathOf("SCHED.DAF");
  const std::string damaged = test::ReadFile(daf) + "cut off";
  test::WriteFile(daf, damaged);
  const std::string question = GetText(3201) + "\r\nAB  Amy Baker\r\n\r\n" + GetText(3202);
  {
    test::MessageBoxes boxes;
    boxes.Answer(2);
    Open('B', [](TFileMaint& f) {
      f.OKbtn->Click();
      EXPECT_EQ(f.ModalResult(), platform::mrNone);  // the dialog stays, for Cancel
      f.SetModalResult(platform::mrCancel);
    });
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{question});
  }
  EXPECT_TRUE(test::ReadFile(daf) == damaged);
  EXPECT_EQ(test::ReadFile(BuildErrPath()), "");
  {
    test::MessageBoxes boxes;
    boxes.Answer(1).Answer(1);
    Open('B', [](TFileMaint& f) { f.OKbtn->Click(); });
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0], question);
  }
  EXPECT_EQ(test::ReadFile(BuildErrPath()), "cut off");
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
  for (char mode : {'+', '-', 'D', 'A'}) {
    Open(mode, [mode](TFileMaint& f) {
      const char* name = mode == '+' ? "add" : mode == '-' ? "subtract" : mode == 'D' ? "days" : "archive";
      EXPECT_TRUE(f.SaveFormImage(test::TestImagePath(std::string("file-maint-") + name + ".png").string()));
      f.SetModalResult(platform::mrCancel);
    });
  }
}

// A date typed into the cut-off field moves the small calendar to it as soon
// as it reads as a date; Enter takes it, puts the calendar away and leaves
// OK next.
TEST_F(FileMaintTest, ATypedCutOffMovesTheCalendar) {
  for (char mode : {'O', 'A'}) {
    SCOPED_TRACE(mode);
    Open(mode, [&](TFileMaint& f) {
      f.FileMaintDate->SetFocus();
      ASSERT_TRUE(f.FileMaintDate->Focused());
      const auto key = [&](uint16_t k) { f.OnKeyDown(&f, k, {}); };
      // Each key as the field sees it: the first empties the field.
      const std::string typed = "8/17/2003";
      for (size_t n = 1; n <= typed.size(); ++n) {
        key(typed[n - 1] == '/' ? uint16_t(platform::VK_OEM_2) : uint16_t(typed[n - 1]));
        f.FileMaintDate->SetText(typed.substr(0, n));
      }
      EXPECT_TRUE(f.Calendar->SmClndrBox->Visible());
      EXPECT_EQ(f.Calendar->PickMonth(), 8);
      EXPECT_EQ(f.Calendar->PickDay(), 17);
      EXPECT_EQ(f.Calendar->PickYear(), 3);
      key(platform::VK_RETURN);
      EXPECT_EQ(f.FileMaintDate->Text(), FormatDate(Day(2003, 8, 17), false, true));
      EXPECT_FALSE(f.Calendar->SmClndrBox->Visible());
      EXPECT_TRUE(f.OKbtn->Focused());
      f.SetModalResult(platform::mrCancel);
    });
  }
}

// The subjects of an event file's records 1, 2, ...
std::vector<std::string> Subjects(const std::string& daf) {
  int32_t count = 0;
  EXPECT_TRUE(CalRecordCount(daf, count).ok());
  std::vector<std::string> subjects;
  for (int32_t n = 1; n < count; ++n) {
    TEventRecord rec;
    EXPECT_TRUE(ReadCalRecordInto(daf, n, rec, "T").ok());
    subjects.push_back(rec.Description[0].str());
  }
  return subjects;
}

TEventRecord Item(const char* subject, int32_t begin, int32_t end) {
  TEventRecord rec = test::RecurringEvent(begin, end, subject);
  rec.Recurring = 0;
  return rec;
}

// For the cases that end a run before each of its file operations in turn:
// the flushes to the disk are off while they live (a process that ends
// loses nothing the system holds for it), and on a network drive, where
// each operation is a round trip to the file server, every eighth operation
// is taken (said so), so that the case stays within its time there.
class KilledRuns {
 public:
  explicit KilledRuns(const fs::path& dir) : step_(test::FactsOf(dir).UserSpace ? 8 : 1) {
    platform::SetFlushToDiskForTests(false);
    if (step_ > 1) std::printf("network drive: a run ended before every %dth operation\n", step_);
  }
  ~KilledRuns() { platform::SetFlushToDiskForTests(true); }
  KilledRuns(const KilledRuns&) = delete;
  KilledRuns& operator=(const KilledRuns&) = delete;
  int Step() const { return step_; }

 private:
  int step_;
};

// The omit's room on the disk: the new file, and at the day's first omit the
// backup's copy of the old one too (less an older backup it replaces); too
// little is told with the bytes needed and the free bytes, and the file is
// left as it was.
TEST_F(FileMaintTest, TheOmitAsksRoomForItsBackupAtTheDaysFirstOmit) {
  std::vector<std::string> shown;
  test::CollectMessageTexts(shown, 1);
  const auto Shown = [&shown](const std::string& text) {
    return std::find(shown.begin(), shown.end(), text) != shown.end();
  };
  const std::vector<TEventRecord> events = {Item("kept", Day(2005, 4, 1), Day(2005, 4, 1)),
                                            Item("ended", Day(2005, 1, 3), Day(2005, 1, 4))};
  const std::string daf = PathOf("SCHED.DAF");
  ASSERT_TRUE(test::WriteScheduleRecords(daf, events, State.Today));
  const int64_t bytes = int64_t(fs::file_size(daf));
  const std::string before = test::ReadFile(daf);
  // Room for the file but not for its backup as well.
  const int64_t free = bytes + bytes / 2;
  TMaintRun run;
  run.FreeSpace = free;
  EXPECT_FALSE(OmitEventFile(daf, Day(2005, 1, 31), run));
  EXPECT_TRUE(Shown(GetText(345) + " " + std::to_string(2 * bytes) + " (" + std::to_string(free) + ")"));
  EXPECT_TRUE(test::ReadFile(daf) == before);
  EXPECT_FALSE(fs::exists(PathOf("SCHED.BAK")));
  // An older backup of the same size gives its room back.
  test::WriteFile(PathOf("SCHED.BAK"), before);
  const auto march7 = std::chrono::sys_days{std::chrono::year{2005} / 3 / 7};
  fs::last_write_time(PathOf("SCHED.BAK"),
                      fs::file_time_type::clock::now() - (std::chrono::system_clock::now() - march7));
  ASSERT_TRUE(OmitEventFile(daf, Day(2005, 1, 31), run));
  EXPECT_EQ(Subjects(daf), (std::vector<std::string>{"kept"}));
  // The day's backup made, a second omit needs room for the file alone.
  run.FreeSpace = int64_t(fs::file_size(daf)) + 1;
  EXPECT_TRUE(OmitEventFile(daf, Day(2005, 1, 31), run));
  EXPECT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
  DialogHandler = nullptr;
}

// The schedule omit drops deleted events and those ended on or before the
// cut-off (recurring ones by the same two dates), renumbers the rest, keeps
// the day's first file as SCHED.BAK; a log omit drops deleted items only (and
// completed ones with "/DL").
TEST_F(FileMaintTest, OmitDropsDeletedAndEndedEvents) {
  const int32_t cut = Day(2005, 1, 31);
  TEventRecord deleted = Item("deleted", Day(2005, 6, 1), Day(2005, 6, 1));
  deleted.Deleted = 1;
  TEventRecord done = Item("done", Day(2005, 6, 2), Day(2005, 6, 2));
  done.ItemFlags = 2;
  TEventRecord oldSeries = test::RecurringEvent(Day(2004, 1, 1), Day(2005, 1, 15), "old series");
  const std::vector<TEventRecord> events = {
      Item("ended before", Day(2005, 1, 3), Day(2005, 1, 4)), Item("ends on the cut-off", Day(2005, 1, 30), cut),
      Item("runs past it", Day(2005, 1, 30), Day(2005, 2, 2)), deleted, done, oldSeries,
      Item("later", Day(2005, 4, 1), Day(2005, 4, 1))};
  const std::string daf = PathOf("SCHED.DAF");
  ASSERT_TRUE(test::WriteScheduleRecords(daf, events, State.Today));
  const std::string before = test::ReadFile(daf);
  ASSERT_TRUE(OmitEventFile(daf, cut, TMaintRun{}));
  EXPECT_EQ(Subjects(daf), (std::vector<std::string>{"runs past it", "done", "later"}));
  EXPECT_TRUE(test::ReadFile(PathOf("SCHED.BAK")) == before);
  EXPECT_TRUE(test::CalSetDisagreements(daf).empty());
  TEventRecord rec;
  ASSERT_TRUE(ReadCalRecordInto(daf, 3, rec, "T").ok());
  EXPECT_EQ(rec.HomeRecNum, 3);
  // A second omit the same day keeps the first one's backup.
  ASSERT_TRUE(OmitEventFile(daf, Day(2005, 2, 5), TMaintRun{}));
  EXPECT_EQ(Subjects(daf), (std::vector<std::string>{"done", "later"}));
  EXPECT_TRUE(test::ReadFile(PathOf("SCHED.BAK")) == before);

  const std::string log = PathOf("MAR05LOG.DAF");
  ASSERT_TRUE(test::WriteScheduleRecords(log, events, State.Today));
  Switches.DeleteTaggedOnRebuild = true;
  ASSERT_TRUE(OmitEventFile(log, cut, TMaintRun{}));
  Switches.DeleteTaggedOnRebuild = false;
  EXPECT_EQ(Subjects(log), (std::vector<std::string>{"ended before", "ends on the cut-off", "runs past it",
                                                     "old series", "later"}));
  EXPECT_TRUE(test::ReadFile(PathOf("LOG.BAK")).size() == events.size() * 1024 + 1024);
}

// An omit that is killed before any of its file operations: the schedule
// holds the old records or the compacted ones, never a mix, a part, or
// nothing.
TEST_F(FileMaintTest, AnOmitKilledLeavesAWholeSchedule) {
  const int32_t cut = Day(2005, 1, 31);
  const std::vector<TEventRecord> events = {Item("gone", Day(2005, 1, 3), Day(2005, 1, 4)),
                                            Item("kept", Day(2005, 4, 1), Day(2005, 4, 1))};
  const std::string daf = PathOf("SCHED.DAF");
  const auto reset = [&] {
    for (const char* name : {"SCHED.DAF", "SCHED.DAI", "SCHED.DAE", "SCHED.DAQ", "SCHED.BAK"}) fs::remove(PathOf(name));
    ASSERT_TRUE(test::WriteScheduleRecords(daf, events, State.Today));
  };
  for (int k = 1;; ++k) {
    SCOPED_TRACE("killed before operation " + std::to_string(k));
    reset();
    const bool killed = test::RunKilledBefore(k, [&] { (void)OmitEventFile(daf, cut, TMaintRun{}); });
    fs::remove(PathOf("SCHED.LOK"));  // the lock of the process that ended
    const std::vector<std::string> subjects = Subjects(daf);
    EXPECT_TRUE(subjects == (std::vector<std::string>{"gone", "kept"}) ||
                subjects == std::vector<std::string>{"kept"});
    // After the restart the omit runs again and ends where it should.
    ASSERT_TRUE(OmitEventFile(daf, cut, TMaintRun{}));
    EXPECT_EQ(Subjects(daf), std::vector<std::string>{"kept"});
    EXPECT_TRUE(test::CalSetDisagreements(daf).empty());
    if (!killed) break;
  }
}

// The omit, the rebuild and the restore of the schedule killed before any
// one of their file operations: the next start (which settles a swap cut
// short and sweeps what the killed run left) finds the schedule's old
// records or its new ones, with companions that fit them (the calendar shows
// every event), and no journal or staging file left behind.
TEST_F(FileMaintTest, AKilledRunLeavesTheScheduleAndItsIndexTogetherAfterTheNextStart) {
  const int32_t cut = Day(2005, 1, 31);
  const std::string daf = PathOf("SCHED.DAF");
  const std::vector<TEventRecord> events = {Item("gone", Day(2005, 1, 3), Day(2005, 1, 4)),
                                            Item("kept", Day(2005, 4, 1), Day(2005, 4, 1)),
                                            Item("also kept", Day(2005, 5, 1), Day(2005, 5, 3))};
  const auto fresh = [&] {
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    ASSERT_TRUE(test::WriteScheduleRecords(daf, events, State.Today));
  };
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::function<void()> run;
    std::vector<std::string> now;  // the records of the new set
  };
  const Case cases[] = {
      {"omit", fresh, [&] { (void)OmitEventFile(daf, cut, TMaintRun{}); }, {"kept", "also kept"}},
      {"rebuild",
       [&] {
         // Garbage before the second event: it goes; the event stays.
         fresh();
         std::string bytes = test::ReadFile(daf);
         bytes.insert(2 * TEventRecord::kSize, std::string(300, 'g'));
         test::WriteFile(daf, bytes);
         for (const char* ext : {"DAI", "DAE", "DAQ"}) fs::remove(CalCompanionPath(daf, ext));
         ASSERT_TRUE(ReindexCalendarSet(daf).ok());
       },
       [&] { (void)RebuildEventFile(daf, TMaintRun{}); },
       {"gone", "kept", "also kept"}},
      {"restore",
       [&] {
         fresh();
         MainConfig.MainUserInitials = "ABC";
         State.CurrentUserInitials = "ABC";
         ASSERT_TRUE(WriteMainConfig("T"));
         fs::create_directories(dir_.path() / "BACKUP");
         fs::copy_file(PathOf("CFGMAIN.DAF"), dir_.path() / "BACKUP" / "CFGMAIN.BA1");
         ASSERT_TRUE(test::WriteScheduleRecords((dir_.path() / "BACKUP" / "SCHED.BA1").string(),
                                                {Item("then", Day(2005, 2, 1), Day(2005, 2, 1))}, State.Today));
       },
       [&] {
         DialogHandler = [](std::string_view, int, std::string_view, std::string_view, std::string_view, int) {
           return 1;
         };
         (void)RestoreFromBackup(1);
       },
       {"then"}},
  };
  const KilledRuns runs(dir_.path());
  for (const Case& c : cases) {
    for (int k = 1;; k += runs.Step()) {
      SCOPED_TRACE(std::string(c.what) + " killed before operation " + std::to_string(k));
      c.prepare();
      const std::string old = test::ReadFile(daf);
      const bool killed = test::RunKilledBefore(k, c.run);
      // The next start.
      std::vector<test::ShownBox> shown;
      test::CollectMessageBoxes(shown);
      (void)RepairCalendarCompanions(daf);
      SweepEndedProcessTemps();
      DialogHandler = nullptr;
      EXPECT_TRUE(test::ReadFile(daf) == old || Subjects(daf) == c.now);
      EXPECT_EQ(test::CalSetDisagreements(daf), std::vector<std::string>{});
      EXPECT_FALSE(fs::exists(PathOf("SCHED.JNL")));
      for (const auto& e : fs::directory_iterator(dir_.path()))
        EXPECT_NE(e.path().filename().string().back(), '~') << e.path();
      if (!killed || HasFailure()) break;
    }
  }
}

// The maintenance commands that write the schedule and the logs, each with
// every one of its file operations failing in turn with each error a disk or
// a network drive gives: afterwards the files hold what they held or what a
// whole run makes, with companions that agree with them; a failure was
// named; no lock is left; and the same command run again in the same
// program ends as a clean run does.
class FileMaintFaultsTest;
struct MaintCase {
  const char* name;
  std::function<void(FileMaintFaultsTest&)> prepare;
  std::function<bool(FileMaintFaultsTest&)> run;
  bool resumable = false;  // a failed run may have moved some events; the next one moves the rest
  bool reindex = false;    // the run writes the companions alone
};
void PrintTo(const MaintCase& c, std::ostream* os) { *os << c.name; }

class FileMaintFaultsTest : public FileMaintTest, public testing::WithParamInterface<MaintCase> {
 public:
  using FileMaintTest::PathOf;
  const std::string& Sched() const { return sched_; }
  // Wipes the data directory and writes the schedule of `events`.
  void Fresh(const std::vector<TEventRecord>& events) {
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    ASSERT_TRUE(test::WriteScheduleRecords(sched_, events, State.Today));
  }
  std::vector<TEventRecord> Events() const {
    return {Item("gone", Day(2005, 1, 3), Day(2005, 1, 4)), Item("on the cut-off", Day(2005, 2, 28), Day(2005, 2, 28)),
            Item("kept", Day(2005, 4, 1), Day(2005, 4, 1)), Item("also kept", Day(2005, 5, 1), Day(2005, 5, 3))};
  }
  // The records of the schedule and the logs (a deleted one marked "-"), and
  // with `agreement` whether their companions agree with them.
  std::string Stored(bool agreement) const {
    std::string out;
    for (const char* name : {"SCHED.DAF", "JAN05LOG.DAF", "FEB05LOG.DAF", "BACKUP/SCHED.BA9"}) {
      const std::string daf = PathOf(name);
      if (!fs::exists(daf)) continue;
      out += std::string(name) + ":";
      int32_t count = 0;
      EXPECT_TRUE(CalRecordCount(daf, count).ok());
      for (int32_t n = 1; n < count; ++n) {
        TEventRecord rec;
        EXPECT_TRUE(ReadCalRecordInto(daf, n, rec, "T").ok());
        out += std::string(rec.Deleted ? " -" : " ") + rec.Description[0].str();
      }
      if (agreement) out += test::CalSetDisagreements(daf).empty() ? " (agrees)" : " (index disagrees)";
      out += "\n";
    }
    return out;
  }
  std::vector<std::string> Disagreements() const {
    std::vector<std::string> out = SetAsideOnce();
    for (const char* name : {"SCHED.DAF", "JAN05LOG.DAF", "FEB05LOG.DAF"})
      if (fs::exists(PathOf(name)))
        for (const std::string& d : test::CalSetDisagreements(PathOf(name))) out.push_back(std::string(name) + ": " + d);
    return out;
  }
  // What the rebuild set aside is listed once (a failed run may have
  // listed it before the repair was put in place; its rerun does not list
  // it again).
  std::vector<std::string> SetAsideOnce() const {
    const std::string listed = fs::exists(BuildErrPath()) ? test::ReadFile(BuildErrPath()) : std::string();
    if (listed.empty() || listed == std::string(300, 'g')) return {};
    return {"BUILDERR holds " + std::to_string(listed.size()) + " bytes"};
  }

 private:
  std::string sched_ = PathOf("SCHED.DAF");
};

TEST_P(FileMaintFaultsTest, EachFailingOperationLeavesOldOrNewFilesAndTheRunWorksAgain) {
  const MaintCase& c = GetParam();
  test::FaultSweep sweep;
  sweep.dataDir = dir_.str();
  sweep.prepare = [&] { c.prepare(*this); };
  sweep.command = [&] { return c.run(*this); };
  // The reindex changes the companions alone: whether they agree is what it
  // changes; for the others it is a check of the files.
  sweep.state = [&] { return Stored(c.reindex); };
  sweep.consistency = [&] { return c.reindex ? SetAsideOnce() : Disagreements(); };
  sweep.resumable = c.resumable;
  // The questions of the restore answered Yes, every message OK.
  sweep.answer = [](std::string_view, int) { return 1; };
  test::SweepFileFaults(sweep);
}

const MaintCase kMaintCases[] = {
    {"Omit", [](FileMaintFaultsTest& t) { t.Fresh(t.Events()); },
     [](FileMaintFaultsTest& t) { return OmitEventFile(t.Sched(), Day(2005, 1, 31), TMaintRun{}); }},
    {"Archive",
     [](FileMaintFaultsTest& t) {
       t.Fresh(t.Events());
       Tables.EventTypeNames[etNoChargeTime - 1] = "Log";
     },
     [](FileMaintFaultsTest&) { return ArchiveOldEvents(Day(2005, 2, 28), TMaintRun{}); }, true},
    {"Reindex",
     [](FileMaintFaultsTest& t) {
       t.Fresh(t.Events());
       for (const char* ext : {"DAI", "DAE", "DAQ"}) test::WriteFile(CalCompanionPath(t.Sched(), ext), "");
     },
     [](FileMaintFaultsTest& t) { return ReindexEventFile(t.Sched(), TMaintRun{}); }, false, true},
    {"Rebuild",
     [](FileMaintFaultsTest& t) {
       t.Fresh(t.Events());
       std::string bytes = test::ReadFile(t.Sched());
       bytes.insert(2 * TEventRecord::kSize, std::string(300, 'g'));
       test::WriteFile(t.Sched(), bytes);
       for (const char* ext : {"DAI", "DAE", "DAQ"}) fs::remove(CalCompanionPath(t.Sched(), ext));
       ASSERT_TRUE(ReindexCalendarSet(t.Sched()).ok());
     },
     [](FileMaintFaultsTest& t) {
       const TRebuildResult r = RebuildEventFile(t.Sched(), TMaintRun{}).Result;
       return r == TRebuildResult::kRepaired || r == TRebuildResult::kWhole;
     }},
    {"Restore",
     [](FileMaintFaultsTest& t) {
       t.Fresh(t.Events());
       MainConfig.MainUserInitials = "ABC";
       State.CurrentUserInitials = "ABC";
       ASSERT_TRUE(WriteMainConfig("T"));
       fs::create_directories(t.PathOf("BACKUP"));
       fs::copy_file(t.PathOf("CFGMAIN.DAF"), t.PathOf("BACKUP/CFGMAIN.BA1"));
       ASSERT_TRUE(test::WriteScheduleRecords(t.PathOf("BACKUP/SCHED.BA1"),
                                              {Item("then", Day(2005, 2, 1), Day(2005, 2, 1))}, State.Today));
     },
     // A file put in place stays; the restore made again puts the others,
     // keeping the files as they were before the first one in BA9.
     [](FileMaintFaultsTest&) { return RestoreFromBackup(1); }, true},
};

INSTANTIATE_TEST_SUITE_P(Runs, FileMaintFaultsTest, testing::ValuesIn(kMaintCases),
                         [](const testing::TestParamInfo<MaintCase>& info) { return std::string(info.param.name); });

// From 1.0 to 2.0, an event every 7 days that last occurred 3 days ago gets
// a start 6 days ago: its next day under the period of 14 days is in 8 days.
// A factor of 0 or below, or no number, is refused and nothing changes.
TEST_F(FileMaintTest, RepeatFactorKeepsEachSeriesPhaseOnToday) {
  const int32_t today = State.Today;
  TEventRecord weekly = test::RecurringEvent(today - 3 - 7 * 10, today + 400, "every 7 days");
  weekly.EveryDays = 7;
  TEventRecord plain = test::RecurringEvent(today - 100, today + 400, "monthly");
  plain.RecurDay = 5;
  TEventRecord future = test::RecurringEvent(today + 20, today + 400, "starts later");
  future.EveryDays = 10;
  const std::string daf = PathOf("SCHED.DAF");
  ASSERT_TRUE(test::WriteScheduleRecords(daf, {weekly, plain, future}, today));
  MainConfig.RecurFactor = 1.0;
  ASSERT_TRUE(WriteMainConfig("T"));
  {
    test::MessageBoxes boxes;
    boxes.Answer(1).Answer(1);
    EXPECT_FALSE(AdjustRecurringFactor("0", TMaintRun{}));
    EXPECT_FALSE(AdjustRecurringFactor("-2", TMaintRun{}));
    EXPECT_EQ(boxes.Shown(), (std::vector<std::string>{GetText(2321), GetText(2321)}));
  }
  std::vector<TEventRecord> now(4);
  for (int32_t n = 1; n <= 3; ++n) ASSERT_TRUE(ReadCalRecordInto(daf, n, now[size_t(n)], "T").ok());
  EXPECT_EQ(now[1].BeginDate, weekly.BeginDate);

  Open('F', [](TFileMaint& f) {
    EXPECT_EQ(f.FileMaintDate->Text(), "1.000");
    EXPECT_TRUE(f.SaveFormImage(test::TestImagePath("file-maint-factor.png").string()));
    f.FileMaintDate->SetText("2");
    f.OKbtn->Click();
  });
  for (int32_t n = 1; n <= 3; ++n) ASSERT_TRUE(ReadCalRecordInto(daf, n, now[size_t(n)], "T").ok());
  EXPECT_EQ(now[1].BeginDate, today - 6);
  EXPECT_EQ(now[2].BeginDate, plain.BeginDate);
  EXPECT_EQ(now[3].BeginDate, today - 2 * (today - (today + 20)));  // no occurrence yet: phase counted from its start
  EXPECT_DOUBLE_EQ(MainConfig.RecurFactor.value(), 2.0);
  MainConfig = TMainConfig{};
  ASSERT_TRUE(ReadMainConfig("T"));
  EXPECT_DOUBLE_EQ(MainConfig.RecurFactor.value(), 2.0);
}

// Archive: finished one-time events become items of their month logs (56
// hours for 0900 on one day to 1700 two days later), the schedule keeps the
// later ones; a recurring series that ended is dropped, not archived. Killed
// before any file operation (between a record's deleted mark and its quick
// record too), the next start finds the schedule's companions fitting its
// records, and a rerun after it ends with each event in its log exactly once
// and nothing lost.
TEST_F(FileMaintTest, ArchiveMovesFinishedEventsOnceEach) {
  const int32_t cut = Day(2005, 2, 28);
  TEventRecord trip = Item("trip", Day(2005, 1, 10), Day(2005, 1, 12));
  trip.BeginTime = 900;
  trip.EndTime = 1700;
  trip.RemindDate = int16_t(Day(2005, 1, 1));
  const TEventRecord onCut = Item("on the cut-off", cut, cut);
  TEventRecord series = test::RecurringEvent(Day(2004, 1, 1), Day(2005, 1, 15), "old series");
  const std::vector<TEventRecord> events = {trip, onCut, series, Item("later", Day(2005, 4, 1), Day(2005, 4, 1))};
  const std::string daf = PathOf("SCHED.DAF");
  const auto reset = [&] {
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    ASSERT_TRUE(test::WriteScheduleRecords(daf, events, State.Today));
  };
  const auto logItems = [&](const char* name) {
    return fs::exists(PathOf(name)) ? Subjects(PathOf(name)) : std::vector<std::string>{};
  };
  reset();
  Tables.EventTypeNames[etNoChargeTime - 1] = "Log";
  ASSERT_TRUE(ArchiveOldEvents(cut, TMaintRun{}));
  EXPECT_EQ(Subjects(daf), std::vector<std::string>{"later"});
  EXPECT_EQ(logItems("JAN05LOG.DAF"), std::vector<std::string>{"trip"});
  EXPECT_EQ(logItems("FEB05LOG.DAF"), std::vector<std::string>{"on the cut-off"});
  TEventRecord item;
  ASSERT_TRUE(ReadCalRecordInto(PathOf("JAN05LOG.DAF"), 1, item, "T").ok());
  EXPECT_DOUBLE_EQ(item.Hours.value(), 56.0);
  EXPECT_EQ(item.EventType, 'L');
  EXPECT_EQ(item.RemindDate, 0);
  EXPECT_TRUE(test::CalSetDisagreements(PathOf("JAN05LOG.DAF")).empty());

  const KilledRuns runs(dir_.path());
  for (int k = 1;; k += runs.Step()) {
    SCOPED_TRACE("killed before operation " + std::to_string(k));
    reset();
    const bool killed = test::RunKilledBefore(k, [&] { (void)ArchiveOldEvents(cut, TMaintRun{}); });
    for (const char* lock : {"SCHED.LOK", "LOG.LOK"}) fs::remove(PathOf(lock));
    // The next start.
    std::vector<test::ShownBox> shown;
    test::CollectMessageBoxes(shown);
    (void)RepairCalendarCompanions(daf);
    DialogHandler = nullptr;
    EXPECT_EQ(test::CalSetDisagreements(daf), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(CalMarksUnderWayPath(daf)));
    ASSERT_TRUE(ArchiveOldEvents(cut, TMaintRun{}));
    EXPECT_EQ(Subjects(daf), std::vector<std::string>{"later"});
    EXPECT_EQ(logItems("JAN05LOG.DAF"), std::vector<std::string>{"trip"});
    EXPECT_EQ(logItems("FEB05LOG.DAF"), std::vector<std::string>{"on the cut-off"});
    if (!killed || HasFailure()) break;
  }
}

// A restore of generation 1 by the main user: both questions answered Yes,
// the generation's files replace the data files, the current ones are kept
// as BA9, plans of the generation come back, the companions (the message
// archive's too) agree with the records. Other users, a set without its
// configuration and a damaged set change nothing; nor does a safety copy
// that cannot be made.
// The restore asks the password of a user who keeps one; while it asks, the
// program is not told to end (the main window's timer closes the program
// when FatalStop is set), whatever the answer.
TEST_F(FileMaintTest, TheRestoresPasswordQuestionLeavesTheProgramRunning) {
  ASSERT_TRUE(SetPassword("Pw-1"));
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "right password" : "cancelled");
    State.FatalStop = false;
    test::TestUi ui;
    ui.Form("TPWDlg", [&](platform::TForm& f) {
      auto& d = static_cast<TPWDlg&>(f);
      EXPECT_FALSE(State.FatalStop);
      if (right) {
        platform::SimulateTyping(d.PasWrd, "Pw-1");
        platform::SimulateKey(d.PasWrd, platform::VK_RETURN);
      } else {
        platform::SimulateClick(d.CancelBtn, 5, 5);
      }
    });
    EXPECT_EQ(RestorePasswordCheck(), right);
    EXPECT_FALSE(State.FatalStop);
  }
  ClearPassword();
}

TEST_F(FileMaintTest, RestoreOfABackupGeneration) {
  MainConfig.MainUserInitials = "ABC";
  State.CurrentUserInitials = "ABC";
  ASSERT_TRUE(WriteMainConfig("T"));
  const std::string daf = PathOf("SCHED.DAF");
  ASSERT_TRUE(test::WriteScheduleRecords(daf, {Item("now", Day(2005, 3, 1), Day(2005, 3, 1))}, State.Today));
  const fs::path backup = dir_.path() / "BACKUP";
  fs::create_directories(backup / "PROJPLAN");
  fs::create_directories(dir_.path() / "PROJPLAN");
  fs::copy_file(PathOf("CFGMAIN.DAF"), backup / "CFGMAIN.BA1");
  const std::string then = (backup / "SCHED.BA1").string();
  ASSERT_TRUE(test::WriteScheduleRecords(then, {Item("then", Day(2005, 2, 1), Day(2005, 2, 1)),
                                                Item("then too", Day(2005, 2, 2), Day(2005, 2, 2))},
                                         State.Today));
  test::WriteFile(backup / "PROJPLAN" / "P1.BA1", "plan then");
  test::WriteFile(dir_.path() / "PROJPLAN" / "P1.DAP", "plan now");
  test::WriteFile(dir_.path() / "PROJPLAN" / "P2.DAP", "only now");
  TBoardRecord archived;
  test::WriteFile(backup / "MESSARC.BA1", test::RecordBytes(archived) + test::RecordBytes(archived));
  const std::string now = test::ReadFile(daf);

  {  // another user: nothing at all
    State.CurrentUserInitials = "XY";
    EXPECT_FALSE(RestoreFromBackup(1));
    State.CurrentUserInitials = "ABC";
  }
  {  // no main user (one person working alone): the restore asks its user
    MainConfig.MainUserInitials = "";
    State.CurrentUserInitials = "";
    test::MessageBoxes boxes;
    boxes.Answer(2);
    EXPECT_FALSE(RestoreFromBackup(1));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].substr(0, GetText(1779).size()), GetText(1779));
    EXPECT_TRUE(test::ReadFile(daf) == now);
    MainConfig.MainUserInitials = "ABC";
    State.CurrentUserInitials = "ABC";
  }
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    EXPECT_FALSE(RestoreFromBackup(2));
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{GetText(1737)});
  }
  {  // damaged: a record cut short
    const std::string good = test::ReadFile(then);
    test::WriteFile(then, good.substr(0, good.size() - 10));
    test::MessageBoxes boxes;
    boxes.Answer(1).Answer(1).Answer(1);
    EXPECT_FALSE(RestoreFromBackup(1));
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[2].substr(0, GetText(2322).size()), GetText(2322));
    EXPECT_TRUE(test::ReadFile(daf) == now);
    test::WriteFile(then, good);
  }
  {  // the safety copy of the schedule fails
    test::MessageBoxes boxes;
    boxes.Answer(1).Answer(1).Answer(1);
    test::FileFaults faults;
    platform::SetFileFaultHook([](platform::FileOp op, std::string_view path) {
      return op == platform::FileOp::kRename && path.find("SCHED.BA9") != std::string_view::npos ? EIO : 0;
    });
    EXPECT_FALSE(RestoreFromBackup(1));
    faults.Clear();
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_NE(boxes.Shown()[2].find(GetText(1727)), std::string::npos);
    EXPECT_TRUE(test::ReadFile(daf) == now);
    EXPECT_FALSE(fs::exists(daf + ".RST"));
  }
  {
    test::MessageBoxes boxes;
    boxes.Answer(1).Answer(1);
    State.LogMode = true;
    EXPECT_TRUE(RestoreFromBackup(1));
    EXPECT_EQ(boxes.Shown()[0], GetText(1779) + GetText(1780) + "\r\n\r\n" + GetText(1736) + " " +
                                    TraceDateText(FileDayNumber((backup / "CFGMAIN.BA1").string())) + "?");
  }
  EXPECT_TRUE(State.LogMode);
  EXPECT_FALSE(State.BatchRunActive);
  EXPECT_EQ(Subjects(daf), (std::vector<std::string>{"then", "then too"}));
  EXPECT_TRUE(test::CalSetDisagreements(daf).empty());
  EXPECT_TRUE(test::ReadFile(backup / "SCHED.BA9") == now);
  EXPECT_EQ(test::ReadFile(dir_.path() / "PROJPLAN" / "P1.DAP"), "plan then");
  EXPECT_EQ(test::ReadFile(dir_.path() / "PROJPLAN" / "P2.DAP"), "only now");
  EXPECT_EQ(BoardIndexCount(BoardFiles(TBoardKind::kArchive)), 2);
  EXPECT_FALSE(fs::exists(PathOf("SCHED.LOK")));
  EXPECT_FALSE(fs::exists(PathOf("BAK.LOK")));
}

// Locks are counted: the reindex's own take and release of SCHED inside a
// run leaves the opener's hold in place.
TEST_F(FileMaintTest, AnInnerReleaseLeavesTheOpenersHold) {
  ScopedLocks opener;
  ASSERT_TRUE(opener.Take("SCHED", "MSDC !!"));
  ASSERT_TRUE(ReindexEventFile(PathOf("SCHED.DAF"), TMaintRun{}));
  EXPECT_EQ(LockHeldCount("SCHED"), 1);
  EXPECT_TRUE(fs::exists(PathOf("SCHED.LOK")));
  opener.Release();
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
  EXPECT_FALSE(fs::exists(PathOf("SCHED.LOK")));
}

}  // namespace
}  // namespace calvenor
