#include "admin/secondmerge.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>

#include "admin/cardcsv.h"
#include "admin/eventcsv.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/recordopen.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/billing.h"
#include "events/eventtypes.h"
#include "events/notices.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/files.h"
#include "reports/huntparams.h"
#include "reports/listing.h"

namespace calvenor {

namespace {

constexpr std::string_view kBaselineFolder = "SYNCBASE";

uint64_t Fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

template <class R>
uint64_t RecordHash(const R& rec) {
  std::array<uint8_t, R::kSize> b{};
  EncodeRecord(rec, b.data());
  return Fnv1a(b.data(), b.size());
}

// The content note of data file `fileName` in the second data directory
// `remoteDir`.
std::string BaselinePath(std::string_view remoteDir, std::string_view fileName) {
  return platform::JoinPath(platform::JoinPath(remoteDir, kBaselineFolder),
                            UpperCaseStr(fileName) + ".SUM");
}

std::vector<uint64_t> LoadBaseline(std::string_view remoteDir, std::string_view fileName) {
  std::vector<uint64_t> out;
  std::string bytes;
  if (!platform::ReadWholeFile(BaselinePath(remoteDir, fileName), bytes).ok()) return out;
  out.resize(bytes.size() / 8);
  for (size_t i = 0; i < out.size(); ++i) {
    uint64_t v = 0;
    for (int b = 7; b >= 0; --b) v = (v << 8) | uint8_t(bytes[i * 8 + size_t(b)]);
    out[i] = v;
  }
  return out;
}

void SaveBaseline(std::string_view remoteDir, std::string_view fileName, const std::vector<uint64_t>& hashes) {
  std::string bytes;
  bytes.reserve(hashes.size() * 8);
  for (uint64_t v : hashes)
    for (int b = 0; b < 8; ++b) bytes += char(uint8_t(v >> (8 * b)));
  const std::string dir = platform::JoinPath(remoteDir, kBaselineFolder);
  platform::IoStatus st = platform::MakeDirectory(dir);
  if (st.ok()) st = platform::ReplaceFile(BaselinePath(remoteDir, fileName), bytes);
  if (!st.ok()) WriteTraceLine("Merge: the content note " + std::string(fileName) + " could not be written: " + st.Describe());
}

bool IsEventFileName(std::string_view name) {
  const std::string u = UpperCaseStr(name);
  return u == "SCHED.DAF" || (u.size() == 12 && u.ends_with("LOG.DAF"));
}

// Writes the record bytes `bytes` as record n of `path` and puts them on
// the disk (the record's companions are not touched: only its changed mark
// and home record number differ).
platform::IoStatus WriteRecordBytes(const std::string& path, int32_t n, const uint8_t* bytes, size_t size) {
  platform::File f;
  platform::IoStatus st = f.Open(path, platform::OpenMode::kReadWrite);
  if (st.ok()) st = f.WriteAt(int64_t(n) * int64_t(size), bytes, size);
  if (st.ok()) st = f.Flush();
  const platform::IoStatus closed = f.Close();
  return st.ok() ? closed : st;
}

// The whole records of a record file; false when its size is not a whole
// number of records (a damaged or foreign file).
bool WholeRecords(const std::string& path, size_t recordSize, int32_t& count) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, info).ok() || !info.exists || !info.is_regular) return false;
  if (info.size % int64_t(recordSize) != 0) return false;
  count = int32_t(info.size / int64_t(recordSize));
  return true;
}

// What makes a changed event of the copy unfit to be merged, or empty.
std::string EventRefusal(const TEventRecord& rec) {
  if (!HasEndMarker(rec)) return "no end marker";
  const int32_t first = DayNumberOfDate(1985, 1, 1), last = DayNumberOfDate(2070, 12, 31);
  if (rec.BeginDate < first || rec.BeginDate > last) return "begin date out of range";
  if (rec.EndDate != 0 && (rec.EndDate < first || rec.EndDate > last)) return "end date out of range";
  for (const auto& e : rec.Employees)
    if (!e.empty() && !IsEmployee(e.view())) return "person " + e.str() + " is no employee";
  return {};
}

bool CardHasEndMarker(const TCardRecord& card) {
  std::array<uint8_t, TCardRecord::kSize> b{};
  EncodeRecord(card, b.data());
  return std::string_view(reinterpret_cast<const char*>(b.data()) + TCardRecord::kEndMarkerOffset, 9) ==
         kEventEndMarker;
}

