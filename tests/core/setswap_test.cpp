// A record file and its companions put in place together: the journal of a
// swap cut short is finished or undone, the staging files of a run that died
// are swept (not those a journal still needs), and a journal that this
// program did not write is never acted on.

#include "core/setswap.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "platform/files.h"
#include "platform/station.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// Runs `work` in a child process that ends (as a kill would end it) right
// before the first file operation `stopAt` picks.
void RunKilledAt(const std::function<bool(platform::FileOp, std::string_view)>& stopAt,
                 const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    platform::SetFileFaultHook([&stopAt](platform::FileOp op, std::string_view path) {
      if (stopAt(op, path)) _exit(77);
      return 0;
    });
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 77) << "the child was not stopped";
}

bool EndsWith(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail; }

class SetSwapTest : public testing::Test {
 protected:
  void SetUp() override {
    Paths = TPathTable{};
    Paths.DataDir.assign(dir_.str());
    State = TStartupState{};
  }
  void TearDown() override {
    platform::SetFileFaultHook(nullptr);
    Paths = TPathTable{};
    State = TStartupState{};
  }
  std::string PathOf(const std::string& name) const { return (dir_.path() / name).string(); }
  // The old set: SCHED.DAF and SCHED.DAI holding "old ...".
  void OldSet() {
    test::WriteFile(PathOf("SCHED.DAF"), "old records");
    test::WriteFile(PathOf("SCHED.DAI"), "old index");
  }
  // A swap of the set to "new ..." in a child that stops before `stopAt`.
  void SwapStoppedAt(const std::function<bool(platform::FileOp, std::string_view)>& stopAt) {
    RunKilledAt(stopAt, [&] {
      TSetSwap swap(PathOf("SCHED.DAF"));
      for (const char* name : {"SCHED.DAI", "SCHED.DAF"}) {
        platform::File* f = nullptr;
        if (!swap.Stage(PathOf(name), f).ok()) return;
        (void)f->Append(std::string(name) == "SCHED.DAF" ? "new records" : "new index");
      }
      (void)swap.Commit();
    });
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().back() == '~') names.push_back(e.path().filename().string());
    return names;
  }

  test::TempDir dir_;
};

TEST_F(SetSwapTest, ACommittedSwapPutsEveryFileInPlaceAndLeavesNothingBehind) {
  OldSet();
  TSetSwap swap(PathOf("SCHED.DAF"));
  for (const char* name : {"SCHED.DAF", "SCHED.DAI", "SCHED.DAE"}) {
    platform::File* f = nullptr;
    ASSERT_TRUE(swap.Stage(PathOf(name), f).ok());
    ASSERT_TRUE(f->Append(std::string("new ") + name).ok());
  }
  ASSERT_TRUE(swap.Commit().ok());
  for (const char* name : {"SCHED.DAF", "SCHED.DAI", "SCHED.DAE"})
    EXPECT_EQ(test::ReadFile(PathOf(name)), std::string("new ") + name);
  EXPECT_FALSE(fs::exists(PathOf("SCHED.JNL")));
  EXPECT_TRUE(Leftovers().empty());
  // Given up: nothing changes, nothing stays.
  {
    TSetSwap dropped(PathOf("SCHED.DAF"));
    platform::File* f = nullptr;
    ASSERT_TRUE(dropped.Stage(PathOf("SCHED.DAF"), f).ok());
    ASSERT_TRUE(f->Append("never").ok());
  }
  EXPECT_EQ(test::ReadFile(PathOf("SCHED.DAF")), "new SCHED.DAF");
  EXPECT_TRUE(Leftovers().empty());
}

