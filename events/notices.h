#pragma once
// Notices to other users. The copies of the program never talk to each
// other directly: when a user writes an event that concerns other employees,
// NotifyEventPeople leaves word for them in two small files per addressee in
// the data directory, which the addressee's copy reads from its main timer.
//
//   TIMER.<initials>  the signal file: one 11-byte record (TUserSignalRecord),
//                     a short string of at most 10 characters holding the
//                     decimal day number of the first writer's event and
//                     signal letters, each at most once:
//                       A  an event or alarm of this user changed
//                       R  a recurring event changed
//                       M  a message waits on the office board
//                       B  the board's announcement changed
//   NTFY.<initials>   the notice file: four text lines per notice of a new
//                     or changed event (begin day, begin time, owner, record
//                     number), appended in the order written.
//
// Both files are written in a fixed machine form whatever the writer's date
// and time style: the day as a day number, the time as 24-hour hhmm, so that
// a reader with another style reads them right. Readers also accept notices
// written with a date and time text.
//
// A reader claims its file by renaming it to a name of its own and then reads
// that copy, so a letter or notice written meanwhile goes into a new file and
// is read on the next claim, never lost. Writers of a signal file rewrite it
// whole (the old letters kept); both files are written under the lock
// "NTFY" + initials, the notice file also read under it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/calfiles.h"
#include "platform/files.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// The signal file

struct TUserSignalRecord {
  static constexpr size_t kSize = 11;
  ShortString<10> Text;  // day digits, then letters

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Text", self.Text);
  }
};

inline constexpr char kSignalAlarms = 'A';
inline constexpr char kSignalRecurring = 'R';
inline constexpr char kSignalMessage = 'M';
inline constexpr char kSignalBoard = 'B';

// What a signal record says.
struct TUserSignal {
  int32_t Day = 0;      // the day number at its start; 0 when it has none
  std::string Letters;  // the known letters it holds, in their order, each once
  bool Has(char letter) const { return Letters.find(letter) != std::string::npos; }
};

// Reads a record leniently: leading digits (at most five) are the day; of the
// rest only the letters A, R, M and B count (other bytes of a damaged file
// are ignored).
TUserSignal ParseUserSignal(std::string_view text);
// The record text: the day's digits (none for day 0) and the letters, cut to
// 10 characters.
std::string UserSignalText(const TUserSignal& signal);

// DataDir/TIMER.<initials>; empty when the initials are not a safe name.
std::string UserSignalPath(std::string_view initials);

// Adds letters to the addressee's signal file: the file's record is kept
// (with its day) when there is one, otherwise a new record starts with `day`;
// letters already there are not added again. A file that holds nothing
// readable is replaced by a clean record. The file is replaced whole, never
// left half written. True when the file holds the letters afterwards.
bool AddUserSignal(std::string_view initials, int32_t day, std::string_view letters);

// The reader's side: takes the user's signal file for itself (renamed to a
// private name), reads it and removes the copy. `found` tells whether there
// was a file; a file that holds nothing readable gives an empty signal.
bool ClaimUserSignal(std::string_view initials, TUserSignal& signal, bool& found);

// ---------------------------------------------------------------------------
// The notice file

struct TUserNotice {
  int32_t BeginDate = 0;  // day number
  int32_t BeginTime = 0;  // hhmm, 0 = none
  std::string Owner;      // initials of the event's owner
  int32_t RecNum = 0;     // the event's record number
};

// DataDir/NTFY.<initials>; empty when the initials are not a safe name.
std::string UserNoticePath(std::string_view initials);

// The four lines of a notice as written: the day number, the time as four
// digits of 24-hour hhmm (an empty line for no time), the owner and the
// record number, each ended by CR LF.
std::string UserNoticeText(const TUserNotice& notice);

// Reads the notices of a file's contents in groups of four lines. A first
// line of digits only is a day number, any other a date text (ParseDate); a
// second line of digits only is 24-hour hhmm, any other a time text
// (ParseTime). A group with a record number that is not a whole number above
// 0, and an incomplete group at the end, are left out.
std::vector<TUserNotice> ParseUserNotices(std::string_view contents);

// Appends a notice to the addressee's notice file under the lock "NTFY" +
// initials (purpose "SEWC3"), waiting a bounded time for it. False when the
// lock could not be had or the file not written (the notice is then not
// written at all, never half).
[[nodiscard]] bool AppendUserNotice(std::string_view initials, const TUserNotice& notice);

