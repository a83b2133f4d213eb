#include "core/startup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/holidays.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/password.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/rebuild.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/station.h"
#include "platform/keys.h"
#include "platform/userdirs.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/fixtures/recurfixtures.h"
#include "tests/support/filebytes.h"
#include "tests/support/filefaults.h"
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
using platform::TForm;
using test::ReadFile;
using test::ReadRecordFile;
using test::WriteFile;
using test::WriteRecordFile;

// The names in a directory, sorted.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TPWDlg& Dlg(TForm& f) { return static_cast<TPWDlg&>(f); }

void Enter(TPWDlg& d, const std::string& typed) {
  platform::SimulateTyping(d.PasWrd, typed);
  platform::SimulateKey(d.PasWrd, platform::VK_RETURN);
}

// A program directory holding the installed files (the texts, the holiday
// tables and the icon, as the build copies them beside the program), which
// is also the data directory unless a test says otherwise, on Friday
// 15 March 2024 at 10:00. The start's services of the folders above record
// their calls.
class StartupTest : public testing::Test {
 protected:
  void SetUp() override { Restart(); }

  // A fresh program directory and shared state, as for a new start.
  void Restart() {
    for (const auto& e : fs::directory_iterator(prog_.path())) fs::remove_all(e.path());
    test::InstallProgramFiles(prog_.path());
    platform::SetTestClock({2024, 3, 15, 10, 0, 0, 0});
    today_ = DayNumberOfDate(2024, 3, 15);
    Clean();
    calls_.clear();
    StartupInput.ProgramDir = prog_.str();
    StartupServices.ShowSplash = [this] { calls_.push_back("splash"); };
    StartupServices.BuildRecurTable = [this] { calls_.push_back("recur"); };
    StartupServices.EarlyMorningStuff = [this] { calls_.push_back("first start of day"); };
    StartupServices.UpdateAlarmList = [this] { calls_.push_back("alarms"); };
    StartupServices.InitHuntParams = [this] { calls_.push_back("hunt"); };
    probes_ = 0;
    ModemPortProbe = [this](int) {
      ++probes_;
      return false;
    };
  }

  void TearDown() override {
    Clean();
    platform::ClearTestClock();
    SetLockWaitUi(nullptr);
  }

  void Clean() {
    test::ClearStartupState();
    StoredMainUserInitials.clear();
    HebrewYearsLoaded = 0;
    HebrewTypesLoaded = 0;
    LockBusy = 0;
  }

  // Writes the office's configuration into `dir`: the defaults, changed by
  // `change`.
  void WriteOffice(const fs::path& dir, const std::function<void(TMainConfig&)>& change) {
    ASSERT_TRUE(LoadTexts(prog_ / "NOTICES.TXT"));
    State.Today = today_;
    InitMainConfig();
    MainConfig.LastDayUsed = int16_t(today_);
    change(MainConfig);
    WriteRecordFile(dir / "CFGMAIN.DAF", MainConfig);
    MainConfig = TMainConfig{};
  }

  // An office with employees AB (slot 1) and CD (slot 2) and the main user
  // MU, who is not an employee.
  void WriteStandardOffice() {
    WriteOffice(prog_.path(), [](TMainConfig& c) {
      c.EmployeeInitials[0] = "AB";
      c.EmployeeInitials[1] = "CD";
      c.MainUserInitials = "MU";
    });
  }

  void Start(std::vector<std::string> args = {}) {
    StartupInput.Args = std::move(args);
    ProgramStartup();
  }

  TMainConfig StoredOffice(const fs::path& dir) { return ReadRecordFile<TMainConfig>(dir / "CFGMAIN.DAF"); }

  test::TempDir prog_;
  int today_ = 0;
  std::vector<std::string> calls_;
  int probes_ = 0;
};

