/*
 * Tests plan editing on two levels: the functions that check, date, insert and delete steps in a
 * TPlanRows grid, and the TPlan window. The row tests fill a grid in memory, run it through one of
 * these functions and compare cells, stop reason and recorded messages. The window tests queue
 * their work as the answer to a form about to open, so typing and clicks run inside
 * ShowPlanWindow; afterwards they look at the events, plan files and locks left behind. Grid rows
 * count from 2: row r is rows[r - 2] and holds step r - 1.
 */
#include "events/planwindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <cstdio>
#include <functional>

#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/entries.h"
#include "core/switches.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "events/planrows.h"
#include "events/plans.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/template.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/maskedit.h"
#include "platform/printer.h"
#include "platform/timers.h"
#include "tests/events/officetest.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/childprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using platform::TForm;
using test::ReadFile;

using test::RunCommand;
// Dates are kept as day numbers, so the tests can add days to them directly; DT turns one into the
// text that a date cell is compared with.
int D(int y, int m, int d) { return DayNumberOfDate(y, m, d); }
std::string DT(int day) { return FormatDate(day, false, false); }

// Adds a plan directory and a main configuration to the office fixture. ChosenTemplate,
// ProjectPlanMode, the current card, the editor opener and Switches are globals that outlive a
// test, so they are put back around each one. RunTemplate in particular counts on ProjectPlanMode
// being 0, since it does not set the mode itself.
class PlanWindowTest : public test::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    ASSERT_TRUE(WriteMainConfig("T"));
    ASSERT_TRUE(platform::MakeDirectory(Paths.PlanDir.view()).ok());
    ChosenTemplate.clear();
    ProjectPlanMode = 0;
    Cards.CurrentCardNum = 0;
    EditorOpener = TEditorOpener{};
  }
  void TearDown() override {
    ProjectPlanMode = 0;
    Switches = TSwitchFlags{};
    OfficeTest::TearDown();
  }
  std::string Sched() const { return Paths.SchedPath.str(); }
  // The live events a plan wrote.
  std::vector<TEventRecord> PlanEvents() const {
    std::vector<TEventRecord> out;
    for (auto& [n, rec] : test::ReadAllRecords(Sched()))
      if (!rec.PlanName.empty() && rec.Deleted == 0) out.push_back(rec);
    // PlanStep is text, so this order is alphabetical: step "10" would come before step "2". Tests
    // that index the result therefore keep their plans below ten steps.
    std::sort(out.begin(), out.end(), [](const TEventRecord& a, const TEventRecord& b) {
      return a.PlanStep.str() < b.PlanStep.str();
    });
    return out;
  }
  // A recurring holiday on one day.
  void HolidayOn(int day, const std::string& name) {
    // Begin and end are the same day, so the rule (every weekday of that kind, code 0) can occur
    // just once. The weekday has to be taken from the day itself; with another one the rule would
    // never fall inside its own range and there would be no holiday.
    TEventRecord rec = test::RecurringEvent(day, day, name);
    test::UseWeekday(rec, DayOfWeek7(day), 0);
    rec.Holiday = 1;
    rec.EventType = 'H';
    Records.EventRec = rec;
    int32_t n = 0;
    // The record goes to the schedule first and the recurrence table is built from it afterwards.
    // Without the rebuild the table would not know the holiday, and counting working days would
    // run straight over it.
    ASSERT_TRUE(AppendCalRecord(Sched(), "THOL", n).ok());
    ASSERT_TRUE(BuildRecurTable().ok());
  }
  // The cast is unchecked. It holds because the handlers that use it are queued under the form
  // name TPlan.
  static TPlan& Plan(TForm& f) { return static_cast<TPlan&>(f); }
  // Types into a cell as the user does: the cell entered, the text set.
  static void Type(TPlan& p, int col, int row, const std::string& text) {
    // The text goes through the window's own edit handler and not straight into the grid, so that
    // what hangs on typing happens too: a new step gets its defaults and a text too long for its
    // column is cut. Type a step's description before its other cells, or the defaults are not
    // there yet to be replaced.
    p.EnterCell(col, row);
    p.PlanGridSetEditText(p.PlanGrid, col, row, text);
  }
  // Opens the project plan of `card` (the template list answered with the
  // no-template button when the card has no plan yet) with `work` as the
  // user's doing.
  void RunProject(const std::string& card, bool offersTemplates, std::function<void(TPlan&)> work) {
    test::TestUi ui;
    // The list opens while the window shows itself, before the window's
    // own answer runs.
    if (offersTemplates)
      ui.Form("TTemplateList", [](TForm& f) { static_cast<TTemplateList&>(f).ScratchBtn->Click(); });
    // The work runs while ShowPlanWindow is still on the stack, so references captured by the
    // caller's lambda stay valid for the whole time the window is open.
    ui.Form("TPlan", [&](TForm& f) { work(Plan(f)); });
    ProjectPlanMode = 1;
    FormEntries.ProjectPlan = &ShowPlanWindow;
    FormEntries.ProjectPlan({card});
    FormEntries.ProjectPlan = nullptr;
    ProjectPlanMode = 0;
    // Nothing pending means that each queued form really opened. This also checks the
    // offersTemplates argument: a template list queued for a card that already has a plan would be
    // left over here.
    EXPECT_EQ(ui.Pending(), 0u);
  }
  void RunTemplate(const std::string& name, std::function<void(TPlan&, test::TestUi&)> work) {
    test::TestUi ui;
    ui.Form("TPlan", [&](TForm& f) { work(Plan(f), ui); });
    // The template's name travels in the global ChosenTemplate and the argument list stays empty,
    // unlike a project plan, which gets its card as an argument.
    ChosenTemplate = name;
    ShowPlanWindow({});
  }
  TCardRecord Card(const std::string& id) {
    UseProjectCards();
    const int32_t n = FindCardForward(id, 0, 1);
    // This function returns a value, so it has to use EXPECT: the ASSERT macros return without one
    // and compile only in void functions. After a failed search the read below is still tried, and
    // the test is already marked as failed.
    TCardRecord card;
    EXPECT_GT(n, 0);
    EXPECT_TRUE(ReadCardInto(n, card, "T").ok());
    return card;
  }
};

