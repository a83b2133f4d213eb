#include "core/setswap.h"

#include <algorithm>
#include <cstdlib>

#include "core/paths.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/station.h"

namespace calvenor {

using platform::IoStatus;

namespace {

constexpr std::string_view kJournalHead = "CALVENOR SET SWAP 1";

std::string Stem(std::string_view name) {
  const size_t dot = name.find('.');
  return UpperCaseStr(std::string(dot == std::string_view::npos ? name : name.substr(0, dot)));
}

// How a file stood, as the journal keeps it: "-" for a missing file, else
// inode, size and change time.
std::string StateText(const platform::FileWriteState& s) {
  if (!s.exists) return "-";
  return std::to_string(s.id.device) + ":" + std::to_string(s.id.inode) + ":" + std::to_string(s.size) + ":" +
         std::to_string(s.mtime_ns);
}

std::string StateOf(const std::string& path) {
  platform::FileWriteState s;
  if (!platform::GetFileWriteState(path, s).ok()) return "?";
  return StateText(s);
}

struct TJournalPair {
  std::string Staged;  // plain names in the journal's folder
  std::string Target;
  std::string TargetState;
};

// The pairs of a journal; false for a text this program did not write (a
// damaged or a planted file), whose names are never acted on.
bool ParseJournal(const std::string& text, std::string_view journalName, std::vector<TJournalPair>& pairs) {
  pairs.clear();
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 2 || lines.front() != kJournalHead || lines.back() != "END") return false;
  const std::string stem = Stem(journalName);
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t t1 = line.find('\t');
    const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos || line.find('\t', t2 + 1) != std::string::npos) return false;
    TJournalPair p{line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)};
    // Only the set's own files, and only staging files named as this unit
    // names them, beside them.
    platform::StationIdentity id;
    if (!platform::IsPlainFileName(p.Staged) || !platform::IsPlainFileName(p.Target) || Stem(p.Target) != stem ||
        !p.Staged.starts_with(".~" + p.Target + ".") || !platform::ParseProcessTempName(p.Staged, id))
      return false;
    pairs.push_back(std::move(p));
  }
  return !pairs.empty();
}

}  // namespace

std::string SetSwapJournalPath(std::string_view dafPath) {
  const std::string dir(PathDir(dafPath));
  return platform::DataFilePath(dir, Stem(PathName(dafPath)) + ".JNL");
}

TSetSwap::TSetSwap(std::string_view dafPath) : daf_(dafPath), journal_(SetSwapJournalPath(dafPath)) {}

TSetSwap::~TSetSwap() { Abort(); }

IoStatus TSetSwap::Stage(std::string_view target, platform::File*& file) {
  file = nullptr;
  TEntry e;
  e.Writer = std::make_unique<platform::AtomicFileWriter>();
  const IoStatus st = e.Writer->Begin(target);
  if (!st.ok()) return st;
  e.Staged = e.Writer->TempPath();
  e.Target = std::string(target);
  file = &e.Writer->file();
  entries_.push_back(std::move(e));
  return st;
}

std::string TSetSwap::StagingPathFor(std::string_view target) {
  static int counter = 0;
  const std::string name = ".~" + std::string(PathName(target)) + ".c" + std::to_string(++counter);
  return platform::ProcessTempPath(platform::JoinPath(PathDir(target), name));
}

void TSetSwap::Adopt(std::string_view staged, std::string_view target) {
  TEntry e;
  e.Staged = std::string(staged);
  e.Target = std::string(target);
  entries_.push_back(std::move(e));
}

std::string TSetSwap::StagedPath(std::string_view target) const {
  for (const TEntry& e : entries_)
    if (e.Target == target) return e.Staged;
  return {};
}

