#include "core/backups.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "platform/station.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "tests/support/childprocess.h"
#include "tests/support/faultsweep.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxes.h"
#include "tests/support/recordtest.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// Writes a file, making its directories first.
void PutFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Sets a file's last change to noon (local time) of a day number.
void SetFileDay(const fs::path& path, int day) {
  std::tm tm{};
  tm.tm_year = YearOf(day) - 1900;
  tm.tm_mon = MonthOf(day) - 1;
  tm.tm_mday = DayOf(day);
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const auto when = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
  fs::last_write_time(path, when);
}

// A data directory with its backup directory, the office's main user "ABC"
// signed in, and scripted message boxes (a box nobody expected fails).
class BackupTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    setenv("XDG_STATE_HOME", state_.str().c_str(), 1);
    data_ = root_.path() / "data";
    backup_ = data_ / "BACKUP";
    fs::create_directory(data_);
    Paths = TPathTable{};
    Paths.DataDir = data_.string();
    Paths.BackupDir = backup_.string();
    ASSERT_TRUE(SetDataDirPaths());
    ASSERT_TRUE(SetUserPaths("ABC"));
    State = TStartupState{};
    State.CurrentUserInitials = "ABC";
    MainConfig = TMainConfig{};
    MainConfig.MainUserInitials = "ABC";
    GoToDay(DayNumberOfDate(2024, 3, 1));
    test::AnswerMessageBoxes(answers_, dialogs_);
  }
  void TearDown() override {
    DialogHandler = nullptr;
    BackupCopyFile = [](std::string_view from, std::string_view to) { return platform::CopyFileAtomic(from, to); };
    platform::ClearTestClock();
    unsetenv("XDG_STATE_HOME");
    State = TStartupState{};
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected messages were not shown";
  }

  // Today and the program's clock at 9:00 of `day`.
  void GoToDay(int day) {
    State.Today = day;
    platform::SetTestClock({YearOf(day), MonthOf(day), DayOf(day), 9, 0, 0, 0});
  }
  // A data file holding `content`, last changed on `day`.
  void PutData(const std::string& name, const std::string& content, int day) {
    PutFile(data_ / name, content);
    SetFileDay(data_ / name, day);
  }
  std::string Backup(const std::string& name) const {
    return fs::exists(backup_ / name) ? ReadFile(backup_ / name) : std::string("(none)");
  }
  // Names below the backup directory, staged copies included.
  std::vector<std::string> BackupNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(backup_))
      if (e.is_regular_file()) names.push_back(fs::relative(e.path(), backup_).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void Answer(int answer) { answers_.push_back(answer); }

  test::TempDir state_;
  test::TempDir root_;
  fs::path data_;
  fs::path backup_;
  std::deque<int> answers_;
  std::vector<std::string> dialogs_;
};

// ---------------------------------------------------------------------------
// The daily configuration copies

TEST_F(BackupTest, DailyConfigCopyOncePerDay) {
  const int day1 = State.Today;
  PutData("CFGMAIN.DAF", "v1", day1 - 1);
  DailyConfigCopy();
  EXPECT_EQ(ReadFile(data_ / "CFGMAIN.BAK"), "v1");
  EXPECT_FALSE(fs::exists(data_ / "CFGMAIN.BAC"));

  // Changed later the same day: today's copy stays.
  PutData("CFGMAIN.DAF", "v2", day1);
  DailyConfigCopy();  // the copy is dated yesterday (it keeps the file's date): it is refreshed
  EXPECT_EQ(ReadFile(data_ / "CFGMAIN.BAK"), "v2");
  EXPECT_EQ(ReadFile(data_ / "CFGMAIN.BAC"), "v1");
  PutData("CFGMAIN.DAF", "v3", day1);
  DailyConfigCopy();  // now dated today: nothing happens
  EXPECT_EQ(ReadFile(data_ / "CFGMAIN.BAK"), "v2");
  EXPECT_EQ(ReadFile(data_ / "CFGMAIN.BAC"), "v1");

  // The next day: .BAK becomes .BAC, the file becomes .BAK.
  GoToDay(day1 + 1);
  DailyConfigCopy();
  EXPECT_EQ(ReadFile(data_ / "CFGMAIN.BAK"), "v3");
  EXPECT_EQ(ReadFile(data_ / "CFGMAIN.BAC"), "v2");

  // Without a .BAK the older .BAC stays rather than vanish.
  fs::remove(data_ / "CFGMAIN.BAK");
  GoToDay(day1 + 2);
  DailyConfigCopy();
  EXPECT_EQ(ReadFile(data_ / "CFGMAIN.BAC"), "v2");
  EXPECT_EQ(ReadFile(data_ / "CFGMAIN.BAK"), "v3");
}

