#include "office/ibcompact.h"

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

std::function<void(int step)> InfobaseCompactionStep;

namespace {

constexpr const char* kJournalName = "IBTEMP.JNL";
constexpr const char* kTempName = "IBTEMP";

void Step(int n) {
  if (InfobaseCompactionStep) InfobaseCompactionStep(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Compaction

namespace {

std::string TempPath(const TInfobaseFolders& f) { return platform::DataFilePath(f.DataDir, kTempName); }
std::string JournalPath(const TInfobaseFolders& f) { return platform::DataFilePath(f.DataDir, kJournalName); }

// The journal of a compaction: the database, the notes made ("N name", each
// listed before it is made; "X name" when the name turned out to be
// another's), the notes to delete once the new file is in place ("D name"), "COMMIT"
// once the work file is complete, "SWAPPED" once it is in place.
struct TJournal {
  std::string Database;
  std::vector<std::string> Made;
  std::vector<std::string> ToDelete;
  bool Committed = false;
  bool Swapped = false;
};

bool ReadJournal(const TInfobaseFolders& f, TJournal& j) {
  std::string content;
  if (!platform::ReadWholeFile(JournalPath(f), content).ok()) return false;
  for (const std::string& line : SplitTextLines(content)) {
    if (line.rfind("DAX ", 0) == 0) j.Database = line.substr(4);
    else if (line.rfind("N ", 0) == 0) j.Made.push_back(line.substr(2));
    else if (line.rfind("D ", 0) == 0) j.ToDelete.push_back(line.substr(2));
    else if (line.rfind("X ", 0) == 0) std::erase(j.Made, line.substr(2));
    else if (line == "COMMIT") j.Committed = true;
    else if (line == "SWAPPED") j.Swapped = true;
  }
  return !j.Database.empty();
}

platform::IoStatus AppendJournal(platform::File& journal, const std::string& line, bool flush) {
  platform::IoStatus s = journal.Append(line + "\r\n");
  if (s.ok() && flush) s = journal.Flush();
  return s;
}

void DeleteNotes(const TInfobaseFolders& f, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string path = InfobaseNotePath(f.NoteDir, name);
    if (!path.empty() && platform::FileExists(path)) (void)platform::DeleteFile(path);
  }
}

// Puts the complete work file in the database's place: one rename, or on
// another file system an atomic copy followed by removing the work file.
platform::IoStatus SwapIn(const TInfobaseFolders& f, const std::string& database) {
  platform::IoStatus s = platform::RenameFile(TempPath(f), database);
  if (s.code == platform::kIoNotSameDevice) {
    s = platform::CopyFileAtomic(TempPath(f), database);
    if (s.ok()) (void)platform::DeleteFile(TempPath(f));
  }
  return s;
}

// Undoes a compaction that was not committed (or whose new file could not
// be put in place): the notes it made and its work file go; the database
// and its notes were never touched.
void RollBack(const TInfobaseFolders& f, const TJournal& j) {
  DeleteNotes(f, j.Made);
  if (platform::FileExists(TempPath(f))) (void)platform::DeleteFile(TempPath(f));
  (void)platform::DeleteFile(JournalPath(f));
}

void Complete(const TInfobaseFolders& f, const TJournal& j) {
  DeleteNotes(f, j.ToDelete);
  (void)platform::DeleteFile(JournalPath(f));
}

// Note names for a whole compaction, by the rule of UniqueNoteFileName in
// the text database's note mode, from one listing of the note folder: a
// compaction names thousands of notes, and listing the folder for each
// would take time growing with the square of their number.
class NoteNamer {
 public:
  explicit NoteNamer(const std::string& noteDir) {
    std::vector<std::string> listed;
    (void)platform::ListFiles(noteDir, "*.DAI", listed);
    for (const std::string& name : listed) taken_.insert(UpperCaseStr(name));
  }
  std::string Next(const std::string& key) {
    std::string stem;
    for (char c : UpperCaseStr(key.substr(0, 12)))
      if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) stem += c;
    stem = stem.substr(0, 6);
    for (long count = 1;; ++count) {
      const std::string digits = std::to_string(count);
      const std::string candidate = stem.substr(0, digits.size() < 8 ? 8 - digits.size() : 0) + digits;
      if (taken_.insert(candidate + ".DAI").second) return candidate;
    }
  }

 private:
  std::set<std::string> taken_;
};

// The note under its new name: a second name for the same file where the
// file system allows it (nothing copied), else a copy made complete before
// its name appears. Never replaces a file: kIoFileExists when the name is
// taken.
platform::IoStatus CopyNote(const std::string& from, const std::string& to) {
  platform::IoStatus s = platform::LinkFile(from, to);
  if (s.ok() || s.code == platform::kIoFileExists) return s;
  std::string content;
  s = platform::ReadWholeFile(from, content);
  if (!s.ok()) return s;
  return platform::CreateFileExclusive(to, content);
}

// Recovery with the work file's lock held.
TRecoverOutcome RecoverHeld(const TInfobaseFolders& f) {
  if (!platform::FileExists(JournalPath(f))) return TRecoverOutcome::kNothing;
  TJournal j;
  if (!ReadJournal(f, j)) {
    // A journal cut before it named its database: nothing was made yet.
    if (platform::FileExists(TempPath(f))) (void)platform::DeleteFile(TempPath(f));
    (void)platform::DeleteFile(JournalPath(f));
    return TRecoverOutcome::kRolledBack;
  }
  ScopedLocks lock;
  if (!lock.Take(InfobaseLockName(j.Database), "IBFD")) return TRecoverOutcome::kFailed;
  if (!j.Committed) {
    RollBack(f, j);
    return TRecoverOutcome::kRolledBack;
  }
  if (!j.Swapped && platform::FileExists(TempPath(f))) {
    if (!SwapIn(f, j.Database).ok()) {
      RollBack(f, j);
      return TRecoverOutcome::kRolledBack;
    }
  }
  Complete(f, j);
  (void)platform::MakeWritable(j.Database);
  return TRecoverOutcome::kCompleted;
}

}  // namespace

TRecoverOutcome RecoverInfobaseCompaction(const TInfobaseFolders& folders) {
  if (folders.DataDir.empty() || !platform::FileExists(JournalPath(folders))) return TRecoverOutcome::kNothing;
  ScopedLocks lock;
  if (!lock.Take(kInfobaseTempLock, "IBFD")) return TRecoverOutcome::kFailed;
  return RecoverHeld(folders);
}

TCompactResult CompactInfobase(std::string_view pathView, const TInfobaseFolders& folders) {
  const std::string path(pathView);
  TCompactResult r;
  ScopedLocks locks;
  if (!locks.Take(kInfobaseTempLock, "IBFD") || !locks.Take(InfobaseLockName(path), "IBFD")) {
    r.Outcome = TCompactOutcome::kLockGivenUp;
    return r;
  }
  if (RecoverHeld(folders) == TRecoverOutcome::kFailed) return r;

  RecordScan scan;
  r.Status = scan.Open(path, TInfobaseRecord::kSize);
  if (!r.Status.ok()) return r;
  r.Size = scan.Count() * int64_t(TInfobaseRecord::kSize);

  // What the pass writes: the work file in the data folder and a copy of
  // every kept note in the note folder. Both folders are measured now,
  // 64-bit, right before the pass; the file's own size is checked first,
  // so that a file too large is refused without reading it.
  uint64_t dataFree = 0, noteFree = 0;
  const bool dataKnown = platform::FreeSpace(folders.DataDir, dataFree).ok();
  const bool noteKnown = platform::FreeSpace(folders.NoteDir, noteFree).ok();
  r.Free = dataKnown ? int64_t(std::min<uint64_t>(dataFree, uint64_t(INT64_MAX))) : -1;
  if (dataKnown && dataFree <= uint64_t(r.Size)) {
    r.Outcome = TCompactOutcome::kNoSpace;
    return r;
  }
  int64_t noteBytes = 0;
  for (int64_t n = 1; n < scan.Count(); ++n) {
    const uint8_t* bytes = scan.Record(n);
    if (bytes == nullptr) break;
    const auto rec = DecodeRecord<TInfobaseRecord>(bytes);
    if (rec.Deleted == 1) continue;
    platform::FileInfo info;
    const std::string note = InfobaseNotePath(folders.NoteDir, rec.NoteName.view());
    if (!note.empty() && platform::GetFileInfo(note, info).ok() && info.exists) noteBytes += info.size;
  }
  const bool dataShort = dataKnown && dataFree <= uint64_t(r.Size + noteBytes);
  const bool noteShort = noteKnown && noteBytes > 0 && noteFree <= uint64_t(noteBytes);
  if (dataShort || noteShort) {
    r.Outcome = TCompactOutcome::kNoSpace;
    return r;
  }

  // The journal first: whatever is made from here on is listed in it before
  // it is made.
  TJournal plan;
  plan.Database = path;
  r.Status = platform::ReplaceFile(JournalPath(folders), "CALVENOR TEXT DATABASE COMPACTION\r\nDAX " + path + "\r\n");
  if (!r.Status.ok()) return r;
  platform::File journal;
  r.Status = journal.OpenAppend(JournalPath(folders));
  if (!r.Status.ok()) {
    RollBack(folders, plan);
    return r;
  }
  Step(1);
  auto fail = [&](platform::IoStatus s) {
    r.Status = s;
    journal.Close().ok();
    RollBack(folders, plan);
    r.Outcome = TCompactOutcome::kFailed;
    return r;
  };

  if (platform::FileExists(TempPath(folders))) (void)platform::DeleteFile(TempPath(folders));
  platform::File temp;
  platform::IoStatus s = temp.Create(TempPath(folders));
  if (!s.ok()) return fail(s);
  const uint8_t* header = scan.Record(0);
  if (header == nullptr) return fail(scan.Status());
  std::vector<uint8_t> out(header, header + TInfobaseRecord::kSize);
  Step(2);

  int32_t counter = 1;
  bool firstCopy = true;
  NoteNamer namer(folders.NoteDir);
  for (int64_t n = 1; n < scan.Count(); ++n) {
    const uint8_t* bytes = scan.Record(n);
    if (bytes == nullptr) return fail(scan.Status());
    auto rec = DecodeRecord<TInfobaseRecord>(bytes);
    const std::string old = IsInfobaseNoteName(rec.NoteName.view()) ? rec.NoteName.str() : std::string();
    const std::string oldPath = InfobaseNotePath(folders.NoteDir, old);
    const bool hasNote = !oldPath.empty() && platform::FileExists(oldPath);
    if (rec.Deleted == 1) {
      ++r.Dropped;
      if (hasNote) {
        plan.ToDelete.push_back(old);
        if (!(s = AppendJournal(journal, "D " + old, false)).ok()) return fail(s);
      }
      continue;
    }
    // A kept record's note is copied to the name of its new number; a
    // record without a note file keeps no name, so that no two records
    // ever share one.
    rec.NoteName.clear();
    if (hasNote) {
      std::string fresh;
      for (;;) {
        fresh = namer.Next(InfobaseNoteKey(path, counter));
        plan.Made.push_back(fresh);
        if (!(s = AppendJournal(journal, "N " + fresh, false)).ok()) return fail(s);
        s = CopyNote(oldPath, platform::JoinPath(folders.NoteDir, fresh + ".DAI"));
        // A name another database's editor took meanwhile is left to it, and
        // struck from the journal, so that no recovery deletes that note.
        if (s.code != platform::kIoFileExists) break;
        plan.Made.pop_back();
        if (!(s = AppendJournal(journal, "X " + fresh, false)).ok()) return fail(s);
      }
      if (!s.ok()) return fail(s);
      plan.ToDelete.push_back(old);
      if (!(s = AppendJournal(journal, "D " + old, false)).ok()) return fail(s);
      rec.NoteName = fresh;
      if (firstCopy) {
        firstCopy = false;
        Step(3);
      }
    }
    const auto encoded = EncodeRecord(rec);
    out.insert(out.end(), encoded.begin(), encoded.end());
    if (out.size() >= (size_t(1) << 20)) {
      if (!(s = temp.Append(out.data(), out.size())).ok()) return fail(s);
      out.clear();
    }
    ++counter;
    ++r.Kept;
  }
  scan.Close();
  if (!out.empty() && !(s = temp.Append(out.data(), out.size())).ok()) return fail(s);
  if (!(s = temp.Flush()).ok()) return fail(s);
  if (!(s = temp.Close()).ok()) return fail(s);
  Step(4);

  if (!(s = AppendJournal(journal, "COMMIT", true)).ok()) return fail(s);
  Step(5);
  if (!(s = SwapIn(folders, path)).ok()) {
    fail(s);
    ReportIOError(s, "IBOP1");
    return r;
  }
  Step(6);
  s = AppendJournal(journal, "SWAPPED", true);
  journal.Close().ok();
  static_cast<void>(s);  // the deletes below are repeated by a recovery either way
  for (size_t i = 0; i < plan.ToDelete.size(); ++i) {
    DeleteNotes(folders, {plan.ToDelete[i]});
    if (i == 0) Step(7);
  }
  (void)platform::DeleteFile(JournalPath(folders));
  (void)platform::MakeWritable(path);
  r.Outcome = TCompactOutcome::kDone;
  r.Status = {};
  return r;
}

}  // namespace calvenor
