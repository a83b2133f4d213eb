/*
 * Tests the main window's memo pane and its quick-locate box, from two pure functions up to a live
 * window. The first two tests feed tables to the placement and criteria functions and need no
 * window. The others use a fixture that starts the window as user AB, call its event handlers
 * directly, and then look at the controls, the memo file and the shared state. Message boxes, the
 * listing window and desktop actions are replaced by hooks, so a test can answer them and count
 * what was asked or opened. These hooks and the program state are global, which is why each one is
 * reset after use.
 */
#include "screens/memopane.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/eventtypes.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "reports/huntparams.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/stopwatch.h"
#include "tests/screens/mainwindowoffice.h"
#include "tests/support/messageboxes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// Each row gives the placement input and the box expected as left, top, width and height. Rows
// that stop after three values leave the remaining input members at their defaults; only the last
// row sets them.
TEST(MemoBox, PlacesBySizeAndScreenState) {
  struct Case {
    TMemoPlaceInput in;
    TBounds out;
  } const cases[] = {
      {{false, true, 0}, {38, 28, 560, 382}},
      {{false, true, 2}, {38, 28, 560, 382}},
      {{false, false, 0}, {184, 378, 446, 54}},
      {{false, false, 1}, {284, 352, 346, 80}},
      {{false, false, 2}, {284, 352, 346, 80}},
      {{true, true, 1, 400, 300, 20}, {0, 25, 392, 229}},
  };
  for (const Case& c : cases) {
    const TBounds b = MemoBoxPlace(c.in);
    // Compared as whole vectors, so a failure prints all four numbers of the box together.
    EXPECT_EQ(std::vector<int>({b.Left, b.Top, b.Width, b.Height}),
              std::vector<int>({c.out.Left, c.out.Top, c.out.Width, c.out.Height}));
  }
}

