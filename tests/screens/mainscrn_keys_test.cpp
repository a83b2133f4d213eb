#include "screens/mainscrn_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "events/schdedit.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/scriptedui.h"
#include "screens/layout.h"
#include "screens/mainscrn.h"
#include "screens/timepicks.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/lockwaits.h"
#include "tests/support/messageboxes.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/screens/mainwindowoffice.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

using namespace platform;

// Puts day-list lines into the window's list: each with the begin time it
// shows (hhmm, 0 none) and its record number (0 none).
void ShowDayLines(TMonthScreen* w, const std::vector<std::pair<int, int32_t>>& lines) {
  TDayListFill fill;
  fill.LastRecord = w->DayListLines().LastRecord;
  for (const auto& [begin, recNum] : lines) {
    TDayListLine l;
    l.BeginTime = begin;
    l.RecNum = recNum;
    fill.Lines.push_back(l);
  }
  w->ShowDayListLines(std::move(fill));
}

// The main window on 15 March 2024 at 10:00 in an office with the small
// schedule, user AB, driven by its keys. The handlers of the other parts of
// the window note their calls.
class MainWindowKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(test::PrepareMainWindowOffice(prog_.path(), {2024, 3, 15, 10, 0, 0, 0}).empty());
    today_ = DayNumberOfDate(2024, 3, 15);
    Note(MainCommands.ViewWeekClick, "week");
    Note(MainCommands.SearchReportClick, "search");
    Note(MainCommands.ToolsDeleteClick, "date tools");
    Note(MainCommands.PrjctHuntClick, "bills");
    Note(MainCommands.FileMacroClick, "macros");
    Note(MainCommands.FilePrintClick, "print");
    Note(MainCommands.CalcBtnClick, "calculator");
    Note(MainCommands.ViewEmpClick, "employee");
    Note(MainCommands.DailyListBoxDblClick, "open line");
    Note(MainCommands.EditCopyClick, "copy");
    Note(MainCommands.EditPasteClick, "paste");
    Note(MainCommands.AccessEditor, "text database");
    Note(MainCommands.LetterListDblClick, "letter list pick");
    MainCommands.ToggleDeleteTag = [this](int32_t n, char mark, int32_t day, bool several) {
      calls.push_back("tag " + std::to_string(n) + mark + (day == State.SelectedDay ? " day" : " ?") +
                      (several ? " several" : ""));
    };
    MainCommands.FillDayList = [this](int32_t) { calls.push_back("fill"); };
    FormEntries.DayScreen = [this](const TDayScreenRequest& r) {
      calls.push_back("day screen " + std::to_string(int(r.CommandKey)));
      return TDayScreenResult{};
    };
  }
  void TearDown() override {
    if (MonthScreen != nullptr) MonthScreen->Free();
    for (TEntry<void(TObject*)>* e : noted_) *e = nullptr;
    for (TEntry<void(TObject*, char)>* e : notedWithKey_) *e = nullptr;
    MainCommands.ToggleDeleteTag = nullptr;
    MainCommands.FillDayList = nullptr;
    FormEntries.DayScreen = nullptr;
    platform::ClearQuitRequest();
    test::ClearStartupState();
    Switches = TSwitchFlags{};
    Command = TCommandState{};
    EditorOpener = TEditorOpener{};
    Pointer = TPointerState{};
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    Layout = TLayoutVars{};  // the window's tracked size outlives it
    SetLockWaitUi(nullptr);
    platform::ClearTestClock();
  }
  void Note(TEntry<void(TObject*)>& entry, std::string what) {
    entry = [this, what](TObject*) { calls.push_back(what); };
    noted_.push_back(&entry);
  }
  void Note(TEntry<void(TObject*, char)>& entry, std::string what) {
    entry = [this, what](TObject*, char) { calls.push_back(what); };
    notedWithKey_.push_back(&entry);
  }
  std::vector<TEntry<void(TObject*)>*> noted_;
  std::vector<TEntry<void(TObject*, char)>*> notedWithKey_;
  TMonthScreen* Open(std::vector<std::string> args = {"/TU=AB"}) {
    StartupInput.Args = std::move(args);
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    // The day list of the event lines selects several lines.
    MonthScreen->DailyListBox->SetMultiSelect(true);
    return MonthScreen;
  }
  void Key(TWinControl* c, uint16_t key, TShiftState shift = {}) {
    SimulateKey(c, key, shift);
    platform::PumpEvents();
  }

  test::TempDir prog_;
  int today_ = 0;
  std::vector<std::string> calls;
};

