#include "office/calc.h"
#include "screens/mainscrn.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/backups.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/locks.h"
#include "core/mssgbeep.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/eventtypes.h"
#include "events/notices.h"
#include "office/about.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/scaling.h"
#include "platform/station.h"
#include "screens/layout.h"
#include "screens/timepicks.h"
#include "core/desk.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/childprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"
#include "tests/support/messageboxes.h"
#include "tests/support/programdir.h"
#include "tests/support/recordtest.h"
#include "tests/support/startupstate.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;
using test::WriteRecordFile;

// A program directory with the installed files (texts, holiday tables, icon,
// help pages), which is the data directory too, on 15 March 2024 at 10:00;
// the about box is the start-up notice.
class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    test::InstallProgramFiles(prog_.path(), true);
    platform::SetTestClock({2024, 3, 15, 10, 0, 0, 0});
    today_ = DayNumberOfDate(2024, 3, 15);
    Clean();
    StartupInput.ProgramDir = prog_.str();
    InstallAboutBoxSplash();
    // Each test starts as a new program, without a flash notice: one that an
    // earlier test of this process flashed (a lock wait of its own) is gone.
    if (BeepMssg != nullptr) BeepMssg->Free();
  }

  void TearDown() override {
    if (MonthScreen != nullptr) MonthScreen->Free();
    platform::ClearQuitRequest();
    Clean();
    platform::ClearTestClock();
    SetLockWaitUi(nullptr);
    // The flash notice lives to the program's end: each test is a program.
    if (BeepMssg != nullptr) BeepMssg->Free();
  }

  void Clean() {
    test::ClearStartupState();
    MainWindowLinks = TMainWindowLinks{};
    CalFiles = TCalFileNames{};
    MainScreenPainted = false;
  }

  // The office: employees AB and CD, main user MU.
  void WriteOffice(const std::function<void(TMainConfig&)>& change = {}) {
    ASSERT_TRUE(LoadTexts(prog_ / "NOTICES.TXT"));
    State.Today = today_;
    InitMainConfig();
    MainConfig.EmployeeInitials[0] = "AB";
    MainConfig.EmployeeInitials[1] = "CD";
    MainConfig.MainUserInitials = "MU";
    MainConfig.LastDayUsed = int16_t(today_);
    if (change) change(MainConfig);
    WriteRecordFile(prog_ / "CFGMAIN.DAF", MainConfig);
    MainConfig = TMainConfig{};
  }

  // Creates the main window (the start runs inside) and shows it.
  TMonthScreen* Open(std::vector<std::string> args = {}) {
    StartupInput.Args = std::move(args);
    MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
    MonthScreen->Show();
    platform::PumpEvents();
    return MonthScreen;
  }

  test::TempDir prog_;
  int today_ = 0;
};

TEST_F(MainWindowTest, StartShowsTheNoticeAndThenTheReadyWindow) {
  bool noticeShown = false;
  StartupServices.ShowSplash = [&] {
    ShowStartupSplash();
    noticeShown = AboutBox != nullptr && AboutBox->Visible();
  };
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/AN=Front desk", "/FT=4"});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_TRUE(noticeShown);
  EXPECT_EQ(AboutBox, nullptr) << "the notice is gone once the window is ready";
  EXPECT_FALSE(SplashShowing);
  EXPECT_EQ(w->Caption(), "Calvenor FRONT DESK");
  EXPECT_EQ(platform::Application()->Title(), "Calvenor FRONT DESK");
  EXPECT_EQ(platform::Application()->MainForm(), w);
  EXPECT_EQ(platform::Application()->HelpFile(), (prog_ / "help").string());
  EXPECT_EQ(w->Color(), PersonalConfig.BackColor);
  EXPECT_EQ(w->Timer1->Interval(), 5000);
  EXPECT_TRUE(w->Visible());
  EXPECT_TRUE(MainScreenPainted);
  EXPECT_DOUBLE_EQ(ScreenFontScale, 1.0);
  EXPECT_TRUE(Switches.SmallFonts);
  // The selected day's calendar files: the schedule.
  EXPECT_EQ(CalFiles.CalDataFile, (prog_ / "SCHED.DAF").string());
  EXPECT_EQ(Paths.LogPath.str(), (prog_ / "MAR24LOG.DAF").string());
  EXPECT_TRUE(none.Shown().empty());
  // Lock waits flash their notice, made at its first flash: none waited at
  // the start (else the notice and the lock line it met tell which).
  EXPECT_EQ(BeepMssg, nullptr) << "a lock wait at the start flashed \""
                               << (BeepMssg != nullptr ? BeepMssg->Label1->GetText() : std::string())
                               << "\"; the last lock line read: " << Work.LockLine.str();
  EXPECT_EQ(&CurrentLockWaitUi(), &FlashNoticeWaitUi());
  CurrentLockWaitUi().Flash("waiting", 100);
  ASSERT_NE(BeepMssg, nullptr);
  EXPECT_TRUE(BeepMssg->Visible());
  // The stored place of the window.
  EXPECT_EQ(w->Width(), PersonalConfig.MainWindowWidth);
  EXPECT_EQ(w->Height(), PersonalConfig.MainWindowHeight);
}

TEST_F(MainWindowTest, StartBuildsTheRecurringTableAndTodaysAlarms) {
  State.Today = today_;
  const std::string sched = test::WriteSmallSchedule(prog_.str(), today_);
  int recurring = 0;
  for (const TEventRecord& rec : test::SmallScheduleEvents(today_)) recurring += rec.Recurring;
  ASSERT_GT(recurring, 0);
  // An appointment today with its alarm at 17:00.
  ClearEventRec();
  TEventRecord& rec = Records.EventRec;
  rec.BeginDate = rec.EndDate = int16_t(today_);
  rec.EventType = GetText(130)[0];
  rec.BeginTime = 1700;
  rec.AlarmTime = 1700;
  rec.Description[0] = "Dentist";
  int32_t n = 0;
  ASSERT_TRUE(AppendCalRecord(sched, "TEST", n).ok());

  Open();
  ASSERT_FALSE(State.FatalStop);
  EXPECT_EQ(RecurTable.Count(), recurring);
  ASSERT_GT(Records.DueAlarmIndex, 0);
  bool listed = false;
  for (int k = 1; k <= Records.DueAlarms.SlotCount(); ++k)
    listed |= Records.DueAlarms.RecNum(k) == n && Records.DueAlarms.Time(k) == 1700;
  EXPECT_TRUE(listed);
}

TEST_F(MainWindowTest, FailedStartEndsOnTheFirstTickAfterTheWindowIsShown) {
  WriteOffice();
  test::MessageBoxes boxes;
  boxes.Answer(1);  // ZZ is refused
  StartupInput.Args = {"/TU=ZZ"};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  ASSERT_TRUE(State.FatalStop);
  EXPECT_EQ(MonthScreen->Caption(), "") << "no title after a failed start";
  EXPECT_NE(AboutBox, nullptr) << "the notice is left as it is";
  platform::TickTimers(1000);
  EXPECT_FALSE(platform::QuitRequested()) << "not before the window was shown";
  CalFiles = TCalFileNames{};
  MonthScreen->Show();
  EXPECT_TRUE(MonthScreen->Visible());
  EXPECT_TRUE(CalFiles.CalDataFile.empty()) << "no calendar file chosen";
  platform::TickTimers(1000);
  EXPECT_FALSE(MonthScreen->Visible());
  EXPECT_TRUE(platform::QuitRequested());
  MonthScreen->Free();
  EXPECT_EQ(MonthScreen, nullptr);
  EXPECT_EQ(AboutBox, nullptr) << "the notice ends with the window";
}

