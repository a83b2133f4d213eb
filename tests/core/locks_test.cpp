#include "core/locks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/clock.h"
#include "platform/station.h"
#include "tests/support/childprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/filefaults.h"
#include "tests/support/netdrive.h"
#include "tests/support/tempdir.h"
#include "tests/support/messageboxes.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;
using platform::StationIdentity;
using test::ReadFile;

// The user side of a wait, scripted: the answers are given one per pass,
// `onPass` lets a test act while the wait goes on, and a wait that goes on
// too long gives up by itself so that a failing test cannot hang.
class ScriptedWaitUi : public LockWaitUi {
 public:
  void Flash(std::string_view text, int) override { flashes.emplace_back(text); }
  void PumpEvents() override {
    ++passes;
    if (onPass) onPass(passes);
  }
  char TakeAnswer() override {
    if (passes > 200) return kEscKey;
    if (answers.empty()) return 0;
    const char c = answers.front();
    answers.pop_front();
    return c;
  }
  bool QuitRequested() override { return quit; }
  void Pause(int milliseconds) override {
    pauses.push_back(milliseconds);
    if (platform::TestClockSet()) platform::AdvanceTestClock(milliseconds);
  }

  std::deque<char> answers;
  std::function<void(int)> onPass;
  bool quit = false;
  int passes = 0;
  std::vector<std::string> flashes;
  std::vector<int> pauses;
};

// A station of user "ABC" on a shared data directory, its trace log in a
// temporary state directory and its waits scripted.
class LockTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadTexts(test::SourceDir() / "resources" / "NOTICES.TXT"));
    setenv("XDG_STATE_HOME", state_.str().c_str(), 1);
    data_ = (root_ / "data").string();
    fs::create_directory(data_);
    Paths = TPathTable{};
    Paths.DataDir = data_;
    State = TStartupState{};
    State.OnNetwork = true;
    State.CurrentUserInitials = "ABC";
    MainConfig = TMainConfig{};
    SetLockWaitUi(&ui_);
    test::CollectMessageTexts(dialogs_, 1);
  }
  void TearDown() override {
    SetLockWaitUi(nullptr);
    DialogHandler = nullptr;
    unsetenv("XDG_STATE_HOME");
    State = TStartupState{};
  }

  fs::path LockPath(const std::string& file) const { return fs::path(data_) / file; }

  // A lock file as the given holder writes it, `age` old.
  void PlantLock(const std::string& file, const std::string& initials, const std::string& purpose,
                 const StationIdentity& holder, std::chrono::seconds age = std::chrono::seconds(0)) {
    PlantFile(file,
              PadStr(initials, 3) + " " + PadStr(purpose, 15) + " " + PadStr(platform::ShortIdentity(holder), 15) +
                  " " + platform::FullIdentity(holder) + "\n",
              age);
  }
  void PlantFile(const std::string& file, const std::string& content,
                 std::chrono::seconds age = std::chrono::seconds(0)) {
    std::ofstream(LockPath(file), std::ios::binary) << content;
    fs::last_write_time(LockPath(file), fs::file_time_type::clock::now() - age);
  }

  std::string TraceLog() const { return ReadFile(state_.path() / "calvenor" / "TEST"); }

  test::TempDir state_;
  test::TempDir root_;
  std::string data_;
  ScriptedWaitUi ui_;
  std::vector<std::string> dialogs_;
};

// True when `dir` holds no file but the break token, which stays once a
// lock was broken.
bool NoLockFilesIn(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != kLockBreakTokenName) return false;
  return true;
}

// A live process of this machine that is not this one: the one that started
// the tests.
StationIdentity LiveOtherProcess() {
  auto id = platform::IdentityOfProcess(getppid());
  EXPECT_TRUE(id.has_value());
  return id.value_or(StationIdentity{});
}

// A process of this machine that has ended.
StationIdentity EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  StationIdentity id = platform::ThisStation();
  id.pid = child;
  id.start_time = 0;
  return id;
}

// A process of another machine.
StationIdentity OtherMachine() {
  StationIdentity id;
  EXPECT_TRUE(platform::ParseIdentity("0123456789abcdef.01234567.4242.99", id));
  if (platform::SameMachine(id, platform::ThisStation())) id.machine = "fedcba9876543210";
  return id;
}

TEST_F(LockTest, TakenAndReleasedWithTheLockLine) {
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 0);
  const std::string line = ReadFile(LockPath("SCHED.LOK"));
  // Initials, purpose and identity in their columns, the full identity after.
  EXPECT_EQ(line.substr(0, 20), "ABC SEWC1           ");
  EXPECT_EQ(TrimStr(line.substr(20, 15)), OwnLockIdentity());
  EXPECT_EQ(line.substr(35), " " + platform::FullIdentity(platform::ThisStation()) + "\n");
  EXPECT_EQ(OwnLockIdentity(), platform::ShortIdentity(platform::ThisStation()));
  EXPECT_EQ(LockHolderInitials.str(), "ABC");
  EXPECT_EQ(Records.WorkstationInfo.LockHolderMachine.str(), OwnLockIdentity());
  EXPECT_EQ(Work.LockLine.str(), line.substr(0, line.size() - 1));
  EXPECT_EQ(LockHeldCount("SCHED"), 1);
  EXPECT_TRUE(ui_.flashes.empty());

  Unlock("SCHED");
  EXPECT_FALSE(fs::exists(LockPath("SCHED.LOK")));
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
  EXPECT_TRUE(LockHolderInitials.empty());
  EXPECT_TRUE(NoLockFilesIn(data_));
}

