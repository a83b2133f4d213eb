#pragma once
// Memory for large tables that are filled at once (the recurring-event table
// and its texts, the buffers of long file reads).
//
// Memory the process touches for the first time costs one page fault per
// 4 KB page, which on some machines (virtual ones above all) costs tens of
// microseconds: a table of a few megabytes then costs more than filling it.
// Blocks of 256 KB and more are mapped on 2 MB boundaries, the whole 2 MB
// pages they fill marked for large pages where the system offers them, and
// made present at once, in one call, instead of one fault per page as they
// are first touched (a block of a few hundred kilobytes would otherwise
// fault on each of its 4 KB pages as it is filled); the part of a block past
// its last whole large page stays on small pages, so that no more than the
// bytes asked for are cleared. Smaller blocks come from the ordinary heap.
//
// Blocks of one to two large pages asked for in series (a large listing
// takes hundreds of blocks of 2 MB one after the other) are made ahead by a
// thread of this layer: the caller takes a ready block instead of paying
// for its pages being made present (on a virtual machine whose host took
// the memory back, a few milliseconds a megabyte). A series starts with the
// second request of one size within 500 ms of the first; at most 16 MB of
// a series' blocks are ready at once, and those not taken go back to the
// system 500 ms after the series' last request (or at once with
// ReturnFreeMemory). A ready block is what the caller would have made:
// zeroed, aligned alike, freed with FreeLargeBlock. Without the thread (it
// could not be started) or when it could not map a block, callers make
// their own as before.

#include <cstddef>
#include <cstdint>
#include <new>

namespace calvenor::platform {

// A block of at least `bytes` bytes (never null: throws std::bad_alloc),
// to be given back with FreeLargeBlock with the same size.
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block, size_t bytes);

// What the ready supply holds, and the blocks it handed out so far.
struct TLargeBlockSupplyState {
  bool Thread = false;  // its thread was started (with the first series)
  size_t ReadyBlocks = 0;
  size_t ReadyBytes = 0;
  uint64_t Handed = 0;
};
TLargeBlockSupplyState LargeBlockSupplyState();
// Waits until the supply's thread has nothing left to do: the blocks ahead
// of the series in course made (or refused by the system), the ready
// blocks of the series over given back. Returns at once without the thread.
void WaitForLargeBlockSupply();
// Waits until no series is in course and all ready blocks are given back
// (at most the pause that ends a series, and the giving back).
void WaitUntilLargeBlocksGivenBack();

// A block for reads that are decoded as soon as they are read (runs of
// records): the thread's kept block when it is free, else one of its own
// that goes with it. The kept block stays for the thread's next reads, so
// that the start's reads and the screens' reads after them use the same
// memory instead of each touching fresh pages; it grows to the largest
// block asked for (the callers read in pieces of at most a megabyte). Its
// bytes are whatever the last reads left in it.
class TReadBlock {
 public:
  explicit TReadBlock(size_t bytes);
  ~TReadBlock();
  TReadBlock(const TReadBlock&) = delete;
  TReadBlock& operator=(const TReadBlock&) = delete;
  unsigned char* data() const { return data_; }

 private:
  unsigned char* data_ = nullptr;
  size_t own_ = 0;  // the size of a block of its own; 0 when it holds the kept one
};

// Asks the processor to bring the memory at `p` into its cache, ahead of a
// read a little later (only a hint: nothing is read, nothing can fail; a
// processor without the instruction is not asked). An instruction of its
// own: the compiler drops its prefetch builtin where the address was itself
// read from memory.
inline void PrefetchForRead(const void* p) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  (void)p;
#endif
}

// Gives the heap's free memory back to the system: the pages of blocks freed
// in the middle of the heap stay with the process otherwise (a closed window
// that held millions of small texts would keep their memory for good).
// Costs a walk over the heap's free blocks: for after large frees only. Any
// thread may call it.
void ReturnFreeMemory();

// The heap on large pages where the system offers them. A program that
// holds hundreds of thousands of texts (a year's listing of a large office)
// otherwise spends a good part of its time in the faults of its fresh 4 KB
// pages. The system backs memory with large pages only where the memory was
// marked for them before it was first touched, and only in whole 2 MB
// stretches of one mapping: so the heap grows in steps of 64 MB, and
// MarkHeapForLargePages marks each growth. Called first thing in main; costs
// no system call (a program that started itself again to have the C library
// do the marking paid a second load of all its libraries at every start).
void UseLargePagesForHeap();

// Marks the heap's growth since the last call for large pages (nothing when
// the heap has not grown: no system call). For a routine that fills the
// heap with many small blocks, every few dozen blocks as it goes, so that
// a growth is marked before much of it is touched. Only advice: without it
// the memory works as well.
void MarkHeapForLargePages();

// A standard allocator over AllocateLargeBlock, for std::vector and friends.
template <class T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}  // NOLINT: rebinding converts implicitly
  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) { FreeLargeBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }
};

}  // namespace calvenor::platform
