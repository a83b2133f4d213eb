#include "screens/weeklayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/texts.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/holidays.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/textutil.h"
#include "events/dayscan.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "screens/monthgrid.h"
#include "screens/screenmap.h"

namespace calvenor {
namespace {

std::string TrimRight(std::string_view s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string TrimBoth(std::string_view s) {
  const size_t start = s.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return TrimRight(s.substr(start));
}

// The quarter hour boundary j (0..96) as hhmm: 0, 15, 30, 45, 100 ... 2400.
int QuarterHour(int j) { return (j / 4) * 100 + (j % 4) * 15; }

// The event's day edges count in the quarter hours: a one-time event of
// several days that is not of the third type runs over midnight.
bool DayEdgesCount(const TEventRecord& rec) { return !rec.Recurring && !IsEventType(rec, etOvernight); }

std::string CaseKey(const std::string& s) { return UpperCaseStr(s); }

// The colour key of an event's line, as CellColorKey gives it, worked out
// from the record without lending it the event buffer; `colorByEmployee` is
// the setting of that name.
char WeekColorKey(const TEventRecord& rec, int colorByEmployee) {
  if (rec.ColorLetter >= 'A' && rec.ColorLetter <= 'P') return rec.ColorLetter;
  if (colorByEmployee == 1) return char(EmployeeIndex(rec.Employees[0].view()));
  if (colorByEmployee != 0) return 0;
  return char(EventTypeIndex(rec.EventType));
}

}  // namespace

int32_t WeekFirstDayOf(int32_t day, bool mondayWeeks) {
  const int w = DayOfWeek7(day);  // 1 Monday .. 7 Sunday
  if (mondayWeeks) return day - w + 1;
  return w == 7 ? day : day - w;
}

// --- Person rows

TWeekPeople CurrentWeekPeople() {
  return {State.ViewEmployeeIndex, Records.ViewFilter.PersonFilter.str()};
}

bool OfficeHasEmployees(const std::array<ShortString<3>, 50>& employees) {
  for (const auto& initials : employees)
    if (!initials.empty()) return true;
  return false;
}

std::string WeekRowName(int slot) {
  if (!OfficeHasEmployees(MainConfig.EmployeeInitials)) return State.CurrentUserInitials.str();
  return slot >= 1 && slot <= kWeekPersonSlots ? MainConfig.EmployeeInitials[size_t(slot - 1)].str() : std::string();
}

std::vector<int> WeekRowSlots(const TWeekPeople& people, const std::array<ShortString<3>, 50>& employees) {
  if (!OfficeHasEmployees(employees)) return {1};
  std::vector<int> slots;
  const bool noFilter = people.ViewEmployeeIndex == 0 && people.PersonFilter.empty();
  for (int k = 1; k <= kWeekPersonSlots; ++k) {
    const std::string initials = employees[size_t(k - 1)].str();
    if (initials.empty()) continue;
    if (noFilter || k == people.ViewEmployeeIndex || people.PersonFilter.find(initials) != std::string::npos)
      slots.push_back(k);
  }
  return slots;
}

int WeekRowHeightFor(int rows, double aspectFactor) {
  if (rows <= 0) return 8;
  return std::max(7, std::min(28, int(std::trunc(aspectFactor * 380.0 / rows))));
}

// --- Description view

TWeekLineOptions CurrentWeekLineOptions() {
  TWeekLineOptions o;
  o.PrioritySort = PersonalConfig.Clock24 != 0;
  o.EuroTimes = PersonalConfig.EuroTimes != 0;
  o.LogMode = State.LogMode;
  o.ShowPerson = State.ViewEmployeeIndex == 0;
  o.ShowProject = Work.ProjectFilter.empty();
  o.LineLength = Switches.WeekLineLength;
  return o;
}

TWeekLine WeekLineOf(const TEventRecord& rec, int32_t recNo, int32_t day, char colorKey,
                     const TWeekLineOptions& o) {
  // The time the line sorts by: none on a reminder day before the event.
  int t = rec.BeginTime;
  if (day == rec.RemindDate && rec.BeginDate > day) t = 0;

  // The times shown: an event of several days runs from its begin time to
  // midnight on its first day, over the whole of the days between, and from
  // midnight to its end time on its last day.
  int b = rec.BeginTime, e = rec.EndTime;
  if (rec.BeginDate < rec.EndDate && DayEdgesCount(rec)) {
    if (rec.BeginDate < day && e > 0) b = 2400;
    if (rec.EndDate > day && b > 0) e = 2400;
  }
  if (e == 2400) e = 2359;
  if (b == 2400 && o.EuroTimes) b = 1;

  std::string key = t == 2400 ? "0000" : Number6(t).substr(2, 4);
  if (t == 0 || rec.BeginDate > day) key = "2900";
  if (rec.Holiday) key = "Q   ";
  if (IsEventType(rec, etLongNote)) key = "3000";
  const bool byPriority = o.PrioritySort && (IsEventType(rec, etToDo) || IsEventType(rec, etDeadline) ||
                                             (o.LogMode && (IsEventType(rec, etExpense) || IsEventType(rec, etPayment))));
  key = (byPriority ? std::string("1") + rec.Priority : std::string("2 ")) + key;
  key = PadStr(key, 6);

  std::string text = rec.Description[0].str();
  if (o.ShowPerson) {
    if (!rec.GroupCode.empty())
      text = "(" + rec.GroupCode.str() + ") " + text;
    else if (!rec.Employees[0].empty())
      text = "(" + rec.Employees[0].str() + ") " + text;
  }
  if (!rec.ProjectNum.empty() && o.ShowProject) text = "(" + rec.ProjectNum.str() + ") " + text;
  if (b != 0) {
    if (e != 0 && (e > b || b == 2400) && o.LineLength == 0)
      text = FormatTime(b, false, true, false) + "-" + FormatTime(e, false, true, false) + " " + text;
    else
      text = FormatTime(b, false, true, false) + " " + text;
  } else if (double(rec.Amount) != 0) {
    text = FormatReal(2, double(rec.Amount)) + " " + text;
  }
  if (o.LineLength > 0) text = text.substr(0, size_t(o.LineLength));

  TWeekLine line;
  line.SortKey = key + "1";
  line.Text = TrimRight(std::string_view(text).substr(0, std::min<size_t>(text.size(), 73)));
  line.RecNum = recNo;
  line.ColorKey = colorKey;
  line.Flags = rec.ItemFlags;
  return line;
}

TWeekLine WeekHolidayLineOf(std::string_view holidayText) {
  TWeekLine line;
  line.SortKey = "0000000";
  line.Text = TrimRight(holidayText.substr(0, std::min<size_t>(holidayText.size(), 73)));
  line.RecNum = kHolidayLineNo;
  // A holiday line's colour key and flags are the digit "0": the map
  // records them as they stand.
  line.ColorKey = '0';
  line.Flags = '0';
  return line;
}

void SortWeekLines(std::vector<TWeekLine>& lines, size_t first) {
  // Each line's upper-case order form once; equal lines keep the order they
  // came in.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const TWeekLine& l = lines[i];
    keys.emplace_back(CaseKey(l.SortKey + PadStr(l.Text, 73) + Number6(l.RecNum).substr(0, 6) + l.ColorKey + char(l.Flags)), i);
  }
  const size_t n = std::min(first, keys.size());
  std::partial_sort(keys.begin(), keys.begin() + std::ptrdiff_t(n), keys.end());
  std::vector<TWeekLine> sorted;
  sorted.reserve(n);
  for (size_t i = 0; i < n; ++i) sorted.push_back(std::move(lines[keys[i].second]));
  lines = std::move(sorted);
}

int PlaceWeekDayLines(TScreenMap& map, int32_t day, const std::vector<TWeekLine>& sortedLines,
                      const std::function<bool(std::string_view)>& fits) {
  int counter = 0;
  for (const TWeekLine& line : sortedLines) {
    if (counter >= kWeekDayLines) break;
    std::string text = line.Text;
    const int32_t number = line.RecNum;
    const char colorKey = line.ColorKey;
    const uint8_t flags = line.Flags;
    for (int i = counter; i < kWeekDayLines; ++i) {
      // The longest start of the text that fits; cut inside a word, it ends
      // at its last blank when one lies at its third character or later.
      // Widths grow with the length: the longest fitting start is found by
      // halving.
      size_t len = text.size();
      if (!fits(text)) {
        size_t lo = 0, hi = text.size() - 1;  // fits(lo) holds (an empty start), fits(hi + 1) does not
        while (lo < hi) {
          const size_t mid = (lo + hi + 1) / 2;
          if (fits(std::string_view(text).substr(0, mid)))
            lo = mid;
          else
            hi = mid - 1;
        }
        len = lo;
      }
      std::string piece = text.substr(0, len);
      if (len < text.size() && text[len] != ' ') {
        const size_t blank = piece.find_last_of(' ');
        if (blank != std::string::npos && blank >= 2) piece.resize(blank + 1);
      }
      const int index = WeekMapIndex(day, i);
      if (piece.empty())
        map.Write(index, WeekNoTextRecord(number));
      else
        map.Write(index, WeekEventRecord(piece, number, colorKey, flags));
      if (len == text.size()) {
        text.clear();
      } else {
        text = " " + TrimBoth(std::string_view(text).substr(piece.size()));
        ++counter;
      }
    }
    ++counter;
  }
  return std::min(counter, kWeekDayLines);
}

// --- The view's events

TWeekView CurrentWeekView() {
  TWeekView v;
  v.Layout = std::clamp<int>(PersonalConfig.WeekLayout, 0, kWeekViews - 1);
  v.LogMode = State.LogMode;
  v.GenLedgerMode = GenLedgerMode;
  v.WorkClockView = EditorOpener.WorkClockView;
  v.People = CurrentWeekPeople();
  v.ProjectFilter = Work.ProjectFilter.str();
  v.UserInitials = State.CurrentUserInitials.str();
  return v;
}

bool WeekKeepsEvent(const TEventRecord& rec, int32_t day, const TWeekView& view) {
  if (rec.Deleted || rec.Recurring || rec.BeginDate > day) return false;
  const bool ledgerItem = IsEventType(rec, etCheque);
  if (view.GenLedgerMode) return ledgerItem;
  if (ledgerItem && view.LogMode) return false;
  if (view.LogMode && view.WorkClockView != IsEventType(rec, etWorkClock)) return false;
  return true;
}

bool WeekDescribesEvent(const TEventRecord& rec, const TWeekView& view) {
  return WeekDescribesEvent(rec, view, WeekViewFilter(view));
}

TEventFilter WeekViewFilter(const TWeekView& view) {
  return MakeEventFilter(uint8_t(std::clamp(view.People.ViewEmployeeIndex, 0, 255)), view.People.PersonFilter,
                         view.ProjectFilter, 0, 0);
}

bool WeekDescribesEvent(const TEventRecord& rec, const TWeekView& view, const TEventFilter& filter) {
  if (IsEventType(rec, etLongNote) && rec.BillMark != '-') return false;
  if (rec.IsPrivate && !PersonInEvent(rec, view.UserInitials)) return false;
  return EventMatches(PeopleOf(rec), filter);
}

namespace {

// The two sides of the test whether an event covers quarter hour slot i of
// `day` (`edges`: DayEdgesCount). The slots' times rise from slot to slot,
// so the start side, once it holds, holds for every later slot, and the end
// side, once it fails, fails for every later one: the slots covered are one
// run.
bool SlotAfterStart(const TEventRecord& rec, int32_t day, bool edges, int i) {
  const int B = rec.BeginTime, E = rec.EndTime;
  return B < QuarterHour(i) || (B == 2400 && E != 2400) || (edges && day > rec.BeginDate);
}
bool SlotBeforeEnd(const TEventRecord& rec, int32_t day, bool edges, int i) {
  const int B = rec.BeginTime, E = rec.EndTime;
  const int from = QuarterHour(i - 1);
  return E == 0 || E > from || (E == from && E == B) || (edges && day < rec.EndDate);
}

}  // namespace

bool WeekEventCoversSlot(const TEventRecord& rec, int32_t day, int i) {
  if (rec.BeginTime <= 0) return false;
  const bool edges = DayEdgesCount(rec);
  return SlotAfterStart(rec, day, edges, i) && SlotBeforeEnd(rec, day, edges, i);
}

void MarkWeekSlots(TWeekSlotColors& slots, const TEventRecord& rec, int32_t day, int32_t color,
                   const TWeekView& view) {
  MarkWeekSlots(slots, rec, day, color, WeekSlotFilters(view));
}

std::vector<TEventFilter> WeekSlotFilters(const TWeekView& view) {
  std::vector<TEventFilter> filters;
  filters.reserve(kWeekPersonSlots);
  for (int j = 1; j <= kWeekPersonSlots; ++j) filters.push_back(MakeEventFilter(uint8_t(j), "", view.ProjectFilter, 1, 0));
  // Without employees the one row (slot 1) takes everyone's events.
  if (!OfficeHasEmployees(MainConfig.EmployeeInitials)) filters[0] = MakeEventFilter(0, "", view.ProjectFilter, 1, 0);
  return filters;
}

void MarkWeekSlots(TWeekSlotColors& slots, const TEventRecord& rec, int32_t day, int32_t color,
                   const std::vector<TEventFilter>& filters) {
  if (rec.BeginTime <= 0) return;
  // The run of slots covered, found by halving: its first slot is the first
  // after the start, its last the last before the end.
  const bool edges = DayEdgesCount(rec);
  int lo = 1, hi = kWeekQuarterSlots + 1;  // the first slot after the start lies in lo .. hi
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (SlotAfterStart(rec, day, edges, mid)) hi = mid;
    else lo = mid + 1;
  }
  const int first = lo;
  lo = 0, hi = kWeekQuarterSlots;  // the last slot before the end lies in lo .. hi
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (SlotBeforeEnd(rec, day, edges, mid)) lo = mid;
    else hi = mid - 1;
  }
  const int last = lo;
  if (first > last) return;
  const TEventPeople people = PeopleOf(rec);
  for (int j = 1; j <= kWeekPersonSlots; ++j) {
    if (!EventMatches(people, filters[size_t(j - 1)])) continue;
    auto& row = slots[size_t(j - 1)];
    std::fill(row.begin() + (first - 1), row.begin() + last, color);
  }
}