// Rows of a project plan: step 1 on `first`, the others counted from it.
TPlanRows CountedRows(int first, const std::vector<std::pair<int, char>>& counts) {
  TPlanRows rows = EmptyPlanGridRows();
  // Gives a row what the checks want of a plain step: type E, one day long, counted in days. The
  // loop below replaces the unit afterwards.
  auto set = [&](int r, const std::string& desc) {
    TPlanRow& row = rows[size_t(r - 2)];
    row[kPlanColDescription] = desc;
    row[kPlanColType] = "E";
    row[kPlanColDays] = "1";
    row[kPlanColUnit] = "D";
  };
  set(2, "Start");
  rows[0][kPlanColDate] = DT(first);
  // The first pair lands in grid row 3 as step 2. A pair {3, 'W'} there reads as three working
  // days after step 1, because each row names step 1 as its base and not the step before it.
  for (size_t i = 0; i < counts.size(); ++i) {
    const int r = int(i) + 3;
    set(r, "Step " + std::to_string(r - 1));
    rows[size_t(r - 2)][kPlanColCount] = std::to_string(counts[i].first);
    rows[size_t(r - 2)][kPlanColUnit] = std::string(1, counts[i].second);
    rows[size_t(r - 2)][kPlanColAfterStep] = "1";
  }
  return rows;
}

// The edit state after a date cell was changed: checking starts at the first step, and the dates
// are computed anew. A default state with another FirstRow leaves the dates as they stand.
TPlanEditState Touched() {
  TPlanEditState st;
  st.FirstRow = 2;
  st.DatesTouched = true;
  return st;
}

