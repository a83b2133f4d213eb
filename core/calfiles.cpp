#include "core/calfiles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/calappend.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/recordopen.h"
#include "core/reindex.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/memory.h"

namespace calvenor {

using platform::File;
using platform::IoDirection;
using platform::kIoFileExists;
using platform::kIoFileNotFound;
using platform::kIoOk;
using platform::kIoReadPastEnd;
using platform::kIoSeekError;
using platform::OpenMode;

TCalFileNames CalFiles;
int32_t CalLastRecNum = -1;

namespace {

constexpr int kQuickSize = int(TQuickRecord::kSize);
constexpr int kKeySize = int(TCalKeyEntry::kSize);
constexpr size_t kScanChunkRecords = 1024;  // 1 MB per read of a scan

// ---------------------------------------------------------------------------
// Reports

std::string Cut25(std::string s) {
  if (s.size() > 25) s.resize(25);
  return s;
}

std::string Loc(std::string_view prefix, std::string_view tag) {
  std::string s(prefix);
  s += tag;
  return s;
}

std::string LocN(std::string_view prefix, std::string_view tag, int64_t n) {
  return Loc(prefix, tag) + " (" + std::to_string(n) + ")";
}

std::string BlockLoc(std::string_view prefix, std::string_view tag, int block) {
  return Cut25(Loc(prefix, tag) + " blk " + std::to_string(block));
}

std::string ReadLoc(std::string_view prefix, std::string_view tag, int64_t last, int64_t n, bool held) {
  return Cut25(Loc(prefix, tag) + " " + std::to_string(last) + "," + std::to_string(n) + "    QR=" + (held ? "1" : "0"));
}

// Reports a failure and leaves the operation's result in LastIOResult (the
// report's own log write does not count).
// The location is built only for a failure (reads in scans succeed by the
// thousand).
template <class Where>
void Report(const IoStatus& st, Where&& where) {
  if (!st.ok()) ReportIOError(st, std::string(where()));
  LastIOResult = st.code;
}

// A damaged file (a partial record at the end of a .DAF, a block cut short
// in a .DAI) goes to the trace log once per file and run: scans meet it on
// every pass, and the data that is there is still used.
void NoteDamage(std::string_view what, const std::string& path) {
  static std::mutex mutex;
  static std::set<std::string> noted;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!noted.insert(std::string(what) + "|" + path).second) return;
  }
  WriteTraceLine(TraceLine(what, path, TraceSubject::kFile));
}

// ---------------------------------------------------------------------------
// Index blocks

IoStatus RefuseBlock(int block, std::string_view prefix, std::string_view tag) {
  const IoStatus st = IoStatus::Code(kIoSeekError);
  Report(st, [&] { return BlockLoc(prefix, tag, block); });
  return st;
}

bool BlockInRange(int block) { return block >= 0 && block < kMaxIndexBlocks; }

// Reads block `block` from an open .DAI: past the end it is empty (ok); a
// block cut short keeps what is there and is noted; a failure clears it.
IoStatus ReadBlockFrom(File& file, const std::string& path, int block, TCalIndexRecord& rec, bool* pastEnd,
                       std::string_view tag, bool quiet = false) {
  if (pastEnd) *pastEnd = false;
  // Not cleared first: a whole read fills it, and a block cut short has the
  // rest cleared below (clearing 16 KB per block cost as much as the read).
  std::array<uint8_t, TCalIndexRecord::kSize> buf;
  size_t got = 0;
  const IoStatus st = file.ReadAt(int64_t(block) * IndexBlockSize, buf.data(), buf.size(), &got);
  if (st.ok()) {
    DecodeRecord(buf.data(), rec);
    LastIOResult = 0;
    return st;
  }
  if (st.code == kIoReadPastEnd) {
    if (got == 0) {
      rec = TCalIndexRecord{};
      if (pastEnd) *pastEnd = true;
      LastIOResult = 0;
      return IoStatus::Ok();
    }
    std::memset(buf.data() + got, 0, buf.size() - got);
    DecodeRecord(buf.data(), rec);
    NoteDamage("CalIndex-Short", path);
    LastIOResult = 0;
    return IoStatus::Ok();
  }
  rec = TCalIndexRecord{};
  if (quiet) LastIOResult = st.code;
  else Report(st, [&] { return BlockLoc("RCIF-", tag, block); });
  return st;
}

// ---------------------------------------------------------------------------
// The set held open for a scan

CalSetReader& HeldSet() {
  static CalSetReader reader;
  return reader;
}

// The names callers gave for the files of the held set. Each name is found
// on disk once per hold; a read through a name met before resolves nothing,
// so the reads of a scan cost no more than the read itself.
struct HeldNames {
  static constexpr size_t kMost = 8;  // more names are found again per call
  std::vector<std::string> data, index;

  void Clear() {
    data.clear();
    index.clear();
  }
};

HeldNames& HeldNamesKnown() {
  static HeldNames names;
  return names;
}

// Whether `path` names `heldPath` (a file of the held set). A name not met
// before in this hold is found on disk; `resolved` receives the file found
// then (it is left empty for a name known at once).
bool NamesHeldFile(std::string_view path, const std::string& heldPath, std::vector<std::string>& names,
                   std::string& resolved) {
  for (const std::string& name : names)
    if (name == path) return true;
  resolved = ResolveDataPath(path);
  if (resolved != heldPath) return false;
  if (names.size() < HeldNames::kMost) names.emplace_back(path);
  return true;
}

bool NamesHeldData(std::string_view path, std::string& resolved) {
  return HeldSet().IsOpen() && NamesHeldFile(path, HeldSet().DataPath(), HeldNamesKnown().data, resolved);
}

bool NamesHeldIndex(std::string_view path, std::string& resolved) {
  return HeldSet().IsOpen() && NamesHeldFile(path, HeldSet().IndexPath(), HeldNamesKnown().index, resolved);
}

std::string SetBase(std::string_view dafPath) {
  return std::string(dafPath.substr(0, dafPath.size() >= 4 ? dafPath.size() - 4 : 0));
}

void PointCalFilesAt(const std::string& daf) {
  CalFiles.CalDataFile = daf;
  CalFiles.CalIndexFile = CalCompanionPath(daf, "DAI");
  CalFiles.CalKeyFile = CalCompanionPath(daf, "DAE");
  CalFiles.CalQuickFile = CalCompanionPath(daf, "DAQ");
}

