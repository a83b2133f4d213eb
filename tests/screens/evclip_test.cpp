// The main window's event clipboard and the day list's pop-up menu: the
// rules, and the commands on the live window checked in the files; the write
// permission of every entry point that changes events.
#include "screens/evclip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "admin/filemnt.h"
#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/clipboard.h"
#include "platform/keys.h"
#include "platform/scriptedui.h"
#include "screens/daypopup.h"
#include "screens/dayscrn.h"
#include "screens/dragdrop.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/monthview.h"
#include "screens/smallcal.h"
#include "screens/timepicks.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/screens/dragwindow.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

using namespace platform;

// ---------------------------------------------------------------------------
// Rules

TEST(EventClipboardRules, DayLinesAsTextAndThePopupItems) {
  std::vector<std::string> lines;
  for (int i = 0; i < 20; ++i) lines.push_back(std::string(60, char('a' + i)));
  lines[3] = "short";
  std::string text = DayLinesClipboardText(lines);
  EXPECT_EQ(text.size(), 20u * 49);
  EXPECT_EQ(text.substr(0, 49), std::string(47, 'a') + "\r\n");
  EXPECT_EQ(text.substr(3 * 49, 49), "short" + std::string(42, ' ') + "\r\n");
  // Within 8191 characters: 167 whole lines.
  text = DayLinesClipboardText(std::vector<std::string>(300, std::string(100, 'x')));
  EXPECT_EQ(text.size(), 167u * 49);

  TEventRecord project;
  project.ProjectNum = "MILLER";
  TEventRecord plain;
  struct Case {
    const char* name;
    int32_t recNum;
    const TEventRecord* rec;
    bool log;
    bool edit, zip, del, projectItem;
  } const cases[] = {
      {"beside the lines", 0, nullptr, false, false, false, false, false},
      {"an event", 7, &plain, false, true, true, true, false},
      {"an event with a project", 7, &project, false, true, true, true, true},
      {"a log item", 7, &project, true, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TDayPopupItems m = DayPopupItems(c.recNum, c.rec, c.log, "Case");
    EXPECT_EQ(m.Edit, c.edit);
    EXPECT_EQ(m.Clone, c.edit);
    EXPECT_EQ(m.StrikeOut, c.edit);
    EXPECT_EQ(m.Highlight, c.edit);
    EXPECT_EQ(m.Help, c.edit);
    EXPECT_EQ(m.Zip, c.zip);
    EXPECT_EQ(m.Delete, c.del);
    EXPECT_EQ(m.Project, c.projectItem);
    if (c.projectItem) {
      EXPECT_NE(m.ProjectCaption.find(" MILLER Case"), std::string::npos);
    }
  }
}

// ---------------------------------------------------------------------------
// The live window

class EventClipboardTest : public test::DragWindowTest {
 protected:
  // The day list has the focus with `texts` selected.
  void SelectInList(const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) SelectLine(texts[i], i > 0);
    MonthScreen->DailyListBox->SetFocus();
  }
  int32_t Count() {
    int32_t n = 0;
    EXPECT_TRUE(CalRecordCount(Paths.SchedPath.str(), n).ok());
    return n;
  }
};

// A deleted or struck-out event of the selected day leaves its cell's marks
// (the busy quarters and the presence mark) at once, not after the month is
// painted again.
TEST_F(EventClipboardTest, TheCellOfTheSelectedDayFollowsAChangeAtOnce) {
  TMonthScreen* w = Open();
  PersonalConfig.FillSquares = 1;
  const int32_t n = Add(today_, today_, 900, 1000, "Board meeting");
  Show(today_);
  const auto marks = [&] { return ShownMonthMarks()[size_t(DayOf(today_) - 1)]; };
  ASSERT_TRUE(marks().Presence);
  ASSERT_NE(marks().SlotKeys[36], 0);  // 9:00
  MainCommands.FillDayList = [](int32_t d) { MonthScreen->FillDayList(d); };
  SelectInList({"Board meeting"});
  w->DelPressed(w->DailyListBox);
  EXPECT_FALSE(marks().Presence);
  EXPECT_EQ(marks().SlotKeys[36], 0);
  // Tagged again: back in the cell.
  TEventRecord rec;
  ASSERT_TRUE(ReadRecordAt(Paths.SchedPath.str(), n, "T", rec));
  rec.Deleted = 0;
  ASSERT_TRUE(WriteCalRecordFrom(Paths.SchedPath.str(), n, rec, "T").ok());
  w->FillDayList(today_);
  EXPECT_TRUE(marks().Presence);
  MainCommands.FillDayList = nullptr;
}

