#include "screens/menucmds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/bytes.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/macrotext.h"
#include "core/paths.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/alarms.h"
#include "events/eventtypes.h"
#include "events/moves.h"
#include "events/plans.h"
#include "events/schdedit.h"
#include "office/about.h"
#include "office/boardentryform.h"
#include "platform/clock.h"
#include "platform/keyqueue.h"
#include "platform/menus.h"
#include "platform/scriptedui.h"
#include "reports/huntparams.h"
#include "reports/reportfile.h"
#include "screens/dayscrn.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/mainscrn_keys.h"
#include "screens/monthview.h"
#include "screens/stopwatch.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

class MenuRules : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT")); }
};

TEST_F(MenuRules, DataSwitchGoesBetweenScheduleLogAndLedger) {
  const char schedule = CtrlCommandLetter(104), log = CtrlCommandLetter(105), ledger = CtrlCommandLetter(988);
  ASSERT_NE(schedule, log);
  ASSERT_NE(log, ledger);
  struct Case {
    bool ledgerItem;
    TDataModes before;
    TDataModes after;
  };
  const Case cases[] = {
      // The Log item: schedule to log and back.
      {false, {false, false}, {true, false}},
      {false, {true, false}, {false, false}},
      // The GenLedger item: the ledger on (the log with it) and off (staying in the log).
      {true, {false, false}, {true, true}},
      {true, {true, false}, {true, true}},
      {true, {true, true}, {true, false}},
  };
  for (const Case& c : cases) {
    const char letter = FileSwitchLetter(c.ledgerItem, c.before);
    EXPECT_EQ(SwitchedModes(letter, c.before), c.after) << c.ledgerItem << c.before.Log << c.before.Ledger;
  }
  // The buttons' letters.
  EXPECT_EQ(SwitchedModes(schedule, {true, true}), (TDataModes{false, false}));
  EXPECT_EQ(SwitchedModes(log, {true, true}), (TDataModes{true, false}));
  EXPECT_EQ(SwitchedModes(ledger, {false, false}), (TDataModes{true, true}));
}

TEST_F(MenuRules, LogKeepsTheSelectedDayUpToTheMonthAfterToday) {
  const int32_t today = DayNumberOfDate(2024, 3, 15);
  // The limit is the first of today's month plus the length of the selected
  // day's month: March 1 + 31 = April 1 for a March or May day, March 31
  // for an April day.
  EXPECT_EQ(LogSelectedDay(DayNumberOfDate(2024, 3, 20), today), DayNumberOfDate(2024, 3, 20));
  EXPECT_EQ(LogSelectedDay(DayNumberOfDate(2024, 1, 20), today), DayNumberOfDate(2024, 1, 20));
  EXPECT_EQ(LogSelectedDay(DayNumberOfDate(2024, 3, 31), today), DayNumberOfDate(2024, 3, 31));
  EXPECT_EQ(LogSelectedDay(DayNumberOfDate(2024, 4, 1), today), today);
  EXPECT_EQ(LogSelectedDay(DayNumberOfDate(2024, 5, 2), today), today);
}

TEST_F(MenuRules, DigitKeysShowTheEmployeeSlotTheyNameOnlyWhenItHasInitials) {
  TMainConfig main{};
  main.EmployeeInitials[2] = "CC";    // slot 3
  main.EmployeeInitials[14] = "OO";   // slot 15
  main.EmployeeInitials[9] = "TT";    // slot 10
  main.EmployeeInitials[6] = "SS";    // slot 7
  struct Case {
    int key;
    bool ctrl, alt;
    int shown;
    bool noFilter;
    TEmployeeKey expected;
  };
  const Case cases[] = {
      {'3', false, false, 0, true, {true, 3}},
      {'0', false, false, 3, true, {true, 0}},      // 0: everybody
      {'3', false, false, 3, true, {false, 0}},     // the slot already shown, no filter
      {'3', false, false, 3, false, {true, 3}},     // ... but with a person filter set
      {'4', false, false, 0, true, {false, 0}},     // slot 4 has no initials
      // Ctrl adds 10, Alt 20: the slot shown is the one checked.
      {'3', true, false, 0, true, {false, 0}},      // slot 13 is empty although slot 3 is not
      {'5', true, false, 0, true, {true, 15}},      // slot 15 is shown although slot 5 is empty
      {'0', true, false, 0, true, {true, 10}},
      {'7', false, true, 0, true, {false, 0}},      // slot 27 is empty
      {99, false, false, 0, true, {true, 3}},       // keypad 3
      {192, true, false, 0, true, {true, 10}},      // the grave-accent key with Ctrl: slot 10
      {192, false, false, 0, true, {true, 7}},      // plain: the user's own slot
      {'A', false, false, 0, true, {false, 0}},
  };
  for (const Case& c : cases) {
    const TEmployeeKey k = EmployeeDigitKey(c.key, c.ctrl, c.alt, c.shown, c.noFilter, 7, main);
    EXPECT_EQ(k.Acts, c.expected.Acts) << c.key << " ctrl " << c.ctrl << " alt " << c.alt;
    EXPECT_EQ(k.Slot, c.expected.Slot) << c.key << " ctrl " << c.ctrl << " alt " << c.alt;
  }
}

TEST_F(MenuRules, TextEditorsOfferTheirKindOfFile) {
  const std::pair<char, std::string> cases[] = {{'M', "DAM"}, {'L', "DAR"}, {'C', "DAK"}, {'G', "DAL"},
                                                {'S', "DAS"}, {'I', "DAX"}, {'B', "DAB"}, {'?', "DAB"}};
  for (const auto& [letter, ext] : cases) {
    const TEditorFileKind kind = OpenDialogFileKind(letter);
    EXPECT_EQ(kind.DefaultExt, ext);
    EXPECT_NE(kind.Filter.find("." + ext + "|"), std::string::npos) << kind.Filter;
  }
  EXPECT_EQ(OpenDialogFileKind('M').Filter, GetText(1751) + " (*.DAM)|*.DAM|");
  EXPECT_EQ(OpenDialogFileKind('C').Filter, GetText(1256) + " (CHECK.DAK)|CHECK.DAK|");
}

