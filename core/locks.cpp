#include "core/locks.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/setswap.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/station.h"

namespace calvenor {

uint8_t LockBusy = 0;
ShortString<3> LockHolderInitials;
char LockAnswer = 0;

namespace {

using platform::IoStatus;

// An empty or unreadable lock file counts as being written for this long;
// afterwards it is broken. (Lock files are created whole, so only a file
// system without hard links, or a crash, ever leaves one empty.)
constexpr int64_t kUnreadableGraceMs = 10000;
// The wait between two attempts at a busy lock grows from the first to the
// last value.
constexpr int kFirstPauseMs = 50;
constexpr int kLastPauseMs = 200;
// How long Unlock keeps trying to read and to erase a lock file.
constexpr int64_t kUnlockRetryMs = 2000;
constexpr int kUnlockPauseMs = 20;
// How many times Unlock looks again at a lock file that is not its own.
constexpr int kUnlockLooks = 3;
// Break files left by a break that never finished are cleared by the sweep
// once they are this old.
constexpr int64_t kBreakFileAgeMs = 60000;
// How long a breaker waits for its turn (a break takes well under a
// millisecond).
constexpr int kBreakTurnWaitMs = 2000;
// Lock names are cut to this many characters (the file name stays short).
constexpr size_t kMaxLockName = 64;
// How much of a lock file is read.
constexpr size_t kMaxLockFileBytes = 1024;
constexpr size_t kMaxLockLine = 120;

// Takes of each lock this process holds, by lock file name.
std::map<std::string, int>& HeldLocks() {
  static std::map<std::string, int> held;
  return held;
}

// What a lock file tells about its holder.
struct LockFileFacts {
  bool exists = false;
  IoStatus status;           // of the read; ok when the content was read
  std::string line;          // its first line, at most 120 characters
  std::string initials;      // columns 1-3, trimmed
  std::string machine;       // columns 21-35, trimmed
  bool wellFormed = false;   // the line names a holder by initials and identity
  bool hasIdentity = false;  // the holder's identity could be read
  platform::StationIdentity identity;
  int64_t ageMs = 0;         // since the file's last change
  platform::FileId id;       // which file was read
  std::string content;       // all that was read
};

// The same lock file as the one looked at before: the same file (a new file
// may be given the number of one deleted meanwhile, so the content must agree
// as well).
bool SameLockFile(const LockFileFacts& a, const LockFileFacts& b) {
  return a.exists && b.exists && a.id == b.id && a.content == b.content;
}

// A text field of the lock line: control characters become blanks, so the
// file keeps one line.
std::string LineField(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return out;
}

std::string Column(std::string_view line, size_t from, size_t count) {
  if (line.size() <= from) return {};
  return TrimStr(line.substr(from, count));
}

LockFileFacts ReadLockFacts(const std::string& path) {
  LockFileFacts f;
  std::string content;
  f.status = platform::ReadWholeFile(path, content, kMaxLockFileBytes, f.id);
  if (f.status.code == platform::kIoFileNotFound || f.status.code == platform::kIoPathNotFound) return f;
  f.exists = true;
  // Gone only when the system says so: a file on a drive that does not
  // answer may well be there (its look fails too), and this station's own
  // is then removed once the drive answers again.
  platform::FileInfo info;
  const IoStatus looked = platform::GetFileInfo(path, info);
  if (looked.ok() && !info.exists) {
    f.exists = false;
    return f;
  }
  f.ageMs = looked.ok() ? platform::FileAgeMs(path) : -1;
  if (!f.status.ok()) return f;
  f.content = content;
  const size_t end = content.find_first_of("\r\n");
  f.line = content.substr(0, std::min(end, kMaxLockLine));
  f.initials = Column(f.line, 0, 3);
  f.machine = f.line.size() > 20 ? Column(f.line, 20, 15) : std::string();
  const bool cleanInitials = std::none_of(f.initials.begin(), f.initials.end(), [](char c) {
    return static_cast<unsigned char>(c) < 32 || c == 127;
  });
  // The full identity after column 35 tells most; the short one of columns
  // 21-35 is enough to find the process on this machine.
  platform::StationIdentity id;
  if (platform::ParseIdentity(Column(f.line, 35, std::string::npos), id) ||
      platform::ParseIdentity(f.machine, id)) {
    f.hasIdentity = true;
    f.identity = id;
  }
  // A line that does not parse as a lock line (no holder's identity), even
  // one that begins with printable characters, counts as being written and
  // is broken after the grace time: it never blocks for good. Blank
  // initials are a holder's too: a copy with nobody signed in yet.
  f.wellFormed = cleanInitials && f.hasIdentity;
  return f;
}

bool IsOwnLock(const LockFileFacts& f) {
  return f.wellFormed && f.hasIdentity && platform::SameProcess(f.identity, platform::ThisStation());
}

// Locks are taken whenever there is a data directory, shared or not and
// with or without a user signed in: several copies may share it all the
// same, and a lock costs tens of microseconds.
bool LocksInUse() { return !Paths.DataDir.empty(); }

int StaleLimitSeconds() { return std::max<int>(MainConfig.StaleLockSeconds, 0); }

bool IsStaleLock(const LockFileFacts& f, int staleSeconds) {
  if (!f.wellFormed) return f.ageMs >= kUnreadableGraceMs;
  if (f.hasIdentity && platform::ProcessLiveness(f.identity) == platform::Liveness::kDead) return true;
  if (f.line.find("!!") != std::string::npos) return false;
  return staleSeconds > 0 && f.ageMs >= int64_t(staleSeconds) * 1000;
}

void ClearHolder() {
  LockHolderInitials.clear();
  Records.WorkstationInfo.LockHolderMachine.clear();
}

void NoteHolder(const LockFileFacts& f) {
  Work.LockLine = f.line;
  // A line that names nobody leaves the holder unknown.
  LockHolderInitials = f.wellFormed ? f.initials : std::string();
  Records.WorkstationInfo.LockHolderMachine = f.machine;
}

// A break's file of its own beside the lock file ("SCHED.LOK.3.3fa09c.41207~"):
// the sweep removes one left by a breaker that has ended.
std::string BreakFilePath(const std::string& path) {
  static int counter = 0;
  return platform::ProcessTempPath(path + "." + std::to_string(++counter));
}

enum class Broken {
  kTaken,    // the judged file is gone and this process holds the lock
  kRemoved,  // the judged file is gone; the lock is free for whoever takes it first
  kFree,     // the lock file was gone already
  kKept,     // the lock file is not the judged one (taken anew since), or could not be moved
};

// Takes the lock file that `judged` was read from out of the way, and only
// that file: a lock that was released and taken anew since the look stays
// with its new holder.
//
// Breaks are done one at a time: the breaker holds the system's lock on the
// data directory's break token (dropped by the system when a breaker dies),
// and looks at the lock file again under it. Then no other breaker moves
// lock files meanwhile, and the judged file can only go by its holder's own
// release. Where the file system swaps two names in one step, this
// process's own lock line (`ownLine`) is swapped in for the judged file: the
// lock passes straight to this process and no third station ever finds the
// name free in between; a file swapped out that is not the judged one (its
// holder released it and another took the lock just then) is swapped back
// at once. Elsewhere the file is renamed aside and, when it is not the judged
// one, given its name back (the same file, never a copy made for another).
// `broken` tells what the file held.
Broken BreakLockFile(const std::string& path, const std::string& ownLine, const LockFileFacts& judged,
                     LockFileFacts& broken) {
  platform::ExclusiveFileLock token;
  const IoStatus turn = token.Take(platform::JoinPath(PathDir(path), kLockBreakTokenName), kBreakTurnWaitMs);
  // A file system without locks leaves the break to the checks below alone.
  if (turn.code == platform::kIoSharingViolation) return Broken::kKept;
  {
    const LockFileFacts now = ReadLockFacts(path);
    if (!now.exists) return Broken::kFree;
    if (!SameLockFile(now, judged)) return Broken::kKept;
  }
  const std::string aside = BreakFilePath(path);
  if (platform::CreateFileExclusive(aside, ownLine, platform::FileDurability::kVisible).ok()) {
    const IoStatus swapped = platform::ExchangeFiles(aside, path);
    if (swapped.ok()) {
      // Best effort: the lock is held either way; other users' copies
      // only need the directory's rights to break it once it is stale.
      (void)platform::MakeWritable(path);
      broken = ReadLockFacts(aside);
      if (SameLockFile(broken, judged)) {
        LastIOResult = platform::DeleteFile(aside).code;
        return Broken::kTaken;
      }
      // Another station took the lock since the look: it gets its file back
      // (should the name have gone meanwhile, by the same file's link).
      if (!platform::ExchangeFiles(aside, path).ok() && !platform::LinkFile(aside, path).ok())
        WriteTraceLine(TraceLine("Lost", PathName(path), TraceSubject::kLock) + "  HELD[" + broken.line + "]");
      (void)platform::DeleteFile(aside);  // a copy of a line; the stale-file sweep takes what is left
      return Broken::kKept;
    }
    (void)platform::DeleteFile(aside);  // this process's own line, never swapped in
    if (swapped.code == platform::kIoFileNotFound && !platform::FileExists(path)) return Broken::kFree;
    if (swapped.code != platform::kIoNotSameDevice) return Broken::kKept;
  }
  // No swap on this file system: rename aside and check.
  const IoStatus moved = platform::RenameFile(path, aside);
  if (!moved.ok()) return moved.code == platform::kIoFileNotFound ? Broken::kFree : Broken::kKept;
  broken = ReadLockFacts(aside);
  if (SameLockFile(broken, judged)) {
    LastIOResult = platform::DeleteFile(aside).code;
    return Broken::kRemoved;
  }
  if (!platform::LinkFile(aside, path).ok())
    WriteTraceLine(TraceLine("Lost", PathName(path), TraceSubject::kLock) + "  HELD[" + broken.line + "]");
  (void)platform::DeleteFile(aside);  // a copy of a line; the stale-file sweep takes what is left
  return Broken::kKept;
}

// The trace line of a broken lock, with the line it held.
void TraceBreak(std::string_view tag, std::string_view name, const LockFileFacts& broken) {
  WriteTraceLine(TraceLine(tag, name, TraceSubject::kLock) + "  HELD[" + broken.line + "]");
}

enum class Attempt { kTaken, kBusy, kFailed };

// One attempt; `seen` is what the lock file told when another holds it.
// A lock file that cannot be written is reported unless `report` is false;
// `failure` (when given) says why.
Attempt TryLockOnce(std::string_view name, std::string_view purpose, LockFileFacts& seen, IoStatus* failure = nullptr,
                    bool report = true) {
  ClearHolder();
  LockBusy = 0;
  seen = LockFileFacts{};
  Trace("Locking", name, TraceSubject::kLock);
  const std::string file = LockFileName(name);
  const std::string path = LockFilePath(name);
  const std::string line = LockFileLine(State.CurrentUserInitials.view(), purpose);
  const auto takenHere = [&] {
    ++HeldLocks()[file];
    Work.LockLine = line.substr(0, line.find('\n'));
    LockHolderInitials = State.CurrentUserInitials;
    Records.WorkstationInfo.LockHolderMachine = OwnLockIdentity();
    return Attempt::kTaken;
  };
  // A lock this process holds already is taken once more, as long as its
  // file is still this process's own (another station may have broken it).
  if (const auto it = HeldLocks().find(file); it != HeldLocks().end() && it->second > 0) {
    const LockFileFacts holder = ReadLockFacts(path);
    if (IsOwnLock(holder)) {
      NoteHolder(holder);
      ++it->second;
      return Attempt::kTaken;
    }
  }
  // A few rounds: the lock may be released or broken between the create and
  // the look at its holder.
  for (int round = 0; round < 3; ++round) {
    const IoStatus created = platform::CreateFileExclusive(path, line, platform::FileDurability::kVisible);
    if (created.ok()) {
      MakeWritable(path);
      return takenHere();
    }
    // Off the network a data directory that is gone has nobody to share
    // it: the work that follows meets the missing directory and says so.
    if (created.code == platform::kIoPathNotFound && !State.OnNetwork) return Attempt::kTaken;
    if (created.code != platform::kIoFileExists) {
      LastIOResult = created.code;
      LockBusy = 1;
      if (report) ReportIOError(created, "LOK-" + file.substr(0, file.size() - 4));
      if (failure != nullptr) *failure = created;
      return Attempt::kFailed;
    }
    seen = ReadLockFacts(path);
    if (!seen.exists) continue;
    NoteHolder(seen);
    if (IsOwnLock(seen)) {
      ++HeldLocks()[file];
      return Attempt::kTaken;
    }
    if (!IsStaleLock(seen, StaleLimitSeconds())) break;
    LockFileFacts broken;
    const Broken result = BreakLockFile(path, line, seen, broken);
    if (result == Broken::kKept) continue;  // taken anew: look at the new holder
    if (result != Broken::kFree) TraceBreak("Stale", name, broken);
    ClearHolder();
    if (result == Broken::kTaken) return takenHere();
  }
  LockBusy = 1;
  return Attempt::kBusy;
}

// Breaks the lock that Lock waits for, whoever holds it, at the user's
// request: the lock file `seen` at the last attempt, not one taken anew
// since. The break and the holder go to the trace log. True when this
// process holds the lock now.
bool ForceUnlock(std::string_view name, std::string_view purpose, const LockFileFacts& seen) {
  if (!seen.exists) return false;
  const std::string line = LockFileLine(State.CurrentUserInitials.view(), purpose);
  LockFileFacts broken;
  const Broken result = BreakLockFile(LockFilePath(name), line, seen, broken);
  if (result == Broken::kTaken || result == Broken::kRemoved) TraceBreak("Forced", name, broken);
  if (result != Broken::kTaken) return false;
  ++HeldLocks()[LockFileName(name)];
  Work.LockLine = line.substr(0, line.find('\n'));
  LockHolderInitials = State.CurrentUserInitials;
  Records.WorkstationInfo.LockHolderMachine = OwnLockIdentity();
  return true;
}

std::string WaitNotice() {
  if (LockHolderInitials.empty()) return GetText(15);
  return GetText(16) + " " + LockHolderInitials.str() + "\r" + GetText(17);
}

// The line Unlock writes when it gives up reading or erasing a lock file.
void TraceUnlockTrouble(std::string_view what, const std::string& path, int code, int attempts) {
  WriteTraceLine(State.CurrentUserInitials.str() + std::string(what) + path + " (" + TraceTimeText(true) + " - " +
                 TraceDateText(State.Today) + ")  err=" + std::to_string(code) +
                 "  Attmpt=" + std::to_string(attempts));
}

// The default wait: no flash notice yet; events through PumpMessages.
class DefaultLockWaitUi final : public LockWaitUi {
 public:
  void Flash(std::string_view, int) override {}
  void PumpEvents() override {
    if (PumpMessages()) {
      const char c = WaitKey();
      if (c == kForceLockKey || c == kEscKey) pending_ = c;
    }
  }
  char TakeAnswer() override { return std::exchange(pending_, 0); }
  bool AnswerPending() const override { return pending_ != 0; }
  bool QuitRequested() override { return false; }
  void Pause(int milliseconds) override {
    const int64_t until = platform::MonotonicMs() + milliseconds;
    for (int64_t left = milliseconds; left > 0; left = until - platform::MonotonicMs()) {
      PumpEvents();
      platform::SleepMs(int(std::min<int64_t>(left, 20)));
    }
  }

