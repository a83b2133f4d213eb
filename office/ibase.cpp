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
std::function<void(int step)> InfobaseCompactionStep;

namespace {

constexpr size_t kKeyChars = 25;        // the sort key in front of a line while it is sorted
constexpr size_t kLineChars = 210;      // a record line before its record number
constexpr int kSearchJoinChars = 130;
constexpr int kPrintPageLines = 47;
constexpr const char* kJournalName = "IBTEMP.JNL";
constexpr const char* kTempName = "IBTEMP";

// `s` cut or padded with blanks on the right to n characters.
std::string PadCut(std::string_view s, int n) {
  if (n <= 0) return {};
  std::string out(s.substr(0, size_t(n)));
  out.resize(size_t(n), ' ');
  return out;
}

int SectionChars(int width) { return int(RoundHalfToEven(width / 8.0)) - 2; }

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Case-insensitive order of the list box: by character code with a-z as A-Z.
bool LessNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = uint8_t(FoldCase(a[i]));
    const unsigned char y = uint8_t(FoldCase(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

void Step(int n) {
  if (InfobaseCompactionStep) InfobaseCompactionStep(n);
}

std::string FileNameOf(std::string_view path) { return std::string(PathName(path)); }

}  // namespace

// ---------------------------------------------------------------------------
// The record and its file

void ClearInfobaseRec(TInfobaseRecord& rec) {
  rec = TInfobaseRecord{};
  rec.ColumnWidths.fill(kInfobaseDefaultWidth);
}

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

platform::IoStatus WriteInfobaseRecord(std::string_view path, int32_t n, const TInfobaseRecord& rec) {
  if (n < 0) return platform::IoStatus::Code(platform::kIoSeekError);
  platform::File f;
  platform::IoStatus s = f.Open(path, platform::OpenMode::kReadWrite);
  if (!s.ok()) return s;
  const auto bytes = EncodeRecord(rec);
  s = f.WriteAt(int64_t(n) * int64_t(TInfobaseRecord::kSize), bytes.data(), bytes.size());
  const platform::IoStatus closed = f.Close();
  return s.ok() ? closed : s;
}

int32_t InfobaseRecordCount(std::string_view path) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, info).ok() || !info.exists) return 0;
  return int32_t(info.size / int64_t(TInfobaseRecord::kSize));
}

TInfobaseFileKind InfobaseFileKind(std::string_view path) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, info).ok() || !info.exists || info.size == 0) return TInfobaseFileKind::kNew;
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
  return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

std::string InfobaseLockName(std::string_view path) {
  return "IB_" + UpperCaseStr(FileNameOf(path)).substr(0, 8);
}

std::string InfobaseNoteKey(std::string_view path, int32_t n) {
  const std::string name = UpperCaseStr(FileNameOf(path));
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04ld", long(n < 0 ? -n : n));
  return TrimStr(name.substr(0, 2) + std::string(digits).substr(0, 4));
}

std::string NewInfobaseNoteName(std::string_view path, int32_t n) {
  ScopedRestore noteMode(State.InfobaseNoteMode, true);
  return UniqueNoteFileName(InfobaseNoteKey(path, n), 'N').substr(0, 8);
}

bool IsInfobaseNoteName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

std::string InfobaseNotePath(std::string_view name) {
  if (!IsInfobaseNoteName(name)) return {};
  return platform::DataFilePath(Paths.NoteDir.str(), std::string(name) + ".DAI");
}

bool ReadInfobaseNote(std::string_view name, std::vector<std::string>& lines) {
  lines.clear();
  const std::string path = InfobaseNotePath(name);
  if (path.empty()) return false;
  std::string content;
  if (!platform::ReadWholeFile(path, content).ok()) return false;
  lines = SplitTextLines(content);
  return true;
}

// ---------------------------------------------------------------------------
// Headings and the list

std::string ExtractHeading(std::string_view heading) {
  const std::string_view cut = heading.substr(0, 60);
  return std::string(cut.substr(0, cut.find('{')));
}

std::vector<THeaderSection> InfobaseHeaderSections(const TInfobaseRecord& header, bool tagColumn, bool newDatabase) {
  std::vector<THeaderSection> s(kInfobaseFields);
  for (int k = 0; k < kInfobaseFields; ++k) {
    if (newDatabase) {
      s[size_t(k)] = {calvenor::GetText(1558) + std::to_string(k + 1), kInfobaseDefaultWidth};
      continue;
    }
    const int field = tagColumn ? k : k + 1;
    if (tagColumn && k == 0) {
      s[0] = {calvenor::GetText(1571), 48};
      continue;
    }
    const std::string heading = header.Field(field).str();
    s[size_t(k)] = {ExtractHeading(heading), heading.empty() ? 0 : header.ColumnWidths[size_t(field - 1)]};
  }
  return s;
}

bool CheckDecimalText(std::string_view text, char decimalSep, int* warning) {
  if (warning != nullptr) *warning = 0;
  const std::string_view t = text.substr(0, 12);
  if (t.empty()) return false;
  for (char c : t) {
    if (c == ',' && decimalSep == '.') {
      if (warning != nullptr) *warning = 1273;
      return false;
    }
    if (c == '.' && decimalSep == ',') {
      if (warning != nullptr) *warning = 1267;
      return false;
    }
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == decimalSep)) return false;
  }
  return !(t == std::string("-") + decimalSep);
}

std::string InfobaseLine(const TInfobaseListInput& in, const TInfobaseRecord& rec, int32_t recNo) {
  const bool tagColumn = in.TaggedView || in.TotalsView;
  // The line is laid out in place: blanks first, then each text at its
  // column.
  std::string line(kLineChars + 6, ' ');
  size_t at = 0;
  auto put = [&line, &at](std::string_view text, size_t width) {
    if (at < kLineChars) std::copy_n(text.data(), std::min({text.size(), width, kLineChars - at}), line.begin() + long(at));
    at += width;
  };
  if (tagColumn) put(rec.Deleted == 1 ? std::string_view(in.TagText) : std::string_view(std::to_string(recNo)), 6);
  const int first = tagColumn ? 1 : 0;
  for (int k = first; k < kInfobaseFields && k < int(in.Sections.size()) && at < kLineChars; ++k) {
    const int width = in.Sections[size_t(k)].Width;
    if (width <= 16) continue;
    const int field = tagColumn ? k : k + 1;
    const int chars = SectionChars(width);
    if (chars > 0) put(rec.Field(field).view(), size_t(chars));
    at += 2;
  }
  const std::string number = std::to_string(std::abs(long(recNo)));
  std::copy_n(number.data(), std::min<size_t>(number.size(), 6), line.begin() + kLineChars);
  return line;
}