// ---------------------------------------------------------------------------
// The stopwatch, on seconds of the day

TEST(Stopwatch, RunsPausesResumesAndStops) {
  TStopwatchState s;
  EXPECT_EQ(StopwatchClick(s, 1000, nullptr), TWatchClick::kStarted);
  EXPECT_TRUE(s.Running());
  TickStopwatch(s, 1090);
  EXPECT_EQ(s.Elapsed, 90);
  // The right button pauses it: the time stays.
  ToggleStopwatch(s, 1100);
  EXPECT_FALSE(s.Running());
  TickStopwatch(s, 1500);
  EXPECT_EQ(s.Elapsed, 100);
  // A click on a paused stopwatch resumes it rather than stopping it.
  EXPECT_EQ(StopwatchClick(s, 2000, nullptr), TWatchClick::kResumed);
  TickStopwatch(s, 2030);
  EXPECT_EQ(s.Elapsed, 130);
  // Stopping asks first with "/SW"; any answer but the first keeps it running.
  EXPECT_EQ(StopwatchClick(s, 2040, [] { return false; }), TWatchClick::kKeptRunning);
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(StopwatchClick(s, 2040, [] { return true; }), TWatchClick::kStopped);
  EXPECT_FALSE(s.On);
  // Started again, it counts from 0.
  EXPECT_EQ(StopwatchClick(s, 3000, nullptr), TWatchClick::kStarted);
  TickStopwatch(s, 3005);
  EXPECT_EQ(s.Elapsed, 5);
}

TEST(Stopwatch, ARunPastMidnightCountsOn) {
  TStopwatchState s;
  (void)StopwatchClick(s, 86390, nullptr);
  TickStopwatch(s, 20);
  EXPECT_EQ(s.Elapsed, 30);
}

TEST(Stopwatch, ButtonsMakeRoomForTheRunningStopwatch) {
  TStopwatchState s;
  TWatchPlaces off = WatchButtonPlaces(s, false);
  EXPECT_EQ(off.Watch, platform::Bounds(607, 0, 23, 22));
  EXPECT_EQ(off.Dial, platform::Bounds(583, 0, 23, 22));
  EXPECT_EQ(off.Email, platform::Bounds(556, 0, 23, 22));
  EXPECT_EQ(off.QuickLocateWidth, 92);
  EXPECT_EQ(off.Caption, "");
  EXPECT_EQ(WatchButtonPlaces(s, true).QuickLocateWidth, -1);
  s.On = true;
  s.Elapsed = 3723;
  const TWatchPlaces on = WatchButtonPlaces(s, true);
  EXPECT_EQ(on.Watch, platform::Bounds(562, 0, 70, 22));
  EXPECT_EQ(on.Dial, platform::Bounds(0, 0, 0, 0));
  EXPECT_EQ(on.QuickLocateWidth, 47);
  EXPECT_EQ(on.Caption, "01:02:03");
}

// ---------------------------------------------------------------------------
// The Suspenses and Restore menus from their files

TEST(SuspenseMenu, ListsTheParkedSlipsOfSlotsOneToNine) {
  test::TempDir dir;
  const std::string path = (dir.path() / "TMSLP.AB").string();
  platform::IoStatus status;
  EXPECT_TRUE(SuspenseItems(path, status).empty());
  std::string bytes;
  for (int i = 0; i <= 11; ++i) {
    TTimeSlipRecord rec{};
    // Slot 0 is the running slip; slot 4 is free; slots 10 and 11 are never listed.
    if (i != 4) rec.EventNum = 100 + i;
    rec.Label = "Slip " + std::to_string(i);
    uint8_t raw[TTimeSlipRecord::kSize];
    EncodeRecord(rec, raw);
    bytes.append(reinterpret_cast<const char*>(raw), sizeof raw);
  }
  std::ofstream(path, std::ios::binary) << bytes;
  const auto items = SuspenseItems(path, status);
  EXPECT_TRUE(status.ok());
  std::vector<int> slots;
  for (const TSuspenseItem& item : items) slots.push_back(item.Slot);
  EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9}));
  EXPECT_EQ(items[0].Caption, "Slip 1");
  // An empty file shows nothing.
  std::ofstream(path, std::ios::binary | std::ios::trunc);
  EXPECT_TRUE(SuspenseItems(path, status).empty());
}

TEST_F(MenuRules, RestoreMenuListsTheSetsAndTheOnDemandSetOnlyOnItsDay) {
  test::TempDir dir;
  platform::SetTestClock({2024, 3, 15, 10, 0, 0, 0});
  const int32_t today = DayNumberOfDate(2024, 3, 15);
  auto make = [&](int n, int day) {
    const fs::path p = dir.path() / ("CFGMAIN.BA" + std::to_string(n));
    std::ofstream(p) << "x";
    platform::LocalDateTime t{2024, 3, day, 12, 0, 0, 0};
    int64_t ms = 0;
    ASSERT_TRUE(platform::EpochMsFromLocal(t, ms));
    fs::last_write_time(p, fs::file_time_type::clock::now() +
                               std::chrono::milliseconds(ms - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                  std::chrono::system_clock::now().time_since_epoch())
                                                                  .count()));
  };
  make(0, 14);
  make(1, 14);
  make(3, 10);
  auto sets = [&] {
    std::vector<int> v;
    for (const TRestoreItem& item : RestoreItems(dir.str(), today)) v.push_back(item.Set);
    return v;
  };
  EXPECT_EQ(sets(), (std::vector<int>{1, 3}));
  make(0, 15);
  EXPECT_EQ(sets(), (std::vector<int>{0, 1, 3}));
  const auto items = RestoreItems(dir.str(), today);
  EXPECT_EQ(items[0].Caption, GetText(1864) + " " + FormatDate(today, false, false));
  EXPECT_EQ(items[1].Caption, GetText(1747) + " " + FormatDate(today - 1, false, false));
  platform::ClearTestClock();
}

