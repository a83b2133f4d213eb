#pragma once
// The recurrence engine.
//
// A recurring event is one record of the schedule (SCHED.DAF) with
// Recurring = 1 and a repeat rule; its index slot holds its start day
// negated. Screens never expand a rule into records: the recurring-event
// table RecurTable holds the rule of every recurring event of the schedule,
// and IsRecurringOnDay answers whether entry e occurs on a day. Every view,
// listing, alarm scan, conflict check and working-day count goes through it.
//
// The rule (fields of TEventRecord):
//   RecurDay     day of the month 1..31, 32 = the last day; with weekday
//                codes 0-8 an offset in days after the weekday they select;
//                with the anchored codes the anchor day
//   RecurMonth   month 1..12, 0 = every month (for every code)
//   EveryMonths  every N months counted from the month of BeginDate; a
//                rule without day and weekday repeats BeginDate's day
//   EveryDays    every N days from BeginDate (times TMainConfig.RecurFactor
//                with the switch "/UF")
//   WeekdayUsed, WeekdayCode   per weekday slot 1 = Monday .. 7 = Sunday:
//       9        slot not used
//       0        every such weekday of a matching month
//       1-5      the nth such weekday of the month
//       6        the last such weekday of the month
//       7        the first working day of the month (any slot)
//       8        the last working day of the month (any slot)
//       16 + n   the nth such weekday on or after the anchor (n = 1..15)
//       -(16+n)  the nth such weekday on or before the anchor
//       16, -16  the such weekday near the anchor: the one in the anchor's
//                Monday-to-Sunday week when it lies at most 4 days away,
//                else the one in the neighbouring week
//                The anchor is day RecurDay (32 = the last day) of month
//                RecurMonth, or of every month when it is 0.
//   SkipWeekends an occurrence on a Saturday moves to the Friday before, one
//                on a Sunday to the Monday after (also across a month's end)
//   BeginDate .. EndDate   the range of the series: every day an
//                occurrence shows on lies in it
//   ExceptionDates         days taken out of the series (at most 14 kept)
//   Holiday      the event marks a holiday (working-day counts skip it)
//
// The table keeps, per entry, the rule and the fields the filters read, so
// that testing a day never reads a record, and what the views show of the
// event (times, type, colour letter, flags, picture, amounts and its
// description lines), so that painting an occurrence reads no record either
// (RecurEventOf, RecurOccurrence). IsRecurringOnDay still reads the event
// into EventRec on a hit for the callers that need the whole record. The
// table is built in one pass over the schedule at the start, rebuilt when
// another station signals a change of a recurring event, and kept up to date
// by this station's own writes. It grows with the schedule (no fixed limit).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/calfiles.h"
#include "events/eventtypes.h"
#include "platform/memory.h"