IoStatus TSetSwap::Commit() {
  // Every staging file complete and on disk first.
  IoStatus st;
  for (TEntry& e : entries_) {
    if (e.Writer) st = e.Writer->Prepare();
    if (!st.ok()) break;
  }
  // The record file itself is replaced: the journal first. Companions alone
  // go in place without one.
  const bool data = std::any_of(entries_.begin(), entries_.end(), [&](const TEntry& e) { return e.Target == daf_; });
  std::string journal;
  if (st.ok() && data) {
    journal = std::string(kJournalHead) + "\n";
    for (const TEntry& e : entries_) {
      journal += std::string(PathName(e.Staged)) + "\t" + std::string(PathName(e.Target)) + "\t" +
                 StateOf(e.Target) + "\n";
    }
    journal += "END\n";
    st = platform::ReplaceFile(journal_, journal);
  }
  if (!st.ok()) {
    Abort();
    return st;
  }
  // The companions first, the record file last; each rename reaches the
  // disk before the journal goes. A rename that fails (the disk, not a
  // kill) ends the swap there: the files not yet renamed stay as they were,
  // their staging files and the journal go, and the record file is the old
  // one (companions already renamed are rebuilt from it where they do not
  // fit, CalCompanionsOutOfStep).
  std::stable_partition(entries_.begin(), entries_.end(), [&](const TEntry& e) { return e.Target != daf_; });
  for (size_t i = 0; i < entries_.size(); ++i) {
    TEntry& e = entries_[i];
    st = e.Writer ? e.Writer->Commit() : platform::RenameFile(e.Staged, e.Target);
    if (!st.ok()) {
      if (!e.Writer) (void)platform::DeleteFile(e.Staged);
      entries_.erase(entries_.begin(), entries_.begin() + std::ptrdiff_t(i + 1));
      Abort();
      if (data) (void)platform::DeleteFile(journal_);
      return st;
    }
  }
  entries_.clear();
  // Every file is in place: a journal that cannot be removed now is
  // settled (with nothing left to rename) at the next use of the set.
  if (data) {
    const IoStatus removed = platform::DeleteFile(journal_);
    if (!removed.ok()) WriteTraceLine("SetSwap-Left \"" + journal_ + "\"  " + removed.Describe());
  }
  return IoStatus::Ok();
}

void TSetSwap::Abort() {
  for (TEntry& e : entries_) {
    if (e.Writer) e.Writer->Abort();
    else if (!e.Staged.empty()) (void)platform::DeleteFile(e.Staged);
  }
  entries_.clear();
}

bool SettleSetSwap(std::string_view journalPath) {
  if (!platform::FileExists(journalPath)) return !platform::IsSymbolicLink(journalPath);
  std::string text;
  const IoStatus read = platform::ReadWholeFile(journalPath, text, size_t(1) << 16);
  std::vector<TJournalPair> pairs;
  if (!read.ok() || !ParseJournal(text, PathName(journalPath), pairs)) {
    WriteTraceLine("SetSwap-Unread \"" + std::string(journalPath) + "\"");
    return false;
  }
  const std::string dir(PathDir(journalPath));
  // The swap goes on only while every file still to be replaced stands as it
  // stood when the journal was written: a copy of the program that wrote
  // into the old set since keeps its work, and the staging files go.
  bool forward = true;
  for (const TJournalPair& p : pairs) {
    const std::string staged = platform::JoinPath(dir, p.Staged);
    if (platform::FileExists(staged) && StateOf(platform::JoinPath(dir, p.Target)) != p.TargetState) forward = false;
  }
  bool done = true;
  for (const TJournalPair& p : pairs) {
    const std::string staged = platform::JoinPath(dir, p.Staged);
    if (!platform::FileExists(staged)) continue;  // renamed before the run was cut short
    const IoStatus st =
        forward ? platform::RenameFile(staged, platform::JoinPath(dir, p.Target)) : platform::DeleteFile(staged);
    if (!st.ok()) {
      ReportIOError(st, "SWAPJ");
      done = false;
    }
  }
  WriteTraceLine(std::string(forward ? "SetSwap-Finished \"" : "SetSwap-Undone \"") + std::string(journalPath) + "\"");
  if (!done) return false;
  return platform::DeleteFile(journalPath).ok();
}

std::vector<std::string> SetSwapStagingNames(std::string_view dir) {
  std::vector<std::string> names;
  std::vector<std::string> journals;
  if (!platform::ListFiles(dir, "*.JNL", journals).ok()) return names;
  for (const std::string& j : journals) {
    std::string text;
    std::vector<TJournalPair> pairs;
    if (!platform::ReadWholeFile(platform::JoinPath(dir, j), text, size_t(1) << 16).ok() ||
        !ParseJournal(text, j, pairs))
      continue;
    for (const TJournalPair& p : pairs) names.push_back(p.Staged);
  }
  return names;
}

}  // namespace calvenor
