#include "events/writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/accounts.h"
#include "core/calappend.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/recordopen.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/billing.h"
#include "events/categories.h"
#include "events/eventtypes.h"
#include "events/lockwait.h"
#include "events/notices.h"
#include "events/recur.h"
#include "platform/files.h"

namespace calvenor {

TWriterState WriterState;

bool SamePath(std::string_view a, std::string_view b) { return UpperCaseStr(a) == UpperCaseStr(b); }

bool InSecondDirectory() { return !Paths.RemoteDir.empty() && !State.InSecondDataDir; }

std::string NotSavedMessage(const std::string& holder) {
  std::string text = GetText(1904);
  if (!holder.empty()) text += " (" + holder + ")";
  return text + "." + GetText(1905);
}

// The locks a write needs besides the event lock are waited for a bounded
// time: the event lock is held meanwhile.
bool TakeBounded(std::string_view name, std::string_view purpose) { return LockWithin(name, purpose); }

namespace {

using platform::IoStatus;

// CalRecNum of a write that writes no record.
constexpr int32_t kSkipMark = -888;

// What a step of the write left: whether it did its part, and the record as
// it left it (the item as written; after a one-time copy of an occurrence the
// series as it gave the day up, or in a zip the copy; after a failure the
// record as far as the step came with it).
struct TRecordStep {
  bool Ok = false;
  TEventRecord Record;
};

TRecordStep WriteItemRecord(const TEventRecord& item, int32_t day);

TEventRecord g_stash;
bool g_stashHeld = false;

// The card routines work on the project set while a posting runs, whatever
// set the screens have bound, and go back to it afterwards.
class ProjectSetBound : ScopedRestore<std::string> {
 public:
  ProjectSetBound() : ScopedRestore(Cards.BoundSet, std::string(CardSetBase(kProjectCards))) {}
};

// Sets one index slot to the given values (the writes whose slot does not
// follow from the record: a reminder lead of 0).
bool WriteIndexSlot(std::string_view dafPath, int32_t n, int16_t start, uint8_t span, uint8_t lead,
                    std::string_view tag) {
  const std::string dai = CalCompanionPath(dafPath, "DAI");
  const int b = CalIndexBlock(n);
  TCalIndexRecord block;
  if (!ReadCalIndexInto(dai, b, block, tag).ok()) return false;
  const size_t slot = size_t(CalIndexSlot(n));
  block.StartDays[slot] = start;
  block.Spans[slot] = span;
  block.RemindLeads[slot] = lead;
  return WriteCalIndexFrom(dai, b, block, tag).ok();
}

// Appends `rec` to the set; its number in `n`.
bool AppendRecord(std::string_view dafPath, const TEventRecord& rec, std::string_view tag, int32_t& n) {
  return AppendCalRecordFrom(dafPath, rec, tag, n).ok();
}

// The number the next appended record of the set gets (the header comes
// first in a set without records).
int32_t NextRecordNumber(std::string_view dafPath) {
  int32_t count = 0;
  static_cast<void>(CalRecordCount(dafPath, count));  // a set that cannot be measured starts anew
  return count == 0 ? 1 : count;
}

// An occurrence of a recurring event made a one-time item of its own on
// `day` (the selected day).
void MakeOccurrence(TEventRecord& rec, int day) {
  if (rec.Recurring == 0) return;
  const int days = std::max<int>(rec.DaysInEvent, 1);
  rec.Recurring = 0;
  rec.BeginDate = int16_t(day);
  rec.EndDate = int16_t(day + days - 1);
}

// The item entered now by `user`.
void Restamp(TEventRecord& rec, const ShortString<3>& user, int today) {
  rec.Owner = user;
  rec.EntryDate = int16_t(today);
  rec.EntryTime = int16_t(LocalTimeHHMM());
}

// The second record of a long note: the item's record with the second
// halves of its description lines.
TEventRecord CompanionOf(const TEventRecord& first) {
  TEventRecord second = first;
  second.Description = WriterState.CompanionLines;
  second.BillMark = '2';
  return second;
}

// A long note of the log written with its second record.
bool WritesCompanion(const TEventRecord& rec, bool hasCompanion, bool logMode) {
  return hasCompanion && logMode && IsEventType(rec, etLongNote);
}

// Appends a long note and its companion one after the other (the
// caller holds the set's lock, so nothing comes between them).
bool AppendPair(std::string_view dafPath, const TEventRecord& first, int32_t& n) {
  if (!AppendRecord(dafPath, first, "WC6", n)) return false;
  int32_t m = 0;
  if (!AppendRecord(dafPath, CompanionOf(first), "WC6c", m)) {
    // The first record stays; the save done again writes it there.
    NoteUnfinishedAppend(dafPath, n, first);
    return false;
  }
  return m == n + 1;
}

// Marks record n of a set deleted: `rec` written with Deleted set, its index
// slot given `rec`'s start day and span and no reminder.
bool MarkOldCopy(std::string_view dafPath, int32_t n, TEventRecord rec, std::string_view tag) {
  rec.Deleted = 1;
  if (!WriteCalRecordFrom(dafPath, n, rec, tag).ok()) return false;
  return WriteIndexSlot(dafPath, n, rec.BeginDate, IndexSpan(rec), 0, tag);
}

// Reads record n of a set into `rec`.
bool PeekRecord(std::string_view dafPath, int32_t n, TEventRecord& rec) { return ReadRecordAt(dafPath, n, "WCPK", rec); }

// Whether record n of a set holds the item a save of this editor wrote
// there as `written`: a whole record, not deleted, of the same owner and
// entry stamp (the rest may have been changed by the user since, before he
// saved again). Looked at in the file itself; a failure to read it is not
// reported: it only means the answer is not known. Record n is the one the
// write went to, so another item there is one stored since by another
// station, which has its own owner or entry stamp.
enum class TStoredLook { kThere, kNotThere, kUnknown };
TStoredLook LookForStoredItem(std::string_view dafPath, int32_t n, const TEventRecord& written) {
  const std::string daf = ResolveDataPath(dafPath);
  int64_t size = 0;
  if (n < 1 || !MeasureFile(daf, size).ok()) return TStoredLook::kUnknown;
  if ((int64_t(n) + 1) * kCalRecordSize > size) return TStoredLook::kNotThere;
  platform::File file;
  std::array<uint8_t, TEventRecord::kSize> bytes{};
  if (!file.Open(daf, platform::OpenMode::kRead).ok() ||
      !file.ReadAt(int64_t(n) * kCalRecordSize, bytes.data(), bytes.size()).ok())
    return TStoredLook::kUnknown;
  (void)file.Close();  // opened for reading only
  TEventRecord stored;
  DecodeRecord(bytes.data(), stored);
  const bool ours = HasEndMarker(stored) && stored.Deleted == 0 && stored.Owner == written.Owner &&
                    stored.EntryDate == written.EntryDate && stored.EntryTime == written.EntryTime;
  return ours ? TStoredLook::kThere : TStoredLook::kNotThere;
}

// Writes the new item `item` where an earlier save stored it, as
// record n of the set `dafPath`, keeping the stamp it was stored with: in
// place, with its index entry, key and quick record; a log item whose date
// was changed to another month since goes to that month's log and the
// earlier copy is marked deleted. For the write it counts as an item
// loaded from that record; it is new again afterwards (its postings are
// those of a new item).
TRecordStep AppendInPlaceOf(std::string_view dafPath, int32_t n, int16_t entryDate, int16_t entryTime,
                            const TEventRecord& item, int32_t day) {
  TWriterState& S = WriterState;
  ScopedRestore<bool> notNew(State.NewItem, false);
  ScopedRestore<FileSlot> loadedFrom(Paths.EditEventPath, FileSlot(dafPath));
  S.EditRecNum = S.CalRecNum = n;
  S.SavedEntryDate = entryDate;
  S.SavedEntryTime = entryTime;
  S.SavedHomeRecNum = n;
  return WriteItemRecord(item, day);
}

void TellUnknownOutcome() { ShowDialog(GetText(3129), 0, GetText(29)); }

// The boxes and money state of a zip made directly from a screen: as the
// editor would show the item fresh.
void PrepareDirectZipBoxes(const TEventRecord& rec) {
  EditorBoxes = TEditorBoxes{};
  EditorBoxes.EventType = std::string(EventTypeNameText(etTime));
  EditorBoxes.Project = rec.ProjectNum.str();
  std::string people;
  for (const auto& e : rec.Employees) {
    if (e.empty()) continue;
    if (!people.empty()) people += ",";
    people += e.str();
  }
  EditorBoxes.People = people;
  EditorBoxes.Category = rec.Category.str();
  EditorBoxes.Description1 = rec.Description[0].str();
  EditorBoxes.BeginDay = rec.BeginDate;
  EditorBoxes.EndDay = rec.EndDate;
  EditorBoxes.TaxRateVisible = MainConfig.TaxRate.value() != 0;
  const bool reapply = Billing.CategoryReapply;
  Billing = TBillingState{};
  Billing.RoundHours = true;
  Billing.CategoryReapply = reapply;
}

// The log copy of a zipped item, with its hours, amount and tax computed as
// the editor computes them for a type-9 log entry.
TEventRecord BuildLogCopy(TEventRecord copy, bool oneTimeCopy) {
  TWriterState& S = WriterState;
  TEditorBoxes& b = EditorBoxes;
  copy.EventType = EventTypeLetter(etTime);
  copy.RemindDate = 0;
  copy.EndDate = std::max(copy.EndDate, copy.BeginDate);
  if (oneTimeCopy) copy.EndDate = int16_t(std::min<int>(copy.EndDate, copy.BeginDate + 1));
  copy.Deleted = 0;
  copy.Recurring = 0;
  copy.Glyph.clear();
  copy.ItemFlags = uint8_t(copy.ItemFlags & ~ifZipped);

  // The editor's money routines work on its boxes in log mode.
  ScopedRestore logMode(State.LogMode, true);
  if (!copy.Category.empty()) ApplyCategory(TrimStr(copy.Category.view()), 0);
  if (copy.ProjectNum.empty() && !TrimStr(b.BeginTime).empty() && !TrimStr(b.EndTime).empty()) {
    ComputeHours();
    copy.Hours = BoxValue(b.Hours);
  }
  ComputeAmount();
  b.Amount = TrimStr(b.Amount);
  if (!b.Amount.empty()) copy.Amount = BoxValue(b.Amount);
  if (MainConfig.TaxRate.value() != 0) {
    b.TaxRate = FormatReal(2, MainConfig.TaxRate.value());
    ComputeTax();
    copy.TaxRate = MainConfig.TaxRate;
    copy.Tax = BoxValue(b.Tax);
  }
  // The copy is a time entry of the item's project: the card's billing terms
  // mark it as they mark a time entry typed into the log (a retainer, a
  // contingent percent or a fixed fee bills it that way, not by its
  // amount), and only an entry still to be billed moves the card's totals.
  if (Billing.ProjectLoaded && copy.BillMark == '-') copy.BillMark = CardBillingMark(Records.CardRec, 9, Switches.CardExtraIsCustomer);
  S.NewPostedAmount = copy.BillMark == '-' ? copy.Amount.value() + copy.Tax.value() : 0;
  ComputeHours();
  copy.Hours = BoxValue(b.Hours);
  copy.Rate = BoxValue(b.Rate);
  copy.ColorLetter = 0;
  copy.Payee = std::string_view(WriterState.ZipLinkKey).substr(0, 25);
  return copy;
}

// The entry of a write as the project and account postings see it.
bool PostsToProject(const TEventRecord& p, bool appended) {
  const TWriterState& S = WriterState;
  if (!(State.LogMode || S.ZipMode)) return false;
  const bool card = (!p.ProjectNum.empty() && IsCardNumber(Cards.CurrentCardNum)) || S.PostedCardNum > 0;
  if (!card) return false;
  return State.ImportRunning || (!Switches.BillUnbilledOnly && (S.EditRecNum > 0 || appended));
}

// The postings of a written item `posted`: the amount as loaded taken off
// and the new one put on, on its card and on its accounts. A zip keeps the
// new card amount the caller set; a new copy (clone, zip) has nothing on
// the accounts yet.
void PostWrittenAmounts(const TEventRecord& posted, bool toProject, bool toAccounts, bool zip, bool newCopy) {
  TWriterState& S = WriterState;
  const double noted = S.OldPostedAmount;
  const bool payment = IsEventType(posted, etPayment);
  double old = noted;
  if (payment) old = -old;
  if (S.LoadedBillMark != '-') old = 0;
  if (!zip) {
    S.NewPostedAmount = posted.Amount.value() + posted.Tax.value();
    if (payment) S.NewPostedAmount = -S.NewPostedAmount;
    if (posted.BillMark != '-') S.NewPostedAmount = 0;
  }
  if (toProject) {
    S.OldPostedAmount = old;
    PostProjectTime(posted);
  }
  S.OldPostedAmount = noted;
  S.NewPostedAmount = posted.Amount.value();
  if (toAccounts) {
    // Old and new amounts on one basis, without tax as the new one is.
    double oldAccount = noted;
    const bool chequeOut = IsEventType(posted, etCheque) && posted.GL1Sign == "-";
    if (!chequeOut) oldAccount -= S.OldTax;
    if (posted.GL1Sign == "-" && !IsEventType(posted, etCheque)) oldAccount = -oldAccount;
    if (newCopy) oldAccount = 0;
    S.OldPostedAmount = oldAccount;
    PostAccountEntry(posted);
    S.OldPostedAmount = noted;
  }
}

// The cards a project posting of `entry` reads, each with the id it is
// named by, looked at before anything is written: the message that the item
// was not saved when one of them is not in the card file (which card, and
// why), empty otherwise. A card outside the file (the file was cut, or cards
// were omitted at another workstation since the item was opened) would
// otherwise miss its posting while the item is saved. A card file that does
// not answer for the moment refuses nothing here: the item is saved and its
// posting waits for the file, as a posting the drive did not take does.
std::string UnreadablePostingCard(const TEventRecord& entry) {
  const TWriterState& S = WriterState;
  std::vector<std::pair<int32_t, std::string>> cards;
  if (S.PostedCardNum > 0 && !S.CloneMode && !S.ZipMode) cards.emplace_back(S.PostedCardNum, S.PostedCardId);
  if (IsCardNumber(Cards.CurrentCardNum)) cards.emplace_back(Cards.CurrentCardNum, TrimStr(entry.ProjectNum.view()));
  ProjectSetBound bound;
  for (const auto& [num, id] : cards) {
    TCardRecord card;
    const IoStatus st = LookAtCard(num, card);
    if (st.code != platform::kIoReadPastEnd) continue;
    WriteTraceLine("PostUnreadable " + std::to_string(num) + " " + id + " " + st.Describe() + " " + TraceTail());
    const std::string name = id.empty() ? std::to_string(num) : id;
    return GetText(3147) + " " + name + ": " + GetText(3149) + "." + GetText(3148);
  }
  return {};
}

void TraceSkipped(std::string_view what, int64_t n) {
  WriteTraceLine("NoPost " + std::string(what) + " " + std::to_string(n) + " " + TraceTail());
}

}  // namespace

// ---------------------------------------------------------------------------
// The zip stash

void StashForZip(const TEventRecord& rec) {
  g_stash = rec;
  g_stashHeld = true;
}

void ClearZipStash() { g_stashHeld = false; }

bool ZipStashHeld() { return g_stashHeld; }

// ---------------------------------------------------------------------------
// Loading

void NoteLoadedItem(const TEventRecord& rec, int32_t recNum, int32_t postedCard) {
  TWriterState& S = WriterState;
  S.EditRecNum = recNum;
  S.SavedEntryDate = rec.EntryDate;
  S.SavedEntryTime = rec.EntryTime;
  S.SavedHomeRecNum = rec.HomeRecNum;
  S.LoadedBillMark = rec.BillMark;
  S.UnknownAppend = {};
  if (recNum == 0) {
    S.OldPostedAmount = S.OldTax = S.OldHours = S.OldAdvance = 0;
    S.PostedCardNum = 0;
    S.PostedCardId.clear();
    return;
  }
  const bool chequeOut = IsEventType(rec, etCheque) && rec.GL1Sign == "-";
  S.OldPostedAmount = chequeOut ? -rec.Amount.value() : rec.Amount.value() + rec.Tax.value();
  S.OldTax = chequeOut ? 0 : rec.Tax.value();
  S.OldHours = rec.Hours.value();
  S.OldAdvance = rec.Advance.value();
  S.PostedCardNum = postedCard;
  S.PostedCardId = TrimStr(rec.ProjectNum.view());
}

bool IsLongNoteCompanion(const TEventRecord& first, const TEventRecord& second) {
  return HasEndMarker(second) && second.BillMark == '2' && second.EventType == first.EventType &&
         second.Owner == first.Owner && second.EntryDate == first.EntryDate && second.EntryTime == first.EntryTime;
}

// ---------------------------------------------------------------------------
// The record steps

namespace {

// The record steps of the write: `item` written at WriterState.CalRecNum of
// Paths.WriteEventPath (appended for a new item or clone) with its index
// entry, with the one-time-copy (of the occurrence on `day`), month-move and
// clone adjustments. WriterState.CalRecNum -888 writes nothing. Not Ok when a
// file could not be written (reported).
TRecordStep WriteItemRecord(const TEventRecord& item, int32_t day) {
  TWriterState& S = WriterState;
  TEventRecord rec = item;
  const std::string daf = Paths.WriteEventPath.str();

  // One occurrence of a recurring event becomes an item of its own: the copy
  // is appended first, then the day leaves the series.
  if (S.OneTimeCopy && !S.CloneMode) {
    const int32_t series = S.CalRecNum;
    TEventRecord copy = rec;
    MakeOccurrence(copy, day);
    Restamp(copy, State.CurrentUserInitials, State.Today);
    if (S.ZipMode) copy.DragForward = 0;
    copy.HomeRecNum = NextRecordNumber(daf);
    int32_t c = 0;
    // What the save changes after the append: the series gives the day up.
    const TLaterStep step{daf, series, [day](const TEventRecord& s) {
                            return std::find(s.ExceptionDates.begin(), s.ExceptionDates.end(), day) !=
                                   s.ExceptionDates.end();
                          }};
    if (!AppendRecord(daf, copy, "WC1", c)) {
      NoteLaterStepOf(daf, c, step);
      return {false, item};
    }
    // A series that cannot be written leaves the copy; the save done again
    // writes it there (core/calappend.h).
    TEventRecord updated = item;
    if (!ReadCalRecordInto(daf, series, updated, "WC4").ok()) {
      NoteUnfinishedAppend(daf, c, copy, step);
      return {false, updated};
    }
    AddExceptionDate(updated, int16_t(day));
    updated.HomeRecNum = InSecondDirectory() ? S.SavedHomeRecNum : S.EditRecNum;
    if (!WriteRecordAt(daf, series, updated, "WC4")) {
      NoteUnfinishedAppend(daf, c, copy, step);
      return {false, updated};
    }
    if (S.ZipMode) {
      S.CalRecNum = c;
      return {true, copy};
    }
    return {true, updated};
  }

  // A zip marks the schedule item only after its log copy is written
  // (WriteEvent does both); nothing is written here.
  if (S.ZipMode) return {true, item};

  const bool moved = State.LogMode && !State.NewItem && !S.CloneMode && S.CalRecNum != kSkipMark &&
                     !SamePath(Paths.LogPath.view(), Paths.EditEventPath.view());
  const bool appended = State.NewItem || S.CloneMode;
  if (appended) S.CalRecNum = S.EditRecNum = NextRecordNumber(daf);

  rec.HomeRecNum = InSecondDirectory() ? S.SavedHomeRecNum : S.EditRecNum;
  if (!State.NewItem) {
    rec.EntryTime = S.SavedEntryTime;
    rec.EntryDate = S.SavedEntryDate;
  }
  if (S.CloneMode) {
    Restamp(rec, State.CurrentUserInitials, State.Today);
    rec.ItemFlags = uint8_t(rec.ItemFlags & ~ifZipped);
  }
  if (S.CalRecNum == kSkipMark) return {true, rec};
  const bool pair = WritesCompanion(rec, S.HasCompanion, State.LogMode);

  if (moved) {
    // Into the new month first; then the old copy is marked deleted.
    const int32_t old = S.CalRecNum;
    const std::string oldDaf = Paths.EditEventPath.str();
    TEventRecord oldFirst, oldSecond;
    // The old copy as it stands, put back should its mark fail.
    if (!ReadCalRecordInto(oldDaf, old, oldFirst, "WC54").ok()) return {false, rec};  // reported
    const bool oldPair =
        pair && PeekRecord(oldDaf, old + 1, oldSecond) && IsLongNoteCompanion(oldFirst, oldSecond);
    int32_t n = 0;
    // What the save changes after the append: the old copy is marked.
    const TLaterStep step{oldDaf, old, [](const TEventRecord& r) { return r.Deleted != 0; }};
    bool appendedNew = false;
    {
      // Whether it may stand in the new month is told below, once what
      // reached the file is taken back.
      ScopedRestore quiet(CalAppendTellsUnknown, false);
      appendedNew = pair ? AppendPair(daf, rec, n) : AppendRecord(daf, rec, "WC6", n);
    }
    if (!appendedNew) {
      // What reached the new month is taken back, so that the item stays
      // once, in its old month.
      TakeBackFailedAppend(daf, n, pair ? 2 : 1, step);
      return {false, rec};
    }
    S.CalRecNum = n;
    if (!MarkOldCopy(oldDaf, old, rec, "WC55") || (oldPair && !MarkOldCopy(oldDaf, old + 1, oldSecond, "WC55c"))) {
      // The move did not happen: the old copy is put back and the new
      // month's taken back, so that the item stays once, in its old month.
      // Where that cannot be done now, the item stays in the new month and
      // the save done again writes it there.
      std::vector<TEventRecord> olds{oldFirst};
      if (oldPair) olds.push_back(oldSecond);
      if (!TakeBackAppendedMove(daf, n, pair ? 2 : 1, oldDaf, old, olds)) NoteUnfinishedAppend(daf, n, rec, step);
      return {false, rec};
    }
    return {true, rec};
  }

  if (appended) {
    int32_t n = 0;
    if (!(pair ? AppendPair(daf, rec, n) : AppendRecord(daf, rec, "WC6", n))) {
      // 0 when nothing was written; otherwise the record may be stored.
      S.CalRecNum = n;
      return {false, rec};
    }
    if (n != S.CalRecNum) {
      // Cannot happen under the set's lock; keep the record's own number right.
      S.CalRecNum = S.EditRecNum = n;
      rec.HomeRecNum = InSecondDirectory() ? S.SavedHomeRecNum : n;
      if (!WriteRecordAt(daf, n, rec, "WC6")) return {false, rec};
    }
    return {true, rec};
  }

  if (pair) {
    // The companion is rewritten only when the next record is this item's
    // companion; otherwise the pair is written anew at the end and the old
    // record marked deleted, so no other item's record is overwritten.
    const int32_t n = S.CalRecNum;
    TEventRecord stored, next;
    if (PeekRecord(daf, n, stored) && PeekRecord(daf, n + 1, next) && IsLongNoteCompanion(stored, next)) {
      if (!WriteRecordAt(daf, n, rec, "WC6")) return {false, rec};
      if (!WriteRecordAt(daf, n + 1, CompanionOf(rec), "WC6c")) return {false, rec};
      return {true, rec};
    }
    int32_t m = 0;
    if (!AppendPair(daf, rec, m)) return {false, rec};
    S.CalRecNum = m;
    if (PeekRecord(daf, n, stored) && !MarkOldCopy(daf, n, stored, "WC55")) return {false, rec};
    return {true, rec};
  }

  if (!WriteRecordAt(daf, S.CalRecNum, rec, "WC6")) return {false, rec};
  return {true, rec};
}

}  // namespace

// ---------------------------------------------------------------------------
// The writer

namespace {

// The write of `item` as WriterState and State say (a one-time copy of the
// occurrence on `day`): Ok when it was written with all its postings, and the
// item as the write left it.
TRecordStep WriteHeldItem(const TEventRecord& item, int32_t day) {
  TWriterState& S = WriterState;
  TEventRecord held = item;
  S.Saved = false;
  S.EventLockName.clear();
  LockBusy = 0;
  if (S.ZipMode) EditorBoxes.Amount.clear();

  const int16_t begin = held.BeginDate;
  if ((S.ZipMode || State.LogMode) && begin != 0) {
    SetLogFileNames(begin);
    if (!platform::FileExists(Paths.LogPath.view())) {
      std::string year = std::to_string(YearOf2(begin));
      if (year.size() < 2) year.insert(0, "0");
      ShowDialog(GetText(425) + " " + std::string(MonthNameText(MonthOf(begin))) + " " + year + ".", 0,
                 GetText(29));
      S.EventLockName = "X";
      return {false, held};
    }
  }
  if (State.LogMode) {
    S.EventLockName = "LOG";
    Paths.WriteEventPath = Paths.LogPath;
  } else {
    S.EventLockName = "SCHED";
    Paths.WriteEventPath = Paths.SchedPath;
  }
  ScopedLocks eventLock;
  if (!eventLock.Take(S.EventLockName, "SEWC1")) return {false, held};

  {
    const TEventRecord& rec = held;
    if (rec.IsPrivate != 0 && !(rec.Owner == State.CurrentUserInitials) &&
        !PersonInEvent(rec, State.CurrentUserInitials.view())) {
      eventLock.Release();
      ShowDialog(GetText(1907), 0, GetText(29));
      return {false, held};
    }
  }

  // A new item that an earlier save of it may have stored: the record it
  // was to take is looked at first, and the item written there when it is
  // there.
  const bool plainNew = State.NewItem && !S.ZipMode && !S.CloneMode && !S.OneTimeCopy;
  std::optional<TWriterState::TUnknownAppend> storedBefore;
  if (plainNew && S.UnknownAppend.RecNum > 0) {
    const TWriterState::TUnknownAppend earlier = S.UnknownAppend;
    // A log item may have been given another month since; an item written
    // to the schedule is never looked for in a log, nor the other way.
    if (!State.LogMode && !SamePath(ResolveDataPath(earlier.Daf), ResolveDataPath(Paths.WriteEventPath.view()))) {
      S.UnknownAppend = {};
    } else {
      switch (LookForStoredItem(earlier.Daf, earlier.RecNum, earlier.Record)) {
        case TStoredLook::kThere:
          storedBefore = earlier;
          ForgetUnknownAppendOf(earlier.Daf);  // settled here
          break;
        case TStoredLook::kNotThere:
          S.UnknownAppend = {};
          ForgetUnknownAppendOf(earlier.Daf);
          break;
        case TStoredLook::kUnknown:
          // Still not known: appending now could store it twice.
          eventLock.Release();
          TellUnknownOutcome();
          return {false, held};
      }
    }
  }

  // Everything the write needs is read and computed before anything is
  // written: the schedule item of a zip, its log copy with its money.
  TEventRecord stash;
  TEventRecord logCopy;
  if (S.ZipMode) {
    State.NewItem = false;
    if (PersonalConfig.ZipOption == 0) {
      S.EditRecNum = std::abs(S.SelectedRecNum);
      S.CalRecNum = S.EditRecNum;
      if (!ReadCalRecordInto(Paths.SchedPath.view(), S.EditRecNum, held, "SEWC5").ok()) return {false, held};
      TEventRecord& rec = held;
      stash = rec;
      PrepareDirectZipBoxes(rec);
      if (!rec.ProjectNum.empty()) {
        ProjectSetBound bound;
        // A card that cannot be looked up or read stops the zip before
        // anything is written (reported): its time would miss the card.
        FindCardForward(rec.ProjectNum.view(), 0, 1);
        if (!IsCardNumber(Cards.CurrentCardNum) && LastIOResult != 0) return {false, held};
        if (IsCardNumber(Cards.CurrentCardNum)) {
          if (!ReadCard(Cards.CurrentCardNum, "SEFR1").ok()) return {false, held};
          LoadProjectDefaults();
        }
      }
      EditorBoxes.BeginTime = FormatTime(rec.BeginTime, true, false, false);
      EditorBoxes.EndTime = FormatTime(rec.EndTime, true, false, false);
      EditorBoxes.Hours.clear();
      ComputeHours();
      rec.Hours = BoxValue(EditorBoxes.Hours);
    } else {
      // The item as the editor loaded it, when the stash holds this item;
      // otherwise the item as it is now.
      if (!PeekRecord(Paths.SchedPath.view(), std::abs(S.SelectedRecNum), stash)) return {false, held};
      if (g_stashHeld && g_stash.Owner == stash.Owner && g_stash.EntryDate == stash.EntryDate &&
          g_stash.EntryTime == stash.EntryTime)
        stash = g_stash;
    }
    TEventRecord copy = held;
    if (S.OneTimeCopy) MakeOccurrence(copy, day);
    Restamp(copy, State.CurrentUserInitials, State.Today);
    logCopy = BuildLogCopy(copy, S.OneTimeCopy);
  }

  // The locks of the postings, taken now: either all of them, or nothing is
  // written.
  const bool appended = State.NewItem || S.CloneMode;
  const TEventRecord entry = S.ZipMode ? logCopy : held;
  const bool toProject = PostsToProject(entry, appended);
  const bool toAccounts = !entry.GL1.empty();
  ScopedLocks more;
  if ((S.ZipMode && !more.TakeWith("LOG", "SEWC2", TakeBounded)) ||
      (toProject && !more.TakeWith("PROJ", "WPI", TakeBounded)) ||
      (toAccounts && !more.TakeWith("ACCT", "WAI", TakeBounded))) {
    const std::string holder = LastLockHolder();
    eventLock.Release();
    ShowDialog(NotSavedMessage(holder), 0, GetText(29));
    return {false, held};
  }
  // A failed step returns: `more`, then the event lock, are released.

  // The cards of the project posting are looked at while nothing is written.
  if (toProject) {
    const std::string unreadable = UnreadablePostingCard(entry);
    if (!unreadable.empty()) {
      ShowDialog(unreadable, 0, GetText(29));
      return {false, held};
    }
  }

  // The record.
  const bool editedRecurring = held.Recurring != 0;
  const bool seriesChanged = S.OneTimeCopy && !S.CloneMode;
  const int32_t seriesNum = S.CalRecNum;
  const TEventRecord toWrite = held;
  bool stored = false;
  {
    // A plain new item whose append may have stored it is looked for below,
    // and the user told here.
    ScopedRestore quiet(CalAppendTellsUnknown, !plainNew);
    const TRecordStep step = storedBefore ? AppendInPlaceOf(storedBefore->Daf, storedBefore->RecNum,
                                                            storedBefore->Record.EntryDate,
                                                            storedBefore->Record.EntryTime, toWrite, day)
                                          : WriteItemRecord(toWrite, day);
    stored = step.Ok;
    held = step.Record;
  }
  if (!stored) {
    // A write in place of an earlier save failed: the next save looks again.
    if (!plainNew || storedBefore) return {false, held};
    // The append failed (reported). Once its record was being written it
    // may have reached the file all the same: the file is looked at before
    // the item counts as not saved.
    const std::string daf = Paths.WriteEventPath.str();
    const int32_t n = S.CalRecNum;
    if (n < 1) return {false, held};  // nothing was written
    const TEventRecord wentOut = held;
    switch (LookForStoredItem(daf, n, wentOut)) {
      case TStoredLook::kNotThere:
        return {false, held};
      case TStoredLook::kUnknown:
        S.UnknownAppend = {daf, n, wentOut};
        TellUnknownOutcome();
        return {false, held};
      case TStoredLook::kThere:
        break;
    }
    // Stored: the rest of it (key, quick record, index entry) is written in
    // place.
    const TRecordStep inPlace = AppendInPlaceOf(daf, n, wentOut.EntryDate, wentOut.EntryTime, toWrite, day);
    held = inPlace.Record;
    if (!inPlace.Ok) {
      S.UnknownAppend = {daf, n, wentOut};
      TellUnknownOutcome();
      return {false, held};
    }
  }
  TEventRecord written = held;
  int32_t tableNum = S.CalRecNum;

  // A zip: the log copy first, then the mark on the schedule item.
  if (S.ZipMode) {
    int32_t logNum = 0;
    if (!AppendRecord(Paths.LogPath.view(), logCopy, "WC9", logNum)) return {false, held};
    TEventRecord mark = stash;
    int32_t target = std::abs(S.SelectedRecNum);
    if (S.OneTimeCopy) {
      target = S.CalRecNum;  // the copy WriteItemRecord appended
      S.SelectedRecNum = target;
      MakeOccurrence(mark, day);
      mark.Owner = State.CurrentUserInitials;
      mark.EntryTime = S.SavedEntryTime;
      mark.EntryDate = S.SavedEntryDate;
      mark.HomeRecNum = InSecondDirectory() ? target : S.EditRecNum;
    } else if (mark.DragForward != 0) {
      mark.DragForwardArmed = 1;
    }
    mark.ItemFlags = uint8_t(mark.ItemFlags | ifZipped);
    mark.DragForward = 0;
    // The schedule item as it stands before its mark, put back should the
    // mark fail.
    const TEventRecord unmarked = S.OneTimeCopy ? written : stash;
    held = mark;
    if (!WriteCalRecordFrom(Paths.SchedPath.view(), target, mark, "WC9b").ok() ||
        !WriteIndexSlot(Paths.SchedPath.view(), target, mark.BeginDate, IndexSpan(mark), 0, "WC12")) {
      // The zip did not happen: the item is put back unmarked and its log
      // copy taken back, so that the log holds no copy the card never got.
      // Where that cannot be done now, the copy stays and the zip done
      // again writes it there (or, when another item comes first, the copy
      // is taken back unless the mark reached the item).
      const TLaterStep step{Paths.SchedPath.str(), target,
                            [](const TEventRecord& r) { return (r.ItemFlags & ifZipped) != 0; }};
      if (!TakeBackAppendedMove(Paths.LogPath.view(), logNum, 1, Paths.SchedPath.view(), target, {unmarked}))
        NoteUnfinishedAppend(Paths.LogPath.view(), logNum, logCopy, step);
      return {false, held};
    }
    written = mark;
    tableNum = target;
    S.CalRecNum = logNum;
  }

  // The recurring-event table of the schedule.
  if (!State.LogMode && !S.OneTimeCopy) {
    SetRecurEntry(tableNum, written, written.Recurring != 0 ? 0 : 1);
  }

  // Postings: the old amount as loaded off, the new one on.
  // Postings an earlier save left waiting for the drive come first.
  const TEventRecord posted = S.ZipMode ? logCopy : written;
  if ((toProject || toAccounts) && PostingsWaiting() > 0) (void)MakeWaitingPostings(true);
  PostWrittenAmounts(posted, toProject, toAccounts, S.ZipMode, S.CloneMode || S.ZipMode);
  more.Release();
  // The item is stored; a posting the drive did not take waits, and the
  // user is told so.
  TellPostingsLeftWaiting();

  // The other people of the event (of the series, when an occurrence left
  // it), and this station's recurring table.
  TEventRecord announced = written;
  if (seriesChanged && S.ZipMode) PeekRecord(Paths.SchedPath.view(), seriesNum, announced);
  const TUnsentNotices unsent = NotifyEventPeople(announced, S.EditRecNum);
  // A table that cannot be read whole is reported as it is built.
  if (written.Recurring != 0 || seriesChanged || editedRecurring) (void)BuildRecurTable();
  if (S.ZipMode) {
    State.LogMode = false;
    SelectCalendarFiles();
    ClearZipStash();
  }
  eventLock.Release();
  S.UnknownAppend = {};
  S.Saved = true;
  // A notice that could not be left is told now that the item is stored and
  // the schedule free; sending it again never writes the item again.
  TellUnsentNotices(unsent);
  return {true, written};
}

}  // namespace

TWriteOutcome WriteEvent(const TWriteRequest& request) {
  TWriterState& S = WriterState;
  ScopedRestore zip(S.ZipMode, request.ZipMode);
  ScopedRestore clone(S.CloneMode, request.CloneMode);
  ScopedRestore oneTime(S.OneTimeCopy, request.OneTimeCopy);
  ScopedRestore picked(S.SelectedRecNum, request.SelectedRecNum);
  ScopedRestore link(S.ZipLinkKey, request.ZipLinkKey);
  S.EditRecNum = request.EditRecNum;
  S.CalRecNum = request.CalRecNum;
  State.NewItem = request.NewItem;
  const TRecordStep written = WriteHeldItem(request.Record, request.OccurrenceDay);
  TWriteOutcome outcome;
  outcome.Saved = written.Ok;
  outcome.RecNum = S.CalRecNum;
  outcome.Record = written.Record;
  outcome.SelectedRecNum = S.SelectedRecNum;
  return outcome;
}

// ---------------------------------------------------------------------------
// Batches of new items

namespace {

constexpr std::string_view kBatchTag = "IMPB";

// Where each of a slot's three values lies in an index block.
struct TIndexOffsets {
  size_t StartDays = 0, Spans = 0, RemindLeads = 0;
};

const TIndexOffsets& IndexOffsets() {
  static const TIndexOffsets offsets = [] {
    TIndexOffsets o;
    for (const FieldInfo& f : FieldTable<TCalIndexRecord>()) {
      if (f.name == "StartDays") o.StartDays = f.offset;
      if (f.name == "Spans") o.Spans = f.offset;
      if (f.name == "RemindLeads") o.RemindLeads = f.offset;
    }
    return o;
  }();
  return offsets;
}

std::string BatchLoc(std::string_view prefix, int64_t n) {
  std::string s = std::string(prefix) + std::string(kBatchTag) + " (" + std::to_string(n) + ")";
  if (s.size() > 25) s.resize(25);
  return s;
}

bool Reported(const IoStatus& st, std::string_view prefix, int64_t n) {
  LastIOResult = st.code;
  if (st.ok()) return true;
  ReportIOError(st, BatchLoc(prefix, n));
  return false;
}

// A record of a batch whose write failed and that could not be taken back
// then (the drive still failing): the set, its number, the record as it
// went out, and whether the set is a log. Kept by this copy of the program
// until a later batch under the same lock settles it.
struct TUnsettledRecord {
  std::string Daf;
  int32_t RecNum = 0;
  TEventRecord Record;
  bool Log = false;
};
std::vector<TUnsettledRecord>& Unsettled() {
  static std::vector<TUnsettledRecord> records;
  return records;
}

// Settles such a record under its set's lock: still the last record of the
// set, it is taken back (the line made again is stored whole with its
// postings); with records of others after it, it is completed where it lies
// (its key, quick record and index entry), so that it is found and not
// stored twice; when it is not there, what is left of it at the end of the
// set is cut off. False when the set cannot be looked at or written yet.
bool SettleRecord(const TUnsettledRecord& u) {
  int32_t count = 0;
  if (!CalRecordCount(u.Daf, count).ok()) return false;
  switch (LookForStoredItem(u.Daf, u.RecNum, u.Record)) {
    case TStoredLook::kUnknown:
      return false;
    case TStoredLook::kThere:
      return count == u.RecNum + 1 ? TakeBackCalRecords(u.Daf, u.RecNum)
                                   : WriteRecordAt(u.Daf, u.RecNum, u.Record, "IMPS");
    case TStoredLook::kNotThere:
      return count != u.RecNum || TakeBackCalRecords(u.Daf, u.RecNum);
  }
  return false;
}

}  // namespace

// One calendar set held open by a batch.
struct TEventBatch::TSet {
  std::string Given;  // the path the caller gave, found on disk as Daf
  std::string Daf, Dae, Daq, Dai;
  platform::File Data, Key, Quick, Index;
  int32_t Count = 0;         // whole records in the .DAF
  int Block = -1;            // the index block held in IndexBlock
  bool BlockOnDisk = false;  // IndexBlock was written whole since it was read
  TCalIndexRecord IndexBlock;