// The reader's side: under the lock "NTFY" + initials the notice file is
// renamed to a private name; the copy is then read and removed. False when
// the lock could not be had (the file stays for the next claim).
bool ClaimUserNotices(std::string_view initials, std::vector<TUserNotice>& notices);

// ---------------------------------------------------------------------------
// Telling the people of an event

// Set by the editor while the item it shows was changed by the user.
extern bool EventChanged;

// What decides who is told about an event besides its people.
struct TAddresseeRules {
  std::string User;                           // the user's initials: never told
  bool Everybody = false;                     // Switches.NotifyAllPeople
  std::string NotifyList;                     // Paths.NotifyList
  std::array<ShortString<3>, 50> Employees;   // the configuration's EmployeeInitials
};

// Who is told about the event `rec`: every employee of the office when the
// event lists nobody or `Everybody` is set, otherwise the event's people and
// the employees named in the notify list (initials as whole tokens); never
// the user himself, nobody twice, and only initials that can name a file. In
// the order of the employee table, or of the event's people and then the
// table.
std::vector<std::string> EventAddressees(const TEventRecord& rec, const TAddresseeRules& rules);

// What a round of notices could not leave for its addressees because a file
// of theirs (the signal file, the notice file or its lock file) could not be
// written: the drive full or gone, a file this user may not write. The
// events themselves are stored. A notice lock that is only busy is no
// failure: its notices wait in the queue of pending notices.
struct TUnsentNotices {
  struct TSignal {
    std::string To;
    int32_t Day = 0;
    std::string Letters;
  };
  std::vector<TSignal> Signals;        // signal letters not written
  std::vector<std::string> NoticesTo;  // addressees whose notices wait in the queue for that reason
  platform::IoStatus Cause;            // the first failure
  bool Empty() const { return Signals.empty() && NoticesTo.empty(); }
  // The addressees of both, in order, each once.
  std::vector<std::string> Addressees() const;
  void Merge(const TUnsentNotices& other);
};

// Tells the addressees about the event in EventRec (record number
// `recNum`): on a shared data directory, when NotifyPeople or
// NotifyUnconditional is set. Each addressee's signal file gains "A", and
// "R" for a recurring event (when NotifyPeople is set); a notice is appended
// for an addressee who is one of the event's people (an event listing nobody
// concerns everybody) when NotifyUnconditional is set, the item is not a log
// item and it is new (State.NewItem) or changed (EventChanged). A notice whose
// lock or file cannot be had is kept in this copy's queue of pending notices
// and written by a later FlushPendingNotices, never dropped. Nothing is
// reported here: the caller passes what could not be written to
// TellUnsentNotices once it has released its locks.
[[nodiscard]] TUnsentNotices NotifyEventPeople(const TEventRecord& rec, int32_t recNum);

// One event of several written at once (a batch of an import), as
// NotifyEventPeople sees it: the record as written, its number, and whether
// a notice goes with the signal (a new schedule item with
// NotifyUnconditional set).
struct TNoticedEvent {
  TEventRecord Rec;
  int32_t RecNum = 0;
  bool Notice = false;
};

// Tells the addressees about several events written at once: each addressee
// gets what NotifyEventPeople would leave for each of the events in turn
// (the same signal letters, with the first event's day when his signal file
// starts anew, and the same notices in the same order), but his signal file
// is written once and his notices appended in one write under one take of
// his lock. Notices that cannot be written are queued as NotifyEventPeople
// queues them.
[[nodiscard]] TUnsentNotices NotifyEventsPeople(const std::vector<TNoticedEvent>& events);

// Tells the user that what was written is saved and that only the notice to
// the addressees of `unsent` could not be sent, and why (texts 3181-3183);
// "Send again" writes those signals and pending notices again (never the
// events), and what still fails is told again. Shows nothing when `unsent`
// is empty.
void TellUnsentNotices(TUnsentNotices unsent);

// Writes the notices still pending in this copy (their lock was busy when they
// were made), each with a short wait for its lock; those that still cannot be
// written stay queued. Called before each new round of notices and from the
// main timer. Returns how many are still pending.
size_t FlushPendingNotices();
size_t PendingNoticeCount();

}  // namespace calvenor
