#include "events/recur.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/files.h"

namespace calvenor {

uint8_t HolidaysOnly = 0;
TRecurTable RecurTable;

namespace {

constexpr int kMaxExceptionDays = 14;  // one of the 15 places always stays empty
// Room the table's text store keeps per entry when it is built: a subject
// and a second line of usual length fit.
constexpr size_t kTextsPerEntry = 64;
constexpr int kNoSlotCode = 9;

int FloorMod(int64_t a, int64_t b) {
  const int64_t r = a % b;
  return int(r < 0 ? r + b : r);
}

int WeekOfMonth(int dayOfMonth) { return (dayOfMonth - 1) / 7 + 1; }

// The week and working-day classes of the facts' day.
void SetDayClasses(TRecurDayFacts& f) {
  const int dom = f.DayOfMonth, wd = f.Weekday, dim = f.DaysInMonth;
  f.WeekClass = uint8_t(1 | (1 << f.WeekOfMonth) | (dom + 7 > dim ? 64 : 0));
  const bool firstWork = (dom == 1 && wd <= 5) || (dom < 4 && wd == 1);
  const bool lastWork = (dom == dim && wd <= 5) || (dom + 3 > dim && wd == 5);
  f.WorkClass = uint8_t((firstWork ? 1 : 0) | (lastWork ? 2 : 0));
}

// The weekday of `day`, from the facts of another day.
int WeekdayFrom(const TRecurDayFacts& f, int32_t day) {
  const int r = (int(f.Weekday) - 1 + (day - f.Day)) % 7;
  return (r < 0 ? r + 7 : r) + 1;
}

// The facts of the day `delta` days from `f`, worked out from `f` while the
// day lies in the same month or the next or previous one.
TRecurDayFacts ShiftFacts(const TRecurDayFacts& f, int delta) {
  TRecurDayFacts g = f;
  g.Day = f.Day + delta;
  g.Weekday = uint8_t(WeekdayFrom(f, g.Day));
  int dom = f.DayOfMonth + delta;
  if (dom < 1) {
    g.Month = uint8_t(f.Month == 1 ? 12 : f.Month - 1);
    g.Year = int16_t(f.Month == 1 ? f.Year - 1 : f.Year);
    g.DaysInMonth = uint8_t(DaysInMonth(g.Month, g.Year));
    dom += g.DaysInMonth;
  } else if (dom > f.DaysInMonth) {
    dom -= f.DaysInMonth;
    g.Month = uint8_t(f.Month == 12 ? 1 : f.Month + 1);
    g.Year = int16_t(f.Month == 12 ? f.Year + 1 : f.Year);
    g.DaysInMonth = uint8_t(DaysInMonth(g.Month, g.Year));
  }
  if (dom < 1 || dom > g.DaysInMonth) return RecurDayFacts(g.Day);  // more than one month away
  g.DayOfMonth = uint8_t(dom);
  g.WeekOfMonth = uint8_t(WeekOfMonth(dom));
  SetDayClasses(g);
  return g;
}

template <class R>
bool MonthMatches(const R& e, int month) {
  return e.RecurMonth == 0 || e.RecurMonth == month;
}

// Every-N-months rules count calendar months from the month of BeginDate.
template <class R>
bool MonthStepMatches(const R& e, int year, int month) {
  if (e.EveryMonths == 0) return true;
  return FloorMod(int64_t(year) * 12 + month - e.BeginMonthIndex, e.EveryMonths) == 0;
}

// Days between occurrences of an every-N-days rule: EveryDays, or with the
// switch "/UF" EveryDays times the office's factor (0 reads as 1), at least 1.
int32_t EveryDaysInterval(int everyDays) {
  if (!Switches.UseFactorMenu) return everyDays < 1 ? 1 : everyDays;
  double factor = MainConfig.RecurFactor.value();
  if (factor == 0) factor = 1.0;
  const int64_t whole = std::llabs(RoundHalfToEven(std::clamp(factor * everyDays, -1e9, 1e9)));
  return whole < 1 ? 1 : int32_t(whole);
}

bool IsAnchoredCode(int c) { return std::abs(c) >= 16 && std::abs(c) <= 31; }
bool IsPlainCode(int c) { return c >= 0 && c <= 8; }

// Days from an anchor on weekday `anchorWeekday` to the occurrence that
// slot `slot` (1 = Monday) with anchored code `c` selects.
int AnchoredShift(int anchorWeekday, int slot, int c) {
  int s0 = slot - anchorWeekday;
  if (c == 16 || c == -16) {
    if (s0 < -4) s0 += 7;
    if (s0 > 4) s0 -= 7;
    return s0;
  }
  const int n = std::abs(c) - 16;
  if (c > 0) return FloorMod(s0, 7) + (n - 1) * 7;
  return -(FloorMod(-s0, 7) + (n - 1) * 7);
}

// An anchored slot occurs on day x when one of the anchors near x leads to
// it: the anchors of x's month and of the months around it (with a month
// set, of that month in the year nearest to x), so that an occurrence in
// another month or year than its anchor is found. The anchor is day
// RecurDay of its month (32 = the last day); a month without that day has
// none.
bool AnchoredSlotOccurs(const TRecurEntry& e, int slot, int c, const TRecurDayFacts& x) {
  const int n = std::abs(c) - 16;
  const int reach = 7 * std::max(n, 1) + 6;  // the farthest an occurrence lies from its anchor
  const int months = reach / 28 + 1;         // so at most this many months away
  int from = -months, to = months;
  if (e.RecurMonth != 0) {
    int dm = e.RecurMonth - x.Month;
    if (dm > 6) dm -= 12;
    if (dm < -6) dm += 12;
    if (dm < from || dm > to) return false;
    from = to = dm;
  }
  // The anchors of the months before and after x's lie at least this far
  // from x (a month has at least 28 days): when the nearest is out of reach,
  // so are the ones beyond it.
  const int dom = x.DayOfMonth;
  const int anchorAtLeast = std::min<int>(e.RecurDay, 28);
  if (from < 0 && dom + 28 - anchorAtLeast > reach) from = 0;
  if (to > 0 && x.DaysInMonth - dom + anchorAtLeast > reach) to = 0;
  if (from > to) return false;
  // The first day, year and month of the month `from` months from x's.
  int32_t first = x.Day - dom + 1;
  int year = x.Year, month = x.Month;
  for (int i = 0; i > from; --i) {
    month = month == 1 ? 12 : month - 1;
    if (month == 12) --year;
    first -= DaysInMonth(month, year);
  }
  for (int i = 0; i < from; ++i) {
    first += DaysInMonth(month, year);
    month = month == 12 ? 1 : month + 1;
    if (month == 1) ++year;
  }
  for (int offset = from; offset <= to; ++offset) {
    const int length = offset == 0 ? x.DaysInMonth : DaysInMonth(month, year);
    const int anchorDay = e.RecurDay == 32 ? length : e.RecurDay;
    if (anchorDay <= length) {
      const int32_t anchor = first + anchorDay - 1;
      if (anchor + AnchoredShift(WeekdayFrom(x, anchor), slot, c) == x.Day && MonthStepMatches(e, year, month))
        return true;
    }
    first += length;
    month = month == 12 ? 1 : month + 1;
    if (month == 1) ++year;
  }
  return false;
}

// A weekday slot with code 0-8 occurs on day x: the weekday it selects lies
// RecurDay days before x (RecurDay is an offset here).
bool PlainSlotOccurs(const TRecurEntry& e, int slot, int c, const TRecurDayFacts& x) {
  const TRecurDayFacts w = e.RecurDay != 0 ? ShiftFacts(x, -int(e.RecurDay)) : x;
  bool hit = false;
  switch (c) {
    case 0: case 1: case 2: case 3: case 4: case 5:
      hit = w.Weekday == slot && (w.WeekClass & (1 << c)) != 0;
      break;
    case 6:
      hit = w.Weekday == slot && (w.WeekClass & 64) != 0;
      break;
    case 7:  // first working day of the month
      hit = (w.WorkClass & 1) != 0;
      break;
    case 8:  // last working day of the month
      hit = (w.WorkClass & 2) != 0;
      break;
    default:
      return false;
  }
  return hit && MonthMatches(e, w.Month) && MonthStepMatches(e, w.Year, w.Month);
}

// The rule alone (no weekend move, range or filters) gives day x.
bool RuleOccurs(const TRecurEntry& e, const TRecurDayFacts& x) {
  switch (e.Kind) {
    case RecurKind::kNever:
      return false;
    case RecurKind::kEveryDays:
      return MonthMatches(e, x.Month) && (x.Day - e.BeginDate) % EveryDaysInterval(e.EveryDays) == 0;
    case RecurKind::kMonthDay:
      return x.DayOfMonth == e.RecurDay && MonthMatches(e, x.Month) && MonthStepMatches(e, x.Year, x.Month);
    case RecurKind::kLastDay:
      return x.DayOfMonth == x.DaysInMonth && MonthMatches(e, x.Month) && MonthStepMatches(e, x.Year, x.Month);
    case RecurKind::kWeekdays:
      for (int slot = 1; slot <= 7; ++slot) {
        const int c = e.WeekdayCodes[size_t(slot - 1)];
        if (c == kNoSlotCode) continue;
        if (IsPlainCode(c)) {
          if (PlainSlotOccurs(e, slot, c, x)) return true;
        } else if (IsAnchoredCode(c) && e.RecurDay != 0) {
          if (AnchoredSlotOccurs(e, slot, c, x)) return true;
        }
      }
      return false;
  }
  return false;
}

// The rule of entry e (its test fields t), with its weekend moves and its
// range, gives day d.
bool RuleWithMovesOccurs(const TRecurTable::TestFields& t, const TRecurEntry& e, const TRecurDayFacts& d) {
  if (!t.CanOccur || d.Day < t.BeginDate || d.Day > t.EndDate || !IsRecurDayInRange(d.Day)) return false;
  if (!t.SkipWeekends) return RuleOccurs(e, d);
  // A Saturday occurrence shows on the Friday before, a Sunday one on the
  // Monday after.
  if (d.Weekday >= 6) return false;
  return RuleOccurs(e, d) || (d.Weekday == 5 && RuleOccurs(e, ShiftFacts(d, 1))) ||
         (d.Weekday == 1 && RuleOccurs(e, ShiftFacts(d, -1)));
}

// A month (12 x year + month) as the test works on it: the facts of every
// day, and the days of each kind as bit masks (bit d for day d).
struct MonthTable {
  int32_t index = -1;
  int length = 0;
  int32_t firstDay = 0;
  std::array<TRecurDayFacts, 31> days;
  std::array<std::array<uint32_t, 7>, 7> byWeekClass{};  // [weekday slot - 1][WeekClass bit]
  std::array<uint32_t, 2> byWorkClass{};                // [WorkClass bit]
  uint32_t saturdays = 0, sundays = 0, all = 0;
};

// The table of a month; one of the last few asked for. The reference holds
// until the next call.
const MonthTable& MonthTableOf(int32_t monthIndex) {
  static std::array<MonthTable, 4> months;
  static size_t next = 0;
  for (const MonthTable& m : months)
    if (m.index == monthIndex) return m;
  MonthTable& m = months[next++ % months.size()];
  m = MonthTable{};
  m.index = monthIndex;
  m.days[0] = RecurDayFacts(DayNumberOfDate((monthIndex - 1) / 12, (monthIndex - 1) % 12 + 1, 1));
  for (size_t i = 1; i < m.days.size(); ++i) m.days[i] = ShiftFacts(m.days[i - 1], 1);
  m.length = m.days[0].DaysInMonth;
  m.firstDay = m.days[0].Day;
  for (int i = 0; i < m.length; ++i) {
    const TRecurDayFacts& f = m.days[size_t(i)];
    const uint32_t bit = uint32_t(1) << f.DayOfMonth;
    for (int b = 0; b < 7; ++b)
      if (f.WeekClass & (1 << b)) m.byWeekClass[size_t(f.Weekday - 1)][size_t(b)] |= bit;
    for (int b = 0; b < 2; ++b)
      if (f.WorkClass & (1 << b)) m.byWorkClass[size_t(b)] |= bit;
    if (f.Weekday == 6) m.saturdays |= bit;
    if (f.Weekday == 7) m.sundays |= bit;
    m.all |= bit;
  }
  return m;
}

// The days of a month that the quick form of a rule gives (no weekend moves,
// no range).
uint32_t QuickRuleMask(const TRecurTable::TestFields& t, int32_t monthIndex) {
  const int year = (monthIndex - 1) / 12, month = (monthIndex - 1) % 12 + 1;
  if (!MonthMatches(t, month) || !MonthStepMatches(t, year, month)) return 0;
  const MonthTable& m = MonthTableOf(monthIndex);
  uint32_t mask = 0;
  // Only the week classes a slot names (most rules name none or one).
  for (size_t k = 0; k < 7; ++k)
    for (unsigned bits = t.QuickWeekBits[k]; bits != 0; bits &= bits - 1)
      mask |= m.byWeekClass[k][size_t(std::countr_zero(bits))];
  if (t.QuickWorkBits & 1) mask |= m.byWorkClass[0];
  if (t.QuickWorkBits & 2) mask |= m.byWorkClass[1];
  if (t.QuickDay != 0 && t.QuickDay <= m.length) mask |= uint32_t(1) << t.QuickDay;
  if (t.QuickLastDay) mask |= uint32_t(1) << m.length;
  return mask;
}

// The days of the month on which a rule of the quick form shows: with its
// weekend moves (also across the month's ends) and within its range.
uint32_t QuickMonthMask(const TRecurTable::TestFields& t, int32_t monthIndex) {
  uint32_t mask = QuickRuleMask(t, monthIndex);
  const MonthTable& m = MonthTableOf(monthIndex);
  const int length = m.length;
  const int32_t firstDay = m.firstDay;
  const uint32_t saturdays = m.saturdays, sundays = m.sundays, all = m.all;
  if (t.SkipWeekends) {
    uint32_t moved = (mask & all & ~saturdays & ~sundays) | ((mask & saturdays) >> 1) | ((mask & sundays) << 1);
    // A Saturday on the next month's 1st shows on this month's last day; a
    // Sunday on the last day of the month before on this month's 1st.
    if (QuickRuleMask(t, monthIndex + 1) & MonthTableOf(monthIndex + 1).saturdays & 2) moved |= uint32_t(1) << length;
    const MonthTable& before = MonthTableOf(monthIndex - 1);
    const uint32_t lastBefore = uint32_t(1) << before.length;
    if (before.sundays & lastBefore && QuickRuleMask(t, monthIndex - 1) & lastBefore) moved |= 2;
    mask = moved & all;
  }
  // The range, day by day only where it ends inside the month.
  const int32_t from = std::max<int32_t>({t.BeginDate, kFirstRecurDay, firstDay});
  const int32_t to = std::min<int32_t>({t.EndDate, kLastRecurDay, firstDay + length - 1});
  if (from > to) return 0;
  const uint32_t upTo = to - firstDay + 1 >= 31 ? 0xFFFFFFFFu : (uint32_t(1) << (to - firstDay + 2)) - 1;
  const uint32_t fromOn = ~((uint32_t(1) << (from - firstDay + 1)) - 1);
  return mask & upTo & fromOn;
}

// The days of a month (12 x year + month) on which entry e (its test fields
// t) occurs, bit d for day d. Callers test every entry on one day after
// another: the entry's days of the month are worked out once and kept with
// it, while the same branches are taken.
uint32_t EntryMonthMask(const TRecurTable::TestFields& t, const TRecurEntry& e, int32_t monthIndex) {
  const double factor = Switches.UseFactorMenu ? MainConfig.RecurFactor.value() : 0.0;
  if (t.MaskMonth != monthIndex || t.MaskFactor != factor) {
    uint32_t mask = 0;
    if (t.CanOccur && t.Quick) {
      mask = QuickMonthMask(t, monthIndex);
    } else if (t.CanOccur) {
      // (Testing a rule never asks for a month's table, so `m` holds.)
      const MonthTable& m = MonthTableOf(monthIndex);
      for (int i = 0; i < m.length; ++i)
        if (RuleWithMovesOccurs(t, e, m.days[size_t(i)])) mask |= uint32_t(1) << (i + 1);
    }
    t.Mask = mask;
    t.MaskMonth = monthIndex;
    t.MaskFactor = factor;
  }
  return t.Mask;
}

// Entry e (its test fields t) passes the query's filters.
bool EntryPassesQuery(const TRecurTable::TestFields& t, const TRecurEntry& e, const TRecurQuery& q) {
  // Without filters only a private event needs its people looked at.
  if (q.AsksNothing && (t.ListsNobody || t.IsPrivate == 0 || q.People.PrivateAllowed)) return true;
  if (!q.Category.empty() && e.Category.view().find(q.Category) == std::string_view::npos) return false;
  return EventMatches(e.People, q.People);
}

// Entry e (its test fields t) occurs on day d and passes the query.
bool EntryOccurs(const TRecurTable::TestFields& t, const TRecurEntry& e, const TRecurDayFacts& d,
                 const TRecurQuery& q) {
  if (State.LogMode || (HolidaysOnly != 0 && t.Holiday == 0) || !IsRecurDayInRange(d.Day)) return false;
  bool hit;
  if (d.Month == 0) {
    // Facts not filled in: worked out from the day, the rule tested alone.
    hit = RuleWithMovesOccurs(t, e, RecurDayFacts(d.Day));
  } else if (d.DayOfMonth >= 1 && d.DayOfMonth <= d.DaysInMonth && d.Month <= 12) {
    hit = (EntryMonthMask(t, e, int32_t(d.Year) * 12 + d.Month) >> d.DayOfMonth) & 1;
  } else {
    hit = false;  // facts of no day
  }
  return hit && EntryPassesQuery(t, e, q);
}

TRecurShown ShownOf(const TEventRecord& rec) {
  TRecurShown v;
  v.BeginTime = rec.BeginTime;
  v.EndTime = rec.EndTime;
  v.EventType = rec.EventType;
  v.ColorLetter = rec.ColorLetter;
  v.Priority = rec.Priority;
  v.BillMark = rec.BillMark;
  v.ItemFlags = rec.ItemFlags;
  v.Locked = rec.Locked;
  v.Recurring = rec.Recurring;
  v.AlarmTime = rec.AlarmTime;
  v.RemindDate = rec.RemindDate;
  v.Amount = rec.Amount;
  v.Hours = rec.Hours;
  v.CheckNum = rec.CheckNum;
  v.GL1 = rec.GL1;
  v.Glyph = rec.Glyph;
  v.GroupCode = rec.GroupCode;
  v.RecurDay = rec.RecurDay;
  v.WeekdayUsed = rec.WeekdayUsed;
  v.WeekdayCode = rec.WeekdayCode;
  return v;
}

bool SameShown(const TRecurShown& a, const TRecurShown& b) {
  return a.BeginTime == b.BeginTime && a.EndTime == b.EndTime && a.EventType == b.EventType &&
         a.ColorLetter == b.ColorLetter && a.Priority == b.Priority && a.BillMark == b.BillMark &&
         a.ItemFlags == b.ItemFlags && a.Locked == b.Locked && a.Recurring == b.Recurring &&
         a.AlarmTime == b.AlarmTime && a.RemindDate == b.RemindDate && a.Amount.bytes == b.Amount.bytes &&
         a.Hours.bytes == b.Hours.bytes && a.CheckNum == b.CheckNum && a.GL1.view() == b.GL1.view() &&
         a.Glyph.view() == b.Glyph.view() && a.GroupCode.view() == b.GroupCode.view() && a.RecurDay == b.RecurDay &&
         a.WeekdayUsed == b.WeekdayUsed && a.WeekdayCode == b.WeekdayCode;
}

// The quick record carries only some of what the views show: a refresh from
// it keeps the rest from the entry as it was.
void KeepWhatQuickLacks(TRecurShown& fresh, const TRecurShown& old) {
  fresh.ColorLetter = old.ColorLetter;
  fresh.Priority = old.Priority;
  fresh.BillMark = old.BillMark;
  fresh.ItemFlags = old.ItemFlags;
  fresh.Locked = old.Locked;
  fresh.AlarmTime = old.AlarmTime;
  fresh.Hours = old.Hours;
  fresh.CheckNum = old.CheckNum;
  fresh.GL1 = old.GL1;
  fresh.Glyph = old.Glyph;
}

// Entry e of `table`: its description lines are those of the record.
bool SameTexts(const TRecurTable& table, int e, const TEventRecord& rec) {
  for (int k = 0; k < int(rec.Description.size()); ++k)
    if (table.DescriptionLine(e, k) != rec.Description[size_t(k)].view()) return false;
  return true;
}

bool SameEntry(const TRecurEntry& a, const TRecurEntry& b) {
  if (a.WeekdayCodes != b.WeekdayCodes || a.RecurDay != b.RecurDay || a.RecurMonth != b.RecurMonth ||
      a.DaysInEvent != b.DaysInEvent || a.AnchorDay != b.AnchorDay || a.FirstDay != b.FirstDay ||
      a.RecNum != b.RecNum || a.Kind != b.Kind || a.BeginDate != b.BeginDate || a.EndDate != b.EndDate ||
      a.Deleted != b.Deleted || a.Holiday != b.Holiday || a.SkipWeekends != b.SkipWeekends ||
      a.EveryMonths != b.EveryMonths || a.EveryDays != b.EveryDays || a.ExceptionDates != b.ExceptionDates ||
      a.Category.view() != b.Category.view() || a.People.Owner.view() != b.People.Owner.view() ||
      a.People.ProjectNum.view() != b.People.ProjectNum.view() || a.People.IsPrivate != b.People.IsPrivate ||
      !SameShown(a.Shown, b.Shown))
    return false;
  for (size_t i = 0; i < a.People.Employees.size(); ++i)
    if (a.People.Employees[i].view() != b.People.Employees[i].view()) return false;
  return true;
}

// The quick file of the schedule, kept open between hits while "/QF" is on;
// a rebuild of the table closes it.
CalSetReader& QuickReader() {
  static CalSetReader reader;
  return reader;
}

bool ReadQuickHit(int32_t n) {
  CalSetReader& reader = QuickReader();
  const std::string path = Paths.SchedPath.str();
  if (!reader.IsOpen() || reader.DataPath() != path) {
    reader.Close();
    if (!reader.Open(path, "RM").ok()) return false;
  }
  TQuickRecord quick;
  if (!reader.ReadQuick(n, quick).ok()) return false;
  Records.QuickRec = quick;
  QuickToEvent();
  return true;
}

// The last query IsRecurringOnDay prepared, with what it was made from.
struct QueryCache {
  bool valid = false;
  uint8_t empIndex = 0;
  std::string keyword, people, category, employee, user;
  bool hidePrivate = false, carryForward = false, contains = false;
  TRecurQuery query;
};

const TRecurQuery& CachedQuery(uint8_t empIndex, std::string_view keyword, std::string_view people,
                               std::string_view category) {
  static QueryCache cache;
  const std::string_view employee =
      empIndex >= 1 && empIndex <= 50 ? MainConfig.EmployeeInitials[size_t(empIndex - 1)].view() : std::string_view();
  if (!cache.valid || cache.empIndex != empIndex || cache.keyword != keyword || cache.people != people ||
      cache.category != category || cache.employee != employee ||
      cache.user != State.CurrentUserInitials.view() || cache.hidePrivate != Switches.HidePrivate ||
      cache.carryForward != State.CarryForwardActive || cache.contains != ProjectFilterContains) {
    cache.valid = true;
    cache.empIndex = empIndex;
    cache.keyword = std::string(keyword);
    cache.people = std::string(people);
    cache.category = std::string(category);
    cache.employee = std::string(employee);
    cache.user = State.CurrentUserInitials.str();
    cache.hidePrivate = Switches.HidePrivate;
    cache.carryForward = State.CarryForwardActive;
    cache.contains = ProjectFilterContains;
    cache.query = MakeRecurQuery(empIndex, keyword, people, category);
  }
  return cache.query;
}

}  // namespace

// ---------------------------------------------------------------------------
// Day facts

TRecurDayFacts RecurDayFacts(int32_t day) {
  TRecurDayFacts f;
  f.Day = day;
  f.Year = int16_t(YearOf(day));
  f.Month = uint8_t(MonthOf(day));
  f.DayOfMonth = uint8_t(DayOf(day));
  f.Weekday = uint8_t(DayOfWeek7(day));
  f.WeekOfMonth = uint8_t(WeekOfMonth(f.DayOfMonth));
  f.DaysInMonth = uint8_t(DaysInMonth(f.Month, f.Year));
  SetDayClasses(f);
  return f;
}

// ---------------------------------------------------------------------------
// The table

namespace {

TRecurTable::TestFields TestFieldsOf(const TRecurEntry& e) {
  TRecurTable::TestFields t;
  t.BeginDate = e.BeginDate;
  t.EndDate = e.EndDate;
  t.CanOccur = e.Kind != RecurKind::kNever && e.Deleted == 0;
  t.Quick = e.Quick;
  t.SkipWeekends = e.SkipWeekends;
  t.Holiday = e.Holiday;
  t.RecurMonth = e.RecurMonth;
  t.EveryMonths = e.EveryMonths;
  t.QuickWorkBits = e.QuickWorkBits;
  t.QuickDay = e.QuickDay;
  t.QuickLastDay = e.QuickLastDay;
  t.QuickWeekBits = e.QuickWeekBits;
  t.BeginMonthIndex = e.BeginMonthIndex;
  t.EveryDays = e.Kind == RecurKind::kEveryDays ? e.EveryDays : 0;
  t.ListsNobody = e.People.Employees[0].empty();
  t.IsPrivate = e.People.IsPrivate;
  return t;
}

}  // namespace

void TRecurTable::Clear() {
  entries_.clear();
  tests_.clear();
  store_.clear();
  holidays_.clear();
}

void TRecurTable::Reserve(int entries) {
  const size_t n = size_t(std::max(entries, 0));
  entries_.reserve(n);
  tests_.reserve(n);
  store_.reserve(n * kTextsPerEntry);
}

TRecurTable::TextPlace TRecurTable::StoreTexts(const TEventRecord& rec) {
  TextPlace place;
  place.At = uint32_t(store_.size());
  int lines = int(rec.Description.size());
  while (lines > 0 && rec.Description[size_t(lines - 1)].empty()) --lines;
  place.Lines = uint8_t(lines);
  size_t bytes = 0;
  for (int k = 0; k < lines; ++k) bytes += 1 + rec.Description[size_t(k)].view().size();
  store_.resize(store_.size() + bytes);
  char* out = store_.data() + place.At;
  for (int k = 0; k < lines; ++k) {
    const std::string_view line = rec.Description[size_t(k)].view();
    *out++ = char(uint8_t(line.size()));
    std::memcpy(out, line.data(), line.size());
    out += line.size();
  }
  return place;
}

std::string_view TRecurTable::DescriptionLine(int e, int k) const {
  const TextPlace& place = entries_[size_t(e - 1)].Texts;
  if (k < 0 || k >= place.Lines) return {};
  size_t at = place.At;
  for (int i = 0; i < k; ++i) at += 1 + uint8_t(store_[at]);
  return std::string_view(store_.data() + at + 1, uint8_t(store_[at]));
}

void TRecurTable::Add(const TRecurEntry& entry, const TEventRecord& rec) {
  // Made in its place, without a copy of the entry on the way.
  entries_.emplace_back(entry, StoreTexts(rec));
  tests_.push_back(TestFieldsOf(entry));
  if (entry.Holiday) holidays_.push_back(Count());
}

void TRecurTable::Set(int e, const TRecurEntry& entry, const TEventRecord& rec) {
  SetKeepingTexts(e, entry);
  entries_[size_t(e - 1)].Texts = StoreTexts(rec);
}

void TRecurTable::SetKeepingTexts(int e, const TRecurEntry& entry) {
  const bool wasHoliday = entries_[size_t(e - 1)].Entry.Holiday != 0;
  entries_[size_t(e - 1)].Entry = entry;
  tests_[size_t(e - 1)] = TestFieldsOf(entry);
  if (wasHoliday != (entry.Holiday != 0)) ReindexHolidays();
}

void TRecurTable::Remove(int e) {
  entries_.erase(entries_.begin() + (e - 1));
  tests_.erase(tests_.begin() + (e - 1));
  ReindexHolidays();
}

void TRecurTable::ReindexHolidays() {
  holidays_.clear();
  for (int e = 1; e <= Count(); ++e)
    if (entries_[size_t(e - 1)].Entry.Holiday) holidays_.push_back(e);
}

void ClearRecurTable() { RecurTable.Clear(); }

TRecurEntry RecurEntryFromRecord(const TEventRecord& rec, int32_t recNum) {
  TRecurEntry e;
  e.RecurDay = rec.RecurDay;
  e.RecurMonth = rec.RecurMonth;
  e.DaysInEvent = rec.DaysInEvent;
  e.FirstDay = rec.BeginDate;
  e.RecNum = rec.SkipWeekends || rec.EveryDays ? -recNum : recNum;
  // The calendar parts of the first date, worked out once.
  const bool beginInRange = IsRecurDayInRange(rec.BeginDate);
  const TDayDate begin = beginInRange ? DateOfDay(rec.BeginDate) : TDayDate{};
  if (rec.EveryMonths != 0 && rec.RecurDay == 0 && beginInRange) {
    // An every-N-months rule without a day repeats the day of its first date;
    // its series counts from the first day of that month.
    e.AnchorDay = uint8_t(begin.Day);
    e.FirstDay = int16_t(rec.BeginDate - (begin.Day - 1));
    e.RecurDay = e.AnchorDay;
  }
  bool anySlot = false;
  for (size_t k = 0; k < 7; ++k) {
    if (!rec.WeekdayUsed[k]) continue;
    e.WeekdayCodes[k] = rec.WeekdayCode[k];
    if (rec.WeekdayCode[k] != kNoSlotCode) anySlot = true;
    // The anchor day is no offset of the weekday rule.
    if (e.AnchorDay != 0) e.RecurDay = 0;
  }

  e.BeginDate = rec.BeginDate;
  e.EndDate = rec.EndDate;
  e.Deleted = rec.Deleted;
  e.Holiday = rec.Holiday;
  e.SkipWeekends = rec.SkipWeekends;
  e.EveryMonths = rec.EveryMonths;
  e.EveryDays = rec.EveryDays;
  if (beginInRange) e.BeginMonthIndex = begin.Year * 12 + begin.Month;
  e.ExceptionDates = rec.ExceptionDates;
  e.Category = rec.Category;
  e.People = PeopleOf(rec);
  e.Shown = ShownOf(rec);

  // What kind of rule, and whether it can occur at all.
  if (rec.Recurring != 1 || rec.Deleted || rec.RecurMonth > 12 || !IsRecurDayInRange(rec.BeginDate))
    e.Kind = RecurKind::kNever;
  else if (rec.EveryDays != 0)
    e.Kind = rec.EveryDays > 0 ? RecurKind::kEveryDays : RecurKind::kNever;
  else if (anySlot)
    e.Kind = e.RecurDay <= 32 ? RecurKind::kWeekdays : RecurKind::kNever;
  else if (e.RecurDay >= 1 && e.RecurDay <= 31)
    e.Kind = RecurKind::kMonthDay;
  else if (e.RecurDay == 32)
    e.Kind = RecurKind::kLastDay;
  else
    e.Kind = RecurKind::kNever;

  // Day rules, and weekday rules without an offset, take the quick form.
  if (e.Kind == RecurKind::kMonthDay || e.Kind == RecurKind::kLastDay ||
      (e.Kind == RecurKind::kWeekdays && e.RecurDay == 0)) {
    e.Quick = true;
    if (e.Kind == RecurKind::kMonthDay) e.QuickDay = e.RecurDay;
    e.QuickLastDay = e.Kind == RecurKind::kLastDay;
    for (size_t k = 0; k < 7; ++k) {
      const int c = e.WeekdayCodes[k];
      if (c >= 0 && c <= 5) e.QuickWeekBits[k] = uint8_t(1 << c);
      if (c == 6) e.QuickWeekBits[k] = 64;
      if (c == 7) e.QuickWorkBits |= 1;
      if (c == 8) e.QuickWorkBits |= 2;
    }
  }
  return e;
}

void AddRecurEntry(const TEventRecord& rec, int32_t recNum) { RecurTable.Add(RecurEntryFromRecord(rec, recNum), rec); }

namespace {

// The fields of a schedule record that an entry is made of: the rule, what
// the filters read and what the views show (RecurEventOf). The table's build
// decodes only these, and the description lines (DecodeDescriptionLines).
constexpr std::string_view kEntryFields[] = {
    "BeginDate",  "EndDate",      "Deleted",     "ProjectNum",  "EventType",    "Owner",
    "IsPrivate",  "BeginTime",    "EndTime",     "Employees",   "ColorLetter",
    "Locked",     "Amount",       "AlarmTime",   "Priority",    "Category",     "RemindDate",
    "Recurring",  "Holiday",      "SkipWeekends", "RecurDay",   "RecurMonth",   "EveryMonths",
    "DaysInEvent", "EveryDays",   "WeekdayUsed", "WeekdayCode", "ExceptionDates", "BillMark",
    "CheckNum",   "GroupCode",    "Hours",       "ItemFlags",   "GL1",          "Glyph"};

struct TEntryFieldOffsets {
  std::array<bool, TEventRecord::kSize> Kept{};  // by the offset a field begins at
  size_t Deleted = 0;
  size_t Recurring = 0;
  size_t Description = 0;
};

const TEntryFieldOffsets& EntryFieldOffsets() {
  static const TEntryFieldOffsets offsets = [] {
    TEntryFieldOffsets o;
    for (const FieldInfo& f : FieldTable<TEventRecord>()) {
      if (std::find(std::begin(kEntryFields), std::end(kEntryFields), f.name) != std::end(kEntryFields))
        o.Kept[f.offset] = true;
      if (f.name == "Deleted") o.Deleted = f.offset;
      if (f.name == "Recurring") o.Recurring = f.offset;
      if (f.name == "Description") o.Description = f.offset;
    }
    return o;
  }();
  return offsets;
}

// Decodes the entry's fields of the record at `p` into `rec`; its other
// fields are left as they are.
void DecodeEntryFields(const uint8_t* p, const TEntryFieldOffsets& fields, TEventRecord& rec) {
  const bool* kept = fields.Kept.data();
  TEventRecord::Layout(rec, [p, kept](size_t off, const char*, auto& field) {
    if (kept[off]) detail::DecodeField(p + off, field);
  });
}

// Decodes the description lines of the record at `p` into `rec` up to the
// last line that holds a character, which is what the table's text store
// keeps of them; the lines after it are only marked empty (their length
// cleared), so that nothing of a record decoded into `rec` before shows.
void DecodeDescriptionLines(const uint8_t* p, const TEntryFieldOffsets& fields, TEventRecord& rec) {
  using Line = decltype(rec.Description)::value_type;
  const uint8_t* lines = p + fields.Description;
  size_t count = rec.Description.size();
  while (count > 0 && lines[(count - 1) * Line::kSize] == 0) --count;  // a length byte 0: an empty line
  for (size_t k = 0; k < count; ++k) detail::DecodeField(lines + k * Line::kSize, rec.Description[k]);
  for (size_t k = count; k < rec.Description.size(); ++k) rec.Description[k].len = 0;
}

}  // namespace


IoStatus BuildRecurTable() {
  ClearRecurTable();
  QuickReader().Close();
  const std::string daf = Paths.SchedPath.str();
  if (daf.empty() || !platform::FileExists(daf)) return IoStatus::Ok();

  platform::File data;
  IoStatus st = data.Open(daf, platform::OpenMode::kRead);
  if (!st.ok()) {
    ReportIOError(st, "GRIR2");
    return st;
  }
  int64_t size = 0;
  st = data.Size(size);
  if (!st.ok()) {
    ReportIOError(st, "GRIR2");
    return st;
  }
  const int32_t last = int32_t(std::min<int64_t>(size / kCalRecordSize - 1, kMaxCalRecordNum));
  if (last < 1) return IoStatus::Ok();

  // The recurring records, by the index: their slots hold the start day
  // negated. A missing index holds none.
  std::vector<int32_t> wanted;
  platform::File index;
  const std::string dai = CalCompanionPath(daf, "DAI");
  IoStatus result = IoStatus::Ok();
  if (platform::FileExists(dai)) {
    st = index.Open(dai, platform::OpenMode::kRead);
    if (!st.ok()) {
      ReportIOError(st, "GRIR1");
      result = st;
    } else {
      std::vector<uint8_t> block(static_cast<size_t>(IndexBlockSize));
      const int blocks = CalIndexBlock(last) + 1;
      for (int b = 0; b < blocks; ++b) {
        size_t got = 0;
        st = index.ReadAt(int64_t(b) * IndexBlockSize, block.data(), block.size(), &got);
        if (!st.ok() && st.code != platform::kIoReadPastEnd) {
          ReportIOError(st, "GRIR1");
          result = st;
          break;
        }
        const size_t slots = std::min<size_t>(got / 2, size_t(kIndexSlots));
        for (size_t s = 0; s < slots; ++s) {
          const int32_t n = int32_t(b) * kIndexSlots + int32_t(s) + 1;
          if (n > last) break;
          if (GetI16(block.data() + 2 * s) < 0) wanted.push_back(n);
        }
        if (got < block.size()) break;
      }
    }
  }

  // Read them in runs: records close together are read in one piece with
  // the records between them, as long as a run skips no more records than it
  // wants (so at most twice the bytes the recurring records need are read,
  // however they lie) and stays within the read block. The pieces go to the
  // file a block at a time (ReadPiecesAt: one call for many pieces, or many
  // under way at once on a file server), so that scattered records cost
  // neither a call each nor the whole file.
  constexpr int32_t kBlockRecords = 1024;  // 1 MB
  RecurTable.Reserve(int(wanted.size()));
  const size_t span = wanted.empty() ? 0 : size_t(std::min(wanted.back() - wanted.front() + 1, kBlockRecords));
  // The thread's kept read block: the screens' reads after the start use the
  // same memory again.
  const platform::TReadBlock buf(span * kCalRecordSize);
  const TEntryFieldOffsets& fields = EntryFieldOffsets();
  TEventRecord rec;
  struct TRun {
    size_t From, To;  // wanted[From..To)
  };
  std::vector<TRun> runs;
  std::vector<platform::File::ReadPiece> pieces;
  bool failed = false;
  for (size_t i = 0; i < wanted.size() && !failed;) {
    // The runs that fill one block.
    runs.clear();
    pieces.clear();
    int32_t filled = 0;
    while (i < wanted.size()) {
      size_t j = i + 1;
      int32_t skipped = 0;
      while (j < wanted.size() && wanted[j] - wanted[i] < kBlockRecords) {
        const int32_t gap = wanted[j] - wanted[j - 1] - 1;
        if (skipped + gap > int32_t(j + 1 - i)) break;
        skipped += gap;
        ++j;
      }
      const int32_t count = wanted[j - 1] - wanted[i] + 1;
      if (filled + count > kBlockRecords) break;
      runs.push_back({i, j});
      pieces.push_back({int64_t(wanted[i]) * kCalRecordSize, buf.data() + size_t(filled) * kCalRecordSize,
                        size_t(count) * kCalRecordSize, {}});
      filled += count;
      i = j;
    }
    (void)data.ReadPiecesAt(pieces);
    for (size_t r = 0; r < runs.size(); ++r) {
      const platform::File::ReadPiece& piece = pieces[r];
      size_t got = piece.size;
      if (!piece.status.ok()) {
        // A run past the end of a file cut short since its size was taken
        // gives the records it still holds.
        st = piece.status.code == platform::kIoReadPastEnd
                 ? data.ReadAt(piece.offset, piece.buf, piece.size, &got)
                 : piece.status;
        if (!st.ok() && st.code != platform::kIoReadPastEnd) {
          ReportIOError(st, "GRIR2");
          result = st;
          failed = true;
          break;
        }
      }
      const int32_t first = wanted[runs[r].From];
      for (size_t k = runs[r].From; k < runs[r].To; ++k) {
        const size_t offset = size_t(wanted[k] - first) * kCalRecordSize;
        if (offset + kCalRecordSize > got) break;
        // Deleted and non-recurring records are passed over before anything
        // else of them is decoded; of the others only what an entry keeps.
        const uint8_t* p = static_cast<const uint8_t*>(piece.buf) + offset;
        if (p[fields.Deleted] != 0 || p[fields.Recurring] != 1) continue;
        DecodeEntryFields(p, fields, rec);
        DecodeDescriptionLines(p, fields, rec);
        AddRecurEntry(rec, wanted[k]);
      }
    }
  }
  // Read only: the reads' status is the result.
  if (data.IsOpen()) (void)data.Close();
  if (index.IsOpen()) (void)index.Close();
  MakeWritable(daf);
  return result;
}

void SetRecurEntry(int32_t recNum, const TEventRecord& rec, uint8_t remove) {
  int found = 0;
  for (int e = 1; e <= RecurTable.Count() && found == 0; ++e)
    if (std::abs(RecurTable.Entry(e).RecNum) == std::abs(recNum)) found = e;
  if (remove) {
    if (found) RecurTable.Remove(found);
    return;
  }
  const TRecurEntry entry = RecurEntryFromRecord(rec, std::abs(recNum));
  if (found)
    RecurTable.Set(found, entry, rec);
  else
    RecurTable.Add(entry, rec);
}

// ---------------------------------------------------------------------------
// Testing a day

TRecurQuery MakeRecurQuery(uint8_t empIndex, std::string_view keyword, std::string_view people,
                           std::string_view category) {
  TRecurQuery q;
  q.People = MakeEventFilter(empIndex, people, keyword, 0, 0);
  q.Category = std::string(category.substr(0, 3));
  q.AsksNothing = !q.People.HasPeopleText && !q.People.ByEmployee && q.People.Keyword.empty() && q.Category.empty();
  return q;
}

bool RecurEntryOccurs(int e, const TRecurDayFacts& day, const TRecurQuery& query) {
  if (e < 1 || e > RecurTable.Count()) return false;
  return EntryOccurs(RecurTable.Test(e), RecurTable.Entry(e), day, query);
}

uint32_t RecurEntryMonthDays(int e, int year, int month, const TRecurQuery& query) {
  if (e < 1 || e > RecurTable.Count() || month < 1 || month > 12) return 0;
  const TRecurTable::TestFields& t = RecurTable.Test(e);
  // The engine's range begins and ends with whole months: the month is in it
  // when it lies between the range's first and last months.
  static const int32_t firstMonth = int32_t(YearOf(kFirstRecurDay)) * 12 + MonthOf(kFirstRecurDay);
  static const int32_t lastMonth = int32_t(YearOf(kLastRecurDay)) * 12 + MonthOf(kLastRecurDay);
  const int32_t monthIndex = int32_t(year) * 12 + month;
  if (State.LogMode || (HolidaysOnly != 0 && t.Holiday == 0) || monthIndex < firstMonth || monthIndex > lastMonth)
    return 0;
  const TRecurEntry& entry = RecurTable.Entry(e);
  const uint32_t mask = EntryMonthMask(t, entry, monthIndex);
  return mask != 0 && EntryPassesQuery(t, entry, query) ? mask : 0;
}

namespace {

// Sets every field of `rec` that entry e of `table` keeps (the description
// lines past the entry's lines cleared); the other fields are left as they
// are.
void SetKeptFields(const TRecurTable& table, int e, TEventRecord& rec) {
  const TRecurEntry& entry = table.Entry(e);
  const TRecurShown& v = entry.Shown;
  rec.BeginDate = entry.BeginDate;
  rec.EndDate = entry.EndDate;
  rec.Deleted = entry.Deleted;
  rec.ProjectNum = entry.People.ProjectNum;
  rec.EventType = v.EventType;
  rec.Owner = entry.People.Owner;
  rec.IsPrivate = entry.People.IsPrivate;
  rec.BeginTime = v.BeginTime;
  rec.EndTime = v.EndTime;
  rec.Employees = entry.People.Employees;
  const int lines = table.DescriptionLines(e);
  for (int k = 0; k < int(rec.Description.size()); ++k) {
    if (k < lines)
      rec.Description[size_t(k)] = table.DescriptionLine(e, k);
    else
      rec.Description[size_t(k)].clear();
  }
  rec.ColorLetter = v.ColorLetter;
  rec.Locked = v.Locked;
  rec.Amount = v.Amount;
  rec.AlarmTime = v.AlarmTime;
  rec.Priority = v.Priority;
  rec.Category = entry.Category;
  rec.RemindDate = v.RemindDate;
  rec.Recurring = v.Recurring;
  rec.Holiday = entry.Holiday;
  rec.SkipWeekends = entry.SkipWeekends;
  rec.RecurDay = v.RecurDay;
  rec.RecurMonth = entry.RecurMonth;
  rec.EveryMonths = entry.EveryMonths;
  rec.DaysInEvent = entry.DaysInEvent;
  rec.EveryDays = entry.EveryDays;
  rec.WeekdayUsed = v.WeekdayUsed;
  rec.WeekdayCode = v.WeekdayCode;
  rec.ExceptionDates = entry.ExceptionDates;
  rec.BillMark = v.BillMark;
  rec.CheckNum = v.CheckNum;
  rec.GroupCode = v.GroupCode;
  rec.Hours = v.Hours;
  rec.ItemFlags = v.ItemFlags;
  rec.GL1 = v.GL1;
  rec.Glyph = v.Glyph;
}

}  // namespace

bool RecurEventOf(int e, TEventRecord& rec) {
  ClearEventRecord(rec);
  if (e < 1 || e > RecurTable.Count()) return false;
  SetKeptFields(RecurTable, e, rec);
  return true;
}

bool RecurEventInto(int e, TEventRecord& rec) {
  if (e < 1 || e > RecurTable.Count()) {
    ClearEventRecord(rec);
    return false;
  }
  SetKeptFields(RecurTable, e, rec);
  return true;
}

bool RecurOccurrence(int e, const TRecurDayFacts& day, const TRecurQuery& query, TEventRecord& rec) {
  if (!RecurEntryOccurs(e, day, query)) return false;
  return RecurEventOf(e, rec);
}

bool IsRecurringOnDay(int32_t e, const TRecurDayFacts& day, uint8_t empIndex, std::string_view keyword,
                      std::string_view people, uint8_t useQuick, std::string_view category) {
  if (e < 1 || e > RecurTable.Count()) return false;
  const TRecurQuery& query = CachedQuery(empIndex, keyword.substr(0, 12), people.substr(0, 60), category.substr(0, 3));
  const TRecurEntry& entry = RecurTable.Entry(int(e));
  if (!EntryOccurs(RecurTable.Test(int(e)), entry, day, query)) return false;

  // A hit: the caller gets the event in EventRec.
  const int32_t n = std::abs(entry.RecNum);
  const bool quick = useQuick == 1 && Switches.QuickFileScan && PersonalConfig.ScreenState == 1;
  if (quick) {
    if (!ReadQuickHit(n)) return false;
  } else if (!ReadCalRecord(Paths.SchedPath.view(), n, "RM").ok()) {
    return false;
  }
  // A record changed since the table was built (by another station, say)
  // brings its entry up to date and is tested again.
  TRecurEntry fresh = RecurEntryFromRecord(Records.EventRec, n);
  if (quick) {
    // The quick record does not carry these, nor the description.
    fresh.People.Owner = entry.People.Owner;
    fresh.Category = entry.Category;
    KeepWhatQuickLacks(fresh.Shown, entry.Shown);
    if (SameEntry(fresh, entry)) return true;
    RecurTable.SetKeepingTexts(int(e), fresh);
  } else {
    if (SameEntry(fresh, entry) && SameTexts(RecurTable, int(e), Records.EventRec)) return true;
    RecurTable.Set(int(e), fresh, Records.EventRec);
  }
  return EntryOccurs(RecurTable.Test(int(e)), RecurTable.Entry(int(e)), day, query);
}

bool IsRecurringOnDay(int32_t e, int32_t day, uint8_t empIndex, uint8_t /*dayOfMonth*/, uint8_t /*month*/,
                      uint8_t /*weekday*/, uint8_t /*weekOfMonth*/, uint8_t /*daysInMonth*/,
                      std::string_view keyword, std::string_view people, uint8_t useQuick,
                      std::string_view category) {
  // Callers test every entry on a day, and a few days back for events that
  // last several days: the facts of the last few days are kept.
  struct Remembered {
    int32_t day = 0;
    TRecurDayFacts facts;
  };
  static std::array<Remembered, 4> recent;
  static size_t next = 0;
  const TRecurDayFacts* f = nullptr;
  for (const Remembered& r : recent)
    if (r.day == day && day != 0) f = &r.facts;
  if (f == nullptr) {
    Remembered& r = recent[next++ % recent.size()];
    r.day = day;
    r.facts = IsRecurDayInRange(day) ? RecurDayFacts(day) : TRecurDayFacts{day, 0, 0, 0, 0, 0, 0};
    f = &r.facts;
  }
  const TRecurDayFacts facts = *f;
  return IsRecurringOnDay(e, facts, empIndex, keyword, people, useQuick, category);
}

// ---------------------------------------------------------------------------
// Exception dates

bool IsExceptionDate(const TEventRecord& rec, int16_t day) {
  if (day == 0) return false;
  for (int16_t d : rec.ExceptionDates)
    if (d == day) return true;
  return false;
}

bool IsExceptionDate(int32_t e, int32_t day) {
  if (e < 1 || e > RecurTable.Count() || day == 0) return false;
  for (int16_t d : RecurTable.Entry(int(e)).ExceptionDates)
    if (d == day) return true;
  return false;
}

std::string ExceptionDropMessage(int16_t droppedDay) {
  const std::string date = TrimStr(FormatNumericDate(droppedDay));
  return GetText(1943) + GetText(1944) + GetText(1945) + " " + date + ".";
}

TExceptionAdd AddExceptionDate(TEventRecord& rec, int16_t day, bool tellUser) {
  TExceptionAdd result;
  if (!IsRecurDayInRange(day)) {
    result.Refused = true;
    return result;
  }
  auto& dates = rec.ExceptionDates;
  if (IsExceptionDate(rec, day)) {
    result.AlreadyThere = true;
    return result;
  }
  // Make room: the oldest days by date go until fewer than 14 are kept.
  for (;;) {
    int kept = 0;
    size_t oldest = dates.size();
    for (size_t i = 0; i < dates.size(); ++i) {
      if (dates[i] == 0) continue;
      ++kept;
      if (oldest == dates.size() || dates[i] < dates[oldest]) oldest = i;
    }
    if (kept < kMaxExceptionDays) break;
    result.Dropped[size_t(result.DroppedCount++)] = dates[oldest];
    dates[oldest] = 0;
  }
  for (int16_t& d : dates)
    if (d == 0) {
      d = day;
      break;
    }
  result.Added = true;
  if (tellUser)
    for (int i = 0; i < result.DroppedCount; ++i)
      ShowDialog(ExceptionDropMessage(result.Dropped[size_t(i)]), 0, GetText(29));
  return result;
}

// ---------------------------------------------------------------------------
// Date arithmetic

bool IsHolidayEventDay(int32_t day) {
  if (!IsRecurDayInRange(day) || State.LogMode) return false;
  const TRecurDayFacts facts = RecurDayFacts(day);
  const TRecurQuery query = MakeRecurQuery(0, "", "", "");  // anyone's holidays
  for (int e : RecurTable.HolidayEntries()) {
    if (EntryOccurs(RecurTable.Test(e), RecurTable.Entry(e), facts, query) && !IsExceptionDate(e, day)) return true;
  }
  return false;
}

int32_t AddWorkDays(int32_t day, int32_t count, int8_t step, uint8_t workOnly) {
  if (count <= 0 || step == 0) return day;
  if (!IsRecurDayInRange(day)) return 0;
  int32_t d = day;
  int32_t counted = 0;
  while (counted < count) {
    d += step;
    if (!IsRecurDayInRange(d)) return 0;
    if (!workOnly || (DayOfWeek7(d) <= 5 && !IsHolidayEventDay(d))) ++counted;
  }
  return d;
}

bool DateArith(std::string_view baseDate, std::string_view delta, std::string& out) {
  baseDate = baseDate.substr(0, 15);
  delta = delta.substr(0, 15);
  if (delta.empty() || (delta[0] != '+' && delta[0] != '-')) {
    out = std::string(delta);
    return true;
  }
  const int32_t base = ParseDate(baseDate, "", true);
  if (base == kNoDate || base == kInvalidDate) {
    out = std::string(delta);
    return false;
  }
  auto numericDate = [](int32_t day) {
    return FormatNumericDate(day).substr(0, 15);
  };

  std::string amount = UpperCaseStr(TrimStr(delta.substr(1)));
  const size_t w = amount.find('W');
  const bool workDays = w != std::string::npos;
  if (workDays) amount = TrimStr(std::string_view(amount).substr(0, w));
  if (!IsNumberText(amount, true)) {
    out = numericDate(base);
    return false;
  }
  const double wanted = ParseReal(amount);
  // A count beyond the range of days can never be reached.
  const int32_t count = int32_t(std::ceil(std::clamp(wanted, -1.0, double(kLastRecurDay))));
  const int32_t reached = AddWorkDays(base, count, delta[0] == '+' ? 1 : -1, workDays ? 1 : 0);
  if (reached == 0) {
    ShowDialog("\"" + std::string(delta) + "\" " + GetText(31), 0, "", "", GetText(29), 3);
    out = numericDate(base);
    return false;
  }
  out = numericDate(reached);
  return true;
}

}  // namespace calvenor
