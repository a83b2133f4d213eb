#include "reports/listlines.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/eventtypes.h"
#include "core/desk.h"
#include "core/entries.h"
#include "events/findevent.h"
#include "platform/memory.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/listrun.h"
#include "reports/listtotals.h"
#include "reports/reportfile.h"

namespace calvenor {

TLineState Lines;
std::unordered_set<int32_t> ListedMultiDayRecords;

// ---------------------------------------------------------------------------
// Line texts

void TListText::Release() noexcept {
  if (own_ != 0) ::operator delete(const_cast<char*>(at_));
  at_ = nullptr;
  size_ = own_ = 0;
}

void TListText::Assign(std::string_view s) {
  if (s.empty()) {
    Release();
    return;
  }
  // The new block first: the text given may lie in the old one.
  char* block = static_cast<char*>(::operator new(s.size()));
  std::memcpy(block, s.data(), s.size());
  Release();
  at_ = block;
  size_ = uint32_t(s.size());
  own_ = uint32_t(s.size());
}

void TListText::Own(size_t n) {
  if (own_ != 0 && own_ >= n) return;
  const size_t size = std::max<size_t>({n, size_t(own_) * 2, 32});
  char* block = static_cast<char*>(::operator new(size));
  if (size_ != 0) std::memcpy(block, at_, size_);
  const uint32_t keep = size_;
  Release();
  at_ = block;
  size_ = keep;
  own_ = uint32_t(size);
}

void TListText::erase(size_t pos, size_t n) {
  if (pos > size_) throw std::out_of_range("TListText::erase");
  n = std::min<size_t>(n, size_ - pos);
  if (n == 0) return;
  if (pos + n == size_) {
    size_ = uint32_t(pos);
  } else if (pos == 0 && own_ == 0) {
    at_ += n;
    size_ = uint32_t(size_ - n);
  } else {
    Own(size_);
    char* at = const_cast<char*>(at_);
    std::memmove(at + pos, at + pos + n, size_ - pos - n);
    size_ = uint32_t(size_ - n);
  }
  if (size_ == 0) Release();
}

void TListText::resize(size_t n, char c) {
  if (n <= size_) {
    size_ = uint32_t(n);
    if (size_ == 0) Release();
    return;
  }
  const size_t was = size_;
  Own(n);
  std::memset(const_cast<char*>(at_) + was, c, n - was);
  size_ = uint32_t(n);
}

TListText& TListText::operator+=(std::string_view s) {
  if (s.empty()) return *this;
  if (own_ == 0 || size_t(own_) < size_t(size_) + s.size()) {
    // The text given may lie in the text itself: copied before the old block goes.
    const std::string add(s);
    Own(size_t(size_) + add.size());
    std::memcpy(const_cast<char*>(at_) + size_, add.data(), add.size());
  } else {
    std::memmove(const_cast<char*>(at_) + size_, s.data(), s.size());
  }
  size_ = uint32_t(size_ + s.size());
  return *this;
}

std::ostream& operator<<(std::ostream& out, const TListText& t) { return out << t.view(); }

namespace {
// The blocks of a list's texts: the first of 16 KB, each next one twice the
// last up to 2 MB (whole large pages).
constexpr size_t kFirstTextBlock = size_t(16) << 10;
constexpr size_t kLargestTextBlock = size_t(2) << 20;
}  // namespace

TListTextBlocks::TListTextBlocks(TListTextBlocks&& other) noexcept
    : blocks_(std::move(other.blocks_)), used_(other.used_), bytes_(other.bytes_) {
  other.blocks_.clear();
  other.used_ = other.bytes_ = 0;
}

TListTextBlocks& TListTextBlocks::operator=(TListTextBlocks&& other) noexcept {
  if (this != &other) {
    Free();
    blocks_ = std::move(other.blocks_);
    used_ = other.used_;
    bytes_ = other.bytes_;
    other.blocks_.clear();
    other.used_ = other.bytes_ = 0;
  }
  return *this;
}

void TListTextBlocks::Keep(TListText& text) {
  const size_t n = text.size();
  if (n == 0) {
    text.Borrow(nullptr, 0);
    return;
  }
  if (blocks_.empty() || blocks_.back().size - used_ < n) {
    const size_t next = blocks_.empty() ? kFirstTextBlock : std::min(blocks_.back().size * 2, kLargestTextBlock);
    const size_t size = std::max(next, n);
    blocks_.reserve(blocks_.size() + 1);
    char* at = static_cast<char*>(platform::AllocateLargeBlock(size));
    blocks_.push_back({at, size});
    bytes_ += size;
    used_ = 0;
  }
  char* at = blocks_.back().at + used_;
  std::memcpy(at, text.data(), n);
  used_ += n;
  text.Borrow(at, n);
}

void TListTextBlocks::Free() noexcept {
  for (const TBlock& b : blocks_) platform::FreeLargeBlock(b.at, b.size);
  blocks_.clear();
  used_ = bytes_ = 0;
}

// ---------------------------------------------------------------------------
// The items' chunks

namespace {
// The first chunk's items when the list takes it; it doubles until it
// holds kChunkItems.
constexpr size_t kFirstChunkItems = 16;
// A full chunk takes its whole large page (the few bytes past its last item
// included), so that it is mapped on one; the first chunk while it grows
// takes what its items need.
size_t ChunkBytes(size_t items) {
  return items == TListLines::kChunkItems ? TListLines::kChunkBytes : items * sizeof(TListItem);
}
TListItem* TakeChunk(size_t items) {
  return static_cast<TListItem*>(platform::AllocateLargeBlock(ChunkBytes(items)));
}
void GiveChunk(TListItem* chunk, size_t items) { platform::FreeLargeBlock(chunk, ChunkBytes(items)); }
}  // namespace

const TListItem& TListLines::at(size_t i) const {
  if (i >= size_) throw std::out_of_range("TListLines::at");
  return (*this)[i];
}

void TListLines::reserve(size_t n) {
  if (n <= capacity()) return;
  if (firstCapacity_ < kChunkItems) {
    // The first chunk made larger: its items move to the new one.
    const size_t items = std::min(std::max(n, kFirstChunkItems), kChunkItems);
    chunks_.reserve(1);
    TListItem* chunk = TakeChunk(items);
    if (!chunks_.empty()) {
      TListItem* old = chunks_[0];
      for (size_t i = 0; i < size_; ++i) {
        new (chunk + i) TListItem(std::move(old[i]));
        old[i].~TListItem();
      }
      GiveChunk(old, firstCapacity_);
      chunks_[0] = chunk;
    } else {
      chunks_.push_back(chunk);
    }
    firstCapacity_ = items;
  }
  while (capacity() < n) {
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back(TakeChunk(kChunkItems));
  }
}

void TListLines::Grow() {
  if (firstCapacity_ < kChunkItems)
    reserve(std::min(std::max(kFirstChunkItems, firstCapacity_ * 2), kChunkItems));
  else
    reserve(capacity() + 1);
}

void TListLines::push_back(TListItem item) {
  texts_.Keep(item.Text);
  if (size_ == capacity()) Grow();
  new (&(*this)[size_]) TListItem(std::move(item));
  ++size_;
}

TListLines::iterator TListLines::insert(const_iterator at, TListItem item) {
  const size_t place = at.Place();
  push_back(std::move(item));
  std::rotate(begin() + std::ptrdiff_t(place), end() - 1, end());
  return begin() + std::ptrdiff_t(place);
}

void TListLines::Drop(size_t n) noexcept {
  // An item's text is all it holds beyond itself, and most texts lie in the
  // blocks: the items are only read to find the texts that hold blocks of
  // their own (a listing of millions of lines is let go in one pass that
  // writes nothing).
  static_assert(std::is_trivially_destructible_v<decltype(TListItem::Object)>);
  for (size_t i = n; i < size_; ++i) {
    TListItem& item = (*this)[i];
    if (item.Text.OwnsBlock()) item.~TListItem();
  }
  size_ = n;
}

void TListLines::resize(size_t n) {
  if (n < size_) {
    Drop(n);
    return;
  }
  reserve(n);
  for (; size_ < n; ++size_) new (&(*this)[size_]) TListItem();
}

TListLines::iterator TListLines::erase(const_iterator at) {
  const size_t place = at.Place();
  std::move(begin() + std::ptrdiff_t(place) + 1, end(), begin() + std::ptrdiff_t(place));
  resize(size_ - 1);
  return begin() + std::ptrdiff_t(place);
}

void TListLines::clear() noexcept {
  Drop(0);
  texts_.Free();
}

void TListLines::ClearKeeping(size_t items) noexcept {
  clear();
  if (capacity() > items) FreeChunks(chunks_.size() <= 1 ? 0 : items / kChunkItems);
}

void TListLines::FreeChunks(size_t from) noexcept {
  for (size_t i = from; i < chunks_.size(); ++i) GiveChunk(chunks_[i], i == 0 ? firstCapacity_ : kChunkItems);
  if (from < chunks_.size()) chunks_.resize(from);
  if (from == 0) {
    firstCapacity_ = 0;
    std::vector<TListItem*>().swap(chunks_);
  }
}

TListLines::~TListLines() {
  Drop(0);
  FreeChunks(0);
}

// ---------------------------------------------------------------------------
// The list

namespace {
// Lists handed over by KeepListStorage are freed by a thread of their own:
// a year's listing of millions of lines takes a quarter of a second and more
// to free and to give its memory back, and the window that let go of it
// would stay on the screen, taking no input, all that while. The thread
// frees the lists in turn, keeps the storage for the next list that fills
// and then gives the heap's free memory back. Its state is never destroyed:
// a program that ends while lines are still being freed leaves the thread
// to the system rather than destroy what the thread works on.
struct TListFreer {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<TListLines> waiting;  // lists handed over, not yet freed
  bool busy = false;                // the thread is freeing lists or giving memory back
  bool started = false;             // the thread runs
  TListLines kept;                  // the storage kept: an empty vector with its capacity
};
TListFreer& Freer() {
  static TListFreer* const freer = new TListFreer;
  return *freer;
}

// With the lock held: nothing is left to free and the thread rests.
bool AllFreed(const TListFreer& f) { return f.waiting.empty() && !f.busy; }

// Lists shorter than this are freed at once where they are let go.
constexpr size_t kFreedAtOnce = size_t(1) << 12;

// A list this long was made by a run that leaves the heap with much free
// memory (the records it read and the texts it made the lines from: tens of
// megabytes at 65,536 lines), which is given back once the list is freed.
// The list's own texts and items go back to the system whole with its
// blocks and chunks.
bool LeavesMuchFreeMemory(const TListLines& items) { return items.size() >= (size_t(1) << 16); }

// With the lock held: the emptied storage becomes the one kept when it is
// larger and within the bound; `items` is left with what is to be freed.
void KeepLargerStorage(TListFreer& f, TListLines& items) {
  if (items.capacity() > f.kept.capacity() && items.capacity() <= kKeptListLines) std::swap(items, f.kept);
}

void FreeListsInTurn() {
  TListFreer& f = Freer();
  std::unique_lock<std::mutex> held(f.lock);
  for (;;) {
    f.changed.wait(held, [&f] { return !f.waiting.empty(); });
    f.busy = true;
    bool much = false;
    while (!f.waiting.empty()) {
      TListLines items = std::move(f.waiting.back());
      f.waiting.pop_back();
      held.unlock();
      much = much || LeavesMuchFreeMemory(items);
      items.ClearKeeping(kKeptListLines);
      held.lock();
      KeepLargerStorage(f, items);
      held.unlock();
      items = TListLines();
      held.lock();
    }
    if (much) {
      held.unlock();
      platform::ReturnFreeMemory();
      held.lock();
    }
    // More lists handed over meanwhile are freed before the thread waits.
    if (!f.waiting.empty()) continue;
    f.busy = false;
    f.changed.notify_all();
  }
}

// A text's first 40 characters as five numbers that compare as the
// characters do, and the text's place. The key, the priority, the entry's
// line count of the day and the line's place among the entry's lines lie in
// the first 33 columns: lines of one day at one time (a day of a large
// office holds thousands) then seldom agree in all of them, and the texts
// themselves, spread over the heap, are read only where they do.
constexpr size_t kPrefixWords = 5;
constexpr size_t kPrefixBytes = 8 * kPrefixWords;
struct TSortPrefix {
  uint64_t part[kPrefixWords];
  uint32_t at;
  bool shortText;  // the text is shorter than the prefix: compared whole
};
// A stretch's keys packed (see PackKeys): the bits of the prefix in which
// the stretch's keys do not all agree, as two numbers of at most 64 bits,
// and where those bits lie in the prefix.
struct TPackedKey {
  uint64_t hi, lo;
  uint32_t at;  // the key's place in the stretch
};
struct TPackedField {
  uint8_t word, shift, width, mask;  // the byte at `shift` of part[word], its lowest `width` bits
};
// The sort's work space, kept from sort to sort (made afresh for a list of
// 100,000 lines, its pages cost more than the sort itself).
struct TSortSpace {
  std::vector<TSortPrefix, platform::LargePageAllocator<TSortPrefix>> keys;
  std::vector<TSortPrefix, platform::LargePageAllocator<TSortPrefix>> spare;  // the radix sort's buckets
  std::vector<uint32_t> bucketEnds;  // the radix sort's buckets' ends, each level of buckets' own
  std::vector<TPackedKey> packed, packedSpare;  // a stretch's keys packed, and the radix sort's buckets of them
  std::vector<TPackedField> fields;             // where the bits packed lie in the prefix
  std::vector<uint32_t> suffixMin;
  std::vector<uint32_t> order;  // a stretch's new order: the place (in the stretch) of the item each place takes
};
TSortSpace SortSpace;

// The sort's work space of a list longer than kKeptListLines is given back
// after the sort (a later sort of that length makes it afresh).
void BoundSortSpace() {
  if (SortSpace.keys.capacity() > kKeptListLines) decltype(SortSpace.keys)().swap(SortSpace.keys);
  if (SortSpace.spare.capacity() > kKeptListLines) decltype(SortSpace.spare)().swap(SortSpace.spare);
  if (SortSpace.packed.capacity() > kKeptListLines) std::vector<TPackedKey>().swap(SortSpace.packed);
  if (SortSpace.packedSpare.capacity() > kKeptListLines) std::vector<TPackedKey>().swap(SortSpace.packedSpare);
  if (SortSpace.suffixMin.capacity() > kKeptListLines) std::vector<uint32_t>().swap(SortSpace.suffixMin);
  if (SortSpace.order.capacity() > kKeptListLines) std::vector<uint32_t>().swap(SortSpace.order);
}
// The prefix of an item's text (its place left 0).
TSortPrefix PrefixOf(const TListItem& item) {
  TSortPrefix p{};
  unsigned char bytes[kPrefixBytes] = {};
  const TListText& t = item.Text;
  if (!t.empty()) std::memcpy(bytes, t.data(), std::min(t.size(), kPrefixBytes));
  for (size_t w = 0; w < kPrefixWords; ++w) {
    uint64_t v;
    std::memcpy(&v, bytes + 8 * w, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    p.part[w] = v;
  }
  p.shortText = t.size() < kPrefixBytes;
  return p;
}
// The list's order: by the prefixes, then by the whole texts. A text
// shorter than the prefix is compared whole: its hidden columns, not the
// zeros after its end, decide against a longer text that it begins.
bool PrefixLess(const TListLines& items, const TSortPrefix& a, const TSortPrefix& b) {
  if (!a.shortText && !b.shortText)
    for (size_t w = 0; w < kPrefixWords; ++w)
      if (a.part[w] != b.part[w]) return a.part[w] < b.part[w];
  return CompareListLines(items[a.at], items[b.at]) < 0;
}

// The sort of a stretch's keys: the order std::stable_sort by PrefixLess
// gives, in time that grows with the keys rather than with n log n. A day's
// lines agree in many of their first columns (the day, mostly the begin
// day, the minutes of the times), which a comparison sort compares again
// and again for every pair of keys it looks at.
//
// The keys are put in buckets by the bits of their prefixes from the first
// bit in which they do not all agree (a digit of up to kRadixDigitBits
// bits, fewer for fewer keys), by a counting sort into the spare space
// that keeps the keys of a bucket in the order they had; each bucket is
// then put in order the same way from the first bit in which its own keys
// differ. The bits before the digit are the same in all the keys, so the
// digits order the keys as their prefixes do. A bucket of few keys is
// finished by comparing them, as is one that holds a short text (its
// hidden columns, not the zeros after its end, decide against the texts it
// begins) or whose keys agree in all bits of the prefix (the whole texts
// decide). A stretch is sorted so where its keys do not pack (PackKeys):
// where they hold a short text or differ in more bits than the packed
// numbers hold.
constexpr size_t kRadixFewKeys = 16;
constexpr unsigned kRadixDigitBits = 11;
void SortFewKeys(const TListLines& items, TSortPrefix* keys, size_t n) {
  // Insertion: stable, and for a few keys faster than a merge.
  for (size_t i = 1; i < n; ++i) {
    if (!PrefixLess(items, keys[i], keys[i - 1])) continue;
    const TSortPrefix held = keys[i];
    size_t j = i;
    do {
      keys[j] = keys[j - 1];
      --j;
    } while (j > 0 && PrefixLess(items, held, keys[j - 1]));
    keys[j] = held;
  }
}
// One pass of a radix sort: the n keys copied from `from` to `to` bucket
// by bucket of their digit, in their order within each bucket, the end of
// each bucket kept in bucketEnds from `base` on (room for the largest digit
// is made there).
template <class TKey, class TDigit>
void DistributeByDigit(const TKey* from, TKey* to, size_t n, std::vector<uint32_t>& bucketEnds, size_t base,
                       size_t buckets, const TDigit& digit) {
  if (bucketEnds.size() < base + (size_t(1) << kRadixDigitBits)) bucketEnds.resize(base + (size_t(1) << kRadixDigitBits));
  uint32_t* at = bucketEnds.data() + base;
  std::fill_n(at, buckets, 0u);
  for (size_t i = 0; i < n; ++i) ++at[digit(from[i])];
  uint32_t sum = 0;
  for (size_t b = 0; b < buckets; ++b) {
    const uint32_t c = at[b];
    at[b] = sum;
    sum += c;
  }
  // at[b] ends as the end of bucket b.
  for (size_t i = 0; i < n; ++i) to[at[digit(from[i])]++] = from[i];
}

struct TRadixSort {
  const TListLines& items;
  std::vector<uint32_t>& bucketEnds;  // 1 << kRadixDigitBits places for each level of buckets

  // Puts the n keys at `keys` in order, with as many at `work` to work in.
  void Sort(TSortPrefix* keys, TSortPrefix* work, size_t n, size_t level) {
    if (n <= kRadixFewKeys) {
      SortFewKeys(items, keys, n);
      return;
    }
    // The bits in which the keys differ from the first, word by word.
    uint64_t differ[kPrefixWords] = {};
    bool shortText = false;
    for (size_t i = 0; i < n; ++i) {
      for (size_t w = 0; w < kPrefixWords; ++w) differ[w] |= keys[i].part[w] ^ keys[0].part[w];
      shortText |= keys[i].shortText;
    }
    size_t w = 0;
    while (w < kPrefixWords && differ[w] == 0) ++w;
    if (shortText || w == kPrefixWords) {
      std::stable_sort(keys, keys + n,
                       [this](const TSortPrefix& a, const TSortPrefix& b) { return PrefixLess(items, a, b); });
      return;
    }
    // The digit: `bits` bits from the first one that differs, across into
    // the next word where the word ends (zeros after the prefix's end).
    const unsigned lz = unsigned(std::countl_zero(differ[w]));
    const unsigned bits = std::clamp(unsigned(std::bit_width(n)) - 3u, 6u, kRadixDigitBits);
    const size_t next = w + 1 < kPrefixWords ? w + 1 : w;
    const unsigned carry = w + 1 < kPrefixWords ? lz : 0;  // bits taken from the next word
    auto digit = [&](const TSortPrefix& k) -> size_t {
      uint64_t v = k.part[w] << lz;
      if (carry != 0) v |= k.part[next] >> (64 - carry);
      return size_t(v >> (64 - bits));
    };
    const size_t buckets = size_t(1) << bits, base = level << kRadixDigitBits;
    DistributeByDigit(keys, work, n, bucketEnds, base, buckets, digit);
    std::memcpy(static_cast<void*>(keys), work, n * sizeof *keys);
    size_t from = 0;
    for (size_t b = 0; b < buckets && from < n; ++b) {
      const size_t end = bucketEnds[base + b];  // read afresh: a deeper level may have moved the places
      if (end - from > 1) Sort(keys + from, work + from, end - from, level + 1);
      from = end;
    }
  }
};

// A stretch's keys packed: the bits of the prefix in which the stretch's
// keys do not all agree, in their order, as two numbers of at most 64 bits
// each (the first holding the bits before those of the second). The bits in
// which all agree order nothing among them, so the packed numbers order
// the keys as their prefixes do, and two keys agree in all of their prefix
// where their numbers agree. A packed key is half the size of the key and
// holds only the bits that decide: a day's keys of a large office, half a
// megabyte of them, are put in order in a few passes over a space the
// processor's cache holds, by digits of bits that differ. Of each byte in
// which the keys differ, its bits from the highest that differs down are
// taken (the bits above it are the same in all).
//
// Packs the n keys at `keys` into `packed`, each with its place; false
// when the keys hold a short text (compared whole) or their bits that
// differ do not fit.
bool PackKeys(const TSortPrefix* keys, size_t n, std::vector<TPackedField>& fields, std::vector<TPackedKey>& packed) {
  uint64_t differ[kPrefixWords] = {};
  bool shortText = false;
  for (size_t i = 0; i < n; ++i) {
    for (size_t w = 0; w < kPrefixWords; ++w) differ[w] |= keys[i].part[w] ^ keys[0].part[w];
    shortText |= keys[i].shortText;
  }
  if (shortText) return false;
  // The fields of the bits that differ, the first `split` of them packed
  // into the first number.
  fields.clear();
  size_t split = 0;
  unsigned bits[2] = {0, 0};
  for (size_t w = 0; w < kPrefixWords; ++w)
    for (unsigned shift = 64; shift > 0;) {
      shift -= 8;
      const unsigned width = unsigned(std::bit_width(unsigned(differ[w] >> shift) & 0xffu));
      if (width == 0) continue;
      const size_t into = bits[0] + width <= 64 && split == fields.size() ? 0 : 1;
      if (bits[into] + width > 64) return false;
      bits[into] += width;
      fields.push_back({uint8_t(w), uint8_t(shift), uint8_t(width), uint8_t((1u << width) - 1)});
      if (into == 0) split = fields.size();
    }
  packed.resize(n);
  const TPackedField* const field = fields.data();
  const size_t nFields = fields.size();
  for (size_t i = 0; i < n; ++i) {
    const uint64_t* part = keys[i].part;
    uint64_t hi = 0, lo = 0;
    for (size_t f = 0; f < split; ++f)
      hi = hi << field[f].width | ((part[field[f].word] >> field[f].shift) & field[f].mask);
    for (size_t f = split; f < nFields; ++f)
      lo = lo << field[f].width | ((part[field[f].word] >> field[f].shift) & field[f].mask);
    packed[i] = {hi, lo, uint32_t(i)};
  }
  return true;
}
// Puts packed keys in order as TRadixSort puts keys, with the numbers in
// place of the prefixes (two keys whose numbers agree are compared whole).
struct TPackedSort {
  const TListLines& items;
  size_t base;                        // the place in the list of the stretch's first item
  std::vector<uint32_t>& bucketEnds;  // 1 << kRadixDigitBits places for each level of buckets

  bool Less(const TPackedKey& a, const TPackedKey& b) const {
    if (a.hi != b.hi) return a.hi < b.hi;
    if (a.lo != b.lo) return a.lo < b.lo;
    return CompareListLines(items[base + a.at], items[base + b.at]) < 0;
  }
  // Puts the n keys at `data` in order, with as many at `work` to work in;
  // the keys in order end at `work` when toWork, else at `data`.
  void Sort(TPackedKey* data, TPackedKey* work, size_t n, size_t level, bool toWork) {
    if (n <= kRadixFewKeys) {
      // Insertion: stable, and for a few keys faster than a merge.
      for (size_t i = 1; i < n; ++i) {
        if (!Less(data[i], data[i - 1])) continue;
        const TPackedKey held = data[i];
        size_t j = i;
        do {
          data[j] = data[j - 1];
          --j;
        } while (j > 0 && Less(held, data[j - 1]));
        data[j] = held;
      }
      if (toWork) std::copy_n(data, n, work);
      return;
    }
    uint64_t differHi = 0, differLo = 0;
    for (size_t i = 0; i < n; ++i) {
      differHi |= data[i].hi ^ data[0].hi;
      differLo |= data[i].lo ^ data[0].lo;
    }
    if ((differHi | differLo) == 0) {
      // All agree in their prefixes: the whole texts decide.
      std::stable_sort(data, data + n, [this](const TPackedKey& a, const TPackedKey& b) { return Less(a, b); });
      if (toWork) std::copy_n(data, n, work);
      return;
    }
    const unsigned lz = differHi != 0 ? unsigned(std::countl_zero(differHi)) : 64 + unsigned(std::countl_zero(differLo));
    const unsigned bits = std::clamp(unsigned(std::bit_width(n)) - 3u, 6u, kRadixDigitBits);
    // The digit: `bits` bits from the first one that differs, of the two
    // numbers taken as one of 128 bits.
    const bool inHi = differHi != 0;
    const unsigned shift = inHi ? lz : lz - 64;
    auto digit = [inHi, shift, bits](const TPackedKey& k) -> size_t {
      uint64_t v = inHi ? k.hi << shift : k.lo << shift;
      if (inHi && shift != 0) v |= k.lo >> (64 - shift);
      return size_t(v >> (64 - bits));
    };
    const size_t buckets = size_t(1) << bits, first = level << kRadixDigitBits;
    DistributeByDigit(data, work, n, bucketEnds, first, buckets, digit);
    // The buckets lie in `work` now: each is put in order from there into
    // where the keys are to end.
    size_t from = 0;
    for (size_t b = 0; b < buckets && from < n; ++b) {
      const size_t end = bucketEnds[first + b];  // read afresh: a deeper level may have moved the places
      if (end - from > 1)
        Sort(work + from, data + from, end - from, level + 1, !toWork);
      else if (end - from == 1 && !toWork)
        data[from] = work[from];
      from = end;
    }
  }
};

bool LinesLess(const TListLines& items, size_t a, size_t b) {
  TSortPrefix pa = PrefixOf(items[a]), pb = PrefixOf(items[b]);
  pa.at = uint32_t(a);
  pb.at = uint32_t(b);
  return PrefixLess(items, pa, pb);
}
}  // namespace

void KeepListStorage(TListLines& items) {
  if (items.capacity() == 0) return;
  TListFreer& f = Freer();
  if (items.size() < kFreedAtOnce && !LeavesMuchFreeMemory(items)) {
    items.ClearKeeping(kKeptListLines);
    {
      const std::lock_guard<std::mutex> held(f.lock);
      KeepLargerStorage(f, items);
    }
    items = TListLines();
    return;
  }
  bool handed = false;
  {
    const std::lock_guard<std::mutex> held(f.lock);
    if (!f.started) {
      try {
        std::thread(FreeListsInTurn).detach();
        f.started = true;
      } catch (const std::system_error&) {
        // No thread to be had: the lines are freed here, as they are let go.
      }
    }
    if (f.started) {
      f.waiting.push_back(std::move(items));
      f.changed.notify_all();
      handed = true;
    }
  }
  if (handed) {
    items = TListLines();
    return;
  }
  items.ClearKeeping(kKeptListLines);
  {
    const std::lock_guard<std::mutex> held(f.lock);
    KeepLargerStorage(f, items);
  }
  items = TListLines();
  platform::ReturnFreeMemory();
}

void WaitForFreedListStorage() {
  TListFreer& f = Freer();
  std::unique_lock<std::mutex> held(f.lock);
  f.changed.wait(held, [&f] { return AllFreed(f); });
}

bool ListStorageFreed() {
  TListFreer& f = Freer();
  const std::lock_guard<std::mutex> held(f.lock);
  return AllFreed(f);
}

void TReportList::Add(std::string_view text, int32_t object) {
  // The list copies the text into its blocks as it takes the item.
  TListItem item;
  item.Text.Borrow(text.data(), text.size());
  item.Object = object;
  Add(std::move(item));
}

void TReportList::Add(TListItem item) {
  if (items_.capacity() == 0) {
    TListFreer& f = Freer();
    const std::lock_guard<std::mutex> held(f.lock);
    if (f.kept.capacity() > 0) std::swap(items_, f.kept);
  }
  // The texts of a long list fill the heap: its growth goes on large pages.
  if (items_.size() % 64 == 0) platform::MarkHeapForLargePages();
  if (!items_.empty() && sorted_ && CompareListLines(item, items_.back()) < 0) sorted_ = false;
  items_.push_back(std::move(item));
}

void TReportList::Clear() {
  items_.clear();
  sorted_ = true;
  settled_ = 0;
}

void TReportList::AddItems(TListLines items) {
  if (!items_.empty()) {
    items_.reserve(items_.size() + items.size());
    for (TListItem& item : items) Add(std::move(item));
    return;
  }
  items_ = std::move(items);
  sorted_ = true;
  for (size_t i = 1; i < items_.size() && sorted_; ++i)
    if (CompareListLines(items_[i], items_[i - 1]) < 0) sorted_ = false;
  settled_ = sorted_ ? items_.size() : 0;
}

void TReportList::PutBack(TListLines items, const std::vector<size_t>& added) {
  if (!items_.empty()) {
    AddItems(std::move(items));
    return;
  }
  items_ = std::move(items);
  sorted_ = true;
  for (size_t i = 0; i < added.size() && sorted_; ++i) {
    const size_t at = added[i];
    if (at >= items_.size()) continue;
    if (at > 0 && CompareListLines(items_[at], items_[at - 1]) < 0) sorted_ = false;
    if (at + 1 < items_.size() && CompareListLines(items_[at + 1], items_[at]) < 0) sorted_ = false;
  }
  settled_ = sorted_ ? items_.size() : 0;
}

// A listing adds its lines day after day: the list falls into stretches
// (a day's lines) that need no sorting among each other. Each place where no
// text before is greater than any text after ends a stretch, and each
// stretch is sorted on its own, so the texts compared lie close together
// instead of all over a list of 100,000 lines and more.
void TReportList::Sort() {
  if (sorted_ || items_.empty()) return;
  SortFrom(0);
  sorted_ = true;
  settled_ = items_.size();
  BoundSortSpace();
}

void TReportList::SortAdded() {
  if (sorted_) {
    settled_ = items_.size();
    return;
  }
  if (settled_ >= items_.size()) return;  // in order, or not known to be: left to the sort of the whole list
  SortFrom(settled_);
  BoundSortSpace();
  // The items added now sort after the ones before them: the whole list is
  // in order. Else the sort of the whole list puts them in place.
  if (settled_ == 0 || !LinesLess(items_, settled_, settled_ - 1)) {
    sorted_ = true;
    settled_ = items_.size();
  } else {
    settled_ = size_t(-1);
  }
}

// Puts the items from `from` on in order among themselves.
void TReportList::SortFrom(size_t from) {
  const size_t n = items_.size() - from;
  if (n == 0) return;
  // Each text's first 40 characters as five numbers that compare as the
  // characters do; texts are compared in full only where those agree.
  using TPrefix = TSortPrefix;
  auto& keys = SortSpace.keys;
  keys.resize(n);
  for (size_t i = 0; i < n; ++i) {
    keys[i] = PrefixOf(items_[from + i]);
    keys[i].at = uint32_t(from + i);
  }
  auto less = [this](const TPrefix& a, const TPrefix& b) { return PrefixLess(items_, a, b); };
  // suffixMin[i]: the place of a least text from i to the end.
  std::vector<uint32_t>& suffixMin = SortSpace.suffixMin;
  suffixMin.resize(n);
  suffixMin[n - 1] = uint32_t(n - 1);
  for (size_t i = n - 1; i-- > 0;)
    suffixMin[i] = less(keys[i], keys[suffixMin[i + 1]]) ? uint32_t(i) : suffixMin[i + 1];
  // A stretch is sorted as the keys of its items (moving a key costs less
  // than moving an item), and its items are then put in that order where
  // they lie: order[k] names the item that goes to place k, and each cycle
  // of places is followed round, so that an item moves once (one of each
  // cycle twice) and an item already in its place not at all, with no
  // buffer as large as the stretch. The cycles are followed in the order's
  // own small array, not in the keys: a day's keys of a large office fill
  // hundreds of kilobytes, and each step of a cycle would wait for a key
  // read from memory before the next item could be asked for.
  std::vector<uint32_t>& order = SortSpace.order;
  auto sortStretch = [&](size_t b, size_t e) {  // keys b to e, items from + b to from + e
    if (e - b < 2) return;
    const auto first = keys.begin() + std::ptrdiff_t(b);
    const size_t base = from + b, m = e - b;
    order.resize(m);
    if (PackKeys(&*first, m, SortSpace.fields, SortSpace.packed)) {
      std::vector<TPackedKey>& packed = SortSpace.packed;
      SortSpace.packedSpare.resize(m);
      TPackedSort{items_, base, SortSpace.bucketEnds}.Sort(packed.data(), SortSpace.packedSpare.data(), m, 0, false);
      for (size_t k = 0; k < m; ++k) order[k] = packed[k].at;
    } else {
      if (SortSpace.spare.size() < m) SortSpace.spare.resize(m);
      TRadixSort{items_, SortSpace.bucketEnds}.Sort(&*first, SortSpace.spare.data(), m, 0);
      for (size_t k = 0; k < m; ++k) order[k] = uint32_t(keys[b + k].at - base);
    }
    // The items a few steps further round a cycle are asked of memory
    // before their moves: each step takes an item from anywhere among the
    // day's items, a megabyte of them in a large office, that the cache
    // may no longer hold.
    constexpr int kStepsAhead = 6;
    for (size_t k = 0; k < m; ++k) {
      if (order[k] == k) continue;
      TListItem held = std::move(items_[base + k]);
      size_t to = k, ahead = order[k];
      for (int step = 0; step < kStepsAhead && ahead != k; ++step) {
        platform::PrefetchForRead(&items_[base + ahead]);
        ahead = order[ahead];
      }
      for (;;) {
        const size_t source = order[to];
        order[to] = uint32_t(to);  // done
        if (source == k) {
          items_[base + to] = std::move(held);
          break;
        }
        items_[base + to] = std::move(items_[base + source]);
        to = source;
        if (ahead != k) {  // not round to the cycle's start (whose place is done)
          platform::PrefetchForRead(&items_[base + ahead]);
          ahead = order[ahead];
        }
      }
    }
  };
  size_t begin = 0, maxAt = 0;  // the stretch begun and the place of its greatest text
  for (size_t i = 0; i < n; ++i) {
    if (i == begin || less(keys[maxAt], keys[i])) maxAt = i;
    if (i + 1 < n && less(keys[suffixMin[i + 1]], keys[maxAt])) continue;
    sortStretch(begin, i + 1);
    begin = i + 1;
  }
}

const TListLines& TReportList::Items() {
  Sort();
  return items_;
}

TListItem& TReportList::At(int i) {
  Sort();
  return items_[size_t(i)];
}

void TReportList::Delete(int i) {
  Sort();
  items_.erase(items_.begin() + i);
}

TListLines TReportList::TakeItems() {
  Sort();
  TListLines out = std::move(items_);
  Clear();
  return out;
}

namespace {

// Appends the absolute value of v with leading zeros to n digits (a longer
// value keeps all its digits).
void AppendDigits(std::string& out, int64_t v, int n) {
  uint64_t u = uint64_t(v < 0 ? -v : v);
  char buf[24];
  int i = 24;
  do {
    buf[--i] = char('0' + u % 10);
    u /= 10;
  } while (u != 0 && i > 0);
  while (24 - i < n && i > 0) buf[--i] = '0';
  out.append(buf + i, size_t(24 - i));
}
// Appends s padded on the right and cut to n.
void AppendFit(std::string& out, std::string_view s, size_t n) {
  const size_t k = std::min(s.size(), n);
  out.append(s.data(), k);
  out.append(n - k, ' ');
}
// Appends s right-aligned in n, or its first n characters when it is longer.
void AppendRight(std::string& out, std::string_view s, size_t n) {
  if (s.size() >= n) {
    out.append(s.data(), n);
  } else {
    out.append(n - s.size(), ' ');
    out.append(s);
  }
}
char Col(std::string_view s, size_t col) { return col - 1 < s.size() ? s[col - 1] : '\0'; }

// Whether the run's report type is one of T (asked many times a line).
template <int... T>
bool TypeIn() {
  const int type = ReportType();
  return ((type == T) || ...);
}
bool Log() { return State.LogMode; }

// The texts of dates and times, worked out once per run (a run lists many
// lines of one day and few distinct times).
struct TTextCache {
  int32_t day = -1;
  std::string dayText;
  std::array<std::string, 2901> times;
  std::array<bool, 2901> known{};
};
TTextCache TextCache;

// The width of the date column of an event line: a date as the program
// shows dates, with a two-digit day ("15 Dec 26", "15.12.26"), whole.
constexpr size_t kDateColumn = 9;

// The date as the program shows dates everywhere else, in the user's date
// style, with a two-digit year.
std::string ColumnDate(int32_t day) {
  if (day == TextCache.day) return TextCache.dayText;
  std::string text = TrimStr(FormatDate(day, false, false));
  TextCache.day = day;
  TextCache.dayText = text;
  return text;
}
std::string ShortTime(int hhmm) {
  if (hhmm < 0 || hhmm > 2900) return FormatTime(hhmm, true, true, false);
  if (!TextCache.known[size_t(hhmm)]) {
    TextCache.times[size_t(hhmm)] = FormatTime(hhmm, true, true, false);
    TextCache.known[size_t(hhmm)] = true;
  }
  return TextCache.times[size_t(hhmm)];
}

// Whether the entry is of the configurable type 3, named `typeName3`.
bool IsTimeType3(const TEventRecord& rec, std::string_view typeName3) {
  return !typeName3.empty() && rec.EventType == typeName3[0];
}

// The month abbreviation (of `monthAbbrevs`) and two-digit year of a day.
std::string MonthYear(int32_t day, const std::array<ShortString<3>, 12>& monthAbbrevs) {
  return PadCut(monthAbbrevs[size_t(MonthOf(day) - 1)].view(), 3) + ZeroDigits(YearOf2(day), 2);
}

std::string_view Description(const TEventRecord& rec, int b) { return rec.Description[size_t(b - 1)].view(); }

int32_t RoundedAmount(const TEventRecord& rec) { return int32_t(std::llround(std::fabs(double(rec.Amount)))); }
std::string AmountKey(const TEventRecord& rec) {
  return std::string(double(rec.Amount) < 0 ? "0" : "1") + ZeroDigits(RoundedAmount(rec), 7);
}

std::string FirstPerson(const TEventRecord& rec) { return rec.Employees[0].str(); }

// Whether `rec` is listed on `listDate` for its reminder, ahead of its day.
bool ReminderLine(const TEventRecord& rec, int32_t listDate) {
  return listDate == rec.RemindDate && listDate < rec.BeginDate;
}

}  // namespace


// ---------------------------------------------------------------------------
// A line whole

namespace {

// The month abbreviation and two-digit year of a log month.
void AppendLogMonth(std::string& out, int32_t month) {
  AppendFit(out, MonthAbbrevText(MonthOf(month)), 3);
  AppendDigits(out, YearOf2(month), 2);
}

void PadTo(std::string& out, int column) {
  if (column > 0 && out.size() < size_t(column)) out.append(size_t(column) - out.size(), ' ');
}

// The log month's column (from 0) before the cut: five columns before the
// record number's.
constexpr int kLogMonthAt = 165;

// Where the hidden columns of the line begin in its text as cut, or npos
// when it has none. A text longer than where they would begin pushes them
// to its end.
size_t TailStart(const TListItem& item) {
  switch (item.Tail) {
    case TLineTail::kNone: return std::string::npos;
    case TLineTail::kNoEntry: return std::max<size_t>(item.Text.size(), size_t(std::max(0, item.TailAt - item.Cut)));
    case TLineTail::kEntry: {
      const int at = item.LogMonth != 0 ? kLogMonthAt : item.TailAt;
      return std::max<size_t>(item.Text.size(), size_t(std::max(0, at - item.Cut)));
    }
  }
  return std::string::npos;
}

void AppendTail(std::string& out, const TListItem& item) {
  switch (item.Tail) {
    case TLineTail::kNone: return;
    case TLineTail::kNoEntry:
      PadTo(out, item.TailAt - item.Cut);
      out += "000000";
      out += '\0';
      return;
    case TLineTail::kEntry: {
      if (item.LogMonth != 0) {
        PadTo(out, kLogMonthAt - item.Cut);
        AppendLogMonth(out, item.LogMonth);
      }
      PadTo(out, item.TailAt - item.Cut);
      AppendDigits(out, item.RecNum, 6);
      out += item.Kind;
      out += item.Recurring ? '*' : ' ';
      out.append(item.Symbol, sizeof item.Symbol);
      if (item.ColorShown) {
        char color[16];
        const auto written = std::to_chars(color, color + sizeof color, item.Color);
        AppendFit(out, std::string_view(color, size_t(written.ptr - color)), 10);
      } else {
        out.append(10, ' ');
      }
      out += char(item.Style);
      return;
    }
  }
}

}  // namespace

std::string ListLineText(const TListItem& item) {
  std::string out;
  out.reserve(item.Text.size() + 40);
  out = item.Text;
  AppendTail(out, item);
  return out;
}

std::string ListLineColumns(const TListItem& item, size_t n) {
  const size_t at = TailStart(item);
  if (at >= n) {
    // The text, and the blanks before the hidden columns.
    std::string out = item.Text.substr(0, std::min(item.Text.size(), n));
    if (item.Tail != TLineTail::kNone && out.size() < n) out.append(n - out.size(), ' ');
    return out;
  }
  std::string whole = ListLineText(item);
  if (whole.size() > n) whole.resize(n);
  return whole;
}

std::string ListLineShown(const TListItem& item) {
  // The first 132 columns without the blanks at their end (eight columns a
  // step while they are all blanks); the hidden columns only when one of
  // them falls among them.
  std::string whole;
  std::string_view line = item.Text;
  if (TailStart(item) < 132) {
    whole = ListLineText(item);
    line = whole;
  }
  size_t end = std::min<size_t>(line.size(), 132);
  const char* p = line.data();
  while (end >= 8 && std::memcmp(p + end - 8, "        ", 8) == 0) end -= 8;
  while (end > 0 && p[end - 1] == ' ') --end;
  return std::string(p, end);
}

size_t ListLineWidth(const TListItem& item) {
  switch (item.Tail) {
    case TLineTail::kNone: return item.Text.size();
    case TLineTail::kNoEntry: return TailStart(item) + 7;
    case TLineTail::kEntry: {
      size_t at = TailStart(item);
      if (item.LogMonth != 0) at = std::max<size_t>(at + 5, size_t(std::max(0, item.TailAt - item.Cut)));
      return at + 27;
    }
  }
  return item.Text.size();
}

std::string ListLineSymbol(const TListItem& item) {
  return TrimStr(std::string_view(item.Symbol, sizeof item.Symbol));
}

void CutListLine(TListItem& item, size_t n) {
  const size_t k = std::min(item.Text.size(), n);
  item.Text.erase(0, k);
  if (item.Text.size() > 229) item.Text.resize(229);
  item.Cut = int16_t(item.Cut + int(k));
}

int CompareListLines(const TListItem& a, const TListItem& b) {
  const size_t n = std::min(a.Text.size(), b.Text.size());
  const int c = n == 0 ? 0 : std::memcmp(a.Text.data(), b.Text.data(), n);
  if (c != 0) return c;
  // One text begins the other: the hidden columns may decide.
  if (a.Tail == TLineTail::kNone && b.Tail == TLineTail::kNone)
    return a.Text.size() < b.Text.size() ? -1 : a.Text.size() > b.Text.size() ? 1 : 0;
  return ListLineText(a).compare(ListLineText(b));
}

TListItem EntryLineItem(int32_t recNum) {
  TListItem item;
  item.Tail = TLineTail::kEntry;
  item.TailAt = 170;
  item.RecNum = recNum < 0 ? -recNum : recNum;
  const std::string& kind = Lines.SpoolLineKind;
  item.Kind = kind.empty() ? ' ' : kind[0];
  item.Recurring = kind.size() > 1 && kind[1] == '*';
  const std::string& symbol = Lines.HolidaySymbol;
  std::copy_n(symbol.begin(), std::min(symbol.size(), sizeof item.Symbol), item.Symbol);
  item.ColorShown = true;
  item.Color = Lines.SpoolLineColor;
  item.Style = Lines.SpoolLineFlags;
  return item;
}

TListItem NoEntryLineItem(std::string text, int32_t object) {
  TListItem item;
  item.TailAt = int16_t(text.size());
  item.Text = std::move(text);
  item.Object = object;
  item.Tail = TLineTail::kNoEntry;
  return item;
}

// ---------------------------------------------------------------------------
// The key

namespace {

// A key being made: characters in a fixed buffer, appended without
// allocating (a listing makes a key for every entry of every day), each
// step made in place where it is asked for.
class TKeyText {
 public:
  void Clear() { n_ = 0; }
  size_t Size() const { return n_; }
  std::string_view View() const { return {b_, n_}; }
  [[gnu::always_inline]] void Append(std::string_view s) {
    const size_t k = std::min(s.size(), sizeof b_ - n_);
    if (k != 0) std::memcpy(b_ + n_, s.data(), k);
    n_ += k;
  }
  // s padded with blanks on the right and cut to w.
  [[gnu::always_inline]] void Fit(std::string_view s, size_t w) {
    const size_t k = std::min(s.size(), w);
    Append(s.substr(0, k));
    Pad(w - k);
  }
  [[gnu::always_inline]] void Pad(size_t k) {
    k = std::min(k, sizeof b_ - n_);
    std::fill_n(b_ + n_, k, ' ');
    n_ += k;
  }
  // The absolute value of v with leading zeros to w digits (a longer value
  // keeps all its digits). Made in place where it is asked for, with the
  // width known there: every line's key holds several numbers.
  [[gnu::always_inline]] void Digits(int64_t v, int w) {
    uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    static constexpr uint32_t kLimit[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (w >= 1 && w <= 8 && u < kLimit[w] && n_ + size_t(w) <= sizeof b_) {
      // The usual case: the value fits the width.
      static constexpr char kPairs[] =
          "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
          "8081828384858687888990919293949596979899";
      uint32_t x = uint32_t(u);
      char* p = b_ + n_ + w;
      for (int k = w; k >= 2; k -= 2, x /= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (x % 100), 2);
      }
      if (w % 2 == 1) *--p = char('0' + x);
      n_ += size_t(w);
      return;
    }
    char buf[24];
    int i = 24;
    do {
      buf[--i] = char('0' + u % 10);
      u /= 10;
    } while (u != 0);
    while (24 - i < w && i > 0) buf[--i] = '0';
    Append({buf + i, size_t(24 - i)});
  }
  // Cut to k, or padded with blanks to k.
  void Resize(size_t k) {
    if (k < n_)
      n_ = k;
    else
      Pad(k - n_);
  }
  void Prepend(std::string_view s) {
    const size_t k = std::min(s.size(), sizeof b_ - n_);
    std::memmove(b_ + k, b_, n_);
    s.copy(b_, k);
    n_ += k;
  }

