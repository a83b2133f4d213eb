/*
 * Collects the current user's alarms for today in the shared table Records.DueAlarms, rings and
 * answers them in a window, and keeps the time-slip file. UpdateAlarmList fills the table from
 * single and recurring events; NextAlarmSlot picks the earliest entry for Records.DueAlarmIndex.
 * The window's buttons all lead to CancelBtnClick, which has AnswerDueAlarm write the event record
 * under the "SCHED" lock and then bring the table into line. After a change of a table time the
 * index must be worked out again; AddDueAlarm leaves that to its caller.
 */
#include "events/alarms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/linktext.h"
#include "core/locks.h"
#include "core/texts.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/billing.h"
#include "events/dayscan.h"
#include "events/eventtypes.h"
#include "events/recur.h"
#include "events/writer.h"
#include "events/schdedit.h"
#include "platform/files.h"
#include "platform/formparts.h"
#include "platform/keys.h"
#include "platform/sound.h"

namespace calvenor {

// Set together with TimeSlipSlot when SlipOperation finds the slip of the selected record. A
// search without a match leaves both as they were, so an old value is no sign of a new hit.
int32_t TimeSlipEventNum = 0;
int16_t TimeSlipSlot = 0;

namespace {

using platform::File;

// The first free slot of the table, a new one when every slot is taken; 0
// when the table cannot grow any more.
int FreeAlarmSlot(TDueAlarms& table) {
  // Slots count from 1 and a time of 0 marks a free one, so 0 can serve as the "no slot" result.
  for (int k = 1; k <= table.SlotCount(); ++k)
    if (table.Time(k) == 0) return k;
  return table.AddSlot();
}

// Both parts are needed: today's date with a time of 0 is the mark of an alarm already answered
// for today, not of a snooze.
bool SnoozedForToday(const TEventRecord& rec, int32_t today) {
  return rec.SnoozeDate == today && rec.SnoozeTime != 0;
}

// What one pass of the alarm list works with.
struct AlarmPass {
  int32_t Today = 0;
  int Now = 0;  // the clock, hhmm
  std::string User;  // the user's initials
  uint8_t Slot = 0;  // the user's employee slot (LastEmployeeSlot)
  TEventFilter Filter;
};

AlarmPass StartPass() {
  AlarmPass pass;
  pass.Now = LocalTimeHHMM();  // may move Today when the clock is shifted across midnight
  pass.Today = State.Today;
  pass.User = State.CurrentUserInitials.str();
  pass.Slot = LastEmployeeSlot(pass.User, MainConfig.EmployeeInitials);
  pass.Filter = MakeEventFilter(pass.Slot, "", "", 0, 0);
  return pass;
}

// Offers the event `rec`, record n, to the table. `rolledOnly`: the event's
// day was yesterday, so only a snooze rolled over to today lists it.
void OfferAlarm(const TEventRecord& rec, int32_t n, bool rolledOnly, const AlarmPass& pass, TDueAlarms& table) {
  // The tests run from the record's own state to the user and then to the day. An event that
  // passes them takes a new slot without a check whether it is listed already, so the table must
  // not hold it yet.
  if (rec.Deleted || rec.AlarmTime == 0) return;
  if (!PersonInEvent(rec, pass.User)) return;
  if (!EventMatches(PeopleOf(rec), pass.Filter)) return;
  const bool snoozedToday = SnoozedForToday(rec, pass.Today);
  if (rolledOnly && !snoozedToday) return;
  // Snoozed to a later day (past midnight): it rings then, not today.
  if (rec.SnoozeDate > pass.Today) return;
  if (!rolledOnly) {
    // These three types ring on their first day only, even when the event runs on into today.
    if ((IsEventType(rec, etMeeting) || IsEventType(rec, etEvent) || IsEventType(rec, etReminder)) && rec.BeginDate != pass.Today) return;
    // An overnight event drops out only when its alarm time has passed and SnoozeDate is today
    // with SnoozeTime 0, the mark StoreAlarmAnswer leaves for a cancelled alarm. At 1400 with an
    // alarm at 900, a SnoozeDate of yesterday still lists it.
    if (IsEventType(rec, etOvernight) && !(pass.Now <= rec.AlarmTime || rec.SnoozeDate < pass.Today || snoozedToday)) return;
  }
  const int k = FreeAlarmSlot(table);
  if (k == 0) return;
  // A snooze for today replaces the event's own alarm time in the table.
  table.Time(k) = snoozedToday ? rec.SnoozeTime : rec.AlarmTime;
  // Kept positive, because UpdateTodayAlarms looks an event up by the absolute record number.
  table.RecNum(k) = std::abs(n);
}

// The recurring pass: each entry from today back over its DaysInEvent; the
// day before those (an occurrence that ended yesterday) only for a snooze
// rolled over to today.
void OfferRecurringAlarms(const AlarmPass& pass) {
  const uint8_t e = pass.Slot;
  TDayFactsBack facts(pass.Today);
  for (int k = 1; k <= RecurTable.Count(); ++k) {
    // A series without an alarm time offers none: it is passed over without
    // reading its record. The table keeps each series' alarm time; another
    // station's change of it rebuilds the table (its "R" signal) before the
    // alarm list is made again.
    if (RecurTable.Entry(k).Shown.AlarmTime == 0) continue;
    const int days = RecurTable.Entry(k).DaysInEvent;
    // With DaysInEvent 3, back runs over 0, 1 and 2 for occurrences that can still cover today,
    // and over 3 for the one that ended yesterday. With DaysInEvent 0 the loop does not run at
    // all.
    for (int back = 0; back < days + (days > 0 ? 1 : 0); ++back) {
      const bool rolled = back == days;
      if (!IsRecurringOnDay(k, facts.Get(back), e, "", "", 0, "")) continue;
      // This is a reference to the shared record buffer, so nothing may load another record into
      // it before OfferAlarm has finished.
      const TEventRecord& rec = Records.EventRec;
      const int32_t n = std::abs(RecurTable.Entry(k).RecNum);
      if (!rolled) {
        // The same test as for overnight events: an alarm time already past still counts unless
        // the series was answered for today.
        const bool ahead = pass.Now <= rec.AlarmTime || rec.SnoozeDate < pass.Today ||
                           SnoozedForToday(rec, pass.Today);
        if (rec.BeginDate <= pass.Today && pass.Today <= rec.EndDate && ahead &&
            !IsExceptionDate(rec, int16_t(pass.Today))) {
          OfferAlarm(rec, n, false, pass, Records.DueAlarms);
          // One hit is enough: a series gets a single table entry even when several of its
          // occurrences cover today.
          break;
        }
      } else {
        const int32_t yesterday = pass.Today - 1;
        // The series' dates are held against yesterday here, so a series whose last day was
        // yesterday can still ring a snooze that was carried over midnight.
        if (rec.BeginDate <= yesterday && yesterday <= rec.EndDate && SnoozedForToday(rec, pass.Today) &&
            !IsExceptionDate(rec, int16_t(yesterday))) {
          OfferAlarm(rec, n, true, pass, Records.DueAlarms);
          break;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Time-slip file

constexpr int64_t kSlipSize = int64_t(TTimeSlipRecord::kSize);

// A failure of the time-slip file goes to the trace log only (the caller
// decides what to tell from the status it is given).
void LogSlipFailure(const IoStatus& st, const char* where) {
  if (st.ok()) return;
  WriteTraceLine(ErrorLogLine(st.code, where));
}

IoStatus ReadSlip(File& file, int64_t slot, TTimeSlipRecord& rec) {
  std::array<uint8_t, TTimeSlipRecord::kSize> buf{};
  const IoStatus st = file.ReadAt(slot * kSlipSize, buf.data(), buf.size());
  // A failed read leaves the caller's record as it was.
  if (st.ok()) DecodeRecord(buf.data(), rec);
  return st;
}

IoStatus WriteSlip(File& file, int64_t slot, const TTimeSlipRecord& rec) {
  const auto bytes = EncodeRecord(rec);
  return file.WriteAt(slot * kSlipSize, bytes.data(), bytes.size());
}

// Records 1 .. count - 1 of the file, read at once (the file is small).
IoStatus ReadParkedSlips(File& file, int64_t count, std::vector<TTimeSlipRecord>& out) {
  out.clear();
  // Record 0 is the working slip, not a parked one, so a file with one record or none has nothing
  // to read.
  if (count <= 1) return IoStatus::Ok();
  std::vector<uint8_t> buf(size_t((count - 1) * kSlipSize));
  size_t got = 0;
  IoStatus st = file.ReadAt(kSlipSize, buf.data(), buf.size(), &got);
  if (st.code == platform::kIoReadPastEnd) st = IoStatus::Ok();  // shortened meanwhile: what is there
  // Only whole records are taken; a cut-off piece at the end is ignored.
  for (size_t at = 0; at + size_t(kSlipSize) <= got; at += size_t(kSlipSize))
    out.push_back(DecodeRecord<TTimeSlipRecord>(buf.data() + at));
  return st;
}

// Works on the shared buffer Records.TimeSlipRec. 'R' reads record n into it and 'W' writes it to
// record n; 'W' with n = 99 parks it in a free slot instead, so 99 cannot be used as the number of
// a direct write. Any other op searches for the slip of selectedRecNum. Failures are logged here,
// so callers need only pass the status on.
IoStatus SlipOperation(File& file, int32_t n, char op, int32_t selectedRecNum) {
  int64_t size = 0;
  IoStatus st = file.Size(size);
  if (!st.ok()) {
    LogSlipFailure(st, "TMSLP-S");
    return st;
  }
  // A partial record at the end does not count.
  const int64_t count = size / kSlipSize;
  TTimeSlipRecord& buffer = Records.TimeSlipRec;

  if (op == 'R') {
    // In an empty file count is 0, so even record 0 is refused as past the end.
    if (n < 0 || n >= count) {
      st = IoStatus::Code(platform::kIoReadPastEnd);
      LogSlipFailure(st, "TMSLP-R");
      return st;
    }
    st = ReadSlip(file, n, buffer);
    LogSlipFailure(st, "TMSLP-R");
    return st;
  }

  if (op == 'W' && n != 99) {
    // Only negative numbers are refused. A number at or past the end is written and lengthens the
    // file, which is how record 0 comes into a new file.
    if (n < 0) {
      st = IoStatus::Code(platform::kIoSeekError);
      LogSlipFailure(st, "TMSLP-W");
      return st;
    }
    st = WriteSlip(file, n, buffer);
    LogSlipFailure(st, "TMSLP-W");
    return st;
  }

  if (op == 'W') {
    // Park: record 0 first, then the first free slot from 1 on, or a new
    // record after the last.
    st = WriteSlip(file, 0, buffer);
    if (!st.ok()) {
      LogSlipFailure(st, "TMSLP-W0");
      return st;
    }
    std::vector<TTimeSlipRecord> parked;
    st = ReadParkedSlips(file, count, parked);
    if (!st.ok()) {
      LogSlipFailure(st, "TMSLP-W1");
      return st;
    }
    // Index i of the list is record i + 1 of the file, and an event number of 0 or less marks a
    // free slot. Parked numbers 12, 0, 40 give slot 2; 12, 7, 40 give slot 4; an empty list gives
    // slot 1.
    int64_t slot = int64_t(parked.size()) + 1;
    for (size_t i = 0; i < parked.size(); ++i)
      if (parked[i].EventNum <= 0) {
        slot = int64_t(i) + 1;
        break;
      }
    TTimeSlipRecord written;
    // The slip is read back from record 0 and that copy is parked, so the shared buffer ends up
    // with what the file holds.
    st = ReadSlip(file, 0, written);
    if (st.ok()) {
      buffer = written;
      st = WriteSlip(file, slot, buffer);
    }
    LogSlipFailure(st, "TMSLP-W2");
    return st;
  }

  // Find the slip of the selected record.
  std::vector<TTimeSlipRecord> parked;
  st = ReadParkedSlips(file, count, parked);
  // The selected record number may be negative; slips are compared with its absolute value.
  const int32_t wanted = selectedRecNum < 0 ? -selectedRecNum : selectedRecNum;
  for (size_t i = 0; i < parked.size(); ++i) {
    // Each slip looked at passes through the shared buffer. A match stays there, but without one
    // the buffer is left with the last parked slip, so the buffer alone does not show a hit.
    buffer = parked[i];
    if (buffer.EventNum == wanted) {
      TimeSlipEventNum = wanted;
      // Held to 32767, the largest value an int16_t slot number can carry.
      TimeSlipSlot = int16_t(std::min<size_t>(i + 1, 32767));
      break;
    }
  }
  LogSlipFailure(st, "TMSLP-C");
  return st;
}

}  // namespace

// ---------------------------------------------------------------------------
// The due-alarm table

int16_t NextAlarmSlot(const TDueAlarms& table) {
  int16_t index = 0;
  int best = kEndOfDay;
  for (int k = 1; k <= table.SlotCount(); ++k) {
    const int t = table.Time(k);
    // Free slots (time 0) are skipped, and of equal times the last one wins: times 0, 930, 900,
    // 900 give slot 4. An empty table gives 0, which means that no alarm is due.
    if (t > 0 && t <= best) {
      best = t;
      index = int16_t(k);
    }
  }
  return index;
}

// Brings the table into line with one changed event without reading the whole schedule again. The
// event's own days are not compared with today, so that is up to the caller.
void UpdateTodayAlarms(const TEventRecord& rec, int32_t n) {
  n = std::abs(n);
  int p = 0;
  for (size_t i = 0; i < rec.Employees.size(); ++i)
    if (rec.Employees[i] == State.CurrentUserInitials) p = int(i) + 1;
  // On a shared data directory only events that name the current user go on; on a single station
  // the others count too.
  if (State.OnNetwork && p == 0) return;

  TDueAlarms& table = Records.DueAlarms;
  int found = 0;
  for (int k = 1; k <= table.SlotCount() && found == 0; ++k)
    if (table.RecNum(k) == n) found = k;
  // An alarm snoozed past midnight belongs to a later day, as the rebuild
  // sees it too.
  const bool laterDay = rec.SnoozeDate > State.Today;
  // An event already listed keeps its slot, and only its time changes or the slot is freed. That
  // way the event does not appear twice.
  if (found != 0) {
    if (rec.Deleted || rec.AlarmTime == 0 || laterDay) {
      table.Time(found) = 0;
      table.RecNum(found) = 0;
    } else {
      table.Time(found) = rec.AlarmTime;
    }
  } else if (rec.AlarmTime > 0 && !rec.Deleted && !laterDay) {
    const int k = FreeAlarmSlot(table);
    if (k != 0) {
      table.Time(k) = rec.AlarmTime;
      table.RecNum(k) = n;
    }
  }
  Records.DueAlarmIndex = NextAlarmSlot(Records.DueAlarms);
}

void UpdateAlarmList() {
  ClearAlarmTable();
  // The clock and today's date are taken once, so both passes work with the same moment even if
  // midnight falls between them.
  const AlarmPass pass = StartPass();
  const std::string daf = Paths.SchedPath.str();
  const bool exists = CalSetExists(daf);
  IoStatus result = IoStatus::Ok();
  if (exists) {
    TScheduleHold hold(Paths.SchedPath.view());  // the recurring hits read their records through it
    CalSetReader reader;
    result = reader.Open(daf, "GAL1");
    if (result.ok()) {
      // Yesterday is scanned as well, because an event that ended then may carry a snooze that
      // rolled over to today.
      result = ForEachEventOnDaysAtOnce(reader, pass.Today - 1, pass.Today, "GAL2", "GAL1",
                                        [&pass](int32_t n, const TEventRecord& rec, const TIndexSlot& slot) {
                                          bool today = IndexCoversDay(slot, pass.Today);
                                          // A Span of 255 does not settle days further than 255
                                          // past the start, so the record's own EndDate decides.
                                          // With a start on day 1000 and today day 1300 the
                                          // distance is 300, and the event counts for today only
                                          // if it ends on day 1300 or later.
                                          if (today && slot.Span == 255 && pass.Today - slot.Start > 255)
                                            today = rec.EndDate >= pass.Today;
                                          Records.EventRec = rec;
                                          // An event whose index entry does not cover today was
                                          // found through yesterday and is offered as rolled over
                                          // only.
                                          OfferAlarm(rec, n, !today, pass, Records.DueAlarms);
                                        });
      reader.Close();
      OfferRecurringAlarms(pass);
    }
  }
  // Done even when there is no schedule file: the table has just been cleared, and an index left
  // from before would point at nothing.
  Records.DueAlarmIndex = NextAlarmSlot(Records.DueAlarms);
  if (exists) MakeWritable(daf);
}

// Overwrites Records.EventRec and leaves Records.DueAlarmIndex alone, so a caller that adds alarms
// has to work out the index afterwards.
void AddDueAlarm(int32_t n) {
  const AlarmPass pass = StartPass();
  if (!ReadCalRecord(Paths.SchedPath.view(), std::abs(n), "GAL1").ok()) return;
  OfferAlarm(Records.EventRec, n, false, pass, Records.DueAlarms);
}

// Puts the answer t, an hhmm time counted from the start of today, into the record; t = 0 stands
// for a cancelled alarm. Only the fields change; the caller writes the record.
void StoreAlarmAnswer(TEventRecord& rec, int t, int32_t today) {
  // A time past midnight becomes a snooze for tomorrow: kEndOfDay + 15 is stored as 15, that is
  // 00:15. Exactly kEndOfDay is stored as 1, because a SnoozeTime of 0 would mean no snooze.
  if (t >= kEndOfDay) {
    rec.SnoozeDate = int16_t(today + 1);
    rec.SnoozeTime = int16_t(std::max(t - kEndOfDay, 1));
    return;
  }
  // The alarm time of a recurring or overnight event serves its other days too, so the answer goes
  // into the snooze fields. An event already snoozed for today stays with them as well, since
  // OfferAlarm prefers them to AlarmTime.
  if (rec.Recurring || IsEventType(rec, etOvernight) || SnoozedForToday(rec, today)) {
    rec.SnoozeDate = int16_t(today);
    rec.SnoozeTime = int16_t(t);
  } else if (rec.EndDate == today) {
    // For a single event ending today the alarm time itself is replaced, and a cancelled alarm
    // gets 0, which OfferAlarm takes as no alarm. An event ending on another day is left
    // unchanged.
    rec.AlarmTime = int16_t(t);
  }
}

// A time at or past kEndOfDay belongs to tomorrow, so the entry leaves today's table. A slot
// number out of range changes nothing, but the index is still worked out and returned.
int16_t SetDueAlarmTime(TDueAlarms& table, int k, int t) {
  if (k >= 1 && k <= table.SlotCount()) {
    if (t >= kEndOfDay) {
      table.Time(k) = 0;
      table.RecNum(k) = 0;
    } else {
      table.Time(k) = int16_t(t);
    }
  }
  return NextAlarmSlot(table);
}

// ---------------------------------------------------------------------------
// Time slips

IoStatus TimeSlipFile(int32_t n, char op) {
  const std::string_view path = Paths.TimeSlipPath.view();
  // The path must have both a directory and a name; otherwise nothing is opened or created.
  if (PathDir(path).empty() || PathName(path).empty()) return IoStatus::Code(platform::kIoFileNotAssigned);
  const std::string file_path = platform::DataFilePath(PathDir(path), PathName(path));
  File file;
  // Made only when missing: a file that exists but cannot be opened now is
  // never replaced (its parked slips stay).
  IoStatus st = file.OpenOrCreate(file_path);
  if (!st.ok()) {
    LogSlipFailure(st, "TMSLP-O");
    return st;
  }
  st = SlipOperation(file, n, op, WriterState.SelectedRecNum);
  const IoStatus closed = file.Close();
  // An error on closing is passed on only when the operation itself went well, so the first
  // failure is the one the caller sees.
  if (st.ok() && !closed.ok()) {
    st = closed;
    LogSlipFailure(st, "TMSLP-X");
  }
  return st;
}

std::string SecondsToHMS(int32_t s) {
  // Hours and minutes wrap at 256; the remainder keeps the sign of v.
  auto mod256 = [](int64_t v) { return v % 256; };
  // 3725 seconds give h = 1, a rest r = 125, then m = 2 and sec = 5. The added 0.1 keeps an exact
  // hour or minute from falling just short in the division.
  const int64_t h = mod256(int64_t(std::trunc((double(s) + 0.1) / 3600.0)));
  const int64_t r = int64_t(s) - 3600 * h;
  const int64_t m = mod256(int64_t(std::trunc((double(r) + 0.1) / 60.0)));
  const int64_t sec = r - 60 * m;
  std::string out = ZeroPad(std::to_string(h), -2) + ":" + ZeroPad(std::to_string(m), -2) + ":" +
                    ZeroPad(std::to_string(sec), -2);
  if (out.size() > 8) out.resize(8);
  return out;
}

// ---------------------------------------------------------------------------
// The alarm window

uint8_t AlarmShownByTimer = 0;
// Set just before a sound file is played; the plain beep leaves it alone.
int32_t LastSoundTime = 0;

// Adds minutes to an hhmm time without wrapping at midnight: 2345 and 30 give 75 minutes, so 15
// with a carry, and the result is 2415. StoreAlarmAnswer and SetDueAlarmTime rely on such values
// to recognise tomorrow. One carry is enough, as the two minute parts add up to 118 at most.
int SnoozeTarget(int nowHHMM, int minutes) {
  const int hours = nowHHMM / 100;
  int newMinutes = nowHHMM % 100 + minutes % 60;
  int carry = 0;
  if (newMinutes > 59) {
    carry = 1;
    newMinutes -= 60;
  }
  return (hours + carry + minutes / 60) * 100 + newMinutes;
}

// In the 12-hour style a morning time that has already passed is taken as afternoon: at 1400,
// "3:30" becomes 1530. An A in the text, or euroTimes, keeps it at 330, and 0 stays 0.
int ResetTimeOf(std::string_view text, int nowHHMM, bool euroTimes) {
  const int t = ParseTime(TrimStr(text));
  if (t > 0 && t < nowHHMM && t < 1200 && !euroTimes &&
      UpperCaseStr(text).find('A') == std::string::npos)
    return t + 1200;
  return t;
}

bool ReAlarmDue(int lastPlayHHMM, int nowHHMM, int minutes) {
  if (minutes <= 0) return false;
  constexpr int kDay = 24 * 60;
  // Counts round the clock so that midnight does not upset it: from 2350 to 0005 is 5 - 1430 =
  // -1425, which becomes 15 minutes. A repeat setting of 0 or less is refused above, otherwise the
  // alarm would be due on each tick.
  const int passed = ((HHMMToMinutes(nowHHMM) - HHMMToMinutes(lastPlayHHMM)) % kDay + kDay) % kDay;
  return passed >= minutes;
}

namespace {

std::string Cut120(std::string s) {
  if (s.size() > 120) s.resize(120);
  return s;
}

std::string AlarmTimeText(int hhmm) { return FormatTime(hhmm, true, true, false); }

// The description's lines as the memo holds them, joined by CR LF.
std::string DescriptionText(const TEventRecord& rec) {
  std::string text;
  for (size_t k = 0; k < rec.Description.size(); ++k) {
    if (k > 0) text += "\r\n";
    text += rec.Description[k].str();
  }
  return text;
}

}  // namespace

std::vector<std::string> AlarmListLines(const TEventRecord& rec, bool compact) {
  std::vector<std::string> lines;
  const std::string begin = AlarmTimeText(rec.BeginTime);
  const std::string end = AlarmTimeText(rec.EndTime);
  const bool hasEnd = rec.EndTime > rec.BeginTime;
  const std::string person = TrimStr(rec.Employees[0].str());
  const std::string project = TrimStr(rec.ProjectNum.str());
  for (size_t k = 0; k < rec.Description.size(); ++k) {
    const std::string line = rec.Description[k].str();
    // Empty description lines are left out, so an event without a description gives no lines at
    // all.
    if (line.empty()) continue;
    std::string text;
    if (compact) {
      // The compact form repeats project, times and person before each description line, without
      // fixed columns.
      if (!project.empty()) text = Cut120(project + " ");
      text = Cut120(text + begin);
      if (hasEnd) text = Cut120(text + "-" + end + " ");
      if (!person.empty()) text = Cut120(text + person + " ");
      text = Cut120(text + line);
    } else if (k == 0) {
      // The heading columns take 14 for the project, 6 for the start, 10 for the end (a dash, 6
      // and 3 blanks, or 10 blanks) and 6 for the person. That makes 36, the indent of the
      // following lines, so a change to one width must be made there too.
      text = Cut120(PadStr(project, 14) + PadStr(begin, -6));
      text = Cut120(text + (hasEnd ? "-" + PadStr(end, -6) + "   " : std::string(10, ' ')));
      text = Cut120(text + PadStr(person, 6));
      text = Cut120(text + line);
    } else {
      text = Cut120(std::string(36, ' ') + line);
    }
    // Lines come out between 97 and 120 characters long.
    if (text.size() < 97) text.append(97 - text.size(), ' ');
    lines.push_back(text);
  }
  return lines;
}

std::string AlarmLinkText(const TEventRecord& rec) {
  const std::string marker = UpperCaseStr(calvenor::GetText(1991));
  if (marker.empty()) return {};
  const std::string text = DescriptionText(rec);
  // The place found in the upper-case copy is used in the original text, which relies on
  // upper-casing keeping the length.
  const size_t at = UpperCaseStr(text).find(marker);
  if (at == std::string::npos) return {};
  // The caret one character past the marker (its blank or opening quote);
  // the selection up to the first double quote from just after the marker.
  const size_t from = at + marker.size();
  // With the marker ending at 10 and the next quote at 25, the caret is 11 and the selection 16
  // characters long. Without a quote the length is 0 and PickLinkText has only the caret to go by.
  const size_t quote = text.find('"', from);
  const int selLength = quote == std::string::npos ? 0 : int(quote - from) + 1;
  const LinkPick pick = PickLinkText(text, int(from) + 1, selLength);
  return pick.Picked ? pick.Text : std::string();
}

std::string AlarmSoundFile() {
  std::string name = TrimStr(PersonalConfig.AlarmSound.str());
  if (name.size() > 60) name.resize(60);
  // A bare file name is looked for in the program directory, while a name with a slash is used as
  // it is. An empty result makes the alarm timer beep instead.
  if (name.size() > 1 && name.find('/') == std::string::npos) {
    name = platform::JoinPath(Paths.ProgramDir.str(), name);
    if (name.size() > 60) name.resize(60);
  }
  return name;
}

// Stores the answer in the event record first and changes the table afterwards, according to how
// the write went. k is the table slot, t the new time as StoreAlarmAnswer takes it, and freeSlot
// says that the alarm is over and not snoozed.
AlarmAnswer AnswerDueAlarm(int k, int t, bool freeSlot) {
  TDueAlarms& table = Records.DueAlarms;
  if (k < 1 || k > table.SlotCount()) {
    Records.DueAlarmIndex = NextAlarmSlot(Records.DueAlarms);
    return AlarmAnswer::kFailed;
  }
  const int32_t n = std::abs(table.RecNum(k));
  const std::string sched = Paths.SchedPath.str();
  AlarmAnswer result = AlarmAnswer::kWritten;
  {
    // The inner block ends the lock before the table is worked on, so the other stations wait only
    // for the reading and writing of the record.
    ScopedLocks locks;
    if (!locks.Take("SCHED", "ALCB")) {
      result = AlarmAnswer::kBusy;
    } else {
      TEventRecord rec;
      int32_t count = 0;
      if (n < 1 || !CalRecordCount(sched, count).ok() || n >= count) {
        result = AlarmAnswer::kGone;
      } else if (!ReadRecordAt(sched, n, "ACBC1", rec)) {
        result = AlarmAnswer::kFailed;
      } else if (rec.Deleted != 0) {
        result = AlarmAnswer::kGone;
      } else {
        StoreAlarmAnswer(rec, t, State.Today);
        if (!WriteRecordAt(sched, n, rec, "ACBC2")) result = AlarmAnswer::kFailed;
      }
    }
  }
  // A vanished event loses its slot whatever the answer was, and a finished alarm does too unless
  // the lock was busy. In the busy case SetDueAlarmTime is used: a cancelled alarm gets time 0 and
  // falls silent here, though its record was not changed.
  if (result == AlarmAnswer::kGone || (freeSlot && result != AlarmAnswer::kBusy)) {
    table.Time(k) = 0;
    table.RecNum(k) = 0;
    Records.DueAlarmIndex = NextAlarmSlot(Records.DueAlarms);
  } else {
    Records.DueAlarmIndex = SetDueAlarmTime(table, k, t);
  }
  return result;
}

// Builds the controls and ties their events to the methods below; captions, fonts and contents
// wait for FormShow, which sets them afresh at each showing.
TAlarm::TAlarm(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("Alarm");
  SetBorderStyle(bsDialog);
  SetClientWidth(618);
  SetClientHeight(181);
  SetColor(clTeal);
  Font()->SetName("Arial");
  Font()->SetHeight(-15);

  AlrmLabel = new TLabel(this);
  AlrmLabel->SetBounds(8, 4, 300, 17);
  AlrmLabel->Font()->SetColor(clWhite);
  AlarmList = new TListBox(this);
  AlarmList->SetBounds(8, 22, 602, 74);
  AlarmList->SetItemHeight(17);

  auto group = [this](int left, int width) {
    auto* g = NewControl<TGroupBox>(this, nullptr, "", left, 102, width, 72);
    g->SetColor(clLime);
    g->Font()->SetHeight(-13);
    return g;
  };
  MinuteBox = group(8, 246);
  HourBox = group(260, 166);
  TimeBox = group(432, 92);
  auto snooze = [this](TGroupBox* box, int i, const char* caption) {
    auto* b = NewControl<TButton>(box, nullptr, "", 8 + i * 39, 30, 35, 30);
    b->SetCaption(caption);
    // The ten snooze buttons, Cancel and OK share one handler, which tells them apart by Sender. A
    // new snooze button therefore needs an entry in the table of CancelBtnClick as well.
    b->OnClick = [this](TObject* s) { CancelBtnClick(s); };
    return b;
  };
  OneMinBtn = snooze(MinuteBox, 0, "1");
  FiveMinBtn = snooze(MinuteBox, 1, "5");
  TenMinBtn = snooze(MinuteBox, 2, "10");
  FifteenMinBtn = snooze(MinuteBox, 3, "15");
  ThirtyMinBtn = snooze(MinuteBox, 4, "30");
  FortyFiveMinBtn = snooze(MinuteBox, 5, "45");
  OneHrBtn = snooze(HourBox, 0, "1");
  TwoHrBtn = snooze(HourBox, 1, "2");
  ThreeHrBtn = snooze(HourBox, 2, "3");
  FourHrBtn = snooze(HourBox, 3, "4");
  AlrmTimeInput = new TEdit(TimeBox);
  AlrmTimeInput->SetBounds(8, 32, 76, 24);
  AlrmTimeInput->SetMaxLength(8);

  CancelBtn = new TBitBtn(this);
  CancelBtn->SetBounds(530, 106, 80, 30);
  CancelBtn->Font()->SetColor(clRed);
  CancelBtn->Font()->SetStyle(TFontStyles{fsBold} | fsItalic);
  OKbtn = new TBitBtn(this);
  OKbtn->SetBounds(530, 142, 80, 30);
  OKbtn->Font()->SetColor(clGreen);
  OKbtn->Font()->SetStyle(TFontStyles{fsBold} | fsItalic);
  // A memo without size that only holds the keyboard focus: Escape pressed there cancels the
  // alarm, and a digit starts a new time in the input field.
  Dummy = new TMemo(this);
  Dummy->SetBounds(0, 0, 0, 0);
  AlrmTimer = new TTimer(this);
  AlrmTimer->SetInterval(100);

  OnShow = [this](TObject* s) { FormShow(s); };
  CancelBtn->OnClick = [this](TObject* s) { CancelBtnClick(s); };
  OKbtn->OnClick = [this](TObject* s) { CancelBtnClick(s); };
  AlrmTimer->OnTimer = [this](TObject* s) { AlrmTimerTimer(s); };
  AlrmTimeInput->OnEnter = [this](TObject* s) { AlrmTimeInputEnter(s); };
  AlrmTimeInput->OnExit = [this](TObject* s) { AlrmTimeInputExit(s); };
  AlrmTimeInput->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { AlrmTimeInputKeyDown(s, k, sh); };
  AlarmList->OnDblClick = [this](TObject* s) { AlarmListDblClick(s); };
  Dummy->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { DummyKeyDown(s, k, sh); };
  Dummy->OnKeyPress = [this](TObject* s, char& k) { DummyKeyPress(s, k); };
  // One handler for the form and its main controls, so that a left press on one of them silences
  // the sound.
  const TMouseEvent mouse = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    FormMouseDown(s, b, sh, x, y);
  };
  OnMouseDown = mouse;
  AlarmList->OnMouseDown = mouse;
  CancelBtn->OnMouseDown = mouse;
  OKbtn->OnMouseDown = mouse;
  AlrmTimeInput->OnMouseDown = mouse;
}

void TAlarm::FormShow(platform::TObject*) {
  // The timer does nothing until this is set at the end, so a tick cannot work with a half-filled
  // window.
  ready_ = false;
  closing_ = false;
  goneRecord_ = false;
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  compact_ = State.CompactMode && PersonalConfig.ScreenWidthLimit < 620;
  alarmBeeps_ = PersonalConfig.AlarmBeeps;
  euroTimes_ = PersonalConfig.EuroTimes != 0;
  playCount_ = 0;
  nowHHMM_ = 0;
  lastPlayHHMM_ = 0;
  linkPending_ = false;
  fieldEdited_ = false;
  commandKey_ = 0;
  OKbtn->SetEnabled(false);
  AlrmLabel->Font()->SetName("Courier New");
  AlarmList->Font()->SetName("Courier New");
  AlarmList->Font()->SetPitch(platform::fpFixed);
  AlarmList->Font()->SetSize(ScaledFontSize(10));
  AlrmLabel->Font()->SetPitch(platform::fpFixed);
  AlrmLabel->Font()->SetSize(ScaledFontSize(10));
  CancelBtn->SetCaption(calvenor::GetText(325));
  OKbtn->SetCaption(calvenor::GetText(326));
  AlrmLabel->SetCaption(calvenor::GetText(327));
  SetCaption(Paths.ProgramTitle.str() + " " + calvenor::GetText(321));
  MinuteBox->SetCaption(calvenor::GetText(322));
  HourBox->SetCaption(calvenor::GetText(323));
  TimeBox->SetCaption(calvenor::GetText(324));
  AlrmTimeInput->SetText("");
  Dummy->Lines()->Clear();
  AlarmList->Items()->Clear();

  const int k = Slot;
  // A slot outside the table gives record 0, which the test below treats as an event that no
  // longer exists.
  const int32_t n = k >= 1 && k <= Records.DueAlarms.SlotCount() ? std::abs(Records.DueAlarms.RecNum(k)) : 0;
  event_ = TEventRecord{};
  int32_t count = 0;
  if (n < 1 || !CalRecordCount(Paths.SchedPath.str(), count).ok() || n >= count ||
      !ReadRecordAt(Paths.SchedPath.str(), n, "ALFS", event_) || event_.Deleted != 0) {
    // The window still opens; the first timer tick then closes it through CancelBtnClick, which
    // frees the slot and tells the user.
    goneRecord_ = true;
  } else {
    // Only noted here. The question about the link waits for a timer tick, when the window is
    // already up.
    linkPending_ = !AlarmLinkText(event_).empty();
    for (const std::string& line : AlarmListLines(event_, compact_)) {
      try {
        // A line that cannot be added is reported and the others still follow.
        AlarmList->Items()->Add(line);
      } catch (const std::exception& e) {
        ShowExceptionError(e, "\"EALRM\"");
      }
    }
  }
  if (compact_) {
    ApplyCompactLayout();
  } else {
    SetLeft(State.DeskLeft + (State.DeskWidth - Width()) / 2);
    SetTop(State.DeskTop + (State.DeskHeight - Height()) / 2);
  }
  Dummy->SetFocus();
  AlrmTimer->SetInterval(100);
  ready_ = true;
}

// Squeezes the window into at most 180 by 200 pixels at the top of the form area. The timer calls
// it again on later ticks, so the layout follows a form area that changes while the window is
// open.
void TAlarm::ApplyCompactLayout() {
  const int w = std::min(180, EditorOpener.FormAreaWidth);
  const int h = std::min(200, EditorOpener.FormAreaHeight);
  SetBounds(EditorOpener.FormAreaLeft + (EditorOpener.FormAreaWidth - w) / 2, EditorOpener.FormAreaTop, w, h);
  const int extra = State.FrameHeightExtra + State.FontHeightExtra;
  // The list begins at 25 and is 80 less than the inner height, so it ends 2 pixels above the
  // button groups. With h = 200 and extra = 30 it is 90 high and ends at 115, and the groups begin
  // at 117. The lower limit of 20 keeps it visible in a very low area.
  AlarmList->SetBounds(0, 25, w - 6, std::max(h - extra - 80, 20));
  AlarmList->Font()->SetName("Arial");
  AlarmList->Font()->SetSize(7);
  Font()->SetSize(7);
  CancelBtn->SetBounds(w - 27, 2, 20, 20);
  // No room for the caption: a red cross, the hint says what it does.
  CancelBtn->SetCaption("");
  CancelBtn->SetHint(calvenor::GetText(325));
  platform::TBitmap* cross = CancelBtn->Glyph();
  cross->SetSize(12, 12);
  platform::TCanvas* c = cross->Canvas();
  c->Brush()->SetColor(platform::clWhite);
  c->FillRect(platform::TRect{0, 0, 12, 12});
  c->Pen()->SetColor(platform::clRed);
  c->Pen()->SetWidth(2);
  c->MoveTo(2, 2);
  c->LineTo(10, 10);
  c->MoveTo(10, 2);
  c->LineTo(2, 10);
  cross->SetTransparentColor(platform::clWhite);
  cross->SetTransparent(true);
  // Without OK and the time field only Cancel and the snooze buttons remain for answering.
  OKbtn->SetVisible(false);
  AlrmLabel->SetVisible(false);
  TimeBox->SetVisible(false);
  const int top = h - extra - 53;
  // At w = 180 the minute group is 104 wide; the hour group starts at 109 and is 70 wide.
  MinuteBox->SetBounds(0, top, int(w * 0.58), 28);
  MinuteBox->SetCaption(calvenor::GetText(2063));
  MinuteBox->Font()->SetSize(7);
  HourBox->Font()->SetSize(7);
  HourBox->SetBounds(int(w * 0.61), top, int(w * 0.39), 28);
  HourBox->SetCaption(calvenor::GetText(2064));
  const int minuteX[6] = {4, 21, 38, 55, 72, 89};
  platform::TButton* minutes[6] = {OneMinBtn, FiveMinBtn, TenMinBtn, FifteenMinBtn, ThirtyMinBtn, FortyFiveMinBtn};
  for (int i = 0; i < 6; ++i) {
    minutes[i]->SetBounds(minuteX[i], 14, 12, 12);
    minutes[i]->Font()->SetSize(7);
  }
  const int hourX[4] = {4, 20, 35, 50};
  platform::TButton* hours[4] = {OneHrBtn, TwoHrBtn, ThreeHrBtn, FourHrBtn};
  for (int i = 0; i < 4; ++i) {
    hours[i]->SetBounds(hourX[i], 14, 12, 12);
    hours[i]->Font()->SetSize(7);
  }
}

// Answers the alarm and closes the window. Cancel and OK with an empty field end the alarm with t
// = 0, OK with a time moves it there, and a snooze button counts from the present time. A sender
// that is none of these is ignored.
void TAlarm::CancelBtnClick(platform::TObject* Sender) {
  if (closing_) return;
  const int k = Slot;
  int t = 0;
  bool freeSlot = false;
  if (Sender == CancelBtn) {
    freeSlot = true;
  } else if (Sender == OKbtn) {
    const std::string input = TrimStr(AlrmTimeInput->Text());
    if (input.empty()) {
      freeSlot = true;
    } else {
      t = ParseTime(input);
      // The new time must be later than now; the present minute is refused too. The window then
      // stays open with nothing stored.
      if (LocalTimeHHMM() >= t) {
        ShowDialog(calvenor::GetText(289), 0, "", "", calvenor::GetText(29), 3);
        AlrmTimeInput->SetFocus();
        return;
      }
    }
  } else {
    struct Snooze {
      platform::TButton* button;
      int minutes;
    };
    const Snooze snoozes[] = {{OneMinBtn, 1},    {FiveMinBtn, 5},   {TenMinBtn, 10},     {FifteenMinBtn, 15},
                              {ThirtyMinBtn, 30}, {FortyFiveMinBtn, 45}, {OneHrBtn, 60}, {TwoHrBtn, 120},
                              {ThreeHrBtn, 180}, {FourHrBtn, 240}};
    int minutes = -1;
    for (const Snooze& s : snoozes)
      if (Sender == s.button) minutes = s.minutes;
    if (minutes < 0) return;
    t = SnoozeTarget(LocalTimeHHMM(), minutes);
  }
  // Set before anything is stored or shown, so a timer tick or the input field's exit handler that
  // comes in meanwhile returns at once and the alarm is not answered twice.
  closing_ = true;
  // With the record known to be missing no write is tried. The slot is cleared here because
  // AnswerDueAlarm, which would otherwise do it, was not called.
  if (goneRecord_ || AnswerDueAlarm(k, t, freeSlot) == AlarmAnswer::kGone) {
    TDueAlarms& table = Records.DueAlarms;
    if (k >= 1 && k <= table.SlotCount()) {
      table.Time(k) = 0;
      table.RecNum(k) = 0;
    }
    Records.DueAlarmIndex = NextAlarmSlot(Records.DueAlarms);
    ShowDialog(calvenor::GetText(2162), 0, calvenor::GetText(29));
  }
  AlrmTimer->SetInterval(100);
  SetModalResult(Sender == CancelBtn ? platform::mrCancel : platform::mrOk);
}

void TAlarm::OfferLink() {
  const std::string link = AlarmLinkText(event_);
  if (link.empty()) return;
  const LinkTarget target = ClassifyLinkText(link);
  // Documents, programs and web addresses are shown and asked about by the
  // launcher; the other kinds are asked about here.
  const bool launcherAsks = target.Kind == LinkKind::kDocument || target.Kind == LinkKind::kMissingFile ||
                            target.Kind == LinkKind::kWebAddress || target.Kind == LinkKind::kProgram;
  if (target.Kind == LinkKind::kNothing) return;
  // Only answer 1 goes on; with any other the link is dropped and the alarm window stays as it
  // was.
  if (!launcherAsks &&
      ShowDialog(calvenor::GetText(2160) + " \"" + target.Text + "\"" + calvenor::GetText(2161), 3,
                 calvenor::GetText(407), calvenor::GetText(408), {}, 2) != 1)
    return;
  const LinkAction done = LaunchLinkText(link, agreedMacro_);
  // Following the link counts as dealing with the alarm, so it is cancelled and the window closes.
  // After any other outcome the window stays and goes on ringing.
  if (done == LinkAction::kOpened || done == LinkAction::kQueued || done == LinkAction::kDialled)
    CancelBtnClick(CancelBtn);
}

// Does one kind of work per tick, in order: a missing event closes the window, then a link is
// offered, and only later ticks ring.
void TAlarm::AlrmTimerTimer(platform::TObject*) {
  if (!ready_ || closing_) return;
  if (goneRecord_) {
    CancelBtnClick(CancelBtn);
    return;
  }
  if (linkPending_) {
    // Cleared before the question is shown, so that a tick arriving while it is open does not ask
    // again.
    linkPending_ = false;
    OfferLink();
    return;
  }
  if (compact_ && State.CompactMode) ApplyCompactLayout();
  nowHHMM_ = LocalTimeHHMM();
  // Starts a new round of sounds once ReAlarmMinutes have passed since the last one. This also
  // ends the silence brought by a key or a mouse press, which only sets the count to its limit.
  if (playCount_ > 0 && ReAlarmDue(lastPlayHHMM_, nowHHMM_, PersonalConfig.ReAlarmMinutes)) playCount_ = 0;
  // With alarmBeeps_ at 3 the sound comes on three ticks, about a second apart; after that the
  // timer goes back to 100 ms and only watches for the next round.
  if (AlarmShownByTimer != 0 && Records.DueAlarmIndex > 0 && playCount_ < alarmBeeps_) {
    if (playCount_ == 0) BringToFront();
    lastPlayHHMM_ = nowHHMM_;
    const std::string sound = AlarmSoundFile();
    Work.AlarmSoundPath = sound;
    if (!sound.empty()) {
      LastSoundTime = SecondsNow();
      // A missing file, a file that is not a sound or a desktop without an
      // audio output gives a beep instead.
      platform::PlaySoundFile(sound);
    } else {
      platform::Beep();
    }
    AlrmTimer->SetInterval(1000);
    ++playCount_;
  } else {
    AlrmTimer->SetInterval(100);
  }
}

void TAlarm::AlrmTimeInputEnter(platform::TObject*) {
  OKbtn->SetEnabled(true);
  // Kept so that Escape, or leaving the field empty, can bring the earlier text back.
  savedInput_ = AlrmTimeInput->Text();
  AlrmTimeInput->SetSelStart(0);
}

// Tidies the typed time and decides where to go next: after Enter straight to the answer,
// otherwise to the OK button. Enter reaches it through AlrmTimeInputKeyDown, which calls it
// directly without the focus having moved.
void TAlarm::AlrmTimeInputExit(platform::TObject*) {
  if (closing_) return;
  std::string text = TrimStr(AlrmTimeInput->Text());
  if (text.empty()) text = TrimStr(savedInput_);
  const int t = ResetTimeOf(text, LocalTimeHHMM(), euroTimes_);
  const std::string shown = text.empty() ? std::string() : FormatTime(t, true, false, true);
  AlrmTimeInput->SetText(shown);
  if (!shown.empty()) {
    OKbtn->SetEnabled(true);
    if (commandKey_ == 13) {
      // Cleared before answering, so that a later exit from the field without Enter does not
      // answer again.
      commandKey_ = 0;
      CancelBtnClick(OKbtn);
      // A window that is not closing means the time was refused, so OK goes off until the field is
      // entered again or left with a time.
      if (!closing_) OKbtn->SetEnabled(false);
    } else {
      OKbtn->SetFocus();
    }
  } else if (!AlrmTimeInput->Focused()) {
    OKbtn->SetEnabled(false);
  }
}

void TAlarm::AlrmTimeInputKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift) {
  commandKey_ = 0;
  playCount_ = alarmBeeps_;  // the sound stops repeating
  if (Key == platform::VK_RETURN) {
    Key = 0;
    commandKey_ = 13;
    // commandKey_ has to be 13 before this call, since the exit handler uses it to tell Enter from
    // a plain loss of focus.
    AlrmTimeInputExit(Sender);
    fieldEdited_ = false;
  } else if (Key == platform::VK_DELETE) {
    // Counts as editing, so the next character is added to what is left instead of clearing the
    // field.
    fieldEdited_ = true;
  } else if (Key == platform::VK_ESCAPE) {
    Key = 0;
    AlrmTimeInput->SetText(savedInput_);
    AlrmTimeInputEnter(Sender);
  } else if (platform::IsTypingKey(Key, platform::TTypingKeys::kCharacter) && !fieldEdited_ && !(Shift.Contains(platform::ssAlt) &&
                                                          !Shift.Contains(platform::ssCtrl) &&
                                                          !Shift.Contains(platform::ssShift))) {
    // The first character typed replaces the whole old text, and fieldEdited_ keeps the following
    // ones from clearing it again. A key pressed with Alt alone does not count as typing.
    AlrmTimeInput->SetText("");
    fieldEdited_ = true;
  }
}

void TAlarm::AlarmListDblClick(platform::TObject*) {
  const int i = AlarmList->ItemIndex();
  if (i < 0) return;
  std::string line = AlarmList->Items()->Strings(i);
  // The last six characters of the shown line are cut off before a phone number is looked for; a
  // shorter line becomes empty.
  line.resize(line.size() > 6 ? line.size() - 6 : 0);
  // Only a number of more than four characters opens the dialler, which gets the line itself, up
  // to 254 characters.
  if (ExtractPhone(line).size() > 4) FormEntries.Dialler({true, line.substr(0, 254)});
}

void TAlarm::DummyKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState) {
  if (Key == platform::VK_ESCAPE) {
    Key = 0;
    CancelBtnClick(CancelBtn);
  }
}

void TAlarm::DummyKeyPress(platform::TObject*, char& Key) {
  if (Key < '0' || Key > '9') return;
  const char digit = Key;
  // Swallowed here, so that the digit does not also land in the hidden memo.
  Key = 0;
  // The focus moves first, because AlrmTimeInputEnter saves the old text and puts the caret at the
  // start. Only then are the digit and the caret behind it set, and fieldEdited_ keeps the next
  // key from wiping the digit.
  AlrmTimeInput->SetFocus();
  AlrmTimeInput->SetText(std::string(1, digit));
  AlrmTimeInput->SetSelStart(1);
  fieldEdited_ = true;
}

void TAlarm::FormMouseDown(platform::TObject*, platform::TMouseButton Button, platform::TShiftState, int, int) {
  // At the limit the timer plays nothing more until ReAlarmDue starts a new round.
  if (Button == platform::mbLeft) playCount_ = alarmBeeps_;
}

std::string ShowAlarmWindow(int slot) {
  // Must be set before the window shows, since AlrmTimerTimer rings only while it is not 0. An
  // exception is caught below, so the reset at the end is reached in that case too.
  AlarmShownByTimer = 1;
  std::string macro;
  try {
    platform::TModalForm<TAlarm> alarm(nullptr);
    // FormShow reads the slot to find the event, so it has to be set before ShowModal.
    alarm->Slot = slot;
    (void)alarm.ShowModal();
    // The form may be gone once the modal run ends, so its macro is read only while it still
    // exists; otherwise the result stays empty.
    if (platform::FormAlive(alarm.Form())) macro = alarm->AgreedMacro();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"ALFS\"");
  }
  AlarmShownByTimer = 0;
  return macro;
}

}  // namespace calvenor
