#pragma once
// The event writer: the one routine that stores an event or log item after
// it was made or changed, with everything that follows from the write.
//
// WriteEvent stores the item of its request (TWriteRequest) as its modes
// say: into the schedule (SCHED.*) or the log of the
// month of its begin date (<MMM><YY>LOG.*), appended or in place, with its
// index entry; a one-time copy of one occurrence of a recurring event
// (appended, the day taken out of the series); a log item whose date moved
// to another month (appended there, the old copy marked deleted); a clone; a
// zip of a schedule item into the log (a copy appended to the log, the
// schedule item marked as zipped); a long note with its companion
// record. It then keeps the recurring-event table current, tells the other
// people of the event (events/notices.h) and posts the entry's money to its
// project card (PostProjectTime) and its ledger accounts (PostAccountEntry).
//
// Locks, in the fixed order of the whole program: the event lock ("SCHED",
// or "LOG" for a log item), then "LOG" for a zip, then "PROJ" and "ACCT"
// when the write posts to them, then the notice locks of the addressees.
// Every lock the write needs is taken before anything is written: the wait
// for the event lock is the user's (Esc gives up); the others, taken while
// the event lock is held, are waited for a bounded time. When one of them
// cannot be had, the locks taken are released, nothing is written and the
// user is told the item was not saved. So an item is written with all its
// postings, or not at all.
//
// A change that writes more than one record writes the new record before it
// marks the old one, so a crash between the two leaves a duplicate, never a
// loss: the copy of a month move before the old copy is marked deleted, a
// one-time copy before its day leaves the series, the log copy of a zip
// before the schedule item is marked zipped.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/bytes.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/locks.h"
#include "events/notices.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// State the writer reads and leaves

struct TWriterState {
  // Modes of the write in hand (besides State.LogMode, State.NewItem and
  // State.ImportRunning): WriteEvent takes them from its request for its
  // write only; the editor's showing holds ZipMode and CloneMode while it
  // shows.
  bool ZipMode = false;      // the schedule item is copied to the log and marked zipped
  bool CloneMode = false;    // the item is written as a new copy
  bool OneTimeCopy = false;  // the item is a one-time copy of an occurrence (of the request's day)

  // Record numbers.
  int32_t EditRecNum = 0;      // the record being edited, 0 for a new one
  // The record to write: from the request, EditRecNum (the series for a
  // one-time copy), or -888 to write no record; the writer leaves the
  // record written (a new item's or clone's number, after a month move the
  // new month's, after a zip the log copy's).
  int32_t CalRecNum = 0;
  int32_t SelectedRecNum = 0;  // the schedule record picked on the screen (its absolute value counts)

  // Values kept when the item was loaded (NoteLoadedItem sets them).
  int16_t SavedEntryDate = 0;
  int16_t SavedEntryTime = 0;
  int32_t SavedHomeRecNum = 0;
  double OldPostedAmount = 0;  // Amount + Tax as loaded; -Amount for a cheque entry with GL1Sign "-"
  double OldTax = 0;           // Tax as loaded
  char LoadedBillMark = 0;
  double OldHours = 0;
  double OldAdvance = 0;
  int32_t PostedCardNum = 0;  // the card the entry was posted to before the change, 0 = none
  std::string PostedCardId;   // the project of the entry as loaded, which names that card

  // The second description record of a long note (type 16, log): the
  // editor's save puts the second halves of the wrapped description lines
  // here and sets HasCompanion; the writer writes both records together.
  bool HasCompanion = false;
  std::array<ShortString<41>, 16> CompanionLines;

  // The link key of a zip: the owner, entry date and entry time of the
  // schedule item, which the log copy keeps in its Payee (cut to 25); from
  // the request.
  std::string ZipLinkKey;

  // Set by the writer.
  double NewPostedAmount = 0;
  std::string EventLockName;   // "SCHED" or "LOG"; "X" when nothing could be written
  bool ProjectPosted = false;  // PostProjectTime finished
  bool AccountsPosted = false; // PostAccountEntry finished
  bool Saved = false;          // the last WriteEvent wrote the item

  // A new item whose append failed in a way that may have stored it (the
  // drive went away during the write) and whose file could not be looked
  // at then: the set, the record number it was being written as and the
  // record as it went out. The next WriteEvent of the item looks at that
  // record first and writes the item there when it holds the item (its
  // owner and entry stamp), so that saving it again never stores it twice.
  // NoteLoadedItem forgets it.
  struct TUnknownAppend {
    std::string Daf;
    int32_t RecNum = 0;
    TEventRecord Record;
  } UnknownAppend;
};
extern TWriterState WriterState;


// ---------------------------------------------------------------------------
// The zip stash: the schedule item as it was loaded before it is zipped. It
// is kept in memory by this copy of the program (never in a shared file, so
// two stations zipping at once cannot swap their items).