 private:
  char b_[192];
  size_t n_ = 0;
};

}  // namespace

void BuildLineKey(const TEventRecord& rec) {
  int32_t beginDate = Lines.LineBeginDate;
  const int beginTime = Lines.LineBeginTime == 2400 ? 0 : Lines.LineBeginTime;
  if (PersonalConfig.PartitionChanged > 0 && !GenLedgerMode && IsTimeType3(rec, MainConfig.EventTypeName3.view()) &&
      (ReportType() == hrWeekPages || (ReportType() == hrListing && Switches.SequenceNumbers)))
    beginDate = Listing.ListDate;
  int32_t dayListed = Listing.ListDate;
  if (ReportType() == hrQuickLocate && !Log() && Listing.LocateScanned) dayListed = beginDate;
  TKeyText dayText;
  dayText.Digits(dayListed, 6);
  const std::string_view day = dayText.View();
  const std::string_view person = rec.Employees[0].view();
  const std::string_view projectOrAccount = GenLedgerMode ? rec.GL1.view() : rec.ProjectNum.view();
  TKeyText key;
  key.Append(day);
  if (Switches.AlternateSort) {
    key.Fit(rec.ProjectNum.view(), 8);
    key.Fit(rec.Description[0].view(), 8);
    key.Digits(beginTime, 4);
  } else {
    key.Digits(beginDate, 6);
    key.Digits(beginTime, 4);
    key.Digits(Lines.LineEndTime, 4);
    key.Digits(Lines.LineEndDate, 6);
  }
  if (Switches.PeopleInDayList) {
    TKeyText initials;
    initials.Fit(person, 3);
    key.Prepend(initials.View());
    if (key.Size() > 26) key.Resize(26);
  }
  if (GenLedgerMode)
    Lines.LineSortPerson = std::to_string(rec.CheckNum);
  else
    Lines.LineSortPerson.assign(person.substr(0, 12));
  auto sortField = [&](std::string_view field) {
    key.Clear();
    key.Fit(field, 16);
    key.Append(day);
    key.Digits(beginTime, 4);
  };
  switch (HuntSortOrder) {
    case 1: sortField(Lines.LineSortPerson); break;
    case 2: sortField(projectOrAccount); break;
    case 3: sortField(rec.Description[0].view()); break;
    case 4: sortField(rec.Category.view()); break;
    case 5: {
      TKeyText number;
      number.Digits(Lines.LineRecordNo, 6);
      key.Clear();
      key.Fit(number.View(), 26);
      break;
    }
    case 6:
      key.Clear();
      key.Fit(AmountKey(rec), 26);
      break;
    default: break;
  }
  key.Resize(26);
  switch (HuntSecondSortOrder) {
    case 0: key.Resize(22); key.Digits(beginTime, 4); break;
    case 1: key.Resize(23); key.Fit(person, 3); break;
    case 2: key.Resize(14); key.Fit(projectOrAccount, 12); break;
    case 3: key.Resize(16); key.Fit(rec.Description[0].view(), 10); break;
    case 4: key.Resize(16); key.Fit(rec.Category.view(), 10); break;
    case 5: key.Resize(16); key.Digits(Lines.LineRecordNo, 10); break;
    case 6: key.Resize(18); key.Fit(AmountKey(rec), 8); break;
    default: break;
  }
  Lines.Key.assign(key.View());
}

// ---------------------------------------------------------------------------
// Event lines

namespace {

// The amount column of a log line (item 4 of the first line).
std::string AmountColumn(const TEventRecord& rec, int account) {
  const bool time = IsOfEntry(rec, 8) || IsOfEntry(rec, 11) || IsOfEntry(rec, 16);
  std::string hours;
  if (time && !Switches.NoRateTotals && double(rec.Hours) != 0) hours = FormatReal(1, rec.Hours).substr(0, 5);
  std::string amount = FormatReal(2, rec.Amount).substr(0, 12);
  if (amount == "0.00" || (Switches.NoCategoryTotals && time) ||
      (Switches.NoRateTotals && (time || IsOfEntry(rec, 9) || IsOfEntry(rec, 10))))
    amount.clear();
  amount += (GenLedgerMode && rec.CheckNum >= 1 && rec.ChequeCleared) ? "^" : " ";
  const bool calendar = TypeIn<hrMonthCalendar, hrSixWeekCalendar>();
  if (GenLedgerMode) {
    std::string cheque;
    if (rec.CheckNum != 0) {
      if (account == 1)
        cheque = rec.CheckNum == -32000   ? "  " + GetText(998).substr(0, 1)
                 : rec.CheckNum == -32001 ? "  " + GetText(999).substr(0, 1)
                                          : RightCut(std::to_string(rec.CheckNum), 3);
      else
        cheque = "  " + GetText(rec.GL2Sign.view() == "+" ? 998 : 999).substr(0, 1);
      cheque = cheque.substr(0, 5);
    }
    if (calendar) return cheque.empty() ? "" : PadCut(cheque, 7);
    return cheque.empty() ? RightCut(amount, 14) : PadCut(cheque, 5) + RightCut(amount, 9);
  }
  if (calendar) return hours.empty() ? "" : RightCut(hours, 4) + PadCut(GetText(742).substr(0, 3), 3);
  std::string a = RightCut(amount, 10);
  const bool invoiced = rec.InvoiceNum != 0;
  if (rec.Billed && invoiced)
    a[0] = '#';
  else if (invoiced)
    a[0] = 'i';
  else if (rec.Billed)
    a[0] = 'b';
  return (hours.empty() ? std::string(4, ' ') : RightCut(hours, 4)) + a;
}

std::string JoinedPeople(const TEventRecord& rec, bool names) {
  std::string out;
  for (const auto& p : rec.Employees) {
    if (p.empty()) continue;
    std::string item = p.str();
    if (names) {
      const uint8_t slot = EmployeeIndex(p.view());
      if (slot > 0) item = TrimStr(MainConfig.EmployeeNames[size_t(slot - 1)].view());
    }
    if (!out.empty()) out += ",";
    out += item;
  }
  return out;
}

// The fields of an entry's lines, made once for all of them: those of its
// first line and of its other lines (which carry no symbol, and in the
// calendar layouts no colour or style either).
struct THiddenTail {
  TListItem first;
  TListItem other;
};

void MakeHiddenTail(THiddenTail& tail, const TEventRecord& rec, int32_t recNum) {
  tail.first = EntryLineItem(recNum);
  if (Log()) tail.first.LogMonth = rec.BeginDate - DayOf(rec.BeginDate) + 1;
  tail.other = tail.first;
  std::fill(std::begin(tail.other.Symbol), std::end(tail.other.Symbol), ' ');
  if (ReportType() >= hrMonthCalendar) {
    tail.other.ColorShown = false;
    tail.other.Style = 0;
  }
}

// Buffers of the line maker kept from line to line (a listing makes
// hundreds of thousands of lines).
struct TLineBuffers {
  std::string core;
  std::string patched;  // a recurring entry's kept line with the day's columns written over
};
TLineBuffers LineBuffers;

// Whether the text holds only blanks from `from` on, looked at eight
// characters at a time (a line's indent is dozens of blanks).
bool BlankFrom(std::string_view text, size_t from) {
  size_t i = from;
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t v;
    std::memcpy(&v, text.data() + i, 8);
    if (v != kBlanks) return false;
  }
  for (; i < text.size(); ++i)
    if (text[i] != ' ') return false;
  return true;
}

// Adds the line in the colour of the entry being made; a line without
// hidden columns that shows nothing is left out.
bool AddLine(TListTarget& screen, TListItem line) {
  if (line.Tail == TLineTail::kNone && (line.Text.size() <= 33 || BlankFrom(line.Text, 33))) return true;
  try {
    line.Object = Lines.SpoolLineColor;
    screen.RptList.Add(std::move(line));
    ++Listing.RunLineCount;
    ++Listing.OutputLineCount;
    return true;
  } catch (const std::exception& e) {
    ShowExceptionError(e, "ELAI");
    Listing.StoppedEarly = true;
    return false;
  }
}

// The lines of a recurring entry as made for one of its days. Its
// occurrences in a run differ only in the day: the key, the day's line count
// and the date column. The next occurrence copies these lines and patches
// those columns instead of formatting the entry again (a year's listing
// lists most recurring entries on dozens of days). Kept for one run only.
//
// A template is its head (what the lines were made from) followed in the
// same block by its lines, each the line's fields (TListItem, its text
// empty) and its text: an occurrence reads one stretch of memory. A year's
// listing of a large office keeps a hundred thousand templates and reads one
// for every occurrence, in the order of the entries, not of the templates:
// a template whose head, fields and texts lay in blocks of their own each
// cost a cache miss apiece.
struct TLineTemplate {
  const TEventRecord* Rec = nullptr;  // the entry's record as the run holds it
  const TListTarget* Screen = nullptr;
  int Type = -1;
  uint8_t Destination = 0;
  bool Compact = false;
  bool DateShown = false;  // the first line set Listing.DayDateShown
  uint8_t KindSize = 0;
  // What the lines were made from, besides the record.
  char Kind[4] = {};  // Lines.SpoolLineKind (a template is made only where it fits)
  int32_t Color = 0;
  // The record's first description line, a check that it is the same
  // record; held in the template itself, so that the check reads no text
  // elsewhere in the heap.
  std::remove_cvref_t<decltype(TEventRecord{}.Description[0])> FirstLine;
  int BeginTime = 0;
  int EndTime = 0;
  uint32_t DateAt = kNoDateColumn;  // the first line's date column (9 characters with its blank), when it shows the day
  uint32_t LineCount = 0;           // the lines that follow the head
  static constexpr uint32_t kNoDateColumn = UINT32_MAX;