TEST_F(EventClipboardTest, CopyAndPasteSeveralEventsToAnotherDayAndToATime) {
  TMonthScreen* w = Open();
  const int32_t trip = Add(today_, today_ + 2, 0, 0, "Fair in Leeds", [&](TEventRecord& r) {
    r.EventType = 'O';
    r.RemindDate = int16_t(today_ - 2);
  });
  const int32_t call = Add(today_, today_, 900, 945, "Call Miller", [](TEventRecord& r) {
    r.Owner = "CD";
    r.Locked = 1;
    r.Employees[0] = "CD";
  });
  Add(today_, today_, 1100, 1130, "Not copied");
  Show(today_);
  SelectInList({"Fair in Leeds", "Call Miller"});
  w->EditCopyClick(nullptr);
  EXPECT_EQ(Records.EventClipboard.Day, today_);
  // In the list's order: the timed call above the untimed fair.
  EXPECT_EQ(Records.EventClipboard.RecNums[0], call);
  EXPECT_EQ(Records.EventClipboard.RecNums[1], trip);
  EXPECT_EQ(Records.EventClipboard.RecNums[2], 0);
  // The lines as text on the desktop's clipboard.
  const std::string text = ClipboardText();
  ASSERT_EQ(text.size(), 2u * 49);
  EXPECT_NE(text.find("Fair in Leeds"), std::string::npos);
  EXPECT_NE(text.find("Call Miller"), std::string::npos);

  // Pasted on the 25th with the key catcher focused: the dates move, the
  // lengths and leads stay.
  const int32_t before = Count();
  Show(today_ + 10);
  w->Dummy->SetFocus();
  {
    test::TestUi ui;  // nothing to ask
    w->EditPasteClick(nullptr);
  }
  ASSERT_EQ(Count(), before + 2);
  TEventRecord b = Record(before), a = Record(before + 1);
  EXPECT_EQ(a.BeginDate, today_ + 10);
  EXPECT_EQ(a.EndDate, today_ + 12);
  EXPECT_EQ(a.RemindDate, today_ + 8);
  EXPECT_EQ(b.BeginDate, today_ + 10);
  EXPECT_EQ(b.BeginTime, 900);
  EXPECT_EQ(b.EndTime, 945);
  // The copy of another user's locked event is the paster's, unlocked.
  EXPECT_EQ(b.Owner.str(), "AB");
  EXPECT_EQ(b.Locked, 0);
  EXPECT_EQ(b.HomeRecNum, before);
  EXPECT_EQ(a.HomeRecNum, before + 1);
  EXPECT_EQ(b.Employees[0].str(), "CD");
  EXPECT_TRUE(ListShows("Fair in Leeds"));
  EXPECT_TRUE(ListShows("Call Miller"));
  // The originals stay.
  EXPECT_EQ(Record(trip).BeginDate, today_);
  EXPECT_EQ(Record(call).Owner.str(), "CD");

  // Pasted again, on one selected line at 14:00 of the focused list: the
  // copies begin then, their lengths kept.
  Show(today_ + 11);
  SelectInList({" 200P"});
  w->EditPasteClick(nullptr);
  ASSERT_EQ(Count(), before + 4);
  b = Record(before + 2);
  EXPECT_EQ(b.BeginDate, today_ + 11);
  EXPECT_EQ(b.BeginTime, 1400);
  EXPECT_EQ(b.EndTime, 1445);
  EXPECT_EQ(test::CalSetDisagreements(Paths.SchedPath.str()), std::vector<std::string>{});
}

