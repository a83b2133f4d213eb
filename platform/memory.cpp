#include "platform/memory.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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

namespace {

// Maps a block of `bytes` (kLargeBlock or more) as AllocateLargeBlock hands
// it out; null when the system refuses the mapping.
void* MapLargeBlock(size_t bytes) noexcept {
  // Map one large page more than needed, keep the part that starts on a
  // large-page boundary and give back the rest.
  const size_t size = MappedSize(bytes);
  void* raw = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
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

// ---------------------------------------------------------------------------
// The ready supply
//
// A routine that fills memory as it goes (a year's listing of a large
// office takes a thousand blocks of 2 MB, one every few milliseconds) asks
// for blocks of one size one after the other. Making a block present costs
// the clearing of its pages, and on a virtual machine whose host took back
// the memory the process gave away a while before, a fault of each page
// into the machine: up to a few milliseconds a megabyte, paid by the thread
// that asks, the UI thread. Once blocks of one size come in series, a
// thread of this layer makes the next few of them ahead (mapped, marked
// and made present as above), and a request of that size takes a ready one.
// The ready blocks not taken go back to the system shortly after the series
// ends.

using TSupplyClock = std::chrono::steady_clock;

// Sizes served: a whole large page up to two (the listing's blocks of 2 MB
// and its blocks of a little more); other blocks are made by the caller.
constexpr size_t kSupplyLeast = kLargePage;
constexpr size_t kSupplyMost = 2 * kLargePage;
// Two requests of one size at most this far apart are a series; a series
// ends when no request of its size came for as long. The listing of a large
// office asks for its blocks of records of recurring entries (a little more
// than 2 MB) 150 to 270 ms apart once its first days are listed.
constexpr auto kSeriesPause = std::chrono::milliseconds(500);
// The ready blocks of a series at most, in bytes: 8 blocks of 2 MB, which
// the listing of a large office uses in 30 to 70 ms and the thread makes
// in 10 to 50 ms (0.7 to 3.2 ms a megabyte of memory the host took back):
// enough for the blocks asked in a burst, little against the gigabyte of
// the listing. A series starts with one block ahead and the count doubles
// with each request up to this bound, so that a pair of requests of one
// size leaves at most one block made for nothing.
constexpr size_t kAheadBytes = size_t(16) << 20;
// Sizes followed at once (a series of one size may interleave with one of
// another; a third size takes the place of the one asked for least lately).
constexpr size_t kSeriesSlots = 2;

struct TSeries {
  size_t Bytes = 0;  // the size of its blocks; 0 for a slot not used
  size_t Requests = 0;  // requests in series, each within kSeriesPause of the one before
  TSupplyClock::time_point Last{};
  bool MapFailed = false;  // the thread's last mapping was refused: no more until the next request
  std::vector<void*> Ready;
  bool InCourse(TSupplyClock::time_point now) const { return Requests >= 2 && now - Last < kSeriesPause; }
  size_t Ahead() const {
    const size_t most = std::max<size_t>(1, kAheadBytes / Bytes);
    return Requests >= 2 + 4 ? most : std::min(most, size_t(1) << (Requests - 2));
  }
  bool WantsBlock(TSupplyClock::time_point now) const {
    return InCourse(now) && !MapFailed && Ready.size() < Ahead();
  }
};

struct TUnwantedBlock {
  void* At;
  size_t Bytes;
};

struct TSupply {
  std::mutex Lock;
  std::condition_variable Work;     // the thread waits here for something to do
  std::condition_variable Settled;  // told each time the thread has nothing left to do
  TSeries Series[kSeriesSlots];
  std::vector<TUnwantedBlock> Unwanted;  // ready blocks of a series over, to be given back
  bool Started = false;
  bool NoThread = false;  // the thread could not be started: every caller makes its own blocks
  bool Busy = false;      // the thread is mapping or giving back blocks
  uint64_t Handed = 0;    // ready blocks handed out
  // Whether the thread has nothing to do (with the lock held).
  bool Idle(TSupplyClock::time_point now) const {
    if (Busy || !Unwanted.empty()) return false;
    for (const TSeries& x : Series)
      if (x.WantsBlock(now) || (!x.Ready.empty() && !x.InCourse(now))) return false;
    return true;
  }
  size_t ReadyBlocks() const {
    size_t n = 0;
    for (const TSeries& x : Series) n += x.Ready.size();
    return n;
  }
};

// Never destroyed: its thread runs until the process ends.
TSupply& Supply() {
  static TSupply* supply = new TSupply;
  return *supply;
}

// The supply's thread: makes the blocks the series in course want, and
// gives back those of a series over; no lock is held across a system call.
void SupplyThread(TSupply& s) {
  // Work that may wait: woken at each block taken, the thread does not
  // take the processor from the thread that woke it, as a thread of the
  // ordinary kind may (on a machine with few processors free the UI thread
  // lost up to a few milliseconds at a take); it still has its fair share
  // of the processors. Only advice: refused, the thread works as well.
  const sched_param none{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
  std::unique_lock<std::mutex> held(s.Lock);
  for (;;) {
    const auto now = TSupplyClock::now();
    TSeries* wanting = nullptr;
    auto wake = TSupplyClock::time_point::max();
    for (TSeries& x : s.Series) {
      if (x.InCourse(now)) {
        if (wanting == nullptr && x.WantsBlock(now)) wanting = &x;
        if (!x.Ready.empty()) wake = std::min(wake, x.Last + kSeriesPause);
      } else {
        for (void* block : x.Ready) s.Unwanted.push_back({block, x.Bytes});
        x.Ready.clear();
      }
    }
    if (!s.Unwanted.empty()) {
      std::vector<TUnwantedBlock> gone;
      gone.swap(s.Unwanted);
      s.Busy = true;
      held.unlock();
      for (const TUnwantedBlock& b : gone) munmap(b.At, MappedSize(b.Bytes));
      held.lock();
      s.Busy = false;
      continue;
    }
    if (wanting != nullptr) {
      const size_t bytes = wanting->Bytes;
      s.Busy = true;
      held.unlock();
      void* block = MapLargeBlock(bytes);
      held.lock();
      s.Busy = false;
      // The series may have ended or its slot gone to another size meanwhile.
      TSeries* x = nullptr;
      for (TSeries& y : s.Series)
        if (y.Bytes == bytes) x = &y;
      if (block == nullptr) {
        if (x != nullptr) x->MapFailed = true;
      } else if (x != nullptr && x->WantsBlock(TSupplyClock::now())) {
        x->Ready.push_back(block);
      } else {
        s.Unwanted.push_back({block, bytes});
      }
      continue;
    }
    s.Settled.notify_all();
    if (wake == TSupplyClock::time_point::max())
      s.Work.wait(held);
    else
      s.Work.wait_until(held, wake);
  }
}

// A ready block of `bytes` when a series of that size has one; null
// otherwise. Counts the request in its series and wakes the thread (started
// with the first series) when the series wants blocks.
void* TakeReadyBlock(size_t bytes) noexcept {
  TSupply& s = Supply();
  const auto now = TSupplyClock::now();
  void* block = nullptr;
  bool wake = false;
  {
    const std::lock_guard<std::mutex> held(s.Lock);
    if (s.NoThread) return nullptr;
    TSeries* x = nullptr;
    for (TSeries& y : s.Series)
      if (y.Bytes == bytes) x = &y;
    if (x == nullptr) {
      x = &s.Series[0];
      for (TSeries& y : s.Series)
        if (y.Bytes == 0 || y.Last < x->Last) x = &y;
      for (void* old : x->Ready) s.Unwanted.push_back({old, x->Bytes});
      wake = !x->Ready.empty();
      *x = TSeries{};
      x->Bytes = bytes;
    }
    x->Requests = x->Requests > 0 && now - x->Last < kSeriesPause ? x->Requests + 1 : 1;
    x->Last = now;
    x->MapFailed = false;
    // A ready block of a series just ended is as good as a new one: zeroed
    // and never handed out.
    if (!x->Ready.empty()) {
      block = x->Ready.back();
      x->Ready.pop_back();
      ++s.Handed;
    }
    wake = wake || x->WantsBlock(now);
    if (wake && !s.Started) {
      try {
        std::thread(SupplyThread, std::ref(s)).detach();
        s.Started = true;
      } catch (const std::system_error&) {
        s.NoThread = true;
        for (TSeries& y : s.Series) y = TSeries{};
        return block;
      }
    }
  }
  if (wake) s.Work.notify_one();
  return block;
}

// Ends every series: their ready blocks go back to the system now.
void EndSeries() {
  TSupply& s = Supply();
  {
    const std::lock_guard<std::mutex> held(s.Lock);
    if (!s.Started) return;
    for (TSeries& x : s.Series) {
      for (void* block : x.Ready) s.Unwanted.push_back({block, x.Bytes});
      x.Ready.clear();
      x.Requests = 0;
    }
  }
  s.Work.notify_one();
}

}  // namespace

void* AllocateLargeBlock(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes < kLargeBlock) {
    void* p = std::malloc(bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  if (bytes >= kSupplyLeast && bytes <= kSupplyMost)
    if (void* ready = TakeReadyBlock(bytes)) return ready;
  void* block = MapLargeBlock(bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

TLargeBlockSupplyState LargeBlockSupplyState() {
  TSupply& s = Supply();
  const std::lock_guard<std::mutex> held(s.Lock);
  TLargeBlockSupplyState state;
  state.Thread = s.Started;
  state.Handed = s.Handed;
  for (const TSeries& x : s.Series) {
    state.ReadyBlocks += x.Ready.size();
    state.ReadyBytes += x.Ready.size() * x.Bytes;
  }
  return state;
}

void WaitForLargeBlockSupply() {
  TSupply& s = Supply();
  std::unique_lock<std::mutex> held(s.Lock);
  if (!s.Started) return;
  // The wait is woken each time the thread has nothing left to do, and at
  // the end of each pause (a series that ends gives its blocks back).
  while (!s.Idle(TSupplyClock::now())) s.Settled.wait_for(held, kSeriesPause);
}

void WaitUntilLargeBlocksGivenBack() {
  TSupply& s = Supply();
  std::unique_lock<std::mutex> held(s.Lock);
  if (!s.Started) return;
  const auto over = [&s] {
    const auto now = TSupplyClock::now();
    for (const TSeries& x : s.Series)
      if (x.InCourse(now) || !x.Ready.empty()) return false;
    return s.Idle(now);
  };
  while (!over()) s.Settled.wait_for(held, kSeriesPause);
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

namespace {

// A piece of the heap's free memory, taken as a block of its own so that
// its pages can be given back without the heap's lock.
struct TFreePiece {
  void* At;
  size_t Size;
};

// The pieces asked of the heap, the largest first, each half the one
// before: each size is asked for until the heap hands out its end (or a
// mapping of its own) for it, that is until no free block of that size is
// left in it. The heap hands out the smallest free block that holds a
// piece, and what is left of the block makes smaller pieces; less than the
// smallest piece of each free block keeps its pages.
constexpr size_t kLargestPiece = size_t(8) << 20;
constexpr size_t kSmallestPiece = size_t(16) << 10;
// At most this many pieces are taken at once (1 GB of the smallest).
constexpr size_t kMostPieces = size_t(1) << 16;
// How long a thread giving memory back waits for the UI thread to take the
// pieces (it takes them between two of its events); past it, the heap is
// trimmed whole, under its lock, as a thread that is not answered must.
constexpr auto kPieceWait = std::chrono::milliseconds(250);

// Takes the calling thread's heap's free blocks as pieces, held until they
// are given back. Costs a few hundred allocations, none of which touches a
// page beyond the heap's own headers: the giving back of their pages, the
// costly part, is left to GiveBackPieces.
std::vector<TFreePiece> TakeFreePieces() {
  std::vector<TFreePiece> pieces;
  pieces.reserve(1024);
  for (size_t size = kLargestPiece; size >= kSmallestPiece; size /= 2) {
    // Where the heap's end (its top block, from which it grows) begins.
    const uintptr_t top = reinterpret_cast<uintptr_t>(sbrk(0)) - mallinfo2().keepcost;
    while (pieces.size() < kMostPieces) {
      void* at = std::malloc(size);
      if (at == nullptr) break;
      pieces.push_back({at, size});
      if (reinterpret_cast<uintptr_t>(at) + size > top) break;  // the heap's end: no free block of this size is left
    }
  }
  return pieces;
}

// Gives the pages of the pieces back to the system and frees the pieces
// (their memory stays the heap's, without pages until it is used again).
// Each piece is the caller's own block: no lock is held while its pages go,
// and each free takes the heap's lock for a moment only. The first and the
// last bytes of a piece, which the heap writes as it takes the block back,
// keep their pages.
void GiveBackPieces(const std::vector<TFreePiece>& pieces) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  constexpr uintptr_t kHeapWrites = 64;  // the heap's own fields at either end of a freed block
  for (const TFreePiece& p : pieces) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p.At);
    const uintptr_t from = (at + kHeapWrites + page - 1) / page * page;
    const uintptr_t to = (at + p.Size - kHeapWrites) / page * page;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  }
  for (const TFreePiece& p : pieces) std::free(p.At);
}

// The UI thread's answer to a thread that gives memory back: the pieces it
// took, or none when the asker gave up waiting.
struct TPieceClaim {
  std::mutex Lock;
  std::condition_variable Taken;
  bool Done = false;
  bool Abandoned = false;
  std::vector<TFreePiece> Pieces;
};

// The application is asked only while it is not being destroyed: its
// destruction waits for a question being put and no question follows it.
std::mutex askLock;
bool appEnding = false;
std::once_flag watchAppEnd;

// The pieces of the UI thread's heap, taken by the UI thread between two
// of its events; false when it did not take them in time (or there is no
// UI thread running events, or this is the UI thread).
bool PiecesOfTheUiThread(std::vector<TFreePiece>& pieces) {
  std::call_once(watchAppEnd, [] {
    if (QCoreApplication::instance() == nullptr) return;
    qAddPostRoutine([] {
      const std::lock_guard<std::mutex> held(askLock);
      appEnding = true;
    });
  });
  auto claim = std::make_shared<TPieceClaim>();
  {
    const std::lock_guard<std::mutex> held(askLock);
    QCoreApplication* app = QCoreApplication::instance();
    if (appEnding || app == nullptr || QThread::currentThread() == app->thread()) return false;
    const bool posted = QMetaObject::invokeMethod(
        app,
        [claim] {
          const std::lock_guard<std::mutex> taking(claim->Lock);
          if (claim->Abandoned) return;
          claim->Pieces = TakeFreePieces();
          claim->Done = true;
          claim->Taken.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted) return false;
  }
  std::unique_lock<std::mutex> held(claim->Lock);
  if (!claim->Taken.wait_for(held, kPieceWait, [&claim] { return claim->Done; })) {
    claim->Abandoned = true;
    return false;
  }
  pieces = std::move(claim->Pieces);
  return true;
}

}  // namespace

void ReturnFreeMemory() {
  // Large free memory follows the end of what used it: the ready blocks of
  // a series go back with it rather than a pause later.
  EndSeries();
  // The free memory of a program's heap is the UI thread's (the lists,
  // records and texts a window let go of were made there). Given back by
  // the heap's own trim, it would hold the heap's lock all the while it
  // gives back the pages (tens of milliseconds after a large listing), and
  // the UI thread would wait for it at its next allocation; taken as pieces
  // by the UI thread, the pages go back from this thread without the lock.
  // (The heaps of other threads, which hold little, keep their free pages
  // then.)
  std::vector<TFreePiece> pieces;
  if (PiecesOfTheUiThread(pieces))
    GiveBackPieces(pieces);
  else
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
