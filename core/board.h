#pragma once
// The office board's record files, as far as the core needs them: the
// layouts of the board record and of its index entry, and the sign-out of
// everybody at the first start of a day.
//
// Three record files share one layout: MESSAGE.DAF (messages), MESSARC.DAF
// (the message archive) and LOCATE.DAF (the in/out board), each with a twin
// index (.DAI) of 3-byte entries, entry n describing record n. Record n of
// LOCATE.DAF belongs to employee slot n (1..50); record 0 is no entry.
//
// Index entry of the in/out board:
//   Day    the record's expected return day (0 = none given)
//   Flags  bit 0 (value 1) the employee is in; bit 1 (value 2) the employee
//          has not signed in since the first start of the day
//
// The in/out board is written under the lock "LOCATELK".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// TBoardRecord: a message, an archived message or an in/out entry (512 bytes).

struct TBoardRecord {
  static constexpr size_t kSize = 512;

  ShortString<3> Initials;                     // sender; in/out: the employee of the slot
  std::array<ShortString<3>, 50> Recipients;   // message recipients by employee slot; in/out: unused
  Bytes<9> Reserved204;
  ShortString<60> Text;                        // subject; in/out: location or status
  int16_t Day = 0;                             // day sent; in/out: day the employee went out
  int16_t ReturnDay = 0;                       // in/out: expected return day, 0 = none
  int16_t Time = 0;                            // hhmm sent; in/out: time the employee went out
  int16_t ReturnTime = 0;                      // in/out: expected return time, 2900 = none
  uint8_t Status = 0;                          // message: 1 deleted; in/out: 1 in, 0 out
  std::array<uint8_t, 51> ReadStatus{};        // message: per employee slot 0 unread, 1 read, +2 hidden
  ShortString<3> EnteredBy;                    // who actually entered the record
  int16_t FirstReadTime = 0;                   // message: first read by another user, hhmm
  int16_t FirstReadDay = 0;                    // message: day of that first read
  int32_t WorkClockSeconds = 0;                // in/out: work clock start, seconds since midnight
  int32_t WorkClockDay = 0;                    // in/out: day the work clock started
  int32_t WorkClockRecord = 0;                 // in/out: the running work-clock entry in the month's log
  Bytes<158> Reserved354;

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Initials", self.Initials);
    v(4, "Recipients", self.Recipients);
    v(204, "Reserved204", self.Reserved204);
    v(213, "Text", self.Text);
    v(274, "Day", self.Day);
    v(276, "ReturnDay", self.ReturnDay);
    v(278, "Time", self.Time);
    v(280, "ReturnTime", self.ReturnTime);
    v(282, "Status", self.Status);
    v(283, "ReadStatus", self.ReadStatus);
    v(334, "EnteredBy", self.EnteredBy);
    v(338, "FirstReadTime", self.FirstReadTime);
    v(340, "FirstReadDay", self.FirstReadDay);
    v(342, "WorkClockSeconds", self.WorkClockSeconds);
    v(346, "WorkClockDay", self.WorkClockDay);
    v(350, "WorkClockRecord", self.WorkClockRecord);
    v(354, "Reserved354", self.Reserved354);
  }
};

// ---------------------------------------------------------------------------
// TBoardIndexRecord: entry n of a board .DAI (3 bytes).

struct TBoardIndexRecord {
  static constexpr size_t kSize = 3;

  int16_t Day = 0;    // messages: the day sent; in/out: the expected return day
  uint8_t Flags = 0;  // see the top

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "Day", self.Day);
    v(2, "Flags", self.Flags);
  }
};

inline constexpr uint8_t kBoardFlagIn = 1;          // in/out: the employee is in (messages: deleted)
inline constexpr uint8_t kBoardFlagNotSignedIn = 2;  // in/out: not signed in since the day's first start

// The in/out board's files and lock.
inline constexpr std::string_view kInOutBoardFile = "LOCATE.DAF";
inline constexpr std::string_view kInOutBoardIndexFile = "LOCATE.DAI";
inline constexpr std::string_view kInOutBoardLock = "LOCATELK";

// <DataDir>/LOCATE.DAI, found in whatever case it has on disk.
std::string InOutBoardIndexPath();

// ---------------------------------------------------------------------------
// The board files, records by argument
//
// Every routine opens and closes its file around the one operation; no
// handle stays open between operations. Callers that change a record hold
// the board's lock ("LOCATELK" for the in/out board, "MEMOLK" for messages)
// around the read-change-write.