constexpr std::string_view kMonthStems[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The fields an event record and its quick record share, copied either way.
template <class To, class From>
void CopyQuickFields(To& to, const From& from) {
  to.BeginDate = from.BeginDate;
  to.EndDate = from.EndDate;
  to.Deleted = from.Deleted;
  to.ProjectNum = from.ProjectNum;
  to.EventType = from.EventType;
  to.IsPrivate = from.IsPrivate;
  to.BeginTime = from.BeginTime;
  to.EndTime = from.EndTime;
  to.Employees = from.Employees;
  to.Amount = from.Amount;
  to.RemindDate = from.RemindDate;
  to.Recurring = from.Recurring;
  to.Holiday = from.Holiday;
  to.SkipWeekends = from.SkipWeekends;
  to.RecurDay = from.RecurDay;
  to.RecurMonth = from.RecurMonth;
  to.EveryMonths = from.EveryMonths;
  to.DaysInEvent = from.DaysInEvent;
  to.EveryDays = from.EveryDays;
  to.WeekdayUsed = from.WeekdayUsed;
  to.WeekdayCode = from.WeekdayCode;
  to.Reserved872 = from.Reserved872;
  to.ExceptionDates = from.ExceptionDates;
  to.GroupCode = from.GroupCode;
}

}  // namespace

// ---------------------------------------------------------------------------
// Buffers and index entries

void ClearEventRecord(TEventRecord& rec) {
  rec = TEventRecord{};
  rec.Priority = 'z';
  rec.WeekdayCode.fill(9);
  rec.DaysInEvent = 1;
  rec.BillMark = '-';
  for (size_t i = 0; i < rec.EndMarker.size(); ++i) rec.EndMarker[i] = kEventEndMarker[i];
}

bool HasEndMarker(const TEventRecord& rec) {
  return std::string_view(rec.EndMarker.data(), rec.EndMarker.size()) == kEventEndMarker;
}

void EventToQuick(const TEventRecord& rec, TQuickRecord& q) { CopyQuickFields(q, rec); }

void QuickToEvent(const TQuickRecord& q, TEventRecord& rec) {
  CopyQuickFields(rec, q);
  rec.Glyph.clear();
}

void ClearEventRec() { ClearEventRecord(Records.EventRec); }
void ClearCalIndex() { Records.CalIndexRec = TCalIndexRecord{}; }
void EventToQuick() { EventToQuick(Records.EventRec, Records.QuickRec); }
void QuickToEvent() { QuickToEvent(Records.QuickRec, Records.EventRec); }

int16_t IndexStartDay(const TEventRecord& rec) {
  const int day = rec.BeginDate;
  return int16_t(rec.Recurring != 0 ? -day : day);
}

uint8_t IndexSpan(const TEventRecord& rec) {
  return uint8_t(std::clamp(int(rec.EndDate) - int(rec.BeginDate), 0, 255));
}

uint8_t IndexRemindLead(const TEventRecord& rec) {
  if (rec.RemindDate <= 0) return 0;
  // A lead longer than a slot holds is kept at the longest one, so that the
  // reminder shows early rather than at a day taken modulo 256.
  return uint8_t(std::clamp(int(rec.BeginDate) - int(rec.RemindDate), 0, 255));
}

void SetCalIndexSlot(TCalIndexRecord& block, int slot, const TEventRecord& rec) {
  const size_t s = size_t(slot);
  block.StartDays[s] = IndexStartDay(rec);
  block.Spans[s] = IndexSpan(rec);
  block.RemindLeads[s] = IndexRemindLead(rec);
}

// ---------------------------------------------------------------------------
// Names

std::string CalCompanionPath(std::string_view dafPath, std::string_view ext) {
  if (dafPath.size() < 3) return std::string(dafPath);
  std::string path(dafPath.substr(0, dafPath.size() - 3));
  path += ext;
  return ResolveDataPath(path);
}

std::string LogFileStem(int year, int month) {
  if (month < 1 || month > 12) return {};
  const int yy = ((year % 100) + 100) % 100;
  std::string stem(kMonthStems[month - 1]);
  stem += char('0' + yy / 10);
  stem += char('0' + yy % 10);
  return stem;
}

std::string LogFilePath(std::string_view dir, int year, int month) {
  return platform::DataFilePath(dir, LogFileStem(year, month) + "LOG.DAF");
}

std::string LogFilePathOfDay(std::string_view dir, int32_t day) { return LogFilePath(dir, YearOf(day), MonthOf(day)); }

// ---------------------------------------------------------------------------
// Reading and writing

IoStatus CalRecordCount(std::string_view dafPath, int32_t& count) {
  count = 0;
  int64_t size = 0;
  const IoStatus st = MeasureFile(ResolveDataPath(dafPath), size);
  count = int32_t(size / kCalRecordSize);
  return st;
}

IoStatus ReadCalRecordInto(std::string_view path, int32_t n, TEventRecord& rec, std::string_view tag) {
  std::string daf;
  if (NamesHeldData(path, daf)) {
    CalSetReader& held = HeldSet();
    // The size is measured again only for a record past the last known end,
    // so that records other stations appended meanwhile are found.
    IoStatus st;
    if (held.KnownCount() < 0 || n >= held.KnownCount()) {
      int32_t count = 0;
      st = held.RecordCount(count);
    }
    CalLastRecNum = st.ok() ? held.KnownCount() - 1 : -1;
    if (st.ok()) {
      held.SetTag(tag);
      st = held.ReadRecord(n, rec);
    } else {
      Report(st, [&] { return ReadLoc("RCR-", tag, CalLastRecNum, n, true); });
    }
    LastIOResult = st.code;
    return st;
  }

  if (daf.empty()) daf = ResolveDataPath(path);
  File file;
  IoStatus st = file.Open(daf, OpenMode::kRead);
  if (!st.ok()) {
    Report(st, [&] { return ReadLoc("RCR-", tag, CalLastRecNum, n, false); });
    return st;
  }
  int64_t size = 0;
  st = file.Size(size);
  CalLastRecNum = int32_t(size / kCalRecordSize) - 1;
  if (st.ok() && size % kCalRecordSize != 0) NoteDamage("CalData-Partial", daf);
  if (st.ok() && (n < 0 || n > CalLastRecNum)) st = IoStatus::Code(kIoReadPastEnd);
  if (st.ok()) {
    std::array<uint8_t, TEventRecord::kSize> buf{};
    st = file.ReadAt(int64_t(n) * kCalRecordSize, buf.data(), buf.size());
    if (st.ok()) DecodeRecord(buf.data(), rec);
  }
  Report(st, [&] { return ReadLoc("RCR1-", tag, CalLastRecNum, n, false); });
  const IoStatus closed = file.Close();
  if (st.ok() && !closed.ok()) {
    st = closed;
    Report(st, [&] { return ReadLoc("RCR-", tag, CalLastRecNum, n, false); });
  }
  return st;
}