// Keeps `rec` as the item to be zipped; the editor calls it when it loads an
// item in zip mode. The writer uses it for the schedule item it
// marks as zipped when it is that item (same owner and entry stamp), and
// forgets it after the zip.
void StashForZip(const TEventRecord& rec);
// Forgets the stash.
void ClearZipStash();
bool ZipStashHeld();

// ---------------------------------------------------------------------------
// The writer

// Sets the values kept at load from `loaded` (record `recNum`; 0 for a new
// item, which starts with nothing posted): entry stamp, home record, the
// posted amounts, bill mark, hours, advance, and the card it was posted to
// (`postedCard`, 0 = none).
void NoteLoadedItem(const TEventRecord& loaded, int32_t recNum, int32_t postedCard);

// What a save asks of the writer: the item, how it is stored, and where.
// The modes and the pick hold for this write only.
struct TWriteRequest {
  TEventRecord Record;          // the item to store
  bool NewItem = false;         // a new item, appended (State.NewItem; a zip ends it)
  bool ZipMode = false;         // the schedule item is copied to the log and marked zipped
  bool CloneMode = false;       // the item is written as a new copy
  bool OneTimeCopy = false;     // a one-time copy of the occurrence on OccurrenceDay
  int32_t OccurrenceDay = 0;    // the day of that occurrence (the day the editor's opener shows)
  int32_t EditRecNum = 0;       // the record being edited, 0 for a new one
  int32_t CalRecNum = 0;        // the record to write (the series for a one-time copy); -888 none
  int32_t SelectedRecNum = 0;   // the schedule record picked (the item of a zip; its absolute value counts)
  std::string ZipLinkKey;       // the link key a zip's log copy keeps in its Payee
};

// What the write left.
struct TWriteOutcome {
  bool Saved = false;   // written with all its postings (WriterState.Saved)
  int32_t RecNum = 0;   // the record written (a new item's or clone's number, after a month move the new
                        // month's, after a zip the log copy's); WriterState.CalRecNum
  TEventRecord Record;  // the item as the write left it (as written, when saved)
  int32_t SelectedRecNum = 0;  // the schedule record the pick leads to now (after a zip of an occurrence, its copy)
};

// Writes the item of `request` as described above; the item goes from step
// to step of the write by argument, and the record buffer (Records.EventRec)
// is left as the caller had it. Saved when it was written with all its postings; not
// when it was refused (a missing log month, text 425; a private item of
// others, text 1907), the user gave up the event lock, another lock could
// not be had, or a card that its project posting changes could not be read
// (not in the card file, or the file did not answer; the user was told
// which card and why, text 3147; nothing was written).
//
// When the append of a new item fails once its record was being written,
// the file is looked at before the item counts as not saved: a record that
// reached the file before the failure (a drive that went away at the key,
// the index or the close) is completed in place and the item is saved.
// When the file cannot be looked at, the user is told that it is not known
// whether the item was stored (text 3129) and WriterState.UnknownAppend
// keeps where it would be, for the next save.
[[nodiscard]] TWriteOutcome WriteEvent(const TWriteRequest& request);

// The project posting: moves the entry's old amount (OldPostedAmount) off
// card PostedCardNum and its new amount (NewPostedAmount) onto card
// Cards.CurrentCardNum, by the type of the entry `rec`, under
// the lock "PROJ" (waited for a bounded time). WriteEvent looks at the
// cards before it writes anything and refuses the save when one cannot be
// read. A card is found by its number and checked to be the item's card (by
// its ID); one that another card's place holds now, or that is past the end
// of the file, is looked up by its ID. A card the file does not hold at all
// any more gets its posting later, as a posting the drive did not take does
// (below), and the user is told (texts 3166, 3167). Sets
// WriterState.ProjectPosted and
// returns true when done; false, with nothing changed, when the lock could
// not be had.
bool PostProjectTime(const TEventRecord& rec);

// The account posting: moves the entry's amount between the balances of
// the accounts GL1 and GL2 of the entry `rec` under the lock "ACCT" (waited
// for a bounded time). OldPostedAmount is taken off as the caller signed
// it. An account that is not in ACCT.DAF gets no posting. Sets
// WriterState.AccountsPosted and returns true when done; false, with nothing
// changed, when the lock could not be had.
bool PostAccountEntry(const TEventRecord& rec);

// Postings the drive did not take. A card or account write of a posting
// that fails once its item is stored (the drive went away) is not lost: the
// step waits, with the card or account as it was read and as it was being
// written, and every later posting step waits behind it, so that the steps
// are made in their order. MakeWaitingPostings makes them once the drive
// answers (at the next save that posts, and by the main timer): a record
// that holds the step's write already is left as it is, one that holds what
// was read before gets it, and one changed otherwise since (by another
// station, after it broke this station's lock) cannot be told and is named
// to the user. So a posting is made once, never lost or made twice, while
// the program runs.
//
// Tells the user which cards and accounts wait for a posting of the item
// just stored, when any step was left waiting since the last time (text
// 3130). True when told.
bool TellPostingsLeftWaiting();
// How many steps wait.
int PostingsWaiting();
// The cards and accounts the waiting steps are for, each once ("the card ACME, the
// account FEES").
std::string WaitingPostingNames();
// The items whose postings wait, one text each, with the cards and accounts
// they wait for ("\"Fee\" 12/17/26, its posting to the card ACME, the
// account FEES").
std::vector<std::string> WaitingPostingItems();
// Makes the waiting steps when their files answer and their locks are free
// at once (not waited for); stops at the first that still cannot be made. With `tell` the user is told which were made. Returns how many
// still wait.
int MakeWaitingPostings(bool tell);
// Forgets the waiting steps (tests).
void ForgetWaitingPostings();

