#pragma once
// The main timer's background work and its rules.
//
// Every tick of the main window's timer runs these steps in this order:
// the fatal stop, the window tracking, the clock, the stopwatch, the day
// roll-over, a queued one-key command, the user's signal file, the user's
// notice file, the first run (the configuration editor, then the tutorial)
// or a due alarm (and the macro a link in it asked for), the card import,
// the merge with the second data directory, the event import, the start
// macro, the lock sweep after a first start of the day, the calculator's
// total, the tray icon's flashing.
//
// A step that opens a window runs the event loop, and with it further
// ticks; each step keeps itself from running inside itself with its own
// flag, changed before its work.
//
// The day roll-over runs once a day per station: on the first tick of a new
// day at or after the station's time (the roll-over base plus the minutes
// of its employee slot, so that the stations of an office take turns), also
// when the machine slept or a long wait kept the timer from ticking in that
// minute. The signal and notice files that other stations write are looked
// at once a minute; each is claimed whole (renamed to a name of this
// program's own) and consumed, so a letter or notice written meanwhile goes
// into a new file and is read the next minute, never lost. While the user's
// own editor is open the signal still refills the day list; the office
// board it asks for opens, and the notices are shown, once the editor has
// closed. A notice opens
// the event only when the record still is that event (its date and owner);
// records may have been renumbered since it was written.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "admin/exchange.h"
#include "events/notices.h"

namespace calvenor {

struct TTimerState {
  int NowHHMM = 0;                // the time of day of the current tick
  int32_t LastRollOverDay = 0;    // the day this station last rolled over; 0: the start's day
  bool RollOverRunning = false;   // the roll-over's work is running
  int LastSignalMinute = -1;      // NowHHMM of the last look at the signal and notice files
  bool NoticeCheckDue = false;    // this minute's look at the signal file was made: the notice file's is due
  bool NoticeInProgress = false;  // the notices are being shown
  bool AlarmCheckArmed = true;    // the first-run and alarm step may run
  int TrayFlashState = 0;         // 0 no flashing, 1 and 2 alternate
  bool TrayFlashIconReported = false;  // an icon the flash could not read was reported once
  bool StartMacroDone = false;    // the start macro step has run
  int SignalFileChecks = 0;       // how many minutes looked for the files (for the tests)
  int TickDepth = 0;              // ticks under way: above 1 inside a window a tick opened
  bool BoardFromTimer = false;    // the office board a message signal opened is showing
  bool BoardSignalWaiting = false;   // a message signal read while the editor was open: the board opens after it
  bool AnnouncementWaiting = false;  // an announcement signal read while the editor was open
};
extern TTimerState TimerState;

// The station's roll-over time as hhmm: the base plus the slot's minutes
// (slots 1..59 in the base's hour, 61..99 in the hour after, at minute
// slot - 60); 0 for a copy that is not on a network; -1 for a slot that has
// none (0, 60, above 99) on a network.
int StationRollOverTime(int baseHHMM, int slot, bool onNetwork);

// The roll-over is due: the day is later than the last roll-over day and
// the time has reached the station's time.
bool RollOverDue(int32_t today, int nowHHMM, int32_t lastRollOverDay, int stationTime);

// The day roll-over's update of the shared data: in the schedule's mode,
// the first start of the day's work (backups, carry-forward, sign-outs, the
// new month's log), then the modes back.
void MidnightUpdate();

// What a signal record asks for, for the selected day.
struct TSignalActions {
  bool RebuildRecurring = false;  // R: the recurring table, then the day list
  bool UpdateAlarms = false;      // A: today's alarms
  bool FillDayList = false;       // R, A, or the selected day's number
  bool PlaceMonth = false;        // R, A, or a day of the selected day's month: its cells placed again
  bool Board = false;             // M: a message on the office board
  bool Announcement = false;      // B: the board's announcement changed
};
TSignalActions SignalActions(const TUserSignal& signal, int32_t selectedDay);

// The question a notice asks: who made or changed an event on which day
// and time, and whether to open it.
std::string NoticeQuestion(const TUserNotice& notice);

// The notice's record in the schedule still is its event: it exists, is not
// deleted, begins on the notice's day and has the notice's owner.
bool NoticeMatchesRecord(const TUserNotice& notice, std::string_view schedPath);

// The card import asked for at start ("/IP"): IMPPROJ.TXT and IMPPROJ.CSV
// into the project cards, IMPPHON.TXT and IMPPHON.CSV into the phone book
// (the own card layout, the one the card import reads when no other
// program's column order was chosen; CSV for the .CSV files), each card
// appended after the last one, under the lock "PROJ". A card is taken with
// a key of 1 to 12 characters, or, from IMPPHON.TXT, without a key when its
// name has 1 to 12 characters. A card whose key the file holds already (or
// an earlier line of the import gave) is not added again. With
// `deleteFiles` ("/IPX") each file whose every line was stored or found
// already is deleted (one with lines rejected or not stored stays). Each
// line stands alone: a line that does not read is rejected with its file
// and line number, and the lines after it are read on their own. False when
// the lock could not be had (nothing was read; the import is tried again).
// `tally` gets what was done with the lines; `progress`, when given, hears
// of each card added with the count so far and its key.
bool ImportCardFilesAtStart(bool deleteFiles, TImportTally& tally,
                            const std::function<void(int count, const std::string& key)>& progress = nullptr);

}  // namespace calvenor
