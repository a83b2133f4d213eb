#include "reports/listing.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/holidays.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/shared.h"
#include "core/suntimes.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/billing.h"
#include "events/dayscan.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/recur.h"
#include "platform/memory.h"
#include "reports/cattable.h"
#include "reports/huntparams.h"
#include "reports/listtotals.h"
#include "reports/reportfile.h"

namespace calvenor {

TListingState Listing;
TListingSteps ListingSteps;

int NextEmployeePass(int slot, const std::array<ShortString<3>, 50>& employees) {
  for (int p = std::max(slot, 1); p <= 50; ++p)
    if (!employees[size_t(p - 1)].empty()) return p;
  return 0;
}

// ---------------------------------------------------------------------------
// Filter services

void SetUpListFilters() {
  Listing.AccountFilterWord.clear();
  Listing.ProjectFilterWord.clear();
  const std::string account = HuntParams.Account.str();
  Listing.AccountFilterWord = (!account.empty() && account[0] == '&') ? account.substr(1) : account;
  const std::string project = HuntParams.ProjectId.str();
  if (!project.empty() && project[0] == '&') {
    Listing.ProjectFilterWord = project.substr(1);
    ProjectFilterContains = true;
  } else {
    Listing.ProjectFilterWord = project;
  }
  if (GenLedgerMode)
    Listing.ProjectFilterWord.clear();
  else
    Listing.AccountFilterWord.clear();
}

bool ListProjectMatches(const TEventRecord& rec) {
  if (GenLedgerMode) {
    const std::string_view filter = HuntParams.Account.view();
    if (filter.empty()) return true;
    if (filter[0] != '&') return filter == rec.GL1.view() || filter == rec.GL2.view();
    const std::string_view word = Listing.AccountFilterWord.view();
    return rec.GL1.view().find(word) != std::string_view::npos || rec.GL2.view().find(word) != std::string_view::npos;
  }
  const std::string_view filter = HuntParams.ProjectId.view();
  if (filter.empty()) return true;
  if (filter[0] != '&') return filter == rec.ProjectNum.view();
  return rec.ProjectNum.view().find(Listing.ProjectFilterWord.view()) != std::string_view::npos;
}

bool ProjectFilterMatch(const TCardRecord& card) {
  const std::string filter = Records.WorkstationInfo.ProjectRunText.str();
  if (filter.empty()) return true;
  if (filter.size() > 1 && filter[0] == '&')
    return card.CardId.view().find(UpperCaseStr(filter.substr(1, 99))) != std::string_view::npos;
  return UpperCaseStr(filter) == card.CardId.view();
}

TSearchWords ParseSearchWords(std::string_view input) {
  TSearchWords words;
  std::string text(input.substr(0, 25));
  const size_t caret = text.find('^'), bar = text.find('|');
  if (caret != std::string::npos && caret > 0 && bar != std::string::npos && bar > 0) {
    words.Mixed = true;
    return words;
  }
  while (!text.empty() && text[0] == '&') text.erase(0, 1);
  auto pass = [&](char sign, bool& flag) {
    int n = 1;
    for (size_t p = text.find(sign); p != std::string::npos && p > 0 && n <= 4; p = text.find(sign)) {
      flag = true;
      words.Words[size_t(n - 1)] = TrimStr(text.substr(0, p)).substr(0, 15);
      text = text.substr(p + 1, 25);
      ++n;
    }
    if (n >= 2 && n <= 4 && !text.empty()) words.Words[size_t(n - 1)] = text.substr(0, 15);
  };
  pass('^', words.All);
  pass('|', words.Any);
  return words;
}

void ShowMixedSearchWords() { ShowDialog(GetText(1342), 0, {}, {}, GetText(29), 3); }

namespace {

// Description lines j and j + 1 joined, upper case, cut to 80 (j = 1..15).
std::array<std::string, 15> JoinedLines(const TEventRecord& rec) {
  std::array<std::string, 15> out;
  for (size_t j = 0; j < 15; ++j)
    out[j] = UpperCaseStr(rec.Description[j].str() + rec.Description[j + 1].str()).substr(0, 80);
  return out;
}

bool InJoined(const std::array<std::string, 15>& joined, std::string_view word) {
  for (const std::string& line : joined)
    if (line.find(word) != std::string::npos) return true;
  return false;
}

bool WordsMatch(const std::array<std::string, 15>& joined, const TSearchWords& words) {
  if (!words.All && !words.Any) return false;
  std::array<bool, 4> found{true, true, true, true};
  for (size_t i = 0; i < 4; ++i) {
    const std::string_view word = words.Words[i];
    if (word.empty()) {
      if (words.Any) found[i] = false;
      continue;
    }
    found[i] = InJoined(joined, word);
  }
  if (words.All) return found[0] && found[1] && found[2] && found[3];
  return found[0] || found[1] || found[2] || found[3];
}

}  // namespace

bool EventTextMatches(const TEventRecord& rec, std::string_view word, const TSearchWords& words) {
  const auto joined = JoinedLines(rec);
  if (InJoined(joined, word.substr(0, 15))) return true;
  return WordsMatch(joined, words);
}

void MarkEventSlots(const TEventRecord& rec, int32_t day) {
  if (day == rec.RemindDate || rec.BeginTime <= 0) return;
  const auto& q = Tables.QuarterHours;
  const std::string_view type3 = MainConfig.EventTypeName3.view();
  const bool spanRule = !rec.Recurring && !(!type3.empty() && rec.EventType == type3[0]);
  for (int i = 1; i <= 96; ++i) {
    const bool begun = rec.BeginTime < q[size_t(i)] || (rec.BeginTime == 2400 && rec.EndTime != 2400) ||
                       (spanRule && day > rec.BeginDate);
    const bool notEnded = rec.EndTime == 0 || rec.EndTime > q[size_t(i - 1)] || q[size_t(i - 1)] == 2400 ||
                          (spanRule && day < rec.EndDate);
    if (begun && notEnded) Tables.DaySlotTypes[size_t(i)] = TypeColorKey(rec);
  }
}

// ---------------------------------------------------------------------------
// The run

namespace {


// The event-type entries and the type tests of a run, worked out once per
// run for each type letter (the names and the switches do not change during
// a run): an event is of entry k when its letter is the first letter of
// name k, and most events pass or fail the type tests by their letter alone.
struct TRunTypes {
  std::array<uint32_t, 256> Entries{};    // bit k: the letter is entry k's
  std::array<bool, 256> Schedule{};       // the schedule type test, mode '0'
  std::array<bool, 256> ScheduleD{};      // ... mode 'D' (entries 0 and 4 only)
  std::array<bool, 256> Log{};            // the log type test but for the ledger rule

