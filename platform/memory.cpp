#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace calvenor::platform {

namespace {

constexpr size_t kLargeBlock = size_t(256) << 10;  // from here on blocks are mapped
constexpr size_t kLargePage = size_t(2) << 20;

// Prefaulting a range for writing (Linux 5.14 on; older systems refuse the
// advice, which changes nothing).
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif

size_t MappedSize(size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

void* AllocateLargeBlock(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes < kLargeBlock) {
    void* p = std::malloc(bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  // Map one large page more than needed, keep the part that starts on a
  // large-page boundary and give back the rest.
  const size_t size = MappedSize(bytes);
  void* raw = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
  if (aligned > start) munmap(raw, aligned - start);
  const size_t tail = (start + size + kLargePage) - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* block = reinterpret_cast<void*>(aligned);
  // Both only advice: without them the block works as well. The pages are
  // made at once, in one call, rather than one fault at a time as they are
  // first touched (a block is asked for when it is about to be filled).
  madvise(block, size, MADV_HUGEPAGE);
  madvise(block, bytes, kPopulateWrite);
  return block;
}

namespace {

// The thread's kept read block.
struct TKeptReadBlock {
  unsigned char* Data = nullptr;
  size_t Size = 0;
  bool InUse = false;
  ~TKeptReadBlock() { FreeLargeBlock(Data, Size); }
};
thread_local TKeptReadBlock keptReadBlock;

}  // namespace

TReadBlock::TReadBlock(size_t bytes) {
  if (bytes == 0) bytes = 1;
  TKeptReadBlock& kept = keptReadBlock;
  if (kept.InUse) {
    data_ = static_cast<unsigned char*>(AllocateLargeBlock(bytes));
    own_ = bytes;
    return;
  }
  if (kept.Size < bytes) {
    // A mapped block is whole large pages: a later reader may use all of
    // them, though only the bytes asked for now are made present.
    const size_t size = bytes < kLargeBlock ? bytes : MappedSize(bytes);
    void* block = AllocateLargeBlock(bytes);
    FreeLargeBlock(kept.Data, kept.Size);
    kept.Data = static_cast<unsigned char*>(block);
    kept.Size = size;
  }
  kept.InUse = true;
  data_ = kept.Data;
}

TReadBlock::~TReadBlock() {
  if (own_ != 0)
    FreeLargeBlock(data_, own_);
  else
    keptReadBlock.InUse = false;
}

void FreeLargeBlock(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (bytes == 0) bytes = 1;
  if (bytes < kLargeBlock) {
    std::free(block);
    return;
  }
  munmap(block, MappedSize(bytes));
}

void ReturnFreeMemory() { malloc_trim(0); }

void UseLargePagesForHeap(char** argv) {
  constexpr const char* kTunable = "glibc.malloc.hugetlb";
  constexpr const char* kStartedAgain = "CALVENOR_HEAP_PAGES";
  // Started again already: once only, whatever the library made of the
  // tunable (a library that does not know it leaves it alone; one that runs
  // a program with raised rights drops it).
  if (std::getenv(kStartedAgain) != nullptr) return;
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  // Set by the user: the library has read it.
  if (tunables != nullptr && std::strstr(tunables, kTunable) != nullptr) return;
  const bool had = tunables != nullptr;
  const std::string before = had ? tunables : "";
  const std::string value = before.empty() ? std::string(kTunable) + "=1" : before + ":" + kTunable + "=1";
  // The program's own file by its name (started through /proc/self/exe, the
  // process would go by the name "exe").
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return;
  self[length] = '\0';
  if (setenv(kStartedAgain, "1", 1) != 0 || setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  execv(self, argv);
  // Not started again: on as it is, with the environment it had.
  if (had)
    setenv("GLIBC_TUNABLES", before.c_str(), 1);
  else
    unsetenv("GLIBC_TUNABLES");
  unsetenv(kStartedAgain);
}

}  // namespace calvenor::platform
