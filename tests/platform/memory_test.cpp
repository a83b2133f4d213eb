#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace calvenor::platform {
namespace {

TEST(LargePageAllocatorTest, BlocksOnEitherSideOfTheMappedSizeHoldWhatIsWritten) {
  for (size_t bytes : {size_t(2), size_t(4096), (size_t(256) << 10) - 1, size_t(256) << 10, (size_t(1) << 20) - 1,
                       size_t(1) << 20, (size_t(5) << 20) + 3}) {
    auto* block = static_cast<uint8_t*>(AllocateLargeBlock(bytes));
    ASSERT_NE(block, nullptr);
    block[0] = 1;
    block[bytes - 1] = 2;
    EXPECT_EQ(block[0], 1) << bytes;
    EXPECT_EQ(block[bytes - 1], 2) << bytes;
    FreeLargeBlock(block, bytes);
  }
}

TEST(LargePageAllocatorTest, AVectorGrowingPastTheMappedSizeKeepsItsElements) {
  std::vector<uint32_t, LargePageAllocator<uint32_t>> v;
  for (uint32_t i = 0; i < 1000000; ++i) v.push_back(i * 7u);
  bool same = true;
  for (uint32_t i = 0; i < v.size(); ++i) same = same && v[i] == i * 7u;
  EXPECT_TRUE(same);
  v.clear();
  v.shrink_to_fit();
  EXPECT_EQ(v.capacity(), 0u);
}

}  // namespace
}  // namespace calvenor::platform