TEST_F(LockTest, PurposeIsCutAndPaddedToItsColumns) {
  Lock("LOG", "A purpose longer than fifteen");
  EXPECT_EQ(ReadFile(LockPath("LOG.LOK")).substr(0, 20), "ABC A purpose longe ");
  Unlock("LOG");
  State.CurrentUserInitials = "J";
  Lock("LOG", "X\nY");
  EXPECT_EQ(ReadFile(LockPath("LOG.LOK")).substr(0, 20), "J   X Y             ");
  Unlock("LOG");
}

// Several copies may share a directory that nobody declared shared: the
// locks are taken off the network and before anyone signs in too. Only
// without a data directory (or off the network, with the data directory
// gone) there is nothing to take.
TEST_F(LockTest, LocksAreTakenOffTheNetworkAndBeforeSignIn) {
  for (const bool network : {false, true}) {
    State.OnNetwork = network;
    State.CurrentUserInitials = network ? "" : "ABC";
    LockBusy = 1;
    Lock("SCHED", "SEWC1");
    EXPECT_EQ(LockBusy, 0);
    EXPECT_TRUE(fs::exists(LockPath("SCHED.LOK")));
    Unlock("SCHED");
    EXPECT_TRUE(NoLockFilesIn(data_));
    TryLock("SCHED", "SEWC1");
    EXPECT_EQ(LockBusy, 0);
    EXPECT_EQ(LockHeldCount("SCHED"), 1);
    Unlock("SCHED");
    EXPECT_TRUE(NoLockFilesIn(data_));
  }
  State.OnNetwork = false;
  const std::string dataDir = Paths.DataDir.str();
  for (const std::string& dir : {std::string(), (fs::path(data_) / "gone").string()}) {
    Paths.DataDir = dir;
    LockBusy = 1;
    Lock("SCHED", "SEWC1");
    EXPECT_EQ(LockBusy, 0);
    EXPECT_EQ(LockHeldCount("SCHED"), 0);
    Unlock("SCHED");
  }
  Paths.DataDir = dataDir;
  EXPECT_TRUE(NoLockFilesIn(data_));
}

TEST_F(LockTest, NestedTakesReleaseAtTheLast) {
  Lock("PROJ", "WPI");
  Lock("PROJ", "DUPD2");
  EXPECT_EQ(LockBusy, 0);
  EXPECT_EQ(LockHeldCount("PROJ"), 2);
  Unlock("PROJ");
  EXPECT_TRUE(fs::exists(LockPath("PROJ.LOK")));  // the outer take still holds it
  EXPECT_EQ(ReadFile(LockPath("PROJ.LOK")).substr(4, 3), "WPI");
  Unlock("PROJ");
  EXPECT_FALSE(fs::exists(LockPath("PROJ.LOK")));
  Unlock("PROJ");  // one more is harmless
  EXPECT_EQ(LockHeldCount("PROJ"), 0);
}

TEST_F(LockTest, LockNamesStayInTheDataDirectory) {
  struct Case {
    std::string name, file;
  } cases[] = {
      {"SCHED", "SCHED.LOK"},   {"NTFYABC", "NTFYABC.LOK"}, {"-99", "-99.LOK"},   {"12345", "12345.LOK"},
      {"../../etc", "ETC.LOK"}, {"a/b\\c", "ABC.LOK"},      {"..", "_.LOK"},      {"", "_.LOK"},
      {"plan 7", "PLAN7.LOK"},  {"Caf\xe9", "CAF.LOK"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LockFileName(c.name), c.file) << c.name;
    EXPECT_EQ(LockFilePath(c.name), data_ + "/" + c.file) << c.name;
  }
  Lock("../outside", "X");
  EXPECT_TRUE(fs::exists(LockPath("OUTSIDE.LOK")));
  EXPECT_FALSE(fs::exists(root_ / "outside.LOK"));
  Unlock("../outside");
  EXPECT_TRUE(NoLockFilesIn(data_));
}

// Esc typed while the wait pauses gives it up, even when the holder lets go
// during that pause: the lock is not taken behind the user's back.
TEST_F(LockTest, EscTypedDuringAPauseGivesUpThoughTheHolderLetGo) {
  class EscDuringPause final : public ScriptedWaitUi {
   public:
    std::function<void()> release;
    char pending = 0;
    char TakeAnswer() override { return std::exchange(pending, 0); }
    bool AnswerPending() const override { return pending != 0; }
    void Pause(int) override {
      pending = kEscKey;
      if (release) release();
    }
  } ui;
  PlantLock("SCHED.LOK", "JD", "SEWC1", LiveOtherProcess());
  ui.release = [&] { fs::remove(LockPath("SCHED.LOK")); };
  SetLockWaitUi(&ui);
  Lock("SCHED", "SEWC1");
  SetLockWaitUi(&ui_);
  EXPECT_EQ(LockBusy, 1);
  EXPECT_EQ(LockAnswer, kEscKey);
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
  EXPECT_FALSE(fs::exists(LockPath("SCHED.LOK")));
}