TEST_F(StartupTest, FirstStartOnAnEmptyDataDirectoryMakesTheOfficesFiles) {
  Start();
  ASSERT_FALSE(State.FatalStop);
  const fs::path dir = prog_.path();

  // Directories and paths.
  EXPECT_EQ(Paths.ProgramDir.str(), prog_.str());
  EXPECT_EQ(Paths.DataDir.str(), prog_.str());
  EXPECT_EQ(Paths.BackupDir.str(), (dir / "BACKUP").string());
  EXPECT_EQ(Paths.TextsPath.str(), (dir / "NOTICES.TXT").string());
  EXPECT_EQ(Paths.ProgramTitle.str(), "Calvenor");
  EXPECT_EQ(Paths.PictureDir.str(), prog_.str());
  for (const char* sub : {"PROJPLAN", "PROJNOTE", "BULLETIN"}) EXPECT_TRUE(fs::is_directory(dir / sub)) << sub;

  // The configuration records, new, with this program's version.
  ASSERT_EQ(fs::file_size(dir / "CFGMAIN.DAF"), TMainConfig::kSize);
  const TMainConfig office = StoredOffice(dir);
  EXPECT_EQ(office.ProgramVersion.value(), Real48(kProgramVersion).value());
  EXPECT_EQ(office.CreatedDay, today_);
  EXPECT_EQ(fs::file_size(dir / "CFG.DAF"), TPersonalConfig::kSize);

  // The card files with their empty card 0.
  for (const char* base : {"PROJ", "PHONBOOK", "PAYEE"}) {
    SCOPED_TRACE(base);
    EXPECT_EQ(fs::file_size(dir / (std::string(base) + ".DAF")), TCardRecord::kSize);
    EXPECT_EQ(fs::file_size(dir / (std::string(base) + ".DAI")), TCardIndexEntry::kSize);
    EXPECT_EQ(fs::file_size(dir / (std::string(base) + ".DAE")), TCardNameEntry::kSize);
  }

  // The schedule, this month's log and the logs of the last 300 days every
  // 28 days, each set whole.
  std::vector<std::string> sets = {"SCHED", "MAR24LOG"};
  for (int d = today_ - 300; d < today_; d += 28) sets.push_back(LogFileStem(YearOf(d), MonthOf(d)) + "LOG");
  EXPECT_EQ(sets[2], "MAY23LOG");
  for (const std::string& set : sets) {
    SCOPED_TRACE(set);
    for (const char* ext : {".DAF", ".DAI", ".DAE", ".DAQ"}) EXPECT_TRUE(fs::exists(dir / (set + ext))) << ext;
    EXPECT_EQ(fs::file_size(dir / (set + ".DAF")), size_t(kCalRecordSize));
  }
  std::vector<std::string> logs;
  for (const std::string& name : Names(dir))
    if (name.size() == 12 && name.substr(5) == "LOG.DAF") logs.push_back(name);
  EXPECT_EQ(logs.size(), 11u) << "no log made beyond those";

  // The screen maps: 256 blank lines.
  std::string blank(51, '\0');
  blank[0] = 19;
  blank.replace(1, 19, "             000000");
  for (const char* map : {"MB.", "WB."}) {
    const std::string bytes = ReadFile(dir / map);
    ASSERT_EQ(bytes.size(), 256u * 51u) << map;
    EXPECT_EQ(bytes.substr(0, 51), blank);
    EXPECT_EQ(bytes.substr(255 * 51), blank);
  }

  // What the start leaves for the windows.
  EXPECT_EQ(State.Today, today_);
  EXPECT_EQ(State.SelectedDay, today_);
  EXPECT_FALSE(State.LogMode);
  EXPECT_FALSE(State.OnNetwork);
  EXPECT_TRUE(State.LockSweepDue);
  EXPECT_EQ(State.CurrentUserSlot, 0);
  EXPECT_EQ(State.DecimalSep, '.');
  EXPECT_EQ(State.CurrencySymbol, GetText(36)[0]);
  EXPECT_EQ(State.ExpenseLetter, GetText(787)[0]);
  EXPECT_EQ(State.IncomeLetter, GetText(786)[0]);
  EXPECT_EQ(Tables.MonthNames[0].str(), GetText(184));
  EXPECT_EQ(Tables.MonthAbbrevs[11].str(), GetText(195).substr(0, 3));
  EXPECT_EQ(Tables.DayNames[6].str(), GetText(183));
  EXPECT_EQ(Tables.EventTypeNames[etAppointment - 1].str(), GetText(130));
  EXPECT_EQ(Tables.EventTypeNames[etTime - 1].str(), GetText(204));
  EXPECT_EQ(Tables.EventTypeNames[etWorkClock - 1].str(), GetText(103));
  EXPECT_EQ(Tables.EventTypeNames[etMeeting - 1].str(), MainConfig.EventTypeName2.str());
  EXPECT_EQ(Tables.QuarterHours[5], 115);
  EXPECT_FALSE(Records.WorkstationInfo.MachineIdentity.empty());
  EXPECT_TRUE(Switches.PrintMenusOn);
  EXPECT_EQ(Records.ProjReportParams.PayDate, today_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"splash", "recur", "first start of day", "alarms", "hunt"}));
  EXPECT_EQ(probes_, 0) << "no modem probe at start";
}

