#pragma once
// A data directory with an office of five employees (AB, CD, EF, GH, IJ in
// slots 1 to 5) on a shared directory, signed in as AB on the test clock,
// for the office board's tests.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/board.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "tests/support/filebytes.h"
#include "tests/support/lockwaits.h"
#include "tests/support/tempdir.h"

namespace calvenor::test {

class BoardTest : public testing::Test {
 protected:
  void SetUp() override {
    static const bool textsLoaded = LoadTexts(SourceDir() / "resources" / "NOTICES.TXT");
    ASSERT_TRUE(textsLoaded);
    setenv("XDG_STATE_HOME", state_.str().c_str(), 1);
    Paths = TPathTable{};
    Paths.DataDir = data_.str();
    ASSERT_TRUE(SetDataDirPaths());
    std::filesystem::create_directories(Paths.BulletinDir.str());
    MainConfig = TMainConfig{};
    const char* initials[] = {"AB", "CD", "EF", "GH", "IJ"};
    const char* names[] = {"Anna Berg", "Carl Dunn", "Eva Fox", "Gus Hill", "Ida Jones"};
    for (int j = 0; j < 5; ++j) {
      MainConfig.EmployeeInitials[size_t(j)] = initials[j];
      MainConfig.EmployeeNames[size_t(j)] = names[j];
    }
    Paths.MainConfigPath = (data_.path() / "CFGMAIN.DAF").string();
    State = TStartupState{};
    State.OnNetwork = true;
    SignInAs("AB");
    State.Today = DayNumberOfDate(2005, 3, 10);
    State.SelectedDay = State.Today;
    platform::SetTestClock({2005, 3, 10, 14, 5, 0, 0});
    SetLockWaitUi(&giveUp_);
  }
  void TearDown() override {
    SetLockWaitUi(nullptr);
    platform::ClearTestClock();
    unsetenv("XDG_STATE_HOME");
    State = TStartupState{};
    MainConfig = TMainConfig{};
  }
  void SignInAs(const char* initials) {
    State.CurrentUserInitials = initials;
    State.CurrentUserSlot = 0;
    for (int j = 0; j < 50; ++j)
      if (MainConfig.EmployeeInitials[size_t(j)].view() == initials) State.CurrentUserSlot = j + 1;
  }
  // Another station holds `lock` (a live-looking lock file of another machine).
  void HeldElsewhere(const char* lock) {
    WriteFile(data_.path() / (std::string(lock) + ".LOK"), "ZZ  BBWC1           0badc0.4242\n");
  }
  // The in/out board everybody in, as a rebuild leaves it.
  void FreshInOutBoard() {
    const TBoardFiles files = BoardFiles(TBoardKind::kInOut);
    for (int j = 0; j <= 5; ++j) {
      TBoardRecord r;
      r.Status = 1;
      if (j > 0) r.Initials = MainConfig.EmployeeInitials[size_t(j - 1)];
      ASSERT_TRUE(WriteBoardRecord(files, j, r, -1, "T"));
    }
  }
  TBoardRecord Read(TBoardKind kind, int n) {
    TBoardRecord r;
    EXPECT_EQ(ReadBoardRecord(BoardFiles(kind), n, r, "T"), TBoardRead::kOk);
    return r;
  }
  TBoardIndexRecord Entry(TBoardKind kind, int n) {
    TBoardIndexRecord e;
    EXPECT_EQ(ReadBoardIndexEntry(BoardFiles(kind), n, e), TBoardRead::kOk);
    return e;
  }

  TempDir state_;
  TempDir data_;
  GiveUpWaitUi giveUp_;
};

}  // namespace calvenor::test
