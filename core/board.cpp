/*
 * Stores messages, their archive and the in/out board as fixed-size records with a parallel index,
 * plus one text file per body or note and a line-based in/out log. Callers get a pair of paths
 * from BoardFiles or SelectBoardFiles and pass it to the read and write routines, which find
 * record n at n times the record size. A write puts the record down first and its index entry
 * second; to undo a half-finished save, call KeepBoardEntry before it and PutBackBoardEntry after
 * it. SignAllOut and the log routines take their own locks, while the record routines take none
 * and rely on the caller holding the one named by BoardLockOf.
 */
#include "core/board.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/recordopen.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/files.h"

namespace calvenor {

std::string InOutBoardIndexPath() { return platform::DataFilePath(Paths.DataDir.view(), kInOutBoardIndexFile); }

int SignAllOut() {
  Records.WorkstationInfo.BoardLockName = kInOutBoardLock;
  Lock(kInOutBoardLock, "SAO");
  // Without the lock another station may be changing the same entries, so nothing is read or
  // written, and 0 looks the same to the caller as nothing to mark.
  if (LockBusy != 0) return 0;

  const std::string dai = InOutBoardIndexPath();
  int marked = 0;
  if (platform::FileExists(dai)) {
    platform::File file;
    platform::IoStatus st = file.Open(dai, platform::OpenMode::kReadWrite);
    int64_t size = 0;
    if (st.ok()) st = file.Size(size);
    // The board holds 51 entries: read at once, each change written in place.
    std::vector<uint8_t> entries;
    if (st.ok()) {
      // Rounds down to whole entries: 155 bytes give 51 entries in 153 bytes, and the cut-off last
      // two bytes are neither read nor changed. An empty file gives no entries, and the read is
      // skipped.
      entries.resize(size_t(size / int64_t(TBoardIndexRecord::kSize)) * TBoardIndexRecord::kSize);
      if (!entries.empty()) st = file.ReadAt(0, entries.data(), entries.size());
    }
    const size_t count = entries.size() / TBoardIndexRecord::kSize;
    // Starts at 1 because entry 0 belongs to no employee.
    for (size_t n = 1; st.ok() && n < count; ++n) {
      uint8_t* at = entries.data() + n * TBoardIndexRecord::kSize;
      TBoardIndexRecord entry = DecodeRecord<TBoardIndexRecord>(at);
      // With Today at 100, an entry of day 99 is marked and one of day 100 or later is left alone.
      // A Day of 0 (no return day given) counts as earlier too. Skipping entries already marked
      // makes a second run on the same day write nothing.
      if (entry.Day >= State.Today || (entry.Flags & kBoardFlagNotSignedIn) != 0) continue;
      // Only bit 1 is added, so whether the employee is in survives: flags 1 become 3, flags 0
      // become 2.
      entry.Flags = uint8_t(entry.Flags | kBoardFlagNotSignedIn);
      EncodeRecord(entry, at);
      // Just the three bytes of this entry go out, entry 4 at offset 12. A failure ends the loop,
      // and entries written before it stay marked and counted.
      st = file.WriteAt(int64_t(n * TBoardIndexRecord::kSize), at, TBoardIndexRecord::kSize);
      if (!st.ok()) break;
      ++marked;
      if (TraceOn())
        WriteTraceLine("Signing All Out: " + State.CurrentUserInitials.str() + "  " + TraceDateText(State.Today) +
                       " : " + TraceTimeText(false) + "  indxDate=" + TraceDateText(entry.Day));
    }
    // The close can be where a write failure first shows, so its status counts, but it never
    // replaces an earlier error.
    const platform::IoStatus closed = file.Close();
    if (st.ok()) st = closed;
    if (!st.ok()) ReportIOError(st, "SAO");
  }

  Unlock(kInOutBoardLock);
  MakeWritable(dai);
  return marked;
}

// ---------------------------------------------------------------------------
// The board files

TBoardFiles BoardFiles(TBoardKind kind) {
  TBoardFiles f;
  f.Kind = kind;
  const char* stem = kind == TBoardKind::kInOut ? "LOCATE" : kind == TBoardKind::kArchive ? "MESSARC" : "MESSAGE";
  f.Daf = platform::DataFilePath(Paths.DataDir.view(), std::string(stem) + ".DAF");
  f.Dai = platform::DataFilePath(Paths.DataDir.view(), std::string(stem) + ".DAI");
  return f;
}

TBoardFiles SelectBoardFiles(bool inOut, bool archiveView) {
  // The in/out board has no archive, so archiveView has no effect here.
  if (inOut) return BoardFiles(TBoardKind::kInOut);
  return BoardFiles(archiveView ? TBoardKind::kArchive : TBoardKind::kMessages);
}

std::string_view BoardLockOf(const TBoardFiles& files) {
  // The archive shares the message board's lock, so one lock covers moving a message from one to
  // the other.
  return files.InOut() ? kInOutBoardLock : kMessageBoardLock;
}

std::string BoardTextPath(int32_t n, int which) {
  // The digit is made by adding to '0', so `which` has to stay a single digit; record 12 with 2
  // gives 12.DA2.
  return platform::DataFilePath(Paths.BulletinDir.view(), std::to_string(n) + ".DA" + char('0' + which));
}

bool ReadBoardText(int32_t n, int which, std::vector<std::string>& lines) {
  // Cleared before anything can fail, so a false result leaves no lines of a previously read text
  // behind.
  lines.clear();
  std::string content;
  const std::string path = BoardTextPath(n, which);
  if (!platform::FileExists(path) || !platform::ReadWholeFile(path, content).ok()) return false;
  lines = SplitTextLines(content);
  return true;
}

bool WriteBoardText(int32_t n, int which, const std::vector<std::string>& lines) {
  std::string content;
  // Each line gets its own line end, the last one too. With no lines at all the file is still
  // written, as an empty one; removing it takes DeleteBoardText.
  for (const std::string& l : lines) content += l + "\r\n";
  const std::string path = BoardTextPath(n, which);
  // A directory that cannot be made fails the write below.
  if (!platform::DirectoryExists(Paths.BulletinDir.view())) (void)platform::MakeDirectory(Paths.BulletinDir.view());
  const platform::IoStatus st = platform::ReplaceFile(path, content);
  MakeWritable(path);
  ReportIOError(st, "WBT-" + std::to_string(which));
  return st.ok();
}

void DeleteBoardText(int32_t n, int which) {
  const std::string path = BoardTextPath(n, which);
  if (!platform::FileExists(path)) return;
  // A text left behind would show under the next message of that number.
  const platform::IoStatus st = platform::DeleteFile(path);
  if (!st.ok()) ReportIOError(st, "DBT-" + std::to_string(which));
}

namespace {

// The entries of a board file as the file server has them (a new message is
// numbered by them); 0 for a missing file, -1 when it cannot be measured.
int32_t CountOf(const std::string& path, size_t size) {
  int64_t length = 0;
  if (!MeasureFile(path, length).ok()) return -1;
  // The division drops a cut-off record at the end: 1,300 bytes at 512 each count as 2. A new
  // record numbered by this count therefore lands on the incomplete one.
  return int32_t(length / int64_t(size));
}

TBoardPairState FileState(const std::string& path, size_t size) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, info).ok()) return TBoardPairState::kUnknown;
  if (!info.exists) return TBoardPairState::kMissing;
  // An empty file passes as sound, since 0 is a whole number of entries; 1,000 bytes at 512 each
  // do not.
  if (!info.is_regular || info.size % int64_t(size) != 0) return TBoardPairState::kBroken;
  return TBoardPairState::kSound;
}