bool InfobaseRecordMatches(const TInfobaseListInput& in, const TInfobaseRecord& rec) {
  const std::string& word = in.SearchText;
  if (word.empty()) return true;
  if (UpperCaseStr(rec.Field(1).view()).find(word) != std::string::npos) return true;
  if (!in.WholeTextSearch) return false;
  for (int f = 1; f <= 27; f += 2) {
    const std::string joined = (rec.Field(f).str() + rec.Field(f + 1).str()).substr(0, kSearchJoinChars);
    if (UpperCaseStr(joined).find(word) != std::string::npos) return true;
  }
  if (UpperCaseStr(rec.Field(29).view()).find(word) != std::string::npos) return true;
  return in.NoteHasWord && in.NoteHasWord(rec, word);
}

bool InfobaseRecordListed(const TInfobaseListInput& in, const TInfobaseRecord& rec) {
  if (rec.Private == 1 && rec.Owner.view() != in.CurrentUser) return false;
  if (rec.Deleted == 1 && !in.TaggedView) return false;
  return InfobaseRecordMatches(in, rec);
}

TInfobaseList BuildInfobaseList(const TInfobaseListInput& in, std::string_view path) {
  TInfobaseList out;
  struct Entry {
    std::array<char, kKeyChars> Key;  // the sort field's first 25 characters, blank-padded
    int32_t Rec;
    uint32_t Line;                     // index into out.Lines
  };
  std::vector<Entry> entries;
  RecordScan scan;
  if (scan.Open(path, TInfobaseRecord::kSize).ok()) {
    entries.reserve(size_t(std::max<int64_t>(scan.Count(), 1)));
    out.Lines.reserve(size_t(std::max<int64_t>(scan.Count(), 1)) + 1);
    TInfobaseRecord rec;
    const int sortField = std::clamp(in.SortField, 0, kInfobaseFields - 1) + 1;
    for (int64_t n = 1; n < scan.Count(); ++n) {
      const uint8_t* bytes = scan.Record(n);
      if (bytes == nullptr) break;
      DecodeRecord(bytes, rec);
      if (!InfobaseRecordListed(in, rec)) continue;
      Entry e;
      e.Key.fill(' ');
      const std::string_view key = rec.Field(sortField).view();
      std::copy_n(key.data(), std::min<size_t>(key.size(), kKeyChars), e.Key.begin());
      e.Rec = int32_t(n);
      e.Line = uint32_t(out.Lines.size());
      out.Lines.push_back(InfobaseLine(in, rec, int32_t(n)));
      entries.push_back(e);
      if (in.TotalsView) {
        for (int f = 1; f <= kInfobaseFields; ++f) {
          int warning = 0;
          const std::string_view text = rec.Field(f).view();
          if (CheckDecimalText(text, in.DecimalSep, &warning)) out.Totals[f - 1] += ParseReal(text);
          if (warning != 0 && out.DecimalWarning == 0) out.DecimalWarning = warning;
        }
      }
    }
  }
  if (in.Sorted) {
    // The order of the sorted list box: the key first, then the rest of the
    // line, letter case ignored; equal lines in file order.
    const std::vector<std::string>& lines = out.Lines;
    std::stable_sort(entries.begin(), entries.end(), [&lines](const Entry& a, const Entry& b) {
      for (size_t i = 0; i < kKeyChars; ++i) {
        const unsigned char x = uint8_t(FoldCase(a.Key[i])), y = uint8_t(FoldCase(b.Key[i]));
        if (x != y) return x < y;
      }
      return LessNoCase(lines[a.Line], lines[b.Line]);
    });
  }
  std::vector<std::string> ordered;
  ordered.reserve(entries.size() + 1);
  out.RecordNumbers.reserve(entries.size() + 1);
  for (const Entry& e : entries) {
    ordered.push_back(std::move(out.Lines[e.Line]));
    out.RecordNumbers.push_back(e.Rec);
  }
  out.Lines = std::move(ordered);
  if (in.TotalsView) {
    // The totals line sorts after every record line.
    std::string line = PadCut(std::to_string(entries.size()), 6);
    for (int k = 1; k < kInfobaseFields && k < int(in.Sections.size()); ++k) {
      const int width = in.Sections[size_t(k)].Width;
      if (width <= 16) continue;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%2.2f", out.Totals[k - 1]);
      line += PadCut(buf, SectionChars(width));
      line += "  ";
    }
    out.Lines.push_back(line);
    out.RecordNumbers.push_back(0);
  }
  if (!in.Ascending) {
    std::reverse(out.Lines.begin(), out.Lines.end());
    std::reverse(out.RecordNumbers.begin(), out.RecordNumbers.end());
  }
  return out;
}

int32_t InfobaseLineRecord(std::string_view line) {
  if (line.size() <= 130) return 0;
  const std::string digits = TrimStr(line.substr(std::min<size_t>(210, line.size()), 6));
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return int32_t(std::strtol(digits.c_str(), nullptr, 10));
}

// ---------------------------------------------------------------------------
// Compaction