// A start refused because the month's log and the schedule cannot be
// written (a read-only file system) shows one message, for the first of
// them: neither the schedule nor the window's last paint, whose screen map
// cannot be written either, adds a second one.
TEST_F(MainWindowTest, AStartRefusedOnAReadOnlyDriveShowsOneMessage) {
  WriteOffice();
  ASSERT_EQ(fs::path(test::WriteMonthLog(prog_.str(), 2024, 3)).filename(), "MAR24LOG.DAF");
  test::WriteSmallSchedule(prog_.str(), today_);
  bool started = false;
  platform::SetFileFaultHook([&](platform::FileOp op, std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') + 1);
    if (op == platform::FileOp::kOpen && (name == "MAR24LOG.DAF" || name == "SCHED.DAF")) return EROFS;
    if (started && (name.starts_with("MB.") || name.starts_with("WB."))) return EROFS;
    return 0;
  });
  test::MessageBoxes boxes;
  boxes.Answer(1);  // the log cannot be written: the program stops
  StartupInput.Args = {"/TU=AB"};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  started = true;
  ASSERT_TRUE(State.FatalStop);
  MonthScreen->Show();
  platform::PumpEvents();
  platform::TickTimers(1000);
  platform::SetFileFaultHook(nullptr);
  EXPECT_TRUE(platform::QuitRequested());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].rfind(GetText(3088), 0), 0u) << boxes.Shown()[0];
  EXPECT_NE(boxes.Shown()[0].find("MAR24LOG.DAF:\r" + GetText(3083)), std::string::npos) << boxes.Shown()[0];
}

TEST_F(MainWindowTest, MissingTextsEndTheProgramWithoutDataFiles) {
  fs::remove(prog_ / "NOTICES.TXT");
  test::TestUi ui;
  ui.Message(platform::mrOk, "NOTICES.TXT file is missing");
  Open();
  EXPECT_TRUE(State.FatalStop);
  platform::TickTimers(1000);
  EXPECT_TRUE(platform::QuitRequested());
  EXPECT_FALSE(fs::exists(prog_ / "SCHED.DAF"));
  EXPECT_FALSE(fs::exists(prog_ / "MAR24LOG.DAF"));
}

TEST_F(MainWindowTest, MissingIconIsReportedAndTheStartGoesOn) {
  fs::remove(prog_ / "CALVENOR.ICO");
  test::MessageBoxes boxes;
  boxes.Answer(1);
  TMonthScreen* w = Open();
  EXPECT_FALSE(State.FatalStop);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].find("EMSICO"), std::string::npos);
  EXPECT_NE(boxes.Shown()[0].find("CALVENOR.ICO"), std::string::npos);
  EXPECT_EQ(w->Caption(), "Calvenor");
}

TEST_F(MainWindowTest, ExitAsksFirst) {
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  {
    test::MessageBoxes boxes;
    boxes.Answer(2);
    w->MainMenuExitClick(w);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0], GetText(762) + " Calvenor?");
    EXPECT_TRUE(w->Visible());
    EXPECT_FALSE(platform::QuitRequested());
    boxes.Answer(0);  // Esc
    w->MainMenuExitClick(w);
    EXPECT_TRUE(w->Visible());
  }
  test::MessageBoxes boxes;
  boxes.Answer(1);
  w->MainMenuExitClick(w);
  EXPECT_FALSE(w->Visible());
  EXPECT_TRUE(platform::QuitRequested());
}

TEST_F(MainWindowTest, ClosingCopiesTheDataSetToTheSecondDataDirectory) {
  test::TempDir second;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int answer;  // to the question; -1: no question
    bool copied;
    bool fromOutside = false;  // the program was asked to end from outside: no question
  };
  const Case cases[] = {
      {"asked, yes", {}, 1, true},
      {"asked, no", {}, 2, false},
      {"without asking (/CM)", {"/CM"}, -1, true},
      {"with the note files (/CN)", {"/CN"}, 1, true},
      {"ended from outside", {}, -1, false, true},
      {"ended from outside with /CM", {"/CM"}, -1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteOffice();
    fs::create_directories(prog_ / "PROJNOTE");
    WriteFile(prog_ / "PROJNOTE" / "ACME1.DAN", "note");
    std::vector<std::string> copied;
    std::vector<int> locksHeld;
    MainWindowLinks.CopyToSecondDataDir = [&](std::string_view name) {
      copied.emplace_back(name);
      locksHeld.push_back(LockHeldCount("SCHED") + LockHeldCount("CFGMAIN"));
    };
    std::vector<std::string> args = c.args;
    args.push_back("/TU=AB");
    args.push_back("/RD=" + second.str());
    TMonthScreen* w = Open(args);
    ASSERT_FALSE(State.FatalStop);
    ASSERT_TRUE(State.InSecondDataDir);
    test::MessageBoxes boxes;
    if (c.answer >= 0) boxes.Answer(c.answer);
    if (c.fromOutside) {
      w->CloseWithoutQuestions();
      w->CloseWithoutQuestions();  // a second request finds the window closed
    } else {
      w->Close();
    }
    if (c.answer >= 0) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0], GetText(1545));
    }
    if (c.copied) {
      std::vector<std::string> expected = MainDatabaseFiles(today_, State.CurrentUserInitials.view());
      if (c.args == std::vector<std::string>{"/CN"}) expected.push_back("PROJNOTE/ACME1.DAN");
      EXPECT_EQ(copied, expected);
      EXPECT_EQ(locksHeld, std::vector<int>(expected.size(), 2)) << "under the locks";
    } else {
      EXPECT_TRUE(copied.empty());
    }
    std::vector<std::string> locks;
    EXPECT_TRUE(platform::ListFiles(prog_.str(), "*.LOK", locks).ok());
    EXPECT_TRUE(locks.empty()) << "every lock released";
    MonthScreen->Free();
    platform::ClearQuitRequest();
    Clean();
    StartupInput.ProgramDir = prog_.str();
    InstallAboutBoxSplash();
  }
}


// The copy of the data set first merges what was changed on the copy in the
// second data directory (outside the copy's locks: the merge takes its own),
// so that writing the copy over it loses nothing.
TEST_F(MainWindowTest, CopyMergesTheChangesOfTheCopyFirst) {
  test::TempDir second;
  WriteOffice();
  std::vector<std::string> steps;
  MainWindowLinks.MergeSecondDataDir = [&] {
    steps.push_back("merge with " + std::to_string(LockHeldCount("SCHED")) + " locks");
  };
  MainWindowLinks.CopyToSecondDataDir = [&](std::string_view name) { steps.emplace_back(name); };
  TMonthScreen* w = Open({"/TU=AB", "/RD=" + second.str(), "/CM"});
  ASSERT_FALSE(State.FatalStop);
  ASSERT_TRUE(State.InSecondDataDir);
  w->FileCopyMainClick(w);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps[0], "merge with 0 locks");
  std::vector<std::string> copies(steps.begin() + 1, steps.end());
  EXPECT_EQ(copies, MainDatabaseFiles(State.SelectedDay, State.CurrentUserInitials.view()));
  MainWindowLinks.MergeSecondDataDir = nullptr;
}