// Runs two-step plans through ProcessPlanRows and compares the date of step 2. The question about
// days off is switched off, since several of the wanted dates could otherwise stop the run; the
// holiday itself still counts as a day off when working days are counted.
TEST_F(PlanWindowTest, StepDatesAreCountedFromTheirBaseStep) {
  HolidayOn(D(2005, 3, 21), "Founders' day");
  Switches.PlanWarnDaysOff = false;
  struct Case {
    const char* name;
    int base, count;
    char unit;
    int want;
  };
  // Worked through: 18 March 2005 is a Friday and Monday the 21st is the holiday, so three working
  // days are the 22nd, 23rd and 24th. Months keep the day number and fall back to the month's last
  // day where it is missing: 31 January plus one month gives 28 February, or the 29th in 2004.
  const Case cases[] = {
      {"3 working days after a Friday", D(2005, 3, 11), 3, 'W', D(2005, 3, 16)},
      {"... with a holiday on the Monday", D(2005, 3, 18), 3, 'W', D(2005, 3, 24)},
      {"working days back", D(2005, 3, 16), -3, 'W', D(2005, 3, 11)},
      {"a month after 31 January", D(2005, 1, 31), 1, 'M', D(2005, 2, 28)},
      {"... in a leap year", D(2004, 1, 31), 1, 'M', D(2004, 2, 29)},
      {"a month before 15 January 2000", D(2000, 1, 15), -1, 'M', D(1999, 12, 15)},
      {"14 months", D(2005, 11, 30), 14, 'M', D(2007, 1, 30)},
      {"two days back", D(2005, 3, 10), -2, 'D', D(2005, 3, 8)},
      {"a lower-case unit", D(2005, 3, 10), 4, 'd', D(2005, 3, 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPlanRows rows = CountedRows(c.base, {{c.count, c.unit}});
    TPlanEditState st = Touched();
    st.ProjectMode = true;
    const TPlanProcessResult r = ProcessPlanRows(rows, st, "ACME1", true, PlanRowRulesNow());
    ASSERT_EQ(r.Stop, PlanStop::kNone) << (dialogs.empty() ? "" : dialogs.back());
    EXPECT_EQ(rows[1][kPlanColDate], DT(c.want));
    // The step lasts one day, so its end date equals its begin date.
    EXPECT_EQ(rows[1][kPlanColEndDate], DT(c.want));
  }
}

TEST_F(PlanWindowTest, DatesAreOnlyComputedWhenTheDateCellsWereTouched) {
  Switches.PlanWarnDaysOff = false;
  TPlanRows rows = CountedRows(D(2005, 3, 10), {{2, 'D'}});
  // A date that disagrees with the count on purpose: two days after 10 March would be the 12th. It
  // must survive, because DatesTouched is left unset below.
  rows[1][kPlanColDate] = DT(D(2005, 3, 20));
  TPlanEditState st;
  st.FirstRow = 3;  // only a description was edited
  const TPlanProcessResult r = ProcessPlanRows(rows, st, "ACME1", true, PlanRowRulesNow());
  EXPECT_EQ(r.Stop, PlanStop::kNone);
  EXPECT_EQ(rows[1][kPlanColDate], DT(D(2005, 3, 20)));
}

TEST_F(PlanWindowTest, ASkipMarkerLeavesTheStepsBeforeItsRowWithoutDates) {
  Switches.PlanWarnDaysOff = false;
  TPlanRows rows = CountedRows(D(2005, 3, 10), {{1, 'D'}, {2, 'D'}, {3, 'D'}, {4, 'D'}});
  // The number in the marker is a step number: "row 5" is step 5, found in rows[4]. Steps 2 to 4
  // lose their dates, the marker's own step included, and step 5 is still counted from step 1: 10
  // March plus 4 days is the 14th.
  rows[1][kPlanColDescription] = "Review, skip to row 5";
  TPlanEditState st = Touched();
  ASSERT_EQ(ProcessPlanRows(rows, st, "ACME1", true, PlanRowRulesNow()).Stop, PlanStop::kNone);
  EXPECT_EQ(rows[0][kPlanColDate], DT(D(2005, 3, 10)));
  for (int r : {1, 2, 3}) EXPECT_EQ(TrimStr(rows[size_t(r)][kPlanColDate]), "") << "step " << r + 1;
  EXPECT_EQ(rows[4][kPlanColDate], DT(D(2005, 3, 14)));

  // The third argument is the skip target already in force. "end" gives 255, a marker for 12 does
  // not lower a target of 20, and a number without the marker words leaves the target at 0.
  EXPECT_EQ(SkipMarkerTarget("x", "Skip to row end", 0), 255);
  EXPECT_EQ(SkipMarkerTarget("skip to row 12", "", 20), 20);
  EXPECT_EQ(SkipMarkerTarget("no marker 12", "", 0), 0);
}

TEST_F(PlanWindowTest, AStepOnADayOffIsAskedAboutAndAStopResumesAfterIt) {
  HolidayOn(D(2005, 3, 14), "Founders' day");
  // Step 2 on Saturday 12 March, step 3 on the holiday, step 4 on Tuesday.
  TPlanRows rows = CountedRows(D(2005, 3, 10), {{2, 'D'}, {4, 'D'}, {5, 'D'}});
  TPlanEditState st = Touched();
  // In these questions answer 1 stops the run at the row and answer 2 keeps the date and goes on.
  answers = {1};  // stop at the Saturday
  TPlanProcessResult r = ProcessPlanRows(rows, st, "ACME1", true, PlanRowRulesNow());
  EXPECT_EQ(r.Stop, PlanStop::kQuestion);
  EXPECT_EQ(r.Row, 3);
  EXPECT_EQ(r.Col, kPlanColDate);
  EXPECT_TRUE(Shown("\"Step 2\" " + GetText(557) + " " + GetText(182)));
  // The state remembers where the run stopped. Passing the same st again is what lets the second
  // call go on behind the Saturday; a fresh state would ask about it once more.
  EXPECT_EQ(st.FirstRow, 3);
  EXPECT_TRUE(st.Resume);
  // The next OK goes on after the Saturday; the holiday is named and kept.
  dialogs.clear();
  answers = {2};
  r = ProcessPlanRows(rows, st, "ACME1", true, PlanRowRulesNow());
  EXPECT_EQ(r.Stop, PlanStop::kNone);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_NE(dialogs[0].find("Founders' day"), std::string::npos);
  EXPECT_EQ(rows[1][kPlanColDate], DT(D(2005, 3, 12)));
  EXPECT_EQ(rows[2][kPlanColDate], DT(D(2005, 3, 14)));

  // Without the weekend switches only the holiday is asked about.
  Switches.PlanWarnSaturday = false;
  dialogs.clear();
  answers = {2};
  // A fresh state starts again at step 1, so the single dialog counted below proves that the
  // Saturday passed without a question, not that it was skipped by a resume.
  st = Touched();
  EXPECT_EQ(ProcessPlanRows(rows, st, "ACME1", true, PlanRowRulesNow()).Stop, PlanStop::kNone);
  EXPECT_EQ(dialogs.size(), 1u);
}

// Spoils one cell of step 2 at a time and expects a refusal that names grid row 3 and the column
// at fault, so the window can put the cursor there. Exactly one message may appear, which shows
// that checking ends at the first refusal.
TEST_F(PlanWindowTest, RowChecksRefuseTheStepWithItsMessage) {
  Switches.PlanWarnDaysOff = false;
  struct Case {
    const char* name;
    int col;
    std::string value;
    int text;
    int stopCol;
  };
  const Case cases[] = {
      {"a unit other than D, W or M", kPlanColUnit, "Y", 617, kPlanColUnit},
      {"a type that is no step type", kPlanColType, "h", 618, kPlanColType},
      {"unknown initials", kPlanColEmployee, "ZZ", 622, kPlanColEmployee},
      {"days out of range", kPlanColDays, "300", 623, kPlanColDays},
      {"days that are no number", kPlanColDays, "x", 623, kPlanColDays},
      {"a deadline of several days", kPlanColDays, "3", 545, kPlanColDays},
      {"a reminder lead out of range", kPlanColRemindLead, "-1", 624, kPlanColRemindLead},
      {"an alarm after the begin time", kPlanColAlarmTime, "10:00 AM", 626, kPlanColAlarmTime},
      {"an end before the begin time", kPlanColEndTime, "8:00 AM", 625, kPlanColEndTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPlanRows rows = CountedRows(D(2005, 3, 10), {{1, 'D'}});
    rows[1][kPlanColBeginTime] = "9:00 AM";
    // The several-days check applies to deadlines, so this case needs type D. With type E three
    // days are accepted, as the end of this test shows.
    if (c.text == 545) rows[1][kPlanColType] = "D";
    rows[1][size_t(c.col)] = c.value;
    TPlanEditState st = Touched();
    dialogs.clear();
    const TPlanProcessResult r = ProcessPlanRows(rows, st, "ACME1", true, PlanRowRulesNow());
    EXPECT_EQ(r.Stop, PlanStop::kRefused);
    EXPECT_EQ(r.Row, 3);
    EXPECT_EQ(r.Col, c.stopCol);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0].find(GetText(c.text)), std::string::npos) << dialogs[0];
  }
  // A group code and a multi-day event pass.
  TPlanRows rows = CountedRows(D(2005, 3, 10), {{1, 'D'}});
  // Initials are compared without regard to case and may name a group code: "tm" finds "TM". The
  // three-day event begins on 11 March and counts that day, so it ends on the 13th.
  MainConfig.GroupCodes[0] = "TM";
  rows[1][kPlanColEmployee] = "tm";
  rows[1][kPlanColDays] = "3";
  TPlanEditState st = Touched();
  EXPECT_EQ(ProcessPlanRows(rows, st, "ACME1", true, PlanRowRulesNow()).Stop, PlanStop::kNone);
  EXPECT_EQ(rows[1][kPlanColEndDate], DT(D(2005, 3, 13)));
}

// OK names each step it checks, and a project's save each step whose event
// it writes, so that the window's progress line can follow them.
TEST_F(PlanWindowTest, ChecksAndWritesNameEachStepTheyComeTo) {
  Switches.PlanWarnDaysOff = false;
  TPlanRows rows = CountedRows(D(2005, 3, 10), {{1, 'D'}, {2, 'D'}});
  for (int r = 0; r < 3; ++r) rows[size_t(r)][kPlanColStep] = std::to_string(r + 1);
  TPlanEditState st = Touched();
  std::vector<std::string> checked;
  ASSERT_EQ(ProcessPlanRows(rows, st, "ACME1", true, PlanRowRulesNow(), [&](const std::string& s) { checked.push_back(s); }).Stop,
            PlanStop::kNone);
  EXPECT_EQ(checked, (std::vector<std::string>{"1", "2", "3"}));
  rows[1][kPlanColDate].clear();  // a step without a date writes no event
  // The dates computed by ProcessPlanRows stay in rows and are what SavePlan works from, so the
  // check has to run before the save.
  std::vector<std::string> written;
  const TPlanSaveResult saved =
      SavePlan(rows, true, "ACME1", "ACME", [&](const std::string& s) { written.push_back(s); });
  EXPECT_EQ(saved.Status, PlanSaveStatus::kSaved);
  EXPECT_EQ(written, (std::vector<std::string>{"1", "3"}));
}

// In the window the progress line shows the step OK is at ("Processing line"
// while the steps are checked, "Writing line" while their events are
// written) and goes once OK is done, also when a step is refused.
TEST_F(PlanWindowTest, TheProgressLineFollowsOKAndGoes) {
  Switches.PlanWarnDaysOff = false;
  RunProject("ACME", true, [&](TPlan& p) {
    EXPECT_FALSE(p.Button1->Visible());
    Type(p, kPlanColDescription, 2, "Kick-off");
    Type(p, kPlanColDescription, 3, "Review");
    Type(p, kPlanColCount, 3, "5");
    Type(p, kPlanColUnit, 3, "Y");  // refused when checked
    std::vector<std::string> shownWhileAsked;
    // Replaces the fixture's handler to look at the window at the very moment a message is up. It
    // captures a local vector and the window by reference, so it has to be replaced again before
    // this lambda returns; the AnswerMessageBoxes call at the end does that.
    DialogHandler = [&](std::string_view, int, std::string_view, std::string_view, std::string_view, int) {
      shownWhileAsked.push_back(p.Button1->Visible() ? p.Button1->Caption() : "");
      return 1;
    };
    p.OKbtn->Click();
    EXPECT_EQ(shownWhileAsked, std::vector<std::string>{"Processing line 2"});
    EXPECT_FALSE(p.Button1->Visible());
    // Mended, OK saves; the line is gone afterwards.
    Type(p, kPlanColUnit, 3, "D");
    p.OKbtn->Click();
    EXPECT_FALSE(p.Button1->Visible());
    EXPECT_EQ(p.ModalResult(), platform::mrOk);
    EXPECT_EQ(p.Button1->Caption(), "Writing line 2");  // the last it showed
    AnswerMessageBoxes(answers, dialogs, test::Unanswered::kDefaultButton);
  });
  EXPECT_EQ(PlanEvents().size(), 2u);
}

// The number cells (count, after step, days, reminder lead) take digits and
// signs only: a letter typed there is refused as it is typed.
TEST_F(PlanWindowTest, NumberCellsRefuseLettersAsTheyAreTyped) {
  RunProject("ACME", true, [&](TPlan& p) {
    for (int col = 0; col < kPlanColumns; ++col) {
      std::string mask;
      // Asks the window for the mask of each column, then tries the mask in an edit control of its
      // own, so that it is the mask's effect that is tested and not its spelling.
      p.PlanGridGetEditMask(p.PlanGrid, col, 2, mask);
      const bool number = col == kPlanColCount || col == kPlanColAfterStep || col == kPlanColDays ||
                          col == kPlanColRemindLead;
      SCOPED_TRACE(col);
      if (!number) {
        EXPECT_EQ(mask, "");
        continue;
      }
      platform::TMaskEdit edit(nullptr);
      edit.SetEditMask(mask);
      edit.SetText("-12");
      EXPECT_EQ(TrimStr(edit.Text()), "-12");
      edit.SetText("x");
      EXPECT_EQ(TrimStr(edit.Text()), "");
    }
    p.CancelBtn->Click();
  });
}

// Follows one grid through insert, delete, undelete and copy, each part starting from what the one
// before it left. AfterStep cells hold step numbers, which change when rows move, so each
// operation has to renumber them. At the start S2 follows step 1, S3 step 2 and S4 step 3.
TEST(PlanRows, InsertDeleteCopyUndeleteKeepAfterStepsPointingAtTheirSteps) {
  TPlanRows rows = EmptyPlanGridRows();
  for (int r = 2; r <= 5; ++r) {
    rows[size_t(r - 2)][kPlanColDescription] = "S" + std::to_string(r - 1);
    if (r > 2) rows[size_t(r - 2)][kPlanColAfterStep] = std::to_string(r - 2);
  }
  // Insert at row 3 (step 2): the later rows point one further.
  ASSERT_TRUE(InsertPlanRows(rows, 3, 1));
  EXPECT_EQ(rows[1][kPlanColDescription], "");
  EXPECT_EQ(rows[2][kPlanColDescription], "S2");
  EXPECT_EQ(rows[2][kPlanColAfterStep], "1");  // points at step 1, before the insert
  EXPECT_EQ(rows[3][kPlanColAfterStep], "3");  // S3 pointed at S2, now step 3
  EXPECT_EQ(rows[3][kPlanColStep], "4");       // step numbers stay with their rows
  // Delete it again: back as before, the deleted row on the clipboard.
  rows[1][kPlanColDescription] = "new";
  ASSERT_TRUE(DeletePlanRow(rows, 3));
  EXPECT_EQ(rows[1][kPlanColDescription], "S2");
  EXPECT_EQ(rows[2][kPlanColAfterStep], "2");
  // rows[98] is the clipboard row, shared by delete, undelete and copy. The last place for a step
  // is therefore rows[97], which the full-grid check at the end of this test relies on.
  EXPECT_EQ(rows[98][kPlanColDescription], "new");
  // Undelete puts the clipboard row back at the current row.
  ASSERT_TRUE(UndeletePlanRow(rows, 2));
  EXPECT_EQ(rows[0][kPlanColDescription], "new");
  EXPECT_EQ(rows[1][kPlanColDescription], "S1");
  // Copy Row.
  CopyPlanRow(rows, 4);
  EXPECT_EQ(rows[98][kPlanColDescription], "S2");
  // A step that wrote an event is not deleted.
  rows[1][kPlanColLoadedDate] = "10 Mar 05";
  EXPECT_FALSE(DeletePlanRow(rows, 3));
  EXPECT_EQ(rows[1][kPlanColDescription], "S1");
  // A full grid refuses an insert instead of losing its last step.
  rows[97][kPlanColDescription] = "last";
  EXPECT_FALSE(InsertPlanRows(rows, 2, 1));
  EXPECT_FALSE(UndeletePlanRow(rows, 2));
  EXPECT_EQ(rows[97][kPlanColDescription], "last");
}

// Inside the template T2 follows step 1, which is T1. Inserted at row 3, T1 becomes step 2, so the
// reference has to move up by the one step that stands before the inserted block.
TEST(PlanRows, TemplateStepsPointIntoTheInsertedCopy) {
  TPlanRows rows = EmptyPlanGridRows();
  rows[0][kPlanColDescription] = "Own";
  TPlanLine a, b;
  a.Description = "T1";
  b.Description = "T2";
  b.AfterStep = "1";
  ASSERT_TRUE(InsertTemplateSteps(rows, 3, {a, b}));
  EXPECT_EQ(rows[1][kPlanColDescription], "T1");
  EXPECT_EQ(rows[2][kPlanColDescription], "T2");
  EXPECT_EQ(rows[2][kPlanColAfterStep], "2");  // T1 is step 2 here
  EXPECT_EQ(rows[2][kPlanColStep], "3");
}

TEST(PlanRows, NewStepDefaultsAndEmployeePropagation) {
  TPlanRows rows = EmptyPlanGridRows();
  for (int r = 2; r <= 4; ++r) rows[size_t(r - 2)][kPlanColDescription] = "S";
  rows[2][kPlanColEmployee] = "CD";
  // Row 5 is step 4: it follows the step above it and takes that step's initials. The description
  // stays empty, because that is the cell the user is about to type in.
  FillNewStepDefaults(rows, 5, kPlanColDescription);
  const TPlanRow& row = rows[3];
  EXPECT_EQ(row[kPlanColAfterStep], "3");
  EXPECT_EQ(row[kPlanColEmployee], "CD");
  EXPECT_EQ(row[kPlanColType], "D");
  EXPECT_EQ(row[kPlanColUnit], "D");
  EXPECT_EQ(row[kPlanColDays], "1");
  EXPECT_EQ(row[kPlanColDescription], "");

  rows[3][kPlanColDescription] = "S";
  rows[0][kPlanColEmployee] = "AB";
  // The change goes to the rows after row 2 whose initials equal the old value "CD". The row that
  // was edited keeps its own "AB".
  PropagatePlanEmployee(rows, 2, "CD", "EF");
  EXPECT_EQ(rows[0][kPlanColEmployee], "AB");
  EXPECT_EQ(rows[2][kPlanColEmployee], "EF");
  EXPECT_EQ(rows[3][kPlanColEmployee], "EF");
}

// Takes one plan through save, reopening and change. The events have to move with their steps and
// must not be written a second time, so the count stays at two after the second save; the card's
// PlanFile is the link by which the reopened window finds the plan and by which its events are
// known.
TEST_F(PlanWindowTest, APlanSavedReopenedAndChangedMovesItsStepsEvents) {
  Switches.PlanWarnDaysOff = false;
  const int today = State.Today;
  RunProject("ACME", true, [&](TPlan& p) {
    EXPECT_EQ(p.Caption(), "ACME " + GetText(541));
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColDate, 2), DT(today));  // the first step starts today
    Type(p, kPlanColDescription, 2, "Kick-off");
    Type(p, kPlanColDescription, 3, "Review");  // a new step takes its defaults
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColAfterStep, 3), "1");
    Type(p, kPlanColCount, 3, "5");
    p.OKbtn->Click();
    EXPECT_EQ(p.ModalResult(), platform::mrOk);
  });
  std::vector<TEventRecord> events = PlanEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].BeginDate, today);
  EXPECT_EQ(events[1].BeginDate, today + 5);
  EXPECT_EQ(events[1].Description[0].str(), "Review");
  const TCardRecord card = Card("ACME");
  ASSERT_FALSE(card.PlanFile.empty());
  EXPECT_EQ(events[1].PlanName, card.PlanFile);
  EXPECT_TRUE(platform::FileExists(PlanFilePath(card.PlanFile.view())));

  // Reopened: the step moves two days on, and its event with it.
  RunProject("ACME", false, [&](TPlan& p) {
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColDescription, 3), "Review");
    Type(p, kPlanColCount, 3, "7");
    p.OKbtn->Click();
  });
  events = PlanEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].BeginDate, today + 7);
  EXPECT_EQ(events[1].PlanStep, "2");
  EXPECT_EQ(test::CalSetDisagreements(Sched()), std::vector<std::string>{});

  // A step that wrote its event is not deleted.
  RunProject("ACME", false, [&](TPlan& p) {
    p.SelectPlanCell(kPlanColDescription, 3);
    p.PlanMenuDeleteLine->Click();
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColDescription, 3), "Review");
    p.CancelBtn->Click();
  });
  EXPECT_TRUE(Shown(GetText(662)));
}