namespace {

std::string TempPath() { return platform::DataFilePath(Paths.DataDir.str(), kTempName); }
std::string JournalPath() { return platform::DataFilePath(Paths.DataDir.str(), kJournalName); }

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

bool ReadJournal(TJournal& j) {
  std::string content;
  if (!platform::ReadWholeFile(JournalPath(), content).ok()) return false;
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

void DeleteNotes(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string path = InfobaseNotePath(name);
    if (!path.empty() && platform::FileExists(path)) (void)platform::DeleteFile(path);
  }
}

// Puts the complete work file in the database's place: one rename, or on
// another file system an atomic copy followed by removing the work file.
platform::IoStatus SwapIn(const std::string& database) {
  platform::IoStatus s = platform::RenameFile(TempPath(), database);
  if (s.code == platform::kIoNotSameDevice) {
    s = platform::CopyFileAtomic(TempPath(), database);
    if (s.ok()) (void)platform::DeleteFile(TempPath());
  }
  return s;
}

// Undoes a compaction that was not committed (or whose new file could not
// be put in place): the notes it made and its work file go; the database
// and its notes were never touched.
void RollBack(const TJournal& j) {
  DeleteNotes(j.Made);
  if (platform::FileExists(TempPath())) (void)platform::DeleteFile(TempPath());
  (void)platform::DeleteFile(JournalPath());
}

void Complete(const TJournal& j) {
  DeleteNotes(j.ToDelete);
  (void)platform::DeleteFile(JournalPath());
}

// Note names for a whole compaction, by the rule of UniqueNoteFileName in
// the text database's note mode, from one listing of the note folder: a
// compaction names thousands of notes, and listing the folder for each
// would take time growing with the square of their number.
class NoteNamer {
 public:
  NoteNamer() {
    std::vector<std::string> listed;
    (void)platform::ListFiles(Paths.NoteDir.str(), "*.DAI", listed);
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
TRecoverOutcome RecoverHeld() {
  if (!platform::FileExists(JournalPath())) return TRecoverOutcome::kNothing;
  TJournal j;
  if (!ReadJournal(j)) {
    // A journal cut before it named its database: nothing was made yet.
    if (platform::FileExists(TempPath())) (void)platform::DeleteFile(TempPath());
    (void)platform::DeleteFile(JournalPath());
    return TRecoverOutcome::kRolledBack;
  }
  ScopedLocks lock;
  if (!lock.Take(InfobaseLockName(j.Database), "IBFD")) return TRecoverOutcome::kFailed;
  if (!j.Committed) {
    RollBack(j);
    return TRecoverOutcome::kRolledBack;
  }
  if (!j.Swapped && platform::FileExists(TempPath())) {
    if (!SwapIn(j.Database).ok()) {
      RollBack(j);
      return TRecoverOutcome::kRolledBack;
    }
  }
  Complete(j);
  (void)platform::MakeWritable(j.Database);
  return TRecoverOutcome::kCompleted;
}

}  // namespace

TRecoverOutcome RecoverInfobaseCompaction() {
  if (Paths.DataDir.empty() || !platform::FileExists(JournalPath())) return TRecoverOutcome::kNothing;
  ScopedLocks lock;
  if (!lock.Take(kInfobaseTempLock, "IBFD")) return TRecoverOutcome::kFailed;
  return RecoverHeld();
}

TCompactResult CompactInfobase(std::string_view pathView) {
  const std::string path(pathView);
  TCompactResult r;
  ScopedLocks locks;
  if (!locks.Take(kInfobaseTempLock, "IBFD") || !locks.Take(InfobaseLockName(path), "IBFD")) {
    r.Outcome = TCompactOutcome::kLockGivenUp;
    return r;
  }
  if (RecoverHeld() == TRecoverOutcome::kFailed) return r;

  RecordScan scan;
  r.Status = scan.Open(path, TInfobaseRecord::kSize);
  if (!r.Status.ok()) return r;
  r.Size = scan.Count() * int64_t(TInfobaseRecord::kSize);

  // What the pass writes: the work file in the data folder and a copy of
  // every kept note in the note folder. Both folders are measured now,
  // 64-bit, right before the pass; the file's own size is checked first,
  // so that a file too large is refused without reading it.
  uint64_t dataFree = 0, noteFree = 0;
  const bool dataKnown = platform::FreeSpace(Paths.DataDir.str(), dataFree).ok();
  const bool noteKnown = platform::FreeSpace(Paths.NoteDir.str(), noteFree).ok();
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
    const std::string note = InfobaseNotePath(rec.NoteName.view());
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
  r.Status = platform::ReplaceFile(JournalPath(), "CALVENOR TEXT DATABASE COMPACTION\r\nDAX " + path + "\r\n");
  if (!r.Status.ok()) return r;
  platform::File journal;
  r.Status = journal.OpenAppend(JournalPath());
  if (!r.Status.ok()) {
    RollBack(plan);
    return r;
  }
  Step(1);
  auto fail = [&](platform::IoStatus s) {
    r.Status = s;
    journal.Close().ok();
    RollBack(plan);
    r.Outcome = TCompactOutcome::kFailed;
    return r;
  };

  if (platform::FileExists(TempPath())) (void)platform::DeleteFile(TempPath());
  platform::File temp;
  platform::IoStatus s = temp.Create(TempPath());
  if (!s.ok()) return fail(s);
  const uint8_t* header = scan.Record(0);
  if (header == nullptr) return fail(scan.Status());
  std::vector<uint8_t> out(header, header + TInfobaseRecord::kSize);
  Step(2);

  int32_t counter = 1;
  bool firstCopy = true;
  NoteNamer namer;
  for (int64_t n = 1; n < scan.Count(); ++n) {
    const uint8_t* bytes = scan.Record(n);
    if (bytes == nullptr) return fail(scan.Status());
    auto rec = DecodeRecord<TInfobaseRecord>(bytes);
    const std::string old = IsInfobaseNoteName(rec.NoteName.view()) ? rec.NoteName.str() : std::string();
    const std::string oldPath = InfobaseNotePath(old);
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
        s = CopyNote(oldPath, platform::JoinPath(Paths.NoteDir.str(), fresh + ".DAI"));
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
  if (!(s = SwapIn(path)).ok()) {
    fail(s);
    ReportIOError(s.code, "IBOP1");
    return r;
  }
  Step(6);
  s = AppendJournal(journal, "SWAPPED", true);
  journal.Close().ok();
  static_cast<void>(s);  // the deletes below are repeated by a recovery either way
  for (size_t i = 0; i < plan.ToDelete.size(); ++i) {
    DeleteNotes({plan.ToDelete[i]});
    if (i == 0) Step(7);
  }
  (void)platform::DeleteFile(JournalPath());
  (void)platform::MakeWritable(path);
  r.Outcome = TCompactOutcome::kDone;
  r.Status = {};
  return r;
}

// ---------------------------------------------------------------------------
// Printing and copying

std::vector<std::vector<std::string>> InfobasePrintPages(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> pages(1);
  for (const std::string& line : lines) {
    pages.back().push_back(line.substr(0, 130));
    // The line counter reaching 48 begins a new page, also after the last
    // line.
    if (int(pages.back().size()) == kPrintPageLines) pages.emplace_back();
  }
  return pages;
}

std::vector<std::string> InfobaseRecordPrintLines(const TInfobaseRecord& header, const TInfobaseRecord& rec,
                                                  const std::vector<std::string>& noteLines) {
  std::vector<std::string> lines;
  for (int n = 1; n <= kInfobaseFields; ++n) {
    const std::string heading = header.Field(n).str();
    if (heading.empty() && n <= 10) continue;
    std::string label = heading.empty() ? std::string() : heading + ":";
    if (label.size() > 19) label = label.substr(0, 19);
    lines.push_back(PadStr(label, -19) + " " + rec.Field(n).str());
  }
  for (size_t i = size_t(kInfobaseMemoFields); i < noteLines.size(); ++i) lines.push_back(std::string(20, ' ') + noteLines[i]);
  return lines;
}

std::string InfobaseCopyText(const std::vector<std::string>& lines, int lineChars, size_t capacity, bool* cut) {
  std::string text;
  if (cut != nullptr) *cut = false;
  for (const std::string& line : lines) {
    std::string piece = line.substr(0, size_t(std::max(lineChars, 0))) + "\r\n";
    if (text.size() + piece.size() > capacity) {
      if (cut != nullptr) *cut = true;
      break;
    }
    text += piece;
  }
  return text;
}


// ---------------------------------------------------------------------------
// The list window

namespace {

constexpr size_t kClipboardCapacity = sizeof(TWorkTexts::ClipboardBuffer) - 1;

// True when the current record's note file has a line holding the word.
bool FindInNoteFile(const TInfobaseRecord& rec, const std::string& word) {
  std::vector<std::string> lines;
  if (rec.NoteName.empty() || !ReadInfobaseNote(rec.NoteName.view(), lines)) return false;
  const std::string w = word.substr(0, 15);
  for (const std::string& line : lines)
    if (UpperCaseStr(std::string_view(line).substr(0, 254)).find(w) != std::string::npos) return true;
  return false;
}

bool IsMainUser() {
  return !MainConfig.MainUserInitials.empty() && MainConfig.MainUserInitials.view() == State.CurrentUserInitials.view();
}

}  // namespace

Tinfobase::Tinfobase(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("infobase");
  SetKeyPreview(true);
  MainMenu1 = new TMainMenu(this);
  auto item = [this](TMenuItem* parent, std::function<void()> action) {
    auto* m = new TMenuItem(this);
    if (action) m->OnClick = [action](TObject*) { action(); };
    parent->Add(m);
    return m;
  };
  MenuFile = item(MainMenu1->Items(), nullptr);
  filePrint = item(MenuFile, [this] { filePrintClick(filePrint); });
  FilePrintList = item(MenuFile, [this] { filePrintClick(FilePrintList); });
  fileDelete = item(MenuFile, [this] { fileDeleteClick(fileDelete); });
  menuEdit = item(MainMenu1->Items(), nullptr);
  editHeadings = item(menuEdit, [this] { editHeadingsClick(editHeadings); });
  EditCopy = item(menuEdit, [this] { EditCopyClick(EditCopy); });
  editFieldWidths = item(menuEdit, [this] { viewFieldWidthsClick(editFieldWidths); });
  menuView = item(MainMenu1->Items(), nullptr);
  viewFieldWidths = item(menuView, [this] { viewFieldWidthsClick(viewFieldWidths); });
  viewDelete = item(menuView, [this] { viewDeleteClick(viewDelete); });
  viewNonDelete = item(menuView, [this] { viewDeleteClick(viewNonDelete); });
  MenuSearch = item(MainMenu1->Items(), nullptr);
  SearchQuick = item(MenuSearch, [this] { SearchQuickClick(SearchQuick); });
  menuHelp = item(MainMenu1->Items(), [] {
    try {
      ShowHelpContext(1400);
    } catch (const std::exception& e) {
      ShowExceptionError(e, "IBHLP");
    }
  });
  SetMenu(MainMenu1);

  Label1 = new TLabel(this);
  Label1->SetParent(this);
  ListHeader = new TPaintBox(this);
  ListHeader->SetParent(this);
  ListHeader->OnPaint = [this](TObject*) { PaintHeader(); };
  ListHeader->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int X, int) {
    if (Button != mbLeft) return;
    int right = 0;
    for (int k = 0; k < int(sections_.size()); ++k) {
      right += sections_[size_t(k)].Width;
      if (sections_[size_t(k)].Width > 0 && std::abs(X - right) <= 2) {
        resizing_ = k;
        resizeStartX_ = X;
        resizeStartWidth_ = sections_[size_t(k)].Width;
        return;
      }
    }
    resizing_ = -1;
  };
  ListHeader->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int) {
    if (Button != mbLeft) return;
    if (resizing_ >= 0) {
      const int section = resizing_;
      resizing_ = -1;
      if (X != resizeStartX_) {
        ListHeaderSectionResize(section, std::max(resizeStartWidth_ + X - resizeStartX_, 0));
        return;
      }
    }
    int left = 0;
    for (int k = 0; k < int(sections_.size()); ++k) {
      const int w = sections_[size_t(k)].Width;
      if (X >= left && X < left + w) {
        ListHeaderSectionClick(k);
        return;
      }
      left += w;
    }
  };