TEST_F(MainWindowKeysTest, ArrowPageAndHomeKeysMoveTheSelectedDay) {
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  struct Case {
    uint16_t key;
    TShiftState shift;
    int32_t expected;  // from 15 March 2024
  };
  const int32_t d = today_;
  const Case cases[] = {
      {VK_RIGHT, {}, d + 1},
      {VK_LEFT, {}, d - 1},
      {VK_DOWN, {}, d + 7},
      {VK_UP, {}, d - 7},
      {VK_UP, {ssCtrl}, DayNumberOfDate(2024, 2, 15)},
      {VK_RIGHT, {ssCtrl}, DayNumberOfDate(2024, 4, 15)},
      {VK_NEXT, {}, DayNumberOfDate(2024, 4, 15)},
      {VK_PRIOR, {}, DayNumberOfDate(2024, 2, 15)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    State.SelectedDay = d;
    Key(w->Dummy, k.key, k.shift);
    EXPECT_EQ(State.SelectedDay, k.expected);
  }
  Key(w->Dummy, VK_HOME);
  EXPECT_EQ(State.SelectedDay, d);
  // At the start of the days the program shows, Page Up and Left stay.
  State.SelectedDay = 60;
  Key(w->Dummy, VK_PRIOR);
  Key(w->Dummy, VK_LEFT);
  EXPECT_EQ(State.SelectedDay, 60);
  State.SelectedDay = 32000;
  Key(w->Dummy, VK_NEXT);
  Key(w->Dummy, VK_RIGHT);
  EXPECT_EQ(State.SelectedDay, 32000);
  EXPECT_TRUE(calls.empty());
}

TEST_F(MainWindowKeysTest, TypedLettersAndCtrlKeysReachTheirCommands) {
  TMonthScreen* w = Open();
  const TCommandLetters L = CommandLetters();
  struct Case {
    const char* what;
    uint16_t key;
    TShiftState shift;
    std::string call;
  };
  const std::vector<Case> cases = {
      {"week letter", uint16_t(L.Week), {}, "week"},
      {"search letter", uint16_t(L.Hunt), {}, "search"},
      {"bills letter", uint16_t(L.Bills), {}, "bills"},
      {"plus: the date tools", VK_ADD, {}, "date tools"},
      // The letter the month grid's go-to button shows ("p" went there).
      {"g: go to a date", 'G', {}, "date tools"},
      {"K: the macros", 'K', {}, "macros"},
      {"Alt+K: the macros too", 'K', {ssAlt}, "macros"},
      {"Print Screen", VK_SNAPSHOT, {}, "print"},
      // Ctrl+K is the calculator's key (its hint says so), not the macros'.
      {"Ctrl + calculator letter", uint16_t(L.Calculator), {ssCtrl}, "calculator"},
      {"Ctrl+I: the text database", 'I', {ssCtrl}, "text database"},
      {"a digit chooses the employee", '3', {}, "employee"},
      {"the employee prefix letter", uint16_t(GetText(276)[0]), {}, "employee"},
      {"Ctrl+Insert copies", VK_INSERT, {ssCtrl}, "copy"},
      {"Shift+Insert pastes", VK_INSERT, {ssShift}, "paste"},
      {"Enter shows the day", VK_RETURN, {}, "day screen 13"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    calls.clear();
    Key(w->Dummy, k.key, k.shift);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], k.call);
  }
}

// Alt with a menu's underlined letter runs no command of the main window:
// the chord is the menu bar's (the employee prefix letter's too).
TEST_F(MainWindowKeysTest, AltWithAMenusLetterRunsNoCommand) {
  TMonthScreen* w = Open();
  for (const char c : std::string("FESVOTH")) {
    calls.clear();
    Key(w->Dummy, uint16_t(c), {ssAlt});
    EXPECT_TRUE(calls.empty()) << "Alt+" << c << ": " << (calls.empty() ? "" : calls[0]);
  }
}

