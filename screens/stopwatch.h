#pragma once
// The main window's small services beside the menus: the stopwatch on the
// toolbar, the Suspenses menu of the user's parked time slips and the
// Restore menu of the backup sets. Plain routines over values; the main
// window shows what they return.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/entries.h"
#include "platform/files.h"
#include "platform/graphics.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// The stopwatch

struct TStopwatchState {
  bool On = false;       // switched on (running or paused)
  int32_t Start = 0;     // seconds since midnight when it was switched on
  int32_t RunStart = 0;  // start of the current run; 0 while paused or off
  int32_t Carry = 0;     // seconds of the earlier runs
  int32_t Elapsed = 0;   // the seconds shown
  bool Running() const { return On && RunStart > 0; }
};
extern TStopwatchState Stopwatch;

// The seconds to show at `now` (seconds since midnight): the earlier runs
// and, while running, the current run, a day added when it ran past
// midnight.
int32_t StopwatchElapsedAt(const TStopwatchState& s, int32_t now);

// The main timer's step: Elapsed brought up to `now`.
void TickStopwatch(TStopwatchState& s, int32_t now);

// The stopwatch's values at `now` as the event editor's time slip takes
// them over (all 0 while it is off).
TStopwatchValues StopwatchValuesAt(const TStopwatchState& s, int32_t now);

// Pauses a running stopwatch (its time kept) or lets a paused one run on.
void ToggleStopwatch(TStopwatchState& s, int32_t now);

// What a click on the stopwatch button did.
enum class TWatchClick : uint8_t {
  kStarted,      // it was off and now runs from 0 (hint text 1355)
  kStopped,      // it was running and is off (hint text 1353)
  kKeptRunning,  // the user did not confirm the stop
  kResumed,      // it was paused and runs on
};

// A click on the stopwatch button at `now`. Stopping a running stopwatch
// asks first through `confirmStop` when it is set (true: stop).
TWatchClick StopwatchClick(TStopwatchState& s, int32_t now, bool (*confirmStop)());

// The places of the stopwatch, dial and e-mail buttons in the toolbar and
// the width of the quick-locate box (-1: unchanged), and the stopwatch's
// caption.
struct TWatchPlaces {
  platform::TRect Watch, Dial, Email;
  int QuickLocateWidth = -1;
  std::string Caption;
};
// `contactButtonsVisible`: the dial or e-mail button is shown.
TWatchPlaces WatchButtonPlaces(const TStopwatchState& s, bool contactButtonsVisible);

// ---------------------------------------------------------------------------
// The Suspenses menu

struct TSuspenseItem {
  int Slot = 0;         // 1..9, the item and the record of the time-slip file
  std::string Caption;  // the slip's label
};
// The parked slips of the time-slip file at `path` that the nine items of
// the Suspenses menu show: records 1 to 9 whose event is set. A missing or
// unreadable file shows none (the status tells).
std::vector<TSuspenseItem> SuspenseItems(std::string_view path, platform::IoStatus& status);

// ---------------------------------------------------------------------------
// The Restore menu

struct TRestoreItem {
  int Set = 0;          // 0 (made on demand) .. 4
  std::string Caption;  // text 1864 (set 0) or 1747, then the set's date
};
// The backup sets in `backupDir` that can be restored: CFGMAIN.BA0 to
// CFGMAIN.BA4 by their file dates; set 0 only on the day it was made (or a
// later date).
std::vector<TRestoreItem> RestoreItems(std::string_view backupDir, int32_t today);

}  // namespace calvenor
