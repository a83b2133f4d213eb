#pragma once
// Changing an event without the editor: moving it to another day or time,
// setting or clearing its done mark, taking back the log copy of an unzipped
// event, and the change lines written into its description.
//
// The screens call these from drag and drop, from pop-up menus and keys; the
// editor's save calls UpdateRevisionLines and AddChangeStamp. The done mark
// is TEventRecord.Deleted: a done item disappears from the calendar.
//
// Every change is made under the calendar lock ("SCHED", or "LOG" in log
// mode) on the record as it is in the file then: the record is read again
// under the lock and only the fields the operation owns are changed, so a
// change another station made meanwhile is kept. Further locks ("PROJ",
// "ACCT" and the notice locks) are taken inside the calendar lock, each
// waited for a bounded time; when one cannot be had nothing is written.
// A change that writes two records appends the new one before it marks the
// old one (a crash in between leaves a duplicate, never a loss): an
// occurrence of a recurring event moved or done becomes a one-time copy
// before its day leaves the series, a log item moved into another month is
// appended there before its old copy is marked done.
//
// A long note of the log (type 16) keeps the second half of its
// description in the next record (its companion: same owner and entry stamp,
// bill mark '2'). A move or done mark takes the companion along, but only
// after checking under the same lock that the next record is that companion.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace calvenor {

struct TEventRecord;

// ---------------------------------------------------------------------------
// The drag context the month, week and day screens set before MoveEvent

struct TMoveContext {
  int32_t DragRecNum = 0;      // the record being dragged, 0 = none
  int32_t DragSourceDay = 0;   // the selected day when the drag began
  int16_t MoveOldStartDay = 0; // the event's begin day before the move
  int16_t MoveOldEndDay = 0;   // its end day
  bool DraggingPhoneCard = false;  // a phone-book card is dragged; Records.CardRec holds it

  // Left by MoveEvent: the record written (the moved item, its one-time copy,
  // the new event of a phone card, or the item's record in its new month's
  // log) and the .DAF it lies in.
  int32_t MovedRecNum = 0;
  std::string MovedPath;
};
extern TMoveContext MoveContext;

// Flags the calendar views read after a command (and clear): the changed
// days must be painted again, or the whole month.
extern uint8_t DataChanged;
extern uint8_t RepaintViews;

// Set by the day screen while it lists every recurring event for editing:
// a done mark then goes on the series itself, not on one day's occurrence.
extern bool RecurringListMode;

// An item that belongs to a plan is not moved; the user is offered its plan
// instead (FormEntries.ProjectPlan): MoveEvent sets ProjectPlanMode around
// the call and asks for the item's project.

// ---------------------------------------------------------------------------
// Times

// Decimal hours from `begin` to `end` (hhmm; each as hours + minutes / 60),
// as a 6-byte real; when begin is 2400, the hours of `end`.
double HoursBetween(int begin, int end);

// The hhmm of a decimal hour value (whole minutes, rounded down).
int HoursToHHMM(double hours);

// ---------------------------------------------------------------------------
// Moving

// Puts event r on day `newDay` and, when newTime > 0, at that begin time,
// keeping its length, its alarm lead and its reminder lead. In log mode the
// item is read from the log of MoveContext.DragSourceDay's month and, when
// the new day lies in another month, appended to that month's log (made
// when missing) and marked done in the old one. An occurrence of a
// recurring event (dragged from State.SelectedDay) becomes a one-time copy
// on the new day and the series gains the exception day. With
// MoveContext.DraggingPhoneCard a new one-day event is made from the card in
// Records.CardRec. A reminder dragged from its reminder day only moves the
// reminder. An item that belongs to a plan is not moved (the plan window is
// offered). A log item with a project, moved into a period its card has
// billed, rolls back the card's bill history after the user agreed.
// True when the event was written (MoveContext.MovedRecNum, MovedPath);
// Records.EventRec then holds the record as written. False when nothing was
// written: the lock was given up, the record is not in the file, the user
// said no, or a file could not be written (reported).
//
// With `timeOnly` only the event in Records.EventRec gets the new begin time
// and the end and alarm times that follow from it; nothing is read, written
// or locked.
bool MoveEvent(int32_t r, int32_t newDay, int newTime, bool timeOnly);

