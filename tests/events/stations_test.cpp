// Several copies of the program write, move, clone, zip and post at once on
// one data directory (tests/stations/writer_station.cpp); afterwards nothing is
// lost, duplicated or swapped, the card and account totals agree with the
// records, and every notice reached its addressee exactly once.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/events/officetest.h"
#include "core/kinds.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/netdrive.h"

namespace calvenor {
namespace {

class StationsTest : public test::OfficeTest, public test::OnDrives {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    if (HasFatalFailure()) return;
    if (!ReachDataDir(dir.path())) GTEST_SKIP() << WhyNotReached();
  }
};

TEST_P(StationsTest, CopiesWritingAtOnceLoseDuplicateAndSwapNothing) {
  const std::vector<std::string> people = {"AB", "CD", "EF", "GH"};
  constexpr int kRounds = 60;
  test::TempDir outputs;
  const auto stations =
      test::StartWriterStations([&](size_t i) { return StationDir(i); }, people, 17, kRounds, {}, outputs);
  for (auto& s : stations) EXPECT_EQ(s->Wait(), 0);

  std::map<std::string, int> logTags, schedTags, zippedTags;
  std::multiset<std::pair<std::string, int>> sent, got;
  std::map<std::string, bool> signalled, signalSeen;
  for (size_t i = 0; i < people.size(); ++i) {
    for (const auto& w : test::WordLines(outputs / people[i])) {
      if (w[0] == "bad") ADD_FAILURE() << people[i] << ": " << ::testing::PrintToString(w);
      if (w[0] == "log") ++logTags[w[1]];
      if (w[0] == "sched") ++schedTags[w[1]];
      if (w[0] == "zipped") ++zippedTags[w[1]];
      if (w[0] == "sent") {
        sent.insert({w[1], std::stoi(w[2])});
        signalled[w[1]] = true;
      }
      if (w[0] == "got") got.insert({people[i], std::stoi(w[1])});
      if (w[0] == "signal" && w[1].find('A') != std::string::npos) signalSeen[people[i]] = true;
    }
  }
  ASSERT_GT(logTags.size(), 20u);
  ASSERT_GT(zippedTags.size(), 2u);

  // The notices and signals still waiting are read now.
  for (const std::string& p : people) {
    std::vector<TUserNotice> notices;
    ASSERT_TRUE(ClaimUserNotices(p, notices));
    for (const TUserNotice& n : notices) got.insert({p, n.RecNum});
    TUserSignal signal;
    bool found = false;
    ASSERT_TRUE(ClaimUserSignal(p, signal, found));
    if (found && signal.Has('A')) signalSeen[p] = true;
  }
  EXPECT_EQ(sent, got);
  for (const auto& [p, yes] : signalled) EXPECT_TRUE(signalSeen[p]) << p;

  // Every live log item is one the copies made, once, with its owner.
  EXPECT_EQ(test::LiveLogTagsOwnedByTheirMakers(), logTags);

  // Every schedule item once, zipped exactly when its copy said so.
  std::map<std::string, int> schedSeen;
  for (const auto& [n, rec] : test::ReadAllRecords(Paths.SchedPath.str())) {
    const std::string tag = rec.Description[0].str();
    ++schedSeen[tag];
    EXPECT_EQ((rec.ItemFlags & ifZipped) != 0, zippedTags.count(tag) == 1) << tag;
  }
  EXPECT_EQ(schedSeen, schedTags);
  EXPECT_TRUE(test::CalSetDisagreements(Paths.SchedPath.str()).empty());

  const auto diffs = test::TotalsDisagreements();
  EXPECT_TRUE(diffs.empty()) << ::testing::PrintToString(diffs);
  EXPECT_TRUE(LockFiles().empty()) << ::testing::PrintToString(LockFiles());
}

CALVENOR_ON_BOTH_DRIVES(StationsTest);

}  // namespace
}  // namespace calvenor