TEST_F(BackupTest, DailyConfigCopyThatFailsIsReportedAndKeepsTheOlderCopy) {
  const int day1 = State.Today;
  PutData("CFGMAIN.DAF", "v2", day1);
  PutData("CFGMAIN.BAK", "v1", day1 - 1);
  // .BAC cannot be written (a directory holds its name).
  fs::create_directories(data_ / "CFGMAIN.BAC" / "x");
  Answer(1);
  DailyConfigCopy();
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_NE(dialogs_[0].find("DCC-BAC"), std::string::npos) << dialogs_[0];
  // Yesterday's copy is not overwritten while it has nowhere to go.
  EXPECT_EQ(ReadFile(data_ / "CFGMAIN.BAK"), "v1");

  // The new copy itself cannot be written: reported too.
  fs::remove_all(data_ / "CFGMAIN.BAC");
  fs::remove(data_ / "CFGMAIN.BAK");
  fs::create_directories(data_ / "CFGMAIN.BAK" / "x");
  Answer(1);
  DailyConfigCopy();
  ASSERT_EQ(dialogs_.size(), 2u);
  EXPECT_NE(dialogs_[1].find("DCC-BAK"), std::string::npos) << dialogs_[1];
}

// ---------------------------------------------------------------------------
// Generations

TEST_F(BackupTest, GenerationsOverSeveralDays) {
  // What SCHED.BA1 .. SCHED.BA4 hold after the daily run of day n (the file
  // holds "d<n>" on day n); the configuration was last written the day
  // before. Generations 3 and 4 move while CFGMAIN.BA3 is missing and then
  // when the configuration is nine or more days newer than it.
  const std::map<int, std::array<const char*, 4>> want = {
      {1, {"d1", "(none)", "(none)", "(none)"}},   {2, {"d2", "d1", "(none)", "(none)"}},
      {3, {"d3", "d2", "d1", "(none)"}},           {4, {"d4", "d3", "d1", "(none)"}},
      {10, {"d10", "d9", "d1", "(none)"}},         {11, {"d11", "d10", "d9", "d1"}},
      {12, {"d12", "d11", "d9", "d1"}},            {18, {"d18", "d17", "d9", "d1"}},
      {19, {"d19", "d18", "d17", "d9"}},           {20, {"d20", "d19", "d17", "d9"}},
  };
  const int start = State.Today;
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE(n);
    GoToDay(start + n - 1);
    PutData("CFGMAIN.DAF", "config", State.Today - 1);
    PutData("SCHED.DAF", "d" + std::to_string(n), State.Today);
    EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kMade);
    if (n <= 3) {
      EXPECT_TRUE(DeepRotation);
    }
    const auto it = want.find(n);
    if (it == want.end()) continue;
    EXPECT_EQ(Backup("SCHED.BA1"), it->second[0]);
    EXPECT_EQ(Backup("SCHED.BA2"), it->second[1]);
    EXPECT_EQ(Backup("SCHED.BA3"), it->second[2]);
    EXPECT_EQ(Backup("SCHED.BA4"), it->second[3]);
    // Generation 1 of the configuration carries the day of the run.
    EXPECT_EQ(FileDayNumber((backup_ / "CFGMAIN.BA1").string()), State.Today);
  }
  EXPECT_TRUE(dialogs_.empty());
}

// A second run on the same day (another start, or the event editor's backup
// of a finished month's log) leaves the backup directory as it is.
TEST_F(BackupTest, SecondRunOnTheSameDayDoesNothing) {
  Paths.LogPath = (data_ / "FEB24LOG.DAF").string();
  PutData("CFGMAIN.DAF", "config", State.Today - 1);
  PutData("SCHED.DAF", "morning", State.Today);
  PutData("FEB24LOG.DAF", "log", State.Today);
  ASSERT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kMade);
  const std::vector<std::string> before = BackupNames();

  PutData("SCHED.DAF", "afternoon", State.Today);
  PutData("FEB24LOG.DAF", "log 2", State.Today);
  EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kDoneToday);
  EXPECT_EQ(BackupAllFiles(kBackupDaily, 2), BackupRun::kDoneToday);
  EXPECT_EQ(BackupNames(), before);
  EXPECT_EQ(Backup("SCHED.BA1"), "morning");
  EXPECT_EQ(Backup("FEB24LOG.BA1"), "log");

  // The next day the log alone can be backed up.
  GoToDay(State.Today + 1);
  EXPECT_EQ(BackupAllFiles(kBackupDaily, 2), BackupRun::kMade);
  EXPECT_EQ(Backup("FEB24LOG.BA1"), "log 2");
  EXPECT_EQ(Backup("FEB24LOG.BA2"), "log");
  EXPECT_EQ(Backup("SCHED.BA1"), "morning");
  EXPECT_EQ(Backup("SCHED.BA2"), "(none)");
}

