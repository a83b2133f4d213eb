#include "events/moves.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/calappend.h"
#include "core/calfiles.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/entries.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "core/textutil.h"
#include "events/alarms.h"
#include "events/billing.h"
#include "events/eventtypes.h"
#include "events/lockwait.h"
#include "events/notices.h"
#include "events/ownerrule.h"
#include "events/plans.h"
#include "events/recur.h"
#include "events/writer.h"
#include "platform/files.h"

namespace calvenor {

TMoveContext MoveContext;
uint8_t DataChanged = 0;
uint8_t RepaintViews = 0;
bool RecurringListMode = false;

namespace {

// ---------------------------------------------------------------------------
// Small helpers

bool SameMonth(int32_t a, int32_t b) { return YearOf(a) == YearOf(b) && MonthOf(a) == MonthOf(b); }

bool Listed(const TEventRecord& rec, std::string_view initials) {
  if (initials.empty()) return false;
  for (const auto& e : rec.Employees)
    if (e.view() == initials) return true;
  return false;
}

int PeopleCount(const TEventRecord& rec) {
  int n = 0;
  for (const auto& e : rec.Employees)
    if (!e.empty()) ++n;
  return n;
}


// The card routines work on the project cards while a move or a zip's
// undoing looks at a card, whatever set the screens have bound.
class ProjectCardsBound : ScopedRestore<std::string> {
 public:
  ProjectCardsBound() : ScopedRestore(Cards.BoundSet, std::string(CardSetBase(kProjectCards))) {}
};

// Appends `rec` to the set (made when missing) as a record of its own: its
// home record is its own number, set in `rec` too. `n` receives the number.
bool AppendRecordTo(std::string_view daf, TEventRecord& rec, std::string_view tag, int32_t& n) {
  int32_t count = 0;
  static_cast<void>(CalRecordCount(daf, count));  // a set that cannot be measured starts anew
  const int32_t next = count == 0 ? 1 : count;
  rec.HomeRecNum = next;
  if (!AppendCalRecordFrom(daf, rec, tag, n).ok()) return false;
  if (n == next) return true;
  // Cannot happen under the set's lock; keep the record's own number right.
  rec.HomeRecNum = n;
  return WriteRecordAt(daf, n, rec, tag);
}

// Whether the series gives the day up: one of its exception dates.
bool GivesDayUp(const TEventRecord& series, int32_t day) {
  return day > 0 && std::find(series.ExceptionDates.begin(), series.ExceptionDates.end(), day) != series.ExceptionDates.end();
}

// The day of series r that a view showed has left the series already (moved
// or marked done, here before a failure or at another station): the user is
// told, and the views show the series as it is.
void TellDayGivenUp(int32_t r, const TEventRecord& series) {
  SetRecurEntry(r, series, 0);
  RepaintViews = 1;
  ShowDialog(GetText(3143), 0, GetText(29));
}

void Inform(const std::string& text) { ShowDialog(text, 0, GetText(29)); }

// ---------------------------------------------------------------------------
// Today's alarms

// Frees the slot of record n in today's alarm table; the slot due next.
int16_t FreeDueAlarmOf(TDueAlarms& table, int32_t n) {
  for (int k = 1; k <= table.SlotCount(); ++k) {
    if (std::abs(table.RecNum(k)) != n) continue;
    table.Time(k) = 0;
    table.RecNum(k) = 0;
  }
  return NextAlarmSlot(table);
}

// ---------------------------------------------------------------------------
// Bill history

// Whether rolling the bill history of `card` back to `day` drops a bill;
// `lastBill` receives the date of the newest bill left (or the day the card
// was opened when none is left).
bool RollBackDropsBills(const TCardRecord& card, int32_t day, int32_t& lastBill) {
  TCardRecord after = card;
  RollBackBillHistory(after, day);
  const bool drops = !(after.BillPeriodEnds == card.BillPeriodEnds);
  lastBill = std::max<int32_t>(after.BillDates[0], after.DateOpened);
  return drops;
}

// Asks whether to go on when the change rolls back the bill history of
// card `cardId`. True to go on.
bool AgreeToRollBack(std::string_view cardId, int32_t lastBill) {
  const std::string text = GetText(1604) + GetText(1605) + std::string(cardId) + GetText(1606) + " " +
                           FormatDate(lastBill, false, false) + ". " + GetText(1614);
  return ShowDialog(text, 3, GetText(407), GetText(408), {}, 2) == 1;
}

// The card of a project id in the project cards, read into `card`; its
// number, or kCardNotFound. `unread`, when given, tells a card index or
// card that could not be read (reported) from a card that is not in the
// file.
int32_t ReadProjectCard(std::string_view cardId, TCardRecord& card, std::string_view tag, bool* unread = nullptr) {
  if (unread != nullptr) *unread = false;
  if (cardId.empty()) return kCardNotFound;
  ProjectCardsBound bound;
  const int32_t n = FindCardForward(cardId, 0, 1);
  if (!IsCardNumber(n)) {
    if (unread != nullptr) *unread = LastIOResult != 0;
    return kCardNotFound;
  }
  if (ReadCardInto(n, card, tag).ok()) return n;
  if (unread != nullptr) *unread = true;
  return kCardNotFound;
}

// ---------------------------------------------------------------------------
// New times

// Gives `rec` the begin time t (> 0), with the end time and the alarm time
// that keep their distance to it. `span` is the event's length in days (0 or
// 1); the end that follows may pass 2400.
void ApplyBeginTime(TEventRecord& rec, int t, int32_t span) {
  const int end = rec.EndTime + (span == 1 ? kEndOfDay : 0);
  const double length = HoursBetween(rec.BeginTime, end);
  rec.EndTime = int16_t(HoursToHHMM(t == kEndOfDay ? length : length + DecimalHours(t)));
  if (rec.AlarmTime != 0) {
    const double lead = DecimalHours(rec.BeginTime) - DecimalHours(rec.AlarmTime);
    rec.AlarmTime = int16_t(t == kEndOfDay ? kEndOfDay : std::max(1, HoursToHHMM(DecimalHours(t) - lead)));
  }
  rec.BeginTime = int16_t(t);
}

// An end time past 2400 goes on into the next day; a one-day type that
// runs past midnight becomes a meeting.
void WrapEndTime(TEventRecord& rec) {
  while (rec.EndTime > kEndOfDay) {
    rec.EndTime = int16_t(rec.EndTime - kEndOfDay);
    rec.EndDate = int16_t(rec.EndDate + 1);
    if (IsEventType(rec, etToDo) || IsEventType(rec, etOvernight) || IsEventType(rec, etAppointment)) rec.EventType = EventTypeLetter(etMeeting);
  }
}

// The owner rule of the done mark: true when the user may not change the
// event.
bool OwnerRefuses(const TEventRecord& rec) { return OwnerRuleRefusesNow(rec, false); }

// The second-directory marks of a record written there.
void MarkOffline(TEventRecord& rec, int32_t n) {
  if (!InSecondDirectory()) return;
  rec.OfflineChanged = 1;
  rec.HomeRecNum = n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Times

double HoursBetween(int begin, int end) {
  const double hours = begin == kEndOfDay ? DecimalHours(end) : DecimalHours(end) - DecimalHours(begin);
  return Real48(hours).value();
}

int HoursToHHMM(double hours) {
  // Whole minutes, rounded down with a tolerance of 0.001 hours, so that a
  // value a hair below a whole hour (1/3 + 2/3 hours) is that hour and
  // never the hour after it.
  const int64_t minutes = int64_t(std::trunc(hours * 60 + 0.06));
  return int(minutes / 60 * 100 + minutes % 60);
}

// ---------------------------------------------------------------------------
// Moving

bool MoveEvent(int32_t r, int32_t newDay, int newTime, bool timeOnly) {
  TMoveContext& M = MoveContext;
  M.MovedRecNum = 0;
  M.MovedPath.clear();

  if (timeOnly) {
    // Only the buffer changes; today's alarms follow when it is saved.
    TEventRecord& rec = Records.EventRec;
    const int32_t span = rec.EndDate - rec.BeginDate;
    if (newTime > 0 && (span == 0 || span == 1)) ApplyBeginTime(rec, newTime, span);
    return true;
  }

  EventChanged = true;
  struct ChangedDone {
    ~ChangedDone() { EventChanged = false; }
  } changedDone;

  const bool log = State.LogMode;
  const bool phone = M.DraggingPhoneCard;
  const std::string lockName = log ? "LOG" : "SCHED";
  std::string source = log ? Paths.LogPath.str() : Paths.SchedPath.str();
  if (log && M.DragSourceDay > 0 && !SameMonth(M.DragSourceDay, State.SelectedDay)) source = LogFilePathOfDay(Paths.DataDir.view(), M.DragSourceDay);

  ScopedLocks eventLock;
  if (!eventLock.Take(lockName, "DUPD1")) return false;

  // The event as it is in the file now (another station may have changed it
  // since the screen showed it).
  TEventRecord rec;
  if (phone) {
    const TCardRecord& card = Records.CardRec;
    if (TrimStr(card.Name.view()).empty() && TrimStr(card.FirstName.view()).empty()) {
      eventLock.Release();
      Inform(GetText(1615));
      return false;
    }
    ClearEventRecord(rec);
    rec.BeginDate = rec.EndDate = int16_t(State.SelectedDay);
    rec.Owner = State.CurrentUserInitials;
    rec.EntryDate = int16_t(State.Today);
    rec.EntryTime = int16_t(LocalTimeHHMM());
  } else if (!ReadRecordAt(source, r, "DU1", rec)) {
    eventLock.Release();
    Inform(GetText(1616));
    return false;
  }
  const TEventRecord original = rec;

  // An item of a plan moves with its plan.
  if (!phone && !rec.PlanName.empty()) {
    eventLock.Release();
    if (ShowDialog(GetText(565) + rec.ProjectNum.str() + GetText(566), 3, GetText(407), GetText(408), {}, 1) == 1) {
      ProjectPlanMode = 1;
      FormEntries.ProjectPlan({rec.ProjectNum.str()});
      ProjectPlanMode = 0;
      RepaintViews = 1;
    }
    return false;
  }

  const bool reminderOnly =
      !phone && rec.RemindDate != 0 && rec.RemindDate == State.SelectedDay && rec.RemindDate < rec.BeginDate;
  const bool occurrence = !phone && !log && !reminderOnly && rec.Recurring != 0;
  const int32_t occurrenceDay = State.SelectedDay;
  if (occurrence && GivesDayUp(rec, occurrenceDay)) {
    eventLock.Release();
    TellDayGivenUp(r, rec);
    return false;
  }

  // Where the item was, and how long it lasts (from the record: the index
  // keeps at most 255 days).
  int32_t oldStart = rec.BeginDate;
  int32_t span = rec.EndDate - rec.BeginDate;
  int32_t remindLead = rec.RemindDate > 0 ? rec.BeginDate - rec.RemindDate : -1;
  if (occurrence) {
    oldStart = M.MoveOldStartDay > 0 ? M.MoveOldStartDay : occurrenceDay;
    span = std::max<int>(rec.DaysInEvent, 1) - 1;
    rec.Recurring = 0;
    rec.Owner = State.CurrentUserInitials;
    rec.EntryDate = int16_t(State.Today);
    rec.EntryTime = int16_t(LocalTimeHHMM());
  }
  if (span < 0) span = 0;

  if (reminderOnly) {
    rec.RemindDate = int16_t(std::min<int32_t>(newDay, rec.BeginDate));
  } else {
    const bool timed = newTime > 0 && (span == 0 || span == 1);
    if (timed) ApplyBeginTime(rec, newTime, span);
    rec.BeginDate = int16_t(newDay);
    // A new time settles the end day from the times; otherwise the item
    // keeps its length in days.
    rec.EndDate = int16_t(timed ? newDay : newDay + span);
    if (rec.Recurring == 0 && (IsEventType(rec, etToDo) || IsEventType(rec, etAppointment) || IsEventType(rec, etDeadline))) rec.EndDate = rec.BeginDate;
    if (phone) {
      const TCardRecord& card = Records.CardRec;
      const std::string name = card.FirstName.empty() ? card.Name.str() : card.FirstName.str() + " " + card.Name.str();
      rec.Description[0] = name.substr(0, 41);
      if (State.NoPhoneBookLink)
        rec.ProjectNum = card.CardId;
      else
        rec.ProjectNum.clear();
      rec.EventType = EventTypeLetter(log ? 9 : 4);
      if (rec.BeginTime > 0) rec.EndTime = int16_t(AddMinutesHHMM(rec.BeginTime, PersonalConfig.PartitionMinutes));
    }
    if (remindLead >= 0) rec.RemindDate = int16_t(std::min<int32_t>(rec.BeginDate - remindLead, rec.BeginDate));
    WrapEndTime(rec);
  }
  UpdateRevisionLines(rec, Switches.RevisionLines);

  // Where it goes: in place, appended as a new record (an occurrence's copy,
  // a phone card's event), or into another month's log.
  const std::string target = log ? (reminderOnly ? source : LogFilePathOfDay(Paths.DataDir.view(), rec.BeginDate)) : Paths.SchedPath.str();
  const bool monthMove = log && !phone && !SamePath(target, source);
  const bool appended = phone || occurrence || monthMove;

  // A long note's companion goes along, once it is known to be one.
  TEventRecord companion;
  const bool pair = log && !phone && IsEventType(original, etLongNote) && ReadRecordAt(source, r + 1, "DU1c", companion) &&
                    IsLongNoteCompanion(original, companion);

  // A log item dated into a period its card has billed rolls the card's
  // bill history back: the user is asked first, and the card lock is taken
  // before anything is written.
  std::string cardId;
  int32_t rollDay = 0;
  bool rollBack = false;
  ScopedLocks projLock;
  if (log && !phone && rec.BeginDate != oldStart && !rec.ProjectNum.empty()) {
    TCardRecord card;
    const int32_t cardNum = ReadProjectCard(rec.ProjectNum.view(), card, "DU10");
    rollDay = std::min<int32_t>(oldStart, rec.BeginDate);
    int32_t lastBill = 0;
    if (IsCardNumber(cardNum) && RollBackDropsBills(card, rollDay, lastBill)) {
      cardId = card.CardId.str();
      if (!AgreeToRollBack(cardId, lastBill)) return false;
      if (!projLock.TakeWith("PROJ", "DUPD2", TakeBounded)) {
        eventLock.Release();
        Inform(NotSavedMessage(LastLockHolder()));
        return false;
      }
      rollBack = true;
    }
  }

  // The record, the new one before the old one is marked.
  int32_t written = r;
  std::string writtenPath = appended ? target : source;
  if (appended) {
    TEventRecord fresh = rec;
    if (InSecondDirectory()) fresh.OfflineChanged = 1;
    // What the move changes after the append: the series gives the day up,
    // or the old copy is marked.
    TLaterStep step{source, r, {}};
    if (occurrence)
      step.Done = [occurrenceDay](const TEventRecord& series) { return GivesDayUp(series, occurrenceDay); };
    else if (monthMove)
      step.Done = [](const TEventRecord& old) { return old.Deleted != 0; };
    // A move into another month, and an occurrence's copy, change their
    // item after the append (the old copy marked, the day given up by the
    // series): a failed append of theirs is taken back below.
    const bool takeBack = monthMove || occurrence;
    bool appendedNew = false;
    {
      // Whether the item may stand in its new place is told below, once
      // what reached the file is taken back.
      ScopedRestore quiet(CalAppendTellsUnknown, CalAppendTellsUnknown && !takeBack);
      appendedNew = AppendRecordTo(target, fresh, "DU7", written);
    }
    if (!appendedNew) {
      // What reached the file is taken back, so that the item stays once,
      // where it was (in its old month, or a day of its series).
      if (takeBack)
        TakeBackFailedAppend(target, written, 1, step);
      else
        NoteLaterStepOf(target, written, step);
      return false;
    }
    rec = fresh;
    // A later step that fails leaves the new record; the move done again
    // writes its item there (core/calappend.h).
    // A move into another month whose old copy could not be marked, or an
    // occurrence whose series could not give its day up, did not happen: the
    // old record is put back and the new one taken back, so that the item
    // stays once, where it was.
    const auto unfinished = [&] {
      std::vector<TEventRecord> olds{original};
      if (pair) olds.push_back(companion);
      if (!takeBack || !TakeBackAppendedMove(target, written, pair ? 2 : 1, source, r, olds))
        NoteUnfinishedAppend(target, written, fresh, step);
      return false;
    };
    if (pair) {
      TEventRecord second = rec;
      second.Description = companion.Description;
      second.BillMark = companion.BillMark;
      int32_t m = 0;
      if (!AppendRecordTo(target, second, "DU7c", m)) return unfinished();
    }
    if (monthMove) {
      TEventRecord old = original;
      old.Deleted = 1;
      MarkOffline(old, r);
      Records.EventRec = old;
      if (!WriteCalRecord(source, r, "DU2").ok()) return unfinished();
      if (pair) {
        TEventRecord oldSecond = companion;
        oldSecond.Deleted = 1;
        MarkOffline(oldSecond, r + 1);
        Records.EventRec = oldSecond;
        if (!WriteCalRecord(source, r + 1, "DU2c").ok()) return unfinished();
      }
    }
    if (occurrence) {
      // The series loses the day only once its copy is written.
      TEventRecord series = original;
      AddExceptionDate(series, int16_t(occurrenceDay));
      if (InSecondDirectory()) series.HomeRecNum = r;
      if (!WriteRecordAt(source, r, series, "DU5")) return unfinished();
      Records.EventRec = series;
      SetRecurEntry(r, series, 0);
    }
  } else {
    MarkOffline(rec, r);
    if (!WriteRecordAt(source, r, rec, "DU7")) return false;
    if (pair) {
      TEventRecord second = rec;
      second.Description = companion.Description;
      second.BillMark = companion.BillMark;
      if (!WriteRecordAt(source, r + 1, second, "DU7c")) return false;
    }
  }

  if (rollBack) {
    ProjectCardsBound bound;
    const int32_t cardNum = FindCardForward(cardId, 0, 1);
    TCardRecord card;
    if (IsCardNumber(cardNum) && ReadCardInto(cardNum, card, "DU10").ok()) {
      RollBackBillHistory(card, rollDay);
      // The move stands; a failed write is reported by the card's write.
      static_cast<void>(WriteCardFrom(cardNum, card, "DU11"));
    }
    projLock.Release();
  }

  // Today's alarms follow the schedule's events: an item (or a series' day)
  // taken off today frees its slot; an item on today takes its new time.
  if (!log) {
    const int32_t oldDay = occurrence ? occurrenceDay : oldStart;
    if (oldDay == State.Today && (occurrence || rec.BeginDate != State.Today))
      Records.DueAlarmIndex = FreeDueAlarmOf(Records.DueAlarms, occurrence ? r : written);
    if (rec.BeginDate == State.Today) UpdateTodayAlarms(rec, written);
  }

  // The people of the event hear of it, from the record as written (as this
  // station wrote it, when it cannot be read back: the read reported why).
  static_cast<void>(ReadRecordAt(writtenPath, written, "DU12", rec));
  const TUnsentNotices unsent = NotifyEventPeople(rec, written);
  Records.EventRec = rec;
  M.MovedRecNum = written;
  M.MovedPath = writtenPath;
  eventLock.Release();
  TellUnsentNotices(unsent);
  Records.EventRec = rec;
  return true;
}

// ---------------------------------------------------------------------------
// Done marks

namespace {

bool ToggleMark(int32_t r, char command, bool allowInLog, int32_t day, bool quiet, bool stamp) {
  const bool log = State.LogMode;
  if (log && !allowInLog) {
    Inform(GetText(1007));
    return false;
  }
  const std::string daf = log ? Paths.LogPath.str() : Paths.SchedPath.str();
  int32_t count = 0;
  if (!CalRecordCount(daf, count).ok() || r < 1 || r >= count) return false;
  Paths.DoneEventPath = daf;

  const std::string lockName = log ? "LOG" : "SCHED";
  ScopedLocks eventLock;
  if (!eventLock.Take(lockName, "DSOT")) return false;

  TEventRecord rec;
  if (!ReadRecordAt(daf, r, "OT1", rec)) return false;
  const TEventRecord original = rec;

  if (rec.Recurring != 0 && InSecondDirectory()) {
    eventLock.Release();
    Inform(GetText(1647));
    return false;
  }
  if (OwnerRefuses(rec)) {
    eventLock.Release();
    ShowEventOwnerNotice(rec, GetText(1858), GetText(776));
    return false;
  }
  const bool cleared = log && allowInLog && GenLedgerMode;
  if (log && !cleared && (!rec.ProjectNum.empty() || !rec.GL1.empty())) {
    // Taking a log item out would leave its money on the card and accounts.
    eventLock.Release();
    Inform(GetText(1007));
    return false;
  }

  // An event shared with others: has the user alone finished, or everybody?
  const std::string user = State.CurrentUserInitials.str();
  const bool shared = (PeopleCount(rec) > 1 || !rec.GroupCode.empty()) && Listed(rec, user) && !log && rec.Deleted == 0;
  if (shared) {
    const int answer = command == 'L' && quiet ? 1
                                               : ShowDialog("\r" + GetText(1722) + GetText(1723), 3, GetText(1992),
                                                            GetText(1993), GetText(344), 3);
    if (answer == 1) {
      auto& people = rec.Employees;
      const auto it = std::find_if(people.begin(), people.end(), [&](const auto& e) { return e.view() == user; });
      std::move(it + 1, people.end(), it);
      people.back().clear();
      // The toggle below leaves the event open while someone is listed, and
      // marks it done when the last person has finished.
      rec.Deleted = PeopleCount(rec) > 0 ? 1 : 0;
    } else if (answer == 2) {
      if (ShowDialog(GetText(1724), 3, GetText(407), GetText(408), {}, 2) != 1) return false;
    } else {
      return false;
    }
  }

  TEventRecord written;
  if (rec.Recurring != 0 && !RecurringListMode) {
    if (GivesDayUp(rec, day)) {
      eventLock.Release();
      TellDayGivenUp(r, rec);
      return false;
    }
    // One day of the series: a one-time copy for the day carries the mark,
    // written before the day leaves the series.
    TEventRecord copy = rec;
    copy.Recurring = 0;
    copy.Deleted = uint8_t(copy.Deleted ^ 1);
    copy.BeginDate = copy.EndDate = int16_t(day);
    copy.RemindDate = 0;
    if (InSecondDirectory()) copy.OfflineChanged = 1;
    if (stamp && copy.Deleted != 0) {
      const int now = LocalTimeHHMM();  // may move Today across midnight first
      AddChangeStamp(copy, State.CurrentUserInitials.view(), State.Today, now);
    }
    int32_t c = 0;
    const TLaterStep step{daf, r, [day](const TEventRecord& series) { return GivesDayUp(series, day); }};
    if (!AppendRecordTo(daf, copy, "OT2", c)) {
      NoteLaterStepOf(daf, c, step);
      return false;
    }
    // A series that cannot be written leaves the copy; the mark done again
    // writes it there (core/calappend.h).
    TEventRecord series;
    if (!ReadRecordAt(daf, r, "OT3", series)) {
      NoteUnfinishedAppend(daf, c, copy, step);
      return false;
    }
    AddExceptionDate(series, int16_t(day));
    MarkOffline(series, r);
    if (!WriteRecordAt(daf, r, series, "OT4")) {
      NoteUnfinishedAppend(daf, c, copy, step);
      return false;
    }
    Records.EventRec = series;
    SetRecurEntry(r, series, 0);
    written = series;
  } else {
    if (!log && rec.RemindDate != 0 && rec.RemindDate == day && day < rec.BeginDate) {
      rec.RemindDate = 0;  // the reminder is done, not the event
    } else if (cleared) {
      rec.ChequeCleared = uint8_t(rec.ChequeCleared ^ 1);
    } else {
      rec.Deleted = uint8_t(rec.Deleted ^ 1);
    }
    MarkOffline(rec, r);
    if (stamp && rec.Deleted != 0 && original.Deleted == 0) {
      const int now = LocalTimeHHMM();  // may move Today across midnight first
      AddChangeStamp(rec, State.CurrentUserInitials.view(), State.Today, now);
    }
    if (!WriteRecordAt(daf, r, rec, "OT4")) return false;
    written = rec;

    // A long note's second record follows its mark.
    TEventRecord next;
    if (log && IsEventType(original, etLongNote) && ReadRecordAt(daf, r + 1, "OT5", next) &&
        IsLongNoteCompanion(original, next) && next.Deleted != rec.Deleted) {
      next.Deleted = rec.Deleted;
      MarkOffline(next, r + 1);
      if (!WriteRecordAt(daf, r + 1, next, "OT6")) return false;
    }
  }

  DataChanged = 1;
  if (day == State.Today) UpdateAlarmList();
  // The record as it is now goes out; as written here when it cannot be
  // read back (the read reported why).
  TEventRecord announced = written;
  static_cast<void>(ReadRecordAt(daf, r, "OT7", announced));
  const TUnsentNotices unsent = NotifyEventPeople(announced, r);
  Records.EventRec = written;
  eventLock.Release();
  TellUnsentNotices(unsent);
  Records.EventRec = written;
  return true;
}

}  // namespace

bool ToggleEventDone(int32_t r, char command, bool allowInLog, int32_t day, bool quiet) {
  return ToggleMark(r, command, allowInLog, day, quiet, true);
}

bool ToggleDeleteTag(int32_t r, char command, bool allowInLog, int32_t day, bool quiet) {
  return ToggleMark(r, command, allowInLog, day, quiet, false);
}

// ---------------------------------------------------------------------------
// Taking back a zip

namespace {

struct LinkedCopy {
  std::string path;
  int32_t recNum = 0;
  TEventRecord rec;
};

// The log copy of a schedule event: it carries the event's link key and
// still shows the event's project and subject.
bool IsLinkedCopy(const TEventRecord& log, const TEventRecord& sched, std::string_view key) {
  return log.Deleted == 0 && HasEndMarker(log) && log.Payee.view() == key && log.ProjectNum == sched.ProjectNum &&
         log.Description[0] == sched.Description[0];
}

// Narrows the copies found to the one that belongs to the event: the one on
// its begin day and time, then the one whose home record is the event's.
std::vector<LinkedCopy> Narrow(std::vector<LinkedCopy> found, const TEventRecord& sched) {
  auto keep = [&found](auto&& pred) {
    std::vector<LinkedCopy> some;
    for (const LinkedCopy& c : found)
      if (pred(c.rec)) some.push_back(c);
    if (!some.empty()) found = std::move(some);
  };
  if (found.size() > 1)
    keep([&](const TEventRecord& r) { return r.BeginDate == sched.BeginDate && r.BeginTime == sched.BeginTime; });
  if (found.size() > 1 && sched.HomeRecNum > 0) keep([&](const TEventRecord& r) { return r.HomeRecNum == sched.HomeRecNum; });
  return found;
}

// A take-back whose write of the copy failed and could not be undone (the
// drive stayed away): the file may hold the copy marked done while its
// money is still on. The next take-back of the same event settles it first.
struct UnsureTakeBack {
  std::string key;
  LinkedCopy copy;  // the copy as read before the write
};
std::optional<UnsureTakeBack>& Unsure() {
  static std::optional<UnsureTakeBack> unsure;
  return unsure;
}

// Whether `now` is `entry` as a take-back marks it done.
bool IsTakenBackCopy(const TEventRecord& now, const TEventRecord& entry) {
  return now.Deleted != 0 && now.Payee.empty() && now.Owner == entry.Owner && now.EntryDate == entry.EntryDate &&
         now.EntryTime == entry.EntryTime && now.ProjectNum == entry.ProjectNum &&
         now.Description[0] == entry.Description[0];
}

}  // namespace

void ForgetUnsureTakeBack() { Unsure().reset(); }

TLinkedCopyUndo DeleteLinkedLogEntry() {
  ScopedRestore keepEvent(Records.EventRec);
  const TEventRecord& sched = keepEvent.Saved();

  const std::string key = (sched.Owner.str() + std::to_string(sched.EntryDate) + std::to_string(sched.EntryTime)).substr(0, 25);

  // The log the zip wrote the copy to first, then the selected day's month
  // and six months before it.
  std::vector<std::string> logs;
  auto add = [&logs](int32_t day) {
    if (day <= 0) return;
    const std::string path = LogFilePathOfDay(Paths.DataDir.view(), day);
    for (const std::string& p : logs)
      if (SamePath(p, path)) return;
    logs.push_back(path);
  };
  add(sched.BeginDate);
  for (int i = 0, d = State.SelectedDay; i < 7; ++i, d -= 28) add(d);

  // A log that cannot be read (reported) may hold the copy, or a second
  // one: nothing is taken back until it can. An earlier take-back of this
  // event that could not be told done names its copy itself.
  std::optional<UnsureTakeBack>& unsure = Unsure();
  const bool settling = unsure && unsure->key == key;
  std::vector<LinkedCopy> found;
  if (settling) found.push_back(unsure->copy);
  for (const std::string& path : settling ? std::vector<std::string>{} : logs) {
    if (!platform::FileExists(path)) continue;
    CalSetReader reader;
    IoStatus read = reader.Open(path, "ZPRD2");
    if (read.ok()) {
      read = reader.ForEachRecord(1, [&](int32_t n, const TEventRecord& rec) {
        if (IsLinkedCopy(rec, sched, key)) found.push_back({path, n, rec});
        return true;
      });
    }
    if (!read.ok()) {
      Inform(GetText(3165));
      return TLinkedCopyUndo::kFailed;
    }
    if (!found.empty()) break;
  }
  found = Narrow(std::move(found), sched);
  if (found.size() != 1) {
    Inform(GetText(1613));
    return TLinkedCopyUndo::kNotFound;
  }
  const LinkedCopy& copy = found.front();

  // Under the log lock the copy is read again and must still be the one.
  ScopedLocks logLock;
  if (!logLock.TakeWith("LOG", "ZPRD", TakeBounded)) {
    Inform(NotSavedMessage(LastLockHolder()));
    return TLinkedCopyUndo::kFailed;
  }
  TEventRecord entry;
  if (!ReadRecordAt(copy.path, copy.recNum, "ZPRD2", entry)) {
    logLock.Release();
    Inform(GetText(3165));
    return TLinkedCopyUndo::kFailed;
  }
  // The copy marked done by the earlier take-back: its money comes off now.
  const bool written = settling && IsTakenBackCopy(entry, copy.rec);
  const TEventRecord now = entry;
  if (written) entry = copy.rec;
  if (!written && !IsLinkedCopy(entry, sched, key)) {
    if (settling) unsure.reset();
    logLock.Release();
    Inform(GetText(1613));
    return TLinkedCopyUndo::kNotFound;
  }

  // Its money comes off as the writer put it on: the card when the writer
  // posts changes, the accounts when it names one.
  ScopedRestore keepCard(Records.CardRec);
  ScopedRestore keepCardNum(Cards.CurrentCardNum);
  ScopedRestore keepWriter(WriterState);

  // A card that cannot be looked up or read (reported) would keep the
  // amount of a log entry that is gone: nothing is taken back until it can.
  int32_t cardNum = kCardNotFound;
  if (!entry.ProjectNum.empty() && (State.ImportRunning || !Switches.BillUnbilledOnly)) {
    bool unread = false;
    cardNum = ReadProjectCard(entry.ProjectNum.view(), Records.CardRec, "ZPRD4", &unread);
    if (unread) {
      logLock.Release();
      Inform(GetText(3165));
      return TLinkedCopyUndo::kFailed;
    }
    int32_t lastBill = 0;
    if (IsCardNumber(cardNum) && RollBackDropsBills(Records.CardRec, entry.BeginDate, lastBill) &&
        !AgreeToRollBack(Records.CardRec.CardId.view(), lastBill))
      return TLinkedCopyUndo::kFailed;
  }
  const bool toCard = IsCardNumber(cardNum);
  const bool toAccounts = !entry.GL1.empty();
  ScopedLocks moneyLocks;
  if ((toCard && !moneyLocks.TakeWith("PROJ", "ZPRD5", TakeBounded)) ||
      (toAccounts && !moneyLocks.TakeWith("ACCT", "ZPRD6", TakeBounded))) {
    logLock.Release();
    Inform(NotSavedMessage(LastLockHolder()));
    return TLinkedCopyUndo::kFailed;
  }

  // The copy marked done (written again whole when an earlier take-back
  // marked it).
  TEventRecord done = now;
  if (!written) {
    done.Payee.clear();
    done.Deleted = 1;
    const int hhmm = LocalTimeHHMM();  // may move Today across midnight first
    AddChangeStamp(done, State.CurrentUserInitials.view(), State.Today, hhmm);
    done.Amount = 0.0;
  }
  if (!WriteRecordAt(copy.path, copy.recNum, done, "ZPRD3")) {
    // The record may have been written in part: the copy is put back as it
    // was read, live, since its money stays on. Where that fails too, the
    // next take-back of the event settles it.
    if (written || !WriteRecordAt(copy.path, copy.recNum, entry, "ZPRD3"))
      unsure = UnsureTakeBack{key, {copy.path, copy.recNum, entry}};
    Inform(GetText(3165));
    return TLinkedCopyUndo::kFailed;
  }
  unsure.reset();

  TWriterState& S = WriterState;
  Records.EventRec = entry;
  NoteLoadedItem(entry, copy.recNum, toCard ? cardNum : 0);
  S.ZipMode = S.CloneMode = S.OneTimeCopy = false;
  const double noted = S.OldPostedAmount;
  if (toCard) {
    double old = noted;
    if (IsEventType(entry, etPayment)) old = -old;
    if (S.LoadedBillMark != '-') old = 0;
    S.OldPostedAmount = old;
    S.NewPostedAmount = 0;
    Cards.CurrentCardNum = kCardNotFound;
    PostProjectTime(entry);
  }
  if (toAccounts) {
    const bool chequeOut = IsEventType(entry, etCheque) && entry.GL1Sign == "-";
    double old = noted;
    if (!chequeOut) old -= S.OldTax;
    if (entry.GL1Sign == "-" && !IsEventType(entry, etCheque)) old = -old;
    S.OldPostedAmount = old;
    S.NewPostedAmount = 0;
    Records.EventRec = entry;
    PostAccountEntry(entry);
  }
  TellPostingsLeftWaiting();
  return TLinkedCopyUndo::kTakenBack;
}

// ---------------------------------------------------------------------------
// Change lines

void AddChangeStamp(TEventRecord& rec, std::string_view user, int today, int now) {
  auto& lines = rec.Description;
  int last = -1;
  for (int i = 0; i < 15; ++i)
    if (!TrimStr(lines[size_t(i)].view()).empty()) last = i;
  if (last < 0) return;
  // A single user works without initials: the stamp then names the day and
  // time alone, without an empty place for them.
  const std::string who = TrimStr(user);
  const std::string stamp = GetText(1725) + (who.empty() ? std::string() : who + " ") +
                            FormatDate(today, false, false) + " " + FormatTime(now, true, true, false) + ")";
  lines[size_t(last + 1)] = stamp.substr(0, 41);
}

void UpdateRevisionLines(TEventRecord& rec, bool revisionLines) {
  if (!revisionLines) return;
  auto& lines = rec.Description;
  for (int i = 15; i >= 1; --i) {
    const std::string text = TrimStr(lines[size_t(i)].view());
    bool stampLine = false;
    if (text.size() >= 14 && text.size() <= 18 && text[0] == '<') {
      const std::string initials = RemoveSpaces(text.substr(1, 3));
      stampLine = !initials.empty() && IsEmployee(initials);
    }
    if (!text.empty() && !stampLine) continue;
    const std::string stamp = BuildStamp('S', true).substr(1);
    lines[size_t(i)] = (stamp + lines[size_t(i)].str()).substr(0, 41);
    return;
  }
}

void ShowEventOwnerNotice(const TEventRecord& rec, std::string_view text1, std::string_view text2) {
  const std::string owner = rec.Owner.str();
  const std::string first = rec.Employees[0].empty() ? owner : rec.Employees[0].str();
  std::string text;
  if (rec.Locked != 0 && owner != State.CurrentUserInitials.str())
    text = GetText(1857) + " " + owner + ".";
  else if (first == owner)
    text = std::string(text1) + " " + first + ".";
  else
    text = std::string(text2) + " " + first + " " + GetText(27) + " " + owner + ".";
  Inform(text);
}

}  // namespace calvenor