// Stops OK twice, first at a question and then at a clash, and checks that nothing is written
// until the checks are through. The steps follow one another by default: step 2 is today + 2, step
// 3 two days later is today + 4, step 4 is today + 5. Four events at the end show that the resumed
// runs wrote no step twice.
TEST_F(PlanWindowTest, AStopInTheMiddleOfOKResumesWithoutDuplicates) {
  const int today = State.Today;  // Thursday 10 March 2005
  // An event of AB clashes with step 3.
  TEventRecord busy = test::OfficeScheduleItem(today + 4, "Audit", {"AB"});
  ASSERT_TRUE(test::WriteNewItem(busy, false));
  RunProject("BETA", true, [&](TPlan& p) {
    Type(p, kPlanColDescription, 2, "Start");
    // Typed before the later steps exist, so that each of them takes AB over as its default.
    // Without it step 3 would have nobody in common with the audit and there would be no clash.
    Type(p, kPlanColEmployee, 2, "AB");
    Type(p, kPlanColDescription, 3, "Weekend work");
    Type(p, kPlanColCount, 3, "2");  // Saturday
    Type(p, kPlanColDescription, 4, "Clash");
    Type(p, kPlanColCount, 4, "2");  // two days after step 2: Monday, with the audit
    Type(p, kPlanColDescription, 5, "Last");
    Type(p, kPlanColCount, 5, "1");
    answers = {1};  // stop at the Saturday
    p.OKbtn->Click();
    EXPECT_EQ(p.ModalResult(), platform::mrNone);
    EXPECT_EQ(p.PlanGrid->Row(), 3);
    EXPECT_TRUE(PlanEvents().empty());  // nothing written while rows are being checked
    answers = {};
    p.OKbtn->Click();  // goes on after the Saturday: the clash
    EXPECT_TRUE(p.ConflictBox->Visible());
    // While the conflict box is up OK is disabled, so the run can go on through the box's own
    // buttons and not be started a second time beside them.
    EXPECT_FALSE(p.OKbtn->Enabled());
    ASSERT_EQ(p.ConflictListBox->Items()->Count(), 1);
    EXPECT_NE(p.ConflictListBox->Items()->Strings(0).find("Audit"), std::string::npos);
    p.ConflictAccept->Click();  // kept: goes on after it and saves
    EXPECT_EQ(p.ModalResult(), platform::mrOk);
  });
  const std::vector<TEventRecord> events = PlanEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1].BeginDate, today + 2);
  EXPECT_EQ(events[2].BeginDate, today + 4);
  EXPECT_EQ(events[3].BeginDate, today + 5);
}

