/*
 * Reads and writes the fixed-size records of a text database by number and derives from its path
 * the title, lock name and note names. The record and note routines open their file anew for each
 * call and keep no handle in between; no lock is taken here, so a caller that needs one takes it
 * under InfobaseLockName first. A new note name grows from InfobaseNoteKey through
 * NewInfobaseNoteName, while a stored one must pass IsInfobaseNoteName before InfobaseNotePath
 * builds a path that ReadInfobaseNote opens. The three globals are only defined here; the routines
 * work on their arguments.
 */
#include "office/ibase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/recordscan.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/findevent.h"
#include "events/moves.h"
#include "office/ibedit.h"
#include "platform/clipboard.h"
#include "platform/help.h"
#include "platform/keys.h"
#include "platform/printer.h"

namespace calvenor {

TInfobaseRecord InfobaseRec;
int32_t InfobaseRecNo = 0;
int32_t InfobaseItemIndex = 0;

namespace {

std::string FileNameOf(std::string_view path) { return std::string(PathName(path)); }

}  // namespace

// ---------------------------------------------------------------------------
// The record and its file

void ClearInfobaseRec(TInfobaseRecord& rec) {
  rec = TInfobaseRecord{};
  rec.ColumnWidths.fill(kInfobaseDefaultWidth);
}

// Record n starts at byte n * 2048, so record 3 is at 6144. Decoding waits until the read has
// succeeded, which keeps `rec` unchanged on a failure.
platform::IoStatus ReadInfobaseRecord(std::string_view path, int32_t n, TInfobaseRecord& rec) {
  if (n < 0) return platform::IoStatus::Code(platform::kIoSeekError);
  platform::File f;
  platform::IoStatus s = f.Open(path, platform::OpenMode::kRead);
  if (!s.ok()) return s;
  std::array<uint8_t, TInfobaseRecord::kSize> buf{};
  size_t got = 0;
  s = f.ReadAt(int64_t(n) * int64_t(TInfobaseRecord::kSize), buf.data(), buf.size(), &got);
  if (!s.ok()) return s;
  DecodeRecord(buf.data(), rec);
  return s;
}

// `reached` turns true only when the write succeeded and the close failed; it stays false after a
// plain success, so it is no substitute for the returned status.
platform::IoStatus WriteInfobaseRecord(std::string_view path, int32_t n, const TInfobaseRecord& rec, bool* reached) {
  if (reached != nullptr) *reached = false;
  if (n < 0) return platform::IoStatus::Code(platform::kIoSeekError);
  platform::File f;
  platform::IoStatus s = f.Open(path, platform::OpenMode::kReadWrite);
  if (!s.ok()) return s;
  const auto bytes = EncodeRecord(rec);
  s = f.WriteAt(int64_t(n) * int64_t(TInfobaseRecord::kSize), bytes.data(), bytes.size());
  // Closed explicitly to get the close's own status; a failed write still takes precedence over
  // it.
  const platform::IoStatus closed = f.Close();
  if (!s.ok()) return s;
  if (closed.ok()) return closed;
  if (reached != nullptr) *reached = true;
  // A close may report a write that the file server did not take: the
  // record counts as written when it reads back as written.
  TInfobaseRecord back;
  // Compares the encoded bytes, so one differing byte anywhere in the record lets the close's
  // failure stand.
  if (ReadInfobaseRecord(path, n, back).ok() && EncodeRecord(back) == bytes) return platform::IoStatus::Ok();
  return closed;
}

int32_t InfobaseRecordCount(std::string_view path) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, info).ok() || !info.exists) return 0;
  // The division drops an incomplete last record: 5000 bytes count as 2.
  return int32_t(info.size / int64_t(TInfobaseRecord::kSize));
}