TEST_F(BackupTest, BackupOnDemandFillsZeroAndDash) {
  PutData("CFGMAIN.DAF", "config", State.Today);
  PutData("SCHED.DAF", "daily", State.Today);
  ASSERT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kMade);

  PutData("SCHED.DAF", "first", State.Today);
  EXPECT_EQ(BackupAllFiles(kBackupOnDemand, kBackupAllKinds), BackupRun::kMade);
  EXPECT_EQ(Backup("SCHED.BA0"), "first");
  EXPECT_EQ(Backup("SCHED.BA-"), "(none)");
  PutData("SCHED.DAF", "second", State.Today);
  EXPECT_EQ(BackupAllFiles(kBackupOnDemand, kBackupAllKinds), BackupRun::kMade);
  EXPECT_EQ(Backup("SCHED.BA0"), "second");
  EXPECT_EQ(Backup("SCHED.BA-"), "first");
  // The daily generations are not touched.
  EXPECT_EQ(Backup("SCHED.BA1"), "daily");
  EXPECT_EQ(Backup("SCHED.BA2"), "(none)");
}

TEST_F(BackupTest, FamiliesAndTheirPrefixes) {
  MainConfig.EmployeeInitials[0] = "ab";  // slot 1
  MainConfig.EmployeeInitials[2] = "X/Y";  // slot 3: only the safe characters
  PutData("CFGMAIN.DAF", "config", State.Today);
  PutData("MEMOAB.DAF", "memo ab", State.Today);
  PutData("MEMOXY.DAF", "memo xy", State.Today);
  PutData("PHONBOOK.DAF", "phones", State.Today);
  PutData("PROJPLAN/LAUNCH.DAP", "plan", State.Today);
  PutData("PROJNOTE/N1.DAN", "note", State.Today);
  PutData("PROJNOTE/N1.DAI", "note index", State.Today);
  PutData("PROJNOTE/N1.DAW", "phone note", State.Today);
  PutData("PROJNOTE/N1.TXT", "not backed up", State.Today);
  PutData("HANDBOOK.DAX", "text database", State.Today);
  PutData("SCHED.DAI", "companions are not copied", State.Today);
  ASSERT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kMade);
  EXPECT_EQ(BackupNames(), (std::vector<std::string>{"CFGMAIN.BA1", "HANDBOOK.XA1", "MEMOAB.BA1", "MEMOXY.BA1",
                                                     "PHONBOOK.BA1", "PROJNOTE/N1.BA1", "PROJNOTE/N1.IA1",
                                                     "PROJNOTE/N1.WA1", "PROJPLAN/LAUNCH.BA1"}));
  EXPECT_EQ(Backup("PROJNOTE/N1.IA1"), "note index");
  EXPECT_EQ(Backup("MEMOAB.BA1"), "memo ab");
  EXPECT_TRUE(dialogs_.empty());  // missing files are left out quietly
}

// A data file, a note or the configuration replaced by a link to a file
// outside the data directory (one only some user may read): the backup run
// and the daily configuration copy never copy through it into the shared
// backups, and they name the link; the other files are backed up.
TEST_F(BackupTest, LinksInPlaceOfDataFilesAreNeverCopiedThrough) {
  test::TempDir elsewhere;
  const fs::path secret = elsewhere.path() / "secret.txt";
  PutFile(secret, "only the user may read this");
  struct Case {
    const char* name;  // below the data directory
    const char* backup;  // its generation 1
  };
  const Case cases[] = {{"PAYEE.DAF", "PAYEE.BA1"}, {"PROJNOTE/N1.DAN", "PROJNOTE/N1.BA1"}, {"HANDBOOK.DAX", "HANDBOOK.XA1"}};
  PutData("CFGMAIN.DAF", "config", State.Today);
  PutData("PHONBOOK.DAF", "phones", State.Today);
  fs::create_directories(data_ / "PROJNOTE");
  for (const Case& c : cases) {
    fs::create_symlink(secret, data_ / c.name);
    if (std::error_code ec; fs::read_symlink(data_ / c.name, ec).empty())
      GTEST_SKIP() << "the file system of " << data_.string() << " reads no symbolic link to another folder: "
                   << ec.message();
    Answer(1);
  }
  EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kIncomplete);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Backup(c.backup), "(none)");
    EXPECT_NE(std::find(dialogs_.begin(), dialogs_.end(), GetText(2930) + (data_ / c.name).string() + GetText(2931)),
              dialogs_.end());
  }
  EXPECT_EQ(Backup("PHONBOOK.BA1"), "phones");
  // The run did not finish: the mark of a finished run is not made.
  EXPECT_EQ(Backup("CFGMAIN.BA1"), "(none)");

  // The configuration itself a link: no daily copy of it.
  dialogs_.clear();
  fs::remove(data_ / "CFGMAIN.DAF");
  fs::create_symlink(secret, data_ / "CFGMAIN.DAF");
  Answer(1);
  DailyConfigCopy();
  EXPECT_FALSE(fs::exists(data_ / "CFGMAIN.BAK"));
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], GetText(2930) + (data_ / "CFGMAIN.DAF").string() + GetText(2931));
  EXPECT_EQ(ReadFile(secret), "only the user may read this");
}