// Opens an existing board file for writing, or creates a missing one. An
// existing file that cannot be opened is tried again ten times a second
// apart with a beep; then the user is told and the program stops.
platform::IoStatus OpenForWrite(const std::string& path, platform::File& file, bool retry) {
  platform::IoStatus st = file.Open(path, platform::OpenMode::kReadWrite);
  if (st.ok()) return st;
  if (!platform::FileExists(path)) {
    // With the data directory itself gone, the first error is returned and nothing is created, so
    // a lost drive does not look like a board that was never made.
    if (!platform::DirectoryExists(platform::FromOsPath(platform::ToOsPath(path).parent_path()))) return st;
    return file.OpenOrCreate(path);
  }
  // WriteBoardRecord asks for the retries on the .DAF; WriteBoardIndexEntry does not, and gets the
  // first error back at once.
  if (!retry) return st;
  for (int attempt = 0; attempt < 10 && !st.ok(); ++attempt) {
    Beep();
    CurrentLockWaitUi().Pause(1000);
    st = file.Open(path, platform::OpenMode::kReadWrite);
  }
  if (!st.ok()) {
    ShowDialog(GetText(1901) + '"' + path + GetText(1902) + GetText(1903), 0, GetText(29));
    // WriteBoardRecord checks this flag to return without reporting a failure the user has just
    // been told about.
    State.FatalStop = true;
  }
  return st;
}