bool IsSafeNoteName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string CardRefusal(const TCardRecord& card) {
  if (!CardHasEndMarker(card)) return "no end marker";
  const std::string key = TrimStr(card.CardId.view());
  if (key.empty()) return "no card key";
  const std::string note = TrimStr(card.NoteFile.view());
  if (!note.empty() && !IsSafeNoteName(note)) return "unsafe note name";
  const std::string plan = TrimStr(card.PlanFile.view());
  if (!plan.empty() && !IsSafeNoteName(plan)) return "unsafe plan name";
  return {};
}

// The writer's store of an event over record `over` of the office's file
// (`loaded` the record there now), or appended (over 0). Returns the record
// written, 0 when it was not.
int32_t WriteMergedEvent(const TEventRecord& rec, int32_t over, const TEventRecord* loaded, const std::string& daf) {
  WriterState = TWriterState{};
  // The file of the record written over (a log item whose month changed
  // moves from it).
  Paths.EditEventPath = daf;
  {
    Cards.CurrentCardNum = kCardNotFound;
    if (over > 0 && loaded != nullptr) {
      int32_t posted = 0;
      if (!loaded->ProjectNum.empty()) posted = FindCardForward(TrimStr(loaded->ProjectNum.view()), 0, 1);
      NoteLoadedItem(*loaded, over, IsCardNumber(posted) ? posted : 0);
    } else {
      NoteLoadedItem(rec, 0, 0);
    }
    if (!rec.ProjectNum.empty()) (void)FindCardForward(TrimStr(rec.ProjectNum.view()), 0, 1);
    else Cards.CurrentCardNum = kCardNotFound;
  }
  WriterState.SavedEntryDate = rec.EntryDate;
  WriterState.SavedEntryTime = rec.EntryTime;
  TWriteRequest write;
  write.Record = rec;
  write.NewItem = over == 0;
  write.EditRecNum = over;
  write.CalRecNum = over;
  EventChanged = false;
  const TWriteOutcome written = WriteEvent(write);
  State.NewItem = false;
  WriterState = TWriterState{};
  return written.Saved ? written.RecNum : 0;
}

// The records of an office's event file by their entry stamps, owner and
// kind, read once when a record of the copy is not found at its numbers: a
// compaction of the office's file (omit, archive, rebuild) renumbers its
// records after the copy was made.
using TStampKey = std::tuple<int16_t, int16_t, std::string, bool>;

TStampKey StampKeyOf(const TEventRecord& r) {
  return {r.EntryDate, r.EntryTime, UpperCaseStr(TrimStr(r.Owner.view())), r.Recurring != 0};
}

std::multimap<TStampKey, int32_t> ReadStampIndex(const std::string& dafPath) {
  std::multimap<TStampKey, int32_t> index;
  std::string bytes;
  if (!platform::ReadWholeFile(dafPath, bytes, size_t(1) << 31).ok()) return index;
  const size_t count = bytes.size() / TEventRecord::kSize;
  for (size_t m = 1; m < count; ++m) {
    TEventRecord r;
    DecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + m * TEventRecord::kSize, r);
    if (r.EntryDate != 0) index.emplace(StampKeyOf(r), int32_t(m));
  }
  return index;
}