IoStatus ReadCalRecord(std::string_view path, int32_t n, std::string_view tag) {
  return ReadCalRecordInto(path, n, Records.EventRec, tag);
}

IoStatus ReadCurrentCalRecord(int32_t n) {
  return ReadCalRecord(State.LogMode ? Paths.LogPath.view() : Paths.SchedPath.view(), n, "RC1");
}

IoStatus CreateCalendarSet(std::string_view dafPath, int day) {
  const std::string daf = ResolveDataPath(dafPath);
  TEventRecord header;
  ClearEventRecord(header);
  header.BeginDate = int16_t(day);
  TQuickRecord quick;
  EventToQuick(header, quick);
  const auto headerBytes = EncodeRecord(header);
  const auto quickBytes = EncodeRecord(quick);
  const auto keyBytes = EncodeRecord(TCalKeyEntry{});
  const std::string emptyBlock(size_t(IndexBlockSize), '\0');

  struct Part {
    std::string path;
    std::string content;
  };
  // The .DAF last: a set whose .DAF exists is complete.
  const Part parts[] = {
      {CalCompanionPath(daf, "DAI"), emptyBlock},
      {CalCompanionPath(daf, "DAE"), std::string(keyBytes.begin(), keyBytes.end())},
      {CalCompanionPath(daf, "DAQ"), std::string(quickBytes.begin(), quickBytes.end())},
      {daf, std::string(headerBytes.begin(), headerBytes.end())},
  };
  IoStatus result;
  for (const Part& part : parts) {
    if (PathTaken(part.path)) continue;
    const IoStatus st = platform::CreateFileExclusive(part.path, part.content);
    if (st.ok()) {
      MakeWritable(part.path);
      Trace("NewCalFile", part.path, TraceSubject::kFile);
    } else if (st.code != kIoFileExists) {
      Report(st, [&] { return Cut25("CCS-" + std::string(PathName(part.path))); });
      if (result.ok()) result = st;
    }
  }
  LastIOResult = result.code;
  return result;
}

namespace {

// Writes `rec` as record n (marking it changed away from the second data
// directory first, as stored).
IoStatus WriteRecordOf(std::string_view path, int32_t n, TEventRecord& rec, std::string_view tag) {
  if (n < 0 || n > kMaxCalRecordNum) {
    const IoStatus st = IoStatus::Code(kIoSeekError);
    Report(st, [&] { return Cut25(LocN("WCR-", tag, n)); });
    return st;
  }
  std::string daf = ResolveDataPath(path);
  if (!PathTaken(daf)) {
    const IoStatus st = CreateCalendarSet(daf, State.Today);
    if (!st.ok()) return st;
    daf = ResolveDataPath(daf);
  }
  PointCalFilesAt(daf);
  const std::string& dae = CalFiles.CalKeyFile;
  const std::string& daq = CalFiles.CalQuickFile;

  if (!Paths.RemoteDir.empty() && !State.InSecondDataDir && !State.CarryForwardActive) rec.OfflineChanged = 1;
  // Every record goes out whole: a rebuild keeps only stretches that end
  // with the marker, so a record written without it would be cut out.
  std::copy(kEventEndMarker.begin(), kEventEndMarker.end(), rec.EndMarker.begin());

  // The record.
  File data;
  IoStatus st = OpenRecordFileRetrying(daf, data, false);
  if (!st.ok()) {
    // A drive that is away is reported; the command can be done again once
    // it is back.
    if (DriveFailed(st)) Report(st, [&] { return Cut25(LocN("WCR-", tag, n)); });
    else TellRecordFileClosed(daf, st);
    MakeWritable(daf);
    MakeWritable(dae);
    LastIOResult = st.code;
    return st;
  }
  const auto bytes = EncodeRecord(rec);
  st = data.WriteAt(int64_t(n) * kCalRecordSize, bytes.data(), bytes.size());
  const IoStatus closed = data.Close();
  if (st.ok()) st = closed;
  if (!st.ok()) {
    Report(st, [&] { return Cut25(LocN("WCR-", tag, n)); });
    return st;
  }

  // The key: entries before n that the file does not have read as empty.
  File key;
  bool gaveUp = false;
  st = OpenRecordFileForWrite(dae, key, nullptr, &gaveUp);
  if (gaveUp) {
    MakeWritable(daf);
    LastIOResult = st.code;
    return st;
  }
  if (st.ok()) {
    TCalKeyEntry entry;
    entry.ProjectNum = rec.ProjectNum;
    const auto keyBytes = EncodeRecord(entry);
    st = key.WriteAt(int64_t(n) * kKeySize, keyBytes.data(), keyBytes.size());
    const IoStatus keyClosed = key.Close();
    if (st.ok()) st = keyClosed;
  }
  Report(st, [&] { return Cut25(LocN("WCR-", tag, n)); });
  IoStatus result = st;

  // The quick record, when the set has its .DAQ (a missing one is made by
  // the set's rebuild, which fills every entry).
  if (PathTaken(daq)) {
    File quick;
    IoStatus qst = quick.Open(daq, OpenMode::kReadWrite);
    if (qst.ok()) {
      TQuickRecord quickRec;
      EventToQuick(rec, quickRec);
      const auto quickBytes = EncodeRecord(quickRec);
      qst = quick.WriteAt(int64_t(n) * kQuickSize, quickBytes.data(), quickBytes.size());
      const IoStatus quickClosed = quick.Close();
      if (qst.ok()) qst = quickClosed;
      MakeWritable(daq);
    }
    Report(qst, [&] { return Cut25(LocN("WQR-", tag, n)); });
    if (result.ok()) result = qst;
  }

  MakeWritable(daf);
  MakeWritable(dae);
  LastIOResult = result.code;
  return result;
}

// Puts the index entry of `rec` into slot n, reading the slot's block into
// `block` first.
IoStatus WriteIndexEntryOf(std::string_view dafPath, int32_t n, const TEventRecord& rec, TCalIndexRecord& block,
                           std::string_view tag) {
  if (n < 1 || n > kMaxCalRecordNum) return RefuseBlock(n < 1 ? -1 : CalIndexBlock(n), "WCIF-", tag);
  const std::string dai = CalCompanionPath(ResolveDataPath(dafPath), "DAI");
  const int b = CalIndexBlock(n);
  IoStatus st = ReadCalIndexInto(dai, b, block, tag);
  if (!st.ok()) return st;  // reported; the block on disk stays as it is
  SetCalIndexSlot(block, CalIndexSlot(n), rec);
  return WriteCalIndexFrom(dai, b, block, tag);
}

// Appends `rec` (its index block read into `block`).
IoStatus AppendRecordOf(std::string_view dafPath, TEventRecord& rec, TCalIndexRecord& block, std::string_view tag,
                        int32_t& n) {
  n = 0;
  std::string daf = ResolveDataPath(dafPath);
  if (!PathTaken(daf)) {
    const IoStatus st = CreateCalendarSet(daf, State.Today);
    if (!st.ok()) return st;
    daf = ResolveDataPath(daf);
  }
  // An earlier append of this copy to the set that may have stored its
  // record is looked at first.
  if (UnknownAppendsHeld()) {
    bool done = false;
    const IoStatus st = SettleEarlierAppend(daf, rec, tag, n, done);
    if (done || !st.ok()) return st;
  }
  int32_t count = 0;
  int64_t size = 0;
  IoStatus st = MeasureFile(daf, size);
  if (!st.ok()) {
    Report(st, [&] { return Cut25(Loc("WCR-", tag)); });
    return st;
  }
  count = int32_t(size / kCalRecordSize);
  if (size % kCalRecordSize != 0) {
    // The end of a write that never finished: the new record takes its place.
    NoteDamage("CalData-Partial", daf);
  }
  if (count == 0) {
    // A .DAF without its header: the header goes first, so that the event
    // does not land in record 0, which every scan skips. A failure to make
    // the companions the set lacks shows in the writes that follow.
    (void)CreateCalendarSet(daf, State.Today);
    TEventRecord header;
    ClearEventRecord(header);
    header.BeginDate = int16_t(State.Today);
    st = WriteRecordOf(daf, 0, header, tag);
    if (!st.ok()) return st;
    count = 1;
  }
  if (count > kMaxCalRecordNum) return RefuseBlock(CalIndexBlock(count), "WCR-", tag);
  // The index block first: when it cannot be read nothing is written, so
  // the set never holds a record that its index cannot take.
  const std::string dai = CalCompanionPath(daf, "DAI");
  const int b = CalIndexBlock(count);
  st = ReadCalIndexInto(dai, b, block, tag);
  if (!st.ok()) return st;
  n = count;  // from here on a failure may leave the record stored
  st = WriteRecordOf(daf, count, rec, tag);
  if (st.ok()) {
    SetCalIndexSlot(block, CalIndexSlot(count), rec);
    st = WriteCalIndexFrom(dai, b, block, tag);
  }
  // A record that reached the file all the same is completed in place.
  if (!st.ok()) st = SettleFailedAppend(daf, n, rec, tag, st);
  return st;
}

}  // namespace