  std::string_view KindText() const { return {Kind, KindSize}; }
};
static_assert(std::is_trivially_copyable_v<TLineTemplate>);

// One line of a template: the fields of the line given to the list, its
// text empty, then TextSize characters, the next line after them at the
// next multiple of 8 bytes.
struct TTemplateLine {
  TListItem Fields;
  uint32_t TextSize = 0;
  const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
};

constexpr size_t kTemplateAlign = 8;
static_assert(alignof(TLineTemplate) <= kTemplateAlign && alignof(TTemplateLine) <= kTemplateAlign);
constexpr size_t AlignTemplate(size_t n) { return (n + kTemplateAlign - 1) / kTemplateAlign * kTemplateAlign; }

// The template being made for an occurrence: its head and lines, laid out
// in the run's blocks once the entry's lines are all made (a line that
// could not be added leaves no template).
struct TTemplateRecording {
  TLineTemplate Head;
  std::vector<TListItem> Fields;  // kept from template to template
  std::vector<uint32_t> Sizes;
  std::string Texts;              // the lines' texts one after the other
  void Add(const TListItem& fields, std::string_view text) {
    Fields.push_back(fields);
    Fields.back().Text = TListText();
    Sizes.push_back(uint32_t(text.size()));
    Texts.append(text);
  }
};

// The templates of a run, laid out one after the other in blocks of the
// run, found by the entry's record number through a table of their places.
class TLineTemplates {
 public:
  ~TLineTemplates() { Clear(); }
  // The template of the record number, or null.
  const TLineTemplate* Find(int32_t recNum) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Slot(recNum, mask);; i = (i + 1) & mask) {
      const TSlot& slot = slots_[i];
      if (slot.Place == 0) return nullptr;
      if (slot.RecNum == recNum) return At(slot.Place);
    }
  }
  // The template laid out at a place that Keep returned, or null (0, or a
  // place of no template laid out since the templates were last cleared).
  const TLineTemplate* AtPlace(uint32_t place) const {
    if (place == 0) return nullptr;
    const uint32_t p = place - 1;
    const size_t block = p >> kOffsetBits;
    const size_t offset = size_t(p & ((1u << kOffsetBits) - 1)) * kTemplateAlign;
    if (block >= blocks_.size() || offset >= (block + 1 == blocks_.size() ? used_ : blocks_[block].Size)) return nullptr;
    return At(place);
  }
  // Asks memory for the template at a place: its head, its first line's
  // fields and the start of that line's text, which an occurrence reads
  // first.
  void PrefetchTemplate(uint32_t place) const {
    const TLineTemplate* t = AtPlace(place);
    if (t == nullptr) return;
    const char* at = reinterpret_cast<const char*>(t);
    const char* end = reinterpret_cast<const char*>(FirstLine(*t)) + sizeof(TTemplateLine) + 128;
    for (; at < end; at += 64) platform::PrefetchForRead(at);
  }
  // Starts the recording of a template with the head given.
  TTemplateRecording& Begin(const TLineTemplate& head) {
    recording_.Head = head;
    recording_.Fields.clear();
    recording_.Sizes.clear();
    recording_.Texts.clear();
    return recording_;
  }
  // Lays out the template recorded, findable as the record number's (in
  // place of the one it had) unless the caller holds its place; returns
  // the place, 0 when none. Only a cache: when no room is had, the entry's
  // later occurrences are made afresh.
  uint32_t Keep(int32_t recNum, bool findable) {
    const TTemplateRecording& r = recording_;
    size_t bytes = AlignTemplate(sizeof(TLineTemplate));
    for (uint32_t size : r.Sizes) bytes += AlignTemplate(sizeof(TTemplateLine) + size);
    uint32_t place = 0;
    char* at = Room(bytes, place);
    if (at == nullptr) return 0;
    TLineTemplate* head = new (at) TLineTemplate(r.Head);
    head->LineCount = uint32_t(r.Sizes.size());
    size_t off = AlignTemplate(sizeof(TLineTemplate)), text = 0;
    for (size_t i = 0; i < r.Sizes.size(); ++i) {
      TTemplateLine* line = new (at + off) TTemplateLine{r.Fields[i], r.Sizes[i]};
      if (r.Sizes[i] != 0) std::memcpy(at + off + sizeof(TTemplateLine), r.Texts.data() + text, r.Sizes[i]);
      text += r.Sizes[i];
      off += AlignTemplate(sizeof(TTemplateLine) + line->TextSize);
    }
    if (findable) SetPlace(recNum, place);
    return place;
  }
  // The lines of a template, one after the other.
  static const TTemplateLine* FirstLine(const TLineTemplate& t) {
    return reinterpret_cast<const TTemplateLine*>(reinterpret_cast<const char*>(&t) +
                                                  AlignTemplate(sizeof(TLineTemplate)));
  }
  static const TTemplateLine* NextLine(const TTemplateLine& line) {
    return reinterpret_cast<const TTemplateLine*>(reinterpret_cast<const char*>(&line) +
                                                  AlignTemplate(sizeof(TTemplateLine) + line.TextSize));
  }
  // Forgets every template and gives their memory back.
  void Clear() {
    for (const TBlock& b : blocks_) platform::FreeLargeBlock(b.At, b.Size);
    std::vector<TBlock>().swap(blocks_);
    used_ = 0;
    std::vector<TSlot>().swap(slots_);
    filled_ = 0;
    recording_ = TTemplateRecording{};
  }

