#include "core/reindex.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/config.h"
#include "core/clvdlg.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/recordopen.h"
#include "core/setswap.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"

namespace calvenor {

using platform::AtomicFileWriter;

namespace {

// A companion written in one sequential pass into a staging file of a set
// swap: entries gather in a buffer that goes to the file in large pieces.
class CompanionWriter {
 public:
  IoStatus Begin(TSetSwap& swap, const std::string& path) {
    status_ = swap.Stage(path, file_);
    return status_;
  }
  template <class R>
  void Add(const R& rec) {
    const auto bytes = EncodeRecord(rec);
    buffer_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (buffer_.size() >= (size_t(1) << 20)) Flush();
  }
  // The staging file complete; the swap puts it in place.
  IoStatus Finish() {
    Flush();
    return status_;
  }

 private:
  void Flush() {
    if (status_.ok() && file_ != nullptr && !buffer_.empty()) status_ = file_->Append(buffer_);
    buffer_.clear();
  }
  platform::File* file_ = nullptr;
  std::string buffer_;
  IoStatus status_;
};

// The size of a file of the set as the file server has it, measured from the
// file opened now (a network drive's client may still hold an older size for
// the name, which would take a set another station is writing for one out of
// step); -1 when it is missing. Something else in its place (a directory, a
// link, a file that cannot be opened) is never taken for a short companion:
// it is not replaced, and opening it reports it.
int64_t SizeOf(const std::string& path) {
  platform::File file;
  const IoStatus opened = file.Open(path, platform::OpenMode::kRead);
  if (opened.code == platform::kIoFileNotFound) return -1;
  int64_t size = 0;
  if (!opened.ok() || !file.Size(size).ok()) return INT64_MAX;
  (void)file.Close();  // opened for reading only
  return size;
}

// The index blocks a set of `count` records needs (at least block 0).
int BlocksFor(int32_t count) { return count > 1 ? CalIndexBlock(count - 1) + 1 : 1; }

// Every whole record of a record file of kind R, from record 0 on, read in
// pieces of 1 MB. A missing file has no records. A failed read is reported
// with `tag` and ends the walk.
template <class R>
IoStatus ForEachRecordOf(const std::string& path, std::string_view tag, const std::function<void(int32_t, const R&)>& fn) {
  if (!platform::FileExists(path)) return IoStatus::Ok();
  platform::File file;
  IoStatus st = file.Open(path, platform::OpenMode::kRead);
  int64_t size = 0;
  if (st.ok()) st = file.Size(size);
  if (!st.ok()) {
    ReportIOError(st, tag);
    return st;
  }
  const int32_t count = int32_t(size / int64_t(R::kSize));
  const int32_t perChunk = int32_t((size_t(1) << 20) / R::kSize);
  std::string buf(size_t(perChunk) * R::kSize, '\0');
  for (int32_t first = 0; first < count; first += perChunk) {
    const int32_t n = std::min(perChunk, count - first);
    st = file.ReadAt(int64_t(first) * int64_t(R::kSize), buf.data(), size_t(n) * R::kSize);
    if (!st.ok()) {
      ReportIOError(st, tag);
      return st;
    }
    for (int32_t i = 0; i < n; ++i)
      fn(first + i, DecodeRecord<R>(reinterpret_cast<const uint8_t*>(buf.data()) + size_t(i) * R::kSize));
  }
  return IoStatus::Ok();
}

// Mends a record's dates as the maintenance's reindex does; true when changed.
bool RepairDates(TEventRecord& rec) {
  if (rec.BeginDate >= 0 && rec.EndDate >= rec.BeginDate) return false;
  rec.BeginDate = int16_t(rec.BeginDate < 0 ? -rec.BeginDate : rec.BeginDate);
  if (rec.EndDate < rec.BeginDate) rec.EndDate = rec.BeginDate;
  return true;
}

}  // namespace

bool CalCompanionsShort(std::string_view dafPath) {
  const std::string daf = ResolveDataPath(dafPath);
  const int64_t size = SizeOf(daf);
  if (size < 0 || size == INT64_MAX) return false;
  const int32_t count = int32_t(size / kCalRecordSize);
  const int64_t need[3] = {int64_t(BlocksFor(count)) * IndexBlockSize, int64_t(count) * int64_t(TCalKeyEntry::kSize),
                           int64_t(count) * int64_t(TQuickRecord::kSize)};
  const char* exts[3] = {"DAI", "DAE", "DAQ"};
  for (int i = 0; i < 3; ++i)
    if (SizeOf(CalCompanionPath(daf, exts[i])) < need[i]) return true;
  return false;
}

bool CalCompanionsOutOfStep(std::string_view dafPath) {
  if (CalCompanionsShort(dafPath)) return true;
  const std::string daf = ResolveDataPath(dafPath);
  const int64_t size = SizeOf(daf);
  if (size < 0 || size == INT64_MAX) return false;
  // A companion that is a link is never read through: a real one is built
  // in its place.
  for (const char* ext : {"DAI", "DAE", "DAQ"})
    if (platform::IsSymbolicLink(CalCompanionPath(daf, ext))) return true;
  const int32_t count = int32_t(size / kCalRecordSize);
  // Longer than the records: the companions of a longer file (one the
  // records were compacted from). Something else in a companion's place is
  // not judged here (opening it reports it).
  const auto longer = [](const std::string& path, int64_t need) {
    const int64_t size = SizeOf(path);
    return size != INT64_MAX && size > need;
  };
  const std::string dai = CalCompanionPath(daf, "DAI");
  if (longer(dai, int64_t(BlocksFor(count)) * IndexBlockSize) ||
      longer(CalCompanionPath(daf, "DAE"), int64_t(count) * int64_t(TCalKeyEntry::kSize)) ||
      longer(CalCompanionPath(daf, "DAQ"), int64_t(count) * int64_t(TQuickRecord::kSize)))
    return true;
  if (count <= 1) return false;
  // The index slots of the first and the last record hold those records'
  // days: an index of other records (written for another file of the same
  // length) shows there.
  platform::File data, index;
  if (!data.Open(daf, platform::OpenMode::kRead).ok() || !index.Open(dai, platform::OpenMode::kRead).ok()) return false;
  for (const int32_t n : {int32_t(1), count - 1}) {
    std::array<uint8_t, TEventRecord::kSize> rec{};
    std::array<uint8_t, 3> slot{};
    const int64_t block = int64_t(CalIndexBlock(n)) * IndexBlockSize;
    const int s = CalIndexSlot(n);
    if (!data.ReadAt(int64_t(n) * kCalRecordSize, rec.data(), rec.size()).ok() ||
        !index.ReadAt(block + 2 * s, slot.data(), 2).ok() || !index.ReadAt(block + 8192 + s, slot.data() + 2, 1).ok())
      return false;  // a read that fails is reported where the set is read
    const TEventRecord r = DecodeRecord<TEventRecord>(rec.data());
    if (GetI16(slot.data()) != IndexStartDay(r) || slot[2] != IndexSpan(r)) return true;
  }
  return false;
}

bool RefreshGroupPeople(TEventRecord& rec) {
  const auto groupOf = [](std::string_view code) -> int {
    for (size_t g = 0; g < MainConfig.GroupCodes.size(); ++g)
      if (!code.empty() && MainConfig.GroupCodes[g].view() == code) return int(g);
    return -1;
  };
  bool found = false;
  for (size_t g = 0; g < MainConfig.GroupCodes.size(); ++g) {
    if (rec.GroupCode.empty() || !(MainConfig.GroupCodes[g] == rec.GroupCode)) continue;
    found = true;
    for (auto& slot : rec.Employees) slot.assign("");
    size_t used = 0;
    for (const auto& member : MainConfig.GroupMembers[g]) {
      if (used >= rec.Employees.size()) break;
      const int inner = member.empty() ? -1 : groupOf(member.view());
      if (inner < 0) {
        rec.Employees[used++] = member;
        continue;
      }
      for (const auto& m : MainConfig.GroupMembers[size_t(inner)]) {
        if (used >= rec.Employees.size()) break;
        if (!m.empty()) rec.Employees[used++] = m;
      }
    }
  }
  return found;
}

namespace {

// The companions of the records `forEach` goes through (from record 0 on,
// the mends of `options` applied on the way and kept in `mended`), staged in
// `swap` for the set at `daf`. The number of records goes to `count`.
IoStatus StageCompanionsOf(const std::string& daf, TSetSwap& swap, const TReindexOptions& options,
                           const std::function<IoStatus(const std::function<bool(int32_t, const TEventRecord&)>&)>& forEach,
                           std::vector<std::pair<int32_t, TEventRecord>>& mended, std::vector<const char*>& mendTags,
                           int32_t& count) {
  count = 0;
  CompanionWriter keys, quicks, index;
  IoStatus st = keys.Begin(swap, CalCompanionPath(daf, "DAE"));
  if (st.ok()) st = quicks.Begin(swap, CalCompanionPath(daf, "DAQ"));
  if (st.ok()) st = index.Begin(swap, CalCompanionPath(daf, "DAI"));
  if (!st.ok()) {
    ReportIOError(st, "RI2");
    return st;
  }
  std::vector<TCalIndexRecord> blocks(1);
  TQuickRecord quick;
  st = forEach([&](int32_t n, const TEventRecord& stored) {
    TCalKeyEntry key;
    const TEventRecord* recp = &stored;
    if (n > 0 && (options.RepairDates || options.GroupRefresh)) {
      TEventRecord copy = stored;
      const char* tag = nullptr;
      if (options.GroupRefresh && !copy.GroupCode.empty() &&
          (copy.BeginDate >= State.Today || copy.Recurring != 0) && RefreshGroupPeople(copy) &&
          EncodeRecord(copy) != EncodeRecord(stored))
        tag = "RI1a";
      if (options.RepairDates && RepairDates(copy)) tag = "RI1b";
      if (tag != nullptr) {
        mended.emplace_back(n, copy);
        mendTags.push_back(tag);
        recp = &mended.back().second;
      }
    }
    const TEventRecord& rec = *recp;
    if (n > 0) {
      key.ProjectNum = rec.ProjectNum;
      const size_t b = size_t(CalIndexBlock(n));
      if (b >= blocks.size()) blocks.resize(b + 1);
      SetCalIndexSlot(blocks[b], CalIndexSlot(n), rec);
    }
    keys.Add(key);
    EventToQuick(rec, quick);
    quicks.Add(quick);
    count = n + 1;
    return true;
  });
  if (!st.ok()) return st;  // reported by the reader
  for (const TCalIndexRecord& block : blocks) index.Add(block);
  st = keys.Finish();
  if (st.ok()) st = quicks.Finish();
  if (st.ok()) st = index.Finish();
  if (!st.ok()) ReportIOError(st, "RI2");
  return st;
}

// Puts the staged companions of `daf` in place; reported with "RI2".
IoStatus CommitCompanions(const std::string& daf, TSetSwap& swap) {
  const IoStatus st = swap.Commit();
  if (!st.ok()) {
    ReportIOError(st, "RI2");
    return st;
  }
  for (const char* ext : {"DAI", "DAE", "DAQ"}) MakeWritable(CalCompanionPath(daf, ext));
  return st;
}

}  // namespace

IoStatus ReindexCalendarSet(std::string_view dafPath, TReindexReport* report, const TReindexOptions& options) {
  const std::string daf = ResolveDataPath(dafPath);
  CalSetReader reader;
  IoStatus st = reader.Open(daf, "RI1");
  if (!st.ok()) return st;
  int32_t count = 0;
  st = reader.RecordCount(count);
  if (!st.ok()) return st;

  TSetSwap swap(daf);
  int32_t seen = 0;
  // Records mended on the way, written back once the pass is done.
  std::vector<std::pair<int32_t, TEventRecord>> mended;
  std::vector<const char*> mendTags;
  st = StageCompanionsOf(daf, swap, options,
                         [&](const std::function<bool(int32_t, const TEventRecord&)>& fn) {
                           return reader.ForEachRecord(0, fn);
                         },
                         mended, mendTags, seen);
  reader.Close();
  if (!st.ok()) return st;  // reported; the companions stay as they were
  if (seen != count) return IoStatus::Code(platform::kIoReadPastEnd);
  for (size_t i = 0; i < mended.size(); ++i) {
    st = WriteCalRecordFrom(daf, mended[i].first, mended[i].second, mendTags[i]);
    if (!st.ok()) return st;  // reported by the writer; the companions stay as they were
  }
  st = CommitCompanions(daf, swap);
  if (!st.ok()) return st;
  if (report != nullptr) {
    report->Records = count;
    report->Blocks = BlocksFor(count);
  }
  return IoStatus::Ok();
}

IoStatus StageCalendarCompanions(std::string_view sourceDaf, std::string_view targetDaf, TSetSwap& swap) {
  const std::string source(sourceDaf);
  std::vector<std::pair<int32_t, TEventRecord>> mended;
  std::vector<const char*> mendTags;
  int32_t count = 0;
  return StageCompanionsOf(std::string(targetDaf), swap, TReindexOptions{},
                           [&](const std::function<bool(int32_t, const TEventRecord&)>& fn) {
                             return ForEachRecordOf<TEventRecord>(source, "RI1", [&](int32_t n, const TEventRecord& r) {
                               (void)fn(n, r);
                             });
                           },
                           mended, mendTags, count);
}

namespace {

// The .DAI and .DAE of the card set of `kind` (its files bound), built from
// the cards of `source`, staged in `swap`.
IoStatus StageCardCompanionsOf(const std::string& source, int16_t kind, TSetSwap& swap, int32_t& count) {
  count = 0;
  CompanionWriter index, names;
  IoStatus st = index.Begin(swap, CardFilePath("DAI"));
  if (st.ok()) st = names.Begin(swap, CardFilePath("DAE"));
  if (!st.ok()) {
    ReportIOError(st, "RI2");
    return st;
  }
  st = ForEachRecordOf<TCardRecord>(source, "RIP1", [&](int32_t, const TCardRecord& card) {
    index.Add(CardIndexEntryOf(card));
    TCardNameEntry name;
    name.DisplayName = CardDisplayName(card, kind);
    names.Add(name);
    ++count;
  });
  if (!st.ok()) return st;
  st = index.Finish();
  if (st.ok()) st = names.Finish();
  if (!st.ok()) ReportIOError(st, "RI2");
  return st;
}

}  // namespace

IoStatus ReindexCardSet(int16_t kind, int32_t* records) {
  ScopedRestore keepKind(Cards.CardFileKind, kind);
  ScopedRestore keepSet(Cards.BoundSet);
  AssignCardFiles();
  const std::string daf = CardFilePath("DAF");
  TSetSwap swap(daf);
  int32_t count = 0;
  IoStatus st = StageCardCompanionsOf(daf, kind, swap, count);
  if (!st.ok()) return st;
  st = swap.Commit();
  if (!st.ok()) {
    ReportIOError(st, "RI2");
    return st;
  }
  MakeWritable(CardFilePath("DAI"));
  MakeWritable(CardFilePath("DAE"));
  if (records != nullptr) *records = count;
  return IoStatus::Ok();
}

IoStatus StageCardCompanions(std::string_view sourceDaf, int16_t kind, TSetSwap& swap) {
  ScopedRestore keepKind(Cards.CardFileKind, kind);
  ScopedRestore keepSet(Cards.BoundSet);
  AssignCardFiles();
  int32_t count = 0;
  return StageCardCompanionsOf(std::string(sourceDaf), kind, swap, count);
}

namespace {

IoStatus ReindexBoard(TBoardKind kind) {
  const TBoardFiles files = BoardFiles(kind);
  if (!platform::FileExists(files.Daf)) return IoStatus::Ok();
  TSetSwap swap(files.Daf);
  CompanionWriter index;
  IoStatus st = index.Begin(swap, files.Dai);
  if (!st.ok()) {
    ReportIOError(st, "RIP3");
    return st;
  }
  st = ForEachRecordOf<TBoardRecord>(files.Daf, "RIP2", [&](int32_t, const TBoardRecord& rec) {
    index.Add(BoardIndexEntryOf(files, rec, -1));
  });
  if (!st.ok()) return st;
  st = index.Finish();
  if (st.ok()) st = swap.Commit();
  if (!st.ok()) ReportIOError(st, "RIP3");
  else MakeWritable(files.Dai);
  return st;
}

}  // namespace

IoStatus ReindexBoardFiles() {
  const IoStatus st = ReindexBoard(TBoardKind::kMessages);
  const IoStatus st2 = ReindexBoard(TBoardKind::kInOut);
  return st.ok() ? st2 : st;
}

IoStatus ReindexBoardArchive() { return ReindexBoard(TBoardKind::kArchive); }

std::string CalMarksUnderWayPath(std::string_view dafPath) { return CalCompanionPath(dafPath, "MRK"); }

bool RepairCalendarCompanions(std::string_view dafPath) {
  const std::string daf = ResolveDataPath(dafPath);
  const std::string journal = SetSwapJournalPath(daf);
  const std::string marks = CalMarksUnderWayPath(daf);
  const bool swapLeft = platform::FileExists(journal);
  if (!swapLeft && !platform::FileExists(marks) && !CalCompanionsOutOfStep(daf)) return false;
  const bool schedule = daf == ResolveDataPath(Paths.SchedPath.view());
  const char* lock = schedule ? "SCHED" : "LOG";
  Lock(lock, "FMRIE !!");
  if (LockBusy != 0) return false;
  // A swap of the set cut short is finished (or undone) first; what still
  // does not fit afterwards is built from the records. Marks left under way
  // (looked at again under the lock: the run that wrote them removes them
  // before it lets the lock go) may have left any quick record behind its
  // record.
  if (swapLeft) (void)SettleSetSwap(journal);
  const bool marksLeft = platform::FileExists(marks);
  bool rebuilt = false;
  TReindexReport report;
  if ((marksLeft || CalCompanionsOutOfStep(daf)) && ReindexCalendarSet(daf, &report).ok()) {
    rebuilt = true;
    if (marksLeft) (void)platform::DeleteFile(marks);  // one left is built again at the next start
    WriteTraceLine("Reindex  " + daf + "  records=" + std::to_string(report.Records));
    if (report.Records > 1) ShowDialog(GetText(1912) + daf + GetText(1913), 0, GetText(29));
  }
  Unlock(lock);
  return rebuilt;
}

}  // namespace calvenor