// ---------------------------------------------------------------------------
// The commands on the live main window: each menu item, what it opened (the
// entry of the form, with the letter and modes the form gets) or changed.

class MenuWindow : public testing::Test {
 protected:
  void SetUp() override {
    test::InstallProgramFiles(prog_.path(), true);
    platform::SetTestClock({2024, 3, 15, 10, 0, 0, 0});
    today_ = DayNumberOfDate(2024, 3, 15);
    Clean();
    StartupInput.ProgramDir = prog_.str();
    InstallAboutBoxSplash();
    // The pick list's mode as the letter of its command.
    FormEntries.CardPickList = [this](const TCardPickRequest& r) {
      opened_.push_back({"CardPickList", r.Mode == TCardPickMode::kPlan  ? 'P'
                                         : r.Mode == TCardPickMode::kTag ? 'T'
                                                                         : 'E'});
      return TCardPickResult{};
    };
    Record(FormEntries.CardEditor, "CardEditor");
    Record(FormEntries.ProjectPlan, "ProjectPlan");
    Record(FormEntries.CardReport, "CardReport");
    Record(FormEntries.HuntDialog, "HuntDialog");
    Record(FormEntries.ViewFilter, "ViewFilter");
    Record(FormEntries.WeekScreen, "WeekScreen");
    Record(FormEntries.CategoryEditor, "CategoryEditor");
    Record(FormEntries.ConfigEditor, "ConfigEditor");
    Record(FormEntries.Dialler, "Dialler");
    Record(FormEntries.BoardWindow, "BoardWindow");
    Record(FormEntries.MaintenanceDialog, "MaintenanceDialog");
    FormEntries.DayScreen = [this](const TDayScreenRequest& r) {
      opened_.push_back({"DayScreen", r.CommandKey});
      return TDayScreenResult{};
    };
    Record(FormEntries.ImportExport, "ImportExport");
    FormEntries.FormatFileEditor = [this](const std::string& file, char kind, int, int) {
      editedFile_ = file;
      opened_.push_back({"FormatFileEditor", kind});
    };
    FormEntries.RestoreBackup = [this](int n) { opened_.push_back({"RestoreBackup" + std::to_string(n), 0}); };
  }

  void TearDown() override {
    if (MonthScreen != nullptr) MonthScreen->Free();
    MonthScreen = nullptr;
    FormEntries.CardPickList = nullptr;
    FormEntries.CardEditor = nullptr;
    FormEntries.ProjectPlan = nullptr;
    FormEntries.CardReport = nullptr;
    FormEntries.HuntDialog = nullptr;
    FormEntries.ViewFilter = nullptr;
    FormEntries.WeekScreen = nullptr;
    FormEntries.CategoryEditor = nullptr;
    FormEntries.ConfigEditor = nullptr;
    FormEntries.Dialler = nullptr;
    FormEntries.BoardWindow = nullptr;
    FormEntries.MaintenanceDialog = nullptr;
    FormEntries.FormatFileEditor = nullptr;
    FormEntries.DayScreen = nullptr;
    FormEntries.RestoreBackup = nullptr;
    FormEntries.ImportExport = nullptr;
    platform::ClearQuitRequest();
    Clean();
    platform::ClearTestClock();
    SetLockWaitUi(nullptr);
  }

  void Clean() {
    test::ClearStartupState();
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    MainScreenPainted = false;
    Stopwatch = TStopwatchState{};
    State.LogMode = false;
    GenLedgerMode = false;
  }

  struct TOpened {
    std::string Form;
    char Key = 0;
    friend bool operator==(const TOpened&, const TOpened&) = default;
  };

  // The letter a form is opened with: the one its request or argument
  // carries, else none.
  static char LetterOf(const TViewFilterRequest& r) { return r.SecondPeopleFilter ? 'F' : 0; }
  static char LetterOf(const TCardEditorRequest& r) { return r.Mode == TCardEditMode::kNew ? 'M' : 'E'; }
  static char LetterOf(char letter) { return letter; }
  template <class... Args>
  static char LetterOf(const Args&...) { return 0; }

  template <class R, class... Args>
  void Record(TEntry<R(Args...)>& entry, const std::string& name) {
    entry = [this, name](Args... args) -> R {
      opened_.push_back({name, LetterOf(args...)});
      // Locks held while the form is open.
      locksHeld_ = platform::FileExists(LockFilePath("SCHED")) &&
                   platform::FileExists(LockFilePath("LOCATELK"));
      if constexpr (!std::is_void_v<R>) return R{};
    };
  }
  std::string JoinData(const std::string& name) { return (prog_.path() / name).string(); }

  // The office: employees AB and CD, main user MU.
  void WriteOffice() {
    ASSERT_TRUE(LoadTexts(prog_ / "NOTICES.TXT"));
    State.Today = today_;
    InitMainConfig();
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.EmployeeInitials[1] = "CD";
    MainConfig.EmployeeInitials[14] = "OO";
    MainConfig.MainUserInitials = "MU";
    MainConfig.LastDayUsed = int16_t(today_);
    test::WriteRecordFile(prog_ / "CFGMAIN.DAF", MainConfig);
    MainConfig = TMainConfig{};
  }

  TMonthScreen* Open(std::vector<std::string> args) {
    WriteOffice();
    StartupInput.Args = std::move(args);
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    EXPECT_FALSE(State.FatalStop);
    return MonthScreen;
  }

  void Click(const char* item) { MonthScreen->MenuItem(item)->Click(); }

  test::TempDir prog_;
  int today_ = 0;
  std::vector<TOpened> opened_;
  std::string editedFile_;  // the file the format-file editor was given
  bool locksHeld_ = false;
};

