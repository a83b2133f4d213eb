#pragma once
// Calendar file sets: the schedule (SCHED.*) and the monthly logs
// (<MMM><YY>LOG.*). A set is four files with one base name, addressed by the
// path of its .DAF; the companions replace the last three characters:
//
//   .DAF  1024-byte event records (TEventRecord). Record 0 is the header
//         (a cleared record holding the day the set was made); events are
//         records 1 and up. Record count = file size / 1024.
//   .DAI  16384-byte index blocks (TCalIndexRecord): start day, span and
//         reminder lead of 4096 records per block.
//   .DAE  13-byte keys (TCalKeyEntry): the ProjectNum of record n.
//   .DAQ  151-byte quick records (TQuickRecord): what a screen needs to draw
//         record n.
//
// Record n of each file belongs to the same event. Records are never removed:
// a deleted item keeps its number with Deleted = 1 until the set is rebuilt.
//
// Writers hold the set's lock ("SCHED", or "LOG" for a monthly log) around
// every write; readers take no lock. Single reads open and close the files;
// scans use CalSetReader (or HoldCalFilesOpen), which opens a set once and
// reads it in large pieces.
//
// Every routine returns the I/O status of what it did and reports a failure
// through ReportIOError with a location made of a fixed prefix and the
// caller's tag ("RCR-", "WCR-", "WQR-", "WCIF-" ...).
//
// Records go in and out by argument (ReadCalRecordInto, WriteCalRecordFrom,
// ReadRecordAt, WriteRecordAt ...), leaving the shared buffers alone. The
// forms that keep the record they show in Records.EventRec (and the index
// block in Records.CalIndexRec) use the buffer forms (ReadCalRecord,
// WriteCalRecord ...), which are thin wrappers over these.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "platform/files.h"

namespace calvenor {

using platform::IoStatus;

// ---------------------------------------------------------------------------
// Sizes and limits

inline constexpr int kCalRecordSize = 1024;
inline constexpr int IndexBlockSize = 16384;  // bytes of one index block
inline constexpr int kIndexSlots = 4096;      // records per index block
inline constexpr int kMaxIndexBlocks = 256;   // block numbers 0..255
// The highest record number a set can hold: its index slot lies in the last
// block. Writes beyond it are refused.
inline constexpr int32_t kMaxCalRecordNum = int32_t(kIndexSlots) * kMaxIndexBlocks;  // 1,048,576
// The record-end marker: a record that carries it was written whole.
inline constexpr std::string_view kEventEndMarker = "*ZUV7837*";

// ---------------------------------------------------------------------------
// TEventRecord: an event of the schedule or an item of a monthly log.

struct TEventRecord {
  static constexpr size_t kSize = 1024;