IoStatus WriteCalRecordFrom(std::string_view path, int32_t n, const TEventRecord& rec, std::string_view tag) {
  TEventRecord written = rec;
  return WriteRecordOf(path, n, written, tag);
}

IoStatus WriteCalRecord(std::string_view path, int32_t n, std::string_view tag) {
  const IoStatus st = WriteRecordOf(path, n, Records.EventRec, tag);
  if (st.ok()) {
    Records.CalKeyEntry = TCalKeyEntry{};
    Records.CalKeyEntry.ProjectNum = Records.EventRec.ProjectNum;
    EventToQuick();
  }
  return st;
}

IoStatus ReadCalIndexInto(std::string_view path, int block, TCalIndexRecord& rec, std::string_view tag,
                          bool* pastEnd) {
  if (pastEnd) *pastEnd = false;
  if (!BlockInRange(block)) {
    rec = TCalIndexRecord{};
    return RefuseBlock(block, "RCIF-", tag);
  }
  std::string dai;
  if (NamesHeldIndex(path, dai)) {
    HeldSet().SetTag(tag);
    return HeldSet().ReadIndexBlock(block, rec, pastEnd);
  }
  if (dai.empty()) dai = ResolveDataPath(path);
  File file;
  IoStatus st = file.Open(dai, OpenMode::kRead);
  if (!st.ok()) {
    rec = TCalIndexRecord{};
    if (!PathTaken(dai)) {
      // No index yet: every block is empty.
      if (pastEnd) *pastEnd = true;
      LastIOResult = 0;
      return IoStatus::Ok();
    }
    Report(st, [&] { return BlockLoc("RCIF-", tag, block); });
    return st;
  }
  st = ReadBlockFrom(file, dai, block, rec, pastEnd, tag);
  (void)file.Close();  // opened for reading only: what was read stands
  return st;
}

IoStatus ReadCalIndex(std::string_view path, int block, std::string_view tag, bool* pastEnd) {
  return ReadCalIndexInto(path, block, Records.CalIndexRec, tag, pastEnd);
}

IoStatus WriteCalIndex(std::string_view path, int block, std::string_view tag) {
  return WriteCalIndexFrom(path, block, Records.CalIndexRec, tag);
}

IoStatus WriteCalIndexFrom(std::string_view path, int block, const TCalIndexRecord& rec, std::string_view tag) {
  if (!BlockInRange(block)) return RefuseBlock(block, "WCIF-", tag);
  const std::string dai = ResolveDataPath(path);
  File file;
  IoStatus st = OpenRecordFileRetrying(dai, file, true);
  if (st.ok()) {
    const auto bytes = EncodeRecord(rec);
    st = file.WriteAt(int64_t(block) * IndexBlockSize, bytes.data(), bytes.size());
    const IoStatus closed = file.Close();
    if (st.ok()) st = closed;
  }
  MakeWritable(dai);
  Report(st, [&] { return Cut25(Loc("WCIF-", tag)); });
  return st;
}

IoStatus WriteCalIndexEntry(std::string_view dafPath, int32_t n, std::string_view tag) {
  return WriteIndexEntryOf(dafPath, n, Records.EventRec, Records.CalIndexRec, tag);
}

IoStatus WriteCalIndexEntryOf(std::string_view dafPath, int32_t n, const TEventRecord& rec, std::string_view tag) {
  TCalIndexRecord block;
  return WriteIndexEntryOf(dafPath, n, rec, block, tag);
}

IoStatus AppendCalRecord(std::string_view dafPath, std::string_view tag, int32_t& n) {
  return AppendRecordOf(dafPath, Records.EventRec, Records.CalIndexRec, tag, n);
}

IoStatus AppendCalRecordFrom(std::string_view dafPath, const TEventRecord& rec, std::string_view tag, int32_t& n) {
  TEventRecord appended = rec;
  TCalIndexRecord block;
  return AppendRecordOf(dafPath, appended, block, tag, n);
}