void MergeEventFile(const std::string& name, bool fullMerge, TMergeTally& tally) {
  const std::string second = platform::FindFileNoCase(Paths.RemoteDir.view(), name);
  int32_t count = 0;
  if (second.empty()) return;
  if (!WholeRecords(second, TEventRecord::kSize, count)) {
    WriteTraceLine("Merge: " + second + " is not a whole number of records; passed over");
    return;
  }
  const bool log = UpperCaseStr(name) != "SCHED.DAF";
  const bool reachable = State.InSecondDataDir;
  std::vector<uint64_t> baseline = reachable ? LoadBaseline(Paths.RemoteDir.view(), name) : std::vector<uint64_t>{};
  bool baselineChanged = false;
  // Per office file: its records by stamps (read when first needed) and the
  // records this merge has written there.
  std::map<std::string, std::multimap<TStampKey, int32_t>> stampIndex;
  std::map<std::string, std::set<int32_t>> written;
  for (int32_t n = 1; n < count; ++n) {
    TEventRecord rec;
    if (!ReadCalRecordInto(second, n, rec, "ENS0").ok()) continue;
    if (!rec.OfflineChanged && !fullMerge) continue;
    if (const std::string why = EventRefusal(rec); !why.empty()) {
      ++tally.Refused;
      WriteTraceLine("Merge: " + name + " record " + std::to_string(n) + " not merged: " + why);
      continue;
    }
    TEventRecord cleared = rec;
    cleared.OfflineChanged = 0;
    if (!reachable) {
      // The office's directory is out of reach: the record goes to the
      // report file.
      if (!rec.Deleted || PersonInEvent(rec, State.CurrentUserInitials.view()) || HuntParams.IncludeDeleted) {
        ScopedRestore listDate(Listing.ListDate, int32_t(rec.BeginDate));
        ScopedRestore csv(CsvMode, uint8_t(0));
        ExportEventText(rec);
        ++tally.Exported;
      }
      std::array<uint8_t, TEventRecord::kSize> bytes{};
      EncodeRecord(cleared, bytes.data());
      if (!WriteRecordBytes(second, n, bytes.data(), bytes.size()).ok()) ++tally.GivenUp;
      continue;
    }
    State.LogMode = log;
    GenLedgerMode = log && rec.EventType != 0 && rec.EventType == EventTypeLetter(etCheque);
    TEventRecord toWrite = cleared;
    if (GenLedgerMode) SplitAccountCodes(toWrite);
    SetLogFileNames(rec.BeginDate);
    SelectCalendarFiles();
    const std::string mainPath = CalFiles.CalDataFile;
    ScopedLocks locks;
    if (!locks.Take(log ? "LOG" : "SCHED", "ENSI !!")) {
      ++tally.GivenUp;
      continue;
    }
    int32_t mainCount = 0;
    (void)CalRecordCount(mainPath, mainCount);
    // The home record: the one the record names, else the record of the
    // same number (the copy was made from the office's file), when it has
    // the same entry stamps.
    int32_t home = 0;
    TEventRecord office;
    for (const int32_t candidate : {rec.HomeRecNum, n}) {
      if (home != 0 || candidate <= 0 || candidate >= mainCount) continue;
      if (ReadRecordAt(mainPath, candidate, "ENS2", office) && office.EntryDate == rec.EntryDate &&
          office.EntryTime == rec.EntryTime && !office.Recurring == !rec.Recurring)
        home = candidate;
    }
    // The number the office's record had when the copy was made, and the
    // record as it was noted then.
    int32_t noted = home;
    TEventRecord asNoted = office;
    if (home == 0 && rec.HomeRecNum > 0 && size_t(rec.HomeRecNum) < baseline.size() &&
        baseline[size_t(rec.HomeRecNum)] != 0) {
      // A record that came from the office, renumbered there since: the one
      // record of the same stamps, owner and kind that this merge has not
      // written. Only where the copy noted what the record held, so that a
      // record of the same stamps that is not this one counts as a conflict
      // below and is kept.
      auto found = stampIndex.find(mainPath);
      if (found == stampIndex.end()) found = stampIndex.emplace(mainPath, ReadStampIndex(mainPath)).first;
      const auto [from, to] = found->second.equal_range(StampKeyOf(rec));
      int32_t match = 0, matches = 0;
      for (auto it = from; it != to; ++it)
        if (it->second < mainCount && !written[mainPath].contains(it->second)) {
          match = it->second;
          ++matches;
        }
      if (matches == 1 && ReadRecordAt(mainPath, match, "ENS2", office) && StampKeyOf(office) == StampKeyOf(rec)) {
        home = match;
        noted = rec.HomeRecNum;
        asNoted = office;
        asNoted.HomeRecNum = rec.HomeRecNum;
      }
    }
    bool conflict = false;
    if (home != 0 && size_t(noted) < baseline.size() && baseline[size_t(noted)] != 0 &&
        RecordHash(asNoted) != baseline[size_t(noted)]) {
      TEventRecord officeCleared = office;
      officeCleared.OfflineChanged = 0;
      officeCleared.HomeRecNum = 0;
      TEventRecord mine = toWrite;
      mine.HomeRecNum = 0;
      // The same change on both sides is no conflict.
      conflict = RecordHash(officeCleared) != RecordHash(mine);
    }
    int32_t target = 0;
    if (conflict) {
      tally.Conflicts.push_back(name + " record " + std::to_string(n) + ": " + TrimStr(rec.Description[0].view()));
      toWrite.HomeRecNum = 0;
      target = WriteMergedEvent(toWrite, 0, nullptr, mainPath);
    } else {
      toWrite.HomeRecNum = home;
      target = WriteMergedEvent(toWrite, home, home != 0 ? &office : nullptr, mainPath);
    }
    // The write is read back before the copy's mark is cleared.
    TEventRecord check;
    if (target <= 0 || !ReadRecordAt(mainPath, target, "ENS3", check) || check.EntryDate != toWrite.EntryDate ||
        check.EntryTime != toWrite.EntryTime || check.Description != toWrite.Description) {
      ++tally.GivenUp;
      continue;
    }
    if (target != home || conflict) {
      // Its own number in the office's file from now on.
      check.HomeRecNum = target;
      if (!WriteRecordAt(mainPath, target, check, "ENS4")) {
        ++tally.GivenUp;
        continue;
      }
    }
    cleared.HomeRecNum = target;
    std::array<uint8_t, TEventRecord::kSize> bytes{};
    EncodeRecord(cleared, bytes.data());
    if (!WriteRecordBytes(second, n, bytes.data(), bytes.size()).ok()) {
      ++tally.GivenUp;
      continue;
    }
    written[mainPath].insert(target);
    if (conflict || home == 0) ++tally.Appended;
    else ++tally.Merged;
    // What the office's record holds now is the content a later merge
    // compares with.
    TEventRecord now;
    if (ReadRecordAt(mainPath, target, "ENS5", now)) {
      if (baseline.size() <= size_t(target)) baseline.resize(size_t(target) + 1, 0);
      baseline[size_t(target)] = RecordHash(now);
      baselineChanged = true;
    }
  }
  if (baselineChanged) SaveBaseline(Paths.RemoteDir.view(), name, baseline);
}

}  // namespace