  int16_t BeginDate = 0;   // first day; of a recurring event the first day of its range
  int16_t EndDate = 0;     // last day (= BeginDate for a one-day item)
  uint8_t Deleted = 0;     // 1 = deleted; every scan skips it
  ShortString<12> ProjectNum;  // linked project card; also the key copied to the .DAE
  char EventType = 0;      // first letter of the type's name
  ShortString<3> Owner;    // initials of the user who made the item
  uint8_t IsPrivate = 0;
  int16_t BeginTime = 0;   // hhmm, 0 = no time
  int16_t EndTime = 0;     // hhmm, 0 = none, 2400 allowed
  std::array<ShortString<3>, 15> Employees;  // initials of the item's people; all empty = everybody
  std::array<ShortString<41>, 16> Description;  // line 1 is the subject shown in lists
  int16_t EntryDate = 0;   // day the item was entered
  int16_t EntryTime = 0;   // hhmm
  uint8_t AutoCharge = 0;  // a retainer charge written by the billing run
  Real48 Tax;
  Real48 TaxRate;          // percent
  Real48 ProjectAmount;    // balance of the linked card when the item was saved
  int32_t InvoiceNum = 0;
  int32_t JobNum = 0;
  uint8_t JobFlag = 0;
  uint8_t OfflineChanged = 0;  // changed while the station worked on its offline copy
  char ColorLetter = 0;        // 'A'..'P' overriding the type colour, 0 = none
  uint8_t ChequeCleared = 0;
  uint8_t TimeSlipFlag = 0;    // made by the time-slip stopwatch
  uint8_t Locked = 0;          // only the owner may change the item
  Bytes<5> Reserved797;
  Real48 Amount;
  int16_t CarriedFromDate = 0;  // first day of an item carried forward day by day
  int16_t AlarmTime = 0;        // hhmm, 0 = none
  char Priority = 0;            // priority letter, 'z' = none
  ShortString<3> PlanStep;      // step number of the plan line that wrote the item
  ShortString<8> PlanName;      // attached plan or template
  ShortString<12> Category;
  int16_t RemindDate = 0;       // first day shown as a reminder, 0 = none
  Bytes<4> Reserved841;
  int32_t HomeRecNum = 0;       // record number in the main data directory's file
  uint8_t Recurring = 0;        // 1 = recurring event (the repeat rule follows)
  uint8_t Holiday = 0;          // marks a holiday
  uint8_t SkipWeekends = 0;     // Saturday moves to Friday, Sunday to Monday
  uint8_t RecurDay = 0;         // day of the month 1..31, 32 = last day, 0 = none
  uint8_t RecurMonth = 0;       // month 1..12, 0 = every month
  uint8_t EveryMonths = 0;      // every N months, 0 = off
  uint8_t DaysInEvent = 0;      // days each occurrence lasts
  int16_t EveryDays = 0;        // every N days from BeginDate, 0 = off
  std::array<uint8_t, 7> WeekdayUsed{};  // 1 = slot used; slot 1 = Monday .. 7 = Sunday
  std::array<int8_t, 7> WeekdayCode{};   // code of each weekday slot, 9 = not used
  Bytes<2> Reserved872;                  // travels with the quick record
  std::array<int16_t, 15> ExceptionDates{};  // days a recurring event does not occur, 0 = empty
  ShortString<25> Payee;        // payee; in a zipped log copy, the link to the calendar item
  char BillMark = 0;            // '-' = still to bill
  ShortString<1> GL1Sign;       // "+" or "-"
  ShortString<1> GL2Sign;
  int16_t SnoozeDate = 0;       // snoozed alarm of a recurring item
  int16_t SnoozeTime = 0;
  int32_t CheckNum = 0;         // cheque number
  ShortString<3> RespEmployee;  // responsible employee of the linked card
  ShortString<3> GroupCode;     // group the people were expanded from, empty = none
  Real48 Advance;
  Real48 HoursAmount;           // hours times rate
  Real48 Rate;
  Real48 Hours;
  uint8_t DragForwardArmed = 0;
  uint8_t Billed = 0;
  uint8_t DragForward = 0;      // carried forward to today while not done
  uint8_t ItemFlags = 0;        // bit 0 highlight, bit 1 completed, bit 2 zipped to the log
  ShortString<12> GL1;          // first ledger account
  ShortString<12> GL2;          // second ledger account
  uint8_t SuppressOnBills = 0;
  ShortString<8> Glyph;         // picture name without ".BMP"
  std::array<char, 9> EndMarker{};  // "*ZUV7837*", no length byte

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "BeginDate", self.BeginDate);
    v(2, "EndDate", self.EndDate);
    v(4, "Deleted", self.Deleted);
    v(5, "ProjectNum", self.ProjectNum);
    v(18, "EventType", self.EventType);
    v(19, "Owner", self.Owner);
    v(23, "IsPrivate", self.IsPrivate);
    v(24, "BeginTime", self.BeginTime);
    v(26, "EndTime", self.EndTime);
    v(28, "Employees", self.Employees);
    v(88, "Description", self.Description);
    v(760, "EntryDate", self.EntryDate);
    v(762, "EntryTime", self.EntryTime);
    v(764, "AutoCharge", self.AutoCharge);
    v(765, "Tax", self.Tax);
    v(771, "TaxRate", self.TaxRate);
    v(777, "ProjectAmount", self.ProjectAmount);
    v(783, "InvoiceNum", self.InvoiceNum);
    v(787, "JobNum", self.JobNum);
    v(791, "JobFlag", self.JobFlag);
    v(792, "OfflineChanged", self.OfflineChanged);
    v(793, "ColorLetter", self.ColorLetter);
    v(794, "ChequeCleared", self.ChequeCleared);
    v(795, "TimeSlipFlag", self.TimeSlipFlag);
    v(796, "Locked", self.Locked);
    v(797, "Reserved797", self.Reserved797);
    v(802, "Amount", self.Amount);
    v(808, "CarriedFromDate", self.CarriedFromDate);
    v(810, "AlarmTime", self.AlarmTime);
    v(812, "Priority", self.Priority);
    v(813, "PlanStep", self.PlanStep);
    v(817, "PlanName", self.PlanName);
    v(826, "Category", self.Category);
    v(839, "RemindDate", self.RemindDate);
    v(841, "Reserved841", self.Reserved841);
    v(845, "HomeRecNum", self.HomeRecNum);
    v(849, "Recurring", self.Recurring);
    v(850, "Holiday", self.Holiday);
    v(851, "SkipWeekends", self.SkipWeekends);
    v(852, "RecurDay", self.RecurDay);
    v(853, "RecurMonth", self.RecurMonth);
    v(854, "EveryMonths", self.EveryMonths);
    v(855, "DaysInEvent", self.DaysInEvent);
    v(856, "EveryDays", self.EveryDays);
    v(858, "WeekdayUsed", self.WeekdayUsed);
    v(865, "WeekdayCode", self.WeekdayCode);
    v(872, "Reserved872", self.Reserved872);
    v(874, "ExceptionDates", self.ExceptionDates);
    v(904, "Payee", self.Payee);
    v(930, "BillMark", self.BillMark);
    v(931, "GL1Sign", self.GL1Sign);
    v(933, "GL2Sign", self.GL2Sign);
    v(935, "SnoozeDate", self.SnoozeDate);
    v(937, "SnoozeTime", self.SnoozeTime);
    v(939, "CheckNum", self.CheckNum);
    v(943, "RespEmployee", self.RespEmployee);
    v(947, "GroupCode", self.GroupCode);
    v(951, "Advance", self.Advance);
    v(957, "HoursAmount", self.HoursAmount);
    v(963, "Rate", self.Rate);
    v(969, "Hours", self.Hours);
    v(975, "DragForwardArmed", self.DragForwardArmed);
    v(976, "Billed", self.Billed);
    v(977, "DragForward", self.DragForward);
    v(978, "ItemFlags", self.ItemFlags);
    v(979, "GL1", self.GL1);
    v(992, "GL2", self.GL2);
    v(1005, "SuppressOnBills", self.SuppressOnBills);
    v(1006, "Glyph", self.Glyph);
    v(1015, "EndMarker", self.EndMarker);
  }
};

