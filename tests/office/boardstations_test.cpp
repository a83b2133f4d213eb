// Copies of the program on one data directory working the office board at
// once (tests/stations/board_station.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "office/boardlist.h"
#include "tests/office/boardtest.h"
#include "tests/support/childprocess.h"
#include "tests/support/netdrive.h"
#include "tests/support/recordtest.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// Starts two station processes on one data directory, lets them overlap, and judges the result
// from outside: by exit codes, by the done line each writes, and by the records, index entries and
// logs left on disk. The fixture writes the configuration before a station starts. Each test lays
// out its records first, starts both stations, and reads the files back once both have ended.
class BoardStationsTest : public test::BoardTest, public test::OnDrives {
 protected:
  void SetUp() override {
    test::BoardTest::SetUp();
    // An ASSERT in the base SetUp returns from that function alone, so its failure has to be asked
    // for here.
    if (HasFatalFailure()) return;
    MainConfig.InOutLog = 1;
    // A station is a process of its own and cannot see MainConfig in this one's memory, so the log
    // setting has to be in the file.
    test::WriteRecordFile(data_.path() / "CFGMAIN.DAF", MainConfig);
    if (!ReachDataDir(data_.path())) GTEST_SKIP() << WhyNotReached();
  }
  // The next station, on the drive's mounts in turn.
  std::unique_ptr<test::ChildProcess> Station(const char* initials, const char* command, int count) {
    // The output file is named by initials and command, ABinout for instance, so two stations of
    // one test must differ in one of them.
    return std::make_unique<test::ChildProcess>(
        test::HelperProgram("stations", "calvenor_board_station"),
        test::StationArgs(StationDir(started_++), initials,
                          {(test::SourceDir() / "resources" / "NOTICES.TXT").string(), command, std::to_string(count)}),
        (out_.path() / (std::string(initials) + command)).string());
  }
  std::vector<std::string> Output(const char* initials, const char* command) {
    std::vector<std::string> lines;
    std::ifstream in(out_.path() / (std::string(initials) + command));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  test::TempDir out_;
  size_t started_ = 0;
};

TEST_P(BoardStationsTest, OneSignsPeopleInAndOutWhileAnotherPolls) {
  FreshInOutBoard();
  auto writer = Station("AB", "inout", 40);
  // Started before the writer is waited for, so that the two overlap. The writer's 160 is 40
  // rounds of the four employees in slots 2 to 5.
  auto poller = Station("CD", "poll", 200);
  EXPECT_EQ(writer->Wait(), 0);
  EXPECT_EQ(poller->Wait(), 0);
  EXPECT_EQ(Output("AB", "inout"), (std::vector<std::string>{"done 160"}));
  EXPECT_EQ(Output("CD", "poll"), (std::vector<std::string>{"done 200"})) << "every build saw the whole board";
  for (int slot = 2; slot <= 5; ++slot) {
    EXPECT_EQ(Read(TBoardKind::kInOut, slot).Status, 1);
    EXPECT_EQ(Entry(TBoardKind::kInOut, slot).Flags, 1);
  }
  EXPECT_EQ(BoardRecordCount(BoardFiles(TBoardKind::kInOut)), 6) << "nothing rebuilt, nothing moved";
  // Each sign-in was logged, one line each, none lost.
  for (const char* who : {"CD", "EF", "GH", "IJ"}) {
    const std::string log = test::ReadFile(data_.path() / ("INOUT" + std::string(who) + ".DAF"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 40) << who;
  }
}

TEST_P(BoardStationsTest, AReaderHidingWhileTheSenderDeletesLosesNeither) {
  const TBoardFiles msg = BoardFiles(TBoardKind::kMessages);
  constexpr int kMessages = 60;
  for (int n = 0; n < kMessages; ++n) {
    TBoardRecord r;
    r.Initials = "CD";
    r.Text = "Message " + std::to_string(n);
    r.Day = int16_t(State.Today);
    r.ReadStatus[4] = 1;  // GH has read them all
    ASSERT_TRUE(WriteBoardRecord(msg, n, r, -1, "T"));
  }
  auto reader = Station("EF", "hide", kMessages);
  // Both stations change the same records, one Status and the other ReadStatus[3], EF's slot. A
  // write from a stale copy would undo the other's change.
  auto sender = Station("CD", "delete", kMessages);
  EXPECT_EQ(reader->Wait(), 0);
  EXPECT_EQ(sender->Wait(), 0);
  EXPECT_EQ(Output("EF", "hide"), (std::vector<std::string>{"done 60"}));
  EXPECT_EQ(Output("CD", "delete"), (std::vector<std::string>{"done 60"}));
  for (int n = 0; n < kMessages; ++n) {
    const TBoardRecord r = Read(TBoardKind::kMessages, n);
    EXPECT_EQ(r.Status, 1) << "the delete of message " << n;
    EXPECT_EQ(r.ReadStatus[3], 2) << "the hide of message " << n;
    EXPECT_EQ(r.ReadStatus[4], 1) << "another reader's mark of message " << n;
    EXPECT_EQ(Entry(TBoardKind::kMessages, n).Flags, 1);
  }
}

CALVENOR_ON_BOTH_DRIVES(BoardStationsTest);

}  // namespace
}  // namespace calvenor
