#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
  // Only the whole large pages the block fills are marked: the rest of it
  // stays on small pages, so that making it present clears the bytes asked
  // for and not a whole large page more (a block of a few hundred
  // kilobytes, as the start reads, cleared 2 MB).
  const size_t whole = bytes / kLargePage * kLargePage;
  if (whole > 0) madvise(block, whole, MADV_HUGEPAGE);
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

namespace {

// The heap grows in steps of this much (the C library's padding of a
// growth); a step holds 32 large pages, of which the one its first blocks
// touch before the step is marked, and one cut by its ends, stay small.
constexpr size_t kHeapStep = size_t(64) << 20;
// Blocks up to this size come from the heap (and so its large pages), as the
// C library's own rule of thumb lets them grow to; larger ones are mapped.
constexpr size_t kHeapBlockLimit = size_t(32) << 20;
// The end of the part of the heap marked so far (the heap's free memory is
// given back by a thread of its own while the UI thread marks its growth).
std::atomic<uintptr_t> heapMarkedTo{0};

}  // namespace

void ReturnFreeMemory() {
  malloc_trim(0);
  // The heap's end given back is marked again when the heap grows again.
  const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
  uintptr_t marked = heapMarkedTo.load(std::memory_order_relaxed);
  while (marked > end && !heapMarkedTo.compare_exchange_weak(marked, end, std::memory_order_relaxed)) {
  }
}

void UseLargePagesForHeap() {
  mallopt(M_TOP_PAD, int(kHeapStep));
  mallopt(M_MMAP_THRESHOLD, int(kHeapBlockLimit));
  heapMarkedTo.store(reinterpret_cast<uintptr_t>(sbrk(0)), std::memory_order_relaxed);
}

void MarkHeapForLargePages() {
  const uintptr_t marked = heapMarkedTo.load(std::memory_order_relaxed);
  if (marked == 0) return;  // the heap is not kept on large pages
  // The C library keeps the heap's end: asking for it costs no system call.
  const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
  if (end <= marked) {
    heapMarkedTo.store(end, std::memory_order_relaxed);  // given back meanwhile: what grows again is marked anew
    return;
  }
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t from = marked / page * page;
  madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
  heapMarkedTo.store(end, std::memory_order_relaxed);
}

}  // namespace calvenor::platform