inline constexpr std::string_view kMessageBoardLock = "MEMOLK";
inline constexpr std::string_view kInOutLogLock = "SOLOG";
inline constexpr std::string_view kBoardMemoLock = "SOMEMO";

enum class TBoardKind { kMessages, kArchive, kInOut };

// One record file with its index companion.
struct TBoardFiles {
  TBoardKind Kind = TBoardKind::kMessages;
  std::string Daf;  // <DataDir>/MESSAGE.DAF, MESSARC.DAF or LOCATE.DAF
  std::string Dai;  // its .DAI
  bool InOut() const { return Kind == TBoardKind::kInOut; }
};

// The pair of a board in the data directory, found in any case (named upper
// case when missing).
TBoardFiles BoardFiles(TBoardKind kind);
// The pair the board shows: the in/out board (inOut), else the archive while
// archiveView is set, else the message board.
TBoardFiles SelectBoardFiles(bool inOut, bool archiveView);
// The lock of a board: "LOCATELK" for the in/out board, else "MEMOLK".
std::string_view BoardLockOf(const TBoardFiles& files);

// The text file of record n: <BulletinDir>/<n>.DA0 (message body), .DA1
// (in/out note) or .DA2 (archived body); `which` is 0, 1 or 2.
std::string BoardTextPath(int32_t n, int which);
// Reads a body or note file as lines (CR LF or LF); false when missing.
[[nodiscard]] bool ReadBoardText(int32_t n, int which, std::vector<std::string>& lines);
// Writes the lines as the whole file, CR LF after each, replacing it whole;
// a failure is reported ("WBT-" and `which`) and returns false.
[[nodiscard]] bool WriteBoardText(int32_t n, int which, const std::vector<std::string>& lines);
// Removes the file; a failure is reported ("DBT-" and `which`).
void DeleteBoardText(int32_t n, int which);

// Whole records of the .DAF and whole entries of the .DAI. A missing file
// has 0; -1 when the size cannot be read.
int32_t BoardRecordCount(const TBoardFiles& files);
int32_t BoardIndexCount(const TBoardFiles& files);

// The state of a pair on disk: both files a whole number of records long,
// one of them missing, one of them structurally invalid (not a whole number
// of records, not a plain file), or not to be looked at now (the system
// refused to tell: a network share gone for a moment, a path it cannot
// follow). Only a missing or invalid pair may be made anew.
enum class TBoardPairState { kSound, kMissing, kBroken, kUnknown };
TBoardPairState BoardPairState(const TBoardFiles& files);

enum class TBoardRead {
  kOk,
  kNotFound,  // n lies past the end of the file (or the file is missing)
  kError,     // the file exists but could not be read (reported)
};

// Record n into `rec`. Past the end, `rec` is cleared and kNotFound comes
// back, so that no caller takes the record it held before for record n.
// A failure is reported with "RBR-" + tag + " " + (count - 1) + "," + n.
[[nodiscard]] TBoardRead ReadBoardRecord(const TBoardFiles& files, int32_t n, TBoardRecord& rec, std::string_view tag);
// Index entry n into `entry` (cleared past the end).
[[nodiscard]] TBoardRead ReadBoardIndexEntry(const TBoardFiles& files, int32_t n, TBoardIndexRecord& entry);

// The index entry a record gets: the day sent (messages) or the return day
// (in/out board); the flags are the record's Status, or `flagsOverride`
// when that is 0 or more (a write that keeps the not-signed-in flag).
TBoardIndexRecord BoardIndexEntryOf(const TBoardFiles& files, const TBoardRecord& rec, int flagsOverride);

// Writes `rec` as record n of the .DAF and its index entry as entry n of the
// .DAI. A missing file is created; a file shorter than n records is padded
// with cleared records (entries) so that the record lands at n. A file that
// exists but cannot be opened is tried again ten times a second apart with a
// beep; then the user is told (texts 1901-1903), State.FatalStop is set and
// nothing is written. Other failures are reported ("WBR-1-"/"WBR-2-" + tag).
// True when both the record and its entry were written.
[[nodiscard]] bool WriteBoardRecord(const TBoardFiles& files, int32_t n, const TBoardRecord& rec, int flagsOverride,
                      std::string_view tag);