// A start that is not the day's first finds what a killed omit left: its
// staging copy of the schedule (as large as the schedule) is removed, and
// the schedule's index left from the longer file it was compacted from is
// built anew, so that the calendar shows every event.
TEST_F(StartupTest, AStartRemovesTheStagingFileOfAKilledRunAndRebuildsAnIndexThatDoesNotFit) {
  WriteOffice(prog_.path(), [](TMainConfig&) {});
  TPersonalConfig mine;
  mine.LastDayUsed = int16_t(today_);
  WriteRecordFile(prog_ / "CFG.DAF", mine);
  // The schedule: 20 events, then compacted to 12 with the old companions
  // left beside it.
  std::vector<TEventRecord> events;
  for (int i = 0; i < 20; ++i) {
    TEventRecord rec;
    ClearEventRecord(rec);
    rec.BeginDate = rec.EndDate = int16_t(today_ + i);
    rec.Description[0] = "Event " + std::to_string(i);
    events.push_back(rec);
  }
  const std::string sched = (prog_ / "SCHED.DAF").string();
  ASSERT_TRUE(test::WriteScheduleRecords(sched, events, today_));
  fs::resize_file(sched, 13 * kCalRecordSize);
  // A staging copy of a copy of the program that has ended.
  const pid_t child = fork();
  if (child == 0) {
    const std::string staged = platform::ProcessTempPath((prog_ / ".~SCHED.DAF.1").string());
    platform::File f;
    if (f.Create(staged).ok()) (void)f.Append(std::string(20 * kCalRecordSize, 'r'));
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const auto leftovers = [&] {
    int n = 0;
    for (const std::string& name : Names(prog_.path())) n += name.back() == '~' ? 1 : 0;
    return n;
  };
  ASSERT_EQ(leftovers(), 1);
  std::vector<std::string> shown;
  std::deque<int> answers;
  test::AnswerMessageBoxes(answers, shown, test::Unanswered::kDefaultButton);
  Start();
  DialogHandler = nullptr;
  ASSERT_FALSE(State.FatalStop);
  EXPECT_EQ(leftovers(), 0);
  EXPECT_EQ(test::CalSetDisagreements(sched), std::vector<std::string>{});
  EXPECT_EQ(fs::file_size(CalCompanionPath(sched, "DAQ")), 13 * TQuickRecord::kSize);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], GetText(1912) + sched + GetText(1913));
}

TEST_F(StartupTest, SecondStartOfTheDayRunsNoFirstStartWork) {
  WriteOffice(prog_.path(), [](TMainConfig&) {});
  TPersonalConfig mine;
  mine.LastDayUsed = int16_t(today_);
  WriteRecordFile(prog_ / "CFG.DAF", mine);
  Start();
  ASSERT_FALSE(State.FatalStop);
  EXPECT_FALSE(State.LockSweepDue);
  EXPECT_EQ(calls_, (std::vector<std::string>{"splash", "recur", "alarms", "hunt"}));
  // Not a new configuration: no logs of the past months are made.
  EXPECT_FALSE(fs::exists(prog_ / "FEB24LOG.DAF"));
  EXPECT_TRUE(fs::exists(prog_ / "MAR24LOG.DAF"));
}

TEST_F(StartupTest, FirstStartOfDayStandInNotesThatItIsDue) {
  StartupServices.EarlyMorningStuff = TStartupServices{}.EarlyMorningStuff;
  const std::string log = TraceLogPath();
  const size_t before = fs::exists(log) ? fs::file_size(log) : 0;
  Start();
  ASSERT_FALSE(State.FatalStop);
  EXPECT_NE(ReadFile(log).substr(before).find("first start of day pending"), std::string::npos);
}

TEST_F(StartupTest, DataDirectorySwitchKeepsTheProgramFilesWhereTheyAre) {
  test::TempDir data;
  const std::vector<std::string> programFiles = Names(prog_.path());
  Start({"/MD=" + data.str()});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_EQ(Paths.DataDir.str(), data.str());
  EXPECT_EQ(Paths.BackupDir.str(), data.str() + "/BACKUP");
  EXPECT_EQ(Paths.SchedPath.str(), data.str() + "/SCHED.DAF");
  EXPECT_EQ(Paths.TextsPath.str(), (prog_ / "NOTICES.TXT").string());
  EXPECT_GT(HebrewYearsLoaded, 0) << "holiday tables from the program directory";
  EXPECT_EQ(Names(prog_.path()), programFiles) << "nothing made in the program directory";
  for (const char* name : {"CFGMAIN.DAF", "CFG.DAF", "SCHED.DAF", "MAR24LOG.DAF", "PROJ.DAF", "MB."})
    EXPECT_TRUE(fs::exists(data.path() / name)) << name;
}

