#pragma once
// A writing command run with each of its file operations failing in turn,
// with each error an office's storage gives: a full disk, an I/O error, a
// permission refused, a read-only file system, a network drive gone or
// stale. Header only: for the test executables that link core/.
//
// For every operation k of a clean run and every error, the command runs
// with operation k failing alone, and for a full disk and a drive gone also
// with every operation from k on failing (a disk that stays full, a drive
// that stays away). After each
// run the data are as they were before the command or as a clean run leaves
// them, never in between, and they are the latter exactly when the command
// said it succeeded (while a fault lasts, a failed command may be unable to
// take back what it wrote: then only the run made once it is gone counts);
// a failure showed the user a message; no lock file is
// left behind. Then, with the fault gone, the same command run again in the
// same process ends as a clean run does.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/locks.h"
#include "core/shared.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/filefaults.h"

namespace calvenor::test {

struct OfficeError {
  int error;
  const char* name;
  bool stays;  // also swept as a fault that lasts: every operation from k on fails
};
inline constexpr OfficeError kOfficeErrors[] = {
    {ENOSPC, "no space left", true}, {EIO, "I/O error", false},       {EACCES, "permission denied", false},
    {EROFS, "read-only", false},     {ENOTCONN, "drive gone", true},  {ESTALE, "stale network file", false},
};

struct FaultSweep {
  // Makes the data as the command finds them (called before every run).
  std::function<void()> prepare;
  // The command; true when it says it did its work.
  std::function<bool()> command;
  // What the command changes, read back from the files (compared between
  // runs): the records it writes, their counts and totals.
  std::function<std::string()> state;
  // Disagreements of the files with their own checks (index, companions,
  // totals); empty when consistent. Optional.
  std::function<std::vector<std::string>()> consistency;
  // The data directory, searched for lock files left behind.
  std::string dataDir;
  // How a message box is answered (its text and default button); the
  // default button when unset.
  std::function<int(std::string_view text, int defaultButton)> answer;
  // Every step-th operation only (1: each one).
  int step = 1;
  // A command that works through many records or files in turn and, run
  // again, picks up where a failed run stopped (each record moved once): a
  // failed run may leave part of the work done, as long as the run made
  // again ends as a clean one.
  bool resumable = false;
  // Whether faults that last are swept too (see kOfficeErrors).
  bool lasting = true;
};

namespace faultsweep_detail {

// The shared buffers as the command left them, put back after the test has
// read the files (its reads go through the same routines and buffers): the
// command run again finds what the user's next press would find.
class KeepShared {
 public:
  KeepShared() : records_(Records), state_(State), work_(Work), cards_(Cards) {}
  ~KeepShared() {
    Records = records_;
    State = state_;
    Work = work_;
    Cards = cards_;
  }

 private:
  TSharedRecords records_;
  TStartupState state_;
  TWorkTexts work_;
  TCardFileState cards_;
};

// The waits of the command (a lock file it retries to remove, a file it
// retries to open) pass on the test clock instead of the real one.
class ClockWaits : public LockWaitUi {
 public:
  ClockWaits() : previous_(&CurrentLockWaitUi()) { SetLockWaitUi(this); }
  ~ClockWaits() override { SetLockWaitUi(previous_); }
  void Flash(std::string_view, int) override {}
  void PumpEvents() override {}
  char TakeAnswer() override { return 0; }
  bool QuitRequested() override { return false; }
  void Pause(int milliseconds) override {
    if (platform::TestClockSet()) platform::AdvanceTestClock(milliseconds);
    else platform::SleepMs(milliseconds);
  }

