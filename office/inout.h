#pragma once
// Changing the office board's entries: hiding or deleting a message, signing
// an employee in or out (the Out button, the morning sign-in, the automatic
// sign-out when the program closes), the per-employee work clock kept as an
// entry of the month's log, and the office-wide announcement (SOMEMO.DAF)
// with the letter "B" that tells the others it changed.
//
// Identity on the board is the initials the user signed in with; the checks
// here keep honest users from changing what is not theirs, and every station
// can write the shared files. A reader changes only his own read mark, on a
// fresh read under the board lock; only the sender deletes a message.
//
// Locks are taken in the one order of the whole program: LOG before the
// board locks (MEMOLK, LOCATELK), then SOLOG, then SOMEMO.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"

namespace calvenor {

enum class TBoardOpResult {
  kDone,
  kBusy,      // a lock could not be had: nothing was written
  kRefused,   // the rule does not allow it (the user was told)
  kNotFound,  // the record is not on the board
  kFailed,    // a file could not be written (reported)
  kCancelled, // the user said no
};

// The automatic texts of an in/out entry: text 2068 (sign-in) or 2067
// (sign-out), the program title, a blank and the date and time of now
// without blanks; cut to 60 characters.
std::string AutoSignInText();
std::string AutoSignOutText();
// True for an entry that the automatic sign-in marked present: out, with
// the sign-in text (text 2068, the program title and a blank) first. Such
// an entry is in for the Out button.
bool ShowsAutoSignIn(const TBoardRecord& rec);

// Message n of the board: a reader hides it for himself (only his read mark
// changes; a message to several people is refused with text 1444), its
// sender deletes it (or, in the deleted view, takes it back) and a deleted
// message is archived. In/out entry n: the employee is signed in (logged
// when `logSignIn`).
TBoardOpResult ToggleBoardEntry(const TBoardFiles& files, int32_t n, bool logSignIn);

// Signs employee slot n in for the morning. `lineName` is the name on the
// selected line of the list (empty when none): with the morning sign-in
// question on, only the main user signs in somebody else (text 1451).
// `markPresent` ("/SX") lists the user with the sign-in text instead. An
// office without in/out board files gets the whole board first.
TBoardOpResult MorningSignIn(int n, std::string_view lineName, bool markPresent);

// Signs employee slot n out automatically as the program closes: an entry
// without text, or showing the automatic sign-in, gets the sign-out text
// and no return time; a destination the user typed stays. The record is
// written and an out line logged in either case.
TBoardOpResult OutmarkOnExit(int n);

// The Out button on the in/out board for employee slot `slot` (the user's
// own unless a line is selected; `lineMarkedX`: the line carries "X").
// Another employee's entry asks first (text 1458 when not signed in today,
// else 1457), unless `typeAhead`. Not signed in today: the morning sign-in;
// in: the board entry form to sign out; out: signed back in.
TBoardOpResult OutBtnClick(int slot, bool lineMarkedX, bool typeAhead);

// What the Out button and the work-clock button show for slot n.
struct TOutButtonState {
  std::string OutHint;          // text 1394 (sign out) or 1395
  bool ClockRunning = false;
  std::string ClockHint;        // text 1694 when running, else 1693
  int32_t ClockStartSeconds = 0;
  int32_t ClockStartDay = 0;
};
TOutButtonState UpdateOutButton(int n);

// A board operation's trace line (with verbose tracing): the label, the
// user's initials, two blanks, the date, " : " and the time.
void TraceBoard(std::string_view label);

// ---------------------------------------------------------------------------
// The work clock

// Starts or stops the user's work clock (slot State.CurrentUserSlot), asking
// first (text 1695 or 1696). Start: a log entry is appended to today's
// month's log (text 1697, the user, today's time) and its number kept in
// the user's in/out record. Stop: the entry is found by its number, or,
// when the log was renumbered since, by its start day, employee and text;
// its end and hours are filled. An entry found nowhere any more is let go
// with a warning, so that the clock can always be stopped.
TBoardOpResult WorkClockBtnClick();

// Hours worked from start (day, hhmm) to end (day, hhmm): 24 from two days
// on; an end on the next day or before the start counts + 2400.
double WorkClockHours(int32_t startDay, int startHHMM, int32_t endDay, int endHHMM);

// The caption of the running clock: the elapsed time as "hh:mm", or text
// 1700 from a day on.
std::string WorkClockCaption(int32_t startDay, int32_t startSeconds, int32_t today, int32_t nowSeconds);

// ---------------------------------------------------------------------------
// The announcement

// The lines of SOMEMO.DAF, or, when it is missing, texts 1716-1718 as one
// line.
std::vector<std::string> GetAnnouncement();

// Saves the edited announcement under the lock "SOMEMO" after asking (text
// 1914): the first button saves it and leaves "B" for every other employee;
// the second gives back the file's text in `lines`. A busy lock leaves the
// edit as it is (kBusy): the caller keeps the memo modified and tries again.
TBoardOpResult SaveAnnouncement(std::vector<std::string>& lines);

}  // namespace calvenor