 private:
  struct TSlot {
    int32_t RecNum = 0;
    uint32_t Place = 0;  // the template's place (At), 0 for a free slot
  };
  struct TBlock {
    char* At;
    size_t Size;
  };
  // A place: the block's index above kOffsetBits, the template's offset in
  // its block in steps of kTemplateAlign below them, plus 1.
  static constexpr unsigned kOffsetBits = 18;
  static constexpr size_t kBlockBytes = size_t(2) << 20;  // one large page; a longer template takes a block of its own
  static_assert(kBlockBytes / kTemplateAlign <= (size_t(1) << kOffsetBits));
  static constexpr size_t kMaxBlocks = size_t(1) << (32 - kOffsetBits);
  const TLineTemplate* At(uint32_t place) const {
    const uint32_t p = place - 1;
    return reinterpret_cast<const TLineTemplate*>(blocks_[p >> kOffsetBits].At +
                                                  size_t(p & ((1u << kOffsetBits) - 1)) * kTemplateAlign);
  }
  char* Room(size_t bytes, uint32_t& place) {
    if (blocks_.empty() || blocks_.back().Size - used_ < bytes) {
      if (blocks_.size() + 1 >= kMaxBlocks) return nullptr;
      const size_t size = std::max(kBlockBytes, bytes);
      blocks_.reserve(blocks_.size() + 1);
      blocks_.push_back({static_cast<char*>(platform::AllocateLargeBlock(size)), size});
      used_ = 0;
    }
    char* at = blocks_.back().At + used_;
    place = uint32_t(((blocks_.size() - 1) << kOffsetBits) | (used_ / kTemplateAlign)) + 1;
    used_ += bytes;
    // A block longer than the offsets reach holds its one template at its
    // start, and nothing more.
    if (blocks_.back().Size > kBlockBytes) used_ = blocks_.back().Size;
    return at;
  }
  void SetPlace(int32_t recNum, uint32_t place) {
    if (2 * (filled_ + 1) > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = Slot(recNum, mask);; i = (i + 1) & mask) {
      TSlot& slot = slots_[i];
      if (slot.Place == 0) {
        slot = {recNum, place};
        ++filled_;
        return;
      }
      if (slot.RecNum == recNum) {
        slot.Place = place;
        return;
      }
    }
  }
  static size_t Slot(int32_t recNum, size_t mask) {
    return size_t((uint64_t(uint32_t(recNum)) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  }
  void Grow() {
    std::vector<TSlot> slots(std::max<size_t>(slots_.size() * 2, 1024));
    const size_t mask = slots.size() - 1;
    for (const TSlot& s : slots_) {
      if (s.Place == 0) continue;
      size_t i = Slot(s.RecNum, mask);
      while (slots[i].Place != 0) i = (i + 1) & mask;
      slots[i] = s;
    }
    slots_.swap(slots);
  }
  std::vector<TBlock> blocks_;
  size_t used_ = 0;  // bytes used of the last block
  std::vector<TSlot> slots_;  // a power of two long, at most half of it used
  size_t filled_ = 0;         // the slots used
  TTemplateRecording recording_;
};
TLineTemplates LineTemplates;

// Report types whose lines of a recurring entry depend on the day only
// through the key, the line count and the date column.
bool TemplatedType(int type) { return type == hrListing || type == hrLogListing || type == hrBlankForm || type == hrQuickLocate || type == hrPlainLogListing; }

}  // namespace

void ResetListingTexts() {
  TextCache = TTextCache{};
  LineTemplates.Clear();
  // The sort's work space: a listing sorts its lines a day at a time, in
  // a space of a day's lines.
  SortSpace = TSortSpace{};
}

void PrefetchKeptLines(uint32_t keptLines) { LineTemplates.PrefetchTemplate(keptLines); }

uint16_t DescriptionLinesUsed(const TEventRecord& rec) {
  static_assert(std::tuple_size_v<decltype(rec.Description)> == 16);
  uint16_t used = 0;
  for (size_t b = 0; b < rec.Description.size(); ++b)
    if (!rec.Description[b].empty()) used = uint16_t(used | (1u << b));
  return used;
}

bool AddEventLine(TListTarget& screen, const TEventRecord& rec, int32_t recNum, int account, uint32_t* keptLines,
                  uint16_t descriptionLines) {
  const int type = ReportType();
  const int32_t day = Listing.ListDate;
  // Set-up.
  Lines.LineRecordNo = recNum;
  Lines.LineAccount = account == 1 ? rec.GL1.str() : rec.GL2.str();
  if (++Listing.DayLineCount > 254) Listing.DayLineCount = 0;
  {
    // The symbol name without its blanks, at most 8 characters.
    const std::string_view glyph = rec.Glyph.view();
    size_t b = 0, e = glyph.size();
    while (b < e && glyph[b] == ' ') ++b;
    while (e > b && glyph[e - 1] == ' ') --e;
    Lines.HolidaySymbol.assign(glyph.substr(b, std::min<size_t>(e - b, 8)));
  }
  Lines.SpoolLineFlags = rec.ItemFlags;
  Lines.SpoolLineColor = EventColor(rec);
  Lines.SpoolLineKind.assign(1, rec.EventType);
  const bool reminder = ReminderLine(rec, day);
  if (reminder) Lines.SpoolLineKind = "R";
  if (PersonalConfig.Clock24 && (type == hrListing || type == hrLogListing) && (IsOfEntry(rec, 0) || IsOfEntry(rec, 4)) &&
      rec.Priority != 'z' && !Switches.AlternateSort)
    Lines.SpoolLineKind = std::string(1, rec.Priority);
  Lines.LineBeginTime = rec.BeginTime;
  Lines.LineEndTime = rec.EndTime;
  if (rec.BeginTime == 0 || (type != hrQuickLocate && day < rec.BeginDate)) Lines.LineBeginTime = 2900;
  if (rec.Holiday) Lines.LineBeginTime = 0;
  if (!rec.Recurring && rec.EndDate > rec.BeginDate && !IsTimeType3(rec, MainConfig.EventTypeName3.view())) {
    if (day > rec.BeginDate && rec.EndTime != 0) Lines.LineBeginTime = 2400;
    if (day < rec.EndDate && rec.BeginTime != 0) Lines.LineEndTime = 2400;
  }
  if (Lines.LineEndTime == 2400) Lines.LineEndTime = 2359;
  if (Lines.LineBeginTime == 2400 && PersonalConfig.EuroTimes) Lines.LineBeginTime = 1;
  Lines.LineBeginDate = rec.BeginDate;
  Lines.LineEndDate = rec.EndDate;
  if (rec.Recurring) {
    Lines.LineBeginDate = Lines.LineEndDate = day;
    Lines.SpoolLineKind += "*";
  }
  BuildLineKey(rec);
  // A recurring occurrence on a day past the entry's first day, outside its
  // reminder day, in the schedule: the entry's lines of an earlier day serve
  // when they were made from the same values.
  const bool templated = rec.Recurring && !Log() && !GenLedgerMode && TemplatedType(type) && !reminder &&
                         day != rec.RemindDate && day >= rec.BeginDate && account == 1 && Lines.Key.size() == 26 &&
                         Lines.SpoolLineKind.size() <= sizeof(TLineTemplate::Kind);
  TTemplateRecording* recording = nullptr;
  if (templated) {
    const TLineTemplate* found = keptLines != nullptr ? LineTemplates.AtPlace(*keptLines) : LineTemplates.Find(recNum);
    if (found != nullptr && found->Rec == &rec && found->Screen == &screen && found->Type == type &&
        found->Destination == HuntParams.Destination && found->Compact == screen.ListCompact &&
        found->Color == Lines.SpoolLineColor && found->KindText() == Lines.SpoolLineKind &&
        found->BeginTime == Lines.LineBeginTime && found->EndTime == Lines.LineEndTime &&
        found->FirstLine.view() == rec.Description[0].view()) {
      const TLineTemplate& t = *found;
      LineHours = 0.0;
      if (t.DateShown) Listing.DayDateShown = true;
      bool ok = true;
      // The day's columns are written over in place (a kept line holds its
      // key, line count and date column whole).
      char count[3];
      count[0] = char('0' + Listing.DayLineCount / 100);
      count[1] = char('0' + Listing.DayLineCount / 10 % 10);
      count[2] = char('0' + Listing.DayLineCount % 10);
      const bool dated = t.DateAt != TLineTemplate::kNoDateColumn;
      char date[kDateColumn + 1];
      if (dated) {
        const std::string d = ColumnDate(day);
        std::memset(date, ' ', kDateColumn + 1);
        if (d.size() >= kDateColumn)
          std::memcpy(date, d.data(), kDateColumn);
        else
          std::memcpy(date + kDateColumn - d.size(), d.data(), d.size());
      }
      std::string& text = LineBuffers.patched;
      const TTemplateLine* line = TLineTemplates::FirstLine(t);
      for (uint32_t i = 0; i < t.LineCount && ok; ++i, line = TLineTemplates::NextLine(*line)) {
        TListItem item = line->Fields;
        text.assign(line->Text(), line->TextSize);
        Lines.Key.copy(text.data(), 26);
        if (text.size() >= 31)
          std::memcpy(text.data() + 28, count, 3);
        else
          text.replace(28, 3, count, 3);
        if (i == 0 && dated) {
          if (text.size() >= t.DateAt + kDateColumn + 1)
            std::memcpy(text.data() + t.DateAt, date, kDateColumn + 1);
          else
            text.replace(t.DateAt, kDateColumn + 1, date, kDateColumn + 1);
        }
        // The list copies the text into its blocks as it takes the line.
        item.Text.Borrow(text.data(), text.size());
        ok = AddLine(screen, std::move(item));
      }
      return ok;
    }
    TLineTemplate t;
    t.Rec = &rec;
    t.Screen = &screen;
    t.Type = type;
    t.Destination = HuntParams.Destination;
    t.Compact = screen.ListCompact;
    t.Color = Lines.SpoolLineColor;
    t.KindSize = uint8_t(Lines.SpoolLineKind.size());
    Lines.SpoolLineKind.copy(t.Kind, sizeof t.Kind);
    t.BeginTime = Lines.LineBeginTime;
    t.EndTime = Lines.LineEndTime;
    t.FirstLine = rec.Description[0];
    recording = &LineTemplates.Begin(t);
  }
  // The hidden tail, made at the first line that needs it.
  THiddenTail tail;
  bool tailMade = false;
  auto HiddenTail = [&]() -> const THiddenTail& {
    if (!tailMade) MakeHiddenTail(tail, rec, recNum);
    tailMade = true;
    return tail;
  };
  // Adds a line with the fields of the entry's first or other lines (none
  // in the column layouts), keeping it for the entry's later occurrences.
  auto emit = [&](std::string text, const TListItem* fields) {
    TListItem item = fields != nullptr ? *fields : TListItem{};
    if (recording != nullptr) recording->Add(item, text);
    // The list copies the text into its blocks as it takes the line.
    item.Text.Borrow(text.data(), text.size());
    return AddLine(screen, std::move(item));
  };
  const bool priority = TypeIn<hrListing, hrLogListing, hrListingWithTimeChart, hrQuickLocate>() &&
                        ((PersonalConfig.Clock24 && (IsOfEntry(rec, 0) || IsOfEntry(rec, 4))) ||
                         (Log() && (IsOfEntry(rec, 9) || IsOfEntry(rec, 10))));
  // Every line of the entry begins with its key and priority columns. The
  // text is made in one block large enough for a line; the list keeps a
  // copy of just its characters.
  auto startLine = [&](std::string& text) {
    text.reserve(200);
    text += Lines.Key;
    text += priority ? '1' : '2';
    text += priority ? rec.Priority : ' ';
  };

  LineHours = 0.0;
  if (Log() && !Switches.NoRateTotals && (IsOfEntry(rec, 8) || IsOfEntry(rec, 11) || IsOfEntry(rec, 16)))
    LineHours = rec.Hours;

  // Which lines the entry makes.
  bool continuation = TypeIn<hrListing, hrStaffGridTwoColumns, hrStaffGridThreeColumns, hrMonthShortPages, hrColumnPerPerson, hrQuickLocate>() || (type == hrWeekPages && Switches.WrapListNames) ||
                      (TypeIn<hrMonthCalendar, hrSixWeekCalendar>() && Listing.ExtraLongPage);
  if (day == rec.RemindDate) continuation = continuation && Switches.ReminderOnDueDay && TypeIn<hrListing, hrQuickLocate>();
  if (TypeIn<hrEventExport, hrDayListExport, hrCsvExport>()) {
    const std::string_view d1 = Description(rec, 1);
    if (d1.empty() || IsUserTaggedText(d1)) return true;
    TListItem line;
    std::string text;
    startLine(text);
    text += MonthYear(rec.BeginDate, Tables.MonthAbbrevs) + ZeroDigits(recNum, 6);
    line.Text = text;
    line.RecNum = std::abs(recNum);
    line.LogMonth = rec.BeginDate - DayOf(rec.BeginDate) + 1;
    return AddLine(screen, std::move(line));
  }

  bool ok = true;
  for (int b = 1, n = 1; b <= 16 && ok; ++b, ++n) {
    const std::string_view desc = (descriptionLines >> (b - 1) & 1) != 0 ? Description(rec, b) : std::string_view();
    const bool usable = !desc.empty() && !IsUserTaggedText(desc);
    if (n == 1) {
      if (usable && type == hrListingWithTimeChart) {
        if (day == rec.BeginDate && ListingSteps.TimeChartLine) ListingSteps.TimeChartLine(screen, rec, recNum);
      } else if (usable) {
        bool descFollows = false;
        std::string text;
        startLine(text);
        AppendDigits(text, Listing.DayLineCount, 3);
        text += "A1";
        // The record number
        if (type >= hrYearCalendars && !TypeIn<hrStaffGridTwoColumns, hrStaffGridThreeColumns, hrMonthShortPages, hrColumnPerPerson, hrQuickLocate>()) text += PadCut(std::to_string(std::abs(recNum)), 6);
        // The kind and project
        const bool kindColumns = !TypeIn<hrWeekPages, hrMonthCalendar, hrSixWeekCalendar, hrStaffGridTwoColumns, hrStaffGridThreeColumns, hrMonthShortPages, hrColumnPerPerson>() && !screen.ListCompact;
        if (kindColumns) {
          if (rec.Deleted)
            text += "- ";
          else if (!TypeIn<hrListing, hrLogListing, hrQuickLocate>())
            text += "    ";
          else if (IsOfEntry(rec, 15) && rec.BillMark != '-')
            text += "  ";
          else
            AppendFit(text, Lines.SpoolLineKind, 2);
          if (GenLedgerMode)
            AppendFit(text, Lines.LineAccount, 8);
          else
            AppendFit(text, rec.ProjectNum.view(), 12);
        }
        // The date
        if (!TypeIn<hrWeekPages, hrMonthCalendar, hrSixWeekCalendar, hrColumnPerPerson>()) {
          if (type == hrQuickLocate && !rec.Recurring)
            text += RightCut(ColumnDate(rec.BeginDate), kDateColumn) + " ";
          else if (Log() && type == hrListing && !rec.Recurring && !GenLedgerMode)
            text += " " + PadCut(RemoveSpaces(rec.Category.view()), 6) + " ";
          else if (HuntParams.Destination == 2 && !TypeIn<hrLogListing, hrStaffGridTwoColumns, hrStaffGridThreeColumns, hrMonthShortPages, hrColumnPerPerson>())
            text += std::string(7, ' ');
          else {
            if (recording != nullptr) recording->Head.DateAt = uint32_t(text.size());
            AppendRight(text, ColumnDate(day), kDateColumn);
            text += ' ';
          }
          Listing.DayDateShown = true;
          if (recording != nullptr) recording->Head.DateShown = true;
        }
        // The time or amount
        if (day < rec.BeginDate && type != hrQuickLocate) {
          text += std::string(14, ' ');
        } else if (!Log()) {
          const bool range = Lines.LineBeginTime < Lines.LineEndTime || Lines.LineBeginTime == 2400;
          if (!TypeIn<hrMonthCalendar, hrSixWeekCalendar>())
            if (range) {
              AppendRight(text, ShortTime(Lines.LineBeginTime), 6);
              text += '-';
              AppendRight(text, ShortTime(Lines.LineEndTime), 6);
              text += ' ';
            } else {
              AppendRight(text, ShortTime(Lines.LineBeginTime), 6);
              text.append(8, ' ');
            }
          else if (Lines.LineBeginTime != 0)
            text += range ? ShortTime(Lines.LineBeginTime) + "-" + ShortTime(Lines.LineEndTime) + " "
                          : ShortTime(Lines.LineBeginTime) + " ";
        } else {
          text += AmountColumn(rec, account);
        }
        // The people
        std::string people;
        bool fullName = false;
        std::string fullNameText;
        const bool hasFirst = !rec.Employees[0].empty(), hasSecond = !rec.Employees[1].empty();
        const bool peopleWanted =
            (!TypeIn<hrMonthCalendar, hrSixWeekCalendar>() || (hasFirst && (HuntParams.FirstEmployee == 0 || HuntParams.Employees.size() > 4))) &&
            !(Listing.GridLineVariant && TypeIn<hrWeekPages, hrMonthCalendar, hrSixWeekCalendar>());
        if (peopleWanted) {
          if (!TypeIn<hrMonthCalendar, hrSixWeekCalendar, hrColumnPerPerson>() && !GenLedgerMode) {
            if (!rec.GroupCode.empty()) {
              people = PadCut(rec.GroupCode.view(), 4);
            } else if (hasSecond) {
              people = ">>> ";
            } else {
              // The person's slot matters only for the full names.
              const uint8_t slot =
                  hasFirst && Switches.FullPeopleInListing && type == hrListing ? EmployeeIndex(rec.Employees[0].view()) : 0;
              if (slot > 0) {
                fullName = true;
                fullNameText = "    " + TrimStr(MainConfig.EmployeeNames[size_t(slot - 1)].view()) + ":";
              } else {
                people = PadCut(FirstPerson(rec), 4);
              }
            }
          } else if (TypeIn<hrMonthCalendar, hrSixWeekCalendar>()) {
            if (!rec.GroupCode.empty())
              people = "(" + rec.GroupCode.str() + ") ";
            else
              people = "(" +
                       (HuntParams.Employees.size() <= 4 || Switches.NoEventMarks
                            ? JoinedPeople(rec, Switches.FullEventsInListing)
                            : std::string(">>>")) +
                       ") ";
          }
        }
        // The text
        std::string prefix;
        const bool dueDay = reminder && TypeIn<hrListing, hrLogListing, hrQuickLocate>() && Switches.ReminderOnDueDay;
        if (reminder && !dueDay) {
          prefix = "(" + FormatDate(rec.BeginDate, false, false) + ") ";
          Lines.LineBeginTime = Lines.LineEndTime = 0;
        }
        // The text column is made in a buffer kept from line to line.
        std::string& core = LineBuffers.core;
        core.assign(prefix);
        core.append(desc);
        const std::string project = rec.ProjectNum.str();
        if (fullName) {
          core = fullNameText;
          descFollows = true;
        } else if (hasSecond && TypeIn<hrListing, hrLogListing, hrWeekPages, hrListingWithTimeChart, hrQuickLocate>() && !GenLedgerMode) {
          std::string brackets = "(" + JoinedPeople(rec, false) + ") ";
          if (type == hrWeekPages && !project.empty()) brackets += " (" + project + ")";
          if (reminder && Lines.SpoolLineKind == "R") {
            core = brackets + prefix + std::string(desc);
          } else {
            core = brackets;
            descFollows = true;
          }
        } else if (!GenLedgerMode && !project.empty() && type == hrWeekPages) {
          if (TrimStr(core).size() + TrimStr(project).size() <= 35 && HuntParams.ProjectId.empty()) {
            core = "(" + project + ") " + core;
          } else if (TrimStr(core).size() + TrimStr(project).size() > 35 && Switches.WrapListNames) {
            core = project;
            descFollows = true;
          }
        } else if (!GenLedgerMode && !project.empty() && TypeIn<hrMonthCalendar, hrSixWeekCalendar>() && HuntParams.ProjectId.empty()) {
          core = "(" + project + ") " + core;
        } else if (GenLedgerMode && !Lines.LineAccount.empty() && TypeIn<hrWeekPages, hrMonthCalendar, hrSixWeekCalendar>()) {
          if (type == hrWeekPages && TrimStr(core).size() + Lines.LineAccount.size() > 35) {
            core = Lines.LineAccount;
            descFollows = true;
          } else if (TypeIn<hrMonthCalendar, hrSixWeekCalendar>() && HuntParams.Account.empty()) {
            core = "(" + Lines.LineAccount + ") " + core;
          }
        }
        if (core.size() < 36) core.append(36 - core.size(), ' ');
        // The reminder on the due day
        if (dueDay) {
          const size_t open = core.find('('), close = core.find(')');
          core = (open == std::string::npos || close == std::string::npos) ? std::string() : core.substr(0, close + 1);
          core = people + core + "(" + GetText(1741) + FormatDate(rec.BeginDate, false, false) + ")";
          people.clear();
          Lines.LineBeginTime = Lines.LineEndTime = 0;
          descFollows = true;
        }
        text += people;
        text += core;
        // The other account
        if (GenLedgerMode && kindColumns)
          text += " " + RightCut(account == 1 ? rec.GL2.view() : rec.GL1.view(), 8);
        const bool columns = TypeIn<hrStaffGridTwoColumns, hrStaffGridThreeColumns, hrMonthShortPages, hrColumnPerPerson>();
        // The first line's totals, then the line.
        bool add = true;
        if (GenLedgerMode) {
          const std::string sign = account == 1 ? rec.GL1Sign.str() : rec.GL2Sign.str();
          const bool passes = HuntParams.Account.empty() ||
                              Lines.LineAccount.find(Listing.AccountFilterWord.view()) != std::string::npos;
          if (!Switches.NoCategoryTotals && passes) {
            Real48& t = Tables.ListingTotals[sign == "+" ? 0 : 1];
            t = Real48(double(t) + double(rec.Amount));
          }
          add = passes;
        } else if (Log()) {
          AddListingTotals(rec);
        }
        if (add) ok = emit(std::move(text), columns ? nullptr : &HiddenTail().first);
        if (descFollows) --b;
      }
      if (screen.ListCompact) break;
      continue;
    }
    if (!continuation) break;
    if (!usable) continue;
    std::string text;
    startLine(text);
    AppendDigits(text, Listing.DayLineCount, 3);
    text += char(64 + b);
    text += '2';
    const int indent = type == hrWeekPages ? 20 : type == hrColumnPerPerson ? 15 : TypeIn<hrStaffGridTwoColumns, hrStaffGridThreeColumns, hrMonthShortPages>() ? 26
                     : GenLedgerMode                                                     ? int(25 + kDateColumn)
                                                                                         : int(33 + kDateColumn);  // under the description
    text.append(size_t(indent), ' ');
    text += desc;
    if (TypeIn<hrMonthCalendar, hrSixWeekCalendar>() && !GenLedgerMode && b >= 2) text += "~~";
    const bool columns = TypeIn<hrStaffGridTwoColumns, hrStaffGridThreeColumns, hrMonthShortPages, hrColumnPerPerson>();
    if (!GenLedgerMode || HuntParams.Account.empty() ||
        Lines.LineAccount.find(Listing.AccountFilterWord.view()) != std::string::npos)
      ok = emit(std::move(text), columns ? nullptr : &HiddenTail().other);
  }
  // A line that could not be added leaves no half set of lines to copy.
  if (ok && recording != nullptr) {
    const uint32_t place = LineTemplates.Keep(recNum, keptLines == nullptr);
    if (keptLines != nullptr) *keptLines = place;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Holiday, sun-time and slot lines

void AddHolidayLine(TListTarget& screen, std::string_view text, std::string_view symbol) {
  int32_t object;
  if (!text.empty() && text[0] != '<' && (!IsNumberText(text.substr(0, 1), false) || symbol == "CROSS")) {
    Lines.HolidaySymbol.assign(symbol);
    object = PersonalConfig.OddsEndsColor;
  } else {
    Lines.HolidaySymbol.clear();
    object = CodeColor(255);
  }
  std::string line = PadCut(Lines.Key + "\x05", 27) + std::string(18, ' ') + Lines.ListColumnText + std::string(19, ' ') +
                     PadCut(text, 99);
  screen.RptList.Add(NoEntryLineItem(std::move(line), object));
}

void AddReportHolidayLine(TListTarget& screen, std::string_view text, std::string_view symbol, char kind,
                          bool numericDate) {
  if (TypeIn<hrListing, hrLogListing, hrQuickLocate>()) {
    AddHolidayLine(screen, text, symbol);
  } else if (TypeIn<hrWeekPages, hrMonthCalendar, hrSixWeekCalendar>()) {
    screen.RptList.Add(PadCut(Lines.Key + kind, 33) + std::string(text), 0);
  } else if (ReportType() == hrCsvExport) {
    if (text.empty() || text[0] == '<' || (kind != 5 && numericDate)) return;
    // Exported as a day note of its own (record number -1), the text its
    // description.
    TListItem line;
    line.Text = PadCut(Lines.Key + "\x04", 27) + std::string(6, ' ') + "-00001* " + std::string(text) + " *";
    line.RecNum = -1;
    screen.RptList.Add(std::move(line));
  }
}

void AddSunTimeLine(TListTarget& screen, std::string_view text) {
  if (TypeIn<hrListing, hrLogListing, hrQuickLocate>()) {
    Lines.HolidaySymbol.clear();
    std::string line = PadCut(Lines.Key + "\x01", 27) + std::string(18, ' ') + Lines.ListColumnText +
                       std::string(19, ' ') + PadCut(text, 99);
    screen.RptList.Add(NoEntryLineItem(std::move(line), CodeColor(255)));
  } else {
    screen.RptList.Add(PadCut(Lines.Key + "\x01", 33) + std::string(text), 0);
  }
}

void AddSlotLine(TListTarget& screen) {
  const std::string time = ShortTime(Listing.SlotTime);
  if (ReportType() == hrListing) {
    const std::string date = HuntParams.Destination == 2 ? std::string() : ColumnDate(Listing.ListDate);
    std::string line = PadCut(Lines.Key + "\x01", 27) + "   1" + RightCut(date, 21) + RightCut(time, 7) + std::string(111, ' ');
    screen.RptList.Add(NoEntryLineItem(std::move(line), CodeColor(255)));
  } else if (ReportType() == hrWeekPages) {
    screen.RptList.Add(PadCut(Lines.Key + "\x01", 27) + "   2" + RightCut(time, 6), 0);
  }
}

void MergeSlotLines(TListTarget& screen) {
  TReportList& list = screen.RptList;
  for (int i = 1; i < list.Count(); ++i) {
    const TListText& line = list.At(i).Text;
    const TListText& before = list.At(i - 1).Text;
    if (Col(line, 27) == '2' && ColumnsOf(line, 34, 6) == ColumnsOf(before, 34, 6) &&
        ColumnsOf(before, 70, 30).find_first_not_of(' ') == std::string::npos) {
      list.Delete(i - 1);
      --i;
    }
  }
  const std::string day = ZeroDigits(Listing.ListDate, 6);
  const std::string continued = GetText(607).size() > 8 ? GetText(607).substr(8) : std::string();
  for (int i = 0; i < list.Count(); ++i) {
    TListItem current = list.At(i);
    const int end = ParseTime(ColumnsOf(current.Text, 17, 4));
    int s = NextTimeSlot(ParseTime(ColumnsOf(current.Text, 13, 4)));
    if (ColumnsOf(current.Text, 1, 6) != day || end <= PersonalConfig.WorkDayBegin) continue;
    while (s < end && Col(current.Text, 27) == '2' && i + 1 < list.Count() && Col(list.At(i + 1).Text, 30) == ' ') {
      ++i;
      // The slot line goes on with the entry's text and names the entry;
      // it is drawn without the entry's picture and style.
      TListItem& slot = list.At(i);
      s = NextTimeSlot(ParseTime(ColumnsOf(slot.Text, 13, 4)));
      TListItem merged = current;
      merged.Text = day + day + PadCut(ColumnsOf(current.Text, 13, 15) + ColumnsOf(slot.Text, 30, 32) + continued, 148) +
                    (current.Text.size() >= 163 ? current.Text.substr(162) : std::string());
      merged.Object = slot.Object;
      std::fill(std::begin(merged.Symbol), std::end(merged.Symbol), ' ');
      merged.Style = 0;
      slot = merged;
      current = std::move(merged);
    }
  }
}

// ---------------------------------------------------------------------------
// Writing a day

namespace {

// Printed lines: courier new at the left margin, a line height apart from
// the top of the listing area; a full page is framed and the next begun.
int PaperX() { return int(platform::Printer()->PageWidth() * 4 * 0.000407497963); }
int PaperTop() { return int(platform::Printer()->PageHeight() * 0.1328021248); }

// The columns of the widest line a listing prints in its totals block (a
// caption, hours and an amount).
constexpr size_t kPaperColumns = 81;

// Steps the canvas's fixed-pitch font down until a line of kPaperColumns
// stands inside the page's frame (its right edge 4 points in from the
// page's), so that no amount of a totals line is cut at the edge, and until
// a line is no taller than the line height `lineHeight`, so that no line covers the foot
// of the one above it.
void FitPaperFont(platform::TCanvas* c, int lineHeight) {
  const int room = platform::Printer()->PageWidth() - 4 - PaperX() - 2;
  const std::string line(kPaperColumns, '0');
  for (int size = c->Font()->Size();
       size > 4 && (c->TextWidth(line) > room || (lineHeight > 0 && c->TextHeight(line) > lineHeight));)
    c->Font()->SetSize(--size);
}

void TurnPageWhenFull() {
  if (Listing.PageLines <= 0 || Listing.PrintLineNo < Listing.PageLines) return;
  if (ListingSteps.PageFrame) ListingSteps.PageFrame();
  platform::Printer()->NewPage();
  Listing.PrintLineNo = 1;
  if (ListingSteps.PrintPageHeader) ListingSteps.PrintPageHeader();
}

// The listing's type on paper: courier at the run's print size, which the
// page's line height is made for (the caption line above the lines leaves
// the canvas at its own size), stepped down to the page's width.
void PaperFont(platform::TCanvas* c) {
  c->Font()->SetName("courier new");
  c->Font()->SetPitch(platform::fpFixed);
  c->Font()->SetSize(ListRun.PrintFontSize);
  FitPaperFont(c, Listing.LineHeight);
}

}  // namespace

void SetPaperLineFont() { PaperFont(platform::Printer()->Canvas()); }

namespace {

void PaperHeading(const std::string& heading) {
  platform::TCanvas* c = platform::Printer()->Canvas();
  PaperFont(c);
  // Black, not the colour of the entry printed last.
  c->Font()->SetColor(platform::clBlack);
  c->Font()->SetStyle(platform::TFontStyles{platform::fsBold});
  c->TextOut(PaperX(), PaperTop() + Listing.PrintLineNo * Listing.LineHeight, heading);
  c->Font()->SetStyle(platform::TFontStyles{});
  Listing.PrintLineNo += 2;
  TurnPageWhenFull();
}

// One line cut to its visible text (column 1 = column 34 of the list line):
// its colour, bold and strike-out from its style (styles), the check mark,
// and its picture in a square of the line's height (symbols). Only the
// visible columns are printed, never the hidden ones.
void PaperLine(const TListItem& line, std::string_view pictureTag, bool symbols, bool styles) {
  platform::TCanvas* c = platform::Printer()->Canvas();
  c->Brush()->SetColor(platform::clWhite);
  const bool entry = line.Tail == TLineTail::kEntry;
  const std::string symbol = entry ? ListLineSymbol(line) : std::string();
  platform::TColor color = entry && line.ColorShown ? line.Color : platform::clBlack;
  if (color == platform::clWhite) color = platform::clBlack;
  const uint8_t style = entry ? line.Style : 0;
  PaperFont(c);
  platform::TFontStyles fs;
  if (styles && (style & 1)) fs = fs | platform::fsBold;
  if (styles && (style & 2)) fs = fs | platform::fsStrikeOut;
  c->Font()->SetStyle(fs);
  c->Font()->SetColor(color);
  const int x = PaperX(), y = PaperTop() + (Listing.PrintLineNo - 1) * Listing.LineHeight;
  // The text up to the line's hidden columns: a line shorter than the page
  // (the account list's) keeps its record-number columns out of print.
  c->TextOut(x, y, ListLineColumns(line, std::min<size_t>(132, TailStart(line))));
  if (styles && (style & 4)) {
    c->Font()->SetName("symbol");
    c->Font()->SetStyle(platform::TFontStyles{platform::fsBold});
    c->TextOut(x, y, std::string(1, char(214)));
    c->Font()->SetName("courier new");
    c->Font()->SetStyle(platform::TFontStyles{});
  }
  if (symbols && !symbol.empty()) {
    try {
      const std::string dir = FindPictureDir(symbol);
      platform::TBitmap picture;
      if (!dir.empty() && picture.LoadFromFile(platform::JoinPath(dir, symbol + ".BMP")))
        c->StretchDraw(platform::TRect{x, y, x + Listing.LineHeight, y + Listing.LineHeight}, picture);
    } catch (const std::exception& e) {
      ShowExceptionError(e, pictureTag);
    }
  }
  ++Listing.PrintLineNo;
  TurnPageWhenFull();
}

// The heading line of a day, its name taken from `dayNames`.
std::string DayHeading(int32_t day, const std::array<ShortString<10>, 7>& dayNames) {
  const std::string name = TrimStr(dayNames[size_t(DayOfWeek7(day) - 1)].view());
  const int dashes = 23 - int(name.size() / 2);
  const std::string run(size_t(std::max(dashes, 0)), '-');
  return std::string(11, ' ') + run + " " + name + ", " + ColumnDate(day) + " " + run;
}

void ExportLines(TReportList& list) {
  ListedMultiDayRecords.clear();
  CalSetReader reader;  // the set of the records exported, open while they come from it
  std::string openPath;
  for (const TListItem& item : list.Items()) {
    const TListText& line = item.Text;
    const int32_t recNum = item.RecNum;
    if (recNum == 0) continue;
    TEventRecord rec;
    Listing.ListDate = std::atoi(ColumnsOf(line, 1, 6).c_str());
    if (recNum < 0) {
      ClearEventRecord(rec);
      rec.Description[0] = ColumnsOf(line, 40, 41);
      rec.Description[1] = ColumnsOf(line, 81, 40);
      rec.BeginDate = rec.EndDate = int16_t(Listing.ListDate);
    } else {
      std::string path = Paths.SchedPath.str();
      if (State.LogMode) path = LogFilePath(Paths.DataDir.view(), YearOf(item.LogMonth), MonthOf(item.LogMonth));
      if (openPath != path || !reader.IsOpen()) {
        reader.Close();
        openPath = path;
        if (!reader.Open(path, "PI-R").ok()) continue;
      }
      if (!reader.ReadRecord(recNum, rec).ok()) continue;
      const bool multiDay = (!rec.Recurring && rec.EndDate > rec.BeginDate) || (rec.Recurring && rec.DaysInEvent > 1);
      if (multiDay && !ListedMultiDayRecords.insert(recNum).second) continue;
    }
    if (!FormEntries.ExportEventText.Wired()) {
      // Said once: the export writer is not built into this program yet.
      Listing.ExportWriterMissing = true;
      ShowFormNotAvailable();
      return;
    }
    Listing.ExportRecNum = recNum > 0 ? recNum : 0;
    FormEntries.ExportEventText(rec);
  }
}

}  // namespace

void PrintListing(TListTarget& screen) {
  TReportList& list = screen.RptList;
  const int type = ReportType();
  if (list.Count() == 0 || Listing.ScanMonth == 0) return;
  if (!(HuntParams.Destination == 2 || HuntParams.Destination == 3 || type == hrCsvExport)) return;
  if (!TypeIn<hrListing, hrLogListing, hrListingWithTimeChart, hrEventExport, hrDayListExport, hrCsvExport>()) return;
  if (TypeIn<hrEventExport, hrDayListExport, hrCsvExport>()) {
    ExportLines(list);
    list.Clear();
    return;
  }
  const bool toFile = HuntParams.Destination == 3;
  if (type == hrListing && !Switches.PeopleInDayList) {
    // The list holds the lines of the day before the one the scan has come
    // to; in the chronological order their keys begin with it too.
    const TListText& first = list.Items().front().Text;
    const int32_t keyDay = HuntSortOrder == 0 ? std::atoi(ColumnsOf(first, 1, 6).c_str()) : 0;
    const std::string heading = DayHeading(keyDay > 0 ? keyDay : Listing.ListDate - 1, Tables.DayNames);
    if (toFile) {
      ReportTextFile.WriteLine("");
      ReportTextFile.WriteLine(heading);
    } else {
      PaperHeading(heading);
    }
  }
  for (const TListItem& item : list.Items()) {
    TListItem cut = item;
    CutListLine(cut, 33);
    if (toFile)
      ReportTextFile.WriteLine(ListLineShown(cut));
    else
      PaperLine(cut, "PI1", type != hrListingWithTimeChart, TypeIn<hrListing, hrLogListing>());
  }
  list.Clear();
}

// ---------------------------------------------------------------------------
// Spool files

std::string DaySpoolPath(int32_t day) {
  const std::string name = UpperCaseStr(MonthAbbrevText(MonthOf(day))) +
                           std::to_string(DayOf(day)) + platform::SafeNamePart(State.CurrentUserInitials.view()) +
                           ".RPT";
  return platform::JoinPath(Paths.DataDir.view(), name);
}

std::string ColumnSpoolPath(char mode) {
  const std::string initials = platform::SafeNamePart(State.CurrentUserInitials.view());
  std::string name;
  if (ReportType() == hrColumnPerPerson)
    name = std::to_string(Listing.ReportEmployeeIndex) + initials + ".RPT";
  else if (mode == 'D')
    name = "DL" + initials + ".RPT";
  else
    name = "ONE" + initials + ".RPT";
  return platform::JoinPath(Paths.DataDir.view(), name);
}

platform::IoStatus CreateSpoolFile(std::string_view path, platform::File& file) {
  (void)platform::DeleteFile(path);
  return file.Create(path, 0600);
}

platform::IoStatus WriteSpoolRecord(platform::File& file, std::string_view text) {
  std::string rec(256, '\0');
  const size_t n = std::min<size_t>(text.size(), 255);
  rec[0] = char(uint8_t(n));
  std::copy(text.begin(), text.begin() + long(n), rec.begin() + 1);
  return file.Append(rec);
}

platform::IoStatus ReadSpoolFile(std::string_view path, std::vector<std::string>& records) {
  records.clear();
  std::string content;
  const platform::IoStatus st = platform::ReadWholeFile(path, content);
  if (!st.ok()) return st;
  for (size_t off = 0; off + 256 <= content.size(); off += 256) {
    const size_t n = uint8_t(content[off]);
    records.push_back(content.substr(off + 1, n));
  }
  return st;
}

void WriteDaySpoolFile(TListTarget& screen) {
  TReportList& list = screen.RptList;
  const int type = ReportType();
  const int32_t day = Listing.ListDate;
  platform::File file;
  const std::string path = DaySpoolPath(day);
  platform::IoStatus st = CreateSpoolFile(path, file);
  auto& lanes = Tables.SpoolLaneEnds;
  int lane = 1;
  for (const TListItem& item : list.Items()) {
    const TListText& line = item.Text;
    while (lane < 26 && lanes[size_t(lane - 1)] >= day) {
      if (st.ok()) st = WriteSpoolRecord(file, std::string(235, ' '));
      ++lane;
    }
    // An entry's line carries its symbol, colour, style and kind; a
    // holiday or time-slot line none.
    const bool entry = item.Tail == TLineTail::kEntry;
    Lines.HolidaySymbol = entry ? ListLineSymbol(item) : std::string();
    Lines.SpoolLineColor = entry && item.ColorShown ? item.Color : 0;
    Lines.SpoolLineFlags = entry ? item.Style : 0;
    Lines.SpoolLineKind = entry ? std::string(1, item.Kind) : std::string();
    if (!Switches.AlternateSort) {
      Lines.LineBeginDate = std::atoi(ColumnsOf(line, 7, 6).c_str());
      Lines.LineEndDate = std::atoi(ColumnsOf(line, 21, 6).c_str());
      if (line.compare(0, 6, "000001") == 0) Lines.LineBeginDate = Lines.LineEndDate = day;
    }
    std::string text = ColumnsOf(line, 34, 80);
    if (type == hrWeekPages) {
      text.erase(text.find_last_not_of(' ') + 1);
    } else {
      text = TrimStr(text);
    }
    const int cell = Lines.CalendarCellChars;
    bool write = true;
    if (type == hrWeekPages) {
      text = (Lines.LineBeginDate < day && text.size() > 7 ? "<-" : "  ") + text;
      if (Lines.LineEndDate > day && Lines.SpoolLineKind != "R") {
        while (int(text.size()) < cell - 4) text += "-";
        text += "->";
      }
    } else if (Lines.LineEndDate > Lines.LineBeginDate && Lines.SpoolLineKind != "R" &&
               !(MainConfig.EventTypeName3.size() > 0 && Lines.SpoolLineKind == MainConfig.EventTypeName3.str().substr(0, 1))) {
      const int first = Listing.WeekFirstDay;
      const int p = (DayOfWeek7(day) - first + 7) % 7 + 1;
      const int32_t rowStart = day - p + 1, rowEnd = day - p + 7;
      const int32_t from = std::max({Lines.LineBeginDate, Lines.GridPageStart, rowStart});
      const int32_t c = std::min({Lines.LineEndDate, Listing.ListToDate, rowEnd}) - from + 1;
      const int w = int(c) * (cell + 1);
      std::string suffix;
      const int32_t barStart = std::max(Lines.LineBeginDate, Lines.GridPageStart);
      if ((Lines.LineEndDate - barStart + 1) * (cell + 1) >= int(text.size()) + 17) {
        std::string a = ColumnDate(Lines.LineBeginDate), b = ColumnDate(Lines.LineEndDate);
        a = a.size() > 3 ? a.substr(0, a.size() - 3) : a;
        b = b.size() > 3 ? b.substr(0, b.size() - 3) : b;
        suffix = " (" + a + " - " + b + ")";
      }
      int f = 0;
      if (w > int(text.size() + suffix.size())) {
        text += suffix;
        f = int((w - (int(text.size()) + 2)) * 0.5) - 1;
        if (Lines.LandscapePrinter == false && HuntParams.Destination == 2) --f;
        if (f < 0) {
          text = text.substr(0, text.size() - suffix.size());
          if (int(text.size()) > w) text = text.substr(text.size() - size_t(w));
          const size_t blank = text.find(' ');
          if (blank != std::string::npos) text = text.substr(blank + 1);
          f = 0;
        }
      }
      if (f > 0) {
        const bool firstOfRow = day == Lines.LineBeginDate || day == rowStart ||
                                (day == Lines.GridPageStart && Lines.LineBeginDate < Lines.GridPageStart);
        const bool lastOfRow = day == rowEnd;
        if (!firstOfRow || (day == Lines.LineBeginDate && lastOfRow)) {
          write = false;
        } else {
          const int32_t lastOfPrevMonth = day - DayOf(day);
          const char start = (rowStart >= Lines.LineBeginDate || lastOfPrevMonth >= Lines.LineBeginDate) ? '<' : '|';
          const int32_t lastOfMonth = day - DayOf(day) + DaysInMonth(MonthOf(day), YearOf(day));
          const char end = (rowEnd + 1 <= Lines.LineEndDate || lastOfMonth <= Lines.LineEndDate) ? '>' : '|';
          const size_t keep = size_t(std::min<int64_t>((Lines.LineEndDate - Lines.LineBeginDate + 1) * cell - 2,
                                                       int64_t(text.size())));
          text = std::string(1, start) + std::string(size_t(f), '-') + text.substr(0, keep) +
                 std::string(size_t(f), '-') + end;
        }
      }
    }
    if (!write) continue;  // its lane, taken on its first day of the row, stays reserved
    std::string record = PadCut(text, 216) + PadCut(Lines.HolidaySymbol, 8) +
                         PadCut(std::to_string(Lines.SpoolLineColor), 10) + char(Lines.SpoolLineFlags);
    if (lane <= 25) lanes[size_t(lane - 1)] = int16_t(Lines.LineEndDate);
    if (st.ok()) st = WriteSpoolRecord(file, record);
    ++lane;
  }
  const platform::IoStatus closed = file.Close();
  if (st.ok()) st = closed;
  if (!st.ok()) ReportIOError(st, "SPOOL");
  list.Clear();
}

void WriteEndOfRunOutput(TListTarget& screen, char mode) {
  TReportList& list = screen.RptList;
  const int type = ReportType();
  if (list.Count() == 0 || !(HuntParams.Destination == 2 || HuntParams.Destination == 3)) return;
  if (type == hrCategoryStatement || TypeIn<hrEventExport, hrDayListExport, hrCsvExport>()) return;
  if (TypeIn<hrStaffGridTwoColumns, hrStaffGridThreeColumns, hrMonthShortPages, hrColumnPerPerson>()) {
    platform::File file;
    platform::IoStatus st = CreateSpoolFile(ColumnSpoolPath(mode), file);
    for (const TListItem& item : list.Items()) {
      if (!st.ok()) break;
      st = WriteSpoolRecord(file, PadCut(ColumnsOf(item.Text, 34, 100), 164));
    }
    const platform::IoStatus closed = file.Close();
    if (st.ok()) st = closed;
    if (!st.ok()) ReportIOError(st, "SPOOL");
    return;
  }
  for (const TListItem& item : list.Items()) {
    if (HuntParams.Destination == 3) {
      ReportTextFile.WriteLine(ListLineShown(item));
    } else {
      const bool symbol = TypeIn<hrListing, hrLogListing, hrQuickLocate>() && !(item.Text.compare(0, 1, "R") == 0 && !State.LogMode);
      PaperLine(item, "EPGRPIC", symbol, false);
    }
  }
}

}  // namespace calvenor