bool TakeBackCalRecords(std::string_view dafPath, int32_t n) {
  if (n < 1 || n > kMaxCalRecordNum) return false;
  const std::string daf = ResolveDataPath(dafPath);
  int64_t size = 0;
  bool ok = MeasureFile(daf, size).ok();
  // The records there were, a piece of one at the end counted.
  const int32_t end = ok ? int32_t(std::min<int64_t>((size + kCalRecordSize - 1) / kCalRecordSize, kMaxCalRecordNum + 1))
                         : n + 1;
  const std::pair<std::string, int64_t> cuts[] = {{daf, int64_t(n) * kCalRecordSize},
                                                  {CalCompanionPath(daf, "DAE"), int64_t(n) * kKeySize},
                                                  {CalCompanionPath(daf, "DAQ"), int64_t(n) * kQuickSize}};
  for (const auto& [path, keep] : cuts) {
    if (!ok) break;
    if (!PathTaken(path)) continue;
    File file;
    int64_t now = 0;
    IoStatus st = file.Open(path, OpenMode::kReadWrite);
    if (st.ok()) st = file.Size(now);
    if (st.ok() && now > keep) st = file.Resize(keep);
    const IoStatus closed = file.IsOpen() ? file.Close() : IoStatus{};
    ok = st.ok() && closed.ok();
  }
  const std::string dai = CalCompanionPath(daf, "DAI");
  for (int b = CalIndexBlock(n); ok && b <= CalIndexBlock(std::max(end - 1, n)); ++b) {
    TCalIndexRecord block;
    bool pastEnd = false;
    ok = ReadCalIndexInto(dai, b, block, "TBK", &pastEnd).ok();
    if (!ok || pastEnd) break;
    for (int32_t m = std::max(n, b * int32_t(kIndexSlots) + 1); m < std::max(end, n + 1) && CalIndexBlock(m) == b; ++m) {
      const size_t slot = size_t(CalIndexSlot(m));
      block.StartDays[slot] = 0;
      block.Spans[slot] = 0;
      block.RemindLeads[slot] = 0;
    }
    ok = WriteCalIndexFrom(dai, b, block, "TBK").ok();
  }
  if (!ok) WriteTraceLine(TraceLine("TakeBack-F", daf, TraceSubject::kFile));
  return ok;
}

bool ReadRecordAt(std::string_view dafPath, int32_t n, std::string_view tag, TEventRecord& rec) {
  int32_t count = 0;
  if (!CalRecordCount(dafPath, count).ok() || n < 1 || n >= count) return false;
  return ReadCalRecordInto(dafPath, n, rec, tag).ok();
}

bool WriteRecordAt(std::string_view dafPath, int32_t n, const TEventRecord& rec, std::string_view tag) {
  if (!WriteCalRecordFrom(dafPath, n, rec, tag).ok()) return false;
  return WriteCalIndexEntryOf(dafPath, n, rec, tag).ok();
}

void OpenCalendarFiles(std::string_view base) {
  const std::string baseText(base);
  for (;;) {
    // The data file.
    const std::string daf = ResolveDataPath(baseText + ".DAF");
    if (TellLinkedFile(daf)) {
      // Never read or written through the link: the program stops.
      State.FatalStop = true;
      return;
    }
    File data;
    IoStatus st = data.Open(daf, OpenMode::kReadWrite);
    bool made = false;  // the data file was not there and is made anew
    if (st.ok()) {
      (void)data.Close();  // only opened to see that it can be
    } else if (PathTaken(daf)) {
      WriteTraceLine(TraceLine("OpenCal-F", daf, TraceSubject::kFile));
      // A file this user may not write is not damaged: a restore would
      // meet the same refusal.
      if (TellWriteRefused(daf, st)) {
        if (WriteRefusalStopsProgram) State.FatalStop = true;  // later its writes fail, each told
        return;
      }
      Beep();
      if (ShowDialog(GetText(1720) + daf + GetText(1721), 0, GetText(407), GetText(408), {}, 1) == 1) continue;
      State.FatalStop = true;
    } else {
      ClearEventRec();
      Records.EventRec.BeginDate = int16_t(State.Today);
      // A failed write is reported by WriteCalRecord; the next write to the
      // set meets the same failure and reports it again.
      static_cast<void>(WriteCalRecord(daf, 0, "OCF1"));
      made = true;
      WriteTraceLine(TraceLine("OpenCal-F2", daf, TraceSubject::kFile));
      if (State.ImportRunning) Records.EventRec.BeginDate = 0;
    }

    // A damaged data file is named to the user, and nothing is written into
    // its set until it is repaired (the maintenance's rebuild builds its
    // companions with it); its whole records are read as before. Otherwise
    // the index and the other companions are rebuilt from the records when
    // they are missing or do not fit the records, so that no event of an
    // intact .DAF becomes invisible.
    if (!State.FatalStop && (made || !HoldDamagedRecordFile(daf, kCalRecordSize))) RepairCalendarCompanions(daf);
    const std::string dai = ResolveDataPath(baseText + ".DAI");
    File probe;
    st = probe.Open(dai, OpenMode::kRead);
    if (st.ok()) {
      (void)probe.Close();  // only opened to see that it can be
      // A failed read is reported and leaves CalIndexRec empty.
      if (!State.LogMode) static_cast<void>(ReadCalIndex(Paths.SchedIndexPath.view(), 0, "OCF3"));
      return;
    }
    if (!PathTaken(dai)) {
      // Still missing (the set's lock was not had): an empty index is made
      // only for a set without events; otherwise the next start rebuilds it.
      int32_t count = 0;
      if (CalRecordCount(daf, count).ok() && count <= 1) {
        ClearCalIndex();
        static_cast<void>(WriteCalIndex(dai, 0, "OCF2"));  // a failure is reported by the write
        WriteTraceLine(TraceLine("OpenCal-I2", dai, TraceSubject::kFile));
      }
      return;
    }
    WriteTraceLine(TraceLine("OpenCal-I1", dai, TraceSubject::kFile));
    Beep();
    if (ShowDialog(GetText(1720) + dai + GetText(1721), 0, GetText(407), GetText(408), {}, 1) == 1) continue;
    State.FatalStop = true;
    return;
  }
}

void SetLogFileNames(int day) {
  const std::string daf = LogFilePath(Paths.DataDir.view(), YearOf(day), MonthOf(day));
  Paths.LogPath.assign(daf);
  Paths.LogIndexPath.assign(CalCompanionPath(daf, "DAI"));
}

