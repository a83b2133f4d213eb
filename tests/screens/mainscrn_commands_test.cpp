#include "screens/mainscrn_commands.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/moves.h"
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
  std::vector<std::string> steps;
  bool toolbar = true;
  void HideEventDetail() override { steps.push_back("hide detail"); }
  void SetDayListBusy(bool busy) override { steps.push_back(busy ? "busy" : "panel"); }
  bool ToolbarEnabled() override { return toolbar; }
  void SetToolbarEnabled(bool enabled) override {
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
    ASSERT_TRUE(platform::ReplaceFile(Paths.MainConfigPath.str(), "x").ok());
    State.OnNetwork = true;
    State.CurrentUserInitials = "AB";
    State.SelectedDay = 10000;
    MainConfig.MainUserInitials = "MU";
    Switches = TSwitchFlags{};
    EditorOpener = TEditorOpener{};
    Command = TCommandState{};
    DataChanged = 0;
    RepaintViews = 0;
    test::CollectMessageBoxes(boxes_);
  }
  void TearDown() override {
    DialogHandler = nullptr;
    SetLockWaitUi(nullptr);
    Switches = TSwitchFlags{};
    EditorOpener = TEditorOpener{};
    test::ClearStartupState();
  }

  test::TempDir dir_;
  std::vector<test::ShownBox> boxes_;
  RecordingWindow window_;
};

TEST_F(CommandPatternTest, FormRunsBetweenTheWindowStepsAndTheLocksInOrder) {
  std::vector<int> heldWhileShown;
  TCommand c;
  c.ChangesData = true;
  c.FromButton = true;
  c.Locks = {{"SCHED", "MSDC !!"}, {"LOG", "MSDC !!"}};
  c.Show = [&] {
    window_.steps.push_back("form");
    heldWhileShown = {LockHeldCount("SCHED"), LockHeldCount("LOG")};
    DataChanged = 1;
    State.SelectedDay = 10009;  // the form moved the selection nine days
  };
  EXPECT_EQ(RunCommand(window_, c), TCommandOutcome::Ran);
  EXPECT_EQ(heldWhileShown, (std::vector<int>{1, 1}));
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
  EXPECT_EQ(LockHeldCount("LOG"), 0);
  // Nine days are nine days, not "today".
  EXPECT_EQ(window_.steps, (std::vector<std::string>{"hide detail", "busy", "toolbar off", "form", "toolbar on",
                                                     "file buttons", "panel", "move 9", "focus"}));
  EXPECT_EQ(DataChanged, 0);
  EXPECT_EQ(EditorOpener.ChangedFirstDay, 10009);
}

TEST_F(CommandPatternTest, RepaintOfTheWholeMonthWinsAndFarMovesStayWhole) {
  TCommand c;
  c.Show = [] {
    RepaintViews = 1;
    DataChanged = 1;
  };
  ASSERT_EQ(RunCommand(window_, c), TCommandOutcome::Ran);
  EXPECT_EQ(window_.steps.back(), "month");
  window_.steps.clear();
  c.Show = [] {
    DataChanged = 1;
    State.SelectedDay -= 300;
  };
  ASSERT_EQ(RunCommand(window_, c), TCommandOutcome::Ran);
  EXPECT_EQ(window_.steps.back(), "move -300");
  EXPECT_EQ(RepaintViews, 0);
}

TEST_F(CommandPatternTest, GuardsEndTheCommandBeforeAnyStep) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    TCommandOutcome outcome;
    size_t boxes;
  };
  const std::vector<Case> cases = {
      {"data directory gone", [this] { (void)platform::DeleteFile(Paths.MainConfigPath.str()); },
       TCommandOutcome::Unreachable, 1},
      {"another screen open", [] { EditorOpener.OpenScreens = 4; }, TCommandOutcome::ScreensOpen, 1},
      {"view-only", [] { Switches.ReadOnlyUser = true; }, TCommandOutcome::NotAllowed, 0},
      {"work-clock view, not the main user", [] { EditorOpener.WorkClockView = true; }, TCommandOutcome::NotAllowed,
       0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset();
    boxes_.clear();
    k.arrange();
    bool shown = false;
    TCommand c;
    c.OpensScreen = true;
    c.ChangesData = true;
    c.Locks = {{"SCHED", "MSDC !!"}};
    c.Show = [&] { shown = true; };
    EXPECT_EQ(RunCommand(window_, c), k.outcome);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(window_.steps.empty());
    EXPECT_EQ(boxes_.size(), k.boxes);
    EXPECT_EQ(LockHeldCount("SCHED"), 0);
    window_.steps.clear();
  }
}

TEST_F(CommandPatternTest, MainUserMayChangeDataInTheWorkClockViewAndReadersMayLook) {
  EditorOpener.WorkClockView = true;
  State.CurrentUserInitials = "MU";
  EXPECT_TRUE(MayChangeData());
  Switches.ReadOnlyUser = true;
  EXPECT_FALSE(MayChangeData());
  // A command that only shows something runs for a view-only user.
  bool shown = false;
  TCommand c;
  c.Show = [&] { shown = true; };
  EXPECT_EQ(RunCommand(window_, c), TCommandOutcome::Ran);
  EXPECT_TRUE(shown);
}

TEST_F(CommandPatternTest, BusyLockReleasesTheLocksTakenAndShowsNothing) {
  // Another station holds LOG.
  const std::string other = "ZZ  MSDC !!         ffffff.1        ffffff-boot-1-1\r\n";
  ASSERT_TRUE(platform::ReplaceFile(LockFilePath("LOG"), other).ok());
  test::GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  bool shown = false;
  TCommand c;
  c.Locks = {{"SCHED", "MSDC !!"}, {"LOG", "MSDC !!"}};
  c.Show = [&] { shown = true; };
  EXPECT_EQ(RunCommand(window_, c), TCommandOutcome::LockBusy);
  EXPECT_FALSE(shown);
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
  EXPECT_FALSE(platform::FileExists(LockFilePath("SCHED")));
  EXPECT_TRUE(window_.steps.empty());
}

TEST_F(CommandPatternTest, AnErrorInTheFormIsCaughtAndTheWindowPutBack) {
  for (const bool namesOpenWindow : {true, false}) {
    SCOPED_TRACE(namesOpenWindow);
    boxes_.clear();
    window_.steps.clear();
    TCommand c;
    c.Locks = {{"SCHED", "MSDC !!"}};
    c.Show = [&] {
      throw std::runtime_error(namesOpenWindow ? "X " + GetText(1886) + " Y" : std::string("disk full"));
    };
    EXPECT_EQ(RunCommand(window_, c), TCommandOutcome::Ran);
    EXPECT_EQ(boxes_.size(), namesOpenWindow ? 1u : 0u);
    EXPECT_EQ(LockHeldCount("SCHED"), 0);
    EXPECT_TRUE(window_.toolbar);
    EXPECT_EQ(window_.steps, (std::vector<std::string>{"hide detail", "busy", "toolbar off", "toolbar on",
                                                       "file buttons", "panel"}));
  }
}

TEST_F(CommandPatternTest, ToolbarAlreadyOffStaysOff) {
  window_.toolbar = false;
  TCommand c;
  c.Show = [] {};
  (void)RunCommand(window_, c);
  EXPECT_FALSE(window_.toolbar);
}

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
  EXPECT_EQ(boxes_.size(), 1u);
}

}  // namespace
}  // namespace calvenor