TEST_F(LockTest, BusyWaitFlashesTheHolderAndEscGivesUp) {
  PlantLock("SCHED.LOK", "JD", "SEWC1", LiveOtherProcess());
  const std::string planted = ReadFile(LockPath("SCHED.LOK"));
  ui_.answers = {0, 0, 0, kEscKey};
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 1);
  EXPECT_EQ(LockAnswer, kEscKey);
  EXPECT_EQ(ui_.passes, 4);
  ASSERT_FALSE(ui_.flashes.empty());
  EXPECT_EQ(ui_.flashes[0], GetText(16) + " JD\r" + GetText(17));
  EXPECT_EQ(LockHolderInitials.str(), "JD");
  EXPECT_EQ(Records.WorkstationInfo.LockHolderMachine.str(), platform::ShortIdentity(LiveOtherProcess()));
  // The wait sleeps between attempts, longer each time up to 200 ms.
  EXPECT_EQ(ui_.pauses, (std::vector<int>{50, 100, 200}));
  EXPECT_EQ(ReadFile(LockPath("SCHED.LOK")), planted);
  EXPECT_EQ(LockHeldCount("SCHED"), 0);

  // Unlock of a lock that is not this process's own leaves it.
  Unlock("SCHED");
  EXPECT_EQ(ReadFile(LockPath("SCHED.LOK")), planted);
  EXPECT_EQ(LockBusy, 0);
}

TEST_F(LockTest, WaitEndsWhenTheHolderReleases) {
  PlantLock("ACCT.LOK", "JD", "WAI", OtherMachine());
  ui_.onPass = [this](int pass) {
    if (pass == 3) fs::remove(LockPath("ACCT.LOK"));
  };
  Lock("ACCT", "WAI");
  EXPECT_EQ(LockBusy, 0);
  EXPECT_EQ(ui_.passes, 3);
  EXPECT_EQ(ReadFile(LockPath("ACCT.LOK")).substr(0, 3), "ABC");
  Unlock("ACCT");
}

TEST_F(LockTest, QuitRequestGivesUpTheWait) {
  PlantLock("SCHED.LOK", "JD", "SEWC1", OtherMachine());
  ui_.onPass = [this](int pass) { ui_.quit = pass == 2; };
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 1);
  EXPECT_EQ(ui_.passes, 2);
  EXPECT_EQ(ReadFile(LockPath("SCHED.LOK")).substr(0, 3), "JD ");
}

TEST_F(LockTest, CtrlFBreaksTheLockAndLogsItsHolder) {
  PlantLock("SCHED.LOK", "JD", "BOEF !!", OtherMachine());
  const std::string planted = ReadFile(LockPath("SCHED.LOK"));
  ui_.answers = {0, kForceLockKey};
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 0);
  EXPECT_EQ(ReadFile(LockPath("SCHED.LOK")).substr(0, 9), "ABC SEWC1");
  const std::string log = TraceLog();
  EXPECT_NE(log.find("Forced \"SCHED\" ABC"), std::string::npos) << log;
  EXPECT_NE(log.find("HELD[" + planted.substr(0, planted.size() - 1) + "]"), std::string::npos) << log;
  Unlock("SCHED");
  EXPECT_TRUE(NoLockFilesIn(data_));
}

