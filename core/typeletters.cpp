/*
 * Swaps one-byte type letters in calendar records and can pick the work up again after a stop,
 * because each stage is on disk before the next begins. BeginTypeLetterRewrite settles any earlier
 * journal and stores a new one; ContinueTypeLetterRewrite then takes the front file, lists its
 * edits, stores that list, applies it and stores the journal again without the file. The edit list
 * has to be written before the first record changes. FinishTypeLetterRewrite takes the two locks
 * itself, while the other rewriting functions rely on their caller's.
 */
#include "core/typeletters.h"

#include <cstdlib>
#include <sstream>

#include "core/calfiles.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/recordscan.h"
#include "core/tracelog.h"
#include "platform/files.h"

namespace calvenor {

std::function<bool(const std::string& step)> TypeLetterStepHook;

namespace {

constexpr std::string_view kJournalHeading = "CALVENOR TYPE LETTERS";

// Byte offset of a field of a record kind, found through its layout.
template <class R>
size_t FieldOffset(std::string_view name) {
  // A name that the layout does not report leaves 0, so the field has to be spelled exactly as
  // Layout passes it.
  size_t found = 0;
  R rec;
  R::Layout(rec, [&](size_t off, const char* field, const auto&) {
    if (name == field) found = off;
  });
  return found;
}

// Looked up separately in each layout, so nothing here assumes that a quick record holds the
// letter at the same offset as the full record.
const size_t kEventTypeOffset = FieldOffset<TEventRecord>("EventType");
const size_t kQuickTypeOffset = FieldOffset<TQuickRecord>("EventType");

// Without a hook each step goes ahead. On false the callers return at once and clean nothing up,
// which leaves the journal just as a sudden stop would.
bool Step(const std::string& step) { return !TypeLetterStepHook || TypeLetterStepHook(step); }

std::string DataPath(std::string_view name) { return platform::DataFilePath(Paths.DataDir.view(), name); }

bool WriteJournal(const TTypeLetterJournal& journal) {
  const platform::IoStatus s = platform::ReplaceFile(TypeLetterJournalPath(), TypeLetterJournalText(journal));
  if (!s.ok()) ReportIOError(s, "WTLJ");
  return s.ok();
}

// The records of one file whose letter the change alters.
bool ListEdits(const std::string& path, const TTypeLetterChange& change, std::vector<TTypeLetterEdit>& edits) {
  edits.clear();
  // A file that is gone counts as one without edits, so a log deleted since the journal was
  // written does not hold up the files after it.
  if (!platform::FileExists(path)) return true;
  RecordScan scan;
  platform::IoStatus s = scan.Open(path, kCalRecordSize);
  if (!s.ok()) {
    ReportIOError(s, "RTLS-1");
    return false;
  }
  // Record 0 is left out; ParseTypeLetterJournal likewise refuses record numbers below 1.
  for (int64_t n = 1; n < scan.Count(); ++n) {
    const uint8_t* rec = scan.Record(n);
    if (rec == nullptr) {
      ReportIOError(scan.Status(), "RTLS-2");
      return false;
    }
    const char old = char(rec[kEventTypeOffset]);
    const char now = change.Map(old);
    // Both letters are kept, so ApplyEdits can tell from the record alone whether the edit is
    // still to be made, without calling Map again.
    if (now != old) edits.push_back({int32_t(n), old, now});
  }
  return true;
}

// Puts the new letters into the records (and their quick records) that
// still carry the old ones.
bool ApplyEdits(const std::string& name, const std::string& path, const std::vector<TTypeLetterEdit>& edits) {
  if (edits.empty()) return true;
  platform::File daf, daq;
  platform::IoStatus s = daf.Open(path, platform::OpenMode::kReadWrite);
  if (!s.ok()) {
    ReportIOError(s, "WTLS-1");
    return false;
  }
  const std::string quickPath = CalCompanionPath(path, "DAQ");
  const bool hasQuick = platform::FileExists(quickPath);
  if (hasQuick) {
    s = daq.Open(quickPath, platform::OpenMode::kReadWrite);
    if (!s.ok()) {
      ReportIOError(s, "WTLS-2");
      return false;
    }
  }
  int64_t quickSize = 0;
  if (hasQuick && !daq.Size(quickSize).ok()) quickSize = 0;
  for (const TTypeLetterEdit& e : edits) {
    if (!Step("record " + name + " " + std::to_string(e.Record))) return false;
    const int64_t at = int64_t(e.Record) * kCalRecordSize + int64_t(kEventTypeOffset);
    char letter = 0;
    size_t got = 0;
    s = daf.ReadAt(at, &letter, 1, &got);
    // A read that succeeds but brings no byte becomes a read-past-end code, because ReportIOError
    // does nothing for code 0.
    if (!s.ok() || got != 1) {
      ReportIOError(s.ok() ? platform::IoStatus::Code(platform::kIoReadPastEnd) : s, "WTLS-3");
      return false;
    }
    if (letter != e.Old) continue;  // changed already (or by another since)
    s = daf.WriteAt(at, &e.New, 1);
    if (s.ok() && hasQuick) {
      const int64_t qat = int64_t(e.Record) * int64_t(TQuickRecord::kSize) + int64_t(kQuickTypeOffset);
      // The quick file may hold fewer records than the calendar file; a write past its end would
      // lengthen it, so such a record is passed over.
      if (qat < quickSize) s = daq.WriteAt(qat, &e.New, 1);
    }
    if (!s.ok()) {
      ReportIOError(s, "WTLS-4");
      return false;
    }
  }
  // Flushed before the caller drops this file from the journal; otherwise the journal could forget
  // edits that had not yet reached the disk.
  s = daf.Flush();
  if (s.ok() && hasQuick) s = daq.Flush();
  if (!s.ok()) {
    ReportIOError(s, "WTLS-5");
    return false;
  }
  return true;
}

bool ReadJournal(TTypeLetterJournal& journal) {
  std::string text;
  if (!platform::ReadWholeFile(TypeLetterJournalPath(), text, size_t(64) << 20).ok()) return false;
  return ParseTypeLetterJournal(text, journal);
}

}  // namespace

TTypeLetters TypeLettersOf(const TMainConfig& config) {
  // An empty name gives 0, which Map takes as "matches nothing" among the old letters and as "keep
  // the letter" among the new ones.
  auto first = [](const auto& name) { return name.empty() ? char(0) : name.view()[0]; };
  return {first(config.EventTypeName1), first(config.EventTypeName3), first(config.EventTypeName2)};
}

bool TTypeLetterChange::Changes() const { return Old != New; }

// Maps once and stops at the first match. With Old M, E, R and New E, M, R, an M becomes E and is
// not carried on to M again.
char TTypeLetterChange::Map(char letter) const {
  for (size_t i = 0; i < 3; ++i)
    if (Old[i] != 0 && Old[i] == letter) return New[i] != 0 ? New[i] : letter;
  return letter;
}

std::string TypeLetterJournalPath() { return DataPath(kTypeLetterJournalName); }

std::string TypeLetterJournalText(const TTypeLetterJournal& journal) {
  // Letters are written as unsigned byte codes, M as 77. A blank would be lost when the parser
  // splits a line into words, and a signed char above 127 would come out negative and be refused.
  auto codes = [](const TTypeLetters& l) {
    return std::to_string(uint8_t(l[0])) + " " + std::to_string(uint8_t(l[1])) + " " +
           std::to_string(uint8_t(l[2]));
  };
  std::string text = std::string(kJournalHeading) + "\n";
  text += "OLD " + codes(journal.Change.Old) + "\n";
  text += "NEW " + codes(journal.Change.New) + "\n";
  for (const std::string& f : journal.Files) text += "FILE " + f + "\n";
  if (journal.HasList && !journal.Files.empty()) {
    text += "LIST " + journal.Files.front() + "\n";
    for (const TTypeLetterEdit& e : journal.Edits)
      text += "R " + std::to_string(e.Record) + " " + std::to_string(uint8_t(e.Old)) + " " +
              std::to_string(uint8_t(e.New)) + "\n";
  }
  text += "END\n";
  return text;
}

// The journal is cleared first and filled line by line, so after a false result it may be partly
// filled and must not be used.
bool ParseTypeLetterJournal(std::string_view text, TTypeLetterJournal& journal) {
  journal = TTypeLetterJournal{};
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || line != kJournalHeading) return false;
  auto readCodes = [](std::istringstream& words, TTypeLetters& letters) {
    for (char& c : letters) {
      int v = -1;
      if (!(words >> v) || v < 0 || v > 255) return false;
      c = char(uint8_t(v));
    }
    return true;
  };
  bool old = false, now = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    // Whatever follows END is ignored. Both the OLD and the NEW line must have been seen by then.
    if (key == "END") return old && now && (!journal.HasList || !journal.Files.empty());
    if (key == "OLD") {
      if (!readCodes(words, journal.Change.Old)) return false;
      old = true;
    } else if (key == "NEW") {
      if (!readCodes(words, journal.Change.New)) return false;
      now = true;
    } else if (key == "FILE" && line.size() > 5) {
      // "FILE " and "LIST " are five characters long; the whole rest of the line is taken, so a
      // name with blanks survives.
      journal.Files.push_back(line.substr(5));
    } else if (key == "LIST" && line.size() > 5) {
      // The list can belong only to the front file, the one ContinueTypeLetterRewrite works on
      // next.
      if (journal.Files.empty() || journal.Files.front() != line.substr(5)) return false;
      journal.HasList = true;
    } else if (key == "R" && journal.HasList) {
      long n = 0;
      int o = -1, w = -1;
      // The number is checked while it is still a long, before it is narrowed to int32_t and later
      // multiplied into a file offset.
      if (!(words >> n >> o >> w) || n < 1 || n > kMaxCalRecordNum || o < 0 || o > 255 || w < 0 || w > 255)
        return false;
      journal.Edits.push_back({int32_t(n), char(uint8_t(o)), char(uint8_t(w))});
    } else {
      return false;
    }
  }
  return false;  // no END: not a whole journal
}

