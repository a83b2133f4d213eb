#pragma once
// The lines of a listing. Every line is one item of the listing's list
// (RptList, kept in the order of its lines): its text, and in fields the
// entry it lists and how it is drawn (TListItem). The text begins with a
// hidden sort key in columns 1-33 and shows the line from column 34 (the
// run cuts the key off at its end); the fields go into hidden columns after
// the text only where the whole line is wanted (ListLineText), and are
// what the window, the printer and the spool files read (columns counted
// from 1, before the cut):
//
//   1-26    sort key (BuildLineKey)
//   27-28   "1" and the priority letter (to-dos and deadlines with Clock24,
//           cheques and deposits in the log), else "2" and a blank; a
//           control character in column 27 marks the other lines: 1 sun
//           time and time slot, 3/4/5 Islamic/Jewish/Christian dates
//   29-31   the entry's line count of the day, three digits
//   32      "A" on an entry's first line, "@" + n on the continuation line
//           showing description line n
//   33      "1" first line, "2" continuation line
//   34-165  visible text
//   166-170 log mode: month abbreviation and two-digit year of the item's
//           first day (which monthly log holds it)
//   171-176 record number, six digits
//   177-178 kind (type letter, "R" reminder, "*" recurring ...)
//   179-186 symbol (picture) name
//   187-196 colour, decimal
//   197     style byte: bit 0 bold, bit 1 struck out, bit 2 check mark
//
// A line of no entry (a holiday, sun-time or time-slot line, a separator or
// a line of a totals section) carries record number 0 after its text.
//
// The same lines are written to the report file a day at a time with a day
// heading, exported as records of the event export for report types 18 to
// 20, or copied into the per-user report spool files:
//
//   <MMM><day><initials>.RPT   report types 2-4, one per day: one record
//                              per lane, 235 characters (cell text 1-216,
//                              symbol 217-224, colour 225-234, style 235);
//                              a lane still held by an earlier multi-day
//                              entry is 235 blanks
//   ONE<initials>.RPT          types 8-10: columns 34-133 padded to 164
//   DL<initials>.RPT           the deadline column (builder mode 'D')
//   <n><initials>.RPT          type 11, one per person n
//
// Spool records are 256 bytes: a length byte and up to 255 characters. The
// spool files hold report text of one user; they are made afresh (an old
// file, or a link planted in its place, is removed first), never through a
// symbolic link, and readable by their owner only (mode 0600).

#include <cstdint>
#include <functional>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "core/calfiles.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace calvenor {

// What a line carries in hidden columns after its text.
enum class TLineTail : uint8_t {
  kNone,     // nothing
  kNoEntry,  // record number 0: the line lists no entry
  kEntry,    // the entry's log month, record number, kind, symbol, colour and style
};