TEST_F(StartupTest, MissingTextsFileStopsTheStartBeforeAnyFileIsMade) {
  fs::remove(prog_ / "NOTICES.TXT");
  const std::vector<std::string> before = Names(prog_.path());
  test::TestUi ui;
  ui.Message(platform::mrOk, "NOTICES.TXT file is missing, this program will abort.");
  Start();
  EXPECT_TRUE(State.FatalStop);
  ASSERT_EQ(ui.Shown().size(), 1u);
  EXPECT_EQ(ui.Shown()[0].Text, "Because the " + prog_.str() +
                                    "/NOTICES.TXT file is missing, this program will abort.  "
                                    "Always start this program from the shorcut created during setup.");
  EXPECT_EQ(Names(prog_.path()), before);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(StartupTest, InstalledFilesAreFoundInAnyCase) {
  fs::rename(prog_ / "NOTICES.TXT", prog_ / "notices.txt");
  fs::rename(prog_ / "JWYEAR.LBF", prog_ / "jwyear.lbf");
  Start();
  ASSERT_FALSE(State.FatalStop);
  EXPECT_EQ(Paths.TextsPath.str(), (prog_ / "notices.txt").string());
  EXPECT_GT(HebrewYearsLoaded, 0);
}

TEST_F(StartupTest, AProgramDirectoryWithAnAccentedNameIsUsed) {
  // On disk the name is UTF-8; inside the program it is Windows-1252.
  const fs::path office = prog_ / "B\u00fcro";
  fs::create_directory(office);
  test::InstallProgramFiles(office);
  test::TempDir data;
  StartupInput.ProgramDir = prog_.str() + "/B\xFCro";
  Start({"/MD=" + data.str()});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_EQ(Paths.TextsPath.str(), prog_.str() + "/B\xFCro/NOTICES.TXT");
  EXPECT_FALSE(TextList.empty());
  EXPECT_GT(HebrewYearsLoaded, 0);
}

TEST_F(StartupTest, MissingHolidayTablesDoNotStopTheStart) {
  fs::remove(prog_ / "JWYEAR.LBF");
  fs::remove(prog_ / "JWTYPE.LBF");
  Start();
  EXPECT_FALSE(State.FatalStop);
  EXPECT_EQ(HebrewYearsLoaded, 0);
  EXPECT_EQ(HebrewTypesLoaded, 0);
  EXPECT_EQ(Tables.IslamicYearStarts[0] != 0, true);
}

TEST_F(StartupTest, UnknownSwitchesAndValuesTooLongAreLeftOut) {
  Start({"/XQZ", "/QQ=1", "/AN=" + std::string(300, 'y'), "/EL=99999999999"});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_EQ(Paths.DataDir.str(), prog_.str());
  EXPECT_LE(Paths.TitleSuffix.size(), 80u);
  EXPECT_TRUE(fs::exists(prog_ / "CFGMAIN.DAF"));
}

// A data directory deep in a share is used as it is given.
TEST_F(StartupTest, ALongDataDirectoryIsUsedWhole) {
  test::TempDir root_;
  std::string deep = root_.str();
  while (deep.size() < 145) deep += "/" + std::string(std::min<size_t>(30, 145 - deep.size() - 1), 'd');
  ASSERT_EQ(deep.size(), 145u);
  Start({"/MD=" + deep});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_EQ(Paths.DataDir.str(), deep);
  EXPECT_EQ(Paths.SchedPath.str(), deep + "/SCHED.DAF");
  EXPECT_TRUE(fs::exists(fs::path(deep) / "CFGMAIN.DAF"));
  EXPECT_TRUE(fs::is_directory(fs::path(deep) / "PROJPLAN"));
  EXPECT_FALSE(fs::exists(prog_ / "CFGMAIN.DAF"));
}

// A data directory that was asked for and cannot be used stops the start
// with a message naming it, and no file is made anywhere: the office never
// goes on in another directory.
TEST_F(StartupTest, ADataDirectoryThatCannotBeUsedStopsTheStart) {
  test::TempDir root_;
  fs::create_directories(root_ / "ro");
  std::ofstream(root_ / "plainfile") << "x";
  struct Case {
    const char* what;
    std::string dir;
  } cases[] = {
      {"too long for the switch", root_.str() + "/" + std::string(300, 'x')},
      {"a part longer than a file name", root_.str() + "/" + std::string(256, 'x')},
      {"characters the program cannot hold", root_.str() + "/\xE6\x97\xA5"},
      {"a file, not a directory", root_.str() + "/plainfile"},
      {"below a file", root_.str() + "/plainfile/sub"},
  };
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& root : {prog_.path(), root_.path()})
      for (const auto& e : fs::recursive_directory_iterator(root)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    test::MessageBoxes boxes;
    boxes.Answer(1);
    Start({"/MD=" + c.dir});
    EXPECT_TRUE(State.FatalStop);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The message names the directory (a long one as far as a message box goes).
    EXPECT_EQ(boxes.Shown()[0].substr(0, GetText(1906).size() + 20),
              GetText(1906) + platform::Utf8ToCp1252(c.dir).substr(0, 20));
    EXPECT_EQ(listing(), before);
  }
}

