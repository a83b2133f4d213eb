#pragma once
// The lines of the day screen: which events of a calendar set it lists in
// each of its modes, each event as one or more fixed-column lines with a sort
// key, the holiday and sun-time lines, their order, and the arithmetic of the
// screen's date moves, sort choices and header clicks. Plain routines over
// values: the screen (screens/dayscrn.h) reads the files through them and
// paints what they return.
//
// Each line is kept as its fields: the sort key, the visible text (the
// mode's columns and the description, 91 characters), the record number, the
// picture and the event's ItemFlags (bit 0 bold, bit 1 struck out, bit 2
// zipped to the log).
//
// The 27-character sort key: group (2), sort field (20), event counter (3),
// description line letter (1: "@" for an extra first line, "A" for line 1 ..
// "P" for line 16) and "1" for an event's first line or "2" for its
// continuation lines. The list is ordered by the key, then the visible text,
// without regard to case.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/calfiles.h"
#include "events/eventtypes.h"

namespace calvenor {

// The day screen's modes. The viewing modes are kView, kToDo and kJobs; the
// others pick events. kNone (a command letter of no mode) lists as the
// picking modes do and picks nothing.
enum class TDayMode : uint8_t { kNone, kEdit, kDelete, kView, kToDo, kRecurring, kZip, kClone, kCheque, kJobs };
inline bool DayViewingMode(TDayMode m) { return m == TDayMode::kView || m == TDayMode::kToDo || m == TDayMode::kJobs; }

// Everything a rebuild of the list reads, taken once.
struct TDayListView {
  TDayMode Mode = TDayMode::kView;
  int32_t ListDate = 0;
  int ToDoSpan = 0;  // days after ListDate the to-do list covers
  bool LogMode = false, GenLedgerMode = false, WorkClockView = false, CompactMode = false;
  int SortKind = 0;   // 0 time, 1 person, 2 project (account), 3 description, 4 category, 5 record number
  int PrevSort = -1;  // the secondary key, -1 none
  bool AlternateSort = false, PeopleInDayList = false, NoEventMarks = false;
  bool ReminderOnDueDay = true, PrioritySort = false, EuroTimes = false;
  bool ShowSunTimes = false;
  char CurrencySymbol = '$';
  int32_t AccentColor = 0;
  // The view filter.
  uint8_t EmpIndex = 0;
  std::string People;
  std::string Project;
};
// The view of the shared state (State, PersonalConfig, Switches, the view
// filter) for `mode` on `listDate`, with the screen's sort keys.
TDayListView CurrentDayListView(TDayMode mode, int32_t listDate, int sortKind, int prevSort);

// One line of the list and its text colour.
struct TDayLine {
  std::string SortKey;       // 27 characters
  std::string Text;          // the visible text, 91 characters
  int32_t RecNum = 0;        // the event's record number, 0 on holiday and sun lines
  std::string Glyph;         // the picture name of the line, empty when none
  uint8_t Flags = 0;         // the event's ItemFlags (the zipped bit only on an event's first line)
  bool Continues = false;    // a continuation line: its first 41 characters are blanks
  int BeginTime = 0;         // the begin time its time column shows (hhmm), 0 none
  int32_t Color = 0;
  friend bool operator==(const TDayLine&, const TDayLine&) = default;
};

// Collects the keyed lines of one rebuild (the event counter runs over it).
class TDayLineBuilder {
 public:
  explicit TDayLineBuilder(const TDayListView& view) : v_(view) {}
  // The event `rec`, record number r (negative: an entry of the recurring
  // table, used by its absolute value), as its lines. `occurrence` is the
  // day of a recurring event's line (0: ListDate).
  void AddEvent(const TEventRecord& rec, int32_t r, int32_t occurrence = 0);
  // A holiday line of the holiday routine's text with its picture symbol
  // ("CROSS", "STARDAVD", "MUSLIM"); a text beginning with "<", or with a
  // digit for any symbol but "CROSS", gives no line.
  void AddHoliday(std::string_view text, std::string_view symbol);
  // The sun-time line.
  void AddSunLine(std::string_view sunText);
  // The lines so far, in the order added.
  const std::vector<TDayLine>& Keyed() const { return lines_; }
  // The lines in list order.
  std::vector<TDayLine> Finish();

 private:
  // `keyed`: the sort key followed by the visible text.
  void Add(std::string_view keyed, int32_t recNum, std::string_view glyph, uint8_t flags, int beginTime,
           int32_t color);
  TDayListView v_;
  int counter_ = 0;
  std::vector<TDayLine> lines_;
};

// Step 4 of the scan: whether an index slot (start day, span, reminder lead)
// makes its record a candidate.
bool DayListCandidate(const TDayListView& v, int16_t start, uint8_t span, uint8_t remind);
// Step 5: whether a candidate record is listed.
bool DayListShows(const TDayListView& v, const TEventRecord& rec);

// The lines of the set at `dafPath` for the view: candidates through the
// index (one pass, one open set), recurring occurrences from the recurring
// table, holiday and sun lines in the day view; sorted.
// `lastRecord` gets the set's last record number. A read failure is reported
// where it happens; what was read is listed.
IoStatus BuildDayLines(const TDayListView& v, std::string_view dafPath, std::vector<TDayLine>& lines,
                       int32_t& lastRecord);

// The day a date move of `delta` from `day` leads to: +30 / -30 a calendar
// month (the day cut to the new month's length), 9 today, any other value
// that many days.
int32_t MoveDayDelta(int32_t day, int delta, int32_t today);

// The sort menu: the kind chosen becomes the sort, the one before it the
// secondary key (-1 when time is chosen while time is the sort).
void ChooseDaySort(int chosen, int& sort, int& prevSort);
// The sort a click on the column titles asks for (x in design units, y in
// pixels), -1 for none.
int HeaderClickSort(TDayMode mode, bool logMode, bool genLedger, int x, int y);

// Numbered texts of the screen by mode: the header title, the window caption
// and the column titles.
int DayTitleText(TDayMode mode);
int DayCaptionText(TDayMode mode);
int DayColumnTitleText(TDayMode mode, bool logMode, bool genLedger);

// The header's date line (weekday, date and the filter in force); the
// employee slot shown is named by its initials in `employees`.
std::string DayHeaderDateLine(const TDayListView& v, int32_t day, std::string_view employeeInitials,
                              const std::array<ShortString<3>, 50>& employees);

// The quarter-hour of a header time-bar point: `offset` pixels from the
// first hour tick, 26 pixels to the hour, in 15-minute steps (hhmm).
int TimeBarTime(int offset);

}  // namespace calvenor