// A line's text. A line in a list (TListLines) holds its text in the list's
// text blocks: a listing of millions of lines keeps their texts together in
// a few hundred large blocks, each given back whole when the list goes,
// instead of one block of the heap for each text, freed one by one. A line
// that is not in a list (being made, or a copy of a line of a list) holds
// its text in a block of its own. Copying a text copies its characters; a
// text moved out of a list is read only while that list lives (the list's
// own passes move lines within it, or into another list, which copies the
// text into its own blocks).
class TListText {
 public:
  static constexpr size_t npos = std::string_view::npos;
  TListText() = default;
  TListText(std::string_view s) { Assign(s); }  // NOLINT: a text converts implicitly, as a std::string does
  TListText(const std::string& s) : TListText(std::string_view(s)) {}  // NOLINT
  TListText(const char* s) : TListText(std::string_view(s)) {}  // NOLINT
  TListText(const TListText& other) : TListText(other.view()) {}
  TListText(TListText&& other) noexcept : at_(other.at_), size_(other.size_), own_(other.own_) {
    other.at_ = nullptr;
    other.size_ = other.own_ = 0;
  }
  ~TListText() { Release(); }
  TListText& operator=(const TListText& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  TListText& operator=(TListText&& other) noexcept {
    if (this != &other) {
      Release();
      at_ = other.at_;
      size_ = other.size_;
      own_ = other.own_;
      other.at_ = nullptr;
      other.size_ = other.own_ = 0;
    }
    return *this;
  }
  TListText& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  TListText& operator=(const std::string& s) { return *this = std::string_view(s); }
  TListText& operator=(const char* s) { return *this = std::string_view(s); }

  std::string_view view() const noexcept { return {at_, size_}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: read as a string_view
  std::string str() const { return std::string(view()); }
  explicit operator std::string() const { return str(); }
  const char* data() const noexcept { return at_; }
  size_t size() const noexcept { return size_; }
  size_t length() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  char operator[](size_t i) const { return at_[i]; }
  const char* begin() const noexcept { return at_; }
  const char* end() const noexcept { return at_ + size_; }
  std::string substr(size_t pos = 0, size_t n = npos) const { return std::string(view().substr(pos, n)); }
  int compare(std::string_view s) const { return view().compare(s); }
  int compare(size_t pos, size_t n, std::string_view s) const { return view().compare(pos, n, s); }
  int compare(size_t pos, size_t n, std::string_view s, size_t spos, size_t sn) const {
    return view().compare(pos, n, s, spos, sn);
  }
  size_t find(std::string_view s, size_t pos = 0) const { return view().find(s, pos); }
  size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }
  size_t rfind(std::string_view s, size_t pos = npos) const { return view().rfind(s, pos); }
  size_t rfind(char c, size_t pos = npos) const { return view().rfind(c, pos); }
  size_t find_last_not_of(std::string_view s, size_t pos = npos) const { return view().find_last_not_of(s, pos); }
  size_t find_last_not_of(char c, size_t pos = npos) const { return view().find_last_not_of(c, pos); }

  // Removes n characters from pos (to the end when fewer are left): from
  // the front or the end without copying.
  void erase(size_t pos = 0, size_t n = npos);
  // Cuts the text to n characters, or pads it with c to n.
  void resize(size_t n, char c = ' ');
  TListText& operator+=(std::string_view s);
  TListText& operator+=(char c) { return *this += std::string_view(&c, 1); }
  // Puts s in place of n characters from pos.
  void replace(size_t pos, size_t n, std::string_view s) {
    std::string t = str();
    t.replace(pos, n, s);
    *this = t;
  }

  // Whether the text holds a block of its own (else it lies in a list's
  // text blocks, or is empty).
  bool OwnsBlock() const noexcept { return own_ != 0; }
  // Makes the text read the characters at `at` (kept by a list's text
  // blocks), letting go of a block of its own.
  void Borrow(const char* at, size_t n) noexcept {
    Release();
    at_ = at;
    size_ = uint32_t(n);
  }

  friend bool operator==(const TListText& a, const TListText& b) noexcept { return a.view() == b.view(); }
  template <class S>
    requires(std::is_convertible_v<const S&, std::string_view> && !std::is_same_v<S, TListText>)
  friend bool operator==(const TListText& a, const S& b) {
    return a.view() == std::string_view(b);
  }
  friend std::string operator+(const TListText& a, std::string_view b) {
    std::string out(a.view());
    out += b;
    return out;
  }
  friend std::string operator+(std::string_view a, const TListText& b) {
    std::string out(a);
    out += b.view();
    return out;
  }
  friend std::ostream& operator<<(std::ostream& out, const TListText& t);

 private:
  void Assign(std::string_view s);
  void Release() noexcept;
  // A block of its own of at least n characters holding the text.
  void Own(size_t n);
  const char* at_ = nullptr;
  uint32_t size_ = 0;
  uint32_t own_ = 0;  // the size of the block of its own at at_, 0 when it has none
};

// The texts of the lines of one list, in blocks given back whole with the
// list. Blocks grow from 16 KB to 2 MB, so that a short list takes little
// memory and a long one few blocks.
class TListTextBlocks {
 public:
  TListTextBlocks() = default;
  TListTextBlocks(const TListTextBlocks&) = delete;
  TListTextBlocks& operator=(const TListTextBlocks&) = delete;
  TListTextBlocks(TListTextBlocks&& other) noexcept;
  TListTextBlocks& operator=(TListTextBlocks&& other) noexcept;
  ~TListTextBlocks() { Free(); }
  // Copies the text into the blocks, and the text reads it there.
  void Keep(TListText& text);
  // Gives every block back.
  void Free() noexcept;
  // The bytes of the blocks held.
  size_t Bytes() const noexcept { return bytes_; }