// A data directory the system will not let this program write in (a drive
// mounted read-only, a directory of another user, a full disk, a drive gone)
// stops the start with one message naming the directory and why.
TEST_F(StartupTest, ADataDirectoryThatCannotBeWrittenIsToldWithItsCause) {
  test::TempDir office;
  const struct {
    int error;
    int cause;
  } cases[] = {{EROFS, 3083}, {EACCES, 3082}, {ENOSPC, 3081}, {ENOTCONN, 3084}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    Restart();
    test::MessageBoxes boxes;
    boxes.Answer(1);
    test::FileFaults faults;
    platform::SetFileFaultHook([&](platform::FileOp op, std::string_view path) {
      return op == platform::FileOp::kOpen && path.starts_with(office.str()) ? c.error : 0;
    });
    Start({"/MD=" + office.str()});
    faults.Clear();
    EXPECT_TRUE(State.FatalStop);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0], GetText(1906) + office.str() + "\r" + GetText(c.cause) + ".");
    EXPECT_TRUE(fs::is_empty(office.path()));
  }
}

TEST_F(StartupTest, SignInAcceptsEmployeesAndTheMainUserAndRefusesOthers) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* typed;  // nullptr: no sign-in dialog
    bool refused;
    int slot;
  };
  const Case cases[] = {
      {"an employee signs in", {}, "ab", false, 1},
      {"the main user signs in, not in the employee table", {}, "MU", false, 0},
      {"an employee from the command line", {"/TU=CD"}, nullptr, false, 2},
      {"the main user from the command line", {"/TU=MU"}, nullptr, false, 0},
      {"unknown initials from the command line", {"/TU=ZZ"}, nullptr, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    WriteStandardOffice();
    test::TestUi ui;
    if (c.typed != nullptr) ui.Form("TPWDlg", [&](TForm& f) { Enter(Dlg(f), c.typed); });
    test::MessageBoxes boxes;
    if (c.refused) boxes.Answer(1);
    Start(c.args);
    EXPECT_EQ(State.FatalStop, c.refused);
    EXPECT_EQ(State.CurrentUserSlot, c.slot);
    EXPECT_EQ(State.SelectedDay, today_);
    if (c.refused) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0], "ZZ" + GetText(1598) + GetText(1874) + "MU" + GetText(1875));
      EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "recur"), 0);
    } else {
      EXPECT_TRUE(State.OnNetwork);
      EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "recur"), 1);
      const std::string who = State.CurrentUserInitials.str();
      EXPECT_TRUE(fs::exists(prog_ / ("CFG" + who + ".DAF"))) << who;
      EXPECT_TRUE(fs::exists(prog_ / ("MB." + who)));
      EXPECT_EQ(Paths.PersonalConfigPath.str(), (prog_ / ("CFG" + who + ".DAF")).string());
    }
    EXPECT_EQ(ui.Pending(), 0u);
  }
}

TEST_F(StartupTest, SignInGivenUpStopsTheStart) {
  WriteStandardOffice();
  test::TestUi ui;
  ui.Form("TPWDlg", [](TForm& f) { platform::SimulateClick(Dlg(f).CancelBtn, 5, 5); });
  Start();
  EXPECT_TRUE(State.FatalStop);
  EXPECT_FALSE(fs::exists(prog_ / "PROJ.DAF")) << "no card file made";
  EXPECT_FALSE(fs::exists(prog_ / "SCHED.DAF"));
  EXPECT_TRUE(calls_.empty());
}

TEST_F(StartupTest, SignInIsAskedWheneverSeveralEmployeesWorkHere) {
  // No main user, one employee: nobody signs in.
  WriteOffice(prog_.path(), [](TMainConfig& c) { c.EmployeeInitials[0] = "AB"; });
  {
    test::TestUi ui;
    Start();
    ASSERT_FALSE(State.FatalStop);
    EXPECT_TRUE(State.CurrentUserInitials.empty());
    EXPECT_TRUE(ui.Shown().empty());
  }
  // No main user, two employees: the user signs in.
  Restart();
  WriteOffice(prog_.path(), [](TMainConfig& c) {
    c.EmployeeInitials[0] = "AB";
    c.EmployeeInitials[4] = "CD";
  });
  test::TestUi ui;
  ui.Form("TPWDlg", [](TForm& f) { Enter(Dlg(f), "CD"); });
  Start();
  ASSERT_FALSE(State.FatalStop);
  EXPECT_EQ(State.CurrentUserInitials.str(), "CD");
  EXPECT_EQ(State.CurrentUserSlot, 5);
  EXPECT_TRUE(StoredOffice(prog_.path()).MainUserInitials.empty()) << "signing in never makes a main user";
}