std::vector<uint64_t> RecordHashes(std::string_view path, size_t recordSize) {
  std::vector<uint64_t> out;
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, size_t(1) << 31).ok()) return out;
  const size_t n = bytes.size() / recordSize;
  out.resize(n);
  for (size_t i = 0; i < n; ++i) out[i] = Fnv1a(reinterpret_cast<const uint8_t*>(bytes.data()) + i * recordSize, recordSize);
  return out;
}

void NoteSecondDirBaseline(std::string_view secondDir, std::string_view fileName) {
  if (secondDir.empty() || fileName.find('/') != std::string_view::npos) return;
  const std::string upper = UpperCaseStr(fileName);
  size_t size = 0;
  if (IsEventFileName(upper)) size = TEventRecord::kSize;
  for (const int16_t kind : {kProjectCards, kPhoneBookCards, kPayeeCards})
    if (upper == std::string(CardSetBase(kind)) + ".DAF") size = TCardRecord::kSize;
  if (size == 0) return;
  const std::string copy = platform::FindFileNoCase(secondDir, fileName);
  if (copy.empty()) return;
  SaveBaseline(secondDir, upper, RecordHashes(copy, size));
}

bool CopyNoteFromSecondDataDir(std::string_view secondDir, std::string_view noteDir, std::string_view name) {
  const std::string base(name.substr(0, name.find('.')));
  if (!IsSafeNoteName(base) || name.size() > 12) return false;
  const std::string from =
      platform::FindFileNoCase(platform::JoinPath(secondDir, "PROJNOTE"), name);
  if (from.empty()) return false;
  if (!platform::DirectoryExists(noteDir)) (void)platform::MakeDirectory(noteDir);
  const platform::IoStatus st = platform::CopyFileAtomic(from, platform::JoinPath(noteDir, UpperCaseStr(name)));
  return st.ok();
}

TMergeTally ExportNewEventItems(bool fullMerge) {
  TMergeTally tally;
  if (Paths.RemoteDir.empty()) return tally;
  std::vector<std::string> names;
  if (!platform::ListFiles(Paths.RemoteDir.view(), "*.DAF", names).ok()) return tally;
  // The schedule first, then every month's log that the copy holds.
  std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return UpperCaseStr(n) == "SCHED.DAF"; });
  {
    ScopedRestore logMode(State.LogMode);
    ScopedRestore ledger(GenLedgerMode);
    for (const std::string& name : names)
      if (IsEventFileName(name)) MergeEventFile(name, fullMerge, tally);
  }
  SetLogFileNames(State.SelectedDay);
  SelectCalendarFiles();
  return tally;
}

