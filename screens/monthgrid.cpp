#include "screens/monthgrid.h"

#include <algorithm>
#include <bit>

#include "core/config.h"
#include "core/dates.h"
#include "core/holidays.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/dayscan.h"
#include "events/recur.h"
#include "platform/classes.h"
#include "platform/files.h"
#include "screens/screenmap.h"

namespace calvenor {

TMonthGridCells MonthGridCells(int32_t firstDay) {
  TMonthGridCells g;
  const int days = DaysInMonth(MonthOf(firstDay), YearOf(firstDay));
  g.FirstColumn = WeekdayIndex(firstDay);
  int c = g.FirstColumn, r = 0;
  for (int d = 1; d <= days; ++d) {
    g.Days[size_t(c * 6 + r)] = uint8_t(d);
    if (++c == 7) c = 0, ++r;
  }
  // The next month's first days fill the rest of the grid's cells.
  for (int next = 1; r < 6; ++next) {
    if (GridCellExists(c, r)) g.OtherDays[size_t(c * 6 + r)] = uint8_t(next);
    if (++c == 7) c = 0, ++r;
  }
  // The previous month's last days go left of day 1, in row 0.
  const int32_t lastOfPrevious = firstDay - 1;
  for (int col = g.FirstColumn - 1, back = 0; col >= 0; --col, ++back)
    g.OtherDays[size_t(col * 6)] = uint8_t(DayOf(lastOfPrevious - back));
  return g;
}

int32_t WeekOneStartOf(int32_t yearFirstDay, bool mondayWeeks, int offset) {
  const int w = DayOfWeek7(yearFirstDay);  // 1 Monday .. 7 Sunday
  if (mondayWeeks) {
    int32_t start = yearFirstDay - w + 1;
    if (w >= 9 - offset && w <= 7) start += 7;
    return start;
  }
  int32_t start = yearFirstDay - w;  // the Sunday before; a Sunday itself is handled below
  if ((w >= 8 - offset && w <= 6) || w == 7) start += 7;
  return start;
}

TMonthCellView CurrentMonthCellView() {
  TMonthCellView v;
  v.FullMonth = PersonalConfig.ScreenState == 0;
  v.LogMode = State.LogMode;
  // Other people's private events pass in the split states, where they show
  // as busy time; MakeEventFilter refuses that under "/HP".
  v.Filter = MakeEventFilter(uint8_t(std::clamp(State.ViewEmployeeIndex, 0, 255)),
                             Records.ViewFilter.PersonFilter.view(), Work.ProjectFilter.view(), 0,
                             v.FullMonth ? 0 : 1);
  return v;
}

bool ShownInMonthCell(const TEventRecord& rec, int32_t day, const TMonthCellView& view) {
  if (rec.Deleted || rec.Recurring || rec.BeginDate > day) return false;
  if (IsEventType(rec, etLongNote) && rec.BillMark != '-') return false;
  const bool ledgerItem = IsEventType(rec, etCheque);
  if (view.GenLedgerMode) {
    if (!ledgerItem) return false;
  } else {
    if (ledgerItem && view.LogMode) return false;
    if (view.LogMode && view.WorkClockView != IsEventType(rec, etWorkClock)) return false;
  }
  return EventMatches(PeopleOf(rec), view.Filter);
}

std::string CellEventText(const TEventRecord& rec, int32_t day) {
  std::string text = rec.Description[0].str();
  const bool firstDayOnly = IsEventType(rec, etMeeting) || IsEventType(rec, etEvent) || IsEventType(rec, etReminder) || IsEventType(rec, etTime);
  if (rec.BeginTime != 0 && (rec.BeginDate == day || !firstDayOnly))
    return FormatTime(rec.BeginTime, false, true, false) + " " + text;
  if (double(rec.Amount) != 0) return FormatReal(2, rec.Amount) + " " + text;
  return text;
}

namespace {

// The longest start of `text` that fits; cut inside a word, it ends at its
// last blank or hyphen when it holds a blank at its position 3 or later.
std::string_view FittingPiece(std::string_view text, const std::function<bool(std::string_view)>& fits) {
  size_t len = text.size();
  while (len > 0 && !fits(text.substr(0, len))) --len;
  std::string_view piece = text.substr(0, len);
  if (len < text.size() && text[len] != ' ' && piece.find(' ', 2) != std::string_view::npos)
    while (!piece.empty() && piece.back() != ' ' && piece.back() != '-') piece.remove_suffix(1);
  return piece;
}

}  // namespace

std::vector<std::string> WrapCellText(std::string_view text, const std::function<bool(std::string_view)>& fits) {
  if (fits(text)) return {std::string(text)};
  const std::string_view first = FittingPiece(text, fits);
  // The second line is shown behind a blank (AddEventLines adds it).
  const std::string rest = " " + std::string(text.substr(first.size(), 99));
  std::string second(FittingPiece(rest, fits));
  second.erase(0, 1);
  return {std::string(first), second};
}

char CellColorKey(const TEventRecord& rec) {
  if (rec.ColorLetter >= 'A' && rec.ColorLetter <= 'P') return rec.ColorLetter;
  return char(CurrentTypeOrColor(rec));
}

IoStatus ScanEventsOnDays(CalSetReader& reader, int32_t firstDay, int32_t lastDay, bool reminders,
                          const std::function<bool(int32_t n, const TEventRecord& rec, const TIndexSlot& slot)>& fn) {
  IoStatus result;
  auto note = [&result](const IoStatus& st) {
    if (!st.ok() && result.ok()) result = st;
  };
  int32_t count = 0;
  IoStatus st = reader.RecordCount(count);
  if (!st.ok()) {
    ReportIOError(st, "RCR-STB2");
    return st;
  }
  const int32_t last = std::min<int32_t>(count - 1, kMaxCalRecordNum);
  if (last < 1 || firstDay > lastDay) return result;
  // The index first: the records whose days (or reminder day) meet the range.
  std::vector<int32_t> ns;
  std::vector<TIndexSlot> slots;
  TCalIndexRecord block;
  std::array<uint8_t, kIndexSlots> hits{};
  const int blocks = CalIndexBlock(last) + 1;
  for (int b = 0; b < blocks; ++b) {
    bool pastEnd = false;
    st = reader.ReadIndexBlock(b, block, &pastEnd);
    if (!st.ok()) {
      note(st);
      continue;
    }
    if (pastEnd) break;
    const int32_t base = int32_t(b) * kIndexSlots;
    const int n = int(std::min<int32_t>(kIndexSlots, last - base));
    // Every slot of the block first, without branches (only a few in a
    // thousand qualify); the slots past the last record are not looked at.
    for (size_t i = 0; i < size_t(kIndexSlots); ++i) {
      const int start = block.StartDays[i];
      const int span = block.Spans[i];
      hits[i] = uint8_t((start > 0) & (start <= lastDay) & ((firstDay - start <= span) | (span == 255)));
    }
    if (reminders)
      for (size_t i = 0; i < size_t(kIndexSlots); ++i) {
        const int start = block.StartDays[i];
        const int lead = block.RemindLeads[i];
        hits[i] |= uint8_t((start > 0) & (lead > 0) & (start - lead >= firstDay) & (start - lead <= lastDay));
      }
    (void)ForEachFlagged(hits.data(), n, [&](int i) {
      ns.push_back(base + i + 1);
      slots.push_back({block.StartDays[size_t(i)], block.Spans[size_t(i)]});
      return true;
    });
  }
  // Then the records, several at once.
  size_t k = 0;
  note(reader.ReadRecords(ns, [&](int32_t n, const IoStatus& rs, const TEventRecord& rec) {
    const TIndexSlot& slot = slots[k++];
    if (!rs.ok()) return true;
    // A capped span says only "255 days or more": the record tells how far.
    if (slot.Span == 255 && firstDay - slot.Start > 255 && rec.EndDate < firstDay && !reminders) return true;
    return fn(n, rec, slot);
  }));
  LastIOResult = result.code;
  return result;
}

bool AddDaySymbol(std::vector<TDayPicture>& table, std::string_view name, int32_t recNum, uint8_t kind) {
  const std::string safe = platform::SafeNamePart(name.substr(0, 8));
  if (safe.empty() || table.size() >= kDayPictureSlots) return false;
  for (const TDayPicture& p : table)
    if (platform::CompareText(p.Name, safe) == 0) return false;
  table.push_back({safe, recNum, kind});
  return true;
}

namespace {

// What an event adds to a day cell's marks on one day besides its presence
// and its picture: the money mark, or the quarter hours From <= q < To it
// keeps busy, each given `Key`.
struct TEventDayMarks {
  bool Money = false;
  uint8_t Key = 0;
  uint8_t From = 0, To = 0;
};

// A one-time event of another than the third type keeps busy the whole of
// the days between its first and last; the others (recurring events, whose
// occurrences each lie within a day, and the third type) keep busy the same
// quarter hours on each day they show on. `typeName3` names the third type.
bool BusyByDay(const TEventRecord& rec, std::string_view typeName3) {
  const char third = typeName3.empty() ? char(0) : typeName3[0];
  return !rec.Recurring && !(third != 0 && rec.EventType == third);
}

TEventDayMarks EventDayMarks(const TEventRecord& rec, int32_t day, bool logMode) {
  TEventDayMarks out;
  if (logMode && !IsEventType(rec, etTime) && !IsEventType(rec, etNoChargeTime) && !IsEventType(rec, etLongNote) && !IsEventType(rec, etWorkClock)) {
    out.Money = true;
    return out;
  }
  if (rec.BeginTime <= 0) return out;
  if (Tables.QuarterHours[96] != kEndOfDay) FillQuarterHours();
  const bool edges = BusyByDay(rec, MainConfig.EventTypeName3.view());
  out.Key = PersonalConfig.ColorByEmployee ? (rec.Employees[0].empty() ? uint8_t(255) : EmployeeIndex(rec.Employees[0].view()))
                                           : TypeColorKey(rec);
  // The quarter hours rise through the day: the covered ones are those
  // from the first that has begun up to the last that has not ended.
  const bool begunAll = (rec.BeginTime == kEndOfDay && rec.EndTime != kEndOfDay) || (day > rec.BeginDate && edges);
  const bool endsNever = rec.EndTime == 0 || (day < rec.EndDate && edges);
  // The first is the one after the last quarter hour that begins at or
  // before the event's begin (found by halving: the table rises).
  size_t q = 0;
  if (!begunAll)
    q = size_t(std::upper_bound(Tables.QuarterHours.begin() + 1, Tables.QuarterHours.begin() + 97, rec.BeginTime) -
               (Tables.QuarterHours.begin() + 1));
  out.From = uint8_t(q);
  // The last is the one before the first quarter hour that begins at or
  // after the event's end (found by halving too), or that one itself when
  // the event is a moment that begins with it.
  size_t to = 96;
  if (!endsNever) {
    const auto quarters = Tables.QuarterHours.begin();
    to = size_t(std::lower_bound(quarters + std::ptrdiff_t(q), quarters + 96, rec.EndTime) - quarters);
    if (to < 96 && Tables.QuarterHours[to] == rec.EndTime && rec.BeginTime == rec.EndTime) ++to;
  }
  out.To = uint8_t(std::max(to, q));
  return out;
}

void PutEventMarks(TDayCellMarks& marks, const TEventDayMarks& m, const TEventRecord& rec, int32_t recNum) {
  marks.Presence = true;
  if (m.Money)
    marks.Money = true;
  else
    std::fill(marks.SlotKeys.begin() + m.From, marks.SlotKeys.begin() + std::max(m.From, m.To), m.Key);
  if (!rec.Glyph.empty() && !rec.Holiday) (void)AddDaySymbol(marks.Pictures, rec.Glyph.view(), recNum, 0);
}

}  // namespace

void AddEventMarks(TDayCellMarks& marks, const TEventRecord& rec, int32_t recNum, int32_t day, bool logMode) {
  PutEventMarks(marks, EventDayMarks(rec, day, logMode), rec, recNum);
}

std::vector<std::string> ReligiousSymbolsOf(int32_t day) {
  std::vector<std::string> out;
  if (State.LogMode) return out;
  const auto& pc = PersonalConfig;
  auto named = [](const std::string& t) {
    return !t.empty() && t[0] != '<' && static_cast<unsigned char>(t[0]) > '9';
  };
  auto startsWithDigit = [](const std::string& t) { return t[0] >= '0' && t[0] <= '9'; };
  bool any = false;
  bool muslim = false, jewish = false, christian = false;
  if (pc.MuslimDates) {
    const std::string t = IslamicDate(day);
    any = any || named(t);
    muslim = !t.empty() && !startsWithDigit(t);
  }
  if (pc.JewishDates) {
    const std::string t = HebrewDate(day);
    any = any || named(t);
    jewish = !t.empty() && !startsWithDigit(t) && t[0] != '<';
  }
  if (pc.ChristianDates || pc.ChristmasEaster) {
    const std::string t = ChristianHolidays(day);
    any = any || named(t);
    christian = !t.empty() && t[0] != '<';
  }
  if (!any) return out;
  if (muslim) out.emplace_back("MUSLIM");
  if (jewish) out.emplace_back("STARDAVD");
  if (christian) out.emplace_back("CROSS");
  return out;
}

IoStatus PlaceMonthEvents(CalSetReader& reader, int32_t firstDay, int days, const TMonthCellView& view,
                          const std::function<bool(std::string_view)>& fits, std::array<int, 31>& lineCounts,
                          TMonthMarks* marks, bool* indexMismatch) {
  const int32_t lastDay = firstDay + days - 1;
  // The days asked for lie in one month (a whole month, or single days):
  // a day's place in the marks is then counted from the first.
  const int firstOfMonth = DayOf(firstDay);
  const bool oneMonth = firstOfMonth + days - 1 <= DaysInMonth(MonthOf(firstDay), YearOf(firstDay));
  reader.SetTag("STB2");
  return ScanEventsOnDays(reader, firstDay, lastDay, false,
                            [&](int32_t n, const TEventRecord& rec, const TIndexSlot& slot) {
                              if (rec.BeginDate != slot.Start) {
                                // The index does not fit its data file here.
                                if (indexMismatch) *indexMismatch = true;
                                return true;
                              }
                              const int32_t from = std::max<int32_t>(firstDay, rec.BeginDate);
                              const int32_t to = std::min<int32_t>(lastDay, rec.EndDate);
                              for (int32_t day = from; day <= to; ++day) {
                                if (!ShownInMonthCell(rec, day, view)) continue;
                                if (marks) {
                                  const int dayOfMonth = oneMonth ? firstOfMonth + int(day - firstDay) : DayOf(day);
                                  AddEventMarks((*marks)[size_t(dayOfMonth - 1)], rec, n, day, view.LogMode);
                                }
                                int& line = lineCounts[size_t(day - firstDay)];
                                if (line >= kMonthCellLines) continue;
                                if (!view.FullMonth) continue;  // the split states list no lines
                                AddEventLines(day, line, rec.BeginTime, n,
                                              WrapCellText(CellEventText(rec, day), fits), CellColorKey(rec),
                                              rec.ItemFlags);
                              }
                              return true;
                            });
}

void PlaceHolidayLines(int32_t firstDay, int days, std::array<int, 31>& lineCounts) {
  if (State.LogMode) return;
  const auto& pc = PersonalConfig;
  for (int i = 0; i < days; ++i) {
    const int32_t day = firstDay + i;
    int& line = lineCounts[size_t(i)];
    auto plainDate = [](const std::string& t, bool ltToo) {
      return t.empty() || (ltToo && t[0] == '<') || (t[0] >= '0' && t[0] <= '9');
    };
    if (pc.ChristianDates || pc.ChristmasEaster) {
      const std::string t = ChristianHolidays(day);
      if (!t.empty() && t[0] != '<') WriteHolidayLine(MonthMap, day, t, line);
    }
    if (pc.JewishDates) {
      const std::string t = HebrewDate(day);
      if (!plainDate(t, true)) WriteHolidayLine(MonthMap, day, t, line);
    }
    if (pc.MuslimDates) {
      const std::string t = IslamicDate(day);
      if (!plainDate(t, false)) WriteHolidayLine(MonthMap, day, t, line);
    }
  }
}

void PlaceRecurringEvents(int32_t firstDay, int days, const TMonthCellView& view,
                          const std::function<bool(std::string_view)>& fits, std::array<int, 31>& lineCounts,
                          TMonthMarks* marks) {
  if (view.LogMode || (!view.FullMonth && marks == nullptr)) return;
  const TRecurQuery query = MakeRecurQuery(uint8_t(std::clamp(State.ViewEmployeeIndex, 0, 255)),
                                           Work.ProjectFilter.view(), Records.ViewFilter.PersonFilter.view(), "");
  const int year = YearOf(firstDay), month = MonthOf(firstDay), firstOfMonth = DayOf(firstDay);
  // The days asked for lie in one month (a whole month, or single days):
  // each entry's days of that month answer for all of them at once.
  const bool oneMonth = firstOfMonth + days - 1 <= DaysInMonth(month, year);
  // The facts of the days before each day of the month, for events whose
  // occurrences last several days (made on first use).
  std::vector<TDayFactsBack> facts;
  // Each entry's event is taken into this one record: cleared once, then
  // only the fields the table keeps are set for each entry.
  TEventRecord rec;
  ClearEventRecord(rec);
  // Entry by entry: the days of the month an entry shows on are asked for
  // once, and its event is taken from the table once. Each day still gets
  // the entries in table order.
  for (int e = 1; e <= RecurTable.Count(); ++e) {
    const TRecurEntry& entry = RecurTable.Entry(e);
    const int span = std::max<int>(1, entry.DaysInEvent);
    uint32_t shown = 0;  // bit i + 1: the event shows on day firstDay + i
    if (span == 1 && oneMonth) {
      shown = RecurEntryMonthDays(e, year, month, query) >> (firstOfMonth - 1);
    } else {
      if (facts.empty())
        for (int i = 0; i < days; ++i) facts.emplace_back(firstDay + i);
      for (int i = 0; i < days; ++i)
        for (int back = 0; back < span; ++back)
          if (RecurEntryOccurs(e, facts[size_t(i)].Get(back), query)) {
            shown |= uint32_t(1) << (i + 1);
            break;
          }
    }
    if (shown == 0) continue;
    // The entry's exception days among the days asked for (bit i + 1 for
    // day firstDay + i), looked up once for all its occurrences.
    uint32_t exceptions = 0;
    for (int16_t d : entry.ExceptionDates)
      if (d != 0 && d >= firstDay && d < firstDay + days) exceptions |= uint32_t(1) << (d - firstDay + 1);
    shown &= ~exceptions;
    bool taken = false;
    // The entry's marks, worked out on its first day shown and kept for the
    // others when they are the same on every day.
    TEventDayMarks dayMarks;
    bool marksKept = false;
    // The days the entry shows on, from the first (bit i: day firstDay + i).
    for (uint32_t left = (shown >> 1) & ((uint32_t(1) << days) - 1); left != 0; left &= left - 1) {
      const int i = std::countr_zero(left);
      const int32_t day = firstDay + i;
      int& line = lineCounts[size_t(i)];
      if (line >= kMonthCellLines && marks == nullptr) continue;
      if (!taken) taken = RecurEventInto(e, rec);
      const int32_t n = entry.RecNum < 0 ? -entry.RecNum : entry.RecNum;
      if (marks) {
        TDayCellMarks& m = (*marks)[size_t((oneMonth ? firstOfMonth + i : DayOf(day)) - 1)];
        if (rec.Holiday) {
          const std::string pic = platform::SafeNamePart(rec.Glyph.empty() ? std::string("HOLIDAY") : rec.Glyph.str());
          if (!pic.empty()) {
            m.StripPictures.push_back(pic);
            if (AddDaySymbol(m.Pictures, pic, -1, 1)) m.Pictures.back().RecNum = n;
          }
        }
        if (!marksKept) {
          dayMarks = EventDayMarks(rec, day, false);
          marksKept = !BusyByDay(rec, MainConfig.EventTypeName3.view());
        }
        PutEventMarks(m, dayMarks, rec, n);
      }
      if (view.FullMonth && line < kMonthCellLines)
        AddEventLines(day, line, rec.BeginTime, n, WrapCellText(CellEventText(rec, day), fits), CellColorKey(rec),
                      rec.ItemFlags);
    }
  }
}

IoStatus PlaceMonthLines(CalSetReader& reader, int32_t firstDay, const TMonthCellView& view,
                         const std::function<bool(std::string_view)>& fits, std::array<int, 31>& lineCounts,
                         TMonthMarks* marks, bool* indexMismatch) {
  const int days = DaysInMonth(MonthOf(firstDay), YearOf(firstDay));
  lineCounts.fill(0);
  for (int i = 0; i < days; ++i) BlankDayMapLines(firstDay + i);
  if (view.FullMonth) PlaceHolidayLines(firstDay, days, lineCounts);
  if (marks) marks->fill(TDayCellMarks{});
  IoStatus st = PlaceMonthEvents(reader, firstDay, days, view, fits, lineCounts, marks, indexMismatch);
  PlaceRecurringEvents(firstDay, days, view, fits, lineCounts, marks);
  const IoStatus flushed = MonthMap.Flush();  // the file the pointer handlers read
  if (st.ok() && !flushed.ok()) st = flushed;
  return st;
}

}  // namespace calvenor