TEST_F(MainWindowTest, CopyWithoutAllItsLocksCopiesNothing) {
  test::TempDir second;
  WriteOffice();
  std::vector<std::string> copied;
  MainWindowLinks.CopyToSecondDataDir = [&](std::string_view name) { copied.emplace_back(name); };
  TMonthScreen* w = Open({"/TU=AB", "/RD=" + second.str(), "/CM"});
  ASSERT_FALSE(State.FatalStop);
  // Another station holds the accounts.
  WriteFile(prog_ / "ACCT.LOK", PadStr("CD", 3) + " " + PadStr("MSAC !!", 15) + " ffffff.4242\r\n");
  test::GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  w->FileCopyMainClick(w);
  EXPECT_TRUE(copied.empty());
  for (const char* lock : {"SCHED", "LOG", "PROJ", "ACCT", "CFGMAIN"}) EXPECT_EQ(LockHeldCount(lock), 0) << lock;
  EXPECT_TRUE(fs::exists(prog_ / "ACCT.LOK"));
  EXPECT_FALSE(fs::exists(prog_ / "SCHED.LOK"));
}

TEST_F(MainWindowTest, CopyFileListFollowsTheSelectedMonthAndTheMonthBefore) {
  State.CurrentUserInitials = "AB";
  struct Case {
    int year, month;
    const char* thisMonth;
    const char* monthBefore;
  };
  const Case cases[] = {
      {2024, 3, "MAR24LOG", "FEB24LOG"},
      {2001, 1, "JAN01LOG", "DEC00LOG"},
      {2000, 1, "JAN00LOG", "DEC99LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thisMonth);
    const std::vector<std::string> files = MainDatabaseFiles(DayNumberOfDate(c.year, c.month, 15), State.CurrentUserInitials.view());
    const std::vector<std::string> expected = {
        "SCHED.DAF",       "SCHED.DAI",
        "SCHED.DAE",       "SCHED.DAQ",
        std::string(c.thisMonth) + ".DAF",  std::string(c.thisMonth) + ".DAI",
        std::string(c.thisMonth) + ".DAE",  std::string(c.thisMonth) + ".DAQ",
        std::string(c.monthBefore) + ".DAF", std::string(c.monthBefore) + ".DAI",
        std::string(c.monthBefore) + ".DAE", std::string(c.monthBefore) + ".DAQ",
        "PROJ.DAF",        "PROJ.DAI",
        "PROJ.DAE",        "PHONBOOK.DAF",
        "PHONBOOK.DAI",    "PHONBOOK.DAE",
        "PAYEE.DAF",       "PAYEE.DAI",
        "PAYEE.DAE",       "ACCT.DAF",
        "CATGRY.DAF",      "CFGAB.DAF",
        "CFGMAIN.DAF",     "MEMOAB.DAF"};
    EXPECT_EQ(files, expected);
  }
}

TEST_F(MainWindowTest, ClosingSignsTheUserOutWithSX) {
  WriteOffice();
  int outmarked = -1;
  MainWindowLinks.OutmarkOnExit = [&](int slot) { outmarked = slot; };
  TMonthScreen* w = Open({"/TU=CD", "/SX"});
  ASSERT_FALSE(State.FatalStop);
  w->Close();
  EXPECT_EQ(outmarked, 2);
}

// Asked to end from outside (SIGTERM from a shutdown or "kill", SIGHUP from
// a closed terminal), a running copy closes its main window in order, as the
// window's close does, without asking anything: the user is signed out with
// "/SX" and the event loop ends normally. So does a copy whose desktop
// session ends.
TEST_F(MainWindowTest, EndRequestsFromOutsideCloseTheWindowInOrder) {
  WriteOffice([](TMainConfig& c) { c.MainUserInitials = ""; });
  // 0: the desktop session ends (the application is told to quit).
  for (const int signal : {SIGTERM, SIGHUP, 0}) {
    SCOPED_TRACE(signal);
    std::vector<std::string> args = {prog_.str(), "CD", "/SX"};
    if (signal == 0) args.insert(args.begin() + 2, "quit");
    test::ChildProcess program(test::HelperProgram("stations", "calvenor_mainwindow_station"), args, 60000);
    std::string line;
    std::vector<std::string> before;
    while ((line = program.ReadLine()) != "ready" && !line.empty()) before.push_back(line);
    ASSERT_EQ(line, "ready") << (before.empty() ? "" : before.back());
    EXPECT_TRUE(before.empty()) << before.front();
    if (signal != 0) program.Signal(signal);
    const std::vector<std::string> after = program.Lines();
    EXPECT_EQ(after, (std::vector<std::string>{"outmarked 2", "ended 0"}));
    EXPECT_EQ(program.Wait(), 0);
  }
}

TEST_F(MainWindowTest, FirstTickAfterAFirstStartOfTheDaySweepsStaleLocksOnly) {
  // A lock of a process of this machine that has ended, and one of another
  // station that is working.
  platform::StationIdentity dead = platform::ThisStation();
  dead.pid = 999999999;
  WriteFile(prog_ / "OLD.LOK", PadStr("AB", 3) + " " + PadStr("SEWC1", 15) + " " + platform::ShortIdentity(dead) +
                                   "\r\n");
  WriteFile(prog_ / "LIVE.LOK", PadStr("CD", 3) + " " + PadStr("SEWC1", 15) + " ffffff.4242\r\n");
  // A new office: the first tick also opens the configuration editor.
  int configShown = 0;
  FormEntries.ConfigEditor = [&] { ++configShown; };
  TMonthScreen* w = Open();
  ASSERT_FALSE(State.FatalStop);
  ASSERT_TRUE(State.LockSweepDue);
  platform::TickTimers(w->Timer1->Interval());
  FormEntries.ConfigEditor = nullptr;
  EXPECT_EQ(configShown, int(SetupMode));
  EXPECT_FALSE(State.LockSweepDue);
  EXPECT_FALSE(fs::exists(prog_ / "OLD.LOK"));
  EXPECT_TRUE(fs::exists(prog_ / "LIVE.LOK"));
  EXPECT_TRUE(w->Visible());
}

// A notice to a colleague whose notice file was held by another station
// when the item was saved waits in this station's queue; the main timer's
// tick leaves it once the file is free, so that it is not lost when the user
// makes no other notice before the program ends.
TEST_F(MainWindowTest, ATickLeavesTheNoticesThatWaitedForTheirFile) {
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  FormEntries.ConfigEditor = [] {};
  w->Timer1Timer(nullptr);  // a new user's first tick, with its configuration
  State.OnNetwork = true;
  Switches.NotifyUnconditional = true;
  const fs::path lock = prog_ / "NTFYCD.LOK";
  WriteFile(lock, PadStr("ZZ", 3) + " " + PadStr("OTHER", 15) + " ffffff.4242\r\n");
  ClearEventRecord(Records.EventRec);
  Records.EventRec.BeginDate = Records.EventRec.EndDate = int16_t(today_ + 2);
  Records.EventRec.BeginTime = 1330;
  Records.EventRec.Owner = "AB";
  Records.EventRec.Employees[0] = "CD";
  State.NewItem = true;
  EXPECT_TRUE(NotifyEventPeople(Records.EventRec, 7).Empty());
  ASSERT_EQ(PendingNoticeCount(), 1u);

  w->Timer1Timer(nullptr);  // the file still busy: the notice waits on
  EXPECT_EQ(PendingNoticeCount(), 1u);
  fs::remove(lock);
  w->Timer1Timer(nullptr);
  FormEntries.ConfigEditor = nullptr;
  EXPECT_EQ(PendingNoticeCount(), 0u);
  std::vector<TUserNotice> notices;
  ASSERT_TRUE(ClaimUserNotices("CD", notices));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].RecNum, 7);
  EXPECT_EQ(notices[0].Owner, "AB");
}