  void Make() {
    Entries.fill(0);
    for (int k = 0; k < 17; ++k) {
      const char letter = EventTypeLetter(k + 1);
      if (letter != 0) Entries[uint8_t(letter)] |= uint32_t(1) << k;
    }
    for (size_t c = 0; c < 256; ++c) {
      auto of = [&](int k) { return (Entries[c] >> k & 1) != 0; };
      auto on = [&](int k) { return of(k) && IncludesType(k); };
      ScheduleD[c] = on(0) || on(4);
      Schedule[c] = ScheduleD[c] || on(3) || on(5) || on(6) || on(1) || on(2);
      Log[c] = (ReportType() == hrPlainLogListing && !of(11) && !of(12)) || on(8) || on(9) || on(10) || on(11) || on(15) ||
               (of(16) && HuntParams.OnlyNewItems && Switches.WorkClockOn) || on(13);
    }
  }
};
TRunTypes RunTypes;

bool Entry(const TEventRecord& rec, int k) { return (RunTypes.Entries[uint8_t(rec.EventType)] >> k & 1) != 0; }

// One calendar set as the run reads it: the index kept whole, the records
// of the days read once and kept while they cover days to come.
class TScanSet {
 public:
  TScanSet() = default;
  TScanSet(const TScanSet&) = delete;
  TScanSet& operator=(const TScanSet&) = delete;
  ~TScanSet() { ClearCache(); }
  // Opens the set and reads its index; a set that does not exist has no
  // records (a missing log is never made by a listing).
  void Open(const std::string& dafPath) {
    Close();
    if (!CalSetExists(dafPath)) return;
    reader_.SetTag("LI2");
    if (!reader_.Open(dafPath, "LI2").ok()) return;
    int32_t count = 0;
    if (!reader_.RecordCount(count).ok()) return;
    last_ = count - 1;
    if (last_ < 1) return;
    const int lastBlock = CalIndexBlock(last_);
    blocks_.resize(size_t(lastBlock + 1));
    reader_.SetTag("LI1");
    for (int b = 0; b <= lastBlock; ++b)
      if (!reader_.ReadIndexBlock(b, blocks_[size_t(b)]).ok()) blocks_[size_t(b)] = TCalIndexRecord{};
    reader_.SetTag("LI2");
  }
  void Close() {
    reader_.Close();
    blocks_.clear();
    ClearCache();
    ends_.clear();
    last_ = 0;
  }
  int32_t Last() const { return last_; }

  // The candidates of the days from..to: what the index places on each
  // day, on its reminder day, or (byEntryDate) every record by its entry
  // date. firstDayOnly: only the records that begin on the day (the logs
  // list their items on their first day only).
  void Prepare(int32_t from, int32_t to, bool reminders, bool firstDayOnly, bool byEntryDate) {
    from_ = from;
    to_ = to;
    const size_t days = to >= from ? size_t(to - from + 1) : 0;
    starts_.assign(days, {});
    reminders_.assign(days, {});
    active_.clear();
    ClearCache();
    firstDayOnly_ = firstDayOnly;
    if (byEntryDate) {
      (void)reader_.ForEachRecord(1, [&](int32_t n, const TEventRecord& rec) {
        if (n > last_) return false;
        if (rec.EntryDate >= from && rec.EntryDate <= to) starts_[size_t(rec.EntryDate - from)].push_back(n);
        return true;
      });
      return;
    }
    for (int32_t n = 1; n <= last_; ++n) {
      const TCalIndexRecord& block = blocks_[size_t(CalIndexBlock(n))];
      const int slot = CalIndexSlot(n);
      const int32_t start = block.StartDays[size_t(slot)];
      if (start <= 0) continue;
      const uint8_t span = block.Spans[size_t(slot)];
      const int32_t end = span == 255 ? INT32_MAX : start + span;
      if (end >= from && start <= to) {
        if (span == 255) ends_[n] = end;
        if (start >= from)
          starts_[size_t(start - from)].push_back(n);
        else if (!firstDayOnly)
          active_.push_back({n, end});
      }
      const uint8_t lead = block.RemindLeads[size_t(slot)];
      if (reminders && lead != 0) {
        const int32_t day = start - lead;
        if (day >= from && day <= to) reminders_[size_t(day - from)].push_back(n);
      }
    }
  }

  // Every record whose slot reaches into from..to, in record order.
  std::vector<int32_t> Period(int32_t from, int32_t to) const {
    std::vector<int32_t> out;
    for (int32_t n = 1; n <= last_; ++n) {
      const TCalIndexRecord& block = blocks_[size_t(CalIndexBlock(n))];
      const int slot = CalIndexSlot(n);
      const int32_t start = block.StartDays[size_t(slot)];
      const uint8_t span = block.Spans[size_t(slot)];
      if (start > 0 && (span == 255 || start + span >= from) && start <= to) out.push_back(n);
    }
    return out;
  }

  // The candidates of `day` in record order. The records of the day that
  // are not kept yet are read, with those of the days after it, ahead in
  // record order (ReadAhead); the kept records that end before the day are
  // let go.
  std::vector<int32_t> Day(int32_t day) {
    std::vector<int32_t> out;
    if (day < from_ || day > to_) return out;
    LetGoBefore(day);
    // The lists of a day are in record order, and so is active_ (the day's
    // starts are merged into it): the candidates are put in order by
    // merging them, not by sorting them (a day of a large office has
    // thousands).
    const std::vector<int32_t>& starts = starts_[size_t(day - from_)];
    std::vector<int32_t> records;
    if (firstDayOnly_) {
      records = starts;
    } else {
      const size_t old = active_.size();
      for (int32_t n : starts) active_.push_back({n, EndOf(n)});
      std::inplace_merge(active_.begin(), active_.begin() + std::ptrdiff_t(old), active_.end(),
                         [](const Active& a, const Active& b) { return a.n < b.n; });
      active_.erase(std::remove_if(active_.begin(), active_.end(),
                                   [&](Active& a) {
                                     if (a.end == INT32_MAX) a.end = EndOf(a.n);  // a capped span once read
                                     return a.end < day;
                                   }),
                    active_.end());
      records.reserve(active_.size());
      for (const Active& a : active_) records.push_back(a.n);
    }
    const std::vector<int32_t>& reminders = reminders_[size_t(day - from_)];
    out.reserve(records.size() + reminders.size());
    std::merge(records.begin(), records.end(), reminders.begin(), reminders.end(), std::back_inserter(out));
    out.erase(std::unique(out.begin(), out.end()), out.end());
    ReadAhead(day, out);
    return out;
  }