// Which lock files another station's Lock breaks without asking, and which
// it waits for.
TEST_F(LockTest, StaleRule) {
  using std::chrono::seconds;
  struct Case {
    const char* what;
    std::function<void()> plant;
    int staleSeconds;
    bool taken;
  } cases[] = {
      {"live holder, no age limit", [&] { PlantLock("L.LOK", "JD", "SEWC1", LiveOtherProcess(), seconds(3600)); }, 0,
       false},
      {"live holder, younger than the limit",
       [&] { PlantLock("L.LOK", "JD", "SEWC1", LiveOtherProcess(), seconds(2)); }, 5, false},
      {"live holder, older than the limit",
       [&] { PlantLock("L.LOK", "JD", "SEWC1", LiveOtherProcess(), seconds(6)); }, 5, true},
      {"other machine, older than the limit",
       [&] { PlantLock("L.LOK", "JD", "SEWC1", OtherMachine(), seconds(600)); }, 300, true},
      {"other machine, \"!!\" and old", [&] { PlantLock("L.LOK", "JD", "SEFS !!", OtherMachine(), seconds(9999)); },
       5, false},
      {"live holder, \"!!\" and old",
       [&] { PlantLock("L.LOK", "JD", "PLFS !!", LiveOtherProcess(), seconds(9999)); }, 5, false},
      {"ended holder, \"!!\", young", [&] { PlantLock("L.LOK", "JD", "SEFS !!", EndedProcess()); }, 0, true},
      {"ended holder", [&] { PlantLock("L.LOK", "JD", "SEWC1", EndedProcess()); }, 0, true},
      {"holder of an older identity form, ended",
       [&] {
         PlantFile("L.LOK", "JD  SEWC1           " + platform::ShortIdentity(EndedProcess()) + "\n");
       },
       0, true},
      {"empty, being written", [&] { PlantFile("L.LOK", ""); }, 0, false},
      {"empty, past the grace time", [&] { PlantFile("L.LOK", "", seconds(11)); }, 0, true},
      {"no initials, young", [&] { PlantFile("L.LOK", "    SEWC1           x\n"); }, 0, false},
      {"garbage bytes, young", [&] { PlantFile("L.LOK", std::string("\x01\xff\0\x1b\x7f garbage", 14)); }, 5,
       false},
      {"garbage bytes, past the grace time",
       [&] { PlantFile("L.LOK", std::string("\x01\xff\0\x1b\x7f garbage", 14), seconds(11)); }, 0, true},
      {"initials without identity, young", [&] { PlantFile("L.LOK", "JD  SEWC1\n"); }, 0, false},
      {"initials without identity, past the grace time",
       [&] { PlantFile("L.LOK", "JD  SEWC1\n", seconds(11)); }, 0, true},
      {"printable garbage, past the grace time, no age limit",
       [&] { PlantFile("L.LOK", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n", seconds(11)); }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(LockPath("L.LOK"));
    c.plant();
    const std::string planted = ReadFile(LockPath("L.LOK"));
    MainConfig.StaleLockSeconds = int16_t(c.staleSeconds);
    ui_ = ScriptedWaitUi{};
    ui_.answers = {kEscKey};
    Lock("L", "SEWC1");
    EXPECT_EQ(LockBusy, c.taken ? 0 : 1);
    if (c.taken) {
      EXPECT_EQ(ReadFile(LockPath("L.LOK")).substr(0, 3), "ABC");
      EXPECT_TRUE(ui_.flashes.empty());
      EXPECT_NE(TraceLog().find("Stale \"L\""), std::string::npos);
      Unlock("L");
    } else {
      EXPECT_EQ(ReadFile(LockPath("L.LOK")), planted);
      ASSERT_EQ(ui_.flashes.size(), 1u);
      // A holder that cannot be read, or a line that is no lock line, is not named.
      const bool named = planted.size() > 35 && planted.substr(0, 2) == "JD";
      EXPECT_EQ(ui_.flashes[0], named ? GetText(16) + " JD\r" + GetText(17) : GetText(15));
      EXPECT_EQ(LockHolderInitials.str(), named ? "JD" : "");
    }
  }
}

TEST_F(LockTest, AMissingDataDirectoryIsReportedAndNothingIsHeld) {
  fs::remove_all(data_);
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 1);
  EXPECT_EQ(ui_.passes, 0);  // no wait
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].rfind("\"3 (LOK-SCHED)", 0), 0u) << dialogs_[0];
  EXPECT_NE(TraceLog().find("ERR[3] LOC[LOK-SCHED]"), std::string::npos);
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
  Unlock("SCHED");
  EXPECT_EQ(LockBusy, 0);
}

// Scoped locks: released in reverse on every way out of their scope.
TEST_F(LockTest, ScopedLocksReleaseOnEveryPathOut) {
  auto held = [this] { return fs::exists(LockPath("SCHED.LOK")) || fs::exists(LockPath("LOG.LOK")); };
  // An early return.
  auto early = [&](bool stop) {
    ScopedLocks locks;
    EXPECT_TRUE(locks.Take("SCHED", "SEWC1"));
    EXPECT_TRUE(locks.Take("LOG", "SEWC2"));
    EXPECT_TRUE(held());
    if (stop) return 1;
    return 2;
  };
  EXPECT_EQ(early(true), 1);
  EXPECT_FALSE(held());
  EXPECT_EQ(early(false), 2);
  EXPECT_FALSE(held());
  // An exception.
  auto throwing = [] {
    ScopedLocks locks{{"SCHED", "SEWC1"}, {"LOG", "SEWC2"}};
    EXPECT_TRUE(locks.Held());
    EXPECT_EQ(locks.Count(), 2u);
    throw std::runtime_error("write failed");
  };
  EXPECT_THROW(throwing(), std::runtime_error);
  EXPECT_FALSE(held());
  EXPECT_EQ(LockHeldCount("SCHED") + LockHeldCount("LOG"), 0);
  // Released early by hand, the scope's end releases nothing twice.
  {
    ScopedLocks locks;
    ASSERT_TRUE(locks.Take("SCHED", "SEWC1"));
    locks.Release();
    EXPECT_FALSE(held());
    Lock("SCHED", "OTHER");
  }
  EXPECT_EQ(LockHeldCount("SCHED"), 1);
  Unlock("SCHED");
  EXPECT_TRUE(fs::is_empty(data_));
}