TEST_F(MainWindowTest, StartMinimisedOnlyOnTheFirstShowing) {
  TMonthScreen* w = Open({"/IM"});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_EQ(w->WindowState(), platform::wsMinimized);
  EXPECT_FALSE(Switches.StartMinimized);
  w->SetWindowState(platform::wsNormal);
  w->Hide();
  w->Show();
  EXPECT_EQ(w->WindowState(), platform::wsNormal);
}

TEST_F(MainWindowTest, OneStartPerUserAndDisplay) {
  test::TempDir run;
  platform::SingleInstance first;
  ASSERT_TRUE(ClaimSingleStart(first, run.str()));
  test::TestUi ui;
  ui.Message(platform::mrOk, "Calvenor is already running.");
  platform::SingleInstance second;
  EXPECT_FALSE(ClaimSingleStart(second, run.str()));
  EXPECT_FALSE(second.Held());
  EXPECT_TRUE(first.Held()) << "the first copy is not disturbed";
  first.Release();
  EXPECT_TRUE(ClaimSingleStart(second, run.str()));
}

TEST_F(MainWindowTest, ProgramWindowsAreCreatedAndShown) {
  CreateProgramWindows();
  ASSERT_NE(MonthScreen, nullptr);
  EXPECT_FALSE(State.FatalStop);
  EXPECT_TRUE(MonthScreen->Visible());
  EXPECT_EQ(platform::Application()->HintPause(), 1);
  EXPECT_EQ(SchedEdit, nullptr) << "the event editor is made at its first use";
  EXPECT_EQ(BeepMssg, nullptr) << "the flash notice is made at its first flash";
  TSchedEdit* editor = EnsureSchedEdit();
  EXPECT_EQ(EnsureSchedEdit(), editor) << "and then kept";
  MonthScreen->Free();
  EXPECT_EQ(SchedEdit, nullptr);
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST(SecondDataDirCopy, CopiesWholeFilesAndAFailedCopyKeepsTheOldFile) {
  test::TempDir data, second;
  auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; };
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Paths.DataDir = data.str();
  Paths.RemoteDir = second.str();
  write(data / "sched.daf", "new schedule");
  write(second / "SCHED.DAF", "old");
  fs::create_directories(data / "PROJNOTE");
  write(data / "PROJNOTE" / "ACME1.DAN", "note");
  fs::create_directory(data / "ACCT.DAF");  // no file: reading it fails
  write(second / "ACCT.DAF", "old accounts");

  EXPECT_TRUE(CopyFileToSecondDataDir("SCHED.DAF").ok());
  EXPECT_EQ(read(second / "SCHED.DAF"), "new schedule");  // found in either case, replaced whole
  EXPECT_TRUE(CopyFileToSecondDataDir("PROJNOTE/ACME1.DAN").ok());
  EXPECT_EQ(read(second / "PROJNOTE" / "ACME1.DAN"), "note");
  EXPECT_TRUE(CopyFileToSecondDataDir("PAYEE.DAF").ok());  // not in the data directory: skipped
  EXPECT_FALSE(fs::exists(second / "PAYEE.DAF"));

  EXPECT_FALSE(CopyFileToSecondDataDir("ACCT.DAF").ok());
  EXPECT_EQ(read(second / "ACCT.DAF"), "old accounts");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(second.path())) ++entries;
  EXPECT_EQ(entries, 3u) << "no temporary file left behind";

  Paths.DataDir = "";
  Paths.RemoteDir = "";
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST_F(MainWindowTest, WithoutATrayTheTrayOptionsAreOffAndTheWindowStays) {
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB", "/FI"});
  ASSERT_FALSE(State.FatalStop);
  ASSERT_FALSE(platform::TTrayIcon::Available());  // the headless desktop has no tray
  EXPECT_FALSE(Switches.TrayIconOn);
  EXPECT_FALSE(Switches.StartInTray);
  EXPECT_TRUE(w->Visible());
}

TEST_F(MainWindowTest, WithoutATrayAStartOutsideTheTrayTurnsTheIconOffOnceTheWindowIsPainted) {
  WriteOffice();
  platform::ScriptedUi none;
  StartupInput.Args = {"/TU=AB"};
  MonthScreen = platform::CreateForm<TMonthScreen>(nullptr);
  ASSERT_FALSE(State.FatalStop);
  EXPECT_TRUE(Switches.TrayIconOn) << "the desktop's tray is not asked before the window is painted";
  MonthScreen->Show();
  platform::PumpEvents();  // painted
  platform::PumpEvents();  // the turn of the event loop after the paint
  ASSERT_FALSE(platform::TTrayIcon::Available());  // the headless desktop has no tray
  EXPECT_FALSE(Switches.TrayIconOn);
  EXPECT_FALSE(Switches.StartInTray);
  EXPECT_EQ(MonthScreen->TrayIcon, nullptr);
  EXPECT_TRUE(MonthScreen->Visible());
}