  List = new TListBox(this);
  List->SetParent(this);
  List->SetMultiSelect(true);
  List->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { ListKeyDown(Sender, Key, Shift); };
  List->OnDblClick = [this](TObject* Sender) { ListDblClick(Sender); };
  List->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    const bool picked = EventPicked != 0;
    EventPicked = 0;
    if (Button != mbLeft || !PersonalConfig.DragAndDrop || Shift.Contains(ssShift) || Shift.Contains(ssCtrl) ||
        Switches.ReadOnlyUser || dragRecNum_ != 0 || picked)
      return;
    const int index = List->ItemAtPos({X, Y}, true);
    const int32_t rec = LineRecord(index);
    if (rec < 1 || rec > InfobaseRecordCount(Paths.InfobasePath.str())) return;
    dragRecNum_ = rec;
    for (int i = 0; i < List->Count(); ++i) List->SetSelected(i, i == index);
    List->BeginDrag(false);
  };
  List->OnDragOver = [this](TObject*, TObject* Source, int, int, TDragState, bool& Accept) { Accept = Source == List; };
  List->OnDragDrop = [this](TObject*, TObject*, int X, int Y) {
    if (LineRecord(List->ItemAtPos({X, Y}, true)) != dragRecNum_) rebuildAfterDrag_ = true;
    dragRecNum_ = 0;
  };
  List->OnEndDrag = [this](TObject*, TObject*, int, int) {
    if (rebuildAfterDrag_) showItems();
    rebuildAfterDrag_ = false;
    dragRecNum_ = 0;
  };

