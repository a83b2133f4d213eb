#pragma once
// Lock files: how copies of the program on several workstations (and several
// copies on one workstation) take turns at a shared file.
//
// A lock named <name> is the file <DataDir>/<NAME>.LOK holding one line:
//
//   columns 1-3    the holder's initials, padded with blanks
//   column  4      a blank
//   columns 5-19   the purpose given by the caller, padded and cut to 15
//   column  20     a blank
//   columns 21-35  the holder's identity: machine and process
//                  (platform::ShortIdentity, "3fa09c.41207")
//   column  36 on  a blank and the full identity (machine, boot, process,
//                  start time), which tells a live holder from one whose
//                  process number was given to a new process
//
// The file is created with its whole content at once (it never exists
// half written) and only when no such file exists, so two takers never
// both win. A lock file carrying this process's identity is this
// process's own.
//
// Calling convention of every lock user:
//
//   Lock("SCHED", "SEWC1");
//   if (LockBusy) return;        // the user gave up: drop the work quietly
//   ... work ...
//   Unlock("SCHED");             // on every path out
//
// A command needing several locks takes them in a fixed order and releases
// them in reverse. Locks are taken whenever a data directory is set, shared
// or not, signed in or not (several copies may share a directory nobody
// declared shared); without a data directory Lock and Unlock do nothing and
// LockBusy stays 0.
//
// A lock held by another is waited for: the wait polls every 50 to 200 ms
// while processing events, flashes a notice naming the holder, gives up on
// Esc and breaks the lock on Ctrl+F (the break is written to the trace
// log). A lock is stale, and is broken without asking, when
//   - its holder is a process of this machine that has ended, or
//   - it is older (by the file's change time) than
//     TMainConfig.StaleLockSeconds (0 = never) and its purpose does not
//     contain "!!" (locks held for long, such as an editor open on a record),
//   - or it is empty or unreadable and older than a short grace time (until
//     then it counts as being written).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bytes.h"

namespace calvenor::platform {
struct IoStatus;
}

namespace calvenor {

// ---------------------------------------------------------------------------
// Shared state of the lock service

// 1 when the last TryLock / Lock found the lock held by another (after Lock:
// the user gave up, or the lock file could not be written); 0 = the caller
// holds the lock (or locks are not in use).
extern uint8_t LockBusy;
// Initials read from the lock file last looked at (columns 1-3, trimmed);
// the own initials when this process wrote it. The holder's identity goes to
// Records.WorkstationInfo.LockHolderMachine, the line to Work.LockLine.
extern ShortString<3> LockHolderInitials;
// The key answer during a wait: kForceLockKey, kEscKey or 0.
extern char LockAnswer;

inline constexpr char kForceLockKey = 6;  // Ctrl+F: break the lock
inline constexpr char kEscKey = 27;       // Esc: give up

// ---------------------------------------------------------------------------
// Taking and releasing

// One attempt at the lock: takes it when free (or stale, or already this
// process's own) and sets LockBusy, LockHolderInitials,
// WorkstationInfo.LockHolderMachine and Work.LockLine.
void TryLock(std::string_view name, std::string_view purpose);
// TryLock for work whose caller tells its own failure: a lock file that
// cannot be written is not reported; `failure` says why (Ok otherwise).
void TryLock(std::string_view name, std::string_view purpose, platform::IoStatus& failure);

// Takes the lock, waiting as long as needed; afterwards LockBusy = 0 means
// the caller holds it, 1 that it does not (the user gave up with Esc, the
// program is quitting, or the lock file could not be written, which is
// reported). A lock this process holds already is taken once more and
// stays until as many Unlock calls have been made.
void Lock(std::string_view name, std::string_view purpose);
// Lock, telling in `failure` why the lock file could not be written when
// that is why LockBusy is 1 (it stays Ok otherwise).
void Lock(std::string_view name, std::string_view purpose, platform::IoStatus& failure);

// Releases one take of the lock; the last one removes the lock file, but
// only when it is this process's own (a lock another station has since
// broken and taken again is left alone). Clears LockBusy and the holder.
void Unlock(std::string_view name);

// Removes this process's own lock files that an Unlock could not read or
// erase because the drive did not answer, once it answers: a file that
// another station has broken and taken since is left alone, and one this
// process holds again is left to its own Unlock. Run by every Lock and
// Unlock and by the main timer. Returns how many it removed.
int RemoveOwnLocksLeftBehind();

// How many times this process holds the lock now (0 = not held).
int LockHeldCount(std::string_view name);

// Removes the lock files of the data directory that are stale by the rules
// above: never a lock of a live holder that the age rule does not reach,
// never this process's own. Run by the main timer on its first tick after a
// first start of a day (State.LockSweepDue). Returns how many it removed.
// It also removes, through SweepEndedProcessTemps, what processes that have
// ended left behind.
int SweepStaleLocks();

// Removes the temporary files of processes of this machine that have ended
// (platform::ProcessTempPath names): break files, replacements and the
// staging files of maintenance runs in the data directory (not those a
// journal of core/setswap.h still names), staged copies in the backup
// directory and a backup directory left half made. Never one of a live
// process. Run at every start and by SweepStaleLocks.
void SweepEndedProcessTemps();

// ---------------------------------------------------------------------------
// Lock files and names

// The lock file of a lock name: <DataDir>/<NAME>.LOK, the name restricted to
// letters, digits, "_" and "-" and upper-cased, so that names built from
// data (card ids, plan names, record numbers) never leave the data
// directory. The system names ("SCHED", "LOG", "NTFYABC", "-99" ...) pass
// unchanged.
std::string LockFileName(std::string_view name);
std::string LockFilePath(std::string_view name);

// The file of the data directory whose system lock lets one station at a
// time break a stale lock. It stays in the data directory for good (removing
// it could give two breakers a turn at once).
inline constexpr std::string_view kLockBreakTokenName = "LOCKBRK.TOK";

// The line this process writes into a lock file.
std::string LockFileLine(std::string_view initials, std::string_view purpose);

// The identity this process writes into its lock files (columns 21-35).
std::string OwnLockIdentity();

// ---------------------------------------------------------------------------
// The wait's dealings with the user

// What a lock wait needs of the user interface. The default flashes nothing
// yet, pumps events with PumpMessages and reads a typed key with WaitKey;
// the program's flash-notice window replaces it, tests use a scripted one.
class LockWaitUi {
 public:
  virtual ~LockWaitUi() = default;
  // Shows `text` in the flash notice for about `milliseconds` (renewed on
  // every pass of the wait).
  virtual void Flash(std::string_view text, int milliseconds) = 0;
  // Processes waiting events (paint, timers, typed keys).
  virtual void PumpEvents() = 0;
  // The answer typed since the last call and not yet taken: kForceLockKey,
  // kEscKey or 0 (other keys are ignored).
  virtual char TakeAnswer() = 0;
  // Whether an answer waits to be taken (a wait that cannot tell says no).
  virtual bool AnswerPending() const { return false; }
  // True once the program has been asked to quit: the wait then gives up,
  // so the caller unwinds and releases what it holds.
  virtual bool QuitRequested() = 0;
  // Lets `milliseconds` pass before the next attempt, processing events
  // meanwhile.
  virtual void Pause(int milliseconds) = 0;
};

// The interface the waits use; SetLockWaitUi(nullptr) restores the default.
LockWaitUi& CurrentLockWaitUi();
void SetLockWaitUi(LockWaitUi* ui);

}  // namespace calvenor

