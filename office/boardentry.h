#pragma once
// The lists and checks around the board entry form, as plain routines over
// values and the data directory, so that the form and the tests share them:
//
// - the return-time list of a sign-out (RETURNTM.DAF, or the user's working
//   day in steps of the day partition when the office keeps no such file);
// - the destination list (PLACE<initials>.DAF, then PLACE.DAF) and the
//   default location of a new sign-out (first line of SO<initials>.DAF, else
//   SO.DAF); all of them plain text files the office keeps with any editor,
//   read line by line (each line up to 254 characters), a missing file being
//   no error;
// - destination codes: a destination line may end in "<n>" (back in n
//   minutes from now) or "@t!" (back at time t); a code counts only when
//   something stands between its opening and closing character;
// - the recipients of a message: codes (employee initials or group codes, up
//   to 3 letters or digits, separated by anything else), the all-employees
//   word (the first three characters of text 1419), the recipient list of
//   the record by employee slot with "nul" in position 1 when slot 1 is not
//   a recipient (an all-empty list means every employee);
// - the dial button's number and the record number of a new entry.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Pick lists

// The return times offered for a return on `returnDay`. With RETURNTM.DAF:
// its lines as written; else, when TPersonalConfig.PartitionMinutes is above
// 0, the times from WorkDayBegin while below WorkDayEnd + the partition
// minutes (a plain sum of the hhmm and the minutes), in steps of the
// partition, as FormatTime with colon and AM/PM suffix. When `returnDay` is
// `today`, a time (ParseTime of the line) earlier than the clock now
// (LocalTimeHHMM) is left out; so is a file line that is not a time (it reads
// as 0). Otherwise the list is empty.
std::vector<std::string> ReturnTimeList(int32_t returnDay, int32_t today);

// The destinations of user `user`: every line of PLACE<user>.DAF, then every
// line of PLACE.DAF.
std::vector<std::string> DestinationList(const std::string& user);

// The default location text of a new sign-out by user `user` (with its
// destination code): the first line of SO<user>.DAF when that file exists,
// else of SO.DAF. False when there is none.
bool DefaultLocationText(const std::string& user, std::string& text);

// The fields of a sign-out that a destination's codes set.
struct TDestinationFields {
  std::string Location;    // in: the destination line; out: the location text
  int32_t ReturnDay = 0;   // the return date field's day
  std::string ReturnTime;  // the return time field's text
  int MinutesAhead = 0;    // the minutes code's n (left as it was without one)
};

// Applies the codes of f.Location, on State.Today at the clock now:
// - minutes code "<n>": ReturnDay is set back to `shownReturnDay` (the day
//   the form noted); when n is digits only, the location becomes the trimmed
//   text before "<", MinutesAhead = n and the return is now + n minutes: the
//   time of day it falls on in ReturnTime, ReturnDay moved on by the days it
//   passes midnight;
// - then time code "@t!" on what is left: the location becomes the trimmed
//   text before "@", ReturnTime the time t, and when t is earlier than now
//   and ReturnDay is `today`, ReturnDay becomes tomorrow.
void ApplyDestinationCodes(TDestinationFields& f, int32_t shownReturnDay, int32_t today);

// ---------------------------------------------------------------------------
// Recipients

// The first three characters of text 1419: the word that addresses everybody.
std::string AllEmployeesWord();

// The recipients of an existing message as the form shows them: the entries
// of its list other than empty and "nul", joined with ","; the all-employees
// word when none is left.
std::string RecipientText(const TBoardRecord& rec);

// The lines of the employee and group pick lists, in slot order: for each
// configured employee initials + ": " + name (cut to 25), then for each group
// code + ": " + its first member, "," + each of members 2 to 4 that is given,
// and "..." (cut to 120). The recipients' list adds text 1419 in full at the
// end (`withAllEmployees`).
std::vector<std::string> RecipientPickLines(bool withAllEmployees);

enum class TRecipientCheck {
  kOk,
  kUnknownCode,   // a code matches no employee and no group
  kEmailAddress,  // the text is an e-mail address; messages go to employees only
};

// Reads `text` (upper-cased and trimmed in place) into rec.Recipients, all 50
// positions cleared first. The all-employees word anywhere leaves the list
// empty. Otherwise each code puts the initials of every employee it names
// (itself, or the members of the group it is) at that employee's slot, and
// an empty position 1 becomes "nul". A code that matches nothing stops the
// scan (`badCode` = it); positions filled before it stay.
TRecipientCheck ParseRecipients(std::string& text, TBoardRecord& rec, std::string& badCode);

// ParseRecipients with the user told of a refused text: text 215 with the
// code, or text 2400 for an e-mail address. True when the text is accepted.
bool CheckRecipientList(std::string& text, TBoardRecord& rec);

// ---------------------------------------------------------------------------
// Dial button and record number

// The phone number of the location lines: the first line (in turn) whose
// number (ExtractPhone) has at least MinDialDigits digits, else what the last
// line gave. `visible` is set when that number has MinDialDigits digits. The
// button's hint is text 1377 + " " + the number.
std::string DialNumberOf(const std::vector<std::string>& locationLines, bool& visible);

struct TNewBoardRecord {
  int32_t RecNum = 0;
  bool ReusesDeleted = false;  // the number is that of a message its sender deleted
};

// The record number of a new entry in `files`: on the in/out board the
// user's own slot `userSlot`; on the message board the first record whose
// index flags have bit 0 (deleted by its sender), else the end of the file
// (0 when it cannot be read). Changes nothing on disk.
TNewBoardRecord NewBoardRecordNumber(const TBoardFiles& files, int userSlot);

// As NewBoardRecordNumber, for the save itself under the board's lock: a
// reused message number's old body (<n>.DA0) is deleted before the new one
// is written.
TNewBoardRecord TakeBoardRecordNumber(const TBoardFiles& files, int userSlot);

// ---------------------------------------------------------------------------
// Reply, forward and a reader's mark

// The subject of a reply: a subject ending in "{n}" (its "{" among the last
// five characters) gets n + 1; one not ending in "}" gets its first 48
// characters + " {1}"; any other stays. A count that is not a number is
// pointed out (text 403) and the subject stays.
std::string ReplySubject(const std::string& subject);

// The body a reply or forward of `rec` starts with: the heading (text 1436,
// the message's date and time; for a reply text 1438 and 1439, for a
// forward the sender's name, text 1439, text 1446 and `recipients`), then the
// quoted text between "<<" and ">>" lines. The quote is handed over as it
// stands; no system clipboard is involved. An empty quote of a reply gives
// an empty body.
std::string QuotedBody(const TBoardRecord& rec, bool forward, std::string_view recipients, std::string_view quote);

// A reader's save of message n (not the sender's): under the board's lock
// the record is read afresh and only the reader's ReadStatus entry (`slot`,
// 1 read, + 2 hidden) and, when not yet set, the first-read time and day
// change; the message's text, body, status and other readers' marks stay as
// the file has them. False when the lock was not had or the record could not
// be read or written.
bool SaveReaderMark(const TBoardFiles& files, int32_t n, int slot, bool read, bool hide);

// A time of a board entry as its form shows it.
std::string BoardTimeText(int hhmm);

}  // namespace calvenor