// ---------------------------------------------------------------------------
// Done marks

// Sets or clears the done mark of record r of the schedule (of the month's
// log, Paths.LogPath, in log mode) for day `day`:
//   - an event shared with others (a second person, or a group) that lists
//     the user asks whether the user alone has finished (the user leaves its
//     people; the last person to leave marks it done) or everybody (after a
//     second question); command 'L' with `quiet` answers "the user alone"
//     without asking;
//   - an occurrence of a recurring event: a one-time done copy for the day is
//     appended and the day leaves the series (with RecurringListMode the
//     series itself is marked);
//   - on its reminder day (before the event begins) only the reminder is
//     cleared;
//   - with `allowInLog` in the general-ledger view a cheque's cleared mark is
//     toggled instead.
// In the log the command works only with `allowInLog`, and never on an item
// with bookkeeping postings (text 1007). Another owner's event is refused
// (ShowEventOwnerNotice) when it is locked, or with "/PU" when the user is
// not among its people; "/UE" lifts both. A done item gets a change stamp
// line. True when the record was written (Records.EventRec holds it).
bool ToggleEventDone(int32_t r, char command, bool allowInLog, int32_t day, bool quiet);
// The tag for deletion of the Delete key, the delete button and the pop-up
// menus' Delete: the same mark under the same rules, without the change
// stamp (a deleted item keeps its description as it was, and taking the tag
// back leaves no trace in it).
bool ToggleDeleteTag(int32_t r, char command, bool allowInLog, int32_t day, bool quiet);

// ---------------------------------------------------------------------------
// Taking back a zip

// For the schedule event in Records.EventRec, whose zip to the log is being
// undone: finds its log copy and marks it done (its link cleared, its amount
// taken off its project card and its accounts). The copy is the log item
// whose Payee holds the event's link key (owner, entry date and entry time)
// and which also shows the event's project and subject (the key alone is
// not unique: one user's items entered in the same minute share it); among
// several, the one on the event's begin day and time, then the one whose
// home record is the event's. It is looked for in the log of the event's
// begin month first, then in the selected day's month and up to six months
// before it. Records.EventRec holds the schedule event again afterwards.
enum class TLinkedCopyUndo {
  kTakenBack,  // the copy is marked done and its money taken off (or waiting for its file)
  kNotFound,   // every log looked at holds no copy, or no single one: the user was told, nothing changed
  kFailed,     // a lock, a log or the copy's card could not be had, read or written: the user was
               // told why, nothing changed (the event is to stay zipped)
};
//
// When the copy's write fails and the copy cannot be put back as it was
// (the drive stayed away), the file may hold it marked done while its money
// is still on: the next take-back of the same event looks at that record
// first, and takes the money off when the file holds it marked done.
[[nodiscard]] TLinkedCopyUndo DeleteLinkedLogEntry();
// Forgets such a take-back (tests).
void ForgetUnsureTakeBack();

// ---------------------------------------------------------------------------
// Change lines

// For an item `rec` marked done: the line after the last line used among
// description lines 1 to 15 gets "(Done by <user> <today> <now>)" (text
// 1725; `now` hhmm), cut to 41. Nothing when lines 1 to 15 are all empty.
void AddChangeStamp(TEventRecord& rec, std::string_view user, int today, int now);

// With "/RC" (`revisionLines`): the revision stamp "<initials ddmmyy hhmm>"
// of the user and the time is put in front of the last description line of
// `rec` (16 down to 2) that is empty or holds only such a stamp. The
// clipboard is not touched.
void UpdateRevisionLines(TEventRecord& rec, bool revisionLines);

// An information box naming whose event `rec` is: a locked event of
// another owner: text 1857 and the owner; else, when the first person is the
// owner, `text1` and that person; else `text2`, the first person, text 27
// and the owner.
void ShowEventOwnerNotice(const TEventRecord& rec, std::string_view text1, std::string_view text2);

}  // namespace calvenor