// ---------------------------------------------------------------------------
// Scoped locks

namespace calvenor {

// A set of locks taken one after another and released in reverse order on
// every path out of the scope that holds it (return, exception). Every user
// of several locks takes them through one of these:
//
//   ScopedLocks locks;
//   if (!locks.Take("SCHED", "SEWC1")) return false;      // waits as Lock does
//   if (!locks.TakeWith("LOG", "SEWC2", bounded)) { ... } // a taker of its own
//   ... work ...                                          // released at the end
//
// When a take fails, the locks taken before it are released at once and the
// set holds nothing more; LockBusy stays 1 and the holder that was met
// (LockHolderInitials, WorkstationInfo.LockHolderMachine, Work.LockLine)
// stays noted, so the caller can still name it. Each take goes through the
// counted locks, so a lock this process holds already is taken once more and
// released once.
class ScopedLocks {
 public:
  // A way to take one lock: true when the caller holds it.
  using Taker = bool (*)(std::string_view name, std::string_view purpose);

  ScopedLocks() = default;
  // Takes the locks in the order given, as Take does; `Held()` tells whether
  // it got them all.
  explicit ScopedLocks(std::initializer_list<std::pair<std::string_view, std::string_view>> namesAndPurposes);
  ~ScopedLocks();
  ScopedLocks(const ScopedLocks&) = delete;
  ScopedLocks& operator=(const ScopedLocks&) = delete;

  // Takes one more lock with Lock (waiting as long as the user lets it).
  // False when it could not be had: everything the set held is released.
  [[nodiscard]] bool Take(std::string_view name, std::string_view purpose);
  // Take, telling in `failure` why the lock file could not be written when
  // that is why the lock was not had (Ok when its holder kept it).
  [[nodiscard]] bool Take(std::string_view name, std::string_view purpose, platform::IoStatus& failure);
  // The same with another way of taking (a bounded wait, one attempt).
  [[nodiscard]] bool TakeWith(std::string_view name, std::string_view purpose, Taker taker);

  // True while every take so far has succeeded and nothing was released.
  [[nodiscard]] bool Held() const { return held_; }
  // How many locks the set holds now.
  [[nodiscard]] size_t Count() const { return names_.size(); }

  // Releases what the set holds, the last taken first. A later Take starts
  // a new set.
  void Release();

 private:
  bool Failed();

  std::vector<std::string> names_;
  bool held_ = true;
};

}  // namespace calvenor