TEST_F(LockTest, AFailedTakeReleasesTheLocksTakenBeforeAndNamesTheHolder) {
  PlantLock("LOG.LOK", "JD", "SEWC1", LiveOtherProcess());
  const std::string planted = ReadFile(LockPath("LOG.LOK"));
  // The waiting take (the user gives up) and a one-attempt taker of its own.
  for (const bool waiting : {true, false}) {
    SCOPED_TRACE(waiting);
    ui_.answers = {kEscKey};
    ScopedLocks locks;
    ASSERT_TRUE(locks.Take("SCHED", "SEWC1"));
    ASSERT_TRUE(locks.Take("PROJ", "WPI"));
    const bool got = waiting ? locks.Take("LOG", "SEWC2") : locks.TakeWith("LOG", "SEWC2", [](auto name, auto purpose) {
      TryLock(name, purpose);
      return LockBusy == 0;
    });
    EXPECT_FALSE(got);
    EXPECT_FALSE(locks.Held());
    EXPECT_EQ(locks.Count(), 0u);
    EXPECT_FALSE(fs::exists(LockPath("SCHED.LOK")));
    EXPECT_FALSE(fs::exists(LockPath("PROJ.LOK")));
    EXPECT_EQ(LockHeldCount("SCHED") + LockHeldCount("PROJ"), 0);
    // The releases left what the failed take saw: the caller names it.
    EXPECT_EQ(LockBusy, 1);
    EXPECT_EQ(LockHolderInitials.str(), "JD");
    EXPECT_EQ(Records.WorkstationInfo.LockHolderMachine.str(), platform::ShortIdentity(LiveOtherProcess()));
    EXPECT_EQ(ReadFile(LockPath("LOG.LOK")), planted);
  }
  // Locks in the constructor stop at the first that fails.
  ui_.answers = {kEscKey};
  ScopedLocks locks{{"SCHED", "SEWC1"}, {"LOG", "SEWC2"}, {"ACCT", "WAI"}};
  EXPECT_FALSE(locks.Held());
  EXPECT_FALSE(fs::exists(LockPath("SCHED.LOK")));
  EXPECT_FALSE(fs::exists(LockPath("ACCT.LOK")));
}

TEST_F(LockTest, ScopedLocksNestWithTheCountedLocks) {
  Lock("PROJ", "WPI");
  {
    ScopedLocks outer;
    ASSERT_TRUE(outer.Take("SCHED", "SEWC1"));
    ASSERT_TRUE(outer.Take("PROJ", "DUPD2"));
    EXPECT_EQ(LockHeldCount("PROJ"), 2);
    {
      ScopedLocks inner;
      ASSERT_TRUE(inner.Take("SCHED", "DSOT"));
      EXPECT_EQ(LockHeldCount("SCHED"), 2);
    }
    EXPECT_EQ(LockHeldCount("SCHED"), 1);
    EXPECT_TRUE(fs::exists(LockPath("SCHED.LOK")));
  }
  // The take from before the scope still holds its lock.
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
  EXPECT_FALSE(fs::exists(LockPath("SCHED.LOK")));
  EXPECT_EQ(LockHeldCount("PROJ"), 1);
  EXPECT_EQ(ReadFile(LockPath("PROJ.LOK")).substr(4, 3), "WPI");
  Unlock("PROJ");
  // Off the network and with nobody signed in the set takes the lock all
  // the same (several copies may share the directory), under blank initials
  // that other copies read as a live holder's, and leaves nothing behind.
  State.OnNetwork = false;
  State.CurrentUserInitials.clear();
  {
    ScopedLocks off{{"SCHED", "SEWC1"}};
    EXPECT_TRUE(off.Held());
    EXPECT_EQ(LockHeldCount("SCHED"), 1);
    EXPECT_EQ(ReadFile(LockPath("SCHED.LOK")).substr(0, 9), "    SEWC1");
    PlantLock("CFGMAIN.LOK", "", "SEWC1", OtherMachine());
    TryLock("CFGMAIN", "ErlMrnStf");
    EXPECT_EQ(LockBusy, 1);
  }
  EXPECT_FALSE(fs::exists(LockPath("SCHED.LOK")));
}

TEST_F(LockTest, UnlockLeavesALockAnotherStationTookSince) {
  Lock("SCHED", "SEWC1");
  // Another station forced it and holds it now.
  fs::remove(LockPath("SCHED.LOK"));
  PlantLock("SCHED.LOK", "JD", "SEWC1", OtherMachine());
  const std::string theirs = ReadFile(LockPath("SCHED.LOK"));
  Unlock("SCHED");
  EXPECT_EQ(ReadFile(LockPath("SCHED.LOK")), theirs);
  EXPECT_EQ(LockHeldCount("SCHED"), 0);
}