TEST_F(MainWindowKeysTest, ViewOnlyUserGetsNoEventCommandButTheDay) {
  TMonthScreen* w = Open({"/TU=AB", "/VO"});
  ASSERT_TRUE(Switches.ReadOnlyUser);
  const TCommandLetters L = CommandLetters();
  ScriptedUi none;  // an editor shown would fail here
  Key(w->Dummy, 'N', {ssCtrl});
  Key(w->Dummy, 'O', {ssCtrl});
  Key(w->Dummy, uint16_t(L.Make));
  Key(w->Dummy, VK_INSERT, {ssShift});
  EXPECT_TRUE(calls.empty());
  Key(w->Dummy, VK_RETURN);
  EXPECT_EQ(calls, (std::vector<std::string>{"day screen 13"}));
  EXPECT_TRUE(none.Shown().empty());
}

TEST_F(MainWindowKeysTest, EnterOnOneSelectedDayListLineOpensItsEvent) {
  TMonthScreen* w = Open();
  ShowDayLines(w, {{900, 4}, {1000, 5}});
  w->DailyListBox->SetItemIndex(0);
  w->DailyListBox->SetSelected(0, true);
  w->DailyListBox->SetSelected(1, false);
  Key(w->DailyListBox, VK_RETURN);
  EXPECT_EQ(calls, (std::vector<std::string>{"open line"}));
  calls.clear();
  // Two lines selected: the day screen of the day.
  w->DailyListBox->SetItemIndex(0);
  w->DailyListBox->SetSelected(0, true);
  w->DailyListBox->SetSelected(1, true);
  Key(w->DailyListBox, VK_RETURN);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "day screen 13");
}

// The edit button opens the one selected line's event, else the day screen
// to pick the event to edit; the to-do button the day screen's to-do list.
TEST_F(MainWindowKeysTest, TheEditAndToDoButtonsOpenTheirCommands) {
  TMonthScreen* w = Open();
  const TCommandLetters L = CommandLetters();
  ShowDayLines(w, {{900, 4}, {1000, 5}});
  w->DailyListBox->SetItemIndex(0);
  w->DailyListBox->SetSelected(0, true);
  w->DailyListBox->SetSelected(1, false);
  w->OldBtn->Click();
  EXPECT_EQ(calls, (std::vector<std::string>{"open line"}));
  calls.clear();
  w->DailyListBox->SetSelected(1, true);
  w->OldBtn->Click();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "day screen " + std::to_string(int(L.Edit)));
  calls.clear();
  w->ToDoBtn->Click();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "day screen " + std::to_string(int(L.ToDo)));
}

TEST_F(MainWindowKeysTest, DeleteTagsEachSelectedEventOnceAndRefillsTheList) {
  TMonthScreen* w = Open();
  ShowDayLines(w, {{900, 4}, {0, 0} /* a line with no event */, {1100, 7}, {1200, 9}});
  w->DailyListBox->SetItemIndex(0);
  for (int i : {0, 1, 2}) w->DailyListBox->SetSelected(i, true);
  w->DailyListBox->SetSelected(3, false);
  Key(w->DailyListBox, VK_DELETE);
  EXPECT_EQ(calls, (std::vector<std::string>{"tag 4M day several", "tag 7M day several", "fill"}));
  // Not for a view-only user.
  calls.clear();
  Switches.ReadOnlyUser = true;
  w->DailyListBox->SetItemIndex(0);
  w->DailyListBox->SetSelected(0, true);
  Key(w->DailyListBox, VK_DELETE);
  EXPECT_TRUE(calls.empty());
}

TEST_F(MainWindowKeysTest, SelectedPartitionLinesPresetTheNewEventsTimes) {
  TMonthScreen* w = Open();
  ShowDayLines(w, {{900, 0}, {930, 0}, {1000, 0}, {1030, 0}});
  for (int i : {1, 2}) w->DailyListBox->SetSelected(i, true);
  w->PresetTimesFromSelection();
  EXPECT_EQ(Pointer.PresetBeginTime, 930);
  EXPECT_EQ(Pointer.PresetEndTime, NextTimeSlot(1000));
  // The lines are deselected afterwards.
  EXPECT_EQ(w->DailyListBox->SelCount(), 0);
  // A first line without a time does not become the begin.
  ShowDayLines(w, {{0, 0}, {1400, 0}});
  for (int i : {0, 1}) w->DailyListBox->SetSelected(i, true);
  w->PresetTimesFromSelection();
  EXPECT_EQ(Pointer.PresetBeginTime, 1400);
}

