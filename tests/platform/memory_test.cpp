#include "platform/memory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace calvenor::platform {
namespace {

// Under the address checker the heap is the checker's own and not the
// system's: its growth and its trim are not the ones these tests look at.
constexpr bool kCheckersHeap =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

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

// The VmFlags of the mapping of /proc/self/smaps that holds `address`;
// empty when there is none or the file cannot be read.
std::string MappingFlags(uintptr_t address) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {  // a mapping's first line
      inside = address >= from && address < to;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return {};
}

// The heap's growth while many small texts are made is marked for large
// pages (the mark is what the system needs to back it with them).
TEST(HeapPagesTest, TheHeapsGrowthIsMarkedForLargePages) {
  if (kCheckersHeap) GTEST_SKIP() << "the address checker keeps a heap of its own";
  UseLargePagesForHeap();
  std::vector<std::string> texts;
  const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
  for (int i = 0; i < 200000 && reinterpret_cast<uintptr_t>(sbrk(0)) == before; ++i)
    texts.emplace_back(100, char('a' + i % 26));
  const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
  ASSERT_GT(end, before) << "the heap did not grow";
  MarkHeapForLargePages();
  const std::string flags = MappingFlags(end - 1);
  if (flags.empty()) GTEST_SKIP() << "/proc/self/smaps cannot be read here";
  EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
  MarkHeapForLargePages();  // nothing grew since: nothing to do
  EXPECT_NE(MappingFlags(end - 1).find(" hg"), std::string::npos);
}

}  // namespace
}  // namespace calvenor::platform

namespace calvenor::platform {
namespace {

// The thread's kept read block serves one reader at a time: the next reader
// gets the same memory (grown when it asks for more), a reader inside
// another gets a block of its own, and another thread its own kept block.
TEST(ReadBlockTest, TheKeptBlockIsUsedAgainAndNeverByTwoReadersAtOnce) {
  unsigned char* first = nullptr;
  {
    const TReadBlock a(256 << 10);
    first = a.data();
    std::memset(a.data(), 0x5A, 256 << 10);
    const TReadBlock inner(1000);
    EXPECT_NE(inner.data(), a.data());
    std::memset(inner.data(), 0x11, 1000);
    EXPECT_EQ(a.data()[0], 0x5A);
  }
  {
    const TReadBlock again(1 << 20);  // within the large pages the first one took
    EXPECT_EQ(again.data(), first);
    std::memset(again.data(), 0x22, 1 << 20);
  }
  {
    const TReadBlock grown(3 << 20);
    std::memset(grown.data(), 0x33, 3 << 20);
    EXPECT_EQ(grown.data()[(3 << 20) - 1], 0x33);
  }
  unsigned char* other = nullptr;
  std::thread([&] {
    const TReadBlock b(1000);
    other = b.data();
  }).join();
  const TReadBlock mine(1000);
  EXPECT_NE(other, mine.data());
}

}  // namespace
}  // namespace calvenor::platform

#include "platform/forms.h"

