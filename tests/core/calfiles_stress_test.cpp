// Several copies of the program writing one schedule at once: each copy is a
// station process (tests/stations/calfiles_station) on a shared data
// directory, appending under the lock "SCHED" while others read.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/calfiles.h"
#include "tests/fixtures/calfixtures.h"
#include "tests/support/childprocess.h"
#include "tests/support/filesystemfacts.h"
#include "tests/support/tempdir.h"

namespace calvenor {
namespace {

namespace fs = std::filesystem;

// One station process (tests/stations/calfiles_station.cpp) on `dataDir`;
// its standard output is read line by line.
class Station : public test::ChildProcess {
 public:
  Station(const std::string& dataDir, const std::string& initials, const std::vector<std::string>& args)
      : ChildProcess(test::HelperProgram("stations", "calvenor_calfiles_station"),
                     test::StationArgs(dataDir, initials, args)) {}
};

// The "<i> <n>" lines of an appending station: event i got record n.
std::map<int, int32_t> AppendedRecords(const std::vector<std::string>& lines) {
  std::map<int, int32_t> out;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    int i = 0;
    int32_t n = 0;
    if (in >> i >> n) out[i] = n;
  }
  return out;
}

// The record numbers holding each key, read from the set's records.
std::map<std::string, std::vector<int32_t>> RecordsByKey(const std::string& daf, int32_t& count) {
  std::map<std::string, std::vector<int32_t>> out;
  CalSetReader reader;
  count = 0;
  if (!reader.Open(daf, "STRESS").ok()) return out;
  EXPECT_TRUE(reader.RecordCount(count).ok());
  const platform::IoStatus scanned = reader.ForEachRecord(1, [&](int32_t n, const TEventRecord& rec) {
    EXPECT_TRUE(HasEndMarker(rec)) << "record " << n;
    out[rec.ProjectNum.str()].push_back(n);
    return true;
  });
  EXPECT_TRUE(scanned.ok()) << scanned.Describe();
  return out;
}

std::string Key(const std::string& initials, int i) { return initials + "-" + std::to_string(i); }

TEST(CalFilesStress, EightWritersAppendWhileOthersReadAndEveryEventIsThereOnce) {
  test::TempDir dir;
  constexpr int kWriters = 8, kReaders = 3;
  // On a network drive every append is several round trips to the file
  // server: fewer events per writer keep the case within its time there.
  const bool slowDrive = test::FactsOf(dir.path()).UserSpace;
  const int events = slowDrive ? 40 : 500;
  if (slowDrive) std::printf("network drive: %d events per writer\n", events);
  std::vector<std::unique_ptr<Station>> readers, writers;
  for (int r = 0; r < kReaders; ++r)
    readers.push_back(std::make_unique<Station>(dir.str(), "R" + std::to_string(r), std::vector<std::string>{"read"}));
  for (int w = 0; w < kWriters; ++w)
    writers.push_back(std::make_unique<Station>(
        dir.str(), "W" + std::to_string(w),
        std::vector<std::string>{"append", std::to_string(events), std::to_string(100 + w)}));

  std::vector<std::map<int, int32_t>> appended;
  for (auto& w : writers) {
    appended.push_back(AppendedRecords(w->Lines()));
    EXPECT_EQ(w->Wait(), 0);
  }
  for (auto& r : readers) {
    r->CloseInput();
    const std::vector<std::string> lines = r->Lines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].rfind("ok ", 0), 0u) << lines[0];
    EXPECT_GT(std::stoi(lines[0].substr(3)), 0);  // it did read while the writers wrote
    EXPECT_EQ(r->Wait(), 0);
  }

  const std::string daf = dir.str() + "/SCHED.DAF";
  int32_t count = 0;
  const auto byKey = RecordsByKey(daf, count);
  EXPECT_EQ(count, 1 + kWriters * events);
  std::set<int32_t> numbers;
  for (int w = 0; w < kWriters; ++w) {
    const std::string initials = "W" + std::to_string(w);
    ASSERT_EQ(appended[size_t(w)].size(), size_t(events)) << initials;
    for (const auto& [i, n] : appended[size_t(w)]) {
      EXPECT_TRUE(numbers.insert(n).second) << "record " << n << " given twice";
      const auto it = byKey.find(Key(initials, i));
      ASSERT_NE(it, byKey.end()) << Key(initials, i);
      EXPECT_EQ(it->second, std::vector<int32_t>{n}) << Key(initials, i);
    }
  }
  EXPECT_EQ(test::CalSetDisagreements(daf), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(dir.str() + "/SCHED.LOK"));
}