TEST_F(BackupTest, WorkFileTable) {
  Paths.LogPath = (data_ / "MAR24LOG.DAF").string();
  MainConfig.EmployeeInitials[0] = "AB";
  const std::map<int, std::string> want = {
      {0, "CFGMAIN.DAF"}, {1, "SCHED.DAF"},   {2, "MAR24LOG.DAF"}, {3, "PROJ.DAF"},  {4, "PHONBOOK.DAF"},
      {5, "PAYEE.DAF"},   {6, "LOCATE.DAF"},  {7, "MESSAGE.DAF"},  {8, "MESSARC.DAF"}, {9, "ACCT.DAF"},
      {10, "CATGRY.DAF"}, {11, "MEMO.DAF"},   {12, "MEMOAB.DAF"},  {13, "@.@"},       {61, "@.@"},
  };
  for (const auto& [kind, name] : want) {
    SetWorkFile(kind);
    EXPECT_EQ(Paths.WorkFilePath.str(), (data_ / name).string()) << kind;
  }
  // Files copied from another machine may have any case.
  PutData("sched.daf", "lower", State.Today);
  SetWorkFile(1);
  EXPECT_EQ(Paths.WorkFilePath.str(), (data_ / "sched.daf").string());
}

TEST_F(BackupTest, NamesOfAnyCaseAreFoundAndNewOnesUpperCase) {
  PutData("CFGMAIN.DAF", "config", State.Today);
  PutData("sched.daf", "new", State.Today);
  PutFile(backup_ / "sched.ba1", "old");
  ASSERT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kMade);
  EXPECT_EQ(BackupNames(), (std::vector<std::string>{"CFGMAIN.BA1", "SCHED.BA2", "sched.ba1"}));
  EXPECT_EQ(Backup("sched.ba1"), "new");
  EXPECT_EQ(Backup("SCHED.BA2"), "old");
}

// ---------------------------------------------------------------------------
// Failures

// A copy that fails at any point of a file's rotation, as a crash would
// stop it, leaves every generation there and generation 1 as it was.
TEST_F(BackupTest, FailedCopyLeavesEveryGeneration) {
  PutData("CFGMAIN.DAF", "config", State.Today - 20);
  PutData("SCHED.DAF", "new", State.Today);
  for (int failAt = 1; failAt <= 4; ++failAt) {  // staging, 3 to 4, 2 to 3, 1 to 2
    SCOPED_TRACE(failAt);
    // Generations of days of their own, as runs of earlier days left them.
    for (const char g : {'1', '2', '3', '4'}) {
      PutFile(backup_ / (std::string("SCHED.BA") + g), std::string("old") + g);
      SetFileDay(backup_ / (std::string("SCHED.BA") + g), State.Today - 10 * (g - '0'));
    }
    int copies = 0;
    BackupCopyFile = [&](std::string_view from, std::string_view to) {
      if (from.find("SCHED") != std::string_view::npos && ++copies == failAt)
        return platform::IoStatus::Code(platform::kIoDiskWriteError);
      return platform::CopyFileAtomic(from, to);
    };
    const std::map<char, std::string> before = {{'1', Backup("SCHED.BA1")}, {'2', Backup("SCHED.BA2")},
                                                {'3', Backup("SCHED.BA3")}, {'4', Backup("SCHED.BA4")}};
    dialogs_.clear();
    Answer(1);
    fs::remove(backup_ / "CFGMAIN.BA1");  // let the run go ahead
    fs::remove(backup_ / "CFGMAIN.BA3");  // with generations 3 and 4
    EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kIncomplete);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], GetText(1726) + platform::IoStatus::Code(platform::kIoDiskWriteError).Describe() + ": \"" +
                               (data_ / "SCHED.DAF").string() + GetText(1727));
    EXPECT_EQ(Backup("SCHED.BA1"), before.at('1'));
    for (const char g : {'2', '3', '4'}) EXPECT_NE(Backup(std::string("SCHED.BA") + g), "(none)") << g;
    // Generations already moved hold their newer neighbour's copy; none is lost
    // that a completed run would have kept.
    if (failAt >= 3) {
      EXPECT_EQ(Backup("SCHED.BA4"), before.at('3'));
    }
    EXPECT_EQ(Backup("SCHED.BA2"), before.at('2'));
    const auto names = BackupNames();
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.back() == '~'; }));
  }
}