namespace calvenor::platform {
namespace {

// The process's resident memory in megabytes.
double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// 64 MB of blocks freed in the middle of the heap (a small block kept
// between every two, and one after them all), their pages still the
// process's; the kept blocks hold their own bytes.
struct THeapHoles {
  std::vector<char*> kept;
  THeapHoles() {
    std::vector<char*> freed;
    for (int i = 0; i < 1024; ++i) {
      freed.push_back(static_cast<char*>(std::malloc(64 << 10)));
      std::memset(freed.back(), 0x5A, 64 << 10);
      kept.push_back(static_cast<char*>(std::malloc(200)));
      std::memset(kept.back(), char(i), 200);
    }
    for (char* block : freed) std::free(block);
  }
  ~THeapHoles() {
    for (char* block : kept) std::free(block);
  }
  bool KeptBytesHold() const {
    for (size_t i = 0; i < kept.size(); ++i)
      for (int b = 0; b < 200; ++b)
        if (kept[i][b] != char(i)) return false;
    return true;
  }
};

// The free memory is given back whether the UI thread takes the pieces
// between its events or, not answering, leaves the heap to be trimmed
// whole; the blocks in use keep their bytes either way.
TEST(ReturnFreeMemoryTest, FreedHeapMemoryGoesBackAndBlocksInUseKeepTheirBytes) {
  if (kCheckersHeap) GTEST_SKIP() << "the address checker keeps a heap of its own";
  for (const bool uiAnswers : {true, false}) {
    const THeapHoles holes;
    const double before = ResidentMegabytes();
    std::atomic<bool> done{false};
    std::thread giver([&done] {
      ReturnFreeMemory();
      done = true;
    });
    while (uiAnswers && !done) PumpEvents();
    giver.join();
    PumpEvents();  // a late question of an abandoned wait is let go
    EXPECT_GT(before - ResidentMegabytes(), 48.0) << (uiAnswers ? "pieces" : "trim");
    EXPECT_TRUE(holes.KeptBytesHold()) << (uiAnswers ? "pieces" : "trim");
  }
}

}  // namespace
}  // namespace calvenor::platform

#include <sys/resource.h>

namespace calvenor::platform {
namespace {

constexpr size_t kMB = size_t(1) << 20;

// Whether every byte of the block is zero.
bool AllZero(const void* block, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(block);
  return p[0] == 0 && std::memcmp(p, p + 1, bytes - 1) == 0;
}

// Asks for `count` blocks of `bytes` one after the other (a series).
std::vector<void*> Blocks(size_t bytes, size_t count) {
  std::vector<void*> blocks;
  for (size_t i = 0; i < count; ++i) blocks.push_back(AllocateLargeBlock(bytes));
  return blocks;
}

void FreeBlocks(const std::vector<void*>& blocks, size_t bytes) {
  for (void* b : blocks) FreeLargeBlock(b, bytes);
}

// The blocks of a series handed out by the supply's thread are what the
// caller would have made: zeroed over the size asked, on a large-page
// boundary, its whole large pages marked for them, and they hold what is
// written. Two requests of one size start a series; the blocks made ahead
// then are taken. A series that ends before they are taken (a pause of
// 500 ms between two requests on a busy machine) is tried again.
TEST(LargeBlockSupplyTest, ReadyBlocksAreZeroedAlignedAndOfTheSizeAsked) {
  for (const size_t bytes : {2 * kMB, 2 * kMB + (16 << 10), 4 * kMB}) {
    uint64_t fromSupply = 0;
    for (int attempt = 0; attempt < 5 && fromSupply == 0; ++attempt) {
      std::vector<void*> blocks = Blocks(bytes, 2);
      WaitForLargeBlockSupply();
      const TLargeBlockSupplyState before = LargeBlockSupplyState();
      EXPECT_TRUE(before.Thread);
      for (size_t i = 0; i < before.ReadyBlocks + 1; ++i) blocks.push_back(AllocateLargeBlock(bytes));
      fromSupply = LargeBlockSupplyState().Handed - before.Handed;
      for (void* block : blocks) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2 * kMB), 0u) << bytes;
        EXPECT_TRUE(AllZero(block, bytes)) << bytes;
        std::memset(block, 0x6B, bytes);
        EXPECT_EQ(static_cast<unsigned char*>(block)[bytes - 1], 0x6B) << bytes;
        const std::string flags = MappingFlags(reinterpret_cast<uintptr_t>(block));
        if (!flags.empty()) {
          EXPECT_NE(flags.find(" hg"), std::string::npos) << bytes << ": " << flags;
        }
      }
      FreeBlocks(blocks, bytes);
    }
    EXPECT_GT(fromSupply, 0u) << bytes;
  }
  WaitUntilLargeBlocksGivenBack();
}