TEST_F(MenuWindow, EachMenuItemOpensItsFormWithItsLetter) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU"});
  struct Case {
    const char* item;
    std::vector<TOpened> opened;
  };
  const Case cases[] = {
      {"ViewWeek", {{"WeekScreen", 0}}},
      {"ViewEmp", {{"ViewFilter", 0}}},
      {"SearchReport", {{"HuntDialog", 0}}},
      {"PrjctHunt", {{"CardReport", 0}}},
      {"prjctBill", {{"CardReport", 0}}},
      {"prjctInvoice", {{"CardReport", 0}}},
      {"InterOfficeSend", {{"BoardWindow", 0}}},
      {"EditIncExpCat", {{"CategoryEditor", 0}}},
      {"EditConfig", {{"ConfigEditor", 0}}},
      {"ToolEditConfig", {{"ConfigEditor", 0}}},
      {"DialParamChange", {{"Dialler", 0}}},
      {"SearchAdd", {{"MaintenanceDialog", '+'}}},
      {"SearchSubtract", {{"MaintenanceDialog", '-'}}},
      {"ToolsDateCalc", {{"MaintenanceDialog", 'D'}}},
      {"ToolsFactor", {{"MaintenanceDialog", 'F'}}},
      {"SearchGoTo", {{"MaintenanceDialog", 'G'}}},
      {"FileDelete", {{"MaintenanceDialog", 'O'}}},
      {"FileIndex", {{"MaintenanceDialog", 'I'}}},
      {"FileBuild", {{"MaintenanceDialog", 'B'}}},
      {"FileArchive", {{"MaintenanceDialog", 'A'}}},
      {"PrjctMake", {{"CardEditor", 'M'}}},
      {"PrjctEdit", {{"CardPickList", 'E'}}},
      {"PrjctTag", {{"CardPickList", 'T'}}},
      {"FilePlan", {{"CardPickList", 'P'}}},
      {"DataPhonebook", {{"CardPickList", 'E'}}},
      {"DataNotebook", {}},
      {"FileImportSchedLog", {{"ImportExport", 'S'}}},
      {"FileImportProj", {{"ImportExport", 'P'}}},
      {"FileImportPhone", {{"ImportExport", 'H'}}},
      {"FileOutlookImportSchedLog", {{"ImportExport", 's'}}},
      {"FileOutlookImportProjects", {{"ImportExport", 'p'}}},
      {"FileOutlookImportPhone", {{"ImportExport", 'h'}}},
      {"FileImportEmail", {{"ImportExport", 'D'}}},
      {"FileExportSchedLog", {{"ImportExport", 'E'}}},
      {"FileOutlookExportSchedLog", {{"ImportExport", 'e'}}},
      {"FileExportProj", {{"ImportExport", 'J'}}},
      {"FileOutlookExportProj", {{"ImportExport", 'j'}}},
      {"FileExportPhone", {{"ImportExport", 'B'}}},
      {"FileOutlookExportPhone", {{"ImportExport", 'b'}}},
  };
  for (const Case& c : cases) {
    opened_.clear();
    Click(c.item);
    EXPECT_EQ(opened_, c.opened) << c.item;
    EXPECT_TRUE(w->WeekBtn->Enabled()) << c.item << ": the toolbar is back";
  }
  EXPECT_TRUE(ui.Shown().empty()) << ui.Shown()[0].Describe();
}

// Edit / Recurring events lists the recurring events in the day screen; the
// project button opens the project cards as Ctrl with the project letter
// does.
TEST_F(MenuWindow, RecurringItemAndProjectButtonRunTheirCommands) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU"});
  opened_.clear();
  Click("EditRecurs");
  ASSERT_FALSE(opened_.empty());
  EXPECT_EQ(opened_[0], (TOpened{"DayScreen", CommandLetters().Recurring}));
  opened_.clear();
  MainCommands.OpenCardEditing = [w](platform::TObject* s) { w->OpenCardEditing(s); };
  w->ProjBtn->Click();
  MainCommands.OpenCardEditing = nullptr;
  ASSERT_FALSE(opened_.empty());
  EXPECT_EQ(opened_[0].Form, "CardPickList");
  EXPECT_TRUE(ui.Shown().empty()) << ui.Shown()[0].Describe();
}

// The card commands open what the pick list answers: the plan of the
// project picked, the card another station added, in files of any size;
// nothing after a pick list left without a card. A new card made after a
// project was picked starts without an id (the id of a card opened or picked
// before used to be left for it).
TEST_F(MenuWindow, TheCardCommandsOpenWhatThePickListAnswers) {
  platform::ScriptedUi ui;
  Open({"/TU=MU"});
  struct Case {
    const char* item;
    TCardPickResult answer;
    const char* form;  // what opens after the list, nullptr nothing
    int32_t card;      // Cards.CurrentCardNum it opens with
    std::string id;    // the project or card id it is asked for
  };
  const Case cases[] = {
      {"FilePlan", {true, 7, "ADAMS"}, "ProjectPlan", 7, "ADAMS"},
      {"FilePlan", {true, 40000, "FAR"}, "ProjectPlan", 40000, "FAR"},
      {"FilePlan", {true, 0, "NEWKEY"}, "ProjectPlan", 0, "NEWKEY"},
      {"PrjctMake", {true, 7, "ADAMS"}, "CardEditor", 0, ""},
      {"FilePlan", {false, 0, ""}, nullptr, 0, ""},
      {"PrjctEdit", {true, 40000, ""}, "CardEditor", 40000, ""},
      {"PrjctEdit", {false, 0, ""}, nullptr, 0, ""},
      {"PrjctTag", {true, 5, ""}, nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.answer.CardNum));
    std::vector<std::tuple<std::string, int32_t, std::string, uint8_t>> seen;
    FormEntries.CardPickList = [&](const TCardPickRequest&) { return c.answer; };
    FormEntries.ProjectPlan = [&](const TPlanRequest& request) {
      seen.emplace_back("ProjectPlan", Cards.CurrentCardNum, request.ProjectId, ProjectPlanMode);
    };
    FormEntries.CardEditor = [&](const TCardEditorRequest& request) {
      seen.emplace_back("CardEditor", Cards.CurrentCardNum, request.CardId, ProjectPlanMode);
      EXPECT_EQ(request.Mode, std::string(c.item) == "PrjctMake" ? TCardEditMode::kNew : TCardEditMode::kEdit);
      return TCardEditorResult{};
    };
    Click(c.item);
    if (c.form == nullptr) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(std::get<0>(seen[0]), c.form);
    EXPECT_EQ(std::get<1>(seen[0]), c.card);
    EXPECT_EQ(std::get<2>(seen[0]), c.id);
    EXPECT_EQ(std::get<3>(seen[0]), std::string(c.form) == "ProjectPlan" ? 1 : 0);
    EXPECT_EQ(ProjectPlanMode, 0);
  }
  EXPECT_TRUE(ui.Shown().empty()) << ui.Shown()[0].Describe();
}