void SelectCalendarFiles() {
  // A block that cannot be read is reported and leaves CalIndexRec empty.
  if (!State.LogMode) {
    PointCalFilesAt(ResolveDataPath(Paths.SchedPath.view()));
    static_cast<void>(ReadCalIndex(Paths.SchedIndexPath.view(), 0, "SoL2"));
    return;
  }
  const std::string daf = ResolveDataPath(Paths.LogPath.view());
  PointCalFilesAt(daf);
  if (PathTaken(daf)) {
    if (!HoldDamagedRecordFile(daf, kCalRecordSize)) RepairCalendarCompanions(daf);
    static_cast<void>(ReadCalIndex(Paths.LogIndexPath.view(), 0, "SoL1"));
  } else if (!State.BatchRunActive) {
    OpenCalendarFiles(SetBase(daf));
    PointCalFilesAt(ResolveDataPath(daf));
  }
}

bool SelectLogForDate(std::string_view dateText) {
  if (!State.LogMode) return true;
  const int32_t day = ParseDate(dateText, std::string_view("", 0), true);
  if (day <= 0 || day == 32767) return false;
  SetLogFileNames(day);
  SelectCalendarFiles();
  return true;
}

// ---------------------------------------------------------------------------
// Scans

IoStatus CalSetReader::Open(std::string_view dafPath, std::string_view tag) {
  Close();
  tag_ = std::string(tag);
  given_ = std::string(dafPath);
  stale_ = false;
  data_path_ = ResolveDataPath(dafPath);
  IoStatus st = data_.Open(data_path_, OpenMode::kRead);
  if (!st.ok()) {
    Report(st, [&] { return ReadLoc("RCR-", tag_, -1, 0, true); });
    return st;
  }
  index_path_ = CalCompanionPath(data_path_, "DAI");
  quick_path_ = CalCompanionPath(data_path_, "DAQ");
  key_path_ = CalCompanionPath(data_path_, "DAE");
  index_status_ = index_.Open(index_path_, OpenMode::kRead);
  if (index_status_.IsLink()) {
    // Not read through the link: told once, and read as no index (the
    // start's repair puts a real one in its place).
    (void)TellLinkedFile(index_path_);
    index_status_ = IoStatus::Ok();
  } else if (!index_status_.ok()) {
    if (!PathTaken(index_path_)) {
      index_status_ = IoStatus::Ok();  // no index yet: every block is empty
    } else {
      Report(index_status_, [&] { return Cut25(Loc("RCIF-", tag_)); });
    }
  }
  count_ = -1;
  LastIOResult = 0;
  return IoStatus::Ok();
}

void CalSetReader::Close() {
  // Opened for reading only: nothing of a close's result matters.
  if (data_.IsOpen()) (void)data_.Close();
  if (index_.IsOpen()) (void)index_.Close();
  if (quick_.IsOpen()) (void)quick_.Close();
  if (key_.IsOpen()) (void)key_.Close();
  count_ = -1;
}

IoStatus CalSetReader::Fresh() {
  if (!stale_) return IoStatus::Ok();
  const std::string given = given_, tag = tag_;
  return Open(given, tag);
}

IoStatus CalSetReader::RecordCount(int32_t& count) {
  count = 0;
  if (const IoStatus fresh = Fresh(); !fresh.ok()) return fresh;
  if (!data_.IsOpen()) return IoStatus::Code(platform::kIoFileNotOpen);
  int64_t size = 0;
  const IoStatus st = data_.Size(size);
  NoteFailure(st);
  if (!st.ok()) return st;
  if (size % kCalRecordSize != 0) NoteDamage("CalData-Partial", data_path_);
  count_ = int32_t(size / kCalRecordSize);
  count = count_;
  return st;
}

IoStatus CalSetReader::ReadRecordUnreported(int32_t n, TEventRecord& rec) {
  IoStatus st = Fresh();
  if (!st.ok()) return st;
  if (count_ < 0 || n >= count_) {
    int32_t count = 0;
    st = RecordCount(count);
  }
  if (st.ok() && (n < 0 || n >= count_)) st = IoStatus::Code(kIoReadPastEnd);
  if (st.ok()) {
    std::array<uint8_t, TEventRecord::kSize> buf{};
    st = data_.ReadAt(int64_t(n) * kCalRecordSize, buf.data(), buf.size());
    NoteFailure(st);
    if (st.ok()) DecodeRecord(buf.data(), rec);
  }
  return st;
}

IoStatus CalSetReader::ReadRecord(int32_t n, TEventRecord& rec) {
  IoStatus st = ReadRecordUnreported(n, rec);
  // A failure of the system through files opened before it (a drive that
  // dropped away and is back) is read once more through the files opened
  // afresh. Opening them again reports its own failure (the drive is still
  // away): the read is not told a second time.
  if (stale_) {
    if (const IoStatus fresh = Fresh(); !fresh.ok()) return fresh;
    st = ReadRecordUnreported(n, rec);
  }
  Report(st, [&] { return ReadLoc("RCR1-", tag_, int64_t(count_) - 1, n, true); });
  return st;
}

IoStatus CalSetReader::ReadRecords(const std::vector<int32_t>& ns,
                                   const std::function<bool(int32_t, const IoStatus&, const TEventRecord&)>& fn) {
  IoStatus result;
  if (ns.empty()) return result;
  if (const IoStatus fresh = Fresh(); !fresh.ok()) return fresh;
  int32_t highest = 0;
  for (int32_t n : ns) highest = std::max(highest, n);
  if (count_ < 0 || highest >= count_) {
    int32_t count = 0;
    (void)RecordCount(count);
  }
  constexpr size_t kBatch = 256;  // records read at once (256 KB)
  // The batch memory is the thread's kept read block (the one the start's
  // reads used before): a fresh 256 KB block cost more than the reads of a
  // screen's records (each page faulted in anew). Only the bytes read are
  // looked at. A call made from inside fn while the kept block is in use
  // gets one of its own.
  const platform::TReadBlock block(kBatch * kCalRecordSize);
  uint8_t* buf = block.data();
  std::vector<File::ReadPiece> pieces;
  TEventRecord rec;
  for (size_t from = 0; from < ns.size(); from += kBatch) {
    const size_t take = std::min(kBatch, ns.size() - from);
    pieces.assign(take, {});
    for (size_t i = 0; i < take; ++i) {
      const int32_t n = ns[from + i];
      pieces[i].offset = int64_t(n) * kCalRecordSize;
      pieces[i].buf = buf + i * kCalRecordSize;
      pieces[i].size = kCalRecordSize;
    }
    // Records outside the file are not asked for.
    std::vector<File::ReadPiece> asked;
    std::vector<size_t> which;
    for (size_t i = 0; i < take; ++i) {
      const int32_t n = ns[from + i];
      if (n < 0 || n >= count_) {
        pieces[i].status = IoStatus::Code(kIoReadPastEnd);
      } else {
        asked.push_back(pieces[i]);
        which.push_back(i);
      }
    }
    (void)data_.ReadPiecesAt(asked);
    for (size_t k = 0; k < asked.size(); ++k) pieces[which[k]].status = asked[k].status;
    for (size_t i = 0; i < take; ++i) {
      const int32_t n = ns[from + i];
      const IoStatus& st = pieces[i].status;
      if (st.ok())
        DecodeRecord(static_cast<const uint8_t*>(pieces[i].buf), rec);
      else {
        NoteFailure(st);
        Report(st, [&] { return ReadLoc("RCR1-", tag_, int64_t(count_) - 1, n, true); });
        if (result.ok()) result = st;
      }
      if (!fn(n, st, rec)) return result;
      // A failure other than a record past the end (the drive went away)
      // ends the reading, told once: every record after it would fail
      // alike, each with a message of its own.
      if (!st.ok() && st.code != kIoReadPastEnd) return result;
    }
  }
  return result;
}