// Sizes outside the supply's (and single requests) are made by the caller:
// nothing is made ahead for them.
TEST(LargeBlockSupplyTest, NothingIsMadeAheadOutsideASeriesOfItsSizes) {
  WaitUntilLargeBlocksGivenBack();
  for (const size_t bytes : {kMB, 4 * kMB + 1, 8 * kMB}) {
    const std::vector<void*> blocks = Blocks(bytes, 3);
    WaitForLargeBlockSupply();
    EXPECT_EQ(LargeBlockSupplyState().ReadyBlocks, 0u) << bytes;
    FreeBlocks(blocks, bytes);
  }
  void* one = AllocateLargeBlock(2 * kMB);
  WaitForLargeBlockSupply();
  EXPECT_EQ(LargeBlockSupplyState().ReadyBlocks, 0u);
  FreeLargeBlock(one, 2 * kMB);
  WaitUntilLargeBlocksGivenBack();
}

// The ready blocks not taken go back to the system once their series is
// over: a pause after its last request, or at once with ReturnFreeMemory.
// The process keeps no more memory than before the series, and the
// blocks ready at any time are at most 16 MB.
TEST(LargeBlockSupplyTest, ReadyBlocksNotTakenGoBackAfterTheSeries) {
  for (const bool returnFreeMemory : {false, true}) {
    WaitUntilLargeBlocksGivenBack();
    const double before = ResidentMegabytes();
    size_t heldReady = 0;
    for (int attempt = 0; attempt < 5 && heldReady == 0; ++attempt) {
      for (int i = 0; i < 12; ++i) FreeLargeBlock(AllocateLargeBlock(2 * kMB), 2 * kMB);
      WaitForLargeBlockSupply();
      const TLargeBlockSupplyState held = LargeBlockSupplyState();
      EXPECT_LE(held.ReadyBytes, 16 * kMB);
      heldReady = held.ReadyBlocks;
    }
    EXPECT_GT(heldReady, 0u) << "no blocks were made ahead";
    if (returnFreeMemory) {
      ReturnFreeMemory();
      WaitForLargeBlockSupply();
    } else {
      WaitUntilLargeBlocksGivenBack();
    }
    EXPECT_EQ(LargeBlockSupplyState().ReadyBlocks, 0u) << returnFreeMemory;
    EXPECT_LT(ResidentMegabytes() - before, 2.0) << returnFreeMemory;
  }
}

// The process's address space in bytes.
size_t AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t size = 0;
  statm >> size;
  return size * size_t(sysconf(_SC_PAGESIZE));
}

// When the system refuses to map more (here: the address space limited to
// what is in use), the blocks already ready are still handed out, then a
// request throws std::bad_alloc as without the supply, and the supply's
// thread, refused, stops until the next request instead of trying again
// and again. With room again, requests are served.
TEST(LargeBlockSupplyTest, ARefusedMappingLeavesTheCallerToThrowAsBefore) {
  if (kCheckersHeap) GTEST_SKIP() << "the address checker reserves the address space for itself";
  WaitUntilLargeBlocksGivenBack();
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  std::vector<void*> blocks = Blocks(2 * kMB, 6);
  blocks.reserve(blocks.size() + 64);
  WaitForLargeBlockSupply();
  const size_t ready = LargeBlockSupplyState().ReadyBlocks;
  rlimit low = old;
  low.rlim_cur = AddressSpaceBytes() + kMB;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
  size_t taken = 0;
  bool threw = false;
  while (!threw && taken < ready + 8) {
    try {
      blocks.push_back(AllocateLargeBlock(2 * kMB));
      ++taken;
    } catch (const std::bad_alloc&) {
      threw = true;
    }
  }
  WaitForLargeBlockSupply();  // returns: the thread does not keep trying
  ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
  EXPECT_TRUE(threw);
  EXPECT_LE(taken, ready);
  for (void* block : blocks) EXPECT_TRUE(AllZero(block, 2 * kMB));
  blocks.push_back(AllocateLargeBlock(2 * kMB));
  EXPECT_TRUE(AllZero(blocks.back(), 2 * kMB));
  FreeBlocks(blocks, 2 * kMB);
  WaitUntilLargeBlocksGivenBack();
}

}  // namespace
}  // namespace calvenor::platform