// ---------------------------------------------------------------------------
// TCalIndexRecord: one block of a .DAI. Record n (n >= 1) lies in block
// (n - 1) div 4096 at slot (n - 1) mod 4096 (counted from 0); block b starts
// at byte 16384 b of the file.

struct TCalIndexRecord {
  static constexpr size_t kSize = 16384;

  // BeginDate of the record, negated when it is recurring; 0 = no record.
  std::array<int16_t, kIndexSlots> StartDays{};
  // EndDate - BeginDate, cut to 0..255: 255 means "255 days or more", so a
  // scan that meets it confirms the end from the record.
  std::array<uint8_t, kIndexSlots> Spans{};
  // BeginDate - RemindDate, at most 255; 0 = no reminder.
  std::array<uint8_t, kIndexSlots> RemindLeads{};

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "StartDays", self.StartDays);
    v(8192, "Spans", self.Spans);
    v(12288, "RemindLeads", self.RemindLeads);
  }
};

// TCalKeyEntry: entry n of a .DAE, the ProjectNum of record n (empty for
// record 0 and for filler entries).
struct TCalKeyEntry {
  static constexpr size_t kSize = 13;
  ShortString<12> ProjectNum;

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "ProjectNum", self.ProjectNum);
  }
};

// TQuickRecord: entry n of a .DAQ, a copy of the fields of record n that a
// screen needs to draw the item.
struct TQuickRecord {
  static constexpr size_t kSize = 151;

  int16_t BeginDate = 0;
  int16_t EndDate = 0;
  uint8_t Deleted = 0;
  ShortString<12> ProjectNum;
  char EventType = 0;
  uint8_t IsPrivate = 0;
  int16_t BeginTime = 0;
  int16_t EndTime = 0;
  std::array<ShortString<3>, 15> Employees;
  Real48 Amount;
  int16_t RemindDate = 0;
  uint8_t Recurring = 0;
  uint8_t Holiday = 0;
  uint8_t SkipWeekends = 0;
  uint8_t RecurDay = 0;
  uint8_t RecurMonth = 0;
  uint8_t EveryMonths = 0;
  uint8_t DaysInEvent = 0;
  int16_t EveryDays = 0;
  std::array<uint8_t, 7> WeekdayUsed{};
  std::array<int8_t, 7> WeekdayCode{};
  Bytes<2> Reserved872;
  std::array<int16_t, 15> ExceptionDates{};
  ShortString<3> GroupCode;