TEST_F(LockTest, UnlockGivesUpAnUnreadableLockFileAfterABoundedTime) {
  platform::SetTestClock({2024, 5, 6, 10, 0, 0, 0});
  Lock("SCHED", "SEWC1");
  fs::remove(LockPath("SCHED.LOK"));
  fs::create_directory(LockPath("SCHED.LOK"));  // cannot be read as a file
  Unlock("SCHED");
  platform::ClearTestClock();
  // At most two seconds of 20 ms pauses (fewer where the looks themselves
  // take time, as on a network drive), then one trace line counting the
  // looks; the entry is left.
  const size_t pauses = ui_.pauses.size();
  EXPECT_GE(pauses, 1u);
  EXPECT_LE(pauses, 100u);
  const std::string log = TraceLog();
  EXPECT_NE(log.find("ABC CantRead  " + LockPath("SCHED.LOK").string() + " ("), std::string::npos) << log;
  EXPECT_NE(log.find("Attmpt=" + std::to_string(pauses + 1)), std::string::npos) << log;
  EXPECT_TRUE(fs::is_directory(LockPath("SCHED.LOK")));
  EXPECT_EQ(LockBusy, 0);
}

// This station's own lock file that an Unlock could not read or erase
// because the drive did not answer stays no longer than the drive is away:
// it goes at the next Lock or Unlock of this station, or at the main
// timer's tick. A lock another station has taken since, or one this
// station holds again, is left alone.
TEST_F(LockTest, AnOwnLockFileTheDriveKeptIsRemovedOnceItAnswers) {
  enum class Then { kLock, kUnlock, kTimer };
  struct Case {
    const char* name;
    bool atErase;        // the drive goes at the erase; otherwise at the look at the file
    Then then;           // what comes once it is back
    bool takenElsewhere; // another station broke it and holds it meanwhile
  };
  const Case cases[] = {
      {"look, next lock", false, Then::kLock, false},    {"look, next unlock", false, Then::kUnlock, false},
      {"look, timer", false, Then::kTimer, false},       {"erase, next lock", true, Then::kLock, false},
      {"erase, timer", true, Then::kTimer, false},       {"look, taken elsewhere", false, Then::kTimer, true},
      {"erase, taken elsewhere", true, Then::kLock, true},
  };
  platform::SetTestClock({2024, 5, 6, 10, 0, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lock("SCHED", "SEWC1");
    ASSERT_EQ(LockBusy, 0);
    if (c.then == Then::kUnlock) Lock("PROJ", "WPI");
    {
      test::DroppedDrive drive(data_);
      if (c.atErase)
        drive.DropAt(platform::FileOp::kDelete, "SCHED.LOK");
      else
        drive.Drop();
      Unlock("SCHED");
      ASSERT_TRUE(drive.Dropped());
      EXPECT_TRUE(fs::exists(LockPath("SCHED.LOK")));
      drive.Back();
      std::string theirs;
      if (c.takenElsewhere) {
        fs::remove(LockPath("SCHED.LOK"));
        PlantLock("SCHED.LOK", "JD", "SEWC1", OtherMachine());
        theirs = ReadFile(LockPath("SCHED.LOK"));
      }
      switch (c.then) {
        case Then::kLock:
          Lock("ACCT", "WAI");
          Unlock("ACCT");
          break;
        case Then::kUnlock:
          Unlock("PROJ");
          break;
        case Then::kTimer:
          (void)RemoveOwnLocksLeftBehind();
          break;
      }
      if (c.takenElsewhere) {
        EXPECT_EQ(ReadFile(LockPath("SCHED.LOK")), theirs);
        fs::remove(LockPath("SCHED.LOK"));
      } else {
        EXPECT_FALSE(fs::exists(LockPath("SCHED.LOK")));
      }
    }
    EXPECT_TRUE(NoLockFilesIn(data_));
  }
  // Held again before the drive came back: it stays while held, and its own
  // Unlock removes it.
  Lock("SCHED", "SEWC1");
  {
    test::DroppedDrive drive(data_);
    drive.Drop();
    Unlock("SCHED");
    drive.Back();
  }
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(RemoveOwnLocksLeftBehind(), 0);
  EXPECT_TRUE(fs::exists(LockPath("SCHED.LOK")));
  EXPECT_EQ(LockHeldCount("SCHED"), 1);
  Unlock("SCHED");
  EXPECT_TRUE(NoLockFilesIn(data_));
  platform::ClearTestClock();
}

// A network drive whose client is killed while this station holds a lock
// (the station's drive dropped during a save): the release cannot reach the
// lock file, which the server keeps; once the drive is mounted again the
// file goes at the station's next lock or the main timer's tick, so a
// colleague does not wait for it. It used to be taken for gone, since its
// look failed too, and stayed until this station took and released the
// same lock again.
class DroppedDriveLockTest : public LockTest, public ::testing::WithParamInterface<test::Drive> {};

TEST_P(DroppedDriveLockTest, AnOwnLockLeftOnADroppedDriveGoesOnceItIsMountedAgain) {
  test::NetworkDrive drive(data_);
  if (!drive.Ready()) GTEST_SKIP() << drive.Why();
  Paths.DataDir = drive.Mount(0);
  Lock("SCHED", "SEWC1");
  ASSERT_EQ(LockBusy, 0);
  ASSERT_TRUE(drive.Drop(0));
  Unlock("SCHED");
  ASSERT_TRUE(drive.Remount(0));
  EXPECT_TRUE(fs::exists(LockPath("SCHED.LOK")));
  EXPECT_EQ(RemoveOwnLocksLeftBehind(), 1);
  EXPECT_TRUE(NoLockFilesIn(data_));
}

INSTANTIATE_TEST_SUITE_P(Drives, DroppedDriveLockTest, ::testing::Values(test::Drive::kNetworkDrive),
                         test::DriveName);

TEST_F(LockTest, TracesLockingAndUnlockingWhenTracing) {
  MainConfig.TraceLog = 1;
  Lock("JOB", "SEGNJ");
  Unlock("JOB");
  const std::vector<std::string> lines = SplitTextLines(TraceLog());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], TraceLine("Locking", "JOB", TraceSubject::kLock));
  EXPECT_EQ(lines[1], TraceLine("Unlocking", "JOB", TraceSubject::kLock));
}

