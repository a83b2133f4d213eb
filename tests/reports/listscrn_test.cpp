/*
 * Exercises the listing window as a user would: the schedule and log are filled with a few items,
 * the report globals are set, the window is opened through a scripted UI, and its mouse, key and
 * menu handlers are called directly. ShowListingWindow takes no arguments, so the report type,
 * period, sort order, destination and log mode have to be in their globals before it runs. Results
 * are read from the window's lines while it is open, and from the record files, configuration and
 * lock files afterwards. Because that state is global and outlives a test, the fixture sets it up
 * and resets it around each one. The first test opens no window and checks the helpers for line
 * columns, header clicks and copied text.
 */
#include "reports/listscrn.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/textutil.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "platform/clipboard.h"
#include "platform/keys.h"
#include "platform/scriptedui.h"
#include "reports/listing.h"
#include "reports/listrun.h"
#include "reports/reportfile.h"
#include "tests/events/officetest.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/daynumbers.h"
#include "tests/support/filebytes.h"

namespace calvenor {
namespace {

using namespace platform;

using test::Day;

// Holds the data the window tests count on: schedule records 1 to 3 on today and the two days
// after, and a cheque as the last record of the log. Tests refer to these record numbers directly,
// so an item added ahead of them in SetUp shifts the expected values.
class ListScreenTest : public test::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    const char* days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (size_t i = 0; i < 7; ++i) Tables.DayNames[i] = days[i];
    MainConfig.EmployeeTerm = "Employee";
    MainConfig.ProjectTerm = "Project";
    PersonalConfig.WeekStartsMonday = 1;
    PersonalConfig.DailyDetailColor = RGB(255, 255, 225);  // the detail box's memo
    PersonalConfig.BorderColor = RGB(192, 220, 192);       // the detail box
    EditorOpener = TEditorOpener{};
    GenLedgerMode = false;
    Records.ViewFilter = TViewFilter{};
    Records.WorkstationInfo.PersonFilter = "-";
    // Opening the stream creates the main configuration file or cuts it to nothing, so a file
    // exists at that path when the window runs.
    std::ofstream(Paths.MainConfigPath.str()) << "";
    const int today = State.Today;
    // The second argument picks the file: false writes to the schedule, true to the log.
    ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(today, "Budget meeting", {"AB"}), false));   // 1
    TEventRecord visit = test::OfficeScheduleItem(today + 1, "Client visit", {"AB", "CD"});
    visit.ProjectNum = "ACME";
    visit.PlanName = "PLAN1";
    ASSERT_TRUE(test::WriteNewItem(visit, false));                                                         // 2
    ASSERT_TRUE(test::WriteNewItem(test::OfficeScheduleItem(today + 2, "Dentist", {"AB"}), false));        // 3
    TEventRecord cheque = test::OfficeLogItem(13, today, 75, "", "Rent cheque");
    cheque.CheckNum = 101;
    cheque.GL1 = "BANK";
    cheque.GL1Sign = "-";
    ASSERT_TRUE(test::WriteNewItem(cheque, true));
    // The table is built once the items are on disk. A test that adds a recurring event later has
    // to build it again.
    ASSERT_TRUE(BuildRecurTable().ok());
    // Comes before the assignments below, so that the values the tests need are the ones that
    // stay.
    InitHuntParams();
    // Nine days, from three before today to five after, which takes in all three schedule items.
    HuntBeginDate = today - 3;
    HuntEndDate = today + 5;
    HuntParams.Destination = 1;
    HuntParams.ReportType = 0;
    HuntSortOrder = 0;
    HuntSecondSortOrder = -1;
    Paths.HuntTemplateName = "Listing";
    ListRun = TListRunState{};
  }
  // Puts the globals changed by SetUp and by the tests back to their defaults, so that no report
  // settings or listing steps reach the next test. The base fixture is torn down last.
  void TearDown() override {
    FreeSchedEdit();
    Switches.ReadOnlyUser = false;
    HuntParams = THuntParams{};
    Listing = TListingState{};
    ListingSteps = TListingSteps{};
    GenLedgerMode = false;
    OfficeTest::TearDown();
  }

  // Shows the window as the Hunt dialog does; `work` runs while it is open,
  // then the window is closed.
  void Show(const std::function<void(TListScreen&)>& work) {
    // The window is modal, so the work has to be registered before ShowListingWindow is called.
    // Messages the script reports become test failures.
    ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
    ui.Form("TListScreen", [&](TForm& f) {
      work(static_cast<TListScreen&>(f));
      // Work that already closed the window, such as a click on the exit button, has set a modal
      // result. Otherwise the close button is pressed here so that ShowListingWindow returns.
      if (f.ModalResult() == mrNone) static_cast<TListScreen&>(f).Okbtn->Click();
    });
    ShowListingWindow();
    // Nothing pending means the window really opened. Without this check a window that never
    // appeared would skip the work and its expectations unnoticed.
    EXPECT_EQ(ui.Pending(), 0u);
  }
  // The index of the first line holding `text`, -1 when none does.
  static int LineOf(TListScreen& w, const std::string& text) {
    // Searches the full line texts and not the box, whose rows are cut at 132 characters.
    for (size_t i = 0; i < w.ListLines().size(); ++i)
      if (w.ListLines()[i].Text.find(text) != std::string::npos) return int(i);
    return -1;
  }
  // Selects a row and presses the left button just inside its top left corner, since the handler
  // is given a position as well as the selection. The index must be that of an existing line;
  // LineOf gives -1 when it finds none.
  static void Pick(TListScreen& w, int index) {
    w.RptList->SetItemIndex(index);
    w.RptList->SetSelected(index, true);
    const TRect r = w.RptList->ItemRect(index);
    w.RptListMouseDown(w.RptList, mbLeft, TShiftState{}, r.Left + 5, r.Top + 3);
  }
  // A failed ASSERT leaves only this function, so the calling test goes on and is still reported
  // as failed.
  static void Picture(TListScreen& w, const std::string& name) {
    ASSERT_TRUE(w.SaveFormImage(test::TestImagePath(name).string()));
  }
  std::string Sched() const { return Paths.SchedPath.str(); }
  std::string MarchLog() const { return LogFilePath(Paths.DataDir.view(), 2005, 3); }
};