  NewBtn = new TSpeedButton(this);
  NewBtn->SetParent(this);
  NewBtn->SetCaption("+");
  NewBtn->OnClick = [this](TObject* Sender) { NewEditBtnClick(Sender); };
  OldBtn = new TButton(this);
  OldBtn->SetParent(this);
  OldBtn->SetCaption("...");
  OldBtn->OnClick = [this](TObject* Sender) { NewEditBtnClick(Sender); };
  OldBtn->OnDragOver = [this](TObject*, TObject* Source, int, int, TDragState, bool& Accept) { Accept = Source == List; };
  OldBtn->OnDragDrop = [this](TObject*, TObject*, int, int) { ListDblClick(OldBtn); };
  delBtn = new TButton(this);
  delBtn->SetParent(this);
  delBtn->SetCaption("X");
  delBtn->OnClick = [this](TObject* Sender) { delBtnClick(Sender); };
  delBtn->OnDragOver = [this](TObject*, TObject* Source, int, int, TDragState, bool& Accept) { Accept = Source == List; };
  delBtn->OnDragDrop = [this](TObject*, TObject*, int, int) {
    delBtnClick(delBtn);
    dragRecNum_ = 0;
    List->EndDrag(false);
    rebuildAfterDrag_ = true;
  };
  QuickLocate = new TEdit(this);
  QuickLocate->SetParent(this);
  QuickLocate->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
    QuickLocateKeyDown(Sender, Key, Shift);
  };
  // A box emptied by the user takes its filter away at once: the whole
  // list is back without a search.
  QuickLocate->OnChange = [this](TObject*) {
    if (!QuickLocate->GetText().empty() || Records.WorkstationInfo.SearchText.empty()) return;
    Records.WorkstationInfo.SearchText.clear();
    showItems();
  };
  QuickLocate->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
    QuickLocate->SetColor(ShadeColor(TColor(PersonalConfig.MemoColor), 0.5));
  };
  OKbtn = new TButton(this);
  OKbtn->SetParent(this);
  OKbtn->SetVisible(false);
  CancelBtn = new TButton(this);
  CancelBtn->SetParent(this);
  CancelBtn->SetCancel(true);
  CancelBtn->OnClick = [this](TObject*) { Close(); };
  Timer1 = new TTimer(this);
  Timer1->SetInterval(1000);
  Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };

  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnKeyPress = [this](TObject* Sender, char& Key) { FormKeyPress(Sender, Key); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

int32_t Tinfobase::LineRecord(int index) const {
  if (index < 0 || index >= List->Count()) return 0;
  return int32_t(List->Items()->ObjectData(index));
}

int Tinfobase::SelectedRecordLine() const {
  if (List->SelCount() != 1) return -1;
  for (int i = 0; i < List->Count(); ++i)
    if (List->Selected(i)) return LineRecord(i) > 0 ? i : -1;
  return -1;
}

bool Tinfobase::HeaderRights() const {
  if (newDatabase_ || State.CurrentUserInitials.empty() || IsMainUser()) return true;
  TInfobaseRecord header;
  ClearInfobaseRec(header);
  (void)ReadInfobaseRecord(Paths.InfobasePath.str(), 0, header);
  return header.Owner.view() == State.CurrentUserInitials.view();
}

bool Tinfobase::MayTag(const TInfobaseRecord& rec) const {
  if (!State.OnNetwork || newDatabase_) return true;
  return rec.Owner.view() == State.CurrentUserInitials.view() || IsMainUser();
}

void Tinfobase::LayOut() {
  ListHeader->SetBounds(0, 30, ClientWidth() - 4, 18);
  // The list reaches down to a small margin above the window's lower edge
  // (the window's height counts its caption and menu, the client area not).
  const int bottom = ClientHeight() - 16 - State.FontHeightExtra;
  List->SetBounds(0, 48, ClientWidth() - 4, std::max(bottom - 48, 40));
  NewBtn->SetBounds(0, 0, 23, 23);
  OldBtn->SetBounds(25, 1, 19, 19);
  delBtn->SetBounds(50, 2, 19, 19);
  QuickLocate->SetBounds(50 + 19 + 14, 2, 92, 20);
  Label1->SetBounds(180, 0, std::max(ClientWidth() - 180 - 90, 10), 28);
  CancelBtn->SetBounds(ClientWidth() - 84, 2, 75, 25);
  lineChars_ = int(RoundHalfToEven(List->Width() / 8.0));
}

void Tinfobase::PaintHeader() {
  platform::TCanvas* c = ListHeader->Canvas();
  c->Brush()->SetColor(platform::clBtnFace);
  c->FillRect({0, 0, ListHeader->Width(), ListHeader->Height()});
  int left = 0;
  for (const THeaderSection& s : sections_) {
    if (s.Width <= 0) continue;
    const platform::TRect r{left, 0, left + s.Width, ListHeader->Height()};
    c->Pen()->SetColor(platform::clGray);
    c->FrameRect(r);
    c->TextRect({r.Left + 1, 1, r.Right - 2, r.Bottom - 1}, r.Left + 3, 2, s.Text);
    left += s.Width;
    if (left > ListHeader->Width()) break;
  }
}

void Tinfobase::FormShow(platform::TObject*) {
  try {
    const auto& place = PersonalConfig.InfobaseWindow;  // width, height, top, left
    if (place[1] != 0) {
      SetBounds(place[3], place[2], place[0], place[1]);
    } else {
      const int w = 636, h = 453 + State.FontHeightExtra + State.FrameHeightExtra;
      SetBounds(State.DeskLeft + (State.DeskWidth - w) / 2, State.DeskTop + (State.DeskHeight - h) / 2 + 11, w, h);
    }
    lastW_ = Width(), lastH_ = Height(), lastT_ = Top(), lastL_ = Left();
    Font()->SetSize(8);
    List->Font()->SetName("courier new");
    List->Font()->SetSize(10);
    List->SetColor(platform::TColor(PersonalConfig.DailyDetailColor));
    ListHeader->Font()->SetName("arial");
    ListHeader->Font()->SetSize(10);
    QuickLocate->SetText("");
    QuickLocate->SetColor(ShadeColor(platform::TColor(PersonalConfig.MemoColor), 0.5));
    sortField_ = 0;
    sorted_ = ascending_ = true;
    taggedView_ = totalsView_ = false;
    EventPicked = 0;

    SetCaption(calvenor::GetText(1584));
    MenuFile->SetCaption(calvenor::GetText(41));
    filePrint->SetCaption(calvenor::GetText(1576));
    filePrint->SetShortCut(platform::ShortCut('P', {platform::ssCtrl}));
    FilePrintList->SetCaption(calvenor::GetText(1583));
    fileDelete->SetCaption(calvenor::GetText(1574));
    menuEdit->SetCaption(calvenor::GetText(48));
    editHeadings->SetCaption(calvenor::GetText(1562));
    EditCopy->SetCaption(calvenor::GetText(86));
    editFieldWidths->SetCaption(calvenor::GetText(1561));
    menuView->SetCaption(calvenor::GetText(47));
    viewFieldWidths->SetCaption(calvenor::GetText(1561));
    viewDelete->SetCaption(calvenor::GetText(1572));
    viewDelete->SetChecked(false);
    viewNonDelete->SetCaption(calvenor::GetText(1573));
    viewNonDelete->SetChecked(true);
    MenuSearch->SetCaption(calvenor::GetText(49));
    SearchQuick->SetCaption(calvenor::GetText(1560));
    menuHelp->SetCaption(calvenor::GetText(43));
    menuHelp->SetShortCut(platform::ShortCut(platform::VK_F1, {}));
    OKbtn->SetCaption(calvenor::GetText(37));
    CancelBtn->SetCaption(calvenor::GetText(30));
    NewBtn->SetHint(calvenor::GetText(1552));
    OldBtn->SetHint(calvenor::GetText(1553));
    delBtn->SetHint(calvenor::GetText(1554));
    QuickLocate->SetHint(calvenor::GetText(2076));
    const bool buttons = !Switches.ReadOnlyUser;
    NewBtn->SetVisible(buttons);
    OldBtn->SetVisible(buttons);
    delBtn->SetVisible(buttons);

    // The file on disk in whatever case it has; a new one is named in upper
    // case. The folders keep their own case.
    Paths.InfobasePath.assign(ResolveDataPath(Work.WorkStr2.view()));
    newDatabase_ = InfobaseFileKind(Paths.InfobasePath.str()) != TInfobaseFileKind::kDatabase;
    Label1->SetCaption(InfobaseTitle(Paths.InfobasePath.str()));
    Label1->Font()->SetSize(12);
    Label1->Font()->SetStyle({platform::fsBold});
    // An interrupted compaction is finished before anything is listed.
    if (!newDatabase_) (void)RecoverInfobaseCompaction();
    ClearInfobaseRec(InfobaseRec);
    if (!newDatabase_) (void)ReadInfobaseRecord(Paths.InfobasePath.str(), 0, InfobaseRec);
    const bool rights = HeaderRights();
    editHeadings->SetVisible(rights);
    editFieldWidths->SetVisible(rights);
    viewFieldWidths->SetVisible(rights);
    fileDelete->SetVisible(rights);
    sections_ = InfobaseHeaderSections(InfobaseRec, false, newDatabase_);
    LayOut();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "IBEDIT1");
  }
  PaintScreen();
}