TEST_F(PlanWindowTest, ChangedInitialsAreOfferedToTheFollowingSteps) {
  RunProject("ACME", true, [&](TPlan& p) {
    Type(p, kPlanColDescription, 2, "One");
    Type(p, kPlanColEmployee, 2, "ABCD");  // a cell takes as much as its column holds
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColEmployee, 2), "ABC");
    Type(p, kPlanColEmployee, 2, "AB");
    Type(p, kPlanColDescription, 3, "Two");
    Type(p, kPlanColDescription, 4, "Three");
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColEmployee, 4), "AB");
    p.EnterCell(kPlanColEmployee, 2);
    p.PlanGridSetEditText(p.PlanGrid, kPlanColEmployee, 2, "cd");
    answers = {1};
    // Leaving the cell is what sets off the offer, not the typing itself. The key press moves off
    // the cell, the question is answered with 1, and the new initials reach steps 2 and 3 in
    // capitals although "cd" was typed.
    uint16_t key = platform::VK_DOWN;
    p.FormKeyDown(&p, key, {});
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColEmployee, 3), "CD");
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColEmployee, 4), "CD");
    answers = {1};  // discard the changes
    p.CancelBtn->Click();
  });
  EXPECT_TRUE(Shown(GetText(1619)));
  EXPECT_TRUE(Shown(GetText(568)));
  EXPECT_TRUE(PlanEvents().empty());
}