// A run killed at each step of its commit: the next use of the set finds the
// old set or the new one, whole; the sweep of what ended processes left keeps
// what the journal still needs.
TEST_F(SetSwapTest, ASwapKilledAtEachStepIsFinishedOrHadChangedNothing) {
  struct Case {
    const char* what;
    std::function<bool(platform::FileOp, std::string_view)> stopAt;
    bool swapped;  // the new set after the settling
  };
  const Case cases[] = {
      {"before the journal", [](platform::FileOp op, std::string_view path) {
         return op == platform::FileOp::kRename && EndsWith(path, "SCHED.JNL");
       }, false},
      {"before the index is renamed", [](platform::FileOp op, std::string_view path) {
         return op == platform::FileOp::kRename && EndsWith(path, "SCHED.DAI");
       }, true},
      {"before the records are renamed", [](platform::FileOp op, std::string_view path) {
         return op == platform::FileOp::kRename && EndsWith(path, "SCHED.DAF");
       }, true},
      {"before the journal goes", [](platform::FileOp op, std::string_view path) {
         return op == platform::FileOp::kDelete && EndsWith(path, "SCHED.JNL");
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove(e.path());
    OldSet();
    SwapStoppedAt(c.stopAt);
    // What ended processes left goes, except what the journal names.
    SweepEndedProcessTemps();
    const std::string journal = SetSwapJournalPath(PathOf("SCHED.DAF"));
    EXPECT_EQ(journal, PathOf("SCHED.JNL"));
    EXPECT_TRUE(SettleSetSwap(journal));
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(test::ReadFile(PathOf("SCHED.DAF")), c.swapped ? "new records" : "old records");
    EXPECT_EQ(test::ReadFile(PathOf("SCHED.DAI")), c.swapped ? "new index" : "old index");
    SweepEndedProcessTemps();
    EXPECT_TRUE(Leftovers().empty());
  }
}

// Another copy of the program wrote into the old set after the run died: its
// work is kept, the staging files go.
TEST_F(SetSwapTest, ASetWrittenSinceTheRunDiedStaysAsItIs) {
  OldSet();
  SwapStoppedAt([](platform::FileOp op, std::string_view path) {
    return op == platform::FileOp::kRename && EndsWith(path, "SCHED.DAF");
  });
  ASSERT_EQ(test::ReadFile(PathOf("SCHED.DAI")), "new index");  // renamed before the kill
  test::WriteFile(PathOf("SCHED.DAF"), "old records and one appended");
  EXPECT_TRUE(SettleSetSwap(PathOf("SCHED.JNL")));
  EXPECT_EQ(test::ReadFile(PathOf("SCHED.DAF")), "old records and one appended");
  EXPECT_FALSE(fs::exists(PathOf("SCHED.JNL")));
  EXPECT_TRUE(Leftovers().empty());
}

// A journal this program did not write (damaged, or put there to move other
// files) is left alone, and nothing it names is moved.
TEST_F(SetSwapTest, AJournalOfOtherNamesIsNeverActedOn) {
  OldSet();
  test::WriteFile(PathOf("CFGMAIN.DAF"), "configuration");
  const std::string staged = ".~SCHED.DAF.1." + platform::ShortIdentity(platform::ThisStation()) + "~";
  test::WriteFile(PathOf(staged), "planted");
  test::WriteFile(PathOf(".~CFGMAIN.DAF.1.abcdef.1~"), "planted");
  const std::string head = "CALVENOR SET SWAP 1\n";
  const std::vector<std::string> journals = {
      head + staged + "\tCFGMAIN.DAF\t-\nEND\n",             // a file of another set
      head + "outside\tSCHED.DAF\t-\nEND\n",                 // not a staging name
      head + staged + "\t../SCHED.DAF\t-\nEND\n",            // out of the folder
      head + ".~CFGMAIN.DAF.1.abcdef.1~\tSCHED.DAF\t-\nEND\n",  // staged for another file
      head + staged + "\tSCHED.DAF\t-\n",                    // cut short
      "garbage\n",
  };
  for (const std::string& text : journals) {
    SCOPED_TRACE(text);
    test::WriteFile(PathOf("SCHED.JNL"), text);
    EXPECT_FALSE(SettleSetSwap(PathOf("SCHED.JNL")));
    EXPECT_EQ(test::ReadFile(PathOf("SCHED.DAF")), "old records");
    EXPECT_EQ(test::ReadFile(PathOf("CFGMAIN.DAF")), "configuration");
    EXPECT_TRUE(fs::exists(PathOf("SCHED.JNL")));
  }
}

}  // namespace
}  // namespace calvenor