TInfobaseListInput Tinfobase::ListInput() const {
  TInfobaseListInput in;
  in.Sections = sections_;
  in.TaggedView = taggedView_;
  in.TotalsView = totalsView_;
  in.Sorted = sorted_;
  in.Ascending = ascending_;
  in.SortField = sortField_;
  in.SearchText = Records.WorkstationInfo.SearchText.str();
  in.WholeTextSearch = WholeTextSearch;
  in.CurrentUser = State.CurrentUserInitials.str();
  in.DecimalSep = State.DecimalSep;
  in.TagText = calvenor::GetText(247);
  in.NoteHasWord = &FindInNoteFile;
  return in;
}

void Tinfobase::showItems() {
  TInfobaseList list;
  try {
    list = BuildInfobaseList(ListInput(), Paths.InfobasePath.str());
  } catch (const std::exception& e) {
    ShowExceptionError(e, "IBAI");
  }
  platform::TStrings* items = List->Items();
  items->BeginUpdate();
  List->Clear();
  // Each line leads to its record through the number attached to it; the
  // list shows the line's columns without the blanks after them.
  for (size_t i = 0; i < list.Lines.size(); ++i) {
    std::string& line = list.Lines[i];
    if (list.RecordNumbers[i] != 0) line.resize(std::min(line.size(), kLineChars));
    line.erase(line.find_last_not_of(' ') + 1);
    items->AddObject(line, intptr_t(list.RecordNumbers[i]));
  }
  items->EndUpdate();
  // A separator against the configuration is told once a rebuild.
  if (list.DecimalWarning != 0) ShowDialog(calvenor::GetText(list.DecimalWarning), 2, calvenor::GetText(29));
  ListHeader->Invalidate();
}

void Tinfobase::PaintScreen() {
  rebuildAfterDrag_ = false;
  if (newDatabase_) {
    List->Clear();
    ShowDialog(calvenor::GetText(1580) + calvenor::GetText(1581) + calvenor::GetText(1582), 0, calvenor::GetText(29));
  } else {
    showItems();
  }
  if (Showing()) List->SetFocus();
  if (InfobaseItemIndex >= 0 && InfobaseItemIndex < List->Count()) {
    List->SetItemIndex(InfobaseItemIndex);
    List->SetSelected(InfobaseItemIndex, true);
  } else if (List->Count() > 0 && List->ItemIndex() >= 0) {
    List->SetSelected(List->ItemIndex(), true);
  }
}

void Tinfobase::SetHeaders() {
  TInfobaseRecord header;
  ClearInfobaseRec(header);
  (void)ReadInfobaseRecord(Paths.InfobasePath.str(), 0, header);
  InfobaseRec = header;
  sections_ = InfobaseHeaderSections(header, taggedView_ || totalsView_, newDatabase_);
  ListHeader->Invalidate();
}

void Tinfobase::OpenRecord(bool newRecord) {
  const std::string path = Paths.InfobasePath.str();
  ClearInfobaseRec(InfobaseRec);
  (void)ReadInfobaseRecord(path, 0, InfobaseRec);
  State.NewItem = false;
  if (newRecord) {
    InfobaseRecNo = InfobaseRecordCount(path);
    State.NewItem = true;
  } else {
    const int line = SelectedRecordLine();
    if (line < 0 || Switches.ReadOnlyUser) return;
    InfobaseRecNo = LineRecord(line);
    InfobaseItemIndex = line;
  }
  DataChanged = 0;
  {
    platform::TModalForm<TIBeditForm> editor(nullptr);
    editor->PageLineCount = List->Count();
    editor->PageLineRecord = [this](int index) { return LineRecord(index); };
    editor.ShowModal();
  }
  State.NewItem = false;
  State.CommandKey = 0;
  if (DataChanged != 0) PaintScreen();
}

bool Tinfobase::MakeNewDatabase() {
  TInfobaseRecord header;
  ClearInfobaseRec(header);
  for (int n = 1; n <= 10; ++n) header.Field(n) = (calvenor::GetText(1558) + " " + std::to_string(n)).substr(0, 65);
  header.Field(11) = calvenor::GetText(1564);
  // The file may be there already, empty; when another station has made
  // the database meanwhile its header stays.
  platform::File f;
  platform::IoStatus s = f.OpenOrCreate(Paths.InfobasePath.str());
  if (s.ok()) {
    int64_t size = 0;
    s = f.Size(size);
    if (s.ok() && size == 0) {
      const auto bytes = EncodeRecord(header);
      s = f.WriteAt(0, bytes.data(), bytes.size());
    }
    const platform::IoStatus closed = f.Close();
    if (s.ok()) s = closed;
  }
  if (!s.ok()) {
    ReportIOError(s, "IBEDIT1");
    return false;
  }
  (void)platform::MakeWritable(Paths.InfobasePath.str());
  newDatabase_ = false;
  return true;
}

void Tinfobase::NewEditBtnClick(platform::TObject* Sender) {
  const std::string newLetter = calvenor::GetText(261);
  const bool newRecord = Sender == NewBtn || (!newLetter.empty() && State.CommandKey == FoldCase(newLetter[0]));
  if (newDatabase_) {
    if (!MakeNewDatabase()) return;
    editHeadingsClick(editHeadings);
    ShowDialog(calvenor::GetText(1578) + calvenor::GetText(1579), 0, calvenor::GetText(29));
  }
  OpenRecord(newRecord);
}