void AddWeekLetters(int32_t day, const TEventRecord& rec, const TWeekView& view) {
  const std::string subject = rec.Description[0].str();
  const char letter = view.Layout == 2 ? rec.EventType : (subject.empty() ? ' ' : subject[0]);
  const bool everyone = !OfficeHasEmployees(MainConfig.EmployeeInitials);  // the one row of an office without employees
  for (int j = 1; j <= kWeekLetterSlots; ++j) {
    const std::string initials = MainConfig.EmployeeInitials[size_t(j - 1)].str();
    if (everyone ? j != 1 : (initials.empty() || !PersonInEvent(rec, initials))) continue;
    const int index = WeekMapIndex(day, j - 1);
    std::string r = WeekMap.Read(index).Text;
    if (!r.empty()) r += ',';
    r += letter;
    WeekMap.Write(index, MapTextLine(r));
  }
}

namespace {

// The holiday lines of a day, as the description view lists them.
void AddHolidayLines(int32_t day, const TPersonalConfig& pc, std::vector<TWeekLine>& lines) {
  auto add = [&lines](const std::string& t, bool digitsAreDates) {
    if (t.empty() || t[0] == '<' || (digitsAreDates && t[0] >= '0' && t[0] <= '9')) return;
    lines.push_back(WeekHolidayLineOf(t));
  };
  if (pc.ChristianDates || pc.ChristmasEaster) add(ChristianHolidays(day), false);
  if (pc.JewishDates) add(HebrewDate(day), true);
  if (pc.MuslimDates) add(IslamicDate(day), true);
}

}  // namespace

