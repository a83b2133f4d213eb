/*
 * Runs the command wrapper, the permission guards and the event command against fakes, with no
 * real window, day screen or editor. RecordingWindow notes what the command asks of the window,
 * while the links of EventCommandTest answer from the queues picks and accepts and note their
 * passes. A test arranges the program-wide state, fills the queues, runs the command and compares
 * the recorded order with the expected one. Since the guards read that shared state, Reset
 * rebuilds it before a test and TearDown clears it afterwards.
 */
#include "screens/mainscrn_commands.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/alarms.h"
#include "events/moves.h"
#include "events/writer.h"
#include "screens/dayscrn.h"
#include "screens/mainscrn_keys.h"
#include "screens/timepicks.h"
#include "events/schdedit.h"
#include "platform/files.h"
#include "tests/support/lockwaits.h"
#include "tests/support/messageboxes.h"
#include "tests/support/programdir.h"
#include "tests/support/startupstate.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

// The window side of a command, as a record of what was asked of it.
class RecordingWindow : public TCommandWindow {
 public:
  // Kept in call order and compared as a whole list, so a step that is added, dropped or moved
  // fails the test. ToolbarEnabled only answers a question and leaves no entry.
  std::vector<std::string> steps;
  bool toolbar = true;
  void HideEventDetail() override { steps.push_back("hide detail"); }
  void SetDayListBusy(bool busy) override { steps.push_back(busy ? "busy" : "panel"); }
  bool ToolbarEnabled() override { return toolbar; }
  void SetToolbarEnabled(bool enabled) override {
    // The state is stored as well as noted, so a later ToolbarEnabled call gets the answer a real
    // toolbar would give.
    toolbar = enabled;
    steps.push_back(enabled ? "toolbar on" : "toolbar off");
  }
  void SetFileButtons() override { steps.push_back("file buttons"); }
  void RepaintMonth() override { steps.push_back("month"); }
  void MoveSelectedDay(int32_t days) override { steps.push_back("move " + std::to_string(days)); }
  void FocusKeyCatcher() override { steps.push_back("focus"); }
};

// A shared data directory with the texts, on day 10000, user AB, main
// user MU.
class CommandPatternTest : public testing::Test {
 protected:
  void SetUp() override {
    test::InstallProgramFiles(dir_.path(), true);
    ASSERT_TRUE(LoadTexts(dir_ / "NOTICES.TXT"));
    Reset();
  }
  // The office as it starts each case.
  void Reset() {
    test::ClearStartupState();
    Paths.DataDir = dir_.str();
    Paths.MainConfigPath = (dir_ / "CFGMAIN.DAF").string();
    // Written again at each Reset because one row of the guard table deletes this file, and
    // DataFilesReachable would otherwise also fail in the rows after it.
    ASSERT_TRUE(platform::ReplaceFile(Paths.MainConfigPath.str(), "x").ok());
    State.OnNetwork = true;
    State.CurrentUserInitials = "AB";
    State.SelectedDay = 10000;
    MainConfig.MainUserInitials = "MU";
    Switches = TSwitchFlags{};
    EditorOpener = TEditorOpener{};
    Pointer = TPointerState{};
    Command = TCommandState{};
    DataChanged = 0;
    RepaintViews = 0;
    test::CollectMessageBoxes(boxes_);
  }
  void TearDown() override {
    // The handlers belong to the whole program and outlive the fixture, so they are taken out
    // before boxes_ is destroyed.
    DialogHandler = nullptr;
    SetLockWaitUi(nullptr);
    Switches = TSwitchFlags{};
    EditorOpener = TEditorOpener{};
    Pointer = TPointerState{};
    test::ClearStartupState();
  }

  test::TempDir dir_;
  std::vector<test::ShownBox> boxes_;
  RecordingWindow window_;
};

// The toolbar starts enabled, so it goes off before the form and on after it. The last entry,
// "panel", is SetDayListBusy(false), the counterpart of "busy".
TEST_F(CommandPatternTest, FormRunsBetweenTheWindowSteps) {
  ShowCommandForm(window_, [&] { window_.steps.push_back("form"); });
  EXPECT_EQ(window_.steps, (std::vector<std::string>{"hide detail", "busy", "toolbar off", "form", "toolbar on",
                                                     "file buttons", "panel"}));
}