// Writes `bytes` as entry n of a file of `size`-byte entries, first padding
// a shorter file with zero entries up to n, so the entry lands at n.
platform::IoStatus WriteEntryAt(platform::File& file, int32_t n, const uint8_t* bytes, size_t size) {
  int64_t length = 0;
  platform::IoStatus st = file.Size(length);
  if (!st.ok()) return st;
  const int64_t at = int64_t(n) * int64_t(size);
  // End of the last complete entry. For 1,300 bytes at 512 each this is 1,024; writing entry 4
  // (offset 2,048) then first fills 1,024 to 2,047 with zeros. When n lies within the file or
  // directly behind its last whole entry, no padding is needed.
  const int64_t whole = length / int64_t(size) * int64_t(size);
  if (whole < at) {
    // A cut-off entry at the end is overwritten by the padding.
    const std::vector<uint8_t> zeros(size_t(at - whole), 0);
    st = file.WriteAt(whole, zeros.data(), zeros.size());
    if (!st.ok()) return st;
  }
  return file.WriteAt(at, bytes, size);
}

std::string ReadLocation(std::string_view tag, int32_t count, int32_t n) {
  // Gives the last record number in the file and the one asked for: tag "X", 3 records and n = 5
  // read "RBR-X 2,5". A count of 0, passed when the size was never learned, shows as -1.
  return "RBR-" + std::string(tag.substr(0, 15)) + " " + std::to_string(count - 1) + "," + std::to_string(n);
}

}  // namespace

int32_t BoardRecordCount(const TBoardFiles& files) { return CountOf(files.Daf, TBoardRecord::kSize); }
int32_t BoardIndexCount(const TBoardFiles& files) { return CountOf(files.Dai, TBoardIndexRecord::kSize); }

TBoardPairState BoardPairState(const TBoardFiles& files) {
  const TBoardPairState daf = FileState(files.Daf, TBoardRecord::kSize);
  const TBoardPairState dai = FileState(files.Dai, TBoardIndexRecord::kSize);
  // Unknown wins: nothing is made anew while a file cannot be looked at.
  for (TBoardPairState s : {TBoardPairState::kUnknown, TBoardPairState::kBroken, TBoardPairState::kMissing})
    if (daf == s || dai == s) return s;
  return TBoardPairState::kSound;
}

TBoardRead ReadBoardRecord(const TBoardFiles& files, int32_t n, TBoardRecord& rec, std::string_view tag) {
  // Cleared first, so every result other than kOk leaves a blank record, after a read error as
  // well.
  rec = TBoardRecord{};
  // Measured from the file opened for the read (a network drive's client may
  // still hold an older size for the name).
  platform::File file;
  platform::IoStatus st = file.Open(files.Daf, platform::OpenMode::kRead);
  // A board that was never created is an ordinary case and gets no error report, unlike other open
  // failures.
  if (st.code == platform::kIoFileNotFound) return TBoardRead::kNotFound;
  int64_t length = 0;
  if (st.ok()) st = file.Size(length);
  if (!st.ok()) {
    ReportIOError(st, ReadLocation(tag, 0, n));
    return TBoardRead::kError;
  }
  const int32_t count = int32_t(length / int64_t(TBoardRecord::kSize));
  // Only whole records count: a file of 1,300 bytes holds records 0 and 1, and n = 2 is not found
  // although some of its bytes are there.
  if (n < 0 || n >= count) return TBoardRead::kNotFound;
  std::array<uint8_t, TBoardRecord::kSize> bytes{};
  st = file.ReadAt(int64_t(n) * int64_t(TBoardRecord::kSize), bytes.data(), bytes.size());
  (void)file.Close();  // read only: the read's status is what counts
  if (!st.ok()) {
    ReportIOError(st, ReadLocation(tag, count, n));
    return TBoardRead::kError;
  }
  rec = DecodeRecord<TBoardRecord>(bytes.data());
  return TBoardRead::kOk;
}