// With today at 15 March 2024, the log and ledger rows expect a range from 1 March 2014, the first
// of the month ten years back, to 31 March 2024, the end of the current month. The schedule rows
// run from day number 400 to the end of 2070 whatever today is.
TEST(QuickLocateCriteria, ByModeAndTheOwnInitialsRestriction) {
  const int32_t today = DayNumberOfDate(2024, 3, 15);
  struct Case {
    // The `off` numbers are indexes into IncludeType that must end as 0; every other index must
    // end as 1.
    const char* what;
    bool log, ledger, own;
    std::vector<int> off;
    int32_t begin, end;
    const char* employees;
  } const cases[] = {
      {"schedule", false, false, false, {}, 400, DayNumberOfDate(2070, 12, 31), ""},
      {"log", true, false, false, {12, 15}, DayNumberOfDate(2014, 3, 1), DayNumberOfDate(2024, 3, 31), ""},
      {"ledger", true, true, false, {8, 9, 10, 11, 13}, DayNumberOfDate(2014, 3, 1), DayNumberOfDate(2024, 3, 31), ""},
      {"own initials", false, false, true, {}, 400, DayNumberOfDate(2070, 12, 31), "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The parameters start with leftovers of an earlier search and with all types at 0. The checks
    // for an empty project, for replaced employees and for types at 1 therefore pass only if the
    // function writes these fields itself.
    THuntParams p;
    p.Employees = "CD,EF";
    p.ProjectId = "P1";
    p.FirstEmployee = 2;
    p.IncludeType.fill(0);
    int32_t begin = 0, end = 0;
    SetQuickLocateCriteria({"INVOICE", c.log, c.ledger, today, c.own, "AB"}, p, begin, end);
    for (int k = 0; k < kHuntTypeEntries; ++k) {
      const bool off = std::find(c.off.begin(), c.off.end(), k) != c.off.end();
      EXPECT_EQ(p.IncludeType[size_t(k)], off ? 0 : 1) << k;
    }
    EXPECT_EQ(p.Words.str(), "INVOICE");
    EXPECT_EQ(p.ReportType, 13);
    EXPECT_EQ(p.Destination, 1);
    EXPECT_EQ(p.ProjectId.str(), "");
    EXPECT_EQ(p.Employees.str(), c.employees);
    EXPECT_EQ(p.UserInitials.str(), c.employees);
    EXPECT_EQ(begin, c.begin);
    EXPECT_EQ(end, c.end);
  }
}

// The main window of user AB with the memo pane on.
class MemoPaneTest : public testing::Test {
 protected:
  // The office is prepared first because it clears the start-up state; the arguments set before it
  // would be lost. A failed assertion here skips the test body, but TearDown still runs.
  void SetUp() override {
    ASSERT_FALSE(test::PrepareMainWindowOffice(prog_.path(), {2024, 3, 15, 10, 0, 0, 0}).empty());
    StartupInput.Args = {"/TU=AB"};
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    ASSERT_FALSE(State.FatalStop);
    w_ = MonthScreen;
    PersonalConfig.ScreenState = 1;
    PersonalConfig.ShowMemoPane = 1;
    w_->PaintMonth();
    platform::PumpEvents();
  }
  void TearDown() override {
    // A test's listing hook captures that test's locals by reference, and they are gone by now, so
    // the hooks are dropped before the window is freed.
    FormEntries.ListingWindow = nullptr;
    DialogHandler = nullptr;
    // Null when SetUp stopped before the window was created.
    if (MonthScreen != nullptr) MonthScreen->Free();
    platform::ClearQuitRequest();
    test::ClearStartupState();
    Switches = TSwitchFlags{};
    Command = TCommandState{};
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    platform::ClearTestClock();
  }
  std::string MemoFile() const {
    std::string s;
    if (!platform::ReadWholeFile(std::string(Paths.MemoPath.view()), s).ok()) return "<none>";
    return s;
  }
  // Stands for a user typing: the pane is entered first, then the line is added and the memo
  // marked as modified by hand.
  void Type(const std::string& line) {
    w_->MemoEnter(w_->Memo);
    w_->Memo->Lines()->Add(line);
    w_->Memo->SetModified(true);
  }
  // Destroyed with the fixture, after TearDown, so the directory outlasts the window that uses it.
  test::TempDir prog_;
  TMonthScreen* w_ = nullptr;
};

TEST_F(MemoPaneTest, TypingSurvivesTimerRepaintsAndTheClose) {
  ASSERT_EQ(MemoFile(), "<none>");
  w_->Memo->Lines()->Clear();
  Type("Call the bank");
  // The timer repaints the window (a roll-over, an import, a resize): the
  // typed line stays in the pane.
  w_->PaintMonth();
  w_->PaintMonth();
  ASSERT_GE(w_->Memo->Lines()->Count(), 1);
  EXPECT_EQ(w_->Memo->Lines()->Strings(w_->Memo->Lines()->Count() - 1), "Call the bank");
  // The line is still unsaved here, and the memo was never left; closing alone has to write it.
  platform::TCloseAction action = platform::caFree;
  w_->FormClose(w_, action);
  EXPECT_NE(MemoFile().find("Call the bank"), std::string::npos);
}

// Answer 1 to text 1888 saves and 2 does not; only then, and only if a file exists, does text 782
// ask whether to reload it. With answers 2 and 1 the file stays "Old" and the pane goes back to
// "Old"; with 2 and 2 the file stays "Old" while the pane keeps "New".
TEST_F(MemoPaneTest, SaveAndDiscardQuestionsOnLeavingTheMemo) {
  struct Case {
    const char* what;
    bool typed;
    bool fileBefore;
    std::vector<int> answers;        // to text 1888, then to text 782
    std::vector<int> questions;      // the texts asked, in order
    const char* file;                // the memo file afterwards
    const char* lastLine;            // the pane's last line afterwards
  } const cases[] = {
      {"left without typing: saved silently", false, true, {}, {}, "Old\r\n", "Old"},
      {"typed, first answer saves", true, true, {1}, {1888}, "Old\r\nNew\r\n", "New"},
      {"typed, discard, then reload from the file", true, true, {2, 1}, {1888, 782}, "Old\r\n", "Old"},
      {"typed, discard, then keep in the pane", true, true, {2, 2}, {1888, 782}, "Old\r\n", "New"},
      {"typed, no file yet, not saved", true, false, {2}, {1888}, "<none>", "New"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path(Paths.MemoPath.view());
    if (c.fileBefore) ASSERT_TRUE(platform::ReplaceFile(path, "Old\r\n").ok());
    else (void)platform::DeleteFile(path);
    w_->Memo->SetModified(false);
    w_->LoadMemo(Paths.MemoPath.view());
    // One window serves all rows, and the row before leaves "New" in the pane, which could pass
    // for the line added below.
    if (!c.fileBefore) w_->Memo->Lines()->Clear();
    w_->MemoEnter(w_->Memo);
    if (c.typed) {
      w_->Memo->Lines()->Add("New");
      w_->Memo->SetModified(true);
    }
    std::deque<int> answers(c.answers.begin(), c.answers.end());
    std::vector<std::string> shown;
    test::AnswerMessageBoxes(answers, shown);
    w_->MemoExit(w_->Memo);
    DialogHandler = nullptr;
    // Comparing the full list checks the number and order of the questions too; the silent row
    // expects none.
    std::vector<std::string> expected;
    for (int n : c.questions) expected.push_back(GetText(n));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(MemoFile(), c.file);
    ASSERT_GT(w_->Memo->Lines()->Count(), 0);
    EXPECT_EQ(w_->Memo->Lines()->Strings(w_->Memo->Lines()->Count() - 1), c.lastLine);
    EXPECT_TRUE(w_->MemoExitDone);
  }
}

TEST_F(MemoPaneTest, EnlargedAndBackAndThePaneButton) {
  ASSERT_TRUE(Layout.MemoNormalSize);
  w_->ExpandShrinkMemo();
  EXPECT_FALSE(Layout.MemoNormalSize);
  EXPECT_TRUE(w_->memoBox->Visible());
  EXPECT_GT(w_->memoBox->Height(), w_->Height() / 2);
  EXPECT_TRUE(w_->memoDnBtn->Visible());
  EXPECT_FALSE(w_->MemoUpBtn->Visible());
  // Sample text for the saved image, marked unmodified so that it does not count as typing.
  w_->Memo->SetText("Enlarged memo\r\nsecond line");
  w_->Memo->SetModified(false);
  ASSERT_TRUE(w_->SaveFormImage(test::TestImagePath("main-window-memo-enlarged.png").string()));
  // The same handler serves both buttons; here the down button is the sender.
  w_->MemoUpBtnClick(w_->memoDnBtn);
  EXPECT_TRUE(Layout.MemoNormalSize);
  EXPECT_TRUE(w_->MemoUpBtn->Visible());
  ASSERT_TRUE(w_->SaveFormImage(test::TestImagePath("main-window-memo-normal.png").string()));

  // The pane button turns the pane off (stored) and on again enlarged.
  w_->memobtnClick(w_->memoBtn);
  EXPECT_EQ(PersonalConfig.ShowMemoPane, 0);
  EXPECT_FALSE(w_->memoBox->Visible());
  w_->memobtnClick(w_->memoBtn);
  EXPECT_EQ(PersonalConfig.ShowMemoPane, 1);
  EXPECT_TRUE(w_->memoBox->Visible());
  // The pane had its normal size when it was turned off, so turning it on is what enlarges it.
  EXPECT_FALSE(Layout.MemoNormalSize);
}

TEST_F(MemoPaneTest, QuickLocateBorrowsTheCriteriaAndGivesAllBack) {
  // Set before InitHuntParams, so the criteria already hold "AB" before the search, as the last
  // check confirms.
  State.OwnInitialsOnly = true;
  InitHuntParams();
  HuntParams.Words = "OLD WORDS";
  HuntParams.ProjectId = "P7";
  HuntParams.FirstEmployee = 1;
  HuntParams.IncludeType[3] = 0;
  HuntBeginDate = 1000;
  HuntEndDate = 2000;
  Paths.HuntTemplateName = "MYREPORT";
  const THuntParams before = HuntParams;
  // What the shared criteria held while the listing was open; they are restored by the time the
  // handlers return, so they must be copied inside the hook.
  struct Seen {
    std::string words, employees, user, caption;
    int type;
  };
  std::vector<Seen> seen;
  bool fail = false;
  FormEntries.ListingWindow = [&] {
    seen.push_back({HuntParams.Words.str(), HuntParams.Employees.str(), HuntParams.UserInitials.str(),
                    Paths.HuntTemplateName.str(), HuntParams.ReportType});
    if (fail) throw std::runtime_error("the listing failed");
  };
  // The second round makes the listing throw. The exception must not reach the test, and
  // everything borrowed must be given back just as after a normal listing.
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    fail = failing;
    w_->QuickLocate->SetText("invoice");
    uint16_t key = platform::VK_RETURN;
    w_->QuickLocateKeyDown(w_->QuickLocate, key, {});
    w_->QuickLocateExit(w_->QuickLocate);
    EXPECT_EQ(HuntParams.Words.str(), before.Words.str());
    EXPECT_EQ(HuntParams.ProjectId.str(), before.ProjectId.str());
    EXPECT_EQ(HuntParams.Employees.str(), before.Employees.str());
    EXPECT_EQ(HuntParams.UserInitials.str(), before.UserInitials.str());
    EXPECT_EQ(HuntParams.FirstEmployee, before.FirstEmployee);
    EXPECT_EQ(HuntParams.IncludeType, before.IncludeType);
    EXPECT_EQ(HuntParams.ReportType, before.ReportType);
    EXPECT_EQ(HuntParams.Destination, before.Destination);
    EXPECT_EQ(HuntBeginDate, 1000);
    EXPECT_EQ(HuntEndDate, 2000);
    EXPECT_EQ(Paths.HuntTemplateName.str(), "MYREPORT");
    EXPECT_EQ(w_->QuickLocate->Text(), "");
  }
  // Two rounds, two listings: the Enter key and the exit that follows it open only one between
  // them.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].words, "INVOICE");
  EXPECT_EQ(seen[0].employees, "AB");  // the user's own initials only
  EXPECT_EQ(seen[0].user, "AB");
  EXPECT_EQ(seen[0].caption, GetText(685));
  EXPECT_EQ(seen[0].type, 13);
  EXPECT_EQ(before.Employees.str(), "AB");
}

TEST_F(MemoPaneTest, QuickLocateTakesTheStopwatchsPlaceAndGivesItBack) {
  Stopwatch.On = true;
  w_->dialBtn->Show();
  w_->FocusQuickLocate();
  EXPECT_FALSE(w_->dialBtn->Visible());
  EXPECT_FALSE(w_->WatchBtn->Visible());
  EXPECT_EQ(w_->QuickLocate->Width(), 121);
  w_->QuickLocate->SetText("x");
  w_->QuickLocateExit(w_->QuickLocate);
  EXPECT_TRUE(w_->WatchBtn->Visible());
  EXPECT_EQ(w_->QuickLocate->Text(), "");
  EXPECT_EQ(Records.WorkstationInfo.SearchText.str(), "");
  // TearDown does not reset the stopwatch, so the test does it.
  Stopwatch = TStopwatchState{};
}

TEST_F(MemoPaneTest, ADoubleClickedWordNeverRunsAProgram) {
  platform::DesktopRecord desk;
  platform::RecordDesktopActions(&desk);
  struct Case {
    const char* text;
    const char* word;            // the caret is put on it
    std::vector<int> answers;    // to the boxes shown
    // SIZE_MAX means that the number of boxes is not checked.
    size_t boxes;
    size_t opened;
  } const cases[] = {
      {"start /bin/sh -c x now", "/bin/sh", {}, SIZE_MAX, 0},  // a program: never started
      {"see www.example.org today", "www.", {2}, 1, 0},  // asked, declined
      {"see www.example.org today", "www.", {1}, 1, 1},  // asked, opened
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Assigned in place, so the recorder keeps pointing at the same object while the counts start
    // again for each row.
    desk = platform::DesktopRecord{};
    w_->Memo->SetText(c.text);
    w_->Memo->SetSelStart(int(std::string(c.text).find(c.word)));
    w_->Memo->SetSelLength(0);
    std::deque<int> answers(c.answers.begin(), c.answers.end());
    std::vector<std::string> shown;
    test::AnswerMessageBoxes(answers, shown, test::Unanswered::kDefaultButton);
    w_->MemoDblClick(w_->Memo);
    DialogHandler = nullptr;
    if (c.boxes != SIZE_MAX) {
      EXPECT_EQ(shown.size(), c.boxes);
    }
    EXPECT_TRUE(desk.programs.empty());
    EXPECT_EQ(desk.urls.size(), c.opened);
  }
  // Recording ends before `desk` goes out of scope.
  platform::RecordDesktopActions(nullptr);
  w_->Memo->SetModified(false);
}

}  // namespace
}  // namespace calvenor