// The event command hands the day screen its modes and the day to go back
// to; the day button its day view. Each opening's mode is its own: a letter
// or a mode left by an earlier command opens no other list (the open jobs
// after the day button showed the day, after a cancelled card pick list the
// edit pick; the day button after a cheque pick the cheque pick).
TEST_F(MenuWindow, TheDayScreenGetsTheEventCommandsModes) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU"});
  std::vector<TDayScreenRequest> seen;
  FormEntries.DayScreen = [&](const TDayScreenRequest& r) {
    seen.push_back(r);
    return TDayScreenResult{};
  };
  const int32_t day = State.SelectedDay;
  Click("ViewJobs");
  Click("PrintCheck");
  w->DayBtn->Click();
  Click("ViewJobs");
  ASSERT_EQ(seen.size(), 4u);
  std::vector<TDayMode> modes;
  for (const TDayScreenRequest& r : seen) modes.push_back(DayModeFor(r));
  EXPECT_EQ(modes, (std::vector<TDayMode>{TDayMode::kJobs, TDayMode::kCheque, TDayMode::kView, TDayMode::kJobs}));
  EXPECT_EQ(seen[0].PrevSelectedDay, day);
  EXPECT_EQ(seen[1].PrevSelectedDay, day) << "each command gives the day it started on";
  EXPECT_EQ(seen[2].PrevSelectedDay, 0) << "the day button: the day shown when it opens";
  EXPECT_FALSE(seen[2].WeekScreenOpen);
}

TEST_F(MenuWindow, CommandsSetTheModesTheirFormsRead) {
  platform::ScriptedUi ui;
  Open({"/TU=MU"});
  // The card files: the phone book and the payees for the card commands,
  // the project cards again afterwards.
  int16_t kindSeen = -1;
  FormEntries.CardPickList = [&](const TCardPickRequest&) {
    kindSeen = Cards.CardFileKind;
    return TCardPickResult{};
  };
  Click("DataPhonebook");
  EXPECT_EQ(kindSeen, kPhoneBookCards);
  Click("DataPayees");
  EXPECT_EQ(kindSeen, kPayeeCards);
  EXPECT_TRUE(CardChanges.PayeePickStale);
  // The board opens on the messages or on the in/out list.
  int16_t modeSeen = -1;
  FormEntries.BoardWindow = [&] { modeSeen = BoardMode; };
  Click("InterOfficeLocate");
  EXPECT_EQ(modeSeen, 1);
  Click("InterOfficeSend");
  EXPECT_EQ(modeSeen, 0);
  // The card report kind: bills and invoices only when their letters are the
  // first letters of texts 923 and 926.
  uint8_t typeSeen = 99;
  FormEntries.CardReport = [&] { typeSeen = Records.ProjReportParams.ReportType; };
  Records.ProjReportParams.DefaultType = 5;
  MonthScreen->CardReportFor(nullptr, GetText(926)[0]);
  EXPECT_EQ(typeSeen, 3);
  MonthScreen->CardReportFor(nullptr, GetText(923)[0]);
  EXPECT_EQ(typeSeen, 0);
  Click("PrjctHunt");
  EXPECT_EQ(typeSeen, 5);
  Click("prjctInvoice");
  EXPECT_EQ(typeSeen, 3);
  Click("prjctBill");
  EXPECT_EQ(typeSeen, 0);
  EXPECT_TRUE(ui.Shown().empty());
}

// The board opens on the current messages, not the archive the last
// session left. With "/SA" the day list shows the office's sign-outs: it is
// filled again after the in/out board, not after the messages nor in the log.
TEST_F(MenuWindow, InOutBoardRefillsTheDayListWhenItShowsTheSignOuts) {
  platform::ScriptedUi ui;
  Open({"/TU=MU", "/SA"});
  ASSERT_TRUE(Switches.ShowAllOnBoard);
  bool archiveSeen = true;
  FormEntries.BoardWindow = [&] { archiveSeen = BoardSession.ArchiveView; };
  struct Case {
    const char* item;
    bool log;
    bool showAll;
    bool refilled;
  };
  const Case cases[] = {
      {"InterOfficeLocate", false, true, true},
      {"InterOfficeSend", false, true, false},
      {"InterOfficeLocate", true, true, false},
      {"InterOfficeLocate", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + (c.log ? " log" : "") + (c.showAll ? " /SA" : ""));
    State.LogMode = c.log;
    Switches.ShowAllOnBoard = c.showAll;
    platform::TListBox* list = MonthScreen->DailyListBox;
    list->Items()->Add("a line from before");
    BoardSession.ArchiveView = true;  // left by the last session
    Click(c.item);
    EXPECT_FALSE(archiveSeen);
    bool before = false;
    for (int i = 0; i < list->Items()->Count(); ++i) before = before || list->Items()->Strings(i) == "a line from before";
    EXPECT_EQ(!before, c.refilled);
    list->Items()->Clear();
  }
  State.LogMode = false;
  EXPECT_TRUE(ui.Shown().empty());
}

TEST_F(MenuWindow, FileMaintenanceLocksAreHeldWhileItsDialogIsOpen) {
  platform::ScriptedUi ui;
  Open({"/TU=MU"});
  Click("FileBuild");
  ASSERT_EQ(opened_, (std::vector<TOpened>{{"MaintenanceDialog", 'B'}}));
  EXPECT_TRUE(locksHeld_);
  EXPECT_FALSE(platform::FileExists(LockFilePath("SCHED")));
  EXPECT_FALSE(platform::FileExists(LockFilePath("LOCATELK")));
  EXPECT_TRUE(CardChanges.PhoneListStale);
}

