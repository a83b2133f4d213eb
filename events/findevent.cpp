/*
 * Finds the event under a time of day and words events for the detail pane. The look-up scans the
 * day's one-time records first and turns to the recurrence table only when none of them matched.
 * Both passes work with the record in Records.EventRec, and the pick goes out twice, as the return
 * value and in WriterState.SelectedRecNum. The time tests and the summary text take the record as
 * an argument, so they need no look-up before them.
 */
#include "events/findevent.h"

#include <cstdlib>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/billing.h"
#include "events/dayscan.h"
#include "events/eventtypes.h"
#include "events/recur.h"
#include "events/writer.h"
#include "platform/stdcontrols.h"

namespace calvenor {

uint8_t EventPicked = 0;
bool FindFromDblClick = false;

namespace {


std::string Time(int hhmm) { return FormatTime(hhmm, true, true, false); }

}  // namespace

bool OneTimeEventAt(const TEventRecord& rec, int32_t day, int from, int to, char type3) {
  const int B = rec.BeginTime, E = rec.EndTime;
  const bool isType3 = type3 != 0 && rec.EventType == type3;
  const bool multi = !isType3;  // the day edges count for every other type
  // Besides a begin time by x, an event counts as started when its begin is the end-of-day value
  // but its end is not, or when it began on an earlier day. That the event covers `day` at all is
  // not tested here; the caller's day scan sees to it.
  auto startsBy = [&](int x) { return B <= x || (B == kEndOfDay && E != kEndOfDay) || (rec.BeginDate < day && multi); };
  const bool endOk = E < kLastMinute || !isType3;
  // The end is exclusive at `from`: an event from 900 to 1000 is not hit by 1000..1030. One
  // without length (B == E == 900) would then never match its own start, so the second term admits
  // it.
  const bool runsAfterFrom = E > from || (E == B && B >= from && endOk) || (rec.EndDate > day && multi);
  const bool runsAtTo = (E >= to && endOk) || (rec.EndDate > day && multi);
  return (startsBy(from) && runsAfterFrom) || (startsBy(to) && runsAtTo);
}

bool RecurringEventAt(const TEventRecord& rec, int from, int to) {
  const int B = rec.BeginTime, E = rec.EndTime;
  // `to` alone decides for longer spans: 900 to 1000 is hit by 930..945 but not by 1000..1030. A
  // short one may be over before `to`, so `from` counts as well: 900 to 910 is hit by 900..930
  // because 910 < 915.
  return (B <= from && from <= E && E < B + 15) || (B <= to && to <= E);
}

// ---------------------------------------------------------------------------
// Finding an event at a time

TTimePick FindEventAtTime(int32_t day, int from, int to, bool ask, std::string_view initials) {
  // A person's initials are stored in at most three characters, so a longer argument could not
  // match.
  initials = initials.substr(0, 3);
  if (State.LogMode) {
    Paths.ScreenEventPath = Paths.LogPath;
    Paths.ScreenIndexPath = Paths.LogIndexPath;
  } else {
    Paths.ScreenEventPath = Paths.SchedPath;
    Paths.ScreenIndexPath = Paths.SchedIndexPath;
  }
  // This is a reference, so each assignment to `selected` below changes the shared writer state at
  // once.
  int32_t& selected = WriterState.SelectedRecNum;
  int32_t found = 0;

  const std::string daf = Paths.ScreenEventPath.str();
  const char type3 = EventTypeLetter(etOvernight);
  if (CalSetExists(daf)) {
    CalSetReader reader;
    if (reader.Open(daf, "GSTE2").ok()) {
      // A block or record that cannot be read is reported by the reader and passed over.
      (void)ForEachEventOnDays(reader, day, day, "GSTE1", "GSTE2", [&](int32_t n, const TEventRecord& rec, const TIndexSlot&) {
        // The copy is made before the tests, so EventRec also holds records that are then passed
        // over. In this callback true goes on to the next record and false ends the scan.
        Records.EventRec = rec;
        if (!PersonInEvent(rec, initials) || rec.Deleted || rec.Recurring || rec.BeginTime <= 0) return true;
        if (!OneTimeEventAt(rec, day, from, to, type3)) return true;
        if (rec.IsPrivate && !ListsInitials(rec, State.CurrentUserInitials.view())) {
          const std::string text =
              FindFromDblClick ? GetText(1876) + GetText(1877) : GetText(1915) + GetText(1916);
          ShowDialog(text, 0, "", "", GetText(29), 3);
          return true;
        }
        found = n;
        return false;
      });
      reader.Close();
    }
  }
  // A one-time hit takes precedence over any recurring event and needs no question, since it has
  // no series.
  if (found != 0) {
    selected = found;
    return {found, false};
  }
  if (State.LogMode || !CalSetExists(Paths.SchedPath.view())) return {};

  // Recurring events occurring on the day.
  const int32_t sel = day;
  TScheduleHold hold(Paths.SchedPath.view());
  TDayFactsBack facts(sel);
  const std::string people = Records.ViewFilter.PersonFilter.str();
  const std::string project = Work.ProjectFilter.str();
  bool hit = false;
  for (int j = 1; j <= RecurTable.Count() && !hit; ++j) {
    const int32_t r = std::abs(RecurTable.Entry(j).RecNum);
    const int days = RecurTable.Entry(j).DaysInEvent;
    // An occurrence may have begun earlier and still cover the day: with DaysInEvent 3 the starts
    // tried are the day itself and the two days before it.
    for (int back = 0; back < days && !hit; ++back) {
      if (!IsRecurringOnDay(j, facts.Get(back), 0, project, people, 0, "")) continue;
      const TEventRecord& rec = Records.EventRec;
      const int B = rec.BeginTime;
      // The table entry alone does not decide; the record must itself still be recurring and not
      // deleted.
      if (IsExceptionDate(rec, int16_t(sel)) || B <= 0 || !PersonInEvent(rec, initials) || rec.Deleted || !rec.Recurring)
        continue;
      if (RecurringEventAt(rec, from, to)) {
        hit = true;
        found = r;
      }
    }
  }
  if (!hit) return {};

  selected = found;
  bool series = false;
  if (!Paths.RemoteDir.empty() && !State.InSecondDataDir) {
    ShowDialog(GetText(1648), 0, "", "", GetText(29), 3);
    EventPicked = 1;
    selected = 0;
  } else if (ask) {
    // Answer 1 keeps the single occurrence, which is also what a caller without `ask` gets; an
    // answer other than 1 or 2 cancels the pick.
    const int answer =
        ShowDialog(GetText(365) + GetText(366) + "\r\r" + GetText(367), 3, GetText(1971), GetText(1972), GetText(344), 3);
    if (answer == 2) {
      series = true;
    } else if (answer != 1) {
      EventPicked = 1;
      selected = 0;
    }
  }
  return {selected, series};
}

// ---------------------------------------------------------------------------
// The summary line

std::string EventSummaryCaption(const TEventRecord& rec) {
  std::string caption;
  for (int n = 1; n <= 16; ++n) {
    const bool inMode = State.LogMode ? (n >= 9 && n <= 14) || n == 16 : n <= 8 || n == 15;
    const char letter = EventTypeLetter(n);
    // The test for 0 keeps a type without a letter from matching a record whose type is 0.
    if (inMode && letter != 0 && letter == rec.EventType) caption = std::string(EventTypeNameText(n));
  }
  if (!State.LogMode && (rec.Recurring || rec.DragForward)) {
    caption += " (";
    if (rec.Recurring) caption += GetText(2036);
    if (rec.Recurring && rec.DragForward) caption += ", ";
    if (rec.DragForward) caption += GetText(2037);
    caption += ")";
  }
  return caption;
}

bool EventSummaryLine(const TEventRecord& rec, int32_t day, std::string& line) {
  line.clear();
  const bool hasProject = !rec.ProjectNum.empty();
  const bool hasLedger = State.LogMode && !rec.GL1.empty();
  const bool hasPeople = !rec.Employees[0].empty();
  const bool reminderDay = rec.RemindDate != 0 && rec.RemindDate == day;
  const bool timed = rec.BeginTime > 0;
  if (!hasProject && !hasLedger && !hasPeople && !reminderDay && !timed) return false;

  if (hasPeople && (!rec.Employees[1].empty() || State.ViewEmployeeIndex == 0)) {
    // Empty slots are skipped, so a gap in the list leaves no doubled comma.
    for (const ShortString<3>& p : rec.Employees) {
      if (p.empty()) continue;
      if (!line.empty()) line += ",";
      line += p.view();
    }
    line += " ";
  }
  if (hasProject) {
    if (!line.empty()) line += " ";
    if (!rec.Employees[2].empty() || reminderDay || timed)
      line += "(" + rec.ProjectNum.str() + ")";
    else
      line += TrimStr(MainConfig.ProjectTerm.view()) + ": " + rec.ProjectNum.str();
  } else if (hasLedger) {
    if (!line.empty()) line += " ";
    line += "  " + rec.GL1.str();
    if (!rec.GL2.empty()) line += ":" + rec.GL2.str();
  }

  // The gap is fixed before anything more is added: a line that starts with the time gets no
  // leading blanks.
  const std::string gap = line.empty() ? "" : "  ";
  if (reminderDay) {
    if (line.size() < 27) {
      line += gap + GetText(1741) + FormatDate(rec.BeginDate, false, false) + "  ";
      if (timed && line.size() < 27) line += "(" + Time(rec.BeginTime) + ")";
    }
  } else if (timed && line.size() < 27) {
    const size_t before = line.size();
    const bool alarm = rec.AlarmTime > 0;
    if (rec.EndTime != rec.BeginTime) {
      // The limits look at the length before each part is added, so the finished line may run past
      // them. With 24 characters already there, a range such as 900 to 1000 is left out, while a
      // single time still fits under the limit of 27.
      if (before < 22) {
        line += gap + "(" + Time(rec.BeginTime) + "-" + Time(rec.EndTime) + ")";
        if (alarm && before < 12) line += GetText(2039) + "(" + Time(rec.AlarmTime) + ")";
      }
    } else {
      line += gap + "(" + Time(rec.BeginTime) + ")";
      if (alarm && line.size() < 22) line += GetText(2039) + "(" + Time(rec.AlarmTime) + ")";
    }
  }
  if (line.size() > 254) line.resize(254);
  return true;
}

int AddEventSummary(const TEventRecord& rec, int32_t day, platform::TMemo* memo, platform::TGroupBox* box) {
  if (box != nullptr) box->SetText(EventSummaryCaption(rec));
  std::string line;
  if (!EventSummaryLine(rec, day, line)) return 0;
  // Without a memo nothing is written, yet the result is still 2.
  if (memo != nullptr) {
    memo->Lines()->Add(line);
    memo->Lines()->Add(" ");
  }
  return 2;
}

// ---------------------------------------------------------------------------
// The day partition

int NextTimeSlot(int t) {
  int b = t + PersonalConfig.PartitionMinutes;
  // An hour has 60 minutes but hhmm steps by 100, hence the 40. With 90 minutes, 930 becomes 1020,
  // then 1060 as the hour grew, then 1100 below. With 30 minutes, 945 becomes 975 and only the
  // second step applies, giving 1015.
  if (b / 100 > t / 100) b += 40;
  if (b % 100 > 59) b += 40;
  return b;
}

}  // namespace calvenor