TEST_F(ListScreenTest, ColumnsOfALineAndTheHeaderClicks) {
  TListItem line;
  // 137 characters, more than the 132 the box shows. The date is exactly 7 characters long, so
  // replacing 7 blanks at column 14 keeps the length.
  line.Text = std::string(170 - 33, ' ');
  line.Text.replace(14, 7, "3/10/05");
  line.Tail = TLineTail::kEntry;
  line.RecNum = 42;
  line.LogMonth = DayNumberOfDate(2005, 3, 1);
  EXPECT_EQ(ListLineRecNum(line), 42);
  EXPECT_EQ(ListLineLogMonth(line), DayNumberOfDate(2005, 3, 1));
  EXPECT_EQ(ListLineDay(line, false), DayNumberOfDate(2005, 3, 10));
  // A line made from text alone names no record, which reads as 0. Tests use this to tell entry
  // lines from separators and totals.
  EXPECT_EQ(ListLineRecNum(TListItem{std::string(40, ' ')}), 0);
  line.Text = std::string(132, ' ');
  EXPECT_TRUE(ListLineBlank(line));
  // Index 132 lies just past the 132 columns that count, so the line still passes as blank. The x
  // put at index 131 below is in the last column that counts and ends that.
  line.Text += "x";
  EXPECT_TRUE(ListLineBlank(line));
  line.Text.replace(131, 1, "x");
  EXPECT_FALSE(ListLineBlank(line));

  // Each row gives a click position, the report type, the two view flags and the sort order
  // expected, -1 where the click sorts nothing. The same position can mean different orders: x 130
  // gives 0 in the schedule and 4 in the log, and x 300 gives 1 normally and 3 in the ledger view.
  struct Click {
    int x, type;
    bool ledger, log;
    int order;
  } clicks[] = {{40, 0, false, false, 2},  {130, 0, false, false, 0}, {130, 0, false, true, 4},
                {200, 1, false, false, 0}, {100, 0, true, false, 0},  {220, 0, true, false, 6},
                {250, 0, false, true, 6},  {300, 0, false, false, 1}, {160, 13, true, false, 1},
                {300, 0, true, false, 3},  {400, 1, false, false, 3}, {80, 0, false, false, -1},
                {40, 7, false, false, -1}};
  for (const Click& c : clicks)
    EXPECT_EQ(HeaderClickSortOrder(c.x, c.type, c.ledger, c.log), c.order) << c.x << " type " << c.type;

  // 200 lines of 100 characters: 80 + CR LF each until the 8192-byte buffer is full.
  const std::vector<std::string> lines(200, std::string(100, 'x'));
  const std::string copied = ListCopyText(lines);
  // 99 lines of 82 bytes take 8118 bytes. A hundredth would make 8200 and pass 8192, so it is left
  // out whole and not cut.
  EXPECT_EQ(copied.size(), 99u * 82u);
  EXPECT_EQ(copied.substr(0, 82), std::string(80, 'x') + "\r\n");
}

