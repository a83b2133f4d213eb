#include "core/locks.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/paths.h"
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
// Break files left by a break that never finished are cleared by the sweep
// once they are this old.
constexpr int64_t kBreakFileAgeMs = 60000;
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
  bool wellFormed = false;   // the line names a holder by initials
  bool hasIdentity = false;  // the holder's identity could be read
  platform::StationIdentity identity;
  int64_t ageMs = 0;         // since the file's last change
};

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
  f.status = platform::ReadWholeFile(path, content, kMaxLockFileBytes);
  if (f.status.code == platform::kIoFileNotFound || f.status.code == platform::kIoPathNotFound) return f;
  f.exists = true;
  f.ageMs = platform::FileAgeMs(path);
  if (f.ageMs < 0 && !platform::FileExists(path)) {
    f.exists = false;
    return f;
  }
  if (!f.status.ok()) return f;
  const size_t end = content.find_first_of("\r\n");
  f.line = content.substr(0, std::min(end, kMaxLockLine));
  f.initials = Column(f.line, 0, 3);
  f.machine = f.line.size() > 20 ? Column(f.line, 20, 15) : std::string();
  f.wellFormed = !f.initials.empty() && std::none_of(f.initials.begin(), f.initials.end(), [](char c) {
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
  return f;
}

bool IsOwnLock(const LockFileFacts& f) {
  return f.wellFormed && f.hasIdentity && platform::SameProcess(f.identity, platform::ThisStation());
}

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

std::string BreakFilePath(const std::string& path) {
  static int counter = 0;
  return path + "." + std::to_string(platform::ThisStation().pid) + "-" + std::to_string(++counter) + ".BRK";
}

// Takes a lock file out of the way. The file is first renamed to a name of
// this process's own, so that of several stations breaking the same lock
// only one gets it, and a lock taken anew between the look and the rename
// is recognised on the renamed file and put back. With `force` the lock is
// broken whoever holds it. True when the lock file was removed; `broken`
// then tells what it held.
bool BreakLockFile(const std::string& path, bool force, LockFileFacts& broken) {
  const std::string aside = BreakFilePath(path);
  if (!platform::RenameFile(path, aside).ok()) return false;
  broken = ReadLockFacts(aside);
  if (!force && !IsStaleLock(broken, StaleLimitSeconds())) {
    std::string content;
    if (platform::ReadWholeFile(aside, content, kMaxLockFileBytes).ok()) {
      platform::CreateFileExclusive(path, content, platform::FileDurability::kVisible);
      platform::MakeWritable(path);
    }
    platform::DeleteFile(aside);
    return false;
  }
  LastIOResult = platform::DeleteFile(aside).code;
  return true;
}

// The trace line of a broken lock, with the line it held.
void TraceBreak(std::string_view tag, std::string_view name, const LockFileFacts& broken) {
  WriteTraceLine(TraceLine(tag, name, TraceSubject::kLock) + "  HELD[" + broken.line + "]");
}

enum class Attempt { kTaken, kBusy, kFailed };

Attempt TryLockOnce(std::string_view name, std::string_view purpose) {
  ClearHolder();
  LockBusy = 0;
  Trace("Locking", name, TraceSubject::kLock);
  const std::string file = LockFileName(name);
  const std::string path = LockFilePath(name);
  const std::string line = LockFileLine(State.CurrentUserInitials.view(), purpose);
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
      ++HeldLocks()[file];
      Work.LockLine = line.substr(0, line.find('\n'));
      LockHolderInitials = State.CurrentUserInitials;
      Records.WorkstationInfo.LockHolderMachine = OwnLockIdentity();
      MakeWritable(path);
      return Attempt::kTaken;
    }
    if (created.code != platform::kIoFileExists) {
      LastIOResult = created.code;
      LockBusy = 1;
      ReportIOError(created.code, "LOK-" + file.substr(0, file.size() - 4));
      return Attempt::kFailed;
    }
    const LockFileFacts holder = ReadLockFacts(path);
    if (!holder.exists) continue;
    NoteHolder(holder);
    if (IsOwnLock(holder)) {
      ++HeldLocks()[file];
      return Attempt::kTaken;
    }
    LockFileFacts broken;
    if (IsStaleLock(holder, StaleLimitSeconds()) && BreakLockFile(path, false, broken)) {
      TraceBreak("Stale", name, broken);
      ClearHolder();
      continue;
    }
    break;
  }
  LockBusy = 1;
  return Attempt::kBusy;
}

// Breaks the lock that Lock waits for, whoever holds it, at the user's
// request; the break and the holder go to the trace log.
void ForceUnlock(std::string_view name) {
  LockFileFacts broken;
  if (BreakLockFile(LockFilePath(name), true, broken)) TraceBreak("Forced", name, broken);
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
  if (!State.OnNetwork || State.CurrentUserInitials.empty()) return;
  TryLockOnce(name, purpose);
}

void Lock(std::string_view name, std::string_view purpose) {
  LockBusy = 0;
  if (!State.OnNetwork || State.CurrentUserInitials.empty()) return;
  LockAnswer = 0;
  LockWaitUi& ui = CurrentLockWaitUi();
  int pause = kFirstPauseMs;
  for (;;) {
    const Attempt attempt = TryLockOnce(name, purpose);
    if (attempt != Attempt::kBusy) return;
    ui.Flash(WaitNotice(), 1000);
    ui.PumpEvents();
    if (const char answer = ui.TakeAnswer()) LockAnswer = answer;
    if (ui.QuitRequested()) return;  // LockBusy stays 1: the caller unwinds
    if (LockAnswer == kForceLockKey) {
      ForceUnlock(name);
      LockAnswer = 0;
      pause = kFirstPauseMs;
      continue;
    }
    if (LockAnswer == kEscKey) return;
    ui.Pause(pause);
    pause = std::min(pause * 2, kLastPauseMs);
  }
}

void Unlock(std::string_view name) {
  if (!State.OnNetwork) return;
  Trace("Unlocking", name, TraceSubject::kLock);
  const std::string file = LockFileName(name);
  auto& held = HeldLocks();
  if (auto it = held.find(file); it != held.end()) {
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
        break;
      }
      ui.Pause(kUnlockPauseMs);
    }
  }
  ClearHolder();
  LockBusy = 0;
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
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = platform::JoinPath(dir, name);
    const LockFileFacts holder = ReadLockFacts(path);
    if (!holder.exists || IsOwnLock(holder) || !IsStaleLock(holder, StaleLimitSeconds())) continue;
    LockFileFacts broken;
    if (BreakLockFile(path, false, broken)) {
      TraceBreak("Swept", name, broken);
      ++removed;
    }
  }
  names.clear();
  if (platform::ListFiles(dir, "*.BRK", names).ok()) {
    for (const std::string& name : names) {
      const std::string path = platform::JoinPath(dir, name);
      if (platform::FileAgeMs(path) >= kBreakFileAgeMs) platform::DeleteFile(path);
    }
  }
  return removed;
}

// ---------------------------------------------------------------------------
// The wait's user interface

LockWaitUi& CurrentLockWaitUi() { return g_ui != nullptr ? *g_ui : DefaultUi(); }

void SetLockWaitUi(LockWaitUi* ui) { g_ui = ui; }

}  // namespace calvenor