TEST_F(EventClipboardTest, CutTagsTheEventsAndLeavesPlannedOnesWhereTheyAre) {
  TMonthScreen* w = Open();
  const int32_t a = Add(today_, today_, 900, 1000, "First");
  const int32_t planned = Add(today_, today_, 1000, 1100, "Second", [](TEventRecord& r) {
    r.PlanName = "BUILD";
    r.ProjectNum = "MILLER";
  });
  const int32_t c = Add(today_, today_, 1500, 1600, "Third");
  Show(today_);
  SelectInList({"First", "Second", "Third"});
  w->EditCutClick(nullptr);
  EXPECT_EQ(Records.EventClipboard.RecNums[0], a);
  EXPECT_EQ(Records.EventClipboard.RecNums[1], c);
  EXPECT_EQ(Records.EventClipboard.RecNums[2], 0);
  EXPECT_EQ(Record(a).Deleted, 1);
  EXPECT_EQ(Record(c).Deleted, 1);
  EXPECT_EQ(Record(planned).Deleted, 0);
  EXPECT_FALSE(ListShows("First"));
  EXPECT_TRUE(ListShows("Second"));
  // Pasted back on the day after: new untagged events.
  const int32_t before = Count();
  Show(today_ + 1);
  w->Dummy->SetFocus();
  w->EditPasteClick(nullptr);
  ASSERT_EQ(Count(), before + 2);
  EXPECT_EQ(Record(before).Deleted, 0);
  EXPECT_EQ(Record(before).Description[0].str(), "First");
  EXPECT_TRUE(ListShows("Third"));
}

// A paste in log mode (a Shift- or Ctrl-click on a day cell) reads the items
// from the log of the clipboard's month and writes one-day copies without a
// reminder into the log of the target day's month.
TEST_F(EventClipboardTest, ALogPasteGoesIntoTheLogOfTheTargetMonth) {
  Open();
  State.LogMode = true;
  const std::string march = LogFilePath(Paths.DataDir.view(), 2024, 3);
  const std::string april = LogFilePath(Paths.DataDir.view(), 2024, 4);
  TEventRecord item;
  item.BeginDate = int16_t(today_);
  item.EndDate = int16_t(today_ + 1);
  item.RemindDate = int16_t(today_ - 1);
  item.BeginTime = 1000;
  item.EndTime = 1100;
  item.EventType = 'T';
  item.Owner = "CD";
  item.Description[0] = "Site visit";
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(march, item, "TEST", n).ok());
  Records.EventClipboard = TEventClipboard{};
  Records.EventClipboard.Day = int16_t(today_);
  Records.EventClipboard.RecNums[0] = n;
  const int32_t target = DayNumberOfDate(2024, 4, 3);
  EXPECT_EQ(PasteDayEvents(target, 0), 1);
  const TEventRecord copy = Record(1, april);
  EXPECT_EQ(copy.BeginDate, target);
  EXPECT_EQ(copy.EndDate, target);
  EXPECT_EQ(copy.RemindDate, 0);
  EXPECT_EQ(copy.Owner.str(), "AB");
  EXPECT_EQ(test::CalSetDisagreements(april), std::vector<std::string>{});
  State.LogMode = false;
}