TEST_F(MenuWindow, CommandsKeptForTheMainUserTellOthersWhoMay) {
  platform::ScriptedUi ui;
  Open({"/TU=AB"});
  ASSERT_TRUE(State.OnNetwork);
  ui.Message(3, GetText(775));
  Click("FileDelete");
  ui.Message(3, GetText(1731));
  Click("EditIncExpCat");
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(ui.Pending(), 0u);
  ASSERT_EQ(ui.Shown().size(), 2u);
  EXPECT_EQ(ui.Shown()[0].Text, GetText(775) + " MU");
  EXPECT_EQ(ui.Shown()[1].Text, GetText(1731) + "MU.");
  EXPECT_FALSE(platform::FileExists(LockFilePath("SCHED")));
  // The date tools are open to everybody.
  Click("SearchAdd");
  EXPECT_EQ(opened_, (std::vector<TOpened>{{"MaintenanceDialog", '+'}}));
}

TEST_F(MenuWindow, DialogsOfTheDeskAndHelpItems) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU"});
  State.LogMode = false;
  ui.Form("TAboutBox", platform::mrOk);
  Click("HelpAbout");
  EXPECT_EQ(AboutFromMenu, 0);
  ui.PrinterSetup(false);
  Click("FilePrinterSetup");
  // The colour dialog ends on its own result: closed once, the command is
  // over and the modes are as before.
  ui.Form("TColorForm", platform::mrCancel);
  Click("ToolsColors");
  EXPECT_FALSE(State.LogMode);
  ui.Form("TCalculator", platform::mrCancel);
  w->CalcBtn->Click();
  EXPECT_TRUE(w->iconTabulator->Enabled());
  EXPECT_EQ(ui.Pending(), 0u);
  std::vector<std::string> kinds;
  for (const platform::ShownDialog& d : ui.Shown()) kinds.push_back(d.Name);
  EXPECT_EQ(kinds.size(), 4u);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(MenuWindow, ProjectListAfterAnEditBorrowsTheReportCriteria) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU"});
  Records.ProjReportParams.ReportType = 4;
  HuntParams.Destination = 1;
  std::pair<int, int> seen;
  bool jobOrder = false;
  bool fileOpen = false;
  FormEntries.CardListWindow = [&] {
    seen = {Records.ProjReportParams.ReportType, HuntParams.Destination};
    jobOrder = HuntParams.JobOrder;
    fileOpen = ReportTextFile.IsOpen();
    ReportTextFile.WriteLine("job list");
  };
  // To a file: the list is written into the report file, closed afterwards.
  HuntParams.FileName = JoinData("JOBLIST.TXT");
  w->ShowProjectList(3);
  EXPECT_EQ(seen, std::make_pair(99, 3));
  EXPECT_TRUE(jobOrder) << "the card list runs the job order of the item saved";
  EXPECT_TRUE(fileOpen);
  EXPECT_FALSE(ReportTextFile.IsOpen());
  EXPECT_EQ(test::ReadFile(HuntParams.FileName), "job list\r\n");
  EXPECT_EQ(Records.ProjReportParams.ReportType, 4);
  EXPECT_EQ(HuntParams.Destination, 1);
  EXPECT_FALSE(HuntParams.JobOrder);
  // A form that fails puts the criteria back too.
  FormEntries.CardListWindow = [] { throw std::runtime_error("no printer"); };
  w->ShowProjectList(2);
  EXPECT_EQ(Records.ProjReportParams.ReportType, 4);
  FormEntries.CardListWindow = nullptr;
}

TEST_F(MenuWindow, ViewOnlyUseChangesNoSharedData) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU", "/VO"});
  ui.Message(3, GetText(775));
  Click("FileIndex");
  Click("EditAccounts");
  Click("EditIncExpCat");
  fs::create_directories(Paths.BackupDir.str());
  std::ofstream(fs::path(Paths.BackupDir.str()) / "CFGMAIN.BA1") << "x";
  platform::SimulateMenuPopup(w->MenuItem("FileRestore"));
  Click("FileRestore1");
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(ui.Pending(), 0u);
  EXPECT_FALSE(platform::FileExists(LockFilePath("SCHED")));
  EXPECT_TRUE(w->WeekBtn->Enabled());
}

TEST_F(MenuWindow, QuickSearchItemsFocusTheLocateBoxUnlessTheSearchLetterIsGiven) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU"});
  Click("SearchQuick");
  Click("ViewReport");
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(w->QuickLocate->Focused());
  w->SearchReport(w->MenuItem("ViewReport"), GetText(263)[0]);
  EXPECT_EQ(opened_, (std::vector<TOpened>{{"HuntDialog", 0}}));
}

TEST_F(MenuWindow, LogMenuSwitchesTheViewsData) {
  platform::ScriptedUi ui;
  Open({"/TU=MU"});
  State.SelectedDay = DayNumberOfDate(2024, 6, 10);
  Click("FileSwitch");
  EXPECT_TRUE(State.LogMode);
  EXPECT_EQ(State.SelectedDay, today_) << "the log holds nothing that late";
  EXPECT_EQ(CalFiles.CalDataFile, (prog_.path() / "MAR24LOG.DAF").string());
  EXPECT_FALSE(MonthScreen->logBtn->Enabled());
  Click("GenLedgSwitch");
  EXPECT_TRUE(GenLedgerMode);
  EXPECT_TRUE(State.LogMode);
  Click("GenLedgSwitch");
  EXPECT_FALSE(GenLedgerMode);
  EXPECT_TRUE(State.LogMode);
  Click("FileSwitch");
  EXPECT_FALSE(State.LogMode);
  EXPECT_EQ(CalFiles.CalDataFile, (prog_.path() / "SCHED.DAF").string());
  EXPECT_FALSE(MonthScreen->ScheduleBtn->Enabled());
}