// Drops from `card` the bills whose period ended on or after `day`: the
// entry was dated into a billed period.
void RollBackBillHistory(TCardRecord& card, int32_t day);

// Before a log entry is dated into a period already billed on the current
// card: asks whether to go on (or, with "/OE", tells that the period is
// closed). True when the user refused or was not allowed to go on.
bool CheckClosedPeriod(int32_t day);

// Two paths name one file (the case of their letters aside).
bool SamePath(std::string_view a, std::string_view b);

// A second data directory is set ("/RD=") and State.InSecondDataDir is off:
// the writes carry the item's home record number.
bool InSecondDirectory();

// "Not saved" with the holder of the busy lock, when one is known (texts
// 1904, 1905).
std::string NotSavedMessage(const std::string& holder);

// Takes a lock that a write needs besides the event lock, waiting a bounded
// time (the event lock is held meanwhile).
bool TakeBounded(std::string_view name, std::string_view purpose);

// Two records of a long note: the second is the first's companion
// (same owner and entry stamp, bill mark '2', not deleted).
bool IsLongNoteCompanion(const TEventRecord& first, const TEventRecord& second);

// ---------------------------------------------------------------------------
// Batches of new items

// What became of an item given to TEventBatch::Append.
enum class TBatchAppend {
  kWritten,    // written with its postings
  kPrivate,    // a private item of others: refused, nothing written
  kLocksBusy,  // the lock of its card ("PROJ") or accounts ("ACCT") could not be had: nothing written
  kFailed,     // a file could not be opened or written (reported)
};

// Many new items (the lines of an import) written with the event lock taken
// once per batch and the four files of each calendar set opened once for it,
// rather than once per item. Each item is written as WriteEvent writes a new
// item (State.NewItem, a schedule item or, in a log batch, a log item): the
// same record bytes at the next record number with its key, quick record and
// index slot, its entry in the recurring-event table, and its postings to its
// project card (Cards.CurrentCardNum, which the caller looks up as for
// WriteEvent) and its accounts. The people of the batch's items are told when
// the batch ends, before the lock is released (NotifyEventsPeople: each
// addressee once, with everything he would have been told item by item).
//
// A recurring item is put into the table as it is written; the caller
// rebuilds the table once when its run is over (RecurringWritten), as
// WriteEvent rebuilds it after each recurring item.
//
// The caller checks each item against the file under the held lock before
// appending it, so that no other station can store the same item in
// between, and ends the batch now and then so that the others get their
// turn at the lock.
class TEventBatch {
 public:
  TEventBatch();
  ~TEventBatch();
  TEventBatch(const TEventBatch&) = delete;
  TEventBatch& operator=(const TEventBatch&) = delete;

  // Takes the event lock, "LOG" for a batch of log items (`log`) or "SCHED",
  // waiting as WriteEvent waits for it. False when it could not be had (the
  // user gave up the wait).
  [[nodiscard]] bool Begin(bool log);
  bool Active() const { return active_; }
  bool Log() const { return log_; }
  // Items written since Begin.
  int Count() const { return count_; }

  // Appends `rec` as a new item to the calendar set of `dafPath` (the
  // schedule, or a month's log in a log batch); `rec` becomes the record as
  // written and `n` its number. After kFailed the set's files are closed, so
  // that the next item measures them anew.
  [[nodiscard]] TBatchAppend Append(std::string_view dafPath, TEventRecord& rec, int32_t& n);

  // Closes the files held open; the next item opens and measures them again
  // (after this copy wrote to them by other routines under the same lock).
  // False when a file did not close cleanly (reported).
  [[nodiscard]] bool CloseFiles();

  // Closes the files, tells the people of the items and releases the lock.
  // False when a file did not close cleanly (reported).
  [[nodiscard]] bool End();

  // A recurring item was written since the batch object was made.
  bool RecurringWritten() const { return recurring_; }

 private:
  struct TSet;
  TSet* OpenSet(std::string_view dafPath);
  [[nodiscard]] bool WriteItem(TSet& set, int32_t n, const TEventRecord& rec);

  std::vector<std::unique_ptr<TSet>> sets_;
  ScopedLocks lock_;
  std::vector<TNoticedEvent> told_;
  std::unordered_set<int32_t> recurNums_;  // record numbers of the recurring table's entries
  bool active_ = false;
  bool log_ = false;
  bool recurring_ = false;
  int count_ = 0;
};

}  // namespace calvenor