  template <class S, class V>
  static void Layout(S& self, V&& v) {
    v(0, "BeginDate", self.BeginDate);
    v(2, "EndDate", self.EndDate);
    v(4, "Deleted", self.Deleted);
    v(5, "ProjectNum", self.ProjectNum);
    v(18, "EventType", self.EventType);
    v(19, "IsPrivate", self.IsPrivate);
    v(20, "BeginTime", self.BeginTime);
    v(22, "EndTime", self.EndTime);
    v(24, "Employees", self.Employees);
    v(84, "Amount", self.Amount);
    v(90, "RemindDate", self.RemindDate);
    v(92, "Recurring", self.Recurring);
    v(93, "Holiday", self.Holiday);
    v(94, "SkipWeekends", self.SkipWeekends);
    v(95, "RecurDay", self.RecurDay);
    v(96, "RecurMonth", self.RecurMonth);
    v(97, "EveryMonths", self.EveryMonths);
    v(98, "DaysInEvent", self.DaysInEvent);
    v(99, "EveryDays", self.EveryDays);
    v(101, "WeekdayUsed", self.WeekdayUsed);
    v(108, "WeekdayCode", self.WeekdayCode);
    v(115, "Reserved872", self.Reserved872);
    v(117, "ExceptionDates", self.ExceptionDates);
    v(147, "GroupCode", self.GroupCode);
  }
};

// ---------------------------------------------------------------------------
// Buffers and index entries

// Zero bytes, then Priority 'z', every WeekdayCode 9, DaysInEvent 1,
// BillMark '-' and the end marker.
void ClearEventRecord(TEventRecord& rec);
bool HasEndMarker(const TEventRecord& rec);

// The quick record of an event; back into an event (its other fields keep
// what they held, the picture name is emptied).
void EventToQuick(const TEventRecord& rec, TQuickRecord& quick);
void QuickToEvent(const TQuickRecord& quick, TEventRecord& rec);

// The shared buffers (Records.EventRec, QuickRec, CalIndexRec):
void ClearEventRec();  // ClearEventRecord(EventRec)
void ClearCalIndex();  // CalIndexRec all zero
void EventToQuick();   // EventRec -> QuickRec
void QuickToEvent();   // QuickRec -> EventRec

// Block and slot (from 0) of record n >= 1.
inline int CalIndexBlock(int32_t n) { return int((n - 1) / kIndexSlots); }
inline int CalIndexSlot(int32_t n) { return int((n - 1) % kIndexSlots); }

// The three index values of a record.
int16_t IndexStartDay(const TEventRecord& rec);
uint8_t IndexSpan(const TEventRecord& rec);
uint8_t IndexRemindLead(const TEventRecord& rec);
// Puts them into slot `slot` (0..4095) of a block.
void SetCalIndexSlot(TCalIndexRecord& block, int slot, const TEventRecord& rec);

// ---------------------------------------------------------------------------
// Names

// The companion of a set's .DAF: the last three characters replaced by `ext`
// ("DAI", "DAE", "DAQ"). An existing file of that name in any case is found;
// a missing one is named in upper case.
std::string CalCompanionPath(std::string_view dafPath, std::string_view ext);

// The stem of a month's log: the fixed upper-case month abbreviation
// (JAN..DEC) and the two-digit year ("MAR05"). The stem does not follow the
// month names of the texts file, so that rewording them never orphans a log.
std::string LogFileStem(int year, int month);
// The path of a month's log .DAF in `dir` ("<dir>/MAR05LOG.DAF"), found in
// whatever case it has on disk.
std::string LogFilePath(std::string_view dir, int year, int month);
// The path of the log .DAF in `dir` of the month of day number `day`.
std::string LogFilePathOfDay(std::string_view dir, int32_t day);

// ---------------------------------------------------------------------------
// The calendar file variables: the set that SelectCalendarFiles chose and
// WriteCalRecord last wrote.

struct TCalFileNames {
  std::string CalDataFile;   // .DAF
  std::string CalIndexFile;  // .DAI
  std::string CalKeyFile;    // .DAE
  std::string CalQuickFile;  // .DAQ
};
extern TCalFileNames CalFiles;