TEST_F(StartupTest, MainUserSwitchHoldsForThisRunAndIsNeverStored) {
  // An employee with "/MU=": not the stored main user, so nothing is written.
  WriteStandardOffice();
  Start({"/TU=AB", "/MU=AB", "/EL=30"});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_EQ(MainConfig.MainUserInitials.str(), "AB");
  EXPECT_EQ(StoredOffice(prog_.path()).MainUserInitials.str(), "MU");
  EXPECT_EQ(StoredOffice(prog_.path()).StaleLockSeconds, 0);

  // Initials that are neither an employee's nor the stored main user's are
  // refused, "/MU=" or not.
  Restart();
  WriteStandardOffice();
  {
    test::MessageBoxes boxes;
    boxes.Answer(1);
    Start({"/TU=XY", "/MU=XY"});
    EXPECT_TRUE(State.FatalStop);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].find("MU"), std::string::npos) << "names the stored main user";
  }
  EXPECT_EQ(StoredOffice(prog_.path()).MainUserInitials.str(), "MU");

  // The stored main user's start keeps the switch values in the shared file,
  // but not a main user given with "/MU=".
  Restart();
  WriteStandardOffice();
  Start({"/TU=MU", "/MU=XY", "/EL=30", "/TB+"});
  ASSERT_FALSE(State.FatalStop);
  const TMainConfig stored = StoredOffice(prog_.path());
  EXPECT_EQ(stored.MainUserInitials.str(), "MU");
  EXPECT_EQ(stored.StaleLockSeconds, 30);
  EXPECT_EQ(stored.TraceLog, 1);
  EXPECT_EQ(stored.ProgramVersion.value(), Real48(kProgramVersion).value());
  EXPECT_EQ(MainConfig.MainUserInitials.str(), "XY") << "for this run";
  EXPECT_EQ(MainConfig.StaleLockSeconds, 30);
  MainConfig.TraceLog = 0;
}

TEST_F(StartupTest, TheMainUsersStartKeepsWhatOtherStationsStoredMeanwhile) {
  WriteOffice(prog_.path(), [](TMainConfig& c) { c.CreatedDay = int16_t(DayNumberOfDate(2024, 4, 1)); });
  // While this start runs (here: while its notice shows), another station
  // stores an invoice number.
  StartupServices.ShowSplash = [this] {
    TMainConfig other = StoredOffice(prog_.path());
    other.LastInvoiceNumber = 4711;
    WriteRecordFile(prog_ / "CFGMAIN.DAF", other);
  };
  Start({"/EL=12"});
  ASSERT_FALSE(State.FatalStop);
  const TMainConfig stored = StoredOffice(prog_.path());
  EXPECT_EQ(stored.LastInvoiceNumber, 4711);
  EXPECT_EQ(stored.StaleLockSeconds, 12);
  EXPECT_EQ(stored.CreatedDay, today_ - 20) << "a creation day after today is put back";
  EXPECT_EQ(MainConfig.LastInvoiceNumber, 4711);
}