TEST_F(MainWindowTest, TrayMenuCaptionsAndTheCalculatorOnItsOwn) {
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  w->TrayIconMenu->OnPopup(w->TrayIconMenu);
  const std::string title = Paths.ProgramTitle.str();
  EXPECT_EQ(w->IconExit->Caption(), GetText(1894) + title);
  EXPECT_EQ(w->iconRestore->Caption(), GetText(1893) + title);
  EXPECT_EQ(w->iconExitMenu->Caption(), GetText(1895));
  EXPECT_EQ(w->iconTabulator->Caption(), GetText(1896));

  int runs = 0;
  bool hiddenMeanwhile = false, standalone = false, tabulatorOff = false;
  // The calculator runs on its own: its total also goes to the main window.
  none.Form("TCalculator", [&](platform::TForm& f) {
    auto& c = static_cast<TCalculator&>(f);
    ++runs;
    hiddenMeanwhile = !w->Visible();
    standalone = c.TransferBtn->Visible();
    tabulatorOff = !w->iconTabulator->Enabled();
    c.CancelBtnClick(&c);
  });
  w->iconTabulator->Click();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_TRUE(standalone);
  EXPECT_TRUE(tabulatorOff);
  EXPECT_TRUE(w->iconTabulator->Enabled());
  EXPECT_TRUE(w->Visible());

  w->iconExitMenu->Click();  // only closes the menu
  EXPECT_TRUE(w->Visible());
  w->IconExit->Click();  // closes without asking
  EXPECT_EQ(MonthScreen == nullptr || !MonthScreen->Visible(), true);
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST_F(MainWindowTest, MenuCaptionsAndVisibilityForUserAndOffice) {
  test::TempDir second;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool noLedgerForAB;
    std::vector<std::pair<const char*, bool>> visible;
  } cases[] = {
      {"employee on the network", {"/TU=AB"}, false,
       {{"FileMake", true}, {"FileCopyMain", false}, {"ToolChangePW", false}, {"ToolOptions", false},
        {"ToolsTimeZoneChange", false}, {"MenuGenLedger", true}, {"MenuSchedLog", true}, {"ViewJobs", false},
        {"FileImportEmail", false}, {"N14", false}, {"FilePalmExportPhone", false}}},
      {"the main user", {"/TU=MU"}, false, {{"ToolsTimeZoneChange", true}}},
      {"view only", {"/TU=AB", "/VO"}, false, {{"FileMake", false}, {"FileEdit", false}, {"EditOldEvent", false}}},
      {"no ledger for this employee", {"/TU=AB"}, true, {{"MenuGenLedger", false}}},
      {"options, job orders, no log button", {"/TU=AB", "/BE", "/UJ", "/LB"}, false,
       {{"ToolOptions", true}, {"N8", true}, {"ToolOptionsBatchHunt", false}, {"ViewJobs", true},
        {"MenuSchedLog", false}}},
      {"second data directory", {"/TU=AB", "/RD=" + second.str()}, false, {{"FileCopyMain", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteOffice([&](TMainConfig& m) {
      m.ProjectTerm = "Assignments-of-the-office";
      if (c.noLedgerForAB) m.EmployeeNoLedger[0] = 1;
    });
    platform::ScriptedUi none;
    TMonthScreen* w = Open(c.args);
    ASSERT_FALSE(State.FatalStop);
    for (const auto& [item, shown] : c.visible) EXPECT_EQ(w->MenuItem(item)->Visible(), shown) << item;
    EXPECT_EQ(w->MenuItem("MainMenuFile")->Caption(), GetText(41));
    EXPECT_EQ(w->MenuItem("FileCopyMain")->Enabled(), c.args.size() == 2 && c.args[1].rfind("/RD=", 0) == 0);
    EXPECT_EQ(w->MenuItem("HelpAbout")->Caption(), GetText(44) + " " + Paths.ProgramTitle.str());
    EXPECT_EQ(w->MenuItem("MainMenuProj")->Caption(), "&Assignments-of-");  // at most 16 characters
    EXPECT_EQ(w->MenuItem("EditMacro")->Caption(), GetText(58).substr(0, 25));
    EXPECT_EQ(w->MenuItem("ViewReport")->Caption(), GetText(67));
    MonthScreen->Free();
    platform::ClearQuitRequest();
    Clean();
    StartupInput.ProgramDir = prog_.str();
    InstallAboutBoxSplash();
  }
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST_F(MainWindowTest, TheTickFollowsTheWindowAndWritesOnlyAfterAChange) {
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  ASSERT_TRUE(MainScreenPainted);
  const int sw = platform::Screen()->Width(), sh = platform::Screen()->Height();
  w->SetBounds(10, 10, 700, 400);
  // A new user's first tick also opens the configuration editor.
  int configShown = 0;
  FormEntries.ConfigEditor = [&] { ++configShown; };
  w->Timer1Timer(nullptr);
  FormEntries.ConfigEditor = nullptr;
  EXPECT_EQ(configShown, int(SetupMode));
  EXPECT_EQ(w->Width(), std::min(sw, 700));  // ScaleX 698 / 640: the width kept, the height in the design proportion
  EXPECT_EQ(PersonalConfig.MainWindowWidth, w->Width());
  const fs::path cfg = prog_ / "CFGAB.DAF";
  ASSERT_TRUE(fs::exists(cfg));
  EXPECT_EQ(test::ReadRecordFile<TPersonalConfig>(cfg).MainWindowWidth, w->Width());
  fs::remove(cfg);
  w->Timer1Timer(nullptr);  // nothing moved: nothing written
  EXPECT_FALSE(fs::exists(cfg));
  (void)sh;
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// The window's picture in each screen state at the size of this screen.
TEST_F(MainWindowTest, RepaintPlacesEachScreenStateAndItsPicture) {
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  const int sw = platform::Screen()->Width(), sh = platform::Screen()->Height();
  for (int state : {0, 1, 2}) {
    SCOPED_TRACE(state);
    PersonalConfig.ScreenState = uint8_t(state);
    PersonalConfig.ShowSideCalendars = 1;
    Layout.DeskLeft = 0;
    Layout.DeskTop = 0;
    Layout.DeskWidth = sw;
    Layout.DeskHeight = sh;
    w->PaintMonth();
    platform::PumpEvents();
    const fs::path png = test::TestImagePath("main-window-state" + std::to_string(state) + "-" + std::to_string(sw) +
                                             "x" + std::to_string(sh) + ".png");
    ASSERT_TRUE(w->SaveFormImage(png.string()));
    if (state == 2) {
      ASSERT_TRUE(w->lastMoClndr->Bitmap()->SaveToFile(
          test::TestImagePath("main-window-small-calendar-" + std::to_string(sw) + "x" + std::to_string(sh) + ".png")
              .string()));
    }
    EXPECT_EQ(w->DailyListBox->Visible(), state > 0);
    EXPECT_EQ(w->PhoneListBox->Visible(), state == 2);
    EXPECT_EQ(w->CellWidth, state == 0 ? 90 : 40);
    EXPECT_EQ(w->CellHeight, state == 2 ? 44 : 58);
    // The frame's top left corner in the grid colour, the toolbar above it.
    platform::TBitmap shot;
    ASSERT_TRUE(shot.LoadFromFile(png.string()));
    EXPECT_EQ(shot.Width(), w->ClientWidth());
    const int fx = platform::RoundHalfEven(ScaleX * 3), fy = platform::RoundHalfEven(Layout.ScaleY * 26);
    EXPECT_EQ(shot.Canvas()->Pixels(fx, fy + 10), platform::TColor(PersonalConfig.GridColor));
    // Every control shown lies inside the window.
    for (const char* name : {"DailyListBox", "memoBox", "PhoneListBox", "TodayBtn", "TopTodayBtn", "UpBtn", "DownBtn",
                             "GoToBtn", "QuickLocate"}) {
      const platform::TControl* c = w->Control(name);
      if (!c->Showing()) continue;
      const platform::TPoint p = c->ClientToScreen({c->Width(), c->Height()});
      const platform::TPoint corner = w->ClientToScreen({w->ClientWidth(), w->ClientHeight()});
      EXPECT_LE(p.X, corner.X) << name;
      EXPECT_LE(p.Y, corner.Y) << name;
    }
    if (state == 0) continue;
    // The hour ruler over the day list: its digits at least at the smallest
    // readable size (they shrank to 2 points on a wide screen), each hour
    // once, left to right.
    platform::TCanvas* canvas = w->MonthScreenImage->Canvas();
    canvas->SetRecording(true);
    w->PaintDayListStrip();
    canvas->SetRecording(false);
    std::vector<platform::TDrawRecord> digits;
    for (const platform::TDrawRecord& r : canvas->Records())
      if (r.Op == platform::TDrawOp::TextOut) digits.push_back(r);
    canvas->ClearRecords();
    ASSERT_EQ(digits.size(), 23u);
    for (size_t i = 0; i < digits.size(); ++i) {
      EXPECT_GE(digits[i].FontSize, SmallestReadableSize()) << digits[i].Text;
      if (i > 0) {
        EXPECT_GT(digits[i].Bounds.Left, digits[i - 1].Bounds.Right) << digits[i].Text;
      }
    }
  }
}

// The same pictures on screens of 800 x 600 and 1920 x 1080: the test runs
// again in a process of its own whose offscreen desktop has that size.
TEST(MainWindowPictures, AtEightHundredAndAtFullHd) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  test::TempDir dir;
  const fs::path images = test::TestImagePath("main-window-sizes.png").parent_path();
  for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(width);
    const fs::path config = dir.path() / ("screen" + std::to_string(width) + ".json");
    WriteFile(config, "{\"screens\":[{\"name\":\"S\",\"x\":0,\"y\":0,\"width\":" + std::to_string(width) +
                          ",\"height\":" + std::to_string(height) +
                          ",\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}");
    const std::string old = getenv("QT_QPA_PLATFORM") != nullptr ? getenv("QT_QPA_PLATFORM") : "";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    test::ChildProcess child(self.string(),
                             {"--gtest_filter=MainWindowTest.RepaintPlacesEachScreenStateAndItsPicture"},
                             (dir.path() / "out.txt").string());
    setenv("QT_QPA_PLATFORM", old.c_str(), 1);
    EXPECT_EQ(child.Wait(), 0) << test::ReadFile(dir.path() / "out.txt");
    for (int state : {0, 1, 2}) {
      const fs::path png = images / ("main-window-state" + std::to_string(state) + "-" + std::to_string(width) +
                                     "x" + std::to_string(height) + ".png");
      platform::TBitmap shot;
      ASSERT_TRUE(shot.LoadFromFile(png.string())) << png;
      EXPECT_GT(shot.Width(), width * 9 / 10);
    }
  }
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// Which menus and buttons the repaint shows or enables, by office, user and
// mode, on the live window.
TEST_F(MainWindowTest, RepaintShowsMenusAndButtonsByUserAndMode) {
  test::TempDir second;
  struct Expect {
    const char* name;
    int visible;  // -1: not checked
    int enabled;
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool noLedgerForAB;
    std::function<void()> then;
    std::vector<Expect> expect;
  } cases[] = {
      {"an employee on the network", {"/TU=AB"}, false, {},
       {{"EditBillFormat", 0, -1}, {"EditAccounts", 0, -1}, {"EditLetter", 0, -1}, {"MsgBtn", 1, -1},
        {"InOutBtn", 1, -1}, {"InterOfficeSend", 1, -1}, {"FileDelete", -1, 0}, {"FileImportSchedLog", -1, 0},
        {"NewBtn", 1, -1}, {"delBtn", 1, -1}, {"FileZip", 1, 1}, {"PrintCheck", -1, 0}}},
      {"the main user", {"/TU=MU"}, false, {},
       {{"EditBillFormat", 1, -1}, {"FileDelete", -1, 1}, {"FileImportSchedLog", -1, 1}, {"MsgBtn", 1, -1}}},
      {"alone, not on a network", {"/TU=MU"}, false, [] { State.OnNetwork = false; },
       {{"MsgBtn", 0, -1}, {"InOutBtn", 0, -1}, {"InterOfficeSend", 0, -1}, {"InterOfficeLocate", 0, -1},
        {"InterOfficeTextDB", 1, -1}}},
      {"view only", {"/TU=AB", "/VO"}, false, {},
       {{"NewBtn", 0, -1}, {"delBtn", 0, -1}, {"phoneListNewBtn", 0, -1}, {"FileMake", 0, -1},
        {"EditDeleteTag", 0, -1}, {"N2", 0, -1}, {"EditMoveEvents", 0, -1}, {"FileIncExp", 0, -1},
        {"WeekBtn", 1, -1}}},
      {"the work clock for an employee", {"/TU=AB"}, false, [] { EditorOpener.WorkClockView = true; },
       {{"FileZip", 0, -1}, {"NewBtn", 0, -1}}},
      {"the work clock for the main user", {"/TU=MU"}, false, [] { EditorOpener.WorkClockView = true; },
       {{"FileZip", 1, -1}, {"NewBtn", 1, -1}}},
      {"the ledger in the split state", {"/TU=AB"}, false,
       [] {
         State.LogMode = true;
         GenLedgerMode = true;
         PersonalConfig.ScreenState = 1;
       },
       {{"PrintCheck", -1, 1}, {"delBtn", 0, -1}, {"EditDeleteTag", 0, -1}, {"FileZip", -1, 0},
        {"EmpFreeTimeBtn", 0, -1}, {"DailyListBox", 1, -1}, {"SearchFreeTime", 1, 1}}},
      {"the schedule in the split state", {"/TU=AB"}, false, [] { PersonalConfig.ScreenState = 1; },
       {{"EmpFreeTimeBtn", 1, -1}, {"DetailBtn", 0, -1}, {"PartitionBtn", 0, -1}}},
      {"no ledger for this employee", {"/TU=AB"}, true, {}, {{"EditAccounts", 0, -1}, {"MenuGenLedger", 0, -1}}},
      {"a second data directory not in use", {"/TU=AB", "/RD=" + second.str()}, false,
       [] { State.InSecondDataDir = false; },
       {{"FileArchive", -1, 0}, {"FileBuild", -1, 0}, {"EditPlan", -1, 0}, {"FileTemplate", -1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteOffice([&](TMainConfig& m) {
      if (c.noLedgerForAB) m.EmployeeNoLedger[0] = 1;
    });
    platform::ScriptedUi none;
    TMonthScreen* w = Open(c.args);
    ASSERT_FALSE(State.FatalStop);
    if (c.then) c.then();
    w->PaintMonth();
    for (const Expect& e : c.expect) {
      bool visible = false, enabled = false;
      if (platform::TMenuItem* item = w->MenuBar->Items()->Find(e.name)) {
        visible = item->Visible();
        enabled = item->Enabled();
      } else {
        visible = w->Control(e.name)->Visible();
        enabled = w->Control(e.name)->Enabled();
      }
      if (e.visible >= 0) {
        EXPECT_EQ(visible, e.visible == 1) << e.name;
      }
      if (e.enabled >= 0) {
        EXPECT_EQ(enabled, e.enabled == 1) << e.name;
      }
    }
    const bool mainUser = State.CurrentUserInitials.str() == "MU";
    const bool restricted = Switches.ReadOnlyUser || (EditorOpener.WorkClockView && !mainUser);
    EXPECT_EQ(w->DailyListBox->PopupMenu() == nullptr, restricted);
    MonthScreen->Free();
    platform::ClearQuitRequest();
    EditorOpener = TEditorOpener{};
    Pointer = TPointerState{};
    GenLedgerMode = false;
    Clean();
    StartupInput.ProgramDir = prog_.str();
    InstallAboutBoxSplash();
  }
}

// Below 640 pixels the window takes the compact control set; back at full
// size the menus return and the forms made for the compact window are made
// again.
TEST_F(MainWindowTest, CompactWindowAndBack) {
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  PersonalConfig.ScreenState = 2;
  w->SetBounds(10, 10, 600, 450);
  // A new user's first tick also opens the configuration editor.
  int configShown = 0;
  FormEntries.ConfigEditor = [&] { ++configShown; };
  w->Timer1Timer(nullptr);
  FormEntries.ConfigEditor = nullptr;
  EXPECT_EQ(configShown, int(SetupMode));
  ASSERT_TRUE(State.CompactMode);
  EXPECT_EQ(PersonalConfig.ScreenState, 1) << "the compact window shows the day list";
  EXPECT_EQ(w->Width(), 600);
  for (const char* name : {"MainMenuFile", "MainMenuHelp", "MenuSchedLog"})
    EXPECT_FALSE(w->MenuItem(name)->Visible()) << name;
  for (const char* name : {"WeekBtn", "NewBtn", "HuntBtn", "memoBox", "TodayBtn", "WatchBtn", "FullScrnClndrBtn",
                           "TimeBox", "TopTimeLbl"})
    EXPECT_FALSE(w->Control(name)->Visible()) << name;
  for (const char* name : {"ExitBtn", "leftBtn", "GoToBtn", "TopTodayBtn", "DayBtn", "DailyListBox"})
    EXPECT_TRUE(w->Control(name)->Visible()) << name;
  EXPECT_EQ(w->ExitBtn->Left(), 600 - 30);
  EXPECT_EQ(w->TopTodayBtn->Caption(), "15Mar");
  EXPECT_EQ(w->ExitBtn->Hint(), GetText(1894));
  const fs::path png = test::TestImagePath("main-window-compact-600x450.png");
  ASSERT_TRUE(w->SaveFormImage(png.string()));
  EXPECT_EQ(w->FormsRecreated, 0);

  w->SetBounds(10, 10, 800, 600);
  w->Timer1Timer(nullptr);
  ASSERT_FALSE(State.CompactMode);
  EXPECT_TRUE(w->MenuItem("MainMenuFile")->Visible());
  EXPECT_FALSE(w->ExitBtn->Visible());
  EXPECT_FALSE(w->leftBtn->Visible());
  EXPECT_TRUE(w->WeekBtn->Visible());
  EXPECT_EQ(w->FormsRecreated, 1);
  w->PaintMonth();
  EXPECT_EQ(w->FormsRecreated, 1) << "only the first repaint after the compact window";
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

// The memo pane: filled from the user's memo file by the repaint, an edit in
// progress kept across repaints, and saved as the window closes.
TEST_F(MainWindowTest, MemoIsLoadedKeptAcrossRepaintsAndSavedOnClose) {
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  const fs::path memo = prog_ / "MEMOAB.DAF";
  ASSERT_EQ(w->Memo->Lines()->Count(), 1);
  EXPECT_EQ(w->Memo->Lines()->Strings(0), GetText(570)) << "no memo file yet";

  WriteFile(memo, "Call the printer man\r\nOrder paper\r\n");
  w->PaintMonth();
  ASSERT_EQ(w->Memo->Lines()->Count(), 2);
  EXPECT_EQ(w->Memo->Lines()->Strings(1), "Order paper");

  // Typing in the memo, then a repaint of the timer: the typing stays.
  w->Memo->SetFocus();
  w->Memo->Lines()->Add("Pay the rent");
  w->Memo->SetModified(true);
  w->PaintMonth();
  EXPECT_EQ(w->Memo->Lines()->Count(), 3);

  // The repaint left the memo: closing saves it without asking.
  w->Close();
  EXPECT_EQ(test::ReadFile(memo), "Call the printer man\r\nOrder paper\r\nPay the rent\r\n");
}

TEST_F(MainWindowTest, MemoEditNotSavedIsPutBackFromTheFileOrKept) {
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  const fs::path memo = prog_ / "MEMOAB.DAF";
  WriteFile(memo, "Saved line\r\n");
  w->PaintMonth();
  w->Memo->SetFocus();
  w->Memo->Lines()->Add("Typed line");
  w->Memo->SetModified(true);
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);  // save
    w->SaveMemo();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0], GetText(1888));
    EXPECT_EQ(test::ReadFile(memo), "Saved line\r\nTyped line\r\n");
  }
  WriteFile(memo, "Saved line\r\n");
  w->Memo->SetModified(true);
  {
    test::MessageBoxes boxes;
    boxes.Answer(2);  // do not save ...
    boxes.Answer(2);  // ... and keep the typing in the pane
    w->SaveMemo();
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1], GetText(782));
    EXPECT_EQ(w->Memo->Lines()->Count(), 2);
    EXPECT_EQ(test::ReadFile(memo), "Saved line\r\n");
  }
  test::MessageBoxes boxes;
  boxes.Answer(2);  // do not save ...
  boxes.Answer(1);  // ... and put back the saved text
  w->SaveMemo();
  ASSERT_EQ(w->Memo->Lines()->Count(), 1);
  EXPECT_EQ(w->Memo->Lines()->Strings(0), "Saved line");
  EXPECT_FALSE(w->Memo->Modified());
}

// An end request from outside asks nothing: a memo still being typed is
// saved.
TEST_F(MainWindowTest, EndRequestSavesTheMemoBeingTypedWithoutAsking) {
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  w->Memo->SetFocus();
  w->Memo->Lines()->Clear();
  w->Memo->Lines()->Add("Typed line");
  w->Memo->SetModified(true);
  ASSERT_FALSE(w->MemoExitDone);
  w->CloseWithoutQuestions();
  EXPECT_TRUE(none.Shown().empty());
  EXPECT_EQ(test::ReadFile(prog_ / "MEMOAB.DAF"), "Typed line\r\n");
}

// Ctrl+Alt+F10 / F12 never reach a program on most desktops: Ctrl+Shift does
// the same.
TEST_F(MainWindowTest, SecondDirectoryMergeKeyWithCtrlShiftOrCtrlAlt) {
  test::TempDir second;
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB", "/RD=" + second.str()});
  ASSERT_FALSE(State.FatalStop);
  struct Case {
    platform::TShiftState shift;
    bool merges;
  } cases[] = {
      {{platform::ssCtrl, platform::ssShift}, true},
      {{platform::ssCtrl, platform::ssAlt}, true},
      {{platform::ssCtrl}, false},
      {{platform::ssCtrl, platform::ssAlt, platform::ssShift}, false},
      {{platform::ssShift}, false},
  };
  for (const Case& c : cases) {
    Switches.SyncSecondDirPending = false;
    Switches.ReindexAfterSync = false;
    uint16_t key = platform::VK_F10;
    w->FormKeyDown(w, key, c.shift);
    EXPECT_EQ(Switches.SyncSecondDirPending, c.merges);
    EXPECT_EQ(Switches.ReindexAfterSync, c.merges);
    EXPECT_EQ(key == 0, c.merges);
  }
}

TEST_F(MainWindowTest, BackupKeyWithCtrlShiftBacksUpAllFilesAndSaysSo) {
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  test::MessageBoxes boxes;
  boxes.Answer(1);
  uint16_t key = platform::VK_F12;
  w->FormKeyDown(w, key, {platform::ssCtrl, platform::ssShift});
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0], GetText(1863));
  EXPECT_EQ(key, 0);

  // A copy that fails: the run is not called done; the file and the cause
  // are named.
  BackupCopyFile = [](std::string_view from, std::string_view to) {
    if (from.ends_with("/SCHED.DAF")) return platform::IoStatus::FromErrno(ENOSPC);
    return platform::CopyFileAtomic(from, to);
  };
  boxes.Answer(1);  // the failed copy
  boxes.Answer(1);  // the run
  key = platform::VK_F12;
  w->FormKeyDown(w, key, {platform::ssCtrl, platform::ssShift});
  BackupCopyFile = [](std::string_view from, std::string_view to) { return platform::CopyFileAtomic(from, to); };
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[2], GetText(3099) + "SCHED.DAF - " + GetText(3081));
}

}  // namespace
}  // namespace calvenor