 private:
  struct TBlock {
    char* at;
    size_t size;
  };
  std::vector<TBlock> blocks_;
  size_t used_ = 0;   // bytes used of the last block
  size_t bytes_ = 0;  // bytes of all blocks
};

// One item of the list: its text, its object (the colour the list draws it
// in) and the entry it lists.
struct TListItem {
  TListText Text;      // the sort key (until the run cuts it off) and the visible text
  int32_t Object = 0;
  int32_t RecNum = 0;     // the entry's record number, 0 for none
  int32_t LogMonth = 0;   // log mode: the first day of the month whose log holds the entry
  int32_t Color = 0;      // the entry's colour
  TLineTail Tail = TLineTail::kNone;
  char Kind = ' ';        // the type letter, "R" on a reminder, the priority letter of a to-do
  bool Recurring = false; // the entry recurs (its kind is followed by "*")
  bool ColorShown = false;  // the line carries its colour (an entry's further lines in the calendar layouts do not)
  uint8_t Style = 0;      // bit 0 bold, bit 1 struck out, bit 2 check mark
  int16_t TailAt = 0;     // the column (from 0) after which the hidden columns begin, before the cut
  int16_t Cut = 0;        // the columns cut off the front of the text
  char Symbol[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};  // the picture's name, padded with blanks
};

// The line whole: its text and, after it, its hidden columns.
std::string ListLineText(const TListItem& item);
// The first `n` columns of the whole line.
std::string ListLineColumns(const TListItem& item, size_t n);
// The length of the whole line.
size_t ListLineWidth(const TListItem& item);
// The picture's name of the line, without blanks.
std::string ListLineSymbol(const TListItem& item);
// The line with the first `n` columns of its text cut off, and the rest cut
// to 229 columns.
void CutListLine(TListItem& item, size_t n);
// A line's fields for the entry being made into Lines (record `recNum`,
// its kind, symbol, colour and style, no log month), without text.
TListItem EntryLineItem(int32_t recNum);
// A line of no entry: the text (padded to where its hidden columns begin)
// and the colour the list draws it in.
TListItem NoEntryLineItem(std::string text, int32_t object);
// What the list shows of a line: its first 132 columns without the blanks
// at their end.
std::string ListLineShown(const TListItem& item);
// Orders two lines as their whole texts compare (byte by byte, hidden
// columns included): negative, 0 or positive.
int CompareListLines(const TListItem& a, const TListItem& b);

// The items of a list, and the blocks that hold their texts: an item put in
// with push_back or insert has its text copied into the blocks.
//
// A year's listing of a large office holds millions of lines. Its items lie
// in chunks of kChunkItems items, each chunk one large page of memory (2 MB,
// mapped on its own and made present at once as it is taken: a large page
// is made present for a fraction of what its 512 small pages cost one by
// one, and the items of millions of lines are then reached through few
// page-table entries); a list that grows takes one more chunk and moves
// no item, so it never holds its items twice over as a growing vector does,
// and the memory it holds is within a chunk of what its items need. The
// first chunk grows from a few items to its full size, so that a short list
// takes little memory.
class TListLines {
 public:
  static constexpr size_t kChunkBytes = size_t(2) << 20;
  static constexpr size_t kChunkItems = kChunkBytes / sizeof(TListItem);

  template <bool Const>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = TListItem;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const TListItem*, TListItem*>;
    using reference = std::conditional_t<Const, const TListItem&, TListItem&>;
    using TOwner = std::conditional_t<Const, const TListLines, TListLines>;