  // Record n when it is kept, else nullptr (nothing is read).
  const TEventRecord* KeptRecord(int32_t n) { return Kept(n) ? &Slot(size_t(slotOf_[size_t(n)])) : nullptr; }
  // The description lines of record n that hold text (as
  // DescriptionLinesUsed gives them) when it is kept, else every line.
  uint16_t DescriptionLinesOf(int32_t n) const {
    return Kept(n) ? slotLines_[size_t(slotOf_[size_t(n)])] : kAllDescriptionLines;
  }
  // Asks memory for the place of record n in the pool, which KeptRecord and
  // Record read (only a hint). The places are a table by record number: the
  // records of a day lie all over it.
  void PrefetchPlace(int32_t n) const {
    if (n >= 0 && size_t(n) < slotOf_.size()) platform::PrefetchForRead(&slotOf_[size_t(n)]);
  }

  // Record n, read once while it covers days to come or read for this day
  // only; nullptr when it cannot be read (reported by the reader).
  const TEventRecord* Record(int32_t n, int32_t day) {
    if (Kept(n)) return &Slot(size_t(slotOf_[size_t(n)]));
    if (unreadable_.count(n) != 0) return nullptr;  // reported when the read ahead failed
    if (!reader_.ReadRecord(n, scratch_).ok()) return nullptr;
    auto end = ends_.find(n);
    if (end != ends_.end()) end->second = scratch_.EndDate;
    if (EndOf(n) <= day) return &scratch_;
    return &Slot(Keep(n, scratch_, day));
  }

  CalSetReader& Reader() { return reader_; }

 private:
  struct Active {
    int32_t n;
    int32_t end;
  };
  int32_t EndOf(int32_t n) const {
    auto end = ends_.find(n);
    if (end != ends_.end()) return end->second;
    const TCalIndexRecord& block = blocks_[size_t(CalIndexBlock(n))];
    const int slot = CalIndexSlot(n);
    return block.StartDays[size_t(slot)] + block.Spans[size_t(slot)];
  }

  // Keeps record n in a slot of the pool until the day after its last day
  // (or after the day it is wanted, when that is later); returns the slot.
  // Kept records live in reused slots: a year's run keeps thousands of
  // records for a few days each, and a slot costs no allocation once made.
  size_t Keep(int32_t n, const TEventRecord& rec, int32_t wanted) {
    size_t slot;
    if (!freeSlots_.empty()) {
      slot = freeSlots_.back();
      freeSlots_.pop_back();
      Slot(slot) = rec;
    } else {
      slot = poolSize_;
      if (slot % kPoolBlock == 0) poolBlocks_.push_back(TPoolBlock{});
      new (&Slot(slot)) TEventRecord(rec);
      ++poolSize_;
    }
    if (slotOf_.size() <= size_t(n)) slotOf_.resize(size_t(std::max(n, last_)) + 1, -1);
    slotOf_[size_t(n)] = int32_t(slot);
    // The record is at hand: which of its description lines hold text is
    // noted now, so that its lines are made without looking at the others.
    if (slotLines_.size() <= slot) slotLines_.resize(slot + 1);
    slotLines_[slot] = DescriptionLinesUsed(rec);
    // (A record listed by its entry date may end before the day it is wanted.)
    const int32_t end = std::clamp(std::max(EndOf(n), wanted), from_, to_ + 1);
    if (lastDays_.size() < size_t(to_ - from_ + 2)) lastDays_.resize(size_t(to_ - from_ + 2));
    lastDays_[size_t(end - from_)].push_back(n);
    return slot;
  }

  // Lets go of the kept records whose last day lies before `day`.
  void LetGoBefore(int32_t day) {
    letGoThrough_ = std::max(letGoThrough_, from_);
    for (; letGoThrough_ < day && letGoThrough_ <= to_; ++letGoThrough_) {
      if (size_t(letGoThrough_ - from_) >= lastDays_.size()) continue;
      for (int32_t n : lastDays_[size_t(letGoThrough_ - from_)]) {
        if (!Kept(n)) continue;
        freeSlots_.push_back(size_t(slotOf_[size_t(n)]));
        slotOf_[size_t(n)] = -1;
      }
      lastDays_[size_t(letGoThrough_ - from_)].clear();
    }
  }

  // Reads the day's records that are not kept yet, and with them the
  // records that begin (or are reminded of) on the days after it, up to
  // kReadAhead records, in record order in a few large reads (records lying
  // close together in the file are read with one read). Each is kept until
  // its last day.
  void ReadAhead(int32_t day, const std::vector<int32_t>& today) {
    // At most this many records are read ahead at once (about 32 MB): the
    // more of the file's records a read ahead wants, the closer together
    // they lie and the fewer reads take them.
    constexpr size_t kReadAhead = 32768;
    std::vector<int32_t> want;
    if (wantedOn_.size() < size_t(last_) + 1) wantedOn_.assign(size_t(last_) + 1, 0);
    auto add = [&](int32_t n, int32_t d) {
      if (Kept(n) || n < 0 || n > last_ || wantedOn_[size_t(n)] != 0 || unreadable_.count(n) != 0) return;
      wantedOn_[size_t(n)] = d;  // the first day it is wanted
      want.push_back(n);
    };
    for (int32_t n : today) add(n, day);
    if (want.empty()) return;
    for (int32_t d = day + 1; d <= to_ && want.size() < kReadAhead; ++d) {
      for (int32_t n : starts_[size_t(d - from_)]) add(n, d);
      for (int32_t n : reminders_[size_t(d - from_)]) add(n, d);
    }
    if (want.size() * 8 >= size_t(last_)) {
      // Many records wanted: they are the marked ones, found in record order
      // by one pass over the marks (cheaper than sorting the list).
      size_t k = 0;
      for (int32_t n = 0; n <= last_ && k < want.size(); ++n)
        if (wantedOn_[size_t(n)] != 0) want[k++] = n;
    } else {
      std::sort(want.begin(), want.end());
    }
    // A record that cannot be read is reported here, once, and left out of
    // the days that ask for it.
    (void)reader_.ReadRecordRuns(want, [&](int32_t n, const TEventRecord& rec) {
      auto end = ends_.find(n);
      if (end != ends_.end()) end->second = rec.EndDate;
      Keep(n, rec, wantedOn_[size_t(n)]);
    });
    for (int32_t n : want) {
      wantedOn_[size_t(n)] = 0;
      if (!Kept(n)) unreadable_.insert(n);
    }
  }