// Ctrl+Alt+Shift+P clears the plan of the event under the pointer as it is
// stored, whatever the shared event buffer held, and only with the schedule
// lock.
TEST_F(MainWindowKeysTest, CtrlAltShiftPClearsThePlanOfTheStoredEventOnly) {
  TMonthScreen* w = Open();
  const std::string sched = platform::DataFilePath(prog_.str(), "SCHED.DAF");
  TEventRecord planned;
  planned.BeginDate = int16_t(today_);
  planned.EndDate = int16_t(today_);
  planned.Owner = "AB";
  planned.Description[0] = "Planned step";
  planned.PlanName = "BUILD";
  planned.PlanStep = "3";
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecordFrom(sched, planned, "TEST", n).ok());
  // The buffer holds some other event (the last one painted or hovered).
  Records.EventRec = TEventRecord{};
  Records.EventRec.Description[0] = "Something else";
  Command.HoverRecNum = n;
  const TShiftState all{ssCtrl, ssAlt, ssShift};

  // Another station holds the schedule: nothing is written.
  const std::string other = "ZZ  SEWC1           ffffff.1        ffffff-boot-1-1\r\n";
  ASSERT_TRUE(platform::ReplaceFile(LockFilePath("SCHED"), other).ok());
  test::GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  Key(w->Dummy, 'P', all);
  TEventRecord stored;
  ASSERT_TRUE(ReadCalRecordInto(sched, n, stored, "TEST").ok());
  EXPECT_EQ(stored.PlanName.str(), "BUILD");

  ASSERT_TRUE(platform::DeleteFile(LockFilePath("SCHED")).ok());
  Key(w->Dummy, 'P', all);
  ASSERT_TRUE(ReadCalRecordInto(sched, n, stored, "TEST").ok());
  EXPECT_EQ(stored.PlanName.str(), "");
  EXPECT_EQ(stored.PlanStep.str(), "");
  EXPECT_EQ(stored.Description[0].str(), "Planned step");
  EXPECT_FALSE(platform::FileExists(LockFilePath("SCHED")));
}

TEST_F(MainWindowKeysTest, MakeLetterOpensTheEditorForANewEventAndCtrlFKeysSortTheDayList) {
  TMonthScreen* w = Open();
  const TCommandLetters L = CommandLetters();
  char letter = 0;
  bool running = false;
  {
    ScriptedUi ui;
    ui.Form("TSchedEdit", [&](TForm& f) {
      letter = static_cast<TSchedEdit&>(f).CommandKey();
      running = Command.CommandRunning;
      f.Close();
    });
    Key(w->Dummy, uint16_t(L.Make));
  }
  EXPECT_EQ(letter, L.Make);
  EXPECT_TRUE(running);
  EXPECT_FALSE(Command.CommandRunning);

  std::vector<int> sorts;
  MainCommands.SortDayList = [&](int sort) { sorts.push_back(sort); };
  Key(w->Dummy, VK_F1, {ssCtrl});
  Key(w->Dummy, VK_F3, {ssCtrl});
  Key(w->Dummy, VK_F5, {ssCtrl});
  MainCommands.SortDayList = nullptr;
  EXPECT_EQ(sorts, (std::vector<int>{0, 2, 4}));

  // Esc takes back the event clipboard commands.
  w->MenuItem("EditPaste")->SetEnabled(true);
  Key(w->Dummy, VK_ESCAPE);
  EXPECT_FALSE(w->MenuItem("EditPaste")->Enabled());
}

