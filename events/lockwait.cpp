#include "events/lockwait.h"

#include <algorithm>

#include "core/locks.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace calvenor {

int32_t BoundedLockWaitMs = 15000;

namespace {

constexpr int kFirstPauseMs = 50;
constexpr int kLastPauseMs = 200;

// The wait notice naming the holder of the lock, `holder` the initials in
// its lock file (empty when they are not known).
std::string HolderNotice(const std::string& holder) {
  if (holder.empty()) return GetText(15);
  return GetText(16) + " " + holder + "\r" + GetText(17);
}

}  // namespace

namespace {

// The wait of both LockWithin: with `failure`, a lock file that cannot be
// written is left there instead of reported.
bool WaitForLock(std::string_view name, std::string_view purpose, int32_t waitMs, platform::IoStatus* failure) {
  if (waitMs < 0) waitMs = BoundedLockWaitMs;
  LockAnswer = 0;
  LockWaitUi& ui = CurrentLockWaitUi();
  const int64_t until = platform::MonotonicMs() + waitMs;
  int pause = kFirstPauseMs;
  for (;;) {
    LastIOResult = 0;
    if (failure != nullptr) TryLock(name, purpose, *failure);
    else TryLock(name, purpose);
    if (LockBusy == 0) return true;
    // A lock file that could not be written was reported once: no retries.
    if (LastIOResult != 0) break;
    const int64_t left = until - platform::MonotonicMs();
    if (left <= 0) break;
    ui.Flash(HolderNotice(LockHolderInitials.str()), 1000);
    ui.PumpEvents();
    if (ui.TakeAnswer() == kEscKey || ui.QuitRequested()) break;
    ui.Pause(int(std::min<int64_t>(pause, left)));
    pause = std::min(pause * 2, kLastPauseMs);
  }
  // LockHolderInitials still names the holder the last attempt saw.
  LockBusy = 1;
  return false;
}

}  // namespace

bool LockWithin(std::string_view name, std::string_view purpose, int32_t waitMs) {
  return WaitForLock(name, purpose, waitMs, nullptr);
}

bool LockWithin(std::string_view name, std::string_view purpose, int32_t waitMs, platform::IoStatus& failure) {
  failure = platform::IoStatus::Ok();
  return WaitForLock(name, purpose, waitMs, &failure);
}

std::string LastLockHolder() { return LockHolderInitials.str(); }

}  // namespace calvenor