// The last record number of the .DAF read by ReadCalRecord (count - 1; of a
// held set, as last measured).
extern int32_t CalLastRecNum;

// ---------------------------------------------------------------------------
// Reading and writing

// Records by argument.

// Reads record n of the set into `rec`. A record beyond the end leaves `rec`
// as it was, is reported and returns kIoReadPastEnd.
IoStatus ReadCalRecordInto(std::string_view path, int32_t n, TEventRecord& rec, std::string_view tag);
// Writes `rec` as record n of the set, with its key and quick record, as
// WriteCalRecord does.
[[nodiscard]] IoStatus WriteCalRecordFrom(std::string_view path, int32_t n, const TEventRecord& rec,
                                         std::string_view tag);
// Puts the index entry of `rec` into slot n of the set's .DAI, as
// WriteCalIndexEntry does.
[[nodiscard]] IoStatus WriteCalIndexEntryOf(std::string_view dafPath, int32_t n, const TEventRecord& rec,
                                           std::string_view tag);
// Appends `rec` as the next record of the set, as AppendCalRecord does.
[[nodiscard]] IoStatus AppendCalRecordFrom(std::string_view dafPath, const TEventRecord& rec, std::string_view tag,
                                          int32_t& n);
// Index block `block` of a .DAI into `rec`, as ReadCalIndex reads it; and
// `rec` written as that block, as WriteCalIndex writes it.
IoStatus ReadCalIndexInto(std::string_view path, int block, TCalIndexRecord& rec, std::string_view tag,
                          bool* pastEnd = nullptr);
[[nodiscard]] IoStatus WriteCalIndexFrom(std::string_view path, int block, const TCalIndexRecord& rec,
                                        std::string_view tag);

// Record n (1 and up) of a set into `rec`. False when n is not a record of
// the set (nothing is reported then) or the read failed (reported).
[[nodiscard]] bool ReadRecordAt(std::string_view dafPath, int32_t n, std::string_view tag, TEventRecord& rec);
// Writes `rec` as record n of the set with its index entry; false when
// either failed (reported).
[[nodiscard]] bool WriteRecordAt(std::string_view dafPath, int32_t n, const TEventRecord& rec,
                                 std::string_view tag);

// Records through the shared buffers.

// Whole records in the .DAF (file size div 1024). A partial record at the
// end (a write cut off) does not count; readers note it in the trace log,
// and the next append takes its place. A missing file has 0.
IoStatus CalRecordCount(std::string_view dafPath, int32_t& count);

// Reads record n into EventRec. A record beyond the end leaves EventRec as
// it was, is reported and returns kIoReadPastEnd.
IoStatus ReadCalRecord(std::string_view path, int32_t n, std::string_view tag);
// Record n of the schedule, or of the month's log (Paths.LogPath) in log mode.
IoStatus ReadCurrentCalRecord(int32_t n);

// Writes EventRec as record n of the set, with its key and quick record.
// A missing set is made first, with its header, so the record lands at n.
// A .DAF or .DAE that exists but cannot be opened is retried 10 times a
// second apart; then the user is told, FatalStop is set and nothing more is
// written. A missing .DAQ is not made here (the set's rebuild makes it).
[[nodiscard]] IoStatus WriteCalRecord(std::string_view path, int32_t n, std::string_view tag);

// Reads block `block` of a .DAI into CalIndexRec. A block past the end of the
// file (or a missing file) is legitimately empty: CalIndexRec is cleared,
// *pastEnd set and the status is ok. A failed read is reported and returned
// with CalIndexRec cleared. A block cut short (a damaged .DAI) keeps the
// slots that are there, the rest empty, and is noted in the trace log once
// per run; the status is ok, so a writer puts the block back whole. Blocks
// beyond 255 are refused.
IoStatus ReadCalIndex(std::string_view path, int block, std::string_view tag, bool* pastEnd = nullptr);
// Writes CalIndexRec as block `block`, creating the .DAI only when it does
// not exist. Blocks beyond 255 are refused.
[[nodiscard]] IoStatus WriteCalIndex(std::string_view path, int block, std::string_view tag);

// Puts the index entry of EventRec into slot n of the set's .DAI: reads the
// block into CalIndexRec, sets the slot, writes the block. When the block
// cannot be read the block is not written (4095 other slots would be lost).
[[nodiscard]] IoStatus WriteCalIndexEntry(std::string_view dafPath, int32_t n, std::string_view tag);