 private:
  char pending_ = 0;
};

// This process's own lock files that Unlock could not read or erase (the
// drive did not answer): removed once it answers, by their paths.
std::set<std::string>& LeftBehind() {
  static std::set<std::string> left;
  return left;
}

DefaultLockWaitUi& DefaultUi() {
  static DefaultLockWaitUi ui;
  return ui;
}

LockWaitUi* g_ui = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// Names and lines

std::string LockFileName(std::string_view name) {
  std::string safe = platform::SafeNamePart(name).substr(0, kMaxLockName);
  if (safe.empty()) safe = "_";
  for (char& c : safe)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return safe + ".LOK";
}

std::string LockFilePath(std::string_view name) { return platform::JoinPath(Paths.DataDir.view(), LockFileName(name)); }

std::string OwnLockIdentity() { return platform::ShortIdentity(platform::ThisStation()); }

std::string LockFileLine(std::string_view initials, std::string_view purpose) {
  return PadStr(LineField(initials), 3) + " " + PadStr(LineField(purpose), 15) + " " + PadStr(OwnLockIdentity(), 15) +
         " " + platform::FullIdentity(platform::ThisStation()) + "\n";
}

// ---------------------------------------------------------------------------
// Taking and releasing

void TryLock(std::string_view name, std::string_view purpose) {
  ClearHolder();
  LockBusy = 0;
  if (!LocksInUse()) return;
  LockFileFacts seen;
  TryLockOnce(name, purpose, seen);
}

void TryLock(std::string_view name, std::string_view purpose, IoStatus& failure) {
  failure = IoStatus::Ok();
  ClearHolder();
  LockBusy = 0;
  if (!LocksInUse()) return;
  LockFileFacts seen;
  TryLockOnce(name, purpose, seen, &failure, false);
}

void Lock(std::string_view name, std::string_view purpose) {
  IoStatus failure;
  Lock(name, purpose, failure);
}

void Lock(std::string_view name, std::string_view purpose, IoStatus& failure) {
  failure = IoStatus::Ok();
  LockBusy = 0;
  if (!LocksInUse()) return;
  (void)RemoveOwnLocksLeftBehind();
  LockAnswer = 0;
  LockWaitUi& ui = CurrentLockWaitUi();
  int pause = kFirstPauseMs;
  for (;;) {
    LockFileFacts seen;
    const Attempt attempt = TryLockOnce(name, purpose, seen, &failure);
    if (attempt != Attempt::kBusy) return;
    ui.Flash(WaitNotice(), 1000);
    ui.PumpEvents();
    if (const char answer = ui.TakeAnswer()) LockAnswer = answer;
    if (ui.QuitRequested()) return;  // LockBusy stays 1: the caller unwinds
    if (LockAnswer == kForceLockKey) {
      LockAnswer = 0;
      if (ForceUnlock(name, purpose, seen)) {
        LockBusy = 0;
        return;
      }
      pause = kFirstPauseMs;
      continue;
    }
    if (LockAnswer == kEscKey) return;
    ui.Pause(pause);
    // An Esc typed during the pause gives the wait up before the next
    // attempt, also when the holder has let go meanwhile.
    if (ui.AnswerPending()) {
      const char answer = ui.TakeAnswer();
      if (answer != 0) LockAnswer = answer;
      if (LockAnswer == kEscKey) return;
    }
    pause = std::min(pause * 2, kLastPauseMs);
  }
}

void Unlock(std::string_view name) {
  if (!LocksInUse()) return;
  Trace("Unlocking", name, TraceSubject::kLock);
  const std::string file = LockFileName(name);
  auto& held = HeldLocks();
  bool wasHeld = false;
  if (auto it = held.find(file); it != held.end()) {
    wasHeld = true;
    if (it->second > 1) {
      --it->second;
      ClearHolder();
      LockBusy = 0;
      return;
    }
    held.erase(it);
  }
  const std::string path = LockFilePath(name);
  LockWaitUi& ui = CurrentLockWaitUi();

  LockFileFacts holder;
  int64_t until = platform::MonotonicMs() + kUnlockRetryMs;
  for (int attempt = 1;; ++attempt) {
    holder = ReadLockFacts(path);
    if (!holder.exists || holder.status.ok()) break;
    if (platform::MonotonicMs() >= until) {
      TraceUnlockTrouble(" CantRead  ", path, holder.status.code, attempt);
      break;
    }
    ui.Pause(kUnlockPauseMs);
  }
  // Another station's break may have this process's file aside for a
  // moment while it swaps back a file it took by mistake: look again shortly.
  for (int look = 0; wasHeld && look < kUnlockLooks && holder.exists && holder.status.ok() && !IsOwnLock(holder);
       ++look) {
    ui.Pause(kUnlockPauseMs);
    holder = ReadLockFacts(path);
  }
  if (holder.exists && holder.status.ok()) NoteHolder(holder);

  // Only this process's own lock file is erased: one that another station
  // has broken and taken since stays.
  if (IsOwnLock(holder)) {
    until = platform::MonotonicMs() + kUnlockRetryMs;
    for (int failures = 1;; ++failures) {
      const IoStatus erased = platform::DeleteFile(path);
      LastIOResult = erased.code;
      if (erased.ok() || erased.code == platform::kIoFileNotFound) break;
      if (platform::MonotonicMs() >= until) {
        TraceUnlockTrouble(" CantErase ", path, erased.code, failures);
        LeftBehind().insert(path);  // erased once the drive answers
        break;
      }
      ui.Pause(kUnlockPauseMs);
    }
  } else if (wasHeld && holder.exists && !holder.status.ok()) {
    // This process's own file as far as it knows, unreadable now (the drive
    // does not answer): looked at again once it answers.
    LeftBehind().insert(path);
  }
  ClearHolder();
  LockBusy = 0;
  (void)RemoveOwnLocksLeftBehind();
}

int RemoveOwnLocksLeftBehind() {
  auto& left = LeftBehind();
  if (left.empty()) return 0;
  int removed = 0;
  const auto& held = HeldLocks();
  for (auto it = left.begin(); it != left.end();) {
    const std::string& path = *it;
    // Taken again since: its own Unlock removes it.
    if (const auto h = held.find(std::string(PathName(path))); h != held.end() && h->second > 0) {
      it = left.erase(it);
      continue;
    }
    const LockFileFacts holder = ReadLockFacts(path);
    if (holder.exists && !holder.status.ok()) {
      ++it;  // the drive still does not answer
      continue;
    }
    // Only this process's own file goes: another station's lock stays.
    if (holder.exists && IsOwnLock(holder)) {
      const IoStatus erased = platform::DeleteFile(path);
      if (!erased.ok() && erased.code != platform::kIoFileNotFound) {
        ++it;
        continue;
      }
      WriteTraceLine(TraceLine("LeftLock", PathName(path), TraceSubject::kLock) + "  HELD[" + holder.line + "]");
      ++removed;
    }
    it = left.erase(it);
  }
  return removed;
}

int LockHeldCount(std::string_view name) {
  const auto& held = HeldLocks();
  const auto it = held.find(LockFileName(name));
  return it == held.end() ? 0 : it->second;
}

int SweepStaleLocks() {
  const std::string dir = Paths.DataDir.str();
  if (dir.empty()) return 0;
  std::vector<std::string> names;
  if (!platform::ListFiles(dir, "*.LOK", names).ok()) return 0;
  const std::string sweepLine = LockFileLine(State.CurrentUserInitials.view(), "SWEEP");
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = platform::JoinPath(dir, name);
    const LockFileFacts holder = ReadLockFacts(path);
    if (!holder.exists || IsOwnLock(holder) || !IsStaleLock(holder, StaleLimitSeconds())) continue;
    LockFileFacts broken;
    const Broken result = BreakLockFile(path, sweepLine, holder, broken);
    if (result == Broken::kTaken) {
      // This process's own line, swapped in: a lock it cannot let go of
      // stays held until it ends, and is not counted as swept.
      const IoStatus released = platform::DeleteFile(path);
      if (!released.ok()) {
        WriteTraceLine(ErrorLogLine(released.code, "SWEEP-" + name));
        continue;
      }
    }
    if (result == Broken::kTaken || result == Broken::kRemoved) {
      TraceBreak("Swept", name, broken);
      ++removed;
    }
  }
  names.clear();
  // Break files of an older naming, left by a break that never finished.
  if (platform::ListFiles(dir, "*.BRK", names).ok()) {
    for (const std::string& name : names) {
      const std::string path = platform::JoinPath(dir, name);
      if (platform::FileAgeMs(path) >= kBreakFileAgeMs) (void)platform::DeleteFile(path);  // may be gone already
    }
  }
  SweepEndedProcessTemps();
  return removed;
}

void SweepEndedProcessTemps() {
  const std::string dir = Paths.DataDir.str();
  if (dir.empty()) return;
  // Break files, the configuration's and other files' replacements, the
  // staging files of a maintenance run cut short (except those a journal
  // still needs: the next use of their set finishes the swap with them).
  platform::RemoveEndedProcessTempFiles(dir, {}, SetSwapStagingNames(dir));
  // Staged backup copies, and a backup directory being made beside its place.
  std::string backupDir = Paths.BackupDir.empty() ? platform::JoinPath(dir, "BACKUP") : Paths.BackupDir.str();
  while (backupDir.size() > 1 && backupDir.back() == '/') backupDir.pop_back();
  platform::RemoveEndedProcessTempFiles(backupDir);
  const std::string parent(PathDir(backupDir));
  if (!parent.empty() && parent != dir)
    platform::RemoveEndedProcessTempFiles(parent, std::string(PathName(backupDir)) + ".");
}

// ---------------------------------------------------------------------------
// The wait's user interface

LockWaitUi& CurrentLockWaitUi() { return g_ui != nullptr ? *g_ui : DefaultUi(); }

void SetLockWaitUi(LockWaitUi* ui) { g_ui = ui; }

}  // namespace calvenor