namespace calvenor {

// While set, only events marked as holidays occur (working-day counts,
// holiday conflict checks).
extern uint8_t HolidaysOnly;

// The days the engine works on: 1 January 1985 to 31 December 2072 (every
// date a date text can name). A day outside them has no occurrence.
inline constexpr int32_t kFirstRecurDay = 367;
inline constexpr int32_t kLastRecurDay = 32508;
inline bool IsRecurDayInRange(int32_t day) { return day >= kFirstRecurDay && day <= kLastRecurDay; }

// ---------------------------------------------------------------------------
// The calendar facts of a day, computed once per day by the caller.

struct TRecurDayFacts {
  int32_t Day = 0;
  uint8_t DayOfMonth = 0;   // 1..31
  uint8_t Month = 0;        // 1..12
  uint8_t Weekday = 0;      // 1 = Monday .. 7 = Sunday
  uint8_t WeekOfMonth = 0;  // (DayOfMonth - 1) div 7 + 1
  uint8_t DaysInMonth = 0;
  int16_t Year = 0;
  // Bit 0 always, bit n (1..5) for the nth such weekday of the month, bit 6
  // for the last such weekday of the month.
  uint8_t WeekClass = 0;
  // Bit 0: the first working day of the month (the 1st on Monday to Friday,
  // or a Monday on the 2nd or 3rd); bit 1: the last working day (the last
  // day on Monday to Friday, or a Friday on one of the last three days).
  uint8_t WorkClass = 0;
};
TRecurDayFacts RecurDayFacts(int32_t day);

// ---------------------------------------------------------------------------
// The recurring-event table

// How an entry's rule is tested (worked out when the entry is filled).
enum class RecurKind : uint8_t {
  kNever,     // no rule, an impossible rule, a deleted or non-recurring record
  kEveryDays, // every N days from BeginDate
  kMonthDay,  // day RecurDay of the matching months
  kLastDay,   // the last day of the matching months (RecurDay 32)
  kWeekdays,  // the weekday slots decide
};

// What the views show of a recurring event beyond the rule and the filter
// fields of its entry: the fields of a month-cell line and of a day-list line,
// and the rule as stored (the entry's rule columns are worked over). The
// description lines live in the table's text store.
struct TRecurShown {
  int16_t BeginTime = 0;
  int16_t EndTime = 0;
  char EventType = 0;
  char ColorLetter = 0;
  char Priority = 0;
  char BillMark = 0;
  uint8_t ItemFlags = 0;
  uint8_t Locked = 0;
  uint8_t Recurring = 0;
  int16_t AlarmTime = 0;
  int16_t RemindDate = 0;
  Real48 Amount;
  Real48 Hours;
  int32_t CheckNum = 0;
  ShortString<12> GL1;
  ShortString<8> Glyph;
  ShortString<3> GroupCode;
  uint8_t RecurDay = 0;  // as stored
  std::array<uint8_t, 7> WeekdayUsed{};
  std::array<int8_t, 7> WeekdayCode{};
};

struct TRecurEntry {
  // The columns every caller reads.
  std::array<int8_t, 7> WeekdayCodes{9, 9, 9, 9, 9, 9, 9};  // slot 1 = Monday .. 7 = Sunday; 9 = not used
  uint8_t RecurDay = 0;     // for every-N-months rules without a day: AnchorDay (day rules) or 0 (weekday rules)
  uint8_t RecurMonth = 0;
  uint8_t DaysInEvent = 0;  // days each occurrence lasts: callers also test the earlier days within it
  uint8_t AnchorDay = 0;    // day of the month of BeginDate, for every-N-months rules without a day
  int16_t FirstDay = 0;     // BeginDate, or the first day of its month for every-N-months rules without a day
  int32_t RecNum = 0;       // record number in SCHED.DAF; negative when the rule skips weekends or counts days

  // The rest of the rule and what the filters read, copied from the record.
  RecurKind Kind = RecurKind::kNever;
  int16_t BeginDate = 0;
  int16_t EndDate = 0;
  uint8_t Deleted = 0;
  uint8_t Holiday = 0;
  uint8_t SkipWeekends = 0;
  uint8_t EveryMonths = 0;
  int16_t EveryDays = 0;
  int32_t BeginMonthIndex = 0;  // 12 x year + month of BeginDate
  // The quick form of the rule, worked out when the entry is filled: a rule
  // without offset, anchor or day count is decided by comparing these with
  // the day's facts.
  bool Quick = false;
  std::array<uint8_t, 7> QuickWeekBits{};  // per weekday slot: the WeekClass bits that select the day
  uint8_t QuickWorkBits = 0;               // the WorkClass bits that select the day
  uint8_t QuickDay = 0;                    // the day of the month that is selected, 0 = none
  bool QuickLastDay = false;               // the last day of the month is selected
  std::array<int16_t, 15> ExceptionDates{};
  ShortString<12> Category;
  TEventPeople People;
  TRecurShown Shown;
};

class TRecurTable {
 public:
  // What the test reads of an entry for every day, packed together (a copy
  // of fields of the entry), so that a pass over the table stays in the
  // processor's cache.
  struct TestFields {
    int16_t BeginDate = 0;
    int16_t EndDate = 0;
    bool CanOccur = false;  // Kind is not kNever and the record is not deleted
    bool Quick = false;
    uint8_t SkipWeekends = 0;
    uint8_t Holiday = 0;
    uint8_t RecurMonth = 0;
    uint8_t EveryMonths = 0;
    uint8_t QuickWorkBits = 0;
    uint8_t QuickDay = 0;
    bool QuickLastDay = false;
    std::array<uint8_t, 7> QuickWeekBits{};
    int32_t BeginMonthIndex = 0;
    int16_t EveryDays = 0;
    bool ListsNobody = false;  // the event's first person slot is empty
    uint8_t IsPrivate = 0;
    // The days of one month on which the rule (with its weekend moves and its
    // range) gives an occurrence: bit d for day d of month MaskMonth (12 x
    // year + month), worked out when a day of another month is tested (for
    // an every-N-days rule with the office's factor MaskFactor, 0 = none).
    mutable int32_t MaskMonth = -1;
    mutable uint32_t Mask = 0;
    mutable double MaskFactor = 0;
  };