// Appends EventRec as the next record of the set (made when missing): the
// record with its key and quick record, then its index entry; `n` receives
// its number. The index block is read first: when that fails nothing is
// written. The caller holds the set's lock (the event writer appends its
// items through this). A full set (kMaxCalRecordNum) is refused.
// On a failure `n` is 0 when nothing was written yet, and otherwise the
// number the record was being written as: whether it reached the file is
// not known then (a drive that went away during the write may have stored
// it), and the caller can look.
[[nodiscard]] IoStatus AppendCalRecord(std::string_view dafPath, std::string_view tag, int32_t& n);

// Takes back what an append that could not be finished left of records n
// and after at the end of the set (the caller holds the set's lock since
// that append, so nothing came after them): the .DAF, .DAE and .DAQ cut
// back to n records and the index slots from n on cleared. False when a
// file could not be put back (noted in the trace log; the append's own
// failure was reported): the records may still be there.
[[nodiscard]] bool TakeBackCalRecords(std::string_view dafPath, int32_t n);

// Makes whatever of the four files of the set does not exist: the .DAF with
// its header record (a cleared record holding `day` as BeginDate), the .DAE
// and .DAQ with their header entries and the .DAI with one empty block. Each
// file appears whole (never empty or half written); existing files are left
// alone.
IoStatus CreateCalendarSet(std::string_view dafPath, int day);

// Makes sure <base>.DAF and <base>.DAI exist and can be opened, creating them
// when missing. Companions missing or shorter than the records need are
// rebuilt from the records (RepairCalendarCompanions, core/reindex.h). A file that exists but cannot be opened is never replaced:
// the user is asked to try again, or FatalStop is set.
void OpenCalendarFiles(std::string_view base);

// Paths.LogPath and Paths.LogIndexPath := the log of the day's month.
void SetLogFileNames(int day);

// Points CalFiles at the schedule, or in log mode at the month's log
// (making the log when it is missing, unless a long unattended run is
// active; rebuilding an existing log's companions when they are short), and
// reads block 0 of its index into CalIndexRec. A failure is reported where it
// happens (a block that cannot be read leaves CalIndexRec empty; a log that
// cannot be made stops the program).
void SelectCalendarFiles();

// In log mode: the log of the date typed (false, after the date message,
// when the text is not a date). Outside log mode true and nothing else.
bool SelectLogForDate(std::string_view dateText);

// ---------------------------------------------------------------------------
// Scans

// A calendar set open for reading: the .DAF, the .DAI and (when first used)
// the .DAQ and .DAE are opened once and stay open until Close. Records are
// read in large pieces. Failures are reported with the location `tag`.
// After a failure of the system (an I/O error, a network drive gone) the
// files are closed and opened afresh at the next use: what was opened on a
// drive that dropped away stays dead after the drive is back.
class CalSetReader {
 public:
  CalSetReader() = default;
  CalSetReader(const CalSetReader&) = delete;
  CalSetReader& operator=(const CalSetReader&) = delete;

  // Opens the .DAF (which must exist) and its .DAI (a missing .DAI reads as
  // empty).
  IoStatus Open(std::string_view dafPath, std::string_view tag);
  void Close();
  bool IsOpen() const { return data_.IsOpen(); }
  const std::string& DataPath() const { return data_path_; }
  // The .DAI as found when the set was opened.
  const std::string& IndexPath() const { return index_path_; }
  // The location tag of later reports.
  void SetTag(std::string_view tag) { tag_.assign(tag); }

