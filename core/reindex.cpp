#include "core/reindex.h"

#include <algorithm>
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
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"

namespace calvenor {

using platform::AtomicFileWriter;
using platform::FileInfo;

namespace {

// A companion written in one sequential pass: entries gather in a buffer
// that goes to the temporary file in large pieces.
class CompanionWriter {
 public:
  IoStatus Begin(const std::string& path) {
    path_ = path;
    return writer_.Begin(path);
  }
  template <class R>
  void Add(const R& rec) {
    const auto bytes = EncodeRecord(rec);
    buffer_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (buffer_.size() >= (size_t(1) << 20)) Flush();
  }
  IoStatus Commit() {
    Flush();
    if (!status_.ok()) {
      writer_.Abort();
      return status_;
    }
    const IoStatus st = writer_.Commit();
    if (st.ok()) MakeWritable(path_);
    return st;
  }

 private:
  void Flush() {
    if (status_.ok() && !buffer_.empty()) status_ = writer_.file().Append(buffer_);
    buffer_.clear();
  }
  AtomicFileWriter writer_;
  std::string path_;
  std::string buffer_;
  IoStatus status_;
};

// The size of a companion; -1 when it is missing. Something else in its
// place (a directory, a file that cannot be looked at) is never taken for a
// short companion: it is not replaced, and opening it reports it.
int64_t SizeOf(const std::string& path) {
  FileInfo info;
  if (!platform::GetFileInfo(path, info).ok()) return INT64_MAX;
  if (!info.exists) return -1;
  return info.is_regular ? info.size : INT64_MAX;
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
  FileInfo info;
  if (!platform::GetFileInfo(daf, info).ok() || !info.is_regular) return false;
  const int64_t size = info.size;
  if (size < 0) return false;
  const int32_t count = int32_t(size / kCalRecordSize);
  const int64_t need[3] = {int64_t(BlocksFor(count)) * IndexBlockSize, int64_t(count) * int64_t(TCalKeyEntry::kSize),
                           int64_t(count) * int64_t(TQuickRecord::kSize)};
  const char* exts[3] = {"DAI", "DAE", "DAQ"};
  for (int i = 0; i < 3; ++i)
    if (SizeOf(CalCompanionPath(daf, exts[i])) < need[i]) return true;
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

IoStatus ReindexCalendarSet(std::string_view dafPath, TReindexReport* report, const TReindexOptions& options) {
  const std::string daf = ResolveDataPath(dafPath);
  CalSetReader reader;
  IoStatus st = reader.Open(daf, "RI1");
  if (!st.ok()) return st;
  int32_t count = 0;
  st = reader.RecordCount(count);
  if (!st.ok()) return st;

  std::vector<TCalIndexRecord> blocks(size_t(BlocksFor(count)));
  CompanionWriter keys, quicks;
  const std::string daePath = CalCompanionPath(daf, "DAE");
  const std::string daqPath = CalCompanionPath(daf, "DAQ");
  const std::string daiPath = CalCompanionPath(daf, "DAI");
  st = keys.Begin(daePath);
  if (st.ok()) st = quicks.Begin(daqPath);
  if (!st.ok()) {
    ReportIOError(st.code, "RI2");
    return st;
  }
  int32_t seen = 0;
  TQuickRecord quick;
  // Records mended on the way, written back once the pass is done.
  std::vector<std::pair<int32_t, TEventRecord>> mended;
  std::vector<const char*> mendTags;
  st = reader.ForEachRecord(0, [&](int32_t n, const TEventRecord& stored) {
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
      SetCalIndexSlot(blocks[size_t(CalIndexBlock(n))], CalIndexSlot(n), rec);
    }
    keys.Add(key);
    EventToQuick(rec, quick);
    quicks.Add(quick);
    seen = n + 1;
    return true;
  });
  reader.Close();
  if (!st.ok()) return st;  // reported by the reader; the companions stay as they were
  if (seen != count) return IoStatus::Code(platform::kIoReadPastEnd);
  for (size_t i = 0; i < mended.size(); ++i) {
    st = WriteCalRecordFrom(daf, mended[i].first, mended[i].second, mendTags[i]);
    if (!st.ok()) return st;  // reported by the writer; the companions stay as they were
  }

  st = keys.Commit();
  if (st.ok()) st = quicks.Commit();
  if (st.ok()) {
    CompanionWriter index;
    st = index.Begin(daiPath);
    if (st.ok()) {
      for (const TCalIndexRecord& block : blocks) index.Add(block);
      st = index.Commit();
    }
  }
  if (!st.ok()) {
    ReportIOError(st.code, "RI2");
    return st;
  }
  if (report != nullptr) {
    report->Records = count;
    report->Blocks = int(blocks.size());
  }
  return IoStatus::Ok();
}

IoStatus ReindexCardSet(int16_t kind, int32_t* records) {
  ScopedRestore keepKind(Cards.CardFileKind, kind);
  ScopedRestore keepSet(Cards.BoundSet);
  AssignCardFiles();
  const std::string daf = CardFilePath("DAF");
  CompanionWriter index, names;
  IoStatus st = index.Begin(CardFilePath("DAI"));
  if (st.ok()) st = names.Begin(CardFilePath("DAE"));
  if (!st.ok()) {
    ReportIOError(st, "RI2");
    return st;
  }
  int32_t count = 0;
  st = ForEachRecordOf<TCardRecord>(daf, "RIP1", [&](int32_t, const TCardRecord& card) {
    index.Add(CardIndexEntryOf(card));
    TCardNameEntry name;
    name.DisplayName = CardDisplayName(card, kind);
    names.Add(name);
    ++count;
  });
  if (!st.ok()) return st;
  st = index.Commit();
  if (st.ok()) st = names.Commit();
  if (!st.ok()) {
    ReportIOError(st, "RI2");
    return st;
  }
  if (records != nullptr) *records = count;
  return IoStatus::Ok();
}

namespace {

IoStatus ReindexBoard(TBoardKind kind) {
  const TBoardFiles files = BoardFiles(kind);
  if (!platform::FileExists(files.Daf)) return IoStatus::Ok();
  CompanionWriter index;
  IoStatus st = index.Begin(files.Dai);
  if (!st.ok()) {
    ReportIOError(st, "RIP3");
    return st;
  }
  st = ForEachRecordOf<TBoardRecord>(files.Daf, "RIP2", [&](int32_t, const TBoardRecord& rec) {
    index.Add(BoardIndexEntryOf(files, rec, -1));
  });
  if (!st.ok()) return st;
  st = index.Commit();
  if (!st.ok()) ReportIOError(st, "RIP3");
  return st;
}

}  // namespace

IoStatus ReindexBoardFiles() {
  const IoStatus st = ReindexBoard(TBoardKind::kMessages);
  const IoStatus st2 = ReindexBoard(TBoardKind::kInOut);
  return st.ok() ? st2 : st;
}

IoStatus ReindexBoardArchive() { return ReindexBoard(TBoardKind::kArchive); }

bool RepairCalendarCompanions(std::string_view dafPath) {
  if (!CalCompanionsShort(dafPath)) return false;
  const std::string daf = ResolveDataPath(dafPath);
  const bool schedule = daf == ResolveDataPath(Paths.SchedPath.view());
  const char* lock = schedule ? "SCHED" : "LOG";
  Lock(lock, "FMRIE !!");
  if (LockBusy != 0) return false;
  bool rebuilt = false;
  TReindexReport report;
  if (CalCompanionsShort(daf) && ReindexCalendarSet(daf, &report).ok()) {
    rebuilt = true;
    WriteTraceLine("Reindex  " + daf + "  records=" + std::to_string(report.Records));
    if (report.Records > 1) ShowDialog(GetText(1912) + daf + GetText(1913), 0, GetText(29));
  }
  Unlock(lock);
  return rebuilt;
}

}  // namespace calvenor
