#include "core/rebuild.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/clvdlg.h"
#include "core/paths.h"
#include "core/setswap.h"
#include "core/texts.h"
#include "core/tracelog.h"

namespace calvenor {

using platform::File;
using platform::FileInfo;
using platform::IoStatus;

std::string BuildErrPath() { return platform::DataFilePath(Paths.DataDir.view(), "BUILDERR"); }

IoStatus ClearBuildErr() { return platform::ReplaceFile(BuildErrPath(), {}); }

int64_t DataDirFreeSpace() {
  uint64_t bytes = 0;
  if (!platform::FreeSpace(Paths.DataDir.view(), bytes).ok()) return -1;
  return bytes > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(bytes);
}

namespace {

std::string Tag(std::string_view prefix, char step) {
  std::string tag(prefix);
  tag += step;
  return tag;
}

// The name the old file is kept under: its extension replaced by BAK.
std::string BackupNameOf(const std::string& path) {
  const std::string_view name = PathName(path);
  const size_t dot = name.rfind('.');
  const std::string stem(dot == std::string_view::npos ? name : name.substr(0, dot));
  return platform::DataFilePath(PathDir(path), stem + ".BAK");
}

// Keeps the old file as `bak`: a second name for it where the file system
// has them, else a copy. A .BAK left by an earlier run is replaced.
IoStatus KeepBackup(const std::string& path, const std::string& bak) {
  if (platform::FileExists(bak)) {
    const IoStatus st = platform::DeleteFile(bak);
    if (!st.ok()) return st;
  }
  const IoStatus st = platform::LinkFile(path, bak);
  if (st.ok() || st.code == platform::kIoFileExists) return st;
  return platform::CopyFileAtomic(path, bak);
}

// Output written in large pieces.
class BufferedOut {
 public:
  explicit BufferedOut(File& file) : file_(file) {}
  void Add(std::string_view bytes) {
    buffer_.append(bytes);
    // A failure stays in status_ and comes back from the last Flush.
    if (buffer_.size() >= (size_t(1) << 20)) (void)Flush();
  }
  IoStatus Flush() {
    if (status_.ok() && !buffer_.empty()) status_ = file_.Append(buffer_);
    buffer_.clear();
    return status_;
  }

