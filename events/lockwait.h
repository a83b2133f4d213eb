#pragma once
// Locks taken while another lock is already held. A writer that holds the
// schedule lock and needs "LOG", "PROJ", "ACCT" or a notice lock as well
// must not wait for ever: a station that died holding one of them (or one
// that waits for the schedule lock itself) would freeze this station with
// the schedule locked for the whole office. These waits end after a bounded
// time; the caller then gives up its work and releases what it holds.

#include <cstdint>
#include <string>
#include <string_view>

namespace calvenor {

namespace platform {
struct IoStatus;
}

// How long a writer waits for a lock it needs besides the one it holds
// (milliseconds). Tests shorten it.
extern int32_t BoundedLockWaitMs;

// Takes the lock like Lock does (the wait flashes the holder, Esc gives up)
// but gives up by itself after `waitMs` (BoundedLockWaitMs when negative).
// True when the caller holds the lock (or locks are not in use); false with
// LockBusy set and the holder's initials in LockHolderInitials otherwise.
[[nodiscard]] bool LockWithin(std::string_view name, std::string_view purpose, int32_t waitMs = -1);
// LockWithin for work whose caller tells its own failure: a lock file that
// cannot be written is not reported; `failure` says why (Ok otherwise).
[[nodiscard]] bool LockWithin(std::string_view name, std::string_view purpose, int32_t waitMs,
                              platform::IoStatus& failure);

// The holder named in the message of a lock that could not be had: its
// initials, or an empty text when the lock file named nobody.
std::string LastLockHolder();

}  // namespace calvenor