void Tinfobase::ListDblClick(platform::TObject*) {
  if (SelectedRecordLine() >= 0 && !Switches.ReadOnlyUser) {
    const std::string edit = calvenor::GetText(262);
    State.CommandKey = edit.empty() ? 0 : FoldCase(edit[0]);
    OpenRecord(false);
  }
  dragRecNum_ = 0;
  if (List->Dragging()) List->EndDrag(false);
  EventPicked = 1;
}

void Tinfobase::editHeadingsClick(platform::TObject*) {
  // The headings of a database still to be made are saved into the header
  // record that making it writes.
  if (newDatabase_ && !MakeNewDatabase()) return;
  ClearInfobaseRec(InfobaseRec);
  (void)ReadInfobaseRecord(Paths.InfobasePath.str(), 0, InfobaseRec);
  InfobaseRecNo = 0;
  State.NewItem = false;
  {
    platform::TModalForm<TIBeditForm> editor(nullptr);
    editor.ShowModal();
  }
  SetHeaders();
  showItems();
}

void Tinfobase::delBtnClick(platform::TObject*) {
  const int line = SelectedRecordLine();
  if (line < 0 || Switches.ReadOnlyUser) return;
  const std::string path = Paths.InfobasePath.str();
  const int32_t n = LineRecord(line);
  if (n >= InfobaseRecordCount(path)) return;
  TInfobaseRecord rec;
  if (!ReadInfobaseRecord(path, n, rec).ok()) return;
  if (MayTag(rec)) {
    rec.Deleted = rec.Deleted == 1 ? 0 : 1;
    (void)WriteInfobaseRecord(path, n, rec);
  } else {
    ShowDialog(MainConfig.MainUserInitials.str() + " " + calvenor::GetText(27) + " " + rec.Owner.str() + " " + calvenor::GetText(1570), 2,
               calvenor::GetText(29));
  }
  showItems();
}

void Tinfobase::viewDeleteClick(platform::TObject*) {
  viewDelete->SetChecked(!viewDelete->Checked());
  viewNonDelete->SetChecked(!viewNonDelete->Checked());
  taggedView_ = viewDelete->Checked();
  if (!taggedView_ && !totalsView_ && sortField_ < 0) sortField_ = 0;
  SetHeaders();
  showItems();
}

void Tinfobase::ListHeaderSectionClick(int section) {
  const bool tagColumn = taggedView_ || totalsView_;
  const int current = !sorted_ ? 0 : (tagColumn ? sortField_ + 1 : sortField_);
  const bool same = section == current && (sorted_ || tagColumn);
  ascending_ = same ? !ascending_ : true;
  if (tagColumn && section == 0) {
    sorted_ = false;
  } else {
    sorted_ = true;
    sortField_ = tagColumn ? section - 1 : section;
  }
  showItems();
}

void Tinfobase::ListHeaderSectionResize(int section, int width) {
  if (section < 0 || section >= int(sections_.size())) return;
  sections_[size_t(section)].Width = width;
  showItems();
  if (State.CurrentUserInitials.empty()) viewFieldWidthsClick(nullptr);
}

void Tinfobase::viewFieldWidthsClick(platform::TObject* Sender) {
  const std::string path = Paths.InfobasePath.str();
  TInfobaseRecord header;
  if (!ReadInfobaseRecord(path, 0, header).ok()) return;
  const bool tagColumn = taggedView_ || totalsView_;
  for (int n = 1; n <= kInfobaseFields; ++n) {
    const int section = tagColumn ? n : n - 1;
    if (section >= int(sections_.size())) continue;
    header.ColumnWidths[size_t(n - 1)] = int16_t(sections_[size_t(section)].Width);
  }
  (void)WriteInfobaseRecord(path, 0, header);
  if (Sender != nullptr) ShowDialog(calvenor::GetText(1563), 0, calvenor::GetText(29));
}

void Tinfobase::SearchQuickClick(platform::TObject*) {
  if (!searchFromBox_) {
    if (!AskSearchText(kPWDlgInfobaseFind)) {
      PWDlgMode = 0;
      return;
    }
  }
  showItems();
  PWDlgMode = 0;
}

void Tinfobase::QuickLocateKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  if (Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) {
    List->SetFocus();
    return;
  }
  if (Key == VK_ESCAPE) {
    List->SetFocus();
    Key = 0;
    return;
  }
  if (Key != VK_RETURN) return;
  Key = 0;
  const std::string typed = UpperCaseStr(QuickLocate->GetText());
  Records.WorkstationInfo.SearchText = TrimStr(typed).substr(0, 15);
  searchFromBox_ = true;
  SearchQuickClick(SearchQuick);
  Records.WorkstationInfo.SearchText = typed.substr(0, 15);
  searchFromBox_ = false;
  if (QuickLocate->GetText().empty()) List->SetFocus();
  else QuickLocate->SetFocus();
}

void Tinfobase::ListKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  const bool ctrl = Shift.Contains(ssCtrl);
  if (Key == VK_RETURN) {
    NewEditBtnClick(Sender);
    Key = 0;
  } else if (Key == VK_DELETE) {
    delBtnClick(Sender);
    Key = 0;
  } else if (Key == VK_INSERT && ctrl) {
    EditCopyClick(Sender);
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    Close();
    Key = 0;
  } else if (ctrl && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt) && Key == 'T') {
    totalsView_ = !totalsView_;
    SetHeaders();
    showItems();
    Key = 0;
  } else if (ctrl && Key == 'P') {
    filePrintClick(filePrint);
    Key = 0;
  } else {
    const std::string find = calvenor::GetText(1069);
    if (ctrl && find.size() > 1 && Key == uint8_t(FoldCase(find[1]))) {
      SearchQuickClick(SearchQuick);
      Key = 0;
    }
  }
}

void Tinfobase::FormKeyPress(platform::TObject* Sender, char& Key) {
  if (QuickLocate->Focused()) return;
  if (uint8_t(Key) < 32) return;
  State.CommandKey = FoldCase(Key);
  const std::string n = calvenor::GetText(261), f = calvenor::GetText(268), s = calvenor::GetText(263);
  if (!n.empty() && State.CommandKey == FoldCase(n[0]) && !Switches.ReadOnlyUser) {
    NewEditBtnClick(Sender);
    Key = 0;
  } else if ((!f.empty() && State.CommandKey == FoldCase(f[0])) || (!s.empty() && State.CommandKey == FoldCase(s[0]))) {
    SearchQuickClick(SearchQuick);
    Key = 0;
  }
}