// The sweep after a first start of a day clears only what is stale: never a
// live holder's lock, never this process's own.
TEST_F(LockTest, SweepRemovesOnlyStaleLocks) {
  using std::chrono::seconds;
  MainConfig.StaleLockSeconds = 60;
  Lock("MINE", "SEFS !!");
  PlantLock("LIVE.LOK", "JD", "SEWC1", LiveOtherProcess(), seconds(30));
  PlantLock("LIVEEDIT.LOK", "JD", "SEFS !!", LiveOtherProcess(), seconds(99999));
  PlantLock("REMOTE.LOK", "KL", "SEWC1", OtherMachine(), seconds(10));
  PlantLock("REMOTEED.LOK", "KL", "PLFS !!", OtherMachine(), seconds(99999));
  PlantFile("WRITING.LOK", "");
  PlantLock("DEAD.LOK", "MN", "SEFS !!", EndedProcess());
  PlantLock("OLD.LOK", "KL", "SEWC1", OtherMachine(), seconds(61));
  PlantFile("EMPTY.LOK", "", seconds(20));
  PlantFile("SCHED.LOK.77-1.BRK", "left by a break", seconds(120));
  PlantFile("OTHER.DAF", "not a lock", seconds(99999));
  // Temporary files of an ended process go, those of a live one stay, in
  // the data directory and in the backup directory.
  const std::string ended = platform::ShortIdentity(EndedProcess()) + "~";
  const std::string live = platform::ShortIdentity(LiveOtherProcess()) + "~";
  PlantFile(".~CFGMAIN.DAF.4." + ended, "half a configuration");
  PlantFile("SCHED.LOK.2." + ended, "a break's file");
  PlantFile(".~CFGMAIN.DAF.5." + live, "being written");
  fs::create_directory(fs::path(data_) / "BACKUP");
  PlantFile("BACKUP/SCHED.BA1." + ended, "staged");
  PlantFile("BACKUP/SCHED.BA1." + live, "staged");

  EXPECT_EQ(SweepStaleLocks(), 3);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(data_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".~CFGMAIN.DAF.5." + live, "BACKUP", "LIVE.LOK", "LIVEEDIT.LOK",
                                            "LOCKBRK.TOK", "MINE.LOK", "OTHER.DAF", "REMOTE.LOK", "REMOTEED.LOK",
                                            "WRITING.LOK"}));
  EXPECT_FALSE(fs::exists(LockPath("BACKUP/SCHED.BA1." + ended)));
  EXPECT_TRUE(fs::exists(LockPath("BACKUP/SCHED.BA1." + live)));
  EXPECT_EQ(LockHeldCount("MINE"), 1);
  Unlock("MINE");
}


// ---------------------------------------------------------------------------
// Several copies of the program at once: each driver process is a copy with
// its own identity on this machine.

class Driver : public test::ChildProcess {
 public:
  // A read waits 20 s at the most.
  Driver(const std::string& dataDir, const std::string& initials, const std::vector<std::string>& args)
      : ChildProcess(test::HelperProgram("tools", "calvenor_lock_driver"), test::StationArgs(dataDir, initials, args),
                     20000) {}
};

TEST_F(LockTest, CopiesCountingUnderOneLockLoseNoIncrement) {
  constexpr int kCopies = 6;
  constexpr int kRounds = 100;
  const std::string counter = (root_ / "COUNTER").string();
  std::ofstream(counter) << "0\n";
  // The copies start on a lock left by one that ended: all of them find it
  // stale at once, and still only one takes it at a time.
  PlantLock("COUNT.LOK", "XX", "COUNT", EndedProcess());
  std::vector<std::unique_ptr<Driver>> drivers;
  for (int i = 0; i < kCopies; ++i)
    drivers.push_back(std::make_unique<Driver>(
        data_, "C" + std::to_string(i), std::vector<std::string>{"count", "COUNT", counter, std::to_string(kRounds)}));
  for (auto& d : drivers) EXPECT_EQ(d->Wait(), 0);
  EXPECT_EQ(ReadFile(counter), std::to_string(kCopies * kRounds) + "\n");
  EXPECT_TRUE(NoLockFilesIn(data_));  // every lock released
}