// The daily run with each of its file operations failing in turn, and the
// run made again (the next start of the day) once the cause is gone: every
// generation ends as one finished run leaves it. A file whose new copy went
// into place before the run failed is not rotated a second time, which
// would push a good generation out for the run that did not finish.
TEST_F(BackupTest, ADailyRunThatFailedMovesEachGenerationDownOnceWhenMadeAgain) {
  const char* files[] = {"CFGMAIN", "SCHED", "PHONBOOK"};
  test::FaultSweep sweep;
  sweep.dataDir = data_.string();
  sweep.resumable = true;
  sweep.prepare = [&] {
    fs::remove_all(backup_);
    // A lock file whose removal failed in the run before (the sweep allows
    // it while the fault lasts) is not this run's concern.
    fs::remove(data_ / "BAK.LOK");
    for (const char* name : files) {
      for (const char g : {'1', '2', '3', '4'}) {
        const fs::path gen = backup_ / (std::string(name) + ".BA" + g);
        PutFile(gen, std::string(name) + " of day -" + g);
        SetFileDay(gen, State.Today - (g == '1' ? 1 : g == '2' ? 2 : g == '3' ? 12 : 21));
      }
      PutData(std::string(name) + ".DAF", std::string(name) + " today", State.Today - 1);
    }
    fs::create_directories(backup_ / "PROJNOTE");
    fs::create_directories(backup_ / "PROJPLAN");
  };
  sweep.command = [] { return BackupAllFiles(kBackupDaily, kBackupAllKinds) == BackupRun::kMade; };
  sweep.state = [&] {
    std::string out;
    for (const char* name : files)
      for (const char g : {'1', '2', '3', '4'}) out += Backup(std::string(name) + ".BA" + g) + "\n";
    return out;
  };
  sweep.answer = [](std::string_view, int button) { return button; };
  test::SweepFileFaults(sweep);
  dialogs_.clear();
}

TEST_F(BackupTest, UnusableBackupDirectory) {
  PutData("CFGMAIN.DAF", "config", State.Today);
  PutData("SCHED.DAF", "sched", State.Today);

  // On a shared directory an existing backup directory without any backup
  // of the configuration is refused by the daily run ...
  State.OnNetwork = true;
  fs::create_directories(backup_);
  Answer(1);
  EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kDirUnusable);
  EXPECT_EQ(dialogs_.back(), GetText(1910) + backup_.string() + GetText(1911));
  EXPECT_TRUE(fs::is_empty(backup_));
  // ... a backup on demand makes the first one, and the daily runs follow.
  EXPECT_EQ(BackupAllFiles(kBackupOnDemand, kBackupAllKinds), BackupRun::kMade);
  EXPECT_EQ(Backup("SCHED.BA0"), "sched");
  EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kMade);
  EXPECT_EQ(Backup("SCHED.BA1"), "sched");
  EXPECT_FALSE(fs::exists(data_ / "BAK.LOK"));

  // A backup directory that cannot be made is named once, with the error.
  State.OnNetwork = false;
  PutFile(root_.path() / "plain", "a file");
  Paths.BackupDir = (root_.path() / "plain" / "BACKUP").string();
  Answer(1);
  EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kDirUnusable);
  EXPECT_NE(dialogs_.back().find(Paths.BackupDir.str()), std::string::npos);
}

TEST_F(BackupTest, MissingDataDirectory) {
  fs::remove_all(data_);
  Paths.BackupDir = (root_.path() / "BACKUP").string();
  EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kMade);
  EXPECT_TRUE(dialogs_.empty());
  DailyConfigCopy();
  EXPECT_FALSE(fs::exists(data_));
}

// A work file that grows far past its last backup looks damaged. It is named
// in a warning and left out of the run, keeping its generations, until the
// main user confirms it; the other files are backed up and the start goes on.
TEST_F(BackupTest, LargeWorkFileWarnsAndTheStartGoesOn) {
  PutData("CFGMAIN.DAF", "config", State.Today);
  PutData("PAYEE.DAF", "payees", State.Today);
  PutFile(backup_ / "SCHED.BA1", "small");
  PutData("SCHED.DAF", "", State.Today);
  fs::resize_file(data_ / "SCHED.DAF", uintmax_t(kSuspectWorkFileSize));
  SetWorkFile(1);
  EXPECT_TRUE(WorkFileTooLarge());
  const std::string warning = "SCHED.DAF" + GetText(2073) + GetText(2074) + GetText(2075);

  struct Case {
    const char* user;
    int answer;  // 0: a warning only
    bool backedUp;
  };
  for (const Case& c : {Case{"XYZ", 0, false}, Case{"ABC", 2, false}, Case{"ABC", 1, true}}) {
    SCOPED_TRACE(std::string(c.user) + std::to_string(c.answer));
    State.CurrentUserInitials = c.user;
    fs::remove(backup_ / "CFGMAIN.BA1");
    fs::remove(backup_ / "PAYEE.BA1");
    dialogs_.clear();
    Answer(c.answer == 0 ? 1 : c.answer);
    EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kMade);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], c.answer == 0 ? warning : warning + GetText(2071));
    EXPECT_FALSE(State.FatalStop);
    EXPECT_EQ(Backup("PAYEE.BA1"), "payees");
    EXPECT_EQ(fs::file_size(backup_ / "SCHED.BA1") == uintmax_t(kSuspectWorkFileSize), c.backedUp);
    EXPECT_EQ(Backup("SCHED.BA2"), c.backedUp ? "small" : "(none)");
  }
  // Once backed up, the size is plausible again.
  EXPECT_FALSE(WorkFileTooLarge());
}

