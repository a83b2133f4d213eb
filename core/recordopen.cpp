#include "core/recordopen.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/calfiles.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/rebuild.h"
#include "core/setswap.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"

namespace calvenor {

using platform::File;
using platform::IoStatus;
using platform::OpenMode;

namespace {

constexpr int kOpenRetries = 10;

}  // namespace

bool PathTaken(std::string_view path) {
  platform::FileInfo info;
  const IoStatus st = platform::GetFileInfo(path, info);
  return st.ok() ? info.exists : DriveFailed(st);
}

bool DriveFailed(const IoStatus& st) { return st.code == platform::kIoDeviceNotReady || st.sys_error == EIO; }

IoStatus MeasureFile(std::string_view path, int64_t& size) {
  size = 0;
  File file;
  IoStatus st = file.Open(path, OpenMode::kRead);
  if (!st.ok()) return st.code == platform::kIoFileNotFound || st.code == platform::kIoPathNotFound ? IoStatus::Ok() : st;
  st = file.Size(size);
  (void)file.Close();  // opened for reading only
  return st;
}

namespace {

// The record files whose writes are held, by path, with their record size.
std::map<std::string, int>& HeldFiles() {
  static std::map<std::string, int> held;
  return held;
}

// Whether record r of the open file holds nothing but zero bytes.
bool ZeroRecord(File& f, int64_t r, int recordSize) {
  std::string bytes(size_t(recordSize), '\1');
  return f.ReadAt(r * recordSize, bytes.data(), bytes.size()).ok() &&
         bytes.find_first_not_of('\0') == std::string::npos;
}

// The first record of the zero bytes the file ends in (its last record is
// all zero): found by halving, as the file may be gigabytes of them.
int64_t FirstZeroRecord(std::string_view path, int recordSize) {
  File f;
  int64_t size = 0;
  if (!f.Open(path, OpenMode::kRead).ok() || !f.Size(size).ok()) return 0;
  int64_t lo = 1, hi = size / recordSize - 1;  // hi is zero
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (ZeroRecord(f, mid, recordSize)) hi = mid;
    else lo = mid + 1;
  }
  return hi;
}

void TellDamage(const std::string& path, TRecordFileDamage damage, int recordSize) {
  static std::set<std::string> told;
  if (!told.insert(path).second) return;
  const std::string what = damage == TRecordFileDamage::kPartialRecord      ? GetText(2934)
                           : damage == TRecordFileDamage::kBadFirstRecord   ? GetText(2935)
                           : damage == TRecordFileDamage::kShorterThanIndex ? GetText(3095)
                           : damage == TRecordFileDamage::kZeroTail
                               ? GetText(3127) + std::to_string(FirstZeroRecord(path, recordSize)) + GetText(3128)
                               : GetText(2936);
  WriteTraceLine("Damaged \"" + path + "\"  " + what);
  Beep();
  ShowDialog(GetText(2932) + path + GetText(2933) + what + GetText(2937), 0, GetText(29));
}

// The most records the companions of a record file count; -1 when none
// tells (another kind of file, no companions).
int64_t IndexedRecords(std::string_view path, int recordSize) {
  struct Companion {
    const char* ext;
    int64_t entrySize;
  };
  std::vector<Companion> companions;
  if (recordSize == kCalRecordSize)
    companions = {{"DAE", int64_t(TCalKeyEntry::kSize)}, {"DAQ", int64_t(TQuickRecord::kSize)}};
  else if (recordSize == int(TCardRecord::kSize))
    companions = {{"DAI", int64_t(TCardIndexEntry::kSize)}};
  if (companions.empty() || platform::FileExists(SetSwapJournalPath(path))) return -1;
  int64_t most = -1;
  for (const Companion& c : companions) {
    platform::FileInfo info;
    if (platform::GetFileInfo(CalCompanionPath(path, c.ext), info).ok() && info.exists && info.is_regular)
      most = std::max(most, info.size / c.entrySize);
  }
  return most;
}

}  // namespace

TRecordFileDamage RecordFileDamage(std::string_view path, int recordSize) {
  File f;
  int64_t size = 0;
  if (recordSize <= 0 || !f.Open(path, OpenMode::kRead).ok() || !f.Size(size).ok())
    return TRecordFileDamage::kNone;  // a file that cannot be read is told by its readers
  // Record 0 is the file's header, which the next write puts back: a file
  // that holds no record beyond it while its companions count records was
  // emptied or cut. (Companions longer than a file that holds records are
  // left from a longer file and are built again from the records.)
  const int64_t indexed = IndexedRecords(path, recordSize);
  if (indexed > 1 && size / recordSize <= 1) return TRecordFileDamage::kShorterThanIndex;
  if (size == 0) return TRecordFileDamage::kNone;  // a new file, not yet written
  if (size % recordSize != 0) return TRecordFileDamage::kPartialRecord;
  const size_t m = kRecordEndMarker.size();
  std::string tail(m, '\0');
  const auto endsWell = [&](int64_t record) {
    return f.ReadAt((record + 1) * recordSize - int64_t(m), tail.data(), m).ok() && tail == kRecordEndMarker;
  };
  if (!endsWell(0)) return TRecordFileDamage::kBadFirstRecord;
  if (!endsWell(size / recordSize - 1)) {
    // A file made longer without records written into it (a sparse file, a
    // copy cut off at its allocation) ends in zero bytes, whole records of
    // them: that is what is wrong, not a last record cut short.
    return ZeroRecord(f, size / recordSize - 1, recordSize) ? TRecordFileDamage::kZeroTail
                                                            : TRecordFileDamage::kBadLastRecord;
  }
  return TRecordFileDamage::kNone;
}