// ---------------------------------------------------------------------------
// Scoped locks

namespace calvenor {

namespace {

bool TakeByLock(std::string_view name, std::string_view purpose) {
  Lock(name, purpose);
  return LockBusy == 0;
}

}  // namespace

ScopedLocks::ScopedLocks(std::initializer_list<std::pair<std::string_view, std::string_view>> namesAndPurposes) {
  for (const auto& [name, purpose] : namesAndPurposes)
    if (!Take(name, purpose)) break;
}

ScopedLocks::~ScopedLocks() { Release(); }

bool ScopedLocks::Take(std::string_view name, std::string_view purpose) { return TakeWith(name, purpose, TakeByLock); }

bool ScopedLocks::Take(std::string_view name, std::string_view purpose, IoStatus& failure) {
  failure = IoStatus::Ok();
  if (names_.empty()) held_ = true;
  if (!held_) return false;
  Lock(name, purpose, failure);
  if (LockBusy != 0) return Failed();
  names_.emplace_back(name);
  return true;
}

bool ScopedLocks::TakeWith(std::string_view name, std::string_view purpose, Taker taker) {
  if (names_.empty()) held_ = true;
  if (!held_) return false;
  if (!taker(name, purpose)) return Failed();
  names_.emplace_back(name);
  return true;
}

void ScopedLocks::Release() {
  while (!names_.empty()) {
    Unlock(names_.back());
    names_.pop_back();
  }
}

// Releases what was taken before the failed take, keeping what the failed
// take noted about the holder it met: the caller names it to the user.
bool ScopedLocks::Failed() {
  if (LockBusy == 0) LockBusy = 1;
  {
    ScopedRestore busy(LockBusy);
    ScopedRestore initials(LockHolderInitials);
    ScopedRestore machine(Records.WorkstationInfo.LockHolderMachine);
    ScopedRestore line(Work.LockLine);
    Release();
  }
  held_ = false;
  return false;
}

}  // namespace calvenor