// A record file that held records yesterday and holds nothing today (empty,
// or its header record only) never pushes its good backups down unasked:
// day after day they would all become copies of nothing. The main user may
// confirm it; anybody else is told and the file keeps its generations.
TEST_F(BackupTest, WorkFileShrunkToNothingIsNotBackedUpUnasked) {
  PutData("CFGMAIN.DAF", "config", State.Today);
  PutData("PAYEE.DAF", std::string(2 * 2048, 'p'), State.Today);
  PutData("MEMO.DAF", "", State.Today);
  PutFile(backup_ / "MEMO.BA1", "memo");
  const std::string records(3 * 1024, 'r');
  struct Case {
    const char* what;
    size_t size;     // of SCHED.DAF
    const char* user;
    int answer;      // 0: a warning only; -1: no question at all
    bool backedUp;
  };
  const Case cases[] = {
      {"empty, another user", 0, "XYZ", 0, false},
      {"header only, main user says no", 1024, "ABC", 2, false},
      {"header only, main user says yes", 1024, "ABC", 1, true},
      {"two records", 2048, "XYZ", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(backup_);
    PutFile(backup_ / "SCHED.BA1", records);
    PutFile(backup_ / "MEMO.BA1", "memo");
    PutData("SCHED.DAF", std::string(c.size, 'h'), State.Today);
    State.CurrentUserInitials = c.user;
    dialogs_.clear();
    if (c.answer >= 0) Answer(c.answer == 0 ? 1 : c.answer);
    EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kMade);
    const std::string warning = "SCHED.DAF" + GetText(2070) + GetText(2074) + GetText(2075);
    if (c.answer < 0) {
      EXPECT_TRUE(dialogs_.empty());
    } else {
      ASSERT_EQ(dialogs_.size(), 1u);
      EXPECT_EQ(dialogs_[0], c.answer == 0 ? warning : warning + GetText(2071));
    }
    EXPECT_EQ(Backup("SCHED.BA1"), c.backedUp ? std::string(c.size, 'h') : records);
    EXPECT_EQ(Backup("SCHED.BA2"), c.backedUp ? records : "(none)");
    EXPECT_EQ(Backup("PAYEE.BA1"), std::string(2 * 2048, 'p'));
    EXPECT_EQ(Backup("MEMO.BA1"), "");  // an emptied memo is backed up
  }
  // A backup on demand keeps generation 0 the same way.
  State.CurrentUserInitials = "XYZ";
  PutData("SCHED.DAF", "", State.Today);
  PutFile(backup_ / "SCHED.BA0", records);
  dialogs_.clear();
  Answer(1);
  EXPECT_EQ(BackupAllFiles(kBackupOnDemand, 1), BackupRun::kMade);
  EXPECT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(Backup("SCHED.BA0"), records);
}

// A record file cut short of its index (here emptied) would push its good
// generations out: the daily run leaves it out unasked, keeps them, and
// names it in the start-up notice; the other files are backed up and the run
// counts as made.
TEST_F(BackupTest, ADamagedRecordFileIsLeftOutAndItsGenerationsKept) {
  PutData("CFGMAIN.DAF", "config", State.Today);
  PutData("PAYEE.DAF", std::string(2 * 2048, 'p'), State.Today);
  PutData("SCHED.DAF", "", State.Today);
  PutData("SCHED.DAE", std::string(3 * TCalKeyEntry::kSize, 'k'), State.Today);
  PutFile(backup_ / "SCHED.BA1", "good");
  PutFile(backup_ / "SCHED.BA2", "older");
  MainConfig.LastDayUsed = int16_t(State.Today - 1);
  TBackupReport report;
  EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds, &report), BackupRun::kMade);
  EXPECT_TRUE(dialogs_.empty()) << dialogs_.front();
  EXPECT_EQ(Backup("SCHED.BA1"), "good");
  EXPECT_EQ(Backup("SCHED.BA2"), "older");
  EXPECT_EQ(Backup("PAYEE.BA1"), std::string(2 * 2048, 'p'));
  EXPECT_TRUE(fs::exists(backup_ / "CFGMAIN.BA1"));
  EXPECT_EQ(report.LeftOut, std::vector<std::string>{(data_ / "SCHED.DAF").string()});
  EXPECT_EQ(DailyBackupNotice(report), GetText(3093) + "SCHED.DAF" + GetText(3094));
}