TEST(CalFilesStress, AKilledWriterLosesAtMostTheEventInFlight) {
  test::TempDir dir;
  const std::string daf = dir.str() + "/SCHED.DAF";
  std::mt19937 rng(2024);
  struct Round {
    std::string initials;
    std::map<int, int32_t> appended;
  };
  std::vector<Round> killed, finished;
  std::vector<int32_t> inFlight;  // records of cut-off writes, not checked for companions
  int lockLeft = 0;               // rounds in which the killed writer left its lock behind

  for (int round = 0; round < 6; ++round) {
    // A writer that holds the lock 20 ms beyond each append (as the event
    // writer does with its postings), killed at a random moment: most
    // often while it holds the lock.
    Round k{"K" + std::to_string(round), {}};
    {
      Station writer(dir.str(), k.initials, {"append", "1000000", std::to_string(round), "20"});
      std::vector<std::string> lines = {writer.ReadLine()};  // it has started writing
      std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 300));
      writer.Kill();
      EXPECT_EQ(writer.Wait(), -1);
      for (const std::string& line : writer.Lines(2000)) lines.push_back(line);
      k.appended = AppendedRecords(lines);
    }
    lockLeft += fs::exists(dir.str() + "/SCHED.LOK");
    // The next copy takes the lock the dead one left (stale: its holder has
    // ended) and appends after it.
    Round f{"F" + std::to_string(round), {}};
    {
      Station writer(dir.str(), f.initials, {"append", "20", std::to_string(50 + round)});
      f.appended = AppendedRecords(writer.Lines(60000));
      EXPECT_EQ(writer.Wait(), 0) << "round " << round;
    }
    ASSERT_EQ(f.appended.size(), 20u) << "round " << round;
    EXPECT_FALSE(fs::exists(dir.str() + "/SCHED.LOK"));

    int32_t count = 0;
    const auto byKey = RecordsByKey(daf, count);
    // The killed writer's next event may be there (the write in flight),
    // once at most; every event it finished is there exactly once.
    const int next = k.appended.empty() ? 0 : k.appended.rbegin()->first + 1;
    for (const auto& [i, n] : k.appended) {
      const auto it = byKey.find(Key(k.initials, i));
      ASSERT_NE(it, byKey.end()) << Key(k.initials, i);
      EXPECT_EQ(it->second, std::vector<int32_t>{n});
    }
    if (const auto it = byKey.find(Key(k.initials, next)); it != byKey.end()) {
      EXPECT_EQ(it->second.size(), 1u);
      inFlight.push_back(it->second[0]);
    }
    EXPECT_EQ(byKey.count(Key(k.initials, next + 1)), 0u);
    for (const auto& [i, n] : f.appended) {
      const auto it = byKey.find(Key(f.initials, i));
      ASSERT_NE(it, byKey.end()) << Key(f.initials, i);
      EXPECT_EQ(it->second, std::vector<int32_t>{n});
    }
    killed.push_back(k);
    finished.push_back(f);

    // Everything but the cut-off writes agrees with its companions.
    EXPECT_EQ(test::CalSetDisagreements(daf, inFlight), std::vector<std::string>{}) << "round " << round;
    int32_t sum = 1 + int32_t(inFlight.size());
    for (const Round& r : killed) sum += int32_t(r.appended.size());
    for (const Round& r : finished) sum += int32_t(r.appended.size());
    EXPECT_EQ(count, sum) << "round " << round;
  }
  // The dead writers' locks were met and broken as stale.
  EXPECT_GT(lockLeft, 0);
}

}  // namespace
}  // namespace calvenor