// Record n of a board and its index entry as the files hold them before a
// save, with the files' lengths: a save that cannot be finished puts them
// back, so that a failed save leaves the board as it was.
struct TBoardEntryBefore {
  int64_t DafLength = -1, DaiLength = -1;  // -1: the file is missing
  std::vector<uint8_t> Record, Entry;      // empty: n lies past the end
};
// Reads them; false when a file could not be looked at or read (reported,
// "KBE-").
[[nodiscard]] bool KeepBoardEntry(const TBoardFiles& files, int32_t n, TBoardEntryBefore& before);
// Writes them back and gives each file its length again (a file that was
// missing is removed); false when that failed (reported, "PBE-").
[[nodiscard]] bool PutBackBoardEntry(const TBoardFiles& files, int32_t n, const TBoardEntryBefore& before);
// Writes only index entry n (padding as above).
[[nodiscard]] bool WriteBoardIndexEntry(const TBoardFiles& files, int32_t n, const TBoardIndexRecord& entry, std::string_view tag);

// Files message n (its record `rec`, already marked deleted in the message
// board) into the archive when `autoArchive` is set: appended to MESSARC
// as a live, unread message (flags 0) with its body copied to <m>.DA2; the
// body <n>.DA0 is deleted in every case. Returns the archive record number,
// or -1 when nothing was archived.
int32_t ArchiveMessages(int32_t n, const TBoardRecord& rec, bool autoArchive);

// ---------------------------------------------------------------------------
// The in/out log: INOUT.DAF (one for all, TMainConfig.InOutLogSingle) or
// INOUT<initials>.DAF of the entry's employee, text lines appended.

std::string InOutLogPath(std::string_view employeeInitials);

// The short line: today's date right in 9, the time now right in 7, the
// employee's initials right in 5, four blanks, text 1486 (kind 'I') or 1487
// (any other kind); when the acting user is not the employee,
// " (" text 1488 " " actor ")". Without the line end.
std::string InOutLogShortLine(char kind, const TBoardRecord& rec, int32_t today, int hhmm, std::string_view actor);
// The long line of a sign-out saved in the entry form: the record's day and
// time, initials, text 1487, text 1392 ": " and the return date and time cut
// or padded to 17; " (" text 1447 " " EnteredBy ")" when EnteredBy is not the
// employee; then each note line on a line of its own behind four blanks.
// Lines joined with CR LF, the last without.
std::string InOutLogLongText(const TBoardRecord& rec, const std::vector<std::string>& noteLines);

// Appends `text` and CR LF to the employee's in/out log under the lock
// "SOLOG" while TMainConfig.InOutLog is set. False when it failed: the lock
// file or the line could not be written (reported, the write as
// "BBSSI-LOG"). True when written, and when no line is due: logging off, or
// the lock given up by the user while another station holds it.
// A line whose write failed is taken back (the log cut to its length
// before); when that fails too, `takeBackAt` (when given) gets that length,
// else -1.
[[nodiscard]] bool AppendInOutLog(std::string_view employeeInitials, std::string_view text,
                                  int64_t* takeBackAt = nullptr);
// Takes back the line `text` appended behind `length` bytes of the
// employee's log, when the log ends with it there (a take-back that failed
// before); false when the log could not be cut (reported).
[[nodiscard]] bool TakeBackInOutLogLine(std::string_view employeeInitials, int64_t length, std::string_view text);
// The short line for the employee of `rec`, acted by the signed-in user.
[[nodiscard]] bool WriteInOutLogLine(char kind, const TBoardRecord& rec);

// ---------------------------------------------------------------------------
// Matching

// True when the first recipient is empty (a message to all) or one of the
// 50 recipients equals `initials` exactly.
bool IsBoardRecipient(const TBoardRecord& rec, std::string_view initials);
// True when `search` (upper case) occurs in the upper-cased subject; else in
// the initials, date and time joined; else in a line of the record's body
// (<n>.DA2 in the archive view, else <n>.DA0). An empty search matches.
bool BoardEntryMatches(const TBoardRecord& rec, int32_t n, std::string_view search, bool archiveView);

// Marks every in/out entry of an earlier day as not signed in today: under
// the lock "LOCATELK" (purpose "SAO"; the lock's name also goes into
// WorkstationInfo.BoardLockName), every entry from 1 on whose Day lies
// before State.Today and whose flags lack kBoardFlagNotSignedIn gets it,
// written back in place, and (with verbose tracing) a trace line. Nothing
// happens when the lock is not had or the board has no index yet. Returns
// how many entries were marked.
int SignAllOut();

}  // namespace calvenor