namespace calvenor {
namespace {

TEST_F(MainWindowTest, ScreenStateButtonsSwitchRepaintAndStore) {
  WriteOffice();
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  // The day list picks several lines for a copy, cut or move from the start.
  EXPECT_TRUE(w->DailyListBox->MultiSelect());
  const fs::path cfg = prog_ / "CFGAB.DAF";
  PersonalConfig.ScreenState = 0;
  w->PaintMonth();
  EXPECT_FALSE(w->FullScrnClndrBtn->Enabled());
  EXPECT_TRUE(w->SpltScrnClndrBtn->Enabled());

  w->PhonBookClndrBtn->Click();  // from the full month: the phone list
  EXPECT_EQ(PersonalConfig.ScreenState, 2);
  EXPECT_TRUE(w->PhoneListBox->Visible());
  EXPECT_EQ(test::ReadRecordFile<TPersonalConfig>(cfg).ScreenState, 2);
  w->PhonBookClndrBtn->Click();  // toggles back to the day list
  EXPECT_EQ(PersonalConfig.ScreenState, 1);
  EXPECT_FALSE(w->PhoneListBox->Visible());
  w->PhonBookClndrBtn->Click();
  w->FullScrnClndrBtn->Click();
  EXPECT_EQ(PersonalConfig.ScreenState, 0);
  EXPECT_FALSE(w->DailyListBox->Visible());
  EXPECT_FALSE(w->EmpFreeTimeBtn->Visible());
  w->SpltScrnClndrBtn->Click();  // back to the split state used last
  EXPECT_EQ(PersonalConfig.ScreenState, 2);
  EXPECT_TRUE(w->EmpFreeTimeBtn->Visible());
  EXPECT_TRUE(w->FullScrnClndrBtn->Enabled());
  EXPECT_FALSE(w->SpltScrnClndrBtn->Enabled());

  // The free-time display: the list unsorted and single-select while on.
  w->EmpFreeTimeBtn->Click();
  EXPECT_EQ(PersonalConfig.FreeTimeMode, 1);
  EXPECT_FALSE(w->DailyListBox->Sorted());
  EXPECT_TRUE(w->DetailBtn->Visible());
  EXPECT_FALSE(w->EmpFreeTimeBtn->Visible());
  EXPECT_EQ(w->MenuItem("SearchFreeTime")->Caption(), GetText(1692));
  w->DetailBtn->Click();
  EXPECT_EQ(PersonalConfig.FreeTimeMode, 0);
  // The day's items are filled in again, in their order (the fill hands the
  // box its lines sorted).
  EXPECT_TRUE(w->DailyListBox->MultiSelect());

  // Three presses of the partition button: back to no partition.
  PersonalConfig.PartitionChanged = 0;
  for (int i = 0; i < 3; ++i) w->PartitionBtn->Click();
  EXPECT_EQ(PersonalConfig.PartitionChanged, 0);

  // The side calendars on and off, stored.
  PersonalConfig.ShowSideCalendars = 0;
  w->smClndrBtn->Click();
  EXPECT_EQ(PersonalConfig.ShowSideCalendars, 1);
  EXPECT_TRUE(w->lastMoClndr->Visible());
  EXPECT_EQ(w->smClndrBtn->Hint(), GetText(1792));
  EXPECT_EQ(test::ReadRecordFile<TPersonalConfig>(cfg).ShowSideCalendars, 1);
  w->smClndrBtn->Click();
  EXPECT_FALSE(w->lastMoClndr->Visible());
  EXPECT_FALSE(w->nextMoClndr->Visible());
  EXPECT_EQ(w->smClndrBtn->Hint(), GetText(1791));

  // The day button outside the compact window opens the day screen.
  int opened = 0;
  FormEntries.DayScreen = [&](const TDayScreenRequest& r) {
    ++opened;
    EXPECT_EQ(r.CommandKey, 13);
    return TDayScreenResult{};
  };
  w->DayBtn->Click();
  FormEntries.DayScreen = nullptr;
  EXPECT_EQ(opened, 1);

  // The default window place: 642 stored, 640 as the desk.
  w->MenuItem("toolsWindowLocation")->Click();
  EXPECT_EQ(PersonalConfig.MainWindowWidth, 642);
  EXPECT_EQ(Layout.DeskWidth, 640);
  EXPECT_EQ(w->Width(), 642);
}

TEST_F(MainWindowTest, WithoutEmployeesTheFreeTimeButtonsStayHidden) {
  WriteOffice([](TMainConfig& m) {
    m.EmployeeInitials[0] = "";
    m.EmployeeInitials[1] = "";
  });
  platform::ScriptedUi none;
  TMonthScreen* w = Open({"/TU=MU"});
  ASSERT_FALSE(State.FatalStop);
  for (platform::TSpeedButton* b : {w->FullScrnClndrBtn, w->SpltScrnClndrBtn, w->PhonBookClndrBtn}) {
    if (b->Enabled()) b->Click();
    EXPECT_FALSE(w->EmpFreeTimeBtn->Visible());
    EXPECT_FALSE(w->DetailBtn->Visible());
    EXPECT_FALSE(w->MenuItem("SearchFreeTime")->Visible());
  }
}

// The program itself, started where nobody can answer (the offscreen
// platform: its message boxes take their default answer, its timers tick
// only by hand), ends after a start that cannot go on, with a code that says
// so, instead of running on without a window to work in.
TEST(ProgramStart, AStartThatCannotGoOnEndsTheProgram) {
  test::TempDir dir;
  const fs::path notADirectory = dir / "not-a-directory";
  WriteFile(notADirectory, "x");
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    const fs::path own = dir / name;
    fs::create_directories(own);
    fs::permissions(own, fs::perms::owner_all);
    saved.emplace_back(name, getenv(name) != nullptr ? getenv(name) : "");
    setenv(name, own.c_str(), 1);
  }
  test::ChildProcess program((test::BinaryDir() / "calvenor").string(), {"/MD=" + notADirectory.string()}, 60000);
  for (const auto& [name, value] : saved) {
    if (value.empty()) unsetenv(name.c_str());
    else setenv(name.c_str(), value.c_str(), 1);
  }
  (void)program.Lines();  // until it ends, or a minute without a word
  program.Kill();         // one still running fails below
  EXPECT_EQ(program.Wait(), 1);
}

}  // namespace
}  // namespace calvenor