// Alt+Backspace in the memo takes back its last cut or paste, and a second
// press does it again; Ctrl+R acts on the link under the memo's caret.
TEST_F(MainWindowKeysTest, MemoUndoesItsLastCutOrPasteAndCtrlRTakesTheLinkUnderTheCaret) {
  TMonthScreen* w = Open();
  w->OpenMemoPane();
  ASSERT_TRUE(w->Memo->Focused());
  struct Case {
    const char* what;
    std::string text;   // the memo after the cut or paste
    int length;         // the undo length left by it: negative for a cut
    std::string undone;
  };
  const Case cases[] = {
      {"a cut is pasted back", "Hello world", -4, "Hello big world"},
      {"a paste is cut again", "Hello big world", 4, "Hello world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w->Memo->SetText(c.text);
    platform::SetClipboardText("big ");
    w->EditUndoStart = 6;
    w->EditUndoLength = c.length;
    Key(w->Memo, VK_BACK, {ssAlt});
    EXPECT_EQ(w->Memo->GetText(), c.undone);
    EXPECT_EQ(w->EditUndoLength, -c.length);
    Key(w->Memo, VK_BACK, {ssAlt});
    EXPECT_EQ(w->Memo->GetText(), c.text);
    EXPECT_EQ(platform::ClipboardText(), "big ");
  }
  w->Memo->SetText("Call KEYS.DAM today");
  w->Memo->SetSelStart(5);
  w->Memo->SetSelLength(0);
  Key(w->Memo, 'R', {ssCtrl});
  EXPECT_EQ(w->Memo->SelText(), "KEYS.DAM");
  EXPECT_TRUE(w->Memo->Focused());
  EXPECT_TRUE(calls.empty());
}

// In the memo at its normal size the caret and editing keys, with Ctrl or
// without, are the memo's: the caret moves, the memo keeps the focus and no
// command of the window runs. A Ctrl chord of a window command goes to the
// key catcher, which takes the focus and runs it.
TEST_F(MainWindowKeysTest, MemoKeepsItsCaretKeysAndHandsCommandChordsToTheKeyCatcher) {
  TMonthScreen* w = Open();
  ASSERT_TRUE(w->Memo->CanFocus());
  ASSERT_TRUE(Layout.MemoNormalSize);
  const std::string text = "Call the bank\r\nat 9";
  struct Case {
    const char* what;
    uint16_t key;
    TShiftState shift;
    int caret;  // where the caret is after the key, from position 17 ("at |9")
  };
  const Case cases[] = {
      {"Ctrl+End", VK_END, {ssCtrl}, 19},
      {"Ctrl+Home", VK_HOME, {ssCtrl}, 0},
      {"Home", VK_HOME, {}, 15},
      {"End", VK_END, {}, 19},
      {"Ctrl+Left", VK_LEFT, {ssCtrl}, 15},
      {"Left", VK_LEFT, {}, 16},
      {"Insert", VK_INSERT, {}, 17},
  };
  const int32_t day = State.SelectedDay;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w->Memo->SetText(text);
    w->Memo->SetSelStart(17);
    w->Memo->SetSelLength(0);
    Key(w->Memo, c.key, c.shift);
    EXPECT_TRUE(w->Memo->Focused());
    EXPECT_EQ(w->Memo->SelStart(), c.caret);
    EXPECT_EQ(w->Memo->GetText(), text);
    EXPECT_EQ(State.SelectedDay, day);
  }
  EXPECT_TRUE(calls.empty());

  // The window shows the phone list beside the month (screen state 2):
  // Ctrl + the phone book letter, a letter command, gives the list the focus.
  ASSERT_EQ(PersonalConfig.ScreenState, 2);
  const TCommandLetters L = CommandLetters();
  const struct {
    const char* what;
    uint16_t key;
    TWinControl* focus;
    std::vector<std::string> calls;
  } chords[] = {
      {"Ctrl+I: the text database", 'I', w->Dummy, {"text database"}},
      {"Ctrl + phone book letter", uint16_t(L.PhoneBook), w->PhoneList, {}},
  };
  for (const auto& c : chords) {
    SCOPED_TRACE(c.what);
    calls.clear();
    w->Memo->SetFocus();
    w->Memo->SetText(text);
    w->Memo->SetSelStart(17);
    Key(w->Memo, c.key, {ssCtrl});
    EXPECT_TRUE(c.focus->Focused());
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(w->Memo->GetText(), text);
  }
}