TEST_F(EventClipboardTest, OnlyFifteenEventsEnterTheClipboardAndTheLogRefusesCutAndPaste) {
  TMonthScreen* w = Open();
  std::vector<std::string> texts;
  std::vector<int32_t> made;
  for (int i = 0; i < 20; ++i) {
    texts.push_back("Task " + std::string(1, char('A' + i)));
    made.push_back(Add(today_, today_, 0, 0, texts.back().c_str()));
  }
  Show(today_);
  SelectInList(texts);
  w->EditCopyClick(nullptr);
  int slots = 0;
  for (int32_t r : Records.EventClipboard.RecNums) slots += r != 0;
  EXPECT_EQ(slots, 15);
  EXPECT_EQ(ClipboardText().size(), 20u * 49);

  // In the log: cut and paste are refused, nothing is written.
  State.LogMode = true;
  SetLogFileNames(today_);
  const std::map<std::string, std::string> files = test::ReadFilesUnder(prog_.path());
  {
    test::TestUi ui;
    ui.Message(3, calvenor::GetText(1007).substr(0, 20));
    ui.Message(3, calvenor::GetText(1644).substr(0, 20));
    w->Dummy->SetFocus();
    w->EditCutClick(nullptr);
    w->EditPasteClick(nullptr);
  }
  State.LogMode = false;
  SetLogFileNames(today_);
  EXPECT_EQ(test::ReadFilesUnder(prog_.path()), files);
}

TEST_F(EventClipboardTest, ThePopupMenuStrikesOutHighlightsAndShowsTheProject) {
  TMonthScreen* w = Open();
  const int32_t n = Add(today_, today_, 900, 1000, "Quarterly review", [](TEventRecord& r) { r.ProjectNum = "MILLER"; });
  Show(today_);
  // A right click on the line: the pop-up with the event's items.
  WriterState.SelectedRecNum = n;
  {
    test::TestUi ui;
    ui.Popup("PopMenuStrikeOut");
    const TPoint p = LinePoint("Quarterly review");
    SimulateContextPopup(w->DailyListBox, p.X, p.Y);
    ASSERT_FALSE(ui.Shown().empty());
    const std::vector<std::string>& items = ui.Shown().back().Choices;
    EXPECT_EQ(items.size(), 8u);
    bool project = false;
    for (const std::string& i : items) project |= i.find("MILLER") != std::string::npos;
    EXPECT_TRUE(project);
    // The window with the menu as it opened at the click.
    std::unique_ptr<TBitmap> image(w->GetFormImage());
    const TPoint at = w->ScreenToClient(w->DailyListBox->ClientToScreen(p));
    TCanvas* c = image->Canvas();
    c->Font()->SetName("Arial");
    c->Font()->SetSize(9);
    const int lineH = 20;
    int width = 0;
    for (const std::string& i : items) width = std::max(width, c->TextWidth(i));
    c->Brush()->SetColor(clBtnFace);
    c->Pen()->SetColor(clGray);
    c->Rectangle(at.X, at.Y, at.X + width + 40, at.Y + lineH * int(items.size()) + 6);
    for (size_t k = 0; k < items.size(); ++k) c->TextOut(at.X + 20, at.Y + 3 + lineH * int(k) + 3, items[k]);
    EXPECT_TRUE(image->SaveToFile(test::TestImagePath("main-window-day-popup.png").string()));
  }
  EXPECT_EQ(Record(n).ItemFlags & ifCompleted, 2);
  // Highlight is a bit of its own; strike-out twice restores the event.
  WriterState.SelectedRecNum = n;
  w->PopMenuCloneClick(w->popMenuHighlight);
  EXPECT_EQ(Record(n).ItemFlags & 3, 3);
  WriterState.SelectedRecNum = n;
  w->PopMenuStrikeOutClick(w->PopMenuStrikeOut);
  EXPECT_EQ(Record(n).ItemFlags & 3, 1);

  // Clone opens the editor on the event in clone mode; zip puts it into the
  // log of its month, marked zipped in the schedule.
  bool cloning = false;
  int32_t editing = 0;
  {
    test::TestUi ui;
    ui.Form("TSchedEdit", [&](TForm& f) {
      cloning = WriterState.CloneMode;
      editing = WriterState.SelectedRecNum;
      static_cast<TSchedEdit&>(f).CancelBtn->Click();
    });
    WriterState.SelectedRecNum = n;
    w->PopMenuClone->Click();
  }
  EXPECT_TRUE(cloning);
  EXPECT_EQ(editing, n);
  EXPECT_FALSE(WriterState.CloneMode);
  EXPECT_FALSE(Command.CommandRunning);
  WriterState.SelectedRecNum = n;
  w->PopMenuZip->Click();
  EXPECT_EQ(Record(n).ItemFlags & ifZipped, 4);
  int32_t logged = 0;
  ASSERT_TRUE(CalRecordCount(LogFilePath(Paths.DataDir.view(), 2024, 3), logged).ok());
  EXPECT_EQ(logged, 2);  // record 0 and the copy

  // Beside the lines: an empty menu.
  WriterState.SelectedRecNum = 0;
  w->PopMenuPopup(nullptr);
  for (TMenuItem* i : {w->PopMenuEdit, w->PopMenuDelete, w->PopMenuZip, w->PopMenuClone, w->popMenuHighlight,
                       w->PopMenuStrikeOut, w->PopMenuProject, w->PopMenuHelp, w->N18, w->N19})
    EXPECT_FALSE(i->Visible()) << i->Name();
}