IoStatus PlaceWeek(int32_t firstDay, const TWeekView& view, const TWeekSources& sources, TWeekPlacement& out) {
  out.FirstDay = firstDay;
  for (int c = 0; c < 7; ++c) out.DayNumbers[size_t(c)] = uint8_t(DayOf(firstDay + c));
  out.TextLines.fill(0);
  // The map is reset in memory; its file is written once the week is painted.
  WeekMap.Fill(view.Layout == 0 ? BlankWeekRecord() : TMapLine{});
  if (view.Layout == 1) {
    if (!out.Slots) out.Slots = std::make_unique<std::array<TWeekSlotColors, 7>>();
    for (auto& day : *out.Slots)
      for (auto& person : day) person.fill(-1);
  }
  const TWeekLineOptions lineOptions{PersonalConfig.Clock24 != 0, PersonalConfig.EuroTimes != 0, view.LogMode,
                                     view.People.ViewEmployeeIndex == 0, view.ProjectFilter.empty(),
                                     Switches.WeekLineLength};
  auto colorOf = [&](const TEventRecord& rec) { return sources.ColorOf ? sources.ColorOf(rec) : int32_t(0); };
  const TEventFilter viewFilter = WeekViewFilter(view);
  const std::vector<TEventFilter> slotFilters = view.Layout == 1 ? WeekSlotFilters(view) : std::vector<TEventFilter>{};
  const TEventFilter lettersFilter =
      MakeEventFilter(uint8_t(std::clamp(view.People.ViewEmployeeIndex, 0, 255)), "", view.ProjectFilter, 0, 0);
  std::array<std::vector<TWeekLine>, 7> lines;

  // The days grouped by the calendar that holds them, in day order.
  std::map<std::string, std::pair<int, int>> groups;  // file -> first and last column
  std::vector<std::string> order;
  for (int c = 0; c < 7; ++c) {
    out.Files[size_t(c)] = sources.CalendarOf ? sources.CalendarOf(firstDay + c) : std::string();
    const std::string& f = out.Files[size_t(c)];
    if (f.empty()) continue;
    auto it = groups.find(f);
    if (it == groups.end()) {
      groups[f] = {c, c};
      order.push_back(f);
    } else {
      it->second.second = c;
    }
  }

  IoStatus status;
  for (const std::string& file : order) {
    const int c0 = groups[file].first;
    const int c1 = groups[file].second;
    CalSetReader reader;
    IoStatus st = reader.Open(file, view.Layout == 0 ? "STB1" : "STB1a");
    if (st.ok()) {
      st = ForEachEventOnDays(
          reader, firstDay + c0, firstDay + c1, view.Layout == 0 ? "STB1" : "STB1a",
          view.Layout == 0 ? "WSTB2a" : "WSTB2b", [&](int32_t n, const TEventRecord& rec, const TIndexSlot&) {
            const int32_t from = std::max<int32_t>(firstDay + c0, rec.BeginDate);
            const int32_t to = std::min<int32_t>(firstDay + c1, rec.EndDate);
            for (int32_t day = from; day <= to; ++day) {
              const size_t c = size_t(day - firstDay);
              if (out.Files[c] != file || !WeekKeepsEvent(rec, day, view)) continue;
              switch (view.Layout) {
                case 0:
                  if (WeekDescribesEvent(rec, view, viewFilter))
                    lines[c].push_back(WeekLineOf(rec, n, day, WeekColorKey(rec, PersonalConfig.ColorByEmployee), lineOptions));
                  break;
                case 1:
                  MarkWeekSlots((*out.Slots)[c], rec, day, colorOf(rec), slotFilters);
                  break;
                default:
                  if (rec.IsPrivate && !PersonInEvent(rec, view.UserInitials)) break;
                  if (EventMatches(PeopleOf(rec), lettersFilter)) AddWeekLetters(day, rec, view);
                  break;
              }
            }
            return true;
          });
    }
    if (status.ok() && !st.ok()) status = st;
  }

  // Recurring events, from the table (the schedule's; the log has none).
  if (!view.LogMode && view.Layout <= 1) {
    const TRecurQuery query = MakeRecurQuery(uint8_t(std::clamp(view.People.ViewEmployeeIndex, 0, 255)),
                                             view.ProjectFilter, view.People.PersonFilter, "");
    TEventRecord rec;
    for (int c = 0; c < 7; ++c) {
      const int32_t day = firstDay + c;
      TDayFactsBack facts(day);
      for (int e = 1; e <= RecurTable.Count(); ++e) {
        const TRecurEntry& entry = RecurTable.Entry(e);
        const int span = std::max<int>(1, entry.DaysInEvent);
        for (int back = 0; back < span; ++back) {
          if (!RecurOccurrence(e, facts.Get(back), query, rec)) continue;
          if (IsExceptionDate(e, day)) break;
          const int32_t n = entry.RecNum < 0 ? -entry.RecNum : entry.RecNum;
          if (view.Layout == 0)
            lines[size_t(c)].push_back(WeekLineOf(rec, n, day, WeekColorKey(rec, PersonalConfig.ColorByEmployee), lineOptions));
          else
            MarkWeekSlots((*out.Slots)[size_t(c)], rec, day, colorOf(rec), slotFilters);
          break;
        }
      }
    }
  }

  if (view.Layout == 0) {
    const std::function<bool(std::string_view)> fits =
        sources.Fits ? sources.Fits : [](std::string_view) { return true; };
    for (int c = 0; c < 7; ++c) {
      const int32_t day = firstDay + c;
      std::vector<TWeekLine> dayLines;
      AddHolidayLines(day, PersonalConfig, dayLines);
      dayLines.insert(dayLines.end(), lines[size_t(c)].begin(), lines[size_t(c)].end());
      // Every line takes at least one of the day's 36 places: only the first
      // 36 in order can show.
      SortWeekLines(dayLines, kWeekDayLines);
      out.TextLines[size_t(c)] = PlaceWeekDayLines(WeekMap, day, dayLines, fits);
    }
  }
  return status;
}

// --- Pointer arithmetic

int WeekColumnAt(int x, double scale, int view) {
  const double offset = view == 0 ? 0 : 34;
  const double v = (x - scale * offset) / (scale * WeekColumnWidthOf(view));
  if (v < 0) return -1;
  const int c = int(std::trunc(v));
  return c > 6 ? -1 : c;
}

int WeekTimeAtOffset(int offset, bool twentyHours) {
  // A point left of the column's first unit is its first quarter hour, one
  // right of its last the end of the scale: the time stays a time of day.
  offset = std::clamp(offset, 0, 80);
  if (twentyHours) return (offset % 4) * 15 + (offset / 4) * 100 + 400;
  return ((offset % 8) / 2) * 15 + (offset / 8) * 100 + 800;
}

TWeekRowHit WeekRowAt(int y, double scale, int rows, int rowHeight) {
  auto R = [](double v) { return int(std::lround(v)); };
  for (int r = 1; r <= rows; ++r) {
    const int top = R(scale * ((r - 1) * rowHeight + 97));
    if (top <= y && y <= R(scale * (r * rowHeight + 94))) return {r, top};
  }
  return {};
}

}  // namespace calvenor