TEST_F(StartupTest, ConfigurationIsRepairedFromItsCopies) {
  struct Case {
    const char* name;
    bool mainMissing;  // else cut short
    const char* copy;  // CFGMAIN.BAK or CFGMAIN.BAC
  };
  const Case cases[] = {
      {"missing, from the daily copy", true, "CFGMAIN.BAK"},
      {"missing, from the copy before", true, "CFGMAIN.BAC"},
      {"cut short, from the daily copy", false, "CFGMAIN.BAK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    WriteOffice(prog_.path(), [](TMainConfig& office) { office.EmployeeInitials[0] = "AB"; });
    WriteRecordFile(prog_ / "CFG.DAF", TPersonalConfig{});
    fs::copy_file(prog_ / "CFGMAIN.DAF", prog_ / c.copy);
    if (c.mainMissing)
      fs::remove(prog_ / "CFGMAIN.DAF");
    else
      fs::resize_file(prog_ / "CFGMAIN.DAF", 100);
    Start();
    ASSERT_FALSE(State.FatalStop);
    EXPECT_EQ(MainConfig.EmployeeInitials[0].str(), "AB");
    EXPECT_EQ(StoredOffice(prog_.path()).EmployeeInitials[0].str(), "AB");
    EXPECT_FALSE(fs::exists(prog_ / "FEB24LOG.DAF")) << "not a new configuration";
  }
}

TEST_F(StartupTest, UnreadableConfigurationWithoutCopiesStopsTheStartAndIsKept) {
  WriteOffice(prog_.path(), [](TMainConfig&) {});
  fs::resize_file(prog_ / "CFGMAIN.DAF", 100);
  const std::string damaged = ReadFile(prog_ / "CFGMAIN.DAF");
  test::MessageBoxes boxes;
  boxes.Answer(2).Answer(1);  // "stop", then the fatal message
  Start();
  EXPECT_TRUE(State.FatalStop);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_NE(boxes.Shown()[1].find(GetText(1995)), std::string::npos);
  EXPECT_EQ(ReadFile(prog_ / "CFGMAIN.DAF"), damaged);
  EXPECT_FALSE(fs::exists(prog_ / "PROJ.DAF"));
  EXPECT_TRUE(calls_.empty());
}

TEST_F(StartupTest, DamagedCardSetsAreMadeWholeWithoutLosingCards) {
  // A project file with two cards whose index has gone, and a phone book
  // whose card file has gone. Each card ends with the record-end marker, as
  // every card the program writes does.
  std::string cards;
  for (int n = 0; n < 3; ++n) cards += std::string(TCardRecord::kSize - kRecordEndMarker.size(), 'c') + std::string(kRecordEndMarker);
  WriteFile(prog_ / "PROJ.DAF", cards);
  WriteFile(prog_ / "PHONBOOK.DAI", std::string(2 * TCardIndexEntry::kSize, 'i'));
  test::MessageBoxes boxes;
  boxes.Answer(1);
  Start();
  ASSERT_FALSE(State.FatalStop);
  // The project file's index is built anew from its cards, and the user told.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0], GetText(1912) + (prog_ / "PROJ.DAF").string() + GetText(1913));
  EXPECT_EQ(fs::file_size(prog_ / "PROJ.DAF"), cards.size());
  EXPECT_EQ(ReadFile(prog_ / "PROJ.DAF").substr(TCardRecord::kSize), cards.substr(TCardRecord::kSize));
  EXPECT_TRUE(fs::exists(prog_ / "PROJ.DAI"));
  EXPECT_EQ(fs::file_size(prog_ / "PHONBOOK.DAF"), TCardRecord::kSize);
  // The phone book's index of two cards that are gone fits its new file of
  // the header card alone.
  EXPECT_EQ(fs::file_size(prog_ / "PHONBOOK.DAI"), TCardIndexEntry::kSize);
}

TEST_F(StartupTest, ScreenMapsAreWrittenAnewInTheCaseTheyHave) {
  WriteStandardOffice();
  WriteFile(prog_ / "mb.ab", std::string(700, 'x'));
  Start({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_FALSE(fs::exists(prog_ / "MB.AB"));
  EXPECT_EQ(fs::file_size(prog_ / "mb.ab"), 256u * 51u);
  EXPECT_EQ(fs::file_size(prog_ / "WB.AB"), 256u * 51u);
  EXPECT_EQ(ScreenMapPath('M'), (prog_ / "mb.ab").string());
}


TEST_F(StartupTest, TodaysFilesAreNotOpenedWhenTheScheduleLockIsNotHad) {
  WriteStandardOffice();
  // Another station holds the schedule.
  WriteFile(prog_ / "SCHED.LOK", PadStr("CD", 3) + " " + PadStr("SEWC1", 15) + " ffffff.4242\r\n");
  test::GiveUpWaitUi giveUp;
  SetLockWaitUi(&giveUp);
  Start({"/TU=AB"});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_FALSE(fs::exists(prog_ / "SCHED.DAF"));
  EXPECT_FALSE(fs::exists(prog_ / "MAR24LOG.DAF"));
  EXPECT_TRUE(fs::exists(prog_ / "SCHED.LOK")) << "the other station's lock stays";
  EXPECT_FALSE(State.LogMode) << "the views still start in the schedule";
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
  EXPECT_EQ(LockHeldCount("LOG"), 0);
}

TEST_F(StartupTest, FullLogSwitchStartsTheViewsInTheLog) {
  Start({"/FL"});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_TRUE(State.LogMode);
  EXPECT_TRUE(fs::exists(prog_ / "SCHED.DAF"));
}

TEST_F(StartupTest, UserSlotGroupsAndLedger) {
  WriteOffice(prog_.path(), [](TMainConfig& c) {
    c.EmployeeInitials[0] = "AB";
    c.EmployeeInitials[1] = "CD";
    c.EmployeeNoLedger[1] = 1;
    c.MainUserInitials = "MU";
    c.LockToOwnInitials = 1;
    c.GroupCodes[3] = "SAL";
    c.GroupMembers[3][0] = "AB";
    c.GroupMembers[3][2] = "CD";
  });
  Start({"/TU=CD", "/DP=SAL"});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_EQ(State.CurrentUserSlot, 2);
  EXPECT_FALSE(State.UserMayUseLedger);
  EXPECT_TRUE(State.OwnInitialsOnly);
  EXPECT_EQ(State.ViewEmployeeInitials.str(), "SAL");
  EXPECT_EQ(State.ViewEmployeeIndex, 0);
  EXPECT_EQ(Records.ViewFilter.PersonFilter.str(), "AB,CD");

  // Exempt from entering only one's own initials, with a plain filter.
  Restart();
  WriteOffice(prog_.path(), [](TMainConfig& c) {
    c.EmployeeInitials[0] = "AB";
    c.MainUserInitials = "MU";
    c.LockToOwnInitials = 1;
  });
  Start({"/TU=AB", "/IL*", "/LU"});
  ASSERT_FALSE(State.FatalStop);
  EXPECT_FALSE(State.OwnInitialsOnly);
  EXPECT_TRUE(State.UserMayUseLedger);
  EXPECT_EQ(State.ViewEmployeeIndex, 1) << "/LU keeps the views to the user's own slot";
}

TEST_F(StartupTest, PasswordIsAskedAndGivingUpStopsTheStart) {
  // AB asks for his password at every start.
  const auto office = [this] {
    WriteStandardOffice();
    ASSERT_TRUE(LoadTexts(prog_ / "NOTICES.TXT"));
    PersonalConfig = TPersonalConfig{};
    ASSERT_TRUE(SetPassword("Secret-1"));
    PersonalConfig.AskPassword = 1;
    PersonalConfig.LastDayUsed = int16_t(today_);
    WriteRecordFile(prog_ / "CFGAB.DAF", PersonalConfig);
    PersonalConfig = TPersonalConfig{};
  };
  office();
  {
    test::TestUi ui;
    ui.Form("TPWDlg", [](TForm& f) { Enter(Dlg(f), "Secret-1"); });
    Start({"/TU=AB"});
    EXPECT_FALSE(State.FatalStop);
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "recur"), 1);
  }
  Restart();
  office();
  test::TestUi ui;
  ui.Form("TPWDlg", [](TForm& f) { platform::SimulateClick(Dlg(f).CancelBtn, 5, 5); });
  Start({"/TU=AB"});
  EXPECT_TRUE(State.FatalStop);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "recur"), 0);
}

