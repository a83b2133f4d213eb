// Several copies of the program make, move, mark done, zip and take back
// events at once on one data directory (tests/stations/writer_station.cpp with
// --moves), also on each other's events; afterwards nothing is lost,
// duplicated or swapped: every event is where its last move put it, lists
// exactly the people who did not leave it, every series has lost exactly the
// days taken out of it, the card and account totals agree with the records,
// and every notice reached its addressee exactly once.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/kinds.h"
#include "tests/events/officetest.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/netdrive.h"

namespace calvenor {
namespace {

// What the copies said about one event (by its tag).
struct TagFacts {
  std::vector<std::string> people;  // as made
  bool series = false;
  bool oneTime = false;
  int copies = 0;
  std::set<int> exceptions;
  std::set<std::string> left;
  int done = 0;
  bool zipped = false;
  int live = 0;  // log lines less unlog lines
  int movedDay = 0, movedTime = -1;
};

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  if (list == "-") return out;
  std::istringstream in(list);
  for (std::string p; std::getline(in, p, ',');) out.push_back(p);
  return out;
}

class MovingStationsTest : public test::OfficeTest, public test::OnDrives {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    if (HasFatalFailure()) return;
    if (!ReachDataDir(dir.path())) GTEST_SKIP() << WhyNotReached();
  }
};

TEST_P(MovingStationsTest, CopiesMovingAndMarkingEachOthersEventsLoseNothing) {
  const std::vector<std::string> people = {"AB", "CD", "EF", "GH"};
  constexpr int kRounds = 70;
  test::TempDir outputs;
  const auto stations = test::StartWriterStations([&](size_t i) { return StationDir(i); }, people, 101, kRounds,
                                                  {"--moves"}, outputs);
  for (auto& s : stations) EXPECT_EQ(s->Wait(), 0);

  std::map<std::string, TagFacts> tags;
  std::multiset<std::pair<std::string, int>> sent, got;
  std::map<std::string, int> kinds;
  for (size_t i = 0; i < people.size(); ++i) {
    for (const auto& w : test::WordLines(outputs / people[i])) {
      ++kinds[w[0]];
      if (w[0] == "bad") ADD_FAILURE() << people[i] << ": " << ::testing::PrintToString(w);
      if (w.size() < 2) continue;
      TagFacts& t = tags[w[1]];
      if (w[0] == "people") t.people = Split(w[2]);
      if (w[0] == "sched") t.oneTime = true;
      if (w[0] == "series") {
        t.series = true;
        t.people = Split(w[2]);
      }
      if (w[0] == "copy") ++t.copies;
      if (w[0] == "except") t.exceptions.insert(std::stoi(w[2]));
      if (w[0] == "left") t.left.insert(people[i]);
      if (w[0] == "done") ++t.done;
      if (w[0] == "zipped") t.zipped = true;
      if (w[0] == "unzipped") t.zipped = false;
      if (w[0] == "log") ++t.live;
      if (w[0] == "unlog") --t.live;
      if (w[0] == "moved") {
        t.movedDay = std::stoi(w[2]);
        t.movedTime = std::stoi(w[3]);
      }
      if (w[0] == "sent") sent.insert({w[1], std::stoi(w[2])});
      if (w[0] == "got") got.insert({people[i], std::stoi(w[1])});
    }
  }
  // Each kind of change happened, more than once.
  for (const char* kind : {"moved", "copy", "left", "unzipped", "unlog", "zipped", "series"})
    EXPECT_GT(kinds[kind], 1) << kind;

  // The notices still waiting are read now: each reached its addressee once.
  for (const std::string& p : people) {
    std::vector<TUserNotice> notices;
    ASSERT_TRUE(ClaimUserNotices(p, notices));
    for (const TUserNotice& n : notices) got.insert({p, n.RecNum});
  }
  EXPECT_EQ(sent, got);

  // Live log items: one per tag that is live, with its owner.
  std::map<std::string, int> wantLog;
  for (const auto& [tag, t] : tags)
    if (t.live != 0) wantLog[tag] = t.live;
  EXPECT_EQ(test::LiveLogTagsOwnedByTheirMakers(), wantLog);

  // The schedule: every event once (a series with its copies), as its last
  // move left it, with the people who did not leave it.
  std::map<std::string, std::vector<TEventRecord>> sched;
  for (const auto& [n, rec] : test::ReadAllRecords(Paths.SchedPath.str())) sched[rec.Description[0].str()].push_back(rec);
  for (const auto& [tag, t] : tags) {
    if (!t.oneTime && !t.series) continue;
    SCOPED_TRACE(tag);
    const auto found = sched.find(tag);
    ASSERT_NE(found, sched.end());
    const std::vector<TEventRecord>& recs = found->second;
    std::vector<TEventRecord> originals;
    int copies = 0;
    for (const TEventRecord& rec : recs) {
      if (t.series && rec.Recurring == 0)
        ++copies;
      else
        originals.push_back(rec);
    }
    ASSERT_EQ(originals.size(), 1u);
    EXPECT_EQ(copies, t.copies);
    const TEventRecord& rec = originals.front();

    std::vector<std::string> want;
    for (const std::string& p : t.people)
      if (t.left.count(p) == 0) want.push_back(p);
    std::vector<std::string> listed;
    for (const auto& e : rec.Employees)
      if (!e.empty()) listed.push_back(e.str());
    EXPECT_EQ(listed, want);

    if (t.series) {
      std::set<int> exceptions;
      for (int16_t d : rec.ExceptionDates)
        if (d != 0) exceptions.insert(d);
      EXPECT_EQ(exceptions, t.exceptions);
      EXPECT_EQ(rec.Deleted, 0);
      continue;
    }
    EXPECT_EQ(rec.Deleted, t.done > 0 ? 1 : 0);
    EXPECT_LE(t.done, 1);
    EXPECT_EQ((rec.ItemFlags & ifZipped) != 0, t.zipped);
    if (t.movedDay != 0) {
      EXPECT_EQ(rec.BeginDate, t.movedDay);
      EXPECT_EQ(rec.EndDate, t.movedDay);
      EXPECT_EQ(rec.BeginTime, t.movedTime);
      EXPECT_EQ(rec.EndTime, AddMinutesHHMM(rec.BeginTime, 90));
    }
  }
  EXPECT_TRUE(test::CalSetDisagreements(Paths.SchedPath.str()).empty());

  const auto diffs = test::TotalsDisagreements();
  EXPECT_TRUE(diffs.empty()) << ::testing::PrintToString(diffs);
  EXPECT_TRUE(LockFiles().empty()) << ::testing::PrintToString(LockFiles());
}

CALVENOR_ON_BOTH_DRIVES(MovingStationsTest);

}  // namespace
}  // namespace calvenor
