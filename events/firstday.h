#pragma once
// The first start of a day: the work that belongs to the first time the
// program starts on a new day, for the whole office and for each user.
//
//   office-wide (the first station to start today; TMainConfig.LastDayUsed
//   is not today): the daily configuration copies, the daily data backup,
//   signing everybody out on the in/out board
//   personal (the user's first start today; TPersonalConfig.LastDayUsed is
//   not today): this month's log file set, both last-used days, the
//   carry-forward of unfinished events, the reset of the time-slip file
//
// The start-up calls EarlyMorningStuff when today differs from the user's
// last day used; the main window's roll-over at midnight calls it too, with
// MidnightRollover set.
//
// The whole office-wide part runs under the lock "CFGMAIN", so that of two
// stations starting at once only the first one backs up and signs everybody
// out. The last day used is stored by a read-modify-write of the shared
// configuration under "MCFG" that changes that field only, so a setting
// another station saved while the backup ran is kept.
//
// The carry-forward (under the lock "SCHED") moves the unfinished one-time
// events and reminders of the last 13 days to today, and copies each
// unfinished occurrence of a recurring event in those days into a new
// one-time event of today, taking that day out of the series. The new record
// is always written before the series is changed, so a failure between the
// two leaves a duplicate, never a loss; a day the exception list has no
// room for is named to the user.
//
// 1USRDATE.DAF in the data directory holds the day of the last carry-forward
// for all users. It is written as an ISO date ("2005-03-10"), the same on
// every station whatever its users' date styles; older files holding a date
// in a user's style are still read.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/backups.h"

namespace calvenor {

struct TEventRecord;

// ---------------------------------------------------------------------------
// State

// The days the carry-forward looks back over: events dated from Today -
// (CarryForwardWindow - 1) to Today - 1 are considered.
extern int CarryForwardWindow;
// Set by the caller of the midnight roll-over around EarlyMorningStuff: the
// carry-forward then asks nothing and, for the main user, carries every
// user's events.
extern bool MidnightRollover;

// What the last EarlyMorningStuff did (for the caller's trace and for tests).
struct TFirstStartReport {
  bool LockHad = false;         // "CFGMAIN" was had: the daily work ran
  bool OfficeFirstStart = false;  // this was the office's first start today
  bool BackupRan = false;       // the daily data backup was started
  BackupRun Backup = BackupRun::kMade;  // and how it went
  bool DayDone = false;         // the last days used were stored
  bool CarryForwardRan = false;  // CarryForwardEvents ran
  int SignedOut = 0;            // in/out entries marked not signed in today
  bool TimeSlipsReset = false;  // the time-slip file was deleted
};
extern TFirstStartReport FirstStartReport;

// What the last CarryForwardEvents did.
struct TCarryForwardReport {
  bool LockHad = false;      // "SCHED" was had
  int Moved = 0;             // one-time events and reminders moved to today
  int Tagged = 0;            // items tagged for deletion (or reminders dropped)
  int Left = 0;              // items left as they were after the question
  int Copied = 0;            // occurrences of recurring events copied to today
  int ExceptionsDropped = 0;  // exception days dropped for lack of room
};
extern TCarryForwardReport CarryForwardReport;

// ---------------------------------------------------------------------------
// The routines

// Makes EarlyMorningStuff the start-up's first start of a day
// (StartupServices.EarlyMorningStuff); the program body calls it before the
// main window is created.
void InstallFirstStartOfDay();

// The first start of a day (see the top). Works on the shared records and
// files; FatalStop is set when the user ended the wait for "CFGMAIN" with
// Esc.
void EarlyMorningStuff();

// The carry-forward run over the schedule. The caller has decided that it
// is due.
void CarryForwardEvents();

// The day of the last carry-forward for all users, `dataDir`/1USRDATE.DAF:
// mode 'R' reads it, mode 'W' writes `today` into it; returns the day number
// read or written. A missing file is created holding yesterday; a text that
// cannot be read as a date counts as yesterday too, so that the carry-forward
// is never held off for good. I/O errors are reported with the location
// "FUD".
int CarryForwardDate(char mode, std::string_view dataDir, int today);

// The text 1USRDATE.DAF holds for a day ("2005-03-10"), and the day a text of
// the file names: an ISO date, or a date as an earlier version wrote it in
// the writing user's style (read with ParseDate). 0 for a text that is no
// date.
std::string CarryForwardDateText(int day);
int ParseCarryForwardDate(std::string_view text);

// The line a carried item's description gets the first time it moves:
// text 237, a blank, the day as a short date and ")" (at most 41
// characters).
std::string CarryForwardNoteLine(int day);

// Puts CarryForwardNoteLine(day) into the description of `rec` after the
// last line among lines 2 to 15 that is not blank (as line 2 when all are
// blank), unless that line already holds text 237. False when nothing was
// added.
bool AddCarryForwardNote(TEventRecord& rec, int day);

}  // namespace calvenor
