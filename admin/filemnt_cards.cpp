// File maintenance: omit step 1, the compaction of the three card files, the
// message board and the accounts file.
//
// Each file is compacted into a scratch copy (OMIT.DAF, BBSOMIT.DAF) that is
// put in place of the file in one rename, after the old file was kept as
// <BASE>.BAK. What depends on the records that go (the schedule events and
// plan of an omitted card, its note file, the body files of the messages
// that move up or go) is changed only after that rename, and is written
// first to a journal, OMIT.JNL in the data directory, so that a run cut
// short is finished (or, when the rename had not happened yet, undone) at
// the next start or before the next maintenance:
//
//   - while the scratch copy still exists the rename has not happened: the
//     body files staged for it are removed with the scratch copy and the
//     data files are as they were;
//   - once it is gone the rename has happened: the journal's steps are run
//     again from the first (each one can be run twice) and the journal is
//     removed when all of them are done.
//
// Message bodies move through staging: the body of a message that moves from
// record n to record m is first given the extra name <m>.NEW (a link, or a
// copy where links are not possible) before the rename, and after it takes
// the name <m>.DA0. No body is ever attached to another message, whatever
// moment a run is cut short at.

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "admin/filemnt.h"
#include "cards/projrekey.h"
#include "core/accounts.h"
#include "core/board.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/reindex.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/plans.h"
#include "platform/files.h"