TEST_F(MenuWindow, DigitKeysChangeTheEmployeeShown) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU"});
  struct Case {
    char key;
    uint8_t shift;
    int shown;
  };
  const Case cases[] = {{'1', 0, 1}, {'5', 4, 15}, {'3', 4, 15}, {'0', 0, 0}, {'2', 0, 2}, {'2', 2, 2}};
  for (const Case& c : cases) {
    Command.LastKeyShift = c.shift;
    w->ChooseViewPeople(nullptr, c.key);
    EXPECT_EQ(State.ViewEmployeeIndex, c.shown) << c.key << " shift " << int(c.shift);
  }
  // After a view of several people (the filter dialog's person filter) a
  // digit shows one person again, 0 everybody, and the filter is gone.
  for (char key : {'0', '2'}) {
    State.ViewEmployeeIndex = 0;
    Records.ViewFilter.PersonFilter = "MU,AB";
    Command.LastKeyShift = 0;
    w->ChooseViewPeople(nullptr, key);
    EXPECT_EQ(State.ViewEmployeeIndex, key - '0') << key;
    EXPECT_TRUE(Records.ViewFilter.PersonFilter.empty()) << key;
    EXPECT_EQ(ViewFilterText(), key == '0' ? "" : GetText(32) + " " + MainConfig.EmployeeInitials[1].str()) << key;
  }
  EXPECT_TRUE(opened_.empty());
}

// The quick-locate letter typed on the window is its own command: the view
// filter opened from the menu afterwards is the views' filter, not the
// second people filter.
TEST_F(MenuWindow, TheMenusViewFilterIsTheViewsOneAfterAnyLetterTyped) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU"});
  MainCommands.FocusQuickLocate = [](platform::TObject*) {};
  char typed = 'F';
  w->MonthScreenKeyPress(w->Dummy, typed);
  MainCommands.FocusQuickLocate = nullptr;
  opened_.clear();
  Click("ViewEmp");
  EXPECT_EQ(opened_, (std::vector<TOpened>{{"ViewFilter", 0}}));
}

TEST_F(MenuWindow, OptionsCheckMarksAreStoredForTheUser) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU", "/OM"});
  const uint8_t before = PersonalConfig.BatchEntryMode;
  Click("ToolOptionsBatchEntry");
  EXPECT_NE(PersonalConfig.BatchEntryMode, before);
  EXPECT_EQ(w->MenuItem("ToolOptionsBatchEntry")->Checked(), PersonalConfig.BatchEntryMode != 0);
  const auto stored = test::ReadRecordFile<TPersonalConfig>(Paths.PersonalConfigPath.str());
  EXPECT_EQ(stored.BatchEntryMode, PersonalConfig.BatchEntryMode);
}

TEST_F(MenuWindow, TextEditorsOpenTheChosenFileAndCancelChangesNothing) {
  platform::ScriptedUi ui;
  Open({"/TU=MU"});
  const std::string file = (prog_.path() / "LETTER.DAM").string();
  ui.OpenFile(file);
  Click("EditMacro");
  EXPECT_EQ(opened_, (std::vector<TOpened>{{"FormatFileEditor", 'M'}}));
  EXPECT_EQ(editedFile_, file);
  opened_.clear();
  ui.OpenFile("");
  Click("EditLetter");
  EXPECT_TRUE(opened_.empty());
}

// Each editor's dialog takes a name that does not exist yet (the editor
// makes the file when it is saved); a name typed without an extension
// takes the kind's own.
TEST_F(MenuWindow, TextEditorsTakeTheNameOfANewFile) {
  platform::ScriptedUi ui;
  Open({"/TU=MU"});
  const std::pair<const char*, char> cases[] = {{"EditLetter", 'L'},  {"EditCheck", 'C'}, {"EditLogForm", 'G'},
                                                {"EditCalForm", 'S'}, {"EditMacro", 'M'}, {"EditBillFormat", 'B'}};
  for (const auto& [item, letter] : cases) {
    opened_.clear();
    const std::string typed = (prog_.path() / "New form").string();
    ui.OpenFile(typed);
    Click(item);
    ASSERT_FALSE(ui.Shown().empty());
    EXPECT_TRUE(ui.Shown().back().NewName) << item;
    EXPECT_EQ(opened_, (std::vector<TOpened>{{"FormatFileEditor", letter}})) << item;
    EXPECT_EQ(editedFile_, typed + "." + OpenDialogFileKind(letter).DefaultExt) << item;
  }
  EXPECT_EQ(ui.Pending(), 0u);
}

// ---------------------------------------------------------------------------
// The stopwatch, Suspenses, Restore and the macro chooser on the window

TEST_F(MenuWindow, StopwatchButtonRunsOnTheTestClockAndAsksBeforeStoppingWithSW) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU", "/SW"});
  w->WatchBtn->Click();
  EXPECT_TRUE(Stopwatch.Running());
  EXPECT_EQ(w->WatchBtn->Hint(), GetText(1355));
  EXPECT_EQ(w->WatchBtn->Left(), 562);
  EXPECT_EQ(w->WatchBtn->Text(), "00:00:00");
  platform::SetTestClock({2024, 3, 15, 10, 1, 5, 0});
  TickStopwatch(Stopwatch, SecondsNow());
  w->PlaceWatchButtons();
  EXPECT_EQ(w->WatchBtn->Text(), "00:01:05");
  platform::PumpEvents();
  ASSERT_TRUE(w->SaveFormImage(test::TestImagePath("main-window-stopwatch-running.png").string()));
  // Not confirmed: it keeps running.
  ui.Message(2, GetText(1937));
  w->WatchBtn->Click();
  EXPECT_TRUE(Stopwatch.Running());
  ui.Message(1, GetText(1937));
  w->WatchBtn->Click();
  EXPECT_FALSE(Stopwatch.On);
  EXPECT_EQ(w->WatchBtn->Hint(), GetText(1353));
  EXPECT_EQ(w->WatchBtn->Left(), 607);
  EXPECT_EQ(ui.Pending(), 0u);
}