void Tinfobase::fileDeleteClick(platform::TObject*) {
  const TCompactResult r = CompactInfobase(Paths.InfobasePath.str());
  switch (r.Outcome) {
    case TCompactOutcome::kLockGivenUp:
      return;
    case TCompactOutcome::kNoSpace:
      ShowDialog(calvenor::GetText(345) + " " + std::to_string(r.Size) + " (" + std::to_string(r.Free) + ")", 2, calvenor::GetText(29));
      return;
    case TCompactOutcome::kFailed:
      ShowDialog(calvenor::GetText(2364) + " " + r.Status.Describe(), 2, calvenor::GetText(29));
      showItems();
      return;
    case TCompactOutcome::kDone:
      InfobaseItemIndex = 0;
      showItems();
      ShowDialog(calvenor::GetText(1575), 0, calvenor::GetText(29));
      return;
  }
}

void Tinfobase::EditCopyClick(platform::TObject*) {
  if (List->SelCount() < 1) return;
  std::vector<std::string> lines;
  for (int i = 0; i < List->Count(); ++i)
    if (List->Selected(i)) lines.push_back(List->Items()->Strings(i));
  bool cut = false;
  const std::string text = InfobaseCopyText(lines, lineChars_, kClipboardCapacity, &cut);
  Work.ClipboardBuffer.fill(0);
  std::copy(text.begin(), text.end(), Work.ClipboardBuffer.begin());
  platform::SetClipboardText(text);
  if (cut) ShowDialog(calvenor::GetText(2365), 2, calvenor::GetText(29));
}

void Tinfobase::PrintListLines(const std::vector<std::string>& lines) {
  platform::TPrintDialog dialog(nullptr);
  if (!dialog.Execute()) return;
  try {
    platform::TPrinter* p = platform::Printer();
    p->SetOrientation(platform::poPortrait);
    const int size = 82000 / 93 / std::max(lineChars_, 1);
    if (!p->BeginDoc()) return;
    const auto pages = InfobasePrintPages(lines);
    const int lineHeight = p->PageHeight() / 54;
    for (size_t page = 0; page < pages.size(); ++page) {
      if (page > 0) p->NewPage();
      platform::TCanvas* c = p->Canvas();
      c->Font()->SetName("courier new");
      c->Font()->SetSize(size);
      c->Font()->SetStyle({});
      c->TextOut(10, 10, calvenor::GetText(725) + " " + std::to_string(page + 1));
      c->MoveTo(0, int(p->PageHeight() / 10.16));
      c->LineTo(p->PageWidth() - 3, int(p->PageHeight() / 10.16));
      c->MoveTo(0, int(p->PageHeight() / 8.2));
      c->LineTo(p->PageWidth() - 3, int(p->PageHeight() / 8.2));
      const std::string title = UpperCaseStr(InfobaseTitle(Paths.InfobasePath.str()));
      c->Font()->SetName("Arial");
      c->Font()->SetSize(15);
      c->Font()->SetStyle({platform::fsBold});
      c->TextOut(int(p->PageWidth() / 2 - (p->PageHeight() / 222) * int(title.size())), int(p->PageHeight() * 0.005),
                 title);
      c->Font()->SetName("courier new");
      c->Font()->SetSize(size);
      c->Font()->SetStyle({});
      std::string captions;
      for (const THeaderSection& s : sections_)
        if (s.Width > 16) captions += PadCut(s.Text, SectionChars(s.Width)) + "  ";
      c->TextOut(4, p->PageHeight() / 10, captions);
      int lineNo = 1;
      for (const std::string& line : pages[page]) {
        c->TextOut(4, int(p->PageHeight() / 7.53) + (lineNo - 1) * lineHeight, line);
        ++lineNo;
      }
    }
    p->EndDoc();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "IBPR");
  }
}

void Tinfobase::filePrintClick(platform::TObject* Sender) {
  const int selected = List->SelCount();
  const bool whole = Sender == FilePrintList;
  if (!whole && selected == 0) return;
  if (!whole && selected == 1) {
    const int line = SelectedRecordLine();
    if (line < 0) return;
    InfobaseRecNo = LineRecord(line);
    platform::TPrintDialog dialog(nullptr);
    if (!dialog.Execute()) return;
    TInfobaseRecord header;
    ClearInfobaseRec(header);
    (void)ReadInfobaseRecord(Paths.InfobasePath.str(), 0, header);
    PrintInfobaseRecord(header);
    return;
  }
  std::vector<std::string> lines;
  for (int i = 0; i < List->Count(); ++i)
    if (whole || List->Selected(i)) lines.push_back(List->Items()->Strings(i));
  PrintListLines(lines);
}

void Tinfobase::Timer1Timer(platform::TObject*) {
  if (Width() == lastW_ && Height() == lastH_ && Top() == lastT_ && Left() == lastL_) return;
  auto& place = PersonalConfig.InfobaseWindow;
  place[3] = int16_t(Left());
  place[2] = int16_t(Top());
  LayOut();
  place[0] = int16_t(Width());
  place[1] = int16_t(Height());
  lastW_ = Width(), lastH_ = Height(), lastT_ = Top(), lastL_ = Left();
  if (!State.CompactMode) (void)WritePersonalConfig();
}

void Tinfobase::FormClose(platform::TObject*, platform::TCloseAction&) {
  Records.WorkstationInfo.SearchText.clear();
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

void ShowInfobase(const std::string& path) {
  const std::string found = ResolveDataPath(path);
  if (InfobaseFileKind(found) == TInfobaseFileKind::kTooShort) {
    ShowDialog(calvenor::GetText(2921) + found + calvenor::GetText(2922), 2, calvenor::GetText(29));
    return;
  }
  // A damaged database is named with what is wrong and not opened, so that
  // nothing is shown from it or written into it.
  if (const int what = InfobaseDamage(found); what != 0) {
    Beep();
    ShowDialog(calvenor::GetText(2932) + found + calvenor::GetText(2933) + calvenor::GetText(what) +
                   calvenor::GetText(2944),
               0, calvenor::GetText(29));
    return;
  }
  Work.WorkStr2 = path;
  platform::TModalForm<Tinfobase> form(nullptr);
  form.ShowModal();
}

void RunTextDatabase() {
  platform::TOpenDialog dialog(nullptr);
  dialog.SetInitialDir(Paths.DataDir.str());
  dialog.SetFilter(calvenor::GetText(1556) + " (*.DAX)|*.DAX|");
  dialog.SetDefaultExt("DAX");
  if (!dialog.Execute()) return;
  const std::string chosen = dialog.FileName();
  if (UpperCaseStr(chosen) != UpperCaseStr(Paths.LastInfobaseFile.str())) InfobaseItemIndex = 0;
  Paths.LastInfobaseFile.assign(chosen);
  ShowInfobase(chosen);
}

}  // namespace calvenor