TMergeTally ExportNewCardItems(int16_t kind, bool fullMerge) {
  TMergeTally tally;
  if (Paths.RemoteDir.empty()) return tally;
  const std::string name = std::string(CardSetBase(kind)) + ".DAF";
  const std::string second = platform::FindFileNoCase(Paths.RemoteDir.view(), name);
  int32_t count = 0;
  if (second.empty()) return tally;
  if (!WholeRecords(second, TCardRecord::kSize, count)) {
    WriteTraceLine("Merge: " + second + " is not a whole number of records; passed over");
    return tally;
  }
  const bool reachable = State.InSecondDataDir;
  ScopedRestore boundKind(Cards.CardFileKind);
  ScopedRestore bound(Cards.BoundSet);
  Cards.CardFileKind = kind;
  Cards.BoundSet.clear();
  AssignCardFiles();
  std::vector<uint64_t> baseline = reachable ? LoadBaseline(Paths.RemoteDir.view(), name) : std::vector<uint64_t>{};
  bool baselineChanged = false;
  std::string bytes;
  if (!platform::ReadWholeFile(second, bytes, size_t(1) << 31).ok()) return tally;
  // The keys of the office's cards, read once.
  TCardKeyIndex officeKeys;
  bool keysRead = false;
  for (int32_t n = 1; n < count; ++n) {
    TCardRecord card;
    DecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + size_t(n) * TCardRecord::kSize, card);
    if (!card.OfflineChanged && !fullMerge) continue;
    if (const std::string why = CardRefusal(card); !why.empty()) {
      ++tally.Refused;
      WriteTraceLine("Merge: " + name + " card " + std::to_string(n) + " not merged: " + why);
      continue;
    }
    TCardRecord cleared = card;
    cleared.OfflineChanged = 0;
    if (!reachable) {
      // Cards tagged for omission are left out, as the card report leaves
      // them out.
      if (!card.Tagged) {
        CardRecordText(card, n);
        ++tally.Exported;
      }
      std::array<uint8_t, TCardRecord::kSize> b{};
      EncodeRecord(cleared, b.data());
      if (!WriteRecordBytes(second, n, b.data(), b.size()).ok()) ++tally.GivenUp;
      continue;
    }
    ScopedLocks locks;
    if (!locks.Take("PROJ", "ENPI !!")) {
      ++tally.GivenUp;
      continue;
    }
    int32_t mainCount = 0;
    {
      int64_t size = 0;
      if (MeasureFile(CardFilePath("DAF"), size).ok()) mainCount = int32_t(size / int64_t(TCardRecord::kSize));
    }
    const std::string key = UpperCaseStr(TrimStr(card.CardId.view()));
    int32_t home = 0;
    TCardRecord office;
    for (const int32_t candidate : {card.HomeRecordNum, n}) {
      if (home != 0 || candidate <= 0 || candidate >= mainCount) continue;
      if (ReadCardInto(candidate, office, "ENP0").ok() && UpperCaseStr(TrimStr(office.CardId.view())) == key)
        home = candidate;
    }
    const auto readKeys = [&] {
      if (keysRead) return;
      for (int32_t m = 1; m < mainCount; ++m) {
        TCardRecord other;
        if (ReadCardInto(m, other, "ENP0").ok() && !other.Tagged)
          officeKeys.Add(UpperCaseStr(TrimStr(other.CardId.view())), m);
      }
      officeKeys.RecordCount = mainCount;
      keysRead = true;
    };
    // The number the office's card had when the copy was made, and the card
    // as it was noted then.
    int32_t noted = home;
    TCardRecord asNoted = office;
    if (home == 0 && card.HomeRecordNum > 0) {
      // A card that came from the office, renumbered there since (an omit
      // compacts the card files): the office's card of the same key.
      readKeys();
      const int32_t holder = officeKeys.Find(key);
      if (holder != 0 && ReadCardInto(holder, office, "ENP0").ok() && UpperCaseStr(TrimStr(office.CardId.view())) == key) {
        home = holder;
        noted = card.HomeRecordNum;
        asNoted = office;
        asNoted.HomeRecordNum = card.HomeRecordNum;
      }
    }
    bool conflict = false;
    if (home != 0 && size_t(noted) < baseline.size() && baseline[size_t(noted)] != 0 &&
        RecordHash(asNoted) != baseline[size_t(noted)]) {
      TCardRecord a = office, b = cleared;
      a.OfflineChanged = b.OfflineChanged = 0;
      a.HomeRecordNum = b.HomeRecordNum = 0;
      conflict = RecordHash(a) != RecordHash(b);
    }
    if (home == 0) {
      // A new card of the copy whose key the office's file holds already is
      // a conflict too: the key stays unique.
      readKeys();
      conflict = officeKeys.Find(key) != 0;
    }
    if (conflict) {
      // The office's card stays; the copy's card keeps its mark.
      tally.Conflicts.push_back(name + " card " + std::to_string(n) + ": " + key);
      continue;
    }
    const int32_t target = home != 0 ? home : std::max<int32_t>(mainCount, 1);
    cleared.HomeRecordNum = target;
    if (!WriteCardFrom(target, cleared, "ENP1").ok()) {
      ++tally.GivenUp;
      continue;
    }
    TCardRecord check;
    if (!ReadCardInto(target, check, "ENP2").ok() || UpperCaseStr(TrimStr(check.CardId.view())) != key) {
      ++tally.GivenUp;
      continue;
    }
    if (Switches.CopyToSecondDir) {
      const std::string note = TrimStr(card.NoteFile.view());
      if (!note.empty()) (void)CopyNoteFromSecondDataDir(Paths.RemoteDir.view(), Paths.NoteDir.view(),
                                                        note + "." + std::string(NoteFileExtension(kind)));
    }
    std::array<uint8_t, TCardRecord::kSize> b{};
    EncodeRecord(cleared, b.data());
    if (!WriteRecordBytes(second, n, b.data(), b.size()).ok()) {
      ++tally.GivenUp;
      continue;
    }
    if (home != 0) {
      ++tally.Merged;
    } else {
      ++tally.Appended;
      officeKeys.Add(key, target);
    }
    if (baseline.size() <= size_t(target)) baseline.resize(size_t(target) + 1, 0);
    baseline[size_t(target)] = RecordHash(check);
    baselineChanged = true;
  }
  if (baselineChanged) SaveBaseline(Paths.RemoteDir.view(), name, baseline);
  if (kind == kProjectCards) {
    CardChanges.ProjectCardsChanged = true;
    CardChanges.EmpPrjListStale = true;
  } else if (kind == kPhoneBookCards) {
    CardChanges.PhoneListStale = true;
  } else {
    CardChanges.PayeePickStale = true;
  }
  AssignCardFiles();
  return tally;
}