TEST_F(CommandPatternTest, GuardsRefuseWithTheirNotice) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool reachable;
    bool screensOpen;
    bool mayChange;
    // The total over all three guards, which are called one after the other below. With another
    // screen open, only OtherScreensOpen adds a box, giving 1; the two rows where MayChangeData
    // refuses expect 0, as that refusal is silent.
    size_t boxes;
  };
  const std::vector<Case> cases = {
      {"nothing in the way", [] {}, true, false, true, 0},
      {"data directory gone", [] { (void)platform::DeleteFile(Paths.MainConfigPath.str()); }, false, false,
       true, 1},
      {"another screen open", [] { EditorOpener.OpenScreens = 4; }, true, true, true, 1},
      {"view-only", [] { Switches.ReadOnlyUser = true; }, true, false, false, 0},
      {"work-clock view, not the main user", [] { EditorOpener.WorkClockView = true; }, true, false, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset();
    // boxes_ lives as long as the fixture, so without this the counts of earlier rows would add
    // up.
    boxes_.clear();
    k.arrange();
    EXPECT_EQ(DataFilesReachable(), k.reachable);
    EXPECT_EQ(OtherScreensOpen(), k.screensOpen);
    EXPECT_EQ(MayChangeData(), k.mayChange);
    EXPECT_EQ(boxes_.size(), k.boxes);
  }
}

// Being the main user lifts the refusal of the work-clock view only; the view-only switch still
// wins over it.
TEST_F(CommandPatternTest, MainUserMayChangeDataInTheWorkClockView) {
  EditorOpener.WorkClockView = true;
  State.CurrentUserInitials = "MU";
  EXPECT_TRUE(MayChangeData());
  Switches.ReadOnlyUser = true;
  EXPECT_FALSE(MayChangeData());
}

TEST_F(CommandPatternTest, AnErrorInTheFormIsCaughtAndTheWindowPutBack) {
  for (const bool namesOpenWindow : {true, false}) {
    SCOPED_TRACE(namesOpenWindow);
    boxes_.clear();
    window_.steps.clear();
    ShowCommandForm(window_, [&] {
      // Only an error whose text contains text 1886 is shown in a box; "disk full" gives none.
      // Neither leaves ShowCommandForm, and the closing steps run just as after a form that ended
      // normally.
      throw std::runtime_error(namesOpenWindow ? "X " + GetText(1886) + " Y" : std::string("disk full"));
    });
    EXPECT_EQ(boxes_.size(), namesOpenWindow ? 1u : 0u);
    EXPECT_TRUE(window_.toolbar);
    EXPECT_EQ(window_.steps, (std::vector<std::string>{"hide detail", "busy", "toolbar off", "toolbar on",
                                                       "file buttons", "panel"}));
  }
}

// The wrapper must restore the toolbar state it found, not simply switch the toolbar on at the
// end.
TEST_F(CommandPatternTest, ToolbarAlreadyOffStaysOff) {
  window_.toolbar = false;
  ShowCommandForm(window_, [] {});
  EXPECT_FALSE(window_.toolbar);
}

// The user is AB and the event belongs to CD, so each step changes one condition at a time. A
// locked event of another owner is refused with a box unless AnyoneEditsEvents is set. With
// WarnOthersEvents, an unlocked one is refused while AB is not among its employees. AB's own event
// passes even when locked, but not for a view-only user.
TEST_F(CommandPatternTest, OwnerRuleForOneEvent) {
  TEventRecord rec;
  rec.Owner = "CD";
  EXPECT_TRUE(MayChangeEvent(rec, true));
  rec.Locked = 1;
  EXPECT_FALSE(MayChangeEvent(rec, true));
  EXPECT_EQ(boxes_.size(), 1u);
  Switches.AnyoneEditsEvents = true;
  EXPECT_TRUE(MayChangeEvent(rec, true));
  Switches.AnyoneEditsEvents = false;
  rec.Locked = 0;
  rec.Employees[0] = "CD";
  Switches.WarnOthersEvents = true;
  EXPECT_FALSE(MayChangeEvent(rec, false));
  rec.Employees[1] = "AB";
  EXPECT_TRUE(MayChangeEvent(rec, false));
  rec.Owner = "AB";
  rec.Locked = 1;
  EXPECT_TRUE(MayChangeEvent(rec, false));
  Switches.ReadOnlyUser = true;
  EXPECT_FALSE(MayChangeEvent(rec, false));
  // Still the one box from the first refusal: the two refusals called with false as second
  // argument showed nothing.
  EXPECT_EQ(boxes_.size(), 1u);
}


// ---------------------------------------------------------------------------
// The event command: passes of the day screen and the editor