// A slip parked before the program started (in an earlier session, on an
// earlier day) is offered by the Suspenses menu once the month is painted,
// in the schedule as in the log.
TEST_F(MenuWindow, TheMonthsPaintListsTheSlipsParkedBeforeTheStart) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU"});
  ASSERT_FALSE(w->Suspns->Visible());
  std::string bytes(2 * TTimeSlipRecord::kSize, '\0');
  TTimeSlipRecord slip{};
  slip.EventNum = 2;
  slip.Label = "ACME";
  EncodeRecord(slip, reinterpret_cast<uint8_t*>(bytes.data()) + TTimeSlipRecord::kSize);
  std::ofstream(Paths.TimeSlipPath.str(), std::ios::binary) << bytes;
  ASSERT_FALSE(State.LogMode);
  w->PaintMonth();
  EXPECT_TRUE(w->Suspns->Visible());
  EXPECT_TRUE(w->MenuItem("Suspns1")->Visible());
  EXPECT_EQ(w->MenuItem("Suspns1")->Caption(), "ACME");
  EXPECT_EQ(ui.Pending(), 0u);
}

TEST_F(MenuWindow, SuspensesAndRestoreMenusShowWhatTheFilesHoldWhenTheyOpen) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU"});
  // No time-slip file: no Suspenses menu.
  w->FillSuspenseMenu();
  EXPECT_FALSE(w->Suspns->Visible());
  // The slip's item is record 2 of March's log.
  const std::string log = test::WriteMonthLog(Paths.DataDir.str(), 2024, 3);
  ASSERT_FALSE(log.empty());
  const std::vector<TEventRecord> logItems = test::MonthLogItems(2024, 3);
  std::string bytes(3 * TTimeSlipRecord::kSize, '\0');
  TTimeSlipRecord slip{};
  slip.EventNum = 2;
  slip.SlipDate = int16_t(logItems[1].BeginDate);
  slip.Label = "ACME";
  EncodeRecord(slip, reinterpret_cast<uint8_t*>(bytes.data()) + 2 * TTimeSlipRecord::kSize);
  std::ofstream(Paths.TimeSlipPath.str(), std::ios::binary) << bytes;
  w->FillSuspenseMenu();
  EXPECT_TRUE(w->Suspns->Visible());
  EXPECT_EQ(w->Suspns->Caption(), GetText(1358));
  EXPECT_FALSE(w->MenuItem("Suspns1")->Visible());
  EXPECT_TRUE(w->MenuItem("Suspns2")->Visible());
  EXPECT_EQ(w->MenuItem("Suspns2")->Caption(), "ACME");
  // A slip parked since is listed when the menu opens.
  slip.Label = "BETA";
  EncodeRecord(slip, reinterpret_cast<uint8_t*>(bytes.data()) + TTimeSlipRecord::kSize);
  std::ofstream(Paths.TimeSlipPath.str(), std::ios::binary) << bytes;
  platform::SimulateMenuPopup(w->Suspns);
  EXPECT_TRUE(w->MenuItem("Suspns1")->Visible());
  EXPECT_EQ(w->MenuItem("Suspns1")->Caption(), "BETA");
  EXPECT_TRUE(w->MenuItem("Suspns2")->Visible());
  // An item reopens its slip's item in the editor from the log, and the
  // schedule is current again afterwards.
  bool editorInLog = false;
  int32_t editorSlip = 0;
  std::string editorItem;
  ui.Form("TSchedEdit", [&](platform::TForm& f) {
    editorInLog = State.LogMode;
    editorSlip = TimeSlipEventNum;
    editorItem = Records.EventRec.Description[0].str();
    f.SetModalResult(platform::mrCancel);
  });
  ui.Message(1, GetText(28));  // the slip's item: closing without saving is asked
  Click("Suspns2");
  EXPECT_TRUE(editorInLog);
  EXPECT_EQ(editorSlip, 2);
  EXPECT_EQ(editorItem, logItems[1].Description[0].str());
  EXPECT_EQ(EditorOpener.OpenScreens, 0);  // the editor is closed
  EXPECT_EQ(ui.Pending(), 0u);
  EXPECT_FALSE(State.LogMode);
  // Restore: the sets the backup directory holds; a click restores its set.
  fs::create_directories(Paths.BackupDir.str());
  std::ofstream(fs::path(Paths.BackupDir.str()) / "CFGMAIN.BA2") << "x";
  platform::SimulateMenuPopup(w->MenuItem("FileRestore"));
  EXPECT_TRUE(w->MenuItem("FileRestore2")->Visible());
  EXPECT_FALSE(w->MenuItem("FileRestore0")->Visible());
  Click("FileRestore2");
  EXPECT_EQ(opened_, (std::vector<TOpened>{{"RestoreBackup2", 0}}));
  EXPECT_TRUE(w->WeekBtn->Enabled());
}

TEST_F(MenuWindow, MacroChooserListsTheMacroFilesAndPlaysTheChosenOne) {
  platform::ScriptedUi ui;
  TMonthScreen* w = Open({"/TU=MU"});
  // No macro file: the macros' help page.
  Click("FileMacro");
  EXPECT_FALSE(w->LetterListBox->Visible());
  std::ofstream(prog_.path() / "HELLO.DAM") << "x";
  Click("FileMacro");
  ASSERT_TRUE(w->LetterListBox->Visible());
  EXPECT_EQ(w->LetterListBox->Text(), GetText(1751));
  ASSERT_EQ(w->LetterList->Items()->Count(), 1);
  EXPECT_EQ(w->LetterList->ItemIndex(), 0);
  EXPECT_EQ(w->LetterListBox->Width(), 160);
  EXPECT_EQ(w->LetterList->Left(), 3);
  EXPECT_EQ(w->LetterList->Top(), 18);
  platform::PumpEvents();
  ASSERT_TRUE(w->SaveFormImage(test::TestImagePath("main-window-macro-chooser.png").string()));
  w->LetterListDblClick(nullptr);
  EXPECT_FALSE(w->LetterListBox->Visible());
  EXPECT_EQ(platform::PendingPostedKeys(), 1);  // the chosen file played: its "x" queued
  platform::PumpEvents();
}

}  // namespace
}  // namespace calvenor
