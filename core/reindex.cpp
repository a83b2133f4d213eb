#include "core/reindex.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/recordopen.h"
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

IoStatus ReindexCalendarSet(std::string_view dafPath, TReindexReport* report) {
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
  st = reader.ForEachRecord(0, [&](int32_t n, const TEventRecord& rec) {
    TCalKeyEntry key;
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