IoStatus CalSetReader::ReadRecordRuns(const std::vector<int32_t>& ns,
                                      const std::function<void(int32_t, const TEventRecord&)>& fn) {
  // Up to kRunGap records between two wanted ones are read along: reading
  // a few kilobytes more costs less than another read. A run is at most
  // kRunRecords long. The runs go to the file a batch at a time (up to
  // kBatchRecords records), many in one call (ReadPiecesAt): records lying
  // far apart (a few wanted among many, as in a large file) would otherwise
  // cost a call each.
  constexpr int32_t kRunGap = 8;
  constexpr int32_t kRunRecords = 256;
  constexpr int32_t kBatchRecords = 1024;  // 1 MB
  IoStatus result;
  if (ns.empty()) return result;
  if (const IoStatus fresh = Fresh(); !fresh.ok()) return fresh;
  if (count_ < 0 || ns.back() >= count_) {
    int32_t count = 0;
    (void)RecordCount(count);  // a failure shows below, record by record
  }
  const platform::TReadBlock block(size_t(kBatchRecords) * kCalRecordSize);
  struct Run {
    size_t From, To;  // ns[From..To]
    size_t At;        // where its first record lies in the block
    IoStatus Status;
  };
  std::vector<Run> runs;
  std::vector<File::ReadPiece> pieces;
  std::vector<size_t> pieceRun;  // the run of each piece
  TEventRecord rec;
  for (size_t i = 0; i < ns.size();) {
    runs.clear();
    pieces.clear();
    pieceRun.clear();
    size_t filled = 0;  // records of the block taken by this batch
    while (i < ns.size()) {
      size_t j = i;
      while (j + 1 < ns.size() && ns[j + 1] - ns[j] <= kRunGap && ns[j + 1] - ns[i] < kRunRecords) ++j;
      const int32_t first = ns[i], last = ns[j];
      const size_t records = size_t(last - first + 1);
      if (!runs.empty() && filled + records > size_t(kBatchRecords)) break;
      Run run{i, j, filled, IoStatus()};
      if (first >= 0 && last < count_) {
        pieceRun.push_back(runs.size());
        pieces.push_back({int64_t(first) * kCalRecordSize, block.data() + filled * kCalRecordSize,
                          records * kCalRecordSize, {}});
        filled += records;
      } else {
        run.Status = IoStatus::Code(kIoReadPastEnd);
      }
      runs.push_back(run);
      i = j + 1;
    }
    (void)data_.ReadPiecesAt(pieces);
    for (size_t p = 0; p < pieces.size(); ++p) {
      NoteFailure(pieces[p].status);
      runs[pieceRun[p]].Status = pieces[p].status;
    }
    for (const Run& run : runs) {
      for (size_t k = run.From; k <= run.To; ++k) {
        const int32_t n = ns[k];
        if (run.Status.ok()) {
          DecodeRecord(block.data() + (run.At + size_t(n - ns[run.From])) * kCalRecordSize, rec);
          fn(n, rec);
        } else {
          const IoStatus one = ReadRecord(n, rec);
          if (one.ok()) {
            fn(n, rec);
            continue;
          }
          if (result.ok()) result = one;
          // As in ReadRecords: only a record past the end is passed over.
          if (one.code != kIoReadPastEnd) return result;
        }
      }
    }
  }
  return result;
}

IoStatus CalSetReader::ForEachRecord(int32_t first, const std::function<bool(int32_t, const TEventRecord&)>& fn) {
  int32_t count = 0;
  IoStatus st = RecordCount(count);
  if (!st.ok()) {
    Report(st, [&] { return ReadLoc("RCR-", tag_, -1, first, true); });
    return st;
  }
  std::vector<uint8_t> buf(kScanChunkRecords * kCalRecordSize);
  TEventRecord rec;
  for (int32_t n = std::max(first, 0); n < count;) {
    const int32_t take = std::min<int32_t>(int32_t(kScanChunkRecords), count - n);
    size_t got = 0;
    st = data_.ReadAt(int64_t(n) * kCalRecordSize, buf.data(), size_t(take) * kCalRecordSize, &got);
    NoteFailure(st);
    const int32_t whole = int32_t(got / kCalRecordSize);
    for (int32_t i = 0; i < whole; ++i) {
      DecodeRecord(buf.data() + size_t(i) * kCalRecordSize, rec);
      if (!fn(n + i, rec)) return IoStatus::Ok();
    }
    if (!st.ok()) {
      // Shortened meanwhile (read past the end) or failed: what was read is
      // given; a failure is reported.
      if (st.code == kIoReadPastEnd) return IoStatus::Ok();
      Report(st, [&] { return ReadLoc("RCR1-", tag_, int64_t(count) - 1, n + whole, true); });
      return st;
    }
    n += take;
  }
  return IoStatus::Ok();
}