std::string MergeSummaryText(const TMergeTally& t) {
  if (t.Merged + t.Appended + t.Exported + t.Refused + t.GivenUp == 0) return {};
  return GetText(2923) + std::to_string(t.Merged) + GetText(2924) + std::to_string(t.Appended) + GetText(2925) +
         std::to_string(t.Exported) + GetText(2926) + std::to_string(t.Refused + t.GivenUp) + GetText(2927);
}

TMergeTally SyncSecondDataDir() {
  TMergeTally all = ExportNewEventItems(Switches.ReindexAfterSync);
  for (const int16_t kind : {kProjectCards, kPhoneBookCards, kPayeeCards}) {
    const TMergeTally t = ExportNewCardItems(kind, Switches.ReindexAfterSync);
    all.Merged += t.Merged;
    all.Appended += t.Appended;
    all.Exported += t.Exported;
    all.Refused += t.Refused;
    all.GivenUp += t.GivenUp;
    all.Conflicts.insert(all.Conflicts.end(), t.Conflicts.begin(), t.Conflicts.end());
  }
  UseProjectCards();
  const std::string summary = MergeSummaryText(all);
  if (!summary.empty()) ShowDialog(summary, 2, GetText(29), {}, {}, 1);
  if (!all.Conflicts.empty()) {
    std::string text = GetText(2810);
    const size_t shown = std::min<size_t>(all.Conflicts.size(), 20);
    for (size_t i = 0; i < shown; ++i) text += "\r\n  " + all.Conflicts[i];
    if (shown < all.Conflicts.size()) text += "\r\n  ...";
    ShowDialog(text, 2, GetText(29), {}, {}, 1);
  }
  for (const std::string& c : all.Conflicts) WriteTraceLine("Merge conflict: " + c);
  return all;
}

}  // namespace calvenor