// Many copies take one lock at once, and some are killed while they hold it:
// the others break the dead holder's lock, all of them at once. The journal
// of entries and exits shows never two holders, and every copy that lives
// finishes its rounds, so no lock is lost.
TEST_F(LockTest, CopiesTakingAndBreakingOneLockNeverHoldItTogether) {
  constexpr int kCopies = 16;
  constexpr int kRounds = 30;
  const int dieAt[kCopies] = {0, 3, 0, 11, 0, 5, 27, 0, 1, 0, 8, 2, 0, 14, 19, 0};
  const std::string journal = (root_ / "JOURNAL").string();
  PlantLock("CHURN.LOK", "XX", "CHURN", EndedProcess());
  std::vector<std::unique_ptr<Driver>> drivers;
  for (int i = 0; i < kCopies; ++i)
    drivers.push_back(std::make_unique<Driver>(
        data_, "C" + std::to_string(i),
        std::vector<std::string>{"churn", "CHURN", journal, std::to_string(kRounds), std::to_string(dieAt[i])}));
  int expectedEntries = 0, killed = 0;
  for (int i = 0; i < kCopies; ++i) {
    EXPECT_EQ(drivers[size_t(i)]->Wait(), dieAt[i] == 0 ? 0 : -1) << "copy " << i;
    expectedEntries += dieAt[i] == 0 ? kRounds : dieAt[i];
    killed += dieAt[i] != 0;
  }

  std::istringstream lines(ReadFile(journal));
  std::string what;
  long pid = 0;
  long holder = 0;              // 0 = nobody
  std::set<long> died;          // holders that entered and never left
  int entries = 0, exits = 0;
  while (lines >> what >> pid) {
    if (what == "E") {
      ++entries;
      // The one before may only be a holder that was killed while it held.
      if (holder != 0) {
        EXPECT_TRUE(died.insert(holder).second) << holder << " held the lock when " << pid << " took it";
      }
      holder = pid;
    } else {
      ++exits;
      EXPECT_EQ(holder, pid) << pid << " left a lock it did not hold alone";
      holder = 0;
    }
  }
  if (holder != 0) died.insert(holder);
  EXPECT_EQ(entries, expectedEntries);
  EXPECT_EQ(exits, expectedEntries - killed);
  EXPECT_EQ(int(died.size()), killed);
  // The last killed copy's lock may be left; the sweep clears it and its
  // break files.
  SweepStaleLocks();
  EXPECT_TRUE(NoLockFilesIn(data_));
}

TEST_F(LockTest, TwoCopiesOnOneMachineExcludeEachOther) {
  {
    Driver other(data_, "JD", {"hold", "SCHED", "SEWC1"});
    ASSERT_EQ(other.ReadLine(), "held");
    TryLock("SCHED", "SEWC1");
    EXPECT_EQ(LockBusy, 1);
    EXPECT_EQ(LockHolderInitials.str(), "JD");
    // The same user in a second copy is another holder as well.
    State.CurrentUserInitials = "JD";
    TryLock("SCHED", "SEWC1");
    EXPECT_EQ(LockBusy, 1);
    other.CloseInput();
    EXPECT_EQ(other.Wait(), 0);
  }
  EXPECT_TRUE(NoLockFilesIn(data_));
  Lock("SCHED", "SEWC1");
  ASSERT_EQ(LockBusy, 0);
  Driver other(data_, "JD", {"try", "SCHED"});
  EXPECT_EQ(other.Wait(), 1);
  Unlock("SCHED");
  Driver again(data_, "JD", {"try", "SCHED"});
  EXPECT_EQ(again.Wait(), 0);
  EXPECT_TRUE(NoLockFilesIn(data_));
}

TEST_F(LockTest, AKilledHolderIsBrokenAsStale) {
  Driver holder(data_, "JD", {"hold", "SCHED", "SEFS !!"});
  ASSERT_EQ(holder.ReadLine(), "held");
  // While it lives, neither the wait nor the sweep takes its lock.
  ui_.answers = {kEscKey};
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 1);
  EXPECT_EQ(SweepStaleLocks(), 0);
  EXPECT_TRUE(fs::exists(LockPath("SCHED.LOK")));

  holder.Kill();
  EXPECT_EQ(holder.Wait(), -1);
  ui_ = ScriptedWaitUi{};
  Lock("SCHED", "SEWC1");
  EXPECT_EQ(LockBusy, 0);
  EXPECT_TRUE(ui_.flashes.empty());
  EXPECT_NE(TraceLog().find("Stale \"SCHED\""), std::string::npos);
  Unlock("SCHED");
}

TEST_F(LockTest, SweepLeavesTheLiveLocksOfRunningCopies) {
  Driver holder(data_, "JD", {"hold", "LOG", "SEWC2"});
  ASSERT_EQ(holder.ReadLine(), "held");
  Driver killed(data_, "KL", {"hold", "PROJ", "WPI"});
  ASSERT_EQ(killed.ReadLine(), "held");
  killed.Kill();
  killed.Wait();
  EXPECT_EQ(SweepStaleLocks(), 1);
  EXPECT_TRUE(fs::exists(LockPath("LOG.LOK")));
  EXPECT_FALSE(fs::exists(LockPath("PROJ.LOK")));
  holder.CloseInput();
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_TRUE(NoLockFilesIn(data_));
}

}  // namespace
}  // namespace calvenor