TEST_F(ListScreenTest, EachReportTypeShowsItsLines) {
  struct Case {
    int type;
    bool log;
    std::vector<std::string> texts;
  } cases[] = {
      {0, false, {"Budget meeting", "Client visit", "Dentist", GetText(1713)}},
      {1, false, {"Budget meeting", "(AB,CD)", "Dentist"}},
      {7, false, {"Budget meeting", "Client visit", "Dentist"}},
      {13, false, {"Budget meeting", "Dentist"}},
      {15, false, {"CASH", "BANK", GetText(1006)}},
      {16, true, {GetText(1076), GetText(1081)}},
      {17, false, {"Employee AB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    HuntParams.ReportType = uint8_t(c.type);
    State.LogMode = c.log;
    Show([&](TListScreen& w) {
      // The lambda after the message lists every line of the window. It runs only when the
      // expectation fails, because gtest evaluates the streamed part only then.
      for (const std::string& t : c.texts) EXPECT_GE(LineOf(w, t), 0) << t << "\n" << [&] {
        std::string all;
        for (const TListItem& l : w.ListLines()) all += l.Text.substr(0, 100) + "\n";
        return all;
      }();
      EXPECT_EQ(w.RptList->Count(), int(w.ListLines().size()));
      // The box holds each line's first 132 characters without the blanks
      // at their end.
      for (int i = 0; i < w.RptList->Count(); ++i) {
        std::string want = ListLineColumns(w.ListLines()[size_t(i)], 132);
        // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole text is erased and an empty row is expected.
        want.erase(want.find_last_not_of(' ') + 1);
        ASSERT_EQ(w.RptList->Items()->Strings(i), want) << i;
      }
      Picture(w, "listscrn_type" + std::to_string(c.type) + ".png");
    });
    EXPECT_EQ(State.LogMode, c.log);  // the window puts back the mode it found
  }
}

// With the day parted into time slots, the slots an entry covers follow its
// line as lines of their own, shown as going on with it: they are drawn in
// the entry's colour, the other slot lines in their own.
TEST_F(ListScreenTest, TimeSlotsGoingOnWithAnEntryAreDrawnInItsColour) {
  // Half-hour slots from 8:00 to 11:00 make seven slot lines. With the two entries they fill rows
  // 0 to 8, and the totals follow.
  PersonalConfig.PartitionChanged = 1;
  PersonalConfig.PartitionMinutes = 30;
  PersonalConfig.WorkDayBegin = 800;
  PersonalConfig.WorkDayEnd = 1100;
  Switches.SequenceNumbers = true;
  TEventRecord review = test::OfficeScheduleItem(State.Today, "Board review", {"CD"});
  review.BeginTime = 800;
  review.EndTime = 930;
  review.ColorLetter = 'C';
  ASSERT_TRUE(test::WriteNewItem(review, false));
  HuntBeginDate = HuntEndDate = State.Today;  // the budget meeting, 9:00 to 10:30
  Show([&](TListScreen& w) {
    const TListLines& lines = w.ListLines();
    // 8:00, the review, 8:30 and 9:00 going on with it, the meeting, 9:30
    // and 10:00 going on with it, 10:30, 11:00 and the totals.
    const int review = LineOf(w, "Board review"), meeting = LineOf(w, "Budget meeting");
    ASSERT_EQ(review, 1);
    ASSERT_EQ(meeting, 4);
    const int32_t reviewColor = lines[1].Object;
    // Shows that the colour expected for row 2 cannot come from its own Object, so LineColor has
    // to take it from the entry above.
    EXPECT_NE(reviewColor, lines[2].Object);  // the lines going on carry no colour of their own
    // Rows 2 and 3 take the colour of row 1, rows 5 and 6 that of row 4. The slot at an entry's
    // end time is no longer covered: the meeting ends at 10:30, so row 7 keeps its own colour.
    const int32_t want[] = {lines[0].Object, reviewColor, reviewColor, reviewColor, lines[4].Object,
                            lines[4].Object, lines[4].Object, lines[7].Object, lines[8].Object};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(w.LineColor(i), want[i]) << i;
  });
  // The fixture's own TearDown does not touch these two settings. A failed ASSERT in the lambda
  // above leaves only the lambda, so these lines are still reached.
  PersonalConfig.PartitionChanged = 0;
  Switches.SequenceNumbers = false;
}

// Type 16 reads the log even when the window is opened in schedule mode. The mode has to survive
// the rerun that a sort starts as well as the first run, and be the schedule again once the window
// has closed.
TEST_F(ListScreenTest, APersonTotalsReportRunsInTheLogAndLeavesTheScheduleModeAsItWas) {
  HuntParams.ReportType = 16;
  State.LogMode = false;
  Show([&](TListScreen& w) {
    EXPECT_GE(LineOf(w, GetText(1081)), 0);
    w.RptSortClick(w.RptSortEmp);  // a second run from the mode the window was opened in
    EXPECT_GE(LineOf(w, GetText(1081)), 0);
  });
  EXPECT_FALSE(State.LogMode);
  EXPECT_EQ(Paths.LogPath.str(), LogFilePath(Paths.DataDir.view(), 2005, 3));
}

TEST_F(ListScreenTest, EditingALineShowsTheChangeInTheList) {
  Show([&](TListScreen& w) {
    const int index = LineOf(w, "Client visit");
    ASSERT_GE(index, 0);
    Pick(w, index);
    // The editor opens inside the double click call, so its step has to be registered first.
    ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
    ui.Form("TSchedEdit", [](TForm& f) {
      auto& e = static_cast<TSchedEdit&>(f);
      e.Description->SetText("Client visit moved");
      e.OKbtn->Click();
    });
    w.RptListDblClick(w.RptList);
    EXPECT_GE(LineOf(w, "Client visit moved"), 0);
  });
  // The list alone could show a change that was never saved, so the record in the file is checked
  // too.
  EXPECT_EQ(Record(Sched(), 2).Description[0].str(), "Client visit moved");
}

TEST_F(ListScreenTest, DeleteZipAndCloneWriteTheirFiles) {
  // Records are numbered from 0, so a count taken beforehand is also the number of the next record
  // appended. With Dentist as the last record, 3, the count is 4 and the clone becomes record 4.
  const int32_t logBefore = Count(MarchLog());
  const int32_t schedBefore = Count(Sched());
  Show([&](TListScreen& w) {
    // Delete: the item is marked deleted, and the rerun leaves it out.
    Pick(w, LineOf(w, "Dentist"));
    w.DelPressed(nullptr);
    EXPECT_EQ(LineOf(w, "Dentist"), -1);
    // Zip at once: a log copy, the schedule item marked zipped.
    PersonalConfig.ZipOption = 0;
    Pick(w, LineOf(w, "Budget meeting"));
    // One handler serves both menu items and tells them apart by the sender: PopMenuZip here,
    // PopMenuClone further down.
    w.PopMenuCloneClick(w.PopMenuZip);
    // Clone through the editor: a new schedule item.
    Pick(w, LineOf(w, "Client visit"));
    ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
    ui.Form("TSchedEdit", [](TForm& f) {
      auto& e = static_cast<TSchedEdit&>(f);
      e.Description->SetText("Client visit again");
      e.OKbtn->Click();
    });
    w.PopMenuCloneClick(w.PopMenuClone);
    EXPECT_GE(LineOf(w, "Client visit again"), 0);
    EXPECT_GE(LineOf(w, "Client visit"), 0);
  });
  // Deleting only marks the record. It stays in the file, so the numbers of the other records do
  // not move and the count grows by the clone alone.
  EXPECT_NE(Record(Sched(), 3).Deleted, 0);
  EXPECT_TRUE(Record(Sched(), 1).ItemFlags & ifZipped);
  EXPECT_EQ(Count(MarchLog()), logBefore + 1);
  EXPECT_EQ(Record(MarchLog(), logBefore).Description[0].str(), "Budget meeting");
  EXPECT_EQ(Count(Sched()), schedBefore + 1);
  EXPECT_EQ(Record(Sched(), schedBefore).Description[0].str(), "Client visit again");
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(ListScreenTest, ViewOnlyUserChangesNothingAndPlanDetachTakesTheLock) {
  Switches.ReadOnlyUser = true;
  // Takes the contents of all files in the test directory, so the comparison after the window
  // closes also catches a stray lock file or a changed configuration, not just edited records.
  const auto before = test::ReadFilesUnder(dir.path());
  Show([&](TListScreen& w) {
    Pick(w, LineOf(w, "Client visit"));
    w.DelPressed(nullptr);
    w.PopMenuCloneClick(w.PopMenuZip);
    w.PopMenuCloneClick(w.PopMenuClone);
    uint16_t key = 'P';
    // Ctrl+Alt+Shift+P detaches the plan from the picked item, as the second half of this test
    // shows with a user who may write.
    w.RptListKeyDown(w.RptList, key, TShiftState{ssCtrl, ssAlt, ssShift});
    key = VK_DELETE;
    w.RptListKeyDown(w.RptList, key, TShiftState{});
    w.RptListDblClick(w.RptList);  // no editor for a view-only user
  });
  EXPECT_EQ(test::ReadFilesUnder(dir.path()), before);

  // The plan detach: under the schedule's lock; held elsewhere, nothing is written.
  Switches.ReadOnlyUser = false;
  HoldElsewhere("SCHED");
  // With the lock held, the detach has to wait. This setting lets the wait end with Esc, and the
  // -1 below takes it away again for the run that gets the lock.
  waitUi.escAfter = 3;
  Show([&](TListScreen& w) {
    Pick(w, LineOf(w, "Client visit"));
    uint16_t key = 'P';
    w.RptListKeyDown(w.RptList, key, TShiftState{ssCtrl, ssAlt, ssShift});
  });
  EXPECT_EQ(Record(Sched(), 2).PlanName.str(), "PLAN1");
  std::filesystem::remove(Path("SCHED.LOK"));
  waitUi.escAfter = -1;
  Show([&](TListScreen& w) {
    Pick(w, LineOf(w, "Client visit"));
    uint16_t key = 'P';
    w.RptListKeyDown(w.RptList, key, TShiftState{ssCtrl, ssAlt, ssShift});
  });
  EXPECT_TRUE(Record(Sched(), 2).PlanName.empty());
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(ListScreenTest, ChequeKeyTogglesTheClearedMarkInTheLedgerView) {
  State.LogMode = true;
  GenLedgerMode = true;
  HuntBeginDate = Day(2005, 3, 1);
  HuntEndDate = Day(2005, 3, 31);
  // SetUp writes the cheque last, so it is the last record of the log, one less than the count.
  const int32_t n = Count(MarchLog()) - 1;
  const uint8_t before = Record(MarchLog(), n).ChequeCleared;
  Show([&](TListScreen& w) {
    const int index = LineOf(w, "Rent cheque");
    ASSERT_GE(index, 0) << [&] {
      std::string all;
      for (const TListItem& l : w.ListLines()) all += l.Text.substr(0, 100) + "\n";
      return all;
    }();
    w.RptList->SetItemIndex(index);
    w.RptList->SetSelected(index, true);
    // The command letter comes from the text table, so the test follows the wording in use. The
    // cast matters because toupper is undefined for a negative char.
    uint16_t key = uint16_t(std::toupper(static_cast<unsigned char>(GetText(1655)[0])));
    w.RptListKeyDown(w.RptList, key, TShiftState{});
    EXPECT_EQ(w.RptList->ItemIndex(), index);  // the same line again
  });
  // Compared with the value before and not with a fixed one, since the key toggles the mark.
  EXPECT_NE(Record(MarchLog(), n).ChequeCleared, before);
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(ListScreenTest, SortByHeaderClickAndMenuAndCopyAsText) {
  Show([&](TListScreen& w) {
    // Description order: "Budget", "Client", "Dentist" also by date here; by
    // employee the two people of the visit come first... check the key instead.
    w.RptInfoMouseDown(w.RptInfo, mbLeft, TShiftState{}, 350, 20);
    // The click handler receives no position, so it relies on the one left by the mouse press
    // before it. Without that press it could not tell which caption was meant.
    w.RptInfoClick(w.RptInfo);
    EXPECT_EQ(HuntSortOrder, 3);
    // SetUp left the second order at -1. After the click it is 0, the order the list had before.
    EXPECT_EQ(HuntSecondSortOrder, 0);
    EXPECT_TRUE(w.RptSortDesc->Checked());
    std::vector<std::string> firsts;
    for (const TListItem& l : w.ListLines())
      if (ListLineRecNum(l) != 0) firsts.push_back(TrimStr(l.Text.substr(0, 80)));
    ASSERT_GE(firsts.size(), 3u);
    EXPECT_TRUE(std::is_sorted(firsts.begin(), firsts.end(), [](const std::string& a, const std::string& b) {
      return a.find("Budget") != std::string::npos && b.find("Dentist") != std::string::npos;
    }));
    // A press below the caption line sorts nothing.
    w.RptInfoMouseDown(w.RptInfo, mbLeft, TShiftState{}, 40, 70);
    w.RptInfoClick(w.RptInfo);
    EXPECT_EQ(HuntSortOrder, 3);
    // Ctrl with function key k + 1 selects order k, so k = 5 sends F6 and expects 5. The loop ends
    // at 0, which leaves the list in that order for the copy below.
    for (int k = 5; k >= 0; --k) {  // Ctrl+F1 .. Ctrl+F6
      uint16_t key = uint16_t(VK_F1 + k);
      w.RptListKeyDown(w.RptList, key, TShiftState{ssCtrl});
      EXPECT_EQ(HuntSortOrder, k);
    }
    Picture(w, "listscrn_sorted.png");

    const int a = LineOf(w, "Budget meeting"), b = LineOf(w, "Dentist");
    w.RptList->SetSelected(a, true);
    w.RptList->SetSelected(b, true);
    w.RptEditCopyClick(nullptr);
    // Only the two selected lines are copied, in list order, each cut to 80 columns. The last one
    // ends with CR LF as well.
    EXPECT_EQ(ClipboardText(), ListLineColumns(w.ListLines()[size_t(a)], 80) + "\r\n" +
                                   ListLineColumns(w.ListLines()[size_t(b)], 80) + "\r\n");
  });
}

TEST_F(ListScreenTest, UpAndDownShowDetailOnlyForRecordsTheFileHolds) {
  PersonalConfig.HolidaysOnReports = 1;  // no dashed lines between the days
  Show([&](TListScreen& w) {
    const int first = LineOf(w, "Budget meeting");
    w.RptList->SetItemIndex(first);
    w.RptList->SetFocus();
    // The row right below has to be an entry, which is why the dashed lines are turned off above.
    const int32_t next = ListLineRecNum(w.ListLines()[size_t(first + 1)]);
    ASSERT_GT(next, 0);
    // The next line's record past the last the run saw: no read, the box hidden.
    Listing.LastEventRecord = next - 1;
    // The limit now lies one below the next line's record: if that is record 2, the last known one
    // is 1, and moving down has to leave the box empty.
    uint16_t key = VK_DOWN;
    w.RptListKeyDown(w.RptList, key, TShiftState{});
    EXPECT_FALSE(w.EventDetailBox->Visible());
    EXPECT_EQ(w.DetailRecNum, -1);
  });
  EXPECT_TRUE(dialogs.empty() || !Shown("LShED1"));
}

TEST_F(ListScreenTest, ARecurringEventAsksWhetherTheDayOrTheSeriesIsEdited) {
  // The series is weekly and the listing covers nine days in a row, so at least one Friday falls
  // inside it. LineOf takes the first.
  TEventRecord weekly = test::RecurringEvent(State.Today - 30, State.Today + 30, "Staff meeting");
  test::UseWeekday(weekly, 5, 0);  // Fridays
  weekly.EventType = EventTypeLetter(etMeeting);
  weekly.Owner = "AB";
  weekly.Employees[0] = "AB";
  ASSERT_TRUE(test::WriteNewItem(weekly, false));
  // SetUp built the table before this series was written, so it has to be built again for the
  // series to be listed.
  ASSERT_TRUE(BuildRecurTable().ok());
  const std::string t56 = GetText(56);
  struct Case {
    int answer;
    char key;  // the editor's command key, 0 = no editor
  } cases[] = {{1, char(std::toupper(static_cast<unsigned char>(GetText(262)[0])))}, {2, t56[1]}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Show([&](TListScreen& w) {
      const int index = LineOf(w, "Staff meeting");
      ASSERT_GE(index, 0);
      w.RptList->SetItemIndex(index);
      w.RptList->SetSelected(index, true);
      dialogs.clear();
      // Queues the reply to the question that the double click brings up.
      answers.push_back(c.answer);
      // Stays 0 when no editor opens, so the one comparison below also covers answer 3.
      char seen = 0;
      ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
      if (c.key != 0)
        ui.Form("TSchedEdit", [&](TForm& f) {
          seen = static_cast<TSchedEdit&>(f).CommandKey();
          // Cancelling leaves the series as it was, so the next case starts from the same data.
          static_cast<TSchedEdit&>(f).CancelBtn->Click();
        });
      w.RptListDblClick(w.RptList);
      ASSERT_EQ(dialogs.size(), 1u);
      EXPECT_NE(dialogs[0].find(GetText(365)), std::string::npos);
      EXPECT_EQ(seen, c.key);
    });
  }
}

TEST_F(ListScreenTest, PressOnALineShowsItsEventInTheDetailBox) {
  HuntParams.ReportType = 1;
  Show([&](TListScreen& w) {
    const int index = LineOf(w, "Dentist");
    ASSERT_GE(index, 0);
    Pick(w, index);
    EXPECT_TRUE(w.EventDetailBox->Visible());
    EXPECT_EQ(w.DetailRecNum, 3);
    EXPECT_NE(w.eventDetail->GetText().find("Dentist"), std::string::npos);
    Picture(w, "listscrn_detail.png");
    // Moving the mouse away hides it.
    w.RptListMouseMove(w.RptList, TShiftState{}, 10, w.HoverY + 40);
    EXPECT_FALSE(w.EventDetailBox->Visible());
  });
}

TEST_F(ListScreenTest, CompactLayoutHidesTheMenusAndShowsTheExitButton) {
  State.CompactMode = true;
  PersonalConfig.ScreenWidthLimit = 480;
  EditorOpener.FormAreaWidth = 468;
  EditorOpener.FormAreaHeight = 300;
  Show([&](TListScreen& w) {
    EXPECT_FALSE(w.ListPrint->Visible());
    EXPECT_FALSE(w.RptSort->Visible());
    EXPECT_TRUE(w.ExitBtn->Visible());
    EXPECT_EQ(w.RptList->Top(), 15);
    EXPECT_EQ(w.RptList->Font()->Size(), 10);
    Picture(w, "listscrn_compact.png");
    w.ExitBtn->Click();
    EXPECT_NE(w.ModalResult(), mrNone);
  });
}

TEST_F(ListScreenTest, TimerKeepsTheWidthAndStoresANewHeight) {
  EditorOpener.FormAreaWidth = 600;
  EditorOpener.FormAreaHeight = 400;
  Show([&](TListScreen& w) {
    // A listing that could not take every line says so once.
    Listing.StoppedEarly = true;
    dialogs.clear();
    w.Timer1Timer(nullptr);
    // The second tick must add no message, so exactly one dialog is expected below.
    w.Timer1Timer(nullptr);
    EXPECT_EQ(dialogs, (std::vector<std::string>{GetText(1046) + GetText(1139)}));
    w.SetBounds(w.Left(), w.Top(), 700, 450);
    w.Timer1Timer(nullptr);
    // The timer undoes the change to 700 and returns to 612, which is the 600 of the form area and
    // 12 more. The new height of 450 stays and is stored at index 3 of ListWindow.
    EXPECT_EQ(w.Width(), 612);
    EXPECT_EQ(w.Height(), 450);
    EXPECT_EQ(PersonalConfig.ListWindow[3], 450);
  });
}

// Whatever its height, the window shows its list and under it the close
// button, inside what the frame, the title and the menu leave.
TEST_F(ListScreenTest, TheCloseButtonStaysInsideTheWindow) {
  EditorOpener.FormAreaWidth = 636;
  for (const int height : {465, 300, 760}) {
    SCOPED_TRACE(height);
    EditorOpener.FormAreaHeight = height;
    // Clears the stored window placement, which includes a height, so that each pass takes its
    // size from FormAreaHeight and not from the pass before.
    PersonalConfig.ListWindow = {};
    Show([&](TListScreen& w) {
      EXPECT_TRUE(w.Okbtn->Visible());
      EXPECT_LE(w.RptList->Top() + w.RptList->Height(), w.Okbtn->Top());
      EXPECT_LE(w.Okbtn->Top() + w.Okbtn->Height(), w.ClientHeight());
      EXPECT_LE(w.RptList->Width(), w.ClientWidth());
    });
  }
}

TEST_F(ListScreenTest, PrinterAndFileOutputCloseTheWindowAtOnce) {
  HuntParams.Destination = 3;
  const std::string out = Path("REPORT.TXT");
  // The report file has to be open before the window runs, because the listing writes into it and
  // does not open it here.
  ASSERT_TRUE(ReportTextFile.Open(out, true).ok());
  ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
  // The modal result is already set when the step runs, and the step closes nothing itself.
  ui.Form("TListScreen", [](TForm& f) { EXPECT_NE(f.ModalResult(), mrNone); });
  ShowListingWindow();
  ASSERT_TRUE(ReportTextFile.Close().ok());
  // Read only after Close, when all the text has been written out.
  EXPECT_NE(test::ReadFile(out).find("Budget meeting"), std::string::npos);
}

}  // namespace
}  // namespace calvenor