  // Whole records in the .DAF now (measured again on each call, so records
  // appended by other stations count).
  IoStatus RecordCount(int32_t& count);
  // Whole records at the last measure; -1 before the first.
  int32_t KnownCount() const { return count_; }
  // Record n; beyond the end kIoReadPastEnd, reported, `rec` unchanged. The
  // .DAF is measured again only when n lies past the last known end, so a
  // record another station appended is still found.
  IoStatus ReadRecord(int32_t n, TEventRecord& rec);
  // Records `ns` (in the order given), read several at once (each as
  // ReadRecord reads it), which on a network drive takes a few round trips
  // instead of one per record; fn(n, status, rec) for each, rec valid when
  // the status is ok (a failure is reported as ReadRecord reports it); fn
  // returns false to stop. The first failure is returned.
  IoStatus ReadRecords(const std::vector<int32_t>& ns,
                       const std::function<bool(int32_t, const IoStatus&, const TEventRecord&)>& fn);
  // Records `ns` (in ascending order) read in runs: records lying close
  // together in the .DAF are read with one read, the records between them
  // read along and passed over, so that a scan wanting many records of a
  // file reads it in a few large pieces instead of one read per record; the
  // reads go to the file many at a time (File::ReadPiecesAt), so that
  // records lying far apart do not cost a call each.
  // fn(n, rec) for each record read. A run that cannot be read whole is read
  // again record by record through ReadRecord, which reports a record that
  // cannot be read; such a record is left out. The first failure is returned.
  IoStatus ReadRecordRuns(const std::vector<int32_t>& ns, const std::function<void(int32_t, const TEventRecord&)>& fn);
  // Every whole record from `first` on, in order, read in pieces of 1 MB;
  // fn(n, rec) returns false to stop.
  IoStatus ForEachRecord(int32_t first, const std::function<bool(int32_t, const TEventRecord&)>& fn);
  // Index block `block`, as ReadCalIndex reads it.
  IoStatus ReadIndexBlock(int block, TCalIndexRecord& rec, bool* pastEnd = nullptr);
  // Blocks the .DAI holds (a block cut short counts).
  IoStatus IndexBlockCount(int& blocks);
  // Entry n of the .DAQ and of the .DAE.
  IoStatus ReadQuick(int32_t n, TQuickRecord& quick);
  IoStatus ReadKey(int32_t n, TCalKeyEntry& key);

 private:
  IoStatus ReadRecordUnreported(int32_t n, TEventRecord& rec);
  IoStatus ReadEntry(platform::File& file, const std::string& path, const char* prefix, int64_t offset,
                     uint8_t* buf, size_t size, int32_t n);
  // Marks the files to be opened afresh when `st` is a failure of the system.
  void NoteFailure(const IoStatus& st) {
    if (st.sys_error != 0) stale_ = true;
  }
  // Opens the files afresh after such a failure (a failure to open is
  // reported as Open reports it).
  IoStatus Fresh();

  platform::File data_, index_, quick_, key_;
  std::string data_path_, index_path_, quick_path_, key_path_, tag_;
  IoStatus index_status_;  // how opening the .DAI went (ok also when it is missing)
  int32_t count_ = -1;     // whole records at the last measure, -1 = not measured
  std::string given_;      // the path Open was given
  bool stale_ = false;     // a failure of the system: open afresh at the next use
};

// Writes records of one set whose key and quick record do not change (a
// billed mark, an invoice number) through the .DAF opened once, so that a
// run marking many records does not open the file per record. The caller
// holds the set's lock. Failures are reported with the location "WCR-" and
// the tag.
class CalRecordMarker {
 public:
  CalRecordMarker() = default;
  CalRecordMarker(const CalRecordMarker&) = delete;
  CalRecordMarker& operator=(const CalRecordMarker&) = delete;
  // Writes `rec` as record n (1 and up, within the file) of the set at
  // `dafPath`; the file is opened at the first write.
  [[nodiscard]] IoStatus Write(std::string_view dafPath, int32_t n, const TEventRecord& rec, std::string_view tag);
  // The same for a mark that the quick record carries (a deleted mark):
  // the record goes out whole, as WriteCalRecordFrom writes it, and its quick
  // record follows it into the set's .DAQ (when the set has one), opened once
  // as well (a failure there is reported with "WQR-"). The key stays as it
  // is: the record's ProjectNum must not change.
  [[nodiscard]] IoStatus WriteWithQuick(std::string_view dafPath, int32_t n, const TEventRecord& rec,
                                        std::string_view tag);
  void Close();

 private:
  platform::File data_, quick_;
  std::string path_;
  bool quickAsked_ = false;  // the .DAQ of path_ was looked for
};

// While a set is held open, ReadCalRecord and ReadCalIndex of that set read
// through the held files instead of opening and closing them per call (a
// screen's scan holds the set for the scan). Each name a caller gives for the
// held files is found on disk once per hold, and the .DAF is measured again
// only for a record past its last known end.
IoStatus HoldCalFilesOpen(std::string_view dafPath);
void ReleaseCalFiles();
bool CalFilesHeldOpen();

}  // namespace calvenor