// The search boxes above the day list and over the phone list keep their
// own Ctrl keys (select all, the caret by words, Ctrl+Shift for a
// selection); a Ctrl chord of a window command leaves the box for the key
// catcher.
TEST_F(MainWindowKeysTest, SearchBoxesKeepTheirCtrlKeysAndLeaveOnACommandChord) {
  TMonthScreen* w = Open();
  struct Case {
    const char* what;
    uint16_t key;
    TShiftState shift;
    bool stays;
  };
  const Case cases[] = {
      {"Ctrl+A", 'A', {ssCtrl}, true},
      {"Ctrl+Left", VK_LEFT, {ssCtrl}, true},
      {"Ctrl+Shift", VK_SHIFT, {ssCtrl, ssShift}, true},
      {"Ctrl+I", 'I', {ssCtrl}, false},
  };
  for (TEdit* box : {w->QuickLocate, w->PhoneListKey}) {
    ASSERT_TRUE(box->CanFocus());
    for (const Case& c : cases) {
      SCOPED_TRACE(box->Name() + " " + c.what);
      box->SetText("bank");
      Key(box, c.key, c.shift);
      EXPECT_EQ(box->Focused(), c.stays);
      EXPECT_EQ(w->Dummy->Focused(), !c.stays);
    }
  }
}

// The macro chooser's list: Enter plays the macro picked, Esc gives the
// list up, and the day keys stay the list's own.
TEST_F(MainWindowKeysTest, LetterListKeysPickOrGiveUpAndLeaveTheDayAlone) {
  ASSERT_TRUE(platform::ReplaceFile((prog_.path() / "MINE.DAM").string(), "x").ok());
  TMonthScreen* w = Open();
  w->FileMacroClick(nullptr);
  ASSERT_TRUE(w->LetterListBox->Visible());
  ASSERT_TRUE(w->LetterList->Focused());
  State.SelectedDay = today_;
  for (const uint16_t k : {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_LEFT, VK_RIGHT}) Key(w->LetterList, k);
  EXPECT_EQ(State.SelectedDay, today_);
  Key(w->LetterList, VK_RETURN);
  EXPECT_EQ(calls, (std::vector<std::string>{"letter list pick"}));
  calls.clear();
  Key(w->LetterList, VK_ESCAPE);
  EXPECT_FALSE(w->LetterListBox->Visible());
  EXPECT_FALSE(w->LetterList->Focused());
  EXPECT_TRUE(calls.empty());

  // The letter forms, opened from the phone list, give the focus back to it.
  ASSERT_TRUE(platform::ReplaceFile((prog_.path() / "FORM.DAR").string(), "x").ok());
  if (PersonalConfig.ScreenState != 2) w->MonthSelectClick(w->PhonBookClndrBtn);
  ASSERT_EQ(PersonalConfig.ScreenState, 2);
  w->ShowLetterList();
  ASSERT_TRUE(w->LetterList->Focused());
  Key(w->LetterList, VK_ESCAPE);
  EXPECT_FALSE(w->LetterListBox->Visible());
  EXPECT_TRUE(w->PhoneList->Focused());
}

// In the compact window Esc closes the memo pane and leaves the phone list.
TEST_F(MainWindowKeysTest, EscInTheCompactWindowClosesTheMemoAndLeavesThePhoneList) {
  TMonthScreen* w = Open();
  MainCommands.ExpandShrinkMemo = [w](TObject*) { w->ExpandShrinkMemo(); };
  noted_.push_back(&MainCommands.ExpandShrinkMemo);
  Switches.FirstRunPending = false;
  Records.DueAlarmIndex = 0;
  w->SetBounds(10, 10, 600, 450);
  w->Timer1Timer(nullptr);
  ASSERT_TRUE(State.CompactMode);
  PersonalConfig.ShowMemoPane = 0;  // the compact window starts without the pane
  w->memobtnClick(w->memoBtn);
  ASSERT_NE(PersonalConfig.ShowMemoPane, 0);
  ASSERT_TRUE(w->memoBox->Visible());
  Key(w->Dummy, VK_ESCAPE);
  EXPECT_EQ(PersonalConfig.ShowMemoPane, 0);
  EXPECT_FALSE(w->memoBox->Visible());

  w->MonthSelectClick(w->PhonBookClndrBtn);
  ASSERT_EQ(PersonalConfig.ScreenState, 2);
  ASSERT_TRUE(w->PhoneListBox->Visible());
  Key(w->Dummy, VK_ESCAPE);
  EXPECT_NE(PersonalConfig.ScreenState, 2);
  EXPECT_EQ(PersonalConfig.ShowMemoPane, 0);
  // Back at full size.
  w->SetBounds(10, 10, 800, 600);
  w->Timer1Timer(nullptr);
  EXPECT_FALSE(State.CompactMode);
}

}  // namespace
}  // namespace calvenor