// The day screen picks the records queued in `picks` (0: closes without a
// pick), the editor accepts as queued in `accepts`; both note what they did.
class EventCommandTest : public CommandPatternTest {
 protected:
  void SetUp() override {
    CommandPatternTest::SetUp();
    L = CommandLetters();
    // The menu cases pass key 0 and let the sender choose the command, so a letter of 0 could not
    // be told apart from them.
    ASSERT_NE(L.Make, 0);
    ASSERT_NE(L.Edit, 0);
    ASSERT_NE(L.Recurring, 0);
    WriterState = TWriterState{};
    RecurringListMode = false;
    TimeSlipEventNum = 0;
    // The links capture the fixture, not copies of the queues, so a test can fill picks and
    // accepts after SetUp.
    links_.DayScreen = [this](const TDayScreenRequest& r) {
      // The key of ckShowDay is the control character 13, so it is spelled out as digits to keep
      // the expected lists readable.
      passes.push_back(std::string("day ") + (r.CommandKey == ckShowDay ? std::string("13") : std::string(1, r.CommandKey)));
      TDayScreenResult result;
      result.CommandKey = r.CommandKey;
      // Closes the screen with a typed letter instead of a pick. The queue is emptied at once, so
      // this happens on one pass only.
      if (!queueInDayScreen.empty()) {
        result.QueuedCommandKey = queueInDayScreen[0];
        queueInDayScreen.clear();
        return result;
      }
      // An empty queue answers 0, a close without a pick, so an unexpected extra pass ends up in
      // passes instead of reading past the vector.
      result.SelectedRecNum = picks.empty() ? 0 : picks.front();
      if (!picks.empty()) picks.erase(picks.begin());
      return result;
    };
    links_.Editor = [this](const TEditorRequest& request) {
      // Notes the record the request names, or the writer's selected record when the request names
      // none.
      passes.push_back("editor " + std::to_string(request.RecNum.value_or(WriterState.SelectedRecNum)));
      const int a = accepts.empty() ? 0 : accepts.front();
      if (!accepts.empty()) accepts.erase(accepts.begin());
      TEditorResult result;
      result.Accepted = a != 0;
      result.ReopenForNext = a == 2;  // 2: accepted, batch entry asks for the next
      return result;
    };
    links_.EndOfCommand = [this] { passes.push_back("end"); };
  }
  void TearDown() override {
    WriterState = TWriterState{};
    RecurringListMode = false;
    CommandPatternTest::TearDown();
  }
  bool Run(char key, TEventSender sender = TEventSender::kOther) {
    return RunEventCommand(window_, links_, sender, key);
  }

  TCommandLetters L;
  TEventCommandLinks links_;
  std::vector<std::string> passes;
  std::vector<int32_t> picks;
  std::vector<int> accepts;
  std::string queueInDayScreen;
};

// Pick 5 is accepted, so the day screen comes back; pick 6 is cancelled, and that ends the command
// without another day screen.
TEST_F(EventCommandTest, EditAlternatesDayScreenAndEditorUntilTheEditorIsCancelled) {
  picks = {5, 6};
  accepts = {1, 0};
  ASSERT_TRUE(Run(0, TEventSender::kFileEdit));
  const std::string e(1, L.Edit);
  EXPECT_EQ(passes, (std::vector<std::string>{"day " + e, "editor 5", "day " + e, "editor 6", "end"}));
  EXPECT_FALSE(Command.CommandRunning);
  // The edit changed days: the changed days are painted again.
  EXPECT_EQ(window_.steps.back(), "move 0");
}

// The editor after the day screen gets the screen's pick and the field of
// the column clicked in its line by its request.
TEST_F(EventCommandTest, TheEditorAfterTheDayScreenGetsItsPickAndTheColumnClicked) {
  std::vector<TEditorRequest> requests;
  links_.DayScreen = [](const TDayScreenRequest& r) {
    TDayScreenResult picked;
    picked.CommandKey = r.CommandKey;
    picked.SelectedRecNum = 5;
    picked.ClickedField = 4;
    return picked;
  };
  // The default result is not an acceptance, so the edit loop stops after one editor and exactly
  // one request is recorded.
  links_.Editor = [&](const TEditorRequest& q) {
    requests.push_back(q);
    return TEditorResult{};
  };
  ASSERT_TRUE(Run(0, TEventSender::kFileEdit));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].CommandKey, L.Edit);
  EXPECT_EQ(requests[0].RecNum, 5);
  EXPECT_EQ(requests[0].ClickedField, 4);
}

