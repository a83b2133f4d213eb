#include "events/conflicts.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/holidays.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "events/billing.h"
#include "events/dayscan.h"
#include "events/eventtypes.h"
#include "events/recur.h"
#include "events/writer.h"
#include "platform/classes.h"

namespace calvenor {

std::vector<std::string> ConflictList;
bool TimeMapStale = false;

namespace {

// The day the busy-time strip or the conflict check read last: the save's
// check of the day the editor's strip showed reads no record again while
// the set is unchanged.
TKeptDay KeptDay;

constexpr size_t kConflictKeyWidth = 20;
constexpr size_t kVisibleWidth = 99;  // characters 21-119 of a line

// The letter of the configurable type that never spans the day edges, the
// first letter of its name `typeName3`.
char SingleDayTypeLetter(std::string_view typeName3) { return typeName3.empty() ? char(0) : typeName3[0]; }

// The guard of the overlap tests; false when the test is decided "no".
bool PrepareRange(int b, int& e, int B, int E, bool guardOff) {
  if (e == b && b != 0) e = b + 1;
  if (guardOff) return true;
  return B < E && e > b;
}

void AddLineSorted(std::string line) {
  // A sorted list: a line goes after the lines that compare equal to it.
  auto at = std::upper_bound(ConflictList.begin(), ConflictList.end(), line,
                             [](const std::string& a, const std::string& b) { return platform::CompareText(a, b) < 0; });
  ConflictList.insert(at, std::move(line));
}

// A feast, not a plain date: a Christian text ends in a capital letter (the
// seasons do not); a Hebrew or Islamic text that names a holiday does not
// begin with the date's day.
bool IsFeastText(const std::string& text, bool datedCalendar) {
  if (text.empty()) return false;
  const char last = text.back();
  if (last >= 'A' && last <= 'Z') return true;
  return datedCalendar && !(text[0] >= '0' && text[0] <= '9');
}

void AddFeastLines(int32_t day, const TPersonalConfig& pc) {
  try {
    struct Calendar {
      bool shown;
      std::string (*text)(int32_t);
      bool dated;
    };
    const Calendar calendars[] = {
        {pc.ChristianDates != 0 || pc.ChristmasEaster != 0, &ChristianHolidays, false},
        {pc.JewishDates != 0, &HebrewDate, true},
        {pc.MuslimDates != 0, &IslamicDate, true},
    };
    for (const Calendar& c : calendars) {
      if (!c.shown) continue;
      const std::string text = c.text(day);
      if (text.empty()) continue;
      if (IsFeastText(text, c.dated)) AddLineSorted(PadStr(text, -64));
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "ESERLG");
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Overlap tests

bool TimeRangeConflicts(int b, int e, int B, int E, bool guardOff) {
  if (!PrepareRange(b, e, B, E, guardOff)) return false;
  return (b == B && e == E) || (B <= b && b < E) || (b <= B && B < e) || (B < e && e <= E) || (b < E && E <= e) ||
         (b == B && E == 0 && b != 0);
}

bool TimeRangeInside(int b, int e, int B, int E, bool guardOff) {
  if (!PrepareRange(b, e, B, E, guardOff)) return false;
  return (b == B && e == E) || (b >= B && e < E) || (b <= B && e > E) || (B < b && b < E && E <= e) ||
         (b < B && B < e && e <= E) || (b == B && E == 0 && b != 0);
}

// ---------------------------------------------------------------------------
// Conflict lines

std::string ConflictLineText(const TEventRecord& rec, int B, int E, std::string_view user) {
  // The sort key: the two dates, then the two times, in fixed widths.
  std::string line = ZeroPad(std::to_string(rec.BeginDate), -6) + ZeroPad(std::to_string(rec.EndDate), -6) +
                     ZeroPad(std::to_string(B), -4) + ZeroPad(std::to_string(E), -4);
  if (rec.Recurring) {
    line += std::string(17, ' ');
  } else {
    line += PadStr(RemoveSpaces(FormatDate(rec.BeginDate, false, false)), -7) + "-" +
            PadStr(RemoveSpaces(FormatDate(rec.EndDate, false, false)), -7) + "  ";
  }
  line += PadStr(FormatTime(B, true, true, false), 5) + "-" + PadStr(FormatTime(E, true, true, false), -5) + "  ";
  line += PadStr(rec.Employees[0].view(), 5);
  if (rec.IsPrivate && !ListsInitials(rec, user))
    line += GetText(1715);
  else
    line += rec.Description[0].str();
  if (line.size() > 254) line.resize(254);
  return line;
}

void AddConflictLine(const TEventRecord& rec, int B, int E, std::string_view user) {
  try {
    AddLineSorted(ConflictLineText(rec, B, E, user));
  } catch (...) {
    // A line that cannot be added is left out; the check goes on.
  }
}

// ---------------------------------------------------------------------------
// The check

bool CheckConflicts(int beginTime, int endTime, const std::array<ShortString<3>, 15>& people, int32_t day,
                    const TConflictCheck& check) {
  ConflictList.clear();
  if (!State.LogMode && IsRecurDayInRange(day)) {
    std::string peopleText;
    for (const ShortString<3>& p : people) {
      if (p.empty()) continue;
      if (!peopleText.empty()) peopleText += ",";
      peopleText += p.view();
    }
    if (peopleText.size() > 254) peopleText.resize(254);
    const uint8_t empIndex = peopleText.size() <= 3 ? EmployeeIndex(peopleText) : uint8_t(0);
    const TEventFilter oneTimeFilter = MakeEventFilter(empIndex, peopleText, "", 1, 0);
    const TEventFilter recurFilter = MakeEventFilter(empIndex, peopleText, "", 0, 0);
    const int32_t editRecNum = check.EditRecNum;
    const char singleDay = SingleDayTypeLetter(MainConfig.EventTypeName3.view());
    const std::string daf = Paths.SchedPath.str();
    const std::string user = State.CurrentUserInitials.str();
    const bool guardOff = Switches.ConflictGuardOff;

    if (CalSetExists(daf)) {
      TScheduleHold hold(Paths.SchedPath.view());  // the recurring hits read their records through it
      CalSetReader reader;
      if (reader.Open(daf, "TC2").ok()) {
        // A block or record that cannot be read is reported by the reader and passed over.
        (void)ForEachEventOnDayKept(reader, day, "TC1", "TC2", KeptDay, [&](int32_t n, const TEventRecord& rec, const TIndexSlot&) {
          if (rec.Recurring || rec.Deleted || n == editRecNum) return;
          if (!EventMatches(PeopleOf(rec), oneTimeFilter)) return;
          int B = rec.BeginTime, E = rec.EndTime;
          if (B == E && B != 0) {
            E = B + 1;
          } else if (singleDay == 0 || rec.EventType != singleDay) {
            // An event of several days fills its inner days.
            if (day > rec.BeginDate && E > 0) B = 1;
            if (day < rec.EndDate && B > 0) E = kLastMinute;
          }
          if (TimeRangeConflicts(beginTime, endTime, B, E, guardOff)) AddConflictLine(rec, B, E, user);
        });
        reader.Close();
      }

      // Recurring events: the first occurrence of each entry decides.
      TDayFactsBack facts(day);
      for (int j = 1; j <= RecurTable.Count(); ++j) {
        const int32_t r = RecurTable.Entry(j).RecNum;
        const int days = RecurTable.Entry(j).DaysInEvent;
        if (r == editRecNum) continue;
        for (int back = 0; back < days; ++back) {
          if (!IsRecurringOnDay(j, facts.Get(back), empIndex, "", "", 0, "")) continue;
          if (IsExceptionDate(j, day)) continue;
          const TEventRecord& rec = Records.EventRec;
          const int B = rec.BeginTime;
          const int E = B == rec.EndTime && B != 0 ? B + 1 : rec.EndTime;
          if (!rec.Deleted && std::abs(r) != editRecNum && !rec.Holiday && EventMatches(PeopleOf(rec), recurFilter) &&
              TimeRangeInside(beginTime, endTime, B, E, guardOff))
            AddConflictLine(rec, B, E, user);
          break;
        }
      }

      // Holidays on the day, whatever their times.
      HolidaysOnly = 1;
      const std::vector<int> holidays = RecurTable.HolidayEntries();
      for (int j : holidays) {
        if (j > RecurTable.Count()) continue;
        const int32_t r = RecurTable.Entry(j).RecNum;
        if (r == editRecNum) continue;
        if (!IsRecurringOnDay(j, facts.Get(0), empIndex, "", "", 0, "")) continue;
        const TEventRecord& rec = Records.EventRec;
        if (rec.Deleted || std::abs(r) == editRecNum || !EventMatches(PeopleOf(rec), recurFilter)) continue;
        AddConflictLine(rec, rec.BeginTime, rec.EndTime, user);
      }
      HolidaysOnly = 0;
    }

    AddFeastLines(day, PersonalConfig);
  }

  const bool any = !ConflictList.empty();
  for (std::string& line : ConflictList) {
    line = line.size() > kConflictKeyWidth ? line.substr(kConflictKeyWidth, kVisibleWidth) : std::string();
    if (check.CompactEditor) line = TrimStr(line);
  }
  ClearEventRec();
  Records.EventRec.ItemFlags = check.LoadedItemFlags;
  return any;
}

// ---------------------------------------------------------------------------
// The busy-time map

void MarkBusySlots(int32_t D) {
  const TEventRecord& rec = Records.EventRec;
  if (rec.BeginTime <= 0) return;
  if (Tables.QuarterHours[96] != kEndOfDay) FillQuarterHours();
  const char singleDay = SingleDayTypeLetter(MainConfig.EventTypeName3.view());
  const bool edges = !rec.Recurring && (singleDay == 0 || rec.EventType != singleDay);
  const uint8_t key =
      PersonalConfig.ColorByEmployee == 1 ? EmployeeIndex(rec.Employees[0].view()) : TypeColorKey(rec);
  if (key == 0) return;
  for (size_t i = 1; i <= 96; ++i) {
    const int slotBegin = Tables.QuarterHours[i - 1];
    const int slotEnd = Tables.QuarterHours[i];
    const bool startsBefore = rec.BeginTime < slotEnd || (rec.BeginTime == kEndOfDay && rec.EndTime != kEndOfDay) ||
                              (D > rec.BeginDate && edges);
    const bool endsAfter = rec.EndTime == 0 || rec.EndTime > slotBegin || (D < rec.EndDate && edges);
    if (startsBefore && endsAfter) Tables.DaySlotTypes[i] = key;
  }
}

void DayTimeMap(int32_t day, uint8_t empIndex, std::string_view keyword, std::string_view people,
                int32_t skipRecNum, uint8_t recurEmpIndex) {
  Tables.DaySlotTypes.fill(0);
  if (State.LogMode) {
    Paths.ListEventPath = Paths.LogPath;
    Paths.ListIndexPath = Paths.LogIndexPath;
  } else {
    Paths.ListEventPath = Paths.SchedPath;
    Paths.ListIndexPath = Paths.SchedIndexPath;
  }
  const int32_t skip = std::abs(skipRecNum);
  const std::string daf = Paths.ListEventPath.str();
  if (CalSetExists(daf)) {
    const TEventFilter filter = MakeEventFilter(empIndex, people.substr(0, 60), keyword.substr(0, 12), 1, 0);
    CalSetReader reader;
    if (reader.Open(daf, "GTB2").ok()) {
      // A block or record that cannot be read is reported by the reader and passed over.
      (void)ForEachEventOnDayKept(reader, day, "GTB1", "GTB2", KeptDay, [&](int32_t n, const TEventRecord& rec, const TIndexSlot&) {
        if (n == skip || rec.Deleted || rec.BeginDate > day || rec.Recurring) return;
        if (!EventMatches(PeopleOf(rec), filter)) return;
        Records.EventRec = rec;
        MarkBusySlots(day);
      });
      reader.Close();
    }
  }
  if (!State.LogMode && CalSetExists(Paths.SchedPath.view())) {
    TScheduleHold hold(Paths.SchedPath.view());
    TDayFactsBack facts(day);
    for (int j = 1; j <= RecurTable.Count(); ++j) {
      const int32_t r = std::abs(RecurTable.Entry(j).RecNum);
      const int days = RecurTable.Entry(j).DaysInEvent;
      if (r == skip) continue;
      for (int back = 0; back < days; ++back) {
        if (!IsRecurringOnDay(j, facts.Get(back), recurEmpIndex, "", "", 0, "")) continue;
        if (IsExceptionDate(j, day)) continue;
        MarkBusySlots(day);
        break;
      }
    }
  }
  TimeMapStale = false;
}

}  // namespace calvenor
