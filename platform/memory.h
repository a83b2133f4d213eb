#pragma once
// Memory for large tables that are filled at once (the recurring-event table
// and its texts, the buffers of long file reads).
//
// Memory the process touches for the first time costs one page fault per
// 4 KB page, which on some machines (virtual ones above all) costs tens of
// microseconds: a table of a few megabytes then costs more than filling it.
// Blocks of 256 KB and more are mapped on 2 MB boundaries and marked for
// large pages where the system offers them, so that they fault once per 2 MB
// (a block of a few hundred kilobytes would otherwise fault on each of its
// 4 KB pages as it is filled, which costs far more than the zeroing of one
// large page); smaller blocks come from the ordinary heap. A large block is
// made present at once, in one call, instead of one fault per page as it is
// first touched.

#include <cstddef>
#include <new>

namespace calvenor::platform {

// A block of at least `bytes` bytes (never null: throws std::bad_alloc),
// to be given back with FreeLargeBlock with the same size.
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block, size_t bytes);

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
