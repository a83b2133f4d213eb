#include "core/calappend.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/calfiles.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/files.h"

namespace calvenor {

bool CalAppendTellsUnknown = true;

namespace {

using platform::File;
using platform::IoStatus;
using platform::OpenMode;

struct TUnknownAppend {
  std::string Daf;
  int32_t Num = 0;
  TEventRecord Rec;  // as it went out
  TLaterStep Step;   // of a command that changes a record after it (Done empty: none)
};

std::vector<TUnknownAppend>& UnknownAppends() {
  static std::vector<TUnknownAppend> appends;
  return appends;
}

enum class TLook { kThere, kNotThere, kUnknown };

// Record n of the set read without a word into `stored`: kNotThere past the
// end of the file; a failure to read it only means that it is not known.
TLook ReadQuietly(const std::string& daf, int32_t n, TEventRecord& stored) {
  File file;
  int64_t size = 0;
  if (!file.Open(daf, OpenMode::kRead).ok() || !file.Size(size).ok()) return TLook::kUnknown;
  if ((int64_t(n) + 1) * kCalRecordSize > size) return TLook::kNotThere;
  std::array<uint8_t, TEventRecord::kSize> bytes{};
  if (!file.ReadAt(int64_t(n) * kCalRecordSize, bytes.data(), bytes.size()).ok()) return TLook::kUnknown;
  (void)file.Close();  // opened for reading only
  DecodeRecord(bytes.data(), stored);
  return TLook::kThere;
}

// Record n of the set, read without a word: whether it holds `rec` (byte
// for byte but for the record-end marker and the offline mark, which the
// write adds; `stored` what it holds).
TLook LookForRecord(const std::string& daf, int32_t n, const TEventRecord& rec, TEventRecord& stored) {
  const TLook look = ReadQuietly(daf, n, stored);
  if (look != TLook::kThere) return look;
  TEventRecord expected = rec;
  expected.EndMarker = stored.EndMarker;
  expected.OfflineChanged = stored.OfflineChanged;
  return EncodeRecord(expected) == EncodeRecord(stored) ? TLook::kThere : TLook::kNotThere;
}

bool SameAppendedItem(TEventRecord a, TEventRecord b) {
  b.EndMarker = a.EndMarker;  // every record goes out with it
  for (TEventRecord* r : {&a, &b}) {
    r->HomeRecNum = 0;
    r->EntryDate = 0;
    r->EntryTime = 0;
    r->OfflineChanged = 0;
  }
  return EncodeRecord(a) == EncodeRecord(b);
}

// Record n written again with its key, quick record and index entry.
IoStatus CompleteRecord(const std::string& daf, int32_t n, const TEventRecord& rec, std::string_view tag) {
  IoStatus st = WriteCalRecordFrom(daf, n, rec, tag);
  if (st.ok()) st = WriteCalIndexEntryOf(daf, n, rec, tag);
  return st;
}

void Forget(const std::string& daf) {
  auto& all = UnknownAppends();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const TUnknownAppend& u) { return u.Daf == daf; }), all.end());
}

void TellUnknown(const std::string& daf) {
  if (!CalAppendTellsUnknown) return;
  ShowDialog(GetText(3139) + " " + std::string(PathName(daf)) + GetText(3140), 0, GetText(29));
}

// An earlier append that still cannot be settled: appending now could store
// its item twice.
IoStatus StillUnknown(const std::string& daf, std::string_view tag) {
  const IoStatus st = IoStatus::Code(platform::kIoDeviceNotReady);
  std::string where = "WCR-" + std::string(tag);
  if (where.size() > 25) where.resize(25);
  ReportIOError(st, where);
  LastIOResult = st.code;
  TellUnknown(daf);
  return st;
}