TBoardRead ReadBoardIndexEntry(const TBoardFiles& files, int32_t n, TBoardIndexRecord& entry) {
  // Works as ReadBoardRecord does on the .DAI, but a failure comes back as kError alone, with no
  // report made here.
  entry = TBoardIndexRecord{};
  platform::File file;
  platform::IoStatus st = file.Open(files.Dai, platform::OpenMode::kRead);
  if (st.code == platform::kIoFileNotFound) return TBoardRead::kNotFound;
  int64_t length = 0;
  if (st.ok()) st = file.Size(length);
  if (!st.ok()) return TBoardRead::kError;
  if (n < 0 || n >= int32_t(length / int64_t(TBoardIndexRecord::kSize))) return TBoardRead::kNotFound;
  std::array<uint8_t, TBoardIndexRecord::kSize> bytes{};
  st = file.ReadAt(int64_t(n) * int64_t(TBoardIndexRecord::kSize), bytes.data(), bytes.size());
  (void)file.Close();  // read only: the read's status is what counts
  if (!st.ok()) return TBoardRead::kError;
  entry = DecodeRecord<TBoardIndexRecord>(bytes.data());
  return TBoardRead::kOk;
}

TBoardIndexRecord BoardIndexEntryOf(const TBoardFiles& files, const TBoardRecord& rec, int flagsOverride) {
  TBoardIndexRecord entry;
  // SignAllOut compares this day with today, so for the in/out board it has to be the return day
  // and not the day the employee went out.
  entry.Day = files.InOut() ? rec.ReturnDay : rec.Day;
  // A negative override takes the flags from Status, which drops a not-signed-in mark the entry
  // held. To keep it, pass the full value: 3 for an employee who is in but not yet signed in
  // today.
  entry.Flags = flagsOverride >= 0 ? uint8_t(flagsOverride) : rec.Status;
  return entry;
}

bool WriteBoardIndexEntry(const TBoardFiles& files, int32_t n, const TBoardIndexRecord& entry, std::string_view tag) {
  if (n < 0) return false;
  platform::File file;
  platform::IoStatus st = OpenForWrite(files.Dai, file, false);
  if (st.ok()) {
    std::array<uint8_t, TBoardIndexRecord::kSize> bytes{};
    EncodeRecord(entry, bytes.data());
    st = WriteEntryAt(file, n, bytes.data(), bytes.size());
  }
  const platform::IoStatus closed = file.Close();
  if (st.ok()) st = closed;
  MakeWritable(files.Dai);
  if (!st.ok()) ReportIOError(st, "WBR-2-" + std::string(tag.substr(0, 15)));
  return st.ok();
}

bool WriteBoardRecord(const TBoardFiles& files, int32_t n, const TBoardRecord& rec, int flagsOverride,
                      std::string_view tag) {
  if (n < 0) return false;
  const std::string tagText(tag.substr(0, 15));
  platform::File file;
  platform::IoStatus st = OpenForWrite(files.Daf, file, true);
  // After the retries ran out the user already knows, so this returns before the report below and
  // leaves the index alone.
  if (!st.ok() && State.FatalStop) return false;
  if (st.ok()) {
    std::array<uint8_t, TBoardRecord::kSize> bytes{};
    EncodeRecord(rec, bytes.data());
    st = WriteEntryAt(file, n, bytes.data(), bytes.size());
  }
  const platform::IoStatus closed = file.Close();
  if (st.ok()) st = closed;
  MakeWritable(files.Daf);
  if (!st.ok()) {
    ReportIOError(st, "WBR-1-" + tagText);
    return false;
  }
  // Reached only once the record is written and closed. If the entry fails now, the new record is
  // already in the .DAF beside the old entry, and the false result is the caller's cue to call
  // PutBackBoardEntry.
  return WriteBoardIndexEntry(files, n, BoardIndexEntryOf(files, rec, flagsOverride), tagText);
}