  // The tables of a run that grow with the set (the index, and the arrays
  // by record number: 4 MB each for a set of a million records) lie in
  // memory mapped on their own, made present in one call and given back
  // whole when the run lets go of them.
  template <class T>
  using TSetTable = std::vector<T, platform::LargePageAllocator<T>>;
  CalSetReader reader_;
  TSetTable<TCalIndexRecord> blocks_;
  int32_t last_ = 0;
  int32_t from_ = 0, to_ = -1;
  bool firstDayOnly_ = false;
  std::vector<std::vector<int32_t>> starts_, reminders_;
  std::vector<Active> active_;
  std::unordered_map<int32_t, int32_t> ends_;  // records whose span is capped: their end once read
  void ClearCache() {
    slotOf_.clear();
    wantedOn_.clear();
    unreadable_.clear();
    for (size_t slot = 0; slot < poolSize_; ++slot) Slot(slot).~TEventRecord();
    poolBlocks_.clear();
    poolSize_ = 0;
    slotLines_.clear();
    freeSlots_.clear();
    lastDays_.clear();
    letGoThrough_ = INT32_MIN;
  }
  std::vector<std::vector<int32_t>> lastDays_;  // kept records by their last day (from_ .. to_ + 1)
  int32_t letGoThrough_ = INT32_MIN;            // the kept records ending before this day are let go
  bool Kept(int32_t n) const { return n >= 0 && size_t(n) < slotOf_.size() && slotOf_[size_t(n)] >= 0; }
  TSetTable<int32_t> slotOf_;    // by record number: its slot in the pool, -1 = not kept
  TSetTable<int32_t> wantedOn_;  // by record number: the day a read ahead wants it for, 0 = none
  std::unordered_set<int32_t> unreadable_;  // records a read ahead could not read (reported)
  // The kept records' slots, in blocks of kPoolBlock records: a block is
  // made once its room is needed and never moves, so a slot keeps its
  // address while slots are added. A block is 2 MB mapped on its own (a
  // run keeps tens of megabytes of records at once): its pages are made
  // present in one call as it is taken, and go back to the system whole
  // when the run lets go of it, leaving no free memory in the heap to be
  // given back later.
  static constexpr size_t kPoolBlockBytes = size_t(2) << 20;
  static constexpr size_t kPoolBlock = kPoolBlockBytes / sizeof(TEventRecord);
  struct TPoolBlock {
    TEventRecord* at = static_cast<TEventRecord*>(platform::AllocateLargeBlock(kPoolBlockBytes));
    TPoolBlock() = default;
    TPoolBlock(TPoolBlock&& other) noexcept : at(std::exchange(other.at, nullptr)) {}
    TPoolBlock& operator=(TPoolBlock&&) = delete;
    ~TPoolBlock() { platform::FreeLargeBlock(at, kPoolBlockBytes); }
  };
  std::vector<TPoolBlock> poolBlocks_;
  size_t poolSize_ = 0;  // slots made; each holds a record (a free slot its last one)
  TEventRecord& Slot(size_t slot) { return poolBlocks_[slot / kPoolBlock].at[slot % kPoolBlock]; }
  std::vector<size_t> freeSlots_;
  std::vector<uint16_t> slotLines_;  // by slot: the description lines of its record that hold text
  TEventRecord scratch_;
};

struct TRun {
  TListTarget& screen;
  char mode;
  TScanSet set;
  TEventFilter people;
  TRecurQuery recur;
  // The recurring entries as the run walks them. A year's listing of a
  // large office tests tens of thousands of entries a day and makes
  // millions of occurrences: what the day loop reads of an entry is kept
  // here, small and together, and apart from the table, whose entries are
  // large (an entry read for one field costs a read of memory that the
  // cache no longer holds).
  //
  // Per table entry (index e - 1, up to the end of the table), in the order
  // of their first days (entries of one first day in table order): the
  // days on which an occurrence of the entry can be under way, from the
  // first day of its range to the last day of an occurrence beginning on
  // the last.
  struct RecurEntryRun {
    int32_t First = 0;
    int32_t Last = 0;
    int32_t RecNum = 0;   // the entry's record number (its sign dropped)
    uint32_t Index = 0;   // e - 1
    uint8_t Lasts = 1;    // days each occurrence lasts (at least 1)
    bool Exceptions = false;  // the entry has exception dates
  };
  std::vector<RecurEntryRun> recurByFirst{};
  bool recurEntriesMade = false;
  // The entries whose days reach the day listed, in entry order, kept from
  // day to day as the run moves on, with what the day loop reads of them.
  struct RecurActive {
    uint32_t Index = 0;  // e - 1
    int32_t Last = 0;
    int32_t RecNum = 0;
    uint8_t Lasts = 1;
    bool Exceptions = false;
    // The days of two months on which it occurs and passes the run's
    // filters (bit d for day of the month d), the months by parity, so that
    // an occurrence stepping back into the month before finds it too.
    std::array<int32_t, 2> Month{-1, -1};  // year * 12 + month, -1 = none yet
    std::array<uint32_t, 2> Days{};
    const TEventRecord* Event = nullptr;  // its event, once taken
  };
  std::vector<RecurActive> recurActive{};
  size_t recurBegun = 0;          // the entries of recurByFirst whose first day has come
  int32_t recurDay = INT32_MIN;   // the day recurActive was brought to
  // Brings recurActive to `day`: drops the entries whose last day lies
  // before it, takes in those whose first day has come and whose last day
  // has not passed, and keeps them in entry order. (A day before the last
  // one starts the list again.)
  void RecurActiveOn(int32_t day) {
    if (day < recurDay) {
      recurActive.clear();
      recurBegun = 0;
    }
    recurDay = day;
    recurActive.erase(std::remove_if(recurActive.begin(), recurActive.end(),
                                     [&](const RecurActive& a) { return a.Last < day; }),
                      recurActive.end());
    const size_t old = recurActive.size();
    for (; recurBegun < recurByFirst.size() && recurByFirst[recurBegun].First <= day; ++recurBegun) {
      const RecurEntryRun& r = recurByFirst[recurBegun];
      if (r.Last >= day) {
        RecurActive a;
        a.Index = r.Index;
        a.Last = r.Last;
        a.RecNum = r.RecNum;
        a.Lasts = r.Lasts;
        a.Exceptions = r.Exceptions;
        a.Event = recurEventOf[r.Index];
        recurActive.push_back(a);
      }
    }
    if (recurActive.size() > old) {
      auto byIndex = [](const RecurActive& a, const RecurActive& b) { return a.Index < b.Index; };
      const auto mid = recurActive.begin() + std::ptrdiff_t(old);
      std::sort(mid, recurActive.end(), byIndex);
      std::inplace_merge(recurActive.begin(), mid, recurActive.end(), byIndex);
    }
  }