    Iterator() = default;
    Iterator(TOwner* lines, size_t at) : lines_(lines), at_(at) {}
    operator Iterator<true>() const { return Iterator<true>(lines_, at_); }  // NOLINT: as a vector's iterator converts
    reference operator*() const { return (*lines_)[at_]; }
    pointer operator->() const { return &(*lines_)[at_]; }
    reference operator[](difference_type n) const { return (*lines_)[size_t(difference_type(at_) + n)]; }
    Iterator& operator++() { return ++at_, *this; }
    Iterator operator++(int) { Iterator was = *this; ++at_; return was; }
    Iterator& operator--() { return --at_, *this; }
    Iterator operator--(int) { Iterator was = *this; --at_; return was; }
    Iterator& operator+=(difference_type n) { return at_ = size_t(difference_type(at_) + n), *this; }
    Iterator& operator-=(difference_type n) { return at_ = size_t(difference_type(at_) - n), *this; }
    friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
    friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
    friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return difference_type(a.at_) - difference_type(b.at_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at_ <=> b.at_; }
    size_t Place() const { return at_; }

   private:
    TOwner* lines_ = nullptr;
    size_t at_ = 0;
  };
  using value_type = TListItem;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  TListLines() = default;
  TListLines(std::initializer_list<TListItem> items) {
    reserve(items.size());
    for (const TListItem& item : items) push_back(item);
  }
  TListLines(size_t n, const TListItem& item) {
    reserve(n);
    for (size_t i = 0; i < n; ++i) push_back(item);
  }
  // A copy's items hold their texts in the copy's blocks.
  TListLines(const TListLines& other) {
    reserve(other.size());
    for (const TListItem& item : other) push_back(item);
  }
  TListLines& operator=(const TListLines& other) {
    if (this != &other) {
      TListLines copy(other);
      Swap(copy);
    }
    return *this;
  }
  TListLines(TListLines&& other) noexcept { Swap(other); }
  TListLines& operator=(TListLines&& other) noexcept {
    if (this != &other) {
      TListLines gone(std::move(*this));
      Swap(other);
    }
    return *this;
  }
  ~TListLines();

  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // The items the chunks held hold.
  size_t capacity() const noexcept { return chunks_.size() <= 1 ? firstCapacity_ : chunks_.size() * kChunkItems; }
  void reserve(size_t n);
  TListItem& operator[](size_t i) { return chunks_[i / kChunkItems][i % kChunkItems]; }
  const TListItem& operator[](size_t i) const { return chunks_[i / kChunkItems][i % kChunkItems]; }
  const TListItem& at(size_t i) const;
  TListItem& front() { return (*this)[0]; }
  const TListItem& front() const { return (*this)[0]; }
  TListItem& back() { return (*this)[size_ - 1]; }
  const TListItem& back() const { return (*this)[size_ - 1]; }
  iterator begin() noexcept { return {this, 0}; }
  iterator end() noexcept { return {this, size_}; }
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, size_}; }
  // Puts the item at the end, its text in the blocks.
  void push_back(TListItem item);
  // Puts the item before `at`, its text in the blocks.
  iterator insert(const_iterator at, TListItem item);
  // More items at the end (empty), or fewer.
  void resize(size_t n);
  iterator erase(const_iterator at);
  // No items and no texts; the chunks stay.
  void clear() noexcept;
  // No items and no texts; of the chunks, those that hold the first
  // `items` items stay.
  void ClearKeeping(size_t items) noexcept;
  // The bytes of the blocks that hold the texts.
  size_t TextBytes() const noexcept { return texts_.Bytes(); }
  // The bytes of the chunks that hold the items.
  size_t ItemBytes() const noexcept { return capacity() * sizeof(TListItem); }

 private:
  void Swap(TListLines& other) noexcept {
    std::swap(chunks_, other.chunks_);
    std::swap(size_, other.size_);
    std::swap(firstCapacity_, other.firstCapacity_);
    std::swap(texts_, other.texts_);
  }
  // Room for one more item.
  void Grow();
  // Lets go of the items from n on.
  void Drop(size_t n) noexcept;
  // Gives back the chunks from `from` on (their items already gone).
  void FreeChunks(size_t from) noexcept;
  std::vector<TListItem*> chunks_;
  size_t size_ = 0;
  size_t firstCapacity_ = 0;  // the items the first chunk holds (kChunkItems once a second one is taken)
  TListTextBlocks texts_;
};