// In the memo the commands work on its text, and note where the last paste
// or cut was for the memo's one-step undo; Shift+Insert pastes once.
TEST_F(EventClipboardTest, InTheMemoCopyCutAndPasteWorkOnItsText) {
  TMonthScreen* w = Open();
  Show(today_);
  w->Memo->SetText("Call the bank");
  w->Memo->SetFocus();
  w->Memo->SetSelStart(5);
  w->Memo->SetSelLength(3);
  w->EditCopyClick(w->MenuItem("EditCopy"));
  EXPECT_EQ(ClipboardText(), "the");
  SetClipboardText("back ");
  w->Memo->SetSelStart(0);
  w->Memo->SetSelLength(0);
  w->EditPasteClick(w->MenuItem("EditPaste"));
  EXPECT_EQ(w->Memo->Text(), "back Call the bank");
  EXPECT_EQ(w->EditUndoStart, 0);
  EXPECT_EQ(w->EditUndoLength, 5);
  // Shift+Insert: the key reaches the window's handler and the memo.
  w->Memo->SetSelStart(0);
  w->Memo->SetSelLength(0);
  SimulateKey(w->Memo, VK_INSERT, {ssShift});
  PumpEvents();
  EXPECT_EQ(w->Memo->Text(), "back back Call the bank");
  // Shift+Delete: the cut's place and length noted, negative.
  w->Memo->SetSelStart(10);
  w->Memo->SetSelLength(4);
  SimulateKey(w->Memo, VK_DELETE, {ssShift});
  PumpEvents();
  EXPECT_EQ(w->EditUndoStart, 10);
  EXPECT_EQ(w->EditUndoLength, -4);
}

// ---------------------------------------------------------------------------
// Write permission: a view-only user, another user's locked event, and a user
// who is not the main user in the work-clock view, through every entry
// point that changes events. Nothing is written.

