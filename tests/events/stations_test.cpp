// Several copies of the program write, move, clone, zip and post at once on
// one data directory (tests/stations/writer_station.cpp); afterwards nothing is
// lost, duplicated or swapped, the card and account totals agree with the
// records, and every notice reached its addressee exactly once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/events/officetest.h"
#include "tests/fixtures/calfixtures.h"

namespace calvenor {
namespace {

class Station {
 public:
  Station(const std::string& dataDir, const std::string& initials, int seed, int rounds,
          const std::vector<std::string>& others, const std::string& output)
      : output_(output) {
    const std::string program = (test::BinaryDir() / "tests" / "stations" / "calvenor_writer_station").string();
    std::vector<std::string> all = {program, dataDir, initials, std::to_string(seed), std::to_string(rounds)};
    all.insert(all.end(), others.begin(), others.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      close(fd);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::vector<std::string>> Lines() const {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(output_);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string s; words >> s;) w.push_back(s);
      if (!w.empty()) out.push_back(w);
    }
    return out;
  }

 private:
  pid_t pid_ = -1;
  std::string output_;
};

class StationsTest : public test::OfficeTest {};

TEST_F(StationsTest, CopiesWritingAtOnceLoseDuplicateAndSwapNothing) {
  const std::vector<std::string> people = {"AB", "CD", "EF", "GH"};
  constexpr int kRounds = 60;
  test::TempDir outputs;
  std::vector<std::unique_ptr<Station>> stations;
  for (size_t i = 0; i < people.size(); ++i) {
    std::vector<std::string> others;
    for (const std::string& p : people)
      if (p != people[i]) others.push_back(p);
    stations.push_back(std::make_unique<Station>(dir.str(), people[i], 17 + int(i), kRounds, others,
                                                 (outputs.path() / people[i]).string()));
  }
  for (auto& s : stations) EXPECT_EQ(s->Wait(), 0);

  std::map<std::string, int> logTags, schedTags, zippedTags;
  std::multiset<std::pair<std::string, int>> sent, got;
  std::map<std::string, bool> signalled, signalSeen;
  for (size_t i = 0; i < people.size(); ++i) {
    for (const auto& w : stations[i]->Lines()) {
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
  std::map<std::string, int> liveLog;
  for (int m = 0; m < 3; ++m) {
    for (const auto& [n, rec] : test::ReadAllRecords(test::OfficeLogPath(m))) {
      EXPECT_TRUE(HasEndMarker(rec));
      if (rec.Deleted != 0) continue;
      const std::string tag = rec.Description[0].str();
      ++liveLog[tag];
      EXPECT_EQ(tag.substr(0, 2), rec.Owner.str()) << tag;
    }
    EXPECT_TRUE(test::CalSetDisagreements(test::OfficeLogPath(m)).empty()) << m;
  }
  EXPECT_EQ(liveLog, logTags);

  // Every schedule item once, zipped exactly when its copy said so.
  std::map<std::string, int> schedSeen;
  for (const auto& [n, rec] : test::ReadAllRecords(Paths.SchedPath.str())) {
    const std::string tag = rec.Description[0].str();
    ++schedSeen[tag];
    EXPECT_EQ((rec.ItemFlags & 4) != 0, zippedTags.count(tag) == 1) << tag;
  }
  EXPECT_EQ(schedSeen, schedTags);
  EXPECT_TRUE(test::CalSetDisagreements(Paths.SchedPath.str()).empty());

  const auto diffs = test::TotalsDisagreements();
  EXPECT_TRUE(diffs.empty()) << ::testing::PrintToString(diffs);
  EXPECT_TRUE(LockFiles().empty()) << ::testing::PrintToString(LockFiles());
}

}  // namespace
}  // namespace calvenor