// The listing's list, kept in the order of the item texts (items with equal
// texts in the order they were added).
class TReportList {
 public:
  void Add(std::string_view text, int32_t object);
  void Add(TListItem item);
  // Adds the items at the end as Add does one by one (an empty list takes
  // list of items whole).
  void AddItems(TListLines items);
  // Makes an empty list hold `items`: what TakeItems gave, in its order,
  // with new items put in at the places `added` (ascending). Only the new
  // items are compared with their neighbours to learn whether the list is
  // still in order (the others were in order and only moved apart).
  void PutBack(TListLines items, const std::vector<size_t>& added);
  void Clear();
  int Count() const { return int(items_.size()); }
  // The items in order.
  const TListLines& Items();
  // Item i (0-based, in order); editing keeps the order only when the text's
  // order is kept (the caller's passes do).
  TListItem& At(int i);
  void Delete(int i);
  // The items in order, handed over whole; the list is left empty.
  TListLines TakeItems();
  // Puts the items added since the last call in order now, while their
  // texts are fresh in the processor's cache, where they all sort after the
  // items before them (a listing calls it at the end of each day): a
  // year's listing of a large office is then in order once it is made,
  // instead of being sorted at the end over texts spread through the heap.
  // The order is the one the items get otherwise.
  void SortAdded();

 private:
  void Sort();
  void SortFrom(size_t from);
  TListLines items_;
  bool sorted_ = true;
  // The items before this place are in order; past the end when that is
  // not known (a sort of the whole list finds out).
  size_t settled_ = 0;
};

// Takes the items' storage for the next list that fills: the items go and
// the list is left empty without storage. A year's listing fills chunks of
// megabytes; made afresh for every run, each of their pages costs a fault,
// and a run that reuses the last one's chunks costs none. The larger
// storage is kept, its chunks up to those of kKeptListLines lines (a larger
// list gives the rest back). The blocks of the items' texts are always given
// back (a listing of millions of lines would otherwise keep gigabytes once
// its window has closed).
//
// A list of thousands of lines is freed by a thread of its own: the caller
// (a window that closes) goes on at once. The texts' blocks go back whole,
// without a free of the heap for each line, so the caller's next steps do
// not wait on the heap meanwhile; then the heap's free memory that the run
// left is given back. A list that fills meanwhile makes its own storage, or
// takes one kept before.
inline constexpr size_t kKeptListLines = size_t(1) << 19;
void KeepListStorage(TListLines& items);
// Waits until the lists handed to KeepListStorage are freed and their
// storage is kept (for measuring the memory a listing leaves, and tests).
void WaitForFreedListStorage();
// Whether the lists handed to KeepListStorage are freed and their memory
// given back, without waiting.
bool ListStorageFreed();

// What a listing is built into: the listing window's list and layout.
struct TListTarget {
  TReportList RptList;
  bool ListCompact = false;  // the window's compact layout: first lines only
};

// The line being made (shared by the listing scan and the line maker).
struct TLineState {
  std::string Key;            // the 26-character sort key
  int32_t LineBeginDate = 0;
  int32_t LineEndDate = 0;
  int LineBeginTime = 0;
  int LineEndTime = 0;
  int32_t LineRecordNo = 0;
  std::string LineSortPerson;
  std::string SpoolLineKind;
  int32_t SpoolLineColor = 0;
  uint8_t SpoolLineFlags = 0;
  std::string HolidaySymbol;
  std::string ListColumnText;  // the date column of holiday lines
  std::string LineAccount;     // the ledger account of the line (ledger view)
  int CalendarCellChars = 16;  // characters of a calendar cell (the run measures it)
  int32_t GridPageStart = 0;   // first day of a printed calendar page
  bool LandscapePrinter = false;
};
extern TLineState Lines;

// Record numbers exported by this run (multi-day events are exported once).
extern std::unordered_set<int32_t> ListedMultiDayRecords;

