/*
 * Turns the events of a day, or of a span of days for the to-do list, into the sorted,
 * fixed-column lines of the day list. CurrentDayListView copies the global settings into a
 * TDayListView; BuildDayLines then scans the index blocks, reads the candidate records, filters
 * them with ShownWith and passes them to TDayLineBuilder. Recurring occurrences, holidays and sun
 * times are added from other sources, and Finish sorts everything. The builder makes one string
 * per line, sort key first and visible columns after it, and Add splits the two, so the widths
 * used in AddEvent must agree with kKeyLength. The remaining functions serve the screen around the
 * list: moving the date, choosing the sort from a header click, and picking titles.
 */
#include "screens/daylines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/config.h"
#include "core/dates.h"
#include "core/holidays.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/suntimes.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "core/textutil.h"
#include "events/billing.h"
#include "events/dayscan.h"
#include "events/recur.h"
#include "events/schdedit.h"

namespace calvenor {

namespace {


// `s` padded with blanks, or cut, to exactly n characters.
std::string Fit(std::string_view s, size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}
// `s` right-aligned in n characters (a longer text stays whole).
std::string Right(std::string_view s, size_t n) {
  return s.size() >= n ? std::string(s) : std::string(n - s.size(), ' ') + std::string(s);
}
// `s` padded on the right to at least n characters.
std::string Pad(std::string_view s, size_t n) {
  std::string r(s);
  if (r.size() < n) r.resize(n, ' ');
  return r;
}
// v with leading zeros to n digits (a negative value keeps its sign).
std::string Zeros(long long v, int n) {
  std::string d = std::to_string(v < 0 ? -v : v);
  if (int(d.size()) < n) d.insert(0, size_t(n - int(d.size())), '0');
  return v < 0 ? "-" + d : d;
}
// `s` with zeros put before it to n characters, so that amounts compare as text in numeric order:
// "12.50" in 8 becomes "00012.50".
std::string ZerosText(std::string_view s, size_t n) {
  return s.size() >= n ? std::string(s) : std::string(n - s.size(), '0') + std::string(s);
}


int PeopleCount(const TEventRecord& rec) {
  int n = 0;
  for (const auto& e : rec.Employees)
    if (!e.empty()) ++n;
  return n;
}

// Empty slots are skipped, so "AB", "", "CD" gives "AB,CD" without a doubled comma.
std::string JoinPeople(const TEventRecord& rec) {
  std::string s;
  for (const auto& e : rec.Employees) {
    if (e.empty()) continue;
    if (!s.empty()) s += ",";
    s += e.str();
  }
  return s;
}


// The character code with a-z as A-Z.
inline int UpperCode(char c) {
  const int u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? u - 32 : u;
}

// Case-insensitive code order: -1, 0 or 1.
int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = UpperCode(a[i]);
    const int y = UpperCode(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is the beginning of the other, the shorter comes first.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The list's order: the sort key, then the visible text, the record
// number, the picture and the flags, without regard to case.
bool LineBefore(const TDayLine& a, const TDayLine& b) {
  if (const int k = CompareNoCase(a.SortKey, b.SortKey); k != 0) return k < 0;
  if (const int t = CompareNoCase(a.Text, b.Text); t != 0) return t < 0;
  if (a.RecNum != b.RecNum) return a.RecNum < b.RecNum;
  if (const int g = CompareNoCase(a.Glyph, b.Glyph); g != 0) return g < 0;
  return a.Flags < b.Flags;
}

// The key is made of a group (2), the sort field (20), the event counter (3), the line letter (1)
// and a digit (1). Changing one of these widths in AddEvent without this constant would push key
// characters into the visible text.
constexpr size_t kKeyLength = 27;
constexpr size_t kVisibleLength = 91;

}  // namespace

TDayListView CurrentDayListView(TDayMode mode, int32_t listDate, int sortKind, int prevSort) {
  TDayListView v;
  v.Mode = mode;
  v.ListDate = listDate;
  // The span is one less than the days of the month because the list date itself counts: in a
  // 30-day month it is 29, and the list covers 30 days.
  if (mode == TDayMode::kToDo) v.ToDoSpan = DaysInMonth(MonthOf(listDate), YearOf(listDate)) - 1;
  v.LogMode = State.LogMode;
  v.GenLedgerMode = GenLedgerMode;
  v.WorkClockView = EditorOpener.WorkClockView;
  v.CompactMode = State.CompactMode;
  v.SortKind = sortKind;
  v.PrevSort = prevSort;
  v.AlternateSort = Switches.AlternateSort;
  v.PeopleInDayList = Switches.PeopleInDayList;
  v.NoEventMarks = Switches.NoEventMarks;
  v.ReminderOnDueDay = Switches.ReminderOnDueDay;
  v.PrioritySort = PersonalConfig.Clock24 != 0;
  v.EuroTimes = PersonalConfig.EuroTimes != 0;
  v.ShowSunTimes = PersonalConfig.SunTimes != 0;
  v.CurrencySymbol = State.CurrencySymbol != 0 ? State.CurrencySymbol : '$';
  v.AccentColor = PersonalConfig.OddsEndsColor;
  // Clamped before the narrowing cast, so 300 becomes 255 instead of wrapping round to 44.
  v.EmpIndex = uint8_t(std::clamp(State.ViewEmployeeIndex, 0, 255));
  v.People = Records.ViewFilter.PersonFilter.str();
  v.Project = Work.ProjectFilter.str();
  return v;
}

void TDayLineBuilder::Add(std::string_view keyed, int32_t recNum, std::string_view glyph, uint8_t flags,
                          int beginTime, int32_t color) {
  TDayLine line;
  line.SortKey = Fit(keyed, kKeyLength);
  line.Text = Fit(keyed.size() > kKeyLength ? keyed.substr(kKeyLength) : std::string_view(), kVisibleLength);
  line.RecNum = recNum;
  line.Glyph = TrimStr(glyph);
  line.Flags = flags;
  // A line whose first 41 columns are blank continues the one above it. AddHoliday and AddSunLine
  // start their text in the 41st column, so their lines do not count as continuations.
  line.Continues = line.Text.substr(0, 41).find_first_not_of(' ') == std::string::npos;
  line.BeginTime = beginTime;
  line.Color = color;
  lines_.push_back(std::move(line));
}

// Builds the lines of one event: first the prefix, times and sort key shared by all its lines,
// then one line per description. An extra first line is put before the description when several
// people or a due date must be shown. `occurrence` is the day of a recurring event, with 0
// standing for the list date.
void TDayLineBuilder::AddEvent(const TEventRecord& rec, int32_t r, int32_t occurrence) {
  const TDayMode mode = v_.Mode;
  const bool view = mode == TDayMode::kView, todo = mode == TDayMode::kToDo, jobs = mode == TDayMode::kJobs;
  const bool viewing = DayViewingMode(mode);
  const bool picking = !viewing;
  const int32_t L = v_.ListDate;
  if (occurrence == 0) occurrence = L;
  r = std::abs(r);
  // The counter follows the sort field in the key, so events with equal fields keep the order they
  // were added in and the lines of one event stay together. It stops at 255.
  counter_ = std::min(255, counter_ + 1);

  // The prefix: the type letter, "R" on a reminder day, the priority, or a blank.
  std::string prefix(1, rec.EventType != 0 ? rec.EventType : ' ');
  // The list date is the reminder day and the event itself is still to come.
  const bool reminderDay = rec.RemindDate != 0 && L == rec.RemindDate && rec.BeginDate > L;
  if (reminderDay) prefix = "R";
  const bool firstOrFifth = IsEventType(rec, etToDo) || IsEventType(rec, etDeadline);
  const bool priority = v_.PrioritySort && viewing && firstOrFifth && rec.Priority != 'z' && rec.Priority != 0 &&
                        !v_.AlternateSort;
  if (priority) prefix = std::string(1, rec.Priority);
  // Runs last, so the blank replaces the type letter, the "R" and the priority alike.
  if (v_.GenLedgerMode || (!rec.Glyph.empty() && view)) prefix = " ";

  // The line's times.
  int lb = rec.BeginTime, le = rec.EndTime;
  // 2900 lies beyond any clock time, so events without a time, or not yet begun, sort after the
  // timed ones.
  if ((rec.BeginTime == 0 || rec.BeginDate > L) && mode != TDayMode::kRecurring) lb = 2900;
  if (rec.Holiday != 0) lb = le = 0;
  // An event over several days is cut to the part that falls on the list date. One from day 10 at
  // 900 to day 12 at 1700 gives 900 to 2359 on day 10, 2400 to 2359 on day 11, and 2400 to 1700 on
  // day 12. The begin value 2400 means "since midnight" and is turned into 0 in the key.
  if (rec.BeginDate < rec.EndDate && rec.Recurring == 0 && !IsEventType(rec, etOvernight)) {
    if (rec.BeginDate < L && le > 0) lb = 2400;
    if (rec.EndDate > L && lb > 0) le = 2400;
  }
  if (le == 2400) le = 2359;
  if (lb == 2400 && v_.EuroTimes) lb = 1;

  // The line's dates.
  int32_t lbd = rec.BeginDate, led = rec.EndDate;
  if (rec.Recurring != 0) {
    // The record holds the dates of the series, so the occurrence's day replaces both for sorting.
    lbd = led = occurrence;
    prefix += "*";
  }

  // The sort field.
  const std::string desc1 = rec.Description[0].str();
  const std::string person1 = rec.Employees[0].str();
  const std::string projectKey = v_.GenLedgerMode ? rec.GL1.str() : rec.ProjectNum.str();
  // The first eight characters of the field: cheque number, amount or begin and end time. Each is
  // zero-filled, because the key is compared as text.
  std::string a;
  if (mode == TDayMode::kRecurring && v_.SortKind == 3)
    a = Fit(desc1, 8);
  else if (mode == TDayMode::kCheque)
    a = Zeros(rec.CheckNum, 8);
  else if (v_.GenLedgerMode)
    a = ZerosText(FormatReal(2, rec.Amount), 8);
  else
    a = Zeros(lb == 2400 ? 0 : lb, 4) + Zeros(le, 4);
  const int32_t V = mode == TDayMode::kRecurring ? 0 : lbd;
  // The to-do list covers many days and therefore sorts by date first; the other lists sort by
  // time first. Either way it is 8 + 6 + 6 = 20 characters: 930 to 1030 on day 45000 gives
  // "09301030045000045000".
  std::string field = todo ? Zeros(V, 6) + a + Zeros(led, 6) : a + Zeros(V, 6) + Zeros(led, 6);
  const std::string basic = field;
  if (v_.AlternateSort && view) field = Fit(rec.ProjectNum.str(), 8) + Fit(desc1, 8) + Zeros(rec.BeginTime, 4);
  // The person goes in front and the field is cut back to 20, which costs the last characters of
  // the end date.
  if (v_.PeopleInDayList) field = (person1 + field).substr(0, 20);
  // Day and begin time in ten characters, the second half of the field for sorts 2 to 5, so lines
  // with an equal first half follow in order of time.
  const int T = rec.BeginTime == 2400 ? 0 : lb;
  const std::string vt = Zeros(V, 6) + Zeros(T, 4);
  switch (v_.SortKind) {
    case 1: field = (Fit(person1, 3) + field).substr(0, 20); break;
    case 2: field = Fit(projectKey, 10) + vt; break;
    case 3: field = mode == TDayMode::kRecurring ? Fit(desc1, 20) : Fit(desc1, 10) + vt; break;
    case 4: field = Fit(rec.Category.str(), 10) + vt; break;
    case 5: field = Fit(Zeros(r, 6), 10) + vt; break;
    default: break;
  }
  field = Fit(field, 20);
  // The sort used before becomes the second criterion by overwriting the end of the field. Project
  // after person, for example, keeps the project (10), the day (6) and one digit of the time, and
  // ends with the person (3). A value of -1, or the same sort again, leaves the field alone.
  if (v_.PrevSort >= 0 && v_.PrevSort != v_.SortKind) {
    switch (v_.PrevSort) {
      case 0: field = field.substr(0, 16) + basic.substr(0, 4); break;
      case 1: field = field.substr(0, 17) + Fit(person1, 3); break;
      case 2: field = field.substr(0, 10) + Fit(projectKey, 10); break;
      case 3: field = field.substr(0, 10) + Fit(desc1, 10); break;
      case 4: field = field.substr(0, 10) + Fit(rec.Category.str(), 10); break;
      case 5: field = field.substr(0, 10) + Fit(Zeros(r, 6), 10); break;
      default: break;
    }
  }
  // The group outranks the chosen sort: "1" with the priority letter comes first, "2" holds
  // ordinary events, and "3" puts long notes at the end.
  std::string group = "2 ";
  if (priority || ((IsEventType(rec, etExpense) || IsEventType(rec, etPayment)) && v_.LogMode))
    group = "1" + std::string(1, rec.Priority != 0 ? rec.Priority : ' ');
  else if (IsEventType(rec, etLongNote))
    group = "3 ";
  const std::string key = group + field;
  const std::string counter = Zeros(counter_, 3);

  const bool noteCompanion = IsEventType(rec, etLongNote) && rec.BillMark != '-';
  const bool reminderNoDue = reminderDay && !v_.ReminderOnDueDay;
  const int32_t color = EventColor(rec);
  bool firstDone = false;
  bool numberShifted = false;
  int32_t lineRec = r;

  // Just first lines carry the picture, and the other lines lose the ifZipped flag. lineRec is
  // captured by reference, so a later change of it applies to the lines that follow.
  auto finish = [&](const std::string& keyed, bool first, int beginTime = 0) {
    Add(keyed, lineRec, first ? Fit(rec.Glyph.str(), 8) : std::string(), uint8_t(first ? rec.ItemFlags : (rec.ItemFlags & ~ifZipped)),
        beginTime, color);
  };

  for (int c = 1; c <= 16; ++c) {
    std::string W = rec.Description[size_t(c - 1)].str();
    if (W.empty()) continue;
    // The letter comes from the slot and not from a count of lines, so empty descriptions leave
    // gaps without disturbing the order.
    char letter = char('A' + c - 1);
    if (reminderNoDue) {
      // Without the due-day form, a reminder shows the event's date in front of the description,
      // on a single line: the further descriptions are left out below.
      W = "(" + FormatDate(rec.BeginDate, false, false) + ") " + W;
      lb = le = 0;
    }
    if (c >= 2) {
      // The digit 2 in the key marks further description lines. Outside compact mode the blanks
      // place their text one column to the right of the first line's, which starts after 40
      // columns in the day view and after 41 in the to-do list.
      if (viewing && !reminderNoDue)
        finish(key + counter + letter + "2" + std::string(todo ? 42 : 41, ' ') + W, false);
      continue;
    }
    const std::string recColumn = picking ? Fit(std::to_string(r), 6) : "";
    if (firstDone) {  // the repeat line after an extra first line
      finish(key + counter + letter + "1" + recColumn + std::string(41, ' ') + W, true);
      continue;
    }
    firstDone = true;
    if (reminderDay && v_.ReminderOnDueDay) W.clear();
    bool restart = false;

    // People.
    std::string people;
    const int n = PeopleCount(rec);
    if (noteCompanion) {
      people = "    ";
    } else if (view || mode == TDayMode::kCheque || jobs) {
      if (!rec.GroupCode.empty() && !v_.NoEventMarks)
        people = "(" + Fit(rec.GroupCode.str(), 3) + ") ";
      else if (n == 0)
        people = std::string(6, ' ');
      else if (n == 1)
        people = "(" + Fit(person1, 3) + ") ";
      else if (view || jobs) {
        // Several people do not fit in the person column, so they get a line of their own.
        // Character 64 sorts just before "A", which places this line above the description, and
        // `restart` brings the description back on the next pass.
        W = "(>>>) (" + JoinPeople(rec) + ")";
        letter = char(64);
        restart = true;
      } else {
        people = "(>>>) ";
      }
    } else {
      if (!rec.GroupCode.empty())
        people = Fit(rec.GroupCode.str(), 4);
      else if (n == 0)
        people = "    ";
      else if (n >= 2)
        people = ">>> ";
      else
        people = Fit(person1, 4);
    }
    if (!noteCompanion && reminderDay && v_.ReminderOnDueDay) {
      // The due date joins whatever the extra line already holds: the people list if there is one,
      // otherwise an empty text, since the description was cleared above.
      W += "(" + GetText(1741) + FormatDate(rec.BeginDate, false, false) + ")";
      lb = le = 0;
      letter = char(64);
      restart = true;
    }
    std::string body = people + W;

    // Alarm or cheque.
    if (view || jobs)
      body = Right(FormatTime(rec.AlarmTime, false, true, false), 5) + body;
    else if (mode == TDayMode::kCheque)
      body = std::string(5, ' ') + body;

    // Time, or the money columns in the log.
    std::string time;
    int shownBegin = 0;
    // A reminder or a to-do of a later day has no time on the list date, so its 14 columns stay
    // blank.
    if (rec.BeginDate > L) {
      time = std::string(14, ' ');
    } else if (v_.LogMode) {
      // Hours count for the two time types alone; for other types the column treats them as zero.
      const double H = (double(rec.Hours) != 0 && (IsEventType(rec, etTime) || IsEventType(rec, etNoChargeTime))) ? double(rec.Hours) : 0;
      std::string hours = FormatReal(1, H);
      std::string amount = FormatReal(2, rec.Amount);
      if (amount == "0.00")
        amount.clear();
      else if (!v_.GenLedgerMode)
        amount = (std::string(1, rec.BillMark != '-' ? ' ' : v_.CurrencySymbol) + amount).substr(0, 12);
      // In ledger mode the cheque number takes the place of the hours. Two reserved negative
      // numbers show a command letter instead.
      if (v_.GenLedgerMode && rec.CheckNum != 0) {
        hours = "  ";
        if (rec.CheckNum == -32000)
          hours += std::string(1, CommandLetter(998, 0));
        else if (rec.CheckNum == -32001)
          hours += std::string(1, CommandLetter(999, 0));
        else
          hours += std::to_string(rec.CheckNum);
      }
      amount = (amount + " ").substr(0, 12);
      // Each form fills 14 columns, the width of the time column it replaces: 14, 5 + 9 or 4 + 10.
      // Longer parts stay whole and widen the line.
      if (H == 0 && !v_.GenLedgerMode)
        time = Right(amount, 14);
      else if (v_.GenLedgerMode)
        time = Pad(hours, 5) + Right(amount, 9);
      else
        time = Right(hours, 4) + Right(amount, 10);
    } else {
      const std::string begin = FormatTime(lb, true, true, false);
      // Taken back from the shown text, so the line's BeginTime agrees with what the user sees; it
      // stays 0 when nothing is shown.
      if (!begin.empty()) shownBegin = ParseTime(begin);
      // A range is shown when the end lies after the begin, or when the event began on an earlier
      // day (2400). Both forms are 14 columns: 6 + 1 + 6 + 1 or 6 + 8.
      if (lb < le || lb == 2400)
        time = Right(begin, 6) + "-" + Right(FormatTime(le, true, true, false), 6) + " ";
      else
        time = Right(begin, 6) + std::string(8, ' ');
    }
    body = time + body;

    // Project.
    if (!v_.CompactMode) {
      const std::string project = v_.GenLedgerMode ? rec.GL1.str() : noteCompanion ? "" : rec.ProjectNum.str();
      body = Fit(project, 13) + body;
    }

    // Status.
    std::string status;
    // The order decides which mark wins: deleted comes before a cleared cheque, and that before
    // the type or date. The width is 2 in the day view, 10 for the to-do date and mostly 4
    // elsewhere.
    if (noteCompanion)
      status = "  ";
    else if (rec.Deleted != 0)
      status = view ? "- " : Fit(GetText(247), 4);
    else if (rec.ChequeCleared != 0 && v_.GenLedgerMode)
      status = view ? "^ " : Fit(GetText(1655).substr(0, 3), 4);
    else if (view || mode == TDayMode::kCheque || jobs)
      status = Fit(prefix, 2);
    else if (todo)
      status = Fit(FormatDate(rec.Recurring != 0 ? occurrence : rec.BeginDate, false, false), 10);
    else
      status = Fit(prefix, 4);
    body = status + body;
    body = recColumn + body;

    // A long note companion's line carries the record before it.
    if (noteCompanion && !numberShifted) {
      // Choosing the companion's line therefore leads to the record in front of it, and its
      // further lines carry the same number.
      lineRec = r - 1;
      numberShifted = true;
    }
    finish(key + counter + letter + "1" + body, true, shownBegin);
    // The loop's increment turns 0 into 1, so the first description is handled again. firstDone is
    // set by now, so this pass writes the plain repeat line and cannot restart once more.
    if (restart) c = 0;  // the description follows on the repeat line
  }
}

void TDayLineBuilder::AddHoliday(std::string_view text, std::string_view symbol) {
  if (text.empty() || text[0] == '<') return;
  // Texts that begin with a digit are accepted with the symbol "CROSS" alone, and shown without a
  // picture and in the colour of code 255 instead of the accent colour.
  const bool digit = text[0] >= '0' && text[0] <= '9';
  if (digit && symbol != "CROSS") return;
  // The key starts with a blank, which sorts before the "1", "2" and "3" of the events, so
  // holidays stand above them. Record number 0 says that no event belongs to the line.
  const std::string keyed = std::string(24, ' ') + char(3) + std::string(42, ' ') + Fit(text, 41);
  Add(keyed, 0, digit ? "" : symbol, 0, 0, digit ? CodeColor(255) : v_.AccentColor);
}

void TDayLineBuilder::AddSunLine(std::string_view sunText) {
  // Character 1 at the start of the key sorts before the blank of the holidays, which makes this
  // the top line.
  const std::string keyed = std::string(1, char(1)) + std::string(24, ' ') + std::string(42, ' ') + Fit(sunText, 41);
  Add(keyed, 0, "", 0, 0, CodeColor(255));
}

// Sorts a copy, so the builder keeps its lines in the order they were added.
std::vector<TDayLine> TDayLineBuilder::Finish() {
  std::vector<TDayLine> out = lines_;
  std::stable_sort(out.begin(), out.end(), LineBefore);
  return out;
}

// Decides from the index values alone whether a record is worth reading; ShownWith judges the
// record afterwards. An event starting on day 100 with a reminder lead of 7 is a candidate on day
// 93 as well. A span of 255 is a cap and passes for every later day. BuildDayLines repeats these
// conditions for whole blocks, so both places must change together.
bool DayListCandidate(const TDayListView& v, int16_t start, uint8_t span, uint8_t remind) {
  if (v.Mode == TDayMode::kJobs) return true;
  if (v.Mode == TDayMode::kRecurring) return start < 0;
  const int32_t L = v.ListDate, S = start;
  if (S <= 0) return false;
  if (S <= L && (L - S <= span || span == 255)) return true;
  if (remind != 0 && S - remind == L) return true;
  return v.Mode == TDayMode::kToDo && L <= S && S <= L + v.ToDoSpan;
}

namespace {

bool ShownWith(const TDayListView& v, const TEventFilter& filter, const TEventRecord& rec) {
  const TDayMode m = v.Mode;
  // Deleted events remain visible in the modes not named here, where AddEvent gives them the
  // deleted status.
  if (rec.Deleted != 0 && (m == TDayMode::kView || m == TDayMode::kToDo || m == TDayMode::kZip || m == TDayMode::kClone || m == TDayMode::kJobs))
    return false;
  if (m == TDayMode::kJobs && (rec.JobFlag != 0 || rec.JobNum == 0)) return false;
  if (m == TDayMode::kToDo && !IsEventType(rec, etToDo) && !IsEventType(rec, etDeadline)) return false;
  // An event that appears on its reminder day is not offered for deleting, zipping or copying
  // there.
  if ((m == TDayMode::kDelete || m == TDayMode::kZip || m == TDayMode::kClone) && rec.RemindDate != 0 && rec.RemindDate == v.ListDate)
    return false;
  // Outside the recurring list the series come from RecurTable in BuildDayLines; letting their
  // records through here would list them a second time.
  if (rec.Recurring != 0 && m != TDayMode::kRecurring) return false;
  if (!EventMatches(PeopleOf(rec), filter)) return false;
  if (m != TDayMode::kView && m != TDayMode::kToDo && m != TDayMode::kCheque && rec.BillMark != '-' && IsEventType(rec, etLongNote)) return false;
  // Ledger mode needs at least one of the two accounts filled. In the ordinary log a cheque is
  // dropped whatever its accounts hold.
  if ((v.GenLedgerMode || (v.LogMode && IsEventType(rec, etCheque))) && m != TDayMode::kToDo &&
      ((rec.GL1.empty() && rec.GL2.empty()) || !v.GenLedgerMode))
    return false;
  if (m == TDayMode::kCheque && (rec.CheckNum <= 0 || rec.Payee.empty())) return false;
  // The ordinary log shows either the work clock entries or all the others, not both together.
  if (v.LogMode && !v.GenLedgerMode && v.WorkClockView != IsEventType(rec, etWorkClock)) return false;
  return true;
}

}  // namespace

bool DayListShows(const TDayListView& v, const TEventRecord& rec) {
  // Builds the filter anew for one record, while the scan in BuildDayLines makes it once and calls
  // ShownWith directly.
  return ShownWith(v, MakeEventFilter(v.EmpIndex, v.People, v.Project, 0, 0), rec);
}

// Fills `lines` with what could be read even when the result is an error. The first failure is
// kept as the result and the scan goes on with the next block or record. A set that does not exist
// is no error: recurring events and holidays can still be listed.
IoStatus BuildDayLines(const TDayListView& v, std::string_view dafPath, std::vector<TDayLine>& lines,
                       int32_t& lastRecord) {
  TDayLineBuilder b(v);
  IoStatus result = IoStatus::Ok();
  lastRecord = 0;
  CalSetReader reader;
  if (CalSetExists(dafPath)) {
    result = reader.Open(dafPath, "SI1");
    int32_t count = 0;
    if (result.ok()) result = reader.RecordCount(count);
    if (result.ok() && count > 1) {
      // Record numbers start at 1, so the last one is the count less one. A count of 1 means there
      // are no events.
      lastRecord = std::min<int32_t>(count - 1, kMaxCalRecordNum);
      const TEventFilter filter = MakeEventFilter(v.EmpIndex, v.People, v.Project, 0, 0);
      TCalIndexRecord block;
      TEventRecord rec;
      std::array<uint8_t, kIndexSlots> candidate{};
      const int blocks = CalIndexBlock(lastRecord) + 1;
      // Outside the to-do mode the end is -1, which makes the to-do part of the candidate test
      // false, because that test also requires a positive start.
      const int L = v.ListDate, todoEnd = v.Mode == TDayMode::kToDo ? v.ListDate + v.ToDoSpan : -1;
      for (int k = 0; k < blocks; ++k) {
        reader.SetTag("SI1");
        bool pastEnd = false;
        IoStatus st = reader.ReadIndexBlock(k, block, &pastEnd);
        if (!st.ok()) {
          if (result.ok()) result = st;
          continue;
        }
        if (pastEnd) break;
        // Every slot first, without branches: only a few in a thousand are
        // candidates (DayListCandidate, worked out for the whole block).
        if (v.Mode == TDayMode::kJobs) {
          candidate.fill(1);
        } else if (v.Mode == TDayMode::kRecurring) {
          for (size_t i = 0; i < candidate.size(); ++i) candidate[i] = uint8_t(block.StartDays[i] < 0);
        } else {
          for (size_t i = 0; i < candidate.size(); ++i) {
            const int S = block.StartDays[i], span = block.Spans[i], remind = block.RemindLeads[i];
            candidate[i] = uint8_t((S > 0) & (((S <= L) & ((L - S <= span) | (span == 255))) |
                                              ((remind != 0) & (S - remind == L)) | ((S >= L) & (S <= todoEnd))));
          }
        }
        const int32_t base = int32_t(k) * kIndexSlots;
        // The last block may be partly filled, so slots beyond the last record are left out. Slot
        // s of block k belongs to record k * kIndexSlots + s + 1.
        const int slots = int(std::min<int32_t>(kIndexSlots, lastRecord - base));
        reader.SetTag("SI2");
        for (int s = 0; s < slots; ++s) {
          if (!candidate[size_t(s)]) continue;
          const int16_t start = block.StartDays[size_t(s)];
          const uint8_t span = block.Spans[size_t(s)];
          const int32_t n = base + s + 1;
          st = reader.ReadRecord(n, rec);
          if (!st.ok()) {
            if (result.ok()) result = st;
            continue;
          }
          // A capped span says only "255 days or more": the record tells how far.
          if (v.Mode != TDayMode::kJobs && v.Mode != TDayMode::kRecurring && span == 255 && start > 0 &&
              v.ListDate - start > 255 && rec.EndDate < v.ListDate && !(v.Mode == TDayMode::kToDo && start >= v.ListDate))
            continue;
          if (ShownWith(v, filter, rec)) b.AddEvent(rec, n);
        }
      }
    } else if (!result.ok()) {
      // Reached when the open or the count failed. Failures inside the scan are returned to the
      // caller without a report from here.
      ReportIOError(result, "SI1");
    }
  }

  // Recurring occurrences from the table.
  if (!v.LogMode && v.Mode != TDayMode::kRecurring && v.Mode != TDayMode::kJobs) {
    const TRecurQuery query = MakeRecurQuery(v.EmpIndex, v.Project, v.People, "");
    const int todoSpan = v.Mode == TDayMode::kToDo ? v.ToDoSpan : 0;
    TDayFactsBack facts(v.ListDate + todoSpan);
    const char todoType = EventTypeLetter(etToDo), deadlineType = EventTypeLetter(etDeadline);
    TEventRecord rec;
    for (int e = 1; e <= RecurTable.Count(); ++e) {
      const TRecurEntry& entry = RecurTable.Entry(e);
      // The to-do list takes only the first and fifth types: others are not
      // tested day by day.
      if (v.Mode == TDayMode::kToDo && (entry.Shown.EventType == 0 || (entry.Shown.EventType != todoType &&
                                                                  entry.Shown.EventType != deadlineType)))
        continue;
      const int days = std::max<int>(1, entry.DaysInEvent);
      // Walks back from the last day of the range, far enough to find an event that began earlier
      // and still covers it. With a length of 3 days and no to-do span it tests the list date and
      // the two days before it.
      for (int back = 0; back < todoSpan + days; ++back) {
        const int32_t d = v.ListDate + todoSpan - back;
        if (!RecurOccurrence(e, facts.Get(back), query, rec)) continue;
        // The to-do list stands on the day of each occurrence, the other lists on the list date,
        // and an exception is looked up for that day.
        const int32_t exceptionDay = v.Mode == TDayMode::kToDo ? d : v.ListDate;
        if (IsExceptionDate(e, exceptionDay)) continue;
        if (v.Mode == TDayMode::kToDo && !IsEventType(rec, etToDo) && !IsEventType(rec, etDeadline)) continue;
        // Makes AddEvent use the occurrence's day for the dates and put the "*" behind the prefix.
        rec.Recurring = 1;
        b.AddEvent(rec, entry.RecNum, d);
        // Other lists show a series once for the day; the to-do list goes on to collect each
        // occurrence in its span.
        if (v.Mode != TDayMode::kToDo) break;
      }
    }
  }

  // Holiday and sun-time lines of the day view.
  if (v.Mode == TDayMode::kView && !v.LogMode) {
    const auto& pc = PersonalConfig;
    auto holiday = [&b](const std::string& text, std::string_view symbol) {
      if (!text.empty()) b.AddHoliday(text, symbol);
    };
    if (pc.ChristianDates || pc.ChristmasEaster) holiday(ChristianHolidays(v.ListDate), "CROSS");
    if (pc.JewishDates) holiday(HebrewDate(v.ListDate), "STARDAVD");
    if (pc.MuslimDates) holiday(IslamicDate(v.ListDate), "MUSLIM");
    if (v.ShowSunTimes) b.AddSunLine(SunriseSunset(v.ListDate));
  }
  lines = b.Finish();
  return result;
}

// A delta of 9 means today and 30 or -30 a calendar month; other values are plain days. The day is
// cut to the length of the new month: January 31 with 30 gives the last day of February, and
// December passes into the next year.
int32_t MoveDayDelta(int32_t day, int delta, int32_t today) {
  if (delta == 9) return today;
  if (delta == 30 || delta == -30) {
    int m = MonthOf(day) + (delta > 0 ? 1 : -1), y = YearOf(day), d = DayOf(day);
    if (m == 13) m = 1, ++y;
    if (m == 0) m = 12, --y;
    d = std::min(d, DaysInMonth(m, y));
    return DayNumberOfDate(y, m, d);
  }
  return day + delta;
}

void ChooseDaySort(int chosen, int& sort, int& prevSort) {
  // The old sort has to be saved before it is overwritten. Choosing 0 while 0 is in force stores
  // -1, which stands for no second criterion.
  prevSort = (sort == 0 && chosen == 0) ? -1 : sort;
  sort = chosen;
}

// Returns the sort kind that AddEvent understands, or -1 when the click is in no sortable column
// or not below y = 80. The time column sorts outside the log; in the day view the amount column
// sorts in ledger mode.
int HeaderClickSort(TDayMode mode, bool logMode, bool genLedger, int x, int y) {
  if (y <= 80) return -1;
  if (mode == TDayMode::kView) {
    if (x >= 16 && x <= 74) return 2;
    if (x >= 126 && x <= 169 && !logMode) return 0;
    if (x >= 174 && x <= 229 && genLedger) return 0;
    if (x >= 276 && x <= 309) return 1;
    if (x >= 311 && x <= 414) return 3;
    return -1;
  }
  if (x >= 291 && x <= 324) return 1;  // the person range wins where they overlap
  if (x >= 2 && x <= 34) return mode == TDayMode::kToDo ? 0 : 5;
  if (x >= 71 && x <= 139) return 2;
  if (x >= 181 && x <= 234 && !logMode) return 0;
  if (x >= 321 && x <= 424) return 3;
  return -1;
}

int DayTitleText(TDayMode mode) {
  switch (mode) {
    case TDayMode::kEdit: return 251;
    case TDayMode::kRecurring: return 291;
    case TDayMode::kDelete: return 252;
    case TDayMode::kToDo: return 411;
    case TDayMode::kZip: return 423;
    case TDayMode::kClone: return 429;
    case TDayMode::kJobs: return 1521;
    case TDayMode::kCheque: return 1155;
    default: return 253;
  }
}

// Modes without a caption of their own, such as kJobs, return 0, which the caller has to expect.
int DayCaptionText(TDayMode mode) {
  switch (mode) {
    case TDayMode::kEdit: return 243;
    case TDayMode::kRecurring: return 290;
    case TDayMode::kZip: return 422;
    case TDayMode::kCheque: return 1154;
    case TDayMode::kClone: return 428;
    case TDayMode::kDelete: return 244;
    case TDayMode::kToDo: return 410;
    case TDayMode::kView: return 242;
    default: return 0;
  }
}

int DayColumnTitleText(TDayMode mode, bool logMode, bool genLedger) {
  // Ledger mode is tested before log mode, so it wins when both are set.
  if (mode == TDayMode::kView || mode == TDayMode::kJobs) return genLedger ? 1004 : logMode ? 606 : 246;
  if (mode == TDayMode::kToDo) return 412;
  return genLedger ? 1266 : logMode ? 1608 : 245;
}

std::string DayHeaderDateLine(const TDayListView& v, int32_t day, std::string_view employeeInitials,
                              const std::array<ShortString<3>, 50>& employees) {
  std::string s = std::string(DayNameText(DayOfWeek7(day))) + ", " + FormatDate(day, false, false) + " ";
  // Skips the first character of the text, which must therefore not be empty: substr(1) throws on
  // an empty string.
  if (v.LogMode && v.WorkClockView && v.Mode != TDayMode::kZip) s += GetText(1699).substr(1, 20);
  // Just one people note is shown: the given initials first, then the first 12 characters of the
  // list, then the single employee. Index 3 reads employees[2].
  if (!employeeInitials.empty())
    s += " " + GetText(32) + " " + std::string(employeeInitials);
  else if (!v.People.empty())
    s += " " + GetText(32) + " " + v.People.substr(0, 12) + "...";
  else if (v.EmpIndex >= 1 && v.EmpIndex <= 50)
    s += " " + GetText(32) + " " + employees[size_t(v.EmpIndex - 1)].str();
  if (!v.Project.empty()) s += " (" + GetText(32) + " " + v.Project + ")";
  return s;
}

// Converts a position on the time bar, 26 units to the hour, into a time written as hours * 100 +
// minutes, rounded to a quarter. Offset 40 is 1 hour and 14 units, about 32 minutes, and gives
// 130. Offset 50 rounds to 60 minutes, so the whole hour is taken instead and the result is 200,
// not 160. Negative offsets count as 0.
int TimeBarTime(int offset) {
  if (offset < 0) offset = 0;
  const int q = int(std::lround(double(offset % 26) * 60 / 26 / 15)) * 15;
  return q == 60 ? int(std::lround(offset / 26.0)) * 100 : (offset / 26) * 100 + q;
}

}  // namespace calvenor