TEST_F(EventClipboardTest, NoEntryPointWritesWithoutThePermission) {
  struct Who {
    const char* name;
    const char* user;
    std::function<void()> setUp;
    bool ownerRule;  // only the owner rule refuses (a paste makes the user's own copy)
    bool allowed;    // the control row: every entry point writes
  } const whos[] = {
      {"the owner, allowed", "CD", [] {}, false, true},
      {"view-only user", "AB", [] { Switches.ReadOnlyUser = true; }, false, false},
      {"another user's locked event", "EF", [] {}, true, false},
      {"work-clock view, not the main user", "CD", [] { EditorOpener.WorkClockView = true; }, false, false},
  };
  for (const Who& who : whos) {
    SCOPED_TRACE(who.name);
    TMonthScreen* w = Open(who.user);
    PersonalConfig.ShowSideCalendars = 1;
    const int32_t n = Add(today_, today_, 900, 1000, "Board meeting", [](TEventRecord& r) {
      r.Owner = "CD";
      r.Locked = 1;
      r.Employees[0] = "CD";
    });
    Show(today_);
    Records.EventClipboard.Day = int16_t(today_);
    Records.EventClipboard.RecNums = {n};
    who.setUp();
    const std::map<std::string, std::string> files = test::ReadFilesUnder(prog_.path());
    const auto unchanged = [&](const char* entry) {
      // The screen map and the configuration may be written; the calendar
      // files may not. The control row's change is undone for the next
      // entry point.
      auto now = test::ReadFilesUnder(prog_.path());
      bool same = true;
      for (const auto& [name, bytes] : files)
        if (name.rfind("SCHED", 0) == 0 && now[name] != bytes) same = false;
      for (const auto& [name, bytes] : now)
        if (name.rfind("SCHED", 0) == 0 && files.count(name) == 0) same = false;
      EXPECT_EQ(same, !who.allowed) << entry;
      if (!who.allowed) return;
      for (const auto& [name, bytes] : now)
        if (name.rfind("SCHED", 0) == 0) std::filesystem::remove(prog_.path() / name);
      for (const auto& [name, bytes] : files)
        if (name.rfind("SCHED", 0) == 0) test::WriteFile(prog_.path() / name, bytes);
      Show(today_);
    };
    // Notices and refusals are answered as they come (the owner notice, the
    // delete command's refusal).
    platform::ScriptedUi quiet([](const std::string&) {});
    const TPoint cell = DayPoint(today_ + 3);
    DragLineToPoint(n, w->MonthScreenImage, cell.X, cell.Y);
    unchanged("grid drop");
    DragLineToLine(n, " 200P");
    unchanged("day-list drop");
    DragLineToPoint(n, w->MonthScreenImage, int(std::lround(450 * ScaleX)), int(std::lround(82 * Layout.ScaleY)));
    unchanged("hour band drop");
    DragLineToPoint(n, w->nextMoClndr, int(std::lround(40 * ScaleX)), int(std::lround(20 * Layout.SmallCalendarScale)));
    unchanged("small calendar drop");
    DragLineToPoint(n, w->delBtn, 5, 5);
    unchanged("delete button drop");
    SelectInList({"Board meeting"});
    w->delBtnClick(w->delBtn);
    unchanged("delete button");
    SelectInList({"Board meeting"});
    w->DelPressed(w->DailyListBox);
    unchanged("delete key");
    FormEntries.MaintenanceDialog = [this](char) { MoveTargetDate = today_ + 4; };
    SelectInList({"Board meeting"});
    w->EditMoveEventsClick(nullptr);
    FormEntries.MaintenanceDialog = nullptr;
    unchanged("Edit / Move Events");
    SelectInList({"Board meeting"});
    w->EditCutClick(nullptr);
    unchanged("cut");
    if (!who.ownerRule) {
      w->Dummy->SetFocus();
      w->EditPasteClick(nullptr);
      unchanged("paste");
    }
    for (TMenuItem* item : {w->PopMenuStrikeOut, w->popMenuHighlight, w->PopMenuZip}) {
      WriterState.SelectedRecNum = n;
      item->Click();
      unchanged(item->Name().c_str());
    }
    MonthScreen->Free();
    MonthScreen = nullptr;
    Switches = TSwitchFlags{};
    EditorOpener = TEditorOpener{};
    Pointer = TPointerState{};
    std::filesystem::remove(Paths.SchedPath.str());
    for (const char* ext : {"DAI", "DAE", "DAQ"}) std::filesystem::remove(CalCompanionPath(Paths.SchedPath.str(), ext));
  }
}

}  // namespace
}  // namespace calvenor