// Forgets the date and time texts and the lines of recurring entries kept
// for the lines of a run, and the sort's work space (a run starts with the
// user's settings of the moment; the run calls it again when it ends).
void ResetListingTexts();

// The 26-character key of the line being made into Lines.Key (and
// Lines.LineSortPerson), by HuntSortOrder and HuntSecondSortOrder.
void BuildLineKey(const TEventRecord& rec);

// Every description line of an event (AddEventLine's `descriptionLines`).
constexpr uint16_t kAllDescriptionLines = 0xFFFF;
// The description lines of the event that hold text: bit b - 1 for line b.
uint16_t DescriptionLinesUsed(const TEventRecord& rec);

// Formats the event (record `recNum`, account 1, or 2 for the second ledger
// account's line) as one or more lines of the list; adds the listing totals
// of its first line. False when a line could not be added (reported).
//
// The lines of a recurring entry's occurrence are kept for its later
// occurrences in the run, found by its record number; a caller that lists
// the occurrences of many entries holds for each entry the place of its
// kept lines instead (`keptLines`: 0 before any are kept, set here when
// they are), so that no search is made: a year's listing of a large office
// keeps the lines of tens of thousands of entries. A place is good for the
// run that got it.
//
// `descriptionLines`: the description lines that may hold text (bit b - 1
// for line b), when the caller knows them; a line whose bit is clear is
// taken as empty without being looked at. The lines of a record lie over a
// dozen pieces of the cache, and most records use one or two of them.
bool AddEventLine(TListTarget& screen, const TEventRecord& rec, int32_t recNum, int account,
                  uint32_t* keptLines = nullptr, uint16_t descriptionLines = kAllDescriptionLines);

// Asks memory for the lines kept at the place AddEventLine gave (only a
// hint: nothing changes; 0 asks nothing). The kept lines lie all over
// memory, and an occurrence reads its entry's.
void PrefetchKeptLines(uint32_t keptLines);

// The holiday line of the day's holiday text with the symbol ("CROSS",
// "STARDAVD" or "MUSLIM") for report types 0, 1 and 13.
void AddHolidayLine(TListTarget& screen, std::string_view text, std::string_view symbol);
// The holiday line for report types 2-4 (kind 5 Christian, 4 Jewish, 3
// Islamic) and 20, and the other report types' choice between them.
void AddReportHolidayLine(TListTarget& screen, std::string_view text, std::string_view symbol, char kind,
                          bool numericDate);
// The sun-time line with the text.
void AddSunTimeLine(TListTarget& screen, std::string_view text);
// The time-slot line of Listing.SlotTime (report types 0 and 2).
void AddSlotLine(TListTarget& screen);
// The two passes that merge the day's time-slot lines with its events.
void MergeSlotLines(TListTarget& screen);

// Prints or writes the lines the list holds (with a day heading for report
// type 0), exports them for types 18-20, and empties the list.
void PrintListing(TListTarget& screen);

// Sets the printer canvas to the type the listing's lines are printed in:
// courier at the run's print size, stepped down until a line of the listing
// fits the page's frame and its line height. The time chart's month ruler
// is printed in it too, so that its months stand over the chart's columns.
void SetPaperLineFont();

// The day spool file of Listing.ListDate (report types 2-4); empties the
// list.
void WriteDaySpoolFile(TListTarget& screen);
// The column spool files (types 8-11) or the end-of-run output to the file.
void WriteEndOfRunOutput(TListTarget& screen, char mode);

// The per-user spool file names.
std::string DaySpoolPath(int32_t day);
std::string ColumnSpoolPath(char mode);

// Makes a spool file afresh for writing, mode 0600, never through a link.
platform::IoStatus CreateSpoolFile(std::string_view path, platform::File& file);
// Appends one 256-byte spool record holding the text (cut to 255).
platform::IoStatus WriteSpoolRecord(platform::File& file, std::string_view text);
// Reads every record of a spool file.
platform::IoStatus ReadSpoolFile(std::string_view path, std::vector<std::string>& records);

}  // namespace calvenor