 private:
  LockWaitUi* previous_;
};

inline std::string StateOf(const FaultSweep& s) {
  KeepShared keep;
  return s.state();
}
inline std::vector<std::string> ConsistencyOf(const FaultSweep& s) {
  KeepShared keep;
  return s.consistency ? s.consistency() : std::vector<std::string>{};
}

inline std::vector<std::string> LockFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  (void)platform::ListFiles(dir, "*.LOK", names);
  return names;
}

inline const char* OpName(platform::FileOp op) {
  using platform::FileOp;
  switch (op) {
    case FileOp::kOpen: return "open";
    case FileOp::kRead: return "read";
    case FileOp::kWrite: return "write";
    case FileOp::kResize: return "resize";
    case FileOp::kFlush: return "flush";
    case FileOp::kClose: return "close";
    case FileOp::kRename: return "rename";
    case FileOp::kLink: return "link";
    case FileOp::kDelete: return "delete";
  }
  return "?";
}

// Runs the command, collecting its message boxes, with operation `k` (and
// every later one when `stays`) failing with `error`; k 0 fails nothing.
// `failed` names the first operation that failed.
inline bool RunCollecting(const FaultSweep& s, int k, int error, bool stays, std::vector<std::string>& shown,
                          std::string* failed = nullptr) {
  auto previous = DialogHandler;
  DialogHandler = [&shown, &s](std::string_view text, int, std::string_view, std::string_view, std::string_view,
                               int defaultButton) {
    shown.emplace_back(text);
    if (shown.size() > 40) {
      ADD_FAILURE() << "a message box shown again and again: " << text;
      return 0;
    }
    return s.answer ? s.answer(text, defaultButton) : defaultButton;
  };
  bool done;
  {
    ClockWaits waits;
    FileFaults faults;  // takes the hook away at the end
    int count = 0;
    if (k > 0) {
      platform::SetFileFaultHook([&](platform::FileOp op, std::string_view path) {
        ++count;
        if (count < k || (count > k && !stays)) return 0;
        if (count == k && failed != nullptr) *failed = std::string(OpName(op)) + " " + std::string(path);
        return error;
      });
    }
    done = s.command();
  }
  DialogHandler = previous;
  return done;
}

}  // namespace faultsweep_detail

// Sweeps the command as described at the top; returns the number of
// operations of a clean run.
inline int SweepFileFaults(const FaultSweep& s) {
  using namespace faultsweep_detail;
  // A failing disk is the point, not a lost power: nothing is flushed
  // through to the disk, which keeps the hundreds of runs quick.
  struct NoFlushes {
    NoFlushes() { platform::SetFlushToDiskForTests(false); }
    ~NoFlushes() { platform::SetFlushToDiskForTests(true); }
  } noFlushes;
  // The waits of the command (a file tried again a second later) pass on a
  // test clock.
  struct OwnClock {
    bool set = !platform::TestClockSet();
    OwnClock() {
      if (set) platform::SetTestClock(platform::Now());
    }
    ~OwnClock() {
      if (set) platform::ClearTestClock();
    }
  } ownClock;
  s.prepare();
  const std::string before = StateOf(s);
  int ops = 0;
  {
    std::vector<std::string> shown;
    bool done = false;
    ops = CountFileOperations([&] { done = RunCollecting(s, 0, 0, false, shown); });
    EXPECT_TRUE(done) << "the clean run failed";
    if (!done) return ops;
  }
  const std::string after = StateOf(s);
  EXPECT_NE(before, after) << "the command changes nothing the state shows";
  for (const OfficeError& e : kOfficeErrors) {
    for (const bool stays : {false, true}) {
      if (stays && (!e.stays || !s.lasting)) continue;
      for (int k = 1; k <= ops; k += s.step) {
        SCOPED_TRACE(std::string(e.name) + (stays ? " from operation " : " at operation ") + std::to_string(k) +
                     " of " + std::to_string(ops));
        s.prepare();
        std::vector<std::string> shown;
        std::string failed;
        const bool done = RunCollecting(s, k, e.error, stays, shown, &failed);
        SCOPED_TRACE("the failed operation: " + failed);
        const std::string now = StateOf(s);
        if (done) {
          EXPECT_EQ(now, after) << "reported done";
        } else {
          // A fault that lasts may keep the command from taking back what
          // it had written; the run made again must end it cleanly.
          if (!s.resumable && !stays) {
            EXPECT_EQ(now, before) << "reported not done";
          }
          EXPECT_FALSE(shown.empty()) << "a failure the user was not told of";
        }
        // With the drive still failing nothing can be put right yet: the
        // files must agree once it works again.
        if (done || !stays) {
          EXPECT_EQ(ConsistencyOf(s), std::vector<std::string>{});
        }
        // A lock file stays when its removal failed (the drive still gone);
        // the next run of the command must get past it.
        const bool lockRemovalFailed = stays || (failed.rfind("delete ", 0) == 0 && failed.ends_with(".LOK"));
        if (!lockRemovalFailed) {
          EXPECT_EQ(LockFilesIn(s.dataDir), std::vector<std::string>{});
        }
        if (!done) {
          // The cause gone, the same command in the same process.
          std::vector<std::string> again;
          EXPECT_TRUE(RunCollecting(s, 0, 0, false, again)) << "fails again once the fault is gone";
          EXPECT_EQ(StateOf(s), after) << "after the second run";
          EXPECT_EQ(ConsistencyOf(s), std::vector<std::string>{});
          EXPECT_EQ(LockFilesIn(s.dataDir), std::vector<std::string>{});
        }
        if (::testing::Test::HasFailure()) return ops;
      }
    }
  }
  return ops;
}

}  // namespace calvenor::test
