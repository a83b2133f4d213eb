#pragma once
// The office board's lists: the message lists (new, and sent or read) and the
// in/out list, built from the board files, and the poll that notices other
// stations' changes by the ages of the in/out files.
//
// The building is a plain routine over the files and a view description; the
// board window shows what it returns. The line layouts are routines of their
// own over a record, so the window's drawing and the tests share them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"

namespace calvenor {

// What the board shows and how.
struct TBoardView {
  bool InOut = false;            // the in/out board, else the message board
  bool ArchiveView = false;      // the message board shows the archive
  bool DeletedView = false;      // the message board shows only deleted messages
  int SortOrder = 1;             // messages: 1 by date, 2 by subject, 3 by sender then subject
  bool ShowAll = true;           // the in/out board also lists employees who are in ("/LE" clears it)
  bool ListBlankEntries = true;  // the in/out board also lists entries without a location
  bool OwnOnly = false;          // the in/out board lists only the user's own entry
  bool PollReload = false;       // started by the poll or a message signal: stale entries stay
  bool Compact = false;          // the compact window's one-line layout
  bool ReturnTimes = false;      // the return-time layout
  bool ShowOutTime = false;      // the location is prefixed by the time the employee went out
  std::string Search;            // upper case; empty = no filter
  int MessageExpiryDays = 20;    // messages older than this go to the archive
  bool AutoArchive = false;      // expired messages are copied to the archive
};

// How a board line is laid out when it is painted.
enum class TBoardLineLayout {
  kMessage,           // subject, deleted mark, date, time, sender
  kInOut,             // name, location, return time and date
  kInOutReturnTimes,  // name, return time and date (or the not-signed-in text), name, location
  kInOutCompact,      // "name: location  return" in one run
};

// One list line: its fields, its sort key and its colour (in/out lines: the
// employee's colour). The fixed columns are made only when the line is
// painted (`BoardLineText`).
struct TBoardLine {
  TBoardLineLayout Layout = TBoardLineLayout::kMessage;
  std::string SortKey;       // 10 characters; the list is ordered by it
  std::string Name;          // in/out: the employee's configured name; messages: the sender's initials
  std::string Text;          // messages: the subject; in/out: the location (after the out time when shown)
  bool Deleted = false;      // messages: marked deleted
  int32_t Day = 0;           // messages: the day it was sent
  int Time = 0;              // messages: the time it was sent
  std::string ReturnTime;    // in/out: the return time as shown, blank when none
  std::string ReturnDate;    // in/out: the return date as shown, empty when back today or open
  bool NotSignedIn = false;  // in/out: the employee has not signed in today
  int32_t Color = 0;
  int32_t RecNum = 0;
};

enum class TBoardListStatus {
  kOk,
  kRebuilt,      // the in/out files were missing or broken and were made anew, everybody in
  kUnavailable,  // the in/out files exist but could not be read now; nothing was changed
};

struct TBoardLists {
  std::vector<TBoardLine> Upper;  // new messages, or the in/out list
  std::vector<TBoardLine> Lower;  // messages sent or already read
  TBoardListStatus Status = TBoardListStatus::kOk;
};

// The 10-character sort key of a message line: by date (upper list oldest
// first, lower list newest first), by subject, or by sender and subject.
std::string MessageSortKey(const TBoardRecord& rec, int sortOrder, bool upperList);
// The message line of record `n`, with the sort key of its list.
TBoardLine MessageLine(const TBoardRecord& rec, int32_t n, int sortOrder, bool upperList);
// The in/out line of slot `n` in the view's layout, its key the employee's
// name. `name` is the employee's configured name.
TBoardLine InOutLine(const TBoardRecord& rec, int32_t n, uint8_t flags, std::string_view name,
                     const TBoardView& view, int32_t today);
// The line as painted, in fixed columns: a message's subject (53), the
// deleted mark (" * "), date (8), time (7), sender (11); an in/out line
// in its layout.
std::string BoardLineText(const TBoardLine& line);
// Whether an in/out line shows something in its return column (a return
// time, or in the return-time layout the not-signed-in text): such lines
// may take the configured colour of employees who are out.
bool BoardLineShowsReturn(const TBoardLine& line);

// The configured name of the employee with these initials (up to 20
// characters); empty when none has them.
std::string EmployeeNameOf(std::string_view initials);
// The employee slot (1..50) of the initials; 0 when none.
int EmployeeSlotOf(std::string_view initials);
// The initials in slot `slot` (1..50) of `employees` (the configuration's
// EmployeeInitials); empty for another slot.
std::string SlotInitials(const std::array<ShortString<3>, 50>& employees, int slot);

// Builds the lists from the board files the view names, for the signed-in
// user (State.CurrentUserInitials), on State.Today:
// - in/out board: unless the view is a poll's, out entries returning before
//   today and entries of initials no longer configured are reset to in
//   (keeping a running work clock) under the board lock; a location "2" is
//   cleared. Files that are missing or not a whole number of records are
//   rebuilt everybody in; files that exist but cannot be read now are left
//   alone (kUnavailable) and the user is told, at most once a minute;
// - message board: messages older than the expiry days leave it (marked
//   deleted, archived) unless the archive is shown; each message the user
//   may see goes to the new list (not read, not his own, not hidden by him)
//   or to the list of sent and read messages.
TBoardLists FillBoardLists(const TBoardView& view);

// Rewrites the in/out files everybody in: records 0 to 50, each with its
// slot's initials, and deletes the note files. Under the board lock.
[[nodiscard]] bool RebuildInOutBoard();

// ---------------------------------------------------------------------------
// The poll

// What the poll remembers of a file: size and change time.
struct TBoardFileStamp {
  int64_t Size = -1;
  int64_t MtimeMs = -1;
  bool operator==(const TBoardFileStamp&) const = default;
};
struct TBoardFileAges {
  TBoardFileStamp Daf, Dai;
  // Both times were settled when they were taken (platform::FileTimeSettled):
  // a rewrite since would show in them. Ages taken sooner after a write do
  // not tell a rewrite within the file system's time resolution.
  bool Settled = true;
  bool operator==(const TBoardFileAges&) const = default;
};
TBoardFileAges CurrentBoardFileAges(const TBoardFiles& files);

// Whether the poll reloads the in/out list now. Unchanged settled ages: no.
// Unchanged ages taken while a file's time was not settled yet: yes, a
// rewrite may hide in them. Changed:
// at once, unless `skipMemoPoll` staggers the stations: station `slot` then
// waits until both files are at least `slot` seconds old, so up to 50
// stations read one after another.
bool BoardPollDue(const TBoardFileAges& seen, const TBoardFileAges& now, int64_t nowMs, int slot,
                  bool skipMemoPoll);

// The configuration editor's reload flag <DataDir>/EMP<initials>: when it is
// there it is deleted, the main configuration read again (`source` names the
// caller) and State.CurrentUserSlot found again. True when it was there.
bool TakeBoardReloadFlag(std::string_view source);

}  // namespace calvenor
