/*
 * Runs NextJobNumber against a JOBNUM.DAF on disk. With false the call only proposes the next
 * number; with true it takes it and stores it as the counter. Each test compares the result with
 * the counter file, the dialogs or the lock files.
 */
#include "events/jobnum.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/events/officetest.h"

namespace calvenor {
namespace {

class JobNumberTest : public test::OfficeTest {
 protected:
  // Drops the CR of a CRLF line; a missing file reads as an empty string.
  std::string Counter() {
    std::ifstream in(Path("JOBNUM.DAF"));
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
};

TEST_F(JobNumberTest, AProposalReservesNothingAndATakeAdvancesTheCounter) {
  TJobNumberResult r = NextJobNumber(false, "");
  EXPECT_TRUE(r.Done);
  EXPECT_EQ(r.Text, "1");
  EXPECT_EQ(Counter(), "0");  // made for the first number, not advanced
  r = NextJobNumber(false, "");
  EXPECT_EQ(r.JobNum, 1);

  r = NextJobNumber(true, "1");
  EXPECT_EQ(r.JobNum, 1);
  EXPECT_FALSE(r.Moved);
  EXPECT_EQ(Counter(), "1");
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(JobNumberTest, ANumberTakenMeanwhileOrTypedGivesTheNextAndSaysSo) {
  std::ofstream(Path("JOBNUM.DAF")) << "41\r\n";
  struct Case {
    const char* box;
    // The cases share one counter, so order matters: the second 42 is already taken and gives 43,
    // and 99 gives 46 without jumping ahead.
    int want;
  } cases[] = {{"42", 42}, {"42", 43}, {" 4 4 ", 44}, {"abc", 45}, {"99", 46}};
  for (const Case& c : cases) {
    dialogs.clear();
    const TJobNumberResult r = NextJobNumber(true, c.box);
    EXPECT_EQ(r.JobNum, c.want) << c.box;
    // Blanks in the box are ignored, so " 4 4 " matches 44 though the strings differ.
    const bool moved = std::string(c.box) != std::to_string(c.want) && std::string(c.box) != " 4 4 ";
    EXPECT_EQ(r.Moved, moved) << c.box;
    EXPECT_EQ(dialogs.size(), moved ? 1u : 0u) << c.box;
    if (moved) {
      EXPECT_EQ(dialogs[0], GetText(1519) + " " + std::to_string(c.want));
    }
  }
  EXPECT_EQ(Counter(), "46");
}

TEST_F(JobNumberTest, ACounterThatCannotBeReadIsNeverRestarted) {
  std::ofstream(Path("JOBNUM.DAF")) << "garbage\r\n";
  const TJobNumberResult r = NextJobNumber(true, "7");
  EXPECT_FALSE(r.Done);
  EXPECT_EQ(r.Text, "7");
  // Restarting the count would hand out used numbers again.
  EXPECT_EQ(Counter(), "garbage");
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(LockFiles().empty());
}

TEST_F(JobNumberTest, GivingUpTheLockLeavesTheBoxAsItWas) {
  HoldElsewhere("JOB");
  waitUi.escAfter = 3;
  const TJobNumberResult r = NextJobNumber(true, "12");
  EXPECT_FALSE(r.Done);
  EXPECT_EQ(r.Text, "12");
  // A first call would otherwise create the counter file.
  EXPECT_FALSE(std::filesystem::exists(Path("JOBNUM.DAF")));
}

}  // namespace
}  // namespace calvenor