namespace {

// Entry n of a file of `size`-byte entries and the file's length.
platform::IoStatus KeepEntry(const std::string& path, int32_t n, size_t size, int64_t& length,
                             std::vector<uint8_t>& bytes) {
  // The two results together tell three cases apart: length -1 is a missing file, a length with
  // empty bytes means n lies past the end, and a length with bytes is an entry that can be written
  // back.
  length = -1;
  bytes.clear();
  if (!platform::FileExists(path)) return platform::IoStatus::Ok();
  platform::File file;
  platform::IoStatus st = file.Open(path, platform::OpenMode::kRead);
  if (st.ok()) st = file.Size(length);
  // Entry n is kept only when it is there in full: at 512 bytes, entry 2 needs a length of at
  // least 1,536.
  if (st.ok() && (int64_t(n) + 1) * int64_t(size) <= length) {
    bytes.resize(size);
    st = file.ReadAt(int64_t(n) * int64_t(size), bytes.data(), size);
  }
  if (file.IsOpen()) (void)file.Close();  // read only: the read's status is what counts
  return st;
}

platform::IoStatus PutBackEntry(const std::string& path, int32_t n, size_t size, int64_t length,
                                const std::vector<uint8_t>& bytes) {
  // The file did not exist before the save, so one found now was created by it and goes away
  // whole.
  if (length < 0) return platform::FileExists(path) ? platform::DeleteFile(path) : platform::IoStatus::Ok();
  platform::File file;
  platform::IoStatus st = file.Open(path, platform::OpenMode::kReadWrite);
  if (st.ok() && !bytes.empty()) st = file.WriteAt(int64_t(n) * int64_t(size), bytes.data(), bytes.size());
  // Cuts off what the save added, padding included: with 1,024 bytes before, a save at n = 4 grew
  // the file to 2,560, and this brings it back to 1,024. The caller must hold the board's lock
  // from KeepBoardEntry on, or records appended by others would be cut as well.
  if (st.ok()) st = file.Resize(length);
  if (file.IsOpen()) {
    const platform::IoStatus closed = file.Close();
    if (st.ok()) st = closed;
  }
  return st;
}

}  // namespace

bool KeepBoardEntry(const TBoardFiles& files, int32_t n, TBoardEntryBefore& before) {
  platform::IoStatus st = KeepEntry(files.Daf, n, TBoardRecord::kSize, before.DafLength, before.Record);
  // Read only when the record was kept. After a false result `before` is incomplete and must not
  // be used to put anything back.
  if (st.ok()) st = KeepEntry(files.Dai, n, TBoardIndexRecord::kSize, before.DaiLength, before.Entry);
  if (!st.ok()) ReportIOError(st, "KBE-" + std::to_string(n));
  return st.ok();
}

bool PutBackBoardEntry(const TBoardFiles& files, int32_t n, const TBoardEntryBefore& before) {
  // `before` has to come from a successful KeepBoardEntry for the same files and n. A default one
  // has both lengths at -1, which means the files were missing, and both would be deleted.
  platform::IoStatus st = PutBackEntry(files.Daf, n, TBoardRecord::kSize, before.DafLength, before.Record);
  if (st.ok()) st = PutBackEntry(files.Dai, n, TBoardIndexRecord::kSize, before.DaiLength, before.Entry);
  if (!st.ok()) ReportIOError(st, "PBE-" + std::to_string(n));
  return st.ok();
}

int32_t ArchiveMessages(int32_t n, const TBoardRecord& rec, bool autoArchive) {
  int32_t m = -1;
  if (autoArchive) {
    const TBoardFiles archive = BoardFiles(TBoardKind::kArchive);
    // Records count from 0, so the number of records is also the number of the next one: with 3 in
    // the archive, the message becomes record 3. The caller's lock keeps another station from
    // picking the same number.
    m = std::max(BoardRecordCount(archive), 0);
    TBoardRecord copy = rec;
    // The message arrives marked deleted; without this reset the archived copy would be marked
    // deleted too. The change is made on a copy, so the caller's record keeps its mark.
    copy.Status = 0;
    // Starts at 1 because employee slots run from 1 to 50; element 0 is copied as it is.
    for (size_t j = 1; j < copy.ReadStatus.size(); ++j) copy.ReadStatus[j] = 0;
    // The body goes first: an archive record never points at another
    // message's old body.
    const std::string body = BoardTextPath(n, 0);
    if (platform::FileExists(body)) {
      const platform::IoStatus copied = platform::CopyFileAtomic(body, BoardTextPath(m, 2));
      if (!copied.ok()) {
        // Not archived; the message's body stays where it is.
        ReportIOError(copied, "ARCH-B");
        return -1;
      }
    } else {
      // A message without a body may get a number for which an old .DA2 file still lies on disk;
      // that text would then appear as its body.
      DeleteBoardText(m, 2);
    }
    if (!WriteBoardRecord(archive, m, copy, 0, "ARCH")) m = -1;
  }
  // Without autoArchive this is the only step, and -1 is returned.
  DeleteBoardText(n, 0);
  return m;
}