// A template holds offsets and no dates: its date column has width 0 and the saved StepDate is 0.
// It writes no events either, since these belong to a project's plan. The printed page is read
// back as text, which needs the pdftotext command on the machine.
TEST_F(PlanWindowTest, ATemplateIsEditedWithoutDatesAndPrinted) {
  TPlanLine a, b;
  a.StepNo = "1";
  a.Description = "Collect papers";
  a.EventType = 'T';
  b.StepNo = "2";
  b.Description = "File the return";
  b.EventType = 'D';
  b.AfterStep = "1";
  b.OffsetCount = 14;
  b.OffsetUnit = 'D';
  ASSERT_TRUE(WritePlanLines(TemplateFilePath("TAXES"), {a, b}).ok());
  const std::string pdf = (dir.path() / "plan.pdf").string();
  platform::Printer()->SetOutputFile(pdf);
  RunTemplate("TAXES", [&](TPlan& p, test::TestUi& ui) {
    EXPECT_EQ(p.Caption(), "TAXES " + GetText(540));
    EXPECT_EQ(p.PlanGrid->ColWidths(kPlanColDate), 0);
    EXPECT_FALSE(p.deleteBtn->Visible());
    // The answer to the print dialog has to be queued before the click, because the click does not
    // return until the dialog is done.
    ui.Print(true);
    p.PlanFilePrint->Click();
    Type(p, kPlanColDescription2, 3, "by the 15th");
    p.OKbtn->Click();
    EXPECT_EQ(p.ModalResult(), platform::mrOk);
  });
  const std::string text = RunCommand("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  EXPECT_NE(text.find("TAXES"), std::string::npos) << text;
  EXPECT_NE(text.find("Collect papers"), std::string::npos) << text;
  EXPECT_NE(text.find("File the return"), std::string::npos) << text;
  EXPECT_NE(text.find(GetText(629)), std::string::npos) << text;  // a heading
  std::vector<TPlanLine> lines;
  ASSERT_TRUE(ReadPlanLines(TemplateFilePath("TAXES"), lines).ok());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].Description2.str(), "by the 15th");
  EXPECT_EQ(lines[1].StepDate, 0);
  EXPECT_TRUE(PlanEvents().empty());
}