std::vector<std::string> CalendarFilesToRewrite() {
  std::vector<std::string> files;
  const std::string sched = ResolveDataPath(Paths.SchedPath.view());
  // Only the file name is kept, as ContinueTypeLetterRewrite joins each name to the data directory
  // itself.
  if (!sched.empty() && platform::FileExists(sched)) files.push_back(platform::FromOsPath(platform::ToOsPath(sched).filename()));
  std::vector<std::string> logs;
  if (platform::ListFiles(Paths.DataDir.view(), "?????LOG.DAF", logs).ok())
    for (const std::string& l : logs) files.push_back(l);
  return files;
}

// A journal left by a rewrite cut short: finished when the configuration
// carries its new letters, else dropped (its save never happened). The
// caller holds "SCHED" and "LOG".
static bool SettleLeftJournal() {
  // False comes only from a rewrite that could not be finished. BeginTypeLetterRewrite then gives
  // up, so the unfinished journal is not overwritten by the new one.
  if (!platform::FileExists(TypeLetterJournalPath())) return true;
  TTypeLetterJournal journal;
  if (!ReadJournal(journal) || journal.Change.New != TypeLettersOf(MainConfig)) {
    DropTypeLetterJournal();
    return true;
  }
  return ContinueTypeLetterRewrite();
}