IoStatus CalSetReader::ReadIndexBlock(int block, TCalIndexRecord& rec, bool* pastEnd) {
  if (pastEnd) *pastEnd = false;
  if (!BlockInRange(block)) {
    rec = TCalIndexRecord{};
    return RefuseBlock(block, "RCIF-", tag_);
  }
  if (const IoStatus fresh = Fresh(); !fresh.ok()) {
    rec = TCalIndexRecord{};
    return fresh;
  }
  if (!index_.IsOpen()) {
    rec = TCalIndexRecord{};
    if (index_status_.ok() && pastEnd) *pastEnd = true;
    LastIOResult = index_status_.code;
    return index_status_;
  }
  if (!index_.IsOpen()) {
    rec = TCalIndexRecord{};
    if (index_status_.ok() && pastEnd) *pastEnd = true;
    LastIOResult = index_status_.code;
    return index_status_;
  }
  IoStatus st = ReadBlockFrom(index_, index_path_, block, rec, pastEnd, tag_, /*quiet=*/true);
  NoteFailure(st);
  if (stale_) {
    // A failure of the system through a .DAI opened before it (a drive that
    // dropped away and is back): read again through the files opened
    // afresh, and reported only then.
    if (const IoStatus fresh = Fresh(); !fresh.ok()) {
      rec = TCalIndexRecord{};
      return fresh;
    }
    if (!index_.IsOpen()) return ReadIndexBlock(block, rec, pastEnd);
    st = ReadBlockFrom(index_, index_path_, block, rec, pastEnd, tag_, /*quiet=*/true);
    NoteFailure(st);
  }
  if (!st.ok()) Report(st, [&] { return BlockLoc("RCIF-", tag_, block); });
  return st;
}

IoStatus CalSetReader::IndexBlockCount(int& blocks) {
  blocks = 0;
  if (const IoStatus fresh = Fresh(); !fresh.ok()) return fresh;
  if (!index_.IsOpen()) return index_status_;
  int64_t size = 0;
  const IoStatus st = index_.Size(size);
  NoteFailure(st);
  if (st.ok()) blocks = int((size + IndexBlockSize - 1) / IndexBlockSize);
  return st;
}

IoStatus CalSetReader::ReadEntry(File& file, const std::string& path, const char* prefix, int64_t offset,
                                 uint8_t* buf, size_t size, int32_t n) {
  IoStatus st;
  // A failure of the system through a file opened before it (a drive that
  // dropped away and is back) is read once more through the files opened
  // afresh.
  for (int attempt = 0; attempt < 2; ++attempt) {
    st = Fresh();
    if (st.ok() && offset < 0) st = IoStatus::Code(kIoReadPastEnd);
    if (st.ok() && !file.IsOpen()) st = file.Open(path, OpenMode::kRead);
    if (st.ok()) st = file.ReadAt(offset, buf, size);
    NoteFailure(st);
    if (!stale_) break;
  }
  Report(st, [&] { return Cut25(LocN(prefix, tag_, n)); });
  return st;
}

IoStatus CalSetReader::ReadQuick(int32_t n, TQuickRecord& quick) {
  std::array<uint8_t, TQuickRecord::kSize> buf{};
  const IoStatus st = ReadEntry(quick_, quick_path_, "RQR-", int64_t(n) * kQuickSize, buf.data(), buf.size(), n);
  if (st.ok()) DecodeRecord(buf.data(), quick);
  return st;
}

IoStatus CalSetReader::ReadKey(int32_t n, TCalKeyEntry& key) {
  std::array<uint8_t, TCalKeyEntry::kSize> buf{};
  const IoStatus st = ReadEntry(key_, key_path_, "RKR-", int64_t(n) * kKeySize, buf.data(), buf.size(), n);
  if (st.ok()) DecodeRecord(buf.data(), key);
  return st;
}

IoStatus HoldCalFilesOpen(std::string_view dafPath) {
  HeldNames& names = HeldNamesKnown();
  names.Clear();
  const IoStatus st = HeldSet().Open(dafPath, "HOLD");
  if (HeldSet().IsOpen()) {
    // The names the set was opened by and found as.
    names.data = {std::string(dafPath), HeldSet().DataPath()};
    names.index = {HeldSet().IndexPath()};
  }
  return st;
}

IoStatus CalRecordMarker::Write(std::string_view dafPath, int32_t n, const TEventRecord& rec, std::string_view tag) {
  if (n < 1 || n > kMaxCalRecordNum) {
    const IoStatus st = IoStatus::Code(kIoSeekError);
    Report(st, [&] { return Cut25(LocN("WCR-", tag, n)); });
    return st;
  }
  if (!data_.IsOpen() || path_ != dafPath) {
    Close();
    const std::string daf = ResolveDataPath(dafPath);
    const IoStatus st = OpenRecordFileRetrying(daf, data_, false);
    if (!st.ok()) {
      if (DriveFailed(st)) Report(st, [&] { return Cut25(LocN("WCR-", tag, n)); });
      else TellRecordFileClosed(daf, st);
      LastIOResult = st.code;
      return st;
    }
    path_ = std::string(dafPath);
  }
  TEventRecord written = rec;
  if (!Paths.RemoteDir.empty() && !State.InSecondDataDir && !State.CarryForwardActive) written.OfflineChanged = 1;
  const auto bytes = EncodeRecord(written);
  const IoStatus st = data_.WriteAt(int64_t(n) * kCalRecordSize, bytes.data(), bytes.size());
  if (!st.ok()) Report(st, [&] { return Cut25(LocN("WCR-", tag, n)); });
  // Files open on a drive that failed stay dead after it is back: the next
  // write opens them afresh.
  if (DriveFailed(st)) Close();
  LastIOResult = st.code;
  return st;
}

IoStatus CalRecordMarker::WriteWithQuick(std::string_view dafPath, int32_t n, const TEventRecord& rec,
                                         std::string_view tag) {
  TEventRecord whole = rec;
  std::copy(kEventEndMarker.begin(), kEventEndMarker.end(), whole.EndMarker.begin());
  IoStatus st = Write(dafPath, n, whole, tag);
  if (!st.ok()) return st;
  if (!quickAsked_) {
    const std::string daq = CalCompanionPath(ResolveDataPath(dafPath), "DAQ");
    // A missing .DAQ is not made here (the set's rebuild makes it); one that
    // cannot be opened is tried again at the next write.
    if (PathTaken(daq)) st = quick_.Open(daq, OpenMode::kReadWrite);
    quickAsked_ = st.ok();
  }
  if (st.ok() && quick_.IsOpen()) {
    TQuickRecord quickRec;
    EventToQuick(whole, quickRec);
    const auto quickBytes = EncodeRecord(quickRec);
    st = quick_.WriteAt(int64_t(n) * kQuickSize, quickBytes.data(), quickBytes.size());
    if (DriveFailed(st)) Close();
  }
  if (!st.ok()) Report(st, [&] { return Cut25(LocN("WQR-", tag, n)); });
  LastIOResult = st.code;
  return st;
}

void CalRecordMarker::Close() {
  if (data_.IsOpen()) (void)data_.Close();
  if (quick_.IsOpen()) (void)quick_.Close();
  path_.clear();
  quickAsked_ = false;
}

void ReleaseCalFiles() {
  HeldSet().Close();
  HeldNamesKnown().Clear();
}

bool CalFilesHeldOpen() { return HeldSet().IsOpen(); }

}  // namespace calvenor