TEST_F(PlanWindowTest, InsertTemplateAddsItsStepsAtTheCurrentRow) {
  TPlanLine a, b;
  a.Description = "T1";
  a.EventType = 'E';
  b.Description = "T2";
  b.EventType = 'E';
  b.AfterStep = "1";
  ASSERT_TRUE(WritePlanLines(TemplateFilePath("STD"), {a, b}).ok());
  ASSERT_TRUE(WritePlanLines(TemplateFilePath("MAIN"), {a}).ok());
  RunTemplate("MAIN", [&](TPlan& p, test::TestUi& ui) {
    ui.Form("TTemplateList", [](TForm& f) {
      auto& l = static_cast<TTemplateList&>(f);
      // Typed in small letters, yet it finds the file written as STD: the name is turned into
      // capitals first. The refusal of "../x" further down shows the same, as its message names
      // "../X".
      l.TemplateDir->SetText("std");
      l.OKbtn->Click();
    });
    p.SelectPlanCell(kPlanColDescription, 3);
    p.InsertTemplate->Click();
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColDescription, 3), "T1");
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColDescription, 4), "T2");
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColAfterStep, 4), "2");
    EXPECT_EQ(ChosenTemplate.str(), "MAIN");  // the window's own name is kept
    // A name with path characters is refused.
    ui.Form("TTemplateList", [](TForm& f) {
      auto& l = static_cast<TTemplateList&>(f);
      l.TemplateDir->SetText("../x");
      l.OKbtn->Click();
    });
    p.InsertTemplate->Click();
    p.CancelBtn->Click();
    answers = {1};
  });
  EXPECT_TRUE(Shown("../X" + GetText(563)));
}