bool HoldDamagedRecordFile(std::string_view path, int recordSize) {
  const TRecordFileDamage damage = RecordFileDamage(path, recordSize);
  if (damage == TRecordFileDamage::kNone) return false;
  HeldFiles()[std::string(path)] = recordSize;
  TellDamage(std::string(path), damage, recordSize);
  return true;
}

bool RecordFileWritesHeld(std::string_view path) {
  auto it = HeldFiles().find(std::string(path));
  if (it == HeldFiles().end()) return false;
  if (RecordFileDamage(path, it->second) != TRecordFileDamage::kNone) return true;
  HeldFiles().erase(it);  // repaired
  return false;
}

namespace {
// A named pipe, device or socket under the file's name: it does not become
// a file by waiting.
bool NoFileInItsPlace(platform::IoCause cause) {
  return cause == platform::IoCause::kNamedPipe || cause == platform::IoCause::kDevice ||
         cause == platform::IoCause::kSocket;
}
}  // namespace

IoStatus OpenRecordFileRetrying(std::string_view path, File& file, bool create, bool* created, bool* gaveUp) {
  if (created) *created = false;
  if (gaveUp) *gaveUp = false;
  if (!HeldFiles().empty() && RecordFileWritesHeld(path)) {
    const int recordSize = HeldFiles()[std::string(path)];
    TellDamage(std::string(path), RecordFileDamage(path, recordSize), recordSize);
    return IoStatus::Code(platform::kIoAccessDenied);
  }
  // Two rounds: a file that another station makes between the look and the
  // create is opened (with its retries) in the second.
  for (int round = 0; round < 2; ++round) {
    IoStatus st = file.Open(path, OpenMode::kReadWrite);
    if (st.ok() || DriveFailed(st)) return st;
    if (st.IsLink()) {
      // Never opened through a link, however often it is tried.
      if (gaveUp) *gaveUp = true;
      return st;
    }
    if (PathTaken(path)) {
      // A file that its permissions or a read-only file system refuse does
      // not open by waiting: the caller tells it at once.
      const platform::IoCause cause = platform::CauseOf(st);
      if (cause == platform::IoCause::kPermission || cause == platform::IoCause::kReadOnly ||
          NoFileInItsPlace(cause)) {
        if (gaveUp) *gaveUp = true;
        return st;
      }
      for (int attempt = 0; attempt < kOpenRetries; ++attempt) {
        Beep();
        Delay(1000);
        st = file.Open(path, OpenMode::kReadWrite);
        if (st.ok() || DriveFailed(st)) return st;
      }
      if (gaveUp) *gaveUp = true;
      return st;
    }
    if (!create) return st;
    st = file.Create(path);
    if (st.ok() && created) *created = true;
    if (st.code != platform::kIoFileExists) return st;
  }
  return IoStatus::Code(platform::kIoFileExists);
}

bool WriteRefusalStopsProgram = true;

bool TellWriteRefused(std::string_view path, const IoStatus& status) {
  const platform::IoCause cause = platform::CauseOf(status);
  if (cause != platform::IoCause::kPermission && cause != platform::IoCause::kReadOnly) return false;
  std::string owner;
  platform::FileInfo info;
  if (cause == platform::IoCause::kPermission && platform::GetFileInfo(path, info).ok() && info.exists)
    owner = platform::AccountName(info.owner);
  WriteTraceLine("WriteRefused \"" + std::string(path) + "\"  " + status.Describe() + (owner.empty() ? "" : "  owner=" + owner));
  Beep();
  ShowDialog(GetText(3088) + std::string(path) + (owner.empty() ? "" : GetText(3087) + owner) + ":\r" +
                 IOCauseText(cause) + ".\r\r" + (WriteRefusalStopsProgram ? GetText(3089) : GetText(3160)),
             0, GetText(29));
  return true;
}

void TellRecordFileClosed(std::string_view path, const IoStatus& status) {
  if (RecordFileWritesHeld(path)) return;  // told of its damage: the program goes on
  if (TellWriteRefused(path, status)) {
    // At the start nothing has been typed yet: the program stops. Later the
    // command that met the file fails, keeping what was typed, and works
    // again once this user may write the file.
    if (WriteRefusalStopsProgram) State.FatalStop = true;
    return;
  }
  if (const platform::IoCause cause = platform::CauseOf(status); NoFileInItsPlace(cause)) {
    WriteTraceLine("NoFileInPlace \"" + std::string(path) + "\"  " + status.Describe());
    Beep();
    ShowDialog(GetText(3088) + std::string(path) + ":\r" + IOCauseText(cause) + ".\r\r" + GetText(3150), 0, GetText(29));
    State.FatalStop = true;
    return;
  }
  if (!TellLinkedFile(path)) {
    Beep();
    ShowDialog(GetText(1901) + "\"" + std::string(path) + GetText(1902) + GetText(1903), 0, {}, {}, GetText(29), 3);
  }
  State.FatalStop = true;
}

bool TellLinkedFile(std::string_view path) {
  if (!platform::IsSymbolicLink(path)) return false;
  static std::set<std::string> told;
  if (told.insert(std::string(path)).second) {
    WriteTraceLine("LinkRefused \"" + std::string(path) + "\"");
    Beep();
    ShowDialog(GetText(2930) + std::string(path) + GetText(2931), 0, GetText(29));
  }
  return true;
}

IoStatus OpenRecordFileForWrite(std::string_view path, File& file, bool* created, bool* gaveUp) {
  bool closed = false;
  const IoStatus st = OpenRecordFileRetrying(path, file, true, created, &closed);
  if (gaveUp) *gaveUp = closed;
  if (closed) {
    TellRecordFileClosed(path, st);
    MakeWritable(path);
  }
  return st;
}

}  // namespace calvenor