  // The active entry occurs on the day the facts describe, as
  // RecurEntryOccurs answers, from its days of that month worked out once.
  bool RecurOccurs(RecurActive& a, const TRecurDayFacts& f) {
    if (f.Month < 1 || f.Month > 12 || f.DayOfMonth < 1 || f.DayOfMonth > f.DaysInMonth) return false;
    const int32_t month = int32_t(f.Year) * 12 + f.Month;
    const size_t slot = size_t(month & 1);
    if (a.Month[slot] != month) {
      a.Days[slot] = RecurEntryMonthDays(int(a.Index) + 1, f.Year, f.Month, recur);
      a.Month[slot] = month;
    }
    return (a.Days[slot] >> f.DayOfMonth & 1) != 0;
  }

  // The events of the entries taken this run (as the table keeps them), in
  // the order they were first taken, in blocks that never move: an entry's
  // occurrences come back week after week in the same order, so its events
  // are read one after another instead of from all over the heap, and the
  // line maker may keep an event's address from one occurrence to the next.
  // The blocks grow from a few events to a few megabytes.
  std::vector<std::vector<TEventRecord, platform::LargePageAllocator<TEventRecord>>> recurEvents{};
  std::vector<const TEventRecord*> recurEventOf{};  // per entry (index e - 1): its event, once taken
  // Per entry (index e - 1): the place of the lines the line maker keeps
  // for its occurrences, 0 before they are kept.
  std::vector<uint32_t> recurLinesOf{};
  // A place for one more event.
  TEventRecord& NewRecurEvent() {
    constexpr size_t kFirstBlock = 32, kLastBlock = 2048;
    if (recurEvents.empty() || recurEvents.back().size() == recurEvents.back().capacity()) {
      const size_t room = recurEvents.empty() ? kFirstBlock : std::min(2 * recurEvents.back().capacity(), kLastBlock);
      recurEvents.emplace_back();
      recurEvents.back().reserve(room);
    }
    return recurEvents.back().emplace_back();
  }