TEST_F(StartupTest, WorkingInTheSecondDataDirectoryIsToldAndGoesOn) {
  test::TempDir second;
  WriteOffice(second.path(), [](TMainConfig&) {});
  test::MessageBoxes boxes;
  boxes.Answer(1);
  Start({"/RD=" + second.str()});
  EXPECT_FALSE(State.FatalStop);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0], GetText(1649));
  EXPECT_EQ(Paths.DataDir.str(), second.str());
  EXPECT_FALSE(State.InSecondDataDir);
}

TEST_F(StartupTest, TraceLinesOfTheStart) {
  const std::string log = TraceLogPath();
  const size_t before = fs::exists(log) ? fs::file_size(log) : 0;
  Start({"/TB+"});
  ASSERT_FALSE(State.FatalStop);
  const std::string lines = ReadFile(log).substr(before);
  EXPECT_NE(lines.find("**2**3**4**5**6"), std::string::npos);
  EXPECT_NE(lines.find("ProgramStartup:   " + TraceDateText(today_)), std::string::npos);
  EXPECT_NE(lines.find("\n**7"), std::string::npos);
  MainConfig.TraceLog = 0;
}

TEST_F(StartupTest, ModemIsLookedForOnlyWhenTheDiallerAsks) {
  std::vector<int> probed;
  int answering = 3;
  ModemPortProbe = [&](int port) {
    probed.push_back(port);
    return port == answering;
  };
  Start();
  ASSERT_FALSE(State.FatalStop);
  EXPECT_TRUE(probed.empty());

  // Every port in turn, stopping at the first with clear-to-send.
  EXPECT_TRUE(FindModemPort(0));
  EXPECT_EQ(probed, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(PersonalConfig.DialPort, '3');
  EXPECT_EQ(ReadRecordFile<TPersonalConfig>(prog_ / "CFG.DAF").DialPort, '3');

  // The stored port when it answers; a stored port that fails leads to all.
  probed.clear();
  EXPECT_TRUE(EnsureModemPort());
  EXPECT_EQ(probed, (std::vector<int>{3}));
  probed.clear();
  answering = 4;
  EXPECT_TRUE(EnsureModemPort());
  EXPECT_EQ(probed, (std::vector<int>{3, 1, 2, 3, 4}));
  EXPECT_EQ(PersonalConfig.DialPort, '4');
  probed.clear();
  answering = 0;
  EXPECT_FALSE(FindModemPort(2));
  EXPECT_EQ(probed, (std::vector<int>{2}));
  EXPECT_EQ(PersonalConfig.DialPort, '4');
}

TEST_F(StartupTest, DirectoriesOfTheProgramAndOfItsData) {
  std::error_code ec;
  EXPECT_EQ(ExecutableDir(), fs::read_symlink("/proc/self/exe", ec).parent_path().string());
  EXPECT_TRUE(DirectoryWritable(prog_.str()));
  EXPECT_TRUE(Names(prog_.path()).size() == 4u) << "the probe leaves nothing behind";
  EXPECT_EQ(DefaultDataDir(prog_.str()), prog_.str());
  // A program directory nobody can write (an installed program): the user's
  // own data directory.
  EXPECT_FALSE(DirectoryWritable("/proc"));
  EXPECT_EQ(DefaultDataDir("/proc"), platform::UserDataDir());

  // Pictures: the PICTURES folder when it holds a picture.
  EXPECT_EQ(FindPictureFolder(prog_.str()), prog_.str());
  fs::create_directory(prog_ / "Pictures");
  EXPECT_EQ(FindPictureFolder(prog_.str()), prog_.str());
  WriteFile(prog_ / "Pictures" / "cross.bmp", "BM");
  EXPECT_EQ(FindPictureFolder(prog_.str()), (prog_ / "Pictures").string());
}

}  // namespace
}  // namespace calvenor
