/*
 * Checks the byte layout of the board's index entries, then runs SignAllOut against a real index
 * file in a temporary directory. The sign-out tests write raw 3-byte entries, call SignAllOut and
 * decode the file again to compare days and flags. Expected results depend on the global State,
 * Paths and MainConfig and on the test clock, so the fixture sets these before each of its tests.
 * A lock file beside the board decides whether the run may change it.
 */
#include "core/board.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/tracelog.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/lockwaits.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

TEST(BoardRecords, LayoutsAreThoseOfTheBoardFiles) {
  EXPECT_EQ(CheckLayout<TBoardRecord>(), "");
  EXPECT_EQ(CheckLayout<TBoardIndexRecord>(), "");
  // A negative day shows the byte order: -2 is 0xFFFE, stored low byte first as FE FF, and the
  // flags follow without padding.
  TBoardIndexRecord entry{int16_t(-2), 3};
  const auto bytes = EncodeRecord(entry);
  EXPECT_EQ(bytes, (std::array<uint8_t, 3>{0xFE, 0xFF, 3}));
}

// A data directory with the in/out board of five people, signed in as AB on
// a shared directory, the verbose trace on.
class SignAllOutTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_STATE_HOME", state_.str().c_str(), 1);
    Paths = TPathTable{};
    Paths.DataDir = data_.str();
    ASSERT_TRUE(SetDataDirPaths());
    State = TStartupState{};
    State.OnNetwork = true;
    State.CurrentUserInitials = "AB";
    State.Today = DayNumberOfDate(2005, 3, 10);
    platform::SetTestClock({2005, 3, 10, 7, 45, 0, 0});
    MainConfig = TMainConfig{};
    MainConfig.TraceLog = 1;
  }
  void TearDown() override {
    platform::ClearTestClock();
    unsetenv("XDG_STATE_HOME");
    State = TStartupState{};
    MainConfig = TMainConfig{};
  }
  std::string Dai() const { return (data_.path() / "LOCATE.DAI").string(); }
  void Write(const std::vector<TBoardIndexRecord>& entries, const std::string& tail = "") {
    std::string bytes;
    for (const TBoardIndexRecord& e : entries) {
      const auto b = EncodeRecord(e);
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before SignAllOut opens it.
    std::ofstream(Dai(), std::ios::binary | std::ios::trunc) << bytes << tail;
  }
  std::string Bytes() const {
    std::ifstream in(Dai(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<TBoardIndexRecord> Read() const {
    const std::string bytes = Bytes();
    std::vector<TBoardIndexRecord> out;
    for (size_t at = 0; at + 3 <= bytes.size(); at += 3)
      out.push_back(DecodeRecord<TBoardIndexRecord>(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    return out;
  }
  std::string Trace() const {
    std::ifstream in(TraceLogPath());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  test::TempDir state_;
  test::TempDir data_;
};

TEST_F(SignAllOutTest, EveryEntryOfAnEarlierDayIsMarkedOnce) {
  const int today = State.Today;
  struct Case {
    const char* what;
    TBoardIndexRecord before;
    uint8_t flagsAfter;
  };
  // Position matters as well as content: the first row is record 0 and stays unmarked although its
  // day is past. In the later rows a day before today, 0 included, adds the value 2 and keeps the
  // value 1, so 1 becomes 3 and 0 becomes 2.
  const Case cases[] = {
      {"record 0, no entry", {int16_t(today - 5), 1}, 1},
      {"in, back yesterday", {int16_t(today - 1), 1}, 3},
      {"out, no return day", {0, 0}, 2},
      {"out, back today", {int16_t(today), 0}, 0},
      {"out, back next week", {int16_t(today + 7), 0}, 0},
      {"marked already", {int16_t(today - 3), 3}, 3},
  };
  std::vector<TBoardIndexRecord> entries;
  for (const Case& c : cases) entries.push_back(c.before);
  // A cut last entry (a write that never finished) is no entry.
  Write(entries, std::string("\x01", 1));

  EXPECT_EQ(SignAllOut(), 2);
  const std::vector<TBoardIndexRecord> after = Read();
  ASSERT_EQ(after.size(), std::size(cases));
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(after[i].Flags, cases[i].flagsAfter);
    EXPECT_EQ(after[i].Day, cases[i].before.Day);
  }
  EXPECT_EQ(Bytes().size(), 3 * std::size(cases) + 1);
  EXPECT_EQ(Records.WorkstationInfo.BoardLockName.str(), "LOCATELK");
  EXPECT_NE(Trace().find("Signing All Out: AB"), std::string::npos);
  EXPECT_NE(Trace().find("indxDate="), std::string::npos);

  // A second run finds nothing left to mark.
  EXPECT_EQ(SignAllOut(), 0);
  EXPECT_FALSE(fs::exists(data_.path() / "LOCATELK.LOK"));
}

TEST_F(SignAllOutTest, NothingWithoutTheBoardOrItsLock) {
  EXPECT_EQ(SignAllOut(), 0);
  EXPECT_FALSE(fs::exists(Dai())) << "no board is made";

  // The past day goes into record 1, because record 0 would stay unmarked even with the lock held.
  Write({{0, 0}, {int16_t(State.Today - 1), 1}});
  // Another station holds the board; the user gives up waiting.
  std::ofstream(data_.path() / "LOCATELK.LOK") << "ZZ  BBWC1           0badc0.4242\n";
  test::GiveUpWaitUi giveUp;
  // The pointer refers to a local object, so it must be cleared before the test returns; the
  // EXPECT in between does not leave early.
  SetLockWaitUi(&giveUp);
  EXPECT_EQ(SignAllOut(), 0);
  SetLockWaitUi(nullptr);
  // With the lock this entry would have become 3, so 1 shows that nothing was marked.
  EXPECT_EQ(Read()[1].Flags, 1);
}

}  // namespace
}  // namespace calvenor