TEST_F(PlanWindowTest, AProjectThatNoLongerExistsIsNamedAndTheWindowCloses) {
  RunProject("GONE", false, [&](TPlan& p) {
    // The window does not close itself while it is being opened; it waits for its timer. The tick
    // stands in for that second, and the result turns to cancel without a click.
    platform::TickTimers(1000);
    EXPECT_EQ(p.ModalResult(), platform::mrCancel);
  });
  EXPECT_TRUE(Shown("\"GONE\"" + GetText(2163)));
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(PlanWindowTest, AShortOrGarbledPlanFileOpensWithItsWholeSteps) {
  UseProjectCards();
  const int32_t n = FindCardForward("ACME", 0, 1);
  TCardRecord card;
  ASSERT_TRUE(ReadCardInto(n, card, "T").ok());
  // Naming a plan file on the card makes the window load it, so no template list is queued for
  // this run.
  card.PlanFile = "ACME1";
  ASSERT_TRUE(WriteCardFrom(n, card, "T").ok());
  TPlanLine good;
  good.StepNo = "1";
  good.Description = "Kept";
  good.EventType = 'E';
  const auto record = EncodeRecord(good);
  // The file holds one whole step, then 114 bytes of 0xFF, then five bytes that are less than a
  // record. The step in front must still be read and shown, whatever follows it.
  std::string bytes(record.begin(), record.end());
  bytes += std::string(114, '\xFF');  // a garbled record
  bytes += "short";
  test::WriteFile(PlanFilePath("ACME1"), bytes);
  RunProject("ACME", false, [&](TPlan& p) {
    EXPECT_EQ(p.PlanGrid->Cells(kPlanColDescription, 2), "Kept");
    p.CancelBtn->Click();
  });
}

TEST_F(PlanWindowTest, TheWindowsSizeIsRememberedAndThePlanLockHeldWhileOpen) {
  RunTemplate("NEW", [&](TPlan& p, test::TestUi&) {
    EXPECT_EQ(LockFiles(), std::vector<std::string>{"TMPL-NEW.LOK"});
    p.SetBounds(30, 40, 700, 520);
    // The new bounds are taken over on a timer tick, not inside SetBounds, so the tick has to come
    // before the comparisons.
    platform::TickTimers(1000);
    EXPECT_EQ(PersonalConfig.PlanWindow[0], p.Width());
    EXPECT_EQ(PersonalConfig.PlanWindow[1], p.Height());
    EXPECT_EQ(p.PlanGrid->Width(), p.ClientWidth() - 2);
    EXPECT_EQ(p.OKbtn->Top(), p.ClientHeight() - 34);
    p.CancelBtn->Click();
  });
  EXPECT_TRUE(LockFiles().empty());
  // Reading the configuration overwrites PersonalConfig, so the values in memory are copied first.
  // Equal sizes afterwards prove that they reached the disk.
  TPersonalConfig stored = PersonalConfig;
  ASSERT_TRUE(ReadPersonalConfig());
  EXPECT_EQ(PersonalConfig.PlanWindow, stored.PlanWindow);
}

TEST_F(PlanWindowTest, Picture) {
  const auto png = test::TestImagePath("plan-window.png");
  Switches.PlanWarnDaysOff = false;
  RunProject("ACME", true, [&](TPlan& p) {
    Type(p, kPlanColDescription, 2, "Kick-off meeting");
    Type(p, kPlanColEmployee, 2, "AB");
    Type(p, kPlanColDescription, 3, "Draft the report");
    Type(p, kPlanColCount, 3, "5");
    Type(p, kPlanColDescription, 4, "Review with client");
    Type(p, kPlanColCount, 4, "2");
    Type(p, kPlanColUnit, 4, "W");
    Type(p, kPlanColAfterStep, 4, "2");
    answers = {};
    p.OKbtn->Click();  // saved: the window closes
  });
  // The picture is taken from the reopened plan, so it shows the steps as they were saved, with
  // their computed dates.
  RunProject("ACME", false, [&](TPlan& p) {
    EXPECT_TRUE(p.SaveFormImage(png.string()));
    p.CancelBtn->Click();
  });
  // A PNG file starts with one byte that is not text, followed by the letters PNG; hence the
  // comparison from position 1.
  EXPECT_EQ(ReadFile(png).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// The first page takes the 2 heading rows and steps 1 to 45, which makes 47 lines; steps 46 to 60
// are the 15 on the second. pdftotext puts a form feed between pages, and the positions in the
// text are compared with the first one.
TEST_F(PlanWindowTest, ALongPlanPrintsOnSeveralPagesEachWithItsHeading) {
  std::vector<TPlanLine> lines(60);
  for (size_t i = 0; i < lines.size(); ++i) {
    lines[i].StepNo = std::to_string(i + 1);
    lines[i].Description = "Task number " + std::to_string(i + 1);
    lines[i].EventType = 'E';
  }
  ASSERT_TRUE(WritePlanLines(TemplateFilePath("LONG"), lines).ok());
  const std::string pdf = (dir.path() / "long.pdf").string();
  platform::Printer()->SetOutputFile(pdf);
  RunTemplate("LONG", [&](TPlan& p, test::TestUi& ui) {
    ui.Print(true);
    p.PlanFilePrint->Click();
    p.CancelBtn->Click();
  });
  const std::string text = RunCommand("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  // 2 heading rows and 60 steps: 47 lines on the first page, 15 on the second.
  size_t headings = 0;
  for (size_t at = text.find("LONG " + GetText(540)); at != std::string::npos;
       at = text.find("LONG " + GetText(540), at + 1))
    ++headings;
  EXPECT_EQ(headings, 2u) << text;
  const size_t pageBreak = text.find('\f');
  ASSERT_NE(pageBreak, std::string::npos);
  EXPECT_LT(text.find("Task number 45"), pageBreak);
  EXPECT_GT(text.find("Task number 46"), pageBreak);
  EXPECT_NE(text.find("Task number 60"), std::string::npos);
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// Calls ShowPlanWindow directly, because RunProject knows just the no-template answer. Right after
// the cancelled list the window is still open with no result; the timer tick closes it, and
// neither events nor a lock stay behind. TearDown puts the mode back.
TEST_F(PlanWindowTest, ACancelledTemplateListClosesTheWindowOnItsNextTick) {
  test::TestUi ui;
  ui.Form("TTemplateList", [](TForm& f) { static_cast<TTemplateList&>(f).CancelBtn->Click(); });
  ui.Form("TPlan", [&](TForm& f) {
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    platform::TickTimers(1000);
    EXPECT_EQ(f.ModalResult(), platform::mrCancel);
  });
  ProjectPlanMode = 1;
  ShowPlanWindow({"GAMMA"});
  EXPECT_EQ(ui.Pending(), 0u);
  EXPECT_TRUE(PlanEvents().empty());
  EXPECT_TRUE(LockFiles().empty());
}

}  // namespace
}  // namespace calvenor