// The record of an earlier append, found in its file as `stored`, made
// whole; taken back when the command that appended it did not make its
// later step. `unknown` when the record of that step cannot be read.
IoStatus MakeWhole(const TUnknownAppend& earlier, const TEventRecord& stored, std::string_view tag, bool& unknown) {
  unknown = false;
  TEventRecord whole = stored;
  if (earlier.Step.Done) {
    TEventRecord changed;
    const TLook look = ReadQuietly(earlier.Step.Daf, earlier.Step.Num, changed);
    if (look == TLook::kUnknown) {
      unknown = true;
      return IoStatus::Code(platform::kIoDeviceNotReady);
    }
    if (look == TLook::kNotThere || !earlier.Step.Done(changed)) {
      ClearEventRecord(whole);
      whole.Deleted = 1;
      WriteTraceLine(TraceLine("Append-TakenBack", earlier.Daf, TraceSubject::kFile) + "  REC[" +
                     std::to_string(earlier.Num) + "]");
    } else {
      // The change may lack its key, quick record or index entry.
      const IoStatus st = CompleteRecord(earlier.Step.Daf, earlier.Step.Num, changed, tag);
      if (!st.ok()) return st;
    }
  }
  return CompleteRecord(earlier.Daf, earlier.Num, whole, tag);
}

}  // namespace

std::string HeldItemText(const TEventRecord& rec) {
  return "\"" + TrimStr(rec.Description[0].str()) + "\" " + TrimStr(FormatDate(rec.BeginDate, false, false));
}

IoStatus SettleEarlierAppend(const std::string& daf, TEventRecord& rec, std::string_view tag, int32_t& n,
                             bool& done) {
  done = false;
  auto& all = UnknownAppends();
  const auto it = std::find_if(all.begin(), all.end(), [&](const TUnknownAppend& u) { return u.Daf == daf; });
  if (it == all.end()) return IoStatus::Ok();
  const TUnknownAppend earlier = *it;
  TEventRecord stored;
  switch (LookForRecord(daf, earlier.Num, earlier.Rec, stored)) {
    case TLook::kNotThere:
      Forget(daf);
      return IoStatus::Ok();
    case TLook::kUnknown:
      return StillUnknown(daf, tag);
    case TLook::kThere:
      break;
  }
  if (SameAppendedItem(rec, earlier.Rec)) {
    // The same item again: where the earlier append stored it.
    rec.HomeRecNum = stored.HomeRecNum;
    rec.EntryDate = stored.EntryDate;
    rec.EntryTime = stored.EntryTime;
    n = earlier.Num;
    done = true;
    const IoStatus st = CompleteRecord(daf, n, rec, tag);
    if (st.ok()) {
      Forget(daf);
      WriteTraceLine(TraceLine("Append-Again", daf, TraceSubject::kFile) + "  REC[" + std::to_string(n) + "]");
    }
    return st;
  }
  // Another item: the earlier one is made whole first.
  bool unknown = false;
  const IoStatus st = MakeWhole(earlier, stored, tag, unknown);
  if (unknown) return StillUnknown(daf, tag);
  if (st.ok()) Forget(daf);
  return st;
}

IoStatus SettleFailedAppend(const std::string& daf, int32_t n, const TEventRecord& rec, std::string_view tag,
                            const IoStatus& failed) {
  TEventRecord stored;
  const TLook look = LookForRecord(daf, n, rec, stored);
  if (look == TLook::kNotThere) return failed;
  if (look == TLook::kThere && CompleteRecord(daf, n, rec, tag).ok()) {
    LastIOResult = 0;
    return IoStatus::Ok();
  }
  Forget(daf);
  UnknownAppends().push_back({daf, n, rec, TLaterStep{}});
  WriteTraceLine(TraceLine("Append-Unknown", daf, TraceSubject::kFile) + "  REC[" + std::to_string(n) + "]");
  TellUnknown(daf);
  return failed;
}

void NoteUnfinishedAppend(std::string_view dafPath, int32_t n, const TEventRecord& rec) {
  NoteUnfinishedAppend(dafPath, n, rec, TLaterStep{});
}