// The start-up notice's backup line: while the first start of the day is to
// come, and after it, from how the day's backup went; a failure names the
// file and the cause, never the backup as made.
TEST_F(BackupTest, TheStartupNoticeTellsHowTheBackupWent) {
  PutData("CFGMAIN.DAF", "config", State.Today);
  PutData("SCHED.DAF", "sched", State.Today);
  MainConfig.LastDayUsed = int16_t(State.Today - 1);
  EXPECT_EQ(PendingBackupNotice(), GetText(3090));
  Switches.DailyBackup = false;
  EXPECT_EQ(PendingBackupNotice(), GetText(1940));
  Switches.DailyBackup = true;

  TBackupReport report;
  BackupCopyFile = [](std::string_view from, std::string_view to) {
    if (from.find("SCHED") != std::string_view::npos) return platform::IoStatus::FromErrno(EIO, platform::IoDirection::kWrite);
    return platform::CopyFileAtomic(from, to);
  };
  Answer(1);
  EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds, &report), BackupRun::kIncomplete);
  EXPECT_EQ(DailyBackupNotice(report), GetText(3091) + "SCHED.DAF - " + GetText(3085));
  EXPECT_FALSE(fs::exists(backup_ / "CFGMAIN.BA1")) << "a failed run is not marked done";
  // A directory where a copy should go is told in words too.
  report.Failure = platform::IoStatus::FromErrno(EISDIR);
  EXPECT_EQ(DailyBackupNotice(report), GetText(3091) + "SCHED.DAF - " + GetText(3142));

  // The lock file of the run cannot be written: the lock file and the cause.
  BackupCopyFile = [](std::string_view from, std::string_view to) { return platform::CopyFileAtomic(from, to); };
  State.OnNetwork = true;
  platform::SetFileFaultHook([](platform::FileOp op, std::string_view path) {
    return op == platform::FileOp::kOpen && path.find("BAK.LOK") != std::string_view::npos ? ENOSPC : 0;
  });
  dialogs_.clear();
  test::AnswerMessageBoxes(answers_, dialogs_, test::Unanswered::kDefaultButton);  // the report and its advice
  EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds, &report), BackupRun::kLockFailed);
  platform::SetFileFaultHook(nullptr);
  test::AnswerMessageBoxes(answers_, dialogs_);
  EXPECT_EQ(DailyBackupNotice(report), GetText(3091) + "BAK.LOK - " + GetText(3081));
  ASSERT_FALSE(dialogs_.empty());
  EXPECT_EQ(dialogs_[0].rfind(GetText(3081) + " (LOK-BAK)\r" + GetText(3086) + (data_ / "BAK.LOK").string(), 0), 0u)
      << dialogs_[0];
  EXPECT_FALSE(fs::exists(backup_ / "CFGMAIN.BA1"));

  EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds, &report), BackupRun::kMade);
  EXPECT_EQ(DailyBackupNotice(report), GetText(1802));
  EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds, &report), BackupRun::kDoneToday);
  EXPECT_EQ(DailyBackupNotice(report), GetText(1802));

  // The second start of the day shows no line.
  MainConfig.LastDayUsed = int16_t(State.Today);
  EXPECT_EQ(PendingBackupNotice(), "");
}

TEST_F(BackupTest, ConfigFatalStopsTheStart) {
  Answer(1);
  ConfigFatal();
  EXPECT_TRUE(State.FatalStop);
  EXPECT_EQ(dialogs_.at(0), GetText(1995) + backup_.string() + GetText(1996) + (data_ / "CFGMAIN.DAF").string() +
                                GetText(1997));
}

// ---------------------------------------------------------------------------
// Copies of the program backing up at once

// Another copy of the program (tests/stations/backup_station.cpp) running the
// daily backup of the test's data directory on `today`, signed in as
// `initials` with no main user; with `killAt` it kills itself as that copy
// begins.
class BackupStation {
 public:
  BackupStation(const fs::path& data, const std::string& initials, int today, const fs::path& output, int killAt = 0)
      : output_(output),
        process_(test::HelperProgram("stations", "calvenor_backup_station"),
                 test::StationArgs(data.string(), initials,
                                   {std::to_string(today), (test::SourceDir() / "resources" / "NOTICES.TXT").string(),
                                    std::to_string(killAt)}),
                 output.string()) {}
  int Wait() { return process_.Wait(); }
  // "run", "copies" and the messages it showed ("message" lines).
  std::map<std::string, int> Facts(std::vector<std::string>& messages) {
    std::map<std::string, int> facts;
    std::ifstream in(output_);
    std::string line;
    while (std::getline(in, line)) {
      const size_t blank = line.find(' ');
      const std::string name = line.substr(0, blank);
      if (name == "message") messages.push_back(line.substr(blank + 1));
      else facts[name] = std::atoi(line.c_str() + blank + 1);
    }
    return facts;
  }

 private:
  fs::path output_;
  test::ChildProcess process_;
};

// Eight copies starting at once make the day's backup once: each stages its
// copies under names of its own, under the lock "BAK", and none reports a
// failure; signed in on the network or with nobody signed in on a directory
// no main user declared shared ("-": the copies take the locks all the same).
class EightCopiesTest : public BackupTest, public testing::WithParamInterface<const char*> {};

