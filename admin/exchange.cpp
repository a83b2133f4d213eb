#include "admin/exchange.h"

#include "admin/dropimport.h"
#include "admin/importrpt.h"

#include <algorithm>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/billing.h"
#include "events/eventtypes.h"
#include "events/notices.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "reports/huntparams.h"

namespace calvenor {

namespace {

// The days an imported event may begin on.
int32_t FirstImportDay() { return DayNumberOfDate(1985, 1, 1); }
int32_t LastImportDay() { return DayNumberOfDate(2070, 12, 31); }

bool SameRecord(const TEventRecord& a, const TEventRecord& b) {
  std::array<uint8_t, TEventRecord::kSize> x{}, y{};
  EncodeRecord(a, x.data());
  EncodeRecord(b, y.data());
  return x == y;
}


// The card of the event's project, looked up as the editor does.
int32_t LookUpProjectCard(const TEventRecord& rec) {
  if (rec.ProjectNum.empty()) {
    Cards.CurrentCardNum = kCardNotFound;
    return kCardNotFound;
  }
  return FindCardForward(TrimStr(rec.ProjectNum.view()), 0, 1);
}

// Writes `rec` through the event writer: a new item appended, or record
// `over` written in place with `loaded` as the item it replaces (the writer
// posts the difference to what was posted for it).
bool WriteThroughWriter(const TEventRecord& rec, int32_t over, const TEventRecord* loaded, const std::string& daf) {
  WriterState = TWriterState{};
  // The file of the record written over (a log item whose month changed
  // moves from it).
  Paths.EditEventPath = daf;
  TWriteRequest write;
  write.Record = rec;
  (void)LookUpProjectCard(rec);
  if (over > 0 && loaded != nullptr) {
    const int32_t postedCard = State.LogMode && !loaded->ProjectNum.empty() ? LookUpProjectCard(*loaded) : 0;
    NoteLoadedItem(*loaded, over, IsCardNumber(postedCard) ? postedCard : 0);
    (void)LookUpProjectCard(rec);
    write.EditRecNum = over;
    write.CalRecNum = over;
  } else {
    NoteLoadedItem(rec, 0, 0);
    write.NewItem = true;
  }
  // The writer puts back the entry stamps kept at load.
  WriterState.SavedEntryDate = rec.EntryDate;
  WriterState.SavedEntryTime = rec.EntryTime;
  EventChanged = false;
  const bool written = WriteEvent(write).Saved;
  State.NewItem = false;
  WriterState = TWriterState{};
  return written;
}

// The entry is of a type of the log: time, expense, payment, cheque,
// adjustment or leave.
bool IsLogType(const TEventRecord& rec) {
  if (rec.EventType == 0) return false;
  for (const int n : {9, 10, 11, 13, 14, 17})
    if (EventTypeLetter(n) == rec.EventType) return true;
  return false;
}

// A reason quotes the line's own bytes: a control character, or a byte that
// stands for no character, is written as \xNN, so that a line of a binary
// file reads as text in the message.
std::string PrintableReason(std::string_view reason) {
  std::string out;
  for (const unsigned char c : reason) {
    if (c < 32 || c == 127 || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

void AddLine(TImportTally& tally, int64_t line, const std::string& reason) {
  AddRejectedLine(tally, "line " + std::to_string(line), reason);
}

}  // namespace

void AddRejectedLine(TImportTally& tally, const std::string& where, std::string_view reason) {
  if (tally.Rejected.size() >= kRejectedListed) {
    ++tally.RejectedUnlisted;
    return;
  }
  tally.Rejected.push_back(where + ": " + PrintableReason(reason));
}

std::string ImportSummaryText(const TImportTally& tally) {
  std::string text = GetText(1957);
  if (!tally.Refused.empty()) return text + "\r\n" + GetText(3121) + tally.Refused;
  text += "\r\n" + GetText(2805) + " " + std::to_string(tally.Stored + tally.Updated);
  text += "\r\n" + GetText(2806) + " " + std::to_string(tally.Duplicates);
  if (tally.GivenUp > 0) {
    text += "\r\n" + GetText(2807) + " " + std::to_string(tally.GivenUp);
    const size_t shown = std::min(tally.GivenUpLines.size(), kRejectedListed);
    for (size_t i = 0; i < shown; ++i) text += "\r\n  line " + std::to_string(tally.GivenUpLines[i]);
    if (shown < tally.GivenUpLines.size()) text += "\r\n  ...";
  }
  if (!tally.Rejected.empty()) {
    text += "\r\n" + GetText(2808) + " " + std::to_string(tally.Rejected.size() + size_t(tally.RejectedUnlisted));
    for (const std::string& line : tally.Rejected) text += "\r\n  " + line;
    if (tally.RejectedUnlisted > 0) text += "\r\n" + GetText(2947) + " " + std::to_string(tally.RejectedUnlisted);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Events

void TEventImportSession::TFileKeys::Note(int32_t n, const TEventRecord& rec, bool identity) {
  Duplicates.Add(rec);
  if (identity && !rec.Recurring) Identities.emplace(std::make_tuple(int(rec.EntryDate), int(rec.EntryTime), rec.Employees[0].str()), n);
  Loaded = n + 1;
}

platform::IoStatus TEventImportSession::CatchUp(const std::string& dafPath, TFileKeys*& keys) {
  TOpenFile& f = files_[dafPath];
  keys = &f.Keys;
  if (!platform::FileExists(dafPath)) return {};
  // Opened anew (under the file's lock) at every call: a network drive's
  // client fetches a file's size and drops what it kept of its contents only
  // when the file is opened, so records other stations appended since are
  // read as they are.
  if (!f.Reader) f.Reader = std::make_unique<CalSetReader>();
  platform::IoStatus st = f.Reader->Open(dafPath, "IMPDUP");
  if (!st.ok()) {
    f.Reader.reset();
    return st;
  }
  TFileKeys& k = f.Keys;
  int32_t count = 0;
  st = f.Reader->RecordCount(count);
  if (!st.ok() || count <= k.Loaded) return st;
  st = f.Reader->ForEachRecord(k.Loaded, [&](int32_t n, const TEventRecord& rec) {
    k.Note(n, rec, identities_);
    return true;
  });
  return st;
}

platform::IoStatus TEventImportSession::KeysOf(const std::string& dafPath, TFileKeys*& keys) {
  if (current_.contains(dafPath)) {
    keys = &files_[dafPath].Keys;
    return {};
  }
  const platform::IoStatus st = CatchUp(dafPath, keys);
  if (st.ok()) current_.insert(dafPath);
  return st;
}

bool TEventImportSession::EnterBatch(bool log) {
  if (batch_.Active() && (batch_.Log() != log || batch_.Count() >= std::max(batchLines_, 1))) EndBatch();
  if (batch_.Active()) return true;
  current_.clear();
  return batch_.Begin(log);
}

void TEventImportSession::EndBatch() {
  // A file that did not close cleanly was reported; the lines stay counted
  // as written, and a rerun finds them.
  if (!batch_.End()) WriteTraceLine("Import: a file of a batch did not close cleanly");
  current_.clear();
}

void TEventImportSession::WrittenElsewhere() {
  if (!batch_.CloseFiles()) WriteTraceLine("Import: a file of a batch did not close cleanly");
  current_.clear();
}

std::string TEventImportSession::SelectFile(bool log, int32_t day) {
  const int month = log ? YearOf(day) * 12 + MonthOf(day) : 0;
  if (selectedPath_.empty() || log != selectedLog_ || month != selectedMonth_ || CalFiles.CalDataFile != selectedPath_) {
    State.LogMode = log;
    SetLogFileNames(day);
    SelectCalendarFiles();
    selectedLog_ = log;
    selectedMonth_ = month;
    selectedPath_ = CalFiles.CalDataFile;
  }
  return selectedPath_;
}

TStoreVerdict StoreImportedEvent(TEventRecord rec, bool toLog, const TEventIdentity& match,
                                 TEventImportSession& session, std::string& reason) {
  if (rec.BeginDate < FirstImportDay() || rec.BeginDate > LastImportDay()) {
    reason = "the begin date is outside 1985 to 2070";
    return TStoreVerdict::kRejected;
  }
  State.LogMode = toLog;
  GenLedgerMode = toLog && rec.EventType != 0 && rec.EventType == EventTypeLetter(etCheque);
  if (GenLedgerMode) SplitAccountCodes(rec);
  const std::string path = session.SelectFile(toLog, rec.BeginDate);
  // The lock of the file the event goes to, held by the session's batch
  // across the duplicate check and the write so that another station cannot
  // store the same line in between.
  if (!session.EnterBatch(toLog)) return TStoreVerdict::kGivenUp;
  TEventImportSession::TFileKeys* keys = nullptr;
  if (!session.KeysOf(path, keys).ok()) return TStoreVerdict::kGivenUp;

  if (match.Present) {
    // The line names the record it came from: its record number with the
    // same entry stamps, or else a one-time record of those stamps and the
    // line's first person.
    int32_t count = 0;
    (void)CalRecordCount(path, count);
    int32_t found = 0;
    TEventRecord stored;
    if (match.RecNum > 0 && match.RecNum < count && ReadRecordAt(path, match.RecNum, "IMPM1", stored) &&
        stored.EntryDate == match.EntryDate && stored.EntryTime == match.EntryTime) {
      if (stored.Recurring) {
        // A recurring event comes back as the occurrences it was listed on:
        // nothing to store when it is the same event.
        std::string storedKey;
        for (const auto& d : stored.Description) storedKey += RemoveChar(' ', d.view());
        std::string lineKey;
        for (const auto& d : rec.Description) lineKey += RemoveChar(' ', d.view());
        if (storedKey.starts_with(lineKey)) return TStoreVerdict::kDuplicate;
      } else {
        found = match.RecNum;
      }
    }
    if (found == 0) {
      auto range = keys->Identities.equal_range({match.EntryDate, match.EntryTime, rec.Employees[0].str()});
      for (auto it = range.first; it != range.second && found == 0; ++it)
        if (ReadRecordAt(path, it->second, "IMPM2", stored) && !stored.Recurring) found = it->second;
    }
    if (found > 0) {
      std::string lineKey;
      for (const auto& d : rec.Description) lineKey += RemoveChar(' ', d.view());
      TEventRecord merged = stored;
      OverlayImportedEvent(rec, lineKey, merged);
      merged.Deleted = rec.Deleted;
      if (SameRecord(merged, stored)) return TStoreVerdict::kDuplicate;
      // The writer opens the files itself (a log item whose month changed is
      // appended to another month's log): the batch's are closed first and
      // measured again afterwards.
      session.WrittenElsewhere();
      const bool written = WriteThroughWriter(merged, found, &stored, path);
      session.WrittenElsewhere();
      if (!written) return TStoreVerdict::kGivenUp;
      keys->Duplicates.Add(merged);
      return TStoreVerdict::kUpdated;
    }
  }
  if (keys->Duplicates.Contains(rec)) return TStoreVerdict::kDuplicate;
  (void)LookUpProjectCard(rec);
  int32_t n = 0;
  switch (session.Batch().Append(path, rec, n)) {
    case TBatchAppend::kWritten:
      // Under the batch's lock nothing else was appended since the keys were
      // brought up to date.
      if (keys->Loaded == n) keys->Note(n, rec, session.KeepsIdentities());
      else keys->Duplicates.Add(rec);
      return TStoreVerdict::kStored;
    case TBatchAppend::kPrivate:
      reason = GetText(1907);
      return TStoreVerdict::kRejected;
    case TBatchAppend::kLocksBusy:
      return TStoreVerdict::kGivenUp;
    case TBatchAppend::kFailed:
      session.WrittenElsewhere();  // a record may be half there: measured again
      return TStoreVerdict::kGivenUp;
  }
  return TStoreVerdict::kGivenUp;
}

TImportTally ImportEventText(std::string_view text, const TEventImportOptions& opt) {
  TImportTally tally;
  ScopedRestore logMode(State.LogMode);
  ScopedRestore ledger(GenLedgerMode);
  ScopedRestore running(State.ImportRunning, true);
  TEventImportSession session(opt.BatchLines, opt.Layout == TEventLayout::kCalendar);
  // A line of the own layout stands alone; the calendar layout's fields may
  // hold line breaks (as its writers put notes).
  const TImportFileText decoded = ImportFileText(text);
  if (!decoded.Refusal.empty()) {
    tally.Refused = decoded.Refusal;
    return tally;
  }
  const std::string& programText = decoded.Text;
  TImportReader reader(programText, opt.Csv || opt.Layout == TEventLayout::kCalendar,
                       opt.Layout == TEventLayout::kCalendar);
  bool recurring = false;
  while (!reader.AtEnd()) {
    const int64_t lineNo = reader.LineNo();
    TEventRecord rec;
    TImportResult result;
    TEventIdentity identity;
    bool askDelete = false;
    State.LogMode = opt.LogFile == 1;
    if (opt.Layout == TEventLayout::kCalendar) {
      const TCalendarLine line = ImportCalendarExchangeLine(reader, rec);
      result = line.Result;
      identity = line.Identity;
      askDelete = line.AskDelete;
    } else {
      result = ImportCalendarLine(reader, nullptr, rec);
    }
    ++tally.Lines;
    if (opt.Progress) opt.Progress(std::to_string(tally.Lines) + ": " + TrimStr(FormatDate(rec.BeginDate, false, true)));
    if (result.Verdict == TImportVerdict::kRejected) {
      AddLine(tally, lineNo, result.Reason);
      continue;
    }
    if (result.Verdict == TImportVerdict::kSkipped) {
      ++tally.Skipped;
      continue;
    }
    if (!opt.Sender.empty() && !HasPeople(rec)) rec.Employees[0] = opt.Sender;
    const bool toLog = opt.LogFile >= 0 ? opt.LogFile == 1
                                        : (double(rec.Hours) != 0 || double(rec.Amount) != 0 ||
                                           (opt.LogTypesToLog && IsLogType(rec)));
    State.LogMode = toLog;
    if (askDelete) {
      // Nobody waits for the lock while the user answers.
      session.EndBatch();
      (void)ConfirmDeleteImported(rec, true, toLog);
    }
    std::string reason;
    switch (StoreImportedEvent(rec, toLog, identity, session, reason)) {
      case TStoreVerdict::kStored:
        ++tally.Stored;
        recurring = recurring || rec.Recurring != 0;
        break;
      case TStoreVerdict::kUpdated:
        ++tally.Updated;
        break;
      case TStoreVerdict::kDuplicate:
        ++tally.Duplicates;
        break;
      case TStoreVerdict::kGivenUp:
        ++tally.GivenUp;
        tally.GivenUpLines.push_back(lineNo);
        break;
      case TStoreVerdict::kRejected:
        AddLine(tally, lineNo, reason);
        break;
    }
  }
  session.EndBatch();
  // The recurring table once for the run; a table that cannot be read is
  // reported where it fails.
  if (recurring || session.RecurringStored()) (void)BuildRecurTable();
  return tally;
}

namespace {

// The reason a file over kImportFileCap is not imported.
std::string TooLargeToImport() { return GetText(3125) + std::to_string(kImportFileCap >> 20) + GetText(3126); }

// The file is larger than an import reads (it is not read: a file of
// gigabytes would only be cut, its last line with it).
bool ImportFileTooLarge(const std::string& path) {
  platform::FileInfo info;
  return platform::GetFileInfo(path, info).ok() && info.exists && info.size > int64_t(kImportFileCap);
}

}  // namespace

TImportTally ImportEventFileAtStartup(const std::string& path, const TImportProgress& progress) {
  std::string text;
  if (ImportFileTooLarge(path)) {
    TImportTally refused;
    refused.Refused = TooLargeToImport();
    return refused;
  }
  const platform::IoStatus read = platform::ReadWholeFileFollowingLinks(path, text, kImportFileCap);
  if (!read.ok()) {
    // A file that cannot be read stored nothing: it counts as given up, so
    // it is not deleted.
    TImportTally unread;
    unread.GivenUp = 1;
    unread.Unread = true;
    return unread;
  }
  TEventImportOptions opt;
  opt.Csv = UpperCaseStr(path).ends_with("CSV");
  opt.LogTypesToLog = true;
  opt.Progress = progress;
  return ImportEventText(text, opt);
}

// ---------------------------------------------------------------------------
// Cards

namespace {

// Brings `keys` up to the records of the bound card file from keys.RecordCount
// on (record 0 never holds a card).
bool CatchUpCardKeys(TCardKeyIndex& keys) {
  int64_t size = 0;
  const std::string daf = CardFilePath("DAF");
  if (platform::FileExists(daf)) {
    platform::File f;
    if (!f.Open(daf, platform::OpenMode::kRead).ok() || !f.Size(size).ok()) return false;
  }
  const int32_t count = int32_t(size / int64_t(TCardRecord::kSize));
  for (int32_t n = std::max<int32_t>(keys.RecordCount, 1); n < count; ++n) {
    TCardRecord card;
    if (!ReadCardInto(n, card, "IMPPROJ0").ok()) return false;
    if (card.Tagged == 0) keys.Add(UpperCaseStr(TrimStr(card.CardId.view())), n);
  }
  keys.RecordCount = std::max(keys.RecordCount, count);
  return true;
}

bool TakeProj(ScopedLocks& locks, std::string_view purpose) { return locks.Take("PROJ", purpose); }

}  // namespace

bool ImportCardText(std::string_view text, const TCardImportOptions& opt, TImportTally& tally) {
  const TImportFileText decoded = ImportFileText(text);
  if (!decoded.Refusal.empty()) {
    tally.Refused = decoded.Refusal;
    return true;
  }
  if (opt.Kind == kPhoneBookCards) UsePhoneBookCards();
  else UseProjectCards();
  struct TBack {
    ~TBack() { UseProjectCards(); }
  } back;
  ScopedLocks runLock;
  if (!opt.LockPerLine && !TakeProj(runLock, "MSImC !!")) return false;
  TCardKeyIndex keys;
  if (!opt.LockPerLine && !CatchUpCardKeys(keys)) return false;
  const std::string heading = UpperCaseStr(GetText(1948).substr(9, 10));
  TImportReader reader(decoded.Text, opt.Csv || opt.Contacts, opt.Contacts);
  while (!reader.AtEnd()) {
    const int64_t lineNo = reader.LineNo();
    ScopedLocks lineLock;
    if (opt.LockPerLine) {
      if (!TakeProj(lineLock, "MSTT4 !!") || !CatchUpCardKeys(keys)) {
        ++tally.Lines;
        ++tally.GivenUp;
        reader.SkipLine();
        continue;
      }
    }
    TCardRecord card;
    TCardImportResult r;
    if (opt.Contacts)
      r = ImportContactLine(reader, keys, [](int32_t n, TCardRecord& c) { return ReadCardInto(n, c, "IMPPROJ3"); }, card);
    else
      r = ImportCardLine(reader, keys, [](int32_t n, TCardRecord& c) { return ReadCardInto(n, c, "IMPPROJ3"); }, card);
    ++tally.Lines;
    if (opt.Progress) opt.Progress(std::to_string(tally.Lines) + ": " + TrimStr(card.CardId.view()));
    if (r.Verdict == TImportVerdict::kRejected) {
      AddLine(tally, lineNo, r.Reason);
      continue;
    }
    if (r.Verdict == TImportVerdict::kSkipped) {
      ++tally.Skipped;
      continue;
    }
    if (opt.Contacts && ((TrimStr(card.Name.view()).empty() && TrimStr(card.FirstName.view()).empty() &&
                          TrimStr(card.Company.view()).empty()) ||
                         UpperCaseStr(TrimStr(card.FirstName.view())) == heading)) {
      ++tally.Skipped;
      continue;
    }
    if (r.Verdict == TImportVerdict::kDuplicate || r.CardNum == kImportSkipLine) {
      ++tally.Duplicates;
      continue;
    }
    (void)ConfirmTagImported(r, card);
    const std::string key = TrimStr(card.CardId.view());
    const bool keyOk = !key.empty() && key.size() <= 12;
    const size_t nameSize = TrimStr(card.Name.view()).size();
    if (!keyOk && !(opt.Kind == kPhoneBookCards && key.empty() && nameSize >= 1 && nameSize <= 12)) {
      ++tally.Skipped;
      continue;
    }
    if (r.Merged && IsCardNumber(r.CardNum)) {
      TCardRecord stored;
      if (ReadCardInto(r.CardNum, stored, "IMPPROJ4").ok()) {
        std::array<uint8_t, TCardRecord::kSize> a{}, b{};
        EncodeRecord(stored, a.data());
        EncodeRecord(card, b.data());
        if (a == b) {
          ++tally.Duplicates;
          continue;
        }
      }
      if (!WriteCardFrom(r.CardNum, card, "IMPPROJCT").ok()) {
        ++tally.GivenUp;
        continue;
      }
      ++tally.Updated;
      continue;
    }
    const int32_t n = std::max<int32_t>(keys.RecordCount, 1);
    if (!WriteCardFrom(n, card, "IMPPROJCT").ok()) {
      ++tally.GivenUp;
      continue;
    }
    if (!key.empty()) keys.Add(UpperCaseStr(key), n);
    keys.RecordCount = n + 1;
    ++tally.Stored;
  }
  if (opt.Kind == kProjectCards) {
    CardChanges.ProjectPickStale = true;
    CardChanges.ReportCardListStale = true;
  } else {
    CardChanges.PhonePickStale = true;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The commands

TImportTally ImportFileByLetter(char letter, const std::string& path, const TImportProgress& progress) {
  TImportTally tally;
  std::string text;
  const bool tooLarge = ImportFileTooLarge(path);
  const platform::IoStatus read =
      tooLarge ? platform::IoStatus::Ok() : platform::ReadWholeFileFollowingLinks(path, text, kImportFileCap);
  const bool csv = UpperCaseStr(path).ends_with("CSV");
  bool done = true;
  if (tooLarge) {
    tally.Refused = TooLargeToImport();
  } else if (!read.ok()) {
    // Nothing was read: the cause is told, not a summary of an import of
    // nothing.
    tally.Unread = true;
    ReportIOError(read, "IMPRD", path);
    done = false;
  } else if (letter == kImportOwnEvents || letter == kImportCalendarEvents) {
    TEventImportOptions opt;
    opt.Layout = letter == kImportCalendarEvents ? TEventLayout::kCalendar : TEventLayout::kOwn;
    opt.Csv = csv;
    opt.Progress = progress;
    tally = ImportEventText(text, opt);
  } else {
    TCardImportOptions opt;
    opt.Kind = (letter == kImportOwnPhoneBook || letter == kImportContactPhoneBook) ? kPhoneBookCards : kProjectCards;
    opt.Contacts = letter == kImportContactProjects || letter == kImportContactPhoneBook;
    opt.Csv = csv;
    opt.Progress = progress;
    done = ImportCardText(text, opt, tally);
  }
  if (done) ShowImportSummary(ImportSummaryText(tally));
  SetLogFileNames(State.SelectedDay);
  SelectCalendarFiles();
  return tally;
}

void ImportClick(char letter, const TImportProgress& progress) {
  if (!DataFilesReachable()) return;
  platform::TOpenDialog dialog(nullptr);
  dialog.SetInitialDir(Paths.DataDir.str());
  dialog.SetFilter(GetText(1640) + GetText(1641));
  dialog.SetOptions(dialog.Options() | platform::ofFileMustExist | platform::ofPathMustExist);
  dialog.SetTitle(GetText(2946));
  if (!dialog.Execute()) return;
  (void)ImportFileByLetter(letter, dialog.FileName(), progress);
}

std::string DefaultExchangeExportFile(char letter) {
  const bool events = letter == kExportCalendarEvents;
  const ShortString<60>& remembered = events ? PersonalConfig.ExportFrom : PersonalConfig.ExportTo;
  if (!TrimStr(remembered.view()).empty()) return TrimStr(remembered.view());
  std::string stem = events ? (State.LogMode ? "LOG" : "CAL") : letter == kExportContactPhoneBook ? "PHON" : "PROJ";
  if (State.OnNetwork && !State.CurrentUserInitials.empty()) stem += "-" + UpperCaseStr(State.CurrentUserInitials.view());
  return platform::JoinPath(Paths.DataDir.view(), platform::SafeNamePart(stem) + ".CSV");
}

namespace {

// `name` with ".CSV" for its last four characters.
std::string AsCsvName(std::string name) {
  if (name.size() >= 4) name.resize(name.size() - 4);
  return name + ".CSV";
}

}  // namespace

void ExportClick(char letter) {
  if (!DataFilesReachable()) return;
  ScopedRestore kind(ExportKind, int16_t(1));
  const bool other = letter == kExportCalendarEvents || letter == kExportContactProjects ||
                     letter == kExportContactPhoneBook;
  if (letter == kExportOwnEvents || letter == kExportCalendarEvents) {
    THuntBorrow borrow = BorrowForExport();
    HuntParams.ReportType = hrEventExport;
    HuntParams.Destination = 3;
    HuntParams.FileName = AsCsvName(HuntParams.FileName);
    if (other) {
      HuntParams.ReportType = hrCsvExport;
      ExportKind = 2;
      const int32_t days = Switches.ExportDaysAround;
      HuntBeginDate = State.LogMode ? State.Today - days : State.Today;
      HuntEndDate = State.LogMode ? State.Today : State.Today + days;
      HuntParams.FileName = DefaultExchangeExportFile(letter);
      if (State.OnNetwork) {
        HuntParams.UserInitials = State.CurrentUserInitials;
        HuntParams.Employees = State.CurrentUserInitials.str();
      }
    }
    FormEntries.HuntDialog();
    if (other) PersonalConfig.ExportFrom = std::string_view(HuntParams.FileName).substr(0, 60);
  } else {
    // The card report's criteria as they were, put back after the export
    // (the choice of the card file changes some of them too).
    const TProjReportParams saved = Records.ProjReportParams;
    if (letter == kExportOwnPhoneBook || letter == kExportContactPhoneBook) UsePhoneBookCards();
    TProjReportParams& p = Records.ProjReportParams;
    p.ReportType = crCardExport;
    p.Destination = 3;
    // An export takes the cards of the file, not the one card that a bill
    // run or a pick left named: the dialog shows no card until the user
    // names one.
    p.CardId.clear();
    p.OutputFile = AsCsvName(TrimStr(p.OutputFile.view()));
    if (other) {
      ExportKind = 2;
      p.ReportType = crCsvExport;
      p.OutputFile = DefaultExchangeExportFile(letter);
    }
    FormEntries.CardReport();
    if (other) PersonalConfig.ExportTo = std::string_view(TrimStr(p.OutputFile.view())).substr(0, 60);
    UseProjectCards();
    Records.ProjReportParams = saved;
  }
  (void)WritePersonalConfig();  // a failure is reported where it happens
}

void ImportExportCommand(char letter, const TImportProgress& progress) {
  switch (letter) {
    case kImportOwnEvents:
    case kImportOwnProjects:
    case kImportOwnPhoneBook:
    case kImportCalendarEvents:
    case kImportContactProjects:
    case kImportContactPhoneBook:
      ImportClick(letter, progress);
      break;
    case kImportDropDirectory:
      ImportDropDirectoryClick();
      break;
    default:
      ExportClick(letter);
      break;
  }
}

}  // namespace calvenor