 private:
  File& file_;
  std::string buffer_;
  IoStatus status_;
};

}  // namespace

TRebuildReport RebuildRecordFile(std::string_view pathIn, const TRecordFileShape& shape) {
  TRebuildReport report;
  const std::string path = ResolveDataPath(pathIn);
  const size_t recSize = size_t(shape.RecordSize);
  FileInfo info;
  if (!platform::GetFileInfo(path, info).ok() || !info.exists || !info.is_regular) return report;

  // A file is rewritten only when the copy surely fits beside it.
  if (shape.FreeSpace >= 0 && (info.size == 0 || info.size >= shape.FreeSpace)) {
    ShowDialog(GetText(345) + " " + std::to_string(info.size) + " (" + std::to_string(shape.FreeSpace) + ")", 1,
               GetText(29));
    report.Result = TRebuildResult::kNoSpace;
    return report;
  }

  const auto fail = [&](const IoStatus& st, char step) {
    ReportIOError(st, Tag(shape.TagPrefix, step));
    report = TRebuildReport{};
    report.Result = TRebuildResult::kFailed;
    return report;
  };

  File in;
  IoStatus st = in.Open(path, platform::OpenMode::kRead);
  if (!st.ok()) return fail(st, '1');
  TSetSwap swap(path);
  File* outFile = nullptr;
  st = swap.Stage(path, outFile);
  if (!st.ok()) return fail(st, '2');
  BufferedOut out(*outFile);
  std::string cut;  // what this run cuts out, in the order met

  // `pending` holds the bytes since the last marker (from `start` on); the
  // marker is looked for from `searchFrom`, which may lie up to 8 bytes
  // before the end of the last read, so that a marker split between two
  // reads is found, and one byte after the start of the last marker found,
  // so that a marker sharing its first "*" with the one before counts too.
  std::string pending;
  size_t start = 0, searchFrom = 0;
  int32_t records = 0;
  bool record0Whole = true;
  const std::string record0 = shape.Record0.size() == recSize ? shape.Record0 : std::string(recSize, '\0');
  const auto putRecord = [&](std::string_view rec) {
    if (records == 0 && !record0Whole) {
      out.Add(record0);
      ++records;
      report.Record0Replaced = true;
    }
    out.Add(rec);
    ++records;
  };

  constexpr size_t kChunk = size_t(1) << 20;
  std::unique_ptr<char[]> buf(new char[kChunk]);
  int64_t offset = 0;
  for (;;) {
    size_t got = 0;
    st = in.ReadAt(offset, buf.get(), kChunk, &got);
    const bool last = st.code == platform::kIoReadPastEnd;
    if (!st.ok() && !last) return fail(st, '1');
    offset += int64_t(got);
    pending.append(buf.get(), got);
    for (;;) {
      const size_t at = pending.find(kRecordEndMarker, searchFrom);
      if (at == std::string::npos) {
        searchFrom = pending.size() >= kRecordEndMarker.size() - 1 ? pending.size() - (kRecordEndMarker.size() - 1)
                                                                      : 0;
        if (searchFrom < start) searchFrom = start;
        break;
      }
      const size_t end = at + kRecordEndMarker.size();
      const std::string_view stretch(pending.data() + start, end - start);
      if (stretch.size() == recSize) {
        putRecord(stretch);
      } else {
        // The damaged bytes go aside; a longer stretch ends with the whole
        // record that its marker closes (the record after a damaged marker,
        // after garbage or after a record that lost bytes), which stays.
        const size_t damaged = stretch.size() > recSize ? stretch.size() - recSize : stretch.size();
        if (records == 0) record0Whole = false;
        cut.append(stretch.substr(0, damaged));
        ++report.Cuts;
        if (damaged < stretch.size()) putRecord(stretch.substr(damaged));
      }
      start = end;
      searchFrom = at + 1;
    }
    if (!(st = out.Flush()).ok()) return fail(st, '2');
    // Drop what has been judged, keeping what may still form a record.
    const size_t keepFrom = std::min(start, searchFrom);
    if (keepFrom > 0) {
      pending.erase(0, keepFrom);
      start -= keepFrom;
      searchFrom -= keepFrom;
    }
    if (last) break;
  }
  (void)in.Close();  // read only: nothing to lose at its close
  // The bytes after the last marker form no record.
  if (start < pending.size()) {
    cut.append(pending, start, std::string::npos);
    ++report.Cuts;
  }
  if (records == 0 && !record0Whole) {  // no whole record at all: the replacement of record 0 alone
    out.Add(record0);
    records = 1;
    report.Record0Replaced = true;
  }

  report.CutBytes = int64_t(cut.size());
  if (cut.empty()) {
    swap.Abort();
    report.Result = TRebuildResult::kWhole;
    report.Records = records;
    return report;
  }
  if (!(st = out.Flush()).ok()) return fail(st, '2');
  if (shape.StageCompanions) {
    st = shape.StageCompanions(swap.StagedPath(path), swap);
    if (!st.ok()) return fail(st, '2');
  }

  // BUILDERR first: once the repaired file is in place, what it lost is on
  // record. A run that failed or was cut short after this step left the
  // same cut at the end of BUILDERR; the run made again finds it there and
  // does not list it a second time.
  {
    std::string old;
    const std::string err = BuildErrPath();
    if (platform::FileExists(err)) {
      st = platform::ReadWholeFile(err, old, size_t(1) << 40);
      if (!st.ok()) return fail(st, '3');
    }
    if (!old.ends_with(cut)) {
      old += cut;
      st = platform::ReplaceFile(err, old);
      if (!st.ok()) return fail(st, '3');
    }
  }
  const std::string bak = BackupNameOf(path);
  st = KeepBackup(path, bak);
  if (!st.ok()) return fail(st, '5');
  st = swap.Commit();
  if (!st.ok()) {
    // The .BAK may be a second name of the file still in use: it is no
    // backup of anything then.
    (void)platform::DeleteFile(bak);
    return fail(st, '5');
  }
  MakeWritable(path);
  report.Result = TRebuildResult::kRepaired;
  report.Records = records;
  return report;
}

}  // namespace calvenor