TEST_P(EightCopiesTest, BackUpOnce) {
  const std::string who = GetParam();
  MainConfig.MainUserInitials = "";
  test::WriteRecordFile(data_ / "CFGMAIN.DAF", MainConfig);
  PutData("SCHED.DAF", std::string(4096, 's'), State.Today - 1);
  PutData("PAYEE.DAF", "payees", State.Today - 1);
  PutFile(backup_ / "SCHED.BA1", "yesterday");
  PutFile(backup_ / "CFGMAIN.BA1", "old");
  SetFileDay(backup_ / "CFGMAIN.BA1", State.Today - 1);
  test::TempDir outputs;
  std::vector<std::unique_ptr<BackupStation>> stations;
  for (int i = 0; i < 8; ++i)
    stations.push_back(std::make_unique<BackupStation>(data_, who == "-" ? who : who + char('A' + i), State.Today,
                                                       outputs.path() / std::to_string(i)));
  int made = 0;
  for (auto& station : stations) {
    EXPECT_EQ(station->Wait(), 0);
    std::vector<std::string> messages;
    std::map<std::string, int> facts = station->Facts(messages);
    EXPECT_TRUE(messages.empty()) << messages.front();
    if (facts["run"] == int(BackupRun::kMade)) {
      ++made;
      EXPECT_GT(facts["copies"], 0);
    } else {
      EXPECT_EQ(facts["run"], int(BackupRun::kDoneToday));
      EXPECT_EQ(facts["copies"], 0);
    }
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Backup("SCHED.BA1"), std::string(4096, 's'));
  EXPECT_EQ(Backup("SCHED.BA2"), "yesterday");
  EXPECT_EQ(Backup("SCHED.BA3"), "(none)");
  const auto names = BackupNames();
  EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.back() == '~'; }));
}

INSTANTIATE_TEST_SUITE_P(SignedInOrNot, EightCopiesTest, testing::Values("S", "-"));

// A failed copy removes only this process's own staged copy; another copy's
// staged file beside it stays.
TEST_F(BackupTest, StagedCopiesHaveNamesOfTheirOwn) {
  PutData("SCHED.DAF", "sched", State.Today);
  const fs::path others = backup_ / "SCHED.BA1.3fa09c.1~";
  PutFile(others, "another copy's");
  std::string staged;
  BackupCopyFile = [&](std::string_view, std::string_view to) {
    staged = std::string(to);
    return platform::IoStatus::Code(platform::kIoDiskWriteError);
  };
  SetWorkFile(1);
  BackupPrefix = "BA";
  BackupBaseName = (backup_ / "SCHED.DAF").string();
  Answer(1);
  EXPECT_FALSE(RotateBackups(kBackupDaily));
  EXPECT_EQ(staged, platform::ProcessTempPath((backup_ / "SCHED.BA1").string()));
  EXPECT_EQ(dialogs_.at(0), GetText(1726) + platform::IoStatus::Code(platform::kIoDiskWriteError).Describe() +
                                ": \"" + (data_ / "SCHED.DAF").string() + GetText(1727));
  EXPECT_EQ(ReadFile(others), "another copy's");
}

// A copy of the program killed in the middle of the office's first backup,
// on a shared data directory, leaves a backup directory without a backup of
// the configuration: the next run takes it as the interrupted backup
// directory it is and backs up, whenever the kill came.
TEST_F(BackupTest, KilledFirstBackupIsTakenUpByTheNextRun) {
  test::WriteRecordFile(data_ / "CFGMAIN.DAF", MainConfig);
  PutData("SCHED.DAF", "sched", State.Today);
  PutData("PAYEE.DAF", "payees", State.Today);
  State.OnNetwork = true;
  for (const int killAt : {1, 2, 3}) {
    SCOPED_TRACE(killAt);
    fs::remove_all(backup_);
    fs::remove(data_ / "BAK.LOK");
    test::TempDir outputs;
    BackupStation killed(data_, "XYZ", State.Today, outputs.path() / "out", killAt);
    EXPECT_EQ(killed.Wait(), -1);
    ASSERT_TRUE(fs::is_directory(backup_));
    EXPECT_FALSE(fs::exists(backup_ / "CFGMAIN.BA1"));

    dialogs_.clear();
    EXPECT_EQ(BackupAllFiles(kBackupDaily, kBackupAllKinds), BackupRun::kMade);
    EXPECT_TRUE(dialogs_.empty()) << dialogs_.front();
    EXPECT_TRUE(fs::exists(backup_ / "CFGMAIN.BA1"));
    EXPECT_EQ(Backup("SCHED.BA1"), "sched");
    EXPECT_EQ(Backup("PAYEE.BA1"), "payees");
  }
}

}  // namespace
}  // namespace calvenor