  // Entries 1..Count(); no free entries inside.
  int Count() const { return int(entries_.size()); }
  // Entry e, 1 <= e <= Count().
  const TRecurEntry& Entry(int e) const { return entries_[size_t(e - 1)].Entry; }
  const TestFields& Test(int e) const { return tests_[size_t(e - 1)]; }
  // The entries of holiday events, in table order.
  const std::vector<int>& HolidayEntries() const { return holidays_; }

  // The description lines of entry e that the store keeps (up to the last
  // line that is not empty), and line k (0 = the subject) of them; a line
  // past them is empty.
  int DescriptionLines(int e) const { return entries_[size_t(e - 1)].Texts.Lines; }
  std::string_view DescriptionLine(int e, int k) const;

  void Clear();
  // Room for `entries` entries and their texts, so that a build fills the
  // table without moving it.
  void Reserve(int entries);
  // Adds or replaces an entry with the description lines of `rec`.
  void Add(const TRecurEntry& entry, const TEventRecord& rec);
  void Set(int e, const TRecurEntry& entry, const TEventRecord& rec);
  // Replaces entry e, keeping its description lines.
  void SetKeepingTexts(int e, const TRecurEntry& entry);
  // Takes entry e out; the entries after it move up one place.
  void Remove(int e);

 private:
  // Where an entry's lines lie in the store: each line is a length byte
  // followed by its characters.
  struct TextPlace {
    uint32_t At = 0;
    uint8_t Lines = 0;
  };
  // An entry with the place of its lines, kept together so that the table
  // needs no block of memory of its own for the places.
  struct StoredEntry {
    StoredEntry(const TRecurEntry& entry, TextPlace texts) : Entry(entry), Texts(texts) {}
    TRecurEntry Entry;
    TextPlace Texts;
  };
  TextPlace StoreTexts(const TEventRecord& rec);
  void ReindexHolidays();
  std::vector<StoredEntry, platform::LargePageAllocator<StoredEntry>> entries_;
  std::vector<TestFields, platform::LargePageAllocator<TestFields>> tests_;
  // The description lines of every entry. A replaced or removed entry's
  // lines stay until the table is cleared.
  std::vector<char, platform::LargePageAllocator<char>> store_;
  std::vector<int> holidays_;
};
extern TRecurTable RecurTable;

// Empties the table.
void ClearRecurTable();

// Fills an entry from a record of the schedule (record number recNum) the way
// the table build does, and adds it to the table; file maintenance builds its
// own table with them.
TRecurEntry RecurEntryFromRecord(const TEventRecord& rec, int32_t recNum);
void AddRecurEntry(const TEventRecord& rec, int32_t recNum);

// Rebuilds the table from SCHED.DAF and SCHED.DAI (Paths.SchedPath): every
// record whose index slot marks it recurring, read once, in record order, in
// a few large reads (records close together are read with the records
// between them, up to 1 MB at a time), with what the views show of each.
// Read failures are reported with the locations "GRIR1" (index) and "GRIR2"
// (records); what was read stays in the table. A missing schedule gives an
// empty table.
IoStatus BuildRecurTable();

// Entry e's event as the table keeps it, without reading its record: `rec`
// is cleared (ClearEventRecord) and gets the range, the rule as stored, the
// exception dates, the times, the type and colour letter, the owner, people,
// project and privacy, the category, the flags (ItemFlags, Locked,
// Holiday), the priority, the reminder and alarm times, the picture, the
// amount, hours, bill mark, cheque number, first account and group, and the
// description lines. Fields the table does not keep stay as cleared. False,
// with `rec` cleared, for an entry outside 1..Count().
bool RecurEventOf(int e, TEventRecord& rec);
// RecurEventOf for a caller that takes one event after another into the same
// record: every field of `rec` that the table does not keep must be as
// ClearEventRecord leaves it (a cleared record, or one that RecurEventOf or
// RecurEventInto filled), so only the fields the table keeps are set and the
// record is not cleared as a whole first. The result is the record
// RecurEventOf gives.
bool RecurEventInto(int e, TEventRecord& rec);

// Brings the entry of record recNum up to date from `rec` (the record as
// written): remove 0 fills it (adding an entry when the record has none),
// remove 1 takes it out of the table (the entries after it move up one
// place; `rec` is not read).
void SetRecurEntry(int32_t recNum, const TEventRecord& rec, uint8_t remove);

// ---------------------------------------------------------------------------
// Testing a day

// A prepared question: the person, keyword and category filters of a scan.
struct TRecurQuery {
  TEventFilter People;
  std::string Category;  // at most 3 characters; empty = any
  bool AsksNothing = false;  // no employee, people, keyword or category
};
TRecurQuery MakeRecurQuery(uint8_t empIndex, std::string_view keyword, std::string_view people,
                           std::string_view category);

// Whether entry e occurs on the day the facts describe (as RecurDayFacts
// gives them) and passes the query's filters, decided from the table alone:
// no record is read and EventRec is left alone. Exception dates are not
// looked at. False for an entry outside 1..Count(), in log mode, and for a
// day outside the engine's range. The first test of a day of a month works
// out the entry's days of that month and keeps them with the entry; facts
// with Month 0 are worked out from their Day and the rule tested on it
// alone.
bool RecurEntryOccurs(int e, const TRecurDayFacts& day, const TRecurQuery& query);

// The days of a month on which entry e occurs and passes the query's filters
// (bit d for day of the month d), as RecurEntryOccurs would answer for each
// of them: a view that places a month asks once per entry instead of once
// per entry and day. Exception dates are not looked at.
uint32_t RecurEntryMonthDays(int e, int year, int month, const TRecurQuery& query);

// The views' test of an occurrence: RecurEntryOccurs, and on a true result
// entry e's event from the table into `rec` (RecurEventOf). No record is read
// and EventRec is left alone; the month view and the day list paint a
// recurring event's lines from it.
bool RecurOccurrence(int e, const TRecurDayFacts& day, const TRecurQuery& query, TEventRecord& rec);

// RecurEntryOccurs, and on a true result the event read into EventRec: from
// the quick file when useQuick = 1, the switch "/QF" is on and the user's
// screen state is 1 (only the quick fields are then fresh), otherwise from
// SCHED.DAF (location "RM"). A record that changed since the table was built
// updates its entry and is tested again; a read that fails gives false.
// The five calendar facts describe `day` (weekday 1 = Monday, week of month
// = (day of month - 1) div 7 + 1); they are worked out again from the day, a
// few recent days being remembered, so facts that do not fit the day do no
// harm.
bool IsRecurringOnDay(int32_t e, int32_t day, uint8_t empIndex, uint8_t dayOfMonth, uint8_t month,
                      uint8_t weekday, uint8_t weekOfMonth, uint8_t daysInMonth, std::string_view keyword,
                      std::string_view people, uint8_t useQuick, std::string_view category);
bool IsRecurringOnDay(int32_t e, const TRecurDayFacts& day, uint8_t empIndex, std::string_view keyword,
                      std::string_view people, uint8_t useQuick, std::string_view category);

// ---------------------------------------------------------------------------
// Exception dates

// The day is one of the exception dates of `rec` (0 is never one).
bool IsExceptionDate(const TEventRecord& rec, int16_t day);
// The day is one of entry e's exception dates.
bool IsExceptionDate(int32_t e, int32_t day);

// What AddExceptionDate did.
struct TExceptionAdd {
  bool Added = false;        // the day is now in the list
  bool AlreadyThere = false; // it was already in it: nothing changed
  bool Refused = false;      // not a day of the engine's range: nothing changed
  int DroppedCount = 0;      // exception days dropped to make room (the oldest by date)
  std::array<int16_t, 15> Dropped{};
};

// Adds a day to the exception dates of `rec`. The list keeps at most 14 days
// (one of the 15 places stays empty, as other copies of the program expect):
// when it is full the oldest day by date is dropped, and the result names it.
// With tellUser each dropped day is also shown in a message (texts 1943-1945).
TExceptionAdd AddExceptionDate(TEventRecord& rec, int16_t day, bool tellUser = true);

// The message that names a dropped exception day.
std::string ExceptionDropMessage(int16_t droppedDay);

// ---------------------------------------------------------------------------
// Date arithmetic

// Date arithmetic on a date text, as date boxes take "+5", "-2" or "+3W":
// a delta that does not begin with '+' or '-' comes back unchanged in out.
// Otherwise the base date text is read (its message on a bad date) and moved
// by the number after the sign, in days, or in working days when a 'W'
// (either case) follows the number: Monday to Friday without a holiday event.
// out gets the day reached as a numeric date. Returns false, after a
// message, when the base date or the number cannot be read (out keeps the
// delta, or gets the base date) or the day reached lies outside the engine's
// range (out gets the base date).
bool DateArith(std::string_view baseDate, std::string_view delta, std::string& out);

// The day reached from `day` by moving `count` counted days in steps of
// `step` days; with workOnly only Monday to Friday days without a holiday
// event count. A count of 0 or less, or a step of 0, gives `day`; leaving
// the engine's range gives 0.
int32_t AddWorkDays(int32_t day, int32_t count, int8_t step, uint8_t workOnly);

// A holiday event of the table occurs on the day (the test working-day
// counts use).
bool IsHolidayEventDay(int32_t day);

}  // namespace calvenor
