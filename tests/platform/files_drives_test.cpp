// The facts of an open file on a network drive reached through two mounts, as
// two workstations reach it: what one station appended is what the other
// measures and reads once it opens the file, also while another program on
// the second station's mount keeps writing (its client then keeps the size it
// had cached for the name, unless made to drop it).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/support/netdrive.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

namespace fs = std::filesystem;

class OpenFileFactsTest : public ::testing::Test, public test::OnDrives {
 protected:
  void SetUp() override {
    if (!ReachDataDir(dir_.path())) GTEST_SKIP() << WhyNotReached();
  }

  test::TempDir dir_;
};

TEST_P(OpenFileFactsTest, AFileOpenedAfterAnotherStationAppendedShowsAllItWrote) {
  constexpr int kRounds = 40;
  constexpr int64_t kRecord = 100;
  const std::string grown = JoinPath(StationDir(0), "LOG.DAF");
  const std::string seen = JoinPath(StationDir(1), "LOG.DAF");

  // A neighbour on the reading station's mount writes all the while.
  std::atomic<bool> stop{false};
  File busy;
  ASSERT_TRUE(busy.Create(JoinPath(StationDir(1), "BUSY.DAF")).ok());
  std::thread neighbour([&] {
    for (char c = 0; !stop.load(); ++c) (void)busy.WriteAt(0, &c, 1);
  });

  File first;
  ASSERT_TRUE(first.Create(grown).ok());
  ASSERT_TRUE(first.Close().ok());
  std::vector<std::string> wrong;
  for (int round = 1; round <= kRounds; ++round) {
    const std::string record(size_t(kRecord), char('A' + round % 26));
    File writer;
    ASSERT_TRUE(writer.Open(grown, OpenMode::kReadWrite).ok());
    ASSERT_TRUE(writer.Append(record).ok());
    ASSERT_TRUE(writer.Close().ok());

    // The reading station looks at the name first, as its checks do; its
    // client keeps what it learnt.
    FileInfo byName;
    (void)GetFileInfo(seen, byName);
    File reader;
    ASSERT_TRUE(reader.Open(seen, OpenMode::kReadWrite).ok());
    int64_t size = 0;
    ASSERT_TRUE(reader.Size(size).ok());
    std::string last(size_t(kRecord), '\0');
    const bool read = reader.ReadAt((round - 1) * kRecord, last.data(), last.size()).ok() && last == record;
    if (size != round * kRecord || !read)
      wrong.push_back("round " + std::to_string(round) + ": size " + std::to_string(size) +
                      (read ? "" : ", the last record unread"));
  }
  stop = true;
  neighbour.join();
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);

  // Nothing is left beside the files.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BUSY.DAF", "LOG.DAF"}));
}

CALVENOR_ON_BOTH_DRIVES(OpenFileFactsTest);

}  // namespace
}  // namespace calvenor::platform