TEST_F(EventCommandTest, EachCommandTakesItsPasses) {
  struct Case {
    const char* what;
    char key;
    TEventSender sender;
    std::vector<int32_t> picks;
    std::vector<int> accepts;
    std::vector<std::string> passes;  // with "E" for the edit letter, "R" for the recurring letter
  };
  // Commands end differently. Clone goes on after a cancelled editor: picks 3, 4, 0 with accepts
  // 1, 0 still open the day screen a third time, and only the 0 pick stops it. Showing the day
  // opens the editor once and does not return, even after an acceptance.
  const std::vector<Case> cases = {
      {"edit, the day screen closes without a pick", 0, TEventSender::kFileEdit, {0}, {}, {"day E", "end"}},
      {"make: the editor alone", 0, TEventSender::kFileMake, {}, {1}, {"editor 0", "end"}},
      {"make with batch entry: the editor again until closed", 0, TEventSender::kFileMake, {}, {2, 2, 1},
       {"editor 0", "editor 0", "editor 0", "end"}},
      {"show the day, a pick opens it once", 13, TEventSender::kOther, {7}, {1}, {"day 13", "editor 7", "end"}},
      {"clone picks again after each copy", 0, TEventSender::kFileClone, {3, 4, 0}, {1, 0},
       {"day C", "editor 3", "day C", "editor 4", "day C", "end"}},
      {"the recurring list comes back after its editor", 'R', TEventSender::kOther, {9, 0}, {1},
       {"day R", "editor 9", "day R", "end"}},
  };
  // The rows share one fixture without a Reset between them, so a mode left set by one command
  // would carry over into the next.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    passes.clear();
    picks = k.picks;
    accepts = k.accepts;
    const char key = k.key == 'R' ? L.Recurring : k.key;
    ASSERT_TRUE(Run(key, k.sender));
    std::vector<std::string> expected;
    for (std::string p : k.passes) {
      if (p == "day E") p = std::string("day ") + L.Edit;
      if (p == "day R") p = std::string("day ") + L.Recurring;
      expected.push_back(p);
    }
    EXPECT_EQ(passes, expected);
    // Leftover entries would mean the command asked for fewer passes than the row provides.
    EXPECT_TRUE(picks.empty());
    EXPECT_TRUE(accepts.empty());
    // Every mode of the command is cleared again.
    EXPECT_FALSE(WriterState.ZipMode || WriterState.CloneMode || RecurringListMode || Command.JobListMode ||
                 Command.ChequePickMode || Command.CommandRunning);
    EXPECT_EQ(DataChanged, 0);
  }
}

// The pass list has no "end", so EndOfCommand is not called here, and the last step is "panel"
// rather than the "move 0" of a repaint.
TEST_F(EventCommandTest, ALetterTypedInTheDayScreenIsLeftForTheTimerWithoutARepaint) {
  queueInDayScreen = "W";
  ASSERT_TRUE(Run(13));
  EXPECT_EQ(passes, (std::vector<std::string>{"day 13"}));
  EXPECT_EQ(Command.QueuedCommandKey, 'W');
  EXPECT_FALSE(Command.CommandRunning);
  EXPECT_EQ(window_.steps.back(), "panel");
}

TEST_F(EventCommandTest, ZipWithoutTheMonthsLogSaysSoAndPicksNothing) {
  Paths.LogPath = (dir_ / "MAR24LOG.DAF").string();
  ASSERT_TRUE(Run(0, TEventSender::kFileZip));
  EXPECT_TRUE(passes.empty() || passes == std::vector<std::string>{"end"});
  ASSERT_EQ(boxes_.size(), 1u);
  // The notice names the month taken from the log's file name, here MAR24 from MAR24LOG.DAF.
  EXPECT_NE(boxes_[0].text.find("MAR24"), std::string::npos);
  EXPECT_FALSE(WriterState.ZipMode);
}

// A refused command returns false before any pass, not even "end". Viewing the day changes no
// data, so it runs and returns true.
TEST_F(EventCommandTest, WithoutWritePermissionOnlyShowingTheDayRuns) {
  Switches.ReadOnlyUser = true;
  EXPECT_FALSE(Run(0, TEventSender::kFileMake));
  EXPECT_FALSE(Run(0, TEventSender::kFileEdit));
  EXPECT_TRUE(passes.empty());
  picks = {0};
  EXPECT_TRUE(Run(0, TEventSender::kViewDay));
  EXPECT_EQ(passes, (std::vector<std::string>{"day 13", "end"}));
}

}  // namespace
}  // namespace calvenor