// ---------------------------------------------------------------------------
// The in/out log

std::string InOutLogPath(std::string_view employeeInitials) {
  // With a single log for everybody the initials play no part in the name; they still appear in
  // the lines themselves.
  if (MainConfig.InOutLogSingle != 0) return platform::DataFilePath(Paths.DataDir.view(), "INOUT.DAF");
  return platform::DataFilePath(Paths.DataDir.view(),
                                "INOUT" + UpperCaseStr(platform::SafeNamePart(employeeInitials)) + ".DAF");
}

namespace {

std::string NumericDate(int32_t day) {
  return FormatNumericDate(day);
}

}  // namespace

std::string InOutLogShortLine(char kind, const TBoardRecord& rec, int32_t today, int hhmm, std::string_view actor) {
  // The stamp comes from the arguments, not from the record's Day and Time, because this line logs
  // the moment of the action. InOutLogLongText uses the record's own values instead.
  std::string line = PadStr(TrimStr(NumericDate(today)), -9) + PadStr(FormatTime(hhmm, true, true, false), -7) +
                     PadStr(rec.Initials.view(), -5) + "    " + GetText(kind == 'I' ? 1486 : 1487);
  // Compared exactly, case included; the note in brackets appears only when someone acts for
  // another employee.
  if (actor != rec.Initials.view()) line += " (" + GetText(1488) + " " + std::string(actor) + ")";
  return line;
}

std::string InOutLogLongText(const TBoardRecord& rec, const std::vector<std::string>& noteLines) {
  const std::string ret = TrimStr(NumericDate(rec.ReturnDay)) + ", " + FormatTime(rec.ReturnTime, true, true, false);
  std::string text = PadStr(TrimStr(NumericDate(rec.Day)), -9) + PadStr(FormatTime(rec.Time, true, true, false), -7) +
                     PadStr(rec.Initials.view(), -5) + "    " + GetText(1487) + "    " + GetText(1392) + ": " +
                     PadStr(ret, 17);
  if (rec.EnteredBy.view() != rec.Initials.view()) text += " (" + GetText(1447) + " " + rec.EnteredBy.str() + ")";
  // The line end goes in front of each note line, so the text ends without one; AppendInOutLog
  // adds the last.
  for (const std::string& l : noteLines) text += "\r\n    " + l;
  return text;
}

namespace {

// Cuts the log at `path` back to `length` bytes when it holds `line` right
// behind them (a line whose append failed); a log that holds anything else
// there is left as it is.
platform::IoStatus CutLogBack(const std::string& path, int64_t length, std::string_view line) {
  platform::File file;
  platform::IoStatus st = file.Open(path, platform::OpenMode::kReadWrite);
  int64_t size = 0;
  if (st.ok()) st = file.Size(size);
  // The size must match to the byte: with a length of 200 and a line of 42 bytes, only a log of
  // 242 bytes is looked at further. If another line has been added since, cutting would lose it,
  // so nothing is done and no error results.
  if (st.ok() && size == length + int64_t(line.size())) {
    std::string tail(line.size(), '\0');
    st = file.ReadAt(length, tail.data(), tail.size());
    if (st.ok() && tail == line) st = file.Resize(length);
  }
  if (file.IsOpen()) {
    const platform::IoStatus closed = file.Close();
    if (st.ok()) st = closed;
  }
  return st;
}

}  // namespace

bool TakeBackInOutLogLine(std::string_view employeeInitials, int64_t length, std::string_view text) {
  ScopedLocks lock;
  if (!lock.Take(kInOutLogLock, "BBSSI")) return false;
  const std::string path = InOutLogPath(employeeInitials);
  // With no log there is no line to remove, so this counts as success.
  if (!platform::FileExists(path)) return true;
  // `text` must be the same as the one given to AppendInOutLog, without its line end, since the
  // bytes in the file are compared with it.
  const platform::IoStatus st = CutLogBack(path, length, std::string(text) + "\r\n");
  ReportIOError(st, "BBSSI-LOG");
  return st.ok();
}