namespace calvenor {

bool CardCompanionsOutOfStep(int16_t kind) {
  ScopedRestore keepKind(Cards.CardFileKind, kind);
  ScopedRestore keepSet(Cards.BoundSet);
  AssignCardFiles();
  const std::string daf = CardFilePath("DAF");
  const int64_t size = SizeOf(daf);
  if (size < 0 || size == INT64_MAX) return false;
  const int32_t count = int32_t(size / int64_t(TCardRecord::kSize));
  const std::string dai = CardFilePath("DAI");
  // An entry for every card; names may be fewer (a name file shorter than
  // the cards keeps its length), never more. Something else in a
  // companion's place is not judged here (opening it reports it).
  const int64_t daiSize = SizeOf(dai), daeSize = SizeOf(CardFilePath("DAE"));
  if (daiSize == INT64_MAX || daeSize == INT64_MAX) return false;
  if (daiSize != int64_t(count) * int64_t(TCardIndexEntry::kSize) ||
      daeSize > int64_t(count) * int64_t(TCardNameEntry::kSize))
    return true;
  if (count <= 1) return false;
  platform::File data, index;
  if (!data.Open(daf, platform::OpenMode::kRead).ok() || !index.Open(dai, platform::OpenMode::kRead).ok()) return false;
  for (const int32_t n : {int32_t(1), count - 1}) {
    std::array<uint8_t, TCardRecord::kSize> card{};
    std::array<uint8_t, TCardIndexEntry::kSize> entry{};
    if (!data.ReadAt(int64_t(n) * int64_t(TCardRecord::kSize), card.data(), card.size()).ok() ||
        !index.ReadAt(int64_t(n) * int64_t(TCardIndexEntry::kSize), entry.data(), entry.size()).ok())
      return false;  // a read that fails is reported where the cards are read
    if (EncodeRecord(CardIndexEntryOf(DecodeRecord<TCardRecord>(card.data()))) != entry) return true;
  }
  return false;
}

bool RepairCardCompanions(int16_t kind) {
  std::string daf;
  {
    ScopedRestore keepKind(Cards.CardFileKind, kind);
    ScopedRestore keepSet(Cards.BoundSet);
    AssignCardFiles();
    daf = CardFilePath("DAF");
  }
  const std::string journal = SetSwapJournalPath(daf);
  const bool swapLeft = platform::FileExists(journal);
  if (!swapLeft && !CardCompanionsOutOfStep(kind)) return false;
  ScopedLocks locks;
  if (!locks.Take("PROJ", "FMRIP !!")) return false;
  if (swapLeft) (void)SettleSetSwap(journal);
  int32_t records = 0;
  if (!CardCompanionsOutOfStep(kind) || !ReindexCardSet(kind, &records).ok()) return false;
  WriteTraceLine("Reindex  " + daf + "  records=" + std::to_string(records));
  if (records > 1) ShowDialog(GetText(1912) + daf + GetText(1913), 0, GetText(29));
  return true;
}

}  // namespace calvenor