TInfobaseFileKind InfobaseFileKind(std::string_view path) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, info).ok() || !info.exists || info.size == 0) return TInfobaseFileKind::kNew;
  // Only the header's size matters here: 2047 bytes are too short, 2048 a database. Whether the
  // size is a whole number of records is left to InfobaseDamage.
  return info.size < int64_t(TInfobaseRecord::kSize) ? TInfobaseFileKind::kTooShort : TInfobaseFileKind::kDatabase;
}

platform::IoStatus InfobaseFileStamp(std::string_view path, platform::FileId& stamp) {
  platform::File f;
  platform::IoStatus s = f.Open(path, platform::OpenMode::kRead);
  if (!s.ok()) return s;
  return f.Id(stamp);
}

std::string InfobaseTitle(std::string_view path) {
  const std::string name = FileNameOf(path);
  // Cuts four characters without looking at them; a name of four or fewer gives an empty title.
  return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

bool IsOfficeFileName(std::string_view path) {
  const std::string name = UpperCaseStr(FileNameOf(path));
  if (name.size() < 4) return false;
  const std::string ext = name.substr(name.size() - 4);
  return ext.rfind(".DA", 0) == 0 && ext != ".DAX";
}

// The cut comes after upper-casing and may reach into the extension: "ab.dax" gives "IB_AB.DAX".
// Databases whose names agree in the first 8 characters share one lock.
std::string InfobaseLockName(std::string_view path) {
  return "IB_" + UpperCaseStr(FileNameOf(path)).substr(0, 8);
}

// Record 57 of clients.dax gives "CL0057". Records 1234 and 12345 both give "CL1234", so the key
// alone is not unique; NewInfobaseNoteName settles that.
std::string InfobaseNoteKey(std::string_view path, int32_t n) {
  const std::string name = UpperCaseStr(FileNameOf(path));
  char digits[16];
  // The sign is dropped so that it takes none of the four digits.
  std::snprintf(digits, sizeof digits, "%04ld", long(n < 0 ? -n : n));
  return TrimStr(name.substr(0, 2) + std::string(digits).substr(0, 4));
}

std::string NewInfobaseNoteName(std::string_view path, int32_t n) {
  // Cut to 8 characters, the capacity of the record's NoteName.
  return UniqueNoteFileName(InfobaseNoteKey(path, n), 'I').substr(0, 8);
}

bool IsInfobaseNoteName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

std::string InfobaseNotePath(std::string_view name) { return InfobaseNotePath(Paths.NoteDir.view(), name); }

std::string InfobaseNotePath(std::string_view noteDir, std::string_view name) {
  if (!IsInfobaseNoteName(name)) return {};
  return platform::DataFilePath(std::string(noteDir), std::string(name) + ".DAI");
}

bool ReadInfobaseNote(std::string_view name, std::vector<std::string>& lines) {
  // Cleared first, so a failed read leaves no lines of an earlier note.
  lines.clear();
  const std::string path = InfobaseNotePath(name);
  if (path.empty()) return false;
  std::string content;
  if (!platform::ReadWholeFile(path, content).ok()) return false;
  lines = SplitTextLines(content);
  return true;
}

int InfobaseDamage(std::string_view path) {
  platform::File f;
  int64_t size = 0;
  if (!f.Open(path, platform::OpenMode::kRead).ok() || !f.Size(size).ok() || size == 0) return 0;
  constexpr int64_t kSize = int64_t(TInfobaseRecord::kSize);
  if (size % kSize != 0) return 2934;
  // The header and the last record: a file of other bytes in a database's
  // place almost never has every short string within its capacity.
  for (const int64_t n : {int64_t(0), size / kSize - 1}) {
    std::array<uint8_t, TInfobaseRecord::kSize> buf{};
    if (!f.ReadAt(n * kSize, buf.data(), buf.size()).ok() ||
        !ShortStringsWithinCapacity(DecodeRecord<TInfobaseRecord>(buf.data())))
      return 2945;
  }
  return 0;
}

}  // namespace calvenor
