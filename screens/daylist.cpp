#include "screens/daylist.h"
#include "core/kinds.h"
#include "screens/monthgrid.h"

#include <algorithm>
#include <cstdlib>

#include "core/board.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/holidays.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/reindex.h"
#include "core/shared.h"
#include "core/suntimes.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/dayscan.h"
#include "events/eventtypes.h"
#include "events/findevent.h"
#include "events/lockwait.h"
#include "events/recur.h"
#include "events/schdedit.h"
#include "platform/classes.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace calvenor {

int DayListSort = 0;

namespace {

bool mismatchReported = false;

// v (0 for a negative v) in decimal, with leading zeros to `width` digits,
// appended to `out`.
void AppendDigits(std::string& out, int64_t v, int width) {
  uint64_t u = v < 0 ? 0 : uint64_t(v);
  char buf[24];
  int n = 0;
  do {
    buf[n++] = char('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (width > n) out.append(size_t(width - n), '0');
  for (int i = n - 1; i >= 0; --i) out += buf[i];
}

// `s` without its leading and trailing blanks (a view into `s`).
std::string_view TrimmedView(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string Trim(std::string_view s) { return std::string(TrimmedView(s)); }

// The colour of an event as the views give it and its colour key (type, or
// employee when colouring by employee).
struct TEventLook {
  int32_t Color = 0;
  uint8_t Key = 0;
};
TEventLook LookOf(const TEventRecord& rec) {
  TEventLook look;
  look.Color = EventColor(rec);
  look.Key = PersonalConfig.ColorByEmployee == 1 ? EmployeeIndex(rec.Employees[0].view()) : TypeColorKey(rec);
  return look;
}

int32_t ColorOf(const TEventRecord& rec) { return LookOf(rec).Color; }

TEventFilter ViewFilterNow() {
  return MakeEventFilter(uint8_t(std::clamp(State.ViewEmployeeIndex, 0, 255)),
                         Records.ViewFilter.PersonFilter.view(), Work.ProjectFilter.view(), 0, 0);
}

// The line's shown text cut to its width: its time column and its text cut
// so that both fit.
void CutToShownWidth(TDayListLine& line) {
  const size_t lead = line.Time.empty() ? 0 : line.Time.size() + 1;
  if (line.Time.size() > kDayListShownWidth) line.Time.resize(kDayListShownWidth);
  if (lead + line.Text.size() > kDayListShownWidth) line.Text.resize(lead < kDayListShownWidth ? kDayListShownWidth - lead : 0);
}

// In the compact window the blanks at the start of the shown text go; with
// the day partitioned a blank right before a digit stays (the times keep
// their column). What is left of the time column stays in it; a time column
// of blanks goes whole, and its text takes the blanks that stay.
void CompactBlanks(TDayListLine& line) {
  const bool slotDigits = PersonalConfig.PartitionMinutes != 0;
  const std::string shown = DayListShownText(line);
  size_t k = 0;
  while (k < shown.size() && shown[k] == ' ') {
    if (slotDigits && k + 1 < shown.size() && shown[k + 1] >= '0' && shown[k + 1] <= '9') break;
    ++k;
  }
  if (k == 0) return;
  if (k < line.Time.size()) {
    line.Time.erase(0, k);
  } else {
    line.Text = shown.substr(k);
    line.Time.clear();
  }
}

}  // namespace

namespace {

// The kinds of item the mode lists, whatever the people filter says.
bool OfTheModesKinds(const TEventRecord& rec) {
  if (rec.Deleted || rec.Recurring) return false;
  if (GenLedgerMode) {
    if (rec.GL1.empty() && rec.GL2.empty()) return false;
  } else if (State.LogMode) {
    if (IsEventType(rec, etCheque)) return false;
  }
  if (IsEventType(rec, etLongNote) && rec.BillMark != '-') return false;
  if (State.LogMode && !GenLedgerMode && IsEventType(rec, etWorkClock) != EditorOpener.WorkClockView) return false;
  return true;
}

}  // namespace

bool ShownInDayList(const TEventRecord& rec) { return OfTheModesKinds(rec) && EventMatches(PeopleOf(rec), ViewFilterNow()); }

namespace {

// `text` appended to `out`, cut or padded with blanks to exactly n characters.
void AppendFit(std::string& out, std::string_view text, size_t n) {
  const size_t k = std::min(text.size(), n);
  out.append(text.data(), k);
  out.append(n - k, ' ');
}

// `text` appended to `out` right-aligned in n characters (a longer text whole).
void AppendRightIn(std::string& out, std::string_view text, size_t n) {
  if (text.size() < n) out.append(n - text.size(), ' ');
  out.append(text);
}

// The initials of the event's first person named, empty when none.
std::string_view FirstPersonView(const TEventRecord& rec) {
  for (const auto& p : rec.Employees)
    if (!p.empty()) return p.view();
  return {};
}

// The line of an event, its colour and the text that marks a description
// line as done by someone (left out of the line) already known. The text is
// written in one piece, without copies of its parts.
TDayListLine EventLineOfColor(const TEventRecord& rec, int32_t n, int32_t day, int32_t color, std::string_view doneBy) {
  const TPersonalConfig& pc = PersonalConfig;
  // A reminder of a later event shows the event's date and no times.
  int begin = rec.BeginTime, end = rec.EndTime;
  const bool reminder = rec.RemindDate == day && rec.BeginDate > day;
  if (reminder) begin = end = 0;
  // An event of several days runs to the end of its earlier days and from
  // the start of its later ones.
  const char singleDay = MainConfig.EventTypeName3.empty() ? char(0) : MainConfig.EventTypeName3[0];
  if (rec.BeginDate < rec.EndDate && !rec.Recurring && !(singleDay != 0 && rec.EventType == singleDay)) {
    if (rec.BeginDate < day && end > 0) begin = kEndOfDay;
    if (rec.EndDate > day && begin > 0) end = kEndOfDay;
  }
  if (end == kEndOfDay) end = 2359;
  if (begin == kEndOfDay && pc.EuroTimes) begin = 1;
  const bool longNote = State.LogMode && IsEventType(rec, etLongNote);

  TDayListLine line;
  line.Kind = TDayLineKind::kEvent;
  std::string& key = line.SortKey;
  key.reserve(20);
  // The key: the priority group, the sort field in 13 and the time key,
  // 19 characters with the blanks of the time key as zeros.
  const bool typed15 = IsEventType(rec, etToDo) || IsEventType(rec, etDeadline);
  const bool prioritised =
      (pc.Clock24 != 0 && typed15 && rec.Priority != 'z' && rec.Priority != 0 &&
       (rec.BeginTime == 0 || pc.PartitionChanged == 0)) ||
      (State.LogMode && (IsEventType(rec, etExpense) || IsEventType(rec, etPayment)));
  if (prioritised) {
    key += '1';
    key += rec.Priority;
  } else {
    key += "2 ";
  }
  std::string_view field;
  switch (DayListSort) {
    case 0: if (Switches.PeopleInDayList) field = FirstPersonView(rec); break;
    case 1: field = FirstPersonView(rec); break;
    case 2: field = GenLedgerMode ? rec.GL1.view() : rec.ProjectNum.view(); break;
    case 3: field = rec.Description[0].view(); break;
    case 4: field = rec.Category.view(); break;
    default: break;
  }
  AppendFit(key, field, 13);
  if (longNote)
    key += "3000";
  else if (rec.Holiday)
    key += "\x01   ";
  else if (begin == 0 || rec.BeginDate > day)
    key += "2900";
  else if (begin == kEndOfDay)
    key += "0000";
  else
    AppendDigits(key, begin, 4);
  key.resize(19, ' ');
  for (size_t i = 15; i < 19; ++i)
    if (key[i] == ' ') key[i] = '0';
  key += '1';
  // The time column, and the times it shows.
  std::string& time = line.Time;
  if (begin > 0) {
    const std::string from = FormatTime(begin, false, true, false);
    AppendRightIn(time, from, 5);
    line.BeginTime = ParseTime(std::string_view(time).substr(0, 5));
    if (end > begin || begin == kEndOfDay) {
      time += '-';
      const std::string to = FormatTime(end, false, true, false);
      AppendFit(time, to, 5);
      line.EndTime = ParseTime(std::string_view(time).substr(6, 5));
    } else {
      time.append(6, ' ');
    }
  } else if (double(rec.Amount) != 0) {
    const std::string sym = State.CurrencySymbol ? std::string(1, State.CurrencySymbol) : std::string();
    AppendRightIn(time, sym + FormatReal(2, rec.Amount), 11);
  } else if (longNote) {
    AppendFit(time, GetText(1215), 11);
  } else {
    time.append(11, ' ');
  }
  // The people mark: the group's code for people given through a group,
  // else the people (all of them, or ">>>" for several, or the one person
  // when the view shows everybody).
  std::string& text = line.Text;
  int people = 0;
  for (const auto& p : rec.Employees)
    if (!p.empty()) ++people;
  if (!rec.GroupCode.empty() && !Switches.NoEventMarks) {
    text += '(';
    text += rec.GroupCode.view();
    text += ") ";
  } else if (people > 0 && !rec.Employees[0].empty()) {
    if (Switches.NoEventMarks) {
      text += '(';
      bool first = true;
      for (const auto& p : rec.Employees) {
        if (p.empty()) continue;
        if (!first) text += ',';
        text += p.view();
        first = false;
      }
      text += ") ";
    } else if (people >= 2) {
      text += "(>>>) ";
    } else if (State.ViewEmployeeIndex == 0) {
      text += '(';
      text += rec.Employees[0].view();
      text += ") ";
    }
  }
  // The subject, after the event's date on a reminder and the project
  // when asked, then the further description lines.
  if (reminder) {
    text += '(';
    text += FormatDate(rec.BeginDate, false, false);
    text += ") ";
  }
  if (Switches.ShowProjectInDayList && !rec.ProjectNum.empty()) {
    text += rec.ProjectNum.view();
    text += ": ";
  }
  text += TrimmedView(rec.Description[0].view());
  for (int i = 1; i < 16; ++i) {
    const std::string_view d = TrimmedView(rec.Description[size_t(i)].view());
    if (d.empty() || IsUserTaggedText(d)) continue;
    if (!doneBy.empty() && d.find(doneBy) != std::string_view::npos) continue;
    text += ' ';
    text += d;
  }
  CutToShownWidth(line);
  // The picture reduced to characters that can only name a file of the
  // picture folder.
  line.Picture = platform::SafeNamePart(rec.Glyph.view());
  if (line.Picture.empty() && rec.Holiday) line.Picture = "HOLIDAY";
  if (line.Picture.size() > 8) line.Picture.resize(8);
  line.Color = color;
  line.RecNum = n;
  line.Flags = uint8_t(rec.ItemFlags);
  if (State.CompactMode) CompactBlanks(line);
  return line;
}

}  // namespace

TDayListLine DayListEventLine(const TEventRecord& rec, int32_t n, int32_t day) {
  return EventLineOfColor(rec, n, day, ColorOf(rec), GetText(1725));
}

TDayListLine DayListHolidayLine(std::string_view text, std::string_view symbol, bool compact) {
  const bool digit = !text.empty() && text[0] >= '0' && text[0] <= '9';
  const bool withSymbol = (!digit || symbol == "CROSS") && !(!text.empty() && text[0] == '<');
  TDayListLine line;
  line.Kind = TDayLineKind::kHoliday;
  line.SortKey = std::string(6, ' ') + '\x04' + std::string(13, ' ');
  if (!compact) line.Time.assign(11, ' ');
  line.Text = text;
  CutToShownWidth(line);
  if (withSymbol) line.Picture = symbol.substr(0, 8);
  if (compact) CompactBlanks(line);
  return line;
}

TDayListLine DayListSunLine(std::string_view text) {
  TDayListLine line;
  line.Kind = TDayLineKind::kSun;
  line.SortKey = std::string(6, ' ') + '\x01' + std::string(13, ' ');
  line.Time.assign(11, ' ');
  line.Text = text;
  CutToShownWidth(line);
  return line;
}

TDayListLine DayListSlotLine(int slot, int32_t lastRecord) {
  TDayListLine line;
  line.Kind = TDayLineKind::kTimeSlot;
  line.SortKey = "2" + std::string(14, ' ');
  AppendDigits(line.SortKey, slot, 4);
  line.SortKey += '2';
  AppendRightIn(line.Time, FormatTime(slot == 0 ? kEndOfDay : slot, false, true, false), 5);
  line.BeginTime = ParseTime(std::string_view(line.Time).substr(0, 5));
  line.RecNum = lastRecord + 1;
  return line;
}

std::string DayListShownText(const TDayListLine& line) {
  if (line.Time.empty()) return line.Text.substr(0, kDayListShownWidth);
  std::string s;
  s.reserve(line.Time.size() + 1 + line.Text.size());
  s += line.Time;
  s += ' ';
  s += line.Text;
  if (s.size() > kDayListShownWidth) s.resize(kDayListShownWidth);
  return s;
}

namespace {

// Two characters as the list compares them: without regard to case, as
// unsigned codes (-, 0 or +).
int CompareChars(char a, char b) {
  if (a == b) return 0;
  return int(uint8_t(platform::UpperCp1252(a))) - int(uint8_t(platform::UpperCp1252(b)));
}

// Two short texts as if both were filled with blanks to `width`.
int CompareFilled(std::string_view a, std::string_view b, size_t width) {
  for (size_t i = 0; i < width && (i < a.size() || i < b.size()); ++i)
    if (const int c = CompareChars(i < a.size() ? a[i] : ' ', i < b.size() ? b[i] : ' '); c != 0) return c;
  return 0;
}

// What the list compares first, in one piece: the sort key and the shown
// text filled with blanks to its width. Made once per line for a fill.
std::string OrderForm(const TDayListLine& line) {
  std::string s;
  s.reserve(20 + kDayListShownWidth);
  AppendFit(s, line.SortKey, 20);
  if (!line.Time.empty()) {
    s += line.Time;
    s += ' ';
  }
  s += line.Text;
  s.resize(20 + kDayListShownWidth, ' ');
  return s;
}

// The list's order of two lines (-, 0 or +) given their order forms: the
// forms, then the colour of event lines, the record number, the picture and
// the flags.
int CompareLines(const TDayListLine& a, const std::string& formA, const TDayListLine& b, const std::string& formB) {
  if (const int f = platform::CompareText(formA, formB); f != 0) return f;
  const bool events = a.Kind == TDayLineKind::kEvent && b.Kind == TDayLineKind::kEvent;
  if (events && a.Color != b.Color) return std::max(a.Color, 0) < std::max(b.Color, 0) ? -1 : 1;
  if (a.RecNum != b.RecNum) return std::max(a.RecNum, 0) < std::max(b.RecNum, 0) ? -1 : 1;
  if (const int p = CompareFilled(a.Picture, b.Picture, 8); p != 0) return p;
  return int(a.Flags) - int(b.Flags);
}

// The time key of a line's sort key (blanks when it has none).
std::string_view KeyTimeText(const TDayListLine& line) {
  return line.SortKey.size() >= 19 ? std::string_view(line.SortKey).substr(15, 4) : std::string_view();
}
int KeyTime(const TDayListLine& line) { return std::atoi(std::string(KeyTimeText(line)).c_str()); }

}  // namespace

bool DayListLineBefore(const TDayListLine& a, const TDayListLine& b) {
  return CompareLines(a, OrderForm(a), b, OrderForm(b)) < 0;
}

size_t CharsBeginningWithin(std::string_view text, int width, const std::function<int(std::string_view)>& widthOf) {
  if (width <= 0 || text.empty()) return 0;
  // The longest start whose width stays left of the edge: the character
  // after it begins there and is the last that shows.
  size_t lo = 0, hi = text.size();
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (widthOf(text.substr(0, mid)) < width)
      lo = mid;
    else
      hi = mid - 1;
  }
  size_t shown = std::min(text.size(), lo + 1);
  while (shown > 0 && text[shown - 1] == ' ') --shown;
  return shown;
}

namespace {

// The begin and end (hhmm) of each quarter hour of the day, 0..95.
struct TQuarterBounds {
  std::array<int, 96> Begin{}, End{};
};
constexpr TQuarterBounds kQuarterBounds = [] {
  TQuarterBounds q;
  for (int i = 1; i <= 96; ++i) {
    q.Begin[size_t(i - 1)] = (i - 1) / 4 * 100 + (i - 1) % 4 * 15;
    q.End[size_t(i - 1)] = i / 4 * 100 + i % 4 * 15;
  }
  return q;
}();

}  // namespace

std::array<bool, 96> BusyQuarters(const TEventRecord& rec, int32_t day, std::string_view typeName3) {
  std::array<bool, 96> out{};
  if (rec.BeginTime <= 0) return out;
  const char singleDay = typeName3.empty() ? char(0) : typeName3[0];
  const bool edges = !rec.Recurring && (singleDay == 0 || rec.EventType != singleDay);
  // What holds for every quarter is worked out once; each quarter then only
  // compares the event's times with its bounds.
  const int begin = rec.BeginTime, end = rec.EndTime;
  const bool startsBeforeAll = (begin == kEndOfDay && end != kEndOfDay) || (day > rec.BeginDate && edges);
  const bool endsAfterAll = end == 0 || (day < rec.EndDate && edges);
  for (size_t k = 0; k < 96; ++k)
    out[k] = (startsBeforeAll || begin < kQuarterBounds.End[k]) && (endsAfterAll || end > kQuarterBounds.Begin[k]);
  return out;
}

int HundredthsOf(int hhmm) {
  if (hhmm == kEndOfDay) return 1;
  return hhmm / 100 * 100 + (hhmm % 100 * 5 + 1) / 3;
}

void PlaceDayListBars(std::vector<TDayListLine>& lines, int partitionMinutes) {
  const int len = HundredthsOf(partitionMinutes / 60 * 100 + partitionMinutes % 60);
  struct Running {
    int Line, Begin, End, Column;
  };
  std::vector<Running> running;  // events longer than a slot, in line order
  for (size_t i = 0; i < lines.size(); ++i) {
    TDayListLine& line = lines[i];
    line.Bars.clear();
    const int b = HundredthsOf(line.BeginTime);
    const int f = HundredthsOf(line.EndTime);
    const bool timed = line.BeginTime > 0;
    if (line.Kind == TDayLineKind::kEvent && timed && f > 0 && b + len < f)
      running.push_back({int(i), b, f, 0});
    if (!timed) continue;
    const int c = b;
    int x = 37;
    for (Running& r : running) {
      if (!(r.Begin <= c && c < r.End)) continue;
      if (r.Column == 0)
        r.Column = x;
      else
        x = r.Column;
      line.Bars.push_back({r.Line, x, r.End >= c && c + len >= r.End});
      x += 3;
    }
    // An event whose time has passed no longer runs at later lines.
    running.erase(std::remove_if(running.begin(), running.end(), [&](const Running& r) { return r.End <= c; }),
                  running.end());
  }
}

namespace {

// The lock the writers of a calendar set hold: "SCHED" for the schedule,
// "LOG" for every monthly log.
std::string CalSetLockName(std::string_view dafPath) {
  return ResolveDataPath(dafPath) == ResolveDataPath(Paths.SchedPath.view()) ? "SCHED" : "LOG";
}

// True when a record of the days firstDay .. lastDay does not start on the
// day its index slot gives. The caller holds the set's lock.
bool DaysOutOfStep(std::string_view dafPath, int32_t firstDay, int32_t lastDay) {
  CalSetReader reader;
  if (!CalSetExists(dafPath) || !reader.Open(dafPath, "DLRC").ok()) return false;
  bool outOfStep = false;
  (void)ForEachEventOnDays(reader, firstDay, lastDay, "DLRC", "DLRC",
                           [&](int32_t, const TEventRecord& rec, const TIndexSlot& slot) {
                             outOfStep = rec.BeginDate != slot.Start;
                             return !outOfStep;
                           });
  reader.Close();
  return outOfStep;
}

}  // namespace

bool ReportDayIndexMismatch(std::string_view dafPath, int32_t firstDay, int32_t lastDay) {
  if (mismatchReported) return false;
  // The days were read without the set's lock, so another station's write
  // may have been caught between a record and its index slot: they are
  // looked at again under the lock, and only a set that still does not fit
  // is reported (a set busy for longer is looked at by the next fill).
  const std::string lock = CalSetLockName(dafPath);
  {
    ScopedLocks locks;
    if (!locks.TakeWith(lock, "DLRC", [](std::string_view name, std::string_view purpose) {
          return LockWithin(name, purpose);
        }))
      return false;
    if (!DaysOutOfStep(dafPath, firstDay, lastDay)) return false;
  }
  mismatchReported = true;
  const int answer = ShowDialog(GetText(1661) + GetText(1662), 0, GetText(2530), GetText(29), {}, 0);
  if (answer != 1) return true;
  // The index is rebuilt under the set's lock, as the maintenance does it.
  ScopedLocks locks{{lock, "DLRI"}};
  if (!locks.Held()) return true;
  const platform::IoStatus st = ReindexCalendarSet(dafPath);
  if (!st.ok()) ReportIOError(st, "DLRI");
  return true;
}

void ResetDayIndexMismatchNotice() { mismatchReported = false; }

TDayListFill BuildDayList(int32_t day, int nowHHMM) {
  TDayListFill fill;
  const TPersonalConfig& pc = PersonalConfig;
  const bool freeTime = pc.FreeTimeMode == 1;
  const std::string daf = State.LogMode ? Paths.LogPath.str() : Paths.SchedPath.str();
  std::vector<TDayListLine> made;  // in the order made
  auto add = [&made](TDayListLine line, int32_t color) {
    line.Color = color;
    made.push_back(std::move(line));
  };
  // What the events of the day that keep people busy give the free-time
  // bars, taken as each event is listed (the events themselves are not
  // kept). Outside free-time mode only the header strip takes them: each
  // event's key goes straight into the quarters it keeps busy, a later
  // event's over an earlier one's, and nothing is kept.
  struct TBusyEvent {
    TEventPeople People;
    std::array<bool, 96> Quarters;
    uint8_t Key;
  };
  std::vector<TBusyEvent> busy;
  auto keepBusy = [&busy, &fill, freeTime, day](const TEventRecord& rec, uint8_t key) {
    if (freeTime) {
      busy.push_back({PeopleOf(rec), BusyQuarters(rec, day, MainConfig.EventTypeName3.view()), key});
      return;
    }
    if (key == 0) return;
    const std::array<bool, 96> quarters = BusyQuarters(rec, day, MainConfig.EventTypeName3.view());
    for (size_t k = 0; k < 96; ++k)
      if (quarters[k]) fill.SlotKeys[k] = key;
  };

  const std::string doneBy = GetText(1725);
  const TEventFilter viewFilter = ViewFilterNow();
  const TEventFilter projectOnly = MakeEventFilter(0, "", Work.ProjectFilter.view(), 0, 1);
  // One-time events: the index in one pass, then only the records whose
  // days or reminder day meet the day.
  CalSetReader reader;
  if (!daf.empty() && CalSetExists(daf) && reader.Open(daf, "GIFD2").ok()) {
    int32_t count = 0;
    fill.Status = reader.RecordCount(count);
    fill.LastRecord = std::max<int32_t>(0, count - 1);
    reader.SetTag("GIFD2");
    const platform::IoStatus st =
        ScanEventsOnDays(reader, day, day, true, [&](int32_t n, const TEventRecord& rec, const TIndexSlot& slot) {
          if (rec.BeginDate != slot.Start) {
            // The index does not fit its data file: what was found so far is
            // listed; the notice comes once per run (the caller shows it).
            fill.IndexMismatch = true;
            return false;
          }
          const bool covers = IndexCoversDay(slot, day) && rec.EndDate >= day;
          if (!covers && rec.BeginDate - IndexRemindLead(rec) != day) return true;
          if (!OfTheModesKinds(rec)) return true;
          if (freeTime) {
            // Every employee's busy time: each line picks its own person.
            if (covers && EventMatches(PeopleOf(rec), projectOnly)) keepBusy(rec, LookOf(rec).Key);
            return true;
          }
          if (!EventMatches(PeopleOf(rec), viewFilter)) return true;
          const TEventLook look = LookOf(rec);
          add(EventLineOfColor(rec, n, day, look.Color, doneBy), look.Color);
          if (covers) keepBusy(rec, look.Key);
          return true;
        });
    if (fill.Status.ok()) fill.Status = st;
  }

  // Recurring events from the in-memory table (not in the log): an
  // occurrence of several days is listed on each of them, once.
  if (!State.LogMode && !fill.IndexMismatch) {
    const TRecurQuery query = MakeRecurQuery(uint8_t(std::clamp(State.ViewEmployeeIndex, 0, 255)), "",
                                             Records.ViewFilter.PersonFilter.view(), "");
    const TRecurQuery everyone = MakeRecurQuery(0, "", "", "");
    TDayFactsBack facts(day);
    TEventRecord rec;
    for (int e = 1; e <= RecurTable.Count(); ++e) {
      const TRecurEntry& entry = RecurTable.Entry(e);
      if (entry.RecNum == 0) continue;
      const int span = std::max<int>(1, entry.DaysInEvent);
      for (int back = 0; back < span; ++back) {
        if (!RecurOccurrence(e, facts.Get(back), freeTime ? everyone : query, rec)) continue;
        if (IsExceptionDate(e, day)) continue;
        if (!EventMatches(PeopleOf(rec), projectOnly)) break;
        const int32_t n = std::abs(entry.RecNum);
        const TEventLook look = LookOf(rec);
        if (!freeTime) add(EventLineOfColor(rec, n, day, look.Color, doneBy), look.Color);
        keepBusy(rec, look.Key);
        break;
      }
    }
  }

  if (!fill.IndexMismatch && !freeTime) {
    // Holidays and the sun.
    auto holiday = [&](const std::string& text, std::string_view symbol) {
      if (text.empty()) return;
      TDayListLine line = DayListHolidayLine(text, symbol, State.CompactMode);
      const bool withSymbol = !line.Picture.empty();
      add(std::move(line), withSymbol ? pc.OddsEndsColor : DefaultTextColor);
    };
    if (pc.ChristianDates || pc.ChristmasEaster) holiday(ChristianHolidays(day), "CROSS");
    if (pc.JewishDates) holiday(HebrewDate(day), "STARDAVD");
    if (pc.MuslimDates) holiday(IslamicDate(day), "MUSLIM");
    if (pc.SunTimes) add(DayListSunLine(SunriseSunset(day)), DefaultTextColor);

    // The time slots of the working day.
    if (pc.PartitionChanged > 0 && pc.PartitionMinutes > 0 && !GenLedgerMode) {
      int slot = pc.WorkDayBegin == kEndOfDay ? 0 : pc.WorkDayBegin;
      for (int guard = 0; slot < pc.WorkDayEnd + pc.PartitionMinutes && guard < 200; ++guard) {
        add(DayListSlotLine(slot, fill.LastRecord), DefaultTextColor);
        const int next = NextTimeSlot(slot);
        if (next <= slot) break;
        slot = next;
      }
    }
  }

  // The list's order: as the sorted list compares, equal lines in the order
  // they were made. Each line's order form is made once; the forms are
  // compared without regard to case (CompareText), without an upper-case
  // copy of them (fresh memory for a copy of every line of a busy day costs
  // more than comparing).
  std::vector<std::string> forms;
  forms.reserve(made.size());
  for (const TDayListLine& l : made) forms.push_back(OrderForm(l));
  std::vector<size_t> order(made.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return CompareLines(made[a], forms[a], made[b], forms[b]) < 0;
  });

  fill.Lines.reserve(order.size());
  for (size_t i : order) {
    TDayListLine& line = made[i];  // each line is taken once
    // A time-slot line that begins where the line before it begins gives
    // way to it (an event at the slot's time, or a repeated slot).
    if (line.Kind == TDayLineKind::kTimeSlot && !fill.Lines.empty() && fill.Lines.back().BeginTime != 0 &&
        fill.Lines.back().BeginTime == line.BeginTime)
      continue;
    fill.Lines.push_back(std::move(line));
  }

  // Ditto marks: the time-slot lines right after a timed event that still
  // fall within its time (their slot begins before the event ends).
  if (pc.PartitionChanged == 2) {
    const std::string ditto = GetText(607).size() > 15 ? GetText(607).substr(15) : std::string();
    int runningEnd = 0;
    int32_t runningColor = 0;
    for (TDayListLine& line : fill.Lines) {
      if (line.Kind == TDayLineKind::kEvent) {
        runningEnd = line.BeginTime > 0 && line.EndTime > pc.WorkDayBegin ? line.EndTime : 0;
        runningColor = line.Color;
      } else if (line.Kind == TDayLineKind::kTimeSlot && runningEnd > 0) {
        if (KeyTime(line) < runningEnd) {
          line.Text = ditto;
          CutToShownWidth(line);
          line.Ditto = true;
          // The mark takes the colour of the event above it, known from its
          // line: nothing is read while the list is painted.
          line.Color = runningColor;
        } else {
          runningEnd = 0;
        }
      } else {
        runningEnd = 0;
      }
    }
  }

  // The line the list scrolls to: the last whose time key lies before now.
  for (size_t i = 0; i < fill.Lines.size(); ++i) {
    const std::string key = Trim(KeyTimeText(fill.Lines[i]));
    if (!key.empty() && IsNumberText(key, false) && std::atoi(key.c_str()) < nowHHMM) fill.CurrentTimeLine = int(i);
  }

  // Free-time mode: one line per employee shown, with the quarters that
  // person is busy; the view's filter is read, never changed.
  if (freeTime && !GenLedgerMode) {
    const std::string filter = Records.ViewFilter.PersonFilter.str();
    const int viewSlot = State.ViewEmployeeIndex;
    TBoardFiles board = BoardFiles(TBoardKind::kInOut);
    const bool signOuts = !State.LogMode && Switches.ShowAllOnBoard && platform::FileExists(board.Daf);
    if (Tables.QuarterHours[96] != kEndOfDay) FillQuarterHours();
    for (int e = 1; e <= 50; ++e) {
      const std::string initials = MainConfig.EmployeeInitials[size_t(e - 1)].str();
      bool shown = (viewSlot == 0 && filter.empty() && !initials.empty()) || e == viewSlot;
      if (!shown && !initials.empty()) {
        // A whole token of the filter.
        const TEventFilter f = MakeEventFilter(0, filter, "", 0, 1);
        for (int t = 0; t < f.TokenCount; ++t)
          if (f.Tokens[size_t(t)] == initials) shown = true;
      }
      if (!shown) continue;
      auto& row = fill.Busy[size_t(e - 1)];
      row.fill(-1);
      if (!initials.empty()) {
        const TEventFilter person = MakeEventFilter(uint8_t(e), "", "", 0, 1);
        for (const TBusyEvent& b : busy) {
          if (!EventMatches(b.People, person)) continue;
          const int32_t color = TypeColor(b.Key);
          for (size_t k = 0; k < 96; ++k)
            if (b.Quarters[k]) row[k] = color;
        }
        if (signOuts) {
          TBoardRecord out;
          if (ReadBoardRecord(board, e, out, "SSOWAT") == TBoardRead::kOk && out.Status == 0 && out.Time > 0) {
            for (int k = 1; k <= 96; ++k) {
              const int q0 = Tables.QuarterHours[size_t(k - 1)], q1 = Tables.QuarterHours[size_t(k)];
              const bool gone = out.Day < day ||
                                (out.Day == day && (q1 > out.Time || (out.Time == kEndOfDay && out.ReturnTime != kEndOfDay)));
              const bool notBack = out.ReturnTime == 0 ||
                                   (out.ReturnDay == day && (q0 < out.ReturnTime || q0 == kEndOfDay)) ||
                                   (q0 == out.ReturnTime && out.ReturnTime == out.Time) || out.ReturnDay > day;
              if (gone && notBack) row[size_t(k - 1)] = pc.OddsEndsColor;
            }
          }
        }
      }
      TDayListLine line;
      line.Kind = TDayLineKind::kFreeTime;
      line.EmployeeSlot = e;
      line.Color = DefaultTextColor;
      line.Text = Switches.ShowEventAmounts ? MainConfig.EmployeeNames[size_t(e - 1)].str() : initials;
      fill.Lines.push_back(std::move(line));
    }
  }

  if (!freeTime && pc.PartitionChanged == 1) PlaceDayListBars(fill.Lines, pc.PartitionMinutes);
  return fill;
}

std::string CompactDayHeaderText(int32_t day, bool logMode, std::string_view viewEmployeeInitials,
                                 std::string_view personFilter, int viewEmployeeIndex,
                                 const std::array<ShortString<3>, 50>& employees) {
  const std::string kind = GetText(logMode ? 105 : 104);
  std::string text = std::string(DayNameText(DayOfWeek7(day))).substr(0, 3) + ", " +
                     FormatDate(day, false, false) + " " + (kind.empty() ? std::string() : kind.substr(1));
  text = UpperCaseStr(text);
  std::string view;
  if (!viewEmployeeInitials.empty()) {
    view = GetText(32) + " " + std::string(viewEmployeeInitials);
  } else if (!personFilter.empty()) {
    view = GetText(32) + " " + std::string(personFilter.substr(0, 12)) + "...";
  } else if (viewEmployeeIndex >= 1 && viewEmployeeIndex <= 50) {
    view = GetText(32) + " " + employees[size_t(viewEmployeeIndex - 1)].str();
  }
  return text + " " + view;
}

}  // namespace calvenor