void NoteUnfinishedAppend(std::string_view dafPath, int32_t n, const TEventRecord& rec, TLaterStep step) {
  if (n < 1) return;
  const std::string daf = ResolveDataPath(dafPath);
  Forget(daf);
  step.Daf = ResolveDataPath(step.Daf);
  UnknownAppends().push_back({daf, n, rec, std::move(step)});
  WriteTraceLine(TraceLine("Append-Unfinished", daf, TraceSubject::kFile) + "  REC[" + std::to_string(n) + "]");
}

void NoteLaterStepOf(std::string_view dafPath, int32_t n, TLaterStep step) {
  const std::string daf = ResolveDataPath(dafPath);
  for (TUnknownAppend& u : UnknownAppends())
    if (u.Daf == daf && u.Num == n) {
      step.Daf = ResolveDataPath(step.Daf);
      u.Step = std::move(step);
    }
}

int SettleHeldAppends() {
  const std::vector<TUnknownAppend> held = UnknownAppends();
  for (const TUnknownAppend& earlier : held) {
    TEventRecord stored;
    const TLook look = LookForRecord(earlier.Daf, earlier.Num, earlier.Rec, stored);
    if (look == TLook::kUnknown) continue;
    bool unknown = false;
    if (look == TLook::kNotThere || MakeWhole(earlier, stored, "SHA", unknown).ok()) {
      WriteTraceLine(TraceLine(look == TLook::kThere ? "Append-Settled" : "Append-NotStored", earlier.Daf,
                               TraceSubject::kFile) +
                     "  REC[" + std::to_string(earlier.Num) + "]");
      Forget(earlier.Daf);
    }
  }
  return int(UnknownAppends().size());
}

std::vector<std::string> HeldAppendItems() {
  std::vector<std::string> items;
  for (const TUnknownAppend& u : UnknownAppends()) items.push_back(HeldItemText(u.Rec));
  return items;
}

bool UnknownAppendsHeld() { return !UnknownAppends().empty(); }

void ForgetUnknownAppendOf(std::string_view dafPath) { Forget(ResolveDataPath(dafPath)); }

bool TakeBackAppendedMove(std::string_view daf, int32_t first, int32_t count, std::string_view oldDaf, int32_t old,
                          const std::vector<TEventRecord>& oldRecords) {
  // The old records first: should the take-back fail after them, the item
  // stands twice until the command is done again, never nowhere. One that
  // still holds what was read (its change never reached the file) is left
  // as it is: on a full disk its write would fail with nothing to put back.
  for (size_t i = 0; i < oldRecords.size(); ++i) {
    const int32_t n = old + int32_t(i);
    TEventRecord now;
    if (LookForRecord(ResolveDataPath(oldDaf), n, oldRecords[i], now) == TLook::kThere) continue;
    if (!WriteRecordAt(oldDaf, n, oldRecords[i], "TBKM")) return false;
  }
  int32_t now = 0;
  if (first < 1 || !CalRecordCount(daf, now).ok() || now <= first || now > first + count) return false;
  if (!TakeBackCalRecords(daf, first)) return false;
  Forget(ResolveDataPath(daf));
  WriteTraceLine(TraceLine("TakeBackMove", std::string(daf), TraceSubject::kFile));
  return true;
}

void TakeBackFailedAppend(std::string_view dafPath, int32_t n, int32_t count, TLaterStep step) {
  if (n < 1) return;
  if (TakeBackAppendedMove(dafPath, n, count, {}, 0, {})) return;
  NoteLaterStepOf(dafPath, n, std::move(step));
  const std::string daf = ResolveDataPath(dafPath);
  const auto& all = UnknownAppends();
  if (std::any_of(all.begin(), all.end(), [&](const TUnknownAppend& u) { return u.Daf == daf && u.Num == n; }))
    TellUnknown(daf);
}

void ForgetUnknownAppends() { UnknownAppends().clear(); }

}  // namespace calvenor