bool AppendInOutLog(std::string_view employeeInitials, std::string_view text, int64_t* takeBackAt) {
  // Set before any return, so a caller can read it whatever the outcome; 0 or more means a line is
  // still to be taken back.
  if (takeBackAt != nullptr) *takeBackAt = -1;
  if (MainConfig.InOutLog == 0) return true;
  // A lock the user gave up on while another station holds it means no
  // line; a lock file that could not be written is a failure (reported).
  platform::IoStatus lockFailure;
  Lock(kInOutLogLock, "BBSSI", lockFailure);
  if (LockBusy != 0) return lockFailure.ok();
  // Declared only after the lock is known to be held, so a lock not obtained is never released. It
  // unlocks on the way out of the function, which keeps the lock in place while a failed line is
  // taken back.
  struct Release {
    ~Release() { Unlock(kInOutLogLock); }
  } release;
  const std::string path = InOutLogPath(employeeInitials);
  // Has to be asked before the log is opened for appending; afterwards the answer would no longer
  // tell whether this call created it.
  const bool existed = platform::FileExists(path);
  platform::File file;
  platform::IoStatus st = file.OpenAppend(path);
  int64_t length = 0;
  // The length before the append is the point a failed line is cut back to.
  if (st.ok()) st = file.Size(length);
  bool appended = false;
  if (st.ok()) {
    // Set before the result is known, because a failed append may still have put bytes into the
    // file. When the open or the size query fails, it stays false and the log is not touched
    // again.
    appended = true;
    st = file.Append(std::string(text) + "\r\n");
  }
  if (file.IsOpen()) {
    const platform::IoStatus closed = file.Close();
    if (st.ok()) st = closed;
  }
  MakeWritable(path);
  ReportIOError(st, "BBSSI-LOG");
  // The file is closed by now, so it can be opened again or deleted. A log this call created is
  // removed whole; one that was there before is only cut back.
  if (!st.ok() && appended) {
    // A line that may have gone out in part is taken back: the entry it
    // logs is not saved, and saving it again writes the line once.
    const platform::IoStatus back = !existed && length == 0 ? platform::DeleteFile(path)
                                                           : CutLogBack(path, length, std::string(text) + "\r\n");
    if (!back.ok()) {
      ReportIOError(back, "BBSSI-LOG");
      // The caller can pass this length and the same text to TakeBackInOutLogLine later.
      if (takeBackAt != nullptr) *takeBackAt = length;
    }
  }
  return st.ok();
}

bool WriteInOutLogLine(char kind, const TBoardRecord& rec) {
  return AppendInOutLog(rec.Initials.view(),
                        InOutLogShortLine(kind, rec, State.Today, LocalTimeHHMM(), State.CurrentUserInitials.view()));
}

// ---------------------------------------------------------------------------
// Matching

bool IsBoardRecipient(const TBoardRecord& rec, std::string_view initials) {
  // Only the first slot decides this: when it is empty, the message is for everybody, whatever the
  // other slots hold.
  if (rec.Recipients[0].empty()) return true;
  for (const auto& r : rec.Recipients)
    if (r.view() == initials) return true;
  return false;
}

bool BoardEntryMatches(const TBoardRecord& rec, int32_t n, std::string_view search, bool archiveView) {
  if (search.empty()) return true;
  // Only the record's side is upper-cased, so a search with small letters would find nothing.
  if (UpperCaseStr(rec.Text.view()).find(search) != std::string::npos) return true;
  const std::string joined =
      rec.Initials.str() + FormatDate(rec.Day, false, false) + FormatTime(rec.Time, true, true, false);
  // The three parts are joined without a separator, so a search can run from the initials straight
  // into the date.
  if (UpperCaseStr(joined).find(search) != std::string::npos) return true;
  std::vector<std::string> lines;
  // The body is opened last, and only when the record itself gave no match, which saves a file
  // read for many entries. archiveView must fit the board `rec` came from, because n is a number
  // in that board. A missing or unreadable body is no match.
  if (!ReadBoardText(n, archiveView ? 2 : 0, lines)) return false;
  // Lines are searched one at a time and only in their first 254 bytes, so a phrase that runs
  // across a line break or past that limit is not found.
  for (const std::string& l : lines)
    if (UpperCaseStr(l.substr(0, 254)).find(search) != std::string::npos) return true;
  return false;
}

}  // namespace calvenor