namespace calvenor {

using platform::IoStatus;

namespace {

constexpr std::string_view kJournalName = "OMIT.JNL";
constexpr std::string_view kJournalHead = "CALVENOR OMIT JOURNAL 1";
constexpr std::string_view kCardScratch = "OMIT.DAF";
constexpr std::string_view kBoardScratch = "BBSOMIT.DAF";

std::string DataPath(const TPathTable& paths, std::string_view name) {
  return platform::DataFilePath(paths.DataDir.view(), name);
}
std::string JournalPath(const TPathTable& paths) { return DataPath(paths, kJournalName); }

// Journal fields are written with every byte at or below a blank, "%" and
// DEL as %XX, so that a field can hold any text and the tab parts them.
std::string EncodeField(std::string_view text) {
  std::string out;
  char buf[4];
  for (unsigned char c : text) {
    if (c <= 0x20 || c == '%' || c == 0x7f) {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out;
}

bool DecodeField(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int v = 0;
    for (size_t k = i + 1; k <= i + 2; ++k) {
      const char c = text[k];
      v *= 16;
      if (c >= '0' && c <= '9') v += c - '0';
      else if (c >= 'A' && c <= 'F') v += c - 'A' + 10;
      else return false;
    }
    out += char(v);
    i += 2;
  }
  return true;
}

// One step of a journal: its kind and its fields.
//   MARK  all cardId planFile  the card's schedule events marked deleted,
//                              then its plan file erased
//   NOTE  ext noteFile         the card's note file erased
//   STAGE from to              body <from>.DA0 staged as <to>.NEW (undone on a roll-back)
//   MOVE  m                    <m>.NEW takes the name <m>.DA0
//   BODY  n                    <n>.DA0 erased
struct TJournalStep {
  std::string Kind;
  std::vector<std::string> Fields;
};

struct TOmitJournal {
  std::string Scratch;  // the scratch copy's name in the data directory
  std::string Target;   // the name of the file it replaces
  std::vector<TJournalStep> Steps;

  std::string Text() const {
    std::string t = std::string(kJournalHead) + "\n";
    t += "SCRATCH\t" + EncodeField(Scratch) + "\n";
    t += "TARGET\t" + EncodeField(Target) + "\n";
    for (const TJournalStep& s : Steps) {
      t += s.Kind;
      for (const std::string& f : s.Fields) t += "\t" + EncodeField(f);
      t += "\n";
    }
    t += "END\n";
    return t;
  }

  // False for a journal that is not whole (cut short while being written
  // cannot happen, it is written in one piece, but a damaged file can).
  bool Parse(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    if (lines.size() < 4 || lines.front() != kJournalHead || lines.back() != "END") return false;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
      std::vector<std::string> parts;
      size_t from = 0;
      for (;;) {
        const size_t tab = lines[i].find('\t', from);
        std::string field;
        if (!DecodeField(std::string_view(lines[i]).substr(from, tab == std::string::npos ? std::string::npos : tab - from),
                         field))
          return false;
        parts.push_back(field);
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      if (i == 1) {
        if (parts.size() != 2 || parts[0] != "SCRATCH") return false;
        Scratch = parts[1];
      } else if (i == 2) {
        if (parts.size() != 2 || parts[0] != "TARGET") return false;
        Target = parts[1];
      } else {
        TJournalStep s{parts[0], std::vector<std::string>(parts.begin() + 1, parts.end())};
        Steps.push_back(std::move(s));
      }
    }
    return !Scratch.empty() && !Target.empty();
  }
};

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BodyPath(int32_t n) { return BoardTextPath(n, 0); }
std::string StagedBodyPath(const TPathTable& paths, int32_t n) {
  return platform::DataFilePath(paths.BulletinDir.view(), std::to_string(n) + ".NEW");
}

bool ParseCount(const std::string& text, int32_t& n) {
  if (text.empty() || text.size() > 9) return false;
  n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return true;
}

// Removes a file that may be missing; false (reported) when it is there and
// stays.
bool EraseIfThere(const std::string& path, std::string_view tag) {
  if (path.empty() || !platform::FileExists(path)) return true;
  const IoStatus st = platform::DeleteFile(path);
  if (st.ok() || st.code == platform::kIoFileNotFound) return true;
  ReportIOError(st, tag);
  return false;
}

std::string PlanPathOf(std::string_view planFile) {
  const std::string name = platform::SafeNamePart(TrimStr(std::string(planFile)));
  return name.empty() ? std::string() : PlanFilePath(name);
}

std::string NotePathOf(const TPathTable& paths, std::string_view ext, std::string_view noteFile) {
  const std::string name = platform::SafeNamePart(TrimStr(std::string(noteFile)));
  if (name.empty() || paths.NoteDir.empty()) return {};
  const std::string file = UpperCaseStr(name + "." + std::string(ext));
  const std::string found = platform::FindFileNoCase(paths.NoteDir.view(), file);
  return found.empty() ? platform::JoinPath(paths.NoteDir.view(), file) : found;
}

// Runs one step; false when it could not be done (the journal stays and the
// step is tried again later).
bool RunStep(const TPathTable& paths, const TJournalStep& s) {
  const auto& f = s.Fields;
  if (s.Kind == "MARK" && f.size() == 3) {
    TCardRecord card;
    card.CardId = f[1];
    card.PlanFile = f[2];
    return OmitCardSchedule(paths, card, f[0] == "1");
  }
  if (s.Kind == "NOTE" && f.size() == 2) return EraseIfThere(NotePathOf(paths, f[0], f[1]), "FMOP5");
  if (s.Kind == "STAGE") return true;
  int32_t n = 0;
  if (s.Kind == "MOVE" && f.size() == 1 && ParseCount(f[0], n)) {
    const std::string staged = StagedBodyPath(paths, n);
    if (!platform::FileExists(staged)) return true;  // moved before
    const IoStatus st = platform::RenameFile(staged, BodyPath(n));
    if (!st.ok()) ReportIOError(st, "SOFMOP12");
    return st.ok();
  }
  if (s.Kind == "BODY" && f.size() == 1 && ParseCount(f[0], n)) return EraseIfThere(BodyPath(n), "SOFMOP11");
  return false;  // a step this program does not know: leave the journal for a look
}

// Puts the journal's state on disk right: undone while its scratch copy is
// there, else finished. True when no journal is left.
bool SettleJournal(const TPathTable& paths, const TOmitJournal& j) {
  const std::string scratch = platform::FindFileNoCase(paths.DataDir.view(), j.Scratch);
  bool done = true;
  if (!scratch.empty()) {
    for (const TJournalStep& s : j.Steps) {
      int32_t to = 0;
      if (s.Kind == "STAGE" && s.Fields.size() == 2 && ParseCount(s.Fields[1], to))
        done = EraseIfThere(StagedBodyPath(paths, to), "FMOPJ") && done;
    }
    done = EraseIfThere(scratch, "FMOPJ") && done;
  } else {
    for (const TJournalStep& s : j.Steps) {
      if (!RunStep(paths, s)) {
        done = false;
        break;
      }
    }
  }
  if (done) done = EraseIfThere(JournalPath(paths), "FMOPJ");
  return done;
}

// The locks every omit pass and the settling of a journal hold.
// In the one order every command takes locks in: SCHED, LOG, PROJ, ACCT,
// MEMOLK, LOCATELK.
bool TakeOmitLocks(ScopedLocks& locks, ScopedLocks::Taker taker) {
  return locks.TakeWith("SCHED", "FMOP !!", taker) && locks.TakeWith("PROJ", "FMOP !!", taker) &&
         locks.TakeWith("ACCT", "FMOP !!", taker) && locks.TakeWith(kMessageBoardLock, "FMOP !!", taker);
}

bool TakeWaiting(std::string_view name, std::string_view purpose) {
  Lock(name, purpose);
  return LockBusy == 0;
}

bool TakeOnce(std::string_view name, std::string_view purpose) {
  TryLock(name, purpose);
  return LockBusy == 0;
}

// Settles a journal left by an earlier run; the caller holds the locks.
bool SettleLeftJournal(const TPathTable& paths, bool& settledOne) {
  settledOne = false;
  const std::string path = platform::FindFileNoCase(paths.DataDir.view(), kJournalName);
  if (path.empty()) return true;
  std::string text;
  const IoStatus st = platform::ReadWholeFile(path, text);
  if (!st.ok()) {
    ReportIOError(st, "FMOPJ");
    return false;
  }
  TOmitJournal j;
  if (!j.Parse(text)) return false;  // damaged: left in place for a look
  settledOne = true;
  return SettleJournal(paths, j);
}

bool FreeSpaceRefuses(int64_t bytes, const TMaintRun& run) {
  if (run.FreeSpace < 0 || bytes < run.FreeSpace) return false;
  ShowDialog(GetText(345) + " " + std::to_string(bytes) + " (" + std::to_string(run.FreeSpace) + ")", 1, GetText(29));
  return true;
}

// Reads every whole record of `path` (of `size` bytes each) in pieces of
// about 1 MB; fn(n, bytes) returns false to stop. A failure is reported
// with `tag`.
bool ForEachRawRecord(const std::string& path, size_t size, std::string_view tag,
                      const std::function<bool(int32_t, const uint8_t*)>& fn) {
  platform::File file;
  IoStatus st = file.Open(path, platform::OpenMode::kRead);
  int64_t total = 0;
  if (st.ok()) st = file.Size(total);
  if (!st.ok()) {
    ReportIOError(st, tag);
    return false;
  }
  const int64_t count = total / int64_t(size);
  const int64_t perPiece = std::max<int64_t>(1, (int64_t(1) << 20) / int64_t(size));
  std::string buf;
  for (int64_t first = 0; first < count; first += perPiece) {
    const int64_t n = std::min(perPiece, count - first);
    buf.resize(size_t(n) * size);
    size_t got = 0;
    st = file.ReadAt(first * int64_t(size), buf.data(), buf.size(), &got);
    if (st.ok() && got != buf.size()) st = IoStatus::Code(platform::kIoReadPastEnd);
    if (!st.ok()) {
      ReportIOError(st, tag);
      return false;
    }
    for (int64_t k = 0; k < n; ++k)
      if (!fn(int32_t(first + k), reinterpret_cast<const uint8_t*>(buf.data()) + size_t(k) * size)) return true;
  }
  return true;
}

// Puts the compacted bytes in place of `target`: the scratch copy written
// whole, the journal (when there are steps), the staged bodies, the old file
// kept as <BASE>.BAK, the scratch copy renamed over the file, then the
// steps. False (reported with `writeTag` / `swapTag`) when the file was left
// as it was; true once the new file is in place, even when a step is left
// for later.
bool SwapInCompacted(const TPathTable& paths, const std::string& target, std::string_view scratchName, const std::string& bytes,
                     TOmitJournal journal, std::string_view writeTag, std::string_view swapTag) {
  const std::string scratch = DataPath(paths, scratchName);
  const std::string base = FileNameOf(target);
  journal.Scratch = FileNameOf(scratch);
  journal.Target = base;
  const auto undo = [&] {
    for (const TJournalStep& s : journal.Steps) {
      int32_t to = 0;
      if (s.Kind == "STAGE" && s.Fields.size() == 2 && ParseCount(s.Fields[1], to)) (void)EraseIfThere(StagedBodyPath(paths, to), writeTag);
    }
    (void)EraseIfThere(scratch, writeTag);
    (void)EraseIfThere(JournalPath(paths), writeTag);
  };
  IoStatus st = platform::ReplaceFile(scratch, bytes);
  if (st.ok() && !journal.Steps.empty()) st = platform::ReplaceFile(JournalPath(paths), journal.Text());
  for (const TJournalStep& s : journal.Steps) {
    int32_t from = 0, to = 0;
    if (!st.ok()) break;
    if (s.Kind != "STAGE" || s.Fields.size() != 2 || !ParseCount(s.Fields[0], from) || !ParseCount(s.Fields[1], to)) continue;
    const std::string staged = StagedBodyPath(paths, to);
    if (platform::FileExists(staged)) st = platform::DeleteFile(staged);
    if (st.ok()) st = platform::LinkFile(BodyPath(from), staged);
    if (!st.ok() && st.code != platform::kIoFileExists) st = platform::CopyFileAtomic(BodyPath(from), staged);
  }
  if (st.ok()) {
    // The file as it was stays beside it until the next maintenance.
    const std::string dot = base.substr(0, base.rfind('.'));
    const std::string backup = DataPath(paths, UpperCaseStr(dot) + ".BAK");
    if (platform::FileExists(backup)) st = platform::DeleteFile(backup);
    if (st.ok()) {
      st = platform::LinkFile(target, backup);
      if (!st.ok() && st.code != platform::kIoFileExists) st = platform::CopyFileAtomic(target, backup);
    }
  }
  if (!st.ok()) {
    ReportIOError(st, writeTag);
    undo();
    return false;
  }
  st = platform::RenameFile(scratch, target);
  if (!st.ok()) {
    ReportIOError(st, swapTag);
    undo();
    return false;
  }
  MakeWritable(target);
  if (!journal.Steps.empty()) (void)SettleJournal(paths, journal);
  return true;
}

// The entries of each of `ids` that the months' logs hold, not deleted,
// found through each log's key file (or its records, when the key file does
// not cover them).
std::map<std::string, int> LiveLogEntries(const TPathTable& paths, const std::set<std::string>& ids) {
  std::map<std::string, int> count;
  if (ids.empty()) return count;
  for (const std::string& log : LogFilesOfDataDir(paths.DataDir.view())) {
    int32_t records = 0;
    if (!CalRecordCount(log, records).ok() || records < 2) continue;
    std::vector<int32_t> candidates;
    std::string keys;
    const bool keysRead = platform::ReadWholeFile(CalCompanionPath(log, "DAE"), keys).ok() &&
                          keys.size() / TCalKeyEntry::kSize >= size_t(records);
    CalSetReader reader;
    if (!reader.Open(log, "FMOP9").ok()) continue;
    const auto take = [&](int32_t, const TEventRecord& rec) {
      if (!rec.Deleted && ids.count(rec.ProjectNum.str()) != 0) ++count[rec.ProjectNum.str()];
    };
    if (keysRead) {
      for (int32_t n = 1; n < records; ++n) {
        const char* e = keys.data() + size_t(n) * TCalKeyEntry::kSize;
        const size_t len = std::min<size_t>(uint8_t(e[0]), 12);
        if (ids.count(std::string(e + 1, len)) != 0) candidates.push_back(n);
      }
      (void)reader.ReadRecordRuns(candidates, take);
    } else {
      (void)reader.ForEachRecord(1, [&](int32_t n, const TEventRecord& rec) {
        take(n, rec);
        return true;
      });
    }
  }
  return count;
}

// The tagged project cards that bills or log entries still name: each is
// asked about (Yes omits it with the others, No keeps it, tagged); the
// record numbers of those to keep.
std::set<int32_t> TaggedCardsToKeep(const TPathTable& paths, const std::string& daf) {
  struct TAsk {
    int32_t n;
    std::string id, name;
    double balance;
  };
  std::vector<TAsk> tagged;
  if (!ForEachRawRecord(daf, TCardRecord::kSize, "FMOP1", [&](int32_t n, const uint8_t* p) {
        if (n == 0) return true;
        const TCardRecord card = DecodeRecord<TCardRecord>(p);
        if (card.Tagged != 0 && !TrimStr(card.CardId.view()).empty())
          tagged.push_back({n, card.CardId.str(), TrimStr(card.Name.str() + " " + card.FirstName.str()),
                            double(card.Balance)});
        return true;
      }))
    return {};
  std::set<std::string> ids;
  for (const TAsk& t : tagged) ids.insert(t.id);
  const std::map<std::string, int> entries = LiveLogEntries(paths, ids);
  std::set<int32_t> keep;
  for (const TAsk& t : tagged) {
    const auto e = entries.find(t.id);
    const int logEntries = e == entries.end() ? 0 : e->second;
    const bool balance = std::llround(t.balance * 100) != 0;
    if (!balance && logEntries == 0) continue;
    std::string text = "\"" + t.id + (t.name.empty() ? "" : " " + t.name) + "\"\r\n";
    if (balance) text += GetText(2834) + FormatReal(2, t.balance) + "\r\n";
    if (logEntries > 0) text += GetText(2835) + std::to_string(logEntries) + "\r\n";
    text += "\r\n" + GetText(2836);
    if (ShowDialog(text, 3, GetText(407), GetText(408), {}, 2) != 1) keep.insert(t.n);
  }
  return keep;
}

// Compacts the card file of `kind`.
void OmitCardFile(const TPathTable& paths, int16_t kind, const TMaintRun& run) {
  std::string daf;
  {
    ScopedRestore keepKind(Cards.CardFileKind, kind);
    ScopedRestore keepSet(Cards.BoundSet);
    AssignCardFiles();
    daf = CardFilePath("DAF");
  }
  platform::FileInfo info;
  if (!platform::GetFileInfo(daf, info).ok() || !info.is_regular) return;
  const int64_t bytes = info.size / int64_t(TCardRecord::kSize) * int64_t(TCardRecord::kSize);
  if (FreeSpaceRefuses(bytes, run)) return;
  // A tagged project that still has a balance or log entries goes only when
  // the user says so.
  const std::set<int32_t> keep = kind == kProjectCards ? TaggedCardsToKeep(paths, daf) : std::set<int32_t>{};
  const std::string ext(NoteFileExtension(kind));
  std::string out;
  out.reserve(size_t(bytes));
  TOmitJournal journal;
  const auto add = [&](const TCardRecord& card) {
    const auto b = EncodeRecord(card);
    out.append(reinterpret_cast<const char*>(b.data()), b.size());
  };
  const bool read = ForEachRawRecord(daf, TCardRecord::kSize, "FMOP1", [&](int32_t n, const uint8_t* p) {
    if (n == 0) {
      TCardRecord first;
      ClearCardRecord(first);
      add(first);
      return true;
    }
    TCardRecord card = DecodeRecord<TCardRecord>(p);
    if (CardIsOmitted(card) && keep.count(n) == 0) {
      if (run.OmitCardEvents) journal.Steps.push_back({"MARK", {"1", card.CardId.str(), card.PlanFile.str()}});
      if (!TrimStr(card.NoteFile.str()).empty()) journal.Steps.push_back({"NOTE", {ext, card.NoteFile.str()}});
      return true;
    }
    TidyPostalCode(card);
    if (card.TagClicked != 0) {
      card.TagClicked = 0;
      if (run.OmitCardEvents) journal.Steps.push_back({"MARK", {"0", card.CardId.str(), card.PlanFile.str()}});
    }
    add(card);
    return true;
  });
  if (!read) return;
  (void)SwapInCompacted(paths, daf, kCardScratch, out, std::move(journal), "FMOP2",
                        "FMOP6 " + std::to_string(kind));
}

// Compacts MESSAGE.DAF: the messages their senders deleted go with their
// bodies, the others move up with theirs.
void OmitMessages(const TPathTable& paths) {
  const TBoardFiles files = BoardFiles(TBoardKind::kMessages);
  platform::FileInfo info;
  if (!platform::GetFileInfo(files.Daf, info).ok() || !info.is_regular) return;
  std::string out;
  TOmitJournal journal;
  std::vector<std::pair<int32_t, int32_t>> moves;  // old number, new number
  int32_t kept = 0, count = 0;
  const bool read = ForEachRawRecord(files.Daf, TBoardRecord::kSize, "FMOPM", [&](int32_t n, const uint8_t* p) {
    count = n + 1;
    if (DecodeRecord<TBoardRecord>(p).Status != 0) return true;  // deleted by its sender
    out.append(reinterpret_cast<const char*>(p), TBoardRecord::kSize);
    if (kept != n) moves.emplace_back(n, kept);
    ++kept;
    return true;
  });
  if (!read) return;
  for (const auto& [from, to] : moves) {
    if (platform::FileExists(BodyPath(from))) {
      journal.Steps.push_back({"STAGE", {std::to_string(from), std::to_string(to)}});
      journal.Steps.push_back({"MOVE", {std::to_string(to)}});
    } else {
      journal.Steps.push_back({"BODY", {std::to_string(to)}});
    }
  }
  for (int32_t n = kept; n < count; ++n) journal.Steps.push_back({"BODY", {std::to_string(n)}});
  if (moves.empty() && kept == count) return;  // nothing to drop
  (void)SwapInCompacted(paths, files.Daf, kBoardScratch, out, std::move(journal), "SOFMOP11", "SOFMOP12");
}

// Compacts ACCT.DAF: the accounts with a removal mark go.
void OmitAccounts(const TPathTable& paths, const TMaintRun& run) {
  const std::string daf = ResolveDataPath(paths.AccountPath.view());
  platform::FileInfo info;
  if (daf.empty() || !platform::GetFileInfo(daf, info).ok() || !info.is_regular) return;
  const int64_t bytes = info.size / int64_t(TAccountRecord::kSize) * int64_t(TAccountRecord::kSize);
  if (FreeSpaceRefuses(bytes, run)) return;
  std::string out;
  bool dropped = false;
  const bool read = ForEachRawRecord(daf, TAccountRecord::kSize, "FMOP7", [&](int32_t n, const uint8_t* p) {
    if (n == 0 || DecodeRecord<TAccountRecord>(p).Flag == 0) {
      out.append(reinterpret_cast<const char*>(p), TAccountRecord::kSize);
    } else {
      dropped = true;
    }
    return true;
  });
  if (!read || !dropped) return;
  (void)SwapInCompacted(paths, daf, kCardScratch, out, TOmitJournal{}, "FMOP8", "FMOP12");
}

}  // namespace

bool CardIsOmitted(const TCardRecord& card) {
  if (card.Tagged != 0) return true;
  const auto blank = [](std::string_view s) {
    for (char c : s)
      if (c != ' ') return false;
    return true;
  };
  return blank(card.CardId.view()) && blank(card.Name.view());
}

void TidyPostalCode(TCardRecord& card) {
  constexpr size_t kLine = 30, kZip = 12;
  std::string line = TrimStr(card.Address3.str());
  std::string zip = card.Zip.str();
  if (TrimStr(zip).empty()) {
    zip.clear();
    // The trailing characters that are neither blanks nor letters (digits
    // and marks) are the postal code written at the end of the line; what
    // does not fit the postal code stays on the line.
    while (!line.empty() && zip.size() < kZip) {
      const unsigned char last = static_cast<unsigned char>(line.back());
      if (last == ' ' || (last >= 'A' && last <= 'z')) break;
      zip.insert(zip.begin(), char(last));
      line.pop_back();
    }
  }
  // A code too short to be one goes back to the end of the line, when the
  // line has room for it.
  if (zip.size() < 5 && line.size() + zip.size() <= kLine) {
    line += zip;
    zip.clear();
  }
  card.Address3 = TrimStr(line);
  card.Zip = zip;
}

bool OmitCardSchedule(const TPathTable& paths, const TCardRecord& card, bool all) {
  const std::string key = card.CardId.str();
  const std::string plan = card.PlanFile.str();
  // A card without a key has no events; a card without a plan has no plan
  // events.
  if (TrimStr(plan).empty() && (!all || TrimStr(key).empty())) return true;
  if (TrimStr(key).empty()) return EraseIfThere(PlanPathOf(plan), "FMOP5");
  ScopedLocks locks;
  if (!locks.Take("SCHED", "FMOPE !!")) return false;
  const std::string sched = ResolveDataPath(paths.SchedPath.view());
  if (!platform::FileExists(sched)) return EraseIfThere(PlanPathOf(plan), "FMOP5");
  std::vector<std::pair<int32_t, TEventRecord>> marks;
  {
    CalSetReader reader;
    if (!reader.Open(sched, "FMOP3").ok()) return false;
    const IoStatus st = reader.ForEachRecord(1, [&](int32_t n, const TEventRecord& rec) {
      if (rec.Deleted == 0 && rec.ProjectNum.view() == key && (all || rec.PlanName.view() == plan))
        marks.emplace_back(n, rec);
      return true;
    });
    if (!st.ok()) return false;
  }
  for (auto& [n, rec] : marks) {
    rec.Deleted = 1;
    if (!WriteCalRecordFrom(sched, n, rec, "FMOP4").ok()) return false;
  }
  // The plan goes only once its events are marked.
  return EraseIfThere(PlanPathOf(plan), "FMOP5");
}

bool FinishInterruptedOmit(bool wait) {
  if (Paths.DataDir.empty()) return true;
  // Asked at every start: the journal and the scratch copies are only ever
  // made under their upper-case names, so one look at each name does (no
  // listing of the directory).
  const auto there = [&](std::string_view name) {
    return platform::FileExists(platform::JoinPath(Paths.DataDir.view(), name));
  };
  const bool journal = there(kJournalName);
  if (!journal && !there(kCardScratch) && !there(kBoardScratch)) return true;
  ScopedLocks locks;
  // At start another station may be running the maintenance: its journal
  // and its scratch copies are left to it.
  if (!TakeOmitLocks(locks, wait ? &TakeWaiting : &TakeOnce)) return false;
  if (!journal) {
    // A scratch copy without a journal: a pass cut short before its file
    // was replaced; the file stands as it was.
    (void)EraseIfThere(DataPath(Paths, kCardScratch), "FMOPJ");
    (void)EraseIfThere(DataPath(Paths, kBoardScratch), "FMOPJ");
    return true;
  }
  bool settled = false;
  const bool done = SettleLeftJournal(Paths, settled);
  if (settled) (void)ReindexCardFiles();
  return done;
}

bool OmitCardsAndMessages(const TMaintRun& run) {
  ScopedLocks locks;
  if (!TakeOmitLocks(locks, &TakeWaiting)) return false;
  bool settledBefore = false;
  if (!SettleLeftJournal(Paths, settledBefore)) {
    // The run before this one is not finished: nothing more is compacted
    // until it is.
    ShowDialog(GetText(2323), 1, GetText(29));
    return false;
  }
  CardChanges.ProjectListStale = true;
  CardChanges.ProjectPickStale = true;
  // A pass whose journal is left (a step failed; it was reported) ends the
  // run: the next file's journal would take its place.
  const auto settled = [&] { return !platform::FileExists(JournalPath(Paths)); };
  for (int16_t kind : {kPayeeCards, kPhoneBookCards, kProjectCards}) {
    OmitCardFile(Paths, kind, run);
    if (!settled()) break;
  }
  if (settled()) OmitMessages(Paths);
  (void)ReindexCardFiles();
  if (settled()) OmitAccounts(Paths, run);
  return settled();
}

}  // namespace calvenor