bool BeginTypeLetterRewrite(const TTypeLetterChange& change) {
  // A rewrite left unfinished goes first.
  if (!SettleLeftJournal()) return false;
  TTypeLetterJournal journal;
  journal.Change = change;
  journal.Files = CalendarFilesToRewrite();
  if (!Step("journal")) return false;
  return WriteJournal(journal);
}

bool ContinueTypeLetterRewrite() {
  TTypeLetterJournal journal;
  if (!ReadJournal(journal)) {
    // Unreadable or cut short: it was replaced whole, so it never existed
    // as the journal of a rewrite; nothing was changed under it.
    DropTypeLetterJournal();
    return true;
  }
  while (!journal.Files.empty()) {
    const std::string name = journal.Files.front();
    const std::string path = DataPath(name);
    // A list that came with the journal is used as it stands. Made afresh after a partial swap of
    // two letters, it would pick up records already changed and turn them back.
    if (!journal.HasList) {
      if (!ListEdits(path, journal.Change, journal.Edits)) return false;
      journal.HasList = true;
      // With no edits nothing in the file will change, so there is no list worth storing.
      if (!journal.Edits.empty()) {
        if (!Step("list " + name)) return false;
        if (!WriteJournal(journal)) return false;
      }
    }
    if (!ApplyEdits(name, path, journal.Edits)) return false;
    if (!Step("done " + name)) return false;
    journal.Files.erase(journal.Files.begin());
    journal.HasList = false;
    journal.Edits.clear();
    // After the last file the journal is deleted instead. A stop just before this write only
    // repeats the file, and ApplyEdits then skips the records that no longer carry their old
    // letter.
    if (!journal.Files.empty() && !WriteJournal(journal)) return false;
  }
  DropTypeLetterJournal();
  return true;
}

void DropTypeLetterJournal() {
  const platform::IoStatus s = platform::DeleteFile(TypeLetterJournalPath());
  // A journal that is already gone counts as removed.
  if (!s.ok() && s.code != platform::kIoFileNotFound) ReportIOError(s, "DTLJ");
}

void FinishTypeLetterRewrite() {
  if (Paths.DataDir.empty() || !platform::FileExists(TypeLetterJournalPath())) return;
  ScopedLocks locks;
  // If either lock cannot be had, the journal is left untouched for a later call.
  if (!locks.Take("SCHED", "TLFIN !!") || !locks.Take("LOG", "TLFIN !!")) return;
  static_cast<void>(SettleLeftJournal());
}

}  // namespace calvenor