  // Reads index block b as a single append reads it: past the end it is
  // empty, a block cut short keeps what is there (the first write puts it
  // back whole).
  bool ReadBlock(int b) {
    std::vector<uint8_t> buf(TCalIndexRecord::kSize);
    size_t got = 0;
    const IoStatus st = Index.ReadAt(int64_t(b) * IndexBlockSize, buf.data(), buf.size(), &got);
    if (!st.ok() && st.code != platform::kIoReadPastEnd) return Reported(st, "RCIF-", b);
    if (!st.ok()) std::memset(buf.data() + got, 0, buf.size() - got);
    DecodeRecord(buf.data(), IndexBlock);
    Block = b;
    BlockOnDisk = false;
    return true;
  }

  bool Close() {
    bool ok = true;
    const std::initializer_list<std::pair<platform::File*, const std::string*>> files = {
        {&Data, &Daf}, {&Key, &Dae}, {&Quick, &Daq}, {&Index, &Dai}};
    for (const auto& [file, path] : files) {
      if (!file->IsOpen()) continue;
      const IoStatus st = file->Close();
      ok = Reported(st, "WCR-", Count) && ok;
      MakeWritable(*path);
    }
    return ok;
  }
};

TEventBatch::TEventBatch() = default;

TEventBatch::~TEventBatch() {
  if (!End()) WriteTraceLine("Batch of new items: a file did not close cleanly (reported)");
}

bool TEventBatch::Begin(bool log) {
  if (active_ && log == log_) return true;
  if (active_ && !End()) WriteTraceLine("Batch of new items: a file did not close cleanly (reported)");
  LockBusy = 0;
  if (!lock_.Take(log ? "LOG" : "SCHED", "SEWC1")) return false;
  // Records an earlier batch could not take back are settled first, before
  // a duplicate check reads the set.
  std::erase_if(Unsettled(), [log](const TUnsettledRecord& u) { return u.Log == log && SettleRecord(u); });
  active_ = true;
  log_ = log;
  count_ = 0;
  recurNums_.clear();
  if (!log)
    for (int e = 1; e <= RecurTable.Count(); ++e) recurNums_.insert(std::abs(RecurTable.Entry(e).RecNum));
  return true;
}

TEventBatch::TSet* TEventBatch::OpenSet(std::string_view dafPath) {
  for (const auto& set : sets_)
    if (set->Given == dafPath) return set.get();
  std::string daf = ResolveDataPath(dafPath);
  for (const auto& set : sets_)
    if (set->Daf == daf) return set.get();

  // Made when missing, given its header when it has none, as an append does.
  if (!PathTaken(daf)) {
    if (!CreateCalendarSet(daf, State.Today).ok()) return nullptr;
    daf = ResolveDataPath(daf);
  }
  // Measured from the file opened now, under the lock: a network drive's
  // client may hold an older size for the name.
  int64_t size = 0;
  {
    platform::File probe;
    IoStatus st = probe.Open(daf, platform::OpenMode::kRead);
    if (st.ok()) st = probe.Size(size);
    (void)probe.Close();  // opened for reading only
    if (!Reported(st, "WCR-", 0)) return nullptr;
  }
  int32_t count = int32_t(size / kCalRecordSize);
  if (size % kCalRecordSize != 0)
    WriteTraceLine(TraceLine("CalData-Partial", daf, TraceSubject::kFile));  // the next record takes its place
  if (count == 0) {
    (void)CreateCalendarSet(daf, State.Today);  // a companion it cannot make shows in the writes
    TEventRecord header;
    ClearEventRecord(header);
    header.BeginDate = int16_t(State.Today);
    if (!WriteCalRecordFrom(daf, 0, header, kBatchTag).ok()) return nullptr;
    count = 1;
  }

  auto set = std::make_unique<TSet>();
  set->Given = dafPath;
  set->Daf = daf;
  set->Dae = CalCompanionPath(daf, "DAE");
  set->Daq = CalCompanionPath(daf, "DAQ");
  set->Dai = CalCompanionPath(daf, "DAI");
  set->Count = count;
  IoStatus st = OpenRecordFileRetrying(daf, set->Data, false);
  if (!st.ok()) {
    if (DriveFailed(st)) (void)Reported(st, "WCR-", count);
    else TellRecordFileClosed(daf, st);
    MakeWritable(daf);
    MakeWritable(set->Dae);
    LastIOResult = st.code;
    return nullptr;
  }
  bool gaveUp = false;
  st = OpenRecordFileForWrite(set->Dae, set->Key, nullptr, &gaveUp);
  if (!st.ok()) {
    if (!gaveUp) (void)Reported(st, "WCR-", count);
    (void)set->Close();
    return nullptr;
  }
  // A missing .DAQ is not made here (the set's rebuild makes it).
  if (PathTaken(set->Daq) && !Reported(set->Quick.Open(set->Daq, platform::OpenMode::kReadWrite), "WQR-", count)) {
    (void)set->Close();
    return nullptr;
  }
  if (!Reported(OpenRecordFileRetrying(set->Dai, set->Index, true), "WCIF-", count)) {
    (void)set->Close();
    return nullptr;
  }
  sets_.push_back(std::move(set));
  return sets_.back().get();
}

bool TEventBatch::WriteItem(TSet& set, int32_t n, const TEventRecord& rec) {
  const auto bytes = EncodeRecord(rec);
  if (!Reported(set.Data.WriteAt(int64_t(n) * kCalRecordSize, bytes.data(), bytes.size()), "WCR-", n)) return false;
  set.Count = std::max(set.Count, n + 1);
  TCalKeyEntry entry;
  entry.ProjectNum = rec.ProjectNum;
  const auto keyBytes = EncodeRecord(entry);
  if (!Reported(set.Key.WriteAt(int64_t(n) * int64_t(TCalKeyEntry::kSize), keyBytes.data(), keyBytes.size()), "WCR-",
                n))
    return false;
  if (set.Quick.IsOpen()) {
    TQuickRecord quick;
    EventToQuick(rec, quick);
    const auto quickBytes = EncodeRecord(quick);
    if (!Reported(set.Quick.WriteAt(int64_t(n) * int64_t(TQuickRecord::kSize), quickBytes.data(), quickBytes.size()),
                  "WQR-", n))
      return false;
  }
  // The index slot: the block whole at its first write in the batch, then
  // only the slot's three values.
  const int b = CalIndexBlock(n);
  const int slot = CalIndexSlot(n);
  SetCalIndexSlot(set.IndexBlock, slot, rec);
  const int64_t at = int64_t(b) * IndexBlockSize;
  IoStatus st;
  if (!set.BlockOnDisk) {
    const auto block = EncodeRecord(set.IndexBlock);
    st = set.Index.WriteAt(at, block.data(), block.size());
    set.BlockOnDisk = st.ok();
  } else {
    const TIndexOffsets& o = IndexOffsets();
    uint8_t start[2];
    PutI16(start, set.IndexBlock.StartDays[size_t(slot)]);
    st = set.Index.WriteAt(at + int64_t(o.StartDays) + 2 * slot, start, 2);
    if (st.ok()) st = set.Index.WriteAt(at + int64_t(o.Spans) + slot, &set.IndexBlock.Spans[size_t(slot)], 1);
    if (st.ok())
      st = set.Index.WriteAt(at + int64_t(o.RemindLeads) + slot, &set.IndexBlock.RemindLeads[size_t(slot)], 1);
  }
  return Reported(st, "WCIF-", n);
}

TBatchAppend TEventBatch::Append(std::string_view dafPath, TEventRecord& rec, int32_t& n) {
  n = 0;
  if (!active_) return TBatchAppend::kFailed;
  TWriterState& S = WriterState;
  S = TWriterState{};
  ScopedRestore newItem(State.NewItem, true);
  ScopedRestore logMode(State.LogMode, log_);
  EventChanged = false;
  NoteLoadedItem(rec, 0, 0);
  S.EventLockName = log_ ? "LOG" : "SCHED";
  Paths.WriteEventPath = dafPath;

  if (rec.IsPrivate != 0 && !(rec.Owner == State.CurrentUserInitials) &&
      !PersonInEvent(rec, State.CurrentUserInitials.view()))
    return TBatchAppend::kPrivate;

  // The locks of the postings, as WriteEvent takes them: all of them, or
  // nothing is written.
  const bool toProject = PostsToProject(rec, true);
  const bool toAccounts = !rec.GL1.empty();
  ScopedLocks more;
  if ((toProject && !more.TakeWith("PROJ", "WPI", TakeBounded)) ||
      (toAccounts && !more.TakeWith("ACCT", "WAI", TakeBounded)))
    return TBatchAppend::kLocksBusy;

  TSet* set = OpenSet(dafPath);
  if (set == nullptr) {
    (void)CloseFiles();  // reported
    return TBatchAppend::kFailed;
  }
  n = set->Count;
  if (n > kMaxCalRecordNum) {
    (void)Reported(IoStatus::Code(platform::kIoSeekError), "WCR-", n);
    n = 0;
    return TBatchAppend::kFailed;
  }
  // The index block is read before anything is written: a set never holds a
  // record its index cannot take.
  if (set->Block != CalIndexBlock(n) && !set->ReadBlock(CalIndexBlock(n))) {
    (void)CloseFiles();
    n = 0;
    return TBatchAppend::kFailed;
  }
  S.CalRecNum = S.EditRecNum = n;
  TEventRecord written = rec;
  written.HomeRecNum = InSecondDirectory() ? S.SavedHomeRecNum : n;
  TEventRecord stored = written;  // marked changed away from the second data directory, as stored
  if (!Paths.RemoteDir.empty() && !State.InSecondDataDir && !State.CarryForwardActive) stored.OfflineChanged = 1;
  if (!WriteItem(*set, n, stored)) {
    // A record whose key, quick record or index entry could not be written
    // is taken back, so that the line stored again later lands there whole
    // instead of being found as stored and left without them.
    IoStatus st = set->Data.Resize(int64_t(n) * kCalRecordSize);
    if (st.ok()) st = set->Key.Resize(int64_t(n) * int64_t(TCalKeyEntry::kSize));
    if (st.ok() && set->Quick.IsOpen()) st = set->Quick.Resize(int64_t(n) * int64_t(TQuickRecord::kSize));
    if (st.ok()) {
      const size_t slot = size_t(CalIndexSlot(n));
      set->IndexBlock.StartDays[slot] = 0;
      set->IndexBlock.Spans[slot] = 0;
      set->IndexBlock.RemindLeads[slot] = 0;
      const auto block = EncodeRecord(set->IndexBlock);
      st = set->Index.WriteAt(int64_t(CalIndexBlock(n)) * IndexBlockSize, block.data(), block.size());
    }
    if (st.ok()) set->Count = n;
    else Unsettled().push_back({set->Daf, n, stored, log_});
    (void)CloseFiles();
    return TBatchAppend::kFailed;
  }

  // The recurring-event table of the schedule.
  if (!log_) {
    if (written.Recurring != 0) {
      if (recurNums_.insert(n).second)
        AddRecurEntry(written, n);
      else
        SetRecurEntry(n, written, 0);
      recurring_ = true;
    } else if (recurNums_.erase(n) != 0) {
      SetRecurEntry(n, written, 1);
    }
  }

  // Postings, as WriteEvent posts a new item.
  PostWrittenAmounts(written, toProject, toAccounts, false, false);
  more.Release();
  TellPostingsLeftWaiting();

  told_.push_back({written, n, !log_});
  S.Saved = true;
  rec = written;
  ++count_;
  return TBatchAppend::kWritten;
}

bool TEventBatch::CloseFiles() {
  bool ok = true;
  for (const auto& set : sets_) ok = set->Close() && ok;
  sets_.clear();
  return ok;
}

bool TEventBatch::End() {
  if (!active_) return true;
  const bool closed = CloseFiles();
  TUnsentNotices unsent;
  {
    ScopedRestore logMode(State.LogMode, log_);
    unsent = NotifyEventsPeople(told_);
  }
  told_.clear();
  lock_.Release();
  active_ = false;
  TellUnsentNotices(unsent);
  return closed;
}

// ---------------------------------------------------------------------------
// Postings

void RollBackBillHistory(TCardRecord& card, int32_t day) {
  int k = 0;
  for (int i = 1; i <= 10; ++i)
    if (card.BillPeriodEnds[size_t(i - 1)] >= day) k = i;
  if (k == 0) return;
  for (int i = 1; i <= 11 - k; ++i) {
    const size_t to = size_t(i - 1), from = size_t(i + k - 1);
    card.BillPeriodEnds[to] = card.BillPeriodEnds[from];
    card.BillDates[to] = card.BillDates[from];
    card.BillBalances[to] = card.BillBalances[from];
    card.BillUnpaid[to] = card.BillUnpaid[from];
  }
  for (int i = 12 - k; i <= 11; ++i) {
    const size_t at = size_t(i - 1);
    card.BillPeriodEnds[at] = 0;
    card.BillDates[at] = 0;
    card.BillBalances[at] = 0.0;
    card.BillUnpaid[at] = 0.0;
  }
}

namespace {

// A payment or a credit changes the unpaid part of every bill in the card's
// history; an empty entry (no period end) holds no bill and stays 0.
void AddToUnpaidBills(TCardRecord& card, double amount) {
  for (size_t i = 0; i < card.BillUnpaid.size(); ++i)
    if (card.BillPeriodEnds[i] != 0) card.BillUnpaid[i] = card.BillUnpaid[i].value() + amount;
}

}  // namespace

namespace {

// A step of a posting: the change of one card of the project set or one
// account of ACCT.DAF. A step that the drive did not take when its item was
// stored waits here, in the order the steps were made, until it can be
// made: `Before` and `After` are the record as read and as it was being
// written when the write may have reached the file, so that the step is
// made once, never twice.
struct TPostingStep {
  bool Card = true;  // a card; otherwise an account
  int32_t Num = 0;   // the card's number (an account is found by its code)
  std::string Key;   // the card's ID or the account's code, for the user
  std::string Item;  // the item posted, for the user (HeldItemText)
  std::function<void(TCardRecord&)> OnCard;
  std::function<void(TAccountRecord&)> OnAccount;
  bool Attempted = false;
  std::vector<uint8_t> Before, After;
};

std::deque<TPostingStep> g_pending;
std::vector<std::string> g_queuedUntold;  // names of the steps queued since the user was told
std::vector<std::string> g_missingUntold;  // the same, of steps whose card the card file did not hold

std::string StepName(const TPostingStep& step) {
  if (step.Card) return GetText(3133) + " " + (step.Key.empty() ? "#" + std::to_string(step.Num) : step.Key);
  return GetText(3134) + " " + step.Key;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::vector<std::string> once;
  for (const std::string& n : names)
    if (std::find(once.begin(), once.end(), n) == once.end()) once.push_back(n);
  std::string text;
  for (const std::string& n : once) text += (text.empty() ? "" : ", ") + n;
  return text;
}

void Queue(TPostingStep step, bool missing = false) {
  (missing ? g_missingUntold : g_queuedUntold).push_back(StepName(step));
  WriteTraceLine("PostLater " + StepName(step) + " " + TraceTail());
  g_pending.push_back(std::move(step));
}

// The old amount of an entry taken off a card it was posted to.
void TakeOffCard(TCardRecord& card, const TEventRecord& rec, double old, double oldHours, double oldAdvance) {
  auto add = [](Real48& field, double amount) { field = field.value() + amount; };
  const bool fee = IsEventType(rec, etTime), cost = IsEventType(rec, etExpense), payment = IsEventType(rec, etPayment),
             adjust = IsEventType(rec, etAdjustment);
  RollBackBillHistory(card, rec.BeginDate);
  if (fee) {
    add(card.FeesToDate, -old);
    add(card.ChargesToDate, -old);
    add(card.FeeExtraToDate, -oldHours);
  }
  if (cost) {
    add(card.CostsToDate, -old);
    add(card.ChargesToDate, -old);
    add(card.DepositBalance, -old);
    if (card.DepositBalance.value() < 0) card.DepositBalance = 0.0;
  }
  if (payment) {
    add(card.PaymentsToDate, old);
    add(card.DepositBalance, oldAdvance);
    AddToUnpaidBills(card, -old);
  }
  if (adjust && old < 0) AddToUnpaidBills(card, -old);
  add(card.Balance, -old);
  if (adjust) add(card.AdjustmentsToDate, -old);
}

struct TPutOn {
  double Old = 0, Now = 0;
  bool Zip = false, Log = false, NewItem = false;
  int32_t Today = 0;
};

// The new amount of an entry put on its card; the amount it added to the
// deposit of a cost entry in `deposit`.
void PutOnCard(TCardRecord& card, const TEventRecord& rec, const TPutOn& p, double* deposit) {
  auto add = [](Real48& field, double amount) { field = field.value() + amount; };
  const bool fee = IsEventType(rec, etTime), cost = IsEventType(rec, etExpense), payment = IsEventType(rec, etPayment),
             adjust = IsEventType(rec, etAdjustment);
  RollBackBillHistory(card, rec.BeginDate);
  if (fee || p.Zip) {
    add(card.FeesToDate, p.Now);
    add(card.ChargesToDate, p.Now);
    add(card.FeeExtraToDate, rec.Hours.value());
  }
  if (cost) {
    add(card.CostsToDate, p.Now);
    add(card.ChargesToDate, p.Now);
    double x = p.Now;
    const double left = rec.ProjectAmount.value() - p.Old;
    if (left < 0) x += left;
    if (x < 0) x = 0;
    add(card.DepositBalance, x);
    if (card.DepositBalance.value() < 0) card.DepositBalance = 0.0;
    if (deposit != nullptr) *deposit = x;
  }
  if (payment) {
    add(card.PaymentsToDate, -p.Now);
    add(card.DepositBalance, -rec.Advance.value());
    if (card.DepositBalance.value() < 0) card.DepositBalance = 0.0;
    if (rec.BeginDate > card.LastPayDate) card.LastPayDate = int16_t(std::min<int>(rec.BeginDate, p.Today));
    AddToUnpaidBills(card, p.Now);
  }
  if (adjust && p.Now < 0) AddToUnpaidBills(card, p.Now);
  add(card.Balance, p.Now);
  if (adjust) add(card.AdjustmentsToDate, p.Now);
  if (!p.Log && (card.NextAppointment == 0 || (rec.BeginDate < card.NextAppointment && rec.BeginDate >= p.Today)))
    card.NextAppointment = rec.BeginDate;
  if (p.NewItem) card.HasNewItems = 1;
  if (card.FirstEntryDate == 0 || card.FirstEntryDate > rec.BeginDate) card.FirstEntryDate = rec.BeginDate;
}

// The card of a posting step read into `card`, checked against the step's
// card ID: its number was looked up when the item was opened, and cards
// omitted or the card file cut at another workstation since may have put
// another card at that number, or none. The card is then looked up by its
// ID, and the step takes its number now. kIoReadPastEnd, without a word, when
// the file holds no card of that ID; a card or index that cannot be read is
// reported.
IoStatus ReadStepCard(TPostingStep& step, TCardRecord& card, std::string_view tag) {
  const auto another = [&step](const TCardRecord& c) {
    return !step.Key.empty() && TrimStr(c.CardId.view()) != step.Key;
  };
  IoStatus st = LookAtCard(step.Num, card);
  if (st.ok() && !another(card)) return st;
  if (!st.ok() && st.code != platform::kIoReadPastEnd) return ReadCardInto(step.Num, card, tag);
  ClearCardRecord(card);
  if (step.Key.empty()) return st;
  int32_t found = kCardNotFound;
  int lookError = 0;
  {
    ScopedRestore keepNum(Cards.CurrentCardNum);
    ScopedRestore keepEntry(Records.CardIndexEntry);
    found = FindCardForward(step.Key, 0, 1);
    lookError = LastIOResult;  // the index could not be read (reported)
  }
  if (!IsCardNumber(found)) return IoStatus::Code(lookError != 0 ? lookError : platform::kIoReadPastEnd);
  st = LookAtCard(found, card);
  if (!st.ok() && st.code != platform::kIoReadPastEnd) return ReadCardInto(found, card, tag);
  if (!st.ok() || another(card)) {
    ClearCardRecord(card);
    return IoStatus::Code(platform::kIoReadPastEnd);
  }
  WriteTraceLine("PostCardFound " + step.Key + " " + std::to_string(step.Num) + ">" + std::to_string(found) + " " +
                 TraceTail());
  step.Num = found;
  return st;
}

// Makes a card step of a posting now: the card read into Records.CardRec,
// changed and written. A step whose card the file does not hold (cards
// omitted or the file cut at another workstation while the item was saved)
// waits for it, as does one that cannot be read or written (the drive did not
// answer, reported), with the steps before it; so does every step while
// earlier ones wait, so that they are made in their order. True when it was
// made.
bool PostCardStep(TPostingStep step, std::string_view readTag, std::string_view writeTag) {
  if (!g_pending.empty()) {
    Queue(std::move(step));
    return false;
  }
  TCardRecord& card = Records.CardRec;
  const IoStatus read = ReadStepCard(step, card, readTag);
  LastIOResult = read.code;
  if (!read.ok()) {
    const bool missing = read.code == platform::kIoReadPastEnd;
    if (missing) TraceSkipped(readTag, step.Num);
    Queue(std::move(step), missing);
    return false;
  }
  step.Key = card.CardId.str();
  const auto before = EncodeRecord(card);
  step.OnCard(card);
  if (WriteCard(step.Num, writeTag).ok()) return true;
  // The card in Records.CardRec is as it was being written (WriteCard made
  // it so when it opened the files; otherwise nothing was written).
  TCardRecord after = card;
  PrepareCardForWrite(after);
  const auto written = EncodeRecord(after);
  step.Attempted = true;
  step.Before.assign(before.begin(), before.end());
  step.After.assign(written.begin(), written.end());
  Queue(std::move(step));
  return false;
}

// The same for an account step: the account found by its code; one that is
// not in ACCT.DAF gets no posting.
bool PostAccountStep(TPostingStep step, std::string_view findTag, std::string_view writeTag, TAccountRecord& acct) {
  if (!g_pending.empty()) {
    Queue(std::move(step));
    return false;
  }
  int32_t at = -1;
  bool found = false;
  const IoStatus read = FindAccountStatus(step.Key, acct, at, found, findTag);
  if (!found) {
    if (read.ok()) {
      TraceSkipped(std::string(findTag) + " " + step.Key, 0);
      return true;
    }
    Queue(std::move(step));
    return false;
  }
  const auto before = EncodeRecord(acct);
  step.OnAccount(acct);
  if (WriteAccountFrom(at, acct, writeTag).ok()) return true;
  const auto after = EncodeRecord(acct);
  step.Num = at;
  step.Attempted = true;
  step.Before.assign(before.begin(), before.end());
  step.After.assign(after.begin(), after.end());
  Queue(std::move(step));
  return false;
}

// Whether the file at `path` can be opened now, looked at without a word.
bool Answers(const std::string& path) {
  platform::File file;
  const IoStatus st = file.Open(path, platform::OpenMode::kRead);
  if (!st.ok()) return false;
  (void)file.Close();  // opened for reading only
  return true;
}

enum class TMade { kMade, kLeft, kUnsure };

// Makes a waiting step (an account step in the file `accountPath`), its lock
// held: a record that holds the step's write
// already is left as it is; one that holds what was read before the write
// gets it; one changed otherwise since (by another station) cannot be told.
TMade MakeWaitingStep(TPostingStep& step, std::string_view accountPath) {
  if (step.Card) {
    ProjectSetBound bound;
    if (!Answers(CardFilePath("DAF"))) return TMade::kLeft;
    TCardRecord card;
    if (!ReadStepCard(step, card, "PPIW5").ok()) return TMade::kLeft;
    const auto now = EncodeRecord(card);
    if (step.Attempted) {
      if (std::equal(now.begin(), now.end(), step.After.begin(), step.After.end())) return TMade::kMade;
      if (!std::equal(now.begin(), now.end(), step.Before.begin(), step.Before.end())) return TMade::kUnsure;
    }
    if (step.Key.empty()) step.Key = card.CardId.str();
    const auto before = EncodeRecord(card);
    step.OnCard(card);
    if (WriteCardFrom(step.Num, card, "PPIW6").ok()) return TMade::kMade;
    PrepareCardForWrite(card);
    const auto after = EncodeRecord(card);
    step.Attempted = true;
    step.Before.assign(before.begin(), before.end());
    step.After.assign(after.begin(), after.end());
    return TMade::kLeft;
  }
  if (!Answers(ResolveDataPath(accountPath))) return TMade::kLeft;
  TAccountRecord acct;
  int32_t at = -1;
  bool found = false;
  const IoStatus read = FindAccountStatus(step.Key, acct, at, found, "SEac5");
  if (!found) return read.ok() ? TMade::kUnsure : TMade::kLeft;
  const auto now = EncodeRecord(acct);
  if (step.Attempted) {
    if (at != step.Num) return TMade::kUnsure;
    if (std::equal(now.begin(), now.end(), step.After.begin(), step.After.end())) return TMade::kMade;
    if (!std::equal(now.begin(), now.end(), step.Before.begin(), step.Before.end())) return TMade::kUnsure;
  }
  step.OnAccount(acct);
  const auto after = EncodeRecord(acct);
  if (WriteAccountFrom(at, acct, "SEac6").ok()) return TMade::kMade;
  step.Num = at;
  step.Attempted = true;
  step.Before.assign(now.begin(), now.end());
  step.After.assign(after.begin(), after.end());
  return TMade::kLeft;
}

}  // namespace

bool PostProjectTime(const TEventRecord& rec) {
  TWriterState& S = WriterState;
  S.ProjectPosted = false;
  const double old = S.OldPostedAmount;
  const double now = S.NewPostedAmount;
  struct TTagged {
    TPostingStep Step;
    const char* Read;
    const char* Write;
  };
  std::vector<TTagged> steps;
  if (S.PostedCardNum > 0 && !S.CloneMode && !S.ZipMode) {
    TPostingStep step;
    step.Item = HeldItemText(rec);
    step.Key = S.PostedCardId;  // the card the amount was posted to
    step.Num = S.PostedCardNum;
    step.OnCard = [rec, old, hours = S.OldHours, advance = S.OldAdvance](TCardRecord& card) {
      TakeOffCard(card, rec, old, hours, advance);
    };
    steps.push_back({std::move(step), "PPIW1", "PPIW2"});
  }
  if (IsCardNumber(Cards.CurrentCardNum)) {
    const TPutOn p{old, now, S.ZipMode, State.LogMode, State.NewItem, State.Today};
    const bool cost = IsEventType(rec, etExpense);
    TPostingStep step;
    step.Item = HeldItemText(rec);
    step.Key = TrimStr(rec.ProjectNum.str());  // until the card is read
    step.Num = Cards.CurrentCardNum;
    step.OnCard = [rec, p, cost](TCardRecord& card) {
      double deposit = 0;
      PutOnCard(card, rec, p, &deposit);
      if (cost) Billing.FormulaValue = deposit;
    };
    steps.push_back({std::move(step), "PPIW3", "PPIW4"});
  }
  ScopedLocks projectLock;
  if (!projectLock.TakeWith("PROJ", "WPI", TakeBounded)) {
    // The writer holds the lock already: only a drive that went away since
    // refuses it. The steps wait for it rather than being lost.
    if (LockHeldCount("PROJ") == 0 && LastIOResult == 0) return false;
    for (TTagged& t : steps) Queue(std::move(t.Step));
    S.ProjectPosted = true;
    return false;
  }
  bool made = true;
  ProjectSetBound bound;
  for (TTagged& t : steps) made = PostCardStep(std::move(t.Step), t.Read, t.Write) && made;
  projectLock.Release();
  // A step that waits for the drive is made later (MakeWaitingPostings):
  // the posting is done as far as this item goes.
  S.ProjectPosted = true;
  return made;
}

bool PostAccountEntry(const TEventRecord& rec) {
  TWriterState& S = WriterState;
  S.AccountsPosted = false;
  if (rec.GL1.empty()) {
    S.AccountsPosted = true;
    return true;
  }
  const double old = S.OldPostedAmount;
  const double now = S.NewPostedAmount;
  const int s1 = rec.GL1Sign == "+" ? 1 : -1;
  const bool newNumber = rec.CheckNum > 0 && (State.NewItem || S.CloneMode);
  TPostingStep first;
  first.Item = HeldItemText(rec);
  first.Card = false;
  first.Key = rec.GL1.str();
  first.OnAccount = [now, old, s1, newNumber, check = rec.CheckNum](TAccountRecord& a) {
    a.Balance = a.Balance.value() + now * s1 - old;
    if (newNumber) a.LastNumber = check;
  };
  std::optional<TPostingStep> second;
  if (!rec.GL2.empty()) {
    const int s2 = rec.GL2Sign == "+" ? 1 : -1;
    // The old amount came in signed for the first account; it leaves the
    // second with the sign it was put on there.
    const int m = s1 * s2;
    second.emplace();
    second->Item = first.Item;
    second->Card = false;
    second->Key = rec.GL2.str();
    second->OnAccount = [now, old, s2, m](TAccountRecord& a) { a.Balance = a.Balance.value() + now * s2 - old * m; };
  }
  ScopedLocks accountLock;
  if (!accountLock.TakeWith("ACCT", "WAI", TakeBounded)) {
    // As for the card: the steps wait for a drive that went away.
    if (LockHeldCount("ACCT") == 0 && LastIOResult == 0) return false;
    Queue(std::move(first));
    if (second) Queue(std::move(*second));
    S.AccountsPosted = true;
    return false;
  }
  bool made = true;
  TRecentIds& recent = Records.RecentIds;
  recent.DebitAccount = rec.GL1;
  recent.CreditAccount = rec.GL2;
  TAccountRecord acct;
  if (PostAccountStep(std::move(first), "SEac1", "SEac2", acct))
    recent.DebitBalance = acct.Balance;
  else
    made = false;
  if (second) {
    if (PostAccountStep(std::move(*second), "SEac3", "SEac4", acct))
      recent.CreditBalance = acct.Balance;
    else
      made = false;
  }
  accountLock.Release();
  S.AccountsPosted = true;
  return made;
}

bool TellPostingsLeftWaiting() {
  if (g_queuedUntold.empty() && g_missingUntold.empty()) return false;
  if (!g_missingUntold.empty())
    ShowDialog(GetText(3166) + " " + JoinNames(g_missingUntold) + ". " + GetText(3167), 0, GetText(29));
  if (!g_queuedUntold.empty())
    ShowDialog(GetText(3130) + " " + JoinNames(g_queuedUntold) + ". " + GetText(3131), 0, GetText(29));
  g_queuedUntold.clear();
  g_missingUntold.clear();
  return true;
}

int PostingsWaiting() { return int(g_pending.size()); }

std::string WaitingPostingNames() {
  std::vector<std::string> names;
  for (const TPostingStep& step : g_pending) names.push_back(StepName(step));
  return JoinNames(names);
}

std::vector<std::string> WaitingPostingItems() {
  std::vector<std::string> items;
  std::vector<std::vector<std::string>> names;  // of each item's steps
  for (const TPostingStep& step : g_pending) {
    const auto at = std::find(items.begin(), items.end(), step.Item);
    if (at == items.end()) {
      items.push_back(step.Item);
      names.push_back({StepName(step)});
    } else {
      names[size_t(at - items.begin())].push_back(StepName(step));
    }
  }
  for (size_t i = 0; i < items.size(); ++i) items[i] += ", " + GetText(3159) + " " + JoinNames(names[i]);
  return items;
}

void ForgetWaitingPostings() {
  g_pending.clear();
  g_queuedUntold.clear();
  g_missingUntold.clear();
}

int MakeWaitingPostings(bool tell) {
  if (g_pending.empty()) return 0;
  // Nothing is tried while the drive does not answer: the locks would only
  // report it again.
  {
    const TPostingStep& first = g_pending.front();
    ProjectSetBound bound;
    if (!Answers(first.Card ? CardFilePath("DAF") : ResolveDataPath(Paths.AccountPath.view())))
      return int(g_pending.size());
  }
  const bool cards = std::any_of(g_pending.begin(), g_pending.end(), [](const TPostingStep& s) { return s.Card; });
  const bool accounts = std::any_of(g_pending.begin(), g_pending.end(), [](const TPostingStep& s) { return !s.Card; });
  // Taken only when free at once: the main timer does not wait for them,
  // and the steps wait for the next turn.
  ScopedLocks locks;
  const auto takeNow = [](std::string_view name, std::string_view purpose) { return LockWithin(name, purpose, 0); };
  if ((cards && !locks.TakeWith("PROJ", "WPL", takeNow)) || (accounts && !locks.TakeWith("ACCT", "WAL", takeNow)))
    return int(g_pending.size());
  std::vector<std::string> made, unsure;
  while (!g_pending.empty()) {
    TPostingStep& step = g_pending.front();
    const TMade result = MakeWaitingStep(step, Paths.AccountPath.view());
    if (result == TMade::kLeft) break;
    (result == TMade::kMade ? made : unsure).push_back(StepName(step));
    WriteTraceLine(std::string(result == TMade::kMade ? "PostMade " : "PostUnsure ") + StepName(step) + " " +
                   TraceTail());
    g_pending.pop_front();
  }
  locks.Release();
  if (tell && !made.empty()) ShowDialog(GetText(3132) + " " + JoinNames(made) + ".", 0, GetText(29));
  if (!unsure.empty()) ShowDialog(GetText(3135) + " " + JoinNames(unsure) + ". " + GetText(3136), 0, GetText(29));
  return int(g_pending.size());
}

// ---------------------------------------------------------------------------
// Closed periods

bool CheckClosedPeriod(int32_t day) {
  if (!State.LogMode || GenLedgerMode || !IsCardNumber(Cards.CurrentCardNum)) return false;
  const TCardRecord& card = Records.CardRec;
  int k = 0;
  for (int i = 1; i <= 10; ++i) {
    const int32_t end = card.BillPeriodEnds[size_t(i - 1)];
    if (day <= end && end < State.Today) k = i;
  }
  if (k == 0) return false;
  const int32_t end = card.BillPeriodEnds[size_t(k - 1)];
  if (Switches.ClosedPeriodCheck) {
    const int32_t next = std::max<int32_t>(end + 1, card.DateOpened);
    const int answer = ShowDialog(GetText(1030) + GetText(1031) + GetText(1032) + " " + FormatDate(next, false, false) +
                                      ". " + GetText(1033),
                                  0, GetText(407), GetText(408), {}, 2);
    return answer != 1;
  }
  ShowDialog(GetText(1523) + GetText(1524) + " " + FormatDate(end, false, false) + ".", 0, GetText(29));
  return true;
}

}  // namespace calvenor