  // The active entries that occur on the day listed (a day's work space),
  // with what the making of their lines reads of them, taken while the
  // entry is at hand: a large office has tens of thousands of active
  // entries, and going back to an entry among them for its lines cost a
  // read of memory that the cache no longer held.
  struct RecurHit {
    const TEventRecord* Event = nullptr;  // its event, once taken
    int32_t RecNum = 0;
    uint32_t Index = 0;   // e - 1
    uint32_t Active = 0;  // its place in recurActive
    uint32_t Lines = 0;   // the place of its kept lines (recurLinesOf)
    bool Exceptions = false;
  };
  std::vector<RecurHit> recurHits{};
};

// Asks memory for the parts of an event that the filters and the line maker
// read (only a hint: the event is read as well without it).
void PrefetchEvent(const TEventRecord* rec) {
  if (rec == nullptr) return;
  platform::PrefetchForRead(&rec->EventType);
  platform::PrefetchForRead(&rec->Description[0]);
  platform::PrefetchForRead(&rec->ColorLetter);
  platform::PrefetchForRead(&rec->RemindDate);
  platform::PrefetchForRead(&rec->Recurring);
  platform::PrefetchForRead(&rec->ItemFlags);
  platform::PrefetchForRead(&rec->Glyph);
}

// PrefetchEvent, and the rest of the event's description lines that hold
// text (`lines`, as DescriptionLinesUsed gives them): the lines of an event
// listed whole (not from the lines kept for a recurring entry) are made
// from each of them.
void PrefetchListedEvent(const TEventRecord* rec, uint16_t lines) {
  if (rec == nullptr) return;
  PrefetchEvent(rec);
  for (size_t b = 1; b < rec->Description.size(); ++b)
    if ((lines >> b & 1) != 0) platform::PrefetchForRead(&rec->Description[b]);
}

bool CategoryPasses(const TEventRecord& rec) {
  const std::string filter = HuntParams.Category.str();
  if (filter.empty()) return true;
  if (filter == rec.Category.view()) return true;
  const std::string upper = UpperCaseStr(rec.Category.view());
  if (filter.back() == '!') {
    if (filter.substr(0, filter.size() - 1) == upper) return true;
  } else if (upper.find(filter) != std::string::npos) {
    return true;
  }
  if (HuntParams.CategoryLow != HuntParams.CategoryHigh) {
    const int pos = EventCategoryNumber(rec, RunCategories);
    const int low = std::min(HuntParams.CategoryLow, HuntParams.CategoryHigh);
    const int high = std::max(HuntParams.CategoryLow, HuntParams.CategoryHigh);
    return pos >= low && pos <= high && pos > 0;
  }
  return false;
}

// The type test of a schedule item listed on `listDate`.
bool ScheduleTypePasses(const TEventRecord& rec, char mode, int32_t listDate) {
  const uint8_t letter = uint8_t(rec.EventType);
  if (RunTypes.ScheduleD[letter]) return true;
  if (mode == 'D') return false;
  return RunTypes.Schedule[letter] || (IncludesType(14) && listDate == rec.RemindDate);
}

bool LogTypePasses(const TEventRecord& rec) {
  return RunTypes.Log[uint8_t(rec.EventType)] || (IncludesType(12) && (!rec.GL1.empty() || !rec.GL2.empty()));
}

// The word test; `full` adds the dates, the payee and the amounts to the
// quick locate's wider search.
bool WordPasses(const TEventRecord& rec, bool full) {
  const std::string words = HuntParams.Words.str();
  if (words.empty()) return true;
  if (EventTextMatches(rec, words, Listing.SearchWords)) return true;
  if (PWDlgMode <= 0) return false;
  auto in = [&](std::string_view text) { return text.find(words) != std::string_view::npos; };
  if (in(UpperCaseStr(rec.ProjectNum.view())) || in(rec.Category.view())) return true;
  if (!rec.Employees[0].empty() && PersonInEvent(rec, words)) return true;
  if (full && (in(FormatDate(rec.BeginDate, true, true)) || in(FormatDate(rec.EndDate, true, true)))) return true;
  if (in(FormatTime(rec.BeginTime, true, false, true)) || in(FormatTime(rec.EndTime, true, false, true))) return true;
  if (!full) return false;
  if (State.LogMode) {
    if (Entry(rec, 9) && in(UpperCaseStr(rec.Payee.view()))) return true;
    if (Entry(rec, 8) && in(FormatReal(2, rec.Hours))) return true;
    if (in(FormatReal(2, rec.Amount))) return true;
  }
  return GenLedgerMode && (in(rec.GL1.view()) || in(rec.GL2.view()));
}

bool RecordPasses(TRun& run, const TEventRecord& rec) {
  const int32_t day = Listing.ListDate;
  const bool log = State.LogMode;
  if (rec.Deleted && !HuntParams.IncludeDeleted) return false;
  if (day == rec.RemindDate && ReportTypeIn({hrEventExport, hrDayListExport, hrCsvExport})) return false;
  if (rec.Recurring && !Listing.ListByEntryDate) return false;
  if (Listing.ListByEntryDate && rec.EntryDate != day) return false;
  if (log && rec.BeginDate != day && ReportType() != hrQuickLocate) return false;
  if (!log) {
    if (!CategoryPasses(rec) || !ScheduleTypePasses(rec, run.mode, Listing.ListDate)) return false;
  } else {
    if (!LogTypePasses(rec) || !CategoryPasses(rec)) return false;
    const std::string payee = HuntParams.Payee.str();
    if (!payee.empty() && UpperCaseStr(rec.Payee.view()).find(payee) == std::string::npos) return false;
    const double amount = rec.Amount;
    if (double(HuntParams.LowAmount) != 0 && amount < double(HuntParams.LowAmount)) return false;
    if (double(HuntParams.HighAmount) != 0 && amount > double(HuntParams.HighAmount)) return false;
  }
  if (!ListProjectMatches(rec)) return false;
  if (!WordPasses(rec, true)) return false;
  if (HuntParams.JobNumber != 0 && HuntParams.JobNumber != rec.JobNum && !GenLedgerMode) return false;
  return EventMatches(PeopleOf(rec), run.people);
}

// `descriptionLines`: AddEventLine's, when known.
void Dispatch(TRun& run, const TEventRecord& rec, int32_t n, uint16_t descriptionLines = kAllDescriptionLines) {
  if (ListingSteps.StaffGridEntry) {
    ListingSteps.StaffGridEntry(rec, Listing.ListDate);
    return;
  }
  switch (ReportType()) {
    case hrCategoryStatement: CategoryTotals(rec, RunCategories); break;
    case hrPlainLogListing: AddPersonAmounts(rec); break;
    case hrWeeklySheet:
      if (ListingSteps.TimeSheetEntry) ListingSteps.TimeSheetEntry(rec, n);
      break;
    default:
      if (GenLedgerMode) {
        AddEventLine(run.screen, rec, n, 1, nullptr, descriptionLines);
        if (!rec.GL2.empty()) AddEventLine(run.screen, rec, n, 2, nullptr, descriptionLines);
      } else {
        AddEventLine(run.screen, rec, n, 1, nullptr, descriptionLines);
      }
  }
  if (State.LogMode && ReportType() != hrPlainLogListing && ReportType() != hrWeeklySheet) PersonHourTotals(rec);
  if (!(Entry(rec, 15) && rec.BillMark != '-')) ++Listing.ListedEntryCount;
}

void IndexScan(TRun& run) {
  const int32_t day = Listing.ListDate;
  std::vector<int32_t> candidates;
  if (ReportType() == hrQuickLocate && !Listing.ListByEntryDate) {
    if (State.LogMode) {
      candidates = run.set.Period(Listing.ListFromDate, Listing.ListToDate);
    } else {
      candidates = run.set.Period(Listing.ListFromDate, Listing.ListToDate);
      Listing.LocateScanned = true;
    }
  } else {
    candidates = run.set.Day(day);
  }
  if (ReportType() == hrQuickLocate && !Listing.ListByEntryDate) {
    // The whole period at once: its records in record order, read in runs
    // and taken as they come (a record that cannot be read is reported and
    // left out).
    (void)run.set.Reader().ReadRecordRuns(candidates, [&](int32_t n, const TEventRecord& rec) {
      if (RecordPasses(run, rec)) Dispatch(run, rec, n);
    });
    return;
  }
  // The day's records are kept by now (read ahead): each is asked of memory
  // a few records before it is looked at, and its place in the pool (where
  // it is found) some records earlier still.
  constexpr size_t kAhead = 8, kPlaceAhead = 16;
  for (size_t k = 0; k < std::min(kPlaceAhead, candidates.size()); ++k) run.set.PrefetchPlace(candidates[k]);
  auto ask = [&](int32_t n) { PrefetchListedEvent(run.set.KeptRecord(n), run.set.DescriptionLinesOf(n)); };
  for (size_t k = 0; k < std::min(kAhead, candidates.size()); ++k) ask(candidates[k]);
  for (size_t k = 0; k < candidates.size(); ++k) {
    if (k + kPlaceAhead < candidates.size()) run.set.PrefetchPlace(candidates[k + kPlaceAhead]);
    if (k + kAhead < candidates.size()) ask(candidates[k + kAhead]);
    const int32_t n = candidates[k];
    const TEventRecord* rec = run.set.Record(n, day);
    if (rec == nullptr) continue;
    if (rec->EndDate < day && !rec->Recurring && ReportType() != hrQuickLocate && !Listing.ListByEntryDate &&
        day != rec->RemindDate)
      continue;  // a capped span that the record's own last day does not reach
    if (RecordPasses(run, *rec)) Dispatch(run, *rec, n, run.set.DescriptionLinesOf(n));
  }
}

// The event of recurring entry e as the recurring-event table keeps it
// (its rule, texts, times, people and money): no record is read.
const TEventRecord* RecurringRecord(TRun& run, TRun::RecurActive& active) {
  const TEventRecord*& taken = run.recurEventOf[active.Index];
  if (taken == nullptr) {
    TEventRecord& rec = run.NewRecurEvent();
    if (!RecurEventOf(int(active.Index) + 1, rec)) {
      run.recurEvents.back().pop_back();
      return nullptr;
    }
    taken = &rec;
  }
  active.Event = taken;
  return taken;
}

void RecurringOccurrences(TRun& run) {
  const int32_t day = Listing.ListDate;
  if (ReportType() == hrQuickLocate && !(State.Today - 32 < day && day < State.Today + 366)) return;
  Listing.DayDateShown = false;
  TDayFactsBack facts(day);
  const TRecurDayFacts today = facts.Get(0);
  // An occurrence begins within its entry's range: an entry whose range
  // holds none of the days an occurrence covering this day begins on is
  // passed over without testing its rule.
  if (!run.recurEntriesMade) {
    for (int e = 1; e <= RecurTable.Count() && RecurTable.Entry(e).RecNum != 0; ++e) {
      const TRecurEntry& entry = RecurTable.Entry(e);
      const int days = std::max<int>(entry.DaysInEvent, 1);
      const TRecurTable::TestFields& range = RecurTable.Test(e);
      TRun::RecurEntryRun r;
      r.First = int32_t(range.BeginDate);
      r.Last = int32_t(range.EndDate) + days - 1;
      r.RecNum = entry.RecNum < 0 ? -entry.RecNum : entry.RecNum;
      r.Index = uint32_t(e - 1);
      r.Lasts = uint8_t(days);
      r.Exceptions = std::any_of(entry.ExceptionDates.begin(), entry.ExceptionDates.end(),
                                 [](int16_t d) { return d != 0; });
      run.recurByFirst.push_back(r);
    }
    run.recurEventOf.assign(run.recurByFirst.size(), nullptr);
    run.recurLinesOf.assign(run.recurByFirst.size(), 0);
    std::stable_sort(run.recurByFirst.begin(), run.recurByFirst.end(),
                     [](const TRun::RecurEntryRun& a, const TRun::RecurEntryRun& b) { return a.First < b.First; });
    run.recurEntriesMade = true;
  }
  run.RecurActiveOn(day);
  // The day's occurrences first, from the active entries alone (an entry
  // occurs when an occurrence beginning on the day, or on one of the days
  // before it within its length, covers the day) ...
  std::vector<TRun::RecurHit>& hits = run.recurHits;
  hits.clear();
  for (size_t k = 0; k < run.recurActive.size(); ++k) {
    TRun::RecurActive& a = run.recurActive[k];
    for (int back = 0; back < a.Lasts; ++back)
      if (run.RecurOccurs(a, back == 0 ? today : facts.Get(back))) {
        hits.push_back({a.Event, a.RecNum, a.Index, uint32_t(k), run.recurLinesOf[a.Index], a.Exceptions});
        break;
      }
  }
  // ... then their lines, in the same order. Each occurrence's event and the
  // lines kept for its entry are asked of memory a few occurrences before
  // its lines are made.
  constexpr size_t kAhead = 8;
  auto ask = [&](size_t k) {
    PrefetchEvent(hits[k].Event);
    PrefetchKeptLines(hits[k].Lines);
  };
  for (size_t k = 0; k < std::min(kAhead, hits.size()); ++k) ask(k);
  for (size_t k = 0; k < hits.size(); ++k) {
    if (k + kAhead < hits.size()) ask(k + kAhead);
    const TRun::RecurHit& hit = hits[k];
    const int e = int(hit.Index) + 1;
    const TEventRecord* rec = hit.Event != nullptr ? hit.Event : RecurringRecord(run, run.recurActive[hit.Active]);
    if (rec != nullptr && !(hit.Exceptions && IsExceptionDate(e, day)) &&
        ScheduleTypePasses(*rec, run.mode, Listing.ListDate) && ListProjectMatches(*rec) && WordPasses(*rec, false)) {
      if (ListingSteps.StaffGridEntry) {
        ListingSteps.StaffGridEntry(*rec, day);
        continue;
      }
      uint32_t lines = hit.Lines;
      AddEventLine(run.screen, *rec, hit.RecNum, 1, &lines);
      if (lines != hit.Lines) run.recurLinesOf[hit.Index] = lines;
      ++Listing.ListedEntryCount;
    }
  }
}

std::string DigitsKey(int32_t v, int n) {
  std::string s = std::to_string(v);
  return std::string(size_t(std::max<int>(0, n - int(s.size()))), '0') + s;
}

// The key of a holiday or sun-time line: the calendar types and the export
// put it first in the day's list ("000001" first, as their spool readers
// expect); the listings keep their days in order and put it first in its
// day.
void HolidayKey() {
  const std::string day = DigitsKey(Listing.ListDate, 6);
  Lines.Key = ReportTypeIn({hrWeekPages, hrMonthCalendar, hrSixWeekCalendar, hrCsvExport}) ? "000001" + day + "00000000" + day : day + "000001" + "00000000" + day;
}

void HolidayColumn() {
  const bool blank = Listing.DayDateShown && HuntParams.Destination != 1 && ReportType() != hrLogListing;
  if (blank) {
    Lines.ListColumnText = std::string(7, ' ');
  } else {
    Lines.ListColumnText = PadStr(RemoveSpaces(FormatNumericDate(Listing.ListDate)), -7);
  }
}

bool StartsNumeric(const std::string& text) { return !text.empty() && IsNumberText(text.substr(0, 1), false); }

void HolidayLines(TRun& run) {
  const int32_t day = Listing.ListDate;
  const TPersonalConfig& pc = PersonalConfig;
  if (State.LogMode || !pc.HolidaysOnReports) return;
  struct Calendar {
    bool on;
    std::string (*fn)(int32_t);
    const char* symbol;
    char kind;
  };
  const Calendar calendars[] = {{pc.ChristianDates || pc.ChristmasEaster, &ChristianHolidays, "CROSS", 5},
                                {bool(pc.JewishDates), &HebrewDate, "STARDAVD", 4},
                                {bool(pc.MuslimDates), &IslamicDate, "MUSLIM", 3}};
  const std::string words = HuntParams.Words.str();
  if (ReportTypeIn({hrListing, hrLogListing, hrQuickLocate}) && !words.empty()) {
    HolidayColumn();
    for (const Calendar& c : calendars) {
      if (!c.on) continue;
      const std::string text = c.fn(day);
      if (text.empty() || (c.kind != 5 && StartsNumeric(text))) continue;
      if (UpperCaseStr(text).find(words) == std::string::npos) continue;
      HolidayKey();
      AddHolidayLine(run.screen, text, c.symbol);
      Listing.DayDateShown = false;
      ++Listing.ListedEntryCount;
    }
  }
  if (!(ReportType() <= hrSixWeekCalendar || ReportType() == hrCsvExport) || !HuntParams.ProjectId.empty() || !words.empty()) return;
  try {
    HolidayColumn();
    for (const Calendar& c : calendars) {
      if (!c.on) continue;
      const std::string text = c.fn(day);
      if (text.empty()) continue;
      const bool numeric = StartsNumeric(text);
      HolidayKey();
      AddReportHolidayLine(run.screen, text, c.symbol, c.kind, numeric);
      Listing.DayDateShown = false;
      if (c.kind == 5 || !numeric) ++Listing.ListedEntryCount;
    }
    if (pc.SunTimes) {
      HolidayKey();
      AddSunTimeLine(run.screen, SunriseSunset(day));
      Listing.DayDateShown = false;
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "ELRLG");
  }
}

void SlotLines(TRun& run) {
  const TPersonalConfig& pc = PersonalConfig;
  if (pc.PartitionChanged == 0 || GenLedgerMode) return;
  if (!(ReportType() == hrWeekPages || (ReportType() == hrListing && Switches.SequenceNumbers))) return;
  TEventRecord none;
  ClearEventRecord(none);
  Listing.SlotTime = pc.WorkDayBegin;
  while (Listing.SlotTime < pc.WorkDayEnd + pc.PartitionMinutes) {
    Lines.LineBeginDate = Lines.LineEndDate = Listing.ListDate;
    Lines.LineBeginTime = Lines.LineEndTime = Listing.SlotTime;
    try {
      BuildLineKey(none);
      AddSlotLine(run.screen);
    } catch (const std::exception& e) {
      ShowExceptionError(e, "MSPRT");
    }
    const int next = NextTimeSlot(Listing.SlotTime);
    if (next <= Listing.SlotTime) break;
    Listing.SlotTime = next;
  }
  MergeSlotLines(run.screen);
}

// Whether the run goes on: the window answers meanwhile, and the user may
// have stopped the run.
bool GoOn() {
  if (Listing.RunStopped) return false;
  if (ListingSteps.KeepAnswering && !ListingSteps.KeepAnswering()) Listing.RunStopped = true;
  return !Listing.RunStopped;
}

void OpenMonth(TRun& run, int32_t day) {
  if (State.LogMode) {
    SetLogFileNames(day);
    run.set.Open(Paths.LogPath.str());
    const int32_t monthStart = day - DayOf(day) + 1;
    const int32_t monthEnd = monthStart + DaysInMonth(MonthOf(day), YearOf(day)) - 1;
    run.set.Prepare(std::max(monthStart, Listing.ListFromDate), std::min(monthEnd, Listing.ListToDate), false,
                    true, Listing.ListByEntryDate);
  }
  Listing.ScanMonth = MonthOf(day);
}

}  // namespace

void BuildListing(TListTarget& screen, char mode) {
  TRun run{screen, mode, {}, {}, {}};
  if (ListingSteps.HideListDetail) ListingSteps.HideListDetail();
  Listing.SearchWords = ParseSearchWords(HuntParams.Words.view());
  if (Listing.SearchWords.Mixed) ShowMixedSearchWords();
  SetUpListFilters();
  Listing.ListDate = Listing.ListFromDate;
  Listing.StoppedEarly = false;
  Listing.RunStopped = false;
  Listing.ExportWriterMissing = false;
  Listing.LastExportDate = 0;
  State.BatchRunActive = true;
  ResetListingTexts();
  RunTypes.Make();
  RunCategories.Load(CategoryFilePath());
  ResolveCategoryRange(RunCategories, HuntParams);
  run.people = MakeEventFilter(uint8_t(Listing.ReportEmployeeIndex), HuntParams.Employees.view(),
                               Listing.ProjectFilterWord.view(), 1, 0);
  run.recur = MakeRecurQuery(uint8_t(Listing.ReportEmployeeIndex), Listing.ProjectFilterWord.view(),
                             HuntParams.Employees.view(), HuntParams.Category.view());
  if (!State.LogMode) {
    run.set.Open(Paths.SchedPath.str());
    const bool reminders = IncludesType(14) && !ReportTypeIn({hrStaffGrid, hrListingWithTimeChart, hrQuickLocate}) && mode != 'D';
    run.set.Prepare(Listing.ListFromDate, Listing.ListToDate, reminders, false, Listing.ListByEntryDate);
  }
  Listing.LastEventRecord = run.set.Last();
  Listing.TimeChartWidth = HuntParams.Destination == 2 && HuntParams.Landscape == 1 ? 95 : 40;
  Listing.TimeChartIndent = 37;
  if (ListingSteps.DrawListHeader) ListingSteps.DrawListHeader();
  if (!ReportTypeIn({hrColumnPerPerson, hrEventExport, hrDayListExport, hrCsvExport}) && ListingSteps.PrintPageHeader) ListingSteps.PrintPageHeader();
  if (ListingSteps.WriteReportHeader) ListingSteps.WriteReportHeader(Listing.ListFromDate, Listing.ListToDate);
  if (ReportType() != hrWeeklySheet) screen.RptList.Clear();
  Listing.ScanMonth = 0;
  Listing.RunLineCount = 0;
  Listing.OutputLineCount = 0;
  Listing.WeekFirstDay = PersonalConfig.WeekStartsMonday ? 1 : 7;
  Tables.SpoolLaneEnds.fill(0);
  if (ReportType() == hrCsvExport) {
    ReportTextFile.Write(GetText(1946));
    ReportTextFile.WriteLine(GetText(1958));
  }
  Listing.LocateScanned = false;

  if (ReportType() != hrPlainListing) {
    while (Listing.ListDate <= Listing.ListToDate &&
           (!ReportTypeIn({hrStaffGridTwoColumns, hrStaffGridThreeColumns, hrMonthShortPages, hrColumnPerPerson}) || Listing.RunLineCount <= Listing.PageLines)) {
      if (!GoOn()) break;
      const int32_t day = Listing.ListDate;
      if (DayOfWeek7(day) == Listing.WeekFirstDay) Tables.SpoolLaneEnds.fill(0);
      Listing.DayLineCount = 0;
      Listing.DayDateShown = false;
      if (!ReportTypeIn({hrListingWithTimeChart, hrEventExport, hrDayListExport, hrCsvExport})) PrintListing(screen);
      if (MonthOf(day) != Listing.ScanMonth) OpenMonth(run, day);
      if (!(ReportType() == hrQuickLocate && !State.LogMode && Listing.LocateScanned)) IndexScan(run);
      if (!State.LogMode && HuntParams.JobNumber == 0 && !Listing.ListByEntryDate && ReportType() != hrWeeklySheet)
        RecurringOccurrences(run);
      HolidayLines(run);
      if (ReportType() == hrQuickLocate && State.LogMode)
        Listing.ListDate = day - DayOf(day) + DaysInMonth(MonthOf(day), YearOf(day));
      SlotLines(run);
      screen.RptList.SortAdded();
      if (ReportTypeIn({hrWeekPages, hrMonthCalendar, hrSixWeekCalendar}) && screen.RptList.Count() > 0) WriteDaySpoolFile(screen);
      ++Listing.ListDate;
    }
  }

  if (GoOn() && ListingSteps.Separators) ListingSteps.Separators(screen);
  if (GoOn()) PrintListing(screen);
  if (GoOn() && ListingSteps.EndSections) ListingSteps.EndSections(screen);
  if (GoOn() && ReportType() == hrPlainListing && ListingSteps.AccountList) ListingSteps.AccountList(screen);
  if (Listing.RunStopped) {
    // A stopped run shows nothing of what it had found: a part of a listing
    // would pass for the whole one.
    screen.RptList.Clear();
    run.set.Close();
    ResetListingTexts();
    State.BatchRunActive = false;
    return;
  }
  run.set.Close();
  WriteEndOfRunOutput(screen, mode);
  // The texts and the recurring entries' lines kept for this run go with
  // it: made all through the run among the lines' texts, they would keep
  // the heap from giving back the memory of the lines once a listing
  // window lets go of them.
  ResetListingTexts();
  State.BatchRunActive = false;
}

}  // namespace calvenor
